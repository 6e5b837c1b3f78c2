// DiscGame::viewData of the default race from the synthetic disc's folder,
// beside the floor: reading the four archive entries it reads (course file,
// light file, camera path, scenery pack) whole and unpacked, and hashing them
// and the executable's bytes with FNV-1a 64. The goal is a load within three
// times the floor (the course file is decoded). lightTable runs as the draw
// select calls it: once per car of the fourteen, on the loaded light.

#include "assets/course/camera_paths.hpp"
#include "assets/game/archive.hpp"
#include "core/hash.hpp"
#include "load/disc_game.hpp"
#include "load/view_reads.hpp"
#include "sim/view/light_lookups.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace varnel;

struct ViewDisc {
    test::TempDir dir;
    std::unique_ptr<load::DiscGame> game;
    std::vector<std::uint32_t> entries; // the entries one viewData reads
    sim::ViewData view;
};

ViewDisc& viewDisc() {
    static const std::unique_ptr<ViewDisc> made = [] {
        auto d = std::make_unique<ViewDisc>();
        test::runProgram({VARNEL_MKDISC, VARNEL_DISC_DESCRIPTION, (d->dir / "disc").string()});
        auto opened = load::openDiscGame(d->dir / "disc", {});
        if (!opened.ok) throw std::runtime_error(opened.error);
        d->game = std::move(opened.value);
        const host::RaceStart words = test::defaultRaceWords();
        const assets::ReleaseRow& row = *d->game->files->release;
        const auto& s = words.selection;
        const auto course = assets::courseEntryOf(row, static_cast<int>(s.group), static_cast<int>(s.courseSub));
        const auto light = load::lightFileTable(row, d->game->image, row.courseSlot(s.group, s.courseSub));
        const auto paths = assets::selectCameraPaths(d->game->image, row);
        if (!course.ok || !light.ok || !paths.ok) throw std::runtime_error("the default race's view entries");
        d->entries = {row.courseFileList()[course.value], light.value, paths.value.at(s.group, s.courseSub, s.reverse),
                      row.sceneryPackFirstEntry + s.group};
        auto view = d->game->viewData(words);
        if (!view.ok) throw std::runtime_error(view.error);
        d->view = std::move(view.value);
        return d;
    }();
    return *made;
}

void viewData(benchmark::State& state) {
    ViewDisc& d = viewDisc();
    for (auto _ : state) {
        auto view = d.game->viewData(test::defaultRaceWords());
        if (!view.ok) throw std::runtime_error(view.error);
        benchmark::DoNotOptimize(view.value.drawData.visibility.data());
    }
}
BENCHMARK(viewData)->Unit(benchmark::kMicrosecond);

void viewEntriesFnv(benchmark::State& state) {
    ViewDisc& d = viewDisc();
    for (auto _ : state) {
        std::uint64_t hash = core::fnv1a64(d.game->image.bytes, core::kFnv1a64Basis);
        for (std::uint32_t entry : d.entries) {
            const auto bytes = d.game->files->archive->readUnpacked(entry);
            if (!bytes.ok) throw std::runtime_error(bytes.error);
            hash = core::fnv1a64(bytes.value, hash);
        }
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(viewEntriesFnv)->Unit(benchmark::kMicrosecond);

// Fourteen cars spread over the course, each across the road and along its
// node as the draw select hands them over.
void lightTable(benchmark::State& state) {
    const sim::LightData& light = viewDisc().view.drawData.light;
    const std::uint32_t nodes = light.nodeCount;
    std::uint32_t tick = 0;
    for (auto _ : state) {
        for (std::uint32_t car = 0; car < 14; ++car) {
            const std::uint32_t node = (tick + car * 11) % nodes;
            const float lateral = -0.5f + static_cast<float>(car) / 13.0f;
            const float along = static_cast<float>(tick % 16) / 16.0f;
            sim::CarLight lit = sim::lightTable(light, node, lateral, along);
            benchmark::DoNotOptimize(lit);
        }
        ++tick;
    }
    state.counters["cars"] = 14;
}
BENCHMARK(lightTable);

} // namespace
