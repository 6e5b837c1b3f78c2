#include "render/menus/layer_record.hpp"

namespace varnel::render {

core::Outcome<std::uint64_t> recordMenuLayer(MenuRecorder& recorder, const menu::MenuLayerResult& layer,
                                             LayerBindings& bindings, bool fresh, bool clear, rhi::Texture& output,
                                             std::uint32_t finalUse) {
    menu::layerTrail(layer, bindings.trail);
    menu::layerSilhouette(layer, bindings.silhouette);
    const bool hasFigures = !bindings.silhouette.triangles.empty();
    const CourseCardTrail* trail = hasFigures && !bindings.trail.active ? nullptr : &bindings.trail;
    const Silhouette* figures = hasFigures ? &bindings.silhouette : nullptr;
    return recorder.record(layer.layer, trail, figures, fresh, clear, output, finalUse);
}

} // namespace varnel::render
