#pragma once
// The menus' models that bring their own textures (awards, engines): a part
// set and a texture chain, in two archive entries or one family file, each
// texture cut down to the rectangle the model samples.

#include "assets/game/file_view.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/model/part_sets.hpp"
#include "core/outcome.hpp"

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct MenuModel {
    std::vector<ModelPart> parts;
    std::map<TextureKey, MipTexture> textures;
    bool shown = false;
};

// "a menu model: " + cause.
core::Outcome<MenuModel> failMenuModel(const std::string& cause);
// The part set in archive entry a, its texture chain the whole of entry a + 1.
core::Outcome<MenuModel> readModelFamily(GameFiles& game, std::uint32_t entry, std::uint32_t threads);
// A family file: two sections behind a 16-byte header.
core::Outcome<MenuModel> readModelFamilyHeader(std::span<const std::uint8_t> bytes, std::uint32_t threads);
// The common core; its failure text is the bare cause.
core::Outcome<MenuModel> readFamilyParts(const FileView& view, std::uint64_t setOffset,
                                         std::span<const std::uint8_t> chain, std::uint32_t threads);

} // namespace varnel::assets
