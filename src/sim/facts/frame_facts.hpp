#pragma once
// The frame facts: everything the renderer's frame building reads of one
// tick, as plain values with no pointers into the simulation. A frame holds
// one or two views; every record here is laid out without compiler padding
// (the spare bytes are named), so a frame can be compared and hashed byte for
// byte. Defaults are the values a field holds when nobody writes it.

#include "core/outcome.hpp"
#include "render/settings/viewport.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::sim {

struct CarDrawFrames;
struct CarReflection;
struct DrawData;
struct DrawSelect;
struct Events;
struct LightTrailBank;
struct RaceView;
struct ViewCamera;
struct ViewSnapshot;

inline constexpr Mat4 kIdentityMatrix{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                      0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

inline constexpr std::size_t kFactsCars = 14;
inline constexpr std::size_t kFactsBlocks = 1024;
inline constexpr std::size_t kFactsParticles = 896;
inline constexpr std::size_t kFactsRing = 8;
inline constexpr std::size_t kFactsObjects = 64;

// One directional light: its direction (x, y, z, then 0.0) and its colour.
struct DirectionalLightFacts {
    Vec4 direction{};
    std::array<float, 3> colour{};
};

// A light at a car, an object or the camera's car. Kind 0 is no light, 3 is
// three directional lights and an ambient colour (the only kind the race
// makes; the renderer takes kinds up to 4).
struct LightFacts {
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 3> spare{}; // left as the caller's buffer had them
    std::array<DirectionalLightFacts, 3> lights{};
    std::array<std::uint32_t, 7> words{}; // zero
    std::array<float, 3> ambient{};
};

// The view's camera: the matrix with the view matrix's axes in its columns
// and the position in its last row, the fields of view (radians) and the
// camera's words.
struct CameraFacts {
    Mat4 matrix = kIdentityMatrix;
    float fieldOfViewY = 0.0f;
    float fieldOfViewX = 0.0f;
    float factor = 0.0f;
    float viewScale = 0.0f;
    std::uint8_t mode = 0; // the low byte of the camera's mode
    std::array<std::uint8_t, 3> spare{};
    std::uint32_t placeCount = 0;
};

// One course block the view draws; afterSplit is 1 when the entry lies at or
// after the list's split point.
struct BlockFacts {
    std::uint16_t block = 0;
    std::uint8_t afterSplit = 0;
    std::uint8_t spare = 0;
};

struct FogFacts {
    float near = 0.0f;
    float far = 0.0f;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float limit = 0.0f;
};

// The first view's start signal; `reverse` is 1 on a reversed course.
struct StartSignalFacts {
    std::int32_t fadeIn = 0;
    std::int32_t fadeOut = 0;
    std::int32_t blink = 0;
    std::int32_t sign = -1;
    std::int32_t message = -1;
    std::uint8_t reverse = 0;
    std::array<std::uint8_t, 3> spare{};
    std::uint32_t signalPhase = 0;
    std::uint32_t signalCar = 0;
};

// A car's marker on the course map.
struct MapMarker {
    std::uint8_t present = 0;
    std::array<std::uint8_t, 3> spare{};
    float x = 0.0f;
    float z = 0.0f;
    float t1 = 0.0f;
    float t2 = 0.0f;
    float t3 = 0.0f;
    float t4 = 0.0f;
};

// The HUD of one view. The fields marked kept are carried from tick to tick
// in the view's HUD state and written only by the HUD events or when the
// state is made.
struct HudFacts {
    std::uint32_t kind = 0;
    std::uint32_t lapsShown = 0; // the lap count clamped to 0..5
    std::uint32_t mode = 0;
    std::int32_t event0D = 0; // kept
    std::int32_t event0C = 0; // kept
    std::int32_t event1A = 0; // kept
    std::uint32_t carLap = 0;
    std::uint32_t laps = 0;
    std::int32_t event0B = 0; // kept
    std::int32_t event0A = 0; // kept
    MapMarker ownMarker;
    MapMarker leaderMarker;
    std::array<MapMarker, 4> listMarkers{};
    std::uint32_t listMarkerArg = 0;
    std::uint32_t listMarkerCount = 0;
    std::uint32_t carWord91 = 0;
    std::array<std::uint32_t, 3> hubWords580{};
    std::uint32_t viewIndex = 0;
    std::uint32_t hubWord600 = 0;
    std::uint32_t playerWordA = 0;
    std::uint32_t playerWordB = 0;
    std::uint8_t carFlag = 0;
    std::array<std::uint8_t, 3> spare0{};
    std::uint32_t hubWord576 = 0;
    std::array<std::int32_t, 7> event2Words{0, -1, 0, 0, 0, 0, 0}; // kept; sub-kinds 1 to 7
    std::array<std::int32_t, 3> event4Words{-1, 0, 0};
    std::uint8_t event3Seen = 0;
    std::array<std::uint8_t, 3> spare1{};
    std::int32_t event6Word = -1;
    std::uint32_t eventCounter = 0; // kept; 0 to 239
    std::int32_t lastEventCounter = -1;
    std::uint32_t startCount = 0;
    std::uint8_t shown = 0;
    std::array<std::uint8_t, 3> spare2{};
};

// A car's status effect.
struct StatusEffectFacts {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
    std::uint16_t count = 0;
    std::uint8_t kind = 0;
    std::uint8_t mode = 1;
};

// A car's reflection: the car's reflection record with its mode mapped to
// the renderer's (0, 1, 2 or 5).
struct ReflectionFacts {
    std::int32_t weight = 0;
    float heading = 0.0f;
    std::int32_t lateralWord = 0;
    std::int32_t turnWord = 0;
    std::uint8_t mode = 0;
    std::uint8_t shown = 0;
    std::array<std::uint8_t, 2> spare{};
};

// A car's light trails: the eight segment matrices of its slot, and per
// segment (alpha, levelA, levelB).
struct TrailFacts {
    std::array<Mat4, 8> segments{};
    std::array<std::array<std::uint8_t, 3>, 8> fades{};
    std::array<std::uint8_t, 3> flags{};
    std::uint8_t segment = 0;
    std::uint8_t mask = 0;
    std::uint8_t marked = 0;
    std::array<std::uint8_t, 2> spare{};
};

// One wheel of a car: its point in the draw frame, its spin angle, the
// angle's change since the previous frame of facts and its (yaw, roll).
struct WheelFacts {
    Vec4 point{};
    float angle = 0.0f;
    float angleStep = 0.0f;
    std::array<float, 2> wheelAngles{};
};

// One car of a view.
struct CarFacts {
    Mat4 body{};
    std::array<WheelFacts, 4> wheels{};
    std::uint8_t model = 0;
    std::uint8_t zero = 0;
    std::uint8_t drawn = 0;
    std::uint8_t beside = 0;
    std::uint8_t defaultOne = 1; // the race never writes it
    std::array<std::uint8_t, 3> spare0{};
    float besideMinX = 0.0f;
    float besideMaxX = 0.0f;
    std::uint32_t jumps = 0; // the car's cut counter
    LightFacts carLight;
    ReflectionFacts reflection;
    std::array<std::uint32_t, 7> tints{}; // red, green, blue, alpha from the low byte up
    TrailFacts trails;
    StatusEffectFacts statusEffect;
    std::uint8_t otherByte = 0; // other producers' fields; the race leaves them zero
    std::array<std::uint8_t, 3> spare1{};
    std::array<Mat4, 9> otherMatrices{};
    float statusScale = 0.0f;
    float bodyWord = 0.0f;
    std::uint8_t frameFlag = 0;
    std::array<std::uint8_t, 3> spare2{};
    float pitch = 0.0f;
    float roll = 0.0f;
    float height = 0.0f;
    float spin16 = 0.0f;
};

// One live particle, in world units scaled by 16.
struct ParticleFacts {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float one = 0.0f; // 1.0 in every listed entry
    float size = 0.0f;
    std::array<std::uint8_t, 4> colour{};
    std::uint64_t frame = 0;
};

// One entry of the recent-effects ring: its age in ticks and bytes 4 to 39
// of its effect record.
struct RingFacts {
    std::uint32_t age = 0;
    std::array<std::uint8_t, 36> record{};
};

// One lit beacon keyframe of a scenery object.
struct BeaconFacts {
    std::uint32_t w0 = 0;
    std::uint32_t w1 = 0;
    std::uint32_t w2 = 0;
    std::array<std::uint8_t, 4> colour{};
    std::uint16_t w4 = 0;
    std::uint16_t w5 = 0;
    float w10 = 0.0f;
    float w11 = 0.0f;
};

// One scenery object of the view.
struct ObjectFacts {
    std::uint8_t slot = 0;
    std::uint8_t type = 0;
    std::uint8_t partCount = 0;
    std::uint8_t beaconCount = 0;
    std::uint32_t cuts = 0;
    LightFacts light;
    std::array<Mat4, 5> parts{};
    std::array<BeaconFacts, 5> beacons{};
};

// The scenery pool's shared state.
struct SceneryStateFacts {
    std::uint8_t flag = 0;
    std::array<std::uint8_t, 3> spare{};
    float lastBeaconFloat = 0.0f;
    std::array<std::uint8_t, 4> beaconColour{};
    std::array<std::uint32_t, 16> poolWords{};
};

// The flyover camera's state of the first view: the low byte of its first
// word, then its other six words.
struct FlyoverFacts {
    std::uint8_t first = 0;
    std::array<std::uint8_t, 3> spare{};
    std::array<std::uint32_t, 6> words{};
};

// The facts of one view.
struct ViewFacts {
    CameraFacts camera;
    std::uint8_t carCount = 0;
    std::array<std::uint8_t, 3> spare0{};
    std::array<CarFacts, kFactsCars> cars{};
    std::uint16_t blockCount = 0;
    std::array<std::uint8_t, 2> spare1{};
    std::array<BlockFacts, kFactsBlocks> blocks{};
    LightFacts light;
    FogFacts fog;
    float billboardWeight = 0.0f;
    StartSignalFacts startSignal;
    HudFacts hud;
    std::uint16_t particleCount = 0;
    std::array<std::uint8_t, 2> spare2{};
    std::array<ParticleFacts, kFactsParticles> particles{};
    std::uint8_t ringCount = 0;
    std::array<std::uint8_t, 3> spare3{};
    std::array<RingFacts, kFactsRing> ring{};
    std::uint8_t objectCount = 0;
    std::array<std::uint8_t, 3> spare4{};
    std::array<ObjectFacts, kFactsObjects> objects{};
    SceneryStateFacts sceneryState;
    std::uint32_t raceClock = 0; // hub word 573
    FlyoverFacts flyoverState;
    std::array<std::uint8_t, 4> fadeColour{};  // red, green, blue, alpha (0 to 128)
    std::array<std::uint8_t, 4> flashColour{}; // the same order
    std::uint8_t otherByte = 0;                // other producers' fields; the race leaves them zero
    std::array<std::uint8_t, 3> spare5{};
    std::array<std::uint32_t, 8> otherWords{};
    std::uint32_t raceWord = 0;
    std::uint8_t viewIndex = 0;
    std::array<std::uint8_t, 3> spare6{};
    std::array<float, 4> viewport{0.0f, 0.0f, 1.0f, 1.0f}; // x, y, width, height as fractions
    std::uint8_t drawsScene = 0;
    std::uint8_t mirror = 0;
    std::array<std::uint8_t, 6> spare7{};
};

// One frame of facts: one view, or two (the two-player race's split or the
// rear mirror). The second view is fully initialised even when unused.
struct FrameFacts {
    std::uint8_t viewCount = 1;
    std::array<std::uint8_t, 7> spare{};
    std::array<ViewFacts, 2> views{};
};

// Byte-wise equality: the records have no padding, and a frame compares as
// the bytes the renderer reads (a NaN equals itself).
bool operator==(const ViewFacts& a, const ViewFacts& b);
bool operator==(const FrameFacts& a, const FrameFacts& b);

// The light of two matrices: directions from a's columns 0 to 2, colours
// from b's rows 0 to 2 and the ambient colour from b's last row. The three
// bytes after the kind are the caller's, kept as they were.
void initViewFacts(LightFacts& light, const Mat4& a, const Mat4& b);
LightFacts initViewFacts(const Mat4& a, const Mat4& b);

// Sets `count` car or object entries from `first` to their defaults.
void initCarFacts(CarFacts* first, std::size_t count);
void initObjectFacts(ObjectFacts* first, std::size_t count);

// ---- Building a frame ------------------------------------------------------

// The half-heights of the views (pixels of a 448-line picture): the whole
// picture, each view of the split two-player race, the rear mirror.
inline constexpr float kWholeHalfHeight = 112.0f;
inline constexpr float kSplitHalfHeight = 56.0f;
inline constexpr float kMirrorHalfHeight = 15.0f;

// The checks before a frame is built: the tick's draw frames must be new (a
// serial the snapshot has not seen; the serial is taken even when the build
// then fails) and the race's car count must fit the fourteen cars.
core::Outcome<core::Done> checkDrawFrames(ViewSnapshot& snapshot, const RaceState& state, const CarDrawFrames& frames);

// The car facts of a view from the draw frames, the car records and their
// status records: bodies, wheels with their spin since the last frame, tints,
// status effects, models and cut counters (the snapshot remembers the wheel
// angles and positions for the next frame). Sets `carCount`.
core::Outcome<core::Done> fillCarFacts(ViewFacts& view, ViewSnapshot& snapshot, const RaceState& state,
                                       const CarDrawFrames& frames);

// The part of a view that depends on its camera: the camera, the course
// blocks, the fog, the billboard weight, the view's light and every car's
// draw decisions, light, reflection and light trails. `view.carCount` is set.
core::Outcome<core::Done> buildViewFacts(ViewFacts& view, const RaceState& state, const CarDrawFrames& frames,
                                         const ViewCamera& camera, const DrawSelect& select,
                                         const LightTrailBank& trails, std::uint32_t viewIndex, float halfHeight,
                                         const ViewSnapshot& snapshot);

// A view's course blocks widened by the blocks of the `extraNodes` course
// nodes on each side, nearest first, each block once, at most 1,024.
struct BlockList {
    std::uint32_t count = 0;
    std::uint32_t listFlag = 0;
    std::array<std::uint16_t, kFactsBlocks> blocks{};
};
BlockList widenBlockList(const DrawData& drawData, const DrawSelect& select, std::uint32_t extraNodes);

// A car's reflection in the renderer's modes (0, 1, 2 and 5 for the table's
// 0 to 3); any other mode is refused.
core::Outcome<ReflectionFacts> reflectionFacts(const CarReflection& reflection);

// The screen's fade and flash of the tick: from the last clock step of the
// tick's events, or the view record's screen fade when there is none.
void fadeAndFlash(ViewFacts& view, const Events& events, const RaceView& raceView, const RaceState& state);

// The second view of the two-player race: the first view is copied into the
// second, the two take the upper and lower halves of the picture and each
// is built from its own camera, draw select and light trails.
core::Outcome<core::Done> splitViews(FrameFacts& frame, const RaceState& state, const RaceView& raceView,
                                     const ViewSnapshot& snapshot);

// True when the frame shows the one-player race's rear mirror: never in a
// replay or the two-player race, only while the race runs and the first
// camera follows its car in mode 0.
bool showsRearMirror(const RaceState& state, const RaceView& raceView, bool replaying);
// The rear mirror as the second view: a copy of the first in a small window
// at the top of the picture, built from the second view's camera and draw
// select with no light trails, with the mirror's own fields of view.
core::Outcome<core::Done> rearMirrorView(FrameFacts& frame, const RaceState& state, const RaceView& raceView,
                                         const ViewSnapshot& snapshot);

// The pixel rectangles of the two-player race's views on a width by height
// output; 2, or 0 (nothing written) when the mode is not the two-player
// race's (6).
std::uint32_t twoPlayerViewports(std::int32_t mode, std::int32_t width, std::int32_t height,
                                 std::array<render::PixelRect, 2>& rects);

// Seven colour triples (red, green, then blue and alpha in the 16-bit
// value's two bytes) as the seven tint words of a car.
struct TintTriple {
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint16_t c = 0;
};
std::array<std::uint32_t, 7> packSevenWords(const std::array<TintTriple, 7>& triples);

} // namespace varnel::sim
