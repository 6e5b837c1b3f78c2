/*
 * Opens a game disc, parses its boot executable and runs the readers of the menus' data one after
 * another, printing what each found. Only the steps before the first reader can end the run with
 * code 2; after that a reader's failure becomes a line of its own and the next reader still runs.
 * The readers draw on three shared inputs: the game's files, the parsed executable image and the
 * release's row. Counts show how much was read, and the hashes let two runs be compared by their
 * printed text alone.
 */
#include "menus_lines.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "assets/menu/readers/course_cards.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "assets/menu/readers/lattice.hpp"
#include "assets/menu/readers/letters.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "assets/menu/readers/menu_tables.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "assets/menu/readers/new_record.hpp"
#include "assets/menu/readers/opening.hpp"
#include "assets/menu/readers/turntable.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "core/text.hpp"
#include "host/menu_scene/menu_platform.hpp"
#include "host/menu_scene/scene_constants.hpp"
#include "host/menu_tables/menu_text_bank.hpp"

#include <cstdio>
#include <string>
#include <thread>

namespace {

using namespace varnel;

// Continues the hash h through the sheets, so their order matters and an empty list gives h back
// unchanged. Width and height go in before the pixels, so that a 2 x 8 and a 4 x 4 sheet with the
// same bytes still differ.
std::uint64_t hashSheets(std::uint64_t h, const std::vector<assets::RgbaSheet>& sheets) {
    for (const assets::RgbaSheet& s : sheets) {
        h = core::fnv1a64(&s.width, sizeof s.width, h);
        h = core::fnv1a64(&s.height, sizeof s.height, h);
        h = core::fnv1a64(s.rgba, h);
    }
    return h;
}

// Writes to standard output, while the errors that end the run go to standard error.
void line(const char* reader, const std::string& text) { std::printf("menus: %s: %s\n", reader, text.c_str()); }

// Tests and reports in one call: on failure it has already printed the reader's line. Callers
// therefore touch read.value only where this returned false.
template <class T> bool failed(const char* reader, const core::Outcome<T>& read) {
    if (read.ok) return false;
    line(reader, "fails (" + read.error + ")");
    return true;
}

// Takes 64 bits so that the 32-bit counts and the container sizes both fit without narrowing.
std::string n(std::uint64_t v) { return std::to_string(v); }

} // namespace

// Also returns 2 when the boot file cannot be read or parsed. Failed readers do not change the 0
// at the end, so a caller has to look at the lines to notice them.
int printMenusLines(const char* disc) {
    auto opened = assets::openGame(disc, {});
    if (!opened.ok) {
        std::fprintf(stderr, "varnel-inspect: %s\n", opened.error.c_str());
        return 2;
    }
    const assets::GameFiles& game = *opened.value;
    auto boot = assets::readGameFile(*game.files, game.release->bootFile);
    if (!boot.ok) {
        std::fprintf(stderr, "varnel-inspect: %s\n", boot.error.c_str());
        return 2;
    }
    // The file's bytes are moved into the parser, so boot.value must not be used after this.
    auto parsed = assets::parseExecutable(std::move(boot.value));
    if (!parsed.ok) {
        std::fprintf(stderr, "varnel-inspect: %s\n", parsed.error.c_str());
        return 2;
    }
    // image and row are references into parsed and opened, which stay alive to the end of the
    // function for all the readers below.
    const assets::ExecutableImage& image = parsed.value;
    const assets::ReleaseRow& row = *game.release;

    auto pictures = assets::readMenuPictures(game, image, 4, {});
    if (!failed("pictures", pictures)) {
        const assets::MenuPictures& p = pictures.value;
        // A sprite counts as found when at least one of its three lists of uses holds something.
        std::size_t found = 0;
        for (const assets::MenuSprite& s : p.menuSprites)
            found += !s.cellUses.empty() || !s.stripUses.empty() || !s.columnUses.empty();
        // Entries with a negative number are left out of this count, and of the course pictures'
        // count below.
        std::size_t plates = 0;
        for (std::int32_t k : p.titlePlatePictures) plates += k >= 0;
        std::size_t courses = 0;
        for (std::int32_t k : p.courseFilePictures) courses += k >= 0;
        line("pictures", n(p.sources.size()) + " sources, " + n(p.pictures.size()) + " pictures, " + n(found) + " of " +
                             n(p.menuSprites.size()) + " sprites found, " + n(p.fonts.size()) + " fonts, " + n(plates) +
                             " title plates, " + n(courses) + " course pictures, fnv1a64 " +
                             core::hex16(hashSheets(core::kFnv1a64Basis, p.pictures)));
    }
    auto mode = assets::readModePicturePack(game);
    if (!failed("mode pictures", mode)) line("mode pictures", n(mode.value.size()) + " bytes of pack");
    auto rows = assets::readVsCarCameraRows(image, row);
    if (!failed("car page cameras", rows)) line("car page cameras", n(rows.value.rows.size()) + " rows");
    // One loop covers two ranges of entries, the car paths and then the engine paths. With 3 car
    // and 2 engine paths, k = 0 to 2 reads the car entries first + 0 to first + 2, and k = 3 and 4
    // read the engine entries first + 0 and first + 1.
    std::uint32_t paths = 0, frames = 0;
    std::string pathError;
    for (std::uint32_t k = 0; k < row.turntableCarPathCount + row.turntableEnginePathCount; ++k) {
        const bool car = k < row.turntableCarPathCount;
        const std::uint32_t entry =
            car ? row.turntableCarPathFirst + k : row.turntableEnginePathFirst + (k - row.turntableCarPathCount);
        auto path = assets::readTurntableShots(game, entry, car);
        // A path that fails is left out of both totals and the loop goes on. Only the first error
        // is kept, so the line can read "4 of 5 read" with one reason after it.
        if (!path.ok) {
            if (pathError.empty()) pathError = path.error;
            continue;
        }
        ++paths;
        // The two kinds count their frames through different methods, so the flag that chose the
        // entry chooses the method too.
        frames += car ? path.value.frameCount() : path.value.shotFrameCount();
    }
    line("turntable paths", n(paths) + " of " + n(row.turntableCarPathCount + row.turntableEnginePathCount) +
                                " read, " + n(frames) + " frames" + (pathError.empty() ? "" : " (" + pathError + ")"));
    auto platform = host::live::loadMenuPlatform(*opened.value, image, {});
    if (!failed("platform", platform)) {
        const host::live::MenuPlatform& p = platform.value;
        // Three indices make a triangle, so 36 indices print as 12. The test for empty levels
        // guards levels[0], which exists only when there is a glow; its hash covers 4 bytes for
        // each element of that level.
        line("platform", n(p.tileMeshes[0].strips.size() + p.tileMeshes[1].strips.size()) + " tile strips, " +
                             n(p.platformMesh.indices.size() / 3) + " triangles, " +
                             (p.glow.levels.empty()
                                  ? std::string("no glow")
                                  : "glow " + n(p.glow.width) + " x " + n(p.glow.height) + " fnv1a64 " +
                                        core::hex16(core::fnv1a64(p.glow.levels[0].data(), 4 * p.glow.levels[0].size(),
                                                                  core::kFnv1a64Basis))) +
                             ", height " + core::formatText("%g", p.height));
    }
    auto scene = host::live::menuSceneConstants(image, row);
    if (!failed("scene constants", scene)) {
        std::uint64_t h = core::kFnv1a64Basis;
        // Light and ambient are hashed as separate fields, so nothing else a LightSet may hold,
        // padding included, gets into the hash. The scales follow after the sixth set; the camera
        // rows are counted but not hashed.
        for (std::size_t set = 0; set < 6; ++set) {
            const host::live::LightSet& l = scene.value.lightSet(set);
            h = core::fnv1a64(&l.light, sizeof l.light, h);
            h = core::fnv1a64(&l.ambient, sizeof l.ambient, h);
        }
        h = core::fnv1a64(&scene.value.scales, sizeof scene.value.scales, h);
        line("scene constants",
             "6 light sets, " + n(scene.value.vsCarCameras.size()) + " camera rows, fnv1a64 " + core::hex16(h));
    }
    auto layout = assets::readMenuLayoutEntries(game);
    if (!failed("layout entries", layout)) line("layout entries", n(layout.value.sections.size()) + " sections");
    auto bank = host::MenuTextBank::make(game);
    if (!failed("text bank", bank)) {
        std::size_t empty = 0;
        // A bank of size 0 or 1 counts as empty.
        for (const auto& b : bank.value.modeBanks) empty += b.size() < 2;
        line("text bank", n(bank.value.layoutBanks.size()) + " layout banks, " + n(bank.value.modeBanks.size()) +
                              " mode banks (" + n(empty) + " empty), " + n(bank.value.entryCount()) +
                              " entries in the first");
    }
    auto tables = assets::readMenuTables(image, row);
    // The hash runs over the object's own memory, sizeof bytes of it. It stands for the table's
    // contents only while the type holds plain values, without pointers or containers.
    if (!failed("menu tables", tables))
        line("menu tables",
             "fnv1a64 " + core::hex16(core::fnv1a64(&tables.value, sizeof tables.value, core::kFnv1a64Basis)));
    auto side = assets::readRaceSideTables(image, row);
    if (!failed("race-side tables", side))
        line("race-side tables", n(side.value.words.size()) + " words, " + n(side.value.halves.size()) + " halves");
    auto opening = assets::readOpeningPictures(game);
    if (!failed("opening pictures", opening)) {
        // The canvases are copied into a list of their own because hashSheets takes plain sheets,
        // not the reader's wrapping type.
        std::vector<assets::RgbaSheet> sheets;
        for (const auto& s : opening.value.sheets) sheets.push_back(s.canvas);
        line("opening pictures", "13 sheets, fnv1a64 " + core::hex16(hashSheets(core::kFnv1a64Basis, sheets)));
        // Resolved against the pictures just read, hence the nesting: when those fail, no line for
        // the opening sprites appears at all.
        auto sprites = assets::readOpeningSpriteTables(image, row, opening.value);
        if (!failed("opening sprites", sprites)) line("opening sprites", "every sprite resolved");
    }
    auto letters = assets::readLetterTables(game, image);
    if (!failed("letters", letters)) {
        std::size_t meshes = 0;
        for (const auto& s : letters.value.sets) meshes += s.meshes.size();
        line("letters", n(meshes) + " meshes in 5 sets");
    }
    auto models = assets::readModelsSqueeze(game, image);
    if (!failed("round models", models)) line("round models", n(models.value.meshes.size()) + " meshes");
    auto lattice = assets::readLatticeTexture(game, image);
    // Only the pixel bytes are hashed; the size in the line is fixed text.
    if (!failed("dot lattice", lattice))
        line("dot lattice",
             "128 x 154, fnv1a64 " + core::hex16(core::fnv1a64(lattice.value.rgba, core::kFnv1a64Basis)));
    auto record = assets::readNewRecordDefaults(image, row);
    if (!failed("new-record initialiser", record)) {
        // The name comes from the disc's data, so it passes through shownText before it is
        // printed.
        line("new-record initialiser", "read, the player " + core::shownText(record.value.playerName));
        // The note depends on the release's row alone, yet it is printed only after a successful
        // read, and only if there is something to say.
        if (const std::string note = assets::newRecordShapeNote(row); !note.empty())
            std::printf("menus: %s\n", note.c_str());
    }
    auto ending = assets::readEndingPack(game, image);
    if (!failed("ending art", ending))
        line("ending art", n(ending.value.pictureRun.size()) + " run pictures, " +
                               n(ending.value.fontAtlas.cells.size()) + " font atlas cells");
    std::uint32_t cards = 0;
    std::string cardError;
    // Tallied like the turntable paths: failed cards are skipped and the first error is kept. The
    // 14 in the line below is fixed text and has to agree with kCourseCards.
    for (std::uint32_t k = 0; k < assets::kCourseCards; ++k) {
        auto card = assets::readCourseCardScene(game, image, k);
        if (card.ok)
            ++cards;
        else if (cardError.empty())
            cardError = card.error;
    }
    line("course cards", n(cards) + " of 14 read" + (cardError.empty() ? "" : " (" + cardError + ")"));
    auto places = assets::readNameLetterPlaces(game);
    if (!failed("name letters", places)) line("name letters", n(places.value.size()) + " places");
    return 0;
}
