/*
 * Builds test upload data in layers: small packers turn fields into 64-bit register values, gifTag
 * heads data as GIF packets, and dmaChain or VifWriter wraps the packets for delivery.
 * imageTransfer joins register writes to the IMAGE data made from packPixels, and paletteTransfer
 * reorders its entries before passing them there. The free functions share no state and return new
 * buffers, except append and padTo16, which grow the caller's. VifWriter gathers one stream
 * through chained calls, and packPicture stands apart as a greedy LZ encoder.
 */
#include "support/gs_emit.hpp"

#include <algorithm>
#include <cstring>

namespace varnel::test::gs {

void append(Bytes& out, std::span<const std::uint8_t> more) { out.insert(out.end(), more.begin(), more.end()); }
// Measures the whole buffer, not the last piece appended. It aligns a packet's data because the
// GIF tag in front is exactly 16 bytes.
void padTo16(Bytes& out) {
    while (out.size() % 16 != 0) out.push_back(0);
}

Bytes dmaTag(std::uint32_t qwc, std::uint32_t id, std::uint32_t address, std::uint32_t vif0, std::uint32_t vif1) {
    Bytes out;
    put32(out, (qwc & 0xFFFF) | id << 28);
    put32(out, address);
    put32(out, vif0);
    put32(out, vif1);
    return out;
}

// The count goes in twice, in the tag and in the VIF code, and both must agree on the data that
// follows. For qwc 2 and command 0x51 the words are 0x10000002, 0, 0, 0x51000002.
Bytes dmaCnt(std::uint32_t qwc, std::uint8_t command) {
    return dmaTag(qwc, 1, 0, 0, static_cast<std::uint32_t>(command) << 24 | (qwc & 0xFFFF));
}

Bytes dmaRet() { return dmaTag(0, 6); }

// The length must be a multiple of 16, since the position moves by whole quadwords and the loop
// ends only at the end of the data. Empty data gives the closing tag alone.
Bytes dmaChain(std::span<const std::uint8_t> gifData, std::uint8_t command) {
    Bytes out;
    std::size_t at = 0;
    while (at < gifData.size()) {
        // The tag's count has 16 bits, so 65536 quadwords become one block of 65535 and one of 1.
        const std::size_t qwc = std::min<std::size_t>((gifData.size() - at) / 16, 0xFFFF);
        append(out, dmaCnt(static_cast<std::uint32_t>(qwc), command));
        append(out, gifData.subspan(at, qwc * 16));
        at += qwc * 16;
    }
    append(out, dmaRet());
    return out;
}

// Both counts are masked to their fields: nloop to 15 bits, the descriptor count to 4, where 16
// descriptors become 0, the format's way of writing 16.
Bytes gifTag(std::uint32_t nloop, Flg flg, std::span<const std::uint8_t> descriptors, bool eop, bool pre,
             std::uint32_t prim) {
    std::uint64_t low = (nloop & 0x7FFF) | static_cast<std::uint64_t>(eop) << 15 |
                        static_cast<std::uint64_t>(pre) << 46 | static_cast<std::uint64_t>(prim & 0x7FF) << 47 |
                        static_cast<std::uint64_t>(flg) << 58 |
                        static_cast<std::uint64_t>(descriptors.size() & 15) << 60;
    std::uint64_t regs = 0;
    // Descriptor i takes nibble i, so {0x2, 0x1, 0x5} gives 0x512.
    for (std::size_t i = 0; i < descriptors.size() && i < 16; ++i)
        regs |= static_cast<std::uint64_t>(descriptors[i] & 15) << (4 * i);
    Bytes out;
    put64(out, low);
    put64(out, regs);
    return out;
}

Bytes packedWrites(std::span<const RegisterWrite> writes, bool eop, bool pre, std::uint32_t prim) {
    const std::uint8_t ad[] = {0xE};
    Bytes out = gifTag(static_cast<std::uint32_t>(writes.size()), Flg::packed, ad, eop, pre, prim);
    // Each write fills one quadword, the value in the low half and the register number in the high
    // half. Swapping the two would send the data as an address.
    for (const RegisterWrite& w : writes) {
        put64(out, w.value);
        put64(out, w.reg);
    }
    return out;
}

// nloop is not checked against the values: the caller passes nloop times the descriptor count.
// Three values take 24 bytes and are padded to 32.
Bytes reglist(std::uint32_t nloop, std::span<const std::uint8_t> descriptors, std::span<const std::uint64_t> values) {
    Bytes out = gifTag(nloop, Flg::reglist, descriptors);
    for (std::uint64_t v : values) put64(out, v);
    padTo16(out);
    return out;
}

Bytes imageTag(std::span<const std::uint8_t> bytes) {
    // NLOOP holds at most 32767 quadwords: longer data takes several tags.
    constexpr std::size_t kMost = 32767 * 16;
    Bytes out;
    std::size_t at = 0;
    // The test comes last so that empty data still yields one tag, with NLOOP 0.
    do {
        // The limit is itself a multiple of 16, so padding can only fall after the last piece.
        const std::size_t take = std::min(kMost, bytes.size() - at);
        append(out, gifTag(static_cast<std::uint32_t>((take + 15) / 16), Flg::image, {}));
        append(out, bytes.subspan(at, take));
        padTo16(out);
        at += take;
    } while (at < bytes.size());
    return out;
}

// Fills only the destination half; the source fields stay 0. Fields are widened before shifting,
// because shifting a 32-bit value by 32 or more is undefined.
std::uint64_t bitbltbuf(std::uint32_t dbp, std::uint32_t dbw, std::uint32_t dpsm) {
    return static_cast<std::uint64_t>(dbp & 0x3FFF) << 32 | static_cast<std::uint64_t>(dbw & 63) << 48 |
           static_cast<std::uint64_t>(dpsm & 63) << 56;
}
std::uint64_t trxpos(std::uint32_t x, std::uint32_t y, std::uint32_t dir) {
    return static_cast<std::uint64_t>(x & 0x7FF) << 32 | static_cast<std::uint64_t>(y & 0x7FF) << 48 |
           static_cast<std::uint64_t>(dir & 3) << 59;
}
std::uint64_t trxreg(std::uint32_t w, std::uint32_t h) {
    return (w & 0xFFF) | static_cast<std::uint64_t>(h & 0xFFF) << 32;
}

Bytes packPixels(std::uint32_t psm, std::span<const std::uint32_t> values) {
    Bytes out;
    switch (psm) {
        case kPSMCT32:
            for (std::uint32_t v : values) put32(out, v);
            break;
        case kPSMCT24:
            for (std::uint32_t v : values) putLe(out, v, 3);
            break;
        case kPSMT8:
        case kPSMT8H:
            for (std::uint32_t v : values) out.push_back(static_cast<std::uint8_t>(v));
            break;
        // Every mode not named above is packed as 4-bit. Values 0xA, 0xB, 0xC give the bytes 0xBA,
        // 0x0C: an odd last value leaves the high nibble 0.
        default:
            for (std::size_t k = 0; k < values.size(); k += 2) {
                std::uint8_t b = values[k] & 15;
                if (k + 1 < values.size()) b |= static_cast<std::uint8_t>((values[k + 1] & 15) << 4);
                out.push_back(b);
            }
            break;
    }
    return out;
}

Bytes imageTransfer(std::uint32_t dbp, std::uint32_t dbw, std::uint32_t psm, std::uint32_t x, std::uint32_t y,
                    std::uint32_t w, std::uint32_t h, std::span<const std::uint32_t> pixels) {
    // These writes go ahead of the pixels because they set where and in what shape the IMAGE data
    // is stored.
    const RegisterWrite writes[] = {
        {0x50, bitbltbuf(dbp, dbw, psm)}, {0x51, trxpos(x, y)}, {0x52, trxreg(w, h)}, {0x53, 0}};
    Bytes out = packedWrites(writes);
    append(out, imageTag(packPixels(psm, pixels)));
    return out;
}

// Entry 8 goes to 16, entry 16 to 8, and entry 24 stays. Applying it twice gives the entry back.
std::uint32_t csm1Place(std::uint32_t entry) {
    return (entry & ~0x18u) | ((entry >> 3) & 1u) << 4 | ((entry >> 4) & 1u) << 3;
}

// Takes at most 256 entries; places without an entry stay 0. In the small form entry 8 has place
// 16, which is row 1, column 0, so the same formula fits the 8-wide rectangle.
Bytes paletteTransfer(std::uint32_t cbp, std::span<const std::uint32_t> entries) {
    const bool small = entries.size() <= 16;
    const std::uint32_t w = small ? 8 : 16, h = small ? 2 : 16;
    std::vector<std::uint32_t> rect(static_cast<std::size_t>(w) * h, 0);
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
        const std::uint32_t place = csm1Place(e);
        rect[(place >> 4) * w + (place & 15)] = entries[e];
    }
    return imageTransfer(cbp, 1, kPSMCT32, 0, 0, w, h, rect);
}

std::uint64_t tex0(std::uint32_t tbp, std::uint32_t tbw, std::uint32_t psm, std::uint32_t tw, std::uint32_t th,
                   std::uint32_t cbp, std::uint32_t cpsm, std::uint32_t csm, std::uint32_t csa) {
    // Bits 34 to 36 and 61 to 63 have no parameter and stay 0.
    return static_cast<std::uint64_t>(tbp & 0x3FFF) | static_cast<std::uint64_t>(tbw & 63) << 14 |
           static_cast<std::uint64_t>(psm & 63) << 20 | static_cast<std::uint64_t>(tw & 15) << 26 |
           static_cast<std::uint64_t>(th & 15) << 30 | static_cast<std::uint64_t>(cbp & 0x3FFF) << 37 |
           static_cast<std::uint64_t>(cpsm & 15) << 51 | static_cast<std::uint64_t>(csm & 1) << 55 |
           static_cast<std::uint64_t>(csa & 31) << 56;
}

// Corners are scaled by 16 for four fraction bits, so x 640 is written as 10240. Coordinates must
// stay below 4096, or x would run into y's half. The corner writes come last because the sprite is
// drawn with the state set before them.
Bytes spriteFill(std::uint32_t fbp, std::uint32_t fbw, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                 std::uint32_t y1, std::uint32_t rgba, std::uint64_t scissor) {
    const RegisterWrite writes[] = {
        {0x4D, static_cast<std::uint64_t>(fbp) | static_cast<std::uint64_t>(fbw) << 16},
        {0x19, 0},
        {0x1A, 1},
        {0x41, scissor},
        {0x48, 0},
        {0x00, 6 | 1u << 9},
        {0x01, rgba},
        {0x05, (x0 * 16) | static_cast<std::uint64_t>(y0 * 16) << 16},
        {0x05, (x1 * 16) | static_cast<std::uint64_t>(y1 * 16) << 16},
    };
    return packedWrites(writes);
}

VifWriter& VifWriter::code(std::uint16_t imm, std::uint8_t num, std::uint8_t cmd) {
    put16(bytes_, imm);
    bytes_.push_back(num);
    bytes_.push_back(cmd);
    return *this;
}

// The count keeps 8 bits, so 256 is written as 0, which the VIF reads as 256. Padding goes by the
// stream's total length, so it relies on the stream being at a multiple of 4 beforehand.
VifWriter& VifWriter::unpack(std::uint8_t format, std::uint16_t address, std::uint32_t count,
                             std::span<const std::uint8_t> data, bool isUnsigned) {
    code(static_cast<std::uint16_t>((address & 0x3FF) | (isUnsigned ? 0x4000 : 0)), static_cast<std::uint8_t>(count),
         static_cast<std::uint8_t>(0x60 | (format & 15)));
    append(bytes_, data);
    while (bytes_.size() % 4 != 0) bytes_.push_back(0);
    return *this;
}

// The vector count is derived from the values, so components must match the format and divide
// their number evenly.
VifWriter& VifWriter::unpack16(std::uint8_t format, std::uint16_t address, std::span<const std::int16_t> values,
                               std::uint32_t components) {
    Bytes data;
    for (std::int16_t v : values) put16(data, static_cast<std::uint16_t>(v));
    return unpack(format, address, static_cast<std::uint32_t>(values.size() / components), data);
}

// Sets the unsigned flag, unlike the 16-bit and 32-bit forms, so a byte of 200 arrives as 200 and
// not as -56.
VifWriter& VifWriter::unpack8(std::uint8_t format, std::uint16_t address, std::span<const std::uint8_t> values,
                              std::uint32_t components) {
    return unpack(format, address, static_cast<std::uint32_t>(values.size() / components), values, true);
}

VifWriter& VifWriter::unpack32(std::uint8_t format, std::uint16_t address, std::span<const std::uint32_t> values,
                               std::uint32_t components) {
    Bytes data;
    for (std::uint32_t v : values) put32(data, v);
    return unpack(format, address, static_cast<std::uint32_t>(values.size() / components), data);
}

VifWriter& VifWriter::direct(std::span<const std::uint8_t> packet) {
    code(static_cast<std::uint16_t>(packet.size() / 16), 0, 0x50);
    append(bytes_, packet);
    return *this;
}

// Adds no code and no padding; keeping the stream aligned is up to the caller.
VifWriter& VifWriter::raw(std::span<const std::uint8_t> bytes) {
    append(bytes_, bytes);
    return *this;
}

// Each loop covers three quadwords, one per descriptor, so nloop 4 announces 192 bytes, which the
// caller appends.
Bytes stripTag(std::uint32_t nloop, std::uint32_t prim, bool eop, bool pre) {
    const std::uint8_t regs[] = {0x2, 0x1, 0x5};
    return gifTag(nloop, Flg::packed, regs, eop, pre, prim);
}

// A match word holds the length above d distance bits. With d 12, distances reach 4096 and lengths
// 16; length 5 at distance 3 is 0x5003.
Bytes packPicture(std::span<const std::uint8_t> data, std::uint32_t d) {
    const std::size_t maxDistance = std::size_t{1} << d;
    const std::size_t maxLength = std::size_t{1} << (16 - d);
    Bytes out{static_cast<std::uint8_t>(d)};
    std::size_t flagAt = 0;
    std::uint32_t flags = 0, items = 0;
    // Reserves the flag byte before its items are known. Its place is kept as an index because
    // growing the buffer may move it.
    auto startGroup = [&] {
        flagAt = out.size();
        out.push_back(0);
        flags = 0;
        items = 0;
    };
    // The bit above the last item marks the group's end: two literals and a match give binary
    // 1011.
    auto closeGroup = [&] { out[flagAt] = static_cast<std::uint8_t>(flags | 1u << items); };
    startGroup();
    std::size_t at = 0;
    while (at < data.size()) {
        // Closing waits until another item is due, so a full last group is not followed by an
        // empty one.
        if (items == 7) {
            closeGroup();
            startGroup();
        }
        std::size_t bestLength = 0, bestDistance = 0;
        const std::size_t window = std::min(at, maxDistance);
        for (std::size_t distance = 1; distance <= window; ++distance) {
            std::size_t length = 0;
            // A match may run on into the bytes it is producing: six equal bytes become one
            // literal and a match of length 5 at distance 1.
            while (length < maxLength && at + length < data.size() && data[at + length] == data[at + length - distance])
                ++length;
            // On equal lengths the nearest distance wins.
            if (length > bestLength) {
                bestLength = length;
                bestDistance = distance;
            }
        }
        // A match costs two bytes, so shorter ones save nothing.
        if (bestLength >= 3) {
            // The largest length and distance do not fit their fields and are written as 0.
            const std::uint32_t word = static_cast<std::uint32_t>(bestLength == maxLength ? 0 : bestLength) << d |
                                       static_cast<std::uint32_t>(bestDistance == maxDistance ? 0 : bestDistance);
            putBe16(out, static_cast<std::uint16_t>(word));
            at += bestLength;
        } else {
            flags |= 1u << items;
            out.push_back(data[at++]);
        }
        ++items;
    }
    closeGroup();
    // Cannot be taken for a group, whose flag byte has at least its end bit set.
    out.push_back(0);
    return out;
}

} // namespace varnel::test::gs
