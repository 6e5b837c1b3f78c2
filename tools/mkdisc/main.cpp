// mkdisc: writes a synthetic disc in the game's layout (SYSTEM.CNF, the boot
// executable with the archive table, the archive, the sound driver) from a
// description, as a folder or as a CHD image.
//
//   mkdisc DESCRIPTION OUTPUT-FOLDER
//   mkdisc DESCRIPTION --chd OUTPUT.chd
//   mkdisc --career PRESET DISC OUTPUT.vcar [--slot N]   (career_preset.hpp)
//
// The description holds one command a line; '#' starts a comment. Numbers
// are decimal or 0x hexadecimal; files are named relative to the description.
// Game addresses map to the boot executable as the game's do: the byte at
// address A is the one at file offset A - 0x1FF000, except at the addresses
// of the archive table's file bytes (0x30C258 to 0x310958), which hold the
// rows the sound code reads there and lie at the end of the file.
//   entry INDEX plain FILE              the file as the archive entry
//   entry INDEX packed FILE [D [G]]     packed with the archive's LZ packing
//   entry INDEX huffman FILE            a Huffman-LZ stream, stored plain
//   word ADDRESS VALUE                  a 32-bit value at a game address
//   float ADDRESS VALUE
//   string ADDRESS TEXT...              text and its NUL
//   bytes ADDRESS FILE                  a file's bytes at a game address
//   file NAME FILE                      another file of the disc (or SYSTEM.CNF)
//   hud                                 the synthetic race HUD: its archive entries and tables
//   lettering FONT                      the HUD's text fonts and digit sheets and the mesh font of the
//                                       HUD and the menus' letters, drawn from an outline font file,
//                                       and with the menus the main menu's words, logo and marks, the
//                                       menus' text fonts, the typed messages' glyphs and the mode
//                                       title plates' names
//                                       (after hud, menus and menu-art)
//   mode-band FONT                      the mode pictures (entry 682): a banner for each of the 14 items,
//                                       its name drawn from an outline font over stripes, opening from the
//                                       middle; and the band sprite's row (42) at 640 x 160 (after menu-art)
//   menus                               the menus' sprite tables, box rows, chains, title plates and course
//                                       pictures (after hud)
//   menu-art                            the rest of the menus' data: mode pictures, turntable paths,
//                                       tables, opening, letters, models, lattice, ending, course cards
//                                       (entries 1070 to 1083), name letters and the screens' shapes
//                                       (entry 799: frames, marks, arrows, bars, tiles; after menus; last)
//   menu-platform                       the menus' platform: the block pack of two floor tile meshes
//                                       (entry 763) and the glow's upload chain (entry 756)
//   menu-models                         the menus' car sets' models and pictures: the reflection maps and
//                                       the turntable's sweep (entries 744 to 748), every menu engine
//                                       (542 to 585), every turntable engine (586 to 629) and awards 0 to
//                                       16 (640 to 673)
//   menu-text-banks                     the menus' texts: the layout entry's banks (information lines,
//                                       prompts, messages, the race-side notes, each entry numbered)
//                                       and the race modes' banks (entries 528 to 535)
//   new-record                          the fresh career's routine at its address: its constants, the
//                                       names, texts and tables it copies
//   screens                             the logo file and words, title, loading screen, demo selector
//   screen-art                          the screens' art over them: the logo's letters and atlas, the
//                                       title's pictures and sprites, the Now Loading letters (after screens)
//   cars                                car models 0 to 17 (three variants each) and their tables
//   course-view GROUP COURSE            the course view's props, reflection and smoke files,
//                                       redraw instructions, effects constants and prop places
//   camera-path ENTRY END...            a course's camera path as the archive entry: intro shots
//                                       flying over the ring course (ring-course), ending at the
//                                       ticks given, two demo shots in each of
//                                       sections 1 to 3; every camera-path selector word names ENTRY
//   cinematic                           the city pack (entry 896), the character pack (entry 897) with its
//                                       texture sections, the figure pack (entry 808), the cinematic's tables
//                                       and the character's part modes
//   figure-setup                        the menus' figure: a person's silhouette in five looping movements
//                                       as the figure pack (entry 808, after cinematic), and its set-up
//                                       floats A (four), B (two) and the projection's two scales
//   ring-course ENTRY GROUP NODES [right-wall] [lines]
//                                       a course pack of NODES nodes on a circle for the group, as the entry;
//                                       right-wall makes every node's right edge a wall, lines gives every
//                                       node a driving line for the computer drivers
//   class-table ENTRY MODEL...          a class table of 15 records whose models repeat the list given
//   mode-tables                         the line-up tables of the duels and Chomper (entries 212 to 214) and
//                                       the time limits of the timed oval and the 99 trial (244, 245)
//   course-geometry ENTRY NODES [night|no-lamps]
//                                       a course file of the ring road (a course view's), in the night's
//                                       colours with night, without the street lamps beside the start
//                                       with no-lamps
//   light-file ENTRY NODES              the light file of every course key, as the entry
//   night-lighting ENTRY NODES          the night's light file as the entry and a fog row of its own, for
//                                       every night course key (3 x group + 2; after light-file and
//                                       view-tables)
//   race-tables                         the race's executable tables: constants, camera constants (the demo
//                                       camera's free views' among them), arctangent table, rank table,
//                                       class table list, the players' car sheets and the pad
//                                       driver's tables with four vibration patterns
//   soundbank BANK FIRSTGROUP TONES     a sound bank: its samples pack as entry BANK, its table
//                                       pack (TONES tones from group FIRSTGROUP on) as BANK + 1
//   enginebank BANK FIRSTGROUP TONES    the same with an engine table in the table pack, its tones
//                                       looping
//   stream ENTRY CHANNELS ROWS [SCALE]  a music stream of CHANNELS channels and ROWS rows, its
//                                       blocks' scale SCALE (0 loudest to 12; 3 when not given)
//   clip ENTRY ROWS [COUNT]             a mono clip of ROWS rows as entry ENTRY (and the COUNT - 1
//                                       entries after it)
//   clippack ENTRY SECTIONS ROWS        a pack of SECTIONS mono clips of ROWS rows
//   djpackage ENTRY                     the DJ package of 70 clips, and its entry's word
//   soundcode ENGINEBANK...             the executable's sound tables: templates, levels, pan
//                                       weights, constants, engine rows (model m uses engine
//                                       m mod n, the bank of the (m mod n)-th ENGINEBANK) and the
//                                       archive rows the sound reads; after the clips and
//                                       streams, whose sectors the rows give
#include "career_preset.hpp"
#include "hud_font.hpp"
#include "mode_band.hpp"
#include "support/car_builders.hpp"
#include "support/character_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/figure_setup.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_exe_scene.hpp"
#include "support/menu_text_builders.hpp"
#include "support/night_disc.hpp"
#include "support/packers.hpp"
#include "support/race_builders.hpp"
#include "support/race_load_builders.hpp"
#include "support/race_mode_disc.hpp"
#include "support/screen_art_builders.hpp"
#include "support/sound_disc.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using varnel::test::SyntheticDisc;

std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t number(const std::string& text) {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size() || value > 0xFFFFFFFFul) throw std::runtime_error("not a 32-bit number: " + text);
    return static_cast<std::uint32_t>(value);
}

void apply(SyntheticDisc& disc, const std::string& line, const fs::path& base) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || command[0] == '#') return;
    auto next = [&]() {
        std::string word;
        if (!(words >> word)) throw std::runtime_error("'" + command + "' needs more arguments");
        return word;
    };
    if (command == "entry") {
        const std::uint32_t index = number(next());
        const std::string packing = next();
        const auto bytes = readBytes(base / next());
        if (packing == "plain") {
            disc.setEntry(index, bytes);
        } else if (packing == "packed") {
            std::string d, g;
            words >> d >> g;
            disc.setPackedEntry(index, bytes, d.empty() ? 12 : number(d), g.empty() ? 1 : number(g));
        } else if (packing == "huffman") {
            disc.setEntry(index, varnel::test::packHuffmanStream(bytes));
        } else {
            throw std::runtime_error("unknown packing '" + packing + "'");
        }
    } else if (command == "word") {
        const std::uint32_t address = number(next());
        disc.put32(address, number(next()));
    } else if (command == "float") {
        const std::uint32_t address = number(next());
        disc.putFloat(address, std::stof(next()));
    } else if (command == "string") {
        const std::uint32_t address = number(next());
        std::string text;
        std::getline(words >> std::ws, text);
        disc.putString(address, text);
    } else if (command == "bytes") {
        const std::uint32_t address = number(next());
        disc.putBytes(address, readBytes(base / next()));
    } else if (command == "file") {
        const std::string name = next();
        disc.setFile(name, readBytes(base / next()));
    } else if (command == "hud") {
        varnel::test::hud::addSyntheticHud(disc);
    } else if (command == "lettering") {
        varnel::mkdisc::addHudLettering(disc, base / next());
    } else if (command == "mode-band") {
        varnel::mkdisc::Face face(base / next());
        varnel::mkdisc::addModeBandPictures(disc, face);
    } else if (command == "menus") {
        varnel::test::menu::addSyntheticMenus(disc);
    } else if (command == "menu-art") {
        varnel::test::menu::addSyntheticMenuArt(disc);
    } else if (command == "menu-exe") {
        varnel::test::menu::addSyntheticMenuExe(disc);
    } else if (command == "menu-platform") {
        varnel::test::menu::addSyntheticMenuPlatform(disc);
    } else if (command == "menu-models") {
        varnel::test::menu::addSyntheticMenuModels(disc);
    } else if (command == "menu-text-banks") {
        varnel::test::menu::addSyntheticMenuTextBanks(disc);
    } else if (command == "new-record") {
        varnel::test::menu::addSyntheticNewRecord(disc);
    } else if (command == "screens") {
        varnel::test::hud::addSyntheticScreens(disc);
    } else if (command == "screen-art") {
        varnel::test::screens::addSyntheticScreenArt(disc);
    } else if (command == "cars") {
        varnel::test::cars::putSyntheticCars(disc);
    } else if (command == "course-view") {
        const std::uint32_t group = number(next());
        const std::uint32_t course = number(next());
        if (course >= disc.row().courseFileCount) throw std::runtime_error("no course " + std::to_string(course));
        varnel::test::courseview::putCourseViewFiles(disc, static_cast<int>(group), course);
    } else if (command == "camera-path") {
        const std::uint32_t entry = number(next());
        std::vector<std::uint16_t> ends;
        std::string end;
        while (words >> end) {
            const std::uint32_t tick = number(end);
            if (tick > 0xFFFF) throw std::runtime_error("an intro shot end past 65535: " + end);
            ends.push_back(static_cast<std::uint16_t>(tick));
        }
        if (ends.empty()) throw std::runtime_error("'camera-path' needs the intro shots' ends");
        disc.setEntry(entry, varnel::test::raceCameraPath(ends));
        varnel::test::putCameraPathSelector(disc, entry);
    } else if (command == "cinematic") {
        varnel::test::character::addSyntheticCinematic(disc);
    } else if (command == "figure-setup") {
        varnel::test::figure::addMenuFigure(disc);
    } else if (command == "ring-course") {
        const std::uint32_t entry = number(next());
        const std::uint32_t group = number(next());
        const std::uint32_t nodes = number(next());
        if (group > 6 || nodes < 3 || nodes > 100000)
            throw std::runtime_error("ring-course: group 0 to 6, 3 or more nodes");
        bool rightWall = false;
        bool lines = false;
        for (std::string option; words >> option;) {
            if (option == "right-wall")
                rightWall = true;
            else if (option == "lines")
                lines = true;
            else
                throw std::runtime_error("ring-course: the options after the nodes are right-wall and lines, not " +
                                         option);
        }
        disc.setEntry(entry, varnel::test::race::ringCoursePack(nodes, group, rightWall, lines));
    } else if (command == "class-table") {
        const std::uint32_t entry = number(next());
        std::vector<std::int32_t> models;
        for (std::string word; words >> word;) models.push_back(static_cast<std::int32_t>(number(word)));
        if (models.empty()) throw std::runtime_error("class-table needs at least one model");
        disc.setEntry(entry, varnel::test::race::classTable(12, models));
    } else if (command == "mode-tables") {
        varnel::test::racemodes::putRaceModeTables(disc);
    } else if (command == "race-tables") {
        varnel::test::race::putRaceTables(disc);
        varnel::test::putPadTables(disc, varnel::test::defaultPadTables());
        // The race camera's chase, low and rear views read camera constants 23 to 66.
        varnel::test::race::putRaceCameraConstants(disc);
        // The demo camera's free views read camera constants 69 to 150 and 153.
        varnel::test::race::putDemoCameraConstants(disc);
    } else if (command == "light-file" || command == "course-geometry" || command == "night-lighting") {
        // The course view data's light file and course file, and the night's light file and fog.
        const std::uint32_t entry = number(next());
        const std::uint32_t nodes = number(next());
        if (nodes > 100000) throw std::runtime_error(command + ": at most 100000 nodes");
        if (command == "light-file") {
            varnel::test::race::putLightFileOf(disc, entry, nodes);
        } else if (command == "night-lighting") {
            varnel::test::night::putNightLighting(disc, entry, nodes);
        } else {
            std::string look;
            words >> look;
            if (!look.empty() && look != "night" && look != "no-lamps")
                throw std::runtime_error("course-geometry: the option after the nodes is night or no-lamps, not " +
                                         look);
            disc.setEntry(entry, varnel::test::race::courseGeometry(nodes, look == "night", look != "no-lamps"));
        }
    } else if (command == "view-tables") {
        const std::uint32_t group = number(next());
        if (group > 6) throw std::runtime_error("view-tables: group 0 to 6");
        varnel::test::race::putViewTables(disc, group);
    } else if (command == "soundbank" || command == "enginebank") {
        const std::uint32_t bank = number(next());
        const std::uint32_t firstGroup = number(next());
        const std::uint32_t tones = number(next());
        if (tones == 0 || tones > 255) throw std::runtime_error("a bank of 1 to 255 tones");
        if (command == "soundbank") {
            varnel::test::sounddisc::putSoundBank(disc, bank, firstGroup, tones);
        } else {
            varnel::test::sounddisc::putEngineBank(disc, bank, firstGroup, tones);
        }
    } else if (command == "stream") {
        const std::uint32_t entry = number(next());
        const std::uint32_t channels = number(next());
        const std::uint32_t rows = number(next());
        std::string scale;
        words >> scale;
        varnel::test::sounddisc::putStream(disc, entry, channels, rows, scale.empty() ? 3 : number(scale));
    } else if (command == "clip") {
        const std::uint32_t entry = number(next());
        const std::uint32_t rows = number(next());
        std::string count;
        words >> count;
        const std::uint32_t n = count.empty() ? 1 : number(count);
        for (std::uint32_t k = 0; k < n; ++k) varnel::test::sounddisc::putClip(disc, entry + k, rows);
    } else if (command == "clippack") {
        const std::uint32_t entry = number(next());
        const std::uint32_t sections = number(next());
        varnel::test::sounddisc::putClipPack(disc, entry, sections, number(next()));
    } else if (command == "djpackage") {
        varnel::test::sounddisc::putDjPackage(disc, number(next()));
    } else if (command == "soundcode") {
        std::vector<std::uint32_t> engineBanks;
        for (std::string bank; words >> bank;) engineBanks.push_back(number(bank));
        const auto values = varnel::test::sounddisc::discSoundCode(disc, engineBanks);
        varnel::test::sounddisc::putSoundCode(disc, values);
    } else {
        throw std::runtime_error("unknown command '" + command + "'");
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--career") return mkdisc::writeCareerPreset(argc - 2, argv + 2);
    const bool chd = argc == 4 && std::string(argv[2]) == "--chd";
    if (argc != 3 && !chd) {
        std::cerr << "usage: mkdisc DESCRIPTION OUTPUT-FOLDER\n       mkdisc DESCRIPTION --chd OUTPUT.chd\n";
        return 2;
    }
    const fs::path description = argv[1];
    std::ifstream in(description);
    if (!in) {
        std::cerr << "mkdisc: cannot read " << description << "\n";
        return 1;
    }
    SyntheticDisc disc;
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            apply(disc, line, description.parent_path());
        }
        if (chd) {
            varnel::test::TempDir work;
            disc.writeChd(argv[3], work.path());
        } else {
            disc.writeFolder(argv[2]);
        }
    } catch (const std::exception& e) {
        std::cerr << "mkdisc: " << description.string();
        if (number > 0 && in) std::cerr << " line " << number;
        std::cerr << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
