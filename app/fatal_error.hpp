#pragma once

// The fatal-error report: the failing thread, the source position and the
// message, on standard error. The only output the shell writes besides the
// bridge's wrong-key line.

#include "base/source_location.hpp"

#include <string_view>

namespace tavrin::app {

inline constexpr int kStartupFailureStatus = 101;

void write_fatal_report(std::string_view message,
                        base::SourceLocation where = base::SourceLocation::current());

// Report, then end the process with status 101 at once.
[[noreturn]] void fatal_exit(std::string_view message,
                             base::SourceLocation where = base::SourceLocation::current());

// Report, then abort (SIGABRT).
[[noreturn]] void fatal_abort(std::string_view message,
                              base::SourceLocation where = base::SourceLocation::current());

} // namespace tavrin::app
