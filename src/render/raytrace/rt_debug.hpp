#pragma once
// The developer's view of the ray-traced world: each pixel's primary ray
// traced through the frame slot's top-level structure, coloured by what it
// hits (in the materials view, by the hit material's class).

#include "render/frame/command_stream.hpp"
#include "render/raytrace/ray_trace_scene.hpp"
#include "render/scene/material_keys.hpp"
#include "render/scene/scene.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::render {

inline constexpr std::uint32_t kRtDebugConstants = 22;
const rhi::LayoutDesc& rtDebugLayout();

// The class colours (0xRRGGBB) and the legend's fixed cases.
inline constexpr std::uint32_t kRtDebugClassColours[15] = {0x50505A, 0xF5F5F5, 0xAAAAAA, 0xDC2828, 0x78C8E6,
                                                           0x3C78FF, 0x28A03C, 0x8C5F32, 0x96DC3C, 0x00C8C8,
                                                           0xFF9614, 0xC850C8, 0xFFF03C, 0xB4AAFF, 0xFF82AA};
inline constexpr std::uint32_t kRtDebugUnclassified = 0xFF00FF;
inline constexpr std::uint32_t kRtDebugNoTexture = 0x3C1E1E;
inline constexpr std::uint32_t kRtDebugNoPalette = 0x808000;
inline constexpr std::uint32_t kRtDebugNoHit = 0x050505;

class RtDebugPass {
public:
    static std::shared_ptr<RtDebugPass> create(rhi::Device& device);
    ~RtDebugPass();
    void setPalette(std::vector<std::uint32_t> words);
    void record(rhi::CommandList& list, RayTraceScene& world, std::uint32_t slot, const CommandStream& stream,
                std::uint8_t mode, std::uint32_t width, std::uint32_t height);
    // The texture of the last slot recorded, or none.
    std::shared_ptr<rhi::Texture> output() const;
    std::uint32_t paletteCount() const { return paletteCount_; }

private:
    explicit RtDebugPass(rhi::Device& device) : device_(&device) {}
    rhi::Device* device_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
    std::shared_ptr<rhi::Buffer> palette_;
    std::shared_ptr<rhi::DescriptorSet> paletteSet_;
    std::uint32_t paletteCount_ = 0;
    std::vector<std::shared_ptr<rhi::Texture>> textures_;
    std::uint32_t lastSlot_ = 0;
};

// One RGBA8 word (red lowest, alpha 255) per scene material.
std::vector<std::uint32_t> rtDebugMaterialClasses(const Scene& scene, std::span<const MaterialClassWord> signals);
std::string rtDebugLegend();

} // namespace varnel::render
