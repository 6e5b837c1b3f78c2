// The menu figure's silhouette kernels "figure-vs" and "figure-ps" on the CPU device
// (render/menu_trail/menu_figure_pass.hpp says what they draw).

#include "render/menu_trail/course_card_trail_pass.hpp"
#include "render/menu_trail/menu_figure_pass.hpp"
#include "rhi/cpu/kernels.hpp"
#include "shaders/groups.hpp"

#include <cstring>

namespace varnel::shaders::figure {

namespace {

using namespace render;
using rhi::cpu::KernelContext;
using rhi::cpu::PixelBatch;

float figureWordFloat(std::uint32_t w) {
    // Takes the word's bits as a float through a copy, which the aliasing rules allow.
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void figureVertex(const KernelContext& k, const rhi::cpu::VertexInput& in, rhi::cpu::VertexOutput& out) {
    // A vertex is two packed floats, x then y, so vertex 3 is read at bytes 24 and 28.
    const std::uint64_t at = std::uint64_t{in.vertexId} * 8;
    const float x = figureWordFloat(k.readWord(0, at)), y = figureWordFloat(k.readWord(0, at + 4));
    const float scale = k.constantFloat(0, 0), w = k.constantFloat(0, 1), h = k.constantFloat(0, 2);
    const float offset = k.constantFloat(0, 3);
    // The offset is added before scaling, so it is in the figure's own units: offset 10, x 310,
    // scale 2 and width 640 give 1, the right edge. The y below takes no offset and is flipped,
    // because it counts down from the top.
    out.position[0] = (offset + x) * scale / w * 2.0f - 1.0f;
    out.position[1] = 1.0f - scale * y / h * 2.0f;
    out.position[2] = 0.0f;
    out.position[3] = 1.0f;
}

void figurePixel(const KernelContext&, PixelBatch& b) {
    // Every covered pixel is opaque white, so only the shape drawn by the triangles shows.
    for (std::uint32_t q = 0; q < 4; ++q)
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][q][j] = 1.0f;
}

} // namespace

} // namespace varnel::shaders::figure

namespace varnel::shaders {

void registerFigureKernels() {
    using namespace figure;
    using rhi::cpu::KernelInfo;
    using rhi::cpu::Stage;
    // Neither kernel passes varyings: figureVertex writes only a position and figurePixel reads
    // nothing from its batch but the count.
    const KernelInfo kernels[] = {
        {"figure-vs", Stage::Vertex, figureVertex, nullptr, nullptr, 0, 0},
        {"figure-ps", Stage::Pixel, nullptr, figurePixel, nullptr, 0, rhi::cpu::KernelNoDerivatives},
    };
    rhi::cpu::registerKernels(kernels);
}

} // namespace varnel::shaders
