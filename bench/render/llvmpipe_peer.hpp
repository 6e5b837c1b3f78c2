// Mesa's llvmpipe drawing a scene pass of given counts, the CPU device's
// peer for the race's scene pass: the same draws, triangles a draw and
// overdraw into the same four targets (colour RGBA16F, motion RG16F,
// reactive R8, depth and stencil D24S8) at the same size, each draw a
// textured, depth-tested grid with a draw constant of its own. Built only
// where the system has EGL and desktop OpenGL (VARNEL_HAVE_LLVMPIPE);
// elsewhere open() says why there is no peer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace varnel::bench {

struct PeerCounts {
    std::uint32_t width = 640, height = 448;
    std::uint32_t draws = 670;
    std::uint32_t trianglesPerDraw = 36;
    float overdraw = 3.0f;
};

class LlvmpipeScene {
public:
    // threads: llvmpipe's rasteriser threads (LP_NUM_THREADS). Null with
    // `why` set where Mesa or its software driver is absent.
    static std::unique_ptr<LlvmpipeScene> open(const PeerCounts& counts, unsigned threads, std::string& why);
    virtual ~LlvmpipeScene() = default;
    // Clears the four targets, issues every draw and waits for the driver.
    virtual void draw() = 0;
    // The pixels the last draw shaded (occlusion query), to compare with the
    // device's.
    virtual std::uint64_t shadedPixels() = 0;
    virtual std::string renderer() const = 0;
};

} // namespace varnel::bench
