// The local origin's cost per request: the whole handler (lookup, Brotli
// decompression, text check, sniffing, headers) beside the bare Brotli
// decompression of the same embedded bytes, on one thread.

#include "config/embedded.hpp"
#include "local_origin/brotli.hpp"
#include "local_origin/request_handler.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

using namespace tavrin;

const local_origin::AssetTable& assets() {
    static const local_origin::AssetTable table = [] {
        auto built = config::embedded_assets();
        if (!built) {
            std::abort();
        }
        return std::move(*built);
    }();
    return table;
}

void BM_HandlerRequest(benchmark::State& state, const char* url) {
    const local_origin::AssetTable& table = assets();
    std::size_t bytes = 0;
    for (auto _ : state) {
        local_origin::Response response =
            local_origin::answer_request(table, "https://app.tavrinone.com", url);
        bytes += response.body.size();
        benchmark::DoNotOptimize(response);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK_CAPTURE(BM_HandlerRequest, index, "shell://localhost/index.html");
// Three missing candidates before the index page.
BENCHMARK_CAPTURE(BM_HandlerRequest, fallback, "shell://localhost/a/b/c?query#fragment");

void BM_BrotliDecompressOnly(benchmark::State& state) {
    const local_origin::EmbeddedAsset* page = assets().find("/index.html");
    if (!page) {
        state.SkipWithError("no /index.html");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto out = local_origin::brotli_decompress(page->compressed);
        bytes += out ? out->size() : 0;
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_BrotliDecompressOnly);

} // namespace

BENCHMARK_MAIN();
