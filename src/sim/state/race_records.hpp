#pragma once
// The records a race session keeps beside the race state: the race's data
// (SimData: everything the disc and the executable give a race, read only
// during it), the view data it copies, the configuration, the view record,
// the replay run and the frame facts.

#include "host/measure/car_body_measures.hpp"
#include "sim/drivers/controller_set_up.hpp"
#include "sim/drivers/pad_tables.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/race/start_signal.hpp"
#include "sim/sound/sound_tables.hpp"
#include "sim/state/race_state.hpp"
#include "sim/state/view_records.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnel::sim {

// The race constants' 692 words by name: the one view through which the
// steps read them. A name whose word the record's own arrangement or a step
// numbers is placed there; a name marked "place not given" has no number
// from either and sits where the synthetic disc writes it, a guess until a
// real executable says otherwise. No two names share a word (the tick length
// and the remaining-time scale are two words read from one float; the strip
// scale is the cross points' scale by a second name): a compile-time check
// in race_records.cpp holds it.
namespace constants {
inline constexpr std::size_t kWords = 692;
inline constexpr std::size_t positionScale = 0;
inline constexpr std::size_t ceilingTable = 23; // 256 words, to 278
inline constexpr std::size_t remainingTimeScale = 295;
inline constexpr std::size_t driverScale = 297;
inline constexpr std::size_t cinematicValue = 378; // the one word the cinematic's load reads
inline constexpr std::size_t tintTable = 386;      // to 397
inline constexpr std::size_t exhaustPoints = 398;  // to 469
inline constexpr std::size_t exhaustClasses = 470; // to 559
inline constexpr std::size_t nodeScale = 682;
inline constexpr std::size_t nodeTolerance = 683;
inline constexpr std::size_t playerLowering = 684;   // a model-14 player's wheels
inline constexpr std::size_t computerLowering = 685; // a model-14 computer car's wheels
inline constexpr std::size_t headingOffset = 686;
inline constexpr std::size_t spread = 687;
inline constexpr std::size_t timeStep = 688; // the same float as word 295
// The race's difficulty level (hub word 41): difficulty 2 and up, 0, and 1
// or a two-player race.
inline constexpr std::size_t difficultyLevelHard = 689;
inline constexpr std::size_t difficultyLevelEasy = 690;
inline constexpr std::size_t difficultyLevelNormal = 691;
// (The key scale and the step constant, the floats just before and just
// after the tick length, are read beside the record: SimData's keyScale and
// stepConstant.)
// Car order, contacts and particles.
inline constexpr std::size_t courseHeadingConstants = 1; // 7 words, to 7; place not given
inline constexpr std::size_t contactConstants = 8;       // 7 words, to 14; place not given
inline constexpr std::size_t driveThreshold = 15;        // place not given
inline constexpr std::size_t excursionConstants = 16;    // 3 words: span, floor, scale; place not given
inline constexpr std::size_t particleRandomScale = 298;  // place not given
inline constexpr std::size_t smokeSpread = 560;          // place not given
inline constexpr std::size_t flameLife = 561;            // place not given
inline constexpr std::size_t flameDrop = 562;            // place not given
// 4 words: car pull, kick base, floor height, drag; place not given
inline constexpr std::size_t particleMotion = 563;
inline constexpr std::size_t smokeSpeed = 567;       // place not given
inline constexpr std::size_t driftSmokeSpeed = 568;  // place not given
inline constexpr std::size_t liftLevel = 569;        // place not given
inline constexpr std::size_t swerveSmokeSpeed = 570; // place not given
// Car motion, wheels and the edge contact. The turn thresholds are also
// the car draw frames' wheel-angle thresholds.
inline constexpr std::size_t motionConstants = 619; // 17 words, to 635; place not given
inline constexpr std::size_t turnThreshold = 638;
inline constexpr std::size_t turnThresholdYaw = 639;
// bump speed, kerb chance, kerb depth, gravel depth; place not given
inline constexpr std::size_t bumpConstants = 607;
// lock speed, lock limit, fast lock, byte scale; place not given
inline constexpr std::size_t frontWheelConstants = 615;
inline constexpr std::size_t edgeScale = 572;     // place not given
inline constexpr std::size_t wallFriction = 573;  // place not given
inline constexpr std::size_t spinDeadZones = 640; // front below, front above, rear below, rear above; place not given
inline constexpr std::size_t spinLimit = 661;     // 20 words, one per car kind; place not given
// The car draw frames: the front wheels' camber and toe (wheels 0 and 1),
// the rear wheels' toe (wheels 2 and 3), the ride height, the drops of the
// low models and of model 14, and the spin's offset.
inline constexpr std::size_t frontCamber = 644;
inline constexpr std::size_t frontToe = 645; // 2 words
inline constexpr std::size_t rearToe = 647;  // 2 words
inline constexpr std::size_t rideHeight = 649;
inline constexpr std::size_t lowModelDrop = 650;
inline constexpr std::size_t model14Drop = 651;
inline constexpr std::size_t spinOffset = 652;
// The course look-up's and the chase camera's: the ring search's scale and
// tolerance, the scale of the cross points' offsets in the strip search and
// the camera's ground quad (one word, two names), and the strip search's
// tolerance (place not given).
inline constexpr std::size_t ringScale = 19;
inline constexpr std::size_t ringTolerance = 20;
inline constexpr std::size_t crossPointScale = 636;
inline constexpr std::size_t stripScale = crossPointScale;
inline constexpr std::size_t stripTolerance = 637;
// Engine, gearbox, pedals, tyres and body forces; places not given.
inline constexpr std::size_t tyreConstants = 279;         // 7 words
inline constexpr std::size_t computerTyreConstants = 286; // 8 words
inline constexpr std::size_t acceleratorRiseTime = 300;
inline constexpr std::size_t acceleratorCreepTime = 301;
inline constexpr std::size_t brakeRiseTime = 302;
inline constexpr std::size_t brakeMinSpeed = 303;
inline constexpr std::size_t brakeForceScale = 304;
inline constexpr std::size_t sideLoadScale = 305;
inline constexpr std::size_t engineConstants = 307;  // 15 words
inline constexpr std::size_t gearboxConstants = 337; // 5 words
inline constexpr std::size_t driftTuning = 360;      // 18 words
inline constexpr std::size_t feedbackTuning = 379;   // 3 words
inline constexpr std::size_t bodyConstants = 574;    // 17 words
inline constexpr std::size_t surfaceTable = 591;     // 16 words, surface kinds 1 to 16
// The autopilot's aim and its search for the ground below a point; places
// not given.
inline constexpr std::size_t autopilotOffsetScale = 306;
inline constexpr std::size_t groundSearchReach = 653; // a squared distance
inline constexpr std::size_t groundRingScale = 654;
inline constexpr std::size_t groundRingTolerance = 655;
inline constexpr std::size_t groundWideScale = 656;
inline constexpr std::size_t groundWideTolerance = 657;
inline constexpr std::size_t groundStripScale = 658;
// Lamps, launching marks, brake glow, rumble and sparks; places not given.
inline constexpr std::size_t rumbleTuning = 342; // 3 words: jolt threshold, offset, range
inline constexpr std::size_t markSpeed = 382;
inline constexpr std::size_t brakeThreshold = 383;
inline constexpr std::size_t glowSpeed = 384;
inline constexpr std::size_t sparkSpeed = 571; // the particle constants' last word
// Computer drivers: aim, pedals, lanes and rivals; places not given.
inline constexpr std::size_t bandFactors = 21; // 2 words: the ahead list's, the behind list's
inline constexpr std::size_t gapReset = 294;
inline constexpr std::size_t wanderWidth = 296;
inline constexpr std::size_t effectDrawScale = 299;
inline constexpr std::size_t followTuning = 322; // 15 words
inline constexpr std::size_t swerveTuning = 345; // 2 words
inline constexpr std::size_t computerSideLoad = 347;
inline constexpr std::size_t boostTuning = 349;    // 4 words
inline constexpr std::size_t approachTuning = 353; // 4 words: default time, time limit, gap scale, speed factor
inline constexpr std::size_t lineScale = 359;
inline constexpr std::size_t paceTuning = 611; // 4 words: enter, leave, target A, target B
// The pedals' four words: no run of four words is free of other names, so
// they are the four single words no other name holds.
inline constexpr std::array<std::size_t, 4> pedalTuning{348, 357, 358, 385};
inline constexpr std::size_t chaseTuning = 659; // 2 words: turn threshold, speed threshold
} // namespace constants

// The 692 words read from the executable, unchanged.
using RaceConstants = std::array<std::uint32_t, constants::kWords>;

// ---- Car sheets ------------------------------------------------------------

// A car sheet: 276 bytes in the game's files, kept as three parts
// of little-endian words copied without interpretation (the speed block's
// first word converted once from km/h to m/s).
struct CarSpec {
    std::array<std::uint32_t, 15> head{};
    std::array<std::uint32_t, 6> speedBlock{};
    std::array<std::uint32_t, 44> engine{};
    bool operator==(const CarSpec&) const = default;
};
inline constexpr std::size_t kSpecs = 17; // the class table's 15, then the two players'

// ---- Course ------------------------------------------------------------------

struct CourseNode {
    std::array<std::uint32_t, 4> position{};            // x, y, z as floats, then a fourth word
    std::array<std::array<std::int32_t, 4>, 6> edges{}; // the pack's 24 halfwords, sign-extended
    bool operator==(const CourseNode&) const = default;
};

struct CourseSegment {
    std::int32_t lengthWord = 0;
    std::array<float, 8> values{}; // values[6] is the segment's length
    float length() const { return values[6]; }
};

struct CourseLane {
    std::array<std::int32_t, 3> offsets{};
    std::array<float, 6> values{}; // values[1] is the lane's base step
    float baseStep() const { return values[1]; }
};

struct GridSlot {
    float x = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
};

struct StartLine {
    std::int32_t firstNode = 0;
    std::array<std::int32_t, 2> checkNodes{};
    std::int32_t gridOffset = 0;
    std::array<std::int16_t, 14> slotOffsets{};
    std::array<GridSlot, 14> grid{};
};

// The ring of course nodes of the race's course group and direction: one
// segment, one lane record and one flag word per node. Moved, never copied.
struct CourseRing {
    std::int32_t ringLength = 0;
    std::vector<CourseNode> nodes;
    std::vector<CourseSegment> segments;
    std::vector<CourseLane> lanes;
    std::vector<std::uint32_t> nodeFlags;

    CourseRing() = default;
    CourseRing(CourseRing&&) = default;
    CourseRing& operator=(CourseRing&&) = default;
    CourseRing(const CourseRing&) = delete;
    CourseRing& operator=(const CourseRing&) = delete;

    std::int32_t nodeCount() const { return static_cast<std::int32_t>(nodes.size()); }
};

// The ring with the start line of its direction.
struct RaceCourse : CourseRing {
    StartLine startLine{};
};

// ---- Rules' data -------------------------------------------------------------

struct RulesRowData {
    std::array<std::array<std::uint32_t, 2>, 4> pairs{}; // the pack's four pairs of the direction
    std::array<std::uint32_t, 4> classRow{};
    std::uint32_t classWord = 0;
    std::vector<std::uint8_t> timeExtensions;
};

// One entry of the line-up table of a mode-1 or mode-5 race.
struct LineUpTableEntry {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool operator==(const LineUpTableEntry&) const = default;
};

// The race's data from the disc and the executable. One record per race,
// built by race loading, owned by the race session and only read by the
// simulation. Arrays by line-up place stay zero past the race's cars.
struct SimData {
    std::array<std::array<std::uint32_t, 15>, kSpecs> specHeads{};
    std::array<std::array<std::uint32_t, 6>, kSpecs> specSpeedBlocks{};
    std::array<std::array<std::uint32_t, 44>, kSpecs> specEngines{};
    CourseRing course;
    std::array<host::CarBody, 14> carBodies{};
    std::array<std::uint8_t, 14> carModels{};
    std::array<BodyRecord, 14> bodies{}; // car number c's is bodies[c - 1]
    RulesRowData rules;
    StartLine startLine{};
    std::array<LineUpTableEntry, 15> lineUpTable{};
    std::uint32_t classTableHead = 0;
    std::uint32_t introShotsEnd = 0;
    std::uint8_t autopilot = 0;
    std::uint8_t timeLimit = 0;
    SoundTables sound;
    PadTables pad;                 // the pad driver's tables and vibration patterns
    std::vector<float> arctangent; // 16,384 entries
    RaceConstants constants{};
    // Two floats read beside the constants, from either side of the tick
    // length (word 688): the key scale just before it and the step constant
    // (the random draws' divisor) just after it.
    float keyScale = 0.0f;
    float stepConstant = 0.0f;

    float constantF32(std::size_t word) const;
    std::uint32_t constantWord(std::size_t word) const { return constants.at(word); }
    CarSpec spec(std::size_t k) const;
};

// The course's view data. The three leading words are what the session's
// cameras start from; the loader fills them from the camera's constants.
struct ViewData {
    float projectionScale = 0.0f;       // camera constant 8
    float cameraConstant = 0.0f;        // camera constant 68
    std::uint32_t demoViewConstant = 0; // camera constant 152's bits
    CameraConstants cameraConstants;
    DrawData drawData;
    std::vector<IntroShot> introShots; // the flyover's, in file order
    ViewScenery scenery;
    DemoShotLists demoShots; // camera-path sections 1 to 3
    bool operator==(const ViewData&) const = default;
};

// A copy of the view data with its own vectors.
ViewData copyViewData(const ViewData& viewData);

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

// A new view record: both carries start at camera constant 68, the demo
// camera's state holds camera constant 152's bits.
RaceView makeViewRecord(const ViewData& viewData, std::array<std::uint8_t, 3> options);

// The replay: the start snapshot of the 14 car records, the two tapes and
// the replay's flags.
// A replay's fade: kind 0 fading in, 1 shown, 2 fading out, 3 done.
struct ReplayFade {
    std::uint32_t kind = 0;
    std::int32_t ticksLeft = 0;
    std::uint8_t black = 0;
    bool operator==(const ReplayFade&) const = default;
};

// The start signal's facts of one recorded tick, handed to the view.
using RecordedStartSignal = std::array<std::uint8_t, 44>;

struct ReplayRun {
    std::array<CarRecord, 14> snapshot{};
    std::array<std::vector<std::uint16_t>, 2> tapes;
    std::uint8_t recordingKept = 0;
    ReplayFade fade;
    std::uint8_t playing = 0;
    std::array<std::uint8_t, 3> fadeColour{};
    std::int32_t fadeAlpha = 0;
    std::vector<RecordedStartSignal> startSignals; // one a recorded tick
    // The replay's tick: the start signal's facts of the tick being played.
    RecordedStartSignal signalFacts{};
};
// Zeroes `count` car records from `first`.
void prepareReplaySnapshot(CarRecord* first, std::size_t count);
// Zeroes `count` wheel records from `first`.
void clearCarRecords(WheelRecord* first, std::size_t count);

} // namespace varnel::sim
