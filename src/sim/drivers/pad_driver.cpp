/*
 * Turns two pads' raw readings into the steering, pedal and button words the simulation reads, and
 * works out their vibration. For each connected pad, padVibration refreshes its record, hands a
 * PadView to drivePad, and stores the PadOutput in the race's hub and the record before it
 * advances the vibration pattern. drivePad builds a short-lived Driver, which takes the pad type's
 * row of sources from the set-up and fills the output by that type's rules. Sources are numbers in
 * one input table, read through buttonValue.
 */
#include "sim/drivers/pad_driver.hpp"

#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::sim {

namespace {

// These two are bits of the held buttons; the four below are bits of the output word. That is why
// 0x8000 can be left in one and shift down in the other.
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kAcceleratorBits = 0x0700;
constexpr std::uint16_t kBrakeBits = 0x3800;
constexpr std::uint16_t kShiftUp = 0x4000;
constexpr std::uint16_t kShiftDown = 0x8000;

// For a button, value is a mask; for an analogue entry it is an index into the 16 analogue bytes;
// for the wheel it is not used.
struct Entry {
    std::uint8_t kind; // 0 a button bit, 1 an analogue byte, 2 the wheel word
    std::uint16_t value;
};

// The input table, entries 1 to 35.
constexpr std::array<Entry, 36> kInputTable{{
    {0, 0},      {0, 0x0100}, {0, 0x0800}, {0, 0x1000}, {0, 0x2000}, {0, 0x4000}, {0, 0x8000}, {0, 0x0001}, {0, 0x0002},
    {0, 0x0004}, {0, 0x0008}, {0, 0x0010}, {0, 0x0020}, {0, 0x0040}, {0, 0x0080}, {1, 0},      {1, 1},      {1, 2},
    {1, 3},      {1, 0},      {1, 1},      {1, 2},      {1, 3},      {2, 0},      {1, 6},      {1, 4},      {1, 7},
    {1, 5},      {1, 14},     {1, 15},     {1, 12},     {1, 13},     {1, 8},      {1, 9},      {1, 10},     {1, 11},
}};

bool inTable(std::int32_t n) { return n >= 1 && n <= 35; }

// An entry counts as on: a set bit, a nonzero byte or a nonzero wheel word.
bool entryOn(std::int32_t n, std::uint16_t buttons, const PadView& view) {
    return inTable(n) && buttonValue(n, buttons, view) != 0;
}

bool bothSides(const PadView& view) { return (view.held & kRight) != 0 && (view.held & kLeft) != 0; }

// Replaces just the low byte, with negative steering in two's complement: -127 is stored as 0x81.
void putSteering(PadOutput& out, std::int32_t steering) {
    out.padWord = static_cast<std::uint16_t>((out.padWord & 0xFF00) | (static_cast<std::uint32_t>(steering) & 0xFF));
}

// A level of 0 to 7 goes into bits 8 to 10 for the accelerator or 11 to 13 for the brake. The bits
// are added without clearing, so a level must be put once, into a word where they are still 0.
void putLevel(PadOutput& out, int which, std::int32_t level) {
    const std::uint32_t bits = (static_cast<std::uint32_t>(level) & 7u) << (which == 0 ? 8 : 11);
    out.padWord = static_cast<std::uint16_t>(out.padWord | bits);
}

// The valid mark tells padVibration to copy the value to the record; without it the record's
// earlier value stays.
void putValue(PadOutput& out, int which, std::int32_t value) {
    if (which == 0) {
        out.accelerator = static_cast<std::uint8_t>(value);
        out.acceleratorValid = true;
    } else {
        out.brake = static_cast<std::uint8_t>(value);
        out.brakeValid = true;
    }
}

class Driver {
public:
    // The type must already be 0 to 4, since it picks the row: type 2 copies sources 16 to 23. The
    // arguments are held by reference and must outlive the Driver.
    Driver(const PadView& view, const ControllerSetUp& setUp, const PadTables& tables)
        : view_(view), setUp_(setUp), tables_(tables) {
        const auto type = static_cast<std::size_t>(view.type);
        std::copy_n(setUp.sources.begin() + static_cast<std::ptrdiff_t>(8 * type), 8, row_.begin());
    }

    PadOutput run() {
        switch (view_.type) {
            case 0:
                digital();
                break;
            case 1:
                stickType();
                break;
            case 2:
                pressureType();
                break;
            case 3:
                calibratedType();
                break;
            case 4:
                wheelType();
                break;
            default:
                break;
        }
        return out_;
    }

private:
    std::int32_t source(std::size_t k) const { return row_[k]; }
    std::int32_t value(std::int32_t n) const { return inTable(n) ? buttonValue(n, view_.held, view_) : 0; }

    std::int32_t steeringValue(std::int32_t rowNumber) const {
        if (bothSides(view_)) return 0;
        const bool right = (view_.held & kRight) != 0, left = (view_.held & kLeft) != 0;
        if (rowNumber == 0) return right ? 127 : left ? -127 : 0;
        std::int32_t c = 0;
        // Entries 27 and 25 are the pressure bytes for left and right. Halving brings them to the
        // signed range: a full 255 gives -128 on the left and 127 on the right.
        if (left)
            c = -(value(27) / 2) - 1;
        else if (right)
            c = value(25) / 2;
        const PadRow row = padTableRow(tables_.steeringRows, rowNumber - 1, "a steering row");
        return rangeScale(c, row[0], row[1]);
    }

    void stickPressure(int which, bool withValue) {
        // One stick byte serves both pedals: below 128 it is the accelerator, from 128 up the
        // brake, and the pedal not concerned returns before it writes.
        const std::int32_t b = view_.analogue[1];
        std::int32_t e = 0;
        if (which == 0) {
            if (b >= 128) return;
            e = 127 - b;
        } else {
            if (b < 128) return;
            e = b - 128;
        }
        // Travel up to 32 counts as none and from 112 as full. A byte of 55 is a travel of 72,
        // which gives 40 * 127 / 80 = 63 and level 3.
        e = (std::min(std::max(e, 32), 112) - 32) * 127 / 80;
        putLevel(out_, which, e >> 4);
        if (withValue) putValue(out_, which, e);
    }

    void pressureValue(int which, std::int32_t src, std::int32_t rowNumber) {
        if (src == 16) {
            stickPressure(which, true);
            return;
        }
        const std::uint16_t bits = which == 0 ? kAcceleratorBits : kBrakeBits;
        if (rowNumber == 0) {
            // Taking 21 off a pressure entry gives the button entry of the same control: 25,
            // analogue byte 4, becomes 4, the bit 0x2000.
            if (entryOn(src - 21, view_.held, view_)) out_.padWord = static_cast<std::uint16_t>(out_.padWord | bits);
            putValue(out_, which, (out_.padWord & bits) != 0 ? 255 : 0);
            return;
        }
        const PadRow row = padTableRow(tables_.pressureRows, rowNumber - 1, "a pressure row");
        const std::int32_t l = value(src) / 2;
        const std::int32_t d = rangeScale(l, row[0], row[1]);
        putLevel(out_, which, d / 16);
        putValue(out_, which, d);
    }

    void pedalButton(std::size_t k, std::uint16_t bits) {
        if (entryOn(source(k), view_.held, view_)) out_.padWord = static_cast<std::uint16_t>(out_.padWord | bits);
    }
    void accelButton() { pedalButton(1, kAcceleratorBits); }
    void brakeButton() { pedalButton(2, kBrakeBits); }

    // Shifts and the view change read the newly pressed buttons, so a held button acts once;
    // looking back reads the held ones and lasts as long as the button is down.
    void extraButtons() {
        if (entryOn(source(3), view_.pressed, view_))
            out_.padWord = static_cast<std::uint16_t>(out_.padWord | kShiftUp);
        if (entryOn(source(4), view_.pressed, view_))
            out_.padWord = static_cast<std::uint16_t>(out_.padWord | kShiftDown);
        if (entryOn(source(5), view_.pressed, view_)) out_.viewChange = 1;
        if (entryOn(source(6), view_.held, view_)) out_.lookBack = 127;
        if (entryOn(source(7), view_.held, view_)) out_.lookBack = 127;
    }

    void digital() {
        const bool right = (view_.held & kRight) != 0, left = (view_.held & kLeft) != 0;
        putSteering(out_, bothSides(view_) ? 0 : right ? 127 : left ? -127 : 0);
        accelButton();
        brakeButton();
        extraButtons();
    }

    void stickType() {
        const std::int32_t src = source(0);
        std::int32_t steering = 0;
        if (src == 6) {
            // Entry 6 stands for the left and right buttons together. stickScale brings 127 and
            // -128 to exactly 127 and -127.
            const bool right = (view_.held & kRight) != 0, left = (view_.held & kLeft) != 0;
            steering = stickScale(bothSides(view_) ? 0 : right ? 127 : left ? -128 : 0);
        } else if (src == 15 || src == 17) {
            steering = stickScale(value(src) - 128);
        }
        putSteering(out_, steering);
        if (source(1) == 16)
            stickPressure(0, false);
        else
            accelButton();
        if (source(2) == 16)
            stickPressure(1, false);
        else
            brakeButton();
        extraButtons();
    }

    void pressureType() {
        const std::int32_t src = source(0);
        std::int32_t steering = 0;
        if (src == 17) {
            steering = steeringValue(setUp_.steeringRow);
            // The stick overrides the buttons when it is outside its dead zone. Readings of 97 to
            // 160 give 0; 255 gives 95 * 127 / 95 = 127 and 1 gives -127. A reading of 0 is set by
            // hand because the formula would give -128.
            const std::int32_t a = view_.analogue[2];
            std::int32_t stick = 0;
            if (a >= 128)
                stick = std::max(a - 160, 0) * 127 / 95;
            else if (a >= 1 && a <= 96)
                stick = (a - 96) * 127 / 95;
            else if (a == 0)
                stick = -127;
            if (stick != 0) steering = stick;
        } else if (src == 15) {
            steering = stickScale(view_.analogue[0] - 128);
        } else if (src == 27) {
            steering = steeringValue(setUp_.steeringRow);
        }
        putSteering(out_, steering);
        pressureValue(0, source(1), setUp_.acceleratorRow);
        pressureValue(1, source(2), setUp_.brakeRow);
        extraButtons();
    }

    void calibratedPedal(int which, std::int32_t src, std::int32_t other, const std::array<std::uint8_t, 2>& limits) {
        // The pedal's own analogue entry, or 22 for either pedal, is scaled between its limits;
        // another source counts as a button with full level. With limits of 20 and 220, a reading
        // of 120 gives 63 and level 3.
        if (src == other || src == 22) {
            const std::int32_t v = rangeScale(value(src), limits[0], limits[1]);
            putLevel(out_, which, v >> 4);
        } else if (which == 0) {
            accelButton();
        } else {
            brakeButton();
        }
    }

    void calibratedType() {
        // The limits count from the centre, not from 0. With a centre of 128 and limits of 10 and
        // 110, a reading of 188 is 60 off and gives 50 * 127 / 100 = 63, while 118 gives 0.
        const std::int32_t steering =
            rangeScale(view_.analogue[0] - setUp_.steeringCentre, setUp_.steeringLimits[0], setUp_.steeringLimits[1]);
        putSteering(out_, steering);
        calibratedPedal(0, source(1), 20, setUp_.acceleratorLimits);
        calibratedPedal(1, source(2), 21, setUp_.brakeLimits);
        extraButtons();
    }

    void wheelType() {
        // Both numbers come from the set-up record and are checked before they index the wheel
        // tables.
        if (setUp_.wheelUpper > 5) raiseSimFault("pad driver", "a wheel upper entry beyond its table");
        if (setUp_.wheelLower > 4) raiseSimFault("pad driver", "a wheel lower entry beyond its table");
        const std::int32_t hi = tables_.wheelUpper[setUp_.wheelUpper];
        const std::int32_t lo = tables_.wheelLower[setUp_.wheelLower];
        putSteering(out_, rangeScale(static_cast<std::int16_t>(view_.wheel), lo, hi));
        accelButton();
        brakeButton();
        extraButtons();
    }

    const PadView& view_;
    const ControllerSetUp& setUp_;
    const PadTables& tables_;
    std::array<std::uint8_t, 8> row_{};
    PadOutput out_{};
};

std::uint16_t half(std::uint32_t word, std::size_t i) { return static_cast<std::uint16_t>(word >> (16 * i)); }

// Pad 0 has the low half of a shared word and pad 1 the high half. The mask keeps the other pad's
// half as it was.
void setHalf(std::uint32_t& word, std::size_t i, std::uint16_t value) {
    const std::uint32_t shift = static_cast<std::uint32_t>(16 * i);
    word = (word & ~(0xFFFFu << shift)) | (std::uint32_t{value} << shift);
}

void setByte(std::uint32_t& word, std::size_t i, std::uint8_t value) {
    const std::uint32_t shift = static_cast<std::uint32_t>(8 * i);
    word = (word & ~(0xFFu << shift)) | (std::uint32_t{value} << shift);
}

void vibrate(PadDriverRecord& record, const PadTables& tables) {
    // The second motor fades by 8 a call, even with no pattern running. The first motor has no
    // such fade.
    record.motorLevel = record.motorLevel < 8 ? 0 : static_cast<std::uint8_t>(record.motorLevel - 8);
    const std::uint16_t p = record.vibrationPattern;
    if (p == 0) return;
    if (p > 4)
        raiseSimFault("pad vibration", ("a channel mode beyond the four patterns (" + std::to_string(p) + ")").c_str());
    const std::vector<VibrationStep>& pattern = tables.vibrationPatterns[p - 1];
    if (pattern.empty())
        raiseSimFault("pad vibration", "SimData holds no vibration patterns (load::loadPadData fills SimData::pad)");
    const std::size_t s = record.patternStep;
    // A step must have another after it, because the code below reads the next one to see whether
    // the pattern ends.
    if (s + 1 >= pattern.size()) raiseSimFault("pad vibration", "a step beyond the end of the pattern");
    const VibrationStep& step = pattern[s];
    // A step raises the motors to its strength but does not lower them, so a stronger level
    // already there stays.
    if (std::int32_t{record.firstMotor} < step.firstMotor)
        record.firstMotor = static_cast<std::uint8_t>(step.firstMotor);
    if (std::int32_t{record.motorLevel} < step.secondMotor)
        record.motorLevel = static_cast<std::uint8_t>(step.secondMotor);
    record.patternTicks = static_cast<std::uint16_t>(record.patternTicks + 1);
    // patternTicks is not reset between steps, so a step's ticks are counted from the pattern's
    // start: with 3 and then 5, the first lasts three calls and the second two. A next step with
    // negative ticks marks the end and stops both motors.
    if (static_cast<std::int32_t>(record.patternTicks) >= step.ticks) {
        record.patternStep = static_cast<std::uint16_t>(s + 1);
        if (pattern[s + 1].ticks < 0) {
            record.vibrationPattern = 0;
            record.firstMotor = 0;
            record.motorLevel = 0;
        }
    }
}

} // namespace

// The buttons are passed apart from the view so that a caller can ask about held or newly pressed
// ones. Analogue and wheel entries ignore them and give the present reading.
std::int32_t buttonValue(std::int32_t n, std::uint16_t buttons, const PadView& view) {
    if (!inTable(n)) return 0;
    const Entry& entry = kInputTable[static_cast<std::size_t>(n)];
    switch (entry.kind) {
        case 0:
            return buttons & entry.value;
        case 1:
            return view.analogue[entry.value];
        default:
            return static_cast<std::int16_t>(view.wheel);
    }
}

PadRow padTableRow(const std::array<PadRow, 3>& rows, std::int32_t index, const char* name) {
    if (index < 0 || index >= 3) raiseSimFault("pad driver", (std::string(name) + " beyond its table").c_str());
    return rows[static_cast<std::size_t>(index)];
}

// Takes a dead zone of lo off both signs, stops at hi and stretches the rest to 127. With 10 and
// 110, 60 gives 63 and -60 gives -63. If hi is below lo, nothing is stretched and the result is lo
// with the sign of the input, 0 counting as positive.
std::int32_t rangeScale(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    std::int32_t r = 0;
    if (v >= 0) {
        r = std::min(std::max(v, lo), hi) - lo;
        if (r < 0) r = lo;
    } else {
        r = std::max(std::min(v, -lo), -hi) + lo;
        if (r > 0) r = -lo;
    }
    if (lo < hi) return static_cast<std::int32_t>(std::int64_t{r} * 127 / (std::int64_t{hi} - lo));
    return r;
}

// The same shape with fixed limits of 32 and 127: 80 gives 48 * 127 / 95 = 64. Stopping at -127
// makes -128 give -127 as well.
std::int32_t stickScale(std::int32_t a) {
    if (a >= 0) return (std::min(std::max(a, 32), 127) - 32) * 127 / 95;
    const std::int32_t r = std::max(std::min(a, -32), -127) + 32;
    return r * 127 / 95;
}

PadOutput drivePad(const PadView& view, const ControllerSetUp& setUp, const PadTables& tables) {
    // Must come before the Driver is built, because its constructor uses the type to find a row.
    if (view.type < 0 || view.type > 4) return PadOutput{};
    return Driver(view, setUp, tables).run();
}

void padVibration(RaceState& state, const PadTables& tables, const std::array<ControllerSetUp, 2>& controls,
                  const PadPair& pads) {
    const bool paused = state.hub[hub::paused] != 0;
    for (std::size_t i = 0; i < 2; ++i) {
        PadDriverRecord& record = state.pads[i];
        const PadRecord& pad = pads[i];
        if (pad.connected == 0) {
            // A pad that is not connected starts afresh when it returns: with held at 0, buttons
            // already down then count as newly pressed.
            std::memset(static_cast<void*>(&record), 0, sizeof record);
            record.secondWord = -1;
            record.type = -1;
            continue;
        }
        record.presence = 110;
        record.secondWord = 4;
        record.type = pad.kind;
        // previous must take the old held before it is overwritten. With 0x2000 before and 0x6000
        // now, pressed is 0x4000.
        record.previous = record.held;
        record.held = pad.buttons;
        record.pressed = static_cast<std::uint16_t>(record.held & ~record.previous);
        // This order fixes the indexes in the input table: right stick in bytes 0 and 1, left
        // stick in 2 and 3, pressures in 4 to 15. A type 4 pad has its wheel word, low byte first,
        // in the first two.
        std::array<std::uint8_t, 16> analogue{};
        std::memcpy(analogue.data(), pad.rightStick.data(), 2);
        std::memcpy(analogue.data() + 2, pad.leftStick.data(), 2);
        std::memcpy(analogue.data() + 4, pad.pressures.data(), 12);
        record.analogue = analogue;
        if (pad.kind == 4) record.wheel = static_cast<std::uint16_t>(analogue[1] * 256 + analogue[0]);

        const PadView view{record.type, record.held, record.pressed, record.analogue, record.wheel};
        PadOutput out = drivePad(view, controls[i], tables);

        if (paused) {
            out.viewChange = 0;
            out.lookBack = 0;
        }
        const std::int32_t level = (out.padWord >> 8) & 7;
        const std::uint16_t latch = half(state.hub[hub::acceleratorLatch], i);
        // The latch sets at level 5 and clears at 0, so levels 1 to 4 change nothing. For levels
        // 6, 6, 3, 5 latchEdge is 1 at the first 6 and 0 from the second on; it takes a level of 0
        // before 5 gives 1 again.
        if (level >= 5) {
            setHalf(state.hub[hub::latchEdge], i, latch == 0 ? 1 : 0);
            setHalf(state.hub[hub::acceleratorLatch], i, 1);
        } else if (level == 0) {
            setHalf(state.hub[hub::acceleratorLatch], i, 0);
        }

        setHalf(state.hub[hub::padWords], i, out.padWord);
        // During a pause this word keeps its last value, while padWords still follows the pad.
        if (!paused) setHalf(state.hub[hub::livePadWord], i, out.padWord);
        setByte(state.hub[hub::viewControls], 2 * i, out.viewChange);
        setByte(state.hub[hub::viewControls], 2 * i + 1, out.lookBack);
        if (out.acceleratorValid) record.analogueAccelerator = out.accelerator;
        if (out.brakeValid) record.analogueBrake = out.brake;

        // Runs before the motors are silenced, so a pattern keeps its place and ends on time even
        // with vibration off.
        vibrate(record, tables);
        if (controls[i].vibrationOff != 0 || pad.kind == 0) {
            record.firstMotor = 0;
            record.motorLevel = 0;
        }
    }
}

} // namespace varnel::sim
