
/*
 * Fills the CPU device's registry with the passes' kernels and the BC7 block decoder.
 */
#include "shaders/cpu_kernels.hpp"
#include "shaders/groups.hpp"

#include <mutex>

namespace varnel::shaders {

void registerCpuKernels() {
    static std::once_flag once;
    // Threads arriving during the first call block here until the whole list has run. If a
    // registration throws, the flag stays unset and the next call starts again from the top.
    std::call_once(once, [] {
        registerBc7EncodeKernel();
        registerBc7Decoder();
        registerHudKernels();
        registerLogoKernels();
        registerLogoModelKernels();
        registerComposeKernels();
        registerDofKernels();
        registerFadeKernels();
        registerGradeKernels();
        registerMenuOverKernels();
        registerOverlayKernels();
        registerTaaKernels();
        registerRayTraceKernels();
        registerRayLightKernels();
        registerSceneKernels();
        registerScreenKernels();
        registerSkinKernel();
        registerPictureResolveKernels();
        registerTrailKernels();
        registerFigureKernels();
    });
}

} // namespace varnel::shaders
