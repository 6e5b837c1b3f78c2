#pragma once
// The decoded picture every texture reader produces, and its conversions.

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

// Colour words are the console's RGBA: R bits 0-7 ... A bits 24-31, A 0 to 128.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool indexed = false;
    std::vector<std::uint8_t> indices;
    std::array<std::uint32_t, 256> palette{};
    std::vector<std::uint32_t> pixels;

    // One colour word per texel, alpha as stored.
    std::vector<std::uint32_t> texels() const;
    // R, G, B and widened alpha per texel.
    std::vector<std::uint8_t> rgbaBytes() const;
    // Some used texel has alpha below 128.
    bool hasTranslucency() const;
};

// A 24-byte texture record of the executable, as held in memory.
struct TextureRecord {
    std::uint64_t tex0 = 0;
    std::int16_t first = 0;
    std::int16_t second = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
};

// The part of a texture that was read, where it starts and the texture's size.
struct ReadPicture {
    Picture picture;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t fullWidth = 0;
    std::uint32_t fullHeight = 0;

    // Whether two reads of one texture agree on the record's rectangle.
    bool sameAs(const ReadPicture& other, const TextureRecord& record) const;
};

struct PictureView {
    const Picture* picture = nullptr;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t fullWidth = 0;
    std::int32_t fullHeight = 0;
};

struct RgbaSheet {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// Alpha 0..128 widened to 0..255: 128 and above give 255, else a * 255 >> 7.
std::uint32_t widenAlpha(std::uint32_t colour);

RgbaSheet appendRgba(const Picture& picture);

// An indexed cut-out; texels outside the texture's full size are 0.
Picture cropPicture(const PictureView& view, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
Picture cropWhole(const Picture& picture, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
Picture cropRead(const ReadPicture& read, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

} // namespace varnel::assets
