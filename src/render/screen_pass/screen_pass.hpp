#pragma once
// The full-screen 2D screens that are no part of a race picture (the title,
// the Now Loading wait, the cinematic's cards, a blank screen): a draw list
// of quads in the game's 640 x 448 screen units with the console's
// homogeneous texture coordinates and four blend kinds, drawn into a picture
// of 640 x 448 times an integer scale and resolved onto the output.
//
// Kernels "screen-vs" (a quad of the structured buffer at register t0 per
// instance, six vertices) and "screen-ps" (the colour, or the texel at
// (s / q, t / q) times the colour; the scale kind's alpha turned into the
// destination's factor).

#include "core/outcome.hpp"
#include "render/screen_pass/frame_ring.hpp"
#include "render/targets/picture_resolve.hpp"
#include "render/targets/picture_upload.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace varnel::render {

enum ScreenBlend : std::uint8_t { ScreenOver = 0, ScreenAdd = 1, ScreenScale = 2, ScreenSubtract = 3 };

inline constexpr std::uint32_t kScreenNoImage = 0xFFFFFFFFu;
inline constexpr std::uint32_t kScreenPictureSoFar = 0xFFFFFFFEu;
inline constexpr std::size_t kScreenQuadCapacity = 1024;
inline constexpr std::size_t kScreenQuadBytes = 208;

struct ScreenCorner {
    float x = 0.0f, y = 0.0f;
    float s = 0.0f, t = 0.0f, q = 1.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// Drawn as the triangles (0, 1, 2) and (2, 1, 3): corners 0 and 3 are opposite.
struct ScreenPrimitive {
    std::array<ScreenCorner, 4> corners{};
    std::uint32_t image = kScreenNoImage;
    std::uint8_t blend = ScreenOver;
    std::uint8_t linear = 1; // 1 bilinear, else nearest
    std::uint8_t repeat = 0; // 1 wrap, else clamp
};

struct ScreenDrawList {
    std::vector<ScreenPrimitive> primitives;
    float top = 0.0f; // only lines from top to bottom are drawn into
    float bottom = 448.0f;
};

// Consecutive primitives of one blend that all read, or all do not read,
// the picture so far.
struct ScreenRun {
    std::uint8_t blend = 0;
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    bool readsPicture = false;
};

// Bytes whose growth leaves the new room unwritten: every record is written
// whole by its check, so zeroing it first would only cost a pass.
template <class T> struct UnfilledAllocator : std::allocator<T> {
    template <class U> struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U> UnfilledAllocator(const UnfilledAllocator<U>&) noexcept {}
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// The 208-byte records the vertex kernel reads and the runs that draw them.
struct ScreenQuads {
    std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>> records;
    std::vector<ScreenRun> runs;
};

// Checks and converts a list into `out` (its storage reused). Failure texts:
// "N primitives are more than the 1024 a picture holds", "primitive I names
// image M of N", "primitive I has a texture coordinate whose q is not above
// zero".
core::Outcome<core::Done> checkScreenPrimitives(const ScreenDrawList& list, std::uint32_t imageCount, ScreenQuads& out);

class ScreenPass {
public:
    // Uploads the pictures ("screen image") and waits for the copies.
    ScreenPass(rhi::Device& device, std::span<const RgbaView> pictures, std::uint32_t framesInFlight);
    // Takes the textures of an upload the caller finishes without a wait;
    // the copies go before the pass's first list on the same queue.
    ScreenPass(rhi::Device& device, PictureUpload& upload, std::uint32_t framesInFlight);
    ~ScreenPass();
    ScreenPass(const ScreenPass&) = delete;
    ScreenPass& operator=(const ScreenPass&) = delete;

    // Draws the list into the output and submits one list; the value is its
    // fence. `finalUsage` is the output's use at the end of the list.
    core::Outcome<std::uint64_t> record(const ScreenDrawList& list, rhi::Texture& output, std::uint32_t finalUsage,
                                        const PicturePlacement& placement);
    // Retires the pictures and the set; the next record makes them again.
    void dropPictures();

    const FrameRing& ring() const { return ring_; }
    std::uint32_t scale() const { return scale_; }
    std::uint32_t imageCount() const { return static_cast<std::uint32_t>(images_.size()); }

private:
    void build(std::uint32_t framesInFlight);
    core::Outcome<core::Done> recordList(rhi::CommandList& list, std::uint32_t slot, const ScreenDrawList& draw,
                                         rhi::Texture& output, const PicturePlacement& placement);

    rhi::Device& device_;
    std::vector<std::shared_ptr<rhi::Texture>> images_;
    std::array<std::shared_ptr<rhi::Pipeline>, 4> pipelines_;
    std::shared_ptr<rhi::Pipeline> resolve_;
    std::vector<std::shared_ptr<rhi::Buffer>> quadBuffers_;
    std::uint32_t scale_ = 0;
    std::shared_ptr<rhi::Texture> picture_;
    std::shared_ptr<rhi::Texture> pictureSoFar_;
    std::shared_ptr<rhi::DescriptorSet> set_;
    ScreenQuads quads_;
    FrameRing ring_;
};

// The "screen" layout: five root constants and the quad buffer at t0.
const rhi::LayoutDesc& screenLayout();

} // namespace varnel::render
