#pragma once
// The race HUD's small readers of the executable's tables and of short files:
// the colour table, the HUD fonts' cells, the needle file and pointer hub, the
// fade table, the sign panel's row, the map markers, the mesh font's glyph
// pack and the countdown and message strings.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/picture.hpp"
#include "assets/hud/hud_kinds.hpp"
#include "assets/model/strip_mesh.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

// ---- colour table and font cells ------------------------------------------

// The colour table's place: an executable address and a count (not read
// here), the archive entry and the table's byte offset in it.
struct ColourTableSpec {
    std::uint32_t address = 0;
    std::uint32_t count = 0;
    std::uint32_t entry = 0;
    std::uint32_t offset = 0;
};

ColourTableSpec colourTableSpecOf(const ReleaseRow& row);
core::Outcome<std::vector<std::uint32_t>> readColourTable(const Archive& archive, const ColourTableSpec& spec);
core::Outcome<std::vector<std::uint32_t>> parseColourTable(std::span<const std::uint8_t> bytes,
                                                           const ColourTableSpec& spec);

struct HudFont {
    std::int32_t number = 0;
    std::uint64_t tex0 = 0;
    std::int32_t gridX = 0;
    std::int32_t gridY = 0;
    std::int32_t cellWidth = 0;
    std::int32_t cellHeight = 0;
    std::int32_t columns = 0;
    std::array<std::uint8_t, 96> glyphWidths{}; // characters 32 to 127
    std::int32_t picture = -1;                  // index into RaceHud::pictures
};

inline constexpr std::int32_t kLastHudFont = 100;
// Fonts 0 to 20 share the cell sets 0 to 11 (font mod 12); fonts 21 on have their own.
std::uint32_t hudFontCellSet(std::int32_t font);
core::Outcome<HudFont> readHudFont(const ExecutableImage& image, const ReleaseRow& row, std::int32_t font);

// ---- needle, pointer hub, fade table, sign panel ----------------------------

struct NeedleFile {
    std::uint16_t lowValue = 0;
    std::uint16_t kneeValue = 0;
    float slopeBelow = 0; // the three slopes kept bit for bit as stored
    float slopeMiddle = 0;
    float slopeAbove = 0;
    StripMesh mesh;
};

struct PointerHub {
    float x = 0;
    float y = 0;
    float scale = 0;
};

struct FadeTable {
    std::array<std::uint32_t, 20> words{}; // the last is 200
};

core::Outcome<NeedleFile> readNeedleFile(std::span<const std::uint8_t> bytes);
core::Outcome<PointerHub> readPointerHub(const ExecutableImage& image, const ReleaseRow& row,
                                         const HudKindFiles& files);
core::Outcome<FadeTable> readFadeTable(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<TextureRecord> readSignPanelRow(const ExecutableImage& image, const ReleaseRow& row);

// ---- map markers ---------------------------------------------------------------

struct MapMarkers {
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    float scale = 1.0f; // world units per screen unit, above 0
};

core::Outcome<MapMarkers> readMapMarkers(const ExecutableImage& image, const ReleaseRow& row, std::uint32_t map);

// ---- mesh font and its strings ------------------------------------------------

inline constexpr std::uint32_t kGlyphCount = 94; // "!" to "~"

struct GlyphPack {
    std::vector<StripMesh> meshes;    // character 33 + i
    std::array<float, 95> advances{}; // character 32 + i
    float extraAdvance = 0;           // the word 0x80 bytes before the advances
};

// Section glyphPackEntry of the HUD common file's bytes, and the advances of the executable.
core::Outcome<GlyphPack> readGlyphPack(std::span<const std::uint8_t> commonFile, const ExecutableImage& image,
                                       const ReleaseRow& row);

struct MessageTexts {
    std::string message;
    std::string timeUp;
    std::array<float, 6> layout{};
};

struct CountdownGo {
    std::string text;
    std::array<float, 11> layout{};
};

core::Outcome<MessageTexts> readMessageTexts(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<CountdownGo> readCountdownGo(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
