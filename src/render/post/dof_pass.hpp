#pragma once
// The depth blur of a view's scene colour. The picture is folded down into
// a grid standing for a 640 x 224 picture at the screen fill's zoom, blurred
// and folded once per round trip, each band's mix of the blurred copies is
// summed, and the sum folded back up into the scene colour with a blend: a
// pixel of band b with alpha a ends as (1 - a)^R x scene + the sum over k of
// a x (1 - a)^(R - 1 - k) x blurred k.
//
// Kernels ("dof" layout, 28 constants: set base, far and near band counts,
// the draw's round-trip word, far depths, near depths, far alphas, near
// alphas, cw, ch, sx, sy, gw, gh, source entry, band):
// - "dof-fold-down-ps": a cell's mean colour; alpha the band alpha of its
//   nearest-to-far depth, or -1 when a threshold crosses the cell (mixed).
// - "dof-fold-blur-ps": a 3 x 3 tent (1/4, 1/2, 1/4) of bilinear reads at
//   the tap spacing.
// - "dof-fold-ps": one round trip per cell: a cell of one band mixes the
//   source with the previous blurred copy spread over its pixels and
//   averaged back; a mixed cell replays the trips per pixel with each
//   pixel's own alpha (half precision after each step) and averages.
// - "dof-fold-band-ps": a band's sum of the blurred copies.
// - "dof-fold-up-ps": per scene pixel, (band sum read bilinearly, keep =
//   (1 - a)^R), blended as S + scene x keep; band 0 writes (0, 0, 0, 1).

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>

namespace varnel::render {

// The records the pass and its kernels share: the limits, the set's
// entries and the five pipelines.
namespace dof {
constexpr std::uint32_t kMaxTrips = 7, kMaxBands = 4;
enum Entry : std::uint32_t { kColour = 0, kDepth = 1, kGrid = 2, kMean = 3, kBlurred = 5, kBandSum = 12 };
enum Pipe : std::uint32_t { kFoldDown = 0, kFoldBlur = 1, kFold = 2, kFoldBand = 3, kFoldUp = 4 };
} // namespace dof

struct DofGrid {
    float cw = 1.0f, ch = 1.0f; // cell size in scene pixels
    float sx = 1.0f, sy = 1.0f; // tap spacing in cells
    std::uint32_t gw = 1, gh = 1;
};

// Computed in double precision: cw = max(1, H / 480 z), ch = max(1, H / 224
// z), the spacing 1 unless a cell was widened, gw = max(1, ceil(W / cw -
// 1e-6)), gh likewise.
DofGrid dofGrid(std::uint32_t width, std::uint32_t height, float zoom);

class DofPass {
public:
    DofPass(rhi::Device& device, const SceneTargets& targets);
    ~DofPass();
    // The stream's planes: round trips = on, far bands = farCount, near
    // bands = nearCount; zoom = the screen fill's zoom.
    core::Outcome<core::Done> record(rhi::CommandList& list, const DepthOfFieldPlanes& planes, float zoom);

private:
    SceneTargets targets_;
    DofGrid grid_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    // grid, mean 0 and 1, blurred 0 to 6, band sum 1 to 8: set entries 2 to 19.
    std::array<std::shared_ptr<rhi::Texture>, 18> textures_;
    std::array<std::shared_ptr<rhi::Pipeline>, 5> pipelines_;
};

} // namespace varnel::render
