/*
 * Writes vibration requests straight into a pad driver's record at fixed byte offsets, so the
 * record's layout must keep matching the offsets in PadVibration.
 */
#include "sim/drivers/pad_vibration.hpp"

#include <cstring>

namespace varnel::sim {

namespace {

// Copying by bytes works at any offset, whatever its alignment.
void storeU16(PadDriverRecord& record, std::size_t at, std::uint16_t value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + at, &value, sizeof value);
}

} // namespace

void PadVibration::request(PadDriverRecord& record, std::int32_t mode, std::int32_t level) {
    auto* bytes = reinterpret_cast<unsigned char*>(&record);
    if (mode >= 1 && mode <= 3) {
        storeU16(record, kPatternByte, static_cast<std::uint16_t>(mode));
        storeU16(record, kTickCounterByte, 0);
        storeU16(record, kStepByte, 0);
    } else if (mode == 0) {
        // Several requests can arrive; the highest level stays.
        if (std::int32_t{bytes[kMotorLevelByte]} < level) bytes[kMotorLevelByte] = static_cast<std::uint8_t>(level);
    }
}

} // namespace varnel::sim
