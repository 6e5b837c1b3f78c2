#pragma once
// The records a race session keeps beside the race state: the race's data
// (SimData, least form: what the set-up and the tick read so far), the view
// data it copies, the configuration, the view record, the replay run and the
// frame facts.

#include "sim/race_state.hpp"
#include "sim/sound/sound_tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel::sim {

// SimData's 692 constant words by name: the one view through which the
// steps read them.
namespace constants {
inline constexpr std::size_t kWords = 692;
inline constexpr std::size_t positionScale = 0;
inline constexpr std::size_t ceilingTable = 23; // 256 words, to 278
inline constexpr std::size_t driverScale = 297;
inline constexpr std::size_t tintTable = 386;      // to 397
inline constexpr std::size_t exhaustPoints = 398;  // to 469
inline constexpr std::size_t exhaustClasses = 470; // to 559
inline constexpr std::size_t nodeScale = 682;
inline constexpr std::size_t nodeTolerance = 683;
inline constexpr std::size_t headingOffset = 686;
inline constexpr std::size_t spread = 687;
inline constexpr std::size_t timeStep = 688;
inline constexpr std::size_t stepConstant = 689; // the word after the time step
} // namespace constants

// The course the steps walk: its node count and the ring's length.
struct RaceCourse {
    std::int32_t nodeCount = 0;
    std::int32_t ringLength = 0;
};

struct SimData {
    RaceCourse course;
    std::array<BodyRecord, 14> bodies{};
    std::array<std::uint32_t, constants::kWords> constants{};
    std::vector<float> arctangent;    // 16,384 entries
    std::uint8_t soundRecordFlag = 0; // the sound record's leading flag byte
    SoundTables sound;                // empty (not present) when the race has no sound

    float constantF32(std::size_t word) const;
    std::uint32_t constantWord(std::size_t word) const { return constants.at(word); }
};

// The course's view data as far as the session reads it.
struct ViewData {
    float projectionScale = 0.0f;
    float cameraConstant = 0.0f;        // camera constant 68
    std::uint32_t demoViewConstant = 0; // camera constant 152
};

// One pad's controller set-up record (64 bytes).
using ControllerSetUp = std::array<std::uint8_t, 64>;

struct RaceConfig {
    std::int32_t mode = 0;
    std::int32_t difficulty = 0;
    std::int32_t classWord = 0;
    std::int32_t reverse = 0;
    std::int32_t surfaceWord = 0;
    std::int32_t courseSub = 0;
    std::int32_t lapThreshold = 0;
    std::int32_t carCount = 0;
    std::int32_t rampWord = 0;
    std::int32_t rubberBandSwitch = 0;
    std::int32_t checkpointRace = 0;
    std::array<std::int32_t, 3> bestSections{};
    std::int32_t bestLap = 0;
    std::int32_t trackChoice = 0;
    std::uint32_t libraryRandom = 0;
    std::uint16_t seed = 0;
    std::array<ControllerSetUp, 2> controls{};
    std::array<std::uint8_t, 14> carModels{};
    std::uint32_t viewGeneration = 1;
    std::uint32_t viewWord = 0;
    std::array<std::uint8_t, 16> viewBytes{};
    std::array<std::uint8_t, 8> viewOptions{};
    std::array<std::uint8_t, 2> viewOptionBytes{};
};

// The demo's fade: kind 0 fading in, 1 shown, 2 fading out, 3 faded out.
struct DemoFade {
    std::uint8_t kind = 0;
    std::int32_t ticksLeft = 120;
    std::int32_t ticksShown = 0;
};

// The race's view side kept between ticks (least form: the option bytes,
// the camera constants and the fade).
struct RaceView {
    std::array<std::uint8_t, 3> options{};
    float firstCameraConstant = 0.0f;
    float secondCameraConstant = 0.0f;
    std::uint32_t demoCameraWord = 0;
    std::uint32_t demoViewConstant = 0;
    DemoFade fade;
};
RaceView makeViewRecord(const ViewData& viewData, std::array<std::uint8_t, 3> options);

// The replay: the start snapshot of the 14 car records, the two tapes and
// the replay's flags.
struct ReplayRun {
    std::array<CarRecord, 14> snapshot{};
    std::array<std::vector<std::uint16_t>, 2> tapes;
    std::uint8_t recordingKept = 0;
    std::uint64_t word64 = 0;
    std::uint32_t word32 = 0;
    std::uint8_t playing = 0;
};
// Zeroes `count` car records from `first`.
void prepareReplaySnapshot(CarRecord* first, std::size_t count);
// Zeroes `count` wheel records from `first`.
void clearCarRecords(WheelRecord* first, std::size_t count);

// What the frame drawer reads of one tick (least form).
struct FrameFacts {
    std::uint32_t viewCount = 1;
    std::uint32_t tickWord = 0;
    std::uint64_t stateHash = 0;
    bool operator==(const FrameFacts&) const = default;
};

// What buildDrawFrames reads every tick besides the state.
struct ViewSnapshot {
    std::array<std::uint8_t, 14> carModels{};
    std::uint32_t viewGeneration = 0;
    float projectionScale = 0.0f;
};
ViewSnapshot makeViewSnapshot(const RaceConfig& config, const ViewData& viewData);

} // namespace varnel::sim
