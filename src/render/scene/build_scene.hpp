#pragma once
// The scene build: a load's renderer assets become one Scene, with the
// report of the texture crop beside it.

#include "assets/course/course_view.hpp"
#include "core/outcome.hpp"
#include "render/scene/scene.hpp"
#include "render/scene/texture_crop.hpp"

namespace varnel::assets {
struct CharacterPack;
}

namespace varnel::render {

struct SceneAndCrop {
    Scene scene;
    TextureCropReport crop;
};

// cinematic: 1 when the cinematic builds its scene; menusFloor: the menus'
// 3D scene; characterPack: the cinematic character's pack or null;
// textureFiltering: the renderer's texture-filtering setting.
core::Outcome<SceneAndCrop> buildScene(const assets::CourseView& assets, int cinematic, bool menusFloor,
                                       const assets::CharacterPack* characterPack, bool textureFiltering);

// A failed build: a default scene, an all-zero report, the text and kind.
core::Outcome<SceneAndCrop> failScene(std::string&& text, std::int32_t kind);

} // namespace varnel::render
