/*
 * Blurs the scene colour by depth through a chain of draws on a coarse grid. The constructor makes
 * textures for the grid at zoom 1 and five pipelines, and record works out the grid for the
 * current zoom, folds the scene down, runs the round trips, sums the bands and blends the result
 * back over the scene. All grid textures sit in one descriptor set, and each draw picks its source
 * by entry number. The draws must keep their order, since each reads what earlier ones wrote.
 */
#include "render/post/dof_pass.hpp"

#include "render/post/compose_pass.hpp"
#include "render/post/post_kernel.hpp"
#include "rhi/shader.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Recorded = core::Outcome<Done>;
using post::asWord;

using namespace dof;

const rhi::LayoutDesc& dofLayout() {
    static const rhi::LayoutDesc layout = post::constantsLayout("dof", 28);
    return layout;
}

// Indexed by set entry minus kGrid, so the order must follow dof::Entry: 0 the grid, 1 and 2 the
// means, 3 to 9 the blurred copies, 10 to 17 the band sums.
const char* const kTextureNames[18] = {"dof grid",         "dof mean",         "dof mean",         "dof blurred",
                                       "dof blurred trip", "dof blurred trip", "dof blurred trip", "dof blurred trip",
                                       "dof blurred trip", "dof blurred trip", "dof band sum",     "dof band sum",
                                       "dof band sum",     "dof band sum",     "dof band sum",     "dof band sum",
                                       "dof band sum",     "dof band sum"};

} // namespace

// Both cell sizes come from the height; the width just sets the number of columns. At 1920 x 1080
// and zoom 1 the cell is 2.25 x 4.82 pixels and the grid 854 x 224.
DofGrid dofGrid(std::uint32_t width, std::uint32_t height, float zoom) {
    const double h = static_cast<double>(height), z = static_cast<double>(zoom);
    const double wideCell = h / 480.0 * z, tallCell = h / 224.0 * z;
    const double cw = std::max(1.0, wideCell), ch = std::max(1.0, tallCell);
    DofGrid g;
    g.cw = static_cast<float>(cw);
    g.ch = static_cast<float>(ch);
    // A cell is not allowed below one pixel, and the tap spacing makes up for it: at height 360
    // the wanted width is 0.75, so cw is 1 and sx is 0.75.
    g.sx = static_cast<float>(wideCell / cw);
    g.sy = static_cast<float>(tallCell / ch);
    // The small subtraction keeps a quotient that rounding left just above a whole number, such as
    // 224.0000000001, from becoming 225.
    g.gw = static_cast<std::uint32_t>(std::max(1.0, std::ceil(static_cast<double>(width) / cw - 0.000001)));
    g.gh = static_cast<std::uint32_t>(std::max(1.0, std::ceil(h / ch - 0.000001)));
    return g;
}

DofPass::DofPass(rhi::Device& device, const SceneTargets& targets) {
    requireSoundTargets(targets);
    targets_ = targets;
    // A larger zoom gives larger cells and so no more of them, which makes the zoom 1 grid big
    // enough for the whole range record accepts.
    grid_ = dofGrid(targets.width, targets.height, 1.0f);
    set_ = device.createDescriptorSet(20, "dof");
    set_->set(kColour, targets_.colour.get(), -1, false);
    set_->set(kDepth, targets_.depth.get(), -1, false);
    for (std::size_t i = 0; i < textures_.size(); ++i) {
        rhi::TextureDesc d;
        d.format = rhi::Format::RGBA16F;
        d.width = grid_.gw;
        d.height = grid_.gh;
        d.mips = 1;
        d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
        d.name = kTextureNames[i];
        textures_[i] = device.createTexture(d);
        set_->set(static_cast<std::uint32_t>(kGrid + i), textures_[i].get(), -1, false);
    }
    const char* const kernels[5] = {"dof-fold-down-ps", "dof-fold-blur-ps", "dof-fold-ps", "dof-fold-band-ps",
                                    "dof-fold-up-ps"};
    for (std::uint32_t p = 0; p < 5; ++p) {
        rhi::GraphicsPipelineDesc d = makeFullscreenShader(dofLayout(), rhi::shaderByName(kernels[p]));
        d.colourFormats[0] = rhi::Format::RGBA16F;
        // Source + scene x source alpha: the kernel puts the share of the scene to keep in its
        // alpha, and the blend unit applies it, so the shader need not read the colour target it
        // draws to.
        if (p == kFoldUp) {
            d.blend[0].enable = 1;
            d.blend[0].srcColour = rhi::BlendFactor::One;
            d.blend[0].dstColour = rhi::BlendFactor::SrcAlpha;
            d.blend[0].srcAlpha = rhi::BlendFactor::One;
            d.blend[0].dstAlpha = rhi::BlendFactor::Zero;
        }
        pipelines_[p] = device.graphicsPipeline(d);
    }
}

DofPass::~DofPass() = default;

Recorded DofPass::record(rhi::CommandList& list, const DepthOfFieldPlanes& planes, float zoom) {
    const std::uint32_t trips = planes.on;
    if (trips == 0) return Done{};
    // The limit also guards the set: blurred copies take entries 5 to 11, and an eighth would land
    // on 12, the first band sum.
    if (trips > kMaxTrips)
        return Recorded::failure("the depth of field has " + std::to_string(trips) + " round trips, over the " +
                                 std::to_string(kMaxTrips) + " the original makes");
    if (planes.farCount > kMaxBands || planes.nearCount > kMaxBands)
        return Recorded::failure("the depth of field has more than " + std::to_string(kMaxBands) + " bands on a side");
    // All four values of each group are checked, including those beyond the band counts, because
    // all of them are copied into the constants.
    for (const Float4* values : {&planes.farPlanes, &planes.nearPlanes, &planes.farAlphas, &planes.nearAlphas})
        for (const float v : *values)
            if (!post::finite(v))
                return Recorded::failure("the depth of field has a depth or an alpha that is not a number");
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(zoom >= 1.0f && zoom <= 4.0f))
        return Recorded::failure("the depth of field's scale is outside 1 to 4 (the screen fill's zoom)");
    const DofGrid g = dofGrid(targets_.width, targets_.height, zoom);
    if (g.gw > grid_.gw || g.gh > grid_.gh)
        return Recorded::failure("the depth of field's grid is larger than the one made for the zoom 1");

    // Words 3, 26 and 27 change from draw to draw and are filled in just before each one; the rest
    // stay fixed for the whole pass.
    std::uint32_t words[28] = {};
    words[0] = set_->baseIndex();
    words[1] = planes.farCount;
    words[2] = planes.nearCount;
    for (std::size_t i = 0; i < 4; ++i) {
        words[4 + i] = asWord(planes.farPlanes[i]);
        words[8 + i] = asWord(planes.nearPlanes[i]);
        words[12 + i] = asWord(planes.farAlphas[i]);
        words[16 + i] = asWord(planes.nearAlphas[i]);
    }
    words[20] = asWord(g.cw);
    words[21] = asWord(g.ch);
    words[22] = asWord(g.sx);
    words[23] = asWord(g.sy);
    words[24] = g.gw;
    words[25] = g.gh;
    const auto texture = [&](std::uint32_t entry) -> rhi::Texture& { return *textures_[entry - kGrid]; };
    // Draws one grid texture and turns it back to shader reading, so that the next draws can use
    // it as a source.
    const auto gridDraw = [&](std::uint32_t pipe, std::uint32_t target, std::uint32_t trip, std::uint32_t source,
                              std::uint32_t band) {
        words[3] = trip;
        words[26] = source;
        words[27] = band;
        list.use(texture(target), rhi::UseRenderTarget, -1);
        post::drawFullscreen(list, texture(target), g.gw, g.gh, dofLayout(), *pipelines_[pipe], words, 28);
        list.use(texture(target), rhi::UseShaderRead, -1);
    };
    list.beginScope("dof");
    list.use(*targets_.colour, rhi::UseShaderRead, -1);
    list.use(*targets_.depth, rhi::UseShaderRead, -1);
    gridDraw(kFoldDown, kGrid, 0, 0, 0);
    // The two means take turns, so a fold does not read its own target: trip 1 goes from the grid
    // to mean 0, trip 2 from mean 0 to mean 1, trip 3 back to mean 0. The blur of trip j then
    // reads the mean just written, and trip 0 reads the grid itself. The fold comes first and
    // needs the blurred copy of the trip before.
    for (std::uint32_t j = 0; j < trips; ++j) {
        if (j > 0) gridDraw(kFold, kMean + ((j - 1) & 1u), j, j == 1 ? kGrid : kMean + (j & 1u), 0);
        gridDraw(kFoldBlur, kBlurred + j, j, j == 0 ? kGrid : kMean + ((j - 1) & 1u), 0);
    }
    for (std::uint32_t b = 1; b <= planes.farCount; ++b) gridDraw(kFoldBand, kBandSum + b - 1, trips, 0, b);
    // Near bands start at 5 whatever the far count is, so two far and one near band use 1, 2 and
    // 5.
    for (std::uint32_t b = 5; b < 5 + planes.nearCount; ++b) gridDraw(kFoldBand, kBandSum + b - 1, trips, 0, b);
    // The colour was a shader input for the fold down and must become a render target before the
    // final blend.
    list.use(*targets_.colour, rhi::UseRenderTarget, -1);
    words[3] = trips;
    words[26] = 0;
    words[27] = 0;
    post::drawFullscreen(list, *targets_.colour, dofLayout(), *pipelines_[kFoldUp], words, 28);
    list.endScope();
    return Done{};
}

} // namespace varnel::render
