#pragma once
// Reads textures and palettes back out of a replayed graphics memory image.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"

#include <array>
#include <map>

namespace varnel::assets::gs {

struct Tex0 {
    std::uint32_t TBP0 = 0;
    std::uint32_t TBW = 0;
    std::uint32_t PSM = 0;
    std::uint32_t TW = 0;
    std::uint32_t TH = 0;
    std::uint32_t CBP = 0;
    std::uint32_t CPSM = 0;
    std::uint32_t CSM = 0;
    std::uint32_t CSA = 0;
};

Tex0 decodeTex0(std::uint64_t value);

// Where a texture may lie (blocks); checked only when enforce is set.
struct TextureArea {
    std::uint32_t texelStart = 0;
    std::uint32_t texelEnd = 0;
    std::uint32_t paletteEnd = 0;
    bool enforce = false;
};

// The part of a texture to read, clamped to the texture.
struct TexelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0xFFFFFFFFu;
    std::uint32_t height = 0xFFFFFFFFu;
};

// The texel rectangles that sprites use, by register value.
class RegisterRects {
public:
    struct Entry {
        bool set = false;
        std::int64_t left = 0;
        std::int64_t top = 0;
        std::int64_t right = 0;
        std::int64_t bottom = 0;
    };

    void note(std::uint64_t key, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
    TexelRect of(std::uint64_t key) const;

private:
    std::map<std::uint64_t, Entry> entries_;
};

core::Outcome<ReadPicture> decodeTexels(const ImageMemory& memory, const Tex0& tex0, const TextureArea& area,
                                        const TexelRect& rect);
core::Outcome<Picture> textureFromMemory(const ImageMemory& memory, const Tex0& tex0, const TextureArea& area);

// Entries first .. first + count - 1 of the palette at the block into out[0 ..]; the rest 0.
void readPalette(std::array<std::uint32_t, 256>& out, const ImageMemory& memory, std::uint32_t paletteBlock,
                 std::uint32_t first, std::uint32_t count);

std::vector<std::uint8_t> readIndexedTexels(const ImageMemory& memory, const BufferLayout& layout, std::uint32_t x,
                                            std::uint32_t y, std::uint32_t width, std::uint32_t height);
std::vector<std::uint8_t> readIndexedTexels(const ImageMemory& memory, const BufferLayout& layout, std::uint32_t width,
                                            std::uint32_t height);

// The entry's place in a 16 x 16 palette block (bits 3 and 4 swapped).
std::uint32_t csm1Index(std::uint32_t entry);
// The block that holds the palette entry.
std::uint32_t paletteWord(std::uint32_t paletteBlock, std::uint32_t entry);

// A texture kept only when two replays (filled 0 and 0xFF) agree on the record's rectangle.
bool textureFromTwinReplays(const ImageMemory& first, const ImageMemory& second, const TextureRecord& record,
                            Picture& out);

} // namespace varnel::assets::gs
