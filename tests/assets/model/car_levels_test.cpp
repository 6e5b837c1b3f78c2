/*
 * Checks how a car's level of detail becomes chains to load, a draw list and the textures that
 * list needs, with tables whose bytes show where a part number came from. A draw's slot counts the
 * chains ahead of it, so the lists expected from lodChains and lodDrawList depend on each other
 * and must change together. The expected draw lists are built with D and appendWheels and compared
 * entry by entry, so their order counts too. lodDrawGroups then joins such a list to a hand-made
 * CarFile and collects the textures by slot.
 */
#include "assets/model/car_levels.hpp"

#include "assets/model/car_file.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

// Table k's byte for level l is 10k + l; table 3 (chain b) is 250 + l, so b + 10 wraps.
LodTables distinctTables() {
    // The tables lie 8 bytes apart and levels 0 to 4 fill the first five bytes of each; the rest
    // stay 0. Hinged part 61, for example, is table 6 at level 1.
    LodTables t{};
    for (int k = 0; k < 10; ++k) {
        for (int l = 0; l < 5; ++l) t[8 * k + l] = static_cast<std::uint8_t>(k == 3 ? 250 + l : 10 * k + l);
    }
    return t;
}

// Set 0 is the body parts and set 1 the wheel parts, each numbered on its own.
LodDraw D(std::uint8_t set, std::uint32_t part, std::uint8_t kind, std::uint32_t instance, std::uint32_t slot,
          std::uint8_t phase = 0, std::uint8_t late = 0) {
    return LodDraw{set, part, kind, instance, slot, phase, late};
}

// The wheels take four parts in a row from first, one per instance, while the spokes use fixed
// parts 16 and 17, each for two instances.
void appendWheels(std::vector<LodDraw>& out, std::uint32_t first, std::uint32_t slot, std::uint8_t phase, bool spokes) {
    for (std::uint32_t k = 0; k < 4; ++k) out.push_back(D(1, first + k, 0, k, slot, phase));
    if (!spokes) return;
    out.push_back(D(1, 16, 1, 0, slot, phase));
    out.push_back(D(1, 16, 1, 1, slot, phase));
    out.push_back(D(1, 17, 1, 2, slot, phase));
    out.push_back(D(1, 17, 1, 3, slot, phase));
}

TEST(CarLevels, ChainListsOfEveryLevel) {
    const LodTables t = distinctTables();
    using V = std::vector<ChainRef>;
    // b + 10 is kept in eight bits: 250 + 10 = 260 gives the 4 of the last reference.
    EXPECT_EQ(lodChains(t, 0), (V{{0, 2}, {1, 254}, {0, 10}, {1, 10}, {0, 14}, {2, 0}, {0, 4}}));
    EXPECT_EQ(lodChains(t, 1), (V{{0, 3}, {1, 255}, {0, 11}, {1, 11}, {0, 15}, {2, 1}, {2, 4}, {0, 5}}));
    EXPECT_EQ(lodChains(t, 2), (V{{0, 4}, {1, 0}, {0, 12}, {1, 12}, {0, 16}, {2, 2}, {2, 4}, {0, 6}}));
    EXPECT_EQ(lodChains(t, 3), (V{{0, 13}, {1, 13}, {0, 17}, {2, 3}}));
    EXPECT_EQ(lodChains(t, 4), (V{{0, 14}, {1, 14}, {0, 18}}));
}

TEST(CarLevels, DrawListModel17Level0) {
    std::vector<LodDraw> want{D(0, 20, 6, 0, 2)};
    appendWheels(want, 40, 6, 0, true);
    for (std::uint32_t k = 0; k < 4; ++k) want.push_back(D(0, 50 + k, 2, k, 5));
    for (std::uint32_t s : {4u, 5u}) {
        want.push_back(D(0, 0, 4, 0, s));
        want.push_back(D(0, 90, 5, 0, s));
    }
    // Model 17's second hinged piece is drawn once, after all seven chains of level 0, while the
    // first is drawn at slots 4 and 5.
    want.push_back(D(0, 91, 5, 1, 7, 0, 1));
    want.push_back(D(0, 20, 6, 0, 7, 0, 1));
    EXPECT_EQ(lodDrawList(distinctTables(), 17, 0), want);
}

TEST(CarLevels, DrawListModel4Level1HasTwoWheelPhases) {
    std::vector<LodDraw> want{D(0, 21, 6, 0, 2)};
    // The sixth and seventh chains of level 1 are {2, 1} and {2, 4}. The wheels are drawn after
    // each of them, at slots 6 and 7, with phase 1 and then 2.
    appendWheels(want, 41, 6, 1, true);
    appendWheels(want, 41, 7, 2, true);
    for (std::uint32_t k = 0; k < 4; ++k) want.push_back(D(0, 51 + k, 2, k, 5));
    want.push_back(D(0, 14, 3, 0, 5));
    for (std::uint32_t s : {4u, 5u}) {
        want.push_back(D(0, 1, 4, 0, s));
        want.push_back(D(0, 61, 5, 0, s));
        want.push_back(D(0, 62, 5, 1, s));
    }
    want.push_back(D(0, 21, 6, 0, 8, 0, 1));
    EXPECT_EQ(lodDrawList(distinctTables(), 4, 1), want);
}

TEST(CarLevels, DrawListsOfTheLowLevels) {
    const LodTables t = distinctTables();
    std::vector<LodDraw> level3;
    // The wheels stand first in the list although their slot is the higher one: the list is not
    // sorted by slot.
    appendWheels(level3, 43, 4, 0, false);
    level3.push_back(D(0, 3, 4, 0, 2));
    level3.push_back(D(0, 3, 4, 0, 3));
    EXPECT_EQ(lodDrawList(t, 0, 3), level3);
    // Level 4: no wheels and no hinged pieces, only the two kind-4 records.
    EXPECT_EQ(lodDrawList(t, 8, 4), (std::vector<LodDraw>{D(0, 4, 4, 0, 2), D(0, 4, 4, 0, 3)}));

    std::vector<LodDraw> model16{D(0, 22, 6, 0, 2)};
    appendWheels(model16, 42, 6, 1, true);
    appendWheels(model16, 42, 7, 2, true);
    for (std::uint32_t k = 0; k < 4; ++k) model16.push_back(D(0, 52 + k, 2, k, 5));
    for (std::uint32_t s : {4u, 5u}) {
        model16.push_back(D(0, 2, 4, 0, s));
        model16.push_back(D(0, 82, 5, 0, s));
    }
    model16.push_back(D(0, 22, 6, 0, 8, 0, 1));
    EXPECT_EQ(lodDrawList(t, 16, 2), model16);

    // Part numbers do not wrap: 255 + 3 stays 258.
    LodTables high = t;
    // Table 4 holds the first wheel part. Entry 0 is the kind-6 draw, so entry 4 is the fourth
    // wheel.
    high[8 * 4 + 0] = 255;
    EXPECT_EQ(lodDrawList(high, 0, 0)[4].part, 258u);
}

TEST(CarLevels, FixedDrawList) {
    const auto draws = fixedDrawList(17);
    ASSERT_EQ(draws.size(), 12u);
    EXPECT_EQ(draws[9], D(0, 14, 5, 0, 0));
    EXPECT_EQ(draws[10], D(0, 15, 5, 1, 0));
    EXPECT_EQ(draws[11], D(0, 1, 6, 0, 0));
    EXPECT_EQ(fixedDrawList(3).size(), 10u);
}

gs::DrawState textured(std::uint16_t block) {
    gs::DrawState state;
    state.textured = true;
    state.texture.baseBlock = block;
    return state;
}

TEST(CarLevels, TextureGroupsBySlot) {
    LodTables t{}; // every table byte 0: the kind-4 part is body part 0 at slots a - 1 and a
    CarFile file;
    file.bodyParts.parts.resize(15);
    file.wheelParts.parts.resize(18);
    // Two equal textured draws and an untextured one leave a single key in the group.
    file.bodyParts.parts[0].draws = {{0, 3, textured(7), 0}, {0, 3, textured(7), 0}, {0, 3, gs::DrawState{}, 0}};
    file.wheelParts.parts[1].draws = {{0, 3, textured(9), 0}};
    auto groups = lodDrawGroups(t, file, 0, 4);
    ASSERT_TRUE(groups.ok) << groups.error;
    // Level 4 draws body part 0 after 2 and after 3 chains; the wheels are not drawn.
    ASSERT_EQ(groups.value.size(), 2u);
    EXPECT_EQ(groups.value.at(2).size(), 1u);
    EXPECT_EQ(groups.value.at(3).begin()->baseBlock, 7);
    auto level0 = lodDrawGroups(t, file, 0, 0);
    ASSERT_TRUE(level0.ok) << level0.error;
    EXPECT_EQ(level0.value.at(6).count(file.wheelParts.parts[1].draws[0].state.texture), 1u);

    // With 14 parts the last index is 13, so part 14 is refused. The body set goes back to 15
    // before the wheel set is cut, which leaves the wheels as the only cause of the second error.
    file.bodyParts.parts.resize(14);
    EXPECT_EQ(lodDrawGroups(t, file, 0, 0).error, "the levels of detail name part 14 of the body set, which has 14");
    file.bodyParts.parts.resize(15);
    file.wheelParts.parts.resize(17);
    EXPECT_EQ(lodDrawGroups(t, file, 0, 0).error, "the levels of detail name part 17 of the wheel set, which has 17");
}

} // namespace
} // namespace varnel::assets
