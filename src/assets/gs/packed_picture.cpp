/*
 * Expands packed streams and turns the transfers found in a DMA chain into RGBA pictures. A packed
 * entry goes through unpackPicture, and the resulting chain then takes the same path as an
 * unpacked one: parseDmaChain, collectTransfers, appendRgba. The pictures end up either pasted
 * onto one shared canvas or kept apart as a run, with a cell describing each.
 */
#include "assets/gs/packed_picture.hpp"

#include "assets/gs/gif_stream.hpp"
#include "assets/gs/transfer_log.hpp"
#include "core/bytes.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

PictureCell cellOf(const TransferPicture& t) {
    return PictureCell{t.paletteBlock, t.x, t.y, t.picture.width, t.picture.height, t.block};
}

core::Outcome<std::vector<TransferPicture>> chainPictures(std::span<const std::uint8_t> chain,
                                                          std::string_view context) {
    auto data = gs::parseDmaChain(chain, true);
    if (!data.ok) return core::Outcome<std::vector<TransferPicture>>::wrap(context, data);
    return collectTransfers(data.value, context);
}

} // namespace

// The first byte d says how many low bits of a match word hold the distance; the other 16 - d hold
// the length. The second byte is the first flag byte, and a flag byte of 0 ends the stream.
core::Outcome<Bytes> unpackPicture(std::span<const std::uint8_t> packed, std::uint64_t limit) {
    using Result = core::Outcome<Bytes>;
    if (packed.size() < 2) return Result::failure("the packed stream is shorter than its two header bytes");
    const std::uint32_t d = packed[0];
    if (d < 1 || d > 15) return Result::failure("the packed stream's distance bits are " + std::to_string(d));
    Bytes out;
    std::uint32_t flags = packed[1];
    std::size_t at = 2;
    if (flags == 0) return out;
    for (;;) {
        // The highest set bit only marks the end, so a flag byte carries up to seven items, lowest
        // bit first. 0b101 means one literal, then one match.
        while ((flags >> 1) != 0) {
            const bool literal = flags & 1;
            flags >>= 1;
            if (literal) {
                if (at >= packed.size()) return Result::failure("the packed stream ends inside a group");
                out.push_back(packed[at++]);
                continue;
            }
            if (packed.size() - at < 2) return Result::failure("the packed stream ends inside a match");
            const std::uint32_t word = core::loadBe16(packed.data() + at);
            at += 2;
            // With d = 12, the word 0x3005 is distance 5, length 3. Zero would be useless in
            // either field, so it stands for one past the field's maximum: distance 4096 or length
            // 16.
            std::uint64_t distance = word & ((1u << d) - 1);
            std::uint64_t length = word >> d;
            if (distance == 0) distance = std::uint64_t{1} << d;
            if (length == 0) length = std::uint64_t{1} << (16 - d);
            if (distance > out.size()) return Result::failure("a match reaches before the start of the output");
            if (out.size() + length > limit)
                return Result::failure("the expanded picture is over " + std::to_string(limit) + " bytes");
            const std::size_t from = out.size() - static_cast<std::size_t>(distance);
            // Copied one byte at a time because source and output may overlap: distance 1 with
            // length 5 repeats the last byte five times. Indexing is used since push_back may move
            // the storage.
            for (std::uint64_t k = 0; k < length; ++k) out.push_back(out[from + static_cast<std::size_t>(k)]);
        }
        if (at >= packed.size()) return Result::failure("the packed stream ends before its last flag byte");
        flags = packed[at++];
        if (flags == 0) return out;
    }
}

core::Outcome<PictureSheet> readPackedPictureEntry(std::span<const std::uint8_t> packed, std::string_view context) {
    // Caps the expansion of a match at 16 MiB of output.
    auto bytes = unpackPicture(packed, 0x1000000);
    if (!bytes.ok) return core::Outcome<PictureSheet>::wrap(context, bytes);
    return readPackedPictures(bytes.value, context);
}

core::Outcome<PictureSheet> readPackedPictures(std::span<const std::uint8_t> chain, std::string_view context) {
    auto pictures = chainPictures(chain, context);
    if (!pictures.ok) return core::Outcome<PictureSheet>::passOn(pictures);
    PictureSheet sheet;
    // The extents are needed before any pasting, as the canvas width sets where each row starts.
    // Pictures of 64 x 32 at (0, 0) and 32 x 48 at (64, 0) give a 96 x 48 canvas.
    for (const TransferPicture& t : pictures.value) {
        sheet.canvas.width = std::max(sheet.canvas.width, t.x + t.picture.width);
        sheet.canvas.height = std::max(sheet.canvas.height, t.y + t.picture.height);
    }
    sheet.canvas.rgba.assign(static_cast<std::size_t>(sheet.canvas.width) * sheet.canvas.height * 4, 0);
    for (const TransferPicture& t : pictures.value) {
        const RgbaSheet rgba = appendRgba(t.picture);
        const std::size_t rowBytes = static_cast<std::size_t>(rgba.width) * 4;
        // Rows are copied, not blended, so a later picture replaces an earlier one where they
        // overlap, alpha included. Pixels no picture covers stay zero.
        for (std::uint32_t i = 0; i < rgba.height; ++i)
            std::memcpy(sheet.canvas.rgba.data() + ((static_cast<std::size_t>(t.y) + i) * sheet.canvas.width + t.x) * 4,
                        rgba.rgba.data() + i * rowBytes, rowBytes);
        sheet.cells.push_back(cellOf(t));
    }
    return sheet;
}

// Keeps chain order and gives each picture its own pixels, so overlapping positions do not
// overwrite one another as they do on a sheet.
core::Outcome<std::vector<RunPicture>> readPictureRun(std::span<const std::uint8_t> chain, std::string_view context) {
    auto pictures = chainPictures(chain, context);
    if (!pictures.ok) return core::Outcome<std::vector<RunPicture>>::passOn(pictures);
    std::vector<RunPicture> out;
    out.reserve(pictures.value.size());
    for (const TransferPicture& t : pictures.value) out.push_back(RunPicture{cellOf(t), appendRgba(t.picture)});
    return out;
}

} // namespace varnel::assets
