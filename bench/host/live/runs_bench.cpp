// The outputs of runs nobody plays: the WAV file of 600 ticks against a
// copy of its samples, and a shot range's work per written picture beyond
// its draw (read-back, pixel hash, PNG encoding) against a floor of a copy,
// FNV-1a and the PNG floor (a copy, CRC-32 and Adler-32) over the picture,
// with allocations per picture (and the whole write with its file); the
// checking sink's checks of a read-back against a memcmp of its bytes; a
// menus shot's picture of the main menu at 640 x 448 (its layer built,
// drawn, read back, hashed and written) beside the race's picture of the
// same tick at that size on the same device (drawn by the frame recorder,
// read back, hashed and written), timed in turn in one loop.
#include "host/live/runs/device_run.hpp"
#include "host/live/runs/menus_shot_target.hpp"
#include "host/live/runs/shots.hpp"
#include "host/live/runs/sound_out.hpp"

#include "flow/menu_screens.hpp"
#include "flow/menu_setup.hpp"
#include "host/race/disc_race.hpp"
#include "host/race/race_stage.hpp"
#include "host/race/scripted_controls.hpp"
#include "host/race/setup/race_load.hpp"
#include "render/execute/frame_recorder.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include "core/hash.hpp"
#include "core/png.hpp"
#include "counting_allocator.hpp"
#include "render/execute/read_back.hpp"
#include "render/targets/target_checks.hpp"
#include "support/cpu_device.hpp"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnel;

void BM_WriteWav600Ticks(benchmark::State& state) {
    std::vector<std::int16_t> samples(600 * 1600);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7919);
    for (auto _ : state) {
        auto bytes = host::live::writeWav(samples, 2, 48000);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * samples.size() * 2));
}

void BM_WavFloor(benchmark::State& state) {
    constexpr std::size_t kBytes = 600 * 1600 * 2;
    std::vector<std::int16_t> samples(kBytes / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7919);
    std::vector<std::uint8_t> copy(kBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), kBytes);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_WriteWav600Ticks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WavFloor)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kW = 640, kH = 448;

// A written picture of a range: the target read back, hashed and encoded.
void BM_RangePicture(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = kW;
    d.height = kH;
    d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    d.initialUse = rhi::UseCopySource;
    auto target = device->createTexture(d);
    render::TextureReadBack readBack;
    std::vector<std::uint8_t> file;
    for (int i = 0; i < 3; ++i) { // warm-up
        const auto rgba = readBack.read(*device, *target);
        (void)core::encodePng(kW, kH, rgba, file);
    }
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        const auto rgba = readBack.read(*device, *target);
        benchmark::DoNotOptimize(host::live::pixelHash(rgba));
        (void)core::encodePng(kW, kH, rgba, file);
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["allocationsPerPicture"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
}

// The range sink's whole write of a picture, the file included: its
// allocations per picture after warm-up (the file's name and path).
void BM_RangePictureFile(benchmark::State& state) {
    auto device = varnel::test::cpuDevice({}, 1);
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = kW;
    d.height = kH;
    d.usage = rhi::UseRenderTarget | rhi::UseCopySource;
    d.initialUse = rhi::UseCopySource;
    auto target = device->createTexture(d);
    const std::string path = (std::filesystem::temp_directory_path() / "varnel-range-bench.png").string();
    host::live::PictureWriter writer;
    for (int i = 0; i < 3; ++i) (void)writer.write(*device, *target, kW, kH, path); // warm-up
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        const auto hash = writer.write(*device, *target, kW, kH, path);
        if (!hash.ok) state.SkipWithError(hash.error.c_str());
        benchmark::DoNotOptimize(hash.value);
    }
    state.counters["allocationsPerPicture"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(state.iterations());
    std::filesystem::remove(path);
}

void BM_RangePictureFloor(benchmark::State& state) {
    std::vector<std::uint8_t> pixels(std::size_t{kW} * kH * 4, 7);
    std::vector<std::uint8_t> copy(pixels.size()), png(pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), pixels.data(), pixels.size());
        benchmark::DoNotOptimize(core::fnv1a64(copy, core::kFnv1a64Basis));
        std::memcpy(png.data(), copy.data(), copy.size());
        uLong crc = ::crc32(0L, png.data(), static_cast<uInt>(png.size()));
        uLong adler = ::adler32(1L, png.data(), static_cast<uInt>(png.size()));
        benchmark::DoNotOptimize(crc);
        benchmark::DoNotOptimize(adler);
    }
}

// The checking sink's checks of one 640 x 448 read-back (the resolve's inputs
// and the HUD target) against a memcmp of the same bytes with a copy.
struct ReadBackBytes {
    std::vector<std::uint8_t> colour, motion, reactive, hud;
    ReadBackBytes()
        : colour(std::size_t{kW} * kH * 8), motion(std::size_t{kW} * kH * 4, 0), reactive(std::size_t{kW} * kH, 0),
          hud(std::size_t{kW} * kH * 4, 0) {
        for (std::size_t p = 0; p < std::size_t{kW} * kH; ++p) {
            const std::uint16_t red = static_cast<std::uint16_t>(0x3000 + p % 1024); // finite, lit, varied
            const std::uint16_t halves[4] = {red, 0x3800, 0x3400, 0x3C00};
            std::memcpy(colour.data() + p * 8, halves, 8);
            if (p % 7 == 0) hud[p * 4 + 3] = 255; // a HUD of a seventh of the picture, both halves
        }
    }
    std::size_t bytes() const { return colour.size() + motion.size() + reactive.size() + hud.size(); }
};

void BM_CheckingSinkChecks(benchmark::State& state) {
    const ReadBackBytes b;
    for (auto _ : state) {
        render::UpscalerCheckInputs in;
        in.width = kW;
        in.height = kH;
        in.colour = b.colour;
        in.motion = b.motion;
        in.reactive = b.reactive;
        in.depthSound = true;
        const auto inputs = render::checkUpscalerInputs(in);
        if (!inputs.ok) state.SkipWithError(inputs.error.c_str());
        const auto hud = render::checkHudTarget(render::hudCoverage(b.hud, kW, kH));
        if (!hud.ok) state.SkipWithError(hud.error.c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.bytes()));
}

void BM_CheckingSinkFloor(benchmark::State& state) {
    const ReadBackBytes b;
    ReadBackBytes copy;
    for (auto _ : state) {
        int differ = std::memcmp(b.colour.data(), copy.colour.data(), b.colour.size());
        differ |= std::memcmp(b.motion.data(), copy.motion.data(), b.motion.size());
        differ |= std::memcmp(b.reactive.data(), copy.reactive.data(), b.reactive.size());
        differ |= std::memcmp(b.hud.data(), copy.hud.data(), b.hud.size());
        benchmark::DoNotOptimize(differ);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.bytes()));
}

BENCHMARK(BM_CheckingSinkChecks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckingSinkFloor)->Unit(benchmark::kMicrosecond);

// Where the menus are shot: a screen jumped to with the cars career, the
// presses of its script and the tick; none: the main menu at tick 120 with
// the disc's own career.
struct MenusPage {
    const char* screen = nullptr;
    std::vector<host::Press> presses;
    std::uint64_t tick = 120;
};

// The main menu at menus tick 120 (or the page asked for) and the default
// race at its tick 120, both from the synthetic disc (VARNEL_BINARY_DIR
// names the build folder whose mkdisc writes it), each drawn into a
// 640 x 448 target of a device the run's way opens it.
struct MenusAndRace {
    varnel::test::TempDir dir;
    host::RaceOptions options;
    std::unique_ptr<host::MenuSetup> setup;
    host::MenuParts parts;
    std::unique_ptr<host::MenuScreens> screens;
    std::unique_ptr<host::live::MenusShotTarget> menus;
    std::unique_ptr<rhi::Device> device;
    std::unique_ptr<host::RaceStage> stage;
    std::unique_ptr<render::FrameRecorder> recorder;
    std::shared_ptr<rhi::Texture> target;
    const render::CommandStream* stream = nullptr;
    core::CounterClock clock;

    explicit MenusAndRace(const MenusPage& page = {}) {
        const auto disc = dir.path() / "disc";
        if (!varnel::test::writeDemoDisc(disc))
            throw std::runtime_error("set VARNEL_BINARY_DIR to the build folder that holds mkdisc");
        std::string career;
        if (page.screen != nullptr) {
            career = (dir.path() / "career-cars.vcar").string();
            varnel::test::runProgram({(std::filesystem::path(std::getenv("VARNEL_BINARY_DIR")) / "mkdisc").string(),
                                      "--career", "cars", disc.string(), career});
            options.screen = page.screen;
            options.presses = page.presses;
        }
        options.disc = disc.string();
        options.width = kW;
        options.height = kH;
        options.deterministic = true;
        options.antiAliasing = false; // as a shot run draws
        options.menus = true;
        auto loaded = host::loadMenusCareer(options, disc.string(), career, {});
        if (!loaded.ok) throw std::runtime_error(loaded.error);
        setup = std::move(loaded.value);
        host::keepCareerInMemory(*setup);
        parts = host::menuPartsOf(*setup, options, nullptr, nullptr);
        host::MenuFlowScreen::Parts screenParts;
        screenParts.menus = &parts;
        screenParts.quiet = true;
        screens = std::make_unique<host::MenuScreens>(screenParts, 0);
        for (std::uint64_t t = 0; t <= page.tick; ++t)
            (void)screens->step(host::scriptedControlsAt(options.presses, t));
        auto made = host::live::menusShotTarget(options, *setup->assets, true, false);
        if (!made.ok) throw std::runtime_error(made.error);
        menus = std::move(made.value);

        options.menus = false;
        auto race =
            host::prepareRace(host::defaultDiscRaceSetUp(), options, disc.string(), clock, host::RaceKind::played, {});
        if (!race.ok) throw std::runtime_error(race.error);
        stage = std::make_unique<host::RaceStage>(std::move(race.value), false);
        auto opened = host::live::openRunDevice(options, {});
        if (!opened.ok) throw std::runtime_error(opened.error);
        device = std::move(opened.value);
        render::SceneDrawer& drawer = *stage->drawer();
        recorder = std::make_unique<render::FrameRecorder>(*device, drawer.scene, drawer.hudArt.pictures, kW, kH, clock,
                                                           render::AntiAliasing::taa, 2, nullptr);
        target = host::live::makeRunTarget(*device, kW, kH, "race picture");
        for (std::uint64_t t = 1; t <= 120; ++t) {
            const host::TickResult result = stage->tick(std::nullopt);
            if (result.kind != 0) throw std::runtime_error(result.text);
        }
        auto drawn = drawer.drawFrame(stage->session().previousFrame(), stage->session().currentFrame(), 1.0f);
        if (!drawn.ok || drawn.value.streams[0] == nullptr) throw std::runtime_error("tick 120 drew no stream");
        stream = drawn.value.streams[0];
    }
    ~MenusAndRace() {
        if (stage) stage->close();
    }
    const host::MenuScenePicture& menuPicture() {
        return *static_cast<const host::MenuScenePicture*>(screens->picture().picture);
    }

    // The race picture written out, and the menus' picture shot.
    void racePicture() {
        const auto fence = recorder->recordView(*stream, *target, rhi::UseCopySource);
        if (!fence.ok) throw std::runtime_error(fence.error);
        const auto hash = writer.write(*device, *target, kW, kH, racePath);
        if (!hash.ok) throw std::runtime_error(hash.error);
        benchmark::DoNotOptimize(hash.value);
    }
    void menusPicture() {
        const auto shot = menus->shoot(menuPicture(), menuPath);
        if (!shot.ok) throw std::runtime_error(shot.error);
        benchmark::DoNotOptimize(shot.value.pixelHash);
    }
    // Both pictures once an iteration, timed apart: the menus' as `name`,
    // the race's and their ratio.
    void timeBoth(benchmark::State& state, const std::string& name) {
        using Clock = std::chrono::steady_clock;
        Clock::duration menusTime{}, raceTime{};
        for (auto _ : state) {
            const auto t0 = Clock::now();
            menusPicture();
            const auto t1 = Clock::now();
            racePicture();
            menusTime += t1 - t0;
            raceTime += Clock::now() - t1;
        }
        const double n = static_cast<double>(state.iterations());
        state.counters[name + "_ms"] = std::chrono::duration<double, std::milli>(menusTime).count() / n;
        state.counters["race_ms"] = std::chrono::duration<double, std::milli>(raceTime).count() / n;
        state.counters[name + "_over_race"] =
            std::chrono::duration<double>(menusTime).count() / std::chrono::duration<double>(raceTime).count();
    }

    std::string menuPath = (dir.path() / "menu.png").string();
    std::string racePath = (dir.path() / "race.png").string();
    host::live::PictureWriter writer;
};

void BM_MenusShotOverRacePicture(benchmark::State& state) {
    MenusAndRace both;
    for (int i = 0; i < 3; ++i) { // warm-up
        both.racePicture();
        both.menusPicture();
    }
    both.timeBoth(state, "menus");
}

BENCHMARK(BM_MenusShotOverRacePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time attack's car page (one car on its platform under the layer, its
// set built before the first picture) beside the race picture, both at
// 640 x 448 in the same run: the car page should cost at most the race.
void BM_CarPageOverRacePicture(benchmark::State& state) {
    using host::PressButton;
    const auto press = [](PressButton b, std::uint64_t tick) {
        return host::Press{static_cast<std::uint8_t>(b), tick};
    };
    MenusAndRace both(
        MenusPage{"runner_time_attack",
                  {press(PressButton::Confirm, 60), press(PressButton::Confirm, 130), press(PressButton::Confirm, 200)},
                  600});
    both.menuPath = (both.dir.path() / "car_page.png").string();
    for (int i = 0; i < 3; ++i) { // warm-up: the first picture builds the car's set
        both.racePicture();
        both.menusPicture();
    }
    if (!both.menus->painter().lastFrameValid()) {
        state.SkipWithError("the car page drew no 3D scene (the disc lacks what its car set reads)");
        return;
    }
    both.timeBoth(state, "car_page");
    state.counters["scene_draws"] = static_cast<double>(both.menus->painter().lastDraws());
}

BENCHMARK(BM_CarPageOverRacePicture)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_RangePicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangePictureFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RangePictureFile)->Unit(benchmark::kMicrosecond);

} // namespace
