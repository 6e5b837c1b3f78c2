// The synthetic disc's HUD art against the default race: every frame of the
// first 600 ticks (the intro, the countdown and the start) passes the facts
// check and builds its HUD, every sprite, font and mesh glyph the layout
// reaches is in the art, and the countdown stays on the screen.
#include "render/frame/frame_facts_check.hpp"
#include "render/frame/hud.hpp"

#include "core/hash.hpp"

#include "host/race/setup/race_set_up.hpp"
#include "load/game_operations.hpp"
#include "support/disc_race.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace varnel::render {
namespace {

// What the art lacks of the calls in the list, as words.
std::set<std::string> missing(const HudCallList& list, const assets::RaceHud& art, const sim::HudFacts& facts) {
    std::set<std::string> out;
    const auto glyphs = [&](std::string_view text) {
        if (text.empty()) out.insert("an empty mesh text");
        for (const char c : text) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (byte == ' ') continue;
            const std::size_t i = byte - 33u;
            if (i >= art.meshText.meshes.size() || art.meshText.meshes[i].strips.empty()) {
                out.insert("the mesh glyph " + std::to_string(byte));
            }
        }
    };
    for (const HudCall& call : list.calls) {
        if (const auto* s = std::get_if<SpriteCall>(&call)) {
            const auto& sprite = art.sprites.at(static_cast<std::size_t>(s->sprite));
            if ((facts.carFlag != 0 ? sprite.litPicture : sprite.unlitPicture) < 0) {
                out.insert("the sprite " + std::to_string(s->sprite));
            }
        } else if (const auto* t = std::get_if<TextCall>(&call)) {
            if (t->text.text().empty()) out.insert("an empty text in font " + std::to_string(t->font));
        } else if (const auto* m = std::get_if<MeshTextCall>(&call)) {
            glyphs(m->text.text());
        } else if (const auto* p = std::get_if<PosedTextCall>(&call)) {
            glyphs(p->text.text());
        }
    }
    return out;
}

TEST(HudOnTheDisc, TheDefaultRaceBuildsEveryFrameOfItsStart) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto disc = dir.path() / "disc";
    const host::RaceSetUp setUp = test::defaultDiscRaceSetUp();
    const auto hud = host::chooseRaceHud(setUp);
    ASSERT_TRUE(hud.ok) << hud.error;
    auto game = load::openDiscGame(disc, {});
    ASSERT_TRUE(game.ok) << game.error;
    const auto art = load::hudArt(*game.value, setUp.start, static_cast<std::int32_t>(hud.value.kind));
    ASSERT_TRUE(art.ok) << art.error;

    auto prepared = test::prepareDiscRace(disc, setUp, false);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    host::RaceStage stage(std::move(prepared.value), false);
    HudLayer layer;
    HudCallList calls;
    std::set<std::string> lacking;
    std::uint32_t built = 0;
    std::uint32_t countdown = 0;
    std::uint32_t banner = 0;
    std::set<std::uint64_t> offScreen;
    // What the countdown's layout reads of the art.
    HudLayoutArt countdownArt;
    for (std::size_t k = 0; k < countdownArt.ramp.size(); ++k)
        countdownArt.ramp[k] = static_cast<std::int32_t>(art.value.fadeTable.words[k]);
    countdownArt.startText = art.value.countdownGo.text;
    countdownArt.pose = art.value.countdownGo.layout;
    HudCallList countdownCalls;
    HudLayer countdownLayer;
    std::uint64_t factsHash = core::kFnv1a64Basis;
    for (std::uint64_t tick = 0; tick < 600; ++tick) {
        const host::TickResult result = stage.tick(std::nullopt);
        ASSERT_EQ(result.kind, 0) << "tick " << tick << ": " << result.text;
        const sim::FrameFacts& frame = stage.session().currentFrame();
        const auto checked = checkFrameFacts(frame);
        ASSERT_TRUE(checked.ok) << "tick " << tick << ": " << checked.error;
        factsHash = core::fnv1a64(&checked.value, sizeof checked.value, factsHash);
        for (std::uint32_t v = 0; v < frame.viewCount; ++v) {
            const sim::HudFacts& facts = frame.views[v].hud;
            if (facts.shown == 0) continue;
            const auto made =
                buildHud(layer, calls, facts, static_cast<std::int32_t>(facts.laps), art.value, 16.0f / 9.0f);
            ASSERT_TRUE(made.ok) << "tick " << tick << ", view " << v << ": " << made.error;
            EXPECT_TRUE(layer.fits() && layer.trianglesInOrder() && !layer.namesBoundPicture());
            for (const std::string& word : missing(calls, art.value, facts)) lacking.insert(word);
            ++built;
            if (static_cast<std::int32_t>(facts.startCount) > 0) {
                ++countdown;
                // The countdown's ring, digits and start text, drawn alone, lie
                // on the 640 x 448 screen.
                countdownCalls.clear();
                layoutCountdown(countdownCalls, facts, countdownArt);
                ASSERT_TRUE(compileHudList(countdownLayer, countdownCalls, art.value, facts, 640.0f).ok);
                for (const HudTriangle& t : countdownLayer.triangles)
                    for (std::size_t c = 0; c < 3; ++c)
                        if (t.positions[2 * c] < 0.0f || t.positions[2 * c] > 640.0f || t.positions[2 * c + 1] < 0.0f ||
                            t.positions[2 * c + 1] > 448.0f)
                            offScreen.insert(tick);
            }
            if (facts.lastEventCounter >= 0) ++banner;
        }
    }
    stage.close();
    std::printf("the default race's first 600 ticks: %u HUDs built, %u in the countdown, %u with the banner; view "
                "facts hash %016llx\n",
                built, countdown, banner, static_cast<unsigned long long>(factsHash));
    EXPECT_GT(built, 0u);
    EXPECT_GT(countdown, 0u);
    EXPECT_TRUE(offScreen.empty()) << offScreen.size() << " countdown HUDs draw off the screen, the first at tick "
                                   << *offScreen.begin();
    std::string text;
    for (const std::string& word : lacking) text += word + "; ";
    EXPECT_TRUE(lacking.empty()) << "the disc's HUD art lacks " << text;
}

// The course map is sprite 237, cut from the race's course map file: for
// every course group a plate with the course's ring on it. Through the
// first 600 ticks each car's marker (the triangle's middle) lies on the
// map's road where the HUD draws the map, and the lap figures' shadow,
// drawn 6 right and 6 down, lies mostly behind the figure it shades.
TEST(HudOnTheDisc, TheCarsMarkersRunOnTheCourseMapsRoad) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const auto disc = dir.path() / "disc";
    host::RaceSetUp setUp = test::defaultDiscRaceSetUp();
    const auto hud = host::chooseRaceHud(setUp);
    ASSERT_TRUE(hud.ok) << hud.error;
    auto game = load::openDiscGame(disc, {});
    ASSERT_TRUE(game.ok) << game.error;
    const auto kind = static_cast<std::int32_t>(hud.value.kind);
    const auto art = load::hudArt(*game.value, setUp.start, kind);
    ASSERT_TRUE(art.ok) << art.error;

    // The map's picture and where its corner is drawn.
    const auto mapOf = [](const assets::RaceHud& h) -> const assets::RgbaSheet* {
        const std::int32_t picture = h.sprites.at(237).unlitPicture;
        return picture < 0 ? nullptr : &h.pictures.at(static_cast<std::size_t>(picture));
    };
    const auto alphaAt = [](const assets::RgbaSheet& sheet, std::int64_t x, std::int64_t y) -> int {
        if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) return -1;
        return sheet.rgba[(static_cast<std::size_t>(y) * sheet.width + static_cast<std::size_t>(x)) * 4 + 3];
    };
    const auto& words = art.value.sprites.at(237).recordWords;
    const float cornerX = static_cast<float>(static_cast<std::int16_t>(words[0]) + 1);
    const float cornerY = static_cast<float>(static_cast<std::int16_t>(words[1]) + 1);
    for (std::int32_t group = 0; group < 7; ++group) {
        host::RaceSetUp other = setUp;
        other.start.selection.group = static_cast<std::uint32_t>(group);
        const auto groupArt = load::hudArt(*game.value, other.start, kind);
        ASSERT_TRUE(groupArt.ok) << "group " << group << ": " << groupArt.error;
        const auto* map = mapOf(groupArt.value);
        ASSERT_NE(map, nullptr) << "group " << group << " has no course map";
        // The ring crosses the picture's middle row and column (the road
        // opaque) and leaves the middle itself to the translucent plate.
        const std::int64_t u = words[2] + words[4] / 2, v = words[3] + words[5] / 2;
        EXPECT_LT(alphaAt(*map, u, v), 255) << group;
        std::uint32_t road = 0;
        for (std::int64_t x = words[2]; x < words[2] + words[4]; ++x) road += alphaAt(*map, x, v) == 255 ? 1 : 0;
        EXPECT_GE(road, 8u) << "group " << group << ": the road across the middle row";
    }
    const auto* map = mapOf(art.value);
    ASSERT_NE(map, nullptr);

    auto prepared = test::prepareDiscRace(disc, setUp, false);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    host::RaceStage stage(std::move(prepared.value), false);
    HudLayer layer;
    HudCallList calls;
    const HudRgba own = hudColourOf(colourCode(226), art.value.colourTable);
    std::uint32_t markers = 0, present = 0;
    std::vector<std::string> off;
    for (std::uint64_t tick = 0; tick < 600; ++tick) {
        const host::TickResult result = stage.tick(std::nullopt);
        ASSERT_EQ(result.kind, 0) << "tick " << tick << ": " << result.text;
        const sim::HudFacts& facts = stage.session().currentFrame().views[0].hud;
        if (facts.shown == 0 || tick % 20 != 0) continue;
        const auto made = buildHud(layer, calls, facts, static_cast<std::int32_t>(facts.laps), art.value, 4.0f / 3.0f);
        ASSERT_TRUE(made.ok) << "tick " << tick << ": " << made.error;
        present += facts.ownMarker.present != 0 ? 1 : 0;
        for (const HudTriangle& t : layer.triangles) {
            if (t.colours[0] != own.r || t.colours[1] != own.g || t.colours[2] != own.b) continue;
            ++markers;
            const float x = (t.positions[0] + t.positions[2] + t.positions[4]) / 3.0f;
            const float y = (t.positions[1] + t.positions[3] + t.positions[5]) / 3.0f;
            const auto u = static_cast<std::int64_t>(std::floor(x - cornerX)) + words[2];
            const auto v = static_cast<std::int64_t>(std::floor(y - cornerY)) + words[3];
            if (alphaAt(*map, u, v) != 255)
                off.push_back("tick " + std::to_string(tick) + " at " + std::to_string(x) + ", " + std::to_string(y));
        }
    }
    stage.close();
    EXPECT_GT(present, 20u);
    EXPECT_EQ(markers, present) << "the player's marker on every HUD that has it";
    EXPECT_TRUE(off.empty()) << off.size() << " markers off the map's road, the first " << off.front();

    // The lap figures: each digit of sprite 238 stands at least four times
    // the shadow's offset (6) high, and of all their ink a quarter or more
    // has ink 6 texels up and left too, so that the shadow reads as one
    // and not as a second figure beside the first.
    const auto& lap = art.value.sprites.at(238);
    ASSERT_GE(lap.unlitPicture, 0);
    const auto& sheet = art.value.pictures.at(static_cast<std::size_t>(lap.unlitPicture));
    const std::int64_t w = lap.recordWords[4], h = lap.recordWords[5];
    std::uint32_t ink = 0, covered = 0;
    for (std::int64_t d = 0; d < 10; ++d) {
        const std::int64_t x0 = lap.recordWords[2] + (d % 5) * w, y0 = lap.recordWords[3] + (d / 5) * h;
        std::int64_t top = h, bottom = -1;
        for (std::int64_t y = y0; y < y0 + h; ++y)
            for (std::int64_t x = x0; x < x0 + w; ++x) {
                if (alphaAt(sheet, x, y) < 128) continue;
                ++ink;
                top = std::min(top, y - y0);
                bottom = std::max(bottom, y - y0);
                if (x - 6 >= x0 && y - 6 >= y0 && alphaAt(sheet, x - 6, y - 6) >= 128) ++covered;
            }
        EXPECT_GE(bottom - top + 1, 24) << "digit " << d;
    }
    EXPECT_GE(covered * 4, ink) << covered << " of " << ink;
}

// The common sprites the layouts draw beside their figures are pictures, not
// plain cells: the two-player lap tab's heading (245), the extra time's mark
// (254) and the end panel's sign (253, from its fourth cell) each hold ink
// and clear texels.
TEST(HudOnTheDisc, TheLabelsAndTheEndPanelsSignArePictures) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const host::RaceSetUp setUp = test::defaultDiscRaceSetUp();
    auto game = load::openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    const auto alphaOf = [](const assets::RgbaSheet& sheet, std::int64_t x, std::int64_t y) {
        return sheet.rgba[(static_cast<std::size_t>(y) * sheet.width + static_cast<std::size_t>(x)) * 4 + 3];
    };
    const auto art = load::hudArt(*game.value, setUp.start, 0);
    ASSERT_TRUE(art.ok) << art.error;
    for (const auto& [sprite, column] : {std::pair{245, 0}, std::pair{254, 0}, std::pair{253, 3}}) {
        const auto& s = art.value.sprites.at(static_cast<std::size_t>(sprite));
        ASSERT_GE(s.unlitPicture, 0) << sprite;
        const auto& sheet = art.value.pictures.at(static_cast<std::size_t>(s.unlitPicture));
        const std::int64_t w = s.recordWords[4], h = s.recordWords[5];
        const std::int64_t u = s.recordWords[2] + column * w, v = s.recordWords[3];
        ASSERT_LE(static_cast<std::uint64_t>(u + w), sheet.width) << sprite;
        ASSERT_LE(static_cast<std::uint64_t>(v + h), sheet.height) << sprite;
        std::uint32_t ink = 0, clear = 0;
        for (std::int64_t y = v; y < v + h; ++y)
            for (std::int64_t x = u; x < u + w; ++x) {
                ink += alphaOf(sheet, x, y) >= 200 ? 1 : 0;
                clear += alphaOf(sheet, x, y) < 64 ? 1 : 0;
            }
        EXPECT_GE(ink, 12u) << sprite;
        EXPECT_GE(clear, 12u) << sprite;
    }
}

// A tachometer kind's sweep gauge (225 to 236) is a band whose alpha (the
// sweep position a texel shows from) rises from the dial's left through its
// top to its right, over a track of alpha 0 that shows at every position.
TEST(HudOnTheDisc, TheSweepGaugeRisesRoundTheDial) {
    test::TempDir dir;
    if (!test::writeDemoDisc(dir.path() / "disc")) GTEST_SKIP() << "run through ctest, which names the build folder";
    const host::RaceSetUp setUp = test::defaultDiscRaceSetUp();
    auto game = load::openDiscGame(dir.path() / "disc", {});
    ASSERT_TRUE(game.ok) << game.error;
    const auto tachometer = load::hudArt(*game.value, setUp.start, 6);
    ASSERT_TRUE(tachometer.ok) << tachometer.error;
    for (std::size_t sprite = 225; sprite <= 236; ++sprite) {
        const auto& s = tachometer.value.sprites.at(sprite);
        ASSERT_GE(s.unlitPicture, 0) << sprite;
        const auto& sheet = tachometer.value.pictures.at(static_cast<std::size_t>(s.unlitPicture));
        const std::int64_t w = s.recordWords[4], h = s.recordWords[5];
        const std::int64_t u = s.recordWords[2], v = s.recordWords[3];
        // The band's mean alpha in each third of the picture's width, and its track.
        double sum[3] = {}, count[3] = {};
        std::uint32_t track = 0, top = 0;
        for (std::int64_t y = v; y < v + h; ++y)
            for (std::int64_t x = u; x < u + w; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * sheet.width + static_cast<std::size_t>(x)) * 4;
                const bool lit = sheet.rgba[at] != 0 || sheet.rgba[at + 1] != 0 || sheet.rgba[at + 2] != 0;
                if (!lit) continue;
                const std::uint8_t a = sheet.rgba[at + 3];
                if (a == 0) {
                    ++track;
                    continue;
                }
                top = std::max<std::uint32_t>(top, a);
                const auto third = static_cast<std::size_t>(std::min<std::int64_t>(2, 3 * (x - u) / w));
                sum[third] += a;
                count[third] += 1;
            }
        ASSERT_GT(count[0] * count[1] * count[2], 0.0) << sprite;
        EXPECT_LT(sum[0] / count[0], sum[1] / count[1]) << sprite;
        EXPECT_LT(sum[1] / count[1], sum[2] / count[2]) << sprite;
        EXPECT_GE(top, 240u) << sprite << ": the band's end shows only near the sweep's last position";
        EXPECT_GT(track, 20u) << sprite;
    }
}

} // namespace
} // namespace varnel::render
