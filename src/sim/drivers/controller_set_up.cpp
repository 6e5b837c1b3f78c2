/*
 * Turns the controller settings into a fixed 64-byte block and back: bytesOf appends the fields in
 * order and controllerSetUpOf reads them at set offsets, so a field moved or resized in one must
 * change in the other.
 */
#include "sim/drivers/controller_set_up.hpp"

#include "core/byte_writer.hpp"
#include "core/bytes.hpp"

#include <algorithm>

namespace varnel::sim {

ControllerSetUpBytes bytesOf(const ControllerSetUp& s) {
    core::ByteWriter out;
    out.putBytes(s.sources);
    out.putLe(s.vibrationOff, 4);
    for (std::uint8_t byte : {s.steeringRow, s.acceleratorRow, s.brakeRow, s.steeringCentre}) out.putByte(byte);
    out.putBytes(s.steeringLimits);
    out.putBytes(s.acceleratorLimits);
    out.putBytes(s.brakeLimits);
    out.putBytes(s.zero);
    out.putLe(s.wheelLower, 4);
    out.putLe(s.wheelUpper, 4);
    ControllerSetUpBytes b{};
    std::copy_n(out.bytes.begin(), b.size(), b.begin());
    return b;
}

// The fixed-size span lets every offset go unchecked. Values are taken as they stand, with no
// range test on rows or limits.
ControllerSetUp controllerSetUpOf(std::span<const std::uint8_t, kControllerSetUpSize> b) {
    ControllerSetUp s;
    std::copy_n(b.begin(), 40, s.sources.begin());
    s.vibrationOff = core::loadLe32(b.data() + 40);
    s.steeringRow = b[44];
    s.acceleratorRow = b[45];
    s.brakeRow = b[46];
    s.steeringCentre = b[47];
    s.steeringLimits = {b[48], b[49]};
    s.acceleratorLimits = {b[50], b[51]};
    s.brakeLimits = {b[52], b[53]};
    s.zero = {b[54], b[55]};
    s.wheelLower = core::loadLe32(b.data() + 56);
    s.wheelUpper = core::loadLe32(b.data() + 60);
    return s;
}

} // namespace varnel::sim
