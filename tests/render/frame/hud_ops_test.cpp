// The HUD's shared operations: ramps, alphas, the race-time text and the
// timed messages' texts, glyphs and rows.
#include "render/frame/hud.hpp"

#include "support/hud_art.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::render {
namespace {

// Entries climb by 10 up to 180, then the last jumps to 200. The uneven last step shows that
// values are scaled by the last entry: entry 10 is 100 of 200, exactly half, where an even table
// ending at 190 would give another ratio.
RampTable ramp() {
    RampTable t{};
    for (std::int32_t k = 0; k < 20; ++k) t[static_cast<std::size_t>(k)] = k == 19 ? 200 : 10 * k;
    return t;
}

// The text with byte 7 written as '|'.
std::string shown(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // The switch byte is unprintable, so it is swapped one for one. The expected strings then
        // show where each switch stands and a failure prints readably.
        if (c == 7) c = '|';
    }
    return out;
}

TEST(HudRamp, CurveRunsTheTableOverItsDuration) {
    const RampTable t = ramp();
    // A time before the start gives 0, and a time past the duration stays at the peak, as the call
    // with 99 of 30 shows. Callers need not clamp the time themselves.
    EXPECT_EQ(hudCurve(t, -1, 30, 127), 0.0f);
    EXPECT_EQ(hudCurve(t, 0, 30, 127), 0.0f) << "the first entry";
    EXPECT_EQ(hudCurve(t, 30, 30, 127), 127.0f) << "the last entry, 200 of 200";
    EXPECT_EQ(hudCurve(t, 99, 30, 64), 64.0f);
    // t = 20 of 38: x = 19 * 20 / 38 = 10 exactly, entry 10 (100) of 200.
    EXPECT_EQ(hudCurve(t, 20, 38, 100), 50.0f);
    // t = 1 of 30: x = 0.6333, i = 0, f = 63: (63 * 10 + 37 * 0) * 127 / 20000.
    EXPECT_EQ(hudCurve(t, 1, 30, 127), static_cast<float>(63 * 10 * 127) / 20000.0f);
}

TEST(HudRamp, EnvelopeRisesHoldsAndFalls) {
    const RampTable t = ramp();
    EXPECT_EQ(hudEnvelope(t, -1, 30, 90, 120, 127), 0.0f);
    EXPECT_EQ(hudEnvelope(t, 120, 30, 90, 120, 127), 0.0f);
    EXPECT_EQ(hudEnvelope(t, 10, 30, 90, 120, 127), hudCurve(t, 10, 30, 127));
    EXPECT_EQ(hudEnvelope(t, 30, 30, 90, 120, 127), 127.0f);
    // The fall reuses the rising curve with the ticks left: at 100 of 120 there are 20 left, so
    // the value is that of tick 20 on the way up.
    EXPECT_EQ(hudEnvelope(t, 100, 30, 90, 120, 127), hudCurve(t, 20, 30, 127)) << "run backwards";
    EXPECT_EQ(hudRowFade(t, 119), 0.0f);
    EXPECT_EQ(hudRowFade(t, 360), 0.0f);
    EXPECT_EQ(hudRowFade(t, 200), 64.0f);
}

TEST(HudRamp, AlphasAndFloors) {
    // These four values fit adding one and holding the result within 0 to 128: 127 becomes 128, 0
    // becomes 1, -2 stops at 0 and 200 stops at 128.
    EXPECT_EQ(hudAlphaOf(127.0f), 128);
    EXPECT_EQ(hudAlphaOf(0.0f), 1);
    EXPECT_EQ(hudAlphaOf(-2.0f), 0);
    EXPECT_EQ(hudAlphaOf(200.0f), 128);
    EXPECT_EQ(subtractFloor(5, 9), 0u);
    EXPECT_EQ(subtractFloor(5, 0), 5u);
    // A negative amount counts as nothing to take away, so the result stays 5 and does not grow to
    // 8.
    EXPECT_EQ(subtractFloor(5, -3), 5u);
    EXPECT_EQ(subtractFloor(128, 28), 100u);
}

TEST(HudTimes, RaceTimeSwitchesMonospaceAroundTheMarks) {
    // 83456 ms is 1 minute, 23 seconds and 456 ms. The prefix and the digits lie between pairs of
    // switches, and the two marks stand outside them.
    EXPECT_EQ(shown(formatRaceTime("F  :", 83456).text()), "|F  :1|'|23|\"|456|");
    EXPECT_EQ(shown(formatRaceTime("F  :", -83456).text()), "|F  :1|'|23|\"|456|") << "the sign is dropped";
    EXPECT_EQ(shown(formatRaceTime("", 0).text()), "|0|'|00|\"|000|");
    // Minutes are not carried into hours and have no leading zero, while seconds fill two digits
    // and milliseconds three.
    EXPECT_EQ(shown(formatRaceTime("", 3600000).text()), "|60|'|00|\"|000|");
    // The literal is built as a subtraction because 9223372036854775808 does not fit a signed
    // 64-bit integer. For the same reason the value cannot be negated in that type, so its
    // magnitude needs an unsigned one.
    EXPECT_EQ(shown(formatRaceTime("S3 :", -9223372036854775807LL - 1).text()), "|S3 :153722867280912|'|55|\"|808|")
        << "the smallest time keeps its magnitude";
}

// The split message's rows for a split index and the end and split times.
HudCallList timeRows(std::int32_t splitIndex, std::int32_t end, std::array<std::int32_t, 3> splits) {
    const assets::RaceHud art = test::hudArtFixture();
    sim::HudFacts facts = test::hudFactsFixture(0);
    HudLayoutArt layoutArt;
    // An EXPECT is used because the ASSERT macros return without a value, which does not compile
    // in a function that returns a list.
    EXPECT_TRUE(prepareLayoutArt(layoutArt, facts, art).ok);
    facts.carWord91 = static_cast<std::uint32_t>(splitIndex);
    for (std::size_t k = 0; k < 3; ++k) facts.hubWords580[k] = static_cast<std::uint32_t>(splits[k]);
    // The third word is the row's tick. 200 lies inside the window of 120 to 359, so the rows are
    // drawn.
    facts.event4Words = {3, end, 200};
    HudCallList list;
    hudTimeRows(list, facts, layoutArt);
    return list;
}

std::string textOf(const HudCallList& list, std::size_t i) {
    return shown(std::get<TextCall>(list.calls.at(i)).text.text());
}

TEST(HudTimes, SplitRowsTakeTheirSplitAndGain) {
    struct Case {
        std::int32_t index;
        std::int32_t end;
        std::array<std::int32_t, 3> splits;
        std::string prefix;
        std::string gain;
        std::string best;
    };
    // With r = (index + 2) rem 3, the label is r + 1 and the split is r, raised by 3 when
    // negative. For 2147483647 the sum 2147483649 leaves 0, giving S1 and split 0. The gain is the
    // end time less the split, here -4294967295 ms, or 71582 minutes and 47.295 seconds.
    const Case cases[] = {
        // Index 0 takes split 2 and the label 3; the gain of -1,500 ms.
        {0, 60000, {1, 2, 61500}, "|S3 :1|'|00|\"|000|", "-0'01\"500", "|F  :1|'|01|\"|500|"},
        // Index -1 takes split 1 and the label 2; a gain of 0 reads +.
        {-1, 1000, {7, 1000, 9}, "|S2 :0|'|01|\"|000|", "+0'00\"000", "|F  :0|'|01|\"|000|"},
        // Index -4: (-4 + 2) rem 3 = -2, split 1, label -1.
        {-4, 2000, {0, 500, 0}, "|S-1 :0|'|02|\"|000|", "+0'01\"500", "|F  :0|'|00|\"|500|"},
        // The gain and the index in 64 bits: no wrap at the ends of a word.
        {2147483647,
         -2147483647 - 1,
         {2147483647, 0, 0},
         "|S1 :35791|'|23|\"|648|",
         "-71582'47\"295",
         "|F  :35791|'|23|\"|647|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const HudCallList list = timeRows(c.index, c.end, c.splits);
        ASSERT_EQ(list.calls.size(), 6u);
        EXPECT_EQ(textOf(list, 1), c.prefix);
        EXPECT_EQ(textOf(list, 2), c.gain);
        EXPECT_EQ(textOf(list, 4), c.best);
        for (std::uint8_t anchor : list.anchors) EXPECT_EQ(anchor, kAnchorLeft);
    }
}

TEST(HudTimes, SplitRowsShowFromTick120To359) {
    // These ticks sit just outside the window at either end, so together they pin both limits.
    for (std::int32_t ticks : {119, 360}) {
        const assets::RaceHud art = test::hudArtFixture();
        sim::HudFacts facts = test::hudFactsFixture(0);
        HudLayoutArt layoutArt;
        ASSERT_TRUE(prepareLayoutArt(layoutArt, facts, art).ok);
        facts.event4Words = {3, 1000, ticks};
        HudCallList list;
        hudTimeRows(list, facts, layoutArt);
        EXPECT_TRUE(list.calls.empty()) << ticks;
    }
}

TEST(HudTimes, TimeGapGlyphsStartFurtherLeftForTwoMinuteDigits) {
    struct Case {
        std::int64_t ms;
        std::int32_t firstX;
        std::vector<std::int32_t> cells;
    };
    const Case cases[] = {
        {61234, 80, {14, 12, 1, 10, 0, 1, 11, 2, 3, 4}},
        {600000, 64, {12, 1, 0, 10, 0, 0, 11, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        HudCallList list;
        hudTimeGlyphs(list, 0, c.ms, 236, 100);
        ASSERT_EQ(list.calls.size(), c.cells.size());
        std::int32_t x = c.firstX;
        // The advances are indexed by cell. Cell 14 advances by 0, so in the first case cells 14
        // and 12 both stand at x = 80, the digit 1 at 98 and cell 10 at 111. That keeps the count
        // at ten glyphs for one or two minute digits.
        constexpr std::int32_t kAdvance[] = {18, 13, 19, 18, 20, 18, 19, 18, 18, 18, 11, 16, 18, 11, 0};
        for (std::size_t k = 0; k < c.cells.size(); ++k) {
            const auto& s = std::get<SpriteCall>(list.calls[k]);
            EXPECT_EQ(s.sprite, 273);
            EXPECT_EQ(s.column, c.cells[k]);
            EXPECT_EQ(s.x, x);
            EXPECT_EQ(s.y, 366);
            x += kAdvance[c.cells[k]];
        }
    }
    HudCallList faint;
    // hudAlphaOf turns a curve value of 0 into 1, so an opacity of 1 has to count as invisible
    // too.
    hudTimeGlyphs(faint, 1, 1000, 236, 1);
    EXPECT_TRUE(faint.calls.empty()) << "an opacity of 1 draws nothing";
}

TEST(HudTimes, LapSecondsShowTheSecondsWithinTheMinute) {
    const assets::RaceHud art = test::hudArtFixture();
    // Whole minutes are dropped: 61234 ms leaves 1234, shown as 1"234. The seconds have no leading
    // zero here, unlike in formatRaceTime.
    for (auto [ms, text] : {std::pair{61234, "1\"234"}, {59999, "59\"999"}, {1000, "1\"000"}}) {
        sim::HudFacts facts = test::hudFactsFixture(0);
        HudLayoutArt layoutArt;
        ASSERT_TRUE(prepareLayoutArt(layoutArt, facts, art).ok);
        facts.event4Words = {2, ms, 10};
        HudCallList list;
        formatLapSeconds(list, facts, layoutArt);
        ASSERT_EQ(list.calls.size(), 5u);
        EXPECT_EQ(textOf(list, 3), text);
        EXPECT_EQ(std::get<TextCall>(list.calls[0]).text.text(), "LAP");
        EXPECT_EQ(std::get<TextCall>(list.calls[2]).text.text(), "BEST");
        EXPECT_TRUE(std::holds_alternative<PanelCall>(list.calls[4]));
    }
}

} // namespace
} // namespace varnel::render
