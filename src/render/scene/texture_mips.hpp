#pragma once
// Extra mip levels at load: every plain RGBA texture's chain is extended
// down to 1 x 1, and a texture that an alpha-tested material samples keeps
// its level 0 coverage at every added level.

#include "render/scene/scene_texture.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::render {

// The alpha-test facts of one material, as the mip extension reads them.
struct MipMaterial {
    std::uint32_t texture = 0xFFFFFFFFu; // 0xFFFFFFFF: none
    bool alphaTest = false;
    bool textureAlpha = false;
    std::uint8_t alphaFunction = 0;  // the console's codes: 5 greater or equal, 6 greater
    std::uint8_t alphaReference = 0; // 0 to 128
};

// The test whose coverage a picture's added levels keep.
struct AlphaTestRecord {
    std::uint8_t function = 0;
    std::uint8_t reference = 0;
    std::uint8_t present = 0;
};

// One record per picture: of the alpha-tested materials that sample it, the
// one with the largest least passing alpha (reference, plus 1 for function 6).
std::vector<AlphaTestRecord> alphaTestRecords(std::size_t pictureCount, std::span<const MipMaterial> materials);

// Whether a stored alpha byte passes the test, as the console compares it.
bool alphaTestPasses(std::uint32_t alpha, const AlphaTestRecord& record);

// The next level: half the size (at least 1), each texel the alpha-weighted
// mean of its 2 x 2 source texels (indices clamped to the last column and row).
SceneTextureLevel nextMipLevel(const SceneTextureLevel& level);

// Scales the level's alphas (capped at `cap`) so that at least `target`
// texels pass the test, when they do not already.
void keepCoverage(SceneTextureLevel& level, const AlphaTestRecord& record, std::uint64_t target, std::uint32_t cap);

// Extends every candidate picture on `tasks` asynchronous tasks and returns
// the bytes of texels added. Candidates: all levels plain (non-zero sides,
// exactly their texels) and the last level larger than 1 x 1.
std::size_t extendTextureMips(std::vector<SceneTexture>& pictures, std::span<const MipMaterial> materials,
                              unsigned tasks);

// The task count of the load: the hardware threads, 1 to 8.
unsigned mipTaskCount();

} // namespace varnel::render

namespace varnel::render {

// A material as the filtering plan reads and writes it.
struct FilterMaterial {
    std::uint32_t texture = 0xFFFFFFFFu;
    bool magnifyLinear = false;
    bool minifyLinear = false;
    std::uint8_t mipmapped = 0;
    std::uint8_t alphaTest = 0;
    std::uint8_t wrapU = 0; // 0 repeat, 1 clamp, 2 region clamp, 3 region repeat
    std::uint8_t wrapV = 0;
    bool excluded = false; // the menus' floor tile and platform, the sweep: sampled as they are
    // Written by the plan.
    std::uint8_t anisotropic = 0;
    std::uint8_t maxLevel = 0;
};

struct TextureFilteringReport {
    std::uint64_t texturedMaterials = 0;
    std::uint64_t anisotropic = 0;
    std::uint64_t regionWraps = 0;
    std::uint64_t pointFiltered = 0;
    std::uint64_t gameMipmapped = 0;
    std::uint64_t alphaTested = 0;
    std::uint64_t mipBytes = 0;
};

// Marks every textured material whose picture's levels are all plain and
// whose wraps are repeat or clamp for 16x anisotropic reads over its whole
// chain; region wraps keep their sampling. Returns the counts (mip bytes 0).
TextureFilteringReport planTextureFiltering(std::span<FilterMaterial> materials,
                                            std::span<const SceneTexture> pictures);

} // namespace varnel::render

namespace varnel::render {

struct Scene;

// The scene's forms: the materials are the scene's draw states, the
// pictures its texture table. The extension runs on mipTaskCount() tasks.
std::size_t extendTextureMips(Scene& scene);
std::size_t extendTextureMips(Scene& scene, unsigned tasks);
// The menus' floor tile and platform and the turntable's sweep are left out.
TextureFilteringReport planTextureFiltering(Scene& scene);

// The load's filtering pass: the extension, then the plan, whose counts take
// the extension's bytes.
TextureFilteringReport filterSceneTextures(Scene& scene);
TextureFilteringReport filterSceneTextures(Scene& scene, unsigned tasks);

} // namespace varnel::render
