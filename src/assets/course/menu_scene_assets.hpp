#pragma once
// What the menus' 3D scene hands the renderer besides the course view's own
// records: the menus' models and the floor's and platform's geometry.

#include "assets/gs/mip_texture.hpp"
#include "assets/model/draw_state_order.hpp"
#include "assets/model/part_sets.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace varnel::assets {

// One of the menus' models (the turntable's engines and awards): its parts,
// its pictures by texture key and how its base draw is drawn (0: not set).
struct RenderMenuModel {
    std::vector<ModelPart> parts;
    std::map<TextureKey, MipTexture, render::DrawStateLess> textures;
    std::uint8_t base = 0;
};

// A vertex of the menus' floor tile and platform.
struct FloorVertex {
    float x = 0, y = 0, z = 0;
    std::array<float, 4> colour{};
    float u = 0, v = 0;
    std::uint8_t flag = 0;
    float value = 0;
};

struct FloorGeometry {
    std::vector<FloorVertex> vertices;
    std::vector<std::uint32_t> indices; // three a triangle
};

} // namespace varnel::assets
