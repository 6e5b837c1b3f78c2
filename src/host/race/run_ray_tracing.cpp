/*
 * Prepares the drawer's lighting, decides whether dropped features are fatal, then compresses the
 * textures and returns the resulting ray-traced world.
 */
#include "host/race/run_ray_tracing.hpp"

#include <cstdio>
#include <string>

namespace varnel::host::live {

core::Outcome<RtWorld> setUpRayTracing(render::SceneDrawer& drawer, bool rayQueries, bool mustReproduce,
                                       const TextureEncoding& encoding) {
    std::string note;
    const render::RtOptions flags = drawer.prepareLighting(rayQueries, &note);
    // A refusal returns from here, before any texture is compressed.
    if (!note.empty()) {
        if (mustReproduce)
            return core::Outcome<RtWorld>::failure(note + ": --ray-shadows, --ray-reflections and --rt-lighting are "
                                                          "not dropped in a run that must be reproducible");
        std::printf("%s\n", note.c_str());
    }
    drawer.compressTextures(render::CompressionDevice{encoding.samplesBc7, encoding.encoder});
    RtWorld world;
    // Both conditions are needed, so that present also guarantees a non-null world.
    world.present = flags.enabled && drawer.rtGeometry != nullptr;
    world.flags = flags;
    world.world = drawer.rtGeometry;
    return world;
}

} // namespace varnel::host::live
