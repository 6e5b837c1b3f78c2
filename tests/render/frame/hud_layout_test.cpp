// The HUD's layout by race kind and the build around it: one worked facts
// record per race kind, the speed digits, lap cells, countdown, ring and
// banner, the two-player re-scale, the layer width, every refusal, and no
// allocation once the layer and the call list have grown.
#include "render/frame/hud.hpp"

#include "core/maths.hpp"
#include "support/allocation_count.hpp"
#include "support/hud_art.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>

using varnel::test::gAllocations;
using varnel::test::gCounting;

namespace varnel::render {
namespace {

// Each call as a short word and its anchor: S<sprite>, G, M<mark>, Bar, Tab,
// Row, Strip, Map<marker>, T<font>, MT<scale>, PT, Arc, P, L.
std::string summary(const HudCallList& list) {
    // Builds one word per call, in drawing order. The calls and anchors lists run in parallel, so
    // anchors[i] belongs to calls[i] and is written after the '@'.
    std::ostringstream out;
    for (std::size_t i = 0; i < list.calls.size(); ++i) {
        if (i != 0) out << ' ';
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                // The branches are if constexpr because each call type has its own members: a
                // plain if would have to compile c.sprite for types that lack it.
                if constexpr (std::is_same_v<T, SpriteCall>) out << 'S' << c.sprite;
                if constexpr (std::is_same_v<T, GaugeCall>) out << 'G';
                // int{} makes the value print as a number even where it is stored in a byte, which
                // a stream would otherwise write as a character.
                if constexpr (std::is_same_v<T, MarkCall>) out << 'M' << int{c.mark};
                if constexpr (std::is_same_v<T, BarBoxCall>) out << "Bar";
                if constexpr (std::is_same_v<T, TabBoxCall>) out << "Tab";
                if constexpr (std::is_same_v<T, RowBoxCall>) out << "Row";
                if constexpr (std::is_same_v<T, StripBoxCall>) out << "Strip";
                if constexpr (std::is_same_v<T, MapCall>) out << "Map" << c.marker;
                if constexpr (std::is_same_v<T, TextCall>) out << 'T' << c.font;
                if constexpr (std::is_same_v<T, MeshTextCall>) out << "MT" << c.scale;
                if constexpr (std::is_same_v<T, PosedTextCall>) out << "PT";
                if constexpr (std::is_same_v<T, ArcCall>) out << "Arc";
                if constexpr (std::is_same_v<T, PanelCall>) out << 'P';
                if constexpr (std::is_same_v<T, LineCall>) out << 'L';
            },
            list.calls[i]);
        out << '@' << int{list.anchors[i]};
    }
    return out.str();
}

// Puts spaces between the words only, so the caller adds those around the run; an n of 0 gives an
// empty string.
std::string times(const std::string& word, int n) {
    std::string out;
    for (int k = 0; k < n; ++k) out += (k == 0 ? "" : " ") + word;
    return out;
}

// Runs the two steps in the order layoutHud needs: the art is prepared first, then laid out with
// the lap count from the facts. The error handed back is the layout's alone; a failed preparation
// is reported by the expectation, which is non-fatal because a function returning a value cannot
// use ASSERT_TRUE.
HudCallList layout(const sim::HudFacts& facts, const assets::RaceHud& art, std::string* error = nullptr) {
    HudLayoutArt layoutArt;
    const auto prepared = prepareLayoutArt(layoutArt, facts, art);
    EXPECT_TRUE(prepared.ok) << prepared.error;
    HudCallList list;
    const auto laid = layoutHud(list, facts, static_cast<std::int32_t>(facts.laps), layoutArt);
    if (error != nullptr) *error = laid.error;
    return list;
}

// The speed panel of HUD kind 0 with the speed 100 (no hundreds, tens 6,
// units 2, all three drawn).
const std::string kSpeedPanel = "G@2 S2@2 S3@2 S5@2 S6@2 S6@2 S6@2 S7@2 S1@2 S0@2 M0@2";
// Lap 2 of 3 in two passes, rows 0 and 1 at the left, the two lap rows at the right.
const std::string kLapsAndRows =
    "S240@2 S238@2 S240@2 S240@2 S238@2 S240@2 " + times("S241@0", 22) + " " + times("S241@2", 22);
// The calls after the lap rows, which differ between race kinds only in the strip's sprite: 243
// for kind 2, 242 for the other kinds that have this tail.
std::string tail(int strip) {
    return " S" + std::to_string(strip) + "@2 Strip@2 S244@2 Bar@2 S246@0 Tab@0 S248@0 Tab@0 Row@2 Row@2 M3@2";
}

TEST(HudLayout, EachRaceKindLaysOutItsParts) {
    const assets::RaceHud art = test::hudArtFixture();
    struct Case {
        std::uint32_t raceKind;
        std::string expected;
    };
    const std::string marks = " S237@0 S237@0 M2@0 ";
    const Case cases[] = {
        {0, kSpeedPanel + " Map0@0 Map1@0" + marks + kLapsAndRows + tail(242)},
        {1, kSpeedPanel + " Map0@0 Map2@0 Map3@0 Map4@0" + marks + kLapsAndRows + tail(242)},
        {2, kSpeedPanel + " Map0@0" + marks + kLapsAndRows + tail(243)},
        {3, kSpeedPanel},
        {4, kSpeedPanel + " Map0@0" + marks + kLapsAndRows + tail(242)},
        {5, kSpeedPanel + " Map0@0 Map1@0" + marks + kLapsAndRows + tail(242)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raceKind);
        sim::HudFacts facts = test::hudFactsFixture(c.raceKind);
        // Three list markers matter only to race kind 1, which draws them as Map2 to Map4; the
        // other kinds get the same count and must not show it.
        facts.listMarkerCount = 3;
        const HudCallList list = layout(facts, art);
        EXPECT_EQ(summary(list), c.expected);
        // The speed panel takes calls 0 to 10 and the player's own marker is call 11, so the three
        // rivals are calls 12 to 14.
        if (c.raceKind == 1) {
            // Rivals 0 to 2 in the colours 212, 209 and 211.
            EXPECT_EQ(std::get<MapCall>(list.calls[12]).colour.value, 212u);
            EXPECT_EQ(std::get<MapCall>(list.calls[13]).colour.value, 209u);
            EXPECT_EQ(std::get<MapCall>(list.calls[14]).colour.value, 211u);
        }
    }

    // The two-player race (kind 6) for player 1: the dividing lines, the
    // clock, the speed panel with the threshold's gauge digits, the map,
    // the laps at the left and the lap count at the right.
    const assets::RaceHud twoArt = test::hudArtFixture(27);
    sim::HudFacts two = test::hudFactsFixture(6, 27);
    // Player 1 has the lower half, which starts at y 224.
    two.viewIndex = 1;
    const HudCallList list = layout(two, twoArt);
    const std::string expected =
        "L@3 L@3 L@3 L@3 S249@2 " + times("S241@2", 5) + " Tab@2 M3@2 G@2 S218@2 S217@2 " + times("S224@2", 5) +
        " S219@2 S221@2 S222@2 S222@2 S223@2 S217@2 S216@2 M0@2 Map0@0 S237@0 S237@0 M2@0 " +
        "S240@0 S238@0 S240@0 S240@0 S238@0 S240@0 S242@0 Strip@0 S241@2 S241@2 S245@2 M3@2 T18@2 M4@2 Tab@2 M3@2";
    EXPECT_EQ(summary(list), expected);
    // Four lines and the sprite 249 come first, so call 5 is the first clock digit; it sits 69
    // below the top of the lower half, at 293.
    EXPECT_EQ(std::get<SpriteCall>(list.calls[5]).y, 224 + 69) << "the clock on player 1's half";
}

TEST(HudLayout, SpeedDigitsShowHundredsOnlyWhereTheKindAlwaysDoes) {
    // Both HUD kinds are given the same speed. Kind 0 draws a leading 0 for the hundreds, kind 5
    // leaves that digit out. Race kind 3 is used because it lays out nothing but the speed panel.
    for (auto [kind, cells] : {std::pair<std::uint32_t, std::vector<std::int32_t>>{0, {0, 6, 2}}, {5, {6, 2}}}) {
        const assets::RaceHud art = test::hudArtFixture(static_cast<std::int32_t>(kind));
        const HudCallList list = layout(test::hudFactsFixture(3, kind), art);
        std::vector<std::int32_t> shown;
        std::vector<std::int32_t> xs;
        // Each HUD kind has a block of eight sprites with its digits at offset 6, so kind 0 uses
        // sprite 6 and kind 5 uses sprite 46.
        const std::int32_t digitSprite = static_cast<std::int32_t>(kind) * 8 + 6;
        for (const HudCall& call : list.calls) {
            if (const auto* s = std::get_if<SpriteCall>(&call); s != nullptr && s->sprite == digitSprite) {
                // The digit sheet has five cells to a row, so the digit 6 is column 1 of row 1: 1
                // + 5 * 1.
                shown.push_back(s->column + 5 * s->row);
                xs.push_back(s->x);
            }
        }
        EXPECT_EQ(shown, cells) << kind;
        // The fixture's width for the digit sprite: sprite 6 gives 14 and sprite 46 gives 9, since
        // 46 % 9 is 1. The units must then stand at x 28 and 18, in the same place whether or not
        // the hundreds are drawn.
        const std::int32_t w = 8 + digitSprite % 9;
        EXPECT_EQ(xs.back(), 2 * w) << "the units two digit widths along";
    }
}

TEST(HudLayout, LapRowCellsReadTheGameTimeForm) {
    sim::HudFacts facts = test::hudFactsFixture(0);
    const LapRowCells row0 = lapRowCells(facts, 0);
    // Cells 3 to 10 hold the time, with 10 and 11 as the separators: 1, 23 and 456 here, which is
    // 83456 milliseconds.
    EXPECT_EQ(std::vector<std::int32_t>(row0.cells.begin() + 3, row0.cells.end()),
              (std::vector<std::int32_t>{1, 10, 2, 3, 11, 4, 5, 6}));
    EXPECT_EQ(row0.cells[0], 20);
    // The lap rows start at row 3, so row 3 is lap 1 and row 4 is lap 2; cell 1 holds the lap
    // number.
    const LapRowCells lap1 = lapRowCells(facts, 3);
    EXPECT_TRUE(lap1.best) << "the first lap's time equals row 0's";
    EXPECT_EQ(lap1.cells[0], 20);
    EXPECT_EQ(lap1.cells[1], 1);
    EXPECT_EQ(lap1.cells[2], 13);
    const LapRowCells lap2 = lapRowCells(facts, 4);
    EXPECT_FALSE(lap2.best);
    // Row 4 reads its time from event2Words[3]. A time of 0 means there is none yet: each digit
    // becomes cell 12, while the lap number and the separators stay.
    facts.event2Words[3] = 0;
    const LapRowCells none = lapRowCells(facts, 4);
    EXPECT_EQ(none.cells, (std::array<std::int32_t, 11>{20, 2, 13, 12, 10, 12, 12, 11, 12, 12, 12}));
    facts.mode = 4;
    // In mode 4 a time of 2 h 25 min puts the hours in cell 0 and the tens of the minutes in cell
    // 2, cells which hold 20 and 13 in a lap row.
    facts.event2Words[0] = 2 * 3600000 + 25 * 60000;
    const LapRowCells hours = lapRowCells(facts, 1);
    EXPECT_EQ(hours.cells[0], 2);
    EXPECT_EQ(hours.cells[1], 13);
    EXPECT_EQ(hours.cells[2], 2);
    // More laps than rows: the rows follow the lap now.
    facts.laps = 8;
    facts.carLap = 6;
    facts.lapsShown = 5;
    // Row 3 has moved on from lap 1 to lap 2, as five rows that end with lap 6 must begin there.
    EXPECT_EQ(lapRowCells(facts, 3).cells[1], 2);
}

// Follows startCount through three moments: 30 for the digit, 100 for the ring while it is partly
// filled, and 215 for the start text. Race kind 3 keeps the other parts out of the list, so the
// countdown's calls come first and can be read by index.
TEST(HudLayout, CountdownDigitThenStartTextAndTheRing) {
    const assets::RaceHud art = test::hudArtFixture();
    sim::HudFacts facts = test::hudFactsFixture(3);
    facts.startCount = 30;
    HudCallList list = layout(facts, art);
    // Three copies of the digit and at least ten arcs must be there before the calls are read by
    // index.
    ASSERT_GE(list.calls.size(), 13u);
    const std::array<std::uint32_t, 3> alphas = {1, 1, 0};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& p = std::get<PosedTextCall>(list.calls[k]);
        EXPECT_EQ(p.text.text(), "3");
        EXPECT_EQ(p.colour.alpha, alphas[k]) << "every ramp still 0: cap less peak";
        EXPECT_EQ(list.anchors[k], kAnchorCentre);
    }
    EXPECT_EQ(std::get<PosedTextCall>(list.calls[0]).x, 314.0f);
    EXPECT_EQ(std::get<PosedTextCall>(list.calls[2]).x, 322.0f);
    // The 64 characters cover the three texts (15), eight whole arc words (48) and the first
    // letter of the ninth.
    EXPECT_EQ(summary(list).substr(0, 64), "PT@1 PT@1 PT@1 " + times("Arc@1", 10).substr(0, 49));

    // The ring at t = 100 (p = 30): segments 0 to 14 at full alphas.
    facts.startCount = 100;
    list = layout(facts, art);
    std::vector<std::int32_t> segments;
    for (const HudCall& call : list.calls) {
        if (const auto* a = std::get_if<ArcCall>(&call)) {
            segments.push_back(a->value);
            EXPECT_EQ(a->radius, 80);
            EXPECT_EQ(a->colours[0].alpha, 38u);
            EXPECT_EQ(a->colours[1].alpha, 128u);
            EXPECT_EQ(a->colours[2].alpha, 128u);
        }
    }
    // The arcs must be numbered without a gap from the start: 15 of them with 14 as the last.
    ASSERT_EQ(segments.size(), 15u);
    EXPECT_EQ(segments.back(), 14);
    EXPECT_EQ(std::get<PosedTextCall>(list.calls[0]).text.text(), "3") << "the 3 shows until t = 105";

    // From 210 the start text replaces the digit, centred; the ring shrinks.
    facts.startCount = 215;
    list = layout(facts, art);
    const auto& go = std::get<PosedTextCall>(list.calls[0]);
    EXPECT_EQ(go.text.text(), "GO");
    EXPECT_EQ(go.centred, 1);
    EXPECT_EQ(go.x, 320.0f);
    // The start text, like the digit, is drawn as three calls, so the ring's first arc is call 3.
    const auto& ring = std::get<ArcCall>(list.calls[3]);
    // layout() keeps its prepared art to itself, so it is prepared again here to get at the ramp.
    HudLayoutArt layoutArt;
    ASSERT_TRUE(prepareLayoutArt(layoutArt, facts, art).ok);
    // The curve is read at step 5 of 20, as 215 is 5 ticks past 210, and what it gives is taken
    // off the full radius of 80.
    EXPECT_EQ(ring.radius, core::consoleWord(80.0f - hudCurve(layoutArt.ramp, 5, 20, 80)));
    // The equality above would also hold if the curve gave 0; this makes sure the ring has really
    // shrunk.
    EXPECT_LT(ring.radius, 80);
}

// Samples the banner at three counts. At 10 three copies are still apart, at 45 the text is held
// at scale 2 and alpha 128, and at 130 a single copy at scale 1 is left.
TEST(HudLayout, BannerSlidesTogetherThenFades) {
    const assets::RaceHud art = test::hudArtFixture();
    sim::HudFacts facts = test::hudFactsFixture(3);
    facts.lastEventCounter = 10;
    HudCallList list = layout(facts, art);
    ASSERT_GE(list.calls.size(), 5u);
    // The 34 characters reach into the speed panel, so they also fix that the banner and its two
    // lines are laid out before it.
    EXPECT_EQ(summary(list).substr(0, 34), "MT0@1 MT0@1 MT0@1 L@3 L@3 G@2 S2@2");
    // The three copies are 20 apart at this count.
    EXPECT_EQ(std::get<MeshTextCall>(list.calls[0]).x, 60);
    EXPECT_EQ(std::get<MeshTextCall>(list.calls[1]).x, 80);
    EXPECT_EQ(std::get<MeshTextCall>(list.calls[2]).x, 100);
    EXPECT_EQ(std::get<MeshTextCall>(list.calls[1]).text.text(), "FINAL LAP");
    facts.lastEventCounter = 45;
    list = layout(facts, art);
    const auto& held = std::get<MeshTextCall>(list.calls[0]);
    EXPECT_EQ(held.scale, 2);
    EXPECT_EQ(held.colour.alpha, 128u);
    facts.lastEventCounter = 130;
    list = layout(facts, art);
    // The gauge comes straight after the one text, which rules out both lines and any further
    // copies.
    EXPECT_EQ(summary(list).substr(0, 10), "MT1@1 G@2 ") << "no lines once their width is 0";
}

TEST(HudLayout, EndPanelAndMessagesFollowTheEndTicks) {
    const assets::RaceHud art = test::hudArtFixture();
    struct Case {
        std::int32_t kind;
        std::int32_t ticks;
        std::string tail;
    };
    // Kind 3 is tried on both sides of its change at 120 ticks: 119 still gives the short form,
    // 120 the full panel. Kind 4 also has a short and a long form, kind 2 gives its panel at 50
    // already, and kind 5 adds nothing.
    const Case cases[] = {
        {3, 119, "S253@0 T16@0 L@0"}, {3, 120, "T15@0 T16@0 T15@0 L@0 T16@0 P@0"}, {4, 200, "T16@0 L@0 S273@0 P@0"},
        {4, 50, "S253@0 T16@0 L@0"},  {2, 50, "T16@0 L@0 T15@0 T16@0 P@0"},        {5, 50, ""},
    };
    for (const Case& c : cases) {
        sim::HudFacts facts = test::hudFactsFixture(0);
        // The words are the kind of ending, its time and the ticks since it.
        facts.event4Words = {c.kind, 83456, c.ticks};
        const std::string all = summary(layout(facts, art));
        const std::string before = summary(layout(test::hudFactsFixture(0), art));
        // The end panel is appended after everything else, so cutting off the length of the same
        // HUD without an ending leaves only the panel's calls. Kind 5 must leave an empty string,
        // without even the joining space.
        EXPECT_EQ(all.substr(before.size()), c.tail.empty() ? "" : " " + c.tail) << c.kind << " at " << c.ticks;
    }
    // The time gap of kind 0 with its shade, then the extra message.
    sim::HudFacts gap = test::hudFactsFixture(0);
    gap.event4Words = {0, 1500, 160};
    gap.event6Word = 40;
    const std::string all = summary(layout(gap, art));
    const std::string before = summary(layout(test::hudFactsFixture(0), art));
    // The panel's part ends at P@0; the two mesh texts and two lines after it belong to the
    // message that event6Word turns on.
    EXPECT_EQ(all.substr(before.size()),
              " T15@0 " + times("S273@0", 10) + " S253@0 S260@0 S260@0 S258@0 P@0 MT4@1 MT5@1 L@3 L@3");
}

// Race kind 6 goes only with HUD kind 27, and the one-player races only with 0 to 26, so 27 is
// refused for race kind 0 and 26 for race kind 6. Players are 0 and 1, lap rows 0 to 5.
TEST(HudLayout, RefusesKindsPlayersAndRowCounts) {
    const assets::RaceHud two = test::hudArtFixture(27);
    struct Case {
        std::uint32_t raceKind;
        std::uint32_t hudKind;
        std::uint32_t player;
        std::uint32_t rows;
        std::string error;
    };
    const Case cases[] = {
        {6, 26, 0, 0, "the two-player race has the HUD kind 26, not 27"},
        {6, 27, 2, 0, "a two-player HUD of the player 2"},
        {6, 27, 0xFFFFFFFFu, 0, "a two-player HUD of the player -1"},
        {0, 27, 0, 0, "the one-player HUD of the kind 27, outside 0 to 26"},
        {0, 3, 0, 6, "a lap row count outside 0 to 5"},
        {0, 3, 0, 0xFFFFFFFFu, "a lap row count outside 0 to 5"},
    };
    for (const Case& c : cases) {
        sim::HudFacts facts = test::hudFactsFixture(c.raceKind, c.hudKind);
        facts.viewIndex = c.player;
        facts.lapsShown = c.rows;
        HudLayoutArt art;
        // The art is prepared from facts that match it, not from the case's own, so that
        // preparation succeeds and the refusal must come from layoutHud.
        ASSERT_TRUE(prepareLayoutArt(art, test::hudFactsFixture(0, 27), two).ok);
        HudCallList list;
        const auto laid = layoutHud(list, facts, 3, art);
        EXPECT_FALSE(laid.ok);
        EXPECT_EQ(laid.error, c.error);
    }
}

// Keeps the call list beside the layer, so that a test can compile the same calls again at another
// width and compare the two.
struct Built {
    HudLayer layer;
    HudCallList calls;
    core::Outcome<core::Done> result{core::Done{}};
};

Built build(const sim::HudFacts& facts, const assets::RaceHud& art, float aspect) {
    Built b;
    b.result = buildHud(b.layer, b.calls, facts, static_cast<std::int32_t>(facts.laps), art, aspect);
    return b;
}

TEST(HudBuild, RefusesArtThatDoesNotFitTheFacts) {
    const assets::RaceHud art = test::hudArtFixture(4);
    EXPECT_EQ(build(test::hudFactsFixture(0, 3), art, 1.5f).result.error,
              "the HUD's facts are of kind 3 and the art is of kind 4");
    assets::RaceHud few = test::hudArtFixture(5);
    // Sprites are counted from 0, so 46 of them end at number 45 and the digit sprite 46 of HUD
    // kind 5 is just missing.
    few.sprites.resize(46);
    EXPECT_EQ(build(test::hudFactsFixture(3, 5), few, 1.5f).result.error,
              "the art has no speed digit (sprite 46) for the HUD kind 5");
    few.sprites.resize(47);
    // With 47 sprites the digit is there. Only the first 18 characters are compared, as the
    // shortened art may still be refused for something else.
    EXPECT_NE(build(test::hudFactsFixture(3, 5), few, 1.5f).result.error.substr(0, 18), "the art has no spe");
    assets::RaceHud nameless = test::hudArtFixture(0);
    // The name font is the second in the fixture's list, so removing that one leaves the signs
    // without a font.
    nameless.fonts.erase(nameless.fonts.begin() + 1);
    EXPECT_EQ(build(test::hudFactsFixture(0), nameless, 1.5f).result.error,
              "the art has no name font for the lap and gain signs");
}

TEST(HudBuild, NameWidthCountsPrintableBytesInTheNameFont) {
    assets::RaceHud art = test::hudArtFixture(0);
    // Two printable letters are followed by two bytes outside the printable range, which must add
    // nothing to the width.
    art.strings[6] = std::string("AB\x80\x05", 4);
    HudLayoutArt out;
    ASSERT_TRUE(prepareLayoutArt(out, test::hudFactsFixture(0), art).ok);
    // Glyph widths start at the space, code 32, so 'A' is entry 33 and 'B' entry 34.
    EXPECT_EQ(out.nameWidth, art.fonts[1].glyphWidths['A' - 32] + art.fonts[1].glyphWidths['B' - 32]);
    EXPECT_EQ(out.speedDigitWidth, 8 + 6);
    EXPECT_EQ(out.labels[7], "FINAL LAP");
    EXPECT_EQ(out.labels[8], "TIME UP");
}

TEST(HudBuild, TheAspectIsCheckedAfterTheLayout) {
    const assets::RaceHud art = test::hudArtFixture(0);
    const float inf = std::numeric_limits<float>::infinity();
    // NaN needs its own case because every ordered comparison with it is false: a check written as
    // aspect <= 0 would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, const char*> cases[] = {
        {0.0f, "the output's aspect 0.000000 is not a positive number"},
        {-1.5f, "the output's aspect -1.500000 is not a positive number"},
        {inf, "the output's aspect inf is not a positive number"},
        {nan, "the output's aspect nan is not a positive number"},
        {7.0f, "the HUD layer's width 3360.000000 is outside 640 to 3200"},
    };
    for (const auto& [aspect, error] : cases) {
        EXPECT_EQ(build(test::hudFactsFixture(0), art, aspect).result.error, error);
    }
    // Both the row count and the aspect are bad here, which shows which check comes first.
    sim::HudFacts bad = test::hudFactsFixture(0);
    bad.lapsShown = 9;
    EXPECT_EQ(build(bad, art, 0.0f).result.error, "a lap row count outside 0 to 5") << "the layout's text wins";
}

TEST(HudBuild, LayerWidthFollowsTheAspect) {
    const assets::RaceHud art = test::hudArtFixture(0);
    EXPECT_EQ(build(test::hudFactsFixture(0), art, 4.0f / 3.0f).layer.width, 640.0f);
    // An aspect of 1 would give 480, so the width is raised to the lower bound of 640 instead of
    // being refused.
    EXPECT_EQ(build(test::hudFactsFixture(0), art, 1.0f).layer.width, 640.0f);
    // 480 * 16 / 9 is 853.33, which is not exact in a float, hence the tolerance.
    const Built wide = build(test::hudFactsFixture(0), art, 16.0f / 9.0f);
    EXPECT_NEAR(wide.layer.width, 853.33f, 0.01f);
    EXPECT_TRUE(wide.layer.fits());
    EXPECT_TRUE(wide.layer.trianglesInOrder());
    EXPECT_FALSE(wide.layer.namesBoundPicture());
}

// The split view's half is blown up to fill a whole view. The expected layer is made by compiling
// the same call list at width 640, without the re-scale, and applying the scale by hand.
TEST(HudBuild, TwoPlayerViewsFillTheWholeView) {
    const assets::RaceHud art = test::hudArtFixture(27);
    sim::HudFacts facts = test::hudFactsFixture(6, 27);
    facts.viewIndex = 1;
    const Built built = build(facts, art, 8.0f / 3.0f);
    ASSERT_TRUE(built.result.ok) << built.result.error;
    // 480 * 8 / 3 is 1280, twice the 640 the calls are compiled at below, so the scale is 2 both
    // ways.
    EXPECT_EQ(built.layer.width, 1280.0f);
    HudLayer plain;
    ASSERT_TRUE(compileHudList(plain, built.calls, art, facts, 640.0f).ok);
    ASSERT_EQ(plain.quads.size(), built.layer.quads.size());
    for (std::size_t k = 0; k < plain.quads.size(); ++k) {
        const HudQuad& a = plain.quads[k];
        const HudQuad& b = built.layer.quads[k];
        EXPECT_EQ(b.x, a.x * 2.0f);
        EXPECT_EQ(b.w, a.w * 2.0f);
        EXPECT_EQ(b.h, a.h * 2.0f);
        // Player 1's half begins at 224, which has to come off before the scaling; the other way
        // round would leave the HUD 224 too high.
        EXPECT_EQ(b.y, (a.y - 224.0f) * 2.0f);
        // Only positions and sizes are scaled; the picture coordinates stay, or each quad would
        // show another part of its sheet.
        EXPECT_EQ(b.uLeft, a.uLeft);
    }
    for (std::size_t k = 0; k < plain.triangles.size(); ++k) {
        // Entry 1 is a y, so triangles must get the same shift and scale as quads.
        EXPECT_EQ(built.layer.triangles[k].positions[1], (plain.triangles[k].positions[1] - 224.0f) * 2.0f);
    }
    // A quad at y 300, 10 high, comes back at y 152 and 20 high.
    EXPECT_EQ((300.0f - 224.0f) * 2.0f, 152.0f);
    // A very wide split view is held to 3200.
    const Built wide = build(facts, art, 13.0f);
    ASSERT_TRUE(wide.result.ok) << wide.result.error;
    EXPECT_EQ(wide.layer.width, 3200.0f);
}

TEST(HudBuild, AWarmLayerAndListAllocateNothing) {
    const assets::RaceHud art = test::hudArtFixture(0);
    sim::HudFacts facts = test::hudFactsFixture(0);
    // Countdown, banner, end panel and extra message are all switched on together, so that the
    // frames below use many kinds of call at once.
    facts.startCount = 100;
    facts.lastEventCounter = 20;
    facts.event4Words = {3, 83456, 200};
    facts.event6Word = 10;
    HudLayer layer;
    HudCallList calls;
    ASSERT_TRUE(buildHud(layer, calls, facts, 3, art, 16.0f / 9.0f).ok);
    // The first pass grows the lists to what these frames need; the second
    // runs on what they kept.
    for (bool counted : {false, true}) {
        // Reset before each pass, so the number checked at the end belongs to the second pass
        // alone.
        gAllocations = 0;
        gCounting = counted;
        // The 140 frames take the countdown from the ring through the start text at 210, and the
        // banner's counter from 0 to 139, past its slide, hold and fade. Both passes must run the
        // same frames, or the second could need more room than the first left behind.
        for (std::uint32_t t = 90; t < 230; ++t) {
            facts.startCount = t;
            facts.lastEventCounter = static_cast<std::int32_t>(t - 90);
            const auto built = buildHud(layer, calls, facts, 3, art, 16.0f / 9.0f);
            if (!built.ok) break;
        }
        // Counting stops before the expectation, so that nothing gtest allocates is added to the
        // total.
        gCounting = false;
    }
    EXPECT_EQ(gAllocations.load(), 0u);
}

} // namespace
} // namespace varnel::render
