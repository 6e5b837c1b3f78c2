#pragma once
// The scene targets of one view: scene colour, motion vectors, reactive mask
// and scene depth, all of one size, and the check every pass that reads or
// draws into them runs first.

#include "rhi/device.hpp"

#include <cstdint>
#include <memory>

namespace varnel::render {

struct SceneTargets {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<rhi::Texture> colour;   // "scene colour": RGBA16F, clear (0, 0, 0, 1)
    std::shared_ptr<rhi::Texture> motion;   // "motion vectors": RG16F, clear 0
    std::shared_ptr<rhi::Texture> reactive; // "reactive mask": R8, clear 0
    std::shared_ptr<rhi::Texture> depth;    // "scene depth": D32S8, clear depth 0, stencil 128

    // Null when the four textures are present, of their formats and of the
    // targets' size; else the first thing wrong, as one sentence.
    const char* check() const;
};

// The four textures, each width x height, one level, render (or depth)
// target and sampled, no initial usage. A failed creation releases what was
// made and passes the device's error on.
SceneTargets makeSceneTargets(rhi::Device& device, std::uint32_t width, std::uint32_t height);

// Raises check()'s sentence as a render error (E_FAIL) when the targets are
// unsound; what every pass's constructor calls.
void requireSoundTargets(const SceneTargets& targets);

} // namespace varnel::render
