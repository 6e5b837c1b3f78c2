#pragma once
// A built menus layer drawn by the menus' recorder with what it binds: the
// course card's trail or the figure's silhouette, copied out of the layer
// into storage the caller keeps, so their lists grow once and are reused.

#include "core/outcome.hpp"
#include "render/menu/menu_layer.hpp"
#include "render/menus/menu_recorder.hpp"
#include "rhi/device.hpp"

#include <cstdint>

namespace varnel::render {

// The trail and silhouette of the last layer recorded through them.
struct LayerBindings {
    CourseCardTrail trail;
    Silhouette silhouette;
};

// Copies the layer's trail and silhouette into `bindings` and records the
// layer with them: the silhouette only when the layer has figures, the
// trail unless the layer has figures and no active trail (the recorder
// refuses a layer with both).
core::Outcome<std::uint64_t> recordMenuLayer(MenuRecorder& recorder, const menu::MenuLayerResult& layer,
                                             LayerBindings& bindings, bool fresh, bool clear, rhi::Texture& output,
                                             std::uint32_t finalUse);
// The same binding, only drawn into the recorder's target of that size
// (`MenuRecorder::prepare`), for a picture that lays it over a 3D scene.
core::Outcome<std::uint64_t> prepareMenuLayer(MenuRecorder& recorder, const menu::MenuLayerResult& layer,
                                              LayerBindings& bindings, bool fresh, std::uint32_t width,
                                              std::uint32_t height);

} // namespace varnel::render
