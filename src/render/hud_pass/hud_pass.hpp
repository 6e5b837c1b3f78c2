#pragma once
// The HUD pass draws one HudLayer (quads and Gouraud triangles in the game's
// 448-line screen units) into a private layer picture at the integer scale
// layerScale gives, then resolves that picture onto an RGBA8 target with an
// exact area filter that keeps the layer's shape (bars stay transparent).
// The target then holds premultiplied colour with coverage in alpha.
//
// Kernels ("hud" layout: set base, picture width, picture height, first
// record, layer width; quads at t0, 80 bytes each; triangles at t1, 112):
// - "hud-vs": a quad's corner (rotated about its pivot) in the picture;
//   "hud-vs-triangle" a triangle's; "hud-vs-resolve" the full-screen one.
// - Pixel: the vertex colour, times the texel of sheet or bound picture
//   (nearest or bilinear) when the record names one; quads test their alpha
//   against the reference on the console's 0..128 scale. Output per blend:
//   opaque (colour, 1), alpha and alpha-add (colour, alpha), scale (a, a, a,
//   0), add (colour, 0); the triangle variants have no alpha test.
// - "hud-ps-resolve-lean": the area footprint of a target pixel in the layer
//   picture, at most 7 texels an axis, all four channels.
// - "hud-ps-resolve-over": the same footprint laid straight over an output
//   (blended one and one minus source alpha, colour only): each channel as
//   an RGBA8 target would store it and a read give it back, so the output
//   gets the bits of a resolve into a cleared target laid over at alpha 1.

#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"
#include "render/frame/hud_layer.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace varnel::render {

// The sheet textures layers name, in one descriptor set "hud sheets".
struct HudSheets {
    rhi::Device* device = nullptr;
    std::vector<std::shared_ptr<rhi::Texture>> sheets;
    std::shared_ptr<rhi::DescriptorSet> set;

    // Replaces sheet `index`'s whole picture (the GPU must not be reading it).
    void replace(std::uint32_t index, const assets::RgbaSheet& sheet) const;
    // Hands every sheet texture and then the set to the retire list.
    void retire(std::uint64_t fence) const;
};

std::unique_ptr<HudSheets> makeHudSheets(rhi::Device& device, std::span<const assets::RgbaSheet> pictures);
// The RGBA8 target "hud": render target and sampled, clear value zero.
std::shared_ptr<rhi::Texture> makeHudTarget(rhi::Device& device, std::uint32_t width, std::uint32_t height);

inline constexpr std::uint32_t kHudQuadBytes = 80;
inline constexpr std::uint32_t kHudTriangleBytes = 112;
inline constexpr std::uint32_t kLayerPictureWidthLimit = 16384;

// The records the pass and its kernels share.
namespace hud {
// Pictures bound to a layer besides the sheets.
inline constexpr std::uint32_t kBoundLimit = 2;
// The pixels the CPU device hands a pixel kernel at once: the resolve boxes
// cover whole runs of them (its kernels check the device's count).
inline constexpr std::uint32_t kResolveBatch = 16;
} // namespace hud

// Pixels [x0, x1) x [y0, y1) of a target.
struct ResolveBox {
    std::uint32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
inline constexpr std::uint32_t kResolveBoxLimit = 64;
// Boxes that do not overlap.
struct ResolveBoxes {
    std::array<ResolveBox, kResolveBoxLimit> boxes{};
    std::uint32_t count = 0;
};

// The parts of a W x H target the layer's quads and triangles can reach
// through the resolve (none for an empty layer): outside them the resolve
// reads only clear texels and gives zeros, as the target's clear does. The
// target is taken as at most 64 x 64 tiles (each a multiple of 16 pixels
// wide and at least 16 rows tall); a box is a run of reached tiles in a
// row, made taller over the rows with the same run. Nothing when a corner
// is NaN or there would be more than kResolveBoxLimit boxes (the whole
// target is resolved then).
std::optional<ResolveBoxes> planResolveBoxes(const HudLayer& layer, std::uint32_t width, std::uint32_t height);
// What a target holds besides zeros: the boxes last resolved into it when
// known; unknown (the whole target may hold anything) before its first
// resolve, after a whole-target one and whenever someone else may have drawn.
struct HudTargetState {
    bool known = false;
    ResolveBoxes boxes;
};
// The parts of `previous` that `current` leaves out, as boxes that do not
// overlap; nothing when there would be more than kResolveBoxLimit.
std::optional<ResolveBoxes> boxesLeftOut(const ResolveBoxes& previous, const ResolveBoxes& current);

// The target pixels of the layer's units [left, right] x [top, bottom],
// widened by 2 units and 2 pixels each way, its columns out to multiples of
// 16, and kept inside the target (empty when it misses it; the layer's
// units as NaN are not taken).
ResolveBox layerBox(float left, float top, float right, float bottom, std::uint32_t width, std::uint32_t height,
                    float layerWidth);
// Snaps an unrotated quad's edges to whole units, at least one unit wide
// unless empty: per axis a = ceil(x - 0.5), e = ceil(x + w - 0.5).
void snapQuadRect(float& x, float& w);
// ceil(scale x layer width) in single precision.
std::uint32_t layerPictureWidth(std::uint32_t scale, float layerWidth);

class HudPass {
public:
    HudPass(rhi::Device& device, std::shared_ptr<const HudSheets> sheets, std::uint32_t frameSlots);
    ~HudPass();

    // Slot = frame slot modulo the slot count; bound pictures are absolute
    // heap indices named by the layer as -3 and -2.
    core::Outcome<core::Done> record(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer,
                                     std::uint32_t slot, std::span<const std::uint32_t> bound = {});
    // The same with what the target holds: where it is known, the target is
    // not cleared whole; the resolve covers this layer's boxes and those of
    // the last one it leaves out (where it gives zeros), so the target gets
    // the same bits. `state` becomes what the target then holds.
    core::Outcome<core::Done> record(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer,
                                     std::uint32_t slot, HudTargetState& state,
                                     std::span<const std::uint32_t> bound = {});
    // The same layer resolved straight over `output`, kept or first cleared
    // to opaque black (once the layer is accepted): only where the layer
    // reaches, as a cleared target laid over would leave the rest as it was.
    core::Outcome<core::Done> recordOver(rhi::CommandList& list, rhi::Texture& output, const HudLayer& layer,
                                         std::uint32_t slot, bool clearBlack,
                                         std::span<const std::uint32_t> bound = {});
    void setSheets(std::shared_ptr<const HudSheets> sheets);
    // Gives up every slot's layer picture; the next record makes it again.
    void releaseLayers();

    // The layer picture of a slot (null before its first record).
    const rhi::Texture* layerPicture(std::uint32_t slot) const;

private:
    core::Outcome<core::Done> recordLayer(rhi::CommandList& list, rhi::Texture& target, const HudLayer& layer,
                                          std::uint32_t slot, std::span<const std::uint32_t> bound, bool over,
                                          bool clearBlack, HudTargetState* state);

    struct LayerPicture {
        std::uint32_t scale = 0;
        std::uint32_t width = 0;
        std::shared_ptr<rhi::Texture> picture;
        std::shared_ptr<rhi::DescriptorSet> set;
    };

    rhi::Device& device_;
    std::shared_ptr<const HudSheets> sheets_;
    std::array<std::shared_ptr<rhi::Pipeline>, 5> quadPipelines_;
    std::array<std::shared_ptr<rhi::Pipeline>, 5> trianglePipelines_;
    std::shared_ptr<rhi::Pipeline> resolve_;
    std::shared_ptr<rhi::Pipeline> resolveOver_;
    std::vector<std::shared_ptr<rhi::Buffer>> quadBuffers_;
    std::vector<std::shared_ptr<rhi::Buffer>> triangleBuffers_;
    std::vector<LayerPicture> layers_;
};

} // namespace varnel::render
