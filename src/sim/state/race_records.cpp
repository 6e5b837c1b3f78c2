/*
 * Proves at compile time that the names of the race constants do not overlap, and holds the small
 * functions that read, copy, build and zero a race's records. Constants stay raw 32-bit words in
 * SimData and become floats only when asked for; a car sheet is put together from three parallel
 * arrays. A view record takes its starting values from ViewData, which must be filled first. The
 * zeroing functions write straight over memory the caller owns, and nothing here keeps state
 * between calls.
 */
#include "sim/state/race_records.hpp"

#include <array>
#include <bit>
#include <cstring>

namespace varnel::sim {

namespace {

// Every name of the constants view with the words it holds.
struct NamedWords {
    std::size_t first;
    std::size_t count;
};
namespace c = constants;
// The check sees only what is listed here, so a new constant needs its own row with the right word
// count. The pedal words are not consecutive (348, 357, 358, 385) and therefore take four rows of
// one word.
constexpr NamedWords kNamedWords[] = {
    {c::positionScale, 1},
    {c::courseHeadingConstants, 7},
    {c::contactConstants, 7},
    {c::driveThreshold, 1},
    {c::excursionConstants, 3},
    {c::ringScale, 1},
    {c::ringTolerance, 1},
    {c::bandFactors, 2},
    {c::ceilingTable, 256},
    {c::tyreConstants, 7},
    {c::computerTyreConstants, 8},
    {c::gapReset, 1},
    {c::remainingTimeScale, 1},
    {c::wanderWidth, 1},
    {c::driverScale, 1},
    {c::particleRandomScale, 1},
    {c::effectDrawScale, 1},
    {c::acceleratorRiseTime, 1},
    {c::acceleratorCreepTime, 1},
    {c::brakeRiseTime, 1},
    {c::brakeMinSpeed, 1},
    {c::brakeForceScale, 1},
    {c::sideLoadScale, 1},
    {c::autopilotOffsetScale, 1},
    {c::engineConstants, 15},
    {c::followTuning, 15},
    {c::gearboxConstants, 5},
    {c::rumbleTuning, 3},
    {c::swerveTuning, 2},
    {c::computerSideLoad, 1},
    {c::pedalTuning[0], 1},
    {c::boostTuning, 4},
    {c::approachTuning, 4},
    {c::pedalTuning[1], 1},
    {c::pedalTuning[2], 1},
    {c::lineScale, 1},
    {c::driftTuning, 18},
    {c::cinematicValue, 1},
    {c::feedbackTuning, 3},
    {c::markSpeed, 1},
    {c::brakeThreshold, 1},
    {c::glowSpeed, 1},
    {c::pedalTuning[3], 1},
    {c::tintTable, 12},
    {c::exhaustPoints, 72},
    {c::exhaustClasses, 90},
    {c::smokeSpread, 1},
    {c::flameLife, 1},
    {c::flameDrop, 1},
    {c::particleMotion, 4},
    {c::smokeSpeed, 1},
    {c::driftSmokeSpeed, 1},
    {c::liftLevel, 1},
    {c::swerveSmokeSpeed, 1},
    {c::sparkSpeed, 1},
    {c::edgeScale, 1},
    {c::wallFriction, 1},
    {c::bodyConstants, 17},
    {c::surfaceTable, 16},
    {c::bumpConstants, 4},
    {c::paceTuning, 4},
    {c::frontWheelConstants, 4},
    {c::motionConstants, 17},
    {c::crossPointScale, 1},
    {c::stripTolerance, 1},
    {c::turnThreshold, 1},
    {c::turnThresholdYaw, 1},
    {c::spinDeadZones, 4},
    {c::frontCamber, 1},
    {c::frontToe, 2},
    {c::rearToe, 2},
    {c::rideHeight, 1},
    {c::lowModelDrop, 1},
    {c::model14Drop, 1},
    {c::spinOffset, 1},
    {c::groundSearchReach, 1},
    {c::groundRingScale, 1},
    {c::groundRingTolerance, 1},
    {c::groundWideScale, 1},
    {c::groundWideTolerance, 1},
    {c::groundStripScale, 1},
    {c::chaseTuning, 2},
    {c::spinLimit, 20},
    {c::nodeScale, 1},
    {c::nodeTolerance, 1},
    {c::playerLowering, 1},
    {c::computerLowering, 1},
    {c::headingOffset, 1},
    {c::spread, 1},
    {c::timeStep, 1},
    {c::difficultyLevelHard, 1},
    {c::difficultyLevelEasy, 1},
    {c::difficultyLevelNormal, 1},
};

// No word is held by two names, and every name lies inside the record.
// (The strip scale is the cross points' scale by its own definition, one
// name for two uses; the tick length and the remaining-time scale are two
// words read from one float.)
consteval bool raceConstantsShareNoWord() {
    // Keeps the second name out of the table: if it ever got a word of its own, this fails and the
    // name needs a row.
    static_assert(c::stripScale == c::crossPointScale);
    std::array<int, c::kWords> holders{};
    for (const NamedWords& named : kNamedWords) {
        // Must precede the counting, which indexes by word. The last word passes: 691 + 1 = 692.
        if (named.count == 0 || named.first + named.count > c::kWords) return false;
        // Example: bandFactors holds words 21 and 22. With a count of 3 it would also take 23, and
        // ceilingTable's first word would then reach 2 holders and fail.
        for (std::size_t w = named.first; w < named.first + named.count; ++w)
            if (++holders[w] > 1) return false;
    }
    return true;
}
static_assert(raceConstantsShareNoWord(), "two names of the race constants' view hold one word");

} // namespace

// Reinterprets the bits without converting the number: 0x3F800000 gives 1.0f. A word of 692 or
// more throws std::out_of_range.
float SimData::constantF32(std::size_t word) const { return std::bit_cast<float>(constants.at(word)); }

// The same index picks all three parts, so the arrays must stay in step. The result is a copy; k
// above 16 throws.
CarSpec SimData::spec(std::size_t k) const {
    return CarSpec{specHeads.at(k), specSpeedBlocks.at(k), specEngines.at(k)};
}

ViewData copyViewData(const ViewData& viewData) { return viewData; }

// The option bytes are taken by position, so their order matters.
RaceView::RaceView(float carryHeight, std::uint32_t demoViewConstant, std::array<std::uint8_t, 3> options)
    : cameraCycle(options[0]), extraChaseCamera(options[1]), rearMirror(options[2]) {
    first.carry.height = carryHeight;
    second.carry.height = carryHeight;
    demoCameraState.viewConstant = demoViewConstant;
}

RaceView makeViewRecord(const ViewData& viewData, std::array<std::uint8_t, 3> options) {
    return RaceView(viewData.cameraConstant, viewData.demoViewConstant, options);
}

// `first` must point to at least `count` consecutive records; all 14 cars make 14 x 2,892 = 40,488
// bytes. Zero bytes read as 0 and 0.0f in each field.
void prepareReplaySnapshot(CarRecord* first, std::size_t count) {
    std::memset(static_cast<void*>(first), 0, sizeof(CarRecord) * count);
}

// `count` is in wheels, not cars: one car's four take 4 x 348 = 1,392 bytes, and the car's other
// fields keep their values.
void clearCarRecords(WheelRecord* first, std::size_t count) {
    std::memset(static_cast<void*>(first), 0, sizeof(WheelRecord) * count);
}

} // namespace varnel::sim
