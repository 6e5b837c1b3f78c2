#pragma once
// The race's state memory: one byte layout that every step of the
// simulation, the sound driver and the host agree on. The game addresses it
// by 32-bit word number: hub word N is the N-th word of RaceState, car word M
// the M-th word of a car record. The whole record is hashed byte for byte,
// so no record here has compiler padding; the field tables at the end of
// this header check sizes, offsets and that no two named fields overlap.

#include "sim/sound/sound_driver_state.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace varnel::sim {

using Vec4 = std::array<float, 4>;
using Mat4 = std::array<float, 16>;

// ---- Hub words -------------------------------------------------------------

namespace hub {
inline constexpr std::size_t kWords = 685;
inline constexpr std::size_t modeWord = 0;
inline constexpr std::size_t reverse = 1;
inline constexpr std::size_t surfaceWord = 3;
inline constexpr std::size_t startNode = 5;
inline constexpr std::size_t courseSub = 4;
inline constexpr std::size_t lapThreshold = 6;
inline constexpr std::size_t carCount = 7;
inline constexpr std::size_t playerCars = 8;    // 2 words
inline constexpr std::size_t computerCars = 10; // 13 words
inline constexpr std::size_t raceCars = 23;     // 14 words
inline constexpr std::size_t playerCount = 37;
inline constexpr std::size_t computerCount = 38;
inline constexpr std::size_t rubberBandSwitch = 40;
inline constexpr std::size_t difficultyLevel = 41; // f32
inline constexpr std::size_t phaseTicks = 42;
inline constexpr std::size_t endTicks = 43;
inline constexpr std::size_t phase = 44;
inline constexpr std::size_t paused = 47;
inline constexpr std::size_t lapTable = 152;  // the host copies 64 entries
inline constexpr std::size_t rankTable = 605; // 14 x (car, index)
inline constexpr std::size_t orderRing = 649; // 14 words
inline constexpr std::size_t ringCursor = 663;
inline constexpr std::size_t padSlot = 664; // 2 words
inline constexpr std::size_t tapeMode = 666;
inline constexpr std::size_t playbackFlag = 668;
inline constexpr std::size_t recordFrame = 669;
inline constexpr std::size_t recordLimit = 672;
inline constexpr std::size_t replayFrame = 673;
inline constexpr std::size_t particleWord = 678;
inline constexpr std::size_t tickWord = 680;
inline constexpr std::size_t trailCounter = 681;
inline constexpr std::size_t livePadWord = 683; // 2 x u16
inline constexpr std::size_t viewControls = 684;
// The seed of the race's effects, a word no step numbers otherwise.
inline constexpr std::size_t effectSeed = 677;
} // namespace hub

// Hub words of the race's set-up and rules.
namespace hub {
inline constexpr std::size_t checkpointRace = 2;
inline constexpr std::size_t rampWord = 39;
inline constexpr std::size_t askedPhase = 45;
inline constexpr std::size_t lastPhase = 46;
inline constexpr std::size_t countdown = 48;
inline constexpr std::size_t lapTicks = 52; // 100 entries, lap L at 52 + (L + 99) mod 100
inline constexpr std::size_t bestLap = 576;
inline constexpr std::size_t bestSections = 577;  // 3 words
inline constexpr std::size_t shownSections = 580; // 3 words
inline constexpr std::size_t remainingTime = 600; // ticks, -1 untimed
inline constexpr std::size_t remainingTimeShown = 601;
inline constexpr std::size_t timeLimitOn = 602;
inline constexpr std::size_t trackChoice = 647;
inline constexpr std::size_t computerRandom = 679;   // the computer cars' draws
inline constexpr std::size_t acceleratorLatch = 675; // a 16-bit half per pad
inline constexpr std::size_t latchEdge = 676;        // a 16-bit half per pad
inline constexpr std::size_t padWords = 682;         // a 16-bit half per pad, paused or not
inline constexpr std::size_t pauseClock = 49;
inline constexpr std::size_t pausedBy = 50;         // the player who paused
inline constexpr std::size_t sectorPassTimes = 252; // 3 per player
inline constexpr std::size_t splits = 258;          // 3 per player
inline constexpr std::size_t bestSplits = 264;      // 3 per player
inline constexpr std::size_t bestLapTimes = 270;    // 1 per player
inline constexpr std::size_t bestLapNumber = 272;
inline constexpr std::size_t sectorPasses = 273; // 300 sectors, or 150 per player
inline constexpr std::size_t rulesClock = 573;
inline constexpr std::size_t raceTimes = 574; // 1 per player
inline constexpr std::size_t newBest = 583;
inline constexpr std::size_t aheadGap = 584;    // 2 per player: ahead, then behind
inline constexpr std::size_t gapTimer = 588;    // 2 per player
inline constexpr std::size_t sectorTimer = 592; // 1 per player
inline constexpr std::size_t recordGate = 642;  // gate, start tick, ticks, time
inline constexpr std::size_t leader = 646;
inline constexpr std::size_t pauseMark = 648;
} // namespace hub

// Hub words of the race step, the HUD driver and the race's entries.
namespace hub {
inline constexpr std::size_t timeOutEnd = 51;       // 1 when time or the time-attack rule ended the race
inline constexpr std::size_t finishPlaces = 594;    // a player's place at the finish, 2 words
inline constexpr std::size_t finishLaps = 596;      // a player's lap at the finish, 2 words
inline constexpr std::size_t finishRankKeys = 598;  // a player's progress at the finish, 2 words
inline constexpr std::size_t warningCounters = 603; // a player's remaining-time warning, 2 words
inline constexpr std::size_t clockPlayers = 667;    // players - 1, set at the start
inline constexpr std::size_t clockSeconds = 670;    // kept for the replay
inline constexpr std::size_t finalTicks = 671;      // when the clock stopped
inline constexpr std::size_t replayTicks = 674;     // ticks of the replay
} // namespace hub

// The same words under the names the race step uses.
namespace stepword {
inline constexpr std::size_t timer = hub::countdown; // counts down while above 0
inline constexpr std::size_t askedPhase = hub::askedPhase;
inline constexpr std::size_t clockPlayers = hub::clockPlayers;
inline constexpr std::size_t clockSeconds = hub::clockSeconds;
inline constexpr std::size_t finalTicks = hub::finalTicks;
inline constexpr std::size_t replayTicks = hub::replayTicks;
} // namespace stepword

// And under the names the HUD driver uses.
namespace hudword {
inline constexpr std::size_t timeLimitRace = hub::checkpointRace;
inline constexpr std::size_t sectorSplits = hub::splits; // 3 a player
inline constexpr std::size_t totalTime = hub::raceTimes; // a player's, 2 words
inline constexpr std::size_t bestLap = hub::bestLap;
inline constexpr std::size_t sectorGap = hub::aheadGap;       // passed behind a car
inline constexpr std::size_t followedGap = hub::aheadGap + 1; // a computer car passed behind the player
inline constexpr std::size_t sectorTimer = hub::gapTimer;     // 360 when a sector display starts
inline constexpr std::size_t followedTimer = hub::gapTimer + 1;
inline constexpr std::size_t remainingTime = hub::remainingTime; // ticks
inline constexpr std::size_t remainingShown = hub::remainingTimeShown;
inline constexpr std::size_t warningCounters = hub::warningCounters;
} // namespace hudword

static_assert(stepword::timer == 48 && stepword::askedPhase == 45 && stepword::clockPlayers == 667 &&
              stepword::clockSeconds == 670 && stepword::finalTicks == 671 && stepword::replayTicks == 674);
static_assert(hudword::timeLimitRace == 2 && hudword::sectorSplits == 258 && hudword::totalTime == 574 &&
              hudword::bestLap == 576 && hudword::sectorGap == 584 && hudword::followedGap == 585 &&
              hudword::sectorTimer == 588 && hudword::followedTimer == 589 && hudword::remainingTime == 600 &&
              hudword::remainingShown == 601 && hudword::warningCounters == 603);

// Hub words of the frame facts.
namespace hub {
inline constexpr std::size_t hudCounterStart = 633; // per view: the HUD event counter may start
} // namespace hub

// ---- Car record ------------------------------------------------------------

struct WheelRecord {
    float pushForce;
    Vec4 wheelPoint;
    Vec4 wheelPointWorld;
    Vec4 contactPoint;
    Vec4 loadPoint;
    Vec4 loadForce;
    Vec4 wheelLoad;
    Vec4 groundLoad;
    std::int32_t onGround;
    std::int32_t surface;
    Vec4 wheelNormal;
    Mat4 wheelFrameA;
    Mat4 wheelFrameB;
    Vec4 anchorWorld;
    std::array<float, 2> groundAngles;
    float spinAngle;
    float steerAngle;
    float suspension;
    float suspensionBottom;
    float suspensionJolt;
    float suspensionSpeed;
    float damperForce;
    float springAccel;
    float springVelocity;
    float groundDistance;
    float pushDepth;
    float verticalStep;
    float suspensionForce;
    float springForce;
};

struct CarRecord {
    Vec4 scaledPosition;
    Vec4 position;
    Vec4 angles;
    Vec4 lastPosition;
    Vec4 previousAngles;
    Vec4 velocity;
    Vec4 acceleration;
    Vec4 travel;
    Vec4 localForce;
    Vec4 angularVelocity;
    Vec4 angularAccelScaled;
    Vec4 angularAccel;
    float spinBase;
    Vec4 estimatedVelocity;
    Vec4 previousTravel;
    Vec4 previousVelocity;
    Vec4 localDeltaV;
    Vec4 loadVector;
    Vec4 upInCar;
    std::int32_t node;
    std::int32_t previousNode;
    std::int32_t nodeChanged;
    float alongSegment;
    float lateralOffset;
    float segmentFraction;
    float lateralRatio;
    float lateralFactor;
    float edgeDistance;
    std::int32_t courseFacing;
    std::int32_t ringDistance;
    float segmentDistance;
    std::int32_t orderKey;
    std::int32_t rankKey;
    std::int32_t previousRankKey;
    std::int32_t distance;
    std::int32_t countedDistance;
    std::int32_t lapCount;
    std::int32_t lapCountB;
    std::array<std::uint32_t, 2> lapWords; // kept by the race rules' lap count
    std::int32_t lapCrossing;
    std::uint32_t lapsDone; // kept by the race rules' lap count
    float slipstream;
    float loadRoll;
    float loadPitch;
    Mat4 worldToCar;
    Mat4 carToWorld;
    Mat4 slopeFrame;
    Mat4 slopeFrameInverse;
    std::array<float, 2> groundFrameAngles;
    Vec4 driveVector;
    Vec4 frameVelocity;
    Vec4 frameSpin;
    Vec4 groundFrameNormal;
    Vec4 previousDriveVector;
    float yawSteer;
    float yawAssist;
    Vec4 planeNormal;
    Vec4 groundNormal;
    float groundPitch;
    std::uint32_t groundPitchWord; // cleared with groundPitch
    float groundRoll;
    std::uint32_t groundRollWord; // cleared with groundRoll
    float frameHeading;
    float heading;
    std::int32_t driveOn;
    Mat4 orientation;
    Mat4 orientationInverse;
    std::array<std::int32_t, 3> tintLevel;
    float travelHeading;
    float previousTravelHeading;
    std::array<WheelRecord, 4> wheels;
    std::int32_t wheelsBottomed;
    std::int32_t wheelsOnGround;
    float courseHeight;
    std::uint32_t lampBits;
    std::int32_t lampDelay;
    std::int32_t markNode;
    std::int32_t sparkTimer;
    std::int32_t place;
    std::int32_t previousPlace;
    float sideLoad;
    float speedKmh;
    float speed;
    float keySpeed;
    float steerSpeedFactor;
    float steerLowSpeed;
    float steerLimitLeft;
    float steerLimitRight;
    float steerTargetLeft;
    float steerTargetRight;
    float driftExitAngle;
    float steerRateLeft;
    float steerRateRight;
    float steerFraction;
    std::int32_t shiftState;
    std::int32_t shiftTimer;
    std::int32_t gear;
    float clutch;
    float tractionFactor;
    float acceleratorOutput;
    float acceleratorTarget;
    float acceleratorLevel;
    float rpm;
    float rpmScaled;
    float engineSpeed;
    float engineAccel;
    float netTorque;
    float curveTorque;
    float engineBraking;
    float wheelTorque;
    float wheelForce;
    float engineDrive;
    float engineWheelSpeed;
    float wheelSpeed;
    float freeWheelSpeed;
    float startTimerTotal;
    float startTimer;
    float engineSpin;
    float dumpTimer;
    std::int32_t dumpLevel;
    float brakeTarget;
    float brakeLevel;
    float brakeForce;
    float steer;
    float frontWheelAngle;
    std::int32_t feedbackReference;
    Vec4 tyreForce;
    float driftAngle;
    std::int32_t driftTrigger;
    std::array<std::int32_t, 7> aheadCars;
    std::array<std::int32_t, 7> aheadGaps;
    std::array<std::int32_t, 7> behindCars;
    std::array<std::int32_t, 7> behindGaps;
    std::uint32_t contactBits;
    std::uint32_t lastContactBit;
    std::uint32_t stackBits;
    std::int32_t impactLevel;
    std::uint32_t driverSeed;
    std::uint32_t driverPad;
    std::int32_t slideMode; // a computer car's laneMode
    float wanderTarget;
    float wanderOffset;
    float laneTarget;
    float lanePosition;
    float laneRun;
    float laneHold;
    std::uint32_t slideLatch; // a computer car's wanderTime (f32)
    float laneStep;
    std::int32_t laneStarted; // upper 16 bits: a player car's ownPadWord
    std::int32_t gapTaken;
    float soonest;
    std::array<float, 2> keptLaterals;
    std::uint32_t keptCount;
    float bandLeft;
    float bandRight;
    float lookDistance;
    float turnLeft;
    float turnRight;
    float turnTotal;
    float turnPeak;
    float aimAngle;
    float turnLoad;
    float steerFollow;
    float aimHeading;
    std::int32_t swervePlanned;
    std::int32_t swerveNode;
    float swerveProgress;
    float swerveTime;
    float swerveAmount;
    float swerveYaw;
    float boostTime;
    std::int32_t catchUpState;
    std::int32_t paceLine;
    std::int32_t brakeCounter;
    float revTarget;
    std::int16_t forwardOnRing;
    std::int16_t immovable;
    std::int16_t steerActive;
    std::int16_t rearGrounded;
    std::int16_t airState;
    std::int16_t airTimer;
    std::int16_t dumpMark; // car word 722, low half: the car was drawn
    std::uint16_t reservedHalf;
};

// ---- The other parts of the state -----------------------------------------

struct StatusSlot {
    std::int32_t brakeGlow;
    std::int32_t fadeA;
    std::int32_t fadeB;
    std::int32_t blink;
    std::int32_t blinkTicks;
    std::int32_t fadeC;
    std::int32_t fadeD;
    std::int32_t fadeE;
    float level;
    std::int8_t ceiling;
    std::uint8_t mode;
    std::uint8_t brakeOn;
    std::uint8_t lampFlag2;
    std::uint8_t blinkOn;
    std::array<std::uint8_t, 3> reserved;
};

// A car slot's facts for the sound (players in slots 0 and 1).
struct CarSoundFacts {
    float windShade;
    float load;
    Vec4 position;
    Vec4 rotation;
    Vec4 velocity;
    float speed;
    std::uint16_t rowPitch;
    std::uint16_t rowRpm;
    std::uint16_t rpmWord;
    std::uint16_t node;
    std::uint16_t nextNode;
    std::uint8_t surface;
    std::uint8_t carState;
    std::uint8_t tyreByte;
    std::uint8_t engineSet;
    std::uint8_t eventByte;
    std::uint8_t reserved;
};

// The pad driver's record of one pad. The driver never writes the three
// feedback fields; the physics' force feedback and the pause menu do.
struct PadDriverRecord {
    std::int32_t presence;   // 110 present, 0 absent
    std::int32_t secondWord; // 4 present, -1 absent
    std::int32_t type;       // 0..4, -1 absent
    std::uint16_t held;
    std::uint16_t previous;
    std::uint16_t pressed; // newly pressed this tick
    std::uint16_t feedbackOn;
    std::uint16_t vibrationPattern; // 0 none or 1..4
    std::uint16_t patternTicks;
    std::uint16_t patternStep;
    std::uint16_t reservedHalf;
    std::uint16_t feedbackDirection; // low half of the motor-request word
    std::uint16_t motorRequestHigh;
    std::uint16_t wheel;
    std::array<std::uint8_t, 16> analogue;
    std::uint8_t firstMotor;
    std::uint8_t motorLevel; // the second motor's level
    std::uint8_t feedbackStrength;
    std::uint8_t analogueAccelerator;
    std::uint8_t analogueBrake;
    std::array<std::uint8_t, 1> reservedTail;
};

// The race's sound level factor S (race-state word 14344) is byte 12,116 of
// the sound driver's state.
inline constexpr std::size_t kSoundLevelFactorByte = 12116;

// A view's course node slot.
struct ViewNodeSlot {
    std::uint16_t node;
    std::uint8_t active; // 1 for view 0 after the set-up
    std::uint8_t marker; // 0xFF after the set-up
    float value;
};

// Particles: one smoke or flame particle of the two pools.
struct ParticleRecord {
    Vec4 position; // the car's axes in phases 0 to 2, the world in phase 3
    Vec4 velocity;
    float life; // seconds left; 0 or less is a free record
    float lifeStart;
    float phaseLife;                  // life when the present phase began
    std::array<std::uint8_t, 3> tint; // red, green, blue
    std::uint8_t alpha;
    std::int16_t phase; // 0 in the car's box, 1 leaving it, 2 flame, 3 free in the world
    std::int16_t kind;  // the tint table row; 2 is a flame
    float size;
    std::array<std::int16_t, 4> spinRates;  // -32 to 31
    std::array<std::int16_t, 4> spinAngles; // 1/512 turns
    std::uint32_t car;                      // the emitting car's reference
};

// The race's light-trail fades.
struct TrailFades {
    std::array<std::uint32_t, 216> words;
};

struct RaceState {
    std::array<std::uint32_t, hub::kWords> hub;
    std::array<CarRecord, 14> cars;
    std::array<StatusSlot, 16> statusSlots;
    std::array<CarSoundFacts, 16> carSounds;
    std::array<PadDriverRecord, 2> pads;
    SoundDriverState soundDriver;
    std::uint32_t libraryRandom;
    std::array<ViewNodeSlot, 2> viewNodes;
    std::array<ParticleRecord, 512> particlesA;
    std::array<ParticleRecord, 384> particlesB;
    std::array<std::uint32_t, 2> particleCursors;
    TrailFades trailTable;
    std::int32_t endReason;
    std::int32_t endFlag;
    std::int32_t flyoverFadeCounter;
    std::int32_t flyoverTickCounter;
};

// ---- Body record (in SimData) ----------------------------------------------

struct SuspensionRecord {
    float probeLift;
    Vec4 anchor;
    float restLength;
    float springRate;
    float dampingUp;
    float dampingDown;
    float springWord;
};

struct BodyRecord {
    std::array<Vec4, 4> corners;
    std::array<Vec4, 4> edgeCorners;
    std::int32_t computerDriven;
    std::int32_t driverIndex;
    std::uint32_t contactBit;
    float bodyHeightOffset;
    float bodyHeightScale;
    std::uint32_t player;
    std::int32_t carKind;
    std::array<SuspensionRecord, 4> suspension;
    float mass;
    Vec4 spinInertia;
    float rollLimit;
    float pitchLimit;
    std::int32_t handlingRef;
    std::int32_t engineRef;
    std::int32_t manualGearbox;
    std::int32_t driveSpecRef;
    std::int32_t specRef;
    std::int32_t boostSpecRef;
    std::int32_t aheadMargin;
    std::int32_t behindMargin;
};

// ---- Field tables ------------------------------------------------------------

namespace layout {

struct FieldSpan {
    std::size_t offset;
    std::size_t size;
};

// True when the spans, in order, follow each other with no gap and no
// overlap and end at the record's size: the record has no padding.
template <std::size_t N> consteval bool tiles(const std::array<FieldSpan, N>& spans, std::size_t from, std::size_t to) {
    std::size_t at = from;
    for (const FieldSpan& span : spans) {
        if (span.offset != at) return false;
        at += span.size;
    }
    return at == to;
}

inline constexpr std::size_t word(std::size_t index) { return index * 4; }

} // namespace layout

#define VARNEL_SPAN(type, field)                                                                                       \
    layout::FieldSpan { offsetof(type, field), sizeof(type::field) }

static_assert(sizeof(WheelRecord) == 348);
static_assert(sizeof(CarRecord) == 2892);
static_assert(sizeof(StatusSlot) == 44);
static_assert(sizeof(CarSoundFacts) == 76);
static_assert(sizeof(PadDriverRecord) == 56);
static_assert(sizeof(ViewNodeSlot) == 8);
static_assert(sizeof(ParticleRecord) == 76);
static_assert(sizeof(RaceState) == 172460);
static_assert(sizeof(SuspensionRecord) == 40);
static_assert(sizeof(BodyRecord) == 376);

static_assert(layout::tiles(
    std::array{
        VARNEL_SPAN(RaceState, hub),
        VARNEL_SPAN(RaceState, cars),
        VARNEL_SPAN(RaceState, statusSlots),
        VARNEL_SPAN(RaceState, carSounds),
        VARNEL_SPAN(RaceState, pads),
        VARNEL_SPAN(RaceState, soundDriver),
        VARNEL_SPAN(RaceState, libraryRandom),
        VARNEL_SPAN(RaceState, viewNodes),
        VARNEL_SPAN(RaceState, particlesA),
        VARNEL_SPAN(RaceState, particlesB),
        VARNEL_SPAN(RaceState, particleCursors),
        VARNEL_SPAN(RaceState, trailTable),
        VARNEL_SPAN(RaceState, endReason),
        VARNEL_SPAN(RaceState, endFlag),
        VARNEL_SPAN(RaceState, flyoverFadeCounter),
        VARNEL_SPAN(RaceState, flyoverTickCounter),
    },
    0, sizeof(RaceState)));

// The race state's parts at their word numbers.
static_assert(offsetof(RaceState, cars) == layout::word(685));
static_assert(offsetof(RaceState, statusSlots) == layout::word(10807));
static_assert(offsetof(RaceState, carSounds) == layout::word(10983));
static_assert(offsetof(RaceState, pads) == layout::word(11287));
static_assert(offsetof(RaceState, soundDriver) == layout::word(11315));
static_assert(offsetof(RaceState, soundDriver) + kSoundLevelFactorByte == layout::word(14344));
static_assert(offsetof(RaceState, libraryRandom) == layout::word(25864));
static_assert(offsetof(RaceState, viewNodes) == layout::word(25865));
static_assert(offsetof(RaceState, particlesA) == layout::word(25869));
static_assert(offsetof(RaceState, particleCursors) == layout::word(42893));
static_assert(offsetof(RaceState, trailTable) == layout::word(42895));
static_assert(offsetof(RaceState, endReason) == layout::word(43111));
static_assert(offsetof(RaceState, endFlag) == layout::word(43112));
static_assert(offsetof(RaceState, flyoverFadeCounter) == layout::word(43113));
static_assert(offsetof(RaceState, flyoverTickCounter) == layout::word(43114));

// The race step's two words in the sound driver's state, its one 64-bit
// word after the cars' handles: the lap flag the rules raise when a
// player's lap changes (low half) and the countdown's next call (high half).
inline std::uint32_t& driverLapFlag(RaceState& state) { return state.soundDriver.wideWord[0]; }
inline std::uint32_t& countdownCallIndex(RaceState& state) { return state.soundDriver.wideWord[1]; }
static_assert(offsetof(SoundDriverState, wideWord) == offsetof(SoundDriverState, carHandleWords) + 4 * kCarHandleWords);

// The hub words of the race's set-up and rules lie in the hub; the car
// words they address by number sit under these fields.
static_assert(offsetof(RaceState, hub) == 0 && hub::computerRandom < hub::kWords);
static_assert(offsetof(CarRecord, lateralFactor) == layout::word(80));
static_assert(offsetof(CarRecord, distance) == layout::word(88));
static_assert(offsetof(CarRecord, countedDistance) == layout::word(89));
static_assert(offsetof(CarRecord, lapCountB) == layout::word(91));
static_assert(offsetof(CarRecord, lampBits) == layout::word(590));
static_assert(offsetof(CarRecord, clutch) == layout::word(613));
static_assert(offsetof(CarRecord, tractionFactor) == layout::word(614));
static_assert(offsetof(CarRecord, driverPad) == layout::word(681));
static_assert(offsetof(CarRecord, slideMode) == layout::word(682));
static_assert(offsetof(CarRecord, laneTarget) == layout::word(685));
static_assert(offsetof(CarRecord, lanePosition) == layout::word(686));
static_assert(offsetof(CarRecord, laneHold) == layout::word(688));
static_assert(offsetof(CarRecord, aimHeading) == layout::word(707));
static_assert(offsetof(CarRecord, boostTime) == layout::word(714));

// Car words the steps address by number.
static_assert(offsetof(CarRecord, scaledPosition) == layout::word(0));
static_assert(offsetof(CarRecord, position) == layout::word(4));
static_assert(offsetof(CarRecord, angles) == layout::word(8));
static_assert(offsetof(CarRecord, node) == layout::word(73));
static_assert(offsetof(CarRecord, previousNode) == layout::word(74));
static_assert(offsetof(CarRecord, nodeChanged) == layout::word(75));
static_assert(offsetof(CarRecord, ringDistance) == layout::word(83));
static_assert(offsetof(CarRecord, rankKey) == layout::word(86));
static_assert(offsetof(CarRecord, lapCount) == layout::word(90));
static_assert(offsetof(CarRecord, lapsDone) == layout::word(95));
static_assert(offsetof(CarRecord, orientation) == layout::word(202));
static_assert(offsetof(CarRecord, tintLevel) == layout::word(234));
static_assert(offsetof(CarRecord, wheels) == layout::word(239));
static_assert(offsetof(CarRecord, wheels) + offsetof(WheelRecord, spinAngle) == layout::word(312));
static_assert(offsetof(CarRecord, wheels) + offsetof(WheelRecord, steerAngle) == layout::word(313));
static_assert(offsetof(CarRecord, wheels) + offsetof(WheelRecord, suspension) == layout::word(314));
static_assert(offsetof(CarRecord, courseHeight) == layout::word(589));
static_assert(offsetof(CarRecord, place) == layout::word(594));
static_assert(offsetof(CarRecord, contactBits) == layout::word(676));
static_assert(offsetof(CarRecord, impactLevel) == layout::word(679));
static_assert(offsetof(CarRecord, driverSeed) == layout::word(680));
static_assert(offsetof(CarRecord, revTarget) == layout::word(718));
static_assert(offsetof(CarRecord, dumpMark) == layout::word(722));
static_assert(offsetof(CarRecord, reservedHalf) == 2890);

static_assert(layout::tiles(
    std::array{
        VARNEL_SPAN(CarRecord, forwardOnRing),
        VARNEL_SPAN(CarRecord, immovable),
        VARNEL_SPAN(CarRecord, steerActive),
        VARNEL_SPAN(CarRecord, rearGrounded),
        VARNEL_SPAN(CarRecord, airState),
        VARNEL_SPAN(CarRecord, airTimer),
        VARNEL_SPAN(CarRecord, dumpMark),
        VARNEL_SPAN(CarRecord, reservedHalf),
    },
    layout::word(719), sizeof(CarRecord)));

static_assert(layout::tiles(
    std::array{
        VARNEL_SPAN(PadDriverRecord, presence),
        VARNEL_SPAN(PadDriverRecord, secondWord),
        VARNEL_SPAN(PadDriverRecord, type),
        VARNEL_SPAN(PadDriverRecord, held),
        VARNEL_SPAN(PadDriverRecord, previous),
        VARNEL_SPAN(PadDriverRecord, pressed),
        VARNEL_SPAN(PadDriverRecord, feedbackOn),
        VARNEL_SPAN(PadDriverRecord, vibrationPattern),
        VARNEL_SPAN(PadDriverRecord, patternTicks),
        VARNEL_SPAN(PadDriverRecord, patternStep),
        VARNEL_SPAN(PadDriverRecord, reservedHalf),
        VARNEL_SPAN(PadDriverRecord, feedbackDirection),
        VARNEL_SPAN(PadDriverRecord, motorRequestHigh),
        VARNEL_SPAN(PadDriverRecord, wheel),
        VARNEL_SPAN(PadDriverRecord, analogue),
        VARNEL_SPAN(PadDriverRecord, firstMotor),
        VARNEL_SPAN(PadDriverRecord, motorLevel),
        VARNEL_SPAN(PadDriverRecord, feedbackStrength),
        VARNEL_SPAN(PadDriverRecord, analogueAccelerator),
        VARNEL_SPAN(PadDriverRecord, analogueBrake),
        VARNEL_SPAN(PadDriverRecord, reservedTail),
    },
    0, sizeof(PadDriverRecord)));
static_assert(offsetof(PadDriverRecord, feedbackOn) == 18);
static_assert(offsetof(PadDriverRecord, feedbackDirection) == 28);
static_assert(offsetof(PadDriverRecord, wheel) == 32);
static_assert(offsetof(PadDriverRecord, analogue) == 34);
static_assert(offsetof(PadDriverRecord, feedbackStrength) == 52);

// Particles: the particle record's words.
static_assert(offsetof(ParticleRecord, life) == layout::word(8));
static_assert(offsetof(ParticleRecord, tint) == layout::word(11));
static_assert(offsetof(ParticleRecord, phase) == layout::word(12));
static_assert(offsetof(ParticleRecord, size) == layout::word(13));
static_assert(offsetof(ParticleRecord, spinAngles) == layout::word(16));
static_assert(layout::tiles(
    std::array{
        VARNEL_SPAN(ParticleRecord, position),
        VARNEL_SPAN(ParticleRecord, velocity),
        VARNEL_SPAN(ParticleRecord, life),
        VARNEL_SPAN(ParticleRecord, lifeStart),
        VARNEL_SPAN(ParticleRecord, phaseLife),
        VARNEL_SPAN(ParticleRecord, tint),
        VARNEL_SPAN(ParticleRecord, alpha),
        VARNEL_SPAN(ParticleRecord, phase),
        VARNEL_SPAN(ParticleRecord, kind),
        VARNEL_SPAN(ParticleRecord, size),
        VARNEL_SPAN(ParticleRecord, spinRates),
        VARNEL_SPAN(ParticleRecord, spinAngles),
        VARNEL_SPAN(ParticleRecord, car),
    },
    0, sizeof(ParticleRecord)));

// Car order: the status slot's fields.
static_assert(layout::tiles(
    std::array{
        VARNEL_SPAN(StatusSlot, brakeGlow),
        VARNEL_SPAN(StatusSlot, fadeA),
        VARNEL_SPAN(StatusSlot, fadeB),
        VARNEL_SPAN(StatusSlot, blink),
        VARNEL_SPAN(StatusSlot, blinkTicks),
        VARNEL_SPAN(StatusSlot, fadeC),
        VARNEL_SPAN(StatusSlot, fadeD),
        VARNEL_SPAN(StatusSlot, fadeE),
        VARNEL_SPAN(StatusSlot, level),
        VARNEL_SPAN(StatusSlot, ceiling),
        VARNEL_SPAN(StatusSlot, mode),
        VARNEL_SPAN(StatusSlot, brakeOn),
        VARNEL_SPAN(StatusSlot, lampFlag2),
        VARNEL_SPAN(StatusSlot, blinkOn),
        VARNEL_SPAN(StatusSlot, reserved),
    },
    0, sizeof(StatusSlot)));
static_assert(offsetof(StatusSlot, ceiling) == 36);

// Body words.
static_assert(offsetof(BodyRecord, player) == layout::word(37));
static_assert(offsetof(BodyRecord, carKind) == layout::word(38));
static_assert(offsetof(BodyRecord, engineRef) == layout::word(87));
static_assert(offsetof(BodyRecord, driveSpecRef) == layout::word(89));
static_assert(offsetof(BodyRecord, boostSpecRef) == layout::word(91));

#undef VARNEL_SPAN

// A new race state: every byte zero.
std::unique_ptr<RaceState> makeRaceState();
// FNV-1a 64 over the whole record.
std::uint64_t raceStateHash(const RaceState& state);

} // namespace varnel::sim
