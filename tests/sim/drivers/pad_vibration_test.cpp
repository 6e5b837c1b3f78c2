/*
 * Checks which bytes of a pad record a vibration request changes. The tests fill a record with one
 * byte value, make a request and then look at the bytes by offset: modes 1 to 3 start a pattern,
 * mode 0 works on the motor level and the other modes tried leave the record alone.
 */
#include "sim/drivers/pad_vibration.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace varnel::sim {
namespace {

std::uint16_t u16At(const PadDriverRecord& record, std::size_t at) {
    std::uint16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + at, sizeof value);
    return value;
}
std::uint8_t byteAt(const PadDriverRecord& record, std::size_t at) {
    return reinterpret_cast<const unsigned char*>(&record)[at];
}

// A record whose every byte is 0xA5: whatever a request must not touch keeps it.
PadDriverRecord filled() {
    PadDriverRecord record;
    std::memset(&record, 0xA5, sizeof record);
    return record;
}

TEST(PadVibration, ModesOneToThreeRestartTheirPattern) {
    for (int mode : {1, 2, 3}) {
        SCOPED_TRACE(mode);
        PadDriverRecord record = filled();
        PadVibration::request(record, mode, 200);
        EXPECT_EQ(u16At(record, PadVibration::kPatternByte), mode);
        EXPECT_EQ(u16At(record, PadVibration::kTickCounterByte), 0);
        EXPECT_EQ(u16At(record, PadVibration::kStepByte), 0);
        // The pattern and its two counters are adjacent 16-bit words, so copying those 6 bytes
        // into a fresh record leaves the full compare to catch a change elsewhere, such as the
        // level 200 being stored.
        PadDriverRecord expected = filled();
        std::memcpy(reinterpret_cast<unsigned char*>(&expected) + PadVibration::kPatternByte,
                    reinterpret_cast<unsigned char*>(&record) + PadVibration::kPatternByte, 6);
        EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0) << "only the pattern and its counters change";
    }
}

TEST(PadVibration, ModeZeroOnlyRaisesTheMotorLevel) {
    struct Case {
        std::uint8_t before;
        std::int32_t level;
        std::uint8_t after;
    };
    // The level is compared as a signed number before it is stored: -1 cut to a byte first would
    // be 255 and would replace 50.
    const Case cases[] = {{100, 180, 180}, {180, 180, 180}, {200, 180, 200}, {0, 0, 0}, {50, -1, 50}, {0, 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        PadDriverRecord record = filled();
        reinterpret_cast<unsigned char*>(&record)[PadVibration::kMotorLevelByte] = c.before;
        PadVibration::request(record, 0, c.level);
        EXPECT_EQ(byteAt(record, PadVibration::kMotorLevelByte), c.after);
        EXPECT_EQ(u16At(record, PadVibration::kPatternByte), 0xA5A5);
    }
}

TEST(PadVibration, OtherModesDoNothing) {
    for (int mode : {-1, 4, 5, 255}) {
        SCOPED_TRACE(mode);
        PadDriverRecord record = filled();
        PadVibration::request(record, mode, 250);
        const PadDriverRecord untouched = filled();
        EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
    }
}

} // namespace
} // namespace varnel::sim
