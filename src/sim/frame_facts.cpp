/*
 * Holds the frame-fact records to exact byte layouts at compile time and supplies the small
 * helpers that compare, fill and reset them. The layout checks carry the equality operators: those
 * compare raw memory, which means something only while no record has padding. The helpers after
 * them turn race data into the records' form, namely lights from two matrices, a reflection with
 * its mode renumbered, two viewports for a split picture and triples packed into words. They share
 * no state, and only the reflection conversion can report a failure.
 */
#include "sim/frame_facts.hpp"

#include "core/maths.hpp"
#include "core/text.hpp"
#include "sim/car_draw_frames.hpp"
#include "sim/events/events.hpp"
#include "sim/reflection_lookups.hpp"
#include "sim/sim_fault.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace varnel::sim {

namespace {

// Gives a field's offset and size as one span, both worked out by the compiler, so the checks cost
// nothing at run time. The macro is undefined again after the last check.
#define VARNEL_FACT(type, field)                                                                                       \
    layout::FieldSpan { offsetof(type, field), sizeof(type::field) }

// Every record of the frame facts tiles its size with its fields: no byte
// is left to the compiler, so byte-wise comparison and hashing are sound.
static_assert(layout::tiles(std::array{VARNEL_FACT(DirectionalLightFacts, direction),
                                       VARNEL_FACT(DirectionalLightFacts, colour)},
                            0, sizeof(DirectionalLightFacts)));
// Spare members are listed like any other field. Padding put in by the compiler has no dependable
// value, so two records with equal fields could differ in it; a named member is copied and
// initialised with the rest. Whoever adds a field must add it to the list as well and adjust the
// spare bytes until the spans fill the size again.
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
// Held to its total size, without a list of fields, so a change that makes the record larger or
// smaller stops the build here.
static_assert(sizeof(FogFacts) == 24);
static_assert(layout::tiles(std::array{VARNEL_FACT(StartSignalFacts, fadeIn), VARNEL_FACT(StartSignalFacts, fadeOut),
                                       VARNEL_FACT(StartSignalFacts, blink), VARNEL_FACT(StartSignalFacts, sign),
                                       VARNEL_FACT(StartSignalFacts, message), VARNEL_FACT(StartSignalFacts, reverse),
                                       VARNEL_FACT(StartSignalFacts, spare), VARNEL_FACT(StartSignalFacts, signalPhase),
                                       VARNEL_FACT(StartSignalFacts, signalCar)},
                            0, sizeof(StartSignalFacts)));
// The mapMarker function value-initialises a whole marker before it sets the fields, so the spare
// bytes get the same value each time and do not disturb a comparison.
static_assert(layout::tiles(std::array{VARNEL_FACT(MapMarker, present), VARNEL_FACT(MapMarker, spare),
                                       VARNEL_FACT(MapMarker, x), VARNEL_FACT(MapMarker, z), VARNEL_FACT(MapMarker, t1),
                                       VARNEL_FACT(MapMarker, t2), VARNEL_FACT(MapMarker, t3),
                                       VARNEL_FACT(MapMarker, t4)},
                            0, sizeof(MapMarker)));
// This record is both the state kept from tick to tick and the copy handed to the view. A field
// that serves only the carrying, such as eventCounter, therefore also takes part when two views
// are compared.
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
// The spare bytes matter here because reflectionFacts sets the other fields one by one and leaves
// these to the record's own initialisation.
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
static_assert(sizeof(WheelFacts) == 32);
// A nested record such as carLight or reflection counts as one span. Padding inside it would go
// unnoticed here, which is why those types have checks of their own.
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
// An entry is reset as a whole before buildObjectFacts fills it, so parts and beacons beyond their
// counts hold defaults and not the remains of an earlier object.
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
// This is the record the first equality operator compares in one go, so it relies on the checks of
// the types nested in it as well as on its own. A new nested type needs its own check too, or the
// comparison could read padding.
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

// Compares bits, not values: 0.0 and -0.0 differ, while two NaNs with the same bits are equal.
// Array entries beyond their counts take part too, so leftovers in an unused entry make two views
// unequal even if they would be drawn alike.
bool operator==(const ViewFacts& a, const ViewFacts& b) { return std::memcmp(&a, &b, sizeof(ViewFacts)) == 0; }

// Takes in the whole views array whatever viewCount says, so an unused view must hold the same
// bytes on both sides for the frames to be equal.
bool operator==(const FrameFacts& a, const FrameFacts& b) { return std::memcmp(&a, &b, sizeof(FrameFacts)) == 0; }

// Fills three directional lights and the ambient colour from two matrices. It writes into an
// existing record and does not touch the spare bytes, so those keep whatever the caller's record
// held.
void initViewFacts(LightFacts& light, const Mat4& a, const Mat4& b) {
    light.kind = 3;
    for (std::size_t j = 0; j < 3; ++j) {
        // The two matrices are read in different directions: the light's direction is gathered
        // across the rows of a, its colour runs along one row of b. Light 1 takes a[1], a[5], a[9]
        // and b[4], b[5], b[6]. Swapping the index order would still compile but would mix the
        // three lights' directions.
        light.lights[j].direction = {a[0 * 4 + j], a[1 * 4 + j], a[2 * 4 + j], 0.0f};
        light.lights[j].colour = {b[j * 4 + 0], b[j * 4 + 1], b[j * 4 + 2]};
    }
    light.words = {};
    // The ambient colour comes from the last row of b, after the three light colours. The fourth
    // element of each row of b is not read, nor is the last row of a.
    light.ambient = {b[12], b[13], b[14]};
}

// Starts from a new record, so the bytes that the filling overload leaves alone come from
// LightFacts itself and not from an earlier use.
LightFacts initViewFacts(const Mat4& a, const Mat4& b) {
    LightFacts light;
    initViewFacts(light, a, b);
    return light;
}

// Assigns over existing elements and does not construct them, so first must point to at least
// count live records. A count of 0 touches nothing.
void initCarFacts(CarFacts* first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) first[i] = CarFacts{};
}

// Follows the same rule as initCarFacts: the records must already exist. It resets a whole run of
// entries, whereas buildObjectFacts resets only those it lists.
void initObjectFacts(ObjectFacts* first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) first[i] = ObjectFacts{};
}

} // namespace varnel::sim

namespace varnel::sim {

using core::Done;
using core::Outcome;

namespace {

constexpr std::size_t kStatusRecords = 16;
constexpr std::size_t kTrailRecordBytes = 27;
constexpr std::size_t kTrailViewBytes = kStatusRecords * kTrailRecordBytes;
// Ties the constants to the real type: 16 records of 27 bytes make 432, and two such blocks make
// 864 bytes. If TrailFades changes size, the build stops here and the constants have to be brought
// back in line.
static_assert(sizeof(TrailFades) == 2 * kTrailViewBytes);

} // namespace

// Settles the mode before anything else is copied, so an unknown mode leaves with a failure and no
// half-filled record reaches the caller. The remaining fields are passed on unchanged.
Outcome<ReflectionFacts> reflectionFacts(const CarReflection& reflection) {
    ReflectionFacts facts;
    switch (reflection.mode) {
        case 0:
        case 1:
        case 2:
            facts.mode = static_cast<std::uint8_t>(reflection.mode);
            break;
        // Modes 0 to 2 keep their number and only 3 is renumbered, so code reading the facts must
        // expect 0, 1, 2 or 5 and never 3.
        case 3:
            facts.mode = 5;
            break;
        default:
            // Refusing the value matters because the facts keep the mode in a byte: the cast alone
            // would turn 256 into 0, which is a valid mode. The text names the value that was met.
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

// Returns how many rectangles were written, and the caller should read only that many. For any
// mode but 6 the result is 0 and rects keeps its earlier contents.
std::uint32_t twoPlayerViewports(std::int32_t mode, std::int32_t width, std::int32_t height,
                                 std::array<render::PixelRect, 2>& rects) {
    if (mode != 6) return 0;
    // A negative size is no picture at all.
    const auto w = static_cast<std::uint32_t>(std::max(width, 0));
    // The clamp has to come before the cast: -1 cast directly would become 4294967295.
    const auto h = static_cast<std::uint32_t>(std::max(height, 0));
    // Both rectangles span the full width and half the height; the first starts at 0 and the
    // second at one half. Rounding of an odd height is left to viewportPixels.
    rects[0] = render::viewportPixels(0.0f, 0.0f, 1.0f, 0.5f, w, h);
    rects[1] = render::viewportPixels(0.0f, 0.5f, 1.0f, 0.5f, w, h);
    return 2;
}

// Packs each triple with a in the lowest byte, b in the next and c in the third, leaving the top
// byte 0. The triple 1, 2, 3 gives 1 + 512 + 196608 = 197121, or 0x030201. The parts are added,
// not masked, so this layout holds for members from 0 to 255.
std::array<std::uint32_t, 7> packSevenWords(const std::array<TintTriple, 7>& triples) {
    std::array<std::uint32_t, 7> words{};
    for (std::size_t k = 0; k < 7; ++k)
        words[k] = static_cast<std::uint32_t>(triples[k].a) + static_cast<std::uint32_t>(triples[k].b) * 256u +
                   static_cast<std::uint32_t>(triples[k].c) * 65536u;
    return words;
}

} // namespace varnel::sim
