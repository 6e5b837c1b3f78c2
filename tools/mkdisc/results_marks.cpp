#include "results_marks.hpp"

#include "support/hud_builders.hpp"
#include "support/pause_art.hpp"

#include <cstdint>
#include <cstdlib>

namespace varnel::mkdisc {
namespace {

// The cells, below the pause's own on its page (which end at row 168).
constexpr std::uint32_t kBarSprite = 166, kBarEndSprite = 168, kPointerSprite = 170;
constexpr std::uint16_t kRowY = 176, kMarkH = 16;
constexpr std::uint16_t kBarX = 192, kBarW = 256;
constexpr std::uint16_t kEndX = 448, kEndW = 16;
constexpr std::uint16_t kPointerX = 464, kPointerSide = 12;
constexpr std::uint32_t kFaint = 56, kInk = 255;

} // namespace

void addResultsMarks(varnel::test::SyntheticDisc& disc, Page& page) {
    // The bar: a faint band with a bright foot, as wide as a line can be.
    for (std::uint32_t j = 0; j < kMarkH; ++j)
        for (std::uint32_t i = 0; i < kBarW; ++i) page.mark(kBarX + i, kRowY + j, j + 2 >= kMarkH ? kInk : kFaint);
    // Its end: the band narrowing to a point, its foot running on.
    for (std::uint32_t j = 0; j < kMarkH; ++j) {
        const std::uint32_t reach = j + 2 >= kMarkH ? kEndW : kEndW * (j + 1) / kMarkH;
        for (std::uint32_t i = 0; i < reach; ++i) page.mark(kEndX + i, kRowY + j, j + 2 >= kMarkH ? kInk : kFaint);
    }
    // The pointer: a triangle pointing right at the chosen line.
    for (std::int64_t j = 0; j < kPointerSide; ++j) {
        const std::int64_t reach = kPointerSide - std::abs(2 * j + 1 - kPointerSide) * kPointerSide / kPointerSide;
        for (std::int64_t i = 0; i < reach; ++i) page.mark(kPointerX + i, kRowY + j, kInk);
    }
    const std::uint64_t tex0 = varnel::test::menu::pausePageTex0();
    const auto put = [&](std::uint32_t sprite, std::uint16_t x, std::uint16_t w, std::uint16_t h) {
        disc.putBytes(disc.row().menuSpriteTable + 24 * sprite,
                      varnel::test::hud::textureRecord(tex0, {1, 1, x, kRowY, w, h}));
    };
    put(kBarSprite, kBarX, kBarW, kMarkH);
    put(kBarEndSprite, kEndX, kEndW, kMarkH);
    put(kPointerSprite, kPointerX, kPointerSide, kPointerSide);
}

} // namespace varnel::mkdisc
