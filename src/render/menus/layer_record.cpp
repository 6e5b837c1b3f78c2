/*
 * Turns a built layer into the trail and figure pointers the recorder takes, then forwards it
 * either for direct drawing or for a later lay-over. Both paths share one binding step, so they
 * choose the same parts.
 */
#include "render/menus/layer_record.hpp"

namespace varnel::render {

namespace {

// The pointers lead into the caller's LayerBindings, which must stay alive and unchanged through
// the recorder call; null means the part is not passed on.
struct BoundParts {
    const CourseCardTrail* trail = nullptr;
    const Silhouette* figures = nullptr;
};

BoundParts bindLayerParts(const menu::MenuLayerResult& layer, LayerBindings& bindings) {
    menu::layerTrail(layer, bindings.trail);
    menu::layerSilhouette(layer, bindings.silhouette);
    const bool hasFigures = !bindings.silhouette.triangles.empty();
    BoundParts parts;
    // Without figures even an inactive trail is passed, since the recorder still reads its restart
    // flag and may bind pictures drawn earlier.
    parts.trail = hasFigures && !bindings.trail.active ? nullptr : &bindings.trail;
    parts.figures = hasFigures ? &bindings.silhouette : nullptr;
    return parts;
}

} // namespace

core::Outcome<std::uint64_t> recordMenuLayer(MenuRecorder& recorder, const menu::MenuLayerResult& layer,
                                             LayerBindings& bindings, bool fresh, bool clear, rhi::Texture& output,
                                             std::uint32_t finalUse) {
    const BoundParts parts = bindLayerParts(layer, bindings);
    return recorder.record(layer.layer, parts.trail, parts.figures, fresh, clear, output, finalUse);
}

core::Outcome<std::uint64_t> prepareMenuLayer(MenuRecorder& recorder, const menu::MenuLayerResult& layer,
                                              LayerBindings& bindings, bool fresh, std::uint32_t width,
                                              std::uint32_t height) {
    const BoundParts parts = bindLayerParts(layer, bindings);
    return recorder.prepare(layer.layer, parts.trail, parts.figures, fresh, width, height);
}

} // namespace varnel::render
