#include "app/fatal_error.hpp"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavrin::app {

namespace {

std::string reporting_thread_name() {
    // The process's first thread is "main" whatever the program is called.
    if (static_cast<pid_t>(syscall(SYS_gettid)) == getpid())
        return "main";
    char name[64] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0 || name[0] == '\0')
        return "<unnamed>";
    return name;
}

} // namespace

void write_fatal_report(std::string_view message, base::SourceLocation where) {
    const std::string thread = reporting_thread_name();
    std::string position = std::string(where.file_name()) + ":" + std::to_string(where.line());
    if (where.column() != 0) // zero: the compiler gives no column
        position += ":" + std::to_string(where.column());
    std::fprintf(stderr, "thread '%s' failed at %s:\n%.*s\n", thread.c_str(), position.c_str(),
                 static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

void fatal_exit(std::string_view message, base::SourceLocation where) {
    write_fatal_report(message, where);
    // No destructor runs: other threads may still hold the objects they use.
    std::_Exit(kStartupFailureStatus);
}

void fatal_abort(std::string_view message, base::SourceLocation where) {
    write_fatal_report(message, where);
    std::abort();
}

} // namespace tavrin::app
