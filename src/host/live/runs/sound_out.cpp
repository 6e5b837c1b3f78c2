/*
 * Builds the whole WAV file in one buffer sized up front: the helpers write the header fields at
 * fixed offsets, and the samples follow from byte 44. Storing byte by byte keeps the header
 * little-endian on any host.
 */
#include "host/live/runs/sound_out.hpp"

#include <bit>
#include <cstring>

namespace varnel::host::live {
namespace {

// Little-endian stores into bytes already sized (no growing insert, which
// GCC 12's -O2 flow analysis takes for an overflow).
void set16(std::uint8_t* at, std::uint32_t v) {
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(std::uint8_t* at, std::uint32_t v) {
    set16(at, v & 0xFFFF);
    set16(at + 2, v >> 16);
}
void setTag(std::uint8_t* at, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(tag[i]);
}

} // namespace

std::vector<std::uint8_t> writeWav(std::span<const std::int16_t> samples, std::uint16_t channels, std::uint32_t rate) {
    const std::uint64_t dataBytes = 2 * std::uint64_t{samples.size()};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(dataBytes + 44));
    std::uint8_t* at = out.data();
    setTag(at, "RIFF");
    // The RIFF size leaves out the tag and this field, 8 of the 44 header bytes: 8 samples make 16
    // data bytes, so 52 goes here.
    set32(at + 4, static_cast<std::uint32_t>(dataBytes + 36));
    setTag(at + 8, "WAVE");
    setTag(at + 12, "fmt ");
    set32(at + 16, 16);
    set16(at + 20, 1);
    set16(at + 22, channels);
    set32(at + 24, rate);
    // Bytes per second: 2 channels at 48000 give 192000, with 4 bytes a frame in the next field.
    set32(at + 28, channels * rate * 2);
    set16(at + 32, channels * 2u);
    set16(at + 34, 16);
    setTag(at + 36, "data");
    set32(at + 40, static_cast<std::uint32_t>(dataBytes));
    if constexpr (std::endian::native == std::endian::little) {
        // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
        if (!samples.empty()) std::memcpy(at + 44, samples.data(), static_cast<std::size_t>(dataBytes));
    } else {
        for (std::size_t i = 0; i < samples.size(); ++i) set16(at + 44 + 2 * i, static_cast<std::uint16_t>(samples[i]));
    }
    return out;
}

} // namespace varnel::host::live
