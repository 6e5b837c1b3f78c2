#pragma once
// What the main loop holds for each picture: a pacer that says when the
// picture is drawn and how many ticks come before it, and the target the
// picture is drawn into.

#include "render/present/pacing.hpp"
#include "rhi/device.hpp"

namespace varnel::render {

class FramePacer {
public:
    virtual ~FramePacer() = default;
    virtual PictureTiming pace() = 0;
    virtual void present() = 0;
    // Forgets the pacing history (after a suspension or a hold).
    virtual void restart() = 0;
    // Shows the last presented picture if it still waits for its drawing
    // (as the loop ends).
    virtual void showFinished() {}
};

class Presenter : public FramePacer {
public:
    // The texture the picture is drawn into; not owned by the caller.
    virtual rhi::Texture& target() = 0;
};

} // namespace varnel::render
