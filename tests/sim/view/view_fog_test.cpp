#include "sim/view/view_fog.hpp"

#include "sim/events/fault.hpp"
#include "support/sim_builders.hpp"
#include "support/sim_faults.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace varnel::sim {
namespace {

using testsupport::simFaultText;

using Words = std::array<std::int32_t, 4>;

// The course view data's fog: keys 160, 120, 40 and 0; keyframe i's first
// values 10 (i + 1) + j and second values 100 (i + 1) + j.
FogData courseFog() { return testsupport::makeCourseViewData().drawData.fog; }

TEST(FogAt, BlendsTheTwoKeyframesAroundTheNode) {
    const FogData fog = courseFog();
    struct Case {
        std::int32_t node;
        Words words;
    };
    const Case cases[] = {
        {-5, {40, 41, 42, 43}},   // below 0: node 0, on the last key (h = 0)
        {0, {40, 41, 42, 43}},    // on the last key
        {40, {30, 31, 32, 33}},   // on a key: that keyframe's values
        {80, {25, 26, 27, 28}},   // halfway between keys 40 and 120
        {120, {20, 21, 22, 23}},  // on a key
        {159, {10, 11, 12, 13}},  // 0.025 x (20 + j) + 0.975 x (10 + j), truncated
        {160, {10, 11, 12, 13}},  // at the count: the last node
        {5000, {10, 11, 12, 13}}, // far above it: the last node
    };
    for (const Case& c : cases) {
        const FogValues values = fogAt(fog, c.node, 160, false);
        EXPECT_EQ(values.keyWords, c.words) << "node " << c.node;
        EXPECT_EQ(values.wordA, 0x11u);
        EXPECT_EQ(values.wordB, 0x22u);
    }
}

TEST(FogAt, TheSplitViewReadsTheSecondValuesAndTheLastTwoWords) {
    const FogData fog = courseFog();
    const FogValues values = fogAt(fog, 80, 160, true);
    EXPECT_EQ(values.keyWords, (Words{250, 251, 252, 253}));
    EXPECT_EQ(values.wordA, 0x33u);
    EXPECT_EQ(values.wordB, 0x44u);
    EXPECT_EQ(fogAt(fog, 40, 160, true).keyWords, (Words{300, 301, 302, 303}));
}

TEST(FogAt, RefusesCoursesAndKeyframesItCannotBlend) {
    const FogData fog = courseFog();
    EXPECT_EQ(simFaultText([&] { (void)fogAt(fog, 0, 0, false); }), "fog 0x21EAE0: a course with no nodes");
    EXPECT_EQ(simFaultText([&] { (void)fogAt(fog, 0, -3, false); }), "fog 0x21EAE0: a course with no nodes");

    FogData one = fog;
    one.keyframes.resize(1);
    EXPECT_EQ(simFaultText([&] { (void)fogAt(one, 10, 160, false); }), "fog 0x21EAE0: no keyframes");

    // Keys that stop at 40 leave node 10 with no keyframe at or below it.
    FogData high = fog;
    high.keyframes.pop_back();
    EXPECT_EQ(simFaultText([&] { (void)fogAt(high, 10, 160, false); }),
              "fog 0x21EAE0: the keyframes end above the node");
    EXPECT_EQ(fogAt(high, 40, 160, false).keyWords, (Words{30, 31, 32, 33}));

    // A sentinel at the next keyframe's key: the blend would divide by zero.
    FogData same = fog;
    same.keyframes[0].key = 120;
    EXPECT_EQ(simFaultText([&] { (void)fogAt(same, 150, 160, false); }),
              "fog 0x21EAE0: two keyframes with one key (load::loadFogData makes the only valid FogData)");
    // Below the key the blend runs between keys 40 and 120 as before.
    EXPECT_EQ(fogAt(same, 119, 160, false).keyWords, fogAt(fog, 119, 160, false).keyWords);
}

} // namespace
} // namespace varnel::sim
