/*
 * Converts decoded reflection pictures into mip textures, for the course view from a
 * ReflectionFile and for the cinematic straight from an archive entry.
 */
#include "assets/course/reflection_textures.hpp"

namespace varnel::assets {

ReflectionTextures reflectionTexturesOf(const ReflectionFile& pictures) {
    ReflectionTextures textures;
    textures.main = mipTextureOf(pictures.sky);
    for (std::size_t k = 1; k < textures.more.size(); ++k) textures.more[k] = mipTextureOf(pictures.strips[k]);
    textures.flag = pictures.hasMode3Strips ? 1 : 0;
    return textures;
}

// The cinematic takes only the sky; out is left untouched when the entry cannot be read.
core::Outcome<core::Done> readCinematicReflections(GameFiles& game, std::uint32_t entry, CinematicReflections& out) {
    auto pictures = readReflectionPictures(game, entry);
    if (!pictures.ok) return core::Outcome<core::Done>::passOn(pictures);
    out.sky = mipTextureOf(pictures.value.sky);
    out.blank = MipTexture{1, 1, {{0u}}};
    return core::Done{};
}

} // namespace varnel::assets
