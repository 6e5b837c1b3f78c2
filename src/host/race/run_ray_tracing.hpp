#pragma once
// A run's ray-tracing step before its scene goes to the device: the
// drawer's lighting set-up (which may drop ray-traced features the device
// or the scene cannot carry) and the texture compression.

#include "core/outcome.hpp"
#include "render/frame/scene_drawer.hpp"

#include <memory>

namespace varnel::render {
class TextureEncoder;
}

namespace varnel::host::live {

// The ray-traced world of a scene: whether there is one, its flags and the
// shared geometry it is built from.
struct RtWorld {
    bool present = false;
    render::RtOptions flags;
    std::shared_ptr<const render::RtGeometryTable> world;
};

// Whether BC7 textures can be sampled, and the GPU encoder or none.
struct TextureEncoding {
    bool samplesBc7 = false;
    render::TextureEncoder* encoder = nullptr;
};

// Refuses, with `mustReproduce`, a run whose asked ray-traced features were
// dropped ("<note>: --ray-shadows, --ray-reflections and --rt-lighting are
// not dropped in a run that must be reproducible"); otherwise prints the
// note. Then compresses the scene's textures with the encoding.
core::Outcome<RtWorld> setUpRayTracing(render::SceneDrawer& drawer, bool rayQueries, bool mustReproduce,
                                       const TextureEncoding& encoding);

} // namespace varnel::host::live
