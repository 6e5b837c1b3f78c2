#pragma once
// The renderer's front for one loaded scene. It owns the scene with its crop
// report, the race HUD's art, the settings and the ray-tracing state, and
// the six command streams and four view caches that drawing needs. Loading
// makes it (makeSceneDrawer) and runs its load-time stages (texture
// filtering, the ray-tracing set-up, compression); the loop thread then
// draws every picture through it. A steady run allocates nothing: each new
// stream takes over the storage of an older finished one, and streams move
// between the drawer's slots instead of being copied.

#include "assets/course/course_view.hpp"
#include "assets/hud/race_hud.hpp"
#include "core/outcome.hpp"
#include "render/compress/texture_compression.hpp"
#include "render/frame/build_frame.hpp"
#include "render/frame/command_stream.hpp"
#include "render/frame/frame_views.hpp"
#include "render/frame/hud_calls.hpp"
#include "render/frame/hud_layer.hpp"
#include "render/rtdata/ray_tracing_setup.hpp"
#include "render/scene/scene.hpp"
#include "render/scene/texture_crop.hpp"
#include "render/scene/texture_mips.hpp"
#include "render/settings/settings.hpp"
#include "render/settings/viewport.hpp"
#include "sim/facts/frame_facts.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::assets {
struct CharacterPack;
}

namespace varnel::render {

class TextureEncoder;

// What compression may use of the device.
struct CompressionDevice {
    bool samplesBc7 = false;
    TextureEncoder* encoder = nullptr;
};

// The pixel arrays moved out of the scene's pictures, in picture and level
// order: the RGBA texels, then each level's BC7 blocks and alpha plane.
struct PictureData {
    std::vector<std::vector<std::uint32_t>> texels;
    std::vector<std::vector<std::uint8_t>> compressed;
};

class SceneDrawer {
public:
    SceneDrawer(Scene scene, TextureCropReport crop, assets::RaceHud hudArt, const Settings& settings);
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    // ---- load-time stages (the loading thread) ------------------------------
    void filterTextures();
    RtOptions prepareLighting(bool rayQueries, std::string* refusal = nullptr);
    void compressTextures(const CompressionDevice& device);
    // Moves the CPU copies of the pictures out, once the scene is on the GPU.
    PictureData takeTexels();
    void clearDrawLists();

    // ---- output (the loop thread) ------------------------------------------
    void setOutputSize(std::uint32_t width, std::uint32_t height);
    void setOutputScale(float zoom, float line);

    // ---- drawing (the loop thread) -----------------------------------------
    // One view or the two views of a split frame; the streams handed out
    // stay valid until the next drawing call.
    core::Outcome<FrameViews> drawFrame(const sim::FrameFacts& earlier, const sim::FrameFacts& later, float weight);
    // The view with its HUD; null when its camera is off.
    core::Outcome<const CommandStream*> drawViewWithHud(const sim::ViewFacts& earlier, const sim::ViewFacts& later,
                                                        float weight);
    core::Outcome<const CommandStream*> drawView(const sim::ViewFacts& earlier, const sim::ViewFacts& later,
                                                 float weight, const HudLayer* layer, CharacterTick* character,
                                                 const HudLayer* preGradeLayer, const MenuSceneFacts* menuFloor,
                                                 const Matrix16* turntableSweep, std::span<const ExtraSpark> extras);
    // A second picture of the same scene with its own cache and streams; it
    // does not count as a frame.
    core::Outcome<const CommandStream*> drawSecondPicture(const sim::ViewFacts& earlier, const sim::ViewFacts& later,
                                                          float weight, const HudLayer* layer,
                                                          const MenuSceneFacts* menuFloor,
                                                          const Matrix16* turntableSweep);
    static core::Outcome<FrameViews> failDrawFrame(std::string&& text, std::int32_t kind);

    // ---- members ------------------------------------------------------------
    Scene scene;
    TextureCropReport crop;
    assets::RaceHud hudArt;
    Settings settings;
    RtOptions rtOptions;
    std::optional<sim::LightFacts> lightRecord;
    // The material class of each texture of the scene's table (one byte a
    // material), set by the race's preparation when ray-traced lighting is on.
    std::vector<std::uint8_t> materialClasses;
    std::vector<CourseNodePoint> nodePoints;
    std::shared_ptr<const RtGeometryTable> rtGeometry;
    std::uint64_t mipBytes = 0;
    std::optional<TextureFilteringReport> filtering;
    std::optional<TextureCompressionReport> compression;
    RtSceneState rtState;
    CachedView singleCache;
    CommandStream singleStream;
    CachedView secondCache;
    CommandStream secondStream;
    CommandStream singleSpare;
    CommandStream secondSpare;
    std::array<CommandStream, 2> splitStreams;
    std::array<CachedView, 2> splitCaches;
    std::uint32_t lastViewCount = 1;
    std::uint32_t frameNumber = 0;
    std::uint32_t skippedViews = 0;

    // What the HUDs of the last frame drawn asked of the art and it lacked.
    const HudGaps& lastHudGaps() const { return hudGaps_; }

    // The compression's worker count for a machine of `hardwareThreads`.
    static std::uint32_t compressionWorkers(unsigned hardwareThreads);

private:
    core::Outcome<FrameViews> drawSplitFrame(const sim::FrameFacts& earlier, const sim::FrameFacts& later,
                                             float weight);
    core::Outcome<core::Done> drawSplitView(std::uint32_t index, const sim::ViewFacts& earlier,
                                            const sim::ViewFacts& later, float weight, const ViewRect& rect,
                                            const CachedView& cache);
    // The view's HUD layer in hudLayer_ (an empty 640-wide one when the HUD
    // is not shown); the HUD's failure text.
    core::Outcome<core::Done> viewHud(const sim::ViewFacts& later, float aspect);
    void resetCaches();
    // A request for this frame with the drawer's ray-tracing state: the
    // facts, the weight, the layer and the stream whose storage it reuses.
    DrawRequest requestOf(const sim::ViewFacts& previous, const sim::ViewFacts& later, float weight,
                          const HudLayer* layer, CommandStream* spent);

    HudLayer hudLayer_;
    HudCallList hudCalls_;
    HudGaps hudGaps_;
    StreamRoom room_;           // reserved in a stream's storage before it is drawn into
    CachedView blankCache_;     // a reset cache, read while a layout change waits for success
    bool layoutChange_ = false; // the single view being drawn follows a split frame
};

// Builds the scene and the drawer. A failed build reads "the scene: " and
// the build's text.
core::Outcome<std::unique_ptr<SceneDrawer>> makeSceneDrawer(const assets::CourseView& assets, assets::RaceHud hudArt,
                                                            const Settings& settings, int cinematic, bool menusFloor,
                                                            const assets::CharacterPack* characterPack);

// A cache as reset: not valid, default facts, zero history.
void resetCachedView(CachedView& cache);

} // namespace varnel::render
