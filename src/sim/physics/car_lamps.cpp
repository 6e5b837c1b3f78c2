/*
 * Turns the node a car has just entered into lamp bits and an air-state mark, then carries the
 * lamp bits and the brake level into its player's status slot. carLamps works only while
 * nodeChanged is set, which the motion step writes along with node and previousNode, so it has to
 * run after that step. It leaves lampBits and the countdown lampDelay on the car record;
 * playerFlags reads both and uses up at most one count per call.
 */
#include "sim/physics/car_lamps.hpp"

#include "sim/physics/course_lookup.hpp"
#include "sim/physics/course_probe.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"

#include <cmath>
#include <cstdlib>

namespace varnel::sim {

namespace {

constexpr std::uint32_t kTunnelFlag = 0x40000000u;
constexpr std::int32_t kJumpBackward = 12;
constexpr std::int32_t kJumpForward = 13;
constexpr std::int32_t kMarkReach = 101;
constexpr std::int32_t kAlwaysLitKind = 17;

// Truncation toward zero, the limit of its sign past 32 bits, NaN 0.
std::int32_t integerPart(float x) {
    if (std::isnan(x)) return 0;
    // The limits are tested before the cast because converting a float outside the int32 range is
    // undefined in C++.
    if (x >= 2147483648.0f) return 2147483647;
    if (x <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(x);
}

} // namespace

void carLamps(TickFrame& frame, std::uint32_t car) {
    CarRecord& c = carRef(frame.state, car);
    const BodyRecord& body = bodyRef(frame.simData.bodies, car);
    const StepFacts facts = readStepFacts(frame.state, frame.simData);
    if (c.nodeChanged == 0) return;

    const std::vector<std::uint32_t>& flags = frame.course.nodeFlags;
    if (c.node < 0 || static_cast<std::size_t>(c.node) >= flags.size()) throw SimFault(kNodeOutsideCourse);
    const std::uint32_t word = flags[static_cast<std::size_t>(c.node)];

    std::uint32_t lamps = facts.courseSub == 2 ? 7u : 0u;
    if ((word & kTunnelFlag) != 0) lamps |= 3u;
    if (lamps != c.lampBits) {
        // 0 to 59 ticks, so that cars side by side switch at different ticks.
        const auto low = static_cast<std::uint32_t>(integerPart(c.lateralOffset * 1000.0f)) & 0xFFu;
        // An offset of 1.5 gives 1500, whose low byte is 220, and 220 * 60 >> 8 is a delay of 51.
        c.lampDelay = static_cast<std::int32_t>((low * 60u) >> 8);
    }
    if (body.carKind == kAlwaysLitKind) {
        lamps |= 4u;
        c.lampDelay = 0;
    }
    c.lampBits = lamps;

    if (c.speed > frame.simData.constantF32(constants::markSpeed)) {
        const std::int32_t backward = flaggedNode(frame, c.node, c.previousNode, kJumpBackward);
        const std::int32_t forward = flaggedNode(frame, c.node, c.previousNode, kJumpForward);
        const std::int32_t hits = (forward >= 0 ? 2 : 0) | (backward >= 0 ? 1 : 0);
        const std::int32_t wanted = c.forwardOnRing != 0 ? 2 : 1;
        if ((hits & wanted) != 0) {
            c.markNode = c.node;
            c.airState = 1;
        }
    }
    if (c.airState == 1) {
        const std::int32_t nodes = facts.nodeCount;
        std::int32_t gap = c.node - c.markNode;
        // Takes the shorter way round the ring: with 1000 nodes, the mark at 990 and the car at 5,
        // -985 becomes 15.
        if (gap > nodes / 2)
            gap -= nodes;
        else if (gap < -(nodes / 2))
            gap += nodes;
        if (std::abs(gap) >= kMarkReach) c.airState = 0;
    }
}

void playerFlags(TickFrame& frame, std::uint32_t car) {
    CarRecord& c = carRef(frame.state, car);
    const BodyRecord& body = bodyRef(frame.simData.bodies, car);
    if (body.player >= 16) raiseSimFault("playerFlags", "the car's player is beyond the status table");
    StatusSlot& slot = frame.state.statusSlots[body.player];

    const auto mode = static_cast<std::uint8_t>(c.lampBits & 2u);
    // The slot changes mode only once the countdown is at 0; if the car's lamps return to the
    // slot's mode before that, the pending switch is dropped.
    if (slot.mode == mode)
        c.lampDelay = 0;
    else if (c.lampDelay == 0)
        slot.mode = mode;
    else
        c.lampDelay -= 1;

    const SimData& data = frame.simData;
    const bool on = c.brakeLevel > data.constantF32(constants::brakeThreshold);
    if (on && c.speed >= data.constantF32(constants::glowSpeed) && c.wheelsOnGround != 0) {
        const std::uint32_t courseSub = frame.state.hub[hub::courseSub];
        const std::int32_t ceiling = courseSub == 1 ? 192 : (courseSub == 2 ? 255 : 128);
        // Testing against the ceiling before adding holds the glow there: at a ceiling of 255, a
        // glow of 240 becomes 255.
        slot.brakeGlow = slot.brakeGlow <= ceiling - 16 ? slot.brakeGlow + 16 : ceiling;
    } else {
        slot.brakeGlow = slot.brakeGlow >= 8 ? slot.brakeGlow - 8 : 0;
    }
    slot.lampFlag2 = static_cast<std::uint8_t>((c.lampBits >> 2) & 1u);
    slot.brakeOn = on ? 1 : 0;
}

} // namespace varnel::sim
