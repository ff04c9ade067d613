// The shell's own start-up work before the event loop: building the shell
// context (constants checked, permission table compiled around the asset
// table) and building the default menu bar. The menus are built on the
// headless backend, so the figure is the shell's model work without the
// toolkit's widgets.

#include "config/embedded.hpp"
#include "config/shell_context.hpp"
#include "menu/default_menu_bar.hpp"
#include "platform/headless/headless_platform.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace tavrin;

void BM_BuildShellContext(benchmark::State& state) {
    auto built = config::embedded_assets();
    if (!built) {
        state.SkipWithError(built.error().message.c_str());
        return;
    }
    for (auto _ : state) {
        // The context takes the table by value, as start-up hands it over.
        state.PauseTiming();
        local_origin::AssetTable assets = *built;
        state.ResumeTiming();
        auto context = config::build_shell_context(std::move(assets));
        if (!context) {
            state.SkipWithError(context.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(context);
    }
}
BENCHMARK(BM_BuildShellContext);

void BM_BuildDefaultMenuBar(benchmark::State& state) {
    platform::headless::HeadlessPlatform platform;
    const menu::PackageTexts package{"Tavrin One", "0.1.0"};
    for (auto _ : state) {
        auto bar = menu::build_default_menu_bar(package, platform);
        if (!bar) {
            state.SkipWithError(bar.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(bar);
    }
}
BENCHMARK(BM_BuildDefaultMenuBar);

} // namespace

BENCHMARK_MAIN();
