/*
 * Assembles a WAV file by appending, header fields first and samples after, so the order of the
 * calls alone decides each field's offset.
 */
#include "host/live/sound_out.hpp"

namespace varnel::host::live {
namespace {

// Stops after four characters, leaving out the literal's closing zero.
void put(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

} // namespace

std::vector<std::uint8_t> writeWav(std::span<const std::int16_t> samples, std::uint16_t channels, std::uint32_t rate) {
    const std::uint64_t dataBytes = 2 * std::uint64_t{samples.size()};
    std::vector<std::uint8_t> out;
    // Room for header and samples at once, so the appends below never reallocate.
    out.reserve(dataBytes + 44);
    put(out, "RIFF");
    // Counts the bytes after this field: 100 samples give 200 data bytes and 236 here.
    put32(out, static_cast<std::uint32_t>(dataBytes + 36));
    put(out, "WAVE");
    put(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, channels * rate * 2);
    put16(out, channels * 2u);
    put16(out, 16);
    put(out, "data");
    put32(out, static_cast<std::uint32_t>(dataBytes));
    for (const std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out;
}

} // namespace varnel::host::live
