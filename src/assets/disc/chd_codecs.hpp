#pragma once
// The hunk codecs of CHD images, the hunk check (CRC-16) and the rebuilding
// of a raw CD sector's sync and error-correction bytes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace varnel::assets::chd {

constexpr std::uint32_t fourCc(char a, char b, char c, char d) {
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

inline constexpr std::uint32_t kCodecZlib = fourCc('z', 'l', 'i', 'b');
inline constexpr std::uint32_t kCodecLzma = fourCc('l', 'z', 'm', 'a');
inline constexpr std::uint32_t kCodecHuff = fourCc('h', 'u', 'f', 'f');
inline constexpr std::uint32_t kCodecFlac = fourCc('f', 'l', 'a', 'c');
inline constexpr std::uint32_t kCodecZstd = fourCc('z', 's', 't', 'd');
inline constexpr std::uint32_t kCodecCdZlib = fourCc('c', 'd', 'z', 'l');
inline constexpr std::uint32_t kCodecCdLzma = fourCc('c', 'd', 'l', 'z');
inline constexpr std::uint32_t kCodecCdFlac = fourCc('c', 'd', 'f', 'l');
inline constexpr std::uint32_t kCodecCdZstd = fourCc('c', 'd', 'z', 's');

// Bytes of a CD frame in a CHD: a raw 2352-byte sector and 96 subcode bytes.
inline constexpr std::uint32_t kCdSectorBytes = 2352;
inline constexpr std::uint32_t kCdSubcodeBytes = 96;
inline constexpr std::uint32_t kCdFrameBytes = kCdSectorBytes + kCdSubcodeBytes;

// The codec's four letters, or its number in hex when they are not letters.
std::string codecName(std::uint32_t tag);

// Decodes one compressed hunk into exactly out.size() bytes. Returns false
// when the input is damaged; out may then hold anything.
class HunkCodec {
public:
    virtual ~HunkCodec() = default;
    virtual bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) = 0;
};

// A decoder for hunks of hunkBytes bytes, or null when the codec is unknown.
std::unique_ptr<HunkCodec> makeHunkCodec(std::uint32_t tag, std::uint32_t hunkBytes);

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF, no reflection, no final xor).
std::uint16_t crc16(std::span<const std::uint8_t> bytes);

// Writes the 12 sync bytes and the P and Q parity (bytes 2076 to 2351) of a
// raw 2352-byte sector from its header and data, as a mode 1 sector has them.
void rebuildSectorEcc(std::span<std::uint8_t, kCdSectorBytes> sector);

} // namespace varnel::assets::chd
