#pragma once

// What the kernel counts for this (UI) process: CPU time, voluntary context
// switches of all its threads (each one is a wake-up after a wait), resident
// memory, and how long ago the process was started.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace tavrin::bench {

// The value after `key` in a /proc status file, or -1.
inline long status_field(const std::string& path, const std::string& key) {
    std::ifstream status(path);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::strtol(line.c_str() + key.size(), nullptr, 10);
        }
    }
    return -1;
}

inline long peak_rss_kib() {
    return status_field("/proc/self/status", "VmHWM:");
}

inline long resident_kib() {
    return status_field("/proc/self/status", "VmRSS:");
}

// Voluntary context switches of every thread of the process, including
// threads that have ended.
inline long voluntary_switches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw;
}

// Field 22 of /proc/self/stat: when the process started, in clock ticks
// since boot.
struct StatTimes {
    unsigned long long starttime = 0;
};

inline StatTimes stat_times() {
    StatTimes times;
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return times;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 3 (state) is the first after the name.
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            times.starttime = std::stoull(field);
            break;
        }
    }
    return times;
}

// User plus system CPU time of the whole process.
inline double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Milliseconds since the process started. The parent may put the wall-clock
// time of its exec in TAVRIN_BENCH_EXEC_NS (nanoseconds since the epoch), which is finer than
// the kernel's start time (clock ticks since boot).
inline double ms_since_process_start() {
    timespec now{};
    if (const char* exec_ns = std::getenv("TAVRIN_BENCH_EXEC_NS")) {
        clock_gettime(CLOCK_REALTIME, &now);
        double now_ns = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
        return (now_ns - std::strtod(exec_ns, nullptr)) / 1e6;
    }
    clock_gettime(CLOCK_BOOTTIME, &now);
    double now_ms = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return now_ms -
           static_cast<double>(stat_times().starttime) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// One machine-readable result line: "figure <name> <value>".
inline void figure(const std::string& name, double value) {
    std::printf("figure %s %.3f\n", name.c_str(), value);
    std::fflush(stdout);
}

} // namespace tavrin::bench
