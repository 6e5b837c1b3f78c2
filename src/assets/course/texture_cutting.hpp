#pragma once
// Cuts a model's textures down to the rectangle its triangles sample, grown
// by one texel on every side, and fits the texture coordinates to the cut.

#include "assets/course/props_textures.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/gs/picture.hpp"
#include "assets/model/part_sets.hpp"

#include <span>

namespace varnel::assets {

struct TextureCut {
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t right = 0;  // exclusive
    std::uint32_t bottom = 0; // exclusive
    friend bool operator==(const TextureCut&, const TextureCut&) = default;
};

core::Outcome<TextureCut> cutTextures(std::span<const TextureUse> uses);
// The picture must be indexed and of the uses' size.
MipTexture cutTexture(const Picture& picture, const TextureCut& cut);
void rescaleToCut(std::span<ModelPart> parts, std::uint32_t width, std::uint32_t height, const TextureCut& cut);

} // namespace varnel::assets
