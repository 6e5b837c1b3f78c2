#pragma once
// The last step of every 2D screen: a picture of 640 x 448 units drawn at an
// integer scale, brought onto an output of any size by an exact area filter
// that keeps the 4:3 shape with black bars.
//
// Kernels "picture-resolve-vs" (the full-screen triangle) and
// "picture-resolve-ps": per output pixel, the footprint of the pixel in the
// picture (moved by the zoom about the output's centre and by the centre
// line vertically, cut to its middle 7 texels an axis), each covered texel
// weighted by its overlapped length in x and y; alpha 1.

#include "rhi/device.hpp"

#include <cstdint>
#include <memory>

namespace varnel::render {

struct PicturePlacement {
    float zoom = 1.0f;
    float centreLine = 224.0f; // the layer line put at the output's vertical middle
};

// The "picture-resolve" layout: five root constants (picture index, output
// width, output height, zoom, centre line).
const rhi::LayoutDesc& pictureResolveLayout();
std::shared_ptr<rhi::Pipeline> makePictureResolve(rhi::Device& device);
void drawPictureResolve(rhi::Pipeline& pipeline, rhi::CommandList& list, rhi::Texture& picture,
                        std::uint32_t pictureIndex, rhi::Texture& output, const PicturePlacement& placement);

// The texels [first, first + count) an area footprint [start, start + size)
// covers in a picture `extent` texels long, each with its overlapped length
// divided by size (not renormalised at the picture's edge). A footprint
// over 7 texels is cut to its middle 7 first; at most 8 texels.
struct AreaCover {
    std::int32_t first = 0;
    std::uint32_t count = 0;
    float weight[8] = {};
};
AreaCover areaCover(float start, float size, float extent);

} // namespace varnel::render
