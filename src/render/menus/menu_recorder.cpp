/*
 * Records menu layers into command lists and submits them, using a ring of slots whose fences tell
 * when per-slot buffers may be written again. A layer goes either straight over the output in one
 * list, or into an own target by prepare and from there over the output by drawPrepared. The trail
 * and figure passes draw first, because the HUD pass reads their pictures. Objects that submitted
 * lists may still read are replaced or dropped after a wait. A separate dissolve blends a scratch
 * picture over an output.
 */
#include "render/menus/menu_recorder.hpp"

#include "render/targets/picture_upload.hpp"

#include <array>
#include <utility>

namespace varnel::render {

namespace {

using core::Done;
using Drawn = core::Outcome<Done>;
using Fenced = core::Outcome<std::uint64_t>;

} // namespace

// The HUD pass shares the sheets, so sheets_ must stay declared before hudPass_. A slot fence of 0
// means nothing was submitted in that slot yet.
MenuRecorder::MenuRecorder(rhi::Device& device, std::span<const assets::RgbaSheet> sheets, std::uint32_t slots)
    : device_(device), sheets_(makeHudSheets(device, sheets)),
      hudPass_(std::make_unique<HudPass>(device, sheets_, slots)), slotFences_(slots, 0) {}

// The passes drop their objects at once: lists in flight may still read them.
MenuRecorder::~MenuRecorder() {
    // Waiting can throw, and an exception leaving a destructor would end the program.
    try {
        waitForSlots();
    } catch (...) {
        // A lost device runs nothing more: there is nothing to wait for.
    }
}

std::unique_ptr<MenuRecorder> makeMenuRecorder(rhi::Device& device, std::span<const assets::RgbaSheet> sheets,
                                               std::uint32_t slots) {
    return std::make_unique<MenuRecorder>(device, sheets, slots);
}

// Keeps the target while the size matches. Otherwise the GPU must be idle first, as the assignment
// at the end drops the old target and its pass at once. The new pair is complete before it is
// stored.
void MenuRecorder::ensureMenuTarget(std::uint32_t width, std::uint32_t height) {
    if (menuTarget_) {
        const rhi::TextureDesc& d = menuTarget_->target->desc();
        if (d.width == width && d.height == height) return;
        waitDeviceIdle(device_);
    }
    auto made = std::make_unique<MenuTarget>();
    made->target = makeHudTarget(device_, width, height);
    made->over = std::make_unique<MenuOverPass>(device_, made->target, false);
    menuTarget_ = std::move(made);
}

void MenuRecorder::waitForSlots() {
    for (const std::uint64_t fence : slotFences_)
        if (fence != 0) device_.waitIdle(fence);
}

// Draws the parts the layer names, then the layer itself. A null `over` sends it into menuTarget_,
// which must then exist at this size.
Drawn MenuRecorder::drawLayer(rhi::CommandList& list, std::uint32_t slot, const HudLayer& layer,
                              const CourseCardTrail* trail, const Silhouette* figures, bool fresh, std::uint32_t width,
                              std::uint32_t height, rhi::Texture* over, bool clear) {
    const bool hasFigures = figures != nullptr && !figures->triangles.empty();
    if (hasFigures && trail != nullptr && trail->active)
        return Drawn::failure("menu recorder: a course card trail and a silhouette in one layer");
    // An inactive trail still counts as bound when the layer names a bound picture and no figure
    // claims it, so pictures from an earlier frame stay visible.
    const bool trailBound = trail != nullptr && (trail->active || (layer.namesBoundPicture() && !hasFigures));
    std::array<std::uint32_t, 2> bound{0, 0};
    // A restart enters here even with nothing to bind, so that the pass forgets its old pictures.
    // Restart and record are held back for a layer that is not fresh, which keeps a repeated layer
    // from advancing the trail twice.
    if (trailBound || (trail != nullptr && trail->restart)) {
        if (!trailPass_) trailPass_ = std::make_unique<CourseCardTrailPass>(device_, slotCount());
        const std::uint32_t scale = layerScale(width, height, layer.width);
        if (fresh) {
            if (trail->restart) trailPass_->forget();
            if (trail->active) {
                const auto recorded = trailPass_->record(list, *trail, scale, slot);
                if (!recorded.ok) return recorded;
            }
        }
        bound = trailPass_->pictures(list, scale, trail->width);
    }
    if (hasFigures) {
        if (!figurePass_) figurePass_ = std::make_unique<MenuFigurePass>(device_, slotCount());
        const std::uint32_t scale = layerScale(width, height, layer.width);
        std::optional<std::uint32_t> picture;
        // A repeated layer reuses the picture already drawn; if scale or width changed, none
        // matches and the silhouette is drawn again.
        if (!fresh) picture = figurePass_->picture(list, scale, figures->width);
        if (!picture) {
            const auto recorded = figurePass_->record(list, *figures, scale, slot);
            if (!recorded.ok) return Drawn::passOn(recorded);
            picture = recorded.value;
        }
        // The silhouette takes the first bound name; the second stays 0.
        bound[0] = *picture;
    }
    const std::span<const std::uint32_t> names =
        trailBound || hasFigures ? std::span<const std::uint32_t>(bound) : std::span<const std::uint32_t>();
    // Straight over the output, or into the target for a later lay-over.
    if (over != nullptr) return hudPass_->recordOver(list, *over, layer, slot, clear, names);
    return hudPass_->record(list, *menuTarget_->target, layer, slot, names);
}

// Lays the prepared target over the output at full alpha, on opaque black if asked, and leaves the
// output in the use the caller named.
Drawn MenuRecorder::layOver(rhi::CommandList& list, bool clear, rhi::Texture& output, std::uint32_t finalUse) {
    if (clear) {
        list.use(output, rhi::UseRenderTarget, -1);
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        list.clearColour(output, black);
    }
    const auto laid = menuTarget_->over->record(list, output, 1.0f);
    if (!laid.ok) return laid;
    list.use(output, finalUse, -1);
    return Done{};
}

Fenced MenuRecorder::record(const HudLayer& layer, const CourseCardTrail* trail, const Silhouette* figures, bool fresh,
                            bool clear, rhi::Texture& output, std::uint32_t finalUse) {
    const std::uint32_t width = output.desc().width, height = output.desc().height;
    // With 3 slots, frame 7 takes slot 1 and first waits for the list of frame 4, whose buffers it
    // is about to overwrite.
    const auto slot = static_cast<std::uint32_t>(frameCount_ % slotFences_.size());
    if (slotFences_[slot] != 0) device_.waitIdle(slotFences_[slot]);
    rhi::CommandList* list = device_.createCommandList();
    list->beginScope("menu");
    Drawn done = Done{};
    if (output.desc().format != rhi::Format::RGBA8) done = Drawn::failure("menu over: the output is not RGBA8");
    if (done.ok) done = drawLayer(*list, slot, layer, trail, figures, fresh, width, height, &output, clear);
    if (done.ok) list->use(output, finalUse, -1);
    list->endScope();
    // The list is submitted even after a failure, and its fence is kept. The frame count then
    // stays put, so the next attempt waits on this same slot.
    slotFences_[slot] = device_.submit(list);
    if (!done.ok) return Fenced::passOn(done);
    ++frameCount_;
    return slotFences_[slot];
}

Fenced MenuRecorder::record(const HudLayer& layer, bool clear, rhi::Texture& output, std::uint32_t finalUse) {
    return record(layer, nullptr, nullptr, false, clear, output, finalUse);
}

Fenced MenuRecorder::prepare(const HudLayer& layer, const CourseCardTrail* trail, const Silhouette* figures, bool fresh,
                             std::uint32_t width, std::uint32_t height) {
    // Cleared first, so a failure below cannot leave an older layer marked as prepared.
    prepared_ = false;
    ensureMenuTarget(width, height);
    const auto slot = static_cast<std::uint32_t>(frameCount_ % slotFences_.size());
    if (slotFences_[slot] != 0) device_.waitIdle(slotFences_[slot]);
    rhi::CommandList* list = device_.createCommandList();
    list->beginScope("menu");
    const Drawn done = drawLayer(*list, slot, layer, trail, figures, fresh, width, height, nullptr, false);
    list->endScope();
    slotFences_[slot] = device_.submit(list);
    if (!done.ok) return Fenced::passOn(done);
    prepared_ = true;
    // The frame count does not advance here: prepare and drawPrepared together make one frame and
    // share its slot.
    return slotFences_[slot];
}

Fenced MenuRecorder::drawPrepared(bool clear, rhi::Texture& output, std::uint32_t finalUse) {
    if (!prepared_ || !menuTarget_ || menuTarget_->target->desc().width != output.desc().width ||
        menuTarget_->target->desc().height != output.desc().height)
        return Fenced::failure("menu recorder: no layer was prepared for this output");
    // If nothing was recorded since prepare, this is its slot, and the new fence takes the place
    // of the one prepare stored.
    const auto slot = static_cast<std::uint32_t>(frameCount_ % slotFences_.size());
    rhi::CommandList* list = device_.createCommandList();
    list->beginScope("menu");
    const Drawn done = layOver(*list, clear, output, finalUse);
    list->endScope();
    slotFences_[slot] = device_.submit(list);
    if (!done.ok) return Fenced::passOn(done);
    // A prepared layer is used up by one successful lay-over; after a failure it stays available.
    prepared_ = false;
    ++frameCount_;
    return slotFences_[slot];
}

// Submitted lists may still read the old picture, so each replacement can stall the CPU until they
// finish.
void MenuRecorder::replaceSheets(std::uint32_t sheet, const assets::RgbaSheet& picture) {
    waitForSlots();
    sheets_->replace(sheet, picture);
}

// The passes come back on next need. A new figure pass has no picture, so even a layer that is not
// fresh gets its silhouette drawn again.
void MenuRecorder::releaseGpuObjects() {
    waitForSlots();
    menuTarget_.reset();
    trailPass_.reset();
    figurePass_.reset();
    hudPass_->releaseLayers();
    prepared_ = false;
}

Dissolve::~Dissolve() = default;

std::unique_ptr<Dissolve> makeDissolve(rhi::Device& device) { return std::make_unique<Dissolve>(device); }

rhi::Texture& Dissolve::scratchTarget(std::uint32_t width, std::uint32_t height) {
    if (scratch_) {
        if (scratch_->desc().width == width && scratch_->desc().height == height) return *scratch_;
        waitDeviceIdle(device_);
    }
    // The pass was made for the old texture, so it goes before the texture is replaced and is
    // built again for the new one.
    pass_.reset();
    rhi::TextureDesc d;
    d.format = rhi::Format::RGBA8;
    d.width = width;
    d.height = height;
    d.mips = 1;
    d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
    d.name = "dissolve";
    scratch_ = device_.createTexture(d);
    pass_ = std::make_unique<MenuOverPass>(device_, scratch_, true);
    return *scratch_;
}

// The caller's drawing into the scratch target must be submitted before this list, which reads it.
Fenced Dissolve::record(rhi::Texture& output, float alpha, std::uint32_t finalUse) {
    if (!pass_) return Fenced::failure("dissolve: no picture was drawn into the scratch target");
    rhi::CommandList* list = device_.createCommandList();
    list->beginScope("dissolve");
    const Drawn done = pass_->record(*list, output, alpha);
    if (done.ok) list->use(output, finalUse, -1);
    list->endScope();
    fence_ = device_.submit(list);
    if (!done.ok) return Fenced::passOn(done);
    return fence_;
}

} // namespace varnel::render
