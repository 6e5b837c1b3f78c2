#pragma once
// The menus' pictures: the sprite tables of the executable say where in the
// graphics memory each sprite's cell lies; the upload chains of the archive
// put the texels there. readMenuPictures replays every chain the release
// names (twice, see twin_replay.hpp), finds the cells each one wrote and
// keeps them as RGBA pictures, with a record of which chain showed which
// picture for every sprite, font, title plate and course picture.

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/picture.hpp"
#include "assets/hud/hud_tables.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <stop_token>
#include <string>
#include <tuple>
#include <vector>

namespace varnel::assets {

class GameFiles;
struct SpriteFind;
struct SpriteSearch;
namespace gs {
class RegisterRects;
}

// A picture of `MenuPictures::pictures` and the chain source (or plate job) that showed it.
struct PictureUse {
    std::int32_t source = 0;
    std::int32_t picture = 0;
    friend bool operator==(const PictureUse&, const PictureUse&) = default;
};

struct FontUse {
    std::int32_t source = 0;
    std::int32_t picture = 0;
    std::int32_t cells = 0; // how many of the font's 96 glyph cells the source showed
    friend bool operator==(const FontUse&, const FontUse&) = default;
};

struct MenuSprite {
    TextureRecord texture;
    std::vector<PictureUse> cellUses;   // the sprite's own cell
    std::vector<PictureUse> stripUses;  // the horizontal strip that starts at the cell
    std::uint32_t stripWidth = 0;       // in texels; 0 until a strip is found
    std::vector<PictureUse> columnUses; // the vertical strip that starts at the cell
    std::uint32_t columnCells = 0;      // 0 until a vertical strip is found
};

struct MenuFont {
    HudFont font;
    std::vector<FontUse> uses;
};

// An archive entry (low 32 bits) and a signed pack section (high 32 bits),
// -1 when the whole entry is one chain.
using ChainSource = std::uint64_t;
inline ChainSource chainSource(std::uint32_t entry, std::int32_t section) {
    return (std::uint64_t{static_cast<std::uint32_t>(section)} << 32) | entry;
}
inline std::uint32_t sourceEntry(ChainSource source) { return static_cast<std::uint32_t>(source); }
inline std::int32_t sourceSection(ChainSource source) { return static_cast<std::int32_t>(source >> 32); }

struct MenuPictures {
    std::vector<ChainSource> sources; // in replay order
    std::vector<RgbaSheet> pictures;  // in the order they were first found
    std::vector<MenuSprite> menuSprites;
    std::vector<MenuFont> fonts; // the HUD fonts that name a texture
    std::vector<std::uint32_t> colours;
    // The race-side sprite table, then the results box rows, then the music player's.
    std::vector<MenuSprite> raceSideSprites;
    std::vector<std::uint32_t> resultsBoxRows; // HUD sprite-table indices of the appended rows
    std::vector<std::uint32_t> musicBoxRows;
    MenuSprite extraSprite;
    // The menus' art draws the race pause's sprite with the box row's
    // rectangle and the title plates' pictures.
    TextureRecord raceSideBoxRow;                 // all zero when the release has none; the title plates' cell
    std::vector<std::int32_t> titlePlatePictures; // -1 where not found
    // The art's window: the course pictures stand for the sprite rows from
    // the first course sprite on.
    std::vector<std::int32_t> courseFilePictures; // -1 where not found
    std::int32_t firstCourseSprite = -1;
    // The picture set whose cells are the sprite rows' panel pictures.
    std::uint32_t courseChainEntry = 0;
};

// ---- the sprite tables and the chain sources -----------------------------------

core::Outcome<core::Done> readSpriteTables(const GameFiles& game, const ExecutableImage& image, const ReleaseRow& row,
                                           MenuPictures& pictures);
core::Outcome<std::vector<ChainSource>> collectChainSources(const Archive& archive, const ReleaseRow& row);
// The entry as one chain, or its sections that are chains; neither adds nothing.
core::Outcome<core::Done> addChainSources(const Archive& archive, std::uint32_t entry,
                                          std::vector<ChainSource>& sources);

struct HintStripSprites {
    std::uint32_t sprites[9] = {};
};
core::Outcome<HintStripSprites> readHintStripSprites(const ExecutableImage& image);

struct InformationLineGlyphs {
    std::uint16_t glyphOfCharacter[96] = {}; // characters 32 to 127
    std::vector<std::uint16_t> advances;     // by glyph number, in texels
    // The summed advances; a character below 32 uses entry 0, a glyph past the table 16 texels.
    std::uint32_t width(std::span<const std::uint8_t> text) const;
};
core::Outcome<InformationLineGlyphs> readInformationLineGlyphs(const ExecutableImage& image);

// ---- the read ----------------------------------------------------------------

// One title plate or course picture to look for.
struct PlateJob {
    std::uint32_t entry = 0;
    std::int32_t section = -1;
    TextureRecord texture;
    bool titlePlate = false;
    std::vector<std::uint8_t> bytes;
    std::vector<SpriteFind> finds;
    std::string error;
    PlateJob();
    ~PlateJob();
    PlateJob(PlateJob&&) noexcept;
    PlateJob& operator=(PlateJob&&) noexcept;
};

// (source, TEX0, x, y, width, height) to a picture number, for one read.
using PictureKey = std::tuple<std::int32_t, std::uint64_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t>;
using PictureNumbers = std::map<PictureKey, std::int32_t>;

// Threads: workers are started and joined inside; a thread budget of 0 is 1.
// The stop token is polled before each batch of chains and before the plate jobs.
core::Outcome<MenuPictures> readMenuPictures(const GameFiles& game, const ExecutableImage& image, std::uint32_t threads,
                                             std::stop_token stop);

// The entries' bytes, each entry read once however many of its sections are sources.
struct ChainBytes {
    std::map<std::uint32_t, std::vector<std::uint8_t>> entries;
    std::vector<std::span<const std::uint8_t>> spans; // one per source
};
core::Outcome<ChainBytes> resolveChainSources(const Archive& archive, std::span<const ChainSource> sources);
core::Outcome<core::Done> replayChainSources(std::span<const ChainSource> sources,
                                             std::span<const std::span<const std::uint8_t>> spans,
                                             const gs::RegisterRects& rects, const SpriteSearch& search,
                                             MenuPictures& pictures, PictureNumbers& numbers, std::uint32_t threads,
                                             std::stop_token stop);
std::int32_t internPicture(MenuPictures& pictures, PictureNumbers& numbers, std::int32_t source,
                           const SpriteFind& find);
std::vector<PlateJob> makePlateJobs(MenuPictures& pictures, const ReleaseRow& row);
core::Outcome<core::Done> readPlateEntries(const Archive& archive, std::vector<PlateJob>& jobs);
void replayPlateJobs(std::vector<PlateJob>& jobs, std::uint32_t threads);
core::Outcome<core::Done> finishPlateJobs(MenuPictures& pictures, PictureNumbers& numbers, std::vector<PlateJob>& jobs,
                                          std::int32_t firstSource);

} // namespace varnel::assets
