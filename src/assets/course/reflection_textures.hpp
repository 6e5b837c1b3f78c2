#pragma once
// Reflection pictures as the renderer's textures: the course view's sky and
// strips, and the cinematic's reflection sky.

#include "assets/course/reflection_file.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/model/car_pictures.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>

namespace varnel::assets {

struct ReflectionTextures {
    MipTexture main;
    std::array<MipTexture, 4> more; // by reflection mode; entry 0 stays empty
    std::uint8_t flag = 0;
};

ReflectionTextures reflectionTexturesOf(const ReflectionFile& pictures);
// The sky of the reflection file in the entry, and a one-texel texture of 0.
core::Outcome<core::Done> readCinematicReflections(GameFiles& game, std::uint32_t entry, CinematicReflections& out);

} // namespace varnel::assets
