#include "assets/menu/readers/ending_art.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/mips_code.hpp"

#include <cstring>
#include <string>

namespace varnel::assets {
namespace {

constexpr std::uint32_t kRunSection = 56;
constexpr std::uint32_t kFontSection = 57;
// Where the eight u16 values of a title-card row are, in the record's order.
constexpr std::uint32_t kRowValueOffsets[8] = {24, 26, 32, 34, 28, 30, 36, 38};

std::uint64_t read64(ExeCursor& c, std::uint32_t address) {
    return c.readUnsigned(address, 4) | std::uint64_t{c.readUnsigned(address + 4, 4)} << 32;
}

} // namespace

core::Outcome<EndingTextures> readEndingTextures(std::span<const std::uint8_t> pack) {
    using Result = core::Outcome<EndingTextures>;
    EndingTextures out;
    for (std::uint32_t number : {kRunSection, kFontSection}) {
        const std::string context = "the ending's texture " + std::to_string(number);
        auto section = packSection(pack, number);
        if (!section.ok) return Result::wrap(context, section);
        if (number == kRunSection) {
            auto run = readPictureRun(section.value, context);
            if (!run.ok) return Result::passOn(run);
            out.pictureRun = std::move(run.value);
        } else {
            auto atlas = readPackedPictures(section.value, context);
            if (!atlas.ok) return Result::passOn(atlas);
            out.fontAtlas = std::move(atlas.value);
        }
    }
    return out;
}

core::Outcome<TitleCards> readTitleCards(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<TitleCards>;
    ExeCursor c(image);
    TitleCards t;
    for (std::uint32_t i = 0; i < t.rows.size(); ++i) {
        const std::uint32_t at = row.titleCardRows + 40 * i;
        TitleCardRow& r = t.rows[i];
        r.word = read64(c, at + 8);
        r.wordA = c.readUnsigned(at + 16, 4);
        r.wordB = c.readUnsigned(at + 20, 4);
        for (std::uint32_t k = 0; k < 8; ++k)
            r.values[k] = static_cast<std::uint16_t>(c.readUnsigned(at + kRowValueOffsets[k], 2));
    }
    for (std::uint32_t i = 0; i < t.wordRecords.size(); ++i) {
        const std::uint32_t at = row.titleCardWordRecords + 32 * i;
        t.wordRecords[i].word = read64(c, at);
        for (std::uint32_t k = 0; k < 6; ++k) t.wordRecords[i].words[k] = c.readUnsigned(at + 8 + 4 * k, 4);
    }
    for (std::uint32_t i = 0; i < t.halfWordRecords.size(); ++i) {
        const std::uint32_t at = row.titleCardHalfWordRecords + 20 * i;
        t.halfWordRecords[i].words = {c.readUnsigned(at, 4), c.readUnsigned(at + 4, 4)};
        for (std::uint32_t k = 0; k < 6; ++k)
            t.halfWordRecords[i].halves[k] = static_cast<std::uint16_t>(c.readUnsigned(at + 8 + 2 * k, 2));
    }
    MipsConstantReader words(c);
    for (std::uint32_t k = 0; k < 2; ++k) t.textureWords[k] = words.read64(row.textureWordSites[k]);
    if (auto read = c.outcome(); !read.ok) return Result::wrap("the ending's title cards", read);
    if (!words.failure.empty()) return Result::failure("the ending's texture words: " + words.failure);
    return t;
}

core::Outcome<EndingArt> readEndingPack(const GameFiles& game, const ExecutableImage& image) {
    using Result = core::Outcome<EndingArt>;
    const ReleaseRow& row = *game.release;
    auto pack = game.archive->readUnpacked(row.endingPack);
    if (!pack.ok) return Result::wrap("the ending's pack, entry " + std::to_string(row.endingPack), pack);
    auto table = readEndingPictureTable(image, row.endingPictureTable);
    if (!table.ok) return Result::passOn(table);
    auto textures = readEndingTextures(pack.value);
    if (!textures.ok) return Result::passOn(textures);
    auto cards = readTitleCards(image, row);
    if (!cards.ok) return Result::wrap("the title cards", cards);
    EndingArt art;
    art.pack = std::move(pack.value);
    art.pictureTable = std::move(table.value);
    art.pictureRun = std::move(textures.value.pictureRun);
    art.fontAtlas = std::move(textures.value.fontAtlas);
    art.titleCards = cards.value;
    return art;
}

core::Outcome<RgbaSheet> readFontGrid(const PictureSheet& atlas, const HudFont& font) {
    using Result = core::Outcome<RgbaSheet>;
    const std::string number = std::to_string(font.number);
    if (font.columns <= 0 || font.cellWidth <= 0 || font.cellHeight <= 0)
        return Result::failure("font " + number + " has no grid");
    // 64 bits: a grid whose size or right edge wrapped in 32 bits would match
    // a placement and then be copied from outside the atlas.
    const auto columns = static_cast<std::uint64_t>(font.columns);
    const std::uint64_t width = columns * static_cast<std::uint64_t>(font.cellWidth);
    const std::uint64_t height = ((columns + 95) / columns) * static_cast<std::uint64_t>(font.cellHeight);
    const std::uint64_t x = static_cast<std::uint32_t>(font.gridX);
    const std::uint64_t y = static_cast<std::uint32_t>(font.gridY);
    const auto textureBase = static_cast<std::uint32_t>(font.tex0 & 0x3FFFu);
    const auto paletteBase = static_cast<std::uint32_t>((font.tex0 >> 37) & 0x3FFFu);
    const PictureCell* holder = nullptr;
    for (const PictureCell& p : atlas.cells) {
        if (p.block == textureBase && p.paletteBlock == paletteBase && x >= p.x && y >= p.y &&
            x + width <= std::uint64_t{p.x} + p.width && y + height <= std::uint64_t{p.y} + p.height) {
            holder = &p;
            break;
        }
    }
    const std::uint64_t atlasWidth = atlas.canvas.width, atlasHeight = atlas.canvas.height;
    if (holder == nullptr || x + width > atlasWidth || y + height > atlasHeight)
        return Result::failure("no cell of the texture holds font " + number + "'s grid");
    RgbaSheet out;
    out.width = static_cast<std::uint32_t>(width);
    out.height = static_cast<std::uint32_t>(height);
    out.rgba.resize(width * height * 4);
    for (std::uint64_t row = 0; row < height; ++row)
        std::memcpy(out.rgba.data() + row * width * 4, atlas.canvas.rgba.data() + ((y + row) * atlasWidth + x) * 4,
                    width * 4);
    return out;
}

RgbaSheet makeEndingGridTexture() {
    RgbaSheet sheet;
    sheet.width = kEndingGridWidth;
    sheet.height = kEndingGridHeight;
    sheet.rgba.assign(std::size_t{kEndingGridWidth} * kEndingGridHeight * 4, 0);
    for (std::uint32_t y = 0; y < kEndingGridHeight; ++y)
        for (std::uint32_t x = 0; x < kEndingGridWidth; ++x)
            sheet.rgba[(std::size_t{y} * kEndingGridWidth + x) * 4 + 3] = (x % 4 == 0 || y % 4 == 0) ? 96 : 191;
    return sheet;
}

} // namespace varnel::assets
