/*
 * Expands a course's beacon parameters into the fixed table of keyframes indexed by scenery type.
 * Colours, counters and some coordinates are written in place, while the rest comes from the
 * parameter array. Types that look alike receive copies of one entry, and types given no entry
 * keep a count of 0.
 */
#include "sim/view/beacon_tables.hpp"

#include <initializer_list>

namespace varnel::sim {
namespace {

// w0 to w2, w3, w4 to w7, w8, w9, w10 and w11.
BeaconKeyframe key(float w0, float w1, float w2, std::uint32_t colour, std::array<std::int32_t, 4> ints,
                   std::int32_t w8, std::int32_t w9, float w10, float w11) {
    return BeaconKeyframe{w0, w1, w2, colour, ints[0], ints[1], ints[2], ints[3], w8, w9, w10, w11};
}

BeaconEntry entryOf(std::initializer_list<BeaconKeyframe> keys) {
    BeaconEntry entry;
    // The count is also the write position, so a list may hold at most five keyframes, the size of
    // the array.
    for (const BeaconKeyframe& k : keys) entry.keyframes[entry.count++] = k;
    return entry;
}

} // namespace

BeaconEntry beaconGroupA(const BeaconParameters& p) {
    return entryOf({
        key(p[0], p[2], p[3], 0xFF9090, {128, 0, 0, 0}, 0, 3840, p[1], p[1]),
        key(p[4], p[2], p[3], 0x4040FF, {128, 0, 0, 0}, 0, 3840, p[1], p[1]),
        key(0.0f, -4.0f, -120.0f, 0xFFFFFF, {128, 0, 60, 10}, 0, 4095, p[1], p[1]),
        key(0.0f, p[5], p[6], 0x1FFFFFF, {112, 48, 0, 0}, 0, 3840, 1.5f, 1.5f),
        key(0.0f, p[5], p[6], 0xFFFFFF, {64, 16, 0, 0}, 0, 3840, p[7], p[7]),
    });
}

// The last two keyframes repeat the first two, so a change to one pair usually concerns the other.
BeaconEntry beaconGroupB(const BeaconParameters& p) {
    return entryOf({
        key(p[18], p[16], p[17], 0x4040FF, {128, 0, 0, 0}, 0, 3840, p[15], p[15]),
        key(p[19], p[16], p[17], 0xFF9090, {128, 0, 0, 0}, 0, 3840, p[15], p[15]),
        key(0.0f, p[20], p[21], 0xFFFFFF, {128, 0, 60, 10}, 0, 4095, p[15], p[15]),
        key(p[18], p[16], p[17], 0x4040FF, {128, 0, 0, 0}, 0, 3840, p[15], p[15]),
        key(p[19], p[16], p[17], 0xFF9090, {128, 0, 0, 0}, 0, 3840, p[15], p[15]),
    });
}

BeaconTable beaconTables(const BeaconParameters& p) {
    BeaconTable table{};
    table[0] = beaconGroupA(p);
    const BeaconEntry pair = entryOf({
        key(p[8], p[9], 16.0f, 0xFFFFFF, {80, 48, 0, 0}, 0, 3840, 1.0f, 1.0f),
        key(p[8], p[9], -16.0f, 0xFFFFFF, {80, 48, 0, 0}, 0, 3840, 1.0f, 1.0f),
    });
    table[1] = pair;
    table[19] = pair;
    table[3] = beaconGroupB(p);
    table[4] = table[3];
    // Both lamps blink with period 20 and stay on for 3, but their counters start at 0 and 10,
    // half a period apart, so they flash in turn.
    const BeaconEntry lamps = entryOf({
        key(p[13], p[10], p[11], 0x90FF, {96, 48, 20, 3}, 0, 4080, p[12], 1.0f),
        key(p[14], p[10], p[11], 0x90FF, {96, 48, 20, 3}, 10, 4080, p[12], 1.0f),
    });
    table[8] = lamps;
    table[18] = lamps;
    return table;
}

} // namespace varnel::sim
