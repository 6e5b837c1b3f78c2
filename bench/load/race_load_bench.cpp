// loadPadData of the default race from the synthetic disc's folder, beside
// the floor: reading the archive entries the load reads, whole and unpacked,
// and hashing them and the executable's bytes with FNV-1a 64. The goal is a
// load of at most twice the floor.

#include "core/hash.hpp"
#include "load/race_data.hpp"
#include "support/default_race_words.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

using namespace varnel;

struct Disc {
    test::TempDir dir;
    std::unique_ptr<load::DiscGame> game;
    std::vector<unsigned> entries; // the entries one load reads, in order
};

Disc& disc() {
    static const std::unique_ptr<Disc> made = [] {
        auto d = std::make_unique<Disc>();
        test::runProgram({VARNEL_MKDISC, VARNEL_DISC_DESCRIPTION, (d->dir / "disc").string()});
        auto opened = load::openDiscGame(d->dir / "disc", {});
        if (!opened.ok) throw std::runtime_error(opened.error);
        d->game = std::move(opened.value);
        const load::EntryReader archive = load::archiveEntryReader(*d->game->files);
        std::vector<unsigned>& entries = d->entries;
        const load::EntryReader noting = [&](unsigned entry) {
            entries.push_back(entry);
            return archive(entry);
        };
        const auto loaded =
            load::loadRaceData(*d->game->files->release, d->game->image, test::defaultRaceWords(), noting);
        if (!loaded.ok) throw std::runtime_error(loaded.error);
        return d;
    }();
    return *made;
}

void loadPadData(benchmark::State& state) {
    Disc& d = disc();
    for (auto _ : state) {
        auto loaded = load::loadPadData(*d.game, test::defaultRaceWords());
        if (!loaded.ok) throw std::runtime_error(loaded.error);
        benchmark::DoNotOptimize(loaded.value.simData.get());
    }
    state.counters["entries"] = static_cast<double>(d.entries.size());
}
BENCHMARK(loadPadData)->Unit(benchmark::kMicrosecond);

void entriesFnv(benchmark::State& state) {
    Disc& d = disc();
    const load::EntryReader archive = load::archiveEntryReader(*d.game->files);
    for (auto _ : state) {
        std::uint64_t hash = core::fnv1a64(d.game->image.bytes, core::kFnv1a64Basis);
        for (unsigned entry : d.entries) {
            const auto bytes = archive(entry);
            if (!bytes.ok) throw std::runtime_error(bytes.error);
            hash = core::fnv1a64(bytes.value, hash);
        }
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(entriesFnv)->Unit(benchmark::kMicrosecond);

} // namespace
