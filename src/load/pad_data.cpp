/*
 * Reads the pad tables through one cursor over the executable. readPadTables copies the fixed rows
 * and wheel words, then follows four stored addresses and has readVibrationPattern collect the
 * steps at each. Any failed read gives up the whole set of tables.
 */
#include "load/pad_data.hpp"

#include <string>

namespace varnel::load {

using core::Outcome;

Outcome<std::vector<sim::VibrationStep>> readVibrationPattern(assets::ExeCursor& cursor, std::uint32_t address) {
    using Result = Outcome<std::vector<sim::VibrationStep>>;
    std::vector<sim::VibrationStep> steps;
    steps.reserve(sim::kVibrationStepLimit);
    for (std::uint32_t s = 0; s < sim::kVibrationStepLimit; ++s) {
        const std::uint32_t at = address + 4 * s;
        // A step is 4 bytes: two signed motor bytes, then a signed 16-bit tick count. Tick bytes
        // FF FF read as -1 and end the pattern.
        sim::VibrationStep step;
        step.firstMotor = static_cast<std::int8_t>(cursor.readUnsigned(at, 1));
        step.secondMotor = static_cast<std::int8_t>(cursor.readUnsigned(at + 1, 1));
        step.ticks = static_cast<std::int16_t>(cursor.readUnsigned(at + 2, 2));
        // Checked before the step is kept, so a failed read is never taken for a step or for the
        // end.
        if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
        steps.push_back(step);
        if (step.ticks < 0) return steps;
    }
    return Result::failure("the vibration pattern at " + assets::hexText(address) + " has no end within " +
                           std::to_string(sim::kVibrationStepLimit) + " steps");
}

Outcome<sim::PadTables> readPadTables(const assets::ExecutableImage& image) {
    using Result = Outcome<sim::PadTables>;
    assets::ExeCursor cursor(image);
    sim::PadTables tables;
    for (std::uint32_t r = 0; r < 6; ++r) {
        // Rows are 8 bytes apart, so r = 4 is read 32 bytes in and becomes steering row 1.
        sim::PadRow& row = r < 3 ? tables.pressureRows[r] : tables.steeringRows[r - 3];
        row[0] = static_cast<std::int32_t>(cursor.readUnsigned(kPadDriverRows + 8 * r, 4));
        row[1] = static_cast<std::int32_t>(cursor.readUnsigned(kPadDriverRows + 8 * r + 4, 4));
    }
    for (std::uint32_t w = 0; w < 11; ++w) {
        const auto word = static_cast<std::int32_t>(cursor.readUnsigned(kWheelWords + 4 * w, 4));
        if (w < 6)
            tables.wheelUpper[w] = word;
        else
            tables.wheelLower[w - 6] = word;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t address = cursor.readUnsigned(kVibrationPatternTable + 4 * k, 4);
        // The address must have been read properly before it is followed.
        if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
        auto pattern = readVibrationPattern(cursor, address);
        if (!pattern.ok) return Result::passOn(pattern);
        tables.vibrationPatterns[k] = std::move(pattern.value);
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    return tables;
}

} // namespace varnel::load
