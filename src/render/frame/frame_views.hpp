#pragma once
// A drawn frame as the frame recorder takes it: one or two views, each a
// command stream the scene drawer owns and its rectangle in the output.

#include "render/frame/command_stream.hpp"
#include "render/settings/viewport.hpp"

#include <array>
#include <cstdint>

namespace varnel::render {

// A view's rectangle inside the output, in pixels.
using ViewRect = PixelRect;

struct FrameViews {
    std::uint32_t count = 0; // 0, 1 or 2
    std::array<const CommandStream*, 2> streams{};
    std::array<ViewRect, 2> rects{};
};

} // namespace varnel::render
