#pragma once

// Faults a test program can inject into start-up, and the observer it can
// put in place of the (empty) run callback. Only test code includes this.

#include "bridge/run_event.hpp"

#include <functional>
#include <optional>
#include <string>

namespace tavrin::app {

struct TestHooks {
    // Step 1: the operating system gives no random bytes.
    bool entropy_fails = false;
    // Step 3: the context thread cannot be created.
    bool thread_creation_fails = false;
    // Step 3: building the context fails on the context thread (a malformed
    // version constant).
    bool context_build_fails = false;
    // Step 9: the one-time initialisation of the group with this identifier fails.
    std::optional<std::string> failing_group;
    // Sees every event the run callback sees.
    std::function<void(const bridge::RunEvent&)> observe_event;
};

} // namespace tavrin::app
