/*
 * Builds a whole CHD image in memory. writeChd lays down a 124-byte header, then the hunks, the
 * metadata chain and last the compressed map, and patches the header's offsets as each part finds
 * its place. What is learned while packing a hunk (type, length, offset and CRC) is kept in rows,
 * and the map is coded from those, so it can only come after the last hunk. cookedFrames and
 * cdTrackMetadata make input that a caller can put into the spec.
 */
#include "support/chd_writer.hpp"

#include "support/byte_writer.hpp"

#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

namespace varnel::test {
namespace {

// A frame is 2352 sector bytes followed by 96 subcode bytes, 2448 in all; cdzsPack cuts each frame
// at that boundary.
constexpr std::uint32_t kFrame = 2448;
constexpr std::uint32_t kSector = 2352;

// CRC-16/CCITT, bit by bit.
std::uint16_t crcCcitt(const std::uint8_t* data, std::size_t size) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // The shift is done in int, so the cast is what drops the bit pushed out of the top.
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// Packs values back to back, most significant bit first. used_ counts the bits taken in the last
// byte, and 0 means that the next bit opens a new byte, so the spare low bits of the final byte
// stay zero.
class BitWriter {
public:
    // Bits of value above the given width are dropped, and a width of 0 writes nothing.
    void put(std::uint64_t value, unsigned bits) {
        for (unsigned i = bits; i > 0; --i) {
            if (used_ == 0) {
                bytes_.push_back(0);
            }
            if ((value >> (i - 1)) & 1) {
                bytes_.back() |= static_cast<std::uint8_t>(0x80 >> used_);
            }
            used_ = (used_ + 1) & 7;
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    unsigned used_ = 0;
};

// The number of bits needed to hold value: 0 gives 0, 5 gives 3 and 8 gives 4. The value must stay
// below 2^63, or the loop would shift by the full 64 bits.
unsigned bitsFor(std::uint64_t value) {
    unsigned bits = 0;
    while (value >> bits) {
        ++bits;
    }
    return bits;
}

std::vector<std::uint8_t> zstdPack(const std::uint8_t* data, std::size_t size) {
    // The bound is the largest size the frame can take, so the output cannot run out of room; the
    // vector is cut to the real size afterwards.
    std::vector<std::uint8_t> out(ZSTD_compressBound(size));
    const size_t written = ZSTD_compress(out.data(), out.size(), data, size, 3);
    if (ZSTD_isError(written)) {
        throw std::runtime_error("zstd compression failed");
    }
    out.resize(written);
    return out;
}

// A cdzs hunk: no sectors flagged for rebuilt ECC, the sector bytes' length,
// the sector bytes and the subcode bytes, each a zstd frame.
std::vector<std::uint8_t> cdzsPack(const std::uint8_t* hunk, std::uint32_t hunkBytes) {
    // Only whole frames are packed, so hunkBytes has to be a multiple of 2448 for this codec.
    const std::uint32_t frames = hunkBytes / kFrame;
    std::vector<std::uint8_t> sectors;
    std::vector<std::uint8_t> subcode;
    for (std::uint32_t f = 0; f < frames; ++f) {
        sectors.insert(sectors.end(), hunk + f * kFrame, hunk + f * kFrame + kSector);
        subcode.insert(subcode.end(), hunk + f * kFrame + kSector, hunk + (f + 1) * kFrame);
    }
    const std::vector<std::uint8_t> base = zstdPack(sectors.data(), sectors.size());
    const std::vector<std::uint8_t> sub = zstdPack(subcode.data(), subcode.size());
    // One flag bit a frame, rounded up to bytes: 8 frames take one byte, 9 take two.
    std::vector<std::uint8_t> out((frames + 7) / 8, 0);
    // The width of the length follows from the hunk size, not from the length itself: the default
    // hunk of 19584 bytes gives a 2-byte field.
    putBe(out, base.size(), hunkBytes < 65536 ? 2 : 3);
    out.insert(out.end(), base.begin(), base.end());
    out.insert(out.end(), sub.begin(), sub.end());
    return out;
}

} // namespace

// Throws std::logic_error for another codec and std::runtime_error when zstd fails. hunkBytes must
// not be 0, as it divides the data size; empty data gives an image with no hunks but still a map.
ChdBytes writeChd(const ChdSpec& spec) {
    const std::uint32_t hunkBytes = spec.hunkBytes;
    // Rounded up: 20000 bytes in hunks of 19584 make 2 hunks, and the padded copy is 39168 bytes
    // long.
    const std::uint64_t hunkCount = (spec.data.size() + hunkBytes - 1) / hunkBytes;
    std::vector<std::uint8_t> padded(spec.data);
    padded.resize(hunkCount * hunkBytes, 0);

    ChdBytes result;
    std::vector<std::uint8_t>& out = result.bytes;
    out.assign(124, 0);
    std::memcpy(out.data(), "MComprHD", 8);
    setBe(out, 8, 124, 4);
    setBe(out, 12, 5, 4);
    if (spec.codec != "zstd" && spec.codec != "cdzs") {
        throw std::logic_error("the test writer makes zstd and cdzs images only");
    }
    // The codec's four characters become one word, the first in the top byte: "zstd" gives
    // 0x7A737464.
    std::uint32_t tag = 0;
    for (char c : spec.codec) {
        tag = (tag << 8) | static_cast<std::uint8_t>(c);
    }
    setBe(out, 16, tag, 4);
    // The size before padding, so a reader can tell where the data ends inside the last hunk.
    setBe(out, 32, spec.data.size(), 8);
    setBe(out, 56, hunkBytes, 4);
    setBe(out, 60, spec.unitBytes, 4);
    if (spec.parent) {
        out[104] = 0x5A;
    }

    // Hunks, each written once; a later equal hunk refers back to the first.
    struct Row {
        // Type 0 is packed with the image's codec, 4 is stored as it is and 5 refers to an earlier
        // hunk. For type 5 the offset is that hunk's number, not a place in the image.
        std::uint8_t type;
        std::uint32_t length;
        std::uint64_t offset;
        std::uint16_t crc;
    };
    std::vector<Row> rows;
    // Keyed by the hunk's full contents, so two hunks match only when every byte is equal.
    std::map<std::vector<std::uint8_t>, std::uint64_t> seen;
    const std::uint64_t firstOffset = out.size();
    for (std::uint64_t h = 0; h < hunkCount; ++h) {
        const std::uint8_t* hunk = padded.data() + h * hunkBytes;
        std::vector<std::uint8_t> key(hunk, hunk + hunkBytes);
        const auto earlier = seen.find(key);
        if (earlier != seen.end()) {
            rows.push_back({5, 0, earlier->second, 0});
            // Keeps hunkOffsets in step with the hunk numbers.
            result.hunkOffsets.push_back(0);
            continue;
        }
        seen.emplace(std::move(key), h);
        const std::uint16_t crc = crcCcitt(hunk, hunkBytes);
        const std::vector<std::uint8_t> packed =
            spec.codec == "zstd" ? zstdPack(hunk, hunkBytes) : cdzsPack(hunk, hunkBytes);
        result.hunkOffsets.push_back(out.size());
        // A packed hunk that saves nothing is stored instead, so a type 0 row is always shorter
        // than a hunk.
        if (spec.storeAll || packed.size() >= hunkBytes) {
            rows.push_back({4, hunkBytes, out.size(), crc});
            out.insert(out.end(), hunk, hunk + hunkBytes);
        } else {
            rows.push_back({0, static_cast<std::uint32_t>(packed.size()), out.size(), crc});
            out.insert(out.end(), packed.begin(), packed.end());
        }
    }

    // Metadata entries, chained in order.
    result.metadataOffset = spec.metadata.empty() ? 0 : out.size();
    setBe(out, 48, result.metadataOffset, 8);
    for (std::size_t i = 0; i < spec.metadata.size(); ++i) {
        const auto& [entryTag, text] = spec.metadata[i];
        const std::size_t at = out.size();
        // An entry is a 16-byte header (tag, one flag byte, 3-byte length, 8-byte offset of the
        // next entry) and then the text. The tag must be four characters long, or the patch at at
        // + 8 would miss the next offset, which stays 0 in the last entry.
        out.insert(out.end(), entryTag.begin(), entryTag.end());
        out.push_back(0x01);
        putBe(out, text.size() + 1, 3);
        putBe(out, 0, 8);
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        if (i + 1 < spec.metadata.size()) {
            setBe(out, at + 8, out.size(), 8);
        }
    }

    // The map: every hunk type as a 4-bit code (all sixteen codes 4 bits
    // long, so each type's code is its own number), then lengths, checks and
    // references; the check covers the rows as 12 bytes each.
    std::uint32_t longest = 0;
    std::uint64_t lastHunkRef = 0;
    for (const Row& row : rows) {
        // Only packed rows write their length into the map, so only they decide its width.
        longest = std::max(longest, row.type == 0 ? row.length : 0u);
        lastHunkRef = std::max(lastHunkRef, row.type == 5 ? row.offset : 0);
    }
    const unsigned lengthBits = bitsFor(longest);
    const unsigned selfBits = bitsFor(lastHunkRef);
    BitWriter bits;
    for (int symbol = 0; symbol < 16; ++symbol) {
        bits.put(4, 4);
    }
    for (const Row& row : rows) {
        bits.put(row.type, 4);
    }
    std::vector<std::uint8_t> checked;
    for (const Row& row : rows) {
        // No byte offset goes into the bit stream: a reader finds each hunk by adding up lengths
        // from firstOffset. Hunks must therefore lie back to back in row order.
        if (row.type == 0) {
            bits.put(row.length, lengthBits);
            bits.put(row.crc, 16);
        } else if (row.type == 4) {
            bits.put(row.crc, 16);
        } else {
            bits.put(row.offset, selfBits);
        }
        checked.push_back(row.type);
        putBe(checked, row.length, 3);
        putBe(checked, row.offset, 6);
        putBe(checked, row.crc, 2);
    }
    result.mapOffset = out.size();
    setBe(out, 40, result.mapOffset, 8);
    putBe(out, bits.bytes().size(), 4);
    putBe(out, firstOffset, 6);
    // The CRC covers the rows as they read once unpacked, not the bit stream that follows.
    putBe(out, crcCcitt(checked.data(), checked.size()), 2);
    out.push_back(static_cast<std::uint8_t>(lengthBits));
    out.push_back(static_cast<std::uint8_t>(selfBits));
    out.push_back(0);
    out.push_back(0);
    out.insert(out.end(), bits.bytes().begin(), bits.bytes().end());
    return result;
}

std::vector<std::uint8_t> cookedFrames(const std::vector<std::uint8_t>& iso) {
    // Rounded up: a 5000-byte image gives 3 frames, the last with 904 bytes of data.
    const std::size_t sectors = (iso.size() + 2047) / 2048;
    std::vector<std::uint8_t> frames(sectors * kFrame, 0);
    for (std::size_t s = 0; s < sectors; ++s) {
        const std::size_t n = std::min<std::size_t>(2048, iso.size() - s * 2048);
        std::memcpy(frames.data() + s * kFrame, iso.data() + s * 2048, n);
    }
    return frames;
}

std::string cdTrackMetadata(const std::string& type, std::uint32_t frames, std::uint32_t pregap,
                            const std::string& pregapType) {
    return "TRACK:1 TYPE:" + type + " SUBTYPE:NONE FRAMES:" + std::to_string(frames) +
           " PREGAP:" + std::to_string(pregap) + " PGTYPE:" + pregapType + " PGSUB:NONE POSTGAP:0";
}

} // namespace varnel::test
