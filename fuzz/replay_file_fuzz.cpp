// Reads the input as a replay file and its start block; a file that reads
// writes back to the same bytes, and a block that reads is the block its
// record writes, or that block's shorter form. A file the replay contents
// accept plays every tick (samples, pause input, volume steps), and, when all
// its samples are good, records again to a file that plays the same ticks.
// The contents are also read with the checksum made right, so that the
// fuzzer reaches past it.
#include "replay/race_recording.hpp"
#include "replay/race_start.hpp"
#include "replay/replay_contents.hpp"
#include "replay/replay_file.hpp"

#include "core/hash.hpp"

#include <cstdlib>
#include <vector>

namespace {

using namespace varnel::host;
using Steps = std::array<std::uint8_t, 3>;

void check(bool holds) {
    if (!holds) std::abort();
}

Steps stepsAt(const PadDriverReplay& replay, std::uint64_t tick) {
    return replayVolumeSteps(replay, tick).value_or(replay.start.volumeSteps);
}

void playContents(std::span<const std::uint8_t> bytes) {
    const auto contents = readReplayContents(bytes);
    if (!contents.ok) return;
    const PadDriverReplay& replay = contents.value;
    check(replay.file.port_count == 2 && replay.file.record_size == 20);
    check(replay.start.seed == replay.file.seed);
    const auto again = writeReplayFile(replay.file);
    check(again.ok && std::equal(again.value.begin(), again.value.end(), bytes.begin(), bytes.end()));

    const std::uint64_t ticks = replay.file.inputs.size() / replay.file.recordLength();
    RecordedRace race;
    beginRecording(race, replay.start, replay.controls);
    bool allGood = true;
    for (std::uint64_t t = 0; t < ticks; ++t) {
        const auto pause = replayPauseInput(replay, t);
        check(pause.has_value() == (replay.file.extra_size != 0));
        if (const auto steps = replayVolumeSteps(replay, t))
            for (const std::uint8_t step : *steps) check(step <= 15);
        const auto input = readPadSamples(replay, t);
        if (!input.ok) {
            allGood = false;
            continue;
        }
        check(input.value.tickWord == replay.start.frameWordStart + static_cast<std::uint32_t>(t));
        recordTick(race, input.value.pads, pause.value_or(varnel::sim::PauseInput::of(0)),
                   replay.start.introTicks == t + 1, replayVolumeSteps(replay, t));
    }
    check(!readPadSamples(replay, ticks).ok);
    if (!allGood) return;

    const auto recorded = writeRecordedRace(race);
    check(recorded.ok);
    const auto back = readReplayContents(recorded.value);
    check(back.ok);
    check(back.value.controls == replay.controls);
    check(back.value.file.inputs.size() / back.value.file.recordLength() == ticks);
    for (std::uint64_t t = 0; t < ticks; ++t) {
        check(readPadSamples(back.value, t).value.pads == readPadSamples(replay, t).value.pads);
        check(stepsAt(back.value, t) == stepsAt(replay, t));
        if (replay.file.extra_size != 0) check(replayPauseInput(back.value, t) == replayPauseInput(replay, t));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto file = readReplayFile(bytes);
    if (file.ok) {
        const auto again = writeReplayFile(file.value);
        if (!again.ok || again.value.size() != size || !std::equal(again.value.begin(), again.value.end(), data))
            std::abort();
    }
    const auto start = parseStartBlock(file.ok ? std::span<const std::uint8_t>(file.value.race_start) : bytes);
    if (start.ok) {
        const auto block = raceStartWords(start.value);
        const auto back = parseStartBlock(block);
        if (!back.ok || !(back.value == start.value)) std::abort();
    }
    playContents(bytes);
    if (size >= 16) {
        std::vector<std::uint8_t> summed(data, data + size);
        const std::uint64_t sum = varnel::core::fnv1a64(data, size - 8, varnel::core::kFnv1a64Basis);
        for (int k = 0; k < 8; ++k) summed[size - 8 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
        if (!std::equal(summed.begin(), summed.end(), data)) playContents(summed);
    }
    return 0;
}
