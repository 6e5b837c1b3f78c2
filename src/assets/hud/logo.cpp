/*
 * Reads the logo file and checks it strictly, then separately reads the logo's constants from the
 * executable. The file is a pack of two sections: the points, and a model section that holds a
 * part set and four upload chains. Each chain is replayed into a simulated GS memory, from which
 * its textures are read back. The chains also record the blocks they upload to, and the part set's
 * draws are checked against that record, so the chains must be read before that check. The first
 * failure ends the whole read.
 */
#include "assets/hud/logo.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/texture_decode.hpp"
#include "assets/gs/transfer_log.hpp"
#include "core/bytes.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {
namespace {

using core::Done;
using core::Outcome;
using std::to_string;

// Seven words: the count, five offsets and the section's size.
constexpr std::uint32_t kModelHeader = 28;

} // namespace

// Each bound belongs to the band above it, and the tests rely on ascending order. It takes the raw
// x, before 0x6c00 is subtracted: raw 0x7e40 is band 2, while the point's stored x is 0x1240.
std::uint8_t logoLetterOf(std::uint32_t rawX) {
    if (rawX < 0x7b90) return 0;
    if (rawX < 0x7e40) return 1;
    if (rawX < 0x81e0) return 2;
    if (rawX < 0x8460) return 3;
    if (rawX < 0x8720) return 4;
    return 5;
}

Outcome<LogoFile> readLogoFile(GameFiles& game) {
    const std::uint32_t entry = game.release->logoFileEntry;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Outcome<LogoFile>::wrap("logo file: entry " + to_string(entry), bytes);
    return readLogoPack(bytes.value);
}

Outcome<LogoFile> readLogoPack(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<LogoFile>;
    // The size test comes first, so the load has its four bytes.
    if (bytes.size() < 4 || core::loadLe32(bytes.data()) != 2) {
        return Result::failure("logo file: the entry is not a pack of two sections");
    }
    auto points = packSection(bytes, 0);
    if (!points.ok) return Result::wrap("logo file", points);
    auto model = packSection(bytes, 1);
    if (!model.ok) return Result::wrap("logo file", model);
    LogoFile logo;
    // Both readers write straight into logo, which is dropped if either fails, so a caller gets a
    // full LogoFile or none.
    if (auto r = readLogoPoints(points.value, logo.points); !r.ok) return Result::wrap("logo file: section 0", r);
    if (auto r = readLogoModel(model.value, logo); !r.ok) return Result::wrap("logo file: section 1", r);
    return logo;
}

Outcome<Done> readLogoPoints(std::span<const std::uint8_t> section, std::vector<LogoPoint>& points) {
    using Result = Outcome<Done>;
    core::ByteCursor c(section);
    const std::uint64_t m = c.u32At(0); // 0 when the section is shorter than its count
    // A record is 12 bytes: four colour bytes, x and y. Comparing by division avoids a large
    // product, and testing m == 0 first keeps size - 4 from wrapping on a short section. A section
    // of 40 bytes has room for 3 records.
    if (m == 0 || (section.size() - 4) / 12 < m) {
        return Result::failure("the point table's count " + to_string(m) + " does not fit its section");
    }
    // The count includes the end record, which yields no point.
    points.reserve(m - 1);
    c.seek(4);
    for (std::uint64_t i = 0; i < m; ++i) {
        const std::uint8_t r = c.u8(), g = c.u8(), b = c.u8(), a = c.u8();
        const std::uint32_t x = c.u32(), y = c.u32();
        // Red decides the kind of record: non-zero is a point, zero is the end record. A point
        // with no red therefore cannot exist in this format.
        if (r != 0) {
            if (g != 0 || b != 0 || a != 0)
                return Result::failure("point " + to_string(i) + " has a colour that is not red");
            // Keeps x and y within 16 bits, which also makes the signed casts below lossless.
            if (x >= 0x10000 || y >= 0x10000) {
                return Result::failure("point " + to_string(i) + " lies outside the chip's coordinates");
            }
            // The letter comes from the raw x and the stored x is relative: raw 0x8000 gives band
            // 2 and x = 0x1400, which is 320 pixels.
            points.push_back(LogoPoint{r, static_cast<std::int32_t>(x) - 0x6c00, static_cast<std::int32_t>(y) - 0x7900,
                                       logoLetterOf(x)});
            continue;
        }
        if (g != 0 || b != 0) return Result::failure("point " + to_string(i) + " has a colour that is not red");
        // The end record must be the last one counted: with m = 3 only record 2 may have zero red.
        if (i != m - 1) return Result::failure("the end record is record " + to_string(i) + " of " + to_string(m));
        if (x != 0 || y != 0 || a != 0) return Result::failure("the end record is not all zeros");
        return Done{};
    }
    // Reached when all m records were points.
    return Result::failure("the point table has no end record");
}

Outcome<Done> readLogoModel(std::span<const std::uint8_t> section, LogoFile& logo) {
    using Result = Outcome<Done>;
    core::ByteCursor c(section);
    // The five offsets are those of the part set and of the four chains, in that order.
    if (section.size() < kModelHeader || c.u32At(0) != 5) {
        return Result::failure("the model section does not start with a count of 5 and their offsets");
    }
    const std::uint64_t size = section.size();
    // The section states its own size after the offsets. A mismatch with the pack means that the
    // two disagree on where the last chain ends.
    if (const std::uint32_t word = c.u32At(24); word != size) {
        return Result::failure("the model section's size says " + to_string(word) + " bytes and the pack gives it " +
                               to_string(size));
    }
    std::array<std::uint64_t, 6> o{};
    for (std::uint32_t j = 0; j < 5; ++j) {
        o[j] = c.u32At(4 + 4 * j);
        // Offsets may not go backwards or point into the header. The subspan lengths below depend
        // on this, as o[k + 2] - o[k + 1] would wrap on a falling pair.
        const std::uint64_t floor = j == 0 ? kModelHeader : o[j - 1];
        if (o[j] < floor || o[j] > size) {
            return Result::failure("offset " + to_string(j) + " of the model section (" + to_string(o[j]) +
                                   ") falls or runs past it");
        }
    }
    // The size serves as a sixth offset, so the last chain needs no special case: chain 3 runs
    // from o[4] to o[5].
    o[5] = size;
    // The view starts at the section's first byte and not at o[0], so o[0] is passed as the
    // position of the part set within it.
    auto parts = readPartSet(FileView(section.first(o[1])), o[0]);
    if (!parts.ok) return Result::wrap("the model's part set", parts);
    logo.model = std::move(parts.value);
    LogoSentPairs sent;
    // Ascending order matters: it makes sent[0] the first texture of chain 0, which the check
    // below relies on.
    for (std::uint32_t k = 0; k < 4; ++k) {
        auto chain = section.subspan(o[k + 1], o[k + 2] - o[k + 1]);
        if (auto r = readLogoChain(k, chain, logo.textures, sent); !r.ok)
            return Result::wrap("the model's chain " + to_string(k), r);
    }
    for (const ModelPart& part : logo.model.parts) {
        for (const PartDraw& draw : part.draws) {
            if (!draw.state.textured) continue;
            const std::uint32_t block = draw.state.texture.baseBlock, palette = draw.state.texture.paletteBlock;
            // Only the first pair is compared, so every textured draw of the model has to use that
            // one texture and palette.
            if (sent.empty() || sent[0].first != block || sent[0].second != palette) {
                return Result::failure("a draw names the texture at block " + to_string(block) +
                                       " with its palette at " + to_string(palette) +
                                       ", which the first chain does not send");
            }
        }
    }
    return Done{};
}

Outcome<Done> readLogoChain(std::uint32_t chain, std::span<const std::uint8_t> bytes,
                            std::vector<LogoTexture>& textures, LogoSentPairs& sent) {
    using Result = Outcome<Done>;
    auto data = gs::parseDmaChain(bytes, true);
    if (!data.ok) return Result::passOn(data);
    // Each chain gets a memory of its own, so no chain can see or overwrite what another uploaded.
    gs::ImageMemory memory = gs::makeGsMemoryImage(0);
    gs::ChainInterpreter interpreter(memory);
    if (auto r = interpreter.run(data.value); !r.ok) return r;
    // The same data is parsed a second time, now for the list of transfers: the interpreter leaves
    // the pixels in memory, the log tells where they went.
    gs::TransferLog log(false);
    if (auto r = gs::parseGifStream(data.value, log); !r.ok) return r;
    std::vector<gs::TransferTarget> rects;
    rects.reserve(log.transfers.size());
    for (const gs::Transfer& transfer : log.transfers) {
        auto rect = gs::ImageTransfer::begin(transfer.setup);
        if (!rect.ok) return Result::passOn(rect);
        rects.push_back(rect.value);
    }
    const std::size_t t = rects.size();
    // Transfers must come as texels followed by their palette. A chain without any is refused as
    // well.
    if (t == 0 || t % 2 != 0)
        return Result::failure("the chain makes " + to_string(t) + " transfers, not pairs of them");
    // Reading starts after the whole chain has run, so a texture shows the memory's final content,
    // even where a later transfer wrote to the same place.
    for (std::size_t j = 0; j < t / 2; ++j) {
        auto texture = logoTexture(memory, rects[2 * j], rects[2 * j + 1], chain);
        if (!texture.ok) {
            return Result::wrap("transfers " + to_string(2 * j) + " and " + to_string(2 * j + 1), texture);
        }
        textures.push_back(std::move(texture.value));
        // Appended together with the texture, so sent[i] and textures[i] describe the same upload
        // across all chains.
        sent.emplace_back(rects[2 * j].layout.base, rects[2 * j + 1].layout.base);
    }
    return Done{};
}

Outcome<LogoTexture> logoTexture(const gs::ImageMemory& memory, const gs::TransferTarget& texels,
                                 const gs::TransferTarget& palette, std::uint32_t chain) {
    using Result = Outcome<LogoTexture>;
    const gs::PixelFormat format = texels.layout.format;
    if (format != gs::PixelFormat::PSMT4 && format != gs::PixelFormat::PSMT8) {
        return Result::failure("a transfer of texels that are not 4 or 8 bits");
    }
    // The palette has to start at 0, 0 because readPalette below is given only its base block and
    // no position inside it.
    if (palette.layout.format != gs::PixelFormat::PSMCT32 || palette.DSAX != 0 || palette.DSAY != 0) {
        return Result::failure("a transfer of texels is not followed by a 32-bit palette at its start");
    }
    const std::uint32_t entries = format == gs::PixelFormat::PSMT8 ? 256 : 16;
    const std::uint64_t words = std::uint64_t{palette.RRW} * palette.RRH;
    // One 32-bit word is one entry, and only the product counts: 16 by 16 fits 8-bit texels, 8 by
    // 2 fits 4-bit ones. It is formed in 64 bits so that it cannot overflow.
    if (words != entries) {
        return Result::failure("a palette of " + to_string(words) + " words for texels that take " +
                               to_string(entries));
    }
    LogoTexture texture;
    texture.chain = chain;
    // The picture holds just the uploaded rectangle; x and y keep its place in the destination
    // buffer.
    texture.x = texels.DSAX;
    texture.y = texels.DSAY;
    texture.picture.width = texels.RRW;
    texture.picture.height = texels.RRH;
    texture.picture.indexed = true;
    texture.picture.indices =
        gs::readIndexedTexels(memory, texels.layout, texels.DSAX, texels.DSAY, texels.RRW, texels.RRH);
    gs::readPalette(texture.picture.palette, memory, palette.layout.base, 0, entries);
    return texture;
}

Outcome<LogoScene> readLogoScene(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<LogoScene>;
    ExeCursor cursor(image);
    LogoScene scene;
    // The offsets are subtracted, so these words lie below gp by the amounts in the release row.
    scene.focalLength = cursor.readFloat(row.gp - row.logoSceneOffsets[0]);
    scene.verticalScale = cursor.readFloat(row.gp - row.logoSceneOffsets[1]);
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // Finiteness is tested apart from the sign because a NaN or a positive infinity would pass the
    // <= 0 test below.
    if (!std::isfinite(scene.focalLength) || !std::isfinite(scene.verticalScale)) {
        return Result::failure("a word of the logo's scene is not a finite number");
    }
    if (scene.focalLength <= 0 || scene.verticalScale <= 0) {
        return Result::failure("the logo's focal length or vertical scale is not positive");
    }
    return scene;
}

Outcome<LogoConstants> readLogoConstants(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<LogoConstants>;
    ExeCursor cursor(image);
    LogoConstants c;
    c.constant0 = cursor.readFloat(row.gp - row.logoConstantOffsets[0]);
    c.expansion = cursor.readFloat(row.gp - row.logoConstantOffsets[1]);
    c.constant2 = cursor.readFloat(row.gp - row.logoConstantOffsets[2]);
    c.constant3 = cursor.readFloat(row.gp - row.logoConstantOffsets[3]);
    // Five entries of 4 bytes, x in the first half and y in the second: entry 3 has its x at byte
    // 12 and its y at byte 14. The first y becomes the shared letterY that the other four must
    // equal.
    for (std::uint32_t i = 0; i < 5; ++i) {
        c.letterX[i] = static_cast<std::uint16_t>(cursor.readUnsigned(row.logoConstantTable + 4 * i, 2));
        const auto y = static_cast<std::uint16_t>(cursor.readUnsigned(row.logoConstantTable + 4 * i + 2, 2));
        if (i == 0) {
            c.letterY = y;
        } else if (y != c.letterY) {
            return Result::failure("the logo's letters are not on one row");
        }
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    for (const float value : {c.constant0, c.expansion, c.constant2, c.constant3}) {
        if (!std::isfinite(value)) return Result::failure("a word of the logo's constants is not a finite number");
    }
    // Only the expansion must be positive; the other three constants may be zero or negative as
    // long as they are finite.
    if (c.expansion <= 0) return Result::failure("the logo's expansion is not positive");
    return c;
}

} // namespace varnel::assets
