#pragma once
// The menus' recorder: draws a menus layer (a HudLayer, sometimes with the
// course card's trail or the figure's silhouette, whose pictures the layer
// names as its two bound pictures) with a HUD pass laid straight over the
// output (the same bits as a target of the output's size laid over, in one
// pass where the layer reaches and none elsewhere). It keeps its own
// sheets, its own ring of frame slots and makes its passes on first need.
// `prepare` and `drawPrepared` split the two halves through that target, so
// a 3D scene can be drawn between them.
//
// The dissolve lays one whole picture over another with an alpha: the
// menus' cross-fades draw the outgoing picture into its scratch target.

#include "core/outcome.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/hud_pass/hud_pass.hpp"
#include "render/menu_trail/course_card_trail_pass.hpp"
#include "render/menu_trail/menu_figure_pass.hpp"
#include "render/post/menu_over_pass.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::render {

class MenuRecorder {
public:
    MenuRecorder(rhi::Device& device, std::span<const assets::RgbaSheet> sheets, std::uint32_t slots);
    ~MenuRecorder();
    MenuRecorder(const MenuRecorder&) = delete;
    MenuRecorder& operator=(const MenuRecorder&) = delete;

    // Draws the layer and lays it over the output in one list. `fresh`: the
    // layer was built anew for this picture; `clear`: opaque black under it.
    core::Outcome<std::uint64_t> record(const HudLayer& layer, const CourseCardTrail* trail, const Silhouette* figures,
                                        bool fresh, bool clear, rhi::Texture& output, std::uint32_t finalUse);
    // No trail, no figures, not fresh.
    core::Outcome<std::uint64_t> record(const HudLayer& layer, bool clear, rhi::Texture& output,
                                        std::uint32_t finalUse);
    // Draws the layer into the recorder's target of that size only.
    core::Outcome<std::uint64_t> prepare(const HudLayer& layer, const CourseCardTrail* trail, const Silhouette* figures,
                                         bool fresh, std::uint32_t width, std::uint32_t height);
    // Lays the prepared layer over an output of the prepared size; else
    // "menu recorder: no layer was prepared for this output".
    core::Outcome<std::uint64_t> drawPrepared(bool clear, rhi::Texture& output, std::uint32_t finalUse);
    // Waits for every slot, then replaces a sheet's picture.
    void replaceSheets(std::uint32_t sheet, const assets::RgbaSheet& picture);
    // Waits for every slot and gives up the target, the trail and figure
    // passes and the HUD pass's layer pictures; the sheets stay.
    void releaseGpuObjects();

    std::uint64_t frameCount() const { return frameCount_; }
    bool prepared() const { return prepared_; }
    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(slotFences_.size()); }
    std::uint64_t slotFence(std::uint32_t slot) const { return slotFences_[slot]; }
    // The layer's target (null before the first draw) and the passes made so far.
    rhi::Texture* target() const { return menuTarget_ ? menuTarget_->target.get() : nullptr; }
    CourseCardTrailPass* trailPass() const { return trailPass_.get(); }
    MenuFigurePass* figurePass() const { return figurePass_.get(); }

private:
    struct MenuTarget {
        std::shared_ptr<rhi::Texture> target;
        std::unique_ptr<MenuOverPass> over;
    };

    void ensureMenuTarget(std::uint32_t width, std::uint32_t height);
    core::Outcome<core::Done> drawLayer(rhi::CommandList& list, std::uint32_t slot, const HudLayer& layer,
                                        const CourseCardTrail* trail, const Silhouette* figures, bool fresh,
                                        std::uint32_t width, std::uint32_t height, rhi::Texture* over, bool clear);
    core::Outcome<core::Done> layOver(rhi::CommandList& list, bool clear, rhi::Texture& output, std::uint32_t finalUse);
    void waitForSlots();

    rhi::Device& device_;
    std::shared_ptr<HudSheets> sheets_;
    std::unique_ptr<HudPass> hudPass_;
    std::unique_ptr<MenuTarget> menuTarget_;
    std::unique_ptr<CourseCardTrailPass> trailPass_;
    std::unique_ptr<MenuFigurePass> figurePass_;
    std::vector<std::uint64_t> slotFences_;
    std::uint64_t frameCount_ = 0;
    bool prepared_ = false;
};

std::unique_ptr<MenuRecorder> makeMenuRecorder(rhi::Device& device, std::span<const assets::RgbaSheet> sheets,
                                               std::uint32_t slots);

class Dissolve {
public:
    explicit Dissolve(rhi::Device& device) : device_(device) {}
    ~Dissolve();
    Dissolve(const Dissolve&) = delete;
    Dissolve& operator=(const Dissolve&) = delete;

    // The RGBA8 target "dissolve" of that size (made again on a size change,
    // after the GPU is idle); the caller draws the outgoing picture into it.
    rhi::Texture& scratchTarget(std::uint32_t width, std::uint32_t height);
    // Lays the scratch picture over the output with the alpha; before any
    // scratch target: "dissolve: no picture was drawn into the scratch target".
    core::Outcome<std::uint64_t> record(rhi::Texture& output, float alpha, std::uint32_t finalUse);

    std::uint64_t fence() const { return fence_; }

private:
    rhi::Device& device_;
    std::shared_ptr<rhi::Texture> scratch_;
    std::unique_ptr<MenuOverPass> pass_;
    std::uint64_t fence_ = 0;
};

std::unique_ptr<Dissolve> makeDissolve(rhi::Device& device);

} // namespace varnel::render
