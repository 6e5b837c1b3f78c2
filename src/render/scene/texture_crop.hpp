/*
 * Planning and applying are separate steps: planTextureCrop gives one TextureCrop per picture,
 * using cropAxis for each axis, and cropTextureLevels applies one of them to RGBA8 levels.
 * sceneTextures runs both over a scene and returns the byte counts. It changes the scene's
 * pictures in place, so a plan made earlier no longer fits afterwards.
 */
#pragma once
// The scene's texture table in its final form: every texture cut to the
// rectangle its draws can sample (or kept whole for a named reason), the
// course's textures expanded to RGBA, and the report of what was kept.

#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"
#include "render/scene/scene.hpp"

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace varnel::render {

// The values index the label table and the report's arrays, so a new reason needs an entry in
// each.
enum class KeepWholeReason : std::uint8_t {
    noSampler = 0,
    outsideSampler = 1,
    shiftedAtRunTime = 2,
    regionRepeat = 3,
    repeatPastEdge = 4,
    notPowerOfTwo = 5,
    rectangleIsWhole = 6,
    repeatWithFiltering = 7,
};
const char* keepWholeLabel(std::uint8_t reason);

// Rectangle in level 0 texels, meaningful only if cut is set; otherwise reason says why the
// texture stays whole.
struct TextureCrop {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool cut = false;
    std::uint8_t reason = 0;
    friend bool operator==(const TextureCrop&, const TextureCrop&) = default;
};

// Byte counts are for RGBA8 texels; the course fields cover the indexed textures.
struct TextureCropReport {
    std::uint64_t texturesCut = 0;
    std::array<std::uint64_t, 8> keptWhole{};
    std::array<std::uint64_t, 8> keptWholeBytes{};
    std::uint64_t courseWholeBytes = 0;
    std::uint64_t courseBytes = 0;
    std::uint64_t othersWholeBytes = 0;
    std::uint64_t othersBytes = 0;
    std::uint64_t animatedVariants = 0;
    std::uint64_t animatedVariantBytes = 0;

    std::string describe() const;
    friend bool operator==(const TextureCropReport&, const TextureCropReport&) = default;
};

struct AxisCut {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    friend bool operator==(const AxisCut&, const AxisCut&) = default;
};

double cropMargin(std::uint32_t levels);
AxisCut cropAxis(double lo, double hi, bool repeat, std::uint32_t size, std::uint32_t levels);
std::vector<TextureCrop> planTextureCrop(const Scene& scene, bool textureFiltering);
SceneTexture cropTextureLevels(const SceneTexture& texture, const TextureCrop& crop);

// levelPictures is not owned and must match the scene texture's levels in number and size.
struct IndexedTexture {
    std::uint32_t textureIndex = 0;
    const std::vector<assets::Picture>* levelPictures = nullptr;
};

core::Outcome<TextureCropReport> sceneTextures(Scene& scene, std::span<const IndexedTexture> list,
                                               bool textureFiltering);

} // namespace varnel::render
