#pragma once
// Builders of the race HUD's and the screens' data, all of our own making:
// strip meshes, packs, the glyph pack, needle files, HUD upload chains, the
// HUD common file's sections, and a whole synthetic HUD and set of screens
// written into a synthetic disc (archive entries and executable tables).

#include "support/synthetic_disc.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test::hud {

using Bytes = std::vector<std::uint8_t>;

// ---- formats ---------------------------------------------------------------

struct Vertex {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;
    std::uint16_t colour = 0;
};

// A strip mesh: u16 count, two zero bytes, each strip's u32 count and vertices.
Bytes stripMesh(const std::vector<std::vector<Vertex>>& strips);
// A pack: u32 count, u32 offsets from the pack's start, the sections back to back.
Bytes pack(const std::vector<Bytes>& sections);
// A glyph pack of count meshes, each a block of one four-vertex strip of the
// colour index.
Bytes glyphPack(std::uint32_t count = 94, std::uint16_t colour = 64);
// The 48-byte header (low and knee values at 16 and 18, the raw words at 24,
// 28 and 32), then a pack whose section 0 is the mesh.
Bytes needleFile(std::uint16_t low, std::uint16_t knee, std::array<std::uint32_t, 3> wordsAt24, const Bytes& mesh);

// An upload chain: the GIF data in "cnt" blocks of DIRECT (0x50) or DIRECTHL
// (0x51) codes, closed by "ret".
Bytes hudChain(const Bytes& gif, bool direct = false);

// An 8-bit indexed texture of 2^tw by 2^th texels at tbp (buffer width tbw)
// with its 256-colour palette at cbp. Texel (x, y) holds (x * 7 + y * 13 +
// seed) & 255; palette entry k is a colour made of k and the seed.
struct IndexedTexture {
    std::uint32_t tbp = 0;
    std::uint32_t tbw = 2;
    std::uint32_t tw = 5;
    std::uint32_t th = 5;
    std::uint32_t cbp = 0;
    std::uint32_t seed = 0;

    std::uint64_t tex0() const;
    std::uint32_t width() const { return 1u << tw; }
    std::uint32_t height() const { return 1u << th; }
    std::uint8_t index(std::uint32_t x, std::uint32_t y) const;
    std::uint32_t colour(std::uint32_t k) const;
    // The texels and the palette as two image transfers.
    Bytes upload() const;
    // The texels alone (x, y, width, height a rectangle of the texture).
    Bytes texels(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) const;
    Bytes palette() const;
};

// A 24-byte texture record.
Bytes textureRecord(std::uint64_t tex0, std::array<std::uint16_t, 6> words);

// ---- the synthetic HUD ---------------------------------------------------------

// What the synthetic HUD holds, for tests to check against.
struct SyntheticHudLayout {
    IndexedTexture panelUnlit;          // what the first panel file writes; the unlit order leaves it
    IndexedTexture panelLit;            // the second panel file, over the same blocks; the lit order leaves it
    IndexedTexture tachometer;          // sprites 225 to 236
    IndexedTexture common;              // HUD common file section 2
    IndexedTexture fonts;               // section 3: fonts 16 and 15
    IndexedTexture twoPlayer;           // section 5: font 18 (its palette is section 3's)
    IndexedTexture sign;                // section 7
    std::array<IndexedTexture, 8> maps; // course c's map
    // Sprites by record: panels 0 to 9 and 216 to 224, common 10 to 14 and 237 to 273, map 15 to 17,
    // tachometer 225 to 236.
    std::uint32_t firstCommonSprite = 10;
    std::uint32_t firstMapSprite = 15;
    std::array<std::uint32_t, 7> strings{};
    std::array<const char*, 7> stringTexts{};
};

SyntheticHudLayout syntheticHudLayout();

// The eight sections of the synthetic HUD common file (0 glyph pack; 2, 3, 5
// and 7 the race's chains; 4 and 6 the race pause's pictures, support/pause_art.hpp;
// 1 empty).
std::vector<Bytes> hudCommonSections();
// A course map file: a pack whose section 0 uploads the map; section 1
// (the menus' course picture) is `second`, 16 zero bytes when not given.
Bytes courseMapFile(const IndexedTexture& map, Bytes second = Bytes(16, 0));

// The colour words of the main menu's scanlines and of the factory's
// customisation pages', the only ones of the colour entry that are
// neither opaque greys nor the chosen mark (below): the main menu's dark at alpha 0x20 and light at 0x10, the
// factory's dark at 0x18 and light at 0x30 (it fades that one by up to 28
// more as its page comes in), so the 3D scene shows through them.
inline constexpr std::uint32_t kScanlineDark = 126, kScanlineLight = 127;
inline constexpr std::uint32_t kFactoryScanDark = 142, kFactoryScanLight = 143;
// The menus' colour words of a chosen line, gearbox and answer, and their
// colour (0xAABBGGRR): an opaque amber.
inline constexpr std::uint32_t kChosenLine = 232, kChosenGearbox = 240, kChosenAnswer = 248;
inline constexpr std::uint32_t kChosenColour = 0x8020B0F0u;
// The backdrops' colour words: the band of scan lines that the records,
// the garage, the factory, the options' pages, the new entry, the welcome
// card, the class choice and the results draw (128) and the veil over it
// (129), and the status report's lines (159), veil (158) and the cover it
// fades in over the page (156): the lines a dark blue, the veils a
// translucent dark, so that the near-white texts over them read.
inline constexpr std::uint32_t kBandLines = 128, kBandVeil = 129;
inline constexpr std::uint32_t kReportCover = 156, kReportVeil = 158, kReportLines = 159;
inline constexpr std::uint32_t kBandLinesColour = 0x80603018u, kBandVeilColour = 0x40100800u;
// Colour word 246, drawn two lines right of and below the near-white words'
// texts and sprites (the records' and the hub pages' lines, the main menu's
// entries), as their cursor marks, plates and rules, as the chosen row's
// bar over the near-white one and as the hint written on that bar (the
// garage's and the factory's): a blue, so that the second copy reads as a
// shadow, not as a second white text, and the marks and hints stand out.
inline constexpr std::uint32_t kSecondCopy = 246, kSecondCopyColour = 0x80642D14u;

// Writes the whole synthetic HUD: every kind 0 to 27 reads, with every
// course group 0 to 6 (7 has a map but no marker row) and ranks 0 to 23.
void addSyntheticHud(SyntheticDisc& disc);

// ---- the screens ---------------------------------------------------------------

// A part set with one strip, textured with drawTex0 (untextured for 0), and four chains of
// 4-bit textures with 16-colour palettes (chain 0's first texture at tbp 0x80, palette 0x60).
Bytes logoModelSection(const std::vector<Bytes>& chains, std::uint64_t drawTex0);
std::vector<Bytes> logoChains();
std::uint64_t logoDrawTex0();
// A point table: the points (R, raw x, raw y) and the end record.
struct RawPoint {
    std::uint8_t red = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};
Bytes logoPointTable(const std::vector<RawPoint>& points);
Bytes logoFile();

// The loading screen's picture: one 32 by 32 8-bit picture at block 0x100,
// palette at 0x140.
IndexedTexture loadingPicture();
// A run of packets: the tag (id 1) and the GIF data.
Bytes packetRun(const Bytes& gif);

// Writes the logo file (entry 1132) and its words, the title, the loading
// screen and the demo selector.
void addSyntheticScreens(SyntheticDisc& disc);

} // namespace varnel::test::hud
