/*
 * Turns a texture register value and a memory image into a picture, either as 32-bit pixels or as
 * one-byte indices with a palette. decodeTexels does the main work: it rejects unsupported fields
 * first, clamps the wanted rectangle, checks the allowed area if asked, then reads the texels and,
 * for indexed formats, the palette. textureFromMemory and textureFromTwinReplays are wrappers that
 * read the whole texture. RegisterRects separately gathers, per register value, the bounding box
 * of the rectangles noted for it.
 */
#include "assets/gs/texture_decode.hpp"

#include "assets/gs/bits.hpp"
#include "core/contract.hpp"

#include <algorithm>
#include <string>

namespace varnel::assets::gs {
namespace {

using core::Outcome;

Outcome<ReadPicture> textureFailure(const std::string& sentence) {
    return Outcome<ReadPicture>::failure("texture: " + sentence);
}

// wordAddress counts in units of the format: a block holds 64 words, 256 8-bit texels or 512 4-bit
// texels, hence shifts of 6, 8 and 9.
unsigned blockShift(PixelFormat format) {
    switch (format) {
        case PixelFormat::PSMT8:
            return 8;
        case PixelFormat::PSMT4:
            return 9;
        default:
            return 6;
    }
}

} // namespace

Tex0 decodeTex0(std::uint64_t v) {
    Tex0 t;
    t.TBP0 = field32(v, 0, 14);
    t.TBW = field32(v, 14, 6);
    t.PSM = field32(v, 20, 6);
    t.TW = field32(v, 26, 4);
    // This field spans bits 30 to 33 and so crosses the 32-bit halves; the register must stay a
    // 64-bit value up to here.
    t.TH = field32(v, 30, 4);
    t.CBP = field32(v, 37, 14);
    t.CPSM = field32(v, 51, 4);
    t.CSM = field32(v, 55, 1);
    t.CSA = field32(v, 56, 5);
    return t;
}

// Entry 8 maps to 16, 16 maps to 8, and 24 stays 24. Applying it twice gives the entry back, so it
// serves in both directions.
std::uint32_t csm1Index(std::uint32_t entry) {
    return (entry & ~0x18u) | ((entry >> 3) & 1u) << 4 | ((entry >> 4) & 1u) << 3;
}

std::uint32_t paletteWord(std::uint32_t paletteBlock, std::uint32_t entry) {
    const std::uint32_t place = csm1Index(entry);
    // The low four bits of the place are the column and the rest the row, as the palette is read
    // as a picture 16 pixels wide. The shift turns the word address into a block number.
    return ImageMemory::wordAddress(BufferLayout{paletteBlock, 1, PixelFormat::PSMCT32}, place & 15, place >> 4) >> 6;
}

void readPalette(std::array<std::uint32_t, 256>& out, const ImageMemory& memory, std::uint32_t paletteBlock,
                 std::uint32_t first, std::uint32_t count) {
    // Added in 64 bits so that a huge first cannot wrap round and pass the check.
    if (static_cast<std::uint64_t>(first) + count > 256)
        core::contractViolated("readPalette: the entries run past the palette's 256");
    out.fill(0);
    std::array<std::uint32_t, 256> block;
    memory.readRect(BufferLayout{paletteBlock, 1, PixelFormat::PSMCT32}, 0, 0, 16, 16, block);
    // The result starts at out[0] whatever first is: with first 32, out[0] comes from place 32 and
    // out[8], entry 40, from place 48.
    for (std::uint32_t i = 0; i < count; ++i) out[i] = block[csm1Index(first + i)];
}

std::vector<std::uint8_t> readIndexedTexels(const ImageMemory& memory, const BufferLayout& layout, std::uint32_t x,
                                            std::uint32_t y, std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * height);
    memory.readRect(layout, x, y, width, height, out);
    return out;
}

std::vector<std::uint8_t> readIndexedTexels(const ImageMemory& memory, const BufferLayout& layout, std::uint32_t width,
                                            std::uint32_t height) {
    return readIndexedTexels(memory, layout, 0, 0, width, height);
}

Outcome<ReadPicture> decodeTexels(const ImageMemory& memory, const Tex0& t, const TextureArea& area,
                                  const TexelRect& rect) {
    const auto format = pixelFormatOf(t.PSM);
    if (!format) return textureFailure("pixel storage mode " + std::to_string(t.PSM) + " is not one this layer reads");
    // Must come before the shifts and sizes below, since the four-bit fields can reach 15.
    if (t.TW > 10 || t.TH > 10) return textureFailure("a texture larger than 1024 texels");
    const bool indexedLayout = *format == PixelFormat::PSMT8 || *format == PixelFormat::PSMT4;
    if (t.TBW == 0 || (indexedLayout && (t.TBW & 1))) return textureFailure("a buffer width the format cannot have");
    const std::uint32_t W = 1u << t.TW, H = 1u << t.TH;
    // The start is clamped first so that W - x0 cannot go below zero. With W 64, x 48 and width
    // 32, 16 columns remain; a start past the edge leaves an empty picture.
    const std::uint32_t x0 = std::min(rect.x, W), y0 = std::min(rect.y, H);
    const std::uint32_t w = std::min(rect.width, W - x0), h = std::min(rect.height, H - y0);
    const BufferLayout layout{t.TBP0, t.TBW, *format};
    if (area.enforce) {
        // Tests the block of the full texture's bottom-right texel, even when rect asks for a
        // smaller part. texelEnd is exclusive.
        const std::uint32_t last = ImageMemory::wordAddress(layout, W - 1, H - 1) >> blockShift(*format);
        if (t.TBP0 < area.texelStart || last >= area.texelEnd)
            return textureFailure("texels from block " + std::to_string(t.TBP0) + " to " + std::to_string(last) +
                                  " are not inside the area the texture may lie in");
    }
    ReadPicture read;
    read.x = x0;
    read.y = y0;
    read.fullWidth = W;
    read.fullHeight = H;
    read.picture.width = w;
    read.picture.height = h;
    // Direct colour returns here, so its palette fields are never looked at.
    if (*format == PixelFormat::PSMCT32) {
        read.picture.pixels.resize(static_cast<std::size_t>(w) * h);
        memory.readRect(layout, x0, y0, w, h, read.picture.pixels);
        return read;
    }
    if (t.CPSM != 0) return textureFailure("a palette that is not 32-bit colour");
    if (t.CSM != 0) return textureFailure("a palette in the second layout (CSM2)");
    std::uint32_t count;
    if (*format == PixelFormat::PSMT8 || *format == PixelFormat::PSMT8H) {
        if (t.CSA != 0) return textureFailure("an 8-bit texture with a palette offset");
        count = 256;
    } else {
        // Offset 15 selects entries 240 to 255, the last group that readPalette accepts.
        if (t.CSA > 15)
            return textureFailure("a palette offset of " + std::to_string(t.CSA) +
                                  " groups of 16 entries (at most 15)");
        count = 16;
    }
    if (area.enforce) {
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t block = paletteWord(t.CBP, t.CSA * 16 + i);
            // The palette has to start at or after the end of the texel area, and each entry used
            // must lie before paletteEnd.
            if (t.CBP < area.texelEnd || block >= area.paletteEnd)
                return textureFailure("palette entry " + std::to_string(i) + " at block " + std::to_string(block) +
                                      " is not inside the palette area the texture may use");
        }
    }
    read.picture.indexed = true;
    readPalette(read.picture.palette, memory, t.CBP, t.CSA * 16, count);
    read.picture.indices = readIndexedTexels(memory, layout, x0, y0, w, h);
    return read;
}

Outcome<Picture> textureFromMemory(const ImageMemory& memory, const Tex0& tex0, const TextureArea& area) {
    auto read = decodeTexels(memory, tex0, area, TexelRect{});
    if (!read.ok) return Outcome<Picture>::passOn(read);
    return std::move(read.value.picture);
}

void RegisterRects::note(std::uint64_t key, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
    // Creates the entry even if the rectangle turns out empty, so that of later returns an empty
    // rectangle for this key and not a contract failure.
    Entry& e = entries_[key];
    // Only the near edges are clamped, so x -4 with width 10 keeps columns 0 to 5.
    const std::int64_t left = std::max<std::int64_t>(x, 0), right = x + width;
    const std::int64_t top = std::max<std::int64_t>(y, 0), bottom = y + height;
    if (left >= right || top >= bottom) return;
    if (!e.set) {
        e = Entry{true, left, top, right, bottom};
        return;
    }
    // Grows one bounding box, gaps included: columns 0 to 7 and 16 to 23 give a width of 24.
    e.left = std::min(e.left, left);
    e.top = std::min(e.top, top);
    e.right = std::max(e.right, right);
    e.bottom = std::max(e.bottom, bottom);
}

TexelRect RegisterRects::of(std::uint64_t key) const {
    const auto found = entries_.find(key);
    if (found == entries_.end()) core::contractViolated("RegisterRects::of: a register nobody named");
    const Entry& e = found->second;
    if (!e.set) return TexelRect{0, 0, 0, 0};
    auto limit = [](std::int64_t v) { return static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0x7FFFFFFF)); };
    return TexelRect{limit(e.left), limit(e.top), limit(e.right - e.left), limit(e.bottom - e.top)};
}

bool textureFromTwinReplays(const ImageMemory& first, const ImageMemory& second, const TextureRecord& record,
                            Picture& out) {
    const Tex0 t = decodeTex0(record.tex0);
    auto a = decodeTexels(first, t, TextureArea{}, TexelRect{});
    if (!a.ok) return false;
    auto b = decodeTexels(second, t, TextureArea{}, TexelRect{});
    if (!b.ok) return false;
    // The two decodes must agree before out is touched; on every false return the caller's picture
    // is unchanged.
    if (!a.value.sameAs(b.value, record)) return false;
    out = std::move(a.value.picture);
    return true;
}

} // namespace varnel::assets::gs
