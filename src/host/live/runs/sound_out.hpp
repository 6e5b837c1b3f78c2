#pragma once
// The mixed sound of a run as a 16-bit PCM WAV file.

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::host::live {

// The bytes of a WAV file: the 44-byte header, then the interleaved samples,
// each low byte first.
std::vector<std::uint8_t> writeWav(std::span<const std::int16_t> samples, std::uint16_t channels, std::uint32_t rate);

} // namespace varnel::host::live
