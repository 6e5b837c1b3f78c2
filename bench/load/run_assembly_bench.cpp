// assembleRace of the default race from the synthetic disc's folder at 1
// and 8 reader threads, each of its nine times a counter (milliseconds per
// load), beside the floor measured in the same run: reading every byte
// range of the disc's files the load reads and the executable's bytes, and
// zeroing the memory images its readers allocate (the HUD's sixteen and
// five for each car's levels). Goals: the whole load within 3x the floor at
// 8 threads, the renderer's assets at 8 threads at most 0.6x their time at 1.

#include "assets/disc/file_system.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/image_memory.hpp"
#include "assets/model/car_levels.hpp"
#include "core/clock.hpp"
#include "load/run_assembly.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnel;

struct FileRead {
    std::string path;
    std::uint64_t offset = 0;
    std::size_t size = 0;
};

// Notes every read of the game's files and passes it on.
class RecordingFiles final : public assets::FileSystem {
public:
    RecordingFiles(std::unique_ptr<assets::FileSystem> inner, std::vector<FileRead>& reads)
        : inner_(std::move(inner)), reads_(reads) {}
    core::Outcome<std::optional<assets::FileStat>> stat(std::string_view path) override { return inner_->stat(path); }
    core::Outcome<std::size_t> read(std::string_view path, std::uint64_t offset, std::span<std::uint8_t> out) override {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            reads_.push_back({std::string(path), offset, out.size()});
        }
        return inner_->read(path, offset, out);
    }
    core::Outcome<std::vector<assets::DirEntry>> list(std::string_view path) override { return inner_->list(path); }

private:
    std::unique_ptr<assets::FileSystem> inner_;
    std::vector<FileRead>& reads_;
    std::mutex lock_;
};

// The disc's own steps, with the game's files recorded once opened.
class RecordingSteps final : public load::AssemblySteps {
public:
    explicit RecordingSteps(std::vector<FileRead>& reads) : reads_(reads) {}
    core::Outcome<std::unique_ptr<load::DiscGame>> open(const std::filesystem::path& disc) override {
        auto opened = steps_.open(disc);
        if (!opened.ok) return opened;
        assets::GameFiles& files = *opened.value->files;
        files.files = std::make_unique<RecordingFiles>(std::move(files.files), reads_);
        files.archive->files = files.files.get();
        return opened;
    }
    core::Outcome<load::RaceLoad> raceData(load::DiscGame& g, const host::RaceStart& w) override {
        return steps_.raceData(g, w);
    }
    core::Outcome<sim::SoundTables> carSound(load::DiscGame& g, const host::RaceStart& w,
                                             const load::LineUp& l) override {
        return steps_.carSound(g, w, l);
    }
    core::Outcome<sim::ViewData> viewData(load::DiscGame& g, const host::RaceStart& w) override {
        return steps_.viewData(g, w);
    }
    core::Outcome<assets::CourseView> rendererAssets(load::DiscGame& g, const host::RaceStart& w, const load::LineUp& l,
                                                     int threads) override {
        return steps_.rendererAssets(g, w, l, threads);
    }
    core::Outcome<assets::RaceHud> hudArt(load::DiscGame& g, const host::RaceStart& w, int kind) override {
        return steps_.hudArt(g, w, kind);
    }
    core::Outcome<audio::SoundSamples> soundSamples(load::DiscGame& g, const audio::SoundBankList& b) override {
        return steps_.soundSamples(g, b);
    }
    core::Outcome<core::Done> screens(load::DiscGame& g, const sim::SoundTables& s, bool music,
                                      std::optional<load::ScreensData>& screens,
                                      std::optional<load::CinematicMusicData>& m) override {
        return steps_.screens(g, s, music, screens, m);
    }

private:
    load::DiscSteps steps_;
    std::vector<FileRead>& reads_;
};

load::AssembleOptions raceOptions() { return load::AssembleOptions{false, true, true, {}}; }

struct Disc {
    test::TempDir dir;
    std::unique_ptr<load::DiscGame> game; // the floor's reads go through its files
    std::vector<FileRead> reads;          // the reads of one load, in order
    std::size_t cars = 0;
};

Disc& disc() {
    static const std::unique_ptr<Disc> made = [] {
        auto d = std::make_unique<Disc>();
        test::runProgram({VARNEL_MKDISC, VARNEL_DISC_DESCRIPTION, (d->dir / "disc").string()});
        auto opened = load::openDiscGame(d->dir / "disc", {});
        if (!opened.ok) throw std::runtime_error(opened.error);
        d->game = std::move(opened.value);
        RecordingSteps steps(d->reads);
        host::SteadyClock clock;
        auto race =
            load::assembleRaceWith(steps, d->dir / "disc", test::defaultRaceWords(), 0, 8, clock, raceOptions());
        if (!race.ok) throw std::runtime_error(race.error);
        d->cars = race.value.course.cars.cars.size();
        return d;
    }();
    return *made;
}

void assembleRace(benchmark::State& state) {
    Disc& d = disc();
    const int threads = static_cast<int>(state.range(0));
    host::SteadyClock clock;
    host::LoadTimes sum;
    for (auto _ : state) {
        auto race = load::assembleRace(d.dir / "disc", test::defaultRaceWords(), 0, threads, clock, raceOptions());
        if (!race.ok) throw std::runtime_error(race.error);
        const host::LoadTimes& t = race.value.times;
        sum.open += t.open;
        sum.raceData += t.raceData;
        sum.viewData += t.viewData;
        sum.renderAssets += t.renderAssets;
        sum.hudArt += t.hudArt;
        sum.soundTables += t.soundTables;
        sum.soundAssets += t.soundAssets;
        sum.screens += t.screens;
        sum.wholeAssembly += t.wholeAssembly;
        benchmark::DoNotOptimize(race.value.sim.get());
    }
    const auto ms = [&state](std::int64_t total) {
        return benchmark::Counter(static_cast<double>(total) / 1e6 / static_cast<double>(state.iterations()));
    };
    state.counters["open_ms"] = ms(sum.open);
    state.counters["raceData_ms"] = ms(sum.raceData);
    state.counters["viewData_ms"] = ms(sum.viewData);
    state.counters["renderAssets_ms"] = ms(sum.renderAssets);
    state.counters["hudArt_ms"] = ms(sum.hudArt);
    state.counters["soundTables_ms"] = ms(sum.soundTables);
    state.counters["soundAssets_ms"] = ms(sum.soundAssets);
    state.counters["screens_ms"] = ms(sum.screens);
    state.counters["whole_ms"] = ms(sum.wholeAssembly);
}
BENCHMARK(assembleRace)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void assemblyFloor(benchmark::State& state) {
    Disc& d = disc();
    assets::GameFiles& files = *d.game->files;
    constexpr std::size_t kHudImages = 16;
    const std::size_t carImages = d.cars * assets::kCarLevels;
    std::size_t bytes = 0;
    volatile std::uint8_t zero = 0;
    const std::uint8_t fill = zero;
    for (auto _ : state) {
        bytes = 0;
        auto boot = assets::readGameFile(*files.files, files.release->bootFile);
        if (!boot.ok) throw std::runtime_error(boot.error);
        bytes += boot.value.size();
        std::vector<std::uint8_t> buffer;
        for (const FileRead& r : d.reads) {
            buffer.resize(r.size);
            auto read = files.files->read(r.path, r.offset, buffer);
            if (!read.ok) throw std::runtime_error(read.error);
            bytes += read.value;
            benchmark::DoNotOptimize(buffer.data());
        }
        // Written byte by byte as the readers' images are (a zeroed
        // allocation the compiler could turn into untouched fresh pages is no
        // floor): the HUD's sixteen alive at once, the cars' levels one after
        // another.
        const auto image = [fill] {
            std::unique_ptr<std::uint8_t[]> memory(new std::uint8_t[assets::gs::ImageMemory::kBytes]);
            std::fill_n(memory.get(), assets::gs::ImageMemory::kBytes, fill);
            benchmark::DoNotOptimize(memory.get());
            benchmark::ClobberMemory();
            return memory;
        };
        {
            std::vector<std::unique_ptr<std::uint8_t[]>> hud;
            for (std::size_t i = 0; i < kHudImages; ++i) hud.push_back(image());
        }
        for (std::size_t i = 0; i < carImages; ++i) image();
    }
    state.counters["reads"] = static_cast<double>(d.reads.size());
    state.counters["MiB_read"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["images"] = static_cast<double>(kHudImages + carImages);
}
BENCHMARK(assemblyFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
