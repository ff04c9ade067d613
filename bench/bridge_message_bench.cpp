// The UI process's share of a script message carrying 1 MiB of raw bytes (an
// array of a million numbers, as the bridge script sends them): reading the
// message, then disposing of its arguments either by the JSON destructor
// alone or released first, as the bridge does once a call is handled.

#include "bridge/json_release.hpp"
#include "bridge/script_message_transport.hpp"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace tavrin;

const std::string& mib_message() {
    static const std::string text = [] {
        std::string out = R"({"cmd":"plugin:app|version","callback":1,"error":2,"payload":[)";
        for (int i = 0; i < 1048576; ++i) {
            if (i != 0)
                out += ',';
            out += std::to_string(i & 255);
        }
        return out + R"(],"invokeKey":"aaaaaaaaaaaaaaaaaaaa"})";
    }();
    return text;
}

void read_and_dispose(benchmark::State& state, bool release_first) {
    const std::string& text = mib_message();
    for (auto _ : state) {
        auto reading = bridge::read_script_message(text, "shell://localhost/", "main", "main");
        auto* request = std::get_if<bridge::CommandRequest>(&reading);
        if (request == nullptr) {
            state.SkipWithError("the message did not read");
            return;
        }
        if (release_first)
            bridge::release_arguments(request->arguments);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1048576);
}

void BM_ScriptMessage1MiB_Destructor(benchmark::State& state) {
    read_and_dispose(state, false);
}
BENCHMARK(BM_ScriptMessage1MiB_Destructor)->Unit(benchmark::kMillisecond);

void BM_ScriptMessage1MiB_Released(benchmark::State& state) {
    read_and_dispose(state, true);
}
BENCHMARK(BM_ScriptMessage1MiB_Released)->Unit(benchmark::kMillisecond);

// The dispose step alone, the read paused.
void dispose_only(benchmark::State& state, bool release_first) {
    const std::string& text = mib_message();
    for (auto _ : state) {
        state.PauseTiming();
        auto reading = bridge::read_script_message(text, "shell://localhost/", "main", "main");
        state.ResumeTiming();
        if (auto* request = std::get_if<bridge::CommandRequest>(&reading);
            request != nullptr && release_first)
            bridge::release_arguments(request->arguments);
        reading = bridge::ScriptMessageError{};
    }
}

void BM_Dispose1MiB_Destructor(benchmark::State& state) {
    dispose_only(state, false);
}
BENCHMARK(BM_Dispose1MiB_Destructor)->Unit(benchmark::kMillisecond);

void BM_Dispose1MiB_Released(benchmark::State& state) {
    dispose_only(state, true);
}
BENCHMARK(BM_Dispose1MiB_Released)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
