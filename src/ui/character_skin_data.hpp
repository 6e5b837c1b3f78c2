#pragma once
// The character's static data for the GPU skin pass, packed once per load
// from the character pack and the scene's character geometry: every part's
// and the shadow's positions, normals, weights and spans, the part table,
// and the pack's vertex animations appended to the same positions and
// normals. Its hash identifies the data between loads.

#include "assets/model/character_pack.hpp"
#include "core/outcome.hpp"
#include "render/execute/character_skin.hpp"
#include "render/scene/scene.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace varnel::ui {

// The packed data, or the first reason the GPU may not skin the character.
core::Outcome<render::CharacterSkinData> buildCharacterSkinData(const assets::CharacterPack& pack,
                                                                const render::SceneCharacterGeometry& geometry);

// What the scene keeps: the data (null when refused) and its hash (0 then),
// or the refusal's text.
struct SceneCharacterSkinData {
    std::unique_ptr<render::CharacterSkinData> data;
    std::uint64_t hash = 0;
    std::string refusal;
};

// Never fails itself: a refusal is carried as text.
SceneCharacterSkinData makeCharacterSkinData(const assets::CharacterPack& pack,
                                             const render::SceneCharacterGeometry& geometry);

// The FNV-1a 64 hash of the data: positions, normals, weights, each span as
// eight words, the part table, each animation list's count (64 bits) and
// entries, and the slot count, all little-endian.
std::uint64_t characterSkinDataHash(const render::CharacterSkinData& data);

} // namespace varnel::ui
