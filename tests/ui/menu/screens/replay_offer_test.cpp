// The replay's overlay over the harness: the bands growing over 24 frames,
// the lap counter from the facts by mode, the typed title, the place line
// of the modes that have one, and the frame count held at 80.

#include "ui/menu/screens/replay_offer.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "render/frame/frame_facts_check.hpp"
#include "support/allocation_count.hpp"
#include "support/call_trace_print.hpp"
#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::ui::menu::screens {
namespace replay_offer_test {

using kit::CallRecord;
using test::menu::MenuHarness;

constexpr std::size_t kFacts = MenuWork::kRaceFacts;

struct OfferRig {
    MenuHarness h;
    unsigned row = findScreenRowByName("replay_offer");
    MenuResult frame(std::uint32_t b) {
        h.newFrame();
        h.work.pool(static_cast<int>(row), 0) = b;
        return screenRows()[row].handler(h.kit, row);
    }
    std::vector<CallRecord> textsAt(std::int32_t y) const {
        std::vector<CallRecord> found;
        for (const CallRecord& r : h.recordsOf(kit::kinds::drawText))
            if (r.args[2] == y) found.push_back(r);
        return found;
    }
};

TEST(ReplayOffer, TheBandsGrowFromTheEdgesOver24FramesThenTheCaptionsShow) {
    const struct {
        std::uint32_t b;
        std::int32_t top, bottom, height;
        bool captions;
        std::uint32_t next;
    } cases[] = {
        {0, 0, 446, 0, false, 1},    {10, 20, 426, 20, false, 11}, {23, 46, 400, 46, false, 24},
        {24, 48, 398, 48, true, 25}, {80, 48, 398, 48, true, 80},
    };
    for (const auto& c : cases) {
        OfferRig rig;
        ASSERT_EQ(rig.row, 55u);
        EXPECT_EQ(rig.frame(c.b), MenuResult{});
        const std::vector<CallRecord> lines = rig.h.recordsOf(kit::kinds::drawLine);
        ASSERT_EQ(lines.size(), 2u) << c.b;
        EXPECT_EQ(lines[0].args[1], c.top) << c.b;
        EXPECT_EQ(lines[1].args[1], c.bottom) << c.b;
        EXPECT_EQ(lines[0].args[2], 640);
        const std::vector<CallRecord> bands = rig.h.recordsOf(kit::kinds::drawQuad);
        ASSERT_EQ(bands.size(), 2u);
        EXPECT_EQ(bands[0].args[19], c.height) << c.b;
        EXPECT_EQ(bands[1].args[17], 448 - c.height) << c.b;
        EXPECT_EQ(rig.h.recordsOf(kit::kinds::drawText).empty(), !c.captions) << c.b;
        const std::vector<CallRecord> fade = rig.h.gameCallsOf(0x25B028);
        ASSERT_EQ(fade.size(), 1u);
        EXPECT_EQ(static_cast<std::uint32_t>(fade[0].args[2]), c.b < 24 ? (5 * c.b) << 24 | 0x808080u : 0x80808080u);
        EXPECT_EQ(rig.h.work.pool(static_cast<int>(rig.row), 0), c.next) << "held at 80";
    }
}

TEST(ReplayOffer, TheLapShownComesFromTheModesWordAndNeverPassesTheRacesLaps) {
    const struct {
        const char* name;
        std::uint32_t mode, laps, counter, second, secondShown, secondLap;
        std::int32_t lap;
    } cases[] = {
        {"the player's lap", 0, 5, 3, 0, 0, 0, 3},
        {"no lap yet shows lap 1", 0, 5, 0, 0, 0, 0, 1},
        {"a lap above the total shows the total", 2, 5, 6, 0, 0, 0, 5},
        {"two players, player 1 shown: facts word 2", 6, 5, 1, 4, 0, 2, 4},
        {"two players, player 2 shown: facts word 86", 6, 5, 1, 4, 1, 2, 2},
    };
    for (const auto& c : cases) {
        OfferRig rig;
        rig.h.work.word(106) = c.mode;
        rig.h.work.word(kFacts + 0) = c.laps;
        rig.h.work.word(kFacts + 1) = c.counter;
        rig.h.work.word(kFacts + 2) = c.second;
        rig.h.work.word(kFacts + 78) = c.secondShown;
        rig.h.work.word(kFacts + 86) = c.secondLap;
        EXPECT_EQ(replayLapShown(rig.h.work, c.mode), c.lap) << c.name;
        rig.frame(30);
        const std::vector<CallRecord> top = rig.textsAt(30);
        ASSERT_EQ(top.size(), 3u) << c.name;
        const auto value = rig.h.formatOf(static_cast<std::uint32_t>(top[1].args[3]));
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->format, 0x333E58u);
        EXPECT_EQ(value->values, std::vector<std::uint32_t>{static_cast<std::uint32_t>(c.lap)}) << c.name;
    }
}

TEST(ReplayOffer, OnlyTheRacesWithPlacesShowTheirPlaceAndTheTitleTypesTwoFramesACharacter) {
    for (std::uint32_t mode = 0; mode <= 6; ++mode) {
        OfferRig rig;
        rig.h.work.word(106) = mode;
        rig.h.work.word(kFacts + 85) = 2;
        rig.frame(60);
        const bool placed = mode == 0 || mode == 1 || mode == 4 || mode == 5;
        const std::vector<CallRecord> place = rig.textsAt(33);
        ASSERT_EQ(place.size(), placed ? 2u : 0u) << mode;
        if (placed) {
            EXPECT_EQ(rig.h.formatOf(static_cast<std::uint32_t>(place[1].args[3]))->values[0], 3u);
        }
        EXPECT_EQ(rig.textsAt(30).size(), mode == 4 ? 2u : 3u) << "the 99 trial shows no total";
        // The title: a truncation of its format to (60 - 24) / 2 characters.
        const std::vector<CallRecord> title = rig.textsAt(32);
        ASSERT_EQ(title.size(), 1u);
        const std::uint32_t at = static_cast<std::uint32_t>(title[0].args[3]) & 0x3FFFFFFFu;
        EXPECT_EQ(rig.h.trace.text[at], kit::kTruncationEntry);
        EXPECT_EQ(rig.h.trace.text[at + 1], 18);
    }
    // A negative choice word is read unsigned: the last entry.
    for (const auto& [word, entry] : {std::pair{0u, 0u}, std::pair{2u, 2u}, std::pair{9u, 3u}, std::pair{~0u, 3u}}) {
        OfferRig rig;
        rig.h.work.word(kFacts + 87) = word;
        rig.frame(40);
        const std::vector<CallRecord> foot = rig.textsAt(417);
        ASSERT_EQ(foot.size(), 2u);
        const auto choice = rig.h.formatOf(static_cast<std::uint32_t>(foot[1].args[3]));
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->values[0], 0x80000000u | (0x32C0B8 + 16 * entry)) << word;
    }
}

TEST(ReplayOffer, AFrameAllocatesNothingOnceTheTraceHasGrown) {
    OfferRig rig;
    rig.h.work.word(106) = 1;
    for (std::uint32_t b = 70; b < 80; ++b) rig.frame(b);
    test::takeAllocations();
    test::countAllocations(true);
    for (int i = 0; i < 5; ++i) rig.frame(80);
    test::countAllocations(false);
    EXPECT_EQ(test::takeAllocations(), 0u);
}

TEST(ReplayOffer, TheOverlaysTraceAtItsFrame60IsPinned) {
    OfferRig rig;
    rig.h.metrics.otherwise = 24;
    rig.h.colour(146) = 0x80204060u;
    rig.h.colour(232) = 0x80E8E8E8u;
    rig.h.colour(235) = 0x80EBEBEBu;
    rig.h.work.word(106) = 0;
    rig.h.work.word(kFacts + 0) = 3;
    rig.h.work.word(kFacts + 1) = 2;
    rig.h.work.word(kFacts + 85) = 4;
    rig.h.work.word(kFacts + 87) = 1;
    rig.frame(60);
    // A grand prix's replay at frame 60: the picture selection 0x258220 and
    // the opening marker, the full bands' call 0x25B028 (4, 0x80808080, 1.0)
    // with the block picture 0x1E30B00 and the rules at y 48 and 398, then
    // the lap label and the lap 2 right-aligned to 576 (width 24), the total
    // 3 at 594, the picture call 0x1E30AEC, the title cut to 18 characters
    // at (16, 32), the place label and the place 5 right-aligned to 460, the
    // foot's label, text, choice 1 centred on 186 and end, the picture call
    // 0x1E30AF4, the two bands 640 x 48 at y 0 and 400 in 0x4D000000, and
    // the closing call 0x8004. A change here needs the reason in its commit.
    test::menu::printCallTraceIfAsked("replay_offer, grand prix, frame 60", rig.h.trace,
                                      [&](std::uint32_t value) { return rig.h.textName(value); });
    EXPECT_EQ(render::hashCallTrace(rig.h.trace), 0xC198A6C0D7E47A27ull);
}

} // namespace replay_offer_test
} // namespace varnel::ui::menu::screens
