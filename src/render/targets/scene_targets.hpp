#pragma once
// The scene targets of a view: scene colour, motion vectors, reactive mask
// and scene depth of one size.
//
// Least version; its owner (the render passes) fills it in.

#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace varnel::render {

struct SceneTargets {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<rhi::Texture> colour;   // RGBA16F, clear (0, 0, 0, 1)
    std::shared_ptr<rhi::Texture> motion;   // RG16F, clear 0
    std::shared_ptr<rhi::Texture> reactive; // R8, clear 0
    std::shared_ptr<rhi::Texture> depth;    // D32S8, clear depth 0, stencil 128

    // Empty when the four textures are present and of the targets' size;
    // else what is wrong.
    std::string check() const;
};

SceneTargets makeSceneTargets(rhi::Device& device, std::uint32_t width, std::uint32_t height);

} // namespace varnel::render
