#pragma once
// The new entry's opening on the menu layer: from one frame's opening
// command (frame, overlay and cursor) and its picture cards, the quads of
// the cards, the veil, the scan lines, the bars, the title plate, the flying
// pieces, the title, the panels, the iris, the closing line, the overlay and
// the cursor, in batches of one kind each, all inside the band y 96..352.

#include "assets/menu/readers/opening.hpp"
#include "render/frame/hud_layer.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::host {
struct OpeningArt;
}

namespace varnel::render::menu {

// One picture card of the frame: its picture entry, level and position (in
// sixteenths and eighths about the centre) and its size in pixels.
struct OpeningCard {
    std::uint32_t entry = 0;
    float level = 0;
    float x = 0;
    float y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct OpeningInput {
    std::int32_t frame = 0;
    std::int32_t overlay = 0;
    std::int32_t cursorLevel = 0;
    std::int32_t cursorY = 0;
    float cursorX = 0;
    std::span<const OpeningCard> cards;
};

namespace opening_kind {
inline constexpr std::uint32_t cards = 1;
inline constexpr std::uint32_t title = 2; // the title, the panels, the iris and the closing line
inline constexpr std::uint32_t veil = 3;
inline constexpr std::uint32_t lines = 4;
inline constexpr std::uint32_t bars = 5;
inline constexpr std::uint32_t plate = 6;
inline constexpr std::uint32_t pieces = 7;
inline constexpr std::uint32_t overlay = 8;
inline constexpr std::uint32_t cursor = 0x1000000;
} // namespace opening_kind

struct OpeningBatch {
    std::uint32_t kind = 0;
    std::vector<HudQuad> quads;
};

// The frame's batches; their storage is kept from frame to frame.
struct OpeningBatches {
    std::vector<OpeningBatch> list;
    std::size_t count = 0;
    std::span<const OpeningBatch> batches() const { return std::span<const OpeningBatch>(list.data(), count); }
};

// The frame's batches in drawing order; a batch without quads is left out.
void renderOpening(const OpeningInput& input, const host::OpeningArt& art, OpeningBatches& out);

// The sprite over the corners with alpha 0..128, clipped to the band.
void drawOpeningSprite(const host::OpeningArt& art, const assets::OpeningSprite& sprite, float x0, float y0, float x1,
                       float y1, std::int32_t alpha, std::vector<HudQuad>& quads);
// The same with the corners as two packed console screen positions.
void drawOpeningSpriteAt(const host::OpeningArt& art, const assets::OpeningSprite& sprite, std::uint32_t first,
                         std::uint32_t second, std::int32_t alpha, std::vector<HudQuad>& quads);

} // namespace varnel::render::menu
