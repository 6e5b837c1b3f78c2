/*
 * Prepares one loaded scene for drawing, then turns pairs of simulation facts into command
 * streams. The load-time stages work on the same scene in turn, and its pixel arrays can
 * afterwards be moved out or freed. For a picture, the HUD goes into one shared layer, a request
 * gathers facts, layer and ray-tracing state, and buildFrame makes a stream from a spent one's
 * storage. The live stream and cache are replaced only once building succeeds, so a refused
 * picture leaves them as they were. Split frames draw both views into side slots and commit them
 * together.
 */
#include "render/frame/scene_drawer.hpp"

#include "render/frame/character_tick.hpp"
#include "render/frame/hud.hpp"
#include "render/scene/build_scene.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

namespace varnel::render {

namespace {

using Stream = core::Outcome<const CommandStream*>;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Divides by 1024 * 1024, so 3145728 bytes read as 3.0.
double mebibytes(std::uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

// A field of view of zero or less marks a camera that is off. The drawing methods test this before
// building anything.
bool cameraOn(const sim::ViewFacts& view) { return view.camera.fieldOfViewY > 0.0f; }

// The text ends in a colon and a space, so callers append the reason directly: "frame " with 12
// gives "frame 12: ".
std::string framePrefix(const char* words, std::uint32_t frame) { return words + std::to_string(frame) + ": "; }

} // namespace

void resetCachedView(CachedView& cache) {
    cache.valid = 0;
    cache.facts = sim::ViewFacts{};
    cache.history = CameraHistory{};
}

// The room is measured from the member scene, not from builtScene, which has been moved from by
// then. This relies on scene being declared before room_, since members are initialised in
// declaration order.
SceneDrawer::SceneDrawer(Scene builtScene, TextureCropReport cropReport, assets::RaceHud art, const Settings& s)
    : scene(std::move(builtScene)), crop(std::move(cropReport)), hudArt(std::move(art)), settings(s),
      room_(streamRoomOf(scene)) {
    // The HUD is built into this layer each picture: it holds the layer's
    // whole capacity from the start.
    hudLayer_.quads.reserve(kLayerQuads);
    hudLayer_.triangles.reserve(kLayerTriangles);
    resetCachedView(singleCache);
    resetCachedView(secondCache);
    for (CachedView& cache : splitCaches) resetCachedView(cache);
    // Nothing writes this cache after this line, so a layout change can read it as a reset cache
    // at any time.
    resetCachedView(blankCache_);
}

core::Outcome<std::unique_ptr<SceneDrawer>> makeSceneDrawer(const assets::CourseView& assets, assets::RaceHud hudArt,
                                                            const Settings& settings, int cinematic, bool menusFloor,
                                                            const assets::CharacterPack* characterPack) {
    using R = core::Outcome<std::unique_ptr<SceneDrawer>>;
    auto built = buildScene(assets, cinematic, menusFloor, characterPack, settings.textureFiltering);
    if (!built.ok) return R::failure("the scene: " + built.error, core::kPlainFailure);
    return R(std::make_unique<SceneDrawer>(std::move(built.value.scene), std::move(built.value.crop), std::move(hudArt),
                                           settings));
}

// ---- load-time stages ---------------------------------------------------------

void SceneDrawer::filterTextures() {
    // With the setting off, the filtering report stays unset, which tells "not run" apart from a
    // run that changed nothing.
    if (!settings.textureFiltering) return;
    const auto start = std::chrono::steady_clock::now();
    const TextureFilteringReport report = filterSceneTextures(scene);
    filtering = report;
    // Assigns the total, while prepareLighting adds its reflection levels to it. Filtering
    // therefore has to come first, or the reflection bytes would drop out of the sum.
    mipBytes = report.mipBytes;
    std::printf("texture filtering: %zu of %zu textured materials read anisotropically at 16x (%zu point-filtered by "
                "the game, %zu mipmapped by the game, %zu alpha-tested; %zu left out for region wraps); %.1f MiB of "
                "mip levels added to the scene's pictures in %.0f ms\n",
                static_cast<std::size_t>(report.anisotropic), static_cast<std::size_t>(report.texturedMaterials),
                static_cast<std::size_t>(report.pointFiltered), static_cast<std::size_t>(report.gameMipmapped),
                static_cast<std::size_t>(report.alphaTested), static_cast<std::size_t>(report.regionWraps),
                mebibytes(report.mipBytes), millisecondsSince(start));
}

// Runs the filtering stage itself, so a caller needs no separate filterTextures call. The light
// record and node points must be in place beforehand, because both are read here.
RtOptions SceneDrawer::prepareLighting(bool rayQueries, std::string* refusal) {
    filterTextures();
    // Taken after filtering, which prints its own time, so the times below cover the ray-tracing
    // set-up alone.
    const auto start = std::chrono::steady_clock::now();
    // An absent light record is passed as null; a present one is passed by address, without a
    // copy.
    RtDecision decision = setUpRayTracing(settings, scene, rayQueries, lightRecord ? &*lightRecord : nullptr,
                                          std::span<const CourseNodePoint>(nodePoints));
    // The points serve this one set-up. A second call would hand over an empty span unless they
    // were filled again.
    nodePoints.clear();
    // Written on success too: an empty string means no reason was given, so text from an earlier
    // use cannot linger.
    if (refusal != nullptr) *refusal = decision.refusal != nullptr ? decision.refusal : "";
    rtGeometry = std::move(decision.geometry);
    rtState = std::move(decision.sceneState);
    rtOptions = std::move(decision.options);
    mipBytes += decision.reflectionMipBytes;
    if (rtOptions.reflections != 0) {
        std::printf("ray-traced reflections: %.1f MiB of mip levels added to the scene's pictures in %.0f ms\n",
                    mebibytes(decision.reflectionMipBytes), millisecondsSince(start));
    }
    if (rtOptions.bake != nullptr) {
        const RtLightingBake& bake = *rtOptions.bake;
        const CourseNormalStats& n = bake.normalStats;
        using Count = unsigned long long;
        std::printf("RT lighting: course normals for %llu vertices (%llu welded positions, %llu split at the crease, "
                    "%llu vertices straddle it, %llu degenerate triangles of %llu); %zu street lamps (%zu listed, "
                    "duplicates removed), sun %s; the load's whole ray-tracing decision (the Q9 occluder and the "
                    "bake's input) %.0f ms\n",
                    static_cast<Count>(n.vertices), static_cast<Count>(n.weldedPositions),
                    static_cast<Count>(n.creaseSplits), static_cast<Count>(n.straddlingVertices),
                    static_cast<Count>(n.degenerateTriangles), static_cast<Count>(n.triangles),
                    bake.streetLamps.items.size(), static_cast<std::size_t>(bake.streetLampsListed),
                    bake.sunAtLoad ? "at load" : "none", millisecondsSince(start));
        // A material counts as lit when its albedo factor is above zero: factors 0, 0.5 and 1 are
        // reported as 2 of 3.
        const auto lit = static_cast<std::size_t>(
            std::count_if(bake.albedoFactors.begin(), bake.albedoFactors.end(), [](float f) { return f > 0.0f; }));
        std::printf("RT lighting: sun colour (%.3f, %.3f, %.3f), sky ambient colour (%.3f, %.3f, %.3f), %zu of %zu "
                    "materials lit by the course pipeline; %zu blinking-strip triangles in %zu batches and %zu glares "
                    "(no area emitter yet)\n",
                    static_cast<double>(bake.sunColour[0]), static_cast<double>(bake.sunColour[1]),
                    static_cast<double>(bake.sunColour[2]), static_cast<double>(bake.skyAmbient[0]),
                    static_cast<double>(bake.skyAmbient[1]), static_cast<double>(bake.skyAmbient[2]), lit,
                    bake.albedoFactors.size(), static_cast<std::size_t>(bake.stripTriangles),
                    static_cast<std::size_t>(bake.stripBatches), static_cast<std::size_t>(bake.glares));
    }
    // The caller gets a copy; the member stays behind because requestOf reads it for each picture.
    return rtOptions;
}

// Keeps the count between 1 and 8. The standard library may report 0 threads when it cannot tell,
// which becomes 1 here; 6 stays 6 and 32 becomes 8.
std::uint32_t SceneDrawer::compressionWorkers(unsigned hardwareThreads) {
    return std::max(1u, std::min(hardwareThreads, 8u));
}

// Both early returns leave the compression report unset and the pictures as they are, so drawing
// can go on without this stage.
void SceneDrawer::compressTextures(const CompressionDevice& device) {
    if (!settings.textureCompression) return;
    if (!device.samplesBc7) {
        std::printf("texture compression: the device cannot sample BC7 textures; the scene's pictures stay "
                    "uncompressed\n");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    const TextureCompressionReport report =
        compressSceneTextures(scene, TextureCompressionOptions{2},
                              compressionWorkers(std::thread::hardware_concurrency()), device.encoder, 67108864);
    compression = report;
    // An encoder failure does not fail the stage: it is only printed, and the report's totals
    // still follow.
    if (!report.gpuFailure.empty()) {
        std::printf("texture compression: the GPU encoder failed (%s); the textures it had not made were encoded on "
                    "the processor\n",
                    report.gpuFailure.c_str());
    }
    // The total is the sum of both outcomes: 90 held and 10 left print as "90 of 100".
    std::printf("texture compression: %zu of %zu textures held as BC7 with an exact alpha (%zu on the GPU; %zu left "
                "uncompressed); %.1f MiB of pictures, %.1f MiB before, in %.0f ms\n",
                static_cast<std::size_t>(report.heldAsBc7),
                static_cast<std::size_t>(report.heldAsBc7 + report.leftUncompressed),
                static_cast<std::size_t>(report.onGpu), static_cast<std::size_t>(report.leftUncompressed),
                mebibytes(report.bytesAfter), mebibytes(report.bytesBefore), millisecondsSince(start));
}

// Each level adds one texel array and two compressed arrays, even when some are empty, so
// positions stay in step. Level k, counted across all pictures, has texels[k], compressed[2k] and
// compressed[2k + 1]. If the first picture has 3 levels, the second picture's first level is k =
// 3, with its blocks at 6 and its alpha plane at 7.
PictureData SceneDrawer::takeTexels() {
    PictureData out;
    for (SceneTexture& picture : scene.pictures) {
        for (SceneTextureLevel& level : picture.levels) {
            out.texels.push_back(std::move(level.texels));
            out.compressed.push_back(std::move(level.blocks));
            out.compressed.push_back(std::move(level.alphaPlane));
            // A moved-from vector is only promised to be in some valid state; assigning an empty
            // one makes the level definitely empty.
            level.texels = {};
            level.blocks = {};
            level.alphaPlane = {};
        }
    }
    return out;
}

// Frees the pixel arrays of every level and keeps the picture and level entries themselves. Use
// takeTexels instead when the data is still needed, as nothing is handed back here.
void SceneDrawer::clearDrawLists() {
    for (SceneTexture& picture : scene.pictures) {
        for (SceneTextureLevel& level : picture.levels) {
            // Swapping with a temporary releases the memory when the temporary dies; clear() would
            // keep the capacity.
            std::vector<std::uint32_t>().swap(level.texels);
            std::vector<std::uint8_t>().swap(level.blocks);
            std::vector<std::uint8_t>().swap(level.alphaPlane);
        }
    }
}

// ---- output --------------------------------------------------------------------

void SceneDrawer::resetCaches() {
    // The split caches need no reset: drawSplitView writes each of them before the commit in
    // drawSplitFrame reads it.
    resetCachedView(singleCache);
    resetCachedView(secondCache);
}

void SceneDrawer::setOutputSize(std::uint32_t width, std::uint32_t height) {
    settings.width = width;
    settings.height = height;
    // Cached views were made for the old size, so they are dropped even if the new size happens to
    // be equal.
    resetCaches();
}

void SceneDrawer::setOutputScale(float zoom, float line) {
    // Exact comparison is intended to detect an unchanged setting. Without this return, repeating
    // the same values would throw away both caches every time.
    if (zoom == settings.screenFillZoom && line == settings.screenFillLine) return;
    settings.screenFillZoom = zoom;
    settings.screenFillLine = line;
    resetCaches();
}

// ---- drawing -------------------------------------------------------------------

core::Outcome<FrameViews> SceneDrawer::failDrawFrame(std::string&& text, std::int32_t kind) {
    return core::Outcome<FrameViews>::failure(std::move(text), kind);
}

// Fills the one layer that all views share, so a view's stream must be built before this is called
// for the next view.
core::Outcome<core::Done> SceneDrawer::viewHud(const sim::ViewFacts& later, float aspect) {
    if (later.hud.shown == 0) {
        // Empties the layer, which may still hold the HUD of the picture before; a hidden HUD
        // counts as success.
        hudLayer_.clear(640.0f);
        return core::Done{};
    }
    auto built = buildHud(hudLayer_, hudCalls_, later.hud, static_cast<std::int32_t>(later.hud.laps), hudArt, aspect);
    if (built.ok) countHudGaps(hudGaps_, hudCalls_, later.hud, hudArt);
    return built;
}

core::Outcome<FrameViews> SceneDrawer::drawFrame(const sim::FrameFacts& earlier, const sim::FrameFacts& later,
                                                 float weight) {
    // The earlier frame needs at least one view because views[0] is read below. Its count may
    // differ from the later one's, which is how a change of layout arrives.
    if (earlier.viewCount == 0 || (later.viewCount != 1 && later.viewCount != 2)) {
        return failDrawFrame("a frame of facts has no views or too many", core::kPlainFailure);
    }
    // Cleared once per frame and not per view, and only after the check above, so a frame with bad
    // counts keeps the last gaps.
    hudGaps_ = {};
    if (later.viewCount == 2) return drawSplitFrame(earlier, later, weight);
    // A change from the split layout draws from reset caches; the reset
    // itself waits for success, so a refused frame leaves the caches alone.
    layoutChange_ = lastViewCount != 1;
    auto drawn = drawViewWithHud(earlier.views[0], later.views[0], weight);
    const bool changed = layoutChange_;
    // Lowered before the failure return, so a later direct drawView call does not read the blank
    // cache by mistake. lastViewCount is still unchanged on failure, so the next attempt sees the
    // layout change again.
    layoutChange_ = false;
    if (!drawn.ok) return core::Outcome<FrameViews>::passOn(drawn);
    if (changed) {
        // With the camera off, drawView stored no new cache and singleCache still belongs to the
        // split frame's first view. After a real draw it has already been replaced and must be
        // kept.
        if (drawn.value == nullptr) resetCachedView(singleCache);
        resetCachedView(secondCache);
    }
    lastViewCount = 1;
    FrameViews views;
    if (drawn.value != nullptr) {
        views.count = 1;
        views.streams[0] = drawn.value;
        views.rects[0] = ViewRect{0, 0, settings.width, settings.height};
    }
    return views;
}

Stream SceneDrawer::drawViewWithHud(const sim::ViewFacts& earlier, const sim::ViewFacts& later, float weight) {
    // Checked before the HUD is built, which saves that work and counts the skipped view once, as
    // drawView is then not reached.
    if (!cameraOn(later)) {
        ++skippedViews;
        return Stream(nullptr);
    }
    auto hud = viewHud(later, static_cast<float>(settings.width) / static_cast<float>(settings.height));
    if (!hud.ok) return Stream::failure(framePrefix("frame ", frameNumber) + "the HUD: " + hud.error);
    return drawView(earlier, later, weight, &hudLayer_, nullptr, nullptr, nullptr, nullptr, {});
}

// The request holds the addresses of these arguments, so the facts, the layer and the spent stream
// must outlive the buildFrame call.
DrawRequest SceneDrawer::requestOf(const sim::ViewFacts& previous, const sim::ViewFacts& later, float weight,
                                   const HudLayer* layer, CommandStream* spent) {
    DrawRequest request;
    request.previous = &previous;
    request.current = &later;
    request.alpha = weight;
    request.frameNumber = frameNumber;
    request.layer = layer;
    request.rayTracingSummary = rtOptions;
    request.rayTracingState = rtOptions.bake;
    request.occluderState = &rtState;
    request.spent = spent;
    return request;
}

Stream SceneDrawer::drawView(const sim::ViewFacts& earlier, const sim::ViewFacts& later, float weight,
                             const HudLayer* layer, CharacterTick* character, const HudLayer* preGradeLayer,
                             const MenuSceneFacts* menuFloor, const Matrix16* turntableSweep,
                             std::span<const ExtraSpark> extras) {
    if (!cameraOn(later)) {
        ++skippedViews;
        return Stream(nullptr);
    }
    // If the earlier camera was off, the later facts stand at both ends of the blend. Both choices
    // are references to the caller's objects, so the stored address stays good.
    DrawRequest request = requestOf(cameraOn(earlier) ? earlier : later, later, weight, layer, &singleSpare);
    request.character = character;
    request.preGradeLayer = preGradeLayer;
    request.menuScene = menuFloor;
    request.turntableSweep = turntableSweep;
    request.extraSparks = extras;
    reserveStreamRoom(singleSpare, room_);
    auto built = buildFrame(request, layoutChange_ ? blankCache_ : singleCache, settings, scene);
    // Returning here leaves the live stream, the cache and the frame number as the last successful
    // picture set them.
    if (!built.ok) return Stream::failure(framePrefix("frame ", frameNumber) + built.error);
    // Must come before the swap, while singleStream is still the previously drawn stream;
    // afterwards that name refers to the spent one.
    if (character != nullptr) returnCharacterStorage(*character, singleStream);
    // Rotates the storage. With A live and B spare, the new stream C is built from B; the swap
    // makes A the spare, and C then replaces what is left of B. The next picture reuses A.
    std::swap(singleSpare, singleStream);
    singleStream = std::move(built.value.stream);
    singleCache = built.value.cachedView;
    ++frameNumber;
    return Stream(&singleStream);
}

// Uses the slots that a split frame commits its second view into, so the second stream of an
// earlier split frame is replaced by this call.
Stream SceneDrawer::drawSecondPicture(const sim::ViewFacts& earlier, const sim::ViewFacts& later, float weight,
                                      const HudLayer* layer, const MenuSceneFacts* menuFloor,
                                      const Matrix16* turntableSweep) {
    if (!cameraOn(later)) {
        ++skippedViews;
        return Stream(nullptr);
    }
    DrawRequest request = requestOf(cameraOn(earlier) ? earlier : later, later, weight, layer, &secondSpare);
    request.menuScene = menuFloor;
    request.turntableSweep = turntableSweep;
    reserveStreamRoom(secondSpare, room_);
    auto built = buildFrame(request, secondCache, settings, scene);
    if (!built.ok) return Stream::failure(framePrefix("second picture, frame ", frameNumber) + built.error);
    std::swap(secondSpare, secondStream);
    secondStream = std::move(built.value.stream);
    secondCache = built.value.cachedView;
    return Stream(&secondStream);
}

core::Outcome<FrameViews> SceneDrawer::drawSplitFrame(const sim::FrameFacts& earlier, const sim::FrameFacts& later,
                                                      float weight) {
    using R = core::Outcome<FrameViews>;
    const std::uint32_t count = later.viewCount;
    // Both cameras are checked before any drawing: one that is off skips the whole frame, adds one
    // to the count, and leaves lastViewCount alone.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!cameraOn(later.views[i])) {
            ++skippedViews;
            return FrameViews{};
        }
    }
    // As for a single view, a changed layout draws from reset caches; the
    // commit below replaces both caches.
    const bool changed = count != lastViewCount;
    FrameViews views;
    for (std::uint32_t i = 0; i < count; ++i) {
        const sim::ViewFacts& view = later.views[i];
        const ViewRect rect = viewportPixels(view.viewport[0], view.viewport[1], view.viewport[2], view.viewport[3],
                                             settings.width, settings.height);
        const std::string prefix = framePrefix("frame ", frameNumber) + "view " + std::to_string(i);
        // Also protects the aspect ratio in drawSplitView, which divides by the rectangle's
        // height.
        if (rect.width == 0 || rect.height == 0) return R::failure(prefix + " has an empty viewport");
        const std::uint32_t earlierCount = std::min<std::uint32_t>(earlier.viewCount, 2);
        // A view with no usable earlier counterpart blends with itself. Going from one view to
        // two, view 0 uses earlier.views[0] while view 1 takes later.views[1] for both ends.
        const sim::ViewFacts& before =
            i < earlierCount && cameraOn(earlier.views[i]) ? earlier.views[i] : later.views[i];
        const CachedView& cache = changed ? blankCache_ : i == 0 ? singleCache : secondCache;
        auto drawn = drawSplitView(i, before, view, weight, rect, cache);
        if (!drawn.ok) return R::failure(prefix + ": " + drawn.error);
        views.rects[i] = rect;
    }
    // Reached only when both views succeeded, so a failure in view 1 cannot leave a new view 0
    // beside an old view 1. Swapping also puts the replaced live streams into the split slots,
    // where the next split frame reuses their storage.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::swap(splitStreams[i], i == 0 ? singleStream : secondStream);
        (i == 0 ? singleCache : secondCache) = splitCaches[i];
    }
    lastViewCount = count;
    // Advanced once for the pair, so both views were requested under the same frame number.
    ++frameNumber;
    views.count = count;
    views.streams = {&singleStream, &secondStream};
    return views;
}

core::Outcome<core::Done> SceneDrawer::drawSplitView(std::uint32_t index, const sim::ViewFacts& earlier,
                                                     const sim::ViewFacts& later, float weight, const ViewRect& rect,
                                                     const CachedView& cache) {
    using R = core::Outcome<core::Done>;
    // The HUD is shaped for the view's own rectangle, not the window: a 1920 by 540 half gives
    // about 3.56 where the full 1920 by 1080 gives 1.78.
    auto hud = viewHud(later, static_cast<float>(rect.width) / static_cast<float>(rect.height));
    if (!hud.ok) return R::failure("the HUD: " + hud.error);
    // A copy carries the view's size, so the drawer's own settings keep the full output size for
    // the other view.
    Settings viewSettings = settings;
    viewSettings.width = rect.width;
    viewSettings.height = rect.height;
    const DrawRequest request = requestOf(earlier, later, weight, &hudLayer_, &splitStreams[index]);
    reserveStreamRoom(splitStreams[index], room_);
    auto built = buildFrame(request, cache, viewSettings, scene);
    if (!built.ok) return R::passOn(built);
    // The slot serves as spent storage going in and as the result coming out. The live streams are
    // not touched until drawSplitFrame commits.
    splitStreams[index] = std::move(built.value.stream);
    splitCaches[index] = built.value.cachedView;
    return core::Done{};
}

} // namespace varnel::render
