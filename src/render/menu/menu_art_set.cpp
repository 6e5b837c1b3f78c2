/*
 * Resolves which picture a menu sprite or font shows from the list of loaded picture sets, and
 * builds the frame's layer with the result. A new list passes from selectPictures through
 * refreshPictures, which filters and reorders it, to resolveSprites, which rewrites the tables in
 * art_. buildScreenLayer first takes the trace's picture requests into that list, then moves the
 * carry on by one tick and builds at 640. buildLayer builds from the same art and carry without
 * changing either, so it relies on the last buildScreenLayer for both.
 */
#include "render/menu/menu_art_set.hpp"

#include "assets/game/release_row.hpp"
#include "host/menu_tables/menu_tables.hpp"

#include <algorithm>

namespace varnel::host {
namespace {

// The rank of a candidate: one plus the last position of its upload's picture
// set in the list, -1 when the set is not in it.
std::int32_t candidateRank(std::int32_t set, const std::vector<std::int32_t>& list) {
    // Runs from the back, so a set listed twice ranks by its later place: in {5, 9, 5} set 5 ranks
    // 3 and set 9 ranks 2. The test comes before the decrement, which ends the unsigned count at
    // zero.
    for (std::size_t k = list.size(); k-- > 0;)
        if (list[k] == set) return static_cast<std::int32_t>(k) + 1;
    return -1;
}

} // namespace

RectangleWords rectangleWords(const assets::TextureRecord& record) {
    return {record.first, record.second, record.width, record.height};
}

std::int32_t pictureReference(std::int32_t cell) {
    if (cell < 0) return -1;
    // Added unsigned, as the signed sum would overflow. Cell 5 becomes 0x80000005, which is
    // negative as a signed number, so a missing picture must be tested with == -1 and not with <
    // 0.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(cell) + 0x80000000u);
}

MenuArtConstants menuArtConstants(const assets::ReleaseRow& row) {
    MenuArtConstants c;
    const assets::EntryRun& window = row.chainOrPackRanges[9];
    c.windowFirst = window.entry;
    c.windowCount = window.count;
    for (std::size_t k = 0; k < 4; ++k) c.windowScreens[k] = static_cast<std::int32_t>(row.menuArtWords[k]);
    c.requestBase = static_cast<std::int32_t>(row.menuArtPair[0]);
    c.requestFirst = static_cast<std::int32_t>(row.menuArtPair[1]);
    c.requestCount = row.menuArtCount;
    c.requestBases = {static_cast<std::int32_t>(row.menuArtPair2[0]), static_cast<std::int32_t>(row.menuArtPair2[1])};
    c.variantSet = static_cast<std::int32_t>(row.chainOrPackEntry);
    return c;
}

MenuArtSet::MenuArtSet(const assets::MenuPictures* pictures, MenuTables* tables)
    : pictures_(pictures), tables_(tables) {
    // Fills the tables for an empty list, so fonts has its 23 entries before a list is selected.
    // This also sets built_, which the early returns below rely on.
    resolveSprites({});
}

bool MenuArtSet::upload(std::int32_t index, std::int32_t& set, std::int32_t& place) const {
    // On false, set and place keep what the caller put there, so callers skip the candidate
    // without reading them.
    if (pictures_ == nullptr || index < 0 || static_cast<std::size_t>(index) >= pictures_->sources.size()) return false;
    const assets::ChainSource source = pictures_->sources[static_cast<std::size_t>(index)];
    set = static_cast<std::int32_t>(assets::sourceEntry(source));
    place = assets::sourceSection(source);
    return true;
}

void MenuArtSet::selectPictures(const std::vector<std::int32_t>& list, std::uint64_t key) {
    // The key stands for the list: an equal key returns without comparing the lists, so a caller
    // that changes the list must change the key too.
    if (key == pictureKey_ && built_) return;
    pictureKey_ = key;
    pictureList_ = list;
    // Requests made under the old list must not reorder the new one.
    requested_.clear();
    refreshPictures();
}

void MenuArtSet::refreshPictures() {
    std::vector<std::int32_t> list;
    if (constantsLoaded_) {
        for (const std::int32_t n : pictureList_) {
            // The unsigned difference tests both ends of the window at once. With a first set of
            // 100 and a count of 8, set 103 gives 3 and is dropped, while set 99 wraps to a huge
            // offset and stays.
            const std::uint32_t offset = static_cast<std::uint32_t>(n) - static_cast<std::uint32_t>(windowFirst_);
            if (!windowKept_ && offset < windowCount_) continue;
            list.push_back(n);
        }
        for (const std::int32_t n : requested_) {
            auto at = std::find(list.begin(), list.end(), n);
            // Moves a requested set to the back, where it ranks highest: {4, 7, 9} with 7
            // requested becomes {4, 9, 7}. Later requests land behind earlier ones, and a set that
            // is not in the list is not added.
            if (at != list.end()) std::rotate(at, at + 1, list.end());
        }
    } else {
        list = pictureList_;
    }
    if (built_ && list == effectiveList_) return;
    effectiveList_ = std::move(list);
    resolveSprites(effectiveList_);
}

void MenuArtSet::resolveSprites(const std::vector<std::int32_t>& list) {
    std::vector<ArtSprite> sprites;
    std::vector<ArtFont> fonts(kArtFonts);
    if (pictures_ != nullptr) {
        // The candidate whose set was loaded last; a tie keeps the earlier one.
        auto choose = [&](const std::vector<assets::PictureUse>& uses) {
            // The first candidate stands when no candidate's set is in the list, since an absent
            // set ranks -1 and that does not beat bestRank. The uses must not be empty, which the
            // calls below check.
            std::int32_t best = uses.front().picture;
            std::int32_t bestRank = -1;
            for (const assets::PictureUse& use : uses) {
                std::int32_t set = 0;
                std::int32_t place = 0;
                if (!upload(use.source, set, place)) continue;
                const std::int32_t rank = candidateRank(set, list);
                if (rank > bestRank) {
                    bestRank = rank;
                    best = use.picture;
                }
            }
            return pictureReference(best);
        };
        sprites.reserve(pictures_->menuSprites.size());
        for (const assets::MenuSprite& row : pictures_->menuSprites) {
            ArtSprite s;
            const RectangleWords r = rectangleWords(row.texture);
            s.r0 = r.x;
            s.r1 = r.y;
            s.r2 = r.width;
            s.r3 = r.height;
            if (!row.cellUses.empty()) s.primary = choose(row.cellUses);
            if (!row.stripUses.empty()) {
                s.second = choose(row.stripUses);
                s.stripLength = static_cast<std::int16_t>(row.stripWidth);
                s.thirdWord = static_cast<std::int16_t>(row.columnCells);
            }
            if (!row.columnUses.empty()) {
                s.third = choose(row.columnUses);
                s.stripLength = static_cast<std::int16_t>(row.stripWidth);
                s.thirdWord = static_cast<std::int16_t>(row.columnCells);
            }
            // A row without pictures is pushed too, because the layer builder finds a sprite by
            // its row number.
            sprites.push_back(s);
        }
        for (const assets::MenuFont& row : pictures_->fonts) {
            if (row.font.number < 0 || row.font.number >= static_cast<std::int32_t>(kArtFonts)) continue;
            ArtFont& f = fonts[static_cast<std::size_t>(row.font.number)];
            // Fonts are placed by their number and not by row, so a later row with the same number
            // replaces the earlier one whole.
            f = ArtFont{};
            f.cellW = static_cast<std::int16_t>(row.font.cellWidth);
            f.cellH = static_cast<std::int16_t>(row.font.cellHeight);
            f.columns = static_cast<std::int16_t>(row.font.columns);
            f.advances = row.font.glyphWidths;
            // The first candidate of the greatest priority (cells shown).
            const assets::FontUse* best = nullptr;
            for (const assets::FontUse& use : row.uses)
                if (best == nullptr || use.cells > best->cells) best = &use;
            // Unlike a sprite's picture, this choice does not depend on the list of loaded sets.
            f.picture = best != nullptr ? pictureReference(best->picture) : -1;
        }
    }
    art_.sprites = std::move(sprites);
    art_.fonts = std::move(fonts);
    built_ = true;
}

void MenuArtSet::collectPictureRequests(const ui::menu::kit::CallTrace& trace,
                                        std::vector<std::int32_t>& requests) const {
    requests.clear();
    std::int32_t base = requestBase_;
    // The last loaded set that equals one of the two bases wins over requestBase_. It searches
    // pictureList_ and not effectiveList_, so earlier requests cannot change the base. Zero is
    // passed over, as an unused base would match it.
    for (std::size_t k = pictureList_.size(); k-- > 0;) {
        const std::int32_t n = pictureList_[k];
        if (n != 0 && (n == requestBases_[0] || n == requestBases_[1])) {
            base = n;
            break;
        }
    }
    if (base == 0) return;
    for (const ui::menu::kit::CallRecord& call : trace.calls) {
        if (call.kind != kPictureRequestKind || call.args[0] != kPictureRequestRoutine) continue;
        const std::uint32_t offset =
            static_cast<std::uint32_t>(call.args[16]) - static_cast<std::uint32_t>(requestFirst_);
        // With a first number of 20, a count of 6 and base 300, argument 23 asks for set 303.
        if (offset < requestCount_) requests.push_back(base + static_cast<std::int32_t>(offset));
    }
}

void MenuArtSet::buildScreenLayer(const ui::menu::kit::CallTrace& trace, std::uint32_t key) {
    const bool kept = constantsLoaded_ && std::find(windowScreens_.begin(), windowScreens_.end(),
                                                    static_cast<std::int32_t>(key)) != windowScreens_.end();
    requests_.clear();
    if (constantsLoaded_) collectPictureRequests(trace, requests_);
    // A frame without requests keeps the earlier ones, so a requested set stays on top until
    // selectPictures clears them.
    if (requests_.empty()) requests_ = requested_;
    if (kept != windowKept_ || requests_ != requested_) {
        windowKept_ = kept;
        requested_.swap(requests_);
        // Must follow both assignments, which it reads, and come before build, which draws from
        // the tables it rewrites.
        refreshPictures();
    }
    // Last tick's carry becomes this tick's; the old one's storage takes the next.
    std::swap(carry_, nextCarry_);
    // Spans of another screen must not reach this screen's build.
    if (carry_.screenKey != key) carry_.spans.clear();
    build(screenResult_, trace, 640.0f);
    // Reads the spans build has just made, so it has to come last.
    render::menu::makeLayerCarry(screenResult_.spans, key, nextCarry_);
}

void MenuArtSet::buildLayer(MenuLayerResult& result, const ui::menu::kit::CallTrace& trace, float width) {
    build(result, trace, width);
}

void MenuArtSet::build(MenuLayerResult& result, const ui::menu::kit::CallTrace& trace, float width) {
    const ui::menu::kit::CallTrace* texts = &trace;
    if (tables_ != nullptr) {
        tables_->collectTextsInto(trace, texts_);
        texts = &texts_;
        if (!lookupMade_) {
            lookup_ = tables_->lookup();
            lookupMade_ = true;
        }
    }
    // The pose belongs to the figure and holds until its next poseFor call, which is long enough
    // for the build below.
    const PosedFigure* posed = figure_ != nullptr ? figure_->poseFor(*texts) : nullptr;
    render::menu::buildMenuLayer(result, *texts, art_, lookup_, width, latticeLoaded_ ? &lattice_ : nullptr, &carry_,
                                 &workspace_, posed);
}

void MenuArtSet::applyReleaseConstants(const MenuArtConstants& c) {
    loadSpriteVariants(c.variantSet);
    // Set before refreshPictures, which would otherwise take the list unfiltered.
    constantsLoaded_ = true;
    windowFirst_ = static_cast<std::int32_t>(c.windowFirst);
    windowCount_ = c.windowCount;
    windowScreens_ = c.windowScreens;
    requestBase_ = c.requestBase;
    requestFirst_ = c.requestFirst;
    requestCount_ = c.requestCount;
    requestBases_ = c.requestBases;
    refreshPictures();
}

void MenuArtSet::loadSpriteVariants(std::int32_t variantSet) {
    art_.variants.clear();
    if (pictures_ == nullptr) return;
    for (const assets::MenuSprite& row : pictures_->menuSprites) {
        SpriteVariants v;
        v.fill(-1);
        for (const assets::PictureUse& use : row.cellUses) {
            std::int32_t set = 0;
            std::int32_t place = 0;
            // Places 0 to 23 are the slots of a SpriteVariants. Of two uses at the same place the
            // later one stays.
            if (!upload(use.source, set, place) || set != variantSet || place < 0 || place > 23) continue;
            v[static_cast<std::size_t>(place)] = pictureReference(use.picture);
        }
        // One entry per sprite row, even when it holds nothing but -1, keeps variants indexed by
        // the sprite's number.
        art_.variants.push_back(v);
    }
}

} // namespace varnel::host
