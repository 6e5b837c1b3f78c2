// The cinematic's scene: the banner and card sheets, the fog's cut, the
// facts of a frame, and the scene built from a synthetic disc of the city,
// its cars, its light and the character.
#include "assets/game/game_files.hpp"
#include "support/allocation_count.hpp"
#include "support/car_builders.hpp"
#include "support/character_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/hud_builders.hpp"
#include "support/race_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/character/shot_poses.hpp"
#include "ui/cinematic/cinematic_scene.hpp"
#include "ui/cinematic/city_disc.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace varnel::host {

// Stands outside the unnamed namespace because other tests of the cinematic link to it. The light
// file is made for kCityNodes nodes to match the city's ring; with another count the scene does
// not build, as the last test here shows.
test::SyntheticDisc cityDisc() {
    test::SyntheticDisc disc;
    test::courseview::putCourseViewFiles(disc, 0, 0);
    test::cars::putSyntheticCars(disc);
    test::race::putRaceTables(disc);
    test::race::putLightFileOf(disc, disc.row().lightFileEntry, test::character::kCityNodes);
    test::character::addSyntheticCinematic(disc);
    return disc;
}

namespace {

namespace cb = test::character;

// Swaps section 147 alone and keeps the rest of the character pack, so a refusal in the test comes
// from the banner chain.
std::vector<std::uint8_t> packWithBanner(std::vector<std::uint8_t> bannerChain) {
    auto sections = cb::cinematicCharacterPackSections();
    sections[147] = std::move(bannerChain);
    return test::hud::pack(sections);
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Two pixels of different colours that share one alpha, so a test can tell whether a sheet kept
// the alpha or had it replaced.
ui::CardPicture card(std::uint8_t alpha) { return ui::CardPicture{1, 2, {10, 20, 30, alpha, 40, 50, 60, alpha}}; }

// The disc's cinematic data and the scene built from it (null, with the
// failure added, when it does not build).
struct DiscScene {
    // Declared before the scene, so it is destroyed after it; the tests also read the state and
    // card pictures the scene was built from.
    ui::CinematicData data;
    std::unique_ptr<CinematicScene> scene;

    // A constructor can't return a failure, so each early return leaves the scene null and the
    // test stops on that. The disc and the game files are locals that end here, so the scene has
    // to work without them afterwards.
    DiscScene(const render::Settings& settings, std::uint32_t threads) {
        test::SyntheticDisc disc = cityDisc();
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        if (!game.ok) {
            ADD_FAILURE() << game.error;
            return;
        }
        auto read = ui::readCinematicData(*game.value);
        if (!read.ok) {
            ADD_FAILURE() << read.error;
            return;
        }
        // Moved into the member before the build, so what the build is given lives as long as the
        // scene does, unlike the local result.
        data = std::move(read.value);
        auto built = buildCinematicScene(*game.value, data, settings, threads, {});
        if (!built.ok) {
            ADD_FAILURE() << built.error;
            return;
        }
        scene = std::move(built.value);
    }
};

TEST(CinematicBanner, TheChainMustHoldOnePicture) {
    const test::hud::IndexedTexture one{0x300, 2, 4, 4, 0x340, 3};
    const test::hud::IndexedTexture two{0x380, 2, 4, 4, 0x3c0, 5};
    struct Case {
        std::vector<std::uint8_t> chain;
        const char* error;
    };
    const Case cases[] = {
        {test::hud::hudChain({}), "the banner: the run sends none"},
        {test::hud::hudChain(joined(one.upload(), two.upload())), "the banner chain holds 2 pictures, not 1"},
    };
    const ui::CinematicData data;
    for (const Case& c : cases) {
        assets::RaceHud assets;
        BannerSheets banner;
        EXPECT_EQ(readBannerChain(packWithBanner(c.chain), data, assets, banner).error, c.error);
        // A refused chain must leave no sheet behind, or the handles of later sheets would shift.
        EXPECT_TRUE(assets.pictures.empty());
    }
}

TEST(CinematicBanner, NumberedCardsAreOpaqueSheetsAndOthersNone) {
    // Every number names picture 2 and the particles name picture 3, so pictures 0 and 1 are named
    // by nothing and get -1 in place of a handle.
    ui::CinematicData data;
    data.state.pictureNumbers.fill(2); // pictures 2 and (the particle picture) 3 only
    data.state.particlePicture = 3;
    data.cardPictures = {card(5), card(6), card(7), card(8)};
    assets::RaceHud assets;
    assets.pictures.resize(1); // a sheet already there
    BannerSheets banner;
    const auto read = readBannerChain(cb::cinematicCharacterPack(), data, assets, banner);
    ASSERT_TRUE(read.ok) << read.error;
    // A handle is kSheetHandleBase plus the sheet's index in the list. With one sheet there
    // already, the banner takes index 1 and pictures 2 and 3 take 2 and 3, four sheets in all;
    // handles counted from the banner alone would be one too low.
    EXPECT_EQ(banner.bannerSheet, static_cast<std::int32_t>(kSheetHandleBase + 1));
    EXPECT_EQ(banner.cardSheets, (std::vector<std::int32_t>{-1, -1, static_cast<std::int32_t>(kSheetHandleBase + 2),
                                                            static_cast<std::int32_t>(kSheetHandleBase + 3)}));
    ASSERT_EQ(assets.pictures.size(), 4u);
    // Picture 2 went in with alpha 7 and comes out at 255 in both pixels, its colours unchanged.
    EXPECT_EQ(assets.pictures[2].rgba, (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
    EXPECT_EQ(assets.pictures[3].rgba, card(8).rgba) << "the particle picture keeps its alpha";
}

TEST(CinematicFog, TheCutFollowsTheFocalLength) {
    struct Case {
        float focal;
        float cut;
    };
    // The rows fit 50000 - (50000 - e) * focal / e, with e = focal + 3470 held at 49990 at most.
    // For 530, e is 4000 and 46000 * 530 / 4000 is 6095, which leaves 43905. Without the hold,
    // 50000 - e would turn negative for long focal lengths. An e of zero or less and a NaN give
    // the plain 50000. There is no floor at zero: the last row comes to about minus 200 million.
    const Case cases[] = {
        {530.0f, 43905.0f},   // b = 4000: 50000 - 46000 x 530 / 4000
        {0.0f, 50000.0f},     // e = 3470, a product of 0
        {-3470.0f, 50000.0f}, // e = 0
        {-1.0e9f, 50000.0f},
        {std::numeric_limits<float>::quiet_NaN(), 50000.0f},
        {1.0e12f, 50000.0f - (10.0f * 1.0e12f) / 49990.0f}, // e held at 49990
    };
    for (const Case& c : cases) EXPECT_EQ(fogCut(c.focal), c.cut) << c.focal;
}

TEST(CinematicFacts, AFrameWithoutACameraRowOrPastTheTenDrawsNoScene) {
    // Filled by hand with just the facts and the section tables, since filling the facts needs no
    // built city.
    CinematicScene scene;
    scene.facts = std::make_unique<sim::ViewFacts>();
    scene.sectionFirstPart = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
    scene.sectionPartCount.fill(2);
    ui::CinematicFrame frame;
    struct Step {
        std::uint32_t tick;
        bool row;
        std::uint8_t chunk;
        bool drawn;
        std::uint32_t laps;
    };
    // The steps share one scene, so the laps add up from row to row. A lap is counted when the
    // tick is lower than the one before, even on a frame that draws nothing: tick 2 with chunk 10
    // is refused and still brings the laps to 2.
    const Step steps[] = {
        {5, true, 3, true, 0},   {5, true, 3, true, 0},   // an equal tick is no lap
        {3, true, 9, true, 1},   {4, false, 3, false, 1}, // the tick went back
        {2, true, 10, false, 2}, {0, true, 0, true, 3},
    };
    for (const Step& s : steps) {
        frame.tick = s.tick;
        frame.cameraRowValid = s.row;
        frame.sceneChunk = s.chunk;
        EXPECT_EQ(fillCinematicFacts(scene, frame), s.drawn) << s.tick;
        EXPECT_EQ(scene.laps, s.laps) << s.tick;
    }
    // The last frame: chunk 0's parts, the laps in the camera's word.
    const sim::ViewFacts& facts = *scene.facts;
    // Chunk 0 starts at part 0 and has two parts, so the blocks are parts 0 and 1; chunk 9 would
    // give 18 and 19.
    EXPECT_EQ(facts.blockCount, 2);
    EXPECT_EQ(facts.blocks[1].block, 1);
    // The laps are worth 64 each, so three laps give 192 plus the shot. The same shot seen again
    // after a lap therefore has another number.
    EXPECT_EQ(facts.camera.placeCount, 3u * 64u + frame.shot);
    EXPECT_EQ(facts.fog.near, 4000.0f);
    EXPECT_EQ(facts.fog.far, 50000.0f);
    EXPECT_EQ(facts.otherByte, 1);
}

TEST(CinematicFacts, TheViewRecordGivesTheDepthAndTheGrade) {
    CinematicScene scene;
    scene.facts = std::make_unique<sim::ViewFacts>();
    scene.sectionPartCount.fill(1);
    ui::CinematicFrame frame;
    frame.cameraRowValid = true;
    frame.k2 = 0x11;
    frame.k3 = 0x22;
    frame.viewRecord.present = 1;
    frame.viewRecord.rectangle = {1.0f, 2.0f, 3.0f, 4.0f};
    frame.viewRecord.grade = {5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
    frame.flash = 64;
    frame.particleFade = 32;
    // The focal length travels as the bits of a float in a 32-bit word. The same 530 as in the
    // fog's table must give the same cut, 43905, at the end.
    frame.focal = std::bit_cast<std::uint32_t>(530.0f);
    ASSERT_TRUE(fillCinematicFacts(scene, frame));
    const sim::ViewFacts& f = *scene.facts;
    EXPECT_EQ(f.flyoverState.first, 1);
    EXPECT_EQ(f.flyoverState.words[0], 0x11u);
    // The words hold a float's bits, not its rounded value: 4.0 is stored as 0x40800000, where a
    // plain conversion would store 4. Comparing through bit_cast catches that mix-up.
    EXPECT_EQ(f.flyoverState.words[5], std::bit_cast<std::uint32_t>(4.0f));
    EXPECT_EQ(f.otherWords[0], std::bit_cast<std::uint32_t>(5.0f));
    // The six grade values come first, from word 0, and the two levels follow them over 128: a
    // flash of 64 gives 0.5 in word 6 and a particle fade of 32 gives 0.25 in word 7.
    EXPECT_EQ(f.otherWords[6], std::bit_cast<std::uint32_t>(0.5f));
    EXPECT_EQ(f.otherWords[7], std::bit_cast<std::uint32_t>(0.25f));
    EXPECT_EQ(f.fog.limit, 43905.0f);
}

TEST(CinematicFacts, TheFramesSparksKeepTheirPointsAndBrightness) {
    ui::CinematicFrame frame;
    frame.sparks.resize(2);
    // Fills the second spark with 1 to 9, so each coordinate can be told apart: the points are
    // three triples in the order head, middle, tail. Reading the wrong spark would not give these
    // values.
    for (std::size_t k = 0; k < 9; ++k) frame.sparks[1].points[k] = static_cast<float>(k + 1);
    frame.sparks[1].brightness = 96;
    // The list starts longer than the frame's two sparks, so the fill has to replace what was
    // there and shrink to 2; appending would give 7.
    std::vector<render::ExtraSpark> sparks(5); // an earlier frame's
    cinematicSparks(frame, sparks);
    ASSERT_EQ(sparks.size(), 2u);
    EXPECT_EQ(sparks[1].head, (render::Float3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(sparks[1].middle, (render::Float3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(sparks[1].tail, (render::Float3{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(sparks[1].brightness, 96);
    // A frame without sparks must empty the list, or the sparks of the frame before would be drawn
    // again.
    frame.sparks.clear();
    cinematicSparks(frame, sparks);
    EXPECT_TRUE(sparks.empty());
}

TEST(CinematicScene, BuildsTheCityItsCarsAndTheCharacter) {
    // Built with two threads, where the other scenes of these tests are built with one.
    const DiscScene built(render::Settings{}, 2);
    ASSERT_NE(built.scene, nullptr);
    const CinematicScene& s = *built.scene;
    const ui::CinematicData& data = built.data;
    ASSERT_NE(s.drawer, nullptr);
    ASSERT_NE(s.carsLight, nullptr);
    EXPECT_EQ(s.carsLight->ring.size(), cb::kCityNodes);
    // Ten sections one after the other.
    for (std::size_t i = 1; i < 10; ++i) {
        // Each section's first part follows the last part of the one before, with no gap or
        // overlap. The frame's facts rely on this when they turn a chunk into a run of parts.
        EXPECT_EQ(s.sectionFirstPart[i], s.sectionFirstPart[i - 1] + s.sectionPartCount[i - 1]) << i;
        EXPECT_GT(s.sectionPartCount[i], 0) << i;
    }
    // No sheet is in the list before the banner here, so its handle is the base itself.
    EXPECT_EQ(s.banner.bannerSheet, static_cast<std::int32_t>(kSheetHandleBase));
    EXPECT_EQ(s.banner.cardSheets.size(), data.cardPictures.size());
    // The fog's colour bytes 10, 20 and 30 are scaled by 255, not by the 128 used for the sprites'
    // colours.
    EXPECT_EQ(s.fogColour, (std::array<float, 3>{10.0f / 255.0f, 20.0f / 255.0f, 30.0f / 255.0f}));
    EXPECT_TRUE(s.drawer->scene.characterPresent);
    EXPECT_NE(s.poser, nullptr);
    EXPECT_EQ(s.skinMode, 0u);
}

// A frame's 2D records drawn over the disc's city at 1280 x 720 (the layers
// 853.3 wide, placed with the widest scale): the banner at the title level,
// the flare sprites as glints of the card pictures' sheets, the particle
// layers as the pre-grade layer's cells.
TEST(CinematicScene, TheFramesBannerGlintsAndCellsBecomeItsTwoLayers) {
    render::Settings settings;
    settings.width = 1280;
    settings.height = 720;
    DiscScene built(settings, 1);
    ASSERT_NE(built.scene, nullptr);
    CinematicScene& scene = *built.scene;
    const std::uint16_t numbered = built.data.state.pictureNumbers[0];
    // The glints and cells below expect this sheet; with -1 here the comparisons would say nothing
    // about the right picture.
    ASSERT_NE(scene.banner.cardSheets.at(numbered), -1);
    // A point of the 640 wide screen is placed at (x - 320) * s + half across and (y - line) * s +
    // 224 down, so the middle of the old screen stays in the middle of the wider layer. Sizes are
    // multiplied by s alone.
    const float s = 1.2444445f, line = 226.0f, half = 853.3333f * 0.5f;

    ui::CinematicFrame frame;
    frame.cameraRowValid = true;
    // Shot 13's first camera row, over the city.
    const ui::CinematicState& state = built.data.state;
    const ui::CameraRow& row = state.shots[13].rows.at(0);
    frame.camera =
        ui::rowCamera(row, {state.projection[0], state.projection[1], state.projection[2], state.projection[3]});
    // Taken from the same camera row as the matrix above, so the fog's cut and the view agree.
    frame.focal = std::bit_cast<std::uint32_t>(row.focalLength);
    struct Case {
        std::uint8_t titleLevel;
        std::vector<ui::FlareSprite> flares;
        std::size_t particleLayers;
        std::uint16_t particlePicture;
        std::size_t screenQuads;
        std::size_t cellQuads;
    };
    // The colour's bytes from the low end are 0x20, 0x60, 0x80 and 0x40, that is 32, 96, 128 and
    // 64. Over 128 they give red 0.25, green 0.75, blue 1 and alpha 0.5.
    const ui::FlareSprite lit{100.0f, 50.0f, 12.0f, 10.0f, 0x40806020u, numbered, 0};
    ui::FlareSprite unnamed = lit;
    unnamed.picture = 0xFFFF; // past the card pictures
    // A shown banner is one quad, a flare with a known picture four, and a particle layer 128
    // cells. The second row expects 4 and not 8 because the unnamed flare is dropped, and the last
    // one has 1 + 4 = 5.
    const Case cases[] = {
        {64, {}, 0, ui::kNoCardPicture, 1, 0},     // the banner alone: no pre-grade layer
        {0, {lit, unnamed}, 0, numbered, 4, 0},    // one glint of four quarters
        {0, {}, 2, numbered, 0, 256},              // two groups of 128 cells
        {128, {lit}, 1, ui::kNoCardPicture, 5, 0}, // cells of no picture are left out
    };
    // One frame and one scene serve all the cases, so every field a case varies is set again here;
    // quads left from the case before would show in the counts.
    for (const Case& c : cases) {
        frame.titleLevel = c.titleLevel;
        frame.flares = c.flares;
        frame.particles.assign(c.particleLayers, ui::ParticleLayer{});
        for (ui::ParticleLayer& layer : frame.particles) {
            // The first number is the alpha and the other three are red, green and blue: 96 / 128
            // is 0.75 and 112 / 128 is 0.875, as the cell's colour is checked below.
            layer = {96, 112, 32, 32, {}};
            // A particle is given by two corners, so this one is 10 wide and 230 - 200 = 30 high.
            // The other cells of the layer stay empty.
            layer.particles[0][0] = {300.0f, 200.0f, 310.0f, 230.0f};
        }
        frame.particlePicture = c.particlePicture;
        const auto drawn = drawCinematicCharacter(scene, frame, s, line);
        ASSERT_TRUE(drawn.ok) << drawn.error;
        ASSERT_NE(drawn.value, nullptr);
        const render::HudLayer& screen = drawn.value->layer;
        const render::HudLayer& preGrade = drawn.value->preGradeLayer;
        EXPECT_FLOAT_EQ(screen.width, 853.3333f);
        ASSERT_EQ(screen.quads.size(), c.screenQuads) << int(c.titleLevel);
        ASSERT_EQ(preGrade.quads.size(), c.cellQuads) << c.particleLayers;
        if (c.titleLevel != 0) {
            // The banner is placed before the glints, so it is the first quad whenever it is shown
            // and the glints are looked for at the end.
            const render::HudQuad& banner = screen.quads[0];
            EXPECT_EQ(banner.picture, scene.banner.bannerSheet);
            EXPECT_EQ(banner.colour[3], static_cast<float>(c.titleLevel) / 128.0f);
            // By the placement above this is -168 * 1.2444445 + 426.667, about 217.6, and the row
            // below is -30 * 1.2444445 + 224, about 186.7.
            EXPECT_EQ(banner.x, (152.0f - 320.0f) * s + half);
            EXPECT_EQ(banner.y, (196.0f - line) * s + 224.0f);
        }
        if (!c.flares.empty()) {
            // The last of the flare's four quarters. Its left edge is at the flare's own x, and it
            // is the full 12 by 10 in size before scaling, not half of that.
            const render::HudQuad& glint = screen.quads.back();
            EXPECT_EQ(glint.picture, scene.banner.cardSheets[numbered]);
            EXPECT_EQ(glint.blend, render::kBlendAlphaAdd);
            // Colour bytes red low, alpha high, over 128.
            EXPECT_EQ((std::array<float, 4>{glint.colour[0], glint.colour[1], glint.colour[2], glint.colour[3]}),
                      (std::array<float, 4>{0.25f, 0.75f, 1.0f, 0.5f}));
            EXPECT_EQ(glint.x, (100.0f - 320.0f) * s + half);
            EXPECT_EQ(glint.w, 12.0f * s);
            EXPECT_EQ(glint.h, 10.0f * s);
        }
        if (c.cellQuads != 0) {
            const render::HudQuad& cell = preGrade.quads[0];
            EXPECT_EQ(cell.picture, scene.banner.cardSheets[numbered]);
            EXPECT_EQ((std::array<float, 4>{cell.colour[0], cell.colour[1], cell.colour[2], cell.colour[3]}),
                      (std::array<float, 4>{112.0f / 128.0f, 0.25f, 0.25f, 0.75f}));
            // -20 * 1.2444445 + 426.667 is about 401.8.
            EXPECT_EQ(cell.x, (300.0f - 320.0f) * s + half);
            EXPECT_EQ(cell.h, 30.0f * s);
            EXPECT_EQ(preGrade.quads[1].w, 0.0f) << "an empty cell is drawn too";
        }
    }
    // A drawn tick, once the layers have grown, allocates nothing for them.
    ASSERT_TRUE(drawCinematicCharacter(scene, frame, s, line).ok);
    // Counting is on just around the draw, so the strings and results of the assertions are not
    // counted. The draw before it has the same frame, which lets the layers reach the size they
    // need.
    test::countAllocations(true);
    const auto again = drawCinematicCharacter(scene, frame, s, line);
    test::countAllocations(false);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(test::takeAllocations(), 0u);
}

TEST(CinematicScene, ADiscThatDoesNotOpenFailsThePlanAndTheLoad) {
    const std::string missing = "/nonexistent/varnel-disc";
    const auto plan = readCinematicPlan(missing);
    // Just the prefix is compared, since the rest of the message comes from opening the disc; the
    // plan and the load must both put the same words in front.
    EXPECT_EQ(plan.error.rfind("the cinematic: ", 0), 0u) << plan.error;
    const auto scene = loadCinematicScene(missing, render::Settings{}, 1, {});
    EXPECT_EQ(scene.error.rfind("the cinematic: ", 0), 0u) << scene.error;
    EXPECT_EQ(scene.kind, 0);
}

TEST(CinematicScene, ACityOffTheLightFilesRingSaysSo) {
    test::SyntheticDisc disc = cityDisc();
    // The city with a track of 4 nodes, as the disc's city once was.
    auto sections = cb::discCityPackSections();
    // Takes section 0 alone from a city of 4 nodes and leaves the others, so the node count is
    // what differs from the disc that builds.
    sections[0] = cb::cityPackSections(4)[0];
    disc.setEntry(disc.row().cinematicEntry, test::hud::pack(sections));
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto data = ui::readCinematicData(*game.value);
    // Reading the data still succeeds: the mismatch shows up when the build sets the light file's
    // ring of 160 against the city's track.
    ASSERT_TRUE(data.ok) << data.error;
    const auto scene = buildCinematicScene(*game.value, data.value, render::Settings{}, 1, {});
    EXPECT_EQ(scene.error, "the light file covers 160 nodes and the city has 4");
}

} // namespace
} // namespace varnel::host
