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

#include <memory>
#include <set>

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

} // namespace
} // namespace varnel::render
