// The cinematic's data read from the synthetic disc into the run's record,
// and the conversions of its shots, lights and figures.
#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "support/character_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/cinematic_run/cinematic_data.hpp"
#include "ui/cinematic_run/cinematic_script.hpp"

#include <gtest/gtest.h>

#include <bit>

namespace varnel::ui {
namespace {

// The cinematic must be on the disc before create opens it. A failed open is recorded with EXPECT,
// since gtest's ASSERT cannot be used in a function that returns a value, and null comes back.
// Callers therefore assert on the pointer before they dereference it.
std::unique_ptr<assets::GameFiles> cinematicGame(test::SyntheticDisc& disc) {
    test::character::addSyntheticCinematic(disc);
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    return game.ok ? std::move(game.value) : nullptr;
}

// Reads the whole record once and then checks it part by part: script, shots, views, projection,
// cards, figures and lights. Where a value has no fixed number here, it is compared with what the
// asset readers return for the same disc.
TEST(CinematicData, TheSyntheticDiscsCinematicReadsAndPassesItsCheck) {
    test::SyntheticDisc disc;
    auto game = cinematicGame(disc);
    ASSERT_NE(game, nullptr);
    const auto data = readCinematicData(*game);
    ASSERT_TRUE(data.ok) << data.error;
    const CinematicState& s = data.value.state;
    const auto checked = checkCinematicScript(s);
    EXPECT_TRUE(checked.ok) << checked.error;
    // Camera shot 1 of 240 rows, card 0 of 120 ticks, shot 13 and shot 2 of
    // 420 rows each: twenty seconds.
    const std::vector<std::pair<int, int>> script = {{3, 0x800B}, {4, 1}, {5, 0}, {4, 6}, {5, 0},
                                                     {4, 13},     {5, 0}, {4, 2}, {5, 0}, {6, 0}};
    // A wrong length stops the test here, because the loop below indexes both lists. The first
    // word's argument has bit 3 set (0x800B ends in 8 + 2 + 1), the bit without which a card in
    // the run neither counts nor paints.
    ASSERT_EQ(s.script.size(), script.size());
    for (std::size_t k = 0; k < script.size(); ++k) {
        EXPECT_EQ(s.script[k].opcode, script[k].first) << k;
        EXPECT_EQ(s.script[k].argument, script[k].second) << k;
    }
    EXPECT_EQ(s.shots[1].rows.size(), 240u);
    EXPECT_EQ(s.shots[13].rows.size(), 420u);
    EXPECT_EQ(s.shots[2].rows.size(), 420u);
    EXPECT_EQ(s.shots[1].rows[0].focalLength, 320.0f);
    // Shot 6 names card section 142 and shot 39 section 146: cards 0 and 4.
    EXPECT_EQ(s.shots[6].kind, 2);
    EXPECT_EQ(s.shots[6].card, 0);
    EXPECT_EQ(s.shots[39].card, 4);
    EXPECT_EQ(s.shots[0].kind, 0);
    EXPECT_TRUE(s.shots[0].rows.empty());
    // Shot 1's rows are camera section 108's, shot 2's section 109's.
    ASSERT_FALSE(s.shots[1].rows.empty());
    EXPECT_EQ(s.shots[1].flashStep, 6);
    // Card 0's 120 ticks are the card's share of the twenty seconds: 240 + 120 + 420 + 420 = 1200
    // ticks.
    EXPECT_EQ(s.cardLengths, (std::array<std::uint16_t, 5>{120, 80, 80, 80, 240}));
    // The views: present for the camera shots only.
    for (std::size_t v = 0; v < kCinematicViewCount; ++v) {
        // Shot 1 is a camera shot and shot 6 a card. The script check refuses a camera shot that
        // lacks its record in one of the views, so the reader has to fill shot 1 in each of them.
        EXPECT_EQ(s.views[v][1].present, 1);
        EXPECT_EQ(s.views[v][6].present, 0);
        EXPECT_EQ(s.views[v][1].rectangle[0], 1.0f);
        EXPECT_EQ(s.views[v][1].roundTrips, 1);
        EXPECT_EQ(s.views[v][1].grade[2], 1.0f);
    }
    // The projection: the disc's words 1 + e in the release row's order,
    // 1.0 at words 2 and 14, the particle words in 8..13.
    EXPECT_EQ(s.projection[0], 1.0f);
    // The values 1 to 6 land in words 0, 1, 4, 5, 6 and 7, skipping the fixed 1.0 at word 2. Since
    // they all differ, a word that slips one place shows up as a wrong number.
    EXPECT_EQ(s.projection[1], 2.0f);
    EXPECT_EQ(s.projection[2], 1.0f);
    EXPECT_EQ(s.projection[4], 3.0f);
    EXPECT_EQ(s.projection[5], 4.0f);
    EXPECT_EQ(s.projection[6], 5.0f);
    EXPECT_EQ(s.projection[7], 6.0f);
    EXPECT_EQ(s.projection[8], 320.0f);
    EXPECT_EQ(s.projection[13], 1.0f);
    EXPECT_EQ(s.projection[14], 1.0f);
    EXPECT_EQ(s.unnamed, 0);
    // The card words, the flare's words and the staging as the readers give them.
    auto image = assets::parseExecutable(disc.executableBytes());
    // The executable is parsed a second time, apart from the game's own reading, so the record can
    // be compared with the readers' results field by field.
    ASSERT_TRUE(image.ok) << image.error;
    const auto projection = assets::readCinematicProjection(image.value, disc.row());
    ASSERT_TRUE(projection.ok) << projection.error;
    EXPECT_EQ(s.cardWords, projection.value.cards.header);
    EXPECT_EQ(s.strokeWords.sunDirection, projection.value.projectionExtra);
    EXPECT_EQ(s.strokeWords.colours, projection.value.halfwords);
    const auto staging = assets::readCinematicStaging(image.value, disc.row());
    ASSERT_TRUE(staging.ok) << staging.error;
    // Cards: the tables' rows with their pictures, the plane cell.
    for (std::size_t c = 0; c < kCinematicCardCount; ++c) EXPECT_TRUE(cardHasTables(s.cards, c)) << c;
    EXPECT_EQ(s.cards[0].first.size(), 13u);
    EXPECT_EQ(s.cards[0].first[1].u, 10);
    EXPECT_EQ(s.cards[0].first[1].startTick, 18);
    // A picture is held as an index into cardPictures, so it has to stay below that list's size;
    // kNoCardPicture marks the absence of one.
    EXPECT_LT(s.cards[0].first[0].picture, data.value.cardPictures.size());
    EXPECT_NE(s.cards[0].plane.picture, kNoCardPicture);
    EXPECT_EQ(s.pictureNumbers[0], s.pictureNumbers[2]);
    EXPECT_LT(s.particlePicture, data.value.cardPictures.size());
    // The pictures: two a card, four of the flare, the rings.
    EXPECT_EQ(data.value.cardPictures.size(), 15u);
    // Four bytes a pixel. The width is widened to size_t first so that the product is computed in
    // that type. The count above is 5 * 2 + 4 + 1 = 15.
    for (const CardPicture& p : data.value.cardPictures) EXPECT_EQ(p.rgba.size(), std::size_t{p.width} * p.height * 4);
    // The figures: the second skeleton, ten bones, fourteen tracks posed.
    EXPECT_EQ(s.figureSkeleton.parents.size(), 10u);
    EXPECT_EQ(s.figureSkeleton.pivots.size(), 10u);
    EXPECT_EQ(s.figureTracks.size(), 14u);
    const FigureTrack& t = s.figureTracks[0];
    // Rotations lie frame after frame, boneCount of them to a frame.
    EXPECT_EQ(t.rotations.size(), std::size_t{t.boneCount} * t.frameCount);
    // Taking the first boneCount rotations and the first translationsPerFrame translations gives
    // frame 0. The spans own nothing and point into the track, which lives in data.
    const TrackFrame frame{std::span(t.rotations).first(t.boneCount),
                           std::span(t.translations).first(t.translationsPerFrame)};
    EXPECT_EQ(boneMatrices(s.figureSkeleton, frame, identityMatrix()).size(), 10u);
    // Staged shot 2: its light entry's bytes and its staging.
    const ShotLightRecord& l = s.shotLights[2];
    EXPECT_EQ(l.present, 1);
    EXPECT_EQ(l.switchTick, 55);
    // Block A comes from the staging's first hide list, one mark to an index, so neighbours 5 and
    // 6 show that the marks are not shifted.
    EXPECT_EQ(l.blockA[5], 1);
    EXPECT_EQ(l.blockA[6], 0);
    EXPECT_EQ(l.position, staging.value.shots[2].placement);
    // The literal backs up the comparison above: a mistake in the staging reader would reach both
    // sides of that one and pass unseen.
    EXPECT_EQ(l.position, (std::array<float, 3>{32.0f, 32.0f, -8.0f}));
    // 0xFF and -1 are what a default light entry converts to, so shot 0 must not show a plain 0,
    // which could be taken for an index.
    EXPECT_EQ(s.shotLights[0].vertexAnimation, 0xFF);
    EXPECT_EQ(s.shotLights[0].figureTrack0, -1);
}

TEST(CinematicData, AReaderFailureLeavesTheStateInitial) {
    test::SyntheticDisc disc;
    auto game = cinematicGame(disc);
    ASSERT_NE(game, nullptr);
    // A character pack the reader refuses.
    test::SyntheticDisc broken;
    test::character::addSyntheticCinematic(broken);
    // The entry is replaced after the cinematic is added, or the good pack would overwrite it.
    // Opening the game still succeeds with these three bytes; the failure comes only when
    // readCinematicData reads the pack.
    broken.setEntry(broken.row().cinematicEntry2, {1, 2, 3});
    auto brokenGame = assets::GameFiles::create(broken.fileSystem(), broken.row());
    ASSERT_TRUE(brokenGame.ok) << brokenGame.error;
    const auto data = readCinematicData(*brokenGame.value);
    ASSERT_FALSE(data.ok);
    // The result's value can be looked at even after a failure, and it has to match a fresh
    // record: no half-read script, no picture index that points into an empty list.
    EXPECT_TRUE(data.value.state.script.empty());
    EXPECT_EQ(data.value.state.particlePicture, kNoCardPicture);
    EXPECT_EQ(data.value.state.cards[3].plane.picture, kNoCardPicture);
    EXPECT_TRUE(data.value.cardPictures.empty());
}

TEST(CinematicData, ShotRowsKeepTheirBytesWhateverTheirKind) {
    assets::CharacterCameras cameras;
    cameras.tracks[3].resize(5);
    // Only the last of the five rows is filled, so the checks on row 4 at the end also prove that
    // the rows keep their order.
    cameras.tracks[3][4].eye = {1, 2, 3};
    cameras.tracks[3][4].projectionDistance = 320.0f;
    cameras.tracks[3][4].rollPoint = {7, 8, 9};
    struct Case {
        assets::CinematicShotRow row;
        std::uint8_t kind, card;
        std::size_t rows;
    };
    // A camera section picks track section - 108: 111 gives track 3 and its five rows, while 140
    // gives none. A card section picks card section - 142. Kind 9 is unknown and becomes kind 0
    // with no rows, although its section 111 has some.
    const Case cases[] = {
        {{0, 0, 5, 3, 7}, 0, 0, 0},    {{2, 142, 1, 2, 3}, 2, 0, 0}, {{2, 146, 0, 0, 0}, 2, 4, 0},
        {{1, 111, 4, 1, 12}, 1, 0, 5}, {{1, 140, 0, 0, 0}, 1, 0, 0}, {{9, 111, 1, 1, 1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const ShotRecord shot = shotRecordOf(c.row, cameras);
        EXPECT_EQ(shot.kind, c.kind);
        EXPECT_EQ(shot.card, c.card);
        // Hold, figure mask and flash step are copied for each kind, the unknown one included;
        // only kind, card and rows depend on the case.
        EXPECT_EQ(shot.holdTicks, c.row.delayTicks);
        EXPECT_EQ(shot.figureMask, c.row.trackMask);
        EXPECT_EQ(shot.flashStep, c.row.fadeStep);
        EXPECT_EQ(shot.rows.size(), c.rows);
    }
    // The fields change names on the way: projectionDistance becomes focalLength and rollPoint
    // becomes up.
    const ShotRecord camera = shotRecordOf({1, 111, 0, 0, 0}, cameras);
    EXPECT_EQ(camera.rows[4].eye, (std::array<float, 3>{1, 2, 3}));
    EXPECT_EQ(camera.rows[4].focalLength, 320.0f);
    EXPECT_EQ(camera.rows[4].up, (std::array<float, 3>{7, 8, 9}));
}

// Entry and staging are independent sources. An absent entry leaves present at 0, yet the hide
// marks, position, lights and morph table still come through from the staging.
TEST(CinematicData, ADefaultLightEntryStillTakesItsStaging) {
    assets::ShotStaging stage;
    stage.firstHide[0] = 1;
    stage.secondHide[43] = 1;
    stage.placement = {16.0f, -32.0f, 48.0f};
    stage.hasLight = true;
    // Negative zero compares equal to 0.0f, so it is checked further down by its bits, 0x80000000.
    // That proves the light words are carried over as bit patterns and not converted as numbers.
    stage.light[0] = std::bit_cast<std::uint32_t>(-0.0f);
    stage.light[20] = std::bit_cast<std::uint32_t>(0.75f);
    stage.hasPhases = true;
    // The two lists of eight are joined into one table, limits first: limits[1] = 30 lands at
    // index 1 and sections[1] = 6 at 8 + 1 = 9.
    stage.phases.limits = {0, 30, -1, 0, 0, 0, 0, 0};
    stage.phases.sections = {5, 6, 0, 0, 0, 0, 0, 0};
    const ShotLightRecord l = shotLightOf(assets::CinematicShotEntry{}, stage);
    EXPECT_EQ(l.present, 0);
    EXPECT_EQ(l.vertexAnimation, 0xFF);
    EXPECT_EQ(l.figureTrack0, -1);
    EXPECT_EQ(l.figureTrack1, -1);
    EXPECT_EQ(l.blockA[0], 1);
    EXPECT_EQ(l.blockB[43], 1);
    EXPECT_EQ(l.blockB[0], 0);
    EXPECT_EQ(l.position, stage.placement);
    EXPECT_EQ(l.lightsPresent, 1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(l.lightWords[0]), 0x80000000u);
    EXPECT_EQ(l.lightWords[20], 0.75f);
    EXPECT_EQ(l.morphOn, 1);
    EXPECT_EQ(l.morphTable[1], 30);
    EXPECT_EQ(l.morphTable[9], 6);
    // The same staging with a filled entry: the entry's values now replace the 0xFF and the -1s.
    const ShotLightRecord staged = shotLightOf({1, 4, 2, 1, 1, 49, 3, 5}, stage);
    EXPECT_EQ(staged.present, 1);
    EXPECT_EQ(staged.track, 4);
    EXPECT_EQ(staged.vertexAnimation, 2);
    EXPECT_EQ(staged.plain, 1);
    EXPECT_EQ(staged.shadowShown, 1);
    EXPECT_EQ(staged.switchTick, 49);
    EXPECT_EQ(staged.figureTrack0, 3);
    EXPECT_EQ(staged.figureTrack1, 5);
}

// Twelve rotation tracks and ten translation tracks make ten pairs. Index 9 is the last pair, so
// it is the one filled and checked.
TEST(CinematicData, FigureTracksPairUpToTheShorterList) {
    assets::CharacterPack pack;
    pack.secondHierarchy.parents = {-1, 0, 1};
    pack.secondHierarchy.trackFlags = {1, 0, 0};
    pack.secondRestOffsets = {{{1, 2, 3, 4}}, {{5, 6, 7, 8}}, {{9, 10, 11, 12}}};
    pack.secondRotationTracks.resize(12);
    pack.secondTranslationTracks.resize(10);
    // Three bones over two frames make the six rotations; the translations below are one a frame
    // over two frames, so translations[1] is frame 1's.
    pack.secondRotationTracks[9] = {3, 2, std::vector<assets::skin::TrackAngles>(6, {{1, 2, 3}})};
    pack.secondTranslationTracks[9] = {1, 2, std::vector<assets::skin::TrackOffset>(2, {{0.5f, 1, 2, 3}})};
    CharacterSkeleton skeleton;
    std::vector<FigureTrack> tracks;
    figuresOf(pack, skeleton, tracks);
    EXPECT_EQ(tracks.size(), 10u);
    EXPECT_EQ(skeleton.restOffsets[2], (std::array<float, 4>{9, 10, 11, 12}));
    // The test sets no pivots in the pack, yet bone 2 must still have one, all zero.
    EXPECT_EQ(skeleton.pivots[2], (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(tracks[9].boneCount, 3u);
    EXPECT_EQ(tracks[9].frameCount, 2u);
    EXPECT_EQ(tracks[9].rotations.size(), 6u);
    EXPECT_EQ(tracks[9].translationsPerFrame, 1u);
    EXPECT_EQ(tracks[9].translations[1][0], 0.5f);
}

} // namespace
} // namespace varnel::ui
