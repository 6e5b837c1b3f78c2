#pragma once
// Each folder's kernels, registered with the CPU device's registry by
// registerCpuKernels (cpu_kernels.hpp), once.

namespace varnel::shaders {

// compress/
void registerBc7EncodeKernel(); // "bc7-encode"
void registerBc7Decoder();      // the CPU device's BC7 reads (the codec's decoder)
// hud/
void registerHudKernels(); // the HUD pass's vertex, pixel and resolve kernels
// logo/
void registerLogoKernels();      // "logo-vs", "logo-ps"
void registerLogoModelKernels(); // the letter models' and the glow's
// post/
void registerComposeKernels();  // "fullscreen-vs", "compose-ps"
void registerDofKernels();      // the five "dof-fold-*-ps"
void registerFadeKernels();     // "fade-ps"
void registerGradeKernels();    // "grade-ps", "grade-copy-ps"
void registerMenuOverKernels(); // "menu-over-ps"
void registerOverlayKernels();  // "overlay-ps"
void registerTaaKernels();      // "taa-ps"
// raytrace/
void registerRayTraceKernels(); // the ray-traced passes' kernels ("rt-shadow-vs", "rt-shadow-ps", "rt-debug-cs", ...)
void registerRayLightKernels(); // the ray-traced lighting's ("rt-bake-cs", "rt-bake-bounce-cs", "rt-probe-cs", ...)
// scene/
void registerSceneKernels(); // "scene-vs", the scene's pixel kernels, the background fill
// screen/
void registerScreenKernels(); // "screen-vs", "screen-ps"
// skin/
void registerSkinKernel(); // "character-skin"
// targets/
void registerPictureResolveKernels(); // "picture-resolve-vs", "picture-resolve-ps"
// trail/
void registerTrailKernels();  // the course card trail's tint and triangle kernels
void registerFigureKernels(); // "figure-vs", "figure-ps"

} // namespace varnel::shaders
