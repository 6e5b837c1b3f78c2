#pragma once
// Emitters that write graphics upload data the way the game would: DMA tags,
// GIF packets, image transfers in every pixel format with palettes, VIF
// command streams, and the packed-picture encoder.

#include "support/byte_writer.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace varnel::test::gs {

using Bytes = std::vector<std::uint8_t>;

// Pixel storage mode numbers.
inline constexpr std::uint32_t kPSMCT32 = 0, kPSMCT24 = 1, kPSMT8 = 19, kPSMT4 = 20, kPSMT8H = 27, kPSMT4HL = 36,
                               kPSMT4HH = 44;
// The six modes the graphics memory holds.
inline constexpr std::uint32_t kAllFormats[6] = {kPSMCT32, kPSMT8, kPSMT4, kPSMT8H, kPSMT4HL, kPSMT4HH};

using test::put32; // support/byte_writer.hpp
using test::put64;
void append(Bytes& out, std::span<const std::uint8_t> more);
// Zero bytes up to a multiple of 16.
void padTo16(Bytes& out);

// ---- DMA tags ----------------------------------------------------------------

// A tag: first word (QWC | ID << 28 | flags), address word, two VIF codes.
Bytes dmaTag(std::uint32_t qwc, std::uint32_t id, std::uint32_t address = 0, std::uint32_t vif0 = 0,
             std::uint32_t vif1 = 0);
// A "cnt" tag with a direct-path VIF code of its own quadword count.
Bytes dmaCnt(std::uint32_t qwc, std::uint8_t command = 0x51);
Bytes dmaRet();
// GIF data (a multiple of 16 bytes) wrapped as "cnt" blocks and a closing "ret".
Bytes dmaChain(std::span<const std::uint8_t> gifData, std::uint8_t command = 0x51);

// ---- GIF packets -----------------------------------------------------------------

enum class Flg : std::uint32_t { packed = 0, reglist = 1, image = 2, disabled = 3 };

// A GIF tag; descriptors are listed from register 0 of REGS.
Bytes gifTag(std::uint32_t nloop, Flg flg, std::span<const std::uint8_t> descriptors, bool eop = false,
             bool pre = false, std::uint32_t prim = 0);

struct RegisterWrite {
    std::uint32_t reg;
    std::uint64_t value;
};

// One PACKED tag of address-and-data writes, one per loop.
Bytes packedWrites(std::span<const RegisterWrite> writes, bool eop = false, bool pre = false, std::uint32_t prim = 0);
// One REGLIST tag: NLOOP loops over the descriptors, values in order, padded to 16.
Bytes reglist(std::uint32_t nloop, std::span<const std::uint8_t> descriptors, std::span<const std::uint64_t> values);
// IMAGE tags carrying the bytes padded to a multiple of 16 (one tag up to 32767 quadwords).
Bytes imageTag(std::span<const std::uint8_t> bytes);

// ---- image transfers ----------------------------------------------------------

// The transfer's registers as values.
std::uint64_t bitbltbuf(std::uint32_t dbp, std::uint32_t dbw, std::uint32_t dpsm);
std::uint64_t trxpos(std::uint32_t x, std::uint32_t y, std::uint32_t dir = 0);
std::uint64_t trxreg(std::uint32_t w, std::uint32_t h);

// Pixel values packed as the transfer sends them: 32-bit words, bytes, or
// nibbles low half first (the 4-bit formats); 24-bit takes R, G, B.
Bytes packPixels(std::uint32_t psm, std::span<const std::uint32_t> values);
// The four register writes and the IMAGE data of one host-to-local transfer.
Bytes imageTransfer(std::uint32_t dbp, std::uint32_t dbw, std::uint32_t psm, std::uint32_t x, std::uint32_t y,
                    std::uint32_t w, std::uint32_t h, std::span<const std::uint32_t> pixels);
// A palette as a 32-bit transfer at the corner of its block in the first
// palette layout: 16 x 16 for 256 entries, 8 x 2 for 16.
Bytes paletteTransfer(std::uint32_t cbp, std::span<const std::uint32_t> entries);
// The palette entry's place in the 16 x 16 block (bits 3 and 4 swapped).
std::uint32_t csm1Place(std::uint32_t entry);

// A TEX0 value.
std::uint64_t tex0(std::uint32_t tbp, std::uint32_t tbw, std::uint32_t psm, std::uint32_t tw, std::uint32_t th,
                   std::uint32_t cbp = 0, std::uint32_t cpsm = 0, std::uint32_t csm = 0, std::uint32_t csa = 0);

// The registers of an untextured context-2 sprite filling (x0, y0)-(x1, y1)
// (pixels, end exclusive) of a frame at fbp (in 2048-word pages) with the colour.
Bytes spriteFill(std::uint32_t fbp, std::uint32_t fbw, std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                 std::uint32_t y1, std::uint32_t rgba, std::uint64_t scissor);

// ---- VIF streams ----------------------------------------------------------------

class VifWriter {
public:
    VifWriter& code(std::uint16_t imm, std::uint8_t num, std::uint8_t cmd);
    VifWriter& nop() { return code(0, 0, 0x00); }
    VifWriter& mscal(std::uint16_t address) { return code(address, 0, 0x14); }
    // UNPACK of count vectors at the VU address; the data is padded to 4 bytes.
    VifWriter& unpack(std::uint8_t format, std::uint16_t address, std::uint32_t count,
                      std::span<const std::uint8_t> data, bool isUnsigned = false);
    // V3-16, V2-16, V3-8, S-16, S-8, V4-8 and V3-32/V4-32 unpacks from values.
    VifWriter& unpack16(std::uint8_t format, std::uint16_t address, std::span<const std::int16_t> values,
                        std::uint32_t components);
    VifWriter& unpack8(std::uint8_t format, std::uint16_t address, std::span<const std::uint8_t> values,
                       std::uint32_t components);
    VifWriter& unpack32(std::uint8_t format, std::uint16_t address, std::span<const std::uint32_t> values,
                        std::uint32_t components);
    // DIRECT with a GIF packet (a multiple of 16 bytes).
    VifWriter& direct(std::span<const std::uint8_t> packet);
    VifWriter& raw(std::span<const std::uint8_t> bytes);
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// A GIF tag for strips, as the game's strip programs read them (PRE set).
Bytes stripTag(std::uint32_t nloop, std::uint32_t prim, bool eop, bool pre = true);

// ---- packed pictures ------------------------------------------------------------

// The picture LZ: header byte d, sentinel flag bytes of up to seven items,
// big-endian match words, a closing 0 flag byte.
Bytes packPicture(std::span<const std::uint8_t> data, std::uint32_t d = 12);

} // namespace varnel::test::gs
