#include "support/scene_characters.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/model/character_pack.hpp"
#include "assets/model/character_textures.hpp"
#include "support/character_builders.hpp"
#include "support/synthetic_disc.hpp"

namespace varnel::test::scene {

const DiscCharacter& discCharacter() {
    static const DiscCharacter character = [] {
        DiscCharacter out;
        SyntheticDisc disc;
        character::addSyntheticCinematic(disc);
        auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
        if (!game.ok) return out;
        auto bytes = game.value->archive->readUnpacked(disc.row().cinematicEntry2);
        if (!bytes.ok) return out;
        auto pack = assets::readCharacterPack(bytes.value);
        auto image = assets::parseExecutable(disc.executableBytes());
        if (!pack.ok || !image.ok) return out;
        auto textures = assets::readCharacterTextures(bytes.value, pack.value, image.value, disc.row());
        if (!textures.ok) return out;
        out.pack = std::make_shared<const assets::CharacterPack>(std::move(pack.value));
        out.data = std::make_shared<const assets::CharacterTextures>(std::move(textures.value));
        return out;
    }();
    return character;
}

std::shared_ptr<const assets::CharacterPack> spoiledPack(PackFault fault) {
    auto pack = std::make_shared<assets::CharacterPack>(*discCharacter().pack);
    switch (fault) {
        case PackFault::missingPart:
            pack->bodyParts.pop_back();
            break;
        case PackFault::twoShadows:
            pack->shadowParts.push_back(pack->shadowParts[0]);
            break;
        case PackFault::normalApart: {
            assets::StripVertex& v = pack->bodyParts[5].strips.at(0).vertices.at(0);
            v.normal = static_cast<std::uint16_t>(v.position + 1);
            break;
        }
        case PackFault::shadowPastSlots:
            pack->shadowParts[0].strips.at(0).vertices.at(0).position =
                static_cast<std::uint16_t>(pack->shadowParts[0].positions.size());
            break;
    }
    return pack;
}

} // namespace varnel::test::scene
