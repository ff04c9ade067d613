#pragma once

// What both bench programs share before their page loads: the command line
// (which dashboard to load and which certificate to trust, loop sizes) and
// the start-up figures, timed from the start of the process.

#include "bench/floor/page_bench.hpp"
#include "bench/floor/process_figures.hpp"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace tavrin::bench {

struct Options {
    std::string url;              // the dashboard page
    std::string certificate_path; // PEM the dashboard presents
    LoopCounts counts;
    bool startup_only = false;
};

// --url U --certificate PEM-PATH [--calls N] [--mib-calls N] [--fetches N]
// [--startup-only]; false (with a message) on anything else.
inline bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* given = nullptr;
        if (arg == "--startup-only") {
            options.startup_only = true;
            continue;
        }
        if ((given = value()) == nullptr) {
            std::fprintf(stderr, "%s needs a value\n", arg.c_str());
            return false;
        }
        int number = std::atoi(given);
        if (arg == "--url") {
            options.url = given;
        } else if (arg == "--certificate") {
            options.certificate_path = given;
        } else if ((arg == "--calls" || arg == "--mib-calls" || arg == "--fetches") && number > 0) {
            (arg == "--calls"       ? options.counts.small_calls
             : arg == "--mib-calls" ? options.counts.mib_calls
                                    : options.counts.fetches) = number;
        } else {
            std::fprintf(stderr, "unknown option or bad value: %s %s\n", arg.c_str(), given);
            return false;
        }
    }
    if (options.url.empty() || options.certificate_path.empty()) {
        std::fprintf(stderr,
                     "usage: %s --url DASHBOARD-URL --certificate PEM-PATH [--calls N] [--mib-calls N] "
                     "[--fetches N] [--startup-only]\n(tavrin-test-dashboard prints both)\n",
                     argv[0]);
        return false;
    }
    return true;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct StartupFigures {
    bool window_shown = false;
    bool load_finished = false;

    void on_window_shown() {
        if (!window_shown) {
            window_shown = true;
            figure("startup_window_shown_ms", ms_since_process_start());
        }
    }
    // True the first time.
    bool on_load_finished() {
        if (load_finished) {
            return false;
        }
        load_finished = true;
        figure("startup_load_finished_ms", ms_since_process_start());
        return true;
    }
};

} // namespace tavrin::bench
