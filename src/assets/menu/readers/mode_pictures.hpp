#pragma once
// The ending's picture table (which pictures of the ending's pack the ending
// uses and how large the largest is), single pictures of that pack, and the
// mode pictures: 640 x 160 palette pictures kept run-length packed, fourteen
// items of up to sixty frames, each frame with its own palette.

#include "assets/game/executable.hpp"
#include "assets/gs/packed_picture.hpp"
#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct EndingPictureTable {
    std::vector<std::uint32_t> pictureNumbers; // ascending, each once
    std::uint32_t maxWidth = 0;
    std::uint32_t maxHeight = 0;
};

inline constexpr std::uint32_t kModePictureWidth = 640;
inline constexpr std::uint32_t kModePictureHeight = 160;
inline constexpr std::uint32_t kModePictureItems = 14;
inline constexpr std::uint32_t kModePictureFrames = 60;

struct ModePicture {
    std::vector<std::uint8_t> indices; // 640 x 160, row by row
    std::array<std::uint32_t, 256> palette{};
};

core::Outcome<EndingPictureTable> readEndingPictureTable(const ExecutableImage& image, std::uint32_t address);
core::Outcome<PictureSheet> readEndingPicture(std::span<const std::uint8_t> pack, std::uint32_t number);
core::Outcome<std::vector<std::uint8_t>> readModePicturePack(const GameFiles& game);
core::Outcome<ModePicture> readModePictures(std::span<const std::uint8_t> pack, std::uint32_t item,
                                            std::uint32_t frame);
RgbaSheet expandModePicturePalette(const ModePicture& picture, bool swapRedGreen);

} // namespace varnel::assets
