#pragma once
// The anti-aliasing resolve of a view: after the post passes, the jittered
// scene colour becomes the picture the HUD and the compose build on. Either
// the own temporal anti-aliasing (TaaPass) or the device's temporal
// upscaler at the picture's own size (UpscalerPass); the resolve plan made
// from the view's stream and its history drives both.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/targets/scene_targets.hpp"
#include "rhi/device.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace varnel::rhi {
class TemporalUpscaler;
}

namespace varnel::render {

enum class AntiAliasing : std::uint8_t { taa = 0, dlaa = 1, fsr = 2 };

// What the previous resolve of a view left (all zero: none).
struct TaaHistory {
    std::uint32_t valid = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameNumber = 0;
    std::uint32_t index = 0; // the history texture that picture's resolve wrote
};

// The first eight fields go to the TAA kernel as they stand.
struct ResolvePlan {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t useHistory = 0;
    std::uint32_t readIndex = 0;
    float jitterX = 0.0f; // pixels, y pointing down
    float jitterY = 0.0f;
    float historyWeight = 0.0f;
    float clipScale = 0.0f;
    TaaHistory next;
};

struct ResolveWeights {
    float history = 0.9f;
    float clipScale = 1.25f;
};

struct ResolveInputs {
    ResolvePlan plan;
    float frameSeconds = 0.0f;
    Matrix16 projection{}; // row-major, points as row vectors
    float exposure = 1.0f;
    bool exposureGiven = false;
};

// The history is used when it is valid, of the stream's size, of the frame
// just before and the stream continues it (its history flag); the read
// index follows the history's, the write index is the other.
ResolvePlan makeResolvePlan(const CommandStream& stream, const TaaHistory& history, ResolveWeights weights);

class AntiAliasingPass {
public:
    virtual ~AntiAliasingPass() = default;
    virtual core::Outcome<core::Done> resolve(rhi::CommandList& list, const ResolveInputs& inputs) = 0;
    virtual void prepare(rhi::CommandList& list) = 0;
    virtual bool needsPreparation() const = 0;
    // The picture a resolve by this plan leaves.
    virtual std::shared_ptr<rhi::Texture> output(const ResolvePlan& plan) const = 0;
    // Every picture a resolve can leave: what the compose pass is made with.
    virtual std::array<std::shared_ptr<rhi::Texture>, 2> outputs() const = 0;
    virtual bool failed() const = 0;
    virtual const std::string& failure() const = 0;
};

// An UpscalerPass when dlaa or fsr is asked and an upscaler is given, else
// a TaaPass.
std::unique_ptr<AntiAliasingPass> makeAntiAliasingPass(rhi::Device& device, const SceneTargets& targets,
                                                       AntiAliasing asked, rhi::TemporalUpscaler* upscaler);

struct CameraRange {
    bool valid = false;
    float near = 0.0f;
    float far = 0.0f;
    bool infiniteFar = false;
    float verticalFov = 0.0f; // radians
};

// The near and far planes and the vertical field of view of a perspective
// projection whose depth is 1 at the near plane and 0 at the far plane;
// invalid for anything else. Worked in double precision.
CameraRange cameraFromProjection(const Matrix16& m);

} // namespace varnel::render
