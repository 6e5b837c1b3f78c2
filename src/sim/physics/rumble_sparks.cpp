/*
 * Turns car state into pad vibration requests and spark events, and fades the light trails' byte
 * table. The three effects are independent: rumble gathers constants and hub words for rumbleStep,
 * runSparks keeps a countdown in the car record and advances the effect seed, and fadeTrails
 * counts the status slots in use before fadeTrailTable works on the bytes.
 */
#include "sim/physics/rumble_sparks.hpp"

#include "sim/drivers/pad_vibration.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"
#include "sim/state/vector_maths.hpp"

#include <cmath>
#include <cstdlib>

namespace varnel::sim {

namespace {

// The countdown drops before it is tested, so a car's next event can come 30 ticks after the last.
constexpr std::int32_t kSparkTicks = 30;
constexpr int kRendererDraws = 504;

// 0 below 0 (and NaN), 255 from 2^32 on, else the low 8 bits of the
// truncated value.
std::int32_t sparkLevelByte(float x) {
    if (!(x >= 0.0f)) return 0;
    if (x >= 4294967296.0f) return 255;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x) & 0xFFu);
}

// The table is two blocks of 16 entries. An entry's 27 bytes are three groups of 8 levels followed
// by one flag byte per group.
constexpr std::size_t kTrailEntries = 16;
constexpr std::size_t kTrailEntryBytes = 27;
constexpr std::size_t kTrailGroups = 3;
constexpr std::size_t kTrailGroupBytes = 8;

} // namespace

void rumbleStep(const CarRecord& car, PadDriverRecord& pad, const RumbleTuning& tuning, std::int32_t phase,
                std::int32_t tapeMode, std::uint32_t playbackFlag) {
    if ((phase != 2 && phase != 3) || tapeMode >= 5) return;
    const auto& w = car.wheels;
    const float front = (w[0].suspensionJolt + 0.0f + w[1].suspensionJolt) * 0.5f;
    const float rear = (w[2].suspensionJolt + 0.0f + w[3].suspensionJolt) * 0.5f;
    // Jolts count downwards, so the smaller mean is the axle that was hit harder.
    const float jolt = rear < front ? rear : front;
    if (jolt < tuning.joltThreshold) {
        // With offset 3 and range 4, a jolt of -5 gives depth 2 and level 100. The range caps the
        // level at 200, and a negative depth becomes level 0.
        const float depth = -(jolt + tuning.joltOffset);
        const float clamped = tuning.joltRange < depth ? tuning.joltRange : depth;
        PadVibration::request(pad, 0, sparkLevelByte(clamped * 200.0f / tuning.joltRange));
    }
    // A playback flag of 1 silences this request and the contact one below, but not the landing
    // request above.
    if (car.immovable != 0 && playbackFlag != 1) PadVibration::request(pad, 2, 0);
    if (car.contactBits != 0 && playbackFlag != 1) {
        // Levels 1 to 85 give pattern 1, 86 to 170 pattern 2 and 171 to 255 pattern 3; the clamps
        // catch values outside that span.
        std::int32_t pattern = (car.impactLevel - 1) / 85 + 1;
        if (pattern < 1) pattern = 1;
        if (pattern > 3) pattern = 3;
        PadVibration::request(pad, pattern, 0);
    }
}

void rumble(TickFrame& frame, std::uint32_t car, std::uint32_t player) {
    if (player > 1) raiseSimFault("rumble", "a player beyond the pads the state holds");
    const SimData& data = frame.simData;
    const RumbleTuning tuning{data.constantF32(constants::rumbleTuning), data.constantF32(constants::rumbleTuning + 1),
                              data.constantF32(constants::rumbleTuning + 2)};
    RaceState& state = frame.state;
    rumbleStep(carRef(state, car), state.pads[player], tuning, static_cast<std::int32_t>(state.hub[hub::phase]),
               static_cast<std::int32_t>(state.hub[hub::tapeMode]), state.hub[hub::playbackFlag]);
}

void runSparks(TickFrame& frame, std::uint32_t car) {
    CarRecord& c = carRef(frame.state, car);
    // Counts down before any early return, so the wait passes even while the car is slow or off
    // its springs' stops.
    if (c.sparkTimer >= 1) c.sparkTimer -= 1;
    if (c.wheelsBottomed <= 1 || c.sparkTimer != 0 || !(c.speed > frame.simData.constantF32(constants::sparkSpeed)))
        return;
    const std::int32_t nodes = frame.course.nodeCount();
    bool near = false;
    for (const ViewNodeSlot& zone : frame.state.viewNodes) {
        if (zone.active == 0) continue;
        std::int32_t gap = std::int32_t{zone.node} - c.node;
        // Wraps the gap to the shorter way round: on 400 nodes 390 becomes -10, which is near
        // because it is under 400 / 8 = 50.
        if (gap > nodes / 2)
            gap -= nodes;
        else if (gap < -(nodes / 2))
            gap += nodes;
        if (std::abs(gap) < (nodes >> 3)) near = true;
    }
    if (!near) return;

    c.sparkTimer = kSparkTicks;
    SparkEvent spark;
    // The event numbers cars one lower than the reference passed in.
    spark.car = static_cast<std::int32_t>(car) - 1;
    spark.position = c.position;
    spark.position[1] = c.position[1] + 16.0f * c.courseHeight;
    const Vec4 away = normalizeDirection({-c.velocity[0], -c.velocity[1], -c.velocity[2], 0.0f});
    spark.direction = {away[0], away[1], away[2], 0.0f};
    std::uint32_t& seed = frame.state.hub[hub::effectSeed];
    // The event takes the seed as it was before the jump below, so its own draws can be repeated
    // from it and the next event starts 504 draws further on.
    spark.seed = seed;
    frame.events.sparks.push_back(spark);
    for (int i = 0; i < kRendererDraws; ++i) seed = seed * 1103515245u + 12345u;
}

bool fadeTrailTable(std::uint32_t& counter, std::int32_t count, TrailFades& table) {
    // Tested before the counter moves, so a refused call changes nothing.
    if (count < 0 || count > static_cast<std::int32_t>(kTrailEntries)) return false;
    counter = counter + 1 == 16 ? 0 : counter + 1;
    auto* bytes = reinterpret_cast<unsigned char*>(table.words.data());
    for (std::size_t block = 0; block < 2; ++block) {
        for (std::size_t entry = 0; entry < static_cast<std::size_t>(count); ++entry) {
            unsigned char* e = bytes + (block * kTrailEntries + entry) * kTrailEntryBytes;
            for (std::size_t group = 0; group < kTrailGroups; ++group) {
                bool lit = false;
                for (std::size_t i = 0; i < kTrailGroupBytes; ++i) {
                    unsigned char& b = e[group * kTrailGroupBytes + i];
                    // Levels 10 to 136 lose 9 a tick and all others drop to 0: 136 becomes 127,
                    // while 10 becomes 1 and is cleared on the next tick.
                    const bool fading = b >= 10 && b <= 136;
                    lit = lit || fading;
                    b = fading ? static_cast<unsigned char>(b - 9) : 0;
                }
                // The flag is 1 when no byte of the group was fading. It reflects the levels
                // before the subtraction, so a group gets its flag one tick after its last step.
                e[kTrailGroups * kTrailGroupBytes + group] = lit ? 0 : 1;
            }
        }
    }
    return true;
}

void fadeTrails(RaceState& state) {
    std::int32_t count = 16;
    for (std::int32_t i = 0; i < 16; ++i) {
        // The first slot with a negative ceiling ends the list. If it is slot 0, no entry fades
        // but the counter still moves.
        if (state.statusSlots[static_cast<std::size_t>(i)].ceiling < 0) {
            count = i;
            break;
        }
    }
    if (!fadeTrailTable(state.hub[hub::trailCounter], count, state.trailTable))
        raiseSimFault("fadeTrails", "more status slots than the trail table holds");
}

} // namespace varnel::sim
