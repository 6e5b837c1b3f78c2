/*
 * Turns decoded menu assets into the form the menu art keeps: picture cells become references,
 * meshes become flat triangle records, and fonts and sprites become small fixed records. Each
 * loader writes its own part of the MenuArt held by a MenuArtSet, and several also read the set's
 * MenuPictures, which may be null. The loaders for the ending and the music player mark their
 * section present after filling it. The music player's loader replaces the whole HUD section and
 * then runs loadHudSpriteWords on it.
 */
#include "render/menu/menu_art_set.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::host {
namespace {

// The nine helper-set places 2 to 10 of a candidate list: later candidates overwrite.
template <typename Use>
HelperReferences referencesBySet(const MenuArtSet& set, const std::vector<Use>& uses, std::int32_t helperSet) {
    // Slots without a matching use stay at -1. The set's pictures must not be null when there are
    // uses to look at; loadMusicPlayerArt makes its calls only after checking that.
    HelperReferences r;
    r.fill(-1);
    const assets::MenuPictures* pictures = set.pictures();
    for (const Use& use : uses) {
        // A use with a negative or too large source index is skipped before it can index the
        // source list.
        if (use.source < 0 || static_cast<std::size_t>(use.source) >= pictures->sources.size()) continue;
        const assets::ChainSource source = pictures->sources[static_cast<std::size_t>(use.source)];
        const std::int32_t place = assets::sourceSection(source);
        // Only sources from the wanted helper set and from sections 2 to 10 count. Section 2 goes
        // to slot 0 and section 10 to slot 8.
        if (static_cast<std::int32_t>(assets::sourceEntry(source)) != helperSet || place < 2 || place > 10) continue;
        r[static_cast<std::size_t>(place - 2)] = pictureReference(use.picture);
    }
    return r;
}

// The rectangle comes from the row's texture word, and the nine references from its uses within
// one helper set.
HudSprite hudSpriteOf(const MenuArtSet& set, const assets::MenuSprite& row, std::int32_t helperSet) {
    HudSprite s;
    const RectangleWords r = rectangleWords(row.texture);
    s.x = r.x;
    s.y = r.y;
    s.width = r.width;
    s.height = r.height;
    s.pictures = referencesBySet(set, row.cellUses, helperSet);
    return s;
}

ArtFont artFontOf(const assets::HudFont& font, std::int32_t cell) {
    ArtFont f;
    f.cellW = static_cast<std::int16_t>(font.cellWidth);
    f.cellH = static_cast<std::int16_t>(font.cellHeight);
    f.columns = static_cast<std::int16_t>(font.columns);
    f.advances = font.glyphWidths;
    f.picture = pictureReference(cell);
    return f;
}

// TriangleRecord is filled by position: three x, three y, then three colour indexes. Changing the
// order of its fields would silently mix them up. Only these parts of a vertex are carried over,
// and the index is narrowed to 16 bits.
TriangleRecord triangleOf(const assets::MeshVertex& a, const assets::MeshVertex& b, const assets::MeshVertex& c) {
    return {a.x,
            b.x,
            c.x,
            a.y,
            b.y,
            c.y,
            static_cast<std::int16_t>(a.colourIndex),
            static_cast<std::int16_t>(b.colourIndex),
            static_cast<std::int16_t>(c.colourIndex)};
}

// A strip of n vertices gives n - 2 triangles, each vertex from the third on joining the two
// before it: five vertices give 012, 123 and 234. Strips shorter than three give none, and the
// vertex order is not flipped for every second triangle.
TriangleModel fromStrips(const assets::StripMesh& mesh) {
    TriangleModel model;
    for (const std::vector<assets::MeshVertex>& strip : mesh.strips)
        for (std::size_t k = 2; k < strip.size(); ++k)
            model.push_back(triangleOf(strip[k - 2], strip[k - 1], strip[k]));
    return model;
}

} // namespace

// For meshes already split into triangles; their order is kept.
TriangleModel toTriangleRecords(const std::vector<std::array<assets::MeshVertex, 3>>& triangles) {
    TriangleModel model;
    model.reserve(triangles.size());
    for (const auto& t : triangles) model.push_back(triangleOf(t[0], t[1], t[2]));
    return model;
}

void loadOpeningArt(MenuArtSet& set, std::int32_t firstSheet, std::optional<assets::OpeningSpriteTables> sprites,
                    std::span<const std::array<std::uint32_t, 2>> sizes) {
    OpeningArt& opening = set.art().opening;
    opening.firstSheet = pictureReference(firstSheet);
    opening.sprites = std::move(sprites);
    // Cleared first, so places beyond the end of sizes do not keep pictures from an earlier load.
    opening.pictures = {};
    for (std::size_t k = 0; k < opening.pictures.size() && k < sizes.size(); ++k) {
        // Sheets lie in consecutive cells: with a first sheet of 20, picture 2 is cell 22. A
        // negative first sheet means no pictures, and adding k to it could reach a real cell, so
        // -1 is stored for every place while the sizes are still kept.
        opening.pictures[k] = {firstSheet < 0 ? -1 : pictureReference(firstSheet + static_cast<std::int32_t>(k)),
                               static_cast<std::uint16_t>(sizes[k][0]), static_cast<std::uint16_t>(sizes[k][1])};
    }
}

// The title's three parts are consecutive cells of one common size: a first cell of 40 uses 40, 41
// and 42.
void loadEndingTitle(MenuArtSet& set, std::int32_t firstCell, std::uint16_t w, std::uint16_t h) {
    for (std::int32_t k = 0; k < 3; ++k) {
        const std::int32_t cell = firstCell + k;
        set.art().endingTitle[static_cast<std::size_t>(k)] = {static_cast<std::uint32_t>(pictureReference(cell)), w, h};
    }
}

void loadEndingArt(MenuArtSet& set, const assets::TitleCards& layout, std::uint32_t boxTableBase,
                   const std::vector<assets::RunPicture>& cards, std::int32_t firstCell) {
    EndingSection& e = set.art().ending;
    std::vector<EndingCard> made;
    made.reserve(cards.size());
    // Card k takes its picture from cell firstCell + k, so the cells must have been made in the
    // order of this list. The order is also the search order of endingCardQuad, which stops at the
    // first card that fits.
    for (std::size_t k = 0; k < cards.size(); ++k) {
        const assets::PictureCell& c = cards[k].cell;
        made.push_back({c.block, c.paletteBlock, c.x, c.y, c.width, c.height,
                        pictureReference(firstCell + static_cast<std::int32_t>(k))});
    }
    // The backdrop is the cell right after the last card: 12 cards from cell 100 use 100 to 111
    // and the backdrop 112.
    e.backdrop = pictureReference(firstCell + static_cast<std::int32_t>(cards.size()));
    e.layout = layout;
    e.boxTableBase = boxTableBase;
    // endingRoutine draws nothing from the section until this is set.
    e.present = 1;
    e.cards = std::move(made);
}

// Takes pairs of font number and picture cell. Entries for numbers not in the list are left as
// they were.
void loadStaffRollFont(MenuArtSet& set, const std::vector<std::pair<std::int32_t, std::int32_t>>& fonts) {
    const assets::MenuPictures* pictures = set.pictures();
    for (const auto& [number, cell] : fonts) {
        const assets::MenuFont* row = nullptr;
        if (pictures != nullptr) {
            // Fonts are found by their number, not by their place in the list.
            auto at = std::find_if(pictures->fonts.begin(), pictures->fonts.end(),
                                   [number](const assets::MenuFont& f) { return f.font.number == number; });
            if (at != pictures->fonts.end()) row = &*at;
        }
        // A font that cannot be found is reported and left out while the rest still load. Without
        // pictures this happens to every pair.
        if (row == nullptr) {
            std::fprintf(stderr, "menus: the staff roll's font %d is not a descriptor of the art\n", number);
            continue;
        }
        set.art().staffRollFonts[static_cast<std::uint32_t>(number)] = artFontOf(row->font, cell);
    }
}

// The sizes, factor and picture go into the art, while the block is handed to the set separately;
// both are replaced together.
void loadLattice(MenuArtSet& set, std::uint32_t width, std::uint32_t height, std::int32_t cell, float factor,
                 const LatticeBlock& block) {
    set.art().lattice = {width, height, factor, static_cast<std::uint32_t>(pictureReference(cell))};
    set.setLattice(block);
}

// Reads five letter sets, so letters.sets must hold at least that many. They are built aside and
// moved in, which leaves no letters from an earlier load.
void loadLetters3D(MenuArtSet& set, const assets::LetterTables& letters) {
    std::array<ArtLetterSet, 5> sets;
    for (std::size_t k = 0; k < 5; ++k) {
        const assets::LetterSet& from = letters.sets[k];
        sets[k].advances = from.advances;
        sets[k].closing = from.extra;
        for (const assets::MenuMesh& mesh : from.meshes) sets[k].letters.push_back(toTriangleRecords(mesh.triangles));
    }
    MenuArt& art = set.art();
    art.letterSets = std::move(sets);
    art.letterScale = letters.squeeze;
    // Cleared even when there are no pictures, so that old colours do not stay with new letters.
    art.colours.clear();
    if (set.pictures() != nullptr)
        for (const std::uint32_t c : set.pictures()->colours) art.colours.push_back(static_cast<std::int32_t>(c));
}

void loadModeBand(MenuArtSet& set, std::uint32_t band, std::int32_t firstCell) {
    ModeBandArt& m = set.art().modeBand;
    m.band = band;
    m.columns = 14;
    m.rows = 60;
    // Both grids have 14 x 60 = 840 places and start with the same picture everywhere.
    m.first.assign(14 * 60, pictureReference(firstCell));
    m.second.assign(14 * 60, pictureReference(firstCell));
}

// Built in a local and moved in whole, replacing any earlier models together with their scale.
void loadRoundModels(MenuArtSet& set, const assets::ModelsSqueeze& models) {
    RoundModels r;
    r.verticalScale = models.squeeze;
    for (const assets::MenuMesh& mesh : models.meshes) r.models.push_back(toTriangleRecords(mesh.triangles));
    set.art().roundModels = std::move(r);
}

// The pause sprite is the race side's box row (the cell the title plates
// were searched for) and its reference list the title plates' pictures.
void loadHudSpriteWords(MenuArtSet& set) {
    HudSpriteSection& hud = set.art().hud;
    // Both results are reset before the check for pictures, so without them the sprite is blank
    // and the list empty. Other fields of the HUD section are not touched.
    hud.pauseSprite = HudSprite{};
    hud.references.clear();
    const assets::MenuPictures* pictures = set.pictures();
    if (pictures == nullptr) return;
    const RectangleWords box = rectangleWords(pictures->raceSideBoxRow);
    // Only the rectangle is filled in; the sprite's own picture references keep their defaults.
    hud.pauseSprite.x = box.x;
    hud.pauseSprite.y = box.y;
    hud.pauseSprite.width = box.width;
    hud.pauseSprite.height = box.height;
    hud.references.reserve(pictures->titlePlatePictures.size());
    for (const std::int32_t cell : pictures->titlePlatePictures) hud.references.push_back(pictureReference(cell));
}

void MenuArtSet::loadMusicPlayerArt(const assets::RaceSideTables& tables, std::int32_t helperSet,
                                    const std::array<std::uint32_t, 3>& musicPlayer, const assets::GlyphPack* letters) {
    // Built aside and moved into the art near the end, so nothing from an earlier HUD section
    // survives.
    HudSpriteSection hud;
    if (pictures_ != nullptr) {
        const std::vector<assets::MenuSprite>& rows = pictures_->raceSideSprites;
        // raceSideSprites holds three runs in this order: plain rows, results boxes, music boxes.
        // The limits keep the subtractions from going below zero when there are fewer rows than
        // box numbers. With 20 rows, 5 results boxes and 3 music boxes, the runs are rows 0 to 11,
        // 12 to 16 and 17 to 19.
        const std::size_t music = std::min(pictures_->musicBoxRows.size(), rows.size());
        const std::size_t boxes = std::min(pictures_->resultsBoxRows.size(), rows.size() - music);
        const std::size_t plain = rows.size() - music - boxes;
        for (std::size_t k = 0; k < plain; ++k) hud.hudSprites.push_back(hudSpriteOf(*this, rows[k], helperSet));
        for (std::size_t k = 0; k < boxes; ++k)
            hud.boxRows.push_back({static_cast<std::int32_t>(pictures_->resultsBoxRows[k]),
                                   hudSpriteOf(*this, rows[plain + k], helperSet)});
        const std::uint32_t first = musicPlayer[0];
        const std::uint32_t files = musicPlayer[2];
        // A higher count is reported but not fatal; the limit below keeps the index into the row's
        // files within three.
        if (files > 3)
            std::fprintf(stderr,
                         "menus: the music player's writer sends %u files; the race's pause draws the first %zu\n",
                         files, std::size_t{3});
        const std::uint32_t drawn = std::min<std::uint32_t>(files, 3);
        for (std::size_t k = 0; k < music; ++k) {
            const assets::MenuSprite& row = rows[plain + boxes + k];
            MusicRow m;
            m.box = static_cast<std::int32_t>(pictures_->musicBoxRows[k]);
            const RectangleWords r = rectangleWords(row.texture);
            m.x = r.x;
            m.y = r.y;
            m.width = r.width;
            m.height = r.height;
            for (const assets::PictureUse& use : row.cellUses) {
                std::int32_t set = 0;
                std::int32_t place = 0;
                if (!upload(use.source, set, place)) continue;
                // The file index is the distance from the first set. A set below the first wraps
                // to a huge unsigned number, so the single test against drawn rejects both ends:
                // with first 50, set 52 is file 2 and set 49 is dropped.
                const std::uint32_t offset = static_cast<std::uint32_t>(set) - first;
                if (offset < drawn) m.files[offset] = pictureReference(use.picture);
            }
            hud.musicRows.push_back(m);
        }
        hud.lone = hudSpriteOf(*this, pictures_->extraSprite, helperSet);
        // Every font starts with nine empty references, so fonts that are missing or have a number
        // out of range need no further handling.
        hud.fontAlternatives.assign(kArtFonts, HelperReferences{-1, -1, -1, -1, -1, -1, -1, -1, -1});
        for (const assets::MenuFont& font : pictures_->fonts)
            if (font.font.number >= 0 && font.font.number < static_cast<std::int32_t>(kArtFonts))
                hud.fontAlternatives[static_cast<std::size_t>(font.font.number)] =
                    referencesBySet(*this, font.uses, helperSet);
        // The panel set is the course chain's entry; 0 names none.
        const std::uint32_t panelSet = pictures_->courseChainEntry;
        for (const assets::MenuSprite& row : pictures_->menuSprites) {
            // rowPlaces and panelPictures each gain one entry per menu sprite, so the same index
            // means the same sprite in both.
            hud.rowPlaces.push_back(referencesBySet(*this, row.cellUses, helperSet));
            // Stays -1 when no use belongs to the panel set; if several do, the last one wins.
            std::int32_t panel = -1;
            if (panelSet != 0)
                for (const assets::PictureUse& use : row.cellUses) {
                    std::int32_t set = 0;
                    std::int32_t place = 0;
                    if (upload(use.source, set, place) && static_cast<std::uint32_t>(set) == panelSet)
                        panel = pictureReference(use.picture);
                }
            hud.panelPictures.push_back(panel);
        }
        for (const std::uint32_t c : pictures_->colours) hud.colours.push_back(static_cast<std::int32_t>(c));
    }
    // This has to come before loadHudSpriteWords, which writes into art_.hud: the move would
    // otherwise overwrite the pause sprite and its references.
    art_.hud = std::move(hud);
    loadHudSpriteWords(*this);
    HudSpriteSection& h = art_.hud;
    if (pictures_ != nullptr) {
        // The window stands for the course pictures' sprite rows, from the first course sprite on.
        h.windowRow = static_cast<std::uint32_t>(pictures_->firstCourseSprite);
        for (const std::int32_t cell : pictures_->courseFilePictures)
            h.windowPictures.push_back(pictureReference(cell));
    }
    // From here on the values come from the arguments and not from the pictures, so they are
    // filled in even when there are none.
    h.charWidths.assign(tables.words.begin(), tables.words.end());
    // The stored halves are signed values in unsigned words: 0xFFFF becomes -1.
    for (const std::uint16_t half : tables.halves) h.sines.push_back(static_cast<std::int16_t>(half));
    h.letterScale = tables.value;
    h.musicRequestBase = musicPlayer[1];
    // The glyph pack is optional; without it the letter list stays empty and the section still
    // counts as present.
    if (letters != nullptr)
        for (const assets::StripMesh& mesh : letters->meshes) h.letters.push_back(fromStrips(mesh));
    h.present = 1;
}

} // namespace varnel::host
