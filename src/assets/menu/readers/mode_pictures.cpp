/*
 * Turns packed picture data into pixel sheets and gathers which ending pictures the executable's
 * table names. A mode picture passes through two steps: readModePictures finds the frame's stream
 * and unpacks its indices and then its palette with runLength, and expandModePicturePalette turns
 * both into RGBA. The palette has no pointer of its own, so its place is known only once the
 * indices have been unpacked.
 */
#include "assets/menu/readers/mode_pictures.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/gs/texture_decode.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace varnel::assets {
namespace {

constexpr std::uint32_t kTableRecords = 256;
constexpr std::uint64_t kIndexCount = std::uint64_t{kModePictureWidth} * kModePictureHeight;
constexpr std::uint64_t kPaletteBytes = 1024;

std::string modeNum(std::uint64_t v) { return std::to_string(v); }

// `count` bytes of `value`: a long run in one memset, a short one sixteen
// bytes a store (the last store overlapping), which costs less than starting
// a memset or the string store a compiler puts in its place.
void fillRun(std::uint8_t* out, std::uint8_t value, std::size_t count) {
    if (count >= 64) {
        std::memset(out, value, count);
        return;
    }
#if defined(__SSE2__)
    if (count >= 16) {
        const __m128i v = _mm_set1_epi8(static_cast<char>(value));
        std::size_t i = 0;
        for (; i + 16 <= count; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
        // Ends exactly at `count` and writes again over bytes already set: for a count of 20 the
        // loop fills bytes 0 to 15 and this store fills 4 to 19.
        if (i < count) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + count - 16), v);
        return;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) out[i] = value;
}

// Decodes (value, count - 1) pairs from pos until want bytes are written
// (the last run cut there); false when a pair runs past the data first.
// Pairs of one value in a row are written as one run (a run longer than 256
// bytes is stored as several pairs); they are the pairs the byte count reads.
bool runLength(std::span<const std::uint8_t> data, std::uint64_t& pos, std::uint8_t* out, std::uint64_t want) {
    const std::uint8_t* const bytes = data.data();
    const std::uint64_t size = data.size();
    std::uint64_t at = pos, written = 0;
    while (written < want) {
        // A pair is read only when both its bytes are there; on failure `pos` is left where
        // decoding stopped.
        if (at + 2 > size) {
            pos = at;
            return false;
        }
        const std::uint8_t value = bytes[at];
        std::uint64_t count = std::uint64_t{bytes[at + 1]} + 1;
        at += 2;
        // Joining stops as soon as the run covers what is left, so a pair of the next stream is
        // not consumed even when it has the same value. With 300 bytes wanted, the pairs (7, 255)
        // and (7, 43) become one run of 256 + 44.
        while (count < want - written && at + 2 <= size && bytes[at] == value) {
            count += std::uint64_t{bytes[at + 1]} + 1;
            at += 2;
        }
        const std::uint64_t take = std::min(count, want - written);
        fillRun(out + written, value, static_cast<std::size_t>(take));
        written += take;
    }
    // The next stream starts here, at the first pair not used; the surplus of a cut run is not
    // carried over into it.
    pos = at;
    return true;
}

} // namespace

// The table is a row of 32-bit pointers to records and ends at the first record whose signed word
// at +8 is negative. That record's number and size are left out, so a table that ends at once
// gives no numbers and sizes of 0.
core::Outcome<EndingPictureTable> readEndingPictureTable(const ExecutableImage& image, std::uint32_t address) {
    using Result = core::Outcome<EndingPictureTable>;
    ExeCursor cursor(image);
    EndingPictureTable table;
    for (std::uint32_t i = 0; i < kTableRecords; ++i) {
        const std::uint32_t record = cursor.readUnsigned(address + 4 * i, 4);
        const auto end = static_cast<std::int32_t>(cursor.readUnsigned(record + 8, 4));
        const std::uint32_t number = cursor.readUnsigned(record + 32, 2);
        const std::uint32_t width = cursor.readUnsigned(record + 48, 2);
        const std::uint32_t height = cursor.readUnsigned(record + 56, 2);
        // Checked before `end` is used, so that a value from a failed read cannot pass for the end
        // of the table.
        if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the ending's picture table", read);
        if (end < 0) {
            // std::unique drops only equal neighbours, so the sort must come first: 5, 3, 5
            // becomes 3, 5, 5 and then 3, 5.
            std::sort(table.pictureNumbers.begin(), table.pictureNumbers.end());
            table.pictureNumbers.erase(std::unique(table.pictureNumbers.begin(), table.pictureNumbers.end()),
                                       table.pictureNumbers.end());
            return table;
        }
        table.pictureNumbers.push_back(number);
        table.maxWidth = std::max(table.maxWidth, width);
        table.maxHeight = std::max(table.maxHeight, height);
    }
    return Result::failure("the ending's picture table has no end record in its first " + modeNum(kTableRecords) +
                           " records");
}

core::Outcome<PictureSheet> readEndingPicture(std::span<const std::uint8_t> pack, std::uint32_t number) {
    using Result = core::Outcome<PictureSheet>;
    const std::string name = "the ending's picture " + modeNum(number);
    auto section = packSection(pack, number);
    if (!section.ok) return Result::wrap(name, section);
    return readPackedPictureEntry(section.value, name);
}

core::Outcome<std::vector<std::uint8_t>> readModePicturePack(const GameFiles& game) {
    using Result = core::Outcome<std::vector<std::uint8_t>>;
    const std::uint32_t entry = game.release->modePictureEntry;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Result::wrap("entry " + modeNum(entry), bytes);
    return bytes;
}

core::Outcome<ModePicture> readModePictures(std::span<const std::uint8_t> pack, std::uint32_t item,
                                            std::uint32_t frame) {
    using Result = core::Outcome<ModePicture>;
    // This check comes first so that the section number and the pointer's position are built from
    // small numbers: an item of at most 13 and a frame of at most 59.
    if (item >= kModePictureItems || frame >= kModePictureFrames)
        return Result::failure("the mode picture " + modeNum(item) + " at frame " + modeNum(frame) +
                               " is outside the " + modeNum(kModePictureItems) + " by " + modeNum(kModePictureFrames) +
                               " the loader holds");
    // The items start at section 3, so item 0 is section 3 and item 13 is section 16.
    auto section = packSection(pack, item + 3);
    if (!section.ok) return Result::passOn(section);
    // The section has to be a view into `pack`, since its position is found by subtracting the two
    // addresses. From here on, positions count from the start of the pack.
    const std::uint64_t s = static_cast<std::uint64_t>(section.value.data() - pack.data());
    const std::uint64_t size = pack.size();
    // The section's first word is passed over and the frame pointers follow it, so frame 2 has its
    // pointer at s + 12.
    const std::uint64_t pointer = s + 4 + 4 * std::uint64_t{frame};
    const std::string which = "item " + modeNum(item) + " frame " + modeNum(frame);
    if (s + 4 * (std::uint64_t{frame} + 2) > size || pointer + 4 > size)
        return Result::failure("the pointer of " + which + " lies outside the pack");
    // Put together low byte first, so neither the host's byte order nor the pointer's alignment
    // matters. The offset counts from the section's start, not the pack's.
    const std::uint64_t offset = std::uint64_t{pack[pointer]} | std::uint64_t{pack[pointer + 1]} << 8 |
                                 std::uint64_t{pack[pointer + 2]} << 16 | std::uint64_t{pack[pointer + 3]} << 24;
    if (s + offset >= size) return Result::failure("the pointer of " + which + " lies outside the pack");
    ModePicture picture;
    picture.indices.resize(kIndexCount);
    std::uint64_t pos = s + offset;
    if (!runLength(pack, pos, picture.indices.data(), kIndexCount))
        return Result::failure("the picture stream of " + which + " ends before its pixels do");
    std::array<std::uint8_t, kPaletteBytes> palette{};
    // `pos` still holds the place where the indices ended: the palette's pairs follow them
    // directly.
    if (!runLength(pack, pos, palette.data(), kPaletteBytes))
        return Result::failure("the palette stream of " + which + " ends early");
    for (std::size_t k = 0; k < 256; ++k)
        picture.palette[k] = std::uint32_t{palette[4 * k]} | std::uint32_t{palette[4 * k + 1]} << 8 |
                             std::uint32_t{palette[4 * k + 2]} << 16 | std::uint32_t{palette[4 * k + 3]} << 24;
    return picture;
}

RgbaSheet expandModePicturePalette(const ModePicture& picture, bool swapRedGreen) {
    std::array<std::uint32_t, 256> colours{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        // The palette is stored in the GS's CSM1 order, in which entries 8 to 15 and 16 to 23 of
        // each 32 change places, so a pixel's index cannot address it directly.
        std::uint32_t word = picture.palette[gs::csm1Index(i)];
        // Only the two low bytes change places: 0x80112233 becomes 0x80113322.
        if (swapRedGreen) word = (word & 0xFFFF0000u) | (word & 0xFFu) << 8 | (word >> 8 & 0xFFu);
        // Colours are finished here once per palette entry, 256 times, instead of once for each of
        // the 102400 pixels.
        colours[i] = widenAlpha(word);
    }
    RgbaSheet sheet;
    sheet.width = kModePictureWidth;
    sheet.height = kModePictureHeight;
    sheet.rgba.resize(std::size_t{kModePictureWidth} * kModePictureHeight * 4);
    // With fewer indices than pixels the remaining pixels stay zero; surplus indices are ignored.
    const std::size_t count = std::min<std::size_t>(picture.indices.size(), kIndexCount);
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t c = colours[picture.indices[k]];
        sheet.rgba[4 * k] = static_cast<std::uint8_t>(c);
        sheet.rgba[4 * k + 1] = static_cast<std::uint8_t>(c >> 8);
        sheet.rgba[4 * k + 2] = static_cast<std::uint8_t>(c >> 16);
        sheet.rgba[4 * k + 3] = static_cast<std::uint8_t>(c >> 24);
    }
    return sheet;
}

} // namespace varnel::assets
