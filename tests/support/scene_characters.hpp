#pragma once
// The synthetic disc's cinematic character (its pack and its textures) for
// the scene build's tests, and packs spoiled for the character's refusals.
// Declared without the character's records, so that a test of the whole
// build can hold them beside the course view.

#include <memory>

namespace varnel::assets {
struct CharacterPack;
struct CharacterTextures;
} // namespace varnel::assets

namespace varnel::test::scene {

struct DiscCharacter {
    std::shared_ptr<const assets::CharacterPack> pack;
    std::shared_ptr<const assets::CharacterTextures> data;
};

// Read once from a synthetic disc with the cinematic; empty pointers when it does not read.
const DiscCharacter& discCharacter();

enum class PackFault {
    missingPart,     // 43 parts
    twoShadows,      // two shadow parts
    normalApart,     // part 5's first record names another normal vertex
    shadowPastSlots, // a shadow record past the shadow's slots
};
std::shared_ptr<const assets::CharacterPack> spoiledPack(PackFault fault);

} // namespace varnel::test::scene
