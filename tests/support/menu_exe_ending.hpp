#pragma once
// The synthetic disc's ending: the executable's words the credits read (the
// staff roll of the program's own credits, the fade and brightness scripts,
// the scene table's frames and the title cards' rows and records), and the
// cards of the ending's picture run those tables name: words drawn in a
// small block font on one 512 x 64 texture. All of our own invention.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace varnel::test::menu {

// A card of the ending's picture run: its texel rectangle.
struct EndingCardRect {
    std::uint32_t x, y, w, h;
};
inline constexpr std::uint32_t kEndingRunTbp = 0x3C00;
inline constexpr std::uint32_t kEndingRunCbp = 0x3C80;
inline constexpr std::uint32_t kEndingRunTbw = 8;
// The scrolling band (its texture repeats every 512 texels, rows 16 to 32),
// the title, the second title and a frame, in the run's order.
inline constexpr EndingCardRect kEndingBandCard{0, 16, 512, 16};
inline constexpr EndingCardRect kEndingTitleCard{0, 32, 128, 32};
inline constexpr EndingCardRect kEndingEndCard{160, 32, 128, 32};
inline constexpr EndingCardRect kEndingFrameCard{320, 32, 32, 32};
// The texture word of the run's texture (8-bit texels, its palette at kEndingRunCbp).
std::uint64_t endingRunTex0();

// The words in the block font (5 x 7 cells, one column apart, times
// `scale`) centred on a w x h page of 8-bit texels: `ink` where a letter is,
// 0 elsewhere.
std::vector<std::uint32_t> blockLettering(std::string_view text, std::uint32_t w, std::uint32_t h, std::uint32_t scale,
                                          std::uint32_t ink);

// The ending's start frames and lengths, for the tests that run it.
inline constexpr std::int32_t kEndingScrollFirst = 2404;
inline constexpr std::int32_t kEndingLastFrame = 4400; // the layer script's end mark

void addSyntheticEndingExe(SyntheticDisc& disc);

} // namespace varnel::test::menu
