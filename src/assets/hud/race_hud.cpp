/*
 * Builds the whole race HUD record by reading tables from the executable and replaying archive
 * uploads into pairs of GS memory images, from which the pictures are cut. The entry point is
 * readRaceHud: it reads the plain tables first, then fills the image pairs, then cuts fonts, sign
 * and sprites. Each replay runs once into a zero-filled image and once into a one-filled image, so
 * a cut can tell written texels from untouched memory. The cuts share one HudPictureIndex, which
 * holds positions in RaceHud::pictures, so that vector must only grow while the index is in use. A
 * failed step ends the read and passes its message up.
 */
#include "assets/hud/race_hud.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/texture_decode.hpp"
#include "assets/hud/hud_files.hpp"

#include <string>

namespace varnel::assets {
namespace {

using core::Done;
using core::Outcome;
using std::to_string;

// The two fills differ in every bit, so even a 4-bit index nobody wrote shows up: it reads 0 in
// one image and 15 in the other.
HudImagePair makePair() { return HudImagePair{gs::makeGsMemoryImage(0x00), gs::makeGsMemoryImage(0xFF)}; }

// One place a sprite's texture may be cut from. The number becomes the source half of the
// HudPictureIndex key, and textureBase must equal the TBP0 of the sprite's TEX0. The pointers
// borrow pairs from HudMemoryImages, which has to outlive this struct.
struct SpriteSource {
    std::uint32_t number = 0;
    std::uint32_t textureBase = 0;
    const HudImagePair* unlit = nullptr;
    const HudImagePair* lit = nullptr; // none for a source without a lit pair
};

// Both ends are included, so the range covers 236 - 225 + 1 = 12 sprites, counted by their
// position in the record table.
constexpr std::uint32_t kRaceHudFirstSweep = 225, kRaceHudLastSweep = 236;

} // namespace

// Every pair starts from fresh fills. Bytes left by an earlier, unrelated replay would be equal in
// both images and would pass for written ones.
HudMemoryImages::HudMemoryImages()
    : tachometerUnlit(makePair()), panelsUnlit(makePair()), tachometerLit(makePair()), panelsLit(makePair()),
      commonSprites(makePair()), fonts(makePair()), courseMap(makePair()), signPanel(makePair()) {}

// The key alone decides: when it is known, the picture passed in is ignored and the stored index
// is returned. Indices are positions in the vector, so every call on one HudPictureIndex must pass
// the same vector.
std::int32_t HudPictureIndex::findOrAdd(std::vector<RgbaSheet>& pictures, const Key& key, const Picture& picture) {
    if (const auto found = indices_.find(key); found != indices_.end()) return found->second;
    pictures.push_back(appendRgba(picture));
    const auto index = static_cast<std::int32_t>(pictures.size() - 1);
    indices_.emplace(key, index);
    return index;
}

// Compares the converted colours with those of the unlit sheet, so unlitIndex must already be a
// valid position. With 12 pictures and unlit index 7, a lit version that differs becomes picture
// 12, while an equal one adds nothing and returns 7.
std::int32_t HudPictureIndex::addLit(std::vector<RgbaSheet>& pictures, std::uint64_t tex0, std::int32_t unlitIndex,
                                     const Picture& lit) {
    const Key key{kLitSource, tex0};
    if (const auto found = indices_.find(key); found != indices_.end()) return found->second;
    RgbaSheet sheet = appendRgba(lit);
    std::int32_t index = unlitIndex;
    if (sheet.rgba != pictures[static_cast<std::size_t>(unlitIndex)].rgba) {
        pictures.push_back(std::move(sheet));
        index = static_cast<std::int32_t>(pictures.size() - 1);
    }
    // Remembered even when the answer is the unlit index, so the next call with this TEX0 skips
    // the conversion and comparison.
    indices_.emplace(key, index);
    return index;
}

// Fills the panel, tachometer and common sprite pairs; the font, course map and sign pairs are
// left to readRaceHud. Must run before readHudSprites, which would otherwise find nothing written
// in these pairs.
Outcome<Done> replayHudSources(GameFiles& game, const ReleaseRow& row, const HudKindFiles& files,
                               HudMemoryImages& images) {
    const Archive& archive = *game.archive;
    // Flag 0 replays the unlit upload order and flag 1 the lit one. They need separate pairs
    // because the second order would overwrite what the first one left.
    for (const std::uint8_t flag : {std::uint8_t{0}, std::uint8_t{1}}) {
        HudImagePair& tachometer = flag == 0 ? images.tachometerUnlit : images.tachometerLit;
        HudImagePair& panels = flag == 0 ? images.panelsUnlit : images.panelsLit;
        // The two calls differ only in their target images. A replay that reached just one image
        // of a pair would make its bytes look unwritten.
        if (auto r = replayHudKindFiles(archive, files, tachometer.zero, panels.zero, flag); !r.ok) return r;
        if (auto r = replayHudKindFiles(archive, files, tachometer.ones, panels.ones, flag); !r.ok) return r;
    }
    if (auto r = replayHudCommonSprites(archive, row, images.commonSprites.zero); !r.ok) return r;
    if (auto r = replayHudCommonSprites(archive, row, images.commonSprites.ones); !r.ok) return r;
    return Done{};
}

// Sprite i always belongs to record i, so a sprite whose texture no source holds keeps its place
// with both picture indices at -1 and is not an error. Needs the image pairs filled beforehand.
Outcome<Done> readHudSprites(const std::vector<TextureRecord>& records, const ReleaseRow& row,
                             const HudMemoryImages& images, RaceHud& hud, HudPictureIndex& index) {
    const SpriteSource panels{kPanelsSource, row.hudSpriteOffset, &images.panelsUnlit, &images.panelsLit};
    const SpriteSource tachometer{kTachometerSource, row.hudSpriteOffset, &images.tachometerUnlit,
                                  &images.tachometerLit};
    const SpriteSource common{kCommonSpritesSource, row.hudSpriteOffset2, &images.commonSprites, nullptr};
    const SpriteSource map{kCourseMapSource, row.hudSpriteOffset3, &images.courseMap, nullptr};
    // Panels and tachometer share the same texture base, so both can hold a given texture and the
    // order decides which one wins. The sweep sprites ask the tachometer first, the others the
    // panels.
    const std::array<const SpriteSource*, 4> normalOrder = {&panels, &tachometer, &common, &map};
    const std::array<const SpriteSource*, 4> sweepOrder = {&tachometer, &panels, &common, &map};

    hud.sprites.assign(records.size(), HudSprite{});
    for (std::size_t i = 0; i < records.size(); ++i) {
        const TextureRecord& record = records[i];
        HudSprite& sprite = hud.sprites[i];
        sprite.recordWords = {static_cast<std::uint16_t>(record.first), static_cast<std::uint16_t>(record.second),
                              static_cast<std::uint16_t>(record.x),     static_cast<std::uint16_t>(record.y),
                              static_cast<std::uint16_t>(record.width), static_cast<std::uint16_t>(record.height)};
        const bool sweep = i >= kRaceHudFirstSweep && i <= kRaceHudLastSweep;
        const std::uint32_t base = gs::decodeTex0(record.tex0).TBP0;
        Picture picture;
        const SpriteSource* holder = nullptr;
        for (const SpriteSource* source : sweep ? sweepOrder : normalOrder) {
            // The cheap base comparison comes first; only a source with the right base is tried.
            // The source must also have written the texture, otherwise the search goes on to the
            // next one.
            if (base == source->textureBase &&
                gs::textureFromTwinReplays(source->unlit->zero, source->unlit->ones, record, picture)) {
                holder = source;
                break;
            }
        }
        if (holder == nullptr) continue;
        // The source number is part of the key because the same TEX0 can stand for different
        // texels in different image pairs.
        const std::int32_t unlit = index.findOrAdd(hud.pictures, {holder->number, record.tex0}, picture);
        sprite.unlitPicture = unlit;
        // Set to the unlit picture first, so a sprite from a source without a lit pair shows the
        // same picture in both states.
        sprite.litPicture = unlit;
        if (holder->lit == nullptr) continue;
        Picture lit;
        // Unlike a texture that no source holds, this one is an error: the unlit replay wrote it,
        // so the lit replay of the same files is required to write it too.
        if (!gs::textureFromTwinReplays(holder->lit->zero, holder->lit->ones, record, lit)) {
            return Outcome<Done>::failure("the sprite " + to_string(i) +
                                          " is written in the unlit order of the panel files and not in the lit one");
        }
        sprite.litPicture = index.addLit(hud.pictures, record.tex0, unlit, lit);
    }
    return Done{};
}

// Decodes the font's texture from both images and accepts it only if the glyph grid and the
// palette agree. Texels outside the grid may be unwritten, which is why the whole texture is not
// compared.
Outcome<Picture> readFontPicture(const HudMemoryImages& images, const HudFont& font) {
    using Result = Outcome<Picture>;
    const std::string name = "font " + to_string(font.number);
    auto a = pictureOfTex0(images.fonts.zero, font.tex0);
    auto b = pictureOfTex0(images.fonts.ones, font.tex0);
    if (!a.ok || !b.ok) return Result::failure(name + ": its texture register is not readable");
    const Picture& p = a.value;
    const Picture& q = b.value;
    // Equal sizes matter because one offset is used below to look into both index arrays.
    if (!p.indexed || !q.indexed || p.width != q.width || p.height != q.height) {
        return Result::failure(name + ": its texture is not indexed");
    }
    // The grid's ends are worked out wide: u16 words can pass the i32 range.
    const std::int64_t columns = font.columns;
    // Rounds up to enough rows for 64 cells: 10 columns give (64 + 9) / 10 = 7 rows, and 16
    // columns give 79 / 16 = 4.
    const std::int64_t rows = (64 + columns - 1) / columns;
    const std::int64_t left = font.gridX, top = font.gridY;
    const std::int64_t right = left + columns * font.cellWidth, bottom = top + rows * font.cellHeight;
    const std::int64_t width = p.width, height = p.height;
    for (std::int64_t y = top; y < bottom; ++y) {
        for (std::int64_t x = left; x < right; ++x) {
            // Has to come before the offset is formed: an x past the right edge would otherwise
            // land on a texel of the next row.
            if (x < 0 || y < 0 || x >= width || y >= height) {
                return Result::failure(name + ": its grid is outside its texture");
            }
            const auto at = static_cast<std::size_t>(y * width + x);
            if (p.indices[at] != q.indices[at]) {
                return Result::failure(name + ": its grid is not wholly written by the common file's text section");
            }
        }
    }
    // Compares the whole palette, including entries that no glyph uses.
    if (p.palette != q.palette) {
        return Result::failure(name + ": its palette is not written by the common file's text section");
    }
    Picture out;
    out.width = p.width;
    out.height = p.height;
    out.indexed = true;
    // Taken from the zero-filled image, so unwritten texels outside the grid keep the value
    // decoded from zero bytes. The move is fine here because the comparisons with these indices
    // are finished.
    out.indices = std::move(a.value.indices);
    out.palette = p.palette;
    return out;
}

// Reads the font's table entry, cuts its picture and links the two by index. Fonts with the same
// TEX0 share one picture, so the images' content at the first cut is the one that counts.
Outcome<HudFont> readHudFontEntry(const HudMemoryImages& images, const ExecutableImage& image, const ReleaseRow& row,
                                  std::int32_t font, std::vector<RgbaSheet>& pictures, HudPictureIndex& index) {
    auto entry = readHudFont(image, row, font);
    if (!entry.ok) return entry;
    auto picture = readFontPicture(images, entry.value);
    if (!picture.ok) return Outcome<HudFont>::passOn(picture);
    entry.value.picture = index.findOrAdd(pictures, {kFontsSource, entry.value.tex0}, picture.value);
    return entry;
}

// Appends the fonts in the order 16, 15 and, for the two-player kind, 18. The font pair must
// already hold the common sections replayed by readRaceHud.
Outcome<Done> readHudFonts(GameFiles& game, const ExecutableImage& image, const ReleaseRow& row, std::int32_t kind,
                           HudMemoryImages& images, RaceHud& hud, HudPictureIndex& index) {
    std::vector<std::int32_t> list = {16, 15};
    if (kind == kTwoPlayerHudKind) list.push_back(18);
    for (const std::int32_t font : list) {
        if (font == 18) {
            // Font 18 needs one more section on top of the same images. It is replayed only now,
            // after fonts 16 and 15 have been cut, so it cannot overwrite their texels first.
            for (gs::ImageMemory* target : {&images.fonts.zero, &images.fonts.ones}) {
                auto r = replayHudCommonSection(*game.archive, row, row.hudTextCount, *target);
                if (!r.ok) return r;
            }
        }
        auto entry = readHudFontEntry(images, image, row, font, hud.pictures, index);
        if (!entry.ok) return Outcome<Done>::passOn(entry);
        hud.fonts.push_back(std::move(entry.value));
    }
    return Done{};
}

// Only kind class 0 has a needle; for other classes this succeeds and leaves the needle and hub at
// their defaults.
Outcome<Done> readNeedle(GameFiles& game, const ExecutableImage& image, const ReleaseRow& row,
                         const HudKindFiles& files, RaceHud& hud) {
    if (files.kindClass != 0) return Done{};
    auto bytes = game.archive->readUnpacked(static_cast<std::uint32_t>(files.gaugeFile));
    if (!bytes.ok) return Outcome<Done>::wrap("the needle file", bytes);
    auto needle = readNeedleFile(bytes.value);
    if (!needle.ok) return Outcome<Done>::passOn(needle);
    auto hub = readPointerHub(image, row, files);
    if (!hub.ok) return Outcome<Done>::passOn(hub);
    // Stored only after both reads succeeded, so the needle and its hub are set together or not at
    // all.
    hud.needle = std::move(needle.value);
    hud.pointerHub = hub.value;
    return Done{};
}

// Passes 64 to readExeString as its limit and turns an empty result into a failure, so callers
// never store an empty string.
Outcome<std::string> readHudString(ExeCursor& cursor, std::uint32_t address) {
    auto text = readExeString(cursor, address, 64);
    if (!text.ok) return text;
    if (text.value.empty()) return Outcome<std::string>::failure("the string at " + to_string(address) + " is empty");
    return text;
}

// The rank is checked before any read because it becomes a table offset. A negative rank cast by
// the caller is caught too: -1 arrives as 4294967295, far above 23.
Outcome<Done> readRankAndStrings(const ExecutableImage& image, const ReleaseRow& row, RaceHud& hud,
                                 std::uint32_t rank) {
    if (rank >= kRankCount) {
        return Outcome<Done>::failure("the rank table has " + to_string(kRankCount) + " entries, not an entry " +
                                      to_string(rank));
    }
    ExeCursor cursor(image);
    // Each text lands in the slot of its own table number, so this order does not change the
    // result, only which failure is reported first.
    for (const std::size_t k : {0, 1, 2, 3, 6, 4, 5}) {
        auto text = readHudString(cursor, row.rankTables[k]);
        if (!text.ok) return Outcome<Done>::passOn(text);
        hud.strings[k] = std::move(text.value);
    }
    // Table 7 holds one 4-byte word per rank, so rank 5 is read 20 bytes in. Its read error is
    // picked up by cursor.outcome() on return.
    hud.rankWord = cursor.readUnsigned(row.rankTables[7] + 4 * rank, 4);
    return cursor.outcome();
}

// Cuts the sign's background from its own image pair, which must have received hudCommonSections2
// beforehand.
Outcome<Done> cutSignPanel(const HudMemoryImages& images, const ExecutableImage& image, const ReleaseRow& row,
                           RaceHud& hud, HudPictureIndex& index) {
    auto panel = readSignPanelRow(image, row);
    if (!panel.ok) return Outcome<Done>::passOn(panel);
    TextureRecord record = panel.value;
    // The first two words are cleared in this copy for the cut alone; hud.signPanel below keeps
    // the row as it was read.
    record.first = 0;
    record.second = 0;
    Picture picture;
    if (!gs::textureFromTwinReplays(images.signPanel.zero, images.signPanel.ones, record, picture)) {
        return Outcome<Done>::failure("the sign's panel is not wholly written by the common file's section " +
                                      to_string(row.hudCommonSections2));
    }
    hud.signPanel = panel.value;
    hud.signPicture = index.findOrAdd(hud.pictures, {kSignSource, panel.value.tex0}, picture);
    return Done{};
}

// Runs the steps in a fixed order, since fonts, sign and sprites append to one picture list and
// their order sets the indices. The archive and release row are borrowed from game, and nothing of
// a half-filled hud is returned on failure.
Outcome<RaceHud> readRaceHud(GameFiles& game, const ExecutableImage& image, std::int32_t kind, std::int32_t courseGroup,
                             std::int32_t rank) {
    using Result = Outcome<RaceHud>;
    const ReleaseRow& row = *game.release;
    const Archive& archive = *game.archive;
    auto files = readHudKindFiles(image, row, kind);
    if (!files.ok) return Result::passOn(files);
    RaceHud hud;
    hud.kind = kind;
    auto records = readHudTextureRecords(image, row);
    if (!records.ok) return Result::passOn(records);
    if (auto r = readNeedle(game, image, row, files.value, hud); !r.ok) return Result::passOn(r);
    auto limits = readGaugeLimits(image, row);
    if (!limits.ok) return Result::passOn(limits);
    hud.gaugeLimits = limits.value;
    // The group must not be negative: the cast would turn -1 into 4294967295.
    const auto course = static_cast<std::uint32_t>(courseGroup);
    auto markers = readMapMarkers(image, row, course);
    if (!markers.ok) return Result::passOn(markers);
    hud.mapMarkers = markers.value;
    {
        // The inner scope frees the unpacked common file once the glyph pack is read, before the
        // large working images are made.
        auto common = archive.readUnpacked(row.hudCommonEntry);
        if (!common.ok) return Result::wrap("the common file", common);
        auto glyphs = readGlyphPack(common.value, image, row);
        if (!glyphs.ok) return Result::wrap("the mesh text", glyphs);
        hud.meshText = std::move(glyphs.value);
    }
    auto messages = readMessageTexts(image, row);
    if (!messages.ok) return Result::passOn(messages);
    hud.messageTexts = std::move(messages.value);
    auto go = readCountdownGo(image, row);
    if (!go.ok) return Result::passOn(go);
    hud.countdownGo = std::move(go.value);
    auto fade = readFadeTable(image, row);
    if (!fade.ok) return Result::passOn(fade);
    hud.fadeTable = fade.value;
    auto colours = readColourTable(archive, colourTableSpecOf(row));
    if (!colours.ok) return Result::wrap("the HUD's colour table", colours);
    if (colours.value.size() != 256) {
        return Result::failure("the HUD's colour table holds " + to_string(colours.value.size()) + " words, not 256");
    }
    hud.colourTable = std::move(colours.value);

    // Made only after the table reads succeeded, so a bad table fails without allocating these
    // images.
    HudMemoryImages images;
    if (auto r = replayHudSources(game, row, files.value, images); !r.ok) return Result::passOn(r);
    for (gs::ImageMemory* target : {&images.fonts.zero, &images.fonts.ones}) {
        if (auto r = replayHudCommonSection(archive, row, row.hudCommonSections, *target); !r.ok)
            return Result::passOn(r);
    }
    for (gs::ImageMemory* target : {&images.courseMap.zero, &images.courseMap.ones}) {
        if (auto r = replayCourseMap(archive, row, course, *target); !r.ok) return Result::passOn(r);
    }
    for (gs::ImageMemory* target : {&images.signPanel.zero, &images.signPanel.ones}) {
        if (auto r = replayHudCommonSection(archive, row, row.hudCommonSections2, *target); !r.ok)
            return Result::passOn(r);
    }
    // Lives for this one read and pairs with hud.pictures, so it must not be reused for another
    // RaceHud.
    HudPictureIndex index;
    if (auto r = readHudFonts(game, image, row, kind, images, hud, index); !r.ok) return Result::passOn(r);
    if (auto r = readRankAndStrings(image, row, hud, static_cast<std::uint32_t>(rank)); !r.ok) return Result::passOn(r);
    if (auto r = cutSignPanel(images, image, row, hud, index); !r.ok) return Result::passOn(r);
    if (auto r = readHudSprites(records.value, row, images, hud, index); !r.ok) return Result::passOn(r);
    return hud;
}

} // namespace varnel::assets
