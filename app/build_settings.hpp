#pragma once

// Everything start-up takes from outside: fixed at build time. main.cpp fills
// it from the generated constants; test programs pass their own values.

#include <string>

namespace tavrin::app {

struct TestHooks;

struct BuildSettings {
    // The absolute HTTPS address the main window opens.
    std::string dashboard_url;
    std::string identifier;
    // Faults and observers for test programs only (app/test_hooks.hpp);
    // the product never sets it.
    const TestHooks* test_hooks = nullptr;
};

} // namespace tavrin::app
