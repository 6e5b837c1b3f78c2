/*
 * Turns the race state, the draw frames, a camera and its draw selection into the byte-comparable
 * facts of one or two views. For a tick, checkDrawFrames takes the frames' serial, fillCarFacts
 * sets the car count and the parts of a car that need no camera, and buildViewFacts adds camera,
 * blocks, fog, light, trails and visibility for a single view. splitViews and rearMirrorView copy
 * a filled view 0 into view 1 and run buildViewFacts again, so they come last. The snapshot
 * carries wheel angles, positions and jump counts from tick to tick.
 */
#include "sim/facts/frame_facts.hpp"

#include "core/maths.hpp"
#include "core/text.hpp"
#include "sim/events/events.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/view_records.hpp"
#include "sim/view/reflection_lookups.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace varnel::sim {

namespace {

// Gives a field's offset and size. The checks below list a record's fields with the spare bytes
// named, so a field added to a record but not to its list leaves a gap and stops the build.
#define VARNEL_FACT(type, field)                                                                                       \
    layout::FieldSpan { offsetof(type, field), sizeof(type::field) }

// Every record of the frame facts tiles its size with its fields: no byte
// is left to the compiler, so byte-wise comparison and hashing are sound.
static_assert(layout::tiles(std::array{VARNEL_FACT(DirectionalLightFacts, direction),
                                       VARNEL_FACT(DirectionalLightFacts, colour)},
                            0, sizeof(DirectionalLightFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(LightFacts, kind), VARNEL_FACT(LightFacts, spare),
                                       VARNEL_FACT(LightFacts, lights), VARNEL_FACT(LightFacts, words),
                                       VARNEL_FACT(LightFacts, ambient)},
                            0, sizeof(LightFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(CameraFacts, matrix), VARNEL_FACT(CameraFacts, fieldOfViewY),
                                       VARNEL_FACT(CameraFacts, fieldOfViewX), VARNEL_FACT(CameraFacts, factor),
                                       VARNEL_FACT(CameraFacts, viewScale), VARNEL_FACT(CameraFacts, mode),
                                       VARNEL_FACT(CameraFacts, spare), VARNEL_FACT(CameraFacts, placeCount)},
                            0, sizeof(CameraFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(BlockFacts, block), VARNEL_FACT(BlockFacts, afterSplit),
                                       VARNEL_FACT(BlockFacts, spare)},
                            0, sizeof(BlockFacts)));
static_assert(sizeof(FogFacts) == 24);
static_assert(layout::tiles(std::array{VARNEL_FACT(StartSignalFacts, fadeIn), VARNEL_FACT(StartSignalFacts, fadeOut),
                                       VARNEL_FACT(StartSignalFacts, blink), VARNEL_FACT(StartSignalFacts, sign),
                                       VARNEL_FACT(StartSignalFacts, message), VARNEL_FACT(StartSignalFacts, reverse),
                                       VARNEL_FACT(StartSignalFacts, spare), VARNEL_FACT(StartSignalFacts, signalPhase),
                                       VARNEL_FACT(StartSignalFacts, signalCar)},
                            0, sizeof(StartSignalFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(MapMarker, present), VARNEL_FACT(MapMarker, spare),
                                       VARNEL_FACT(MapMarker, x), VARNEL_FACT(MapMarker, z), VARNEL_FACT(MapMarker, t1),
                                       VARNEL_FACT(MapMarker, t2), VARNEL_FACT(MapMarker, t3),
                                       VARNEL_FACT(MapMarker, t4)},
                            0, sizeof(MapMarker)));
static_assert(layout::tiles(std::array{VARNEL_FACT(HudFacts, kind),
                                       VARNEL_FACT(HudFacts, lapsShown),
                                       VARNEL_FACT(HudFacts, mode),
                                       VARNEL_FACT(HudFacts, event0D),
                                       VARNEL_FACT(HudFacts, event0C),
                                       VARNEL_FACT(HudFacts, event1A),
                                       VARNEL_FACT(HudFacts, carLap),
                                       VARNEL_FACT(HudFacts, laps),
                                       VARNEL_FACT(HudFacts, event0B),
                                       VARNEL_FACT(HudFacts, event0A),
                                       VARNEL_FACT(HudFacts, ownMarker),
                                       VARNEL_FACT(HudFacts, leaderMarker),
                                       VARNEL_FACT(HudFacts, listMarkers),
                                       VARNEL_FACT(HudFacts, listMarkerArg),
                                       VARNEL_FACT(HudFacts, listMarkerCount),
                                       VARNEL_FACT(HudFacts, carWord91),
                                       VARNEL_FACT(HudFacts, hubWords580),
                                       VARNEL_FACT(HudFacts, viewIndex),
                                       VARNEL_FACT(HudFacts, hubWord600),
                                       VARNEL_FACT(HudFacts, playerWordA),
                                       VARNEL_FACT(HudFacts, playerWordB),
                                       VARNEL_FACT(HudFacts, carFlag),
                                       VARNEL_FACT(HudFacts, spare0),
                                       VARNEL_FACT(HudFacts, hubWord576),
                                       VARNEL_FACT(HudFacts, event2Words),
                                       VARNEL_FACT(HudFacts, event4Words),
                                       VARNEL_FACT(HudFacts, event3Seen),
                                       VARNEL_FACT(HudFacts, spare1),
                                       VARNEL_FACT(HudFacts, event6Word),
                                       VARNEL_FACT(HudFacts, eventCounter),
                                       VARNEL_FACT(HudFacts, lastEventCounter),
                                       VARNEL_FACT(HudFacts, startCount),
                                       VARNEL_FACT(HudFacts, shown),
                                       VARNEL_FACT(HudFacts, spare2)},
                            0, sizeof(HudFacts)));
static_assert(sizeof(StatusEffectFacts) == 20);
static_assert(layout::tiles(std::array{VARNEL_FACT(ReflectionFacts, weight), VARNEL_FACT(ReflectionFacts, heading),
                                       VARNEL_FACT(ReflectionFacts, lateralWord),
                                       VARNEL_FACT(ReflectionFacts, turnWord), VARNEL_FACT(ReflectionFacts, mode),
                                       VARNEL_FACT(ReflectionFacts, shown), VARNEL_FACT(ReflectionFacts, spare)},
                            0, sizeof(ReflectionFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(TrailFacts, segments), VARNEL_FACT(TrailFacts, fades),
                                       VARNEL_FACT(TrailFacts, flags), VARNEL_FACT(TrailFacts, segment),
                                       VARNEL_FACT(TrailFacts, mask), VARNEL_FACT(TrailFacts, marked),
                                       VARNEL_FACT(TrailFacts, spare)},
                            0, sizeof(TrailFacts)));
// Four floats of the point, the angle, its step and two wheel angles come to 32 bytes.
static_assert(sizeof(WheelFacts) == 32);
static_assert(layout::tiles(
    std::array{
        VARNEL_FACT(CarFacts, body),          VARNEL_FACT(CarFacts, wheels),      VARNEL_FACT(CarFacts, model),
        VARNEL_FACT(CarFacts, zero),          VARNEL_FACT(CarFacts, drawn),       VARNEL_FACT(CarFacts, beside),
        VARNEL_FACT(CarFacts, defaultOne),    VARNEL_FACT(CarFacts, spare0),      VARNEL_FACT(CarFacts, besideMinX),
        VARNEL_FACT(CarFacts, besideMaxX),    VARNEL_FACT(CarFacts, jumps),       VARNEL_FACT(CarFacts, carLight),
        VARNEL_FACT(CarFacts, reflection),    VARNEL_FACT(CarFacts, tints),       VARNEL_FACT(CarFacts, trails),
        VARNEL_FACT(CarFacts, statusEffect),  VARNEL_FACT(CarFacts, otherByte),   VARNEL_FACT(CarFacts, spare1),
        VARNEL_FACT(CarFacts, otherMatrices), VARNEL_FACT(CarFacts, statusScale), VARNEL_FACT(CarFacts, bodyWord),
        VARNEL_FACT(CarFacts, frameFlag),     VARNEL_FACT(CarFacts, spare2),      VARNEL_FACT(CarFacts, pitch),
        VARNEL_FACT(CarFacts, roll),          VARNEL_FACT(CarFacts, height),      VARNEL_FACT(CarFacts, spin16)},
    0, sizeof(CarFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(ParticleFacts, x), VARNEL_FACT(ParticleFacts, y),
                                       VARNEL_FACT(ParticleFacts, z), VARNEL_FACT(ParticleFacts, one),
                                       VARNEL_FACT(ParticleFacts, size), VARNEL_FACT(ParticleFacts, colour),
                                       VARNEL_FACT(ParticleFacts, frame)},
                            0, sizeof(ParticleFacts)));
static_assert(sizeof(RingFacts) == 40);
static_assert(layout::tiles(std::array{VARNEL_FACT(BeaconFacts, w0), VARNEL_FACT(BeaconFacts, w1),
                                       VARNEL_FACT(BeaconFacts, w2), VARNEL_FACT(BeaconFacts, colour),
                                       VARNEL_FACT(BeaconFacts, w4), VARNEL_FACT(BeaconFacts, w5),
                                       VARNEL_FACT(BeaconFacts, w10), VARNEL_FACT(BeaconFacts, w11)},
                            0, sizeof(BeaconFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(ObjectFacts, slot), VARNEL_FACT(ObjectFacts, type),
                                       VARNEL_FACT(ObjectFacts, partCount), VARNEL_FACT(ObjectFacts, beaconCount),
                                       VARNEL_FACT(ObjectFacts, cuts), VARNEL_FACT(ObjectFacts, light),
                                       VARNEL_FACT(ObjectFacts, parts), VARNEL_FACT(ObjectFacts, beacons)},
                            0, sizeof(ObjectFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(SceneryStateFacts, flag), VARNEL_FACT(SceneryStateFacts, spare),
                                       VARNEL_FACT(SceneryStateFacts, lastBeaconFloat),
                                       VARNEL_FACT(SceneryStateFacts, beaconColour),
                                       VARNEL_FACT(SceneryStateFacts, poolWords)},
                            0, sizeof(SceneryStateFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(FlyoverFacts, first), VARNEL_FACT(FlyoverFacts, spare),
                                       VARNEL_FACT(FlyoverFacts, words)},
                            0, sizeof(FlyoverFacts)));
// A view contains the records checked above, so it is free of padding only while their own checks
// hold.
static_assert(layout::tiles(std::array{VARNEL_FACT(ViewFacts, camera),        VARNEL_FACT(ViewFacts, carCount),
                                       VARNEL_FACT(ViewFacts, spare0),        VARNEL_FACT(ViewFacts, cars),
                                       VARNEL_FACT(ViewFacts, blockCount),    VARNEL_FACT(ViewFacts, spare1),
                                       VARNEL_FACT(ViewFacts, blocks),        VARNEL_FACT(ViewFacts, light),
                                       VARNEL_FACT(ViewFacts, fog),           VARNEL_FACT(ViewFacts, billboardWeight),
                                       VARNEL_FACT(ViewFacts, startSignal),   VARNEL_FACT(ViewFacts, hud),
                                       VARNEL_FACT(ViewFacts, particleCount), VARNEL_FACT(ViewFacts, spare2),
                                       VARNEL_FACT(ViewFacts, particles),     VARNEL_FACT(ViewFacts, ringCount),
                                       VARNEL_FACT(ViewFacts, spare3),        VARNEL_FACT(ViewFacts, ring),
                                       VARNEL_FACT(ViewFacts, objectCount),   VARNEL_FACT(ViewFacts, spare4),
                                       VARNEL_FACT(ViewFacts, objects),       VARNEL_FACT(ViewFacts, sceneryState),
                                       VARNEL_FACT(ViewFacts, raceClock),     VARNEL_FACT(ViewFacts, flyoverState),
                                       VARNEL_FACT(ViewFacts, fadeColour),    VARNEL_FACT(ViewFacts, flashColour),
                                       VARNEL_FACT(ViewFacts, otherByte),     VARNEL_FACT(ViewFacts, spare5),
                                       VARNEL_FACT(ViewFacts, otherWords),    VARNEL_FACT(ViewFacts, raceWord),
                                       VARNEL_FACT(ViewFacts, viewIndex),     VARNEL_FACT(ViewFacts, spare6),
                                       VARNEL_FACT(ViewFacts, viewport),      VARNEL_FACT(ViewFacts, drawsScene),
                                       VARNEL_FACT(ViewFacts, mirror),        VARNEL_FACT(ViewFacts, spare7)},
                            0, sizeof(ViewFacts)));
static_assert(layout::tiles(std::array{VARNEL_FACT(FrameFacts, viewCount), VARNEL_FACT(FrameFacts, spare),
                                       VARNEL_FACT(FrameFacts, views)},
                            0, sizeof(FrameFacts)));

#undef VARNEL_FACT

} // namespace

// Compares bits, not values: +0 and -0 differ, and a NaN equals one with the same bits. Spare
// bytes count as well, so they have to hold the same value in both views.
bool operator==(const ViewFacts& a, const ViewFacts& b) { return std::memcmp(&a, &b, sizeof(ViewFacts)) == 0; }

// Both views are compared even when viewCount is 1, so an unused view 1 must be reset as well.
bool operator==(const FrameFacts& a, const FrameFacts& b) { return std::memcmp(&a, &b, sizeof(FrameFacts)) == 0; }

// Light j takes its direction from column j of `a` and its colour from row j of `b`; row 3 of `b`
// is the ambient colour. For j = 1 that is a[1], a[5], a[9] and b[4], b[5], b[6]. The spare bytes
// are not written here, so the record passed in must already have them set.
void initViewFacts(LightFacts& light, const Mat4& a, const Mat4& b) {
    light.kind = 3;
    for (std::size_t j = 0; j < 3; ++j) {
        light.lights[j].direction = {a[0 * 4 + j], a[1 * 4 + j], a[2 * 4 + j], 0.0f};
        light.lights[j].colour = {b[j * 4 + 0], b[j * 4 + 1], b[j * 4 + 2]};
    }
    light.words = {};
    light.ambient = {b[12], b[13], b[14]};
}

LightFacts initViewFacts(const Mat4& a, const Mat4& b) {
    LightFacts light;
    initViewFacts(light, a, b);
    return light;
}

void initCarFacts(CarFacts* first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) first[i] = CarFacts{};
}

void initObjectFacts(ObjectFacts* first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) first[i] = ObjectFacts{};
}

using core::Done;
using core::Outcome;

namespace {

constexpr std::size_t kStatusRecords = 16;
constexpr std::size_t kTrailRecordBytes = 27;
constexpr std::size_t kTrailViewBytes = kStatusRecords * kTrailRecordBytes;
// 16 records of 27 bytes are 432 bytes a view and 864 for both; trailFacts computes byte offsets
// from these numbers, so the table's size must match.
static_assert(sizeof(TrailFades) == 2 * kTrailViewBytes);

// A status record as its eleven words.
std::array<std::uint32_t, 11> statusWords(const StatusSlot& slot) {
    // Copying the bytes lets the record be read by word number without breaking the aliasing
    // rules.
    std::array<std::uint32_t, 11> words{};
    static_assert(sizeof(words) == sizeof(StatusSlot));
    std::memcpy(words.data(), &slot, sizeof(words));
    return words;
}

// The word with red = green = blue = the low byte of `level`, alpha 128.
std::uint32_t gray(std::uint32_t level) {
    // Only the low byte counts: level 0x40 gives 0x80404040, and 0x140 gives the same.
    const std::uint32_t x = level & 0xFFu;
    return x | (x << 8) | (x << 16) | (128u << 24);
}

std::string statusRecordText(std::size_t car, std::uint32_t record) {
    return "car " + std::to_string(car) + " names a status record (" + std::to_string(record) + ") outside the table";
}

// Twice the arctangent: the arctangent added to itself.
float doubledAtan(float x) {
    const float half = core::atanFloat(x);
    return half + half;
}

// The fog's near word: truncation toward zero, NaN giving 0 and the values
// beyond 32 bits the end of the range by their sign.
std::int32_t fogWord(float t) {
    if (std::isnan(t)) return 0;
    return core::consoleWord(t);
}

void cameraFacts(CameraFacts& facts, const ViewCamera& camera, float halfHeight, float projectionScale) {
    facts.mode = static_cast<std::uint8_t>(camera.mode);
    facts.placeCount = static_cast<std::uint32_t>(camera.placeCount);
    // A camera that is not placed still reports its mode and place count; the rest gets the
    // identity and zeros, and the divisions by the projection are not reached.
    if (camera.placed == 0) {
        facts.matrix = kIdentityMatrix;
        facts.fieldOfViewY = 0.0f;
        facts.fieldOfViewX = 0.0f;
        facts.factor = 0.0f;
        facts.viewScale = 0.0f;
        return;
    }
    const float d = camera.projection;
    // A field of view is twice the arctangent of half the picture over the projection distance.
    // Across, d = 320 gives 320 / 320 = 1 and so 90 degrees; the vertical one scales the distance
    // by projectionScale first.
    facts.fieldOfViewY = doubledAtan(halfHeight / (d * projectionScale));
    facts.fieldOfViewX = doubledAtan(320.0f / d);
    facts.factor = camera.factor;
    facts.viewScale = camera.viewScale;
    const Mat4& m = camera.viewMatrix;
    const Vec4& p = camera.position;
    // The 3x3 part is transposed, so the view matrix's columns become rows, and the position goes
    // into the last row. For a pure rotation the transpose is the inverse, which makes this the
    // camera's own frame in the world.
    facts.matrix = {m[0], m[4], m[8], 0.0f, m[1], m[5], m[9], 0.0f, m[2], m[6], m[10], 0.0f, p[0], p[1], p[2], 1.0f};
}

void fogFacts(FogFacts& fog, const FogValues& values, float d) {
    fog.near = static_cast<float>(static_cast<std::int32_t>(values.wordA));
    fog.far = static_cast<float>(static_cast<std::int32_t>(values.wordB));
    fog.red = static_cast<float>(values.keyWords[0]) / 255.0f;
    fog.green = static_cast<float>(values.keyWords[1]) / 255.0f;
    fog.blue = static_cast<float>(values.keyWords[2]) / 255.0f;
    // With near 500, far 2000 and d = 530, t is 500 and n stays 500 under the cap of 1990; the
    // limit is then 2000 - (1500 x 530) / 500 = 410.
    const float t = (d - 530.0f) + fog.near;
    std::int32_t n = fogWord(t);
    n = std::max(n, 0);
    // The far word less 10 on 32-bit words, wrapping as the console's do.
    n = std::min(n, static_cast<std::int32_t>(values.wordB - 10u));
    // n can be negative again here, because a far word below 10 makes the cap negative: far 5
    // gives n = -5 and a limit of 5. The branch also keeps n = 0 out of the division below.
    if (n <= 0) {
        fog.limit = std::max(fog.far, 0.0f);
    } else {
        const float nf = static_cast<float>(n);
        fog.limit = fog.far - ((fog.far - nf) * d) / nf;
    }
}

// The distance from the heading to c on a circle of p, as a share of w. With p = 360, w = 90 and c
// = 10, a heading of -20 becomes 340; the distance 330 is over w, so it is taken the other way
// round as 30, and the weight is 1/3.
float billboardWeight(const std::array<float, 3>& words, float heading) {
    const float p = words[0];
    const float w = words[1];
    const float c = words[2];
    // Zero and negative widths give 0 before the division. A NaN is let through and comes out as a
    // NaN weight.
    if (!(w > 0.0f) && !std::isnan(w)) return 0.0f;
    float a = heading;
    if (a < 0.0f) a = a + p;
    float y = c > a ? c - a : a - c;
    if (y > w) y = p - y;
    return y / w;
}

// The list a view's blocks come from: the draw select's own or a widened one.
struct BlockSource {
    std::uint32_t count = 0;
    // Index of the first block that gets afterSplit = 1: with a count of 5 and 3 here, blocks 3
    // and 4 are marked.
    std::uint32_t listFlag = 0;
    // Borrowed: the list must outlive the call to blockFacts, which copies it.
    const std::uint16_t* blocks = nullptr;
};

void blockFacts(ViewFacts& view, const BlockSource& list) {
    // The whole pool is reset so that entries past the count do not upset the byte-wise
    // comparison. The count itself is not checked here; callers bound it before.
    view.blocks.fill(BlockFacts{});
    view.blockCount = static_cast<std::uint16_t>(list.count);
    for (std::uint32_t j = 0; j < list.count; ++j)
        view.blocks[j] = BlockFacts{list.blocks[j], static_cast<std::uint8_t>(j >= list.listFlag ? 1 : 0), 0};
}

// The slot and the fade bytes are found by the status record, the marks by the car's index.
// `record` must be below 16 and `viewIndex` 0 or 1, which buildViewFactsOf checks before the call.
void trailFacts(TrailFacts& trails, const RaceState& state, const LightTrailBank& bank, std::size_t car,
                std::uint32_t record, std::uint32_t viewIndex) {
    const TrailSlot& slot = bank.slots[record];
    trails.segments = slot.segments;
    std::array<std::uint8_t, kTrailRecordBytes> fades{};
    // For view 1 and record 3 the copy starts at byte 432 + 81 = 513 of the table.
    std::memcpy(fades.data(),
                reinterpret_cast<const std::uint8_t*>(&state.trailTable) + viewIndex * kTrailViewBytes +
                    record * kTrailRecordBytes,
                fades.size());
    // The 27 bytes are three runs of eight and three flags, regrouped by position: k = 2 takes
    // bytes 2, 10 and 18.
    for (std::size_t k = 0; k < 8; ++k) trails.fades[k] = {fades[k], fades[8 + k], fades[16 + k]};
    trails.flags = {fades[24], fades[25], fades[26]};
    trails.segment = bank.carMarks[car].segment;
    trails.marked = bank.carMarks[car].marked;
    trails.mask = slot.mask;
}

Outcome<Done> buildViewFactsOf(ViewFacts& view, const RaceState& state, const CarDrawFrames& frames,
                               const ViewCamera& camera, const DrawSelect& select, const LightTrailBank& bank,
                               std::uint32_t viewIndex, float halfHeight, const ViewSnapshot& snapshot) {
    // viewIndex picks the half of the trail table, so a larger one would read past its end.
    if (viewIndex > 1) core::contractViolated("a view's facts are those of view 0 or view 1");
    cameraFacts(view.camera, camera, halfHeight, snapshot.projectionScale);

    if (snapshot.extraNodes != 0 && snapshot.drawData != nullptr) {
        // `widened` owns the blocks that blockFacts copies, so it has to live until that call
        // returns.
        const BlockList widened = widenBlockList(*snapshot.drawData, select, snapshot.extraNodes);
        blockFacts(view, {widened.count, widened.listFlag, widened.blocks.data()});
    } else {
        // Thrown as a fault, unlike the failures returned below; callers of the build meet both
        // kinds.
        if (select.blockCount > select.blocks.size())
            raiseSimFault("draw select 0x21D0B0", "the list holds fewer blocks than its count");
        blockFacts(view, {select.blockCount, select.listFlag, select.blocks.data()});
    }

    fogFacts(view.fog, select.fog, camera.projection);
    view.billboardWeight = billboardWeight(snapshot.billboardWeight, camera.direction[1]);
    // View 1 may start as a copy of view 0, so light, reflection and side marks are reset here and
    // in the loop before this view's own selection fills them.
    view.light = LightFacts{};

    const bool placed = select.placed != 0;
    for (std::size_t i = 0; i < view.carCount; ++i) {
        const std::uint32_t record = frames.cars[i].drawWord;
        if (record >= kStatusRecords) return Outcome<Done>::failure(statusRecordText(i, record));
        CarFacts& car = view.cars[i];
        car.carLight = LightFacts{};
        car.reflection = ReflectionFacts{};
        car.beside = 0;
        car.besideMinX = 0.0f;
        car.besideMaxX = 0.0f;
        trailFacts(car.trails, state, bank, i, record, viewIndex);

        const bool handedOver = select.handedOver[i] != 0;
        const CarLevel& level = select.level[i];
        car.zero = 0;
        // Without a placed selection all the cars are drawn; with one, a car has to be both handed
        // over and visible.
        car.drawn = !placed || (handedOver && level.visible != 0) ? 1 : 0;
        if (placed && handedOver && level.visible == 0 && level.beside != 0) {
            car.beside = 1;
            // Measured from 32768 in units of 5120: 37888 gives 1 and 32768 gives 0. The
            // arithmetic is in double and is rounded to float at the end.
            car.besideMinX = static_cast<float>((static_cast<double>(level.minX) - 32768.0) / 5120.0);
            car.besideMaxX = static_cast<float>((static_cast<double>(level.maxX) - 32768.0) / 5120.0);
        }
        if (select.lit[i] != 0) initViewFacts(car.carLight, select.light[i].direction, select.light[i].second);
        // Other cars keep the default reflection, so a mode the table lacks is refused only for a
        // car that is handed over in a placed selection.
        if (placed && handedOver) {
            const Outcome<ReflectionFacts> reflection = reflectionFacts(select.reflection[i]);
            if (!reflection.ok) return Outcome<Done>::wrap("car " + std::to_string(i), reflection);
            car.reflection = reflection.value;
        }
    }

    // Runs after the loop because it copies a light made there. A negative or too large viewCar,
    // or an unlit car, leaves the view with the default light.
    if (select.viewCar >= 0 && static_cast<std::size_t>(select.viewCar) < view.cars.size() &&
        select.lit[static_cast<std::size_t>(select.viewCar)] != 0)
        view.light = view.cars[static_cast<std::size_t>(select.viewCar)].carLight;
    return Done{};
}

} // namespace

Outcome<Done> checkDrawFrames(ViewSnapshot& snapshot, const RaceState& state, const CarDrawFrames& frames) {
    if (snapshot.lastSerial == frames.serial)
        return Outcome<Done>::failure("the cars' draw frames are those of the tick before (serial " +
                                      std::to_string(frames.serial) +
                                      "): the view side did not make them for this tick");
    // The serial is stored before the car count is checked, so frames refused for their count also
    // count as used, and a second call with them fails on the serial.
    snapshot.lastSerial = frames.serial;
    if (state.hub[hub::carCount] > kFactsCars)
        return Outcome<Done>::failure("the race's car count does not fit the pool of cars");
    return Done{};
}

Outcome<Done> fillCarFacts(ViewFacts& view, ViewSnapshot& snapshot, const RaceState& state,
                           const CarDrawFrames& frames) {
    // The count is narrowed to a byte and indexes the pool of cars below, so it is bounded here
    // too, whether or not checkDrawFrames ran.
    if (state.hub[hub::carCount] > kFactsCars)
        return Outcome<Done>::failure("the race's car count does not fit the pool of cars");
    view.carCount = static_cast<std::uint8_t>(state.hub[hub::carCount]);
    const bool haveLast = snapshot.haveLast != 0;
    for (std::size_t i = 0; i < view.carCount; ++i) {
        const CarDrawFrame& frame = frames.cars[i];
        const std::uint32_t record = frame.drawWord;
        if (record >= kStatusRecords) return Outcome<Done>::failure(statusRecordText(i, record));
        const CarRecord& carRecord = state.cars[i];
        CarMemory& memory = snapshot.carMemories[i];
        CarFacts& car = view.cars[i];

        car.body = frame.body;
        for (std::size_t k = 0; k < 4; ++k) {
            WheelFacts& wheel = car.wheels[k];
            wheel.point = frame.wheels[k];
            wheel.angle = carRecord.wheels[k].spinAngle;
            float step = 0.0f;
            if (haveLast) {
                // The step takes the short way round the circle: from 3.1 to -3.1 the difference
                // is -6.2, and adding a full turn gives about 0.083. One correction is enough
                // while both angles lie within the same turn.
                step = wheel.angle - memory.lastAngles[k];
                if (step > 3.1415927f)
                    step = step - 6.2831855f;
                else if (step < -3.1415927f)
                    step = step + 6.2831855f;
            }
            wheel.angleStep = step;
            memory.lastAngles[k] = wheel.angle;
            wheel.wheelAngles = frame.wheelAngles[k];
        }

        // The status record: word 0 the opacity, words 1 to 7 the levels,
        // word 8 the scale, byte 36 the class of its car (-1 unused).
        const StatusSlot& slot = state.statusSlots[record];
        const std::array<std::uint32_t, 11> words = statusWords(slot);
        const auto opacity = static_cast<std::int32_t>(words[0]);
        // Halving brings 255 down to 127: an opacity of 200 gives 100 and the tint 0x64FFFFFF.
        const std::uint32_t alpha = static_cast<std::uint32_t>(opacity / 2) & 0xFFu;
        // The order is that of the tints, not of the words: 1, 5, 6, 7, 2, opacity, 3. Word 4 is
        // not used.
        car.tints = {gray(words[1]), gray(words[5]), gray(words[6]),
                     gray(words[7]), gray(words[2]), 0x00FFFFFFu | (alpha << 24),
                     gray(words[3])};
        car.statusScale = std::bit_cast<float>(words[8]);
        car.bodyWord = carRecord.wheels[0].steerAngle;

        car.frameFlag = 1;
        car.pitch = frame.pitch;
        car.roll = frame.roll;
        car.height = frame.height;
        car.spin16 = frame.spin16;

        car.statusEffect = StatusEffectFacts{};
        const std::int32_t effect = slot.ceiling;
        const auto count = static_cast<std::int32_t>(words[1]);
        // Needs a positive count and a number from 0 to 17, which keeps -1 and other values out of
        // the snapshot's tables.
        if (count > 0 && effect >= 0 && effect <= 17) {
            const auto e = static_cast<std::size_t>(effect);
            car.statusEffect.a = snapshot.effectRows[e][0];
            car.statusEffect.b = snapshot.effectRows[e][1];
            car.statusEffect.c = snapshot.effectRows[e][2];
            car.statusEffect.d = snapshot.effectScales[e];
            // Capped before narrowing; 70000 would otherwise wrap to 4464 in 16 bits.
            car.statusEffect.count = static_cast<std::uint16_t>(std::min(count, 65535));
            car.statusEffect.kind = effect < 17 ? 2 : 1;
            car.statusEffect.mode = effect == 16 ? 6 : 1;
        }

        car.model = snapshot.drawnModels[i];

        const Vec4& position = carRecord.scaledPosition;
        if (haveLast) {
            const float dx = memory.lastPosition[0] - position[0];
            const float dy = memory.lastPosition[1] - position[1];
            const float dz = memory.lastPosition[2] - position[2];
            const float squared = (dy * dy + dx * dx) + dz * dz;
            // 640000 is 800 squared: a move of 500 in x and 600 in z gives 610000 and is no jump,
            // 500 and 700 gives 740000 and is one. The counter keeps running in the snapshot, so a
            // jump shows as a change of the count.
            if (squared > 640000.0f) memory.jumps += 1;
        }
        memory.lastPosition = position;
        car.jumps = memory.jumps;
    }
    return Done{};
}

// Public entry to the file-local buildViewFactsOf. It does not set the car count or the bodies, so
// fillCarFacts, or a copy of a filled view, has to come first.
Outcome<Done> buildViewFacts(ViewFacts& view, const RaceState& state, const CarDrawFrames& frames,
                             const ViewCamera& camera, const DrawSelect& select, const LightTrailBank& trails,
                             std::uint32_t viewIndex, float halfHeight, const ViewSnapshot& snapshot) {
    return buildViewFactsOf(view, state, frames, camera, select, trails, viewIndex, halfHeight, snapshot);
}

BlockList widenBlockList(const DrawData& drawData, const DrawSelect& select, std::uint32_t extraNodes) {
    BlockList result;
    if (select.blockCount > select.blocks.size())
        raiseSimFault("draw select 0x21D0B0", "the list holds fewer blocks than its count");
    // The selection's own blocks come first and in their order, so listFlag still points at the
    // same block; added ones go behind.
    result.count = select.blockCount;
    result.listFlag = select.listFlag;
    std::copy_n(select.blocks.begin(), select.blockCount, result.blocks.begin());

    // A node has eight lists, one for a sector, so sector s of node n is at n x 8 + s.
    const std::int64_t nodes = static_cast<std::int64_t>(drawData.visibility.size() / 8);
    // Without nodes the remainders below would divide by zero, and a sector outside 0 to 7 would
    // read another node's list; in these cases the list goes back unwidened.
    if (extraNodes == 0 || nodes == 0 || select.placed == 0 || select.visSector < 0 || select.visSector > 7)
        return result;

    // One bit for each 16-bit block number, so a block already listed is not added again, even if
    // extraNodes is large enough to reach a node twice.
    std::bitset<65536> marked;
    for (std::uint32_t j = 0; j < result.count; ++j) marked.set(result.blocks[j]);
    for (std::int64_t a = 1; a <= static_cast<std::int64_t>(extraNodes); ++a) {
        // Nearest neighbours first, +1 before -1, so when the pool fills up it is the farther
        // nodes that go short.
        for (const std::int64_t s : {std::int64_t{1}, std::int64_t{-1}}) {
            // The second remainder handles negatives: with 10 nodes and group 0, a step of -1
            // gives -1 and then 9.
            const std::int64_t node = ((a * s + select.visGroup) % nodes + nodes) % nodes;
            const VisibilityList& list = drawData.visibility[static_cast<std::size_t>(node * 8 + select.visSector)];
            std::uint32_t count = 0;
            if (select.visKind == 1)
                count = list.bytes[0];
            else if (select.visKind == 2 || select.visKind == 3)
                count = list.bytes[1];
            else
                count = list.word;
            count = std::min<std::uint32_t>(count, 256);
            if (list.blocks.size() < count)
                raiseSimFault("draw select 0x21D0B0", "the list holds fewer blocks than its count");
            // Blocks that no longer fit kFactsBlocks are left out without a failure.
            for (std::uint32_t j = 0; j < count && result.count < kFactsBlocks; ++j) {
                const std::uint16_t block = list.blocks[j];
                if (marked.test(block)) continue;
                marked.set(block);
                result.blocks[result.count++] = block;
            }
        }
    }
    return result;
}

Outcome<ReflectionFacts> reflectionFacts(const CarReflection& reflection) {
    ReflectionFacts facts;
    switch (reflection.mode) {
        case 0:
        case 1:
        case 2:
            facts.mode = static_cast<std::uint8_t>(reflection.mode);
            break;
        case 3:
            // The one mode that is renumbered; 0 to 2 pass as they are.
            facts.mode = 5;
            break;
        default:
            return Outcome<ReflectionFacts>::failure("a car's reflection mode " + std::to_string(reflection.mode) +
                                                     " is not one of the table's (0 to 3)");
    }
    facts.weight = reflection.weight;
    facts.heading = reflection.heading;
    facts.lateralWord = reflection.lateralWord;
    facts.turnWord = reflection.turnWord;
    facts.shown = reflection.shown;
    return facts;
}

void fadeAndFlash(ViewFacts& view, const Events& events, const RaceView& raceView, const RaceState& state) {
    // Without a lead-in event the colours come from the view record, group 0 for the fade and
    // group 1 for the flash.
    if (events.leadIn.empty()) {
        const FadeGroup& fade = raceView.screenFade[0];
        const FadeGroup& flash = raceView.screenFade[1];
        view.fadeColour = {fade.colour[0], fade.colour[1], fade.colour[2], static_cast<std::uint8_t>(fade.level)};
        view.flashColour = {flash.colour[0], flash.colour[1], flash.colour[2], static_cast<std::uint8_t>(flash.level)};
        return;
    }
    // If the tick has several lead-in events, the last one decides.
    const LeadInEvent& step = events.leadIn.back();
    const auto age = static_cast<std::uint32_t>(step.value);
    // Black that clears over 30 ticks: age 0 gives 127, 15 gives 63, 29 gives 4 and 30 gives 0. A
    // negative value becomes huge as unsigned and also gives 0.
    const std::int32_t alpha = age <= 29 ? (30 - static_cast<std::int32_t>(age)) * 127 / 30 : 0;
    view.fadeColour = {0, 0, 0, static_cast<std::uint8_t>(alpha)};
    view.flashColour = {0, 0, 0, 0};
    if (step.kind == 2) {
        // White in proportion to the counter less 1: m = 60 gives 64 and m = 120 gives 128. At 0
        // or below the flash stays clear.
        const std::int32_t m = state.flyoverTickCounter - 1;
        if (m > 0)
            view.flashColour = {255, 255, 255, static_cast<std::uint8_t>(static_cast<std::int64_t>(m) * 128 / 120)};
    } else if (step.kind == 3) {
        // Comes to 128, the same as m = 120 in the case above.
        view.flashColour = {255, 255, 255, static_cast<std::uint8_t>(120 * 128 / 120)};
    }
}

Outcome<Done> splitViews(FrameFacts& frame, const RaceState& state, const RaceView& raceView,
                         const ViewSnapshot& snapshot) {
    ViewFacts& first = frame.views[0];
    ViewFacts& second = frame.views[1];
    frame.viewCount = 2;
    // Cars, effects and objects carry over by this copy, so view 0 must be filled before the call.
    // What depends on the camera is then rebuilt for each view.
    second = first;
    first.viewport = {0.0f, 0.0f, 1.0f, 0.5f};
    second.viewIndex = 1;
    second.viewport = {0.0f, 0.5f, 1.0f, 0.5f};
    second.drawsScene = 0;
    const CarDrawFrames& frames = raceView.carDrawFrames;
    // View 0 is built a second time because its half height changes from the whole picture to the
    // split one.
    Outcome<Done> built = buildViewFacts(first, state, frames, raceView.first.camera, raceView.first.select,
                                         raceView.first.trails, 0, kSplitHalfHeight, snapshot);
    if (!built.ok) return built;
    return buildViewFacts(second, state, frames, raceView.second.camera, raceView.second.select, raceView.second.trails,
                          1, kSplitHalfHeight, snapshot);
}

// The conditions must hold together: among them a tick that is not replayed, one player, a phase
// other than 0 and the first camera in mode 0. Otherwise buildDrawFrames adds no mirror view.
bool showsRearMirror(const RaceState& state, const RaceView& raceView, bool replaying) {
    return !replaying && raceView.rearMirror != 0 && state.hub[hub::modeWord] != 6 &&
           state.hub[hub::playerCount] == 1 && state.hub[hub::phase] != 0 && state.hub[hub::playbackFlag] == 0 &&
           raceView.first.camera.mode == 0;
}

Outcome<Done> rearMirrorView(FrameFacts& frame, const RaceState& state, const RaceView& raceView,
                             const ViewSnapshot& snapshot) {
    // Static, so the empty bank is built once and passed by reference on each call.
    static const LightTrailBank kNoTrails{};
    ViewFacts& mirror = frame.views[1];
    frame.viewCount = 2;
    // The copy brings along the viewIndex, drawsScene and HUD of view 0, which is why they are set
    // again below.
    mirror = frame.views[0];
    mirror.viewIndex = 1;
    // 200, 38, 240 and 60 pixels of a 640 by 448 picture.
    mirror.viewport = {std::bit_cast<float>(0x3EA00000u), std::bit_cast<float>(0x3DADB6DBu),
                       std::bit_cast<float>(0x3EC00000u), std::bit_cast<float>(0x3E092492u)};
    mirror.drawsScene = 0;
    mirror.mirror = 1;
    mirror.hud.shown = 0;
    const ViewCamera& camera = raceView.second.camera;
    // The index passed is 0, not 1: it picks the first half of the trail table for the fades,
    // while slots and marks come from the empty bank.
    Outcome<Done> built = buildViewFacts(mirror, state, raceView.carDrawFrames, camera, raceView.second.select,
                                         kNoTrails, 0, kMirrorHalfHeight, snapshot);
    if (!built.ok) return built;
    const float d = camera.projection;
    // buildViewFacts has set the fields of view for a half width of 320; the mirror is 240 pixels
    // wide, so they are replaced using 120 and the mirror's own scales. With d = 150, 120 / (150 x
    // 0.8) = 1 gives 90 degrees across.
    mirror.camera.fieldOfViewY = doubledAtan(kMirrorHalfHeight / (d * 0.368f));
    mirror.camera.fieldOfViewX = doubledAtan(120.0f / (d * 0.8f));
    return Done{};
}

std::uint32_t twoPlayerViewports(std::int32_t mode, std::int32_t width, std::int32_t height,
                                 std::array<render::PixelRect, 2>& rects) {
    // With another mode the rectangles are left untouched, so callers go by the returned count.
    if (mode != 6) return 0;
    // A negative size is no picture at all.
    const auto w = static_cast<std::uint32_t>(std::max(width, 0));
    const auto h = static_cast<std::uint32_t>(std::max(height, 0));
    // The same fractions as the viewports in splitViews, so the pixel rectangles and the views'
    // facts must be changed together.
    rects[0] = render::viewportPixels(0.0f, 0.0f, 1.0f, 0.5f, w, h);
    rects[1] = render::viewportPixels(0.0f, 0.5f, 1.0f, 0.5f, w, h);
    return 2;
}

// Packs a, b and c from the low byte up: 1, 2 and 3 give 1 + 512 + 196608 = 0x030201.
std::array<std::uint32_t, 7> packSevenWords(const std::array<TintTriple, 7>& triples) {
    std::array<std::uint32_t, 7> words{};
    for (std::size_t k = 0; k < 7; ++k)
        words[k] = static_cast<std::uint32_t>(triples[k].a) + static_cast<std::uint32_t>(triples[k].b) * 256u +
                   static_cast<std::uint32_t>(triples[k].c) * 65536u;
    return words;
}

} // namespace varnel::sim
