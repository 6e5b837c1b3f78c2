// The windowed run's per-picture and per-callback work against floors timed
// in the same run: a picture shown on the window's surface (1280 x 720,
// 1920 x 1080 and 2560 x 1440) against a memcpy of its bytes, the audio
// callback against the ring read and memcpy it wraps, and the allocations
// of a pump and a controls read.

#include "counting_allocator.hpp"
#include "flow/logo_title_screens.hpp"
#include "flow/menu_entry.hpp"
#include "flow/screen_flow.hpp"
#include "host/live/window/controls.hpp"
#include "host/live/window/sound_device.hpp"
#include "host/live/window/window_surface.hpp"
#include "host/menu_sound/menu_sound_loading.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace varnel;

// Takes its own copy of the values, so sorting leaves the caller's order alone. With an even count
// it picks the upper of the two middle values: 300 ratios give index 150, the 151st smallest. An
// empty list gives 0.0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Each pass times one present and then one memcpy of the same picture, back to back, so a slow
// spell of the machine tends to weigh on both halves of the ratio. The median then keeps a few
// disturbed passes from moving the result, which a mean would not.
void BM_presentWindow(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    const auto width = static_cast<std::uint32_t>(state.range(0)), height = static_cast<std::uint32_t>(state.range(1));
    // SDL reads SDL_VIDEODRIVER when its video part starts, so the variable has to be set before
    // this call. The dummy driver needs no display.
    auto opened = host::live::openSdlHost("bench", width, height, false, 0);
    if (!opened.ok) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    // Four bytes a pixel with no padding between rows: 1280 pixels make 5,120 bytes a row, and 720
    // rows make 3,686,400 bytes.
    const std::uint32_t pitch = width * 4;
    std::vector<std::uint8_t> picture(static_cast<std::size_t>(pitch) * height);
    // The cast keeps the low byte, so the pattern runs 0, 7, 14 up to 252, then 3 (37 * 7 = 259,
    // less 256), and repeats every 256 bytes.
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7);
    // The vector zeroes its bytes here, so the first touch of this memory is not charged to the
    // timed memcpy.
    std::vector<std::uint8_t> copy(picture.size());
    // Five presents outside the timing keep first-use costs out of the ratios and the allocation
    // count.
    for (int i = 0; i < 5; ++i)
        (void)host::live::presentToWindow(opened.value->window, width, height, pitch, picture.data());
    std::vector<double> ratios;
    std::uint64_t allocations = 0, presents = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        const auto shown = host::live::presentToWindow(opened.value->window, width, height, pitch, picture.data());
        const auto t1 = Clock::now();
        allocations += bench::allocationCount() - before;
        std::memcpy(copy.data(), picture.data(), picture.size());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        if (!shown.ok) state.SkipWithError(shown.error.c_str());
        // The units cancel: 2 ms for the present over 1 ms for the memcpy gives 2.0.
        ratios.push_back(seconds(t0, t1) / seconds(t1, t2));
        ++presents;
    }
    state.counters["present_over_memcpy"] = median(ratios);
    state.counters["allocs_per_present"] = static_cast<double>(allocations) / static_cast<double>(presents);
}

// Feeds two rings the same block each pass; the callback drains one and the bare read and memcpy
// drain the other, so neither side takes the other's samples.
void BM_soundCallback(benchmark::State& state) {
    audio::SampleRing ring(8192, 0);
    audio::SampleRing floorRing(8192, 0);
    host::live::SoundDevice device(ring);
    // 2,048 samples of two bytes are exactly the 4,096 bytes asked of the callback. The block, the
    // chunk, both output buffers and the two literal sizes below have to change together.
    std::vector<std::int16_t> block(2048, 3);
    std::vector<std::uint8_t> out(4096), floorOut(4096);
    std::int16_t chunk[2048];
    std::vector<double> ratios;
    std::uint64_t allocations = 0, calls = 0;
    // Both rings are refilled before the first clock read, so the writes are not timed and each
    // read finds a fresh block.
    for (auto _ : state) {
        (void)ring.write(block);
        (void)floorRing.write(block);
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        // Called directly on this thread with the arguments SDL gives an audio callback: the user
        // pointer, the output bytes and their length in bytes, not samples.
        host::live::feedAudioDevice(&device, out.data(), 4096);
        const auto t1 = Clock::now();
        allocations += bench::allocationCount() - before;
        floorRing.read(chunk);
        std::memcpy(floorOut.data(), chunk, 4096);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ratios.push_back(seconds(t0, t1) / seconds(t1, t2));
        ++calls;
    }
    state.counters["callback_over_read_and_memcpy"] = median(ratios);
    state.counters["allocs_per_callback"] = static_cast<double>(allocations) / static_cast<double>(calls);
}

// Has no floor to compare with: its counter is the mean number of allocations for one pump and one
// controls read together.
void BM_pumpAndControls(benchmark::State& state) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto opened = host::live::openSdlHost("bench", 320, 224, false, 0);
    if (!opened.ok) {
        state.SkipWithError(opened.error.c_str());
        return;
    }
    host::live::SdlHost& sdl = *opened.value;
    // Ten uncounted passes let anything allocated on first use settle before counting starts.
    for (int i = 0; i < 10; ++i) {
        host::live::pumpEvents(sdl, false);
        benchmark::DoNotOptimize(host::live::readControls(sdl));
    }
    std::uint64_t allocations = 0, passes = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::allocationCount();
        // The pump goes first because SDL refreshes its keyboard and controller state while
        // pumping events, and the controls are read after that.
        benchmark::DoNotOptimize(host::live::pumpEvents(sdl, false));
        benchmark::DoNotOptimize(host::live::readControls(sdl));
        allocations += bench::allocationCount() - before;
        ++passes;
    }
    state.counters["allocs_per_pass"] = static_cast<double>(allocations) / static_cast<double>(passes);
}

// The flow through the logo, the title (timing out into a menu entry whose
// menus never arrive, so its Now Loading picture animates on), all three on
// the menus' sound of the synthetic disc as in the windowed run, with
// allocations counted per tick after the first 2,000.
void BM_flowTick(benchmark::State& state) {
    // Declared first and so destroyed last, after the sound loaded from this folder and the
    // screens using it.
    test::TempDir dir;
    test::runProgram({VARNEL_MKDISC, VARNEL_DISC_DESCRIPTION, (dir / "disc").string()});
    auto loaded = host::loadMenuSound(dir / "disc");
    if (!loaded.ok) {
        state.SkipWithError(loaded.error.c_str());
        return;
    }
    // A borrowed pointer shared by all three screens; `loaded` keeps ownership and is declared
    // before them, so it outlives them.
    host::MenuSound* sound = loaded.value.get();
    std::vector<host::LogoPointRow> points;
    // Made-up rows that differ from one another; the last, for i = 39, is {39, 1170, 273, 3}.
    for (std::uint8_t i = 0; i < 40; ++i) points.push_back({i, i * 30, i * 7, static_cast<std::uint8_t>(i % 6)});
    host::LogoConstants constants;
    constants.pivotY = 31000.0f;
    constants.expansion = 2.0f;
    host::LogoFlowScreen logo(points, constants, sound, nullptr);
    host::TitleData titleData;
    titleData.delays = {0, 10, 20, 30};
    host::TitleFlowScreen title(titleData, sound, std::nullopt);
    // Both calls succeed with a null pointer rather than an error, so the entry screen keeps
    // waiting instead of failing. The cast gives the outcome a typed null to hold.
    struct Never final : host::MenuArrival {
        void begin() override {}
        core::Outcome<const host::MenuParts*> poll() override { return static_cast<const host::MenuParts*>(nullptr); }
        core::Outcome<const host::MenuParts*> wait() override { return static_cast<const host::MenuParts*>(nullptr); }
    } arrival;
    host::LoadingData loading;
    // Only the seventh and ninth values vary by letter: letter 2 gets 33088 and 6.
    for (std::size_t i = 0; i < loading.letters.size(); ++i)
        loading.letters[i] = {
            0, 0, 16, 16, 8, 8, static_cast<std::uint16_t>(32768 + 160 * i), 32784, static_cast<std::int16_t>(i * 3)};
    loading.keys = {{{2, 2, 1, 0}, {1, 1, 10, 10}, {1, 1, 10, 20}, {1, 1, 10, 30}}};
    loading.scaleBase = 1.0f;
    // The arrival never hands over any parts, so the builder passed here can return an empty set
    // of menus.
    host::MenuEntryFlowScreen menus(
        arrival, [](const host::MenuParts&) { return core::Outcome<host::MenuEntryFlowScreen::Menus>({}); }, loading,
        sound, true, nullptr);
    // Slots are indexed by the ScreenKind value, and any slot not set below stays null.
    std::array<flow::Screen*, host::kScreenKinds> screens{};
    screens[static_cast<std::size_t>(host::ScreenKind::logo)] = &logo;
    screens[static_cast<std::size_t>(host::ScreenKind::title)] = &title;
    screens[static_cast<std::size_t>(host::ScreenKind::menus)] = &menus;
    flow::ScreenFlow flowOfScreens(screens, 0);
    std::uint64_t ticks = 0, allocations = 0, counted = 0;
    for (auto _ : state) {
        // Start is pressed once on the title so that the menus are entered.
        const bool start = ticks == 400;
        const std::uint64_t before = bench::allocationCount();
        flowOfScreens.tick(host::FlowTickInput{start});
        // Ticks 0 to 1999 are run but not counted, which leaves 18,000 of the 20,000 registered.
        // The run must be longer than 2,000 ticks, or the mean below divides by zero.
        if (ticks >= 2000) {
            allocations += bench::allocationCount() - before;
            ++counted;
        }
        ++ticks;
    }
    state.counters["allocs_per_tick_after_warm_up"] = static_cast<double>(allocations) / static_cast<double>(counted);
    // A 1 confirms that the run finished on the menu entry; a 0 means the allocation figure does
    // not describe the path intended.
    state.counters["ended_in_menus"] = flowOfScreens.kind == host::ScreenKind::menus ? 1 : 0;
    // The wait comes before the mixer's tick count is read; keep that order.
    sound->waitTick();
    state.counters["sound_ticks_mixed"] = static_cast<double>(sound->mixer().ticks());
}

// At the window's default size and the player's usual desktops.
BENCHMARK(BM_presentWindow)
    ->Name("presentWindow")
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_soundCallback)->Name("soundCallback")->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pumpAndControls)->Name("pumpAndControls")->Iterations(5000)->Unit(benchmark::kMicrosecond);
// The fixed count matters here, since the press at tick 400 and the 2,000 uncounted ticks both
// have to fit inside the run.
BENCHMARK(BM_flowTick)->Name("flowTick")->Iterations(20000)->Unit(benchmark::kMicrosecond);

} // namespace
