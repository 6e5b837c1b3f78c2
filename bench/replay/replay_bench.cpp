// The longest recording (35,999 ticks, one player) as the recorder writes
// it: readReplayFnv is an FNV-1a 64 pass over its bytes, readReplayTicks
// reads and checks the file and then every tick's samples (goal: at most 1.5
// times the pass), writeReplay writes the recording (goal: at most twice the
// pass). saveImageRoundTrip encodes and decodes a career record beside
// saveImageCopy, a copy of its 9,024 bytes (goal: at most ten times).

#include "career/career_record.hpp"
#include "core/hash.hpp"
#include "replay/race_recording.hpp"
#include "replay/replay_contents.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>

namespace {

using namespace varnel;

// Both the recorder's loop and the reader's use this count, so the ticks read are 0 to 35,998, the
// ones recorded.
constexpr std::uint64_t kLongestRecording = 35999;

// Built on the first call and shared afterwards. Callers take the reference before their loops,
// which keeps the building out of the timing.
const host::RecordedRace& longestRace() {
    static const host::RecordedRace race = [] {
        host::RecordedRace r;
        host::RaceStart start{};
        start.seed = 99;
        host::beginRecording(r, start, {});
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same input in every
        // run. The first step makes x 0x41C67EA6, so tick 0 has buttons 0x41C6, stick byte 0x7E
        // and pressure 0x41.
        std::uint32_t x = 1;
        for (std::uint64_t t = 0; t < kLongestRecording; ++t) {
            x = x * 1103515245u + 12345u;
            sim::PadRecord pad;
            pad.connected = 1;
            pad.kind = 2;
            pad.buttons = static_cast<std::uint16_t>(x >> 16);
            pad.leftStick = {static_cast<std::uint8_t>(x >> 8), 0x80};
            pad.pressures[6] = static_cast<std::uint8_t>(x >> 24);
            // The second pad keeps its defaults. The pause input is 1 at ticks 0, 600 and so on up
            // to 35,400, 60 in all, and the flag after it is true at tick 719 alone.
            host::recordTick(r, {pad, sim::PadRecord{}}, sim::PauseInput::of(t % 600 == 0 ? 1 : 0), t == 719,
                             std::nullopt);
        }
        return r;
    }();
    return race;
}

// Encodes longestRace once. A failure throws, so no benchmark runs on an empty file, and the
// static stays unset for the next call to try again.
const std::vector<std::uint8_t>& longestFile() {
    static const std::vector<std::uint8_t> bytes = [] {
        auto written = host::writeRecordedRace(longestRace());
        if (!written.ok) throw std::runtime_error(written.error);
        return written.value;
    }();
    return bytes;
}

void readReplayFnv(benchmark::State& state) {
    const auto& bytes = longestFile();
    for (auto _ : state) benchmark::DoNotOptimize(core::fnv1a64(bytes.data(), bytes.size(), core::kFnv1a64Basis));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(readReplayFnv)->Unit(benchmark::kMicrosecond);

// Reading the contents is inside the loop, so each iteration pays for the file's checks as well as
// all its ticks.
void readReplayTicks(benchmark::State& state) {
    const auto& bytes = longestFile();
    for (auto _ : state) {
        const auto replay = host::readReplayContents(bytes);
        if (!replay.ok) throw std::runtime_error(replay.error);
        // The sum may wrap, which does no harm: it only gives each tick's samples a use, so that
        // the reads can't be dropped.
        std::uint32_t words = 0;
        for (std::uint64_t t = 0; t < kLongestRecording; ++t) {
            const auto input = host::readPadSamples(replay.value, t);
            words += input.value.tickWord + input.value.pads[0].buttons;
        }
        benchmark::DoNotOptimize(words);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(readReplayTicks)->Unit(benchmark::kMicrosecond);

void writeReplay(benchmark::State& state) {
    const auto& race = longestRace();
    for (auto _ : state) {
        auto bytes = host::writeRecordedRace(race);
        benchmark::DoNotOptimize(bytes.value.data());
    }
    // Called after the loop, so the file is encoded outside the timing if no earlier benchmark has
    // built it. Its size puts the rate in the same bytes as the two readers.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(longestFile().size()));
}
BENCHMARK(writeReplay)->Unit(benchmark::kMicrosecond);

career::CareerRecord someRecord() {
    career::CareerRecord record{};
    std::memcpy(record.name.data(), "BENCH", 5);
    record.progress = 3;
    record.distance = 123456;
    record.raceCount = 77;
    return record;
}

// The decoded record is the next iteration's input, so the compiler can't move the work out of the
// loop.
void saveImageRoundTrip(benchmark::State& state) {
    career::CareerRecord record = someRecord();
    for (auto _ : state) {
        const career::SaveImage image = career::encodeCareerRecord(record);
        record = career::decodeCareerRecord(image);
        benchmark::DoNotOptimize(record.distance);
    }
}
BENCHMARK(saveImageRoundTrip);

void saveImageCopy(benchmark::State& state) {
    const career::SaveImage source = career::encodeCareerRecord(someRecord());
    career::SaveImage copy{};
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), source.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so each iteration must really write
        // them.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(saveImageCopy);

} // namespace
