#pragma once
// The cinematic character in the scene: its pictures, its parts' draw states
// and, with its pack, one mesh of skinned slots with the parts' ranges.

#include "assets/model/character_pack.hpp"
#include "assets/model/character_textures.hpp"
#include "core/outcome.hpp"
#include "render/scene/character_stage.hpp"
#include "render/scene/scene.hpp"

#include <string>
#include <vector>

namespace varnel::render {

struct CharacterMesh {
    SceneMesh mesh;
    SceneCharacterGeometry geometry;
};
DrawState characterPartDrawState(const assets::CharacterDrawState& state, std::uint32_t texture, bool decal,
                                 bool textureAlpha);
DrawState characterShadowState();
std::string checkCharacterPart(const assets::SkinnedPart& part, std::uint32_t number);
void appendStripTriangles(std::vector<std::uint32_t>& indices, const std::vector<assets::PartStrip>& strips,
                          std::uint32_t base);
core::Outcome<CharacterMesh> buildCharacterGeometry(const assets::CharacterPack& pack,
                                                    const assets::CharacterTextures& data);

} // namespace varnel::render
