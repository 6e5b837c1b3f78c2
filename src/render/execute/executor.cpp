/*
 * Keeps one scene's GPU objects and turns command streams into recorded draws. A stream goes
 * through checkStream, which tests its indices and sizes against the scene in place and copies it
 * into a frame slot's mapped buffers. recordPart then binds that slot and walks the stream's rows
 * through Context, with ray-traced passes run before and between the rows when the stream asks for
 * them. State holds what belongs to the scene in place; installScene swaps it whole and hands the
 * old objects to the device to retire under a fence value. Staged scenes reach that point by
 * uploadStagedStep, stepRayTraceFinish and placeScene.
 */
#include "render/execute/executor.hpp"

#include "core/contract.hpp"
#include "render/frame/frame_steps.hpp"
#include "render/raytrace/course_light_bake.hpp"
#include "render/raytrace/rt_debug.hpp"
#include "render/raytrace/rt_passes.hpp"
#include "rhi/error.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace varnel::render {

namespace {

using core::Done;
using Result = core::Outcome<Done>;

std::string num(std::uint64_t v) { return std::to_string(v); }

// The fixed head of a slot's scene set. The textures follow from entry 6, two entries each, so an
// entry added here also moves the 6 and 7 in writeSceneSet and the 6 in makeFrameSlot's set size.
// writeSceneSet leaves kEntryDepth unset; recordPart fills it once the depth target is known.
enum SetEntry : std::uint32_t {
    kEntryMaterials = 0,
    kEntryTransforms,
    kEntryCamera,
    kEntryLit,
    kEntryDepth,
    kEntryCharacter
};

// The table's kind word packs the kind in its low eight bits beside the lit flag that rowLit
// tests, so compare kinds through this function and not on the raw word.
std::uint8_t rowKind(std::uint32_t row) { return static_cast<std::uint8_t>(kStreamRowTable[row].kind & 0xFF); }
bool rowLit(std::uint32_t row) { return (kStreamRowTable[row].kind & kLitRow) != 0; }

} // namespace

Scene makeEmptyScene() {
    Scene scene;
    scene.drawStates.push_back(DrawState{});
    return scene;
}

// What belongs to the scene in place. installScene builds a fresh State and carries over just the
// background fill, the slots' buffers, the scene light targets and the debug pass with its mode. A
// field added here starts from its default after a scene change unless installScene moves it
// across.
struct Executor::State {
    explicit State(rhi::Device& d) : device(d) {}
    rhi::Device& device;
    GpuScene scene;
    ScenePipelines pipelines;
    std::shared_ptr<rhi::Pipeline> backgroundFill;
    std::vector<FrameSlot> slots;
    std::uint64_t pipelineCount = 0;
    // Not owned: the caller keeps the pass alive while it is set here. A scene change leaves this
    // null, so useCharacterSkin has to be called again for the new scene.
    CharacterSkinPass* characterSkin = nullptr;
    // The ray-traced parts of the scene in place.
    std::unique_ptr<RayTraceScene> world;
    // Made at the first nonzero debug mode and then kept, through scene changes and through mode
    // 0.
    std::shared_ptr<RtDebugPass> rtDebug;
    std::uint8_t rtDebugMode = 0;
    std::shared_ptr<const RtLightingBake> bake;
    // The three buffers applyBakeInputs makes together. The ray-traced world is given plain
    // pointers to them through setBakeLight, so replacing one means calling setBakeLight again.
    std::shared_ptr<rhi::Buffer> courseLight, albedoFactors, tunnelWeights;
    RtBakeFigures bakeFigures;
    std::unique_ptr<RtObjectLight> objectLight;
    // The transforms of the lit objects in ascending order without repeats, rebuilt by recordPart
    // for each lit frame.
    std::vector<std::uint32_t> litTransforms;
    RtPassPtr<RtDynamicLightPass> dynamicLight;
    // One target for each picture size a lit frame has asked for. They depend on the size alone,
    // which is why they outlive the scene.
    std::vector<std::shared_ptr<rhi::Texture>> sceneLightTargets;
    RtPassPtr<RtShadowPass> shadowPass;
};

// The scene goes into state_ before the slots are made, because makeFrameSlot reads its character
// slot and texture counts. A request for zero frame slots still gives one.
Executor::Executor(rhi::Device& device, const Scene& scene, std::uint32_t frameSlots) {
    ScenePipelines pipelines = makeScenePipelines(device, scene);
    GpuScene gpu = makeGpuScene(device, scene);
    state_ = std::make_unique<State>(device);
    state_->scene = std::move(gpu);
    state_->pipelines = std::move(pipelines);
    state_->backgroundFill = makeBackgroundFill(device);
    state_->pipelineCount = state_->pipelines.pipelines.size();
    const std::uint32_t n = std::max<std::uint32_t>(frameSlots, 1);
    for (std::uint32_t i = 0; i < n; ++i) state_->slots.push_back(makeFrameSlot(nullptr));
}

Executor::~Executor() {
    // A lost device runs nothing more and refuses a signal: there is nothing
    // to wait for, and a refusal escaping here would end the program.
    if (state_ && released_ == 0 && state_->device.removedReason() == 0) {
        rhi::Device& device = state_->device;
        // Waits on a new signal's value, which comes after the work submitted so far, so the GPU
        // has finished with the buffers and sets before the members let go of them.
        device.waitIdle(device.signal());
    }
}

// With no earlier slot, makes new buffers at fixed capacities. With one, shares its buffers, since
// those capacities do not depend on the scene, and makes anew just what does: the descriptor set
// and, where its size differs, the character table. Reads state_->scene, so the scene must already
// be in place.
Executor::FrameSlot Executor::makeFrameSlot(const FrameSlot* earlier) {
    rhi::Device& device = state_->device;
    FrameSlot slot;
    // Each slot buffer is upload memory with its one use set from the start; FrameSlot::write
    // copies straight into the mapping, with no transfer on the GPU.
    const auto buffer = [&](std::uint64_t size, std::uint32_t use, const char* name) {
        rhi::BufferDesc d;
        d.size = size;
        d.memory = rhi::MemoryKind::Upload;
        d.usage = use;
        d.initialUse = use;
        d.name = name;
        return device.createBuffer(d, nullptr, 0);
    };
    // These capacities are the limits checkStreamAgainstScene enforces; write copies without
    // testing them again.
    if (earlier == nullptr) {
        slot.constants = buffer(kSlotConstantBytes, rhi::UseShaderRead, nullptr);
        slot.transforms = buffer(std::uint64_t{kSlotTransforms} * sizeof(StreamTransform), rhi::UseShaderRead, nullptr);
        slot.litConstants =
            buffer(std::uint64_t{kSlotLitConstants} * sizeof(LitConstants), rhi::UseShaderRead, nullptr);
        slot.ownVertices = buffer(std::uint64_t{kSlotOwnVertices} * sizeof(OwnVertex), rhi::UseVertexBuffer, nullptr);
        slot.ownIndices = buffer(std::uint64_t{kSlotOwnIndices} * 4, rhi::UseIndexBuffer, nullptr);
    } else {
        slot.constants = earlier->constants;
        slot.transforms = earlier->transforms;
        slot.litConstants = earlier->litConstants;
        slot.ownVertices = earlier->ownVertices;
        slot.ownIndices = earlier->ownIndices;
        slot.characterTable = earlier->characterTable;
    }
    const std::uint32_t c = state_->scene.characterSlots;
    // The table is 40 bytes a character slot and is kept only at the exact size. With 100 slots it
    // has 4,000 bytes; a scene with 120 retires it and makes one of 4,800, and a scene with none
    // retires it and makes no other.
    if (!(slot.characterTable && c != 0 && slot.characterTable->desc().size == std::uint64_t{40} * c)) {
        if (slot.characterTable) device.retire(std::move(slot.characterTable), device.signal());
        // Null is the mark of a scene without character slots: write tests for it before copying a
        // table.
        slot.characterTable = nullptr;
        if (c != 0) slot.characterTable = buffer(std::uint64_t{40} * c, rhi::UseShaderRead, "character table");
    }
    // Six fixed entries and two a texture: a scene of 10 textures takes 26.
    slot.sceneSet =
        device.createDescriptorSet(static_cast<std::uint32_t>(2 * state_->scene.textures.size() + 6), "scene");
    writeSceneSet(slot);
    return slot;
}

// Writes the entries that stay the same for as long as the slot serves this scene. The depth entry
// is left to recordPart, which may also point the character entry at the skin pass's table.
void Executor::writeSceneSet(FrameSlot& slot) {
    const GpuScene& g = state_->scene;
    rhi::DescriptorSet& set = *slot.sceneSet;
    set.setBuffer(kEntryMaterials, g.materials.get(), g.materialCount, 48, false);
    set.setBuffer(kEntryTransforms, slot.transforms.get(), kSlotTransforms, sizeof(StreamTransform), false);
    // The camera is bound by its count of four-byte words and a row size of zero, unlike the
    // tables around it, which give rows and a row size.
    set.setBuffer(kEntryCamera, slot.constants.get(), kSlotConstantBytes / 4, 0, false);
    set.setBuffer(kEntryLit, slot.litConstants.get(), kSlotLitConstants, sizeof(LitConstants), false);
    // Without character slots the buffer is null and the count is held at one, so the entry is
    // still written.
    set.setBuffer(kEntryCharacter, slot.characterTable.get(), std::max<std::uint32_t>(g.characterSlots, 1), 40, false);
    const std::int8_t all = -1;
    for (std::size_t i = 0; i < g.textures.size(); ++i) {
        set.set(static_cast<std::uint32_t>(6 + 2 * i), g.textures[i].get(), all, false);
        // A texture without an alpha plane takes the shared opaque one, so the two-entry step
        // holds for each texture: texture 3 has its picture at entry 12 and its alpha at 13.
        rhi::Texture* alpha = g.alphaPlanes[i] ? g.alphaPlanes[i].get() : g.opaqueAlpha.get();
        set.set(static_cast<std::uint32_t>(7 + 2 * i), alpha, all, false);
    }
}

// Puts a scene in place and retires the one before it. The GPU may still be reading the old
// objects, so they go to the device with a fence value and are not simply destroyed. The given
// fence becomes sceneFence_, the value gpuCaughtUp waits for.
void Executor::installScene(GpuScene&& scene, ScenePipelines&& pipelines, std::uint64_t fence,
                            std::unique_ptr<RayTraceScene> world) {
    rhi::Device& device = state_->device;
    auto next = std::make_unique<State>(device);
    next->scene = std::move(scene);
    next->pipelines = std::move(pipelines);
    next->backgroundFill = state_->backgroundFill;
    next->pipelineCount = next->pipelines.pipelines.size();
    std::unique_ptr<State> old = std::move(state_);
    // The new state has to be in place before the loop below, as makeFrameSlot sizes the set and
    // the character table from state_->scene.
    state_ = std::move(next);
    for (const FrameSlot& slot : old->slots) state_->slots.push_back(makeFrameSlot(&slot));
    // One value, signalled after the new slots are made, serves for everything retired below.
    const std::uint64_t v = device.signal();
    retireGpuScene(old->scene, device, v);
    for (auto* b : {&old->courseLight, &old->tunnelWeights, &old->albedoFactors})
        if (*b) device.retire(std::move(*b), v);
    if (old->objectLight) old->objectLight->retireBuffers(device, v);
    for (auto& p : old->pipelines.pipelines)
        if (p) device.retire(std::move(p), v);
    // Just the old sets are retired here. The slots' buffers live on in the new slots, and a
    // character table of the wrong size was already retired by makeFrameSlot.
    for (FrameSlot& slot : old->slots)
        if (slot.sceneSet) device.retire(std::move(slot.sceneSet), v);
    if (old->world) old->world->retireAll(device, v);
    state_->world = std::move(world);
    state_->sceneLightTargets = std::move(old->sceneLightTargets);
    state_->rtDebug = old->rtDebug;
    state_->rtDebugMode = old->rtDebugMode;
    // The old palette named the old scene's materials.
    if (state_->rtDebug) state_->rtDebug->setPalette({});
    // Comes last: the lines above still read and move out of the old state.
    old.reset();
    sceneFence_ = fence;
}

// Builds and uploads the empty scene at the first call and keeps it, so later calls install it
// without another upload. It goes in with no pipelines and no ray-traced world.
void Executor::useEmptyScene() {
    rhi::Device& device = state_->device;
    if (!placeholderScene_) {
        static const Scene empty = makeEmptyScene();
        StagedGpuScene staged = buildGpuScene(device, empty, kSceneRingBytes, nullptr);
        rhi::CommandList* list = device.createCommandList();
        staged.uploadStep(*list, kNoBudget);
        placeholderFence_ = device.submit(list);
        staged.stampFence(placeholderFence_);
        // The upload buffers are the source of the copies just submitted, so they are retired
        // under that submission's fence.
        for (auto& b : staged.takeUploadBuffers())
            if (b) device.retire(std::move(b), placeholderFence_);
        lastFence_ = std::max(lastFence_, placeholderFence_);
        placeholderScene_ = std::make_shared<const GpuScene>(std::move(staged.scene));
    }
    // installScene takes its scene by move and the next change retires it, so it gets a copy and
    // the kept placeholder stays whole for the next call.
    GpuScene copy = *placeholderScene_;
    installScene(std::move(copy), ScenePipelines{}, placeholderFence_);
}

// Records and submits one step of a staged scene's upload within the budget. True means the upload
// is complete, and a call after that does nothing; false means call again, either because copies
// remain or because the ring has no room yet.
bool Executor::uploadStagedStep(StagedScene& staged, std::uint64_t budget) {
    rhi::Device& device = state_->device;
    if (staged.uploadedFlag) return true;
    StagedGpuScene& s = staged.staged;
    // With copies left and no room for the next one, returns before making a list, so an empty one
    // is not submitted. Room comes back as the GPU finishes earlier steps; uploadStagedScene waits
    // for that with waitOldestUpload.
    if (!s.uploadComplete() && !s.nextCopyFits()) return false;
    rhi::CommandList* list = device.createCommandList();
    const bool complete = s.uploadStep(*list, budget);
    const std::uint64_t fence = device.submit(list);
    // Ties this step's upload space to its submission, so a later step can tell when the GPU has
    // finished reading it.
    s.stampFence(fence);
    staged.uploadFence = fence;
    lastFence_ = std::max(lastFence_, fence);
    if (complete) {
        // A ring that is to be kept is taken out before the upload buffers are collected for
        // retiring.
        if (staged.keepRing) staged.keptRing = s.takeRing();
        for (auto& b : s.takeUploadBuffers())
            if (b) device.retire(std::move(b), fence);
        staged.uploadedFlag = true;
    }
    return complete;
}

// Steps without a budget, waiting for the oldest upload between tries. The second argument is the
// number of waits allowed: 2 gives at most three tries with two waits between them, and -1 is
// never reached, so the loop runs until the upload is complete. Returning does not by itself mean
// completion; uploadedFlag tells.
void Executor::uploadStagedScene(StagedScene& staged, std::int32_t steps) {
    for (std::int32_t i = 0;; ++i) {
        if (uploadStagedStep(staged, kNoBudget) || i == steps) return;
        staged.staged.waitOldestUpload();
    }
}

// Finishes whatever is left of the staged scene's upload and ray-traced world, blocking if it
// must, then installs both. Calling uploadStagedStep and stepRayTraceFinish until they return true
// beforehand leaves little to do here.
void Executor::placeScene(StagedScene& staged) {
    uploadStagedScene(staged, -1);
    std::uint64_t fence = staged.uploadFence;
    std::unique_ptr<RayTraceScene> world;
    if (staged.world) {
        staged.world->finishNow(static_cast<std::uint32_t>(state_->slots.size()));
        // The scene counts as caught up once both its upload and its world are done: an upload at
        // 40 and a world at 43 give a scene fence of 43.
        fence = std::max(fence, staged.world->lastFence());
        lastFence_ = std::max(lastFence_, fence);
        world = std::move(staged.world);
    }
    installScene(std::move(staged.staged.scene), std::move(staged.pipelines), fence, std::move(world));
    // The moved-from members are put back to plain empty values, so the staged scene no longer
    // refers to objects the executor now holds.
    staged.staged.scene = GpuScene{};
    staged.pipelines = ScenePipelines{};
    staged.placed = true;
    // The bake goes in after installScene because applyBakeInputs reads the scene and the world in
    // place.
    if (staged.bake && state_->world) applyBakeInputs(staged.bake);
}

// Advances the staged world's finish by about one budget of milliseconds. True also when there is
// no world to finish; false while the scene's upload is incomplete, as the world is not begun
// before that.
bool Executor::stepRayTraceFinish(StagedScene& staged, double budgetMs) {
    if (!staged.world) return true;
    if (!staged.uploadedFlag) return false;
    if (staged.world->isFinished()) return true;
    // beginFinish must run once, before the first stepFinish, and finishingBegun keeps later calls
    // from repeating it.
    if (staged.finishingBegun == 0) {
        staged.world->beginFinish(static_cast<std::uint32_t>(state_->slots.size()));
        staged.finishingBegun = 1;
    }
    const bool done = staged.world->stepFinish(budgetMs);
    lastFence_ = std::max(lastFence_, staged.world->lastFence());
    return done;
}

// Makes a ray-traced world for the scene already in place, or takes the present one away when the
// options are not enabled. The scene passed in supplies the geometry and draw states the GPU copy
// does not hand back, so it has to be the one that was installed.
void Executor::enableRayTracing(const Scene& scene, const RtOptions& options,
                                std::shared_ptr<const RtGeometryTable> table) {
    State& st = *state_;
    rhi::Device& device = st.device;
    std::unique_ptr<RayTraceScene> world;
    if (options.enabled) {
        // The match is by mesh count and each mesh's index count; the loop stops at the first
        // difference.
        bool same = scene.meshes.size() == st.scene.meshes.size();
        for (std::size_t i = 0; same && i < scene.meshes.size(); ++i)
            same = st.scene.meshes[i].indexCount == scene.meshes[i].indices.size();
        if (!same) core::contractViolated("Executor::enableRayTracing is given a scene other than the one in place");
        // A table made beforehand is taken only when carLevels is 1; with any other value the rows
        // are built here from the scene. The table is copied because the rows are moved into the
        // world, while the caller's is shared and const.
        RtGeometryTable rows = table && options.carLevels == 1 ? *table : rtGeometryTable(scene, options.carLevels);
        if (options.lighting && options.bake) {
            const auto lit = checkCourseLightRows(rows);
            if (!lit.ok) rhi::refuse(VARNEL_RHI_HERE, "%s", lit.error.c_str());
        }
        RtSceneBuffers buffers;
        // The world shares the scene's vertex and index buffers and gets only each mesh's offsets
        // into them, so the geometry is not uploaded a second time.
        buffers.vertices = st.scene.vertices;
        buffers.indices = st.scene.indices;
        for (const MeshRange& m : st.scene.meshes)
            buffers.meshes.push_back({static_cast<std::int32_t>(m.firstVertex), m.firstIndex});
        world = RayTraceScene::createFinished(device, std::move(rows), std::move(buffers),
                                              static_cast<std::uint32_t>(st.slots.size()));
        lastFence_ = std::max(lastFence_, world->lastFence());
    }
    if (options.enabled) {
        // Made after the world, so a world that cannot be made leaves the
        // executor as it was.
        const bool litWithBake = options.lighting && options.bake != nullptr;
        ScenePipelines& p = st.pipelines;
        // The sets are added to the pipelines in place, leaving the ordinary ones for frames with
        // ray tracing off. The object sets are added only with a bake, and applyBakeInputs later
        // looks at rtLitSet to see whether they exist.
        if (options.reflections) p.addRayTracedSet(device, scene.drawStates, litWithBake);
        if (litWithBake) {
            p.addBakedLightSet(device, scene.drawStates, options.bake->albedoFactors);
            p.addObjectSets(device, scene.drawStates, options.reflections);
        }
    }
    if (st.world) {
        const std::uint64_t v = device.signal();
        st.world->retireAll(device, v);
        // The object light's tables and probe lists are bound into the world
        // it was made for: it goes with that world.
        if (st.objectLight) {
            st.objectLight->retireBuffers(device, v);
            st.objectLight.reset();
        }
    }
    st.world = std::move(world);
    // Follows the change of world: the light is baked against st.world, and applyBakeInputs
    // returns at once when there is none.
    if (options.enabled && options.lighting && options.bake) applyBakeInputs(options.bake);
}

// Makes the buffers, the course light and the passes that a bake feeds, and binds them to the
// world in place. Returns without doing anything when either the bake or the world is missing. It
// may be called again for another bake: the earlier buffers are retired, while the shadow and
// dynamic light passes are kept.
void Executor::applyBakeInputs(const std::shared_ptr<const RtLightingBake>& bake) {
    State& st = *state_;
    if (!bake || !st.world) return;
    rhi::Device& device = st.device;
    const GpuScene& g = st.scene;
    const RtLightingBake& k = *bake;
    // One past the last scene vertex a course mesh reaches. Meshes at first vertex 0 with 100
    // vertices and at 250 with 50 give 300. A mesh without a listed count adds no vertices beyond
    // its first.
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < k.courseMeshes.size(); ++i) {
        const std::uint32_t m = k.courseMeshes[i];
        if (m >= g.meshes.size())
            core::contractViolated("the bake's input names a mesh the scene on the GPU does not hold");
        const std::uint32_t count = i < k.courseMeshVertexCounts.size() ? k.courseMeshVertexCounts[i] : 0u;
        n = std::max(n, g.meshes[m].firstVertex + count);
    }
    if (st.courseLight) device.retire(std::move(st.courseLight), device.signal());
    // The weights are floats: their bits go over as they are.
    std::vector<std::uint32_t> weights(std::max<std::uint32_t>(n, 1), 0);
    for (std::size_t j = 0; j < k.tunnelWeights.size() && j < k.courseMeshes.size(); ++j) {
        // The mesh numbers used here were tested in the loop above, which runs over the same list.
        const std::uint32_t base = g.meshes[k.courseMeshes[j]].firstVertex;
        const auto& list = k.tunnelWeights[j];
        // Entries that would fall past the end of the course's vertices are dropped.
        for (std::size_t l = 0; l < list.size() && base + l < weights.size(); ++l)
            std::memcpy(&weights[base + l], &list[l], 4);
    }
    const auto upload = [&](const char* name, std::uint64_t size, const void* data, std::uint64_t bytes) {
        rhi::BufferDesc d;
        d.size = size;
        d.memory = rhi::MemoryKind::Upload;
        d.name = name;
        return device.createBuffer(d, data, bytes);
    };
    if (st.tunnelWeights) device.retire(std::move(st.tunnelWeights), device.signal());
    // The weights are uploaded before the light is baked, because bakeCourseLight takes their
    // buffer.
    st.tunnelWeights = upload("rt tunnel weights", 4ull * weights.size(), weights.data(), 4ull * weights.size());
    st.courseLight = bakeCourseLight(device, *st.world, k, n, *st.tunnelWeights, st.bakeFigures);
    if (st.albedoFactors) device.retire(std::move(st.albedoFactors), device.signal());
    const std::uint64_t factorBytes = 4ull * k.albedoFactors.size();
    // The buffer has at least 16 bytes even when the bake has no factors; the bytes copied are
    // still the factors' own count.
    st.albedoFactors =
        upload("rt albedo factors", std::max<std::uint64_t>(factorBytes, 16), k.albedoFactors.data(), factorBytes);
    st.world->setBakeLight(st.courseLight.get(), st.courseLight->desc().size, st.albedoFactors.get(),
                           static_cast<std::uint32_t>(k.albedoFactors.size()), st.tunnelWeights.get(), n);
    st.bake = bake;
    // Made here so that the first frame with shadows does not have to. recordPart makes the pass
    // itself when there was no bake, with the same two formats, so the two places must change
    // together.
    if (!st.shadowPass)
        st.shadowPass = RtPassPtr<RtShadowPass>(new RtShadowPass(device, rhi::Format::RGBA16F, rhi::Format::R8));
    if (!st.dynamicLight)
        st.dynamicLight =
            RtPassPtr<RtDynamicLightPass>(new RtDynamicLightPass(device, rhi::Format::RGBA16F, rhi::Format::R8));
    // The object light feeds the lit object pipelines; a set without them
    // has nothing that reads it.
    if (!st.pipelines.rtLitSet.empty()) {
        if (st.objectLight) st.objectLight->retireBuffers(device, device.signal());
        // Made anew for each bake, as it is bound to this world and this bake. It has room for
        // each transform a slot can hold.
        st.objectLight = RtObjectLight::create(device, *st.world, k, kSlotTransforms);
    }
}

// Sets the pass that skins the character on the GPU, or none when null. The pass is indexed by the
// executor's slot numbers, so it needs at least as many slots; its table is bound with the scene's
// character slot count, so the rows must be equal in number.
void Executor::useCharacterSkin(CharacterSkinPass* pass) {
    State& st = *state_;
    if (pass != nullptr) {
        if (pass->frameSlotCount() < st.slots.size() || pass->tableRows() != st.scene.characterSlots)
            core::contractViolated(
                "the character skin pass does not fit the executor's frame slots or the scene's character slots");
        // The static buffers are submitted before the pass can be reached through state_, and so
        // before a frame records with it.
        pass->submitUploads();
    }
    st.characterSkin = pass;
}

void Executor::setRtDebug(std::uint8_t mode, std::vector<std::uint32_t> palette) {
    State& st = *state_;
    // Mode 0 stops the recording but keeps the pass, so rtDebugPicture still returns its output.
    st.rtDebugMode = mode;
    if (mode != 0 && !st.rtDebug) st.rtDebug = RtDebugPass::create(st.device);
    // The palette is used in mode 4 alone and is otherwise dropped. The line above has made the
    // pass by now for any mode but 0.
    if (mode == 4) st.rtDebug->setPalette(std::move(palette));
}

std::shared_ptr<rhi::Texture> Executor::rtDebugPicture() const {
    return state_->rtDebug ? state_->rtDebug->output() : nullptr;
}
// The pointers and references from here on look into the present state; installScene replaces it,
// so do not hold them across a scene change.
const RayTraceScene* Executor::rayTraceScene() const { return state_->world.get(); }
const RtBakeFigures& Executor::bakeFigures() const { return state_->bakeFigures; }
rhi::Buffer* Executor::courseLight() const { return state_->courseLight.get(); }
rhi::Buffer* Executor::tunnelWeights() const { return state_->tunnelWeights.get(); }
rhi::Buffer* Executor::albedoFactors() const { return state_->albedoFactors.get(); }

// True once the GPU has passed the fence of the scene in place, its upload and its ray-traced
// world included.
bool Executor::gpuCaughtUp() const { return state_->device.completedValue() >= sceneFence_; }
std::size_t Executor::frameSlotCount() const { return state_->slots.size(); }
std::uint64_t Executor::pipelineCount() const { return state_->pipelineCount; }
const Executor::FrameSlot& Executor::frameSlot(std::uint32_t k) const { return state_->slots.at(k); }
const GpuScene& Executor::scene() const { return state_->scene; }
const ScenePipelines& Executor::pipelines() const { return state_->pipelines; }

// Tests what FrameSlot::write and recordPart take for granted, and changes nothing. Copies and
// draws later index by the stream's numbers without looking again, so a new index in the stream
// needs its test here. The first mismatch is returned as a failure with its text.
Result Executor::checkStreamAgainstScene(const CommandStream& s) const {
    const GpuScene& g = state_->scene;
    if (s.transforms.size() > kSlotTransforms)
        return Result::failure("the stream has " + num(s.transforms.size()) + " transforms, over the " +
                               num(kSlotTransforms) + " a frame holds");
    if (s.litConstants.size() > kSlotLitConstants)
        return Result::failure("the stream has " + num(s.litConstants.size()) + " lit constants, over the " +
                               num(kSlotLitConstants) + " a frame holds");
    // The two pictures are tested only when the environment mode is not 0; with mode 0 their
    // numbers may be anything.
    for (const LitConstants& c : s.litConstants)
        if (c.environmentMode != 0 && std::max(c.environmentPictures[0], c.environmentPictures[1]) >= g.textures.size())
            return Result::failure("an environment names a picture the scene does not have");
    const std::uint64_t ownVertices = s.ownGeometry.vertices.size(), ownIndices = s.ownGeometry.indices.size();
    if (ownVertices > kSlotOwnVertices || ownIndices > kSlotOwnIndices)
        return Result::failure("the stream's own geometry is over the room a frame holds");
    if (s.rayTracing.on != 0) {
        if (!state_->world)
            return Result::failure("the stream asks for ray tracing and the scene in place has no ray-traced world "
                                   "(Executor::enableRayTracing, or a StagedScene made with RtOptions)");
        Result traced = state_->world->check(s.rayTracing);
        if (!traced.ok) return traced;
    }
    if (!s.character.skinParts.empty()) {
        if (state_->characterSkin == nullptr)
            return Result::failure(
                "the stream's character is to be skinned on the GPU and the executor has no skin pass");
        // The character's rows come either from the stream's table or from the skin pass, never
        // both: recordPart binds one table for the whole frame.
        if (!s.character.table.empty()) return Result::failure("the stream's character has a table and parts to skin");
        Result skinned = state_->characterSkin->checkParts(s.character);
        if (!skinned.ok) return skinned;
    }
    std::uint64_t sum = 0;
    for (const auto& r : s.character.slotRanges) {
        // Added in 64 bits, so a large first slot and count cannot wrap round to a small end.
        const std::uint64_t end = std::uint64_t{r.first} + r.count;
        if (end > g.characterSlots)
            return Result::failure("the stream's character table writes slots " + num(r.first) + " to " + num(end) +
                                   " of the scene's " + num(g.characterSlots));
        sum += r.count;
    }
    // write hands the table out range by range, so the counts must use it up exactly: ranges of 5
    // and 3 slots need a table of 8 entries.
    if (sum != s.character.table.size())
        return Result::failure("the stream's character slot ranges hold " + num(sum) + " entries and its table " +
                               num(s.character.table.size()));
    for (std::uint32_t index : s.ownGeometry.indices)
        if (index >= ownVertices) return Result::failure("an effect index names a vertex the stream does not have");
    for (std::uint32_t row = 0; row < kStreamRows; ++row) {
        const std::string_view name = kStreamRowTable[row].name;
        for (const DrawCommand& c : s.rows[row]) {
            const std::uint64_t end = std::uint64_t{c.firstIndex} + c.indexCount;
            // Mesh -1 means the frame's own vertices and indices. The lit rows do not allow it,
            // and elsewhere its range is held against the stream's own index count.
            if (c.mesh == -1) {
                if (rowLit(row))
                    return Result::failure("a draw of the " + std::string(name) +
                                           " pass takes the frame's own geometry");
                if (end > ownIndices)
                    return Result::failure("a draw takes indices " + num(c.firstIndex) + " to " + num(end) +
                                           " of the stream's own " + num(ownIndices));
            } else {
                if (rowLit(row) && c.lit >= s.litConstants.size())
                    return Result::failure("a draw of the " + std::string(name) +
                                           " pass names lit constants the stream does not have");
                // Other negative numbers are refused before the cast, which would turn them into
                // huge indices.
                if (c.mesh < 0 || static_cast<std::uint64_t>(c.mesh) >= g.meshes.size())
                    return Result::failure("a draw names mesh " + std::to_string(c.mesh) +
                                           ", which the scene does not have");
                const std::uint32_t m = g.meshes[static_cast<std::size_t>(c.mesh)].indexCount;
                // The range is relative to the mesh: in a mesh of 300 indices, a draw of 36 may
                // start at 264 at the latest.
                if (end > m)
                    return Result::failure("a draw of mesh " + std::to_string(c.mesh) + " takes indices " +
                                           num(c.firstIndex) + " to " + num(end) + " of its " + num(m));
            }
            if (c.material < 0 || static_cast<std::uint64_t>(c.material) >= g.materialCount)
                return Result::failure("a draw names material " + std::to_string(c.material) +
                                       ", which the scene does not have");
            if (c.transform >= s.transforms.size())
                return Result::failure("a draw names transform " + num(c.transform) +
                                       ", which the stream does not have");
        }
    }
    return Done{};
}

// Does more than check: a stream that passes is copied into the slot at once. Nothing here waits
// for the GPU, so the caller must know that the frame which last used this slot has finished. A
// stream that fails leaves the slot as it was.
Result Executor::checkStream(const CommandStream& s, const SceneTargets& targets, std::uint32_t slot) {
    Result checked = checkStreamAgainstScene(s);
    if (!checked.ok) return checked;
    const std::size_t n = state_->slots.size();
    if (slot >= n) return Result::failure("frame slot " + num(slot) + ", and the executor has " + num(n));
    if (s.camera.outputWidth != targets.width || s.camera.outputHeight != targets.height)
        return Result::failure("the stream was built for " + num(s.camera.outputWidth) + "x" +
                               num(s.camera.outputHeight) + " and the targets are " + num(targets.width) + "x" +
                               num(targets.height));
    state_->slots[slot].write(s);
    return Done{};
}

// Copies the stream into the slot's mapped buffers. The sizes were tested by
// checkStreamAgainstScene. Empty lists are skipped, since an empty vector may hand memcpy a null
// pointer, and the bytes of an earlier frame then stay behind unread.
void Executor::FrameSlot::write(const CommandStream& s) {
    // The camera goes over as raw bytes, so a change to its layout stops the build here until the
    // readers of those bytes are brought into line.
    static_assert(sizeof(StreamCamera) == 664);
    std::memcpy(constants->mapped(), &s.camera, sizeof(StreamCamera));
    if (!s.transforms.empty())
        std::memcpy(transforms->mapped(), s.transforms.data(), s.transforms.size() * sizeof(StreamTransform));
    if (!s.litConstants.empty())
        std::memcpy(litConstants->mapped(), s.litConstants.data(), s.litConstants.size() * sizeof(LitConstants));
    if (!s.ownGeometry.vertices.empty())
        std::memcpy(ownVertices->mapped(), s.ownGeometry.vertices.data(),
                    s.ownGeometry.vertices.size() * sizeof(OwnVertex));
    if (!s.ownGeometry.indices.empty())
        std::memcpy(ownIndices->mapped(), s.ownGeometry.indices.data(), s.ownGeometry.indices.size() * 4);
    if (!s.character.table.empty() && characterTable) {
        // The table's entries lie packed while their slots are spread out. Ranges of 5 from slot
        // 10 and 3 from slot 40 send entries 0 to 4 to byte 400 and entries 5 to 7 to byte 1,600.
        std::size_t taken = 0;
        for (const auto& r : s.character.slotRanges) {
            std::memcpy(characterTable->mapped() + std::size_t{r.first} * 40, s.character.table[taken].data(),
                        std::size_t{r.count} * 40);
            taken += r.count;
        }
    }
}

// Checks, fills the slot and records the whole stream. A caller that records in parts through
// recordPart has to call checkStream once itself, before the first part.
Result Executor::recordStream(rhi::CommandList& list, const CommandStream& stream, const SceneTargets& targets,
                              std::uint32_t slot) {
    Result checked = checkStream(stream, targets, slot);
    if (!checked.ok) return checked;
    return recordPart(list, stream, targets, slot, kWholeStream);
}

namespace {

// What the draws so far have left set on the list, so that drawPasses passes on only the changes.
// drawRow starts each row with a new one, whose null and -1 stand for nothing known.
struct PassState {
    rhi::Pipeline* pipeline = nullptr;
    int stencilRef = -1;
    int blendConstant = -1;
};

// A step run once between two rows of the scene pass, with the targets
// ended and the depth readable.
struct BetweenRows {
    // Null when there is nothing to run. The argument points at a local of recordPart, so a step
    // is good only while that call lasts.
    void (*run)(void*) = nullptr;
    void* argument = nullptr;
};

using PassSet = std::vector<MaterialPasses>;

// The draw a command's passes share and its constants: the scene set's
// first heap index, material, transform, row kind, tint, lit constants,
// the pass's shader test and the texture shift.
struct CommandDraw {
    rhi::IndexedDrawWith draw;
    // Word 0 is the set, 1 the material, 2 the transform, 3 the row kind, 4 to 7 the tint, 8 the
    // lit constants, 9 the shader test and 10 and 11 the texture shift. drawRow sets words 0 and 3
    // once a row, prepareDraw sets those that change by command, and word 9 comes from each pass.
    std::uint32_t words[12];
};

// The recording state of one part's scene pass. recordPart fills it in, and drawRows goes down
// through drawRow and drawPasses to the list. It tracks which depth use and which geometry are
// bound, so code that changes either on the list must keep these flags true.
struct Context {
    rhi::CommandList& list;
    const SceneTargets& targets;
    const GpuScene& scene;
    const ScenePipelines& pipelines;
    const Executor::FrameSlot& slot;
    const CommandStream& stream;
    bool depthWritable = true;
    bool ownBound = false;
    // The first heap index of the slot's scene set, the first word of every
    // draw's constants.
    std::uint32_t sceneSetBase = 0;
    // The ray-traced parts, when the frame asks for them.
    const PassSet* reflectionSet = nullptr;
    // Set together with albedoFactors and courseLight or not at all; drawRow follows the first two
    // after drawRows has tested only courseLight.
    const PassSet* rtCourseSet = nullptr;
    const std::vector<float>* albedoFactors = nullptr;
    rhi::Buffer* courseLight = nullptr;
    rhi::Texture* sceneLight = nullptr;
    const PassSet* rtLitSet = nullptr;
    const PassSet* rtLitReflectionSet = nullptr;
    BetweenRows shadowsBeforeLitRows;
    BetweenRows passesBeforeShadowRow;
    // The passes of the draw being recorded.
    std::array<rhi::DrawPass, 4> given;

    // Stops the scene pass, runs the step and takes the pass up again. The depth target cannot be
    // read while it is bound for writing, so the targets end first and the depth changes to a
    // shader read.
    void runBetweenRows(BetweenRows& step) {
        list.endTargets();
        useDepth(false);
        step.run(step.argument);
        // Cleared so that the step runs once, although drawRows tests it at each row.
        step = BetweenRows{};
        useDepth(depthWritable);
        // The targets come back with their contents kept. The layout, viewport and geometry are
        // set again because the step may have bound its own.
        setTargets(false);
        setLayoutAndViewport();
    }

    // Load 1 clears and 0 keeps what is there. The clear values come from the textures' own
    // descriptions, so they agree with those the textures were made with. The fourth colour target
    // is bound only in frames lit by ray tracing.
    void setTargets(bool clear) {
        rhi::Targets t;
        const std::uint8_t load = clear ? 1 : 0;
        t.colour[0].texture = targets.colour.get();
        t.colour[0].load = load;
        std::memcpy(t.colour[0].clear, targets.colour->desc().clearColour, sizeof t.colour[0].clear);
        t.colour[1].texture = targets.motion.get();
        t.colour[1].load = load;
        t.colour[2].texture = targets.reactive.get();
        t.colour[2].load = load;
        if (sceneLight != nullptr) {
            t.colour[3].texture = sceneLight;
            t.colour[3].load = load;
        }
        t.depth.texture = targets.depth.get();
        t.depth.load = load;
        t.depth.clearDepth = targets.depth->desc().clearDepth;
        t.depth.clearStencil = targets.depth->desc().clearStencil;
        list.setTargets(t);
    }

    void bindGeometry(bool own) {
        rhi::VertexBufferBinding v;
        if (own) {
            v = {slot.ownVertices.get(), 0, static_cast<std::uint32_t>(slot.ownVertices->desc().size), 60};
            list.setVertexBuffers(0, &v, 1);
            list.setIndexBuffer(*slot.ownIndices, 0, static_cast<std::uint32_t>(slot.ownIndices->desc().size));
        } else {
            v = {scene.vertices.get(), 0, static_cast<std::uint32_t>(scene.vertices->desc().size), 60};
            list.setVertexBuffers(0, &v, 1);
            list.setIndexBuffer(*scene.indices, 0, static_cast<std::uint32_t>(scene.indices->desc().size));
        }
        ownBound = own;
    }

    // Needed after anything that may have disturbed the list's bindings. Geometry is bound again
    // as ownBound last had it, so prepareDraw's test for a change stays right.
    void setLayoutAndViewport() {
        list.setLayout(sceneLayout());
        list.setViewport(0.0f, 0.0f, static_cast<float>(targets.width), static_cast<float>(targets.height), 0.0f, 1.0f);
        list.setScissor(0, 0, static_cast<std::int32_t>(targets.width), static_cast<std::int32_t>(targets.height));
        bindGeometry(ownBound);
    }

    // A command's draw and constants, set once for all its passes: the
    // draw's words but the pass's own (word 9) and its geometry bound.
    void prepareDraw(const DrawCommand& c, const Float4& tint, CommandDraw& draw) {
        std::uint32_t* words = draw.words;
        words[1] = static_cast<std::uint32_t>(c.material);
        words[2] = c.transform;
        std::memcpy(&words[4], tint.data(), 16);
        words[8] = c.lit;
        std::memcpy(&words[10], c.uvShift.data(), 8);
        const bool own = c.mesh == -1;
        // Buffers are bound only when a command changes between the scene's geometry and the
        // frame's own.
        if (own != ownBound) bindGeometry(own);
        rhi::IndexedDrawWith& d = draw.draw;
        d.indexCount = c.indexCount;
        if (own) {
            d.firstIndex = c.firstIndex;
            d.baseVertex = 0;
        } else {
            const MeshRange& m = scene.meshes[static_cast<std::size_t>(c.mesh)];
            // A command's first index counts from its mesh: a mesh at index 900 and a command at
            // 36 start at 936. The mesh's indices count from its own first vertex, which
            // baseVertex adds.
            d.firstIndex = m.firstIndex + c.firstIndex;
            d.baseVertex = static_cast<std::int32_t>(m.firstVertex);
        }
    }

    // Each of the passes that has a pipeline, the draw prepared at the first
    // and drawn once for all of them, each pass setting the pipeline and
    // stencil reference where they change; a change of blend factor
    // between two passes is set between them.
    void drawPasses(const DrawCommand& c, const Float4& tint, const MaterialPasses& passes, CommandDraw& draw,
                    PassState& state) {
        drawPasses(c, tint, passes.passes.data(), passes.passes.data() + passes.count, draw, state);
    }
    void drawPasses(const DrawCommand& c, const Float4& tint, const ScenePass* p, const ScenePass* const end,
                    CommandDraw& draw, PassState& state) {
        while (p != end && !p->pipeline) ++p;
        // A material with no pipelines returns before prepareDraw, leaving the bound geometry and
        // the state untouched.
        if (p == end) return;
        prepareDraw(c, tint, draw);
        rhi::Pipeline* pipeline = state.pipeline;
        int stencil = state.stencilRef;
        std::uint32_t count = 0;
        for (; p != end; ++p) {
            rhi::Pipeline* const own = p->pipeline.get();
            if (own == nullptr) continue;
            // The blend factor belongs to the list and not to a pass, so the passes gathered under
            // the old factor are drawn before it changes. A constant of 64 sets 0.5, and further
            // passes with 64 then set nothing.
            if (p->blendConstant != state.blendConstant) [[unlikely]] {
                if (count != 0) list.drawIndexedPasses(draw.draw, 9, given.data(), count);
                count = 0;
                list.setBlendFactor(static_cast<float>(p->blendConstant) / 128.0f);
                state.blendConstant = p->blendConstant;
            }
            // A pass that takes its stencil value from the shader has no reference of its own and
            // keeps the current one, so it causes no change.
            const int ref = p->stencilFromShader == 0 ? p->markRef : stencil;
            // At most four passes may gather between two draws, the room given has.
            rhi::DrawPass& g = given[count++];
            // Null and -1 tell the list to keep what it has. With pipeline A already set, passes
            // using A, A and B are handed over as null, null and B.
            g.pipeline = own != pipeline ? own : nullptr;
            g.stencilRef = ref != stencil ? ref : -1;
            g.word = p->shaderTest;
            pipeline = own;
            stencil = ref;
        }
        state.pipeline = pipeline;
        state.stencilRef = stencil;
        // There is always at least one pass left here, because a draw forced by a blend change is
        // followed by the pass that caused it.
        list.drawIndexedPasses(draw.draw, 9, given.data(), count);
    }

    // A car body part split into triangle runs: the opaque runs once, in
    // the place of the material's single pass, the rest with every pass.
    // False when the part has no split of its own.
    bool drawCarBody(const DrawCommand& c, const MaterialPasses& passes, CommandDraw& draw, PassState& state) {
        // The mesh in the high half and the first index in the low half: mesh 2 at index 36 gives
        // 0x200000024.
        const std::uint64_t key = (std::uint64_t(static_cast<std::uint32_t>(c.mesh)) << 32) | c.firstIndex;
        const auto found = pipelines.objectPrebuiltDraws.find(key);
        if (found == pipelines.objectPrebuiltDraws.end()) return false;
        const ObjectPrebuiltDraw& entry = found->second;
        // The key does not cover the index count or the material. If either differs, the split was
        // made for another draw, and the caller falls back to the ordinary passes.
        if (entry.indexCount != c.indexCount || entry.material != static_cast<std::uint32_t>(c.material)) return false;
        DrawCommand run = c;
        // Passes form the outer loop, so the material's pass order holds across the whole part and
        // not just within a run.
        for (std::uint32_t i = 0; i < passes.count; ++i) {
            for (const TriangleRun& r : entry.runs) {
                const bool opaque = r.opaque != 0;
                // With two passes and singlePass 1, pass 0 draws just the runs that are not
                // opaque; pass 1 draws the opaque runs with the entry's own pass and the others
                // with the material's second.
                if (opaque && i != entry.singlePass) continue;
                const ScenePass& p = opaque ? entry.opaque : passes.passes[i];
                run.firstIndex = r.firstIndex;
                run.indexCount = r.indexCount;
                drawPasses(run, c.tint, &p, &p + 1, draw, state);
            }
        }
        return true;
    }

    // The row's set (null: the kind's default); course: the course light is
    // bound for the row's scene draws.
    void drawRow(std::uint32_t row, std::span<const DrawCommand> commands, const PassSet* given, bool course) {
        const std::uint8_t kind = rowKind(row);
        const bool worldKind = kind == 0 || kind == 1 || kind == 7 || kind == 8 || kind == 9;
        // A set given by the caller wins over the kind's default. The pointer is compared below
        // because the prebuilt world draws and the fallback to objectSet apply to the default
        // world set alone.
        const PassSet& set = given != nullptr ? *given : worldKind ? pipelines.worldSet : pipelines.objectSet;
        const bool world = &set == &pipelines.worldSet;
        const bool skyCourse = row < 3 && !pipelines.worldPrebuiltDraws.empty();
        const bool carBodies = row == kCarBodiesRow && given == nullptr && !pipelines.objectPrebuiltDraws.empty();
        PassState state;
        CommandDraw draw;
        draw.draw.constants = draw.words;
        draw.draw.constantCount = 12;
        draw.words[0] = sceneSetBase;
        draw.words[3] = kind;
        for (const DrawCommand& c : commands) {
            const MaterialPasses* passes = nullptr;
            const auto m = static_cast<std::size_t>(c.material);
            if (kind == 4) {
                // Kinds 4, 5 and 6 use one list of passes for the whole row, whatever the
                // command's material.
                passes = &pipelines.shadowList;
            } else if (kind == 5) {
                passes = &pipelines.glowList;
            } else if (kind == 6) {
                passes = &pipelines.haloList;
            } else {
                // A draw of the frame's own geometry has no entries in the course light, and a
                // material without baked passes has nothing to draw them with; both go on to the
                // ordinary sets.
                if (course && c.mesh >= 0 && m < rtCourseSet->size() && (*rtCourseSet)[m].count != 0) {
                    // The course lit by the bake: the tint's colour by the
                    // material's albedo factor.
                    const float a = m < albedoFactors->size() ? (*albedoFactors)[m] : 0.0f;
                    const Float4 tint{c.tint[0] * a, c.tint[1] * a, c.tint[2] * a, c.tint[3]};
                    drawPasses(c, tint, (*rtCourseSet)[m], draw, state);
                    continue;
                }
                if (m >= set.size()) continue; // a scene without pipelines (the placeholder) draws nothing
                // The split stands for the texture at its unshifted place, so a command with a
                // texture shift takes the whole material's passes.
                if (carBodies && !world && c.mesh >= 0 && c.uvShift[0] == 0.0f && c.uvShift[1] == 0.0f &&
                    drawCarBody(c, set[m], draw, state))
                    continue;
                passes = &set[m];
                // The world set may have no passes for a material; the object set, indexed by the
                // same material number, then supplies them.
                if (passes->count == 0 && world) passes = &pipelines.objectSet[m];
                if (skyCourse && world && c.mesh >= 0) {
                    const std::uint64_t key = (std::uint64_t(static_cast<std::uint32_t>(c.mesh)) << 32) | c.firstIndex;
                    const auto found = pipelines.worldPrebuiltDraws.find(key);
                    // A prebuilt draw must match in index count and material as well as in key. A
                    // texture shift rules it out too, unless the entry is marked wholeTexture,
                    // meaning it holds wherever the texture is moved.
                    if (found != pipelines.worldPrebuiltDraws.end() && found->second.indexCount == c.indexCount &&
                        found->second.material == static_cast<std::uint32_t>(c.material) &&
                        ((c.uvShift[0] == 0.0f && c.uvShift[1] == 0.0f) || found->second.wholeTexture != 0))
                        passes = &found->second.passes;
                }
            }
            drawPasses(c, c.tint, *passes, draw, state);
        }
    }

    void useDepth(bool writable) { list.use(*targets.depth, writable ? rhi::UseDepthWrite : rhi::UseShaderRead, -1); }

    // Draws the part's rows in order, endRow included, and ends the targets. Expects the targets,
    // layout and "scene" scope to be set up already, and leaves that scope open for recordPart to
    // close.
    void drawRows(const ScenePart& part) {
        bool reflectionScope = false;
        for (std::uint32_t r = part.firstRow; r <= part.endRow && r < kStreamRows; ++r) {
            const std::uint8_t kind = rowKind(r);
            // Both steps are tested before the check for an empty row, so they run even when the
            // row they precede has no draws.
            if (shadowsBeforeLitRows.run != nullptr && r == 6) runBetweenRows(shadowsBeforeLitRows);
            if (passesBeforeShadowRow.run != nullptr && kind == 4) runBetweenRows(passesBeforeShadowRow);
            const auto commands = partRowCommands(stream, part, r);
            if (commands.empty()) continue;
            const bool refl = reflectionSet != nullptr && (r == 11 || r == 12);
            // Scopes change only where the reflection rows begin or end, so two of them in a row
            // share one.
            if (refl != reflectionScope) {
                list.endScope();
                list.beginScope(refl ? "rt_reflections" : "scene");
            }
            const bool readOnly = kind == 5 || kind == 6;
            // Equal values mean a mismatch: a read-only row while depth is writable, or the
            // reverse. Kinds 5 and 6 need depth as a shader read, and the targets have to end
            // before its use can change.
            if (readOnly == depthWritable) {
                depthWritable = !depthWritable;
                list.endTargets();
                useDepth(depthWritable);
                setTargets(false);
                setLayoutAndViewport();
            }
            const bool course = courseLight != nullptr && (r == 1 || r == 2);
            if (course) {
                // The baked light is a second vertex stream of 24 bytes a vertex, lined up with
                // the scene's vertices. It is bound after any change of targets above, since
                // setLayoutAndViewport restores only the first stream.
                const rhi::VertexBufferBinding v{courseLight, 0, static_cast<std::uint32_t>(courseLight->desc().size),
                                                 24};
                list.setVertexBuffers(1, &v, 1);
            }
            const PassSet* set = refl ? reflectionSet : nullptr;
            // Lit objects take the set lit by ray tracing, in place of the plain reflection set
            // too; in the reflection rows the version with reflections is used when there is one.
            if (rtLitSet != nullptr && rowLit(r) && (kind == 2 || kind == 3))
                set = refl && rtLitReflectionSet != nullptr ? rtLitReflectionSet : rtLitSet;
            drawRow(r, commands, set, course);
            reflectionScope = refl;
        }
        if (reflectionScope) {
            list.endScope();
            list.beginScope("scene");
        }
        list.endTargets();
    }
};

} // namespace

// Records one part of a stream that checkStream has already accepted and written into this slot;
// nothing is checked again here. Ray tracing work comes first, then the scene pass. A broken
// setup, such as a frame wanting pipelines that were never made, ends in contractViolated and not
// in a failure result.
Result Executor::recordPart(rhi::CommandList& list, const CommandStream& stream, const SceneTargets& targets,
                            std::uint32_t slotIndex, const ScenePart& part) {
    if (stream.rayTracing.on != 0 && !(part == kWholeStream))
        core::contractViolated("a stream with ray tracing on is recorded as one part: its passes interrupt the "
                               "scene's pass inside one list (planSceneParts)");
    State& st = *state_;
    FrameSlot& slot = st.slots.at(slotIndex);
    // The part that starts at row 0, command 0 does the work needed once a frame: the set's
    // changing entries, skinning, the ray-traced structures, the clear and the background. Its
    // list must therefore run before the other parts'.
    const bool first = part.firstRow == 0 && part.firstCommand == 0;
    const std::int8_t all = -1;
    const RayTracingRecord& rt = stream.rayTracing;
    if (first) {
        if (st.scene.characterSlots != 0) {
            rhi::Buffer* table = slot.characterTable.get();
            if (!stream.character.skinParts.empty()) {
                st.characterSkin->record(list, stream.character, slotIndex);
                table = &st.characterSkin->skinnedTable(slotIndex);
            }
            // Written each frame, because one frame may use the skin pass's table and the next the
            // slot's own.
            slot.sceneSet->setBuffer(kEntryCharacter, table, st.scene.characterSlots, 40, false);
        }
        // The entry is rewritten only when the depth texture changes. Ownership is compared and
        // not the address, so a new texture at a freed one's address is still seen as different,
        // and the weak pointer does not keep an old target alive.
        const std::weak_ptr<rhi::Texture>& named = slot.depthInSet;
        if (named.expired() || named.owner_before(targets.depth) || targets.depth.owner_before(named)) {
            slot.sceneSet->set(kEntryDepth, targets.depth.get(), all, false);
            slot.depthInSet = targets.depth;
        }
        // The acceleration structure is built before the debug picture, the probes and the scene
        // pass, as they trace against this slot's world.
        if (rt.on != 0) {
            (void)st.world->buildTlas(list, rt, slotIndex);
            if (st.rtDebugMode != 0)
                st.rtDebug->record(list, *st.world, slotIndex, stream, st.rtDebugMode, targets.width, targets.height);
        }
    }
    const bool reflections = rt.on != 0 && rt.reflections != 0;
    const bool shadows = rt.on != 0 && rt.shadows != 0;
    const bool lit = rt.on != 0 && rt.litConstantsLit != 0;
    const bool sunShadows = shadows && rt.hasSunDirection != 0;
    const ScenePipelines& pipelines = st.pipelines;
    if (reflections && pipelines.reflectionSet.empty())
        core::contractViolated("a frame asks for ray-traced reflections and the executor has no reflection pipelines "
                               "(enableRayTracing with reflections was not called)");
    if (lit && (!st.objectLight || !st.courseLight || pipelines.rtLitSet.empty()))
        core::contractViolated("a frame says its objects are lit by RT lighting and the executor holds no owner of "
                               "the objects' light (the load's bake and the executor's disagree)");
    if (lit && first) {
        // The transforms the lit rows of objects name, each once, in order.
        std::array<std::uint8_t, kSlotTransforms> marks{};
        // Takes the same rows that drawRows gives the lit sets: lit ones of kinds 2 and 3. The two
        // tests must stay alike, or an object would be drawn without its probes updated.
        for (std::uint32_t r = 0; r < kStreamRows; ++r) {
            const std::uint8_t kind = rowKind(r);
            if (!rowLit(r) || (kind != 2 && kind != 3)) continue;
            for (const DrawCommand& c : stream.rows[r])
                if (c.transform < kSlotTransforms) marks[c.transform] = 1;
        }
        st.litTransforms.clear();
        // Reading the marks in order gives each transform once: draws naming 7, 3 and 7 leave 3
        // and 7.
        for (std::uint32_t t = 0; t < kSlotTransforms; ++t)
            if (marks[t] != 0) st.litTransforms.push_back(t);
        st.objectLight->updateProbes(list, *st.world, slotIndex, slot.sceneSet->baseIndex() + 1, *st.courseLight,
                                     st.litTransforms);
    }
    if (reflections || lit) {
        // The lit draws find the world's set through word 21 of their
        // lighting block.
        const std::uint32_t worldSet = st.world->slotSet(slotIndex).baseIndex() + 1;
        // Word 21 lies at byte 84 of each block. The value is known only here, so it is written
        // over the copy that FrameSlot::write made, which must therefore come first.
        std::uint8_t* lighting = slot.litConstants->mapped();
        for (std::size_t i = 0; i < stream.litConstants.size(); ++i)
            std::memcpy(lighting + i * sizeof(LitConstants) + 84, &worldSet, 4);
        // The geometry is read in two ways in the same pass, as draw input and from shaders that
        // trace, so both uses are asked for together.
        list.useBuffer(*st.world->vertexBuffer(), rhi::UseVertexBuffer | rhi::UseShaderRead);
        list.useBuffer(*st.world->indexBuffer(), rhi::UseIndexBuffer | rhi::UseShaderRead);
        if (st.courseLight) list.useBuffer(*st.courseLight, rhi::UseVertexBuffer | rhi::UseShaderRead);
    }
    list.beginScope("scene");
    list.use(*targets.colour, rhi::UseRenderTarget, -1);
    list.use(*targets.motion, rhi::UseRenderTarget, -1);
    list.use(*targets.reactive, rhi::UseRenderTarget, -1);
    rhi::Texture* sceneLight = nullptr;
    if (lit) {
        // Looks for a target of this exact size and makes one at the first need, so going back to
        // an earlier size costs nothing new.
        for (const auto& t : st.sceneLightTargets)
            if (t->desc().width == targets.width && t->desc().height == targets.height) sceneLight = t.get();
        if (sceneLight == nullptr) {
            rhi::TextureDesc d;
            d.format = rhi::Format::RGBA16F;
            d.width = targets.width;
            d.height = targets.height;
            d.mips = 1;
            d.usage = rhi::UseRenderTarget | rhi::UseShaderRead;
            d.name = "rt scene light";
            st.sceneLightTargets.push_back(st.device.createTexture(d));
            sceneLight = st.sceneLightTargets.back().get();
        }
        list.use(*sceneLight, rhi::UseRenderTarget, -1);
    }
    // A later part chooses its depth use further down, from the first row it will draw.
    if (first) list.use(*targets.depth, rhi::UseDepthWrite, -1);
    Context context{list, targets, st.scene, pipelines, slot, stream};
    context.sceneSetBase = slot.sceneSet->baseIndex();
    if (reflections) context.reflectionSet = &pipelines.reflectionSet;
    // The baked course light depends on ray tracing being on, not on the frame's objects being
    // lit, so the course can use it in a frame where lit is false.
    if (rt.on != 0 && st.courseLight && st.bake) {
        context.rtCourseSet = &pipelines.rtCourseSet;
        context.albedoFactors = &st.bake->albedoFactors;
        context.courseLight = st.courseLight.get();
    }
    context.sceneLight = sceneLight;
    if (lit) {
        context.rtLitSet = &pipelines.rtLitSet;
        if (reflections) {
            if (pipelines.rtLitReflectionSet.empty())
                core::contractViolated("a frame asks for ray-traced reflections with RT lighting and the executor "
                                       "has no reflection pipelines of the objects' light");
            context.rtLitReflectionSet = &pipelines.rtLitReflectionSet;
        }
    }
    // The between-row passes read depth through the slot's scene set, so they get the heap index
    // of its depth entry.
    const std::uint32_t depthIndex = slot.sceneSet->baseIndex() + kEntryDepth;
    // The passes recorded between two rows, outside the scene's scope.
    struct BetweenStep {
        // Plain pointers to this call's arguments and locals: the steps run inside drawRows below
        // and are not kept after it.
        State* st;
        rhi::CommandList* list;
        const CommandStream* stream;
        const SceneTargets* targets;
        rhi::Texture* sceneLight;
        std::uint32_t slot;
        std::uint32_t depthIndex;
        bool shadow;
        bool dynamicLight;

        // Makes the pass if no bake did so at the load, then records the sun's shadows over the
        // colour and reactive targets.
        void ensureShadowPass() {
            if (!st->shadowPass)
                st->shadowPass =
                    RtPassPtr<RtShadowPass>(new RtShadowPass(st->device, rhi::Format::RGBA16F, rhi::Format::R8));
            const SceneTargets& t = *targets;
            st->shadowPass->record(*list, *st->world, slot, *stream, stream->rayTracing.sunDirection, *t.colour,
                                   *t.reactive, *t.depth, depthIndex, t.width, t.height);
        }
        // Matches BetweenRows' function pointer and gets its step back from the argument. The
        // "scene" scope is closed around the passes and opened again, so they are not counted in
        // it and the scopes stay paired.
        static void run(void* argument) {
            auto* s = static_cast<BetweenStep*>(argument);
            s->list->endScope();
            if (s->shadow) s->ensureShadowPass();
            if (s->dynamicLight) {
                const SceneTargets& t = *s->targets;
                const RayTracingRecord& r = s->stream->rayTracing;
                // The bake and the scene light are present whenever dynamicLight is set, since
                // recordPart sets it only in lit frames.
                s->st->dynamicLight->record(*s->list, *s->st->world, s->slot, *s->stream,
                                            static_cast<std::uint32_t>(r.lights.size()), &s->st->bake->streetLamps,
                                            *t.colour, *t.reactive, *s->sceneLight, *t.depth, s->depthIndex, t.width,
                                            t.height);
            }
            s->list->beginScope("scene");
        }
    };
    BetweenStep beforeLitRows{&st, &list, &stream, &targets, sceneLight, slotIndex, depthIndex, true, false};
    BetweenStep beforeShadowRow{&st, &list, &stream, &targets, sceneLight, slotIndex, depthIndex, false, false};
    bool dynamicWanted = false;
    // In a lit frame the sun's shadows go in before row 6, ahead of the lit rows; otherwise they
    // wait for the shadow row. shadowAtShadowRow tests this step's run pointer, so the shadows are
    // recorded once and not twice.
    if (sunShadows && lit) context.shadowsBeforeLitRows = {&BetweenStep::run, &beforeLitRows};
    if (lit) {
        if (!st.dynamicLight)
            core::contractViolated("a frame says its objects are lit by RT lighting and the executor made no dynamic "
                                   "light pass at the load");
        // Without lights in the stream or street lamps in the bake there is nothing to add, and
        // the scene pass is not interrupted for it.
        dynamicWanted = !rt.lights.empty() || (st.bake && !st.bake->streetLamps.items.empty());
    }
    const bool shadowAtShadowRow = sunShadows && context.shadowsBeforeLitRows.run == nullptr;
    if (shadowAtShadowRow || dynamicWanted) {
        beforeShadowRow.shadow = shadowAtShadowRow;
        beforeShadowRow.dynamicLight = dynamicWanted;
        context.passesBeforeShadowRow = {&BetweenStep::run, &beforeShadowRow};
    }
    if (first) {
        context.setTargets(true);
        // The fill is drawn straight after the clear, and setLayoutAndViewport follows it to bind
        // the scene's own layout.
        float alpha = targets.colour->desc().clearColour[3];
        recordBackgroundFill(*st.backgroundFill, list, stream.camera.fogRecord, alpha, targets.width, targets.height);
    } else {
        // A later part opens with depth in the use its first row with draws needs; otherwise
        // drawRows would end the targets and set them again at once. With no such row depth stays
        // writable.
        for (std::uint32_t r = part.firstRow; r < kStreamRows && r <= part.endRow; ++r)
            if (!partRowCommands(stream, part, r).empty()) {
                context.depthWritable = rowKind(r) != 5 && rowKind(r) != 6;
                break;
            }
        context.useDepth(context.depthWritable);
        // Keeps the contents: the parts before this one have already drawn into these targets.
        context.setTargets(false);
    }
    context.setLayoutAndViewport();
    // A part starting past the last row draws nothing, so its targets are ended here; in the other
    // case drawRows ends them.
    if (part.firstRow >= kStreamRows)
        list.endTargets();
    else
        context.drawRows(part);
    list.endScope();
    return Done{};
}

} // namespace varnel::render
