#pragma once
// Builders of the menus' data, all of our own making: upload chains that
// write chosen cells of numbered textures, and the menus' tables and chains
// of the synthetic disc, written at the release row's entries and addresses
// around the synthetic HUD's bytes.

#include "support/hud_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <vector>

namespace varnel::test::menu {

using Bytes = std::vector<std::uint8_t>;
using hud::IndexedTexture;

// A cell of a texture: x, y, width, height in texels.
struct Cell {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// An upload chain writing the cells of the texture (and its palette).
Bytes cellsChain(const IndexedTexture& texture, const std::vector<Cell>& cells);
// An upload chain writing the whole texture.
Bytes wholeChain(const IndexedTexture& texture);
// A chain that writes nothing: the closing tag alone.
Bytes emptyChain();

// What the synthetic menus hold.
struct SyntheticMenusLayout {
    IndexedTexture menus;          // 64 x 64: sprites 0 to 5, the strip (30), the columns (32, 31), sprite 42
    IndexedTexture second;         // 32 x 32: sprites 10 to 12, race-side rows 2 to 5
    IndexedTexture plate;          // 32 x 32: the HUD's box rows 267, 268 and 280 to 289
    Cell courseCell{0, 0, 16, 16}; // the course pictures' cell, sprites 34 to 40
};
SyntheticMenusLayout syntheticMenusLayout();
// Course picture k: one texture address for every course (sprites 34 to 40
// name the same cell), each course file's chain writing its own texels.
IndexedTexture coursePicture(std::uint32_t course);
// Course k's large picture (sprite 41, 256 x 128), in the sprite variant
// set's section 14 + k as course k's small picture is in section 7 + k.
IndexedTexture largeCoursePicture(std::uint32_t course);
inline constexpr std::uint32_t kLargeCourseSprite = 41, kSmallCourseVariant = 7, kLargeCourseVariant = 14;
// The sprite variant set's entry, which is the HUD's course map 7: the map
// in section 0, no course picture in section 1 (nor in 2 to 6), then the
// courses' small pictures' chains and their large ones'. The map is the
// synthetic HUD's map 7 unless a chain is given.
Bytes variantSetEntry(const std::vector<Bytes>& small, const std::vector<Bytes>& large, const Bytes& map = {});

// Writes the menus' sprite tables, the race-side rows past the HUD's sign
// panel, the HUD's box rows, the font cell sets the HUD leaves empty, the
// whole-chain entries, the title plates (title_plates.hpp: all of them,
// and the race side's box row) and the course pictures (section 1
// of the HUD's course map files, which it writes again with their maps).
// Expects addSyntheticHud first.
void addSyntheticMenus(SyntheticDisc& disc);

// ---- the menus' art ------------------------------------------------------------

// Run-length pairs of the mode pictures writing count bytes of value.
void modeRuns(Bytes& out, std::uint8_t value, std::uint64_t count);
// A mode picture frame: indices 9 with an overshoot of `overshoot`, then a
// palette whose first word is R 0x10, G 0x80, B 0x20, A 0x40, the others 0x40 bytes.
Bytes modeFrame(std::uint64_t overshoot);
// A mode picture pack of 17 sections; item 13 (the last) holds the frame at frame 59.
Bytes modePack(const Bytes& frame);
// A turntable path: a 240-byte shot per frame count (from 1.5 + k, to word 24
// -2.0), the shot count at byte 8, `extra` zero bytes after the shots.
Bytes turntablePath(const std::vector<std::uint32_t>& frames, std::int32_t count, std::size_t extra = 0);
// A turntable path of one shot of `frames` frames with a switch track: initial
// switches (1, 0, 3) and two events, the second switching 2 to 9 at frame 77.
Bytes turntablePathWithTrack(std::uint32_t frames);
// A turntable path of two shots round the car with the same switch track:
// the first of 40 frames (the second starts 30 frames in, so the two
// overlap for 10), the second of `secondFrames`; 30 + `secondFrames` frames
// in all.
Bytes turntableOrbitPath(std::uint32_t secondFrames);
// A turntable path of two shots round an engine, one after the other: of
// `firstFrames` and 40 frames.
Bytes turntableEngineOrbitPath(std::uint32_t firstFrames);
// A strip model of `parts` parts, each one strip of `vertices` vertices of `stride` bytes.
Bytes stripModel(std::uint32_t parts, std::uint32_t stride, std::uint32_t vertices = 3);
// A course card's visibility section: `rows` rows of 16 bytes over `points` points.
Bytes cardVisibility(std::uint32_t rows, std::uint32_t points);
// A course card's scene pack: a path of `nodes` nodes, the route, the
// visibility, the base model and the flagged parts' model.
Bytes courseCardScene(std::uint32_t nodes, Bytes visibility, std::uint32_t baseParts = 3, std::uint32_t flagged = 14);
// The lattice's texture register built by lui, ori, dsll, ori, dsll, ori at
// the release's address; `shift` is the first dsll's.
void putLatticeRegisterBuild(SyntheticDisc& disc, std::uint64_t value, std::uint32_t shift = 16);
// The 64-bit word the title cards' sites build: lui, ori, dsll 16, ori, dsll 16, ori.
void putTextureWordBuild(SyntheticDisc& disc, std::uint32_t address, std::uint64_t value);

// The archive entries the menus' art takes on the synthetic disc: the 14
// course cards' scenes.
inline constexpr std::uint32_t kCourseCardFirstEntry = 1070;

// The rest of the menus' data: the mode picture pack, the turntable paths,
// the menus' tables, the opening's 13 pictures and its
// sprite tables, the letters and round models, the lattice's register, the
// ending's pack, picture table and title cards, the course cards and the
// name letters' places. Refuses an entry another builder already set.
// Expects addSyntheticMenus first.
void addSyntheticMenuArt(SyntheticDisc& disc);
// The executable's words the main menu reads: its column's twenty rows, the
// title and subtitle, the column's captions as the inline labels of its
// routine, the time format and the hint strip's captions.
void addSyntheticMenuExe(SyntheticDisc& disc);
// The race side's words, part of the menus' executable: the car panel's two
// car tables, labels and lines, the quit notice's texts, the lap board's
// captions and the replay overlay's lines.
void addSyntheticRaceSideExe(SyntheticDisc& disc);
// The ending's pack of the menus' art: its picture run (section 56) and its
// font atlas (section 57), with `atlasUploads` (GS transfers) after the
// atlas's own texture.
Bytes endingPack(const Bytes& atlasUploads);

} // namespace varnel::test::menu
