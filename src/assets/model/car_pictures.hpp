#pragma once
// Pictures that reach the renderer as textures: the one conversion of a
// decoded picture, the menus' reflection and sweep pictures, and the byte
// spans of a file's chains.

#include "assets/gs/mip_texture.hpp"
#include "assets/gs/picture.hpp"
#include "assets/model/chain_range.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::assets {

class GameFiles;

// The menus' three reflection maps.
struct MenuReflections {
    MipTexture cars;
    MipTexture engines;
    MipTexture awards;
};

// The cinematic's reflection sky and the one-texel texture beside it.
struct CinematicReflections {
    MipTexture sky;
    MipTexture blank;
};

// One level of the picture's texels, palette expanded, alpha widened to 0 to 255.
MipTexture mipTextureOf(const Picture& picture);
// All three or none: a failure leaves the record as it was.
core::Outcome<core::Done> readMenuReflections(GameFiles& game, MenuReflections& out);
core::Outcome<core::Done> readSweepPicture(GameFiles& game, MipTexture& sweep);

inline constexpr std::uint64_t kToTheEnd = ~std::uint64_t{0};

// The spans of the ranges (a length of all ones: to the end); a range that
// leaves the span breaks the caller's contract and stops the program.
std::vector<std::span<const std::uint8_t>> rangeSpans(std::span<const std::uint8_t> bytes,
                                                      std::span<const ChainRange> ranges);

template <class T> core::Outcome<T> failWithContext(std::string_view context, const std::string& text) {
    std::string message(context);
    message.append(": ").append(text);
    return core::Outcome<T>::failure(std::move(message));
}

} // namespace varnel::assets
