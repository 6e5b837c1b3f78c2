#pragma once
// Which texels of which textures a set of model parts samples: one bitmap per
// texture key, built from every textured triangle's coordinate range.

#include "assets/model/draw_state_order.hpp"
#include "assets/model/part_sets.hpp"
#include "core/outcome.hpp"

#include <bitset>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct PropsTextureUse {
    TextureKey key;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint64_t> texels; // bit y * width + x
    std::uint8_t mipLevels = 0;
};
// The texture cutting's name for the same record.
using TextureUse = PropsTextureUse;

using AxisTexels = std::bitset<1024>;

struct TexelBox {
    float minU = 1e30f;
    float minV = 1e30f;
    float maxU = -1e30f;
    float maxV = -1e30f;
};

struct PropsTextureAccumulator {
    std::map<TextureKey, PropsTextureUse, render::DrawStateLess> uses;
    std::string failure;
};

inline constexpr std::uint32_t kMaxAxisTexels = 1024;
// Coordinates whose texel position lies further out than this are refused.
inline constexpr double kMaxTexelPosition = double(1 << 24);

core::Outcome<std::vector<PropsTextureUse>> readCoursePropsTextures(std::span<const ModelPart> parts);
void addDrawTexels(PropsTextureAccumulator& accumulator, const gs::DrawState& state, const TexelBox& box);
core::Outcome<AxisTexels> axisTexels(float minimum, float maximum, std::uint32_t size, std::uint8_t wrap,
                                     std::uint16_t first, std::uint16_t second);
std::vector<PropsTextureUse> collectTextureUses(PropsTextureAccumulator& accumulator);

} // namespace varnel::assets
