// The VS pool's words by game address, the players' car entries and the VS
// race words read from it, and the colours of the player's car.

#include "ui/menu/screens/vs_pool.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace vs_pool_test {

using test::menu::MenuHarness;

// Checks how the VS pool is read: its words by game address, the race and car entries built from
// its bytes, and the colour command for the player's car. The race and car tests need no harness;
// they set single bytes in this bare array of words and pass it on with a car table. A byte's
// offset picks the word by at / 4 and the place in it by at % 4, lowest byte first, so the stored
// layout does not depend on the host's byte order.
struct Pool {
    std::array<std::uint32_t, MenuWork::kPoolWords> words{};
    void setByte(std::size_t at, std::uint8_t value) {
        std::uint32_t& w = words[at / 4];
        const std::uint32_t shift = 8 * (at % 4);
        w = (w & ~(0xFFu << shift)) | static_cast<std::uint32_t>(value) << shift;
    }
};

TEST(VsPool, WordsAreFoundByTheirGameAddress) {
    MenuHarness h;
    std::uint32_t* pool = vsPool(h.work);
    EXPECT_EQ(vsPoolWord(pool, 0x1E49820), pool);
    // 0x1E49B6C lies 0x34C = 844 bytes past the first address, which is word 211. That run ends
    // there, so the next address, 0x1E49B70, must abort, while words 219 and 242 are found at
    // addresses far from it.
    EXPECT_EQ(vsPoolWord(pool, 0x1E49B6C), pool + 211);
    EXPECT_EQ(vsPoolWord(pool, 0x3346FC), pool + 219);
    EXPECT_EQ(vsPoolWord(pool, 0x334D10), pool + 242);
    EXPECT_DEATH(vsPoolWord(pool, 0x1E49B70), "the VS pool holds no word at the address asked for");
}

TEST(VsPool, ACarRowPastTheTableFailsNamingThePlayer) {
    Pool p;
    // Player 2's block starts 272 bytes after player 1's. Car 31 with a 2 in byte 54 asks for the
    // row after the car, 31 + 1 = 32, while the table's rows are 0 to 31.
    p.setByte(272 + 52, 31);
    p.setByte(272 + 54, 2);
    const VsRaceEntries race = vsRaceEntries(p.words.data(), VsCarTable{});
    EXPECT_EQ(race.ok, 0);
    EXPECT_EQ(race.failure, "player 2's car row 32 is past the car table's 32 rows");
    p.setByte(272 + 54, 0);
    const VsRaceEntries fine = vsRaceEntries(p.words.data(), VsCarTable{});
    EXPECT_EQ(fine.ok, 1) << "car 31 itself is in the table";
    EXPECT_EQ(fine.failure, "");
}

TEST(VsPool, CarEntriesTakeTheTableTheOptionsAndThePaintOfTheirSet) {
    Pool p;
    VsCarTable table;
    table.bytes[12 * 4 + 8] = 0x34;  // car 4's model
    table.bytes[12 * 5 + 10] = 0x56; // its variant row 5's version
    table.bytes[12 * 20 + 8] = 0x78;
    p.setByte(52, 4);
    p.setByte(53, 1);    // colour set 1
    p.setByte(54, 2);    // the variant row
    p.setByte(48, 0xFE); // signed
    // Paint starts at byte 64 with 64 bytes per colour set, 16 per colour and 4 per component: 64
    // + 64 + 48 + 8 is set 1, colour 3, component 2.
    p.setByte(64 + 64 + 16 * 3 + 8, 0x9A);
    const core::Outcome<VsCarEntry> painted = vsCarEntry(p.words.data(), 0, table);
    ASSERT_TRUE(painted.ok);
    EXPECT_EQ(painted.value.model, 0x34u);
    EXPECT_EQ(painted.value.variant, 0x56u);
    EXPECT_EQ(painted.value.option48, -2);
    EXPECT_EQ(painted.value.paint, -1);
    EXPECT_EQ(painted.value.colours[3][2], 0x9Au);
    // The colour set and paint bytes stay in the pool, so the empty colours below come from the
    // car number alone.
    p.setByte(52, 20);
    p.setByte(54, 0);
    const core::Outcome<VsCarEntry> plain = vsCarEntry(p.words.data(), 0, table);
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.value.model, 0x78u);
    EXPECT_EQ(plain.value.paint, 0) << "a car of 18 or more has no paint";
    EXPECT_EQ(plain.value.colours, (std::array<std::array<std::uint32_t, 3>, 4>{}));
}

TEST(VsPool, RaceWordsComeFromTheLayoutInUse) {
    struct Case {
        std::uint8_t layout;
        std::int32_t group, course, mode, laps;
    };
    // Both layouts' bytes are filled in either case, so a read from the wrong one shows. Code 13
    // splits into group 13 / 7 = 1 and course 13 % 7 = 6, code 9 into 1 and 2.
    const std::array<Case, 2> cases = {{{1, 1, 6, 10, 4}, {0, 1, 2, -3, 0}}};
    for (const Case& c : cases) {
        Pool p;
        p.setByte(28, c.layout);
        p.setByte(40, 9);    // first layout: course 9
        p.setByte(42, 0xFD); // its mode word, signed
        p.setByte(44, 13);   // second layout: course 13
        p.setByte(46, 3);    // laps less one
        const VsRaceEntries race = vsRaceEntries(p.words.data(), VsCarTable{});
        EXPECT_EQ(race.group, c.group) << "layout " << int(c.layout);
        EXPECT_EQ(race.course, c.course) << "layout " << int(c.layout);
        EXPECT_EQ(race.mode, c.mode) << "layout " << int(c.layout);
        EXPECT_EQ(race.laps, c.laps) << "layout " << int(c.layout);
    }
}

TEST(VsPool, TheColourCommandCarriesTheCareerColourSetOfItsByte) {
    MenuHarness h;
    h.career.colourSet = -2; // read unsigned: 254 mod 3 = 2
    h.career.colourSets[2][0] = {0x11, 0x22, 0x33};
    h.career.colourSets[2][3] = {0xAA, 0xBB, 0xCC};
    carColourCommand(h.kit, 0);
    const auto colours = h.commandsOf(0x707);
    ASSERT_EQ(colours.size(), 1u);
    // The first component goes into the lowest byte, so {0x11, 0x22, 0x33} packs to 0x332211.
    EXPECT_EQ(colours[0].words[0], 0x332211);
    EXPECT_EQ(colours[0].words[3], 0xCCBBAA);
}

} // namespace vs_pool_test
} // namespace varnel::ui::menu::screens
