/*
 * Splits a command stream into its parts and reads two kinds of them further. VifReader::next
 * steps through the stream and reports unpacks, program starts and GIF packets as offsets into it,
 * not as copies. unpackComponent reads single values of an unpack, and applyGifPacket walks the
 * tags of a GIF packet and hands its address-and-data writes to a RegisterConverter. Unpack bounds
 * are checked only in next, so unpackComponent must get the same stream and an unpack that next
 * returned.
 */
#include "assets/gs/vif_stream.hpp"

#include "assets/gs/bits.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <cstring>

namespace varnel::assets::gs {
namespace {

// Indexed by the low four bits of an unpack command; a zero marks a format that next refuses.
constexpr std::uint8_t kVectorBytes[16] = {4, 2, 1, 0, 8, 4, 2, 0, 12, 6, 3, 0, 16, 8, 4, 2};

} // namespace

std::uint32_t unpackVectorBytes(std::uint8_t format) { return kVectorBytes[format & 15]; }

bool VifReader::fail(const char* message, std::uint64_t commandOffset) {
    failure_ = core::formatText("%s at stream offset 0x%zX", message, static_cast<std::size_t>(commandOffset));
    return false;
}

// False means the end or a refusal, and only failure() tells them apart; after a refusal later
// calls return false too. A skipped command still returns true, with kind nothing. One to three
// trailing bytes count as the end.
bool VifReader::next(VifCommand& out) {
    out = VifCommand{};
    if (!failure_.empty()) return false;
    const std::uint64_t size = stream_.size();
    if (offset_ + 4 > size) return false;
    const std::uint8_t* p = stream_.data() + offset_;
    const std::uint32_t imm = core::loadLe16(p);
    const std::uint32_t num = p[2];
    const std::uint32_t cmd = p[3] & 0x7F;
    const std::uint64_t c = offset_;
    offset_ += 4;
    if ((cmd & 0x60) == 0x60) {
        const std::uint8_t format = static_cast<std::uint8_t>(cmd & 0x0F);
        const std::uint64_t bytes = kVectorBytes[format];
        const std::uint32_t count = num == 0 ? 256 : num;
        if (bytes == 0) return fail("unpack of an unused format", c);
        if (cmd & 0x10) return fail("masked unpack", c);
        if (c + 4 + bytes * count > size) return fail("unpack data runs past the stream", c);
        out.kind = VifCommandKind::unpack;
        out.unpack = VifUnpack{format, static_cast<std::uint16_t>(imm & 0x3FF), static_cast<std::uint16_t>(count),
                               ((imm >> 14) & 1) != 0, c + 4};
        // The data is rounded up to whole 4-byte words: 5 vectors of 3 bytes take 15 and move the
        // offset by 16. The check above uses the unrounded size, so offset_ can pass the stream's
        // end by up to 3, which the next call takes as the end.
        offset_ += (bytes * count + 3) / 4 * 4;
        return true;
    }
    switch (cmd) {
        case 0x00:
        case 0x11:
            return true;
        case 0x01:
            if ((imm & 0xFF) != (imm >> 8)) return fail("write cycle with a stride", c);
            return true;
        case 0x05:
            if ((imm & 3) != 0) return fail("unpack mode other than plain", c);
            return true;
        case 0x14:
        case 0x15:
        case 0x17:
            out.kind = VifCommandKind::programStart;
            out.programAddress = static_cast<std::uint16_t>(imm);
            out.continued = cmd == 0x17;
            return true;
        case 0x20:
            if (c + 8 > size) return fail("mask word runs past the stream", c);
            offset_ = c + 8;
            return true;
        case 0x30:
        case 0x31:
            if (c + 20 > size) return fail("row or column data runs past the stream", c);
            offset_ = c + 20;
            return true;
        case 0x4A: {
            const std::uint64_t count = num == 0 ? 256 : num;
            if (c + 4 + 8 * count > size) return fail("program upload runs past the stream", c);
            offset_ = c + 4 + 8 * count;
            return true;
        }
        case 0x50:
        case 0x51: {
            // Counted in units of 16 bytes, with 0 for 65536, so a zero field means a packet of 1
            // MiB.
            const std::uint64_t q = imm == 0 ? 65536 : imm;
            if (c + 4 + 16 * q > size) return fail("direct packet runs past the stream", c);
            out.kind = VifCommandKind::gifPacket;
            out.packetOffset = c + 4;
            out.packetSize = 16 * q;
            offset_ = c + 4 + 16 * q;
            return true;
        }
        default: {
            const std::string message = core::formatText("unknown command 0x%02X", cmd);
            return fail(message.c_str(), c);
        }
    }
}

// No bounds are checked here: vector must be below unpack.count. With format 9, six bytes to a
// vector, component 1 of vector 2 lies 2 * 6 + 1 * 2 = 14 bytes past dataOffset. A byte 0xFF gives
// 255 when unsigned and -1 otherwise; 32-bit values ignore the flag.
std::int32_t unpackComponent(std::span<const std::uint8_t> stream, const VifUnpack& unpack, std::uint32_t vector,
                             std::uint32_t component) {
    const std::uint32_t vl = unpack.format & 3;
    const std::uint32_t width = vl == 0 ? 4 : vl == 1 ? 2 : 1;
    const std::uint8_t* p = stream.data() + unpack.dataOffset +
                            static_cast<std::uint64_t>(vector) * kVectorBytes[unpack.format & 15] +
                            static_cast<std::uint64_t>(component) * width;
    if (width == 4) return core::loadLeI32(p);
    if (width == 2) {
        const std::uint16_t v = core::loadLe16(p);
        return unpack.isUnsigned ? static_cast<std::int32_t>(v)
                                 : static_cast<std::int32_t>(static_cast<std::int16_t>(v));
    }
    return unpack.isUnsigned ? static_cast<std::int32_t>(p[0])
                             : static_cast<std::int32_t>(static_cast<std::int8_t>(p[0]));
}

GifTagPre gifTagPre(std::uint64_t tagLow) {
    return GifTagPre{((tagLow >> 46) & 1) != 0, static_cast<std::uint32_t>((tagLow >> 47) & 0x7FF)};
}

// A packet shorter than one tag succeeds with no writes. Writes made before a failure are not
// taken back.
core::Outcome<core::Done> applyGifPacket(std::span<const std::uint8_t> packet, RegisterConverter& converter) {
    const std::size_t n = packet.size();
    if (n < 16) return core::Done{};
    std::size_t position = 0;
    for (;;) {
        const std::uint64_t low = core::loadLe64(packet.data() + position);
        const std::uint64_t regs = core::loadLe64(packet.data() + position + 8);
        const std::uint64_t nloop = low & 0x7FFF;
        const std::uint32_t flg = static_cast<std::uint32_t>((low >> 58) & 3);
        std::uint64_t nreg = (low >> 60) & 15;
        if (nreg == 0) nreg = 16;
        // Data length in units of 16 bytes. Register lists put two 8-byte values in one unit,
        // rounded up: 3 registers by 3 loops make 9 values in 5 units.
        std::uint64_t d;
        if (flg == 0)
            d = nloop * nreg;
        else if (flg == 1)
            d = (nreg * nloop + 1) / 2;
        else
            d = nloop;
        const std::uint64_t end = position + 16 + 16 * d;
        if (end > n)
            return core::Outcome<core::Done>::failure(
                core::formatText("packet data of %zu bytes at offset 0x%zX runs past the packet",
                                 static_cast<std::size_t>(16 * d), position + 16));
        if (flg == 0) {
            bool addressData = false;
            for (std::uint64_t i = 0; i < nreg; ++i) addressData |= ((regs >> (4 * i)) & 15) == 0xE;
            if (addressData) {
                const std::uint8_t* q = packet.data() + position + 16;
                for (std::uint64_t loop = 0; loop < nloop; ++loop) {
                    for (std::uint64_t i = 0; i < nreg; ++i, q += 16) {
                        // Descriptors are four bits each, lowest first. A 0xE item has its value
                        // in the low eight bytes and the register number in byte 8; the others are
                        // stepped over.
                        if (((regs >> (4 * i)) & 15) != 0xE) continue;
                        auto wrote = converter.write(q[8], core::loadLe64(q));
                        if (!wrote.ok) return wrote;
                    }
                }
            }
        }
        if ((low >> 15) & 1) return core::Done{};
        // end is at most n here, so the subtraction cannot wrap. Fewer than 16 bytes cannot hold
        // another tag.
        if (n - end < 16) return core::Done{};
        position = static_cast<std::size_t>(end);
    }
}

} // namespace varnel::assets::gs
