#pragma once
// The character stage of the scene build, declared without the character's
// records (the build sees them only by reference).

#include "core/outcome.hpp"

namespace varnel::assets {
struct CharacterPack;
struct CharacterTextures;
} // namespace varnel::assets

namespace varnel::render {

class SceneBuild;

// Nothing when the data hold no pictures; otherwise the pictures, the parts'
// and the shadow's draw states and, with the pack, the skinned geometry.
core::Outcome<core::Done> characterGeometry(SceneBuild& build, const assets::CharacterTextures& data,
                                            const assets::CharacterPack* pack);

} // namespace varnel::render
