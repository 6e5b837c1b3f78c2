/*
 * Pins down the bytes of a fresh view record. makeViewRecord fills a RaceView from a ViewData and
 * three camera settings; the first test reads the expected values back, sets those fields to zero
 * in a copy and lets nonZeroBytes show that nothing else was written. The second test ties the
 * default constructor to the same result, so the two ways of making a record cannot drift apart.
 */
#include "sim/state/race_records.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace varnel::sim {
namespace {

// Bytes of `view` that differ from zero, as (offset, byte) pairs.
template <typename T> std::vector<std::pair<std::size_t, std::uint8_t>> nonZeroBytes(const T& record) {
    std::vector<std::pair<std::size_t, std::uint8_t>> out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    // Walking sizeof(T) covers padding as well as members, so a stray value in a gap can show up
    // too.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        if (bytes[i] != 0) out.emplace_back(i, bytes[i]);
    return out;
}

TEST(RaceView, NewRecordHoldsOnlyItsCreationValues) {
    ViewData data;
    data.cameraConstant = 2.5f;
    data.demoViewConstant = 0xC0FFEE01u;
    const RaceView view = makeViewRecord(data, {1, 0, 1});

    EXPECT_EQ(view.cameraCycle, 1);
    EXPECT_EQ(view.extraChaseCamera, 0);
    EXPECT_EQ(view.rearMirror, 1);
    EXPECT_EQ(view.first.carry.height, 2.5f);
    EXPECT_EQ(view.second.carry.height, 2.5f);
    EXPECT_EQ(view.demoCameraState.viewConstant, 0xC0FFEE01u);
    EXPECT_EQ(view.first.startSignal.sign, -1);
    EXPECT_EQ(view.first.startSignal.message, -1);
    EXPECT_EQ(view.fade.kind, 0);
    EXPECT_EQ(view.fade.ticksLeft, 120);
    for (const DrawSelect* select : {&view.first.select, &view.second.select}) {
        EXPECT_EQ(select->viewCar, -1);
        EXPECT_EQ(select->viewFlag, 1);
        for (const CarLevel& level : select->level) {
            EXPECT_EQ(level.level, 4);
            EXPECT_EQ(level.besideLevel, 4);
        }
    }
    for (const SceneryEventSlot& slot : view.scenery.slots) EXPECT_EQ(slot.object, -1);

    // Every other byte is zero: clearing the creation values leaves none.
    RaceView cleared = view;
    cleared.cameraCycle = cleared.rearMirror = 0;
    cleared.first.carry.height = cleared.second.carry.height = 0.0f;
    cleared.demoCameraState.viewConstant = 0;
    // Only the first view's startSignal is cleared, so the byte check below also requires
    // second.startSignal to be zero from the start.
    cleared.first.startSignal.sign = cleared.first.startSignal.message = 0;
    cleared.fade.ticksLeft = 0;
    for (DrawSelect* select : {&cleared.first.select, &cleared.second.select}) {
        select->viewCar = 0;
        select->viewFlag = 0;
        for (CarLevel& level : select->level) level.level = level.besideLevel = 0;
    }
    for (SceneryEventSlot& slot : cleared.scenery.slots) slot.object = 0;
    EXPECT_TRUE(nonZeroBytes(cleared).empty());
}

TEST(RaceView, DefaultRecordEqualsOneMadeFromZeroViewData) {
    const RaceView made = makeViewRecord(ViewData{}, {});
    const RaceView plain;
    // Stricter than comparing members: 0.0f and -0.0f would differ here.
    EXPECT_EQ(std::memcmp(&made, &plain, sizeof(RaceView)), 0);
}

} // namespace
} // namespace varnel::sim
