#pragma once
// Frame building: one view of a tick becomes one command stream. The
// previous and current facts are blended by the picture's interpolation
// weight, the camera block is made, the scene steps append their draws in a
// fixed order, and the picture-wide post values and 2D layers are copied.
// Pure processor work; the builder keeps no state of its own (the scene
// drawer keeps the cached view, the spent stream and the frame number).
//
// The view facts keep the simulation's own field names; frame building
// reads them by position (see view_fact_fields.hpp).

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"
#include "render/frame/frame_steps.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/scene/scene.hpp"
#include "render/settings/settings.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace varnel::render {

struct CharacterTick;

// What the scene drawer hands the frame builder per view and picture.
struct DrawRequest {
    const sim::ViewFacts* previous = nullptr;
    const sim::ViewFacts* current = nullptr;
    float alpha = 1.0f;
    std::uint32_t frameNumber = 0;
    const HudLayer* layer = nullptr; // required
    CharacterTick* character = nullptr;
    const HudLayer* preGradeLayer = nullptr;
    const MenuSceneFacts* menuScene = nullptr;
    const Matrix16* turntableSweep = nullptr;
    std::span<const ExtraSpark> extraSparks;               // empty: none
    RtOptions rayTracingSummary;                           // the load's decision; carLevels is its mode
    std::shared_ptr<const RtLightingBake> rayTracingState; // the lighting bake, or none
    RtSceneState* occluderState = nullptr;                 // the drawer's ray-traced shadow state
    CommandStream* spent = nullptr;                        // storage to reuse, or none
};

struct CameraHistory {
    Matrix16 clipSteady{};
    Matrix16 skyClipSteady{};
    std::array<float, 2> jitter{};
};

// The drawer's record of a view's last picture, handed back next picture.
struct CachedView {
    CachedView() = default;
    // Not yet valid, with the facts given (made in place, not zeroed first).
    explicit CachedView(const sim::ViewFacts& from) : facts(from) {}

    std::uint8_t valid = 0;
    sim::ViewFacts facts;
    CameraHistory history;
    CarTransformList carTransforms; // the race cars' transforms made from `facts`
};

// A built picture: its stream and the view's new cached record (valid).
struct FrameView {
    FrameView() = default;
    // An empty stream and a cached record of the facts, not yet valid.
    explicit FrameView(const sim::ViewFacts& facts) : cachedView(facts) {}

    CommandStream stream;
    CachedView cachedView;
};

// The 4:3 proportion the effect builders measure the screen by.
inline constexpr float kGameAspect = 1.3325893f;

// The whole build. A failure carries its text and a value-initialised
// result; the spent stream's storage is handed back to it.
core::Outcome<FrameView> buildFrame(const DrawRequest& request, const CachedView& cachedView, const Settings& settings,
                                    const Scene& scene);

// The request's and settings' checks, in their fixed order.
core::Outcome<core::Done> checkDrawRequest(const DrawRequest& request, const Settings& settings);

// Writes the blend of the two facts into `out` (which may not alias either).
void interpolateViewFacts(sim::ViewFacts& out, const sim::ViewFacts& previous, const sim::ViewFacts& current,
                          float alpha);
Matrix16 interpolateTransform(const Matrix16& previous, const Matrix16& current, float alpha);
// (w, x, y, z) of the matrix's rotation.
Float4 quaternionOf(const Matrix16& m);

struct ClipPair {
    Matrix16 clip{};
    Matrix16 sky{};
};
ClipPair projectionOf(const sim::ViewFacts& facts, float aspect, float jitterX, float jitterY);
Matrix16 screenFillOf(float zoom, float line);
std::array<float, 2> halton23(std::uint32_t index);
// The facts' pixel aspect: the second aspect word over the first when both
// are positive, else 1.
float pixelAspectOf(const sim::ViewFacts& facts);

CameraHistory buildCamera(CommandStream& stream, const DrawRequest& request, const CachedView& cachedView,
                          const Settings& settings, const sim::ViewFacts& facts, bool sameCamera);

core::Outcome<core::Done> sceneFacts(CommandStream& stream, const SceneContext& context, const DrawRequest& request);
core::Outcome<core::Done> postValues(CommandStream& stream, const DrawRequest& request, const Settings& settings,
                                     const sim::ViewFacts& facts);

// The cars' headlamps and trail lamps as ray-traced lights, at most 96.
void gatherCarLamps(RayTracingRecord& record, const Scene& scene, const sim::ViewFacts& facts, float wideFactor);

} // namespace varnel::render
