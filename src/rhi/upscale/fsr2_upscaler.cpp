#include "rhi/upscale/fsr2_upscaler.hpp"

#include "rhi/error.hpp"

namespace varnel::rhi::upscale {

namespace {

constexpr const char* kFsr2Source = "src/rhi/upscale/fsr2_upscaler";

[[noreturn]] void fsr2Refuse(const std::string& text, int line) {
    raiseRhiError(kFailCode, text.c_str(), kFsr2Source, line, false, nullptr);
}

} // namespace

std::shared_ptr<Fsr2Kit> builtInFsr2Kit() { return nullptr; }

FsrContext::~FsrContext() {
    if (created) kit_->contextDestroy(context);
}

FsrUpscaler::FsrUpscaler(UpscaleDevice& device, std::shared_ptr<Fsr2Kit> kit, UpscaleClock& clock)
    : device_(device), kit_(std::move(kit)), clock_(clock) {}

FsrUpscaler::~FsrUpscaler() {
    drainReleases();
    for (auto& [id, view] : views_) dropContext(view);
}

std::unique_ptr<ViewUpscaler> makeFsrUpscaler(UpscaleDevice& device, std::shared_ptr<Fsr2Kit> kit, std::string& note,
                                              UpscaleClock& clock) {
    if (!kit) {
        note = "FSR 2: the kit is not built into this program";
        return nullptr;
    }
    return std::make_unique<FsrUpscaler>(device, std::move(kit), clock);
}

bool FsrUpscaler::prepare(std::uint32_t width, std::uint32_t height, std::uint32_t viewId, std::string& note) {
    if (!sizeServed("FSR 2", width, height, note)) return false;
    drainReleases();
    FsrView& view = views_[viewId];
    if (view.width != width || view.height != height) dropContext(view);
    view.width = width;
    view.height = height;
    view.lastUse = clock_.nowNanoseconds();
    return true;
}

void FsrUpscaler::releaseView(std::uint32_t viewId) {
    std::lock_guard lock(mutex_);
    releases_.push_back(viewId);
}

bool FsrUpscaler::isPrepared(std::uint32_t viewId) const {
    const auto found = views_.find(viewId);
    return found != views_.end() && found->second.context && found->second.recreate == 0;
}

void FsrUpscaler::setIdleLimit(double seconds) { idleLimit_ = static_cast<std::int64_t>(seconds * 1e9); }

std::uint64_t FsrUpscaler::preparedViewCount() const {
    std::uint64_t count = 0;
    for (const auto& [id, view] : views_)
        if (view.context) ++count;
    return count;
}

void FsrUpscaler::drainReleases() {
    {
        std::lock_guard lock(mutex_);
        if (releases_.empty()) return;
        draining_.swap(releases_);
    }
    for (const std::uint32_t id : draining_) {
        const auto found = views_.find(id);
        if (found == views_.end()) continue;
        dropContext(found->second);
        views_.erase(found);
    }
    draining_.clear();
}

void FsrUpscaler::dropContext(FsrView& view) {
    if (!view.context) return;
    device_.retire(std::move(view.context), device_.signal());
    view.context.reset();
}

std::shared_ptr<FsrContext> FsrUpscaler::createFsrContext(std::uint32_t width, std::uint32_t height,
                                                          std::string& note) {
    auto context = std::make_shared<FsrContext>(kit_);
    context->scratch.assign(kit_->getScratchMemorySize(), std::byte{0});
    Fsr2ContextDescription description;
    if (kit_->getInterface(description, device_.native(), context->scratch) != 0) {
        note = "FSR 2: ffxFsr2GetInterfaceDX12 failed";
        return nullptr;
    }
    description.flags = kFsr2DepthInverted;
    description.maxRenderWidth = width;
    description.maxRenderHeight = height;
    description.displayWidth = width;
    description.displayHeight = height;
    description.device = kit_->getDevice(device_.native());
    if (const std::int32_t code = kit_->contextCreate(context->context, description); code != 0) {
        note = "FSR 2: ffxFsr2ContextCreate failed (" + std::to_string(code) + ")";
        return nullptr;
    }
    context->created = true;
    return context;
}

void FsrUpscaler::record(UpscaleList& list, std::uint32_t viewId, const UpscaleInputs& inputs) {
    drainReleases();
    const auto found = views_.find(viewId);
    if (found == views_.end() || found->second.width == 0) fsr2Refuse("FSR 2: record before prepare", __LINE__);
    FsrView& view = found->second;
    if (inputs.colour == nullptr || inputs.depth == nullptr || inputs.motion == nullptr || inputs.output == nullptr)
        fsr2Refuse("FSR 2: colour, depth, motion and output are required", __LINE__);
    if (inputs.colour->width != view.width || inputs.colour->height != view.height ||
        inputs.output->width != view.width || inputs.output->height != view.height)
        fsr2Refuse(
            "FSR 2: the inputs are not the size the view was prepared for (native mode: render size = output size)",
            __LINE__);

    bool reset = inputs.reset != 0;
    if (view.recreate != 0) dropContext(view);
    if (!view.context) {
        std::string note;
        view.context = createFsrContext(view.width, view.height, note);
        if (!view.context) fsr2Refuse(note, __LINE__);
        view.recreate = 0;
        reset = true;
    }

    const std::int64_t now = clock_.nowNanoseconds();
    view.lastUse = now;
    for (auto& [id, other] : views_)
        if (id != viewId && other.context && now - other.lastUse > idleLimit_) dropContext(other);

    list.use(*inputs.colour, UpscaleUse::ComputeRead);
    list.use(*inputs.depth, UpscaleUse::ComputeRead);
    list.use(*inputs.motion, UpscaleUse::ComputeRead);
    if (inputs.reactive != nullptr) list.use(*inputs.reactive, UpscaleUse::ComputeRead);
    list.use(*inputs.output, UpscaleUse::Storage);

    void* const context = view.context->context;
    const auto read = Fsr2ResourceState::ComputeRead;
    Fsr2DispatchDescription dispatch;
    dispatch.commandList = list.native();
    dispatch.colour = kit_->getResource(context, inputs.colour->native, u"FSR2_InputColor", read);
    dispatch.depth = kit_->getResource(context, inputs.depth->native, u"FSR2_InputDepth", read);
    dispatch.motionVectors = kit_->getResource(context, inputs.motion->native, u"FSR2_InputMotionVectors", read);
    dispatch.exposure = kit_->getResource(context, nullptr, u"FSR2_InputExposure", read);
    dispatch.reactive = inputs.reactive != nullptr
                            ? kit_->getResource(context, inputs.reactive->native, u"FSR2_InputReactiveMap", read)
                            : kit_->getResource(context, nullptr, u"FSR2_EmptyInputReactiveMap", read);
    dispatch.transparencyAndComposition =
        kit_->getResource(context, nullptr, u"FSR2_EmptyTransparencyAndCompositionMap", read);
    dispatch.output = kit_->getResource(context, inputs.output->native, u"FSR2_OutputUpscaledColor",
                                        Fsr2ResourceState::UnorderedAccess);
    dispatch.jitterOffsetX = inputs.jitterX;
    dispatch.jitterOffsetY = inputs.jitterY;
    dispatch.motionVectorScaleX = inputs.motionScaleX;
    dispatch.motionVectorScaleY = inputs.motionScaleY;
    dispatch.renderWidth = view.width;
    dispatch.renderHeight = view.height;
    dispatch.enableSharpening = false;
    dispatch.sharpness = 0.0f;
    dispatch.frameTimeDeltaMilliseconds = inputs.frameSeconds > 0.0f ? inputs.frameSeconds * 1000.0f : 16.666666f;
    dispatch.preExposure = inputs.preExposure;
    dispatch.reset = reset;
    dispatch.cameraNear = inputs.cameraNear;
    dispatch.cameraFar = inputs.cameraFar;
    dispatch.cameraFovAngleVertical = inputs.cameraFov;
    dispatch.viewSpaceToMetersFactor = 1.0f;

    list.addAbandonCallback([this, viewId] {
        if (const auto entry = views_.find(viewId); entry != views_.end()) entry->second.recreate = 1;
    });
    const std::int32_t code = kit_->contextDispatch(context, dispatch);
    list.restoreBindings();
    if (code != 0) {
        view.recreate = 1;
        fsr2Refuse("FSR 2: dispatch failed (" + std::to_string(code) + ")", __LINE__);
    }
}

} // namespace varnel::rhi::upscale
