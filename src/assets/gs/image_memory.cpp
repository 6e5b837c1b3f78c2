/*
 * Maps pixel coordinates to addresses in the 4 MiB image and moves pixels through that mapping.
 * Each swizzle is split into an x part and a y part, tabulated at compile time: locate joins the y
 * part, the page row and the base block into one row base, and RowLocator::address adds the x part
 * per pixel. Reads and writes pick the format through withFormat before the pixel loop, so that
 * loop is compiled for one format. An unknown format gives address 0 and moves no pixels.
 * wordAddress works out the same addresses bit by bit, so a layout change has to be made in both
 * places.
 */
#include "assets/gs/image_memory.hpp"

#include "core/contract.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstring>
#include <type_traits>

namespace varnel::assets::gs {
namespace {

constexpr std::uint32_t bit(std::uint32_t v, unsigned n) { return (v >> n) & 1u; }

// The unit an address counts in: 32-bit words, bytes or nibbles. None covers values outside the
// enumerators, which a cast can still put into a PixelFormat.
enum class Layout { Word32, Byte8, Nibble4, None };

// The three formats with an H keep their index in the top byte of a 32-bit word, so they share
// PSMCT32's geometry: pixel (9, 9) lies in the same word for all four.
Layout layoutOf(PixelFormat format) {
    switch (format) {
        case PixelFormat::PSMCT32:
        case PixelFormat::PSMT8H:
        case PixelFormat::PSMT4HL:
        case PixelFormat::PSMT4HH:
            return Layout::Word32;
        case PixelFormat::PSMT8:
            return Layout::Byte8;
        case PixelFormat::PSMT4:
            return Layout::Nibble4;
    }
    return Layout::None;
}

// The x and y halves of each swizzle; they add without carries.
constexpr std::uint32_t x32(std::uint32_t x) {
    // x supplies block bits 0, 2 and 4 and word bits 0, 2 and 3; y32 fills the bits left free,
    // which is why the halves can simply be added. x32(9) is 1 * 64 + 1 = 65 and y32(9) is 130;
    // their sum 195 is what wordAddress gives for (9, 9) at base 0.
    const std::uint32_t block = bit(x, 3) | bit(x, 4) << 2 | bit(x, 5) << 4;
    const std::uint32_t word = bit(x, 0) | bit(x, 1) << 2 | bit(x, 2) << 3;
    return block * 64 + word;
}
constexpr std::uint32_t y32(std::uint32_t y) {
    const std::uint32_t block = bit(y, 3) << 1 | bit(y, 4) << 3;
    return block * 64 + ((y >> 1) & 3) * 16 + (bit(y, 0) << 1);
}
// swap is bit 1 of y xor bit 2 of y, the one place where x and y mix. Passing it in keeps the rest
// separable: x8(4, 0) is 32 and x8(4, 1) is 0.
constexpr std::uint32_t x8(std::uint32_t x, std::uint32_t swap) {
    const std::uint32_t block = bit(x, 4) | bit(x, 5) << 2 | bit(x, 6) << 4;
    const std::uint32_t byte = bit(x, 3) << 1 | bit(x, 0) << 2 | bit(x, 1) << 4 | (bit(x, 2) ^ swap) << 5;
    return block * 256 + byte;
}
// Each group of four rows moves on by 64 bytes, and within a group only bits 0 and 3 change here.
// y8(6) is 64 + 1 = 65.
constexpr std::uint32_t y8(std::uint32_t y) {
    const std::uint32_t block = bit(y, 4) << 1 | bit(y, 5) << 3;
    return block * 256 + ((y >> 2) & 3) * 64 + (bit(y, 1) | bit(y, 0) << 3);
}
// Counts nibbles, 512 to a block. The block bits are dealt out the other way round from x8: x
// fills bits 1 and 3, y4 fills 0, 2 and 4, because a block here is 32 pixels wide and 16 high.
constexpr std::uint32_t x4(std::uint32_t x, std::uint32_t swap) {
    const std::uint32_t block = bit(x, 5) << 1 | bit(x, 6) << 3;
    const std::uint32_t nibble =
        bit(x, 3) << 1 | bit(x, 4) << 2 | bit(x, 0) << 3 | bit(x, 1) << 5 | (bit(x, 2) ^ swap) << 6;
    return block * 512 + nibble;
}
constexpr std::uint32_t y4(std::uint32_t y) {
    const std::uint32_t block = bit(y, 4) | bit(y, 5) << 2 | bit(y, 6) << 4;
    return block * 512 + ((y >> 2) & 3) * 128 + (bit(y, 1) | bit(y, 0) << 4);
}

// N must cover one page in the direction f handles: 64 by 32 pixels for words, 128 by 64 for
// bytes, 128 by 128 for nibbles. Whole pages are added by locate and RowLocator::address.
template <std::size_t N, class F> constexpr std::array<std::uint32_t, N> table(F f) {
    std::array<std::uint32_t, N> t{};
    for (std::uint32_t i = 0; i < N; ++i) t[i] = f(i);
    return t;
}

constexpr auto kX32 = table<64>(x32);
constexpr auto kY32 = table<32>(y32);
// Indexed by swap first, so a row chooses its table once and the pixel loop need not look at y.
constexpr std::array<std::array<std::uint32_t, 128>, 2> kX8 = {table<128>([](std::uint32_t x) { return x8(x, 0); }),
                                                               table<128>([](std::uint32_t x) { return x8(x, 1); })};
constexpr auto kY8 = table<64>(y8);
constexpr std::array<std::array<std::uint32_t, 128>, 2> kX4 = {table<128>([](std::uint32_t x) { return x4(x, 0); }),
                                                               table<128>([](std::uint32_t x) { return x4(x, 1); })};
constexpr auto kY4 = table<128>(y4);

// Gives RowLocator::address a real entry to read when the format is unknown; with the masks left
// at 0 it reads entry 0 and returns 0.
constexpr std::uint32_t kZeroTable[128] = {};

// memcpy keeps the access free of alignment and aliasing trouble; the word comes out in the host's
// byte order.
std::uint32_t loadWord(const std::uint8_t* bytes, std::uint32_t word) {
    std::uint32_t v;
    std::memcpy(&v, bytes + static_cast<std::size_t>(word) * 4, 4);
    return v;
}
void storeWord(std::uint8_t* bytes, std::uint32_t word, std::uint32_t v) {
    std::memcpy(bytes + static_cast<std::size_t>(word) * 4, &v, 4);
}

// One element read or written by the format's rule.
template <PixelFormat F> std::uint32_t readElement(const std::uint8_t* bytes, std::uint32_t a) {
    // The address a is in the format's own unit. For PSMT4, address 5 is the high nibble of byte
    // 2; for the H formats, word a keeps its index in byte a * 4 + 3.
    if constexpr (F == PixelFormat::PSMCT32)
        return loadWord(bytes, a);
    else if constexpr (F == PixelFormat::PSMT8)
        return bytes[a];
    else if constexpr (F == PixelFormat::PSMT4)
        return (bytes[a >> 1] >> ((a & 1) * 4)) & 15u;
    else if constexpr (F == PixelFormat::PSMT8H)
        return bytes[static_cast<std::size_t>(a) * 4 + 3];
    else if constexpr (F == PixelFormat::PSMT4HL)
        return bytes[static_cast<std::size_t>(a) * 4 + 3] & 15u;
    else
        return bytes[static_cast<std::size_t>(a) * 4 + 3] >> 4;
}
template <PixelFormat F> void writeElement(std::uint8_t* bytes, std::uint32_t a, std::uint32_t v) {
    if constexpr (F == PixelFormat::PSMCT32)
        storeWord(bytes, a, v);
    else if constexpr (F == PixelFormat::PSMT8)
        bytes[a] = static_cast<std::uint8_t>(v);
    else if constexpr (F == PixelFormat::PSMT4) {
        // Two pixels share this byte, so the neighbour's nibble is put back: writing 7 at an odd
        // address over 0x3C leaves 0x7C.
        std::uint8_t& b = bytes[a >> 1];
        b = (a & 1) ? static_cast<std::uint8_t>((b & 0x0F) | (v & 15u) << 4)
                    : static_cast<std::uint8_t>((b & 0xF0) | (v & 15u));
    } else if constexpr (F == PixelFormat::PSMT8H)
        bytes[static_cast<std::size_t>(a) * 4 + 3] = static_cast<std::uint8_t>(v);
    else if constexpr (F == PixelFormat::PSMT4HL) {
        // Bytes 0 to 2 of the word and the upper nibble stay as they were, so PSMT4HL and PSMT4HH
        // pictures can share the same words.
        std::uint8_t& b = bytes[static_cast<std::size_t>(a) * 4 + 3];
        b = static_cast<std::uint8_t>((b & 0xF0) | (v & 15u));
    } else {
        std::uint8_t& b = bytes[static_cast<std::size_t>(a) * 4 + 3];
        b = static_cast<std::uint8_t>((b & 0x0F) | (v & 15u) << 4);
    }
}

template <PixelFormat F, class Out> void readRectAs(const std::uint8_t* bytes, const BufferLayout& layout,
                                                    std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                                    std::uint32_t height, Out* out) {
    for (std::uint32_t i = 0; i < height; ++i) {
        // Located afresh for each row, since the row base and, for bytes and nibbles, the choice
        // of x table depend on y.
        const RowLocator row = ImageMemory::locate(layout, y + i);
        Out* dst = out + static_cast<std::size_t>(i) * width;
        // Reading PSMCT32 into 8-bit output keeps only the low byte of each word.
        for (std::uint32_t j = 0; j < width; ++j) dst[j] = static_cast<Out>(readElement<F>(bytes, row.address(x + j)));
    }
}

// Calls fn with the format as a compile-time constant; unknown formats do nothing.
template <class Fn> void withFormat(PixelFormat format, Fn&& fn) {
    switch (format) {
        case PixelFormat::PSMCT32:
            fn(std::integral_constant<PixelFormat, PixelFormat::PSMCT32>{});
            break;
        case PixelFormat::PSMT8:
            fn(std::integral_constant<PixelFormat, PixelFormat::PSMT8>{});
            break;
        case PixelFormat::PSMT4:
            fn(std::integral_constant<PixelFormat, PixelFormat::PSMT4>{});
            break;
        case PixelFormat::PSMT8H:
            fn(std::integral_constant<PixelFormat, PixelFormat::PSMT8H>{});
            break;
        case PixelFormat::PSMT4HL:
            fn(std::integral_constant<PixelFormat, PixelFormat::PSMT4HL>{});
            break;
        case PixelFormat::PSMT4HH:
            fn(std::integral_constant<PixelFormat, PixelFormat::PSMT4HH>{});
            break;
    }
}

template <class Out> void readRectAny(const std::uint8_t* bytes, const BufferLayout& layout, std::uint32_t x,
                                      std::uint32_t y, std::uint32_t width, std::uint32_t height, Out* out) {
    withFormat(layout.format, [&](auto f) { readRectAs<decltype(f)::value>(bytes, layout, x, y, width, height, out); });
}

template <PixelFormat F> void writeRowAs(std::uint8_t* bytes, const BufferLayout& layout, std::uint32_t x,
                                         std::uint32_t y, const std::uint32_t* values, std::size_t count, bool same) {
    // One locator serves the whole run, because y is fixed. With same set only values[0] is read,
    // so a single value is enough for any count.
    const RowLocator row = ImageMemory::locate(layout, y);
    for (std::size_t k = 0; k < count; ++k)
        writeElement<F>(bytes, row.address(x + static_cast<std::uint32_t>(k)), same ? values[0] : values[k]);
}

void writeRowAny(std::uint8_t* bytes, const BufferLayout& layout, std::uint32_t x, std::uint32_t y,
                 const std::uint32_t* values, std::size_t count, bool same) {
    withFormat(layout.format,
               [&](auto f) { writeRowAs<decltype(f)::value>(bytes, layout, x, y, values, count, same); });
}

// Accepts exactly the values pixelFormatOf maps, so both address functions agree on what counts as
// unknown.
bool known(PixelFormat format) { return pixelFormatOf(static_cast<std::uint32_t>(format)).has_value(); }

void checkOutSize(std::uint32_t width, std::uint32_t height, std::size_t size) {
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and match an empty
    // output.
    if (static_cast<std::uint64_t>(width) * height != size)
        core::contractViolated("ImageMemory::readRect: the output holds other than width * height values");
}

} // namespace

std::optional<PixelFormat> pixelFormatOf(std::uint32_t mode) {
    switch (mode) {
        case 0:
            return PixelFormat::PSMCT32;
        case 19:
            return PixelFormat::PSMT8;
        case 20:
            return PixelFormat::PSMT4;
        case 27:
            return PixelFormat::PSMT8H;
        case 36:
            return PixelFormat::PSMT4HL;
        case 44:
            return PixelFormat::PSMT4HH;
        default:
            return std::nullopt;
    }
}

// The address masks rely on exactly kBytes bytes: the highest word, 0xFFFFF, ends at byte
// 0x3FFFFF, and the highest nibble, 0x7FFFFF, lies in that same byte.
ImageMemory::ImageMemory(std::uint8_t fill) : bytes_(kBytes, fill) {}

ImageMemory makeGsMemoryImage(std::uint8_t fill) { return ImageMemory(fill); }

// Built as base block, plus 32 blocks per page, plus the block within the page, then the column
// and the element inside the block. The result equals locate(layout, y).address(x).
std::uint32_t ImageMemory::wordAddress(const BufferLayout& layout, std::uint32_t x, std::uint32_t y) {
    if (!known(layout.format)) return 0;
    const std::uint32_t base = layout.base;
    switch (layoutOf(layout.format)) {
        case Layout::Word32: {
            const std::uint32_t page = (y / 32) * layout.width + x / 64;
            const std::uint32_t block = bit(x, 3) | bit(y, 3) << 1 | bit(x, 4) << 2 | bit(y, 4) << 3 | bit(x, 5) << 4;
            const std::uint32_t column = (y >> 1) & 3;
            const std::uint32_t word = bit(x, 0) | bit(y, 0) << 1 | bit(x, 1) << 2 | bit(x, 2) << 3;
            // The mask makes addresses past the end of memory wrap to its start. As it keeps only
            // low bits, 32-bit wraparound earlier in the sum does no harm.
            return ((base + page * 32 + block) * 64 + column * 16 + word) & 0xFFFFF;
        }
        case Layout::Byte8: {
            // Byte and nibble pages are 128 pixels wide while layout.width counts 64-pixel units,
            // hence the halving: width 10 is 5 pages per page row.
            const std::uint32_t page = (y / 64) * (layout.width / 2) + x / 128;
            const std::uint32_t block = bit(x, 4) | bit(y, 4) << 1 | bit(x, 5) << 2 | bit(y, 5) << 3 | bit(x, 6) << 4;
            const std::uint32_t column = (y >> 2) & 3;
            const std::uint32_t x2 = bit(x, 2) ^ bit(y, 1) ^ bit(y, 2);
            const std::uint32_t byte =
                bit(y, 1) | bit(x, 3) << 1 | bit(x, 0) << 2 | bit(y, 0) << 3 | bit(x, 1) << 4 | x2 << 5;
            return ((base + page * 32 + block) * 256 + column * 64 + byte) & 0x3FFFFF;
        }
        case Layout::Nibble4: {
            const std::uint32_t page = (y / 128) * (layout.width / 2) + x / 128;
            const std::uint32_t block = bit(y, 4) | bit(x, 5) << 1 | bit(y, 5) << 2 | bit(x, 6) << 3 | bit(y, 6) << 4;
            const std::uint32_t column = (y >> 2) & 3;
            const std::uint32_t x2 = bit(x, 2) ^ bit(y, 1) ^ bit(y, 2);
            const std::uint32_t nibble = bit(y, 1) | bit(x, 3) << 1 | bit(x, 4) << 2 | bit(x, 0) << 3 | bit(y, 0) << 4 |
                                         bit(x, 1) << 5 | x2 << 6;
            return ((base + page * 32 + block) * 512 + column * 128 + nibble) & 0x7FFFFF;
        }
        case Layout::None:
            break;
    }
    return 0;
}

RowLocator ImageMemory::locate(const BufferLayout& layout, std::uint32_t y) {
    RowLocator row;
    if (!known(layout.format)) {
        row.xTable = kZeroTable;
        return row;
    }
    const std::uint32_t swap = bit(y, 1) ^ bit(y, 2);
    switch (layoutOf(layout.format)) {
        case Layout::Word32:
            row.xTable = kX32.data();
            row.xMask = 63;
            row.xShift = 6;
            row.pageStride = 2048;
            row.addressMask = 0xFFFFF;
            // Clearing the low five bits of y gives page row * 32, which is already the number of
            // blocks to skip per unit of width.
            row.rowBase = ((y & ~31u) * layout.width + layout.base) * 64 + kY32[y & 31];
            break;
        case Layout::Byte8:
            row.xTable = kX8[swap].data();
            row.xMask = 127;
            row.xShift = 7;
            row.pageStride = 8192;
            row.addressMask = 0x3FFFFF;
            // With width 10, base 0 and y = 70, the page row is 1, so 1 * 5 * 32 * 256 = 40960;
            // kY8[6] adds 65, giving 41025.
            row.rowBase = ((y / 64) * (layout.width / 2) * 32 + layout.base) * 256 + kY8[y & 63];
            break;
        case Layout::Nibble4:
            row.xTable = kX4[swap].data();
            row.xMask = 127;
            row.xShift = 7;
            row.pageStride = 16384;
            row.addressMask = 0x7FFFFF;
            row.rowBase = ((y / 128) * (layout.width / 2) * 32 + layout.base) * 512 + kY4[y & 127];
            break;
        case Layout::None:
            break;
    }
    return row;
}

void ImageMemory::readRect(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                           std::uint32_t height, std::span<std::uint8_t> out) const {
    checkOutSize(width, height, out.size());
    // With an unknown format nothing is read and out keeps its earlier contents.
    readRectAny(bytes_.data(), layout, x, y, width, height, out.data());
}

void ImageMemory::readRect(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                           std::uint32_t height, std::span<std::uint32_t> out) const {
    checkOutSize(width, height, out.size());
    readRectAny(bytes_.data(), layout, x, y, width, height, out.data());
}

void ImageMemory::fillRect(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                           std::uint32_t height, std::uint32_t value) {
    // Every pixel takes the one value, cut to the format's width by writeElement; for the 4-bit
    // formats only its low four bits count.
    for (std::uint32_t i = 0; i < height; ++i) writeRowAny(bytes_.data(), layout, x, y + i, &value, width, true);
}

void ImageMemory::writeRow(const BufferLayout& layout, std::uint32_t x, std::uint32_t y,
                           std::span<const std::uint32_t> values) {
    if (values.empty()) return;
    writeRowAny(bytes_.data(), layout, x, y, values.data(), values.size(), false);
}

} // namespace varnel::assets::gs
