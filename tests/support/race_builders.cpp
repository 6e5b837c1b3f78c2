#include "support/race_builders.hpp"

#include "audio/sound_constants.hpp"
#include "load/class_table.hpp"
#include "load/rules_row.hpp"
#include "support/byte_writer.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/disc_course.hpp"
#include "support/mips_words.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace varnel::test::race {

namespace {

constexpr float kRadiusPerNode = 0.5f;
constexpr std::int32_t kLengthWord = 256;
// The angle between a car's yaw and the direction it drives in.
constexpr float kDriverHeadingOffset = 1.5707964f;
constexpr float kRoadHalfWidth = 8.0f; // the cross points' reach either side of a node
constexpr float kLineRoom = 7.0f;      // a driving line's room either side, of the 8 to the road's edges

struct Point {
    float x, z;
};

Point ringPoint(std::uint32_t i, std::uint32_t n) {
    const double angle = 2.0 * std::numbers::pi * i / n;
    const double radius = static_cast<double>(kRadiusPerNode) * n;
    return {static_cast<float>(radius * std::cos(angle)), static_cast<float>(radius * std::sin(angle))};
}

} // namespace

std::array<Bytes, 8> ringCourseSections(std::uint32_t n, std::uint32_t group, bool rightWall, bool drivingLines) {
    std::array<Bytes, 8> s = course::coursePackSections(n, group);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Point p = ringPoint(i, n);
        const std::size_t node = 16 + 64 * std::size_t{i};
        setF32(s[0], node, p.x);
        setF32(s[0], node + 4, 0.0f);
        setF32(s[0], node + 8, p.z);
        setF32(s[0], node + 12, 1.0f);
        // Cross points 8 units either side, in sixteenths: group 0 outward, group 5 inward.
        const double angle = 2.0 * std::numbers::pi * i / n;
        const auto ox = static_cast<std::int16_t>(std::lround(128.0 * std::cos(angle)));
        const auto oz = static_cast<std::int16_t>(std::lround(128.0 * std::sin(angle)));
        for (int k = 0; k < 24; ++k) set16(s[0], node + 16 + 2 * k, 0);
        set16(s[0], node + 16, static_cast<std::uint16_t>(ox));
        set16(s[0], node + 16 + 4, static_cast<std::uint16_t>(oz));
        set16(s[0], node + 16 + 40, static_cast<std::uint16_t>(-ox));
        set16(s[0], node + 16 + 44, static_cast<std::uint16_t>(-oz));
        if (rightWall) set16(s[0], node + 16 + 46, 0x8000);
        if (drivingLines) {
            // Cross points 1 to 4 evenly between the edges, so that no strip
            // across the road is empty.
            for (int k = 1; k < 5; ++k) {
                const double reach = 1.0 - 2.0 * k / 5.0;
                set16(s[0], node + 16 + 8 * static_cast<std::size_t>(k),
                      static_cast<std::uint16_t>(std::lround(reach * 128.0 * std::cos(angle))));
                set16(s[0], node + 16 + 8 * static_cast<std::size_t>(k) + 4,
                      static_cast<std::uint16_t>(std::lround(reach * 128.0 * std::sin(angle))));
            }
        }
        const Point next = ringPoint((i + 1) % n, n);
        const std::size_t segment = 16 + 64 * std::size_t{n} + 40 * std::size_t{i};
        set32(s[0], segment, static_cast<std::uint32_t>(kLengthWord));
        const float length = std::hypot(next.x - p.x, next.z - p.z);
        setF32(s[0], segment + 28, length);
        // The node's heading: the segment's direction as atan2 of its z and
        // x, towards the next node, so against the race's way round; a car
        // whose travel and yaw lie within a quarter turn of it faces the
        // wrong way.
        const auto direction = static_cast<float>(std::atan2(next.z - p.z, next.x - p.x));
        setF32(s[0], segment + 4, direction);
        if (!drivingLines) continue;
        // The drivers' room and direction: walls 7 either side, the segment's
        // direction.
        // The road's half widths left and right, out to the cross points.
        setF32(s[0], segment + 8, kRoadHalfWidth);
        setF32(s[0], segment + 12, kRoadHalfWidth);
        setF32(s[0], segment + 16, kLineRoom);
        setF32(s[0], segment + 20, kLineRoom);
        setF32(s[0], segment + 24, direction);
        for (std::size_t table = 0; table < 2; ++table) {
            const std::size_t lane = 16 + 32 * (table * n + i);
            for (std::size_t k = 0; k < 3; ++k) set16(s[2], lane + 2 * k, 0);
            const std::array<float, 6> values{direction, length, 0.0f, 0.0f, kLineRoom, kLineRoom};
            for (std::size_t k = 0; k < values.size(); ++k) setF32(s[2], lane + 8 + 4 * k, values[k]);
        }
    }
    for (std::uint32_t line = 0; line < 2; ++line) {
        const std::size_t at = 368 * std::size_t{line};
        const std::uint32_t first = line == 0 ? 0 : n - 1;
        // The grid lies behind the start line: the race runs towards lower
        // node numbers (line 0), so the slots step up from it; a reversed
        // race (line 1) runs the other way.
        const std::int32_t step = line == 0 ? 1 : -1;
        set32(s[1], at, first);
        set32(s[1], at + 4, n / 3);
        set32(s[1], at + 8, 2 * n / 3);
        set32(s[1], at + 12, 0);
        for (std::uint32_t g = 0; g < 18; ++g) set16(s[1], at + 32 + 2 * g, static_cast<std::uint16_t>(step));
        for (std::uint32_t g = 0; g < 18; ++g) {
            const auto node = static_cast<std::uint32_t>((std::int64_t{first} + step * std::int64_t{g} + n * 18) % n);
            const Point p = ringPoint(node, n);
            const float side = g % 2 == 0 ? 1.5f : -1.5f;
            const double angle = 2.0 * std::numbers::pi * node / n;
            const std::size_t slot = at + 80 + 16 * std::size_t{g};
            setF32(s[1], slot, p.x + side * static_cast<float>(std::cos(angle)));
            set32(s[1], slot + 4, 0);
            setF32(s[1], slot + 8, p.z + side * static_cast<float>(std::sin(angle)));
            // The grid's heading: a quarter turn on from the node's angle, so
            // that a car's yaw faces the race's way round (towards lower
            // node numbers).
            const double heading = angle + std::numbers::pi / 2.0;
            setF32(s[1], slot + 12,
                   static_cast<float>(heading > std::numbers::pi ? heading - 2.0 * std::numbers::pi : heading));
        }
    }
    return s;
}

Bytes ringCoursePack(std::uint32_t n, std::uint32_t group, bool rightWall, bool drivingLines) {
    return course::assembleCoursePack(ringCourseSections(n, group, rightWall, drivingLines));
}

assets::CoursePack ringPack(std::uint32_t nodes, std::uint32_t group) {
    auto pack = assets::readCoursePack(ringCoursePack(nodes, group), static_cast<int>(group));
    if (!pack.ok) throw std::runtime_error("ring course pack: " + pack.error);
    return std::move(pack.value);
}

Bytes specBytes(const SpecShape& shape) {
    Bytes out(276);
    for (std::uint32_t at = 0; at < 276; at += 4) set32(out, at, at | 0x5000000u);
    set32(out, 4, shape.drive);
    setF32(out, 12, shape.weight);
    setF32(out, 16, shape.height);
    setF32(out, 20, shape.spring);
    setF32(out, 24, shape.damper);
    for (std::uint32_t i = 0; i < 20; ++i) setF32(out, 32 + 4 * i, shape.engineBase + static_cast<float>(i));
    set32(out, 148, shape.gears);
    // The engine's gears, rpm range and shift marks, so that a car drives:
    // eight falling ratios, a final drive of 4, idle at 1,000 and the limit at
    // 8,000 rpm, up-shifts at 6,500 and the down-shift mark at 2,500.
    const std::array<float, 8> ratios{3.0f, 2.2f, 1.7f, 1.35f, 1.1f, 0.95f, 0.85f, 0.75f};
    for (std::uint32_t g = 0; g < 8; ++g) setF32(out, 112 + 4 * g, ratios[g]);
    setF32(out, 144, 4.0f);
    setF32(out, 152, 8000.0f);
    setF32(out, 156, 1000.0f);
    setF32(out, 160, 0.001f);
    setF32(out, 164, 0.2f);
    setF32(out, 168, 0.0005f);
    for (std::uint32_t g = 0; g < 7; ++g) setF32(out, 172 + 4 * g, 6500.0f);
    setF32(out, 200, 2500.0f);
    setF32(out, 212, shape.speedKmh);
    // The handling: base factor, rate time, yaw response time and side grip.
    const std::array<float, 4> handling{0.5f, 0.25f, 0.1f, 1.0f};
    for (std::uint32_t k = 0; k < 4; ++k) setF32(out, 216 + 4 * k, handling[k]);
    set32(out, 236, shape.mark);
    set32(out, 244, static_cast<std::uint32_t>(shape.model));
    set32(out, 248, static_cast<std::uint32_t>(shape.bodyVariant));
    set32(out, 252, static_cast<std::uint32_t>(shape.partSet));
    set32(out, 256, static_cast<std::uint32_t>(shape.colour));
    set32(out, 260, static_cast<std::uint32_t>(shape.number));
    setF32(out, 264, shape.engineOffset);
    return out;
}

Bytes playerSpecEntry(const SpecShape& shape) {
    const Bytes spec = specBytes(shape);
    Bytes out(4, 0);
    set32(out, 0, 0x1234);
    out.insert(out.end(), spec.begin(), spec.begin() + 264);
    return out;
}

Bytes classTable(std::uint32_t head, std::span<const std::int32_t> models) {
    Bytes out(4);
    set32(out, 0, head);
    for (std::size_t k = 0; k < 15; ++k) {
        SpecShape shape;
        shape.model = models.empty() ? 0 : models[k % models.size()];
        shape.gears = static_cast<std::uint32_t>(1 + k % 8);
        shape.bodyVariant = static_cast<std::int32_t>(k % 3); // a car model has three variants
        shape.partSet = static_cast<std::int32_t>(20 + k);
        shape.colour = static_cast<std::int32_t>(k % 3); // a colour entry of every model's
        shape.number = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(10.0f));
        const Bytes record = specBytes(shape);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

Bytes lineUpTable() {
    Bytes out;
    for (std::uint32_t k = 0; k < 15; ++k) {
        put32(out, k + 1);
        put32(out, 100 + k);
    }
    return out;
}

Bytes timeLimits(std::size_t size) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i);
    return out;
}

Bytes carBodyFile(std::uint32_t offset, std::span<const std::uint32_t> measures) {
    Bytes out(std::max<std::size_t>(8, offset));
    set32(out, 4, offset);
    if (measures.empty()) {
        const Bytes block = cars::measuresBlock();
        out.insert(out.end(), block.begin(), block.end());
    } else {
        for (std::uint32_t word : measures) put32(out, word);
    }
    return out;
}

load::ConstantsBlock constantsBlockOf(const assets::ReleaseRow& row) {
    return {row.gp, row.sceneryDataGpOffset, row.sceneryDataScale};
}

sim::RaceConstants ringRaceConstants() {
    namespace c = sim::constants;
    sim::RaceConstants words{};
    for (std::size_t w = 0; w < words.size(); ++w)
        words[w] = std::bit_cast<std::uint32_t>(1000.0f + static_cast<float>(w));
    auto set = [&](std::size_t w, float value) { words[w] = std::bit_cast<std::uint32_t>(value); };
    set(c::positionScale, 16.0f);
    set(c::remainingTimeScale, 1.0f / 60.0f);
    set(c::timeStep, 1.0f / 60.0f);
    set(c::driverScale, 65536.0f);
    set(c::nodeScale, 1.0f / 16.0f);
    set(c::nodeTolerance, -1000.0f);
    // The course look-up and the chase camera: cross points in sixteenths.
    set(c::ringScale, 1.0f / 16.0f);
    set(c::ringTolerance, 1.0f);
    set(c::crossPointScale, 1.0f / 16.0f);
    set(c::stripTolerance, 0.0f);
    set(c::playerLowering, 0.05f);
    set(c::computerLowering, 0.04f);
    set(c::difficultyLevelHard, 1.2f);
    set(c::difficultyLevelEasy, 0.8f);
    set(c::difficultyLevelNormal, 1.0f);
    // The cars' engines, gearboxes, pedals, tyres and bodies: values with
    // which a car on the ring accelerates, shifts and corners.
    set(c::particleRandomScale, 65536.0f);
    const float turn = 6.2831855f; // rpm from radians a second: x 60 / 2 pi
    const std::array<float, 15> engine{0.05f, 0.02f, 0.02f, 0.5f, 0.5f, 1.0f, 0.3f, 0.5f,
                                       0.5f,  0.02f, turn,  0.1f, turn, turn, turn};
    for (std::size_t i = 0; i < engine.size(); ++i) set(c::engineConstants + i, engine[i]);
    const std::array<float, 5> gearbox{0.1f, -1000.0f, 0.5f, turn, turn}; // up a gear at the mark, spinning or not
    for (std::size_t i = 0; i < gearbox.size(); ++i) set(c::gearboxConstants + i, gearbox[i]);
    set(c::acceleratorRiseTime, 0.5f);
    set(c::acceleratorCreepTime, 1.0f);
    set(c::brakeRiseTime, 0.3f);
    set(c::brakeMinSpeed, 0.1f);
    set(c::brakeForceScale, 8000.0f);
    set(c::sideLoadScale, 1.0f);
    const std::array<float, 3> feedback{1.0f, 1.5f, 2.0f};
    for (std::size_t i = 0; i < feedback.size(); ++i) set(c::feedbackTuning + i, feedback[i]);
    const std::array<float, 18> drift{0.5f, 25.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.3f, 0.2f,
                                      0.2f, 3.0f,  2.5f, 2.5f, 0.6f, 1.2f, 0.2f, 0.5f, 8.0f};
    for (std::size_t i = 0; i < drift.size(); ++i) set(c::driftTuning + i, drift[i]);
    // The players' tyres hold up to 12 m/s/s sideways, 8 sliding.
    const std::array<float, 7> tyres{1.5707964f, 3.1415927f, 3.1415927f, 12.0f, 8.0f, 0.1f, 12.0f};
    for (std::size_t i = 0; i < tyres.size(); ++i) set(c::tyreConstants + i, tyres[i]);
    const std::array<float, 8> computerTyres{1.5707964f, 3.1415927f, 0.15f, 1.0f, 1.0f, 0.8f, 1.0f, 0.1f};
    for (std::size_t i = 0; i < computerTyres.size(); ++i) set(c::computerTyreConstants + i, computerTyres[i]);
    // Bearings, slipstream, catch-up, drag, rolling, finish drag, gravity,
    // wheel gravity (both positive: y points down), torque scale and the
    // spin's damping.
    // Rolling resistance is an acceleration: 0.2 at walking pace and above,
    // 0.5 more per wheel on a rough surface, and 2.0 more per second after the
    // finish.
    const std::array<float, 17> body{3.1415927f, 6.2831855f, -3.1415927f, 0.3f, 0.0001f, 1.0f,   1.0f, 0.4f, 1.0f,
                                     0.2f,       0.5f,       2.0f,        9.8f, 2000.0f, 0.001f, 0.9f, 0.9f};
    for (std::size_t i = 0; i < body.size(); ++i) set(c::bodyConstants + i, body[i]);
    for (std::size_t i = 0; i < 16; ++i) set(c::surfaceTable + i, 0.5f);
    set(c::autopilotOffsetScale, 0.0f);
    set(c::groundSearchReach, 1.0e12f);
    set(c::groundRingScale, 1.0f / 16.0f);
    set(c::groundRingTolerance, 1.0f);
    set(c::groundWideScale, 1.0f / 16.0f);
    set(c::groundWideTolerance, 0.0f);
    set(c::groundStripScale, 1.0f / 16.0f);
    // Car motion: a quantum of 1/1000, angle windows that never fold a step,
    // tilt within +-1, wheels of radius 0.5; no bumps, the front wheels'
    // lock, the edge contact and the spins' dead zones and limits.
    const std::size_t motion = c::motionConstants;
    set(motion, 0.001f);
    for (std::size_t k = 0; k < 3; ++k) {
        set(motion + 1 + 4 * k, 100.0f);
        set(motion + 2 + 4 * k, 0.0f);
        set(motion + 3 + 4 * k, -100.0f);
        set(motion + 4 + 4 * k, 0.0f);
    }
    set(motion + 13, -1.0f);
    set(motion + 14, 1.0f);
    set(motion + 15, 9.8f); // the load: gravity along the car's down, as the springs are rated for
    set(motion + 16, 0.5f);
    set(c::turnThreshold, 0.0001f);
    set(c::turnThresholdYaw, 0.0001f);
    set(c::bumpConstants, 1000.0f);
    const std::array<float, 4> front{5.0f, 0.5f, 0.2f, 0.6f};
    for (std::size_t k = 0; k < front.size(); ++k) set(c::frontWheelConstants + k, front[k]);
    set(c::edgeScale, 0.0625f);
    set(c::wallFriction, 0.5f);
    for (std::size_t k = 0; k < 4; ++k) set(c::spinDeadZones + k, 0.001f);
    for (std::size_t k = 0; k < 20; ++k) set(c::spinLimit + k, 3.0f);
    // The cars' exhaust flames (drawn cars only): every class row names two
    // pipes, point 1 and its mirror (-1); the eighteen points sit at the
    // car's tail; a flame lives a quarter of a second and drops 0.1.
    for (std::size_t k = 0; k < 18; ++k) {
        const std::array<float, 4> point{0.3f + 0.02f * static_cast<float>(k), 0.3f, -2.2f, 1.0f};
        for (std::size_t lane = 0; lane < 4; ++lane) set(c::exhaustPoints + 4 * k + lane, point[lane]);
        for (std::size_t slot = 0; slot < 5; ++slot) words[c::exhaustClasses + 5 * k + slot] = 0;
        words[c::exhaustClasses + 5 * k] = 1;
        words[c::exhaustClasses + 5 * k + 1] = static_cast<std::uint32_t>(-1);
    }
    set(c::flameLife, 0.25f);
    set(c::flameDrop, 0.1f);
    // The computer drivers: the set-up's aim heading along the car, the aim's
    // angle wraps and yaw response, lanes, rivals and pedals.
    const float pi = 3.1415927f;
    const float twoPi = 6.2831855f;
    set(c::headingOffset, kDriverHeadingOffset);
    const std::array<float, 15> follow{
        pi, twoPi, -pi, twoPi, kDriverHeadingOffset, pi, twoPi, -pi, twoPi, 0.25f, pi, twoPi, -pi, twoPi, 0.5f};
    for (std::size_t i = 0; i < follow.size(); ++i) set(c::followTuning + i, follow[i]);
    const std::array<float, 4> pedals{60.0f, 40.0f, 20.0f, 0.25f};
    for (std::size_t i = 0; i < pedals.size(); ++i) set(c::pedalTuning[i], pedals[i]);
    // The drawn wheels: no camber or toe.
    set(c::frontCamber, 0.0f);
    for (std::size_t i = 0; i < 2; ++i) {
        set(c::frontToe + i, 0.0f);
        set(c::rearToe + i, 0.0f);
    }
    set(c::swerveTuning + 0, 1.0f);
    set(c::swerveTuning + 1, 0.5f);
    set(c::lineScale, 1.0f / 16.0f);
    for (std::size_t i = 0; i < 4; ++i) set(c::boostTuning + i, 1.0f);
    set(c::computerSideLoad, 0.0f);
    // The course headings: a car drives forward on the ring and faces the
    // course within a quarter turn of its segment's heading (its yaw turned
    // as the drivers' aim turns it).
    const std::array<float, 7> headings{pi / 2.0f, kDriverHeadingOffset, pi, twoPi, -pi, twoPi, pi / 2.0f};
    for (std::size_t i = 0; i < headings.size(); ++i) set(c::courseHeadingConstants + i, headings[i]);
    // Car against car: corner and edge margins, the push past the edge, no
    // side tolerance (a corner must cross an edge, so the push's divisor is
    // never zero) and no overlap tolerance.
    const std::array<float, 7> contact{0.05f, 0.05f, 0.02f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (std::size_t i = 0; i < contact.size(); ++i) set(c::contactConstants + i, contact[i]);
    set(c::gapReset, 0.0f);
    set(c::wanderWidth, 0.6f);
    set(c::effectDrawScale, 65536.0f);
    set(c::bandFactors + 0, 0.02f);
    set(c::bandFactors + 1, -0.02f);
    const std::array<float, 4> approach{10.0f, 1.5f, 0.025f, 0.5f};
    for (std::size_t i = 0; i < approach.size(); ++i) set(c::approachTuning + i, approach[i]);
    set(c::chaseTuning + 0, 0.5f);
    set(c::chaseTuning + 1, 20.0f);
    const std::array<float, 4> pace{-0.2f, 0.2f, -0.3f, 0.3f};
    for (std::size_t i = 0; i < pace.size(); ++i) set(c::paceTuning + i, pace[i]);
    return words;
}

void putRaceConstants(SyntheticDisc& disc, const sim::RaceConstants& words) {
    const load::ConstantsBlock block = constantsBlockOf(disc.row());
    for (std::size_t w = 1; w < words.size(); ++w) disc.put32(load::raceConstantAddress(block, w), words[w]);
}

void putArctangentTable(SyntheticDisc& disc) {
    for (std::uint32_t i = 0; i < audio::kArctangentEntries; ++i) {
        disc.putFloat(audio::kArctangentTableAddress + 4 * i,
                      static_cast<float>(std::atan(static_cast<double>(i) / 16383.0)));
    }
}

void putClassTableList(SyntheticDisc& disc, const std::array<std::uint32_t, 19>& entries) {
    for (std::uint32_t k = 0; k < 19; ++k) disc.put32(load::kClassTableList + 4 * k, entries[k]);
}

void putRankWord(SyntheticDisc& disc, std::uint32_t menuClass, std::uint32_t round, std::uint32_t word) {
    disc.put32(load::kRankTable + 16 * menuClass + 4 * round, word);
}

void putCameraConstants(SyntheticDisc& disc) {
    std::vector<std::uint32_t> addresses = {
        0x332694, 0x332690, 0x332698, 0x33269C, 0x3326A0, 0x3326A4, 0x3326A8, 0x3326AC, 0x332688, 0x3326B0, 0x333268,
        0x33326C, 0x333264, 0x333274, 0x333258, 0x333254, 0x333278, 0x333248, 0x33325C, 0x333260, 0x33327C, 0x333280};
    for (std::uint32_t i = 0; i < 46; ++i) addresses.push_back(0x3326B4 + 4 * i);
    addresses.push_back(0x333B04);
    for (std::uint32_t i = 0; i < 28; ++i) addresses.push_back(0x33276C + 4 * i);
    for (std::uint32_t i = 0; i < 54; ++i) addresses.push_back(0x332DEC + 4 * i);
    addresses.push_back(0x333270);
    addresses.push_back(0x333B60);
    addresses.push_back(0x332EC4);
    for (std::size_t i = 0; i < addresses.size(); ++i) disc.putFloat(addresses[i], 1.0f + static_cast<float>(i) / 8.0f);
    // Constant 9 is the cameras' far plane (and the listener's view scale):
    // 4096 world units, 256 metres, the ring's far side; constant 13 turns
    // the flyover's zoom (a focal length of about a thousand) into its near
    // plane of about one. The race cameras' projection distances (constants
    // 0 and 1 in the car, 22 behind it, 49 low, 60 rear) are 360 of the
    // console's 640-wide screen: some 83 degrees across. So every frame of
    // the disc's races has a projection that shows the course.
    disc.putFloat(0x3326B0, 4096.0f);
    disc.putFloat(0x333274, 1.0f / 1024.0f);
    for (const std::uint32_t address : {0x332694u, 0x332690u, 0x3326B4u, 0x332720u, 0x33274Cu})
        disc.putFloat(address, 360.0f);
    // Constant 8 scales the views' half-height of 112 lines to the 448-line
    // picture's 224 in the 640-wide screen's units: square pixels.
    disc.putFloat(0x332688, 0.5f);
}

// ---- Race camera constants ----

void putRaceCameraConstants(SyntheticDisc& disc) {
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    const auto at = [&](std::size_t index, float value) {
        disc.putFloat(0x3326B4 + 4 * static_cast<std::uint32_t>(index - 22), value);
    };
    const auto wrapSet = [&](std::size_t first) {
        const std::array<float, 4> set = {pi, twoPi, -pi, twoPi};
        for (std::size_t k = 0; k < 4; ++k) at(first + k, set[k]);
    };
    // The chase view (camera constants 23 to 48): angle wraps at +-pi for
    // the yaw and pitch steps, the yaw, pitch and roll; the pitch follows an
    // eighth of its step a tick as the yaw does; the camera 6 behind the
    // followed height and 1.5 above it, the probe at the camera's place, and
    // a wall's overlap pulling it in one for one.
    for (const std::size_t first : {23u, 27u, 31u, 35u, 39u}) wrapSet(first);
    at(43, 0.125f);
    at(44, 6.0f);
    at(45, 0.0f);
    at(46, 0.0f);
    at(47, 1.0f);
    at(48, -1.5f);
    // The low view (50 to 58): level, its heading wrapped at +-pi, no roll.
    at(50, 0.0f);
    wrapSet(51);
    for (const std::size_t index : {55u, 56u, 57u, 58u}) at(index, 0.0f);
    // The rear view (61 to 66): 6 ahead of the car and 1.5 up, facing back
    // (half a turn on the heading, wrapped at +-pi).
    at(61, 6.0f);
    at(62, pi);
    at(63, twoPi);
    at(64, -pi);
    at(65, twoPi);
    at(66, 1.5f);
}

// ---- Demo camera constants ----

void putDemoCameraConstants(SyntheticDisc& disc) {
    constexpr float pi = 3.1415927f;
    constexpr float twoPi = 6.2831855f;
    // Free view 2 (camera constants 69 to 96): the mode word, then turn
    // rates in radians a second and angle wraps at +-pi.
    const std::array<float, 28> view2 = {0.0f,  2.0f, 2.0f,  pi,    twoPi, pi,    twoPi, -pi,  twoPi, 2.0f,
                                         2.0f,  pi,   twoPi, -pi,   twoPi, pi,    twoPi, -pi,  twoPi, pi,
                                         twoPi, -pi,  twoPi, 0.25f, pi,    twoPi, -pi,   twoPi};
    for (std::uint32_t i = 0; i < 28; ++i) disc.putFloat(0x33276C + 4 * i, view2[i]);
    disc.put32(0x33276C, 5); // the view's mode word
    // Free view 3 (97 to 150, then 153): edge heights in sixteenths, the
    // mode word, the demo's start spread, the orbit's steps, radius scale,
    // turns, wraps at +-pi, the heading's quarter turn (forward: the camera
    // behind the car), the largest turn a tick, the lateral limits, the
    // pitch's lift and limits.
    const std::array<float, 54> view3 = {
        0.0625f, 0.0625f, 0.0f,   0.5f,   0.002f,  -0.002f, 1.5f,  0.02f, -0.02f, 1.0f,      1.0f,
        0.5f,    0.05f,   -0.05f, 0.002f, -0.002f, -pi,     twoPi, pi,    twoPi,  4.712389f, -1.5707964f,
        -pi,     twoPi,   pi,     twoPi,  -pi,     twoPi,   pi,    twoPi, -pi,    twoPi,     pi,
        twoPi,   0.5f,    -0.5f,  -pi,    twoPi,   pi,      twoPi, -0.8f, 0.8f,   0.0f,      -pi,
        twoPi,   pi,      twoPi,  -0.5f,  0.5f,    0.5f,    -pi,   twoPi, pi,     twoPi};
    for (std::uint32_t i = 0; i < 54; ++i) disc.putFloat(0x332DEC + 4 * i, view3[i]);
    disc.put32(0x332DEC + 4 * 2, 6); // the view's mode word
    disc.putFloat(0x332EC4, 1.0f);   // the course place's scale
}

void putRaceTables(SyntheticDisc& disc) {
    putRaceConstants(disc, ringRaceConstants());
    // The step constant, the float after the tick length: draws of 0 to 1.
    // (The key scale, the float before it, is word 18's float.)
    const load::ConstantsBlock block = constantsBlockOf(disc.row());
    disc.putFloat(load::stepConstantAddress(block), 65536.0f);
    putCameraConstants(disc);
    putArctangentTable(disc);
    for (std::uint32_t c = 0; c < 6; ++c)
        for (std::uint32_t r = 0; r < 4; ++r) putRankWord(disc, c, r, 0x100 + 4 * c + r);
    std::array<std::uint32_t, 19> list{};
    for (std::uint32_t k = 0; k < 19; ++k) list[k] = kClassTableBase + 6 * k;
    putClassTableList(disc, list);
    for (std::uint32_t c = 0; c < 15; ++c) {
        for (std::uint32_t v = 0; v < 3; ++v) {
            SpecShape shape;
            shape.weight = 1100.0f + 10.0f * static_cast<float>(c);
            shape.gears = 1 + (c + v) % 8;
            // A player's tyres: the words a class record gives the line-up
            // (model to number) are the handling's floats in a player's
            // entry: cornering 1, grip up to 8 degrees of slip, 0.8 of it
            // kept sliding, and the drift's assist share and turn.
            shape.model = std::bit_cast<std::int32_t>(1.0f);
            shape.bodyVariant = std::bit_cast<std::int32_t>(8.0f);
            shape.partSet = std::bit_cast<std::int32_t>(0.8f);
            shape.colour = std::bit_cast<std::int32_t>(0.5f);
            shape.number = std::bit_cast<std::int32_t>(1.0f);
            disc.setEntry(list[4 + c] + v, playerSpecEntry(shape));
        }
    }
}

Bytes lightFile(const LightFileParts& parts, std::uint32_t records) {
    const std::uint32_t count = records != 0 ? records : static_cast<std::uint32_t>(parts.directions.size());
    Bytes out;
    put32(out, 1);
    put32(out, 8);
    const std::size_t block = out.size();
    put32(out, count);
    out.resize(block + 40);
    std::vector<Bytes> tables(9);
    for (const auto& r : parts.directions)
        for (float v : r) putF32(tables[0], v);
    for (const auto& r : parts.seconds)
        for (float v : r) putF32(tables[1], v);
    tables[2] = parts.runsA;
    tables[3] = parts.runsB;
    for (std::size_t k = 0; k < 5; ++k) tables[4 + k] = parts.stations[k];
    for (std::size_t t = 0; t < 9; ++t) {
        set32(out, block + 4 + 4 * t, static_cast<std::uint32_t>(out.size() - block));
        out.insert(out.end(), tables[t].begin(), tables[t].end());
    }
    return out;
}

LightFileParts lightFileParts(std::uint32_t nodes) {
    LightFileParts parts;
    for (std::uint32_t r = 0; r < 2; ++r) {
        std::array<float, 16> direction{};
        std::array<float, 16> second{};
        for (std::size_t k = 0; k < 16; ++k) {
            direction[k] = static_cast<float>(k + 1) * (r == 0 ? 0.5f : -0.25f);
            second[k] = static_cast<float>(k) / 16.0f + static_cast<float>(r);
        }
        parts.directions.push_back(direction);
        parts.seconds.push_back(second);
    }
    std::uint32_t left = nodes;
    std::uint8_t record = 0;
    while (left > 0) {
        const std::uint32_t run = left < 200 ? left : 200;
        parts.runsA.insert(parts.runsA.end(), {record, static_cast<std::uint8_t>(run)});
        parts.runsB.insert(parts.runsB.end(), {static_cast<std::uint8_t>(1 - record), static_cast<std::uint8_t>(run)});
        record = static_cast<std::uint8_t>(1 - record);
        left -= run;
    }
    for (Bytes& station : parts.stations) station.assign((nodes + 1) / 2, 0x21);
    return parts;
}

void putFogCase(SyntheticDisc& disc, std::uint32_t key, std::uint32_t code, std::uint32_t first, std::uint32_t second) {
    disc.put32(disc.row().fogCourseMap + 4 * key, code);
    disc.put32(code, first);
    disc.put32(code + 4, second);
}

void putFogRow(SyntheticDisc& disc, std::uint32_t row, std::uint32_t keyframes, std::int32_t sentinel,
               std::span<const std::int32_t> keys) {
    const assets::ReleaseRow& r = disc.row();
    const std::uint32_t rowAddress = r.fogTable + row * r.fogRowCount;
    for (std::uint32_t k = 0; k < 4; ++k) disc.put32(rowAddress + 12 + 4 * k, 1 + k + (k == 3 ? row : 0));
    const std::uint32_t stride = r.fogCount2;
    disc.put32(r.fogTable2 + 4 * row, keyframes + stride);
    const auto putFrame = [&](std::uint32_t at, std::int32_t key) {
        disc.put32(at, static_cast<std::uint32_t>(key));
        for (std::uint32_t k = 0; k < 4; ++k) {
            disc.putFloat(at + 16 + 4 * k, static_cast<float>(key) + 0.25f * static_cast<float>(k));
            disc.putFloat(at + 32 + 4 * k, -static_cast<float>(key) - 0.5f * static_cast<float>(k));
        }
    };
    putFrame(keyframes, sentinel);
    for (std::size_t i = 0; i < keys.size(); ++i)
        putFrame(keyframes + stride * static_cast<std::uint32_t>(i + 1), keys[i]);
}

void putReflectionRows(SyntheticDisc& disc, std::uint32_t address, std::span<const ReflectionRowWords> rows) {
    for (const ReflectionRowWords& row : rows) {
        disc.putFloat(address, row.start);
        disc.putFloat(address + 4, row.end);
        disc.put32(address + 8, row.mode);
        address += 12;
    }
}

void putReflectionTables(SyntheticDisc& disc, std::span<const std::uint32_t> groupAddresses) {
    for (std::size_t i = 0; i < groupAddresses.size(); ++i)
        disc.put32(disc.row().reflectionModeTable + 4 * static_cast<std::uint32_t>(i), groupAddresses[i]);
}

namespace {
constexpr std::uint32_t kNodesPerSection = 20;
constexpr std::uint32_t kViewFogCode = 0x3A0000;
constexpr std::uint32_t kViewFogFrames = 0x3A0100;
constexpr std::uint32_t kViewReflectionRows = 0x3A1000;
} // namespace

course::CourseModelSpec courseGeometryModel(std::uint32_t nodes, bool night, bool streetLamps) {
    const std::uint32_t sections = (nodes + kNodesPerSection - 1) / kNodesPerSection;
    disccourse::CourseLook look = night ? disccourse::nightLook() : disccourse::CourseLook{};
    look.streetLamps = streetLamps;
    return disccourse::courseModel(sections, look);
}

Bytes courseGeometry(std::uint32_t nodes, bool night, bool streetLamps) {
    const disccourse::CourseLook look = night ? disccourse::nightLook() : disccourse::CourseLook{};
    // The ring road's two blocks, the sky band and the texture chain the course view reads with the course.
    return course::courseFile(courseGeometryModel(nodes, night, streetLamps), {disccourse::skyProgram(look)},
                              disccourse::textureChain());
}

void putLightFileOf(SyntheticDisc& disc, std::uint32_t entry, std::uint32_t nodes) {
    const assets::ReleaseRow& row = disc.row();
    if (entry < row.lightFileEntry || entry - row.lightFileEntry > 0xFF)
        throw std::invalid_argument("a light file entry its table's byte cannot name");
    for (std::uint32_t key = 0; key < row.lightFileKeyCount; ++key)
        disc.put8(row.lightFileKeyTable + key, static_cast<std::uint8_t>(entry - row.lightFileEntry));
    disc.setEntry(entry, lightFile(lightFileParts(nodes)));
    for (std::uint32_t k = 0; k < 4; ++k) disc.putFloat(row.lightFileTable + 4 * k, 0.5f + static_cast<float>(k));
}

SceneryEventSpec sceneryEvent(std::uint16_t type, std::int16_t animation, std::int16_t lightNode) {
    SceneryEventSpec event;
    event.words[0] = 0x0001; // lit on course sub 0
    for (std::size_t k = 1; k < 9; ++k) event.words[k] = static_cast<std::uint16_t>(100 * k);
    event.words[9] = type;
    event.words[10] = static_cast<std::uint16_t>(animation);
    event.words[11] = static_cast<std::uint16_t>(lightNode);
    event.words[12] = 0xFFFF;
    event.words[13] = 0xFFFF;
    event.flag = 1;
    return event;
}

void putSceneryEvents(SyntheticDisc& disc, std::uint32_t group, bool reversed, bool demo,
                      std::span<const SceneryEventSpec> events) {
    const std::uint32_t table = disc.row().sceneryEventTables.at(group * 4 + (reversed ? 2 : 0) + (demo ? 1 : 0));
    disc.put16(table, static_cast<std::uint16_t>(events.size()));
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::uint32_t at = table + 2 + 30 * static_cast<std::uint32_t>(i);
        for (std::uint32_t w = 0; w < 14; ++w) disc.put16(at + 2 * w, events[i].words[w]);
        disc.put16(at + 28, events[i].flag);
    }
}

void putSceneryFloats(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const auto below = [&](std::uint32_t word) { return row.gp - row.sceneryMotionOffsets.at(word - 29); };
    const float pi = std::numbers::pi_v<float>;
    for (std::uint32_t word = 33; word <= 37; ++word) disc.putFloat(below(word), pi);
    for (std::uint32_t word = 38; word <= 44; ++word) disc.putFloat(below(word), 2.0f * pi);
    disc.putFloat(below(32), -pi);
    disc.putFloat(below(29), 0.5f);
    disc.putFloat(below(30), 0.25f);
    disc.putFloat(below(31), 8.0f);
    disc.putFloat(row.sceneryEventTable, 3.5f);
    for (std::uint32_t i = 0; i < 22; ++i)
        disc.putFloat(row.sceneryBeaconTables[0] + 4 * i, static_cast<float>(i) + 0.5f);
    for (std::uint32_t k = 1; k <= 7; ++k)
        disc.putFloat(row.sceneryBeaconTables[k], 100.0f + static_cast<float>(k - 1));
    const std::uint32_t colours[4] = {255, 128, 64, 0};
    for (std::uint32_t i = 0; i < 4; ++i) disc.put32(row.sceneryBeaconTables[8] + 4 * i, colours[i]);
    for (std::uint32_t k = 0; k < 12; ++k)
        disc.putFloat(row.gp - row.positionalSoundOffset + 4 * k, static_cast<float>(k) / 4.0f + 1.0f);
}

Bytes sceneryPackOf(std::uint32_t count, const std::vector<std::pair<std::uint32_t, Bytes>>& entries) {
    std::vector<Bytes> all(count);
    for (const auto& [index, bytes] : entries) all.at(index) = bytes;
    return course::sceneryPack(all);
}

Bytes lampSceneryPack() {
    const std::int16_t parents[] = {-1};
    const std::uint16_t flags[] = {0};
    // Entry 0 is the part set the course view reads: 17 untextured parts, so
    // that type 3's part 16 is there. Each is a grey post 0.3 thick and 6 high
    // (y points down).
    cars::CarStrip post;
    post.box({-0.15625f, -6.0f, -0.15625f}, {0.15625f, 0.0f, 0.15625f});
    const Bytes plain = course::partSource({course::partChunk(
        {course::partVertexBlock(1, 4, post.count(), post.colouredBytes({0x50, 0x50, 0x58, 0x80}))})});
    return sceneryPackOf(42, {{0, course::partSet(std::vector<Bytes>(17, plain), {})},
                              {16, course::simplePartSource(3, 0)},
                              {26, course::skeletonHierarchy(parents, flags)},
                              {27, course::skeletonRest(1)},
                              {40, course::rotationTrack(1, 2)},
                              {41, course::translationTrack(1, 2)}});
}

void putViewTables(SyntheticDisc& disc, std::uint32_t group) {
    const assets::ReleaseRow& row = disc.row();
    // Draw scalars 0, 1, 3 and 4, and the billboards' weight.
    disc.putFloat(0x332D48, 0.75f);
    disc.putFloat(0x332D4C, 12.0f);
    disc.putFloat(0x33268C, -2.0f);
    disc.putFloat(0x332F50, 64.0f);
    disc.putFloat(0x332D54, 0.3f);
    disc.putFloat(0x332D58, 0.59f);
    disc.putFloat(0x332D60, 0.11f);
    disc.putFloat(0x332D64, 0.12f);
    // The cars' level table, six rows: the four level distances and the far
    // limit, in view depth over the projection distance (1 is 360 world
    // units, some 22 metres): a car farther than about 12 x 22 metres is not
    // drawn.
    for (std::uint32_t r = 0; r < 6; ++r) {
        const std::array<float, 5> levels{0.5f, 1.0f, 2.0f, 4.0f, 12.0f};
        for (std::uint32_t c = 0; c < 5; ++c) disc.putFloat(0x2F5460 + 20 * r + 4 * c, levels[c]);
    }
    // One fog case for every key: row 3.
    for (std::uint32_t key = 0; key < row.fogCourseMapCount; ++key)
        putFogCase(disc, key, kViewFogCode, mips::jr(mips::kRa), mips::addiu(2, 0, 3));
    const std::int32_t keys[] = {90, 40, 0};
    putFogRow(disc, 3, kViewFogFrames, 150, keys);
    // Eight groups: group i's table starts at row i, the rows' ends run 500
    // apart to the end value, surface word 2 in the middle. Every row starts
    // at 0, so a group's first row holds every place of the course (node +
    // fraction, under 500): the look-up searches only forward from it.
    std::vector<ReflectionRowWords> rows;
    for (std::uint32_t r = 0; r < 8; ++r) rows.push_back({0.0f, 500.0f * static_cast<float>(r + 1), r % 3});
    putReflectionRows(disc, kViewReflectionRows, rows);
    std::vector<std::uint32_t> tables;
    for (std::uint32_t g = 0; g < 8; ++g) tables.push_back(kViewReflectionRows + 12 * g);
    putReflectionTables(disc, tables);
    putSceneryFloats(disc);
    const SceneryEventSpec events[] = {sceneryEvent(3, 40, 5)};
    putSceneryEvents(disc, group, false, false, events);
    disc.setEntry(row.sceneryPackFirstEntry + group, lampSceneryPack());
}

} // namespace varnel::test::race
