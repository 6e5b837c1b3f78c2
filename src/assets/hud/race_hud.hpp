#pragma once
// The race HUD of one HUD kind, course and rank: pictures cut out of the
// HUD's replayed upload chains, fonts, strings, gauge data, the course map's
// markers, the mesh font and the colour table, in one checked record.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "assets/hud/hud_kinds.hpp"
#include "assets/hud/hud_tables.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct HudSprite {
    std::array<std::uint16_t, 6> recordWords{}; // the last four: x, y, width, height
    std::int32_t unlitPicture = -1;             // index into RaceHud::pictures; -1 when no source holds it
    std::int32_t litPicture = -1;
};

struct RaceHud {
    std::int32_t kind = 0;
    std::vector<HudSprite> sprites;
    std::vector<RgbaSheet> pictures; // each once, in the order of first use
    NeedleFile needle;               // class 0 only
    PointerHub pointerHub;           // class 0 only
    std::vector<HudFont> fonts;      // 16, 15, and 18 for the two-player kind
    std::array<std::string, 7> strings;
    std::uint32_t rankWord = 0;
    GlyphPack meshText;
    MessageTexts messageTexts;
    CountdownGo countdownGo;
    FadeTable fadeTable;
    GaugeLimits gaugeLimits{};
    TextureRecord signPanel;
    std::int32_t signPicture = -1;
    MapMarkers mapMarkers{0, 0, 1.0f};
    std::vector<std::uint32_t> colourTable; // exactly 256 words
};

// One image filled with 0x00 and one with 0xFF: bytes equal in both were written.
struct HudImagePair {
    gs::ImageMemory zero;
    gs::ImageMemory ones;
};

// The sixteen working images of one read (64 MiB).
struct HudMemoryImages {
    HudMemoryImages();
    HudImagePair tachometerUnlit;
    HudImagePair panelsUnlit;
    HudImagePair tachometerLit;
    HudImagePair panelsLit;
    HudImagePair commonSprites;
    HudImagePair fonts;
    HudImagePair courseMap;
    HudImagePair signPanel;
};

// Picture sources of HudPictureIndex.
enum HudPictureSource : std::uint32_t {
    kPanelsSource = 0,
    kCommonSpritesSource = 1,
    kCourseMapSource = 2,
    kLitSource = 3,
    kFontsSource = 4,
    kSignSource = 5,
    kTachometerSource = 6,
};

// Makes each texture that several sprites, fonts or the sign use one picture.
class HudPictureIndex {
public:
    using Key = std::pair<std::uint32_t, std::uint64_t>; // source, TEX0

    std::int32_t findOrAdd(std::vector<RgbaSheet>& pictures, const Key& key, const Picture& picture);
    // The lit version of an unlit picture: the unlit index when it looks the same.
    std::int32_t addLit(std::vector<RgbaSheet>& pictures, std::uint64_t tex0, std::int32_t unlitIndex,
                        const Picture& lit);

private:
    std::map<Key, std::int32_t> indices_;
};

inline constexpr std::uint32_t kRankCount = 24;

// ---- the steps of the read ----------------------------------------------------

core::Outcome<core::Done> replayHudSources(GameFiles& game, const ReleaseRow& row, const HudKindFiles& files,
                                           HudMemoryImages& images);

core::Outcome<core::Done> readHudSprites(const std::vector<TextureRecord>& records, const ReleaseRow& row,
                                         const HudMemoryImages& images, RaceHud& hud, HudPictureIndex& index);
core::Outcome<core::Done> readHudFonts(GameFiles& game, const ExecutableImage& image, const ReleaseRow& row,
                                       std::int32_t kind, HudMemoryImages& images, RaceHud& hud,
                                       HudPictureIndex& index);
core::Outcome<HudFont> readHudFontEntry(const HudMemoryImages& images, const ExecutableImage& image,
                                        const ReleaseRow& row, std::int32_t font, std::vector<RgbaSheet>& pictures,
                                        HudPictureIndex& index);
core::Outcome<Picture> readFontPicture(const HudMemoryImages& images, const HudFont& font);

core::Outcome<core::Done> readNeedle(GameFiles& game, const ExecutableImage& image, const ReleaseRow& row,
                                     const HudKindFiles& files, RaceHud& hud);
core::Outcome<core::Done> readRankAndStrings(const ExecutableImage& image, const ReleaseRow& row, RaceHud& hud,
                                             std::uint32_t rank);
core::Outcome<std::string> readHudString(ExeCursor& cursor, std::uint32_t address);
core::Outcome<core::Done> cutSignPanel(const HudMemoryImages& images, const ExecutableImage& image,
                                       const ReleaseRow& row, RaceHud& hud, HudPictureIndex& index);

// The whole race HUD. The course group is not negative (the caller checks).
core::Outcome<RaceHud> readRaceHud(GameFiles& game, const ExecutableImage& image, std::int32_t kind,
                                   std::int32_t courseGroup, std::int32_t rank);

} // namespace varnel::assets
