/*
 * Gathers what the cinematic needs from the game's boot executable and one unpacked archive entry,
 * and reshapes it into the state and pictures the cinematic runs on. readCinematicData does all
 * its fallible reading first and returns at the first failure, so the result is filled only once
 * every source has been read. The helpers above it are plain conversions from the asset records.
 * The card words and cell tables stored here are of the kind paintCard takes.
 */
#include "ui/cinematic_run/cinematic_data.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/hud/cinematic_pictures.hpp"
#include "assets/hud/cinematic_tables.hpp"
#include "assets/model/camera_rows.hpp"
#include "assets/model/character_pack.hpp"

#include <algorithm>
#include <bit>

namespace varnel::ui {

namespace {

using Result = core::Outcome<CinematicData>;

// The draw data's two words the projection carries.
constexpr std::uint32_t kDrawDataDepthWord = 0x3326B0;
constexpr std::uint32_t kDrawDataLastWord = 0x332688;
// Subtracted from a shot's source to index the camera tracks: section 110 is tracks[2].
constexpr std::uint32_t kFirstCameraSection = 108;

// The values go in by position, so their order must match CardCell's members. Words 6 and 7 are
// passed on as they are; the others are reread as signed, so 0xFFF0 becomes -16.
CardCell cellOf(const assets::CardRecord& r) {
    const auto s = [&](std::size_t k) { return static_cast<std::int16_t>(r.words[k]); };
    return {r.picture, s(0), s(1), s(2), s(3), s(4), s(5), r.words[6], r.words[7], s(8)};
}

std::vector<CardCell> cellsOf(const std::vector<assets::CardRecord>& records) {
    std::vector<CardCell> cells;
    cells.reserve(records.size());
    for (const assets::CardRecord& r : records) cells.push_back(cellOf(r));
    return cells;
}

CameraRow rowOf(const assets::CameraRow& r) { return {r.eye, r.projectionDistance, r.target, r.rollPoint}; }

} // namespace

// A kind other than 1 or 2 keeps the record's default kind and gets neither rows nor a card.
ShotRecord shotRecordOf(const assets::CinematicShotRow& row, const assets::CharacterCameras& cameras) {
    ShotRecord shot;
    shot.holdTicks = row.delayTicks;
    shot.figureMask = row.trackMask;
    shot.flashStep = row.fadeStep;
    if (row.kind == 1) {
        shot.kind = 1;
        // The table names sections 108 to 139; any other leaves the shot
        // without rows, which the script check refuses.
        const std::uint32_t section = static_cast<std::uint32_t>(row.source) - kFirstCameraSection;
        // The subtraction is unsigned, so a source below 108 wraps to a huge number (107 gives
        // 4294967295) and this one test refuses both ends.
        if (section < cameras.tracks.size())
            for (const assets::CameraRow& r : cameras.tracks[section]) shot.rows.push_back(rowOf(r));
    } else if (row.kind == 2) {
        shot.kind = 2;
        shot.card = assets::cardNumberOf(row);
    }
    return shot;
}

// Joins the shot's table entry with its staging from the executable; both must belong to the same
// shot. Light words and morph values are copied even when absent, so lightsPresent and morphOn
// tell whether they count.
ShotLightRecord shotLightOf(const assets::CinematicShotEntry& entry, const assets::ShotStaging& stage) {
    ShotLightRecord light;
    light.present = entry.staged;
    light.track = entry.stagingNumber;
    light.vertexAnimation = entry.tag;
    light.plain = entry.option1;
    light.shadowShown = entry.option2;
    light.switchTick = entry.ruleTick;
    light.figureTrack0 = entry.firstTrack;
    light.figureTrack1 = entry.secondTrack;
    for (std::size_t k = 0; k < kHiddenPartBytes; ++k) {
        light.blockA[k] = static_cast<std::uint8_t>(stage.firstHide[k] & 0xFF);
        light.blockB[k] = static_cast<std::uint8_t>(stage.secondHide[k] & 0xFF);
    }
    light.position = stage.placement;
    light.lightsPresent = stage.hasLight ? 1 : 0;
    // The words are float bit patterns and are reinterpreted, not converted: 0x3F800000 becomes
    // 1.0. stage.light must hold at least as many words as lightWords.
    for (std::size_t k = 0; k < light.lightWords.size(); ++k)
        light.lightWords[k] = std::bit_cast<float>(stage.light[k]);
    light.morphOn = stage.hasPhases ? 1 : 0;
    // Limits fill the first half and sections the second, so limit k belongs with the section at 8
    // + k.
    for (std::size_t k = 0; k < 8; ++k) {
        light.morphTable[k] = stage.phases.limits[k];
        light.morphTable[8 + k] = stage.phases.sections[k];
    }
    return light;
}

// Fills the skeleton and tracks from the pack's second set. Both outputs are emptied first, so
// they may be reused.
void figuresOf(const assets::CharacterPack& pack, CharacterSkeleton& skeleton, std::vector<FigureTrack>& tracks) {
    skeleton.parents = pack.secondHierarchy.parents;
    skeleton.translationFlags = pack.secondHierarchy.trackFlags;
    skeleton.restOffsets.clear();
    skeleton.pivots.clear();
    // Each rest offset gets a zero pivot, which keeps the two lists the same length.
    for (const assets::RestOffset& r : pack.secondRestOffsets) {
        skeleton.restOffsets.push_back(r.values);
        skeleton.pivots.push_back({0.0f, 0.0f, 0.0f, 0.0f});
    }
    tracks.clear();
    // Rotation and translation tracks pair up by index; those without a partner are left out.
    const std::size_t count = std::min(pack.secondRotationTracks.size(), pack.secondTranslationTracks.size());
    for (std::size_t i = 0; i < count; ++i) {
        const assets::skin::RotationTrack& r = pack.secondRotationTracks[i];
        const assets::skin::TranslationTrack& t = pack.secondTranslationTracks[i];
        FigureTrack track;
        track.boneCount = r.boneCount;
        // The frame count is the rotation track's; the translation track's own length is not
        // compared with it.
        track.frameCount = r.frameCount;
        track.rotations.reserve(r.angles.size());
        for (const assets::skin::TrackAngles& a : r.angles) track.rotations.push_back(a.angles);
        track.translationsPerFrame = t.entryCount;
        track.translations.reserve(t.offsets.size());
        for (const assets::skin::TrackOffset& o : t.offsets) track.translations.push_back(o.values);
        tracks.push_back(std::move(track));
    }
}

// The release row, files and archive behind game must all be set, as they are used without a test.
// Failures pass on the reason of the step that failed.
core::Outcome<CinematicData> readCinematicData(const assets::GameFiles& game) {
    const assets::ReleaseRow& row = *game.release;
    auto bytes = assets::readGameFile(*game.files, row.bootFile);
    if (!bytes.ok) return Result::passOn(bytes);
    auto image = assets::parseExecutable(std::move(bytes.value));
    if (!image.ok) return Result::passOn(image);
    auto script = assets::readCinematicScript(image.value, row);
    if (!script.ok) return Result::passOn(script);
    auto views = assets::readCinematicViews(image.value, row);
    if (!views.ok) return Result::passOn(views);
    auto projection = assets::readCinematicProjection(image.value, row);
    if (!projection.ok) return Result::passOn(projection);
    auto staging = assets::readCinematicStaging(image.value, row);
    if (!staging.ok) return Result::passOn(staging);
    assets::ExeCursor cursor(image.value);
    const float depthWord = cursor.readFloat(kDrawDataDepthWord);
    const float lastWord = cursor.readFloat(kDrawDataLastWord);
    // One test covers both float reads, which counts on the cursor keeping its failed mark.
    if (cursor.failed) return Result::wrap("the draw data", cursor.outcome());
    auto pack = game.archive->readUnpacked(row.cinematicEntry2);
    if (!pack.ok) return Result::passOn(pack);
    auto cameras = assets::readCharacterCameras(pack.value);
    if (!cameras.ok) return Result::passOn(cameras);
    auto character = assets::readCharacterPack(pack.value);
    if (!character.ok) return Result::passOn(character);
    assets::CinematicPictureStore store(pack.value);
    auto cards = assets::readCinematicCards(projection.value, store);
    if (!cards.ok) return Result::passOn(cards);

    CinematicData data;
    CinematicState& state = data.state;
    // The argument is cut to its low 16 bits.
    for (const assets::ScriptCommand& c : script.value)
        state.script.push_back({c.opcode, 0, static_cast<std::uint16_t>(c.argument)});
    // Shots and, further down, their lights are stored under the same index i, which is what ties
    // them together.
    for (std::uint32_t i = 0; i < kCinematicShotCount; ++i)
        state.shots[i] = shotRecordOf(assets::cinematicTableRow(i), cameras.value);
    // Fixed here, one length for each card, not read from the game.
    state.cardLengths = {120, 80, 80, 80, 240};
    for (std::size_t v = 0; v < kCinematicViewCount; ++v)
        for (std::size_t s = 0; s < kCinematicShotCount; ++s) {
            const assets::ShotLook& look = views.value.views[v][s];
            state.views[v][s] = {static_cast<std::uint8_t>(look.present ? 1 : 0), look.depthOfField.rectangle,
                                 look.depthOfField.roundTrips, look.grade.words};
        }
    for (std::uint32_t i = 0; i < kCinematicShotCount; ++i)
        state.shotLights[i] = shotLightOf(assets::cinematicTableEntry(i), staging.value.shots[i]);
    figuresOf(character.value, state.figureSkeleton, state.figureTracks);
    const assets::CinematicProjection& p = projection.value;
    const auto& w = p.projectionWords;
    // The slots are filled by position: w[5] goes in before w[4], slots 2 and 14 are a constant 1,
    // and the two draw data words take slots 3 and 15. Reordering the list would shift the meaning
    // of every later slot.
    state.projection = {w[0],
                        w[1],
                        1.0f,
                        depthWord,
                        w[2],
                        w[3],
                        w[5],
                        w[4],
                        p.particleWords[0],
                        p.particleWords[1],
                        p.particleWords[2],
                        p.particleWords[3],
                        p.particleWords[4],
                        p.particleWords[5],
                        1.0f,
                        lastWord};
    state.strokeWords = {p.projectionExtra, p.halfwords};
    state.pictureNumbers = p.flarePictures;
    state.particlePicture = p.ringsPicture;
    state.cardWords = p.cards.header;
    for (std::size_t c = 0; c < kCinematicCardCount; ++c) {
        const assets::CinematicCard& card = p.cards.cards[c];
        CardTables& tables = state.cards[c];
        tables.first = cellsOf(card.firstRecords);
        tables.plane = cellOf(card.keyRecord);
        tables.second = cellsOf(card.secondRecords);
        tables.third = cellsOf(card.thirdRecords);
    }
    // Taken last, after readCinematicCards has worked with the store. The order is kept, and the
    // pixels are moved rather than copied.
    for (assets::CinematicPicture& picture : store.takePictures())
        data.cardPictures.push_back({picture.width, picture.height, std::move(picture.rgba)});
    return data;
}

} // namespace varnel::ui
