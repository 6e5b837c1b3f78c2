/*
 * Turns a command stream into submitted GPU lists. The scene part comes first, then pre-grade
 * overlay, grade, depth of field, fade, anti-aliasing resolve, HUD and compose. State holds what
 * the steps share: a ring of slots whose fences are waited for before a slot is used again, sets
 * of passes by size, and one temporal history per set. A history moves on only after its frame was
 * recorded without failure, and is cleared when the run of frames breaks. If an upscaler can't be
 * made or fails, the recorder switches to its own TAA. After noteGpuDone, recording returns a
 * failure and most changes throw.
 */
#include "render/execute/frame_recorder.hpp"

#include "render/execute/read_back.hpp"

#include <atomic>
#include <stdexcept>

namespace varnel::render {

namespace {

using core::Done;
using Fenced = core::Outcome<std::uint64_t>;

// Source of recorder serials. The constructor increments before it reads, so the first recorder
// gets 1 and the 0 that fresh SizedPasses carry as ownerSerial matches no early recorder.
std::atomic<std::uint64_t> serials{0};
std::atomic<void (*)(const std::string&)> fallbackHook{nullptr};

// Two texts for two ways of refusing: the record calls return kReleased as a failure, while
// usedAgain throws kUsedAgain from calls that change the recorder.
constexpr const char* kReleased = "the recorder was released (FrameRecorder::noteGpuDone): it records nothing more";
constexpr const char* kUsedAgain = "the recorder was released (FrameRecorder::noteGpuDone) and is used again";

bool layerDrawn(const HudLayer& layer) { return !layer.quads.empty() || !layer.triangles.empty(); }

} // namespace

// Order matters here: the compose pass is built from the anti-aliasing pass's outputs and the HUD
// target, so both must exist before it. Making the anti-aliasing pass may throw rhi::Error, which
// State::makeSizedPasses turns into a second try with TAA.
SizedPasses::SizedPasses(rhi::Device& d, std::uint32_t width, std::uint32_t height, AntiAliasing kind,
                         rhi::TemporalUpscaler* upscaler)
    : device(d), targets(makeSceneTargets(d, width, height)) {
    gradePass = std::make_unique<GradePass>(d, targets);
    dofPass = std::make_unique<DofPass>(d, targets);
    fadePass = std::make_unique<FadePass>(d, targets);
    antiAliasingPass = makeAntiAliasingPass(d, targets, kind, upscaler);
    hudTarget = makeHudTarget(d, width, height);
    composePass = std::make_unique<ComposePass>(d, antiAliasingPass->outputs(), hudTarget);
}

// Finds a living set of passes for exactly this size, kind and upscaler, or returns null. The
// pointer is part of the key, so sets built on different upscalers are never mixed up.
std::shared_ptr<SizedPasses> FrameTargetPool::take(std::uint32_t width, std::uint32_t height, AntiAliasing kind,
                                                   rhi::TemporalUpscaler* upscaler) {
    const std::lock_guard lock(mutex_);
    // Entries are weak, so a set dies with its last holder and leaves an expired entry behind.
    // They are swept here; erase returns the next iterator, which keeps the loop valid.
    for (auto it = entries_.begin(); it != entries_.end();) it = it->second.expired() ? entries_.erase(it) : ++it;
    const auto found = entries_.find(Key{width, height, kind, upscaler});
    if (found == entries_.end()) return nullptr;
    auto passes = found->second.lock();
    // A set whose anti-aliasing has failed is not handed on. Its entry stays until it expires or
    // put overwrites it under the same key.
    if (passes && passes->antiAliasingPass->failed()) return nullptr;
    return passes;
}

// Offers a set to other recorders without owning it: whoever puts it must keep its own shared_ptr,
// or the set is gone at once. A second put under the same key replaces the first.
void FrameTargetPool::put(std::uint32_t width, std::uint32_t height, AntiAliasing kind, rhi::TemporalUpscaler* upscaler,
                          const std::shared_ptr<SizedPasses>& passes) {
    const std::lock_guard lock(mutex_);
    entries_[Key{width, height, kind, upscaler}] = passes;
}

// Counts map entries, including those that have expired since the last take swept them.
std::size_t FrameTargetPool::entries() {
    const std::lock_guard lock(mutex_);
    return entries_.size();
}

std::shared_ptr<FrameTargetPool> makeFrameTargetPool() { return std::make_shared<FrameTargetPool>(); }

// The hook is one for the whole process and held in an atomic, so it may be set while a recorder
// reads it. Null turns it off.
void setUpscalerFallbackHook(void (*hook)(const std::string& note)) { fallbackHook.exchange(hook); }

// Everything the public methods work on. The device and the clock are held by reference and must
// outlive the recorder.
struct FrameRecorder::State {
    // The executor gets two indices per frame slot, since a slot may hold two views. With 3 frame
    // slots it gets 6: slot 1 uses index 2 for the first view or the plain output, and 3 for the
    // second view or a picture.
    State(rhi::Device& d, const Scene& scene, const core::Clock& c, std::uint32_t slots)
        : device(d), clock(c), executor(d, scene, 2 * slots) {}

    rhi::Device& device;
    const core::Clock& clock;
    TextureReadBack targetReadBack; // the checking runs' read-backs
    Executor executor;
    std::shared_ptr<const HudSheets> sheets;
    std::unique_ptr<HudPass> hudPass;
    std::unique_ptr<HudPass> preGradeHudPass;
    std::string antiAliasingNote;
    rhi::TemporalUpscaler* upscaler = nullptr;
    AntiAliasing antiAliasing = AntiAliasing::taa;
    std::uint64_t serial = 0;
    std::shared_ptr<FrameTargetPool> pool;
    // May be shared with other recorders through the pool; ownerSerial tells who drew into it
    // last. The picture and view sets below belong to this recorder alone.
    std::shared_ptr<SizedPasses> outputPasses;
    TaaHistory outputHistory;
    std::unique_ptr<SizedPasses> picturePasses;
    TaaHistory pictureHistory;
    std::array<std::unique_ptr<SizedPasses>, 2> viewPasses;
    std::array<TaaHistory, 2> viewHistories;
    // The fence of the last list submitted in each slot; 0 means the slot has not been used yet.
    std::vector<std::uint64_t> slotFences;
    std::vector<ScenePart> parts; // this frame's scene parts, kept for their room
    std::uint64_t frameCount = 0;
    FrameStats stats;
    // Highest fence of the lists submitted through submit. The executor keeps its own last fence,
    // and noteGpuDone waits for the later of the two.
    std::uint64_t lastFence = 0;
    // Above zero it replaces the measured time between two resolves; see recordPost.
    float pictureSeconds = 0.0f;
    bool hasScene = false;
    bool released = false;
    std::uint32_t maxParts = 1;
    std::uint32_t commandsPerPart = 400;
    // Clock reading up to which the CPU time of this frame has already been booked to a figure in
    // stats.
    std::int64_t timer = 0;

    void usedAgain() const {
        if (released) throw std::logic_error(kUsedAgain);
    }
    void clearHistories() {
        outputHistory = {};
        pictureHistory = {};
        viewHistories = {};
    }
    // Every list of the recorder goes through here, so that lastFence covers it when noteGpuDone
    // waits.
    std::uint64_t submit(rhi::CommandList* list) {
        const std::uint64_t fence = device.submit(list);
        lastFence = std::max(lastFence, fence);
        return fence;
    }
    // Books the time since the last step to one figure and restarts from now, so consecutive steps
    // share out the time without counting any of it twice.
    void step(std::uint64_t& figure) {
        const std::int64_t now = clock.now();
        figure += static_cast<std::uint64_t>(now - timer);
        timer = now;
    }
    // frameCount moves on only after a frame that succeeded, so a failed frame's slot is taken
    // again by the next one. With 3 slots and frameCount 7 the slot is 1.
    std::uint32_t slot() const { return static_cast<std::uint32_t>(frameCount % slotFences.size()); }
    void slotWait() {
        const std::uint64_t fence = slotFences[slot()];
        if (fence != 0) device.waitIdle(fence);
    }

    // Leaves upscaler null for TAA or when the device makes none, and in the second case keeps the
    // reason as the note. The constructor then derives the kind in force from the pointer.
    void makeUpscaler(AntiAliasing asked) {
        upscaler = nullptr;
        if (asked == AntiAliasing::taa) return;
        std::string text;
        upscaler = device.createUpscaler(asked == AntiAliasing::dlaa, text);
        if (upscaler == nullptr) antiAliasingNote = text.empty() ? "the device made no upscaler" : text;
    }

    // May change antiAliasing: when the upscaler's passes can't be built, the recorder goes over
    // to TAA and keeps the error as the note. Callers must read antiAliasing again afterwards.
    std::unique_ptr<SizedPasses> makeSizedPasses(std::uint32_t width, std::uint32_t height) {
        if (antiAliasing != AntiAliasing::taa) {
            try {
                return std::make_unique<SizedPasses>(device, width, height, antiAliasing, upscaler);
            } catch (const rhi::Error& e) {
                // With the device lost, building the TAA passes would be no way out, so the error
                // goes on to the caller.
                if (e.deviceLost) throw;
                antiAliasingNote = e.what();
                antiAliasing = AntiAliasing::taa;
            }
        }
        return std::make_unique<SizedPasses>(device, width, height, AntiAliasing::taa, nullptr);
    }

    // The upscaler pointer stays set after a fallback. Giving null for TAA makes the pool keys of
    // all TAA sets of one size equal, so recorders can share them.
    rhi::TemporalUpscaler* upscalerInForce() const { return antiAliasing == AntiAliasing::taa ? nullptr : upscaler; }

    // Looks in the pool first and builds only when nothing fits. Without a pool the set is simply
    // this recorder's own.
    std::shared_ptr<SizedPasses> obtainOutputPasses(std::uint32_t width, std::uint32_t height) {
        if (!pool) return std::shared_ptr<SizedPasses>(makeSizedPasses(width, height));
        if (auto found = pool->take(width, height, antiAliasing, upscalerInForce())) return found;
        const AntiAliasing before = antiAliasing;
        std::shared_ptr<SizedPasses> made(makeSizedPasses(width, height));
        // Building fell back to TAA, so the first look in the pool used a key that no longer
        // holds. A TAA set already there is preferred, and the one just made is dropped.
        if (before != antiAliasing)
            if (auto found = pool->take(width, height, AntiAliasing::taa, nullptr)) return found;
        pool->put(width, height, antiAliasing, upscalerInForce(), made);
        return made;
    }

    // Lets the anti-aliasing passes record their preparation, into the given list or into one of
    // its own that is submitted here. Does nothing for TAA, without a scene or after release. A
    // given list stays the caller's to submit.
    void prepareAntiAliasingPasses(rhi::CommandList* given) {
        if (released || antiAliasing == AntiAliasing::taa || !hasScene) return;
        SizedPasses* all[4] = {outputPasses.get(), picturePasses.get(), viewPasses[0].get(), viewPasses[1].get()};
        bool needed = false;
        for (SizedPasses* p : all) needed = needed || (p != nullptr && p->antiAliasingPass->needsPreparation());
        if (!needed) return;
        rhi::CommandList* list = given != nullptr ? given : device.createCommandList();
        for (SizedPasses* p : all)
            if (p != nullptr) p->antiAliasingPass->prepare(*list);
        if (given == nullptr) submit(list);
    }

    // Checks each set after work was recorded and, if one has failed, rebuilds them all with TAA.
    // It clears the histories, so callers store plan.next before calling it, not after.
    void fallBackToOwnTaa() {
        if (antiAliasing == AntiAliasing::taa) return;
        SizedPasses* all[4] = {outputPasses.get(), picturePasses.get(), viewPasses[0].get(), viewPasses[1].get()};
        SizedPasses* failed = nullptr;
        // No break: if several sets have failed, the note comes from the last one in the array.
        for (SizedPasses* p : all)
            if (p != nullptr && p->antiAliasingPass->failed()) failed = p;
        if (failed == nullptr) return;
        antiAliasingNote = failed->antiAliasingPass->failure();
        // Must be set before the sets are rebuilt, as makeSizedPasses and the pool key both read
        // it.
        antiAliasing = AntiAliasing::taa;
        if (auto* hook = fallbackHook.load()) hook(antiAliasingNote);
        // Lists already submitted may still use the old targets, so the device has to be idle
        // before the sets are replaced.
        waitDeviceIdle(device);
        outputPasses = obtainOutputPasses(outputPasses->width(), outputPasses->height());
        if (picturePasses) picturePasses = makeSizedPasses(picturePasses->width(), picturePasses->height());
        for (auto& v : viewPasses)
            if (v) v = makeSizedPasses(v->width(), v->height());
        clearHistories();
    }

    // The overlay target and its pass are made on first need, so a set that never sees a pre-grade
    // layer doesn't carry them.
    void ensureOverlay(SizedPasses& passes) {
        if (passes.overlayTarget) return;
        passes.overlayTarget = makeHudTarget(device, passes.width(), passes.height());
        passes.overlayPass = std::make_unique<OverlayPass>(device, passes.targets, passes.overlayTarget);
    }

    // Records everything after the scene into the list and fills plan for the caller, who keeps
    // plan.next as history only on success. preGradeDrawn says that the overlay target was already
    // filled by an earlier list; it is then only laid over the scene.
    core::Outcome<Done> recordPost(rhi::CommandList& list, const CommandStream& stream, SizedPasses& passes,
                                   const TaaHistory& history, std::uint32_t slotIndex, rhi::Texture& target, bool whole,
                                   std::uint32_t x, std::uint32_t y, ResolvePlan& plan, bool preGradeDrawn) {
        const bool preGrade = layerDrawn(stream.preGradeLayer);
        const bool post = preGrade || stream.grade.on != 0 || stream.depthOfField.on != 0 ||
                          stream.fadeColours[0][3] > 0.0f || stream.fadeColours[1][3] > 0.0f;
        // Only the scope depends on post; the grade, depth of field and fade passes are called
        // either way. The scope is closed before a failure is returned, so the list stays
        // balanced.
        if (post) list.beginScope("post");
        core::Outcome<Done> pre = Done{};
        if (preGrade) {
            ensureOverlay(passes);
            if (!preGradeDrawn)
                pre = preGradeHudPass->record(list, *passes.overlayTarget, stream.preGradeLayer, slotIndex);
            if (pre.ok) pre = passes.overlayPass->record(list);
        }
        if (pre.ok) pre = passes.gradePass->record(list, stream.grade);
        if (pre.ok) pre = passes.dofPass->record(list, stream.depthOfField, stream.screenFillZoom);
        if (pre.ok) pre = passes.fadePass->record(list, stream.fadeColours);
        if (post) list.endScope();
        if (!pre.ok) return pre;
        plan = makeResolvePlan(stream, history, {0.9f, 1.25f});
        const std::int64_t now = clock.now();
        // Time step for the resolve: the fixed value if one is set, else the time since this set
        // last resolved. A reading 16,000,000 ns later gives 0.016 s; a set that has not resolved
        // yet (-1) gives 0.
        float seconds = 0.0f;
        if (pictureSeconds > 0.0f)
            seconds = pictureSeconds;
        else if (passes.lastResolveNs >= 0)
            seconds = static_cast<float>(static_cast<double>(now - passes.lastResolveNs) * 1e-9);
        passes.lastResolveNs = now;
        auto resolved =
            passes.antiAliasingPass->resolve(list, ResolveInputs{plan, seconds, stream.camera.clipSteady, 1.0f, false});
        if (!resolved.ok) return resolved;
        step(stats.cpuResolveNs);
        const bool empty = !layerDrawn(stream.layer);
        HudTargetState& hudState = passes.hudState;
        // An empty layer over a HUD target known to hold nothing needs no work. When the target's
        // content is unknown or it still holds boxes, the pass runs even for an empty layer.
        if (!(empty && hudState.known && hudState.boxes.count == 0)) {
            auto hud = hudPass->record(list, *passes.hudTarget, stream.layer, slotIndex, hudState);
            if (!hud.ok) return hud;
        }
        step(stats.cpuHudNs);
        const std::shared_ptr<rhi::Texture> output = passes.antiAliasingPass->output(plan);
        // Only the split path passes the mirrored flag on to compose; recordView has no parameter
        // for it.
        if (whole && stream.mirrored != 0)
            return core::Outcome<Done>::failure(
                "a mirrored picture is a view of a split frame, never the whole output");
        auto composed = whole ? passes.composePass->recordView(list, *output, target)
                              : passes.composePass->record(list, *output, target, x, y, stream.mirrored != 0);
        if (!composed.ok) return composed;
        step(stats.cpuComposeNs);
        return Done{};
    }

    core::Outcome<Done> recordStreamAndPost(rhi::CommandList& list, const CommandStream& stream, SizedPasses& passes,
                                            const TaaHistory& history, std::uint32_t slotIndex, rhi::Texture& target,
                                            bool whole, std::uint32_t x, std::uint32_t y, ResolvePlan& plan,
                                            bool preGradeDrawn) {
        auto scene = executor.recordStream(list, stream, passes.targets, slotIndex);
        if (!scene.ok) return scene;
        step(stats.cpuSceneNs);
        return recordPost(list, stream, passes, history, slotIndex, target, whole, x, y, plan, preGradeDrawn);
    }

    // Records and submits one full-target frame, as one list or as several parts. k picks the
    // index within the slot: 0 for the output, 1 for pictures. On failure the slot keeps the fence
    // of whatever was submitted, and frameCount stays.
    Fenced recordViewFrame(const CommandStream& stream, rhi::Texture& target, rhi::Use finalUse, SizedPasses& passes,
                           const TaaHistory& history, std::uint32_t k, ResolvePlan& plan) {
        if (released) return Fenced::failure(kReleased);
        stats = {};
        const std::int64_t start = clock.now();
        timer = start;
        auto checked = executor.checkStreamAgainstScene(stream);
        if (!checked.ok) return Fenced::passOn(checked);
        // The GPU may still read what an earlier frame left under this slot's indices, so its
        // fence must have passed before anything is recorded there.
        slotWait();
        const std::uint32_t s = slot(), slotIndex = 2 * s + k;
        bool preGradeDrawn = false;
        // The pre-grade layer gets a list of its own, submitted ahead of the scene, so the GPU has
        // work while the scene is still being recorded.
        if (layerDrawn(stream.preGradeLayer)) {
            const std::int64_t t0 = clock.now();
            ensureOverlay(passes);
            rhi::CommandList* list = device.createCommandList();
            list->beginScope("frame_span");
            auto hud = preGradeHudPass->record(*list, *passes.overlayTarget, stream.preGradeLayer, slotIndex);
            list->endScope();
            // Submitted even if recording failed, and the fence is kept so that the next use of
            // the slot waits for it.
            slotFences[s] = submit(list);
            const std::int64_t d = clock.now() - t0;
            stats.cpuHudNs += static_cast<std::uint64_t>(d);
            // Moves the timer on by the time spent here, so the scene figure doesn't include it.
            // If the timer is 100 and this block runs from 110 to 140, the timer becomes 130, and
            // a scene step at 200 books 70: the 10 before and the 60 after.
            timer += d;
            if (!hud.ok) return Fenced::passOn(hud);
            stats.firstFence = slotFences[s];
            preGradeDrawn = true;
        }
        planSceneParts(stream, maxParts, commandsPerPart, parts);
        std::uint64_t fence = 0;
        if (parts.size() < 2) {
            rhi::CommandList* list = device.createCommandList();
            list->beginScope("frame_span");
            auto done =
                recordStreamAndPost(*list, stream, passes, history, slotIndex, target, true, 0, 0, plan, preGradeDrawn);
            // The change to the final use is recorded only when the whole frame was; after a
            // failure the target is left in whatever use it had.
            if (done.ok) list->use(target, finalUse, -1);
            list->endScope();
            fence = submit(list);
            if (stats.firstFence == 0) stats.firstFence = fence;
            if (!done.ok) {
                slotFences[s] = fence;
                return Fenced::passOn(done);
            }
        } else {
            // The first parts are submitted before the later ones are recorded, so the whole
            // stream is checked against this slot beforehand, while nothing of the scene has gone
            // out.
            auto checkedSlot = executor.checkStream(stream, passes.targets, slotIndex);
            if (!checkedSlot.ok) return Fenced::passOn(checkedSlot);
            // Each part is submitted as soon as it is recorded, and the order of submission keeps
            // the parts in order. The passes after the scene go into the last part's list, since
            // they need the finished scene.
            for (std::size_t i = 0; i < parts.size(); ++i) {
                rhi::CommandList* list = device.createCommandList();
                list->beginScope("frame_span");
                auto done = executor.recordPart(*list, stream, passes.targets, slotIndex, parts[i]);
                const bool last = i + 1 == parts.size();
                if (done.ok && last) {
                    step(stats.cpuSceneNs);
                    done =
                        recordPost(*list, stream, passes, history, slotIndex, target, true, 0, 0, plan, preGradeDrawn);
                    if (done.ok) list->use(target, finalUse, -1);
                }
                list->endScope();
                fence = submit(list);
                // Stored for each part, not just at the end: a later part may fail while earlier
                // ones are already on their way.
                slotFences[s] = fence;
                if (!done.ok) return Fenced::passOn(done);
                if (i == 0 && stats.firstFence == 0) stats.firstFence = fence;
                // The last part's scene time was booked before recordPost; booking it here again
                // would put later work into the scene figure.
                if (!last) step(stats.cpuSceneNs);
            }
        }
        slotFences[s] = fence;
        ++frameCount;
        stats.cpuFrameNs = static_cast<std::uint64_t>(clock.now() - start);
        return fence;
    }

    Fenced recordView(const CommandStream& stream, rhi::Texture& output, rhi::Use finalUse) {
        // Another recorder has drawn into the shared set since, or the set is new. Its resolve
        // time, HUD state and past pictures don't belong to this recorder's frames, so they are
        // forgotten. A released recorder leaves the set alone.
        if (!released && outputPasses->ownerSerial != serial) {
            outputPasses->ownerSerial = serial;
            outputPasses->lastResolveNs = -1;
            outputPasses->hudState = {};
            outputHistory = {};
        }
        ResolvePlan plan;
        const std::shared_ptr<SizedPasses> passes = outputPasses;
        Fenced done = recordViewFrame(stream, output, finalUse, *passes, outputHistory, 0, plan);
        if (done.ok) {
            outputHistory = plan.next;
            // A full frame breaks the run of split frames, so the views' histories no longer
            // describe the frame before. FrameRecorder::record does the reverse with
            // outputHistory.
            viewHistories = {};
            fallBackToOwnTaa();
        }
        return done;
    }
};

// The upscaler is tried first, because the kind in force decides which output passes to build or
// take from the pool. Building them may still change the kind to TAA.
FrameRecorder::FrameRecorder(rhi::Device& device, const Scene& scene, std::span<const assets::RgbaSheet> sheetPictures,
                             std::uint32_t width, std::uint32_t height, const core::Clock& clock, AntiAliasing asked,
                             std::uint32_t frameSlots, std::shared_ptr<FrameTargetPool> pool) {
    state_ = std::make_unique<State>(device, scene, clock, frameSlots);
    State& s = *state_;
    s.sheets = render::makeHudSheets(device, sheetPictures);
    s.hudPass = std::make_unique<HudPass>(device, s.sheets, 2 * frameSlots);
    s.preGradeHudPass = std::make_unique<HudPass>(device, s.sheets, 2 * frameSlots);
    s.makeUpscaler(asked);
    s.antiAliasing = s.upscaler != nullptr ? asked : AntiAliasing::taa;
    s.serial = ++serials;
    s.pool = std::move(pool);
    s.outputPasses = s.obtainOutputPasses(width, height);
    // At least one slot, as slot() takes frameCount modulo this size.
    s.slotFences.assign(std::max<std::uint32_t>(frameSlots, 1), 0);
    s.hasScene = !scene.meshes.empty();
}

// Defaulted here and not in the header, because unique_ptr needs the complete State to destroy it.
FrameRecorder::~FrameRecorder() = default;
FrameRecorder::FrameRecorder(FrameRecorder&&) noexcept = default;
FrameRecorder& FrameRecorder::operator=(FrameRecorder&&) noexcept = default;

Fenced FrameRecorder::recordView(const CommandStream& stream, rhi::Texture& output, rhi::Use finalUse) {
    return state_->recordView(stream, output, finalUse);
}

// Records into a texture of any size with passes kept from the last picture; another size waits
// for the device and rebuilds them. Index 1 and a history of its own keep it apart from the
// output's, but it takes a turn in the same ring of slots.
Fenced FrameRecorder::recordPicture(const CommandStream& stream, rhi::Texture& picture, rhi::Use finalUse) {
    State& s = *state_;
    if (s.released) return Fenced::failure(kReleased);
    const auto& d = picture.desc();
    if (!s.picturePasses || s.picturePasses->width() != d.width || s.picturePasses->height() != d.height) {
        waitDeviceIdle(s.device);
        s.picturePasses = s.makeSizedPasses(d.width, d.height);
        s.pictureHistory = {};
    }
    ResolvePlan plan;
    Fenced done = s.recordViewFrame(stream, picture, finalUse, *s.picturePasses, s.pictureHistory, 1, plan);
    if (done.ok) {
        s.pictureHistory = plan.next;
        s.fallBackToOwnTaa();
    }
    return done;
}

// One view is passed on to recordView and must cover the whole output. Two views are recorded into
// a single list, without the split into parts that recordViewFrame makes.
Fenced FrameRecorder::record(const FrameViews& frame, rhi::Texture& output, rhi::Use finalUse) {
    State& s = *state_;
    const std::uint32_t count = frame.count;
    const auto& streams = frame.streams;
    const auto& areas = frame.rects;
    if (s.released) return Fenced::failure(kReleased);
    if (count == 0) return Fenced::failure("a frame of no views is recorded with recordBlank");
    const std::uint32_t ow = output.desc().width, oh = output.desc().height;
    if (count == 1) {
        if (streams[0] == nullptr || areas[0].x != 0 || areas[0].y != 0 || areas[0].width != ow ||
            areas[0].height != oh)
            return Fenced::failure("a frame of one view fills the output");
        return s.recordView(*streams[0], output, finalUse);
    }
    if (count > 2) return Fenced::failure("a frame holds at most two views");
    // Both views are checked before any passes are replaced or a list is made, so a refused frame
    // leaves the recorder as it was.
    for (std::uint32_t i = 0; i < 2; ++i) {
        const ViewRect& a = areas[i];
        // Widened to 64 bits because the sum could wrap: x = 4294967295 with width 2 would give 1
        // in 32 bits and pass as inside.
        if (streams[i] == nullptr || a.width == 0 || a.height == 0 || std::uint64_t{a.x} + a.width > ow ||
            std::uint64_t{a.y} + a.height > oh)
            return Fenced::failure("a view of the frame has no stream or lies outside the output");
        auto checked = s.executor.checkStreamAgainstScene(*streams[i]);
        if (!checked.ok) return Fenced::passOn(checked);
        if (streams[i]->camera.outputWidth != a.width || streams[i]->camera.outputHeight != a.height)
            return Fenced::failure("a view's stream was built for another size than its rectangle");
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto& v = s.viewPasses[i];
        if (!v || v->width() != areas[i].width || v->height() != areas[i].height) {
            waitDeviceIdle(s.device);
            v = s.makeSizedPasses(areas[i].width, areas[i].height);
            s.viewHistories[i] = {};
        }
    }
    s.stats = {};
    const std::int64_t start = s.clock.now();
    s.timer = start;
    s.slotWait();
    const std::uint32_t slot = s.slot();
    rhi::CommandList* list = s.device.createCommandList();
    list->beginScope("frame_span");
    std::array<ResolvePlan, 2> plans;
    for (std::uint32_t i = 0; i < 2; ++i) {
        auto done = s.recordStreamAndPost(*list, *streams[i], *s.viewPasses[i], s.viewHistories[i], 2 * slot + i,
                                          output, false, areas[i].x, areas[i].y, plans[i], false);
        if (!done.ok) {
            list->endScope();
            // The half-recorded list is still submitted and its fence kept. Both histories and
            // frameCount stay as they were, even if the first view succeeded.
            s.slotFences[slot] = s.submit(list);
            return Fenced::passOn(done);
        }
    }
    list->use(output, finalUse, -1);
    list->endScope();
    const std::uint64_t fence = s.submit(list);
    s.slotFences[slot] = fence;
    if (s.stats.firstFence == 0) s.stats.firstFence = fence;
    // Taken over only now that both views are recorded, so the two histories move on together.
    for (std::uint32_t i = 0; i < 2; ++i) s.viewHistories[i] = plans[i].next;
    s.outputHistory = {};
    ++s.frameCount;
    s.stats.cpuFrameNs = static_cast<std::uint64_t>(s.clock.now() - start);
    s.fallBackToOwnTaa();
    return fence;
}

// Clears the output to its own clear colour. It uses none of the slot indices, so it neither waits
// for a slot nor advances frameCount; its fence is still covered by lastFence.
Fenced FrameRecorder::recordBlank(rhi::Texture& output, rhi::Use finalUse) {
    State& s = *state_;
    if (s.released) return Fenced::failure(kReleased);
    s.stats = {};
    const std::int64_t t0 = s.clock.now();
    rhi::CommandList* list = s.device.createCommandList();
    list->beginScope("blank");
    list->use(output, rhi::UseRenderTarget, -1);
    list->clearColour(output, output.desc().clearColour);
    list->use(output, finalUse, -1);
    list->endScope();
    // Any preparation the upscaler needs goes along in the blank frame's list. This does nothing
    // unless a scene is there.
    s.prepareAntiAliasingPasses(list);
    const std::uint64_t fence = s.submit(list);
    s.fallBackToOwnTaa();
    s.clearHistories();
    s.stats.cpuFrameNs = static_cast<std::uint64_t>(s.clock.now() - t0);
    return fence;
}

// The histories show the old scene and are dropped with it. hasScene has to be set before the
// preparation, which returns early without a scene.
void FrameRecorder::setScene(StagedScene& staged) {
    State& s = *state_;
    s.usedAgain();
    s.executor.placeScene(staged);
    s.clearHistories();
    s.hasScene = true;
    s.prepareAntiAliasingPasses(nullptr);
    s.fallBackToOwnTaa();
}

// With hasScene off, the anti-aliasing passes are no longer prepared until setScene is called
// again.
void FrameRecorder::dropScene() {
    State& s = *state_;
    s.usedAgain();
    s.hasScene = false;
    s.executor.useEmptyScene();
    s.clearHistories();
}

void FrameRecorder::uploadStagedScene(StagedScene& staged, std::int32_t steps) {
    State& s = *state_;
    s.usedAgain();
    s.executor.uploadStagedScene(staged, steps);
}

void FrameRecorder::uploadStagedStep(StagedScene& staged, std::uint64_t budget) {
    state_->usedAgain();
    state_->executor.uploadStagedStep(staged, budget);
}

void FrameRecorder::enableRayTracing(const Scene& scene, const RtOptions& options,
                                     std::shared_ptr<const RtGeometryTable> table) {
    state_->usedAgain();
    state_->executor.enableRayTracing(scene, options, std::move(table));
}

bool FrameRecorder::stepRayTraceFinish(StagedScene& staged, double budgetMs) {
    state_->usedAgain();
    return state_->executor.stepRayTraceFinish(staged, budgetMs);
}

void FrameRecorder::useCharacterSkin(CharacterSkinPass* pass) {
    state_->usedAgain();
    state_->executor.useCharacterSkin(pass);
}

const RtBakeFigures* FrameRecorder::rtBakeReport() const {
    const Executor& e = state_->executor;
    return e.rayTraceScene() != nullptr ? &e.bakeFigures() : nullptr;
}

void FrameRecorder::setRtDebug(std::uint8_t mode, std::vector<std::uint32_t> palette) {
    state_->usedAgain();
    state_->executor.setRtDebug(mode, std::move(palette));
}

std::shared_ptr<rhi::Texture> FrameRecorder::rtDebugPicture() const { return state_->executor.rtDebugPicture(); }

void FrameRecorder::setHudSheets(std::shared_ptr<const HudSheets> sheets) {
    State& s = *state_;
    s.usedAgain();
    // Setting the current sheets again must stop here, or the lines below would retire sheets that
    // stay in use.
    if (!sheets || sheets == s.sheets) return;
    s.sheets->retire(s.device.signal());
    // Both HUD passes draw from the same sheets and have to change together.
    s.hudPass->setSheets(sheets);
    s.preGradeHudPass->setSheets(sheets);
    s.sheets = std::move(sheets);
}

// Replaces the output passes and drops the view passes, which record or sizeViews builds again
// when needed. The picture passes stay, as their size follows the picture and not the output.
void FrameRecorder::resize(std::uint32_t width, std::uint32_t height) {
    State& s = *state_;
    s.usedAgain();
    if (s.outputPasses->width() == width && s.outputPasses->height() == height) return;
    waitDeviceIdle(s.device);
    s.outputPasses = s.obtainOutputPasses(width, height);
    s.viewPasses = {};
    s.clearHistories();
}

// Builds the view passes ahead of the first split frame, so record finds them at the right size
// and needn't wait for the device then. Areas after the second are ignored.
void FrameRecorder::sizeViews(std::span<const ViewRect> areas) {
    State& s = *state_;
    s.usedAgain();
    for (std::size_t i = 0; i < areas.size() && i < 2; ++i) {
        auto& v = s.viewPasses[i];
        if (!v || v->width() != areas[i].width || v->height() != areas[i].height) {
            waitDeviceIdle(s.device);
            v = s.makeSizedPasses(areas[i].width, areas[i].height);
            s.viewHistories[i] = {};
        }
    }
    s.prepareAntiAliasingPasses(nullptr);
    s.fallBackToOwnTaa();
}

// Moves the output passes to another pool: a fitting set found there replaces the recorder's own,
// otherwise its own set is offered to the others. A null pool throws; the pool already in use
// changes nothing.
void FrameRecorder::shareTargets(std::shared_ptr<FrameTargetPool> pool) {
    State& s = *state_;
    s.usedAgain();
    if (!pool) throw std::logic_error("FrameRecorder::shareTargets: no pool");
    if (pool == s.pool) return;
    s.pool = std::move(pool);
    const std::uint32_t w = s.outputPasses->width(), h = s.outputPasses->height();
    if (auto found = s.pool->take(w, h, s.antiAliasing, s.upscalerInForce())) {
        // The old set may be destroyed by the next line. Waiting is needed only if this recorder
        // has submitted anything.
        if (s.lastFence != 0) waitDeviceIdle(s.device);
        s.outputPasses = std::move(found);
        s.clearHistories();
    } else {
        s.pool->put(w, h, s.antiAliasing, s.upscalerInForce(), s.outputPasses);
    }
}

std::shared_ptr<const HudSheets> FrameRecorder::makeHudSheets(std::span<const assets::RgbaSheet> pictures) {
    return render::makeHudSheets(state_->device, pictures);
}

// Takes effect with the next recordView or recordPicture; split frames don't use it.
void FrameRecorder::setPartPlan(std::uint32_t maxParts, std::uint32_t commandsPerPart) {
    state_->maxParts = maxParts;
    state_->commandsPerPart = commandsPerPart;
}
// A value of 0 or below goes back to the time measured between resolves.
void FrameRecorder::setPictureSeconds(float seconds) { state_->pictureSeconds = seconds; }
void FrameRecorder::forgetHistory() {
    state_->clearHistories();
    state_->stats = {};
}
void FrameRecorder::prepareAntiAliasing() {
    state_->prepareAntiAliasingPasses(nullptr);
    state_->fallBackToOwnTaa();
}
AntiAliasing FrameRecorder::antiAliasing() const { return state_->antiAliasing; }
const std::string& FrameRecorder::antiAliasingNote() const { return state_->antiAliasingNote; }
std::uint32_t FrameRecorder::outputWidth() const { return state_->outputPasses->width(); }
std::uint32_t FrameRecorder::outputHeight() const { return state_->outputPasses->height(); }
const FrameStats& FrameRecorder::lastFrameStats() const { return state_->stats; }
bool FrameRecorder::gpuCaughtUp() const { return state_->executor.gpuCaughtUp(); }
std::size_t FrameRecorder::frameSlotCount() const { return state_->executor.frameSlotCount(); }
std::uint64_t FrameRecorder::pipelineCount() const { return state_->executor.pipelineCount(); }
bool FrameRecorder::shaderStencilRef() const { return state_->executor.pipelines().stencilRefSupported != 0; }
// A texture that states 0 mips counts as one level and an empty place as none: mips of 10 and 0
// plus a null give 11.
std::uint64_t FrameRecorder::gpuMipLevels() const {
    std::uint64_t levels = 0;
    for (const auto& t : state_->executor.scene().textures) levels += t ? std::max(1u, t->desc().mips) : 0;
    return levels;
}
std::uint64_t FrameRecorder::serial() const { return state_->serial; }
std::uint64_t FrameRecorder::frameCount() const { return state_->frameCount; }

TargetReadback FrameRecorder::readBackTargets() {
    TargetReadback r;
    readBackTargets(r);
    return r;
}

// Waits for the device, then reads the output set only, not the picture or view sets. With a
// shared pool the set holds what the last recorder to use it drew.
void FrameRecorder::readBackTargets(TargetReadback& r) {
    State& s = *state_;
    waitDeviceIdle(s.device);
    SizedPasses& p = *s.outputPasses;
    r.width = p.width();
    r.height = p.height();
    s.targetReadBack.read(s.device, *p.targets.colour, r.colour);
    s.targetReadBack.read(s.device, *p.targets.motion, r.motion);
    s.targetReadBack.read(s.device, *p.targets.reactive, r.reactive);
    s.targetReadBack.read(s.device, *p.hudTarget, r.hud);
    r.targetsValid = p.targets.check() == nullptr;
}

// Waits for the later of the recorder's and the executor's last fence, 43 if they are 41 and 43,
// and then releases the recorder for good.
core::Outcome<Done> FrameRecorder::noteGpuDone() {
    State& s = *state_;
    core::Outcome<Done> result = Done{};
    const std::uint64_t last = std::max(s.lastFence, s.executor.lastFence());
    try {
        if (s.device.completedValue() < last) s.device.waitIdle(last);
    } catch (const std::exception& e) {
        result =
            core::Outcome<Done>::failure(std::string("the recorder's last lists could not be waited for: ") + e.what());
    }
    // Set even if the wait failed: the failure is reported to the caller, but the recorder takes
    // no more work either way.
    s.released = true;
    s.executor.noteGpuDone();
    return result;
}

} // namespace varnel::render
