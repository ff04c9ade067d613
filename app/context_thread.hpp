#pragma once

// The context thread: one thread with an 8 MiB stack and a fixed name that
// runs a single job and is joined at once.

#include "base/result.hpp"

#include <cstddef>
#include <functional>
#include <string>

namespace tavrin::app {

inline constexpr std::size_t kContextThreadStackSize = 8 * 1024 * 1024; // 8,388,608 bytes
inline constexpr const char* kContextThreadName = "tavrin-context";

enum class ThreadOutcome {
    Finished,
    // The job reported a fatal error of its own on the thread.
    Failed,
};

struct ContextThreadOptions {
    // Test programs only: pretend the system refused to create the thread.
    bool refuse_creation = false;
};

// Runs `job` on the thread and joins it. An error means the thread could not
// be created; its text is "unable to create thread with 8MiB stack: " and
// the system's error.
base::Result<ThreadOutcome> run_on_context_thread(const std::function<bool()>& job,
                                                  ContextThreadOptions options = {});

// The name and stack size the calling thread runs with (for tests).
std::string current_thread_name();
std::size_t current_thread_stack_size();

} // namespace tavrin::app
