#include "host/race/run_ray_tracing.hpp"

#include <cstdio>
#include <string>

namespace varnel::host::live {

core::Outcome<RtWorld> setUpRayTracing(render::SceneDrawer& drawer, bool rayQueries, bool mustReproduce,
                                       const TextureEncoding& encoding, bool noReflections) {
    std::string note;
    // A scene with no course to trace turns ray tracing off silently: no
    // note for it.
    if (noReflections && rayQueries && !drawer.scene.blockPasses.empty() && drawer.settings.rayReflections) {
        note = "ray-traced reflections are off: the CPU reference device traces the sun's shadows and the lighting "
               "only";
        drawer.settings.rayReflections = false;
    }
    std::string refusal;
    const render::RtOptions flags = drawer.prepareLighting(rayQueries, &refusal);
    if (!refusal.empty()) note = note.empty() ? refusal : note + "; " + refusal;
    if (!note.empty()) {
        if (mustReproduce)
            return core::Outcome<RtWorld>::failure(note + ": --ray-shadows, --ray-reflections and --rt-lighting are "
                                                          "not dropped in a run that must be reproducible");
        std::printf("%s\n", note.c_str());
    }
    drawer.compressTextures(render::CompressionDevice{encoding.samplesBc7, encoding.encoder});
    RtWorld world;
    world.present = flags.enabled && drawer.rtGeometry != nullptr;
    world.flags = flags;
    world.world = drawer.rtGeometry;
    return world;
}

} // namespace varnel::host::live
