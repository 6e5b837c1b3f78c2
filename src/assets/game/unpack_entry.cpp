// The archive's LZ packing: a 10-byte header, then groups of flag bytes,
// literal bytes and two-byte references.
#include "assets/game/unpack_entry.hpp"

#include "assets/game/archive.hpp"
#include "core/bytes.hpp"

#include <cstring>

namespace varnel::assets {

using core::Outcome;
using std::to_string;

// Checks the whole header against the table's size and the stored length before allocating, then
// decodes into a buffer of exactly unpackedSize bytes. Here p counts packed bytes read and o bytes
// written. Each read or copy is checked first, so neither passes its limit and the subtractions
// from packedSize and unpackedSize cannot wrap. An entry of 0 unpacked bytes succeeds only with a
// packed size of 0.
Outcome<std::vector<std::uint8_t>> unpackEntry(std::span<const std::uint8_t> stored, std::uint32_t unpackedSize) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    const std::string prefix = "compressed entry: ";
    if (stored.size() < 10) {
        return Result::failure(prefix + to_string(stored.size()) + " bytes cannot hold the 10-byte header");
    }
    core::ByteCursor header(stored);
    const unsigned distanceBits = header.u8();
    const unsigned flagBytes = header.u8();
    const std::uint32_t headerUnpacked = header.u32();
    const std::uint32_t packedSize = header.u32();
    if (distanceBits < 1 || distanceBits > 15) {
        return Result::failure(prefix + to_string(distanceBits) + " distance bits, the format means 1 to 15");
    }
    if (flagBytes < 1 || flagBytes > 8) {
        return Result::failure(prefix + to_string(flagBytes) + " flag bytes per group, the format means 1 to 8");
    }
    if (headerUnpacked != unpackedSize) {
        return Result::failure(prefix + "the header says " + to_string(headerUnpacked) + " unpacked bytes, the table " +
                               to_string(unpackedSize));
    }
    // The sum is made in 64 bits, because a packed size near the 32-bit limit would wrap and could
    // match a short input.
    if (stored.size() != std::uint64_t{packedSize} + 10) {
        return Result::failure(prefix + to_string(stored.size()) + " bytes stored, but the header's packed size is " +
                               to_string(packedSize) + " after the 10-byte header");
    }
    // No packed byte can yield more than the longest reference, 2^(16 - distanceBits) bytes. With
    // 11 distance bits, 100 packed bytes may claim at most 3200, so an impossible size is refused
    // before memory is taken for it.
    if (unpackedSize > (std::uint64_t{packedSize} << (16 - distanceBits))) {
        return Result::failure(prefix + to_string(packedSize) + " packed bytes cannot unpack to " +
                               to_string(unpackedSize));
    }
    if (unpackedSize > kMaxUnpackedEntryBytes) {
        return Result::failure(prefix + to_string(unpackedSize) + " unpacked bytes are more than the " +
                               to_string(kMaxUnpackedEntryBytes) + " an entry may hold");
    }

    const std::uint8_t* body = stored.data() + 10;
    const std::uint32_t distanceMask = (1u << distanceBits) - 1;
    std::vector<std::uint8_t> out(unpackedSize);
    std::uint64_t p = 0;
    std::uint64_t o = 0;
    while (o < unpackedSize) {
        if (packedSize - p < flagBytes) {
            return Result::failure(prefix + "the stream ends inside a group's flags at output byte " + to_string(o));
        }
        std::uint64_t flags = core::loadLeN(body + p, flagBytes);
        p += flagBytes;
        // Flags are used from the lowest bit up, 1 for a literal and 0 for a reference. The last
        // group may carry more flags than there are items; the rest are ignored once the output is
        // full.
        for (unsigned item = 0; item < 8 * flagBytes && o < unpackedSize; ++item, flags >>= 1) {
            if (flags & 1) {
                if (packedSize - p < 1) {
                    return Result::failure(prefix + "the stream ends where a literal byte belongs, at output byte " +
                                           to_string(o));
                }
                out[o++] = body[p++];
                continue;
            }
            if (packedSize - p < 2) {
                return Result::failure(prefix + "the stream ends inside a reference, at output byte " + to_string(o));
            }
            const std::uint32_t word = core::loadBe16(body + p);
            const std::uint32_t distanceField = word & distanceMask;
            const std::uint32_t lengthField = word >> distanceBits;
            // A zero field stands for the value one past the field's largest. With 11 distance
            // bits, word 0x2803 means distance 3 and length 5, while word 0 means distance 2048
            // and length 32.
            const std::uint64_t distance = distanceField ? distanceField : (1u << distanceBits);
            const std::uint64_t length = lengthField ? lengthField : (1u << (16 - distanceBits));
            // A reference may reach only bytes already written; a larger distance would point
            // before the start of the output.
            if (distance > o) {
                return Result::failure(prefix + "a reference at output byte " + to_string(o) + " reaches " +
                                       to_string(distance) + " bytes back");
            }
            if (length > unpackedSize - o) {
                return Result::failure(prefix + "a reference at output byte " + to_string(o) + " of length " +
                                       to_string(length) + " passes the end of the output");
            }
            std::uint8_t* to = out.data() + o;
            const std::uint8_t* from = to - distance;
            // A distance shorter than the length makes the two ranges overlap, which memcpy does
            // not permit. The forward loop rereads bytes it has just written, so distance 3 and
            // length 5 after "abc" appends "abcab".
            if (distance >= length) {
                std::memcpy(to, from, length);
            } else {
                for (std::uint64_t k = 0; k < length; ++k) to[k] = from[k];
            }
            p += 2;
            o += length;
        }
    }
    if (p != packedSize) {
        return Result::failure(prefix + "the output is complete but " + to_string(packedSize - p) + " of " +
                               to_string(packedSize) + " packed bytes are unused");
    }
    return out;
}

} // namespace varnel::assets
