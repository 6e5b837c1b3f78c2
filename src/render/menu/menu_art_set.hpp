#pragma once
// The menus' art set: everything a menus frame's 2D layer is built from
// besides the frame's call trace. On the console the menus load picture sets
// into video memory one after another and a sprite shows whatever was loaded
// last where its texels lie; the art set makes the same choice from the list
// of picture sets the frame's code has loaded, and rebuilds its resolved
// sprite and font tables only when that list changes. The menus' loader fills
// its sections (the free loaders below) once; the menus' tick and the
// host-called screens then build with it for the whole run.
//
// Picture sets are archive entries: an upload of the menu pictures is one of
// its chain sources, its picture number is the source's entry and its place
// in the set is the source's pack section. A picture reference is the index
// of a menu picture with bit 31 set; -1 names none.

#include "assets/hud/hud_tables.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "assets/menu/readers/letters.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "assets/menu/readers/menu_tables.hpp"
#include "assets/menu/readers/opening.hpp"
#include "render/menu/menu_figure.hpp"
#include "render/menu/menu_layer.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace varnel::assets {
struct CourseCards;
struct ReleaseRow;
} // namespace varnel::assets

namespace varnel::host {

class MenuTables;

// Picture cell `cell` as a reference; a negative cell is none.
std::int32_t pictureReference(std::int32_t cell);

// A sprite row's four rectangle words: where the sprite stands (the
// record's two leading words, which the pictures' search leaves unread) and
// the size of its cell.
struct RectangleWords {
    std::int16_t x = 0, y = 0, width = 0, height = 0;
};
RectangleWords rectangleWords(const assets::TextureRecord& record);

// ---- the builder's art ---------------------------------------------------------------

struct ArtSprite {
    std::int16_t r0 = 0, r1 = 0, r2 = 0, r3 = 0; // the row's rectangle words
    std::int32_t primary = -1;
    std::int32_t second = -1;
    std::int16_t stripLength = 0;
    std::int32_t third = -1;
    std::int16_t thirdWord = 0;
    friend bool operator==(const ArtSprite&, const ArtSprite&) = default;
};

struct ArtFont {
    std::int16_t cellW = 0, cellH = 0, columns = 0;
    std::array<std::uint8_t, 96> advances{}; // characters 32 to 127
    std::int32_t picture = -1;
    friend bool operator==(const ArtFont&, const ArtFont&) = default;
};
inline constexpr std::size_t kArtFonts = 23;

// A sprite's pictures by its place in the variant set.
using SpriteVariants = std::array<std::int32_t, 24>;
// Places 2 to 10 of the helper picture set.
using HelperReferences = std::array<std::int32_t, 9>;

struct HudSprite {
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    HelperReferences pictures = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    friend bool operator==(const HudSprite&, const HudSprite&) = default;
};
struct BoxRow {
    std::int32_t box = 0;
    HudSprite sprite;
};
struct MusicRow {
    std::int32_t box = 0;
    std::int16_t x = 0, y = 0, width = 0, height = 0;
    std::array<std::int32_t, 3> files = {-1, -1, -1}; // music files 0, 1 and 2
};

// First of a triangle's vertices' x, y and colour index, grouped by value.
struct TriangleRecord {
    std::int16_t x0 = 0, x1 = 0, x2 = 0, y0 = 0, y1 = 0, y2 = 0, c0 = 0, c1 = 0, c2 = 0;
    friend bool operator==(const TriangleRecord&, const TriangleRecord&) = default;
};
using TriangleModel = std::vector<TriangleRecord>;

struct HudSpriteSection {
    std::uint8_t present = 0;
    std::vector<HudSprite> hudSprites;
    HudSprite lone;
    std::vector<HelperReferences> fontAlternatives; // 23 once loaded
    std::vector<std::int32_t> charWidths;
    std::vector<std::int16_t> sines;
    std::vector<TriangleModel> letters;
    float letterScale = 1.0f;
    std::vector<std::int32_t> colours;
    std::vector<HelperReferences> rowPlaces;
    std::vector<std::int32_t> panelPictures;
    HudSprite pauseSprite;
    std::vector<std::int32_t> references;
    std::vector<BoxRow> boxRows;
    std::uint32_t musicRequestBase = 0;
    std::vector<MusicRow> musicRows;
    std::uint32_t windowRow = 0xFFFFFFFFu;
    std::vector<std::int32_t> windowPictures;
};

struct ModeBandArt {
    std::uint32_t band = 0;
    std::uint32_t columns = 0;
    std::uint32_t rows = 0;
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> second;
};

// One of the opening's thirteen pictures: its reference and its size in texels.
struct OpeningPicture {
    std::int32_t reference = -1;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
};

struct OpeningArt {
    std::int32_t firstSheet = -1; // the reference of the first opening sheet
    std::optional<assets::OpeningSpriteTables> sprites;
    std::array<OpeningPicture, assets::kOpeningSheets> pictures{};
};

struct EndingTitle {
    std::uint32_t picture = 0xFFFFFFFFu;
    std::uint16_t w = 0;
    std::uint16_t h = 0;
};

struct EndingCard {
    std::uint32_t textureBase = 0, paletteBase = 0, x = 0, y = 0, width = 0, height = 0;
    std::int32_t picture = -1;
};

struct EndingSection {
    std::uint8_t present = 0;
    std::vector<EndingCard> cards;
    std::uint32_t boxTableBase = 0;
    assets::TitleCards layout{};
    std::int32_t backdrop = -1;
};

struct LatticeArt {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    float factor = 0.6f;
    std::uint32_t picture = 0xFFFFFFFFu;
};

struct ArtLetterSet {
    std::vector<TriangleModel> letters; // letter k draws character 33 + k
    std::array<float, 95> advances{};
    float closing = 0;
};

struct RoundModels {
    float verticalScale = 1.0f;
    std::vector<TriangleModel> models;
};

struct MenuArt {
    HudSpriteSection hud;
    std::vector<SpriteVariants> variants;
    ModeBandArt modeBand;
    OpeningArt opening;
    std::array<EndingTitle, 3> endingTitle{};
    EndingSection ending;
    std::map<std::uint32_t, ArtFont> staffRollFonts;
    LatticeArt lattice;
    std::array<ArtLetterSet, 5> letterSets;
    float letterScale = 1.0f;
    std::vector<std::int32_t> colours;
    RoundModels roundModels;
    std::vector<ArtSprite> sprites;
    std::vector<ArtFont> fonts;
    const assets::CourseCards* courseCards = nullptr;
};

// The dot lattice's block: 96 bytes of drawing values and its flag word.
struct LatticeBlock {
    std::array<std::uint8_t, 96> bytes{};
    std::uint32_t word = 0;
};

// The layer the art set builds (src/render/menu/menu_layer.hpp).
using render::menu::LayerCarry;
using render::menu::LayerSpan;
using render::menu::MenuLayerResult;
using render::menu::TextLookup;
using render::menu::TrailWorkspace;

// ---- the art set ----------------------------------------------------------------------

// The release's words the menus' art set takes once.
struct MenuArtConstants {
    std::uint32_t windowFirst = 0;
    std::uint32_t windowCount = 0;
    std::array<std::int32_t, 4> windowScreens{};
    std::int32_t requestBase = 0;
    std::int32_t requestFirst = 0;
    std::uint32_t requestCount = 0;
    std::array<std::int32_t, 2> requestBases{};
    std::int32_t variantSet = 0;
};
MenuArtConstants menuArtConstants(const assets::ReleaseRow& row);

// The call kind and routine whose argument 16 asks for a picture set.
inline constexpr std::uint8_t kPictureRequestKind = 130;
inline constexpr std::int32_t kPictureRequestRoutine = 0x258350;

class MenuArtSet {
public:
    // Both are borrowed and may be null (no pictures, no text lookup).
    MenuArtSet(const assets::MenuPictures* pictures, MenuTables* tables);
    MenuArtSet(const MenuArtSet&) = delete;
    MenuArtSet& operator=(const MenuArtSet&) = delete;

    void buildLayer(MenuLayerResult& result, const ui::menu::kit::CallTrace& trace, float width);
    void buildScreenLayer(const ui::menu::kit::CallTrace& trace, std::uint32_t key);
    void selectPictures(const std::vector<std::int32_t>& list, std::uint64_t key);
    void applyReleaseConstants(const MenuArtConstants& constants);
    void loadSpriteVariants(std::int32_t set);
    void loadMusicPlayerArt(const assets::RaceSideTables& tables, std::int32_t helperSet,
                            const std::array<std::uint32_t, 3>& musicPlayer, const assets::GlyphPack* letters);

    // The art's pieces for the loaders.
    MenuArt& art() { return art_; }
    const MenuArt& art() const { return art_; }
    const assets::MenuPictures* pictures() const { return pictures_; }
    void setLattice(const LatticeBlock& block) {
        lattice_ = block;
        latticeLoaded_ = true;
    }
    bool latticeLoaded() const { return latticeLoaded_; }
    const LatticeBlock& lattice() const { return lattice_; }
    // The figure a frame's figure command poses (borrowed; may be null).
    void setFigure(MenuFigure* figure) { figure_ = figure; }
    MenuFigure* figure() const { return figure_; }
    const LayerCarry& carry() const { return carry_; }
    const std::vector<std::int32_t>& effectiveList() const { return effectiveList_; }
    const std::vector<std::int32_t>& requested() const { return requested_; }
    bool windowKept() const { return windowKept_; }
    TrailWorkspace& workspace() { return workspace_; }

private:
    void refreshPictures();
    void resolveSprites(const std::vector<std::int32_t>& list);
    void build(MenuLayerResult& result, const ui::menu::kit::CallTrace& trace, float width);
    void collectPictureRequests(const ui::menu::kit::CallTrace& trace, std::vector<std::int32_t>& requests) const;
    // The picture set (archive entry) and place (pack section) of an upload; false when the index is not one.
    bool upload(std::int32_t index, std::int32_t& set, std::int32_t& place) const;

    const assets::MenuPictures* pictures_;
    MenuTables* tables_;
    MenuArt art_;
    LatticeBlock lattice_;
    LayerCarry carry_;
    LayerCarry nextCarry_;
    MenuLayerResult screenResult_; // the tick's build at 640, kept for its storage
    MenuFigure* figure_ = nullptr;
    TrailWorkspace workspace_;
    ui::menu::kit::CallTrace texts_; // the frame's trace with its texts collected
    TextLookup lookup_;
    bool lookupMade_ = false;
    std::vector<std::int32_t> requests_;
    bool latticeLoaded_ = false;
    std::uint64_t pictureKey_ = 0;
    bool built_ = false;
    std::vector<std::int32_t> pictureList_;
    bool constantsLoaded_ = false;
    std::int32_t windowFirst_ = 0;
    std::uint32_t windowCount_ = 0;
    std::array<std::int32_t, 4> windowScreens_{};
    bool windowKept_ = false;
    std::vector<std::int32_t> effectiveList_;
    std::int32_t requestBase_ = 0;
    std::int32_t requestFirst_ = 0;
    std::uint32_t requestCount_ = 0;
    std::array<std::int32_t, 2> requestBases_{};
    std::vector<std::int32_t> requested_;
};

// ---- the loaders --------------------------------------------------------------------------

// The opening: its first sheet's picture index, its sprite tables when they
// read, and its sheets' sizes (width, height), sheet k at the first sheet + k.
void loadOpeningArt(MenuArtSet& set, std::int32_t firstSheet, std::optional<assets::OpeningSpriteTables> sprites,
                    std::span<const std::array<std::uint32_t, 2>> sizes = {});
void loadEndingTitle(MenuArtSet& set, std::int32_t firstCell, std::uint16_t w, std::uint16_t h);
// The ending's cards are the ending pack's picture run, named from `firstCell` on.
void loadEndingArt(MenuArtSet& set, const assets::TitleCards& layout, std::uint32_t boxTableBase,
                   const std::vector<assets::RunPicture>& cards, std::int32_t firstCell);
// Pairs of (font number, picture index).
void loadStaffRollFont(MenuArtSet& set, const std::vector<std::pair<std::int32_t, std::int32_t>>& fonts);
void loadLattice(MenuArtSet& set, std::uint32_t width, std::uint32_t height, std::int32_t cell, float factor,
                 const LatticeBlock& block);
void loadLetters3D(MenuArtSet& set, const assets::LetterTables& letters);
void loadModeBand(MenuArtSet& set, std::uint32_t band, std::int32_t firstCell);
void loadRoundModels(MenuArtSet& set, const assets::ModelsSqueeze& models);
void loadHudSpriteWords(MenuArtSet& set);

TriangleModel toTriangleRecords(const std::vector<std::array<assets::MeshVertex, 3>>& triangles);

} // namespace varnel::host
