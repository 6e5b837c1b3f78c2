// The sound's loading on the default race's data (mode 0, 14 cars): the
// race's sound tables read from the executable's tables and the banks' table
// packs, then its banks loaded and decoded.
//
// soundSamplesLoad: `loadSoundSamples` of the race's bank list (without the
// reverb check, whose 136 KB module read is not the banks'), the ADPCM
// decoding it does (every sample through `readSampleBlocks`), and a floor
// pass that only unpacks the same nibbles, shifted by their block's scale,
// without prediction or clamping. Reported: the medians and the ratios of
// the decoding and of the whole load to the floor.
//
// The argument: 2 the builders' race (samples of two blocks), 256 the same
// with every sample 256 blocks long, 0 the synthetic disc's default race from
// the folder that VARNEL_SOUND_DISC names (made by mkdisc from
// tools/demo/disc.txt; skipped without it).
//
// raceSoundTablesLevels: `readRaceSoundTables` against the three level tables
// it computes (one `levelTable` per ramp base), and their share of it.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/open_game.hpp"
#include "audio/adpcm.hpp"
#include "audio/level_table.hpp"
#include "audio/sound_bank.hpp"
#include "audio/sound_loading.hpp"
#include "audio/sound_tables_reader.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The default race: mode 0, 14 cars.
sim::RaceSoundRequest builderRace() {
    sim::RaceSoundRequest r;
    r.mode = 0;
    r.seed = 1234;
    r.courseGroup = 3;
    for (std::uint32_t d = 0; d < 14; ++d)
        r.cars[d] = {1, static_cast<std::uint8_t>(d % 15), static_cast<std::uint8_t>(d % 3)};
    return r;
}

sim::RaceSoundRequest discRace() {
    sim::RaceSoundRequest r;
    r.mode = 0;
    r.seed = -119; // start frame word 0
    r.difficulty = 1;
    r.courseGroup = 2;
    for (std::uint32_t d = 0; d < 14; ++d)
        r.cars[d] = {1, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d % 3)};
    return r;
}

template <class T> T need(core::Outcome<T> result, const char* what) {
    if (!result.ok) throw std::runtime_error(std::string(what) + ": " + result.error);
    return std::move(result.value);
}

// The default race's sound data: its executable, an entry reader, the opened
// game and the request; then its bank list and every sample's blocks.
struct RaceSound {
    assets::ExecutableImage image;
    audio::SoundEntryReader reader;
    std::unique_ptr<assets::GameFiles> game;
    sim::RaceSoundRequest request;
    test::SoundFixture fixture; // the builders' entries, which `reader` reads
    audio::SoundBankList list;
    std::vector<std::span<const std::uint8_t>> samples; // every sample's blocks, bank by bank
    std::vector<std::vector<std::uint8_t>> packs;       // the banks' samples packs
    std::uint64_t blocks = 0;

    // The builders' race; every bank sample `sampleBlocks` blocks long.
    explicit RaceSound(std::uint32_t sampleBlocks) : fixture(test::soundFixture()) {
        auto& entries = fixture.entries.entries;
        if (sampleBlocks != 2) {
            for (auto& [number, bytes] : entries) {
                const auto bank = audio::readSoundBank(bytes);
                if (!bank.ok || bank.value.samplesState != 0) continue; // a table pack
                auto spec = test::simpleBank(static_cast<std::uint32_t>(bank.value.sampleSizes.size()));
                for (auto& units : spec.sampleUnits) units = static_cast<std::uint16_t>(2 * sampleBlocks);
                bytes = test::bankSamplesPack(spec);
            }
        }
        image = fixture.image();
        reader = fixture.entries.reader();
        request = builderRace();
        test::SyntheticDisc disc;
        for (const auto& [number, bytes] : entries) disc.setEntry(number, bytes);
        game = need(assets::GameFiles::create(disc.fileSystem(), disc.row()), "the game");
        finish();
    }

    // A disc folder made by mkdisc from tools/demo/disc.txt.
    explicit RaceSound(const std::filesystem::path& folder) {
        game = need(assets::openGame(folder, {}), "the disc");
        image = need(assets::parseExecutable(
                         need(assets::readGameFile(*game->files, game->release->bootFile), "the executable")),
                     "the executable");
        const assets::GameFiles* opened = game.get();
        reader = [opened](std::uint32_t entry) { return opened->archive->readUnpacked(entry); };
        request = discRace();
        finish();
    }

    void finish() {
        auto tables = need(audio::readRaceSoundTables(image, request, reader), "the sound tables");
        list = audio::SoundBankList(tables);
        list.checkReverbModes = false;
        list.clips.clear(); // the banks are what is measured
        for (const std::uint32_t bank : list.banks) packs.push_back(need(reader(bank), "a bank"));
        for (const auto& pack : packs) {
            const auto header = need(audio::readBankHeader(need(assets::packSection(pack, 0), "a pack")), "a bank");
            auto section = need(assets::packSection(pack, 1), "samples");
            for (const std::uint32_t size : header.sampleSizes) {
                samples.push_back(section.first(size));
                section = section.subspan(size);
                blocks += size / audio::kBlockBytes;
            }
        }
    }
};

// Argument 0: the disc named by VARNEL_SOUND_DISC; else the builders' race
// with samples of that many blocks.
std::unique_ptr<RaceSound> raceSound(benchmark::State& state) {
    if (state.range(0) != 0) return std::make_unique<RaceSound>(static_cast<std::uint32_t>(state.range(0)));
    const char* folder = std::getenv("VARNEL_SOUND_DISC");
    if (folder == nullptr) {
        state.SkipWithError("VARNEL_SOUND_DISC names no disc folder made by mkdisc from tools/demo/disc.txt");
        return nullptr;
    }
    return std::make_unique<RaceSound>(std::filesystem::path(folder));
}

// The floor: the nibbles of every block, shifted by the block's scale.
void unpackNibbles(std::span<const std::uint8_t> bytes, std::vector<std::int16_t>& out) {
    out.clear();
    out.reserve(bytes.size() / 16 * 28);
    for (std::size_t b = 0; b + 16 <= bytes.size(); b += 16) {
        const int shift = bytes[b] & 0x0F;
        for (std::size_t k = 0; k < 14; ++k) {
            const std::uint8_t pair = bytes[b + 2 + k];
            out.push_back(static_cast<std::int16_t>(static_cast<std::int16_t>((pair & 0x0F) << 12) >> shift));
            out.push_back(static_cast<std::int16_t>(static_cast<std::int16_t>((pair & 0xF0) << 8) >> shift));
        }
    }
}

void BM_soundSamplesLoad(benchmark::State& state) {
    const auto sound = raceSound(state);
    if (!sound) return;
    const RaceSound& race = *sound;
    std::vector<double> loads;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto loaded = audio::loadSoundSamples(*race.game, race.list);
        loads.push_back(seconds(t0));
        if (!loaded.ok) {
            state.SkipWithError(loaded.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(loaded.value.samples.sample(race.list.banks[0]));
    }
    std::vector<double> decodes, floors;
    std::vector<std::int16_t> unpacked;
    for (int pass = 0; pass < 200; ++pass) {
        auto t0 = Clock::now();
        for (const auto bytes : race.samples) {
            auto sample = audio::readSampleBlocks(bytes);
            benchmark::DoNotOptimize(sample.value.pcm.data());
        }
        decodes.push_back(seconds(t0));
        t0 = Clock::now();
        for (const auto bytes : race.samples) {
            unpackNibbles(bytes, unpacked);
            benchmark::DoNotOptimize(unpacked.data());
        }
        floors.push_back(seconds(t0));
    }
    const double load = median(loads), decode = median(decodes), floor = median(floors);
    state.counters["banks"] = static_cast<double>(race.list.banks.size());
    state.counters["blocks"] = static_cast<double>(race.blocks);
    state.counters["load_us"] = load * 1e6;
    state.counters["decode_us"] = decode * 1e6;
    state.counters["floor_us"] = floor * 1e6;
    state.counters["decode_over_floor"] = decode / floor;
    state.counters["load_over_floor"] = load / floor;
}
BENCHMARK(BM_soundSamplesLoad)->Name("soundSamplesLoad")->ArgName("blocks")->Arg(2)->Arg(256)->Arg(0)->Iterations(200);

void BM_raceSoundTablesLevels(benchmark::State& state) {
    const auto sound = raceSound(state);
    if (!sound) return;
    const RaceSound& race = *sound;
    std::vector<double> reads;
    std::array<std::uint32_t, 3> bases{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto tables = audio::readRaceSoundTables(race.image, race.request, race.reader);
        reads.push_back(seconds(t0));
        if (!tables.ok) {
            state.SkipWithError(tables.error.c_str());
            return;
        }
        for (std::size_t r = 0; r < 3; ++r) bases[r] = tables.value.rampLevels[r][12]; // step 12 is the base
        benchmark::DoNotOptimize(tables.value.rampLevels.data());
    }
    std::vector<double> levels;
    for (int pass = 0; pass < 200; ++pass) {
        const auto t0 = Clock::now();
        for (int r = 0; r < 3; ++r) {
            auto table = audio::levelTable(bases[static_cast<std::size_t>(r)]);
            benchmark::DoNotOptimize(table.value.data());
        }
        levels.push_back(seconds(t0));
    }
    const double read = median(reads), level = median(levels);
    state.counters["tables_us"] = read * 1e6;
    state.counters["levels_us"] = level * 1e6;
    state.counters["levels_share"] = level / read;
}
BENCHMARK(BM_raceSoundTablesLevels)->Name("raceSoundTablesLevels")->ArgName("blocks")->Arg(2)->Arg(0)->Iterations(200);

} // namespace
