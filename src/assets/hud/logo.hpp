#pragma once
// The logo screen's data: the logo file (red points by letter, a part set and
// four upload chains of indexed textures) and the executable's constants.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/picture.hpp"
#include "assets/model/part_sets.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct LogoPoint {
    std::uint8_t red = 0;
    std::int32_t x = 0; // the raw x less 0x6c00, in 1/16 pixel
    std::int32_t y = 0; // the raw y less 0x7900
    std::uint8_t letter = 0;
};

struct LogoTexture {
    std::uint32_t chain = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    Picture picture; // indexed, with the first 16 or 256 palette entries
};

struct LogoFile {
    std::vector<LogoPoint> points;
    PartSet model;
    std::vector<LogoTexture> textures; // chain 0's first
};

// The texel block and palette block of each texture, in texture order.
using LogoSentPairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The letter band of a point's raw x.
std::uint8_t logoLetterOf(std::uint32_t rawX);

core::Outcome<LogoFile> readLogoFile(GameFiles& game);
core::Outcome<LogoFile> readLogoPack(std::span<const std::uint8_t> bytes);
core::Outcome<core::Done> readLogoPoints(std::span<const std::uint8_t> section, std::vector<LogoPoint>& points);
core::Outcome<core::Done> readLogoModel(std::span<const std::uint8_t> section, LogoFile& logo);
core::Outcome<core::Done> readLogoChain(std::uint32_t chain, std::span<const std::uint8_t> bytes,
                                        std::vector<LogoTexture>& textures, LogoSentPairs& sent);
core::Outcome<LogoTexture> logoTexture(const gs::ImageMemory& memory, const gs::TransferTarget& texels,
                                       const gs::TransferTarget& palette, std::uint32_t chain);

struct LogoScene {
    float focalLength = 0;
    float verticalScale = 0;
};

struct LogoConstants {
    float constant0 = 0;
    float expansion = 0;
    float constant2 = 0;
    float constant3 = 0;
    std::array<std::uint16_t, 5> letterX{};
    std::uint16_t letterY = 0;
};

core::Outcome<LogoScene> readLogoScene(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<LogoConstants> readLogoConstants(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
