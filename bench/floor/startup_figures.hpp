#pragma once

// Figures a start-up run reports, shared by the bare-engine floor and the
// shell run so both print the same lines.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace tavrin::bench {

using Clock = std::chrono::steady_clock;

inline double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Peak resident set of this (UI) process in KiB; the web and network
// processes come on top and are the engine's, the same for both programs.
inline long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

struct StartupFigures {
    double window_mapped_ms = -1;
    double load_committed_ms = -1;
    double load_finished_ms = -1;
    long peak_rss_kib = -1;

    void print(const char* program) const {
        std::printf("%s window_mapped_ms %.1f\n%s load_committed_ms %.1f\n%s load_finished_ms %.1f\n"
                    "%s peak_rss_kib %ld\n",
                    program, window_mapped_ms, program, load_committed_ms, program, load_finished_ms, program,
                    peak_rss_kib);
        std::fflush(stdout);
    }
};

} // namespace tavrin::bench
