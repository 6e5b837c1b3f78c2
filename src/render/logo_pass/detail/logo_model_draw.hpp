#pragma once
// The logo field's model draw (the five letters: a black base pass that
// writes depth, then the sphere picture added where the letters face the
// viewer) and the feedback glow that smears the previous field into the new
// one.
//
// Kernels "logo-model-vs", "logo-model-base-ps", "logo-model-environment-ps",
// "logo-glow-vs" and "logo-glow-ps".

#include "render/logo_pass/logo_art.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::render::detail {

// The picture the model and the glow draw into, and the set they read.
struct LogoField {
    std::uint32_t setBase = 0;
    std::uint32_t scale = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class LogoModelDraw {
public:
    // Refuses (render error) an ambient weight that is no whole weight over
    // 0x80, a sphere picture outside the images, a part outside the vertices.
    LogoModelDraw(rhi::Device& device, const LogoModel& model, std::uint32_t imageCount);

    // The base (black, depth written) or environment (sphere added) pass of
    // every visible letter.
    void record(rhi::CommandList& list, const LogoField& field, const std::array<LogoPose, kLogoLetters>& poses,
                bool environment) const;

    rhi::Buffer& buffer() const { return *buffer_; }

private:
    std::array<LogoPart, kLogoLetters> parts_{};
    float focal_ = 0.0f, verticalScale_ = 0.0f, depthOffset_ = -108.0f;
    std::uint32_t ambient_ = 0;
    std::uint32_t sphere_ = 0;
    std::shared_ptr<rhi::Buffer> buffer_;
    std::shared_ptr<rhi::Pipeline> base_;
    std::shared_ptr<rhi::Pipeline> environment_;
};

class LogoGlow {
public:
    explicit LogoGlow(rhi::Device& device);
    void record(rhi::CommandList& list, const LogoField& field, std::uint32_t previousEntry,
                std::uint32_t strength) const;

private:
    std::shared_ptr<rhi::Pipeline> pipeline_;
};

} // namespace varnel::render::detail
