/*
 * Collects a race tick by tick in memory and turns it into the bytes of a replay file.
 * beginRecording clears the state, recordTick adds 41 bytes of input and one set of volume steps a
 * tick, and writeRecordedRace reads the whole without changing it. A tick the file cannot hold
 * does not stop the recording: its text stays in race.problem and the write then refuses the race.
 * What can be held is decided by the functions that also load a replay.
 */
#include "replay/race_recording.hpp"

#include "replay/replay_contents.hpp"
#include "replay/replay_file.hpp"

#include <string>

namespace varnel::host {

using core::Outcome;

namespace {

// The steps that raceStartWords leaves out of the start block. If the two differed, a 284-byte
// block could go out as version 3, which readReplayContents refuses.
constexpr std::array<std::uint8_t, 3> kDefaultSteps{13, 13, 13};

std::string pauseText(const sim::PauseInput& input) {
    std::string text = "choice " + std::to_string(input.choice());
    if (input.hasValue()) text += " with the value " + std::to_string(input.value());
    const bool stray = (input.keys & 0xFFFFFF00u) != 0 || (!input.hasValue() && (input.keys >> 32) != 0) ||
                       (input.word & 0xFFFFFF00u) != 0 || (input.word & 0xFF) > 1;
    if (stray) text += " and stray bytes";
    return text;
}

// Why the pause input cannot be stored as its byte; empty when it can.
std::string pauseProblem(const sim::PauseInput& input, std::uint8_t byte) {
    // pauseByteOf narrows without a check, so the byte is decoded again and compared: choice 3
    // with value 5 gives byte 38, which reads back as choice 1 with value 5, and value 14 gives
    // 47, which is no input at all.
    const auto back = pauseInputFromByte(byte);
    if (!back)
        return "the pause input (" + pauseText(input) + ") would be stored as the byte " + std::to_string(byte) +
               ", which no replay reads";
    if (!(*back == input)) return "the pause input (" + pauseText(input) + ") would read back as " + pauseText(*back);
    return {};
}

} // namespace

void beginRecording(RecordedRace& race, const RaceStart& start, const std::array<sim::ControllerSetUp, 2>& controls) {
    race.start = start;
    // The given start may hold a count already; recordTick sets it anew, and 0 means no countdown
    // was seen.
    race.start.introTicks = 0;
    race.controls = controls;
    race.inputs.clear();
    race.volumeSteps.clear();
    race.stepsChanged = false;
    race.tickCount = 0;
    race.countdownSeen = false;
    race.problem.clear();
}

std::uint64_t recordTick(RecordedRace& race, const sim::PadPair& pads, const sim::PauseInput& pause, bool countdown,
                         const std::optional<std::array<std::uint8_t, 3>>& steps) {
    const std::uint64_t tick = race.tickCount;
    std::string problem;
    // The first tick is compared with the start's steps, so a change at tick 0 counts too.
    const std::array<std::uint8_t, 3> previous =
        race.volumeSteps.empty() ? race.start.volumeSteps : race.volumeSteps.back();
    const std::array<std::uint8_t, 3> now = steps.value_or(previous);
    race.volumeSteps.push_back(now);
    if (now != previous) race.stepsChanged = true;
    for (const std::uint8_t step : now)
        if (step > 15 && problem.empty())
            problem = "the volume step " + std::to_string(step) + " is beyond the 16 of the tables";

    const std::uint8_t pauseByte = pauseByteOf(pause);
    race.inputs.push_back(pauseByte);
    if (problem.empty()) problem = pauseProblem(pause, pauseByte);

    // Both samples are appended even when the tick has a problem, so that each record keeps its 1
    // + 2 * 20 = 41 bytes.
    for (std::size_t player = 0; player < 2; ++player) {
        std::array<std::uint8_t, 20> sample = padSampleBytes(pads[player]);
        if (sample[0] == 0) {
            sample.fill(0);
        } else {
            sample[0] = 1;
            if (!isPadSample(sample) && problem.empty())
                problem = "the pad of player " + std::to_string(player) + " is of kind " + std::to_string(sample[1]) +
                          ", beyond the 0 to 4 of a pad sample";
        }
        race.inputs.insert(race.inputs.end(), sample.begin(), sample.end());
    }
    if (!problem.empty() && race.problem.empty()) race.problem = "tick " + std::to_string(tick) + ": " + problem;

    ++race.tickCount;
    // Comes after the count goes up, so the stored number is 1-based, as checkRaceStartRecord
    // expects: a countdown on the first tick gives 1.
    if (countdown && !race.countdownSeen) {
        race.countdownSeen = true;
        race.start.introTicks = static_cast<std::uint32_t>(race.tickCount);
    }
    return race.tickCount;
}

Outcome<std::vector<std::uint8_t>> writeRecordedRace(const RecordedRace& race) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    if (!race.problem.empty()) return Result::failure("the recording: " + race.problem);
    ReplayFile file{};
    file.race_start = raceStartWords(race.start);
    // The start must come back as this race, as a tick must.
    const auto start = parseStartBlock(file.race_start);
    if (!start.ok) return Result::failure("the recording: " + start.error);
    if (!(start.value == race.start))
        return Result::failure("the recording: the race start reads back as another race");

    file.seed = race.start.seed;
    file.fingerprint = floatFingerprint();
    file.port_count = 2;
    file.record_size = 20;
    file.extra_size = 1;
    file.build_id = kRecorderBuildId;
    file.controls = controlsBlockOf({sim::bytesOf(race.controls[0]), sim::bytesOf(race.controls[1])});
    // Camera options are tested first, since their block needs version 5 whatever the steps are.
    if (race.start.cameraOptions != 0)
        file.version = 5;
    else if (race.stepsChanged || race.start.volumeSteps != kDefaultSteps)
        file.version = 4;
    else
        file.version = 3;
    if (!race.stepsChanged) return writeReplayFile(file, race.inputs);

    // The steps changed: each tick carries the steps in force, 44 bytes a tick.
    constexpr std::size_t kRecorded = 41;
    file.extra_size = 4;
    file.inputs.reserve(race.volumeSteps.size() * 44);
    // The three steps go in between the pause byte and the 40 pad bytes: 1 + 3 + 40 = 44.
    for (std::size_t t = 0; t < race.volumeSteps.size() && (t + 1) * kRecorded <= race.inputs.size(); ++t) {
        const std::uint8_t* record = race.inputs.data() + t * kRecorded;
        file.inputs.push_back(record[0]);
        file.inputs.insert(file.inputs.end(), race.volumeSteps[t].begin(), race.volumeSteps[t].end());
        file.inputs.insert(file.inputs.end(), record + 1, record + kRecorded);
    }
    return writeReplayFile(file);
}

} // namespace varnel::host
