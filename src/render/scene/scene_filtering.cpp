// The filtering pass over the scene itself: its draw states are the
// materials, its texture table the pictures.
#include "render/scene/scene.hpp"
#include "render/scene/texture_mips.hpp"

#include <vector>

namespace varnel::render {

namespace {

std::vector<MipMaterial> mipMaterials(const Scene& scene) {
    std::vector<MipMaterial> out;
    out.reserve(scene.drawStates.size());
    for (const DrawState& s : scene.drawStates)
        out.push_back(MipMaterial{s.texture, s.alphaTest != 0, s.textureAlpha != 0, s.alphaFunction, s.alphaReference});
    return out;
}

// The draw states sampled as they are: the menus' floor tile, its platform
// (only beside a floor tile) and the turntable's sweep.
std::vector<bool> excludedStates(const Scene& scene) {
    std::vector<bool> excluded(scene.drawStates.size(), false);
    const auto mark = [&](std::uint32_t state) {
        if (state < excluded.size()) excluded[state] = true;
    };
    if (scene.menusFloorTile.present) {
        mark(scene.menusFloorTile.drawState);
        if (scene.menusPlatform.present) mark(scene.menusPlatform.drawState);
    }
    if (scene.sweepPicturePresent) mark(scene.sweepState);
    return excluded;
}

} // namespace

std::size_t extendTextureMips(Scene& scene, unsigned tasks) {
    const std::vector<MipMaterial> materials = mipMaterials(scene);
    return extendTextureMips(scene.pictures, materials, tasks);
}

std::size_t extendTextureMips(Scene& scene) { return extendTextureMips(scene, mipTaskCount()); }

TextureFilteringReport planTextureFiltering(Scene& scene) {
    const std::vector<bool> excluded = excludedStates(scene);
    std::vector<FilterMaterial> materials;
    materials.reserve(scene.drawStates.size());
    for (std::size_t i = 0; i < scene.drawStates.size(); ++i) {
        const DrawState& s = scene.drawStates[i];
        FilterMaterial m;
        m.texture = s.texture;
        m.magnifyLinear = s.magnifyLinear == 1;
        m.minifyLinear = s.minifyLinear == 1;
        m.mipmapped = s.mipmapped;
        m.alphaTest = s.alphaTest;
        m.wrapU = s.wrapU;
        m.wrapV = s.wrapV;
        m.excluded = excluded[i];
        m.anisotropic = s.anisotropic;
        m.maxLevel = s.maxLevel;
        materials.push_back(m);
    }
    const TextureFilteringReport report = planTextureFiltering(materials, scene.pictures);
    for (std::size_t i = 0; i < materials.size(); ++i) {
        scene.drawStates[i].anisotropic = materials[i].anisotropic;
        scene.drawStates[i].maxLevel = materials[i].maxLevel;
    }
    return report;
}

TextureFilteringReport filterSceneTextures(Scene& scene, unsigned tasks) {
    const std::size_t bytes = extendTextureMips(scene, tasks);
    TextureFilteringReport report = planTextureFiltering(scene);
    report.mipBytes = bytes;
    return report;
}

TextureFilteringReport filterSceneTextures(Scene& scene) { return filterSceneTextures(scene, mipTaskCount()); }

} // namespace varnel::render
