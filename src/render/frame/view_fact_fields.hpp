#pragma once
// The view facts as frame building reads them. The facts record keeps the
// simulation's own names for its fields; frame building reads the same
// fields, position by position and width by width, under the meanings the
// renderer gives them. Every reading of that kind goes through here:
//   camera: matrix, the vertical and horizontal angles, factor and viewScale
//     (near and far), mode (the camera byte), placeCount (the camera serial);
//   a light (kind = count): three lights, then the fourth one's seven words
//     (direction, then colour), the ambient colour;
//   startSignal: piece levels (fadeIn, fadeOut, blink), piece variants
//     (sign, message), the variant set (reverse), the animation choice
//     (signalPhase, signalCar); raceClock: the blink tick;
//   particles: the smoke; ring: the spark emitters; sceneryState: the view
//     glow;
//   a car: zero = level, beside = drawnWide, defaultOne = wheelFaces,
//     besideMinX/MaxX = the extent, jumps = serial, reflection = the four
//     environment words, the mode and the flag; tints = the seven tint words;
//     trails: segments = the ring, fades = the strengths, flags = the lamps
//     switched off, segment = the head, mask = the valid entries, marked =
//     on; statusEffect: a, b, c = the lamp offset, d = its reach, count =
//     the lamp level, kind = the lamp count, mode = the lamp divisor;
//     otherByte/otherMatrices = the part matrices; statusScale, bodyWord =
//     the pivot angles; frameFlag, pitch, roll, height, spin16 = the posed
//     shadow (pose, the two tilts, height, scale);
//   a wheel: point = position, angle = spin, angleStep = turn per tick,
//     wheelAngles = steer and tilt;
//   an object: slot = id, cuts = serial, beacons = the glows.

#include "sim/facts/frame_facts.hpp"

#include <array>
#include <bit>
#include <cstdint>

namespace varnel::render::facts {

using Matrix16 = std::array<float, 16>;
using Float3 = std::array<float, 3>;

// ---- The camera ------------------------------------------------------------
inline const Matrix16& cameraMatrix(const sim::ViewFacts& v) { return v.camera.matrix; }
inline float verticalAngle(const sim::ViewFacts& v) { return v.camera.fieldOfViewY; }
inline float horizontalAngle(const sim::ViewFacts& v) { return v.camera.fieldOfViewX; }
inline float nearPlane(const sim::ViewFacts& v) { return v.camera.factor; }
inline float farPlane(const sim::ViewFacts& v) { return v.camera.viewScale; }
inline std::uint32_t cameraSerial(const sim::ViewFacts& v) { return v.camera.placeCount; }
// Rows 0 to 2 of the camera matrix (right, up, forward) and row 3 (position).
inline Float3 cameraAxis(const sim::ViewFacts& v, int row) {
    const Matrix16& m = v.camera.matrix;
    return {m[4 * row], m[4 * row + 1], m[4 * row + 2]};
}

// ---- Lights ----------------------------------------------------------------
struct LightOf {
    std::array<float, 4> direction{};
    Float3 colour{};
};
inline std::uint32_t lightCount(const sim::LightFacts& l) { return l.kind; }
// Light i of 0 to 3; the fourth lies in the record's seven words.
inline LightOf lightOf(const sim::LightFacts& l, std::uint32_t i) {
    if (i < 3) return {l.lights[i].direction, l.lights[i].colour};
    LightOf out;
    for (int k = 0; k < 4; ++k) out.direction[k] = std::bit_cast<float>(l.words[k]);
    for (int k = 0; k < 3; ++k) out.colour[k] = std::bit_cast<float>(l.words[4 + k]);
    return out;
}

// ---- Switchable pieces and animated pictures ---------------------------------
inline std::array<std::int32_t, 3> pieceLevels(const sim::ViewFacts& v) {
    return {v.startSignal.fadeIn, v.startSignal.fadeOut, v.startSignal.blink};
}
inline std::array<std::int32_t, 2> pieceVariants(const sim::ViewFacts& v) {
    return {v.startSignal.sign, v.startSignal.message};
}
inline std::uint8_t pieceVariantSet(const sim::ViewFacts& v) { return v.startSignal.reverse; }
inline std::uint32_t smallChain(const sim::ViewFacts& v) { return v.startSignal.signalPhase; }
inline std::uint32_t bigChain(const sim::ViewFacts& v) { return v.startSignal.signalCar; }
inline std::uint32_t blinkTick(const sim::ViewFacts& v) { return v.raceClock; }

// ---- Smoke -----------------------------------------------------------------
// The particle's two pairs of texture offsets, in 1/512ths (u0, v0, u1, v1).
inline std::array<std::int16_t, 4> smokeOffsets(const sim::ParticleFacts& p) {
    std::array<std::int16_t, 4> out{};
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>((p.frame >> (16 * k)) & 0xFFFFu));
    return out;
}

// ---- Spark emitters ----------------------------------------------------------
struct SparkEmitter {
    std::uint32_t age = 0;
    std::array<float, 4> position{};
    std::array<float, 4> velocity{};
    std::uint32_t seed = 0;
};
SparkEmitter sparkEmitterOf(const sim::RingFacts& ring);

// ---- The view glow -----------------------------------------------------------
struct ViewGlow {
    std::uint8_t on = 0;
    float threshold = 0.0f;
    std::uint8_t red = 0, green = 0, blue = 0, glowAlpha = 0;
    Matrix16 matrix{};
};
ViewGlow viewGlowOf(const sim::ViewFacts& v);

// ---- A car -----------------------------------------------------------------
inline const Matrix16& world(const sim::CarFacts& c) { return c.body; }
inline std::uint8_t level(const sim::CarFacts& c) { return c.zero; }
inline std::uint8_t drawnWide(const sim::CarFacts& c) { return c.beside; }
inline std::uint8_t wheelFaces(const sim::CarFacts& c) { return c.defaultOne; }
inline float extentLeft(const sim::CarFacts& c) { return c.besideMinX; }
inline float extentRight(const sim::CarFacts& c) { return c.besideMaxX; }
inline std::int32_t serial(const sim::CarFacts& c) { return static_cast<std::int32_t>(c.jumps); }
inline const sim::LightFacts& lights(const sim::CarFacts& c) { return c.carLight; }
inline std::array<std::int32_t, 4> environmentWords(const sim::CarFacts& c) {
    return {c.reflection.weight, std::bit_cast<std::int32_t>(c.reflection.heading), c.reflection.lateralWord,
            c.reflection.turnWord};
}
inline std::uint8_t reflectionMode(const sim::CarFacts& c) { return c.reflection.mode; }
inline std::uint8_t reflectionFlag(const sim::CarFacts& c) { return c.reflection.shown; }
// The 28 shading bytes: seven RGBA rows, red in the low byte.
inline std::uint8_t shadingByte(const sim::CarFacts& c, std::uint32_t i) {
    return static_cast<std::uint8_t>(c.tints[i / 4] >> (8 * (i % 4)));
}
inline const Matrix16& trailRing(const sim::CarFacts& c, std::uint32_t b) { return c.trails.segments[b]; }
inline std::uint8_t trailStrength(const sim::CarFacts& c, std::uint32_t b, std::uint32_t lamp) {
    return c.trails.fades[b][lamp];
}
inline std::uint8_t lampOff(const sim::CarFacts& c, std::uint32_t lamp) { return c.trails.flags[lamp]; }
inline std::uint8_t trailHead(const sim::CarFacts& c) { return c.trails.segment; }
inline std::uint8_t trailValid(const sim::CarFacts& c) { return c.trails.mask; }
inline std::uint8_t trailsOn(const sim::CarFacts& c) { return c.trails.marked; }
inline Float3 lampOffset(const sim::CarFacts& c) { return {c.statusEffect.a, c.statusEffect.b, c.statusEffect.c}; }
inline float lampReach(const sim::CarFacts& c) { return c.statusEffect.d; }
inline std::uint16_t lampLevel(const sim::CarFacts& c) { return c.statusEffect.count; }
inline std::uint8_t lampCount(const sim::CarFacts& c) { return c.statusEffect.kind; }
inline std::uint8_t lampDivisor(const sim::CarFacts& c) { return c.statusEffect.mode; }
inline std::uint8_t partMatricesGiven(const sim::CarFacts& c) { return c.otherByte; }
inline const Matrix16& partMatrixGiven(const sim::CarFacts& c, std::uint32_t i) { return c.otherMatrices[i]; }
inline std::array<float, 2> pivotAngles(const sim::CarFacts& c) { return {c.statusScale, c.bodyWord}; }
inline std::uint8_t shadowPose(const sim::CarFacts& c) { return c.frameFlag; }
inline std::array<float, 2> shadowTilt(const sim::CarFacts& c) { return {c.pitch, c.roll}; }
inline float shadowHeight(const sim::CarFacts& c) { return c.height; }
inline float shadowScale(const sim::CarFacts& c) { return c.spin16; }
// Drawn, or drawn wide with its extent meeting [-wideFactor, wideFactor].
inline bool carShown(const sim::CarFacts& c, float wideFactor) {
    return c.drawn != 0 || (c.beside != 0 && c.besideMaxX >= -wideFactor && c.besideMinX <= wideFactor);
}

// ---- A wheel -----------------------------------------------------------------
inline Float3 wheelPosition(const sim::WheelFacts& w) { return {w.point[0], w.point[1], w.point[2]}; }
inline float wheelSpin(const sim::WheelFacts& w) { return w.angle; }
inline float wheelSteer(const sim::WheelFacts& w) { return w.wheelAngles[0]; }
inline float wheelTilt(const sim::WheelFacts& w) { return w.wheelAngles[1]; }

// ---- A scenery object --------------------------------------------------------
inline std::uint8_t objectId(const sim::ObjectFacts& o) { return o.slot; }
inline std::int32_t objectSerial(const sim::ObjectFacts& o) { return static_cast<std::int32_t>(o.cuts); }
inline std::uint8_t glowCount(const sim::ObjectFacts& o) { return o.beaconCount; }
struct ObjectGlow {
    Float3 position{};
    std::uint8_t red = 0, green = 0, blue = 0, directional = 0;
    std::uint16_t ringLevel = 0;
    std::uint16_t burstLevel = 0;
    float minScale = 0.0f;
    float scaleFactor = 0.0f;
};
ObjectGlow objectGlowOf(const sim::BeaconFacts& b);

} // namespace varnel::render::facts
