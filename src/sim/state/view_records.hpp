#pragma once
// The plain records of a course's view data: the camera's constants, the
// draw data with its visibility lists and the course's light, the camera
// path's shots and the view's moving scenery. They are read once per race by
// the loader and never change afterwards.

#include "assets/course/scenery_entries.hpp"
#include "sim/events/events.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/race/start_signal.hpp"
#include "sim/sound_driver/scenery_placement.hpp"
#include "sim/state/race_state.hpp"
#include "sim/view/beacon_tables.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace varnel::sim {

inline constexpr std::size_t kCameraConstantCount = 154;

// The race camera's constants, each the float the executable holds at its
// address, bit for bit.
struct CameraConstants {
    std::array<float, kCameraConstantCount> values{};
    bool operator==(const CameraConstants&) const = default;
};

using LightRecord = std::array<float, 16>; // four rows of four

// One course's light: records, run tables and station tables per node.
struct LightData {
    std::vector<LightRecord> directionMatrices;
    std::vector<LightRecord> secondMatrices;
    std::vector<std::uint8_t> runsA;
    std::vector<std::uint8_t> runsB;
    std::array<std::vector<std::uint8_t>, 5> stationTables;
    std::array<float, 4> tintScale{};
    std::uint32_t nodeCount = 0;
    bool operator==(const LightData&) const = default;
};

// A fog keyframe: its course node and the floats of both variants.
struct FogKeyframe {
    std::int32_t key = 0;
    std::array<float, 4> first{};
    std::array<float, 4> second{};
    bool operator==(const FogKeyframe&) const = default;
};

// The course's fog: the row's four words and its keyframes, the sentinel
// first, keys strictly falling to a last key of 0 or below.
struct FogData {
    std::array<std::uint32_t, 4> words{};
    std::vector<FogKeyframe> keyframes;
    bool operator==(const FogData&) const = default;
};

struct ReflectionRow {
    float start = 0.0f;
    float end = 0.0f;
    std::uint32_t mode = 0;
    bool operator==(const ReflectionRow&) const = default;
};

// Every group's table of reflection rows, one run in memory order.
struct ReflectionModes {
    std::vector<ReflectionRow> rows;
    std::vector<std::uint32_t> groupFirstRow;
    bool operator==(const ReflectionModes&) const = default;
};

struct VisibilityList {
    std::uint32_t word = 0;
    std::array<std::uint8_t, 4> bytes{};
    std::vector<std::uint16_t> blocks;
    bool operator==(const VisibilityList&) const = default;
};

using BillboardWeight = std::array<float, 3>;

struct DrawData {
    std::int32_t visibilityWord = 0;
    std::vector<VisibilityList> visibility; // eight per course section
    std::array<float, 5> scalars{};
    std::array<std::array<float, 5>, 6> tableA{};
    LightData light;
    FogData fog;
    ReflectionModes reflectionModes;
    std::array<std::array<float, 3>, 18> tableB{};
    std::array<float, 18> tableC{};
    BillboardWeight billboardWeight{};
    bool operator==(const DrawData&) const = default;
};

// One of a shot's two point groups: its two kinds and eight words.
struct ShotGroup {
    std::uint8_t a = 2;
    std::uint8_t b = 2;
    std::array<std::uint32_t, 8> words{};
    bool operator==(const ShotGroup&) const = default;
};

// The flag words' bits and what follows them, present in some shots.
struct ShotExtra {
    bool firstBit0 = false;
    bool firstBit1 = false;
    bool firstBit2 = false;
    std::uint32_t secondBits8to10 = 0;
    bool secondBit0 = false;
    bool secondBit4 = false;
    bool firstBit8 = false;
    std::uint32_t secondBits12to13 = 0;
    std::uint32_t secondBits1to3 = 0;
    std::array<float, 3> values{};
    std::array<std::uint8_t, 16> tail{};
    bool operator==(const ShotExtra&) const = default;
};

struct CameraShot {
    std::uint8_t kind = 0; // bit 0: two points; bit 1: the extra block
    ShotGroup groupA;
    ShotGroup groupB;
    std::array<std::uint32_t, 3> words{};
    std::optional<ShotExtra> extra;
    bool operator==(const CameraShot&) const = default;
};

struct IntroShot {
    std::uint32_t number = 0;
    std::uint32_t second = 0; // the tick at which the shot ends
    CameraShot shot;
    bool operator==(const IntroShot&) const = default;
};

struct DemoShot {
    std::uint16_t number = 0;
    std::uint16_t second = 0;
    CameraShot shot;
    float shotValue = 0.0f; // 0.0 for a shot of kind 0
    bool operator==(const DemoShot&) const = default;
};

using DemoShotLists = std::array<std::vector<DemoShot>, 3>;

// One scenery event as the view's scenery keeps it: the event's fourteen
// halfwords sign-extended, but for word 10, which holds the index of the
// object's animation in the scenery's animations, and the event's byte 28.
struct SceneryObject {
    static constexpr std::size_t kLightSwitch = 0; // 4-bit field s: a light on course sub s
    static constexpr std::size_t kType = 9;
    static constexpr std::size_t kAnimation = 10;
    static constexpr std::size_t kFirstLightNode = 11; // words 11 to 13: course subs 0 to 2

    std::array<std::int32_t, 14> words{};
    std::uint8_t flag = 0;

    std::int32_t type() const { return words[kType]; }
    std::int32_t animation() const { return words[kAnimation]; }
    std::int32_t lightNode(std::uint32_t sub) const { return words[kFirstLightNode + sub]; }
    bool operator==(const SceneryObject&) const = default;
};

// A bird kind's two wing-beat tracks.
struct WingBeat {
    assets::RotationTrack first;
    assets::RotationTrack second;
    bool operator==(const WingBeat&) const = default;
};

inline constexpr std::size_t kSkeletonSlots = 5;

// The course group's moving scenery as the view draws and animates it.
struct ViewScenery {
    std::vector<SceneryObject> objects;
    std::array<std::vector<assets::SceneryBone>, kSkeletonSlots> skeletons;
    std::vector<assets::SceneryAnimation> animations;
    std::array<WingBeat, 2> wingBeats;
    std::array<float, 5> motion{}; // pi, 2 pi and three further floats
    float sceneryFloat = 0.0f;
    BeaconTable beacons{};
    std::uint8_t beaconSwitch = 0;
    std::array<float, 7> beaconFloats{};
    std::array<std::uint8_t, 4> colourChannels{};
    std::array<float, 14> positionalSound{};
    bool operator==(const ViewScenery&) const = default;
};

// ---- The race's view record --------------------------------------------------
// What the view steps keep from tick to tick: each view's camera, carry,
// draw select and light trails, the start signal, the scenery events, the
// effect ring, the demo camera's state and the fades. Every record here is
// plain data without compiler padding (the reserved bytes stay zero), so a
// view record can be copied and hashed byte for byte.

// A car's light by its course position: the blended direction and second
// records and the colour words.
struct CarLight {
    LightRecord direction{};
    LightRecord second{};
    std::array<std::int32_t, 4> colours{};
};

// A car's reflection: its mode, edge weight, heading and angle words.
struct CarReflection {
    std::uint32_t mode = 0;
    std::int32_t weight = 0;
    float heading = 0.0f;
    std::int32_t lateralWord = 0;
    std::int32_t turnWord = 0;
    std::uint8_t shown = 0;
    std::array<std::uint8_t, 3> reserved{};
};

// One view's camera.
struct ViewCamera {
    std::int32_t mode = 0; // 0 to 3 for the race camera
    std::uint8_t changed = 0;
    std::uint8_t lookBack = 0;    // the look-back control as last seen
    std::uint8_t lookingBack = 0; // the look-back maths placed the camera
    std::uint8_t reserved = 0;
    float projection = 0.0f; // the draw select divides 2048 by it
    float factor = 0.0f;
    float viewScale = 0.0f;
    Vec4 direction{}; // x, y, z angles and a fourth lane
    Vec4 position{};
    Mat4 viewMatrix{};
    std::array<Vec4, 3> listener{}; // the sound listener's pose
    std::uint8_t placed = 0;
    std::array<std::uint8_t, 3> reserved2{};
    std::int32_t placeCount = 0;
    std::uint8_t ownNode = 0; // the view stands at `node`, not at its car's node
    std::array<std::uint8_t, 3> reserved3{};
    std::int32_t node = 0;
    std::int32_t cutCount = 0; // the light trails restart when it changes
    std::array<std::uint32_t, 7> flyoverState{};
};

// A view's camera carry: the chase mode's point, the low camera's height and
// the chase mode's second stage.
struct CameraCarry {
    Vec4 point{};
    float height = 0.0f;
    std::uint8_t extraStage = 0;
    std::array<std::uint8_t, 3> reserved{};
};

// A car's level of detail and place on the screen in one view.
struct CarLevel {
    std::uint8_t visible = 0;
    std::array<std::uint8_t, 3> reserved{};
    std::int32_t level = 4; // 0 to 3, 4 none
    float distance = 0.0f;
    std::uint8_t tooFar = 0;
    std::uint8_t beside = 0;
    std::array<std::uint8_t, 2> reserved2{};
    std::int32_t minX = 0; // screen x in sixteenths of a pixel
    std::int32_t maxX = 0;
    std::int32_t besideLevel = 4;
};

// The view's fog words.
struct FogValues {
    std::uint32_t wordA = 0;
    std::uint32_t wordB = 0;
    std::array<std::int32_t, 4> keyWords{};
};

inline constexpr std::size_t kDrawSelectBlocks = 256;

// What one view draws: the visibility list's blocks, the cars handed to the
// drawing and lit, each car's light, level and reflection, and the fog.
struct DrawSelect {
    std::uint32_t blockCount = 0;
    std::uint32_t listFlag = 0;
    std::array<std::uint16_t, kDrawSelectBlocks> blocks{};
    std::array<std::uint8_t, 14> handedOver{};
    std::array<std::uint8_t, 14> lit{};
    std::array<CarLight, 14> light{};
    std::array<CarLevel, 14> level{};
    std::array<CarReflection, 14> reflection{};
    FogValues fog;
    std::int32_t viewCar = -1;
    std::uint8_t viewFlag = 1;
    std::uint8_t placed = 0;
    std::array<std::uint8_t, 2> reserved{};
    std::array<std::int32_t, 15> handOverList{};
    std::int32_t handOverCount = 0;
    std::int32_t visGroup = 0;
    std::int32_t visSector = 0;
    std::int32_t visKind = 0;
};

// One status record's ring of eight trail segments.
struct TrailSlot {
    std::array<Mat4, 8> segments{};
    std::uint8_t mask = 0; // bit s: segment s was written
    std::uint8_t restart = 0;
    std::array<std::uint8_t, 2> reserved{};
};

struct TrailCarMark {
    std::uint8_t marked = 0;
    std::uint8_t segment = 0;
};

// A view's light trails: a slot per status record and a mark per car.
struct LightTrailBank {
    std::array<TrailSlot, 16> slots{};
    std::array<TrailCarMark, 14> carMarks{};
};

// A scenery slot's light: the blended direction and second records.
struct NodeLight {
    LightRecord direction{};
    LightRecord second{};
};

// One animated point of a scenery event.
struct EventPoint {
    Vec4 angles{};
    Vec4 position{};
    Mat4 matrix{};
};

inline constexpr std::size_t kEventPoints = 8;
inline constexpr std::size_t kScenerySlots = 64;

struct SceneryEventSlot {
    std::uint8_t inUse = 0;
    std::array<std::uint8_t, 3> reserved{};
    std::int32_t type = 0;    // the scenery type, 0 to 19
    std::int32_t object = -1; // the scenery object's index, -1 when free
    std::uint8_t rangeFlag = 0;
    std::array<std::uint8_t, 3> reserved2{};
    std::int32_t lightNode = 0;
    std::uint8_t lightValid = 0;
    std::array<std::uint8_t, 3> reserved3{};
    NodeLight light;
    std::uint8_t pointCount = 0;
    std::array<std::uint8_t, 3> reserved4{};
    std::int32_t animation = 0;
    std::int32_t frame = 0;
    std::int32_t previousFrame = 0;
    std::int32_t wingFrame = 0;
    std::uint8_t glide = 0;
    std::array<std::uint8_t, 3> reserved5{};
    std::array<EventPoint, kEventPoints> points{};
    std::array<std::int32_t, 5> lampCounters{};
    std::uint8_t lampMask = 0; // bit i: lamp i is lit
    std::array<std::uint8_t, 3> reserved6{};
};

struct BeaconSpin {
    float angle = 0.0f;
    std::uint8_t valid = 0;
    std::array<std::uint8_t, 3> reserved{};
    Mat4 matrix{};
};

// The scenery events' 64 slots and what they share.
struct SceneryEventPool {
    std::array<SceneryEventSlot, kScenerySlots> slots{};
    std::array<std::uint8_t, kScenerySlots> started{}; // by scenery object
    std::array<std::uint8_t, kScenerySlots> slotOf{};  // by scenery object
    float scroll = 0.0f;
    std::uint8_t ready = 0;
    std::array<std::uint8_t, 3> reserved{};
    std::uint32_t seed = 0;
    BeaconSpin beacon;
    SceneryState sounds{}; // what the scenery sounds keep: the kinds' last positions and pitch drift
    std::array<std::uint8_t, 100 - sizeof(SceneryState)> soundsReserved{}; // the rest of their 100 bytes
};

// The last eight effect records of the tick's fifth list, each with the
// view tick that stamped it.
struct EventRingEntry {
    std::uint32_t stamp = 0;
    SparkEvent record;
};

struct EventRing {
    std::array<EventRingEntry, 8> entries{};
    std::uint32_t head = 0;  // 0 to 7
    std::int32_t count = 0;  // 0 to 8
    std::uint32_t ticks = 0; // the stamps' counter
};

// One of the demo camera's two record pickers.
struct DemoPicker {
    std::uint8_t state = 0;   // 0 none, 1 picked, 2 playing
    std::uint8_t section = 0; // 1 to 3
    std::uint8_t changed = 0; // picked this tick
    std::uint8_t reserved = 0;
    std::int32_t entry = 0;
    std::int32_t counter = 0;
    float value = 0.0f;
};

struct FreeView2State {
    std::uint32_t idWord = 0;
    std::uint32_t tickWord = 0;
    float targetYaw = 0.0f;
    float yaw = 0.0f;
    float further = 0.0f;
};

struct FreeView3State {
    float offset = 0.0f;
    float direction = 0.0f;
    float radius = 0.0f;
    std::int32_t wait = 0;
    float step = 0.0f;
    float height = 0.0f;
    float pitch = 0.0f;
};

// The demo camera's state, 120 bytes: its own fields, then the two listener
// flag bytes that a replay keeps around the tick core, the view's course
// node and the view constant the record starts with.
struct DemoCameraState {
    std::int32_t view = 0; // 0 and 1 record views, 2 and 3 the free views
    std::uint8_t held = 0;
    std::array<std::uint8_t, 3> reserved{};
    DemoPicker picker1;
    DemoPicker picker2;
    std::int32_t followed = 0; // the car shown is hub word 23 + followed
    std::int32_t followTicks = 0;
    std::uint32_t followMask = 0;
    std::uint8_t cut = 0;
    std::uint8_t autoCycle = 0;
    std::array<std::uint8_t, 2> reserved2{};
    std::uint32_t seed = 0;
    FreeView2State freeView2;
    FreeView3State freeView3;
    std::array<std::uint8_t, 2> listenerFlags{};
    std::array<std::uint8_t, 2> reserved3{};
    std::int32_t courseNode = 0;
    std::uint32_t viewConstant = 0;
};

// The demo's fade: kind 0 fading in, 1 shown, 2 fading out, 3 faded out.
struct DemoFade {
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 3> reserved{};
    std::int32_t ticksLeft = 120;
    std::int32_t ticksShown = 0;
};

struct DemoFadeResult {
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t reserved = 0;
    std::int32_t alpha = 0; // 0 to 127
    std::uint8_t ended = 0;
    std::array<std::uint8_t, 3> reserved2{};
};

// A screen fade group: the colour, a byte and the level (0 to 127).
struct FadeGroup {
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t flag = 0;
    std::int32_t level = 0;
};

// The first view (player 1, or the only view) with the start signal.
struct FirstView {
    ViewCamera camera;
    CameraCarry carry;
    DrawSelect select;
    StartSignal startSignal;
    LightTrailBank trails;
};

// The second view: player 2 of the two-player race, or the rear mirror.
struct SecondView {
    ViewCamera camera;
    CameraCarry carry;
    DrawSelect select;
    LightTrailBank trails;
};

struct RaceView {
    std::uint8_t cameraCycle = 0;      // the view change steps through all four modes
    std::uint8_t extraChaseCamera = 0; // the chase mode has a second stage
    std::uint8_t rearMirror = 0;       // the one-player race draws a rear mirror
    std::array<std::uint8_t, 5> reserved{};
    CarDrawFrames carDrawFrames;
    FirstView first;
    SceneryEventPool scenery;
    EventRing ring;
    std::array<float, 2> flyoverShake{};
    SecondView second;
    DemoCameraState demoCameraState;
    DemoFade fade;
    std::array<FadeGroup, 2> screenFade{}; // the tick's fade, then the flash colour
    std::uint32_t reservedTail = 0;

    // Every field zero but the creation values: the option bytes, both
    // carries' height, the demo camera's view constant and the fade's 120.
    RaceView(float carryHeight, std::uint32_t demoViewConstant, std::array<std::uint8_t, 3> options);
    RaceView() : RaceView(0.0f, 0, {}) {}

    ViewCamera& camera(int view) { return view == 0 ? first.camera : second.camera; }
    const ViewCamera& camera(int view) const { return view == 0 ? first.camera : second.camera; }
};

// The demo camera's state: what a replay's reset keeps are the followed
// car with its timing and flags (16 bytes), the seed with free view 2's id
// word (8 bytes), the rest of free view 2's state (16 bytes) and the view
// constant.
#define VARNEL_SPAN(type, field)                                                                                       \
    layout::FieldSpan { offsetof(type, field), sizeof(type::field) }
static_assert(sizeof(DemoPicker) == 16);
static_assert(sizeof(FreeView2State) == 20);
static_assert(sizeof(FreeView3State) == 28);
static_assert(layout::tiles(
    std::array{
        VARNEL_SPAN(DemoCameraState, view),
        VARNEL_SPAN(DemoCameraState, held),
        VARNEL_SPAN(DemoCameraState, reserved),
        VARNEL_SPAN(DemoCameraState, picker1),
        VARNEL_SPAN(DemoCameraState, picker2),
        VARNEL_SPAN(DemoCameraState, followed),
        VARNEL_SPAN(DemoCameraState, followTicks),
        VARNEL_SPAN(DemoCameraState, followMask),
        VARNEL_SPAN(DemoCameraState, cut),
        VARNEL_SPAN(DemoCameraState, autoCycle),
        VARNEL_SPAN(DemoCameraState, reserved2),
        VARNEL_SPAN(DemoCameraState, seed),
        VARNEL_SPAN(DemoCameraState, freeView2),
        VARNEL_SPAN(DemoCameraState, freeView3),
        VARNEL_SPAN(DemoCameraState, listenerFlags),
        VARNEL_SPAN(DemoCameraState, reserved3),
        VARNEL_SPAN(DemoCameraState, courseNode),
        VARNEL_SPAN(DemoCameraState, viewConstant),
    },
    0, 120));
static_assert(offsetof(DemoCameraState, followed) == 40);
static_assert(offsetof(DemoCameraState, seed) == 56);
static_assert(offsetof(DemoCameraState, freeView2) + sizeof(FreeView2State) == 80);
static_assert(offsetof(DemoCameraState, listenerFlags) == 108);
static_assert(offsetof(DemoCameraState, viewConstant) == 116);
static_assert(sizeof(DemoCameraState) == 120);
#undef VARNEL_SPAN

static_assert(sizeof(CarLight) == 144);
static_assert(sizeof(CarReflection) == 24);
static_assert(sizeof(ViewCamera) == 212);
static_assert(sizeof(CameraCarry) == 24);
static_assert(sizeof(CarLevel) == 28);
static_assert(sizeof(TrailSlot) == 516);
static_assert(sizeof(LightTrailBank) == 8284);
static_assert(sizeof(EventPoint) == 96);
static_assert(sizeof(SceneryEventSlot) == 968);
static_assert(sizeof(EventRingEntry) == 44);
static_assert(sizeof(DemoFade) == 12);
static_assert(sizeof(FadeGroup) == 8);
static_assert(sizeof(DrawSelect) == 3400);
static_assert(sizeof(SceneryEventPool) == 62264);
static_assert(sizeof(EventRing) == 364);
static_assert(sizeof(FirstView) == 11956);
static_assert(sizeof(SecondView) == 11920);
static_assert(sizeof(RaceView) == 89256);

} // namespace varnel::sim
