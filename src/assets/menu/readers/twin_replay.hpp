#pragma once
// Which sprite cells one upload chain writes. The chain is replayed twice,
// into a memory of 0x00 bytes and one of 0xFF bytes: a byte equal in both was
// written by the chain. A cell counts as found when its texture lies in
// written memory and both replays decode the same picture over the cell.
//
// Threads: each replay job owns its TwinMemory and its finds; the chain
// bytes, the rectangles and the search are shared read-only.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/picture.hpp"
#include "assets/gs/texture_decode.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct TwinDecode {
    bool good = false;
    ReadPicture fromZero;
    ReadPicture fromOnes;
};

struct TwinMemory {
    gs::ImageMemory zeroImage{0x00};
    gs::ImageMemory onesImage{0xFF};
    // One bit per 256-byte block: bit b of word w is block 32 w + b, set when
    // the block holds a byte equal in both images.
    std::vector<std::uint32_t> writtenBits;
    std::uint64_t bitCount = 0;
    std::map<std::uint64_t, TwinDecode> decodes; // each TEX0 decoded once per replay

    bool wasWritten(std::uint64_t tex0) const;
    // Null when the texture does not decode from both images.
    const TwinDecode* decode(const gs::RegisterRects& rects, std::uint64_t tex0);
};

std::unique_ptr<TwinMemory> makeTwinMemory();
// Sets the written bits of twin from its two images.
void markWrittenBlocks(TwinMemory& twin);
core::Outcome<core::Done> replayTwice(std::span<const std::uint8_t> chain, TwinMemory& twin);

struct ColumnStrip {
    std::uint32_t sprite = 0; // index in the menus' sprite table
    std::uint32_t cells = 0;  // stacked downwards
};

inline constexpr std::uint64_t kNoStripSprite = ~std::uint64_t{0};

struct SpriteSearch {
    std::span<const MenuSprite> table;    // table 0: the menus' sprites
    std::span<const MenuSprite> raceSide; // table 1
    std::span<const MenuSprite> extra;    // table 2: one sprite or none
    std::span<const MenuFont> fonts;
    std::uint64_t stripSprite = kNoStripSprite;
    std::uint32_t stripCells = 0;
    std::span<const ColumnStrip> columns;
};

enum class FindKind : std::uint8_t { cell = 0, strip = 1, column = 2, font = 3 };

struct SpriteFind {
    FindKind kind = FindKind::cell;
    std::uint8_t table = 0; // 0, 1, 2 as in the search; 3 a plate job's cell (fonts 0)
    std::uint64_t index = 0;
    std::int32_t value = 0; // strip width in texels, column cells, or font glyph cells
    std::uint64_t tex0 = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Picture picture; // indexed, cut from the zero image's decode
};

gs::RegisterRects noteSpriteRects(const SpriteSearch& search);
std::vector<SpriteFind> findSprites(TwinMemory& twin, const gs::RegisterRects& rects, const SpriteSearch& search);
void replayChainSource(std::span<const std::uint8_t> chain, const gs::RegisterRects& rects, const SpriteSearch& search,
                       std::vector<SpriteFind>& finds, std::string& error);
void replayPlateJob(PlateJob& job);

} // namespace varnel::assets
