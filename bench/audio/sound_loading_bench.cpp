// The sound's loading on the default race's data (mode 0, 14 cars): the
// race's sound tables read from the executable's tables and the banks' table
// packs, then its banks loaded and decoded.
//
// soundSamplesLoad: `loadSoundSamples` of the race's bank list (without the
// reverb check, whose 136 KB module read is not the banks'), the ADPCM
// decoding it does (every sample through `readSampleBlocks`), and a floor
// pass that only unpacks the same nibbles, shifted by their block's scale,
// without prediction or clamping. Reported: the medians and the ratios of
// the decoding and of the whole load to the floor. `long` makes every sample
// 256 blocks long instead of the builders' two.
//
// raceSoundTablesLevels: `readRaceSoundTables` against the three level tables
// it computes (one `levelTable` per ramp base), and their share of it.

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "audio/adpcm.hpp"
#include "audio/level_table.hpp"
#include "audio/sound_bank.hpp"
#include "audio/sound_loading.hpp"
#include "audio/sound_tables_reader.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

sim::RaceSoundRequest defaultRace() {
    sim::RaceSoundRequest r;
    r.mode = 0;
    r.seed = 1234;
    r.courseGroup = 3;
    for (std::uint32_t d = 0; d < 14; ++d)
        r.cars[d] = {1, static_cast<std::uint8_t>(d % 15), static_cast<std::uint8_t>(d % 3)};
    return r;
}

template <class T> T need(core::Outcome<T> result, const char* what) {
    if (!result.ok) throw std::runtime_error(std::string(what) + ": " + result.error);
    return std::move(result.value);
}

// The race's data as the builders make it; with `blocks`, every bank sample
// made that many blocks long.
struct RaceSound {
    test::SoundFixture fixture = test::soundFixture();
    std::unique_ptr<assets::GameFiles> game;
    audio::SoundBankList list;
    std::vector<std::span<const std::uint8_t>> samples; // every sample's blocks, bank by bank
    std::uint64_t blocks = 0;

    explicit RaceSound(std::uint32_t sampleBlocks) {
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
        const auto image = fixture.image();
        auto tables = need(audio::readRaceSoundTables(image, defaultRace(), fixture.entries.reader()), "tables");
        list = audio::SoundBankList(tables);
        list.checkReverbModes = false;
        list.clips.clear(); // the builders hold no clip entries: the banks are what is measured

        test::SyntheticDisc disc;
        for (const auto& [number, bytes] : entries) disc.setEntry(number, bytes);
        game = need(assets::GameFiles::create(disc.fileSystem(), disc.row()), "the game");
        for (const std::uint32_t bank : list.banks) {
            const auto& pack = entries.at(bank);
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
    const RaceSound race(static_cast<std::uint32_t>(state.range(0)));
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
BENCHMARK(BM_soundSamplesLoad)->Name("soundSamplesLoad")->ArgName("blocks")->Arg(2)->Arg(256)->Iterations(200);

void BM_raceSoundTablesLevels(benchmark::State& state) {
    const test::SoundFixture fixture = test::soundFixture();
    const auto image = fixture.image();
    const auto reader = fixture.entries.reader();
    const auto request = defaultRace();
    std::vector<double> reads;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto tables = audio::readRaceSoundTables(image, request, reader);
        reads.push_back(seconds(t0));
        if (!tables.ok) {
            state.SkipWithError(tables.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(tables.value.rampLevels.data());
    }
    std::vector<double> levels;
    for (int pass = 0; pass < 200; ++pass) {
        const auto t0 = Clock::now();
        for (int r = 0; r < 3; ++r) {
            auto table = audio::levelTable(fixture.code.levelBases[static_cast<std::size_t>(r)]);
            benchmark::DoNotOptimize(table.value.data());
        }
        levels.push_back(seconds(t0));
    }
    const double read = median(reads), level = median(levels);
    state.counters["tables_us"] = read * 1e6;
    state.counters["levels_us"] = level * 1e6;
    state.counters["levels_share"] = level / read;
}
BENCHMARK(BM_raceSoundTablesLevels)->Name("raceSoundTablesLevels")->Iterations(200);

} // namespace
