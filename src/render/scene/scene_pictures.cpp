// The course's texture table, pictures of the assets turned into scene
// textures, and the effects' pictures and draw states.

#include "render/scene/scene_stages.hpp"

#include <algorithm>
#include <cstring>

namespace varnel::render {

CourseTextureTable courseTextureTable(const assets::DecodedTextures& textures) {
    CourseTextureTable table;
    const std::size_t count = std::min(textures.keys.size(), textures.pictures.size());
    for (std::size_t i = 0; i < count; ++i) {
        SceneTexture texture;
        bool translucent = false;
        for (const assets::Picture& level : textures.pictures[i]) {
            SceneTextureLevel l;
            l.width = level.width;
            l.height = level.height;
            texture.levels.push_back(std::move(l));
            if (!translucent) translucent = level.hasTranslucency();
        }
        table.pictures.push_back(std::move(texture));
        table.keys.push_back(textures.keys[i]);
        table.translucent.push_back(translucent);
    }
    return table;
}

SceneTexture textureFromLevels(const assets::MipTexture& picture) {
    SceneTexture texture;
    texture.levels.reserve(picture.levels.size());
    for (std::size_t i = 0; i < picture.levels.size(); ++i) {
        SceneTextureLevel level;
        level.width = std::max<std::uint32_t>(1, i < 32 ? picture.width >> i : 0);
        level.height = std::max<std::uint32_t>(1, i < 32 ? picture.height >> i : 0);
        level.texels = picture.levels[i];
        texture.levels.push_back(std::move(level));
    }
    return texture;
}

SceneTexture textureFromLevels(assets::MipTexture&& picture) {
    SceneTexture texture;
    texture.levels.reserve(picture.levels.size());
    for (std::size_t i = 0; i < picture.levels.size(); ++i) {
        SceneTextureLevel level;
        level.width = std::max<std::uint32_t>(1, i < 32 ? picture.width >> i : 0);
        level.height = std::max<std::uint32_t>(1, i < 32 ? picture.height >> i : 0);
        level.texels = std::move(picture.levels[i]);
        texture.levels.push_back(std::move(level));
    }
    return texture;
}

bool hasTranslucentTexel(const SceneTexture& texture) {
    for (const SceneTextureLevel& level : texture.levels)
        for (std::uint32_t t : level.texels)
            if (t < 0xFF000000u) return true;
    return false;
}

void addEnvironmentPictures(SceneBuild& build, const assets::CourseView& assets) {
    Scene& scene = build.scene;
    const auto first = static_cast<std::uint32_t>(scene.pictures.size());
    scene.pictures.push_back(textureFromLevels(assets.smokeMask));
    scene.pictures.push_back(textureFromLevels(assets.smokeFirstLayer));
    scene.pictures.push_back(textureFromLevels(assets.smokeSecondLayer));

    auto state = [](std::uint32_t texture, std::array<std::uint8_t, 6> blend, std::array<std::uint8_t, 4> test,
                    std::uint8_t depthFunction, std::uint8_t depthWrite, std::uint8_t colourWrite,
                    std::uint8_t alphaWrite) {
        DrawState s = plainDrawState(0);
        s.texture = texture;
        s.blend = blend[0], s.blendA = blend[1], s.blendB = blend[2], s.blendC = blend[3], s.blendD = blend[4];
        s.blendFix = blend[5];
        s.alphaTest = test[0], s.alphaFunction = test[1], s.alphaReference = test[2], s.alphaFail = test[3];
        s.depthFunction = depthFunction;
        s.depthWrite = depthWrite;
        s.colourWrite = colourWrite;
        s.alphaWrite = alphaWrite;
        return s;
    };
    DrawState mask = state(first, {1, 0, 2, 0, 1, 0}, {1, 0, 0, 1}, 6, 0, 1, 1);
    mask.minifyLinear = 1;
    mask.wrapU = 1;
    mask.wrapV = 1;
    mask.textureAlpha = 1;
    DrawState layer1 = state(first + 1, {1, 0, 2, 1, 1, 0}, {1, 0, 0, 3}, 6, 0, 1, 0);
    layer1.minifyLinear = 1;
    DrawState layer2 = state(first + 2, {1, 0, 2, 1, 1, 0}, {1, 0, 0, 3}, 6, 0, 1, 0);
    layer2.minifyLinear = 1;
    const DrawState glow = state(kNone, {0, 0, 1, 0, 1, 0}, {0, 1, 0, 0}, 5, 1, 1, 1);
    DrawState trail = state(kNone, {1, 0, 2, 0, 1, 0}, {1, 0, 0, 1}, 5, 0, 1, 1);
    trail.untextured = 1;
    DrawState spark = state(kNone, {1, 0, 2, 0, 1, 0}, {0, 1, 0, 0}, 6, 0, 1, 1);
    spark.untextured = 1;
    scene.smokeStates[0] = build.internDrawState(mask);
    scene.smokeStates[1] = build.internDrawState(layer1);
    scene.smokeStates[2] = build.internDrawState(layer2);
    scene.lampGlowState = build.internDrawState(glow);
    scene.lightTrailState = build.internDrawState(trail);
    scene.sparkState = build.internDrawState(spark);
    static_assert(sizeof(assets::EffectsConstants) == 24);
    std::memcpy(scene.sparkConstants.data(), &assets.effectsConstants, 24);
}

} // namespace varnel::render
