#pragma once
// The figure's silhouette for the menus' layer: the figure's triangles drawn
// as opaque white coverage into a picture cleared to transparent, which the
// layer uses as a mask. Layer space as the course card trail's.
//
// Kernels ("menu figure" layout: four constants - scale, picture width,
// picture height, x offset - and the corners at t0, 8 bytes each):
// "figure-vs" corner i of the buffer, shifted by the x offset; "figure-ps"
// (1, 1, 1, 1).

#include "core/outcome.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace varnel::render {

// Three packed corners {x, y}, copied to the GPU as they lie.
struct SilhouetteTriangle {
    float corners[6] = {};
};

// What the menus hand the figure pass.
struct Silhouette {
    std::vector<SilhouetteTriangle> triangles;
    float width = 640.0f; // the layer's width
    float xOffset = 0.0f; // layer units
};

inline constexpr std::uint32_t kSilhouetteTriangles = 32768;
inline constexpr std::uint64_t kSilhouetteBufferBytes = 786432;

class MenuFigurePass {
public:
    // Raises rhi::Error "menu figure pass: no frame in flight" for 0.
    MenuFigurePass(rhi::Device& device, std::uint32_t framesInFlight);
    ~MenuFigurePass();
    MenuFigurePass(const MenuFigurePass&) = delete;
    MenuFigurePass& operator=(const MenuFigurePass&) = delete;

    // Draws the coverage; the value is the picture's bindless slot.
    // Failures: "menu figure pass: N triangles are more than the 32768 a
    // figure takes", "menu figure pass: a zero scale".
    core::Outcome<std::uint32_t> record(rhi::CommandList& list, const Silhouette& figure, std::uint32_t scale,
                                        std::uint32_t slot);
    // The slot of the picture drawn for this scale and width, or none.
    std::optional<std::uint32_t> picture(rhi::CommandList& list, std::uint32_t scale, float width);

    rhi::Texture* coverage() const { return picture_.get(); }

private:
    void resize(std::uint32_t scale, std::uint32_t width);

    rhi::Device& device_;
    std::shared_ptr<rhi::Pipeline> pipeline_;
    std::vector<std::shared_ptr<rhi::Buffer>> buffers_;
    std::shared_ptr<rhi::Texture> picture_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    std::uint32_t scale_ = 0;
    std::uint32_t width_ = 0;
    bool drawn_ = false;
};

const rhi::LayoutDesc& menuFigureLayout();

} // namespace varnel::render
