/*
 * Gathers the menus' pictures, tables and art sets from the game's disc, then joins them to a
 * career record and its store. Control runs from the disc to the assets and on to the career, and
 * a failure in a required piece ends the load while an optional piece is reported on stderr and
 * left out. The pieces share one growing list of sheets, and a sheet's number is its index there,
 * so each number is taken just before its push and the order of the pushes matters. The assets own
 * what the tables and art sets point to, so they must outlive both.
 */
#include "flow/menu_setup.hpp"

#include "assets/game/open_game.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "assets/menu/readers/lattice.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "assets/menu/readers/new_record.hpp"
#include "flow/overlay_assets.hpp"

#include "career/career_rules.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace varnel::host {
namespace {

// An optional piece that did not read.
void sayMissing(const char* format, const std::string& text) { std::fprintf(stderr, format, text.c_str()); }

// The lattice's drawing values as the art set's block: the 23 floats and the
// colour word, byte for byte, then the flag.
LatticeBlock latticeBlock(const LatticeWords& words) {
    LatticeBlock block;
    // 23 floats of 4 bytes and a 4-byte colour make 96 bytes. A size change on either side stops
    // the build here, before the copies below could leave a gap or run past the block.
    static_assert(sizeof(words.values) + sizeof(words.colour) == sizeof(block.bytes));
    std::memcpy(block.bytes.data(), words.values.data(), sizeof(words.values));
    std::memcpy(block.bytes.data() + sizeof(words.values), &words.colour, sizeof(words.colour));
    block.word = words.flag ? 1u : 0u;
    return block;
}

} // namespace

// Four of the 23 values come from the executable and land at indexes 0, 10, 13 and 15; the others
// are fixed here. The flag keeps its default, since nothing here sets it.
core::Outcome<LatticeWords> readLatticeWords(const assets::ExecutableImage& image,
                                             const std::vector<std::uint32_t>& colours) {
    assets::ExeCursor c(image);
    const float a = c.readFloat(0x333714);
    const float b = c.readFloat(0x333720);
    const float d = c.readFloat(0x333718);
    const float e = c.readFloat(0x33371C);
    // One check covers the four reads above, so none of their values may be used before it.
    if (auto read = c.outcome(); !read.ok) return core::Outcome<LatticeWords>::wrap("the lattice's words", read);
    LatticeWords w;
    w.values = {a,    1.0f, 0.46f,  2048.0f, 2048.0f, 1.0f, 16777215.0f, 0.01f, 65536.0f, 0.0f, b,       0.0f,
                0.0f, d,    104.0f, e,       0.0f,    0.0f, 0.0f,        0.0f,  0.0f,     0.0f, -1800.0f};
    // Entry 125 needs a table of at least 126 colours; a shorter one gives colour 0 and no
    // failure.
    w.colour = colours.size() > 125 ? colours[125] : 0;
    return w;
}

// Appends the ending's sheets in a fixed order: three blank pages, the staff roll's fonts, the
// picture run, then the grid texture. Without the ending's pack it returns before it touches the
// list, so the numbers of the other sheets stay as they were.
void loadEndingArt(MenuAssets& a) {
    auto ending = assets::readEndingPack(*a.game, a.exe);
    if (!ending.ok) {
        sayMissing("menus: no ending art (%s)\n", ending.error);
        return;
    }
    std::vector<assets::RgbaSheet>& sheets = a.pictures.pictures;
    auto pages = std::make_unique<assets::EndingPages>();
    pages->pack = std::move(ending.value.pack);
    pages->width = ending.value.pictureTable.maxWidth;
    pages->height = ending.value.pictureTable.maxHeight;
    // With 40 sheets already in the list the blank pages become 40, 41 and 42, and the first staff
    // roll font that reads becomes 43.
    pages->firstTexture = static_cast<std::uint32_t>(sheets.size());
    if (a.art)
        loadEndingTitle(*a.art, static_cast<std::int32_t>(pages->firstTexture),
                        static_cast<std::uint16_t>(pages->width), static_cast<std::uint16_t>(pages->height));
    for (int k = 0; k < 3; ++k) sheets.push_back(pages->blankPicture());
    // The pages are handed over only here because the lines above still read them through the
    // local pointer.
    a.endingPages = std::move(pages);
    constexpr std::int32_t kStaffRollFonts[] = {18, 19, 21, 22};
    std::vector<std::pair<std::int32_t, std::int32_t>> staffRoll;
    for (const assets::MenuFont& font : a.pictures.fonts) {
        // A font outside the four numbers is passed over, and one whose grid does not read is
        // reported and skipped, so the list may hold fewer than four pairs.
        if (std::find(std::begin(kStaffRollFonts), std::end(kStaffRollFonts), font.font.number) ==
            std::end(kStaffRollFonts))
            continue;
        auto grid = assets::readFontGrid(ending.value.fontAtlas, font.font);
        if (!grid.ok) {
            std::fprintf(stderr, "menus: the staff roll's font %d: %s\n", font.font.number, grid.error.c_str());
            continue;
        }
        // The pair is recorded before the push, while the list's size is still the index this grid
        // is about to get.
        staffRoll.emplace_back(font.font.number, static_cast<std::int32_t>(sheets.size()));
        sheets.push_back(std::move(grid.value));
    }
    // The art set is told the number the run's first picture will have, so nothing may be pushed
    // between this call and the loop below. It also has to see the run before that loop moves the
    // pictures out.
    if (a.art) {
        loadStaffRollFont(*a.art, staffRoll);
        loadEndingArt(*a.art, ending.value.titleCards, a.game->release->titleCardRows, ending.value.pictureRun,
                      static_cast<std::int32_t>(sheets.size()));
    }
    for (assets::RunPicture& run : ending.value.pictureRun) sheets.push_back(std::move(run.picture));
    sheets.push_back(assets::makeEndingGridTexture());
}

// Opens the disc and parses its boot executable, then leaves the rest to makeMenuAssets. Each
// failure here is final, since the later steps read from both.
core::Outcome<std::unique_ptr<MenuAssets>> loadMenuAssets(const std::string& discPath, std::uint32_t threads,
                                                          std::stop_token stop) {
    using Result = core::Outcome<std::unique_ptr<MenuAssets>>;
    // On Linux the narrow path is the path: nothing to convert.
    auto game = assets::openGame(std::filesystem::path(discPath), {});
    if (!game.ok) return Result::wrap("the menus' disc", game);
    // This refers into the opened game and is used only for the boot file's name, before the game
    // is moved on.
    const assets::ReleaseRow& row = *game.value->release;
    auto boot = assets::readGameFile(*game.value->files, row.bootFile);
    if (!boot.ok) return Result::wrap("the menus' executable", boot);
    auto exe = assets::parseExecutable(std::move(boot.value));
    if (!exe.ok) return Result::wrap("the menus' executable", exe);
    return makeMenuAssets(discPath, std::move(game.value), std::move(exe.value), threads, std::move(stop));
}

// Only the pictures and the tables can fail the load. The other pieces are tested one by one, and
// a later step that depends on one repeats the test.
core::Outcome<std::unique_ptr<MenuAssets>> makeMenuAssets(const std::string& discPath,
                                                          std::unique_ptr<assets::GameFiles> game,
                                                          assets::ExecutableImage exe, std::uint32_t threads,
                                                          std::stop_token stop) {
    using Result = core::Outcome<std::unique_ptr<MenuAssets>>;
    auto a = std::make_unique<MenuAssets>();
    a->discPath = discPath;
    a->game = std::move(game);
    a->exe = std::move(exe);
    // Both references are taken through the assets after the move, so they stay good for the whole
    // function.
    const assets::ReleaseRow& row = *a->game->release;
    const assets::GameFiles& files = *a->game;

    // The stop token goes to this step alone; a stop asked for after it does not shorten the rest
    // of the load.
    auto pictures = assets::readMenuPictures(files, a->exe, threads, std::move(stop));
    if (!pictures.ok) return Result::wrap("the menus' pictures", pictures);
    a->pictures = std::move(pictures.value);
    // The pieces below append to this same list, so a piece that fails pushes nothing and the next
    // one takes its number.
    std::vector<assets::RgbaSheet>& sheets = a->pictures.pictures;

    auto tables = MenuTables::make(a->exe, row);
    if (!tables.ok) return Result::passOn(tables);
    a->tables = std::move(tables.value);

    auto bank = MenuTextBank::make(files);
    if (bank.ok) {
        a->textBank = std::make_unique<MenuTextBank>(std::move(bank.value));
        // The kit borrows the bank; the assets own it. Without a bank this pointer is left as the
        // tables made it.
        a->tables->kit().textBank = a->textBank.get();
    } else {
        sayMissing("menus: no information line (%s)\n", bank.error);
    }

    auto lattice = assets::readLatticeTexture(files, a->exe);
    auto words = readLatticeWords(a->exe, a->pictures.colours);
    auto letters = assets::readLetterTables(files, a->exe);
    // The texture is of no use without its drawing values, so both must have read before a sheet
    // number is taken. The pixels are copied, not moved, because the lattice's size and word are
    // needed again further down.
    if (lattice.ok && words.ok) {
        a->latticeSheet = static_cast<std::int32_t>(sheets.size());
        sheets.push_back({lattice.value.width, lattice.value.height, lattice.value.rgba});
    } else {
        sayMissing("menus: no dot lattice (%s)\n", !lattice.ok ? lattice.error : words.error);
    }

    // The pack is made with the number its band will have, which is the list's size now. The blank
    // sheet pushed below must therefore be the very next one.
    auto band = assets::modePictures(files, static_cast<std::uint32_t>(sheets.size()));
    // Stays -1 when there is no band, which the test further down relies on.
    std::int32_t bandSheet = -1;
    if (band.ok) {
        bandSheet = static_cast<std::int32_t>(sheets.size());
        sheets.push_back(assets::blankModeBand());
        a->modePack = std::make_unique<assets::ModePicturePack>(std::move(band.value));
    } else {
        sayMissing("menus: no mode band (%s)\n", band.error);
    }

    auto opening = assets::readOpeningPictures(files);
    // The art set has to exist before the opening and the ending are loaded, as both hand their
    // sheet numbers to it.
    a->art = makeArtSet(a->pictures, a->tables.get());
    MenuArtSet& art = *a->art;
    if (opening.ok) {
        // Stays empty when the sprite tables do not read; the opening's pictures are loaded all
        // the same.
        std::optional<assets::OpeningSpriteTables> spriteTables;
        auto sprites = assets::readOpeningSpriteTables(a->exe, row, opening.value);
        if (sprites.ok) {
            spriteTables = std::move(sprites.value);
        } else {
            sayMissing("menus: no opening sprites (%s)\n", sprites.error);
        }
        a->openingSheet = static_cast<std::int32_t>(sheets.size());
        // The sizes are taken while the canvases are still in place, since the loop below moves
        // them into the list. Canvas k ends up as sheet openingSheet + k.
        std::array<std::array<std::uint32_t, 2>, assets::kOpeningSheets> sizes{};
        for (std::size_t k = 0; k < sizes.size(); ++k)
            sizes[k] = {opening.value.sheets[k].canvas.width, opening.value.sheets[k].canvas.height};
        loadOpeningArt(art, a->openingSheet, std::move(spriteTables), sizes);
        for (auto& sheet : opening.value.sheets) sheets.push_back(std::move(sheet.canvas));
    } else {
        sayMissing("menus: no opening pictures (%s)\n", opening.error);
    }

    loadEndingArt(*a);

    if (bandSheet >= 0) loadModeBand(art, row.droppedCellsSprite, bandSheet);
    // The lattice's texel rows span the factor of its texture's height: the
    // executable's word after the lattice's texture, a float.
    if (a->latticeSheet >= 0)
        loadLattice(art, lattice.value.width, lattice.value.height, a->latticeSheet,
                    std::bit_cast<float>(lattice.value.word), latticeBlock(words.value));
    if (letters.ok) {
        loadLetters3D(art, letters.value);
    } else {
        sayMissing("menus: no 3D letters (%s)\n", letters.error);
    }
    loadHudSpriteWords(art);
    art.applyReleaseConstants(menuArtConstants(row));

    // Points into the local words, which live until this function returns; null tells the card
    // loader that there are none.
    const float* projection = words.ok ? words.value.values.data() : nullptr;
    assets::CourseCardLoad cards = assets::loadCourseCards(files, a->exe, projection, words.ok && words.value.flag);
    ui::menu::kit::KitTables& kit = a->tables->kit();
    // Each of the 14 cards gives the kit its node count, and a visibility list with its points per
    // row. The kit gets copies, so the cards themselves can be moved out afterwards.
    for (std::size_t k = 0; k < 14; ++k) {
        kit.cardWords[k] = cards.nodeCounts[k];
        kit.cardSlots[k].word = cards.visibility[k].pointsPerRow;
        kit.cardSlots[k].list.assign(cards.visibility[k].rowMasks.begin(), cards.visibility[k].rowMasks.end());
    }
    a->courseCards = std::move(cards.cards);
    // The art set borrows the cards, so they must first be in the assets, which own them.
    art.art().courseCards = a->courseCards.get();

    auto counts = assets::loadTurntableCounts(files);
    if (counts.ok) {
        a->turntableCounts = std::make_unique<assets::TurntableCounts>(std::move(counts.value));
    } else {
        sayMissing("menus: no turntable frame counts (%s)\n", counts.error);
    }

    auto figure = loadMenuFigure(files, a->exe);
    if (figure.ok) {
        a->figure = std::move(figure.value);
        // The kit copies the pose counts, while the art set keeps a plain pointer to the figure
        // the assets own.
        kit.figurePoseCounts = a->figure->setPoseCounts;
        art.setFigure(a->figure.get());
    } else {
        sayMissing("menus: no silhouette (%s)\n", figure.error);
    }

    auto models = assets::readModelsSqueeze(files, a->exe);
    if (models.ok) {
        loadRoundModels(art, models.value);
    } else {
        sayMissing("menus: no round models (%s)\n", models.error);
    }

    // The race's pause has an art set of its own over the same pictures and tables. It is made
    // after the last sheet is pushed, and the 3D letters have to be loaded into it again.
    a->pauseArt = makeArtSet(a->pictures, a->tables.get());
    if (letters.ok) loadLetters3D(*a->pauseArt, letters.value);
    auto side = assets::readRaceSideTables(a->exe, row);
    if (side.ok) {
        // A pack that does not unpack is passed on as a glyph failure, so one message covers both
        // cases. The music player's art is still loaded then, with null in place of the glyphs.
        auto hud = a->game->archive->readUnpacked(row.hudCommonEntry);
        core::Outcome<assets::GlyphPack> glyphs =
            hud.ok ? assets::readGlyphPack(hud.value, a->exe, row) : core::Outcome<assets::GlyphPack>::passOn(hud);
        if (!glyphs.ok) sayMissing("menus: no 3D letters in the race's pause (%s)\n", glyphs.error);
        a->pauseArt->loadMusicPlayerArt(side.value, static_cast<std::int32_t>(row.hudCommonEntry),
                                        {row.musicPlayerEntry, row.musicPlayerCount, row.musicPlayerCount2},
                                        glyphs.ok ? &glyphs.value : nullptr);
    } else {
        sayMissing("menus: the race's pause helpers have no tables (%s)\n", side.error);
    }
    return Result(std::move(a));
}

// ---- the career ----------------------------------------------------------------------

namespace {

std::string shown(const std::string& path) { return core::shownText(path, std::string::npos); }

// Why a career file named to be loaded is not there: a dangling link, a
// missing folder or a missing file; empty when something is at the path.
std::string missingFileText(const std::string& path) {
    namespace fs = std::filesystem;
    // The calls with an error code report through it and do not throw, so a path that cannot be
    // examined does not end the load here.
    std::error_code error;
    const fs::path file(path);
    // Only a path known to be absent goes on. One that cannot be examined, for example for want of
    // permission, gives the empty text and is left to the store's load to explain.
    if (fs::status(file, error).type() != fs::file_type::not_found) return {};
    // The status above follows links and this one does not, so a path that is absent there and a
    // link here is a link whose target is gone.
    if (fs::is_symlink(fs::symlink_status(file, error))) {
        const fs::path target = fs::read_symlink(file, error);
        return "it is a symbolic link to " + shown(target.native()) + ", which is missing";
    }
    // A bare name such as career.bin has an empty parent, which means the current folder, so no
    // folder is blamed for it.
    const fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::is_directory(fs::status(folder, error)))
        return "the file is missing: there is no folder " + shown(folder.native());
    return "the file is missing";
}

} // namespace

// The explicit order lets go of the store before the assets, however the members are declared.
MenuSetup::~MenuSetup() {
    careerText.clear();
    store.reset();
    assets.reset();
}

// Swaps the setup's store for one in memory, filled with the file's slots when the file exists and
// empty otherwise. The record already chosen for the menus is not touched.
void keepCareerInMemory(MenuSetup& setup) {
    // A null store, or one that is not a file store, gives null here and so the default state. The
    // slots must be read before the assignment below, which destroys the file store.
    const auto* file = dynamic_cast<const FileSaveStore*>(setup.store.get());
    const career::CareerFileState state = file != nullptr ? file->readState() : career::CareerFileState{};
    if (state.exists)
        setup.store = std::make_unique<career::MemorySaveStore>(state.slots);
    else
        setup.store = std::make_unique<career::MemorySaveStore>();
}

// Looks through the three slots in order and stops at the first one that is in use or cannot be
// read. The answer has four forms: found with a record, unreadable with a text, a text alone for a
// used slot that did not load, or nothing set when no slot is used.
UsedEntry firstUsedEntry(career::SaveStore& store) {
    UsedEntry used;
    for (std::uint32_t slot = 0; slot < 3; ++slot) {
        const std::uint8_t state = store.slotState(slot);
        if (state == 2) {
            // The file cannot be read: its store says why.
            const auto loaded = store.load(slot);
            used.unreadable = true;
            used.text = loaded.ok ? std::string("the file cannot be read") : loaded.error;
            return used;
        }
        if (state != 1) continue;
        auto loaded = store.load(slot);
        if (!loaded.ok) {
            // The search ends here and does not try later slots. If slot 0 is unused and slot 1
            // fails to load, the text begins with "entry 2" and slot 2 is not looked at.
            used.text = "entry " + std::to_string(slot + 1) + ": " + loaded.error;
            return used;
        }
        used.found = true;
        used.slot = slot;
        used.record = loaded.value;
        return used;
    }
    return used;
}

core::Outcome<career::RecordDefaults> makeRecordDefaults(const assets::ExecutableImage& image,
                                                         const assets::ReleaseRow& row) {
    using Result = core::Outcome<career::RecordDefaults>;
    auto constants = assets::readNewRecordDefaults(image, row);
    if (!constants.ok) return Result::wrap("the new record's defaults", constants);
    auto defaults = career::newCareerRecord(constants.value);
    if (!defaults.ok) return Result::wrap("the new record's defaults", defaults);
    return defaults;
}

// Without a record the defaults are shared as they are. With one, each of the three difficulties
// starts from a copy of it that differs only in its difficulty: a record of difficulty 2 gives
// copies marked 0, 1 and 2.
std::shared_ptr<const career::RecordDefaults> shareRecordDefaults(const career::RecordDefaults& defaults,
                                                                  const career::CareerRecord* record) {
    if (record == nullptr) return std::make_shared<const career::RecordDefaults>(defaults);
    auto shared = std::make_shared<career::RecordDefaults>();
    for (std::int8_t d = 0; d < 3; ++d) {
        shared->records[static_cast<std::size_t>(d)] = *record;
        shared->records[static_cast<std::size_t>(d)].difficulty = d;
    }
    return shared;
}

// Picks the record the menus start with. A --save file must exist and load or the whole load
// fails, while trouble with the run's own file only leads to a fresh record and a text that says
// why.
core::Outcome<std::unique_ptr<MenuSetup>> setUpCareer(std::unique_ptr<MenuAssets> assets, const RaceOptions& options,
                                                      const std::string& careerPath) {
    using Result = core::Outcome<std::unique_ptr<MenuSetup>>;
    auto setup = std::make_unique<MenuSetup>();
    setup->assets = std::move(assets);
    const bool withSave = !options.save.empty();
    // With --save the run's own career path is not looked at, and the store is opened on the named
    // file. When both are empty there is no store at all.
    const std::string path = withSave ? options.save : careerPath;
    if (!path.empty()) setup->store = std::make_unique<FileSaveStore>(path);
    // A record the game could never have written is refused by the store's
    // load like a slot that does not load: through --save that ends the
    // load, in the run's own file it gives a fresh record.
    setup->careerText = "a fresh record";
    std::string unreadable;
    if (withSave) {
        if (const std::string missing = missingFileText(path); !missing.empty())
            return Result::failure("--save " + shown(options.save) + ": " + missing);
        // Only the first slot counts for --save; the run's own file is searched through its three
        // slots.
        auto loaded = setup->store->load(0);
        if (!loaded.ok) return Result::failure("--save " + shown(options.save) + ": " + loaded.error);
        setup->record = loaded.value;
        setup->careerText = shown(options.save);
        setup->recordFromSave = true;
    } else if (setup->store) {
        UsedEntry used = firstUsedEntry(*setup->store);
        if (used.found) {
            setup->record = used.record;
            setup->careerText = shown(careerPath) + " (entry " + std::to_string(used.slot + 1) + ")";
            setup->recordFromSave = true;
        } else if (used.unreadable) {
            // Kept aside and printed at the end, so it does not appear when the defaults below
            // fail the load.
            unreadable = "the career file " + shown(careerPath) + " cannot be read (" + used.text +
                         "): the menus start with a fresh record, the file is kept as it is and the memory card "
                         "does not save over it";
            setup->careerText = "a fresh record (" + unreadable + ")";
        } else if (!used.text.empty()) {
            setup->careerText = "a fresh record (" + shown(careerPath) + ", " + used.text + ")";
        }
    }
    const MenuAssets& a = *setup->assets;
    // These are needed even when --save gave a record, so a failure here ends the load in either
    // case.
    auto defaults = makeRecordDefaults(a.exe, *a.game->release);
    if (!defaults.ok) return Result::passOn(defaults);
    if (const std::string note = assets::newRecordShapeNote(*a.game->release); !note.empty())
        std::fprintf(stderr, "menus: %s\n", note.c_str());
    // This has to follow the choice of the record. A --save record replaces the defaults of every
    // difficulty, while one from the run's own file leaves them alone.
    a.tables->ext().careerDefaults = shareRecordDefaults(defaults.value, withSave ? &setup->record : nullptr);
    if (!unreadable.empty()) std::fprintf(stderr, "career: %s\n", unreadable.c_str());
    return Result(std::move(setup));
}

// The career is looked at only after the assets have loaded, so a wrong --save path is reported
// after the disc has been read. The stop token reaches the first step only.
core::Outcome<std::unique_ptr<MenuSetup>> loadMenusCareer(const RaceOptions& options, const std::string& discPath,
                                                          const std::string& careerPath, std::stop_token stop) {
    using Result = core::Outcome<std::unique_ptr<MenuSetup>>;
    auto assets = loadMenuAssets(discPath, options.threads, std::move(stop));
    if (!assets.ok) return Result::passOn(assets);
    return setUpCareer(std::move(assets.value), options, careerPath);
}

} // namespace varnel::host
