// The scene build's stages in their order; a failed stage ends the build
// and nothing of what it made is kept.

#include "render/scene/build_scene.hpp"

#include "render/scene/animated_textures.hpp"
#include "render/scene/character_stage.hpp"
#include "render/scene/scene_stages.hpp"

namespace varnel::render {

using core::Outcome;

// Builds a load's scene by running the stages over one SceneBuild, then crops and animates its
// textures. Stages refer to pictures by index, so their order fixes the numbers: the course's
// pictures go in first, and the character's are added behind them. A failing stage returns at once
// through failScene. The constructor here gives each character part its default draw states.
Scene::Scene() {
    for (CharacterPartDrawStates& part : characterParts) part = CharacterPartDrawStates{};
}

Outcome<SceneAndCrop> failScene(std::string&& text, std::int32_t kind) {
    return Outcome<SceneAndCrop>::failure(std::move(text), kind);
}

Outcome<SceneAndCrop> buildScene(const assets::CourseView& assets, int cinematic, bool menusFloor,
                                 const assets::CharacterPack* characterPack, bool textureFiltering) {
    SceneBuild build;
    CourseTextureTable table = courseTextureTable(assets.courseTextures);
    if (auto done = coursePasses(build, assets, table, cinematic); !done.ok)
        return failScene(std::move(done.error), core::kPlainFailure);
    if (auto done = sceneProps(build, assets, table); !done.ok)
        return failScene(std::move(done.error), core::kPlainFailure);
    // Taken out of the table now because the animation stage needs it at the very end.
    const std::vector<bool> translucent = std::move(table.translucent);
    // This assigns and does not append: pictures already in the scene would be lost, so it must
    // come before any stage that adds its own.
    build.scene.pictures = std::move(table.pictures);
    const SweepMap sweep = addMenusMap(build, assets);
    if (auto done = sceneCars(build, assets, sweep); !done.ok)
        return failScene(std::move(done.error), core::kPlainFailure);
    if (auto done = sceneryTypes(build, assets.sceneryPack); !done.ok)
        return failScene(std::move(done.error), core::kPlainFailure);
    if (auto done = menuModels(build, assets.menuModels, sweep); !done.ok)
        return failScene(std::move(done.error), core::kPlainFailure);
    addEnvironmentPictures(build, assets);
    // Without character data the stage is skipped and the build goes on.
    if (assets.characterData == nullptr) {
    } else if (auto done = characterGeometry(build, *assets.characterData, characterPack); !done.ok)
        return failScene(std::move(done.error), core::kPlainFailure);
    if (menusFloor) menusFloorAndPlatform(build, assets);

    SceneAndCrop result;
    result.scene = std::move(build.scene);
    std::vector<IndexedTexture> list;
    const std::size_t courseCount = std::min(assets.courseTextures.keys.size(), assets.courseTextures.pictures.size());
    list.reserve(courseCount);
    // Entries point into the assets, and their numbers are also places in scene.pictures.
    for (std::size_t i = 0; i < courseCount; ++i)
        list.push_back(IndexedTexture{static_cast<std::uint32_t>(i), &assets.courseTextures.pictures[i]});
    auto crop = sceneTextures(result.scene, list, textureFiltering);
    if (!crop.ok) return failScene("the textures' crop: " + crop.error, core::kPlainFailure);
    // Must be set before sceneAnimations, which adds its variant counts to this same report.
    result.crop = crop.value;
    auto animated = sceneAnimations(result.scene, assets.courseTextures, assets.animatedTextures, translucent,
                                    result.crop, textureFiltering);
    if (!animated.ok) return failScene("the animated textures: " + animated.error, core::kPlainFailure);
    return result;
}

} // namespace varnel::render
