#include "rhi/upscale/dlss_upscaler.hpp"

#include "rhi/error.hpp"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace varnel::rhi::upscale {

namespace {

constexpr const char* kSource = "src/rhi/upscale/dlss_upscaler";

[[noreturn]] void refuse(const std::string& text, int line) {
    raiseRhiError(kFailCode, text.c_str(), kSource, line, false, nullptr);
}

std::string sixDecimals(float value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(value));
    return text;
}

DlssTag tagOf(const UpscaleImage& image, std::uint32_t bufferType, std::uint32_t state, const ViewEntry& view) {
    DlssTag tag;
    tag.native = image.native;
    tag.state = state;
    tag.bufferType = bufferType;
    tag.lifecycle = 1;
    tag.width = view.width;
    tag.height = view.height;
    return tag;
}

} // namespace

const char* const kStreamlineProjectId = "6b1d3c0e-52a4-4f7e-9c2b-8d0f4e7a1c35";

StreamlineProcess& streamlineProcess() {
    static StreamlineProcess process;
    return process;
}

void onStreamlineLog(StreamlineProcess& process, std::int32_t type, const char* text) {
    if (type == 0 || text == nullptr) return;
    const std::string_view message(text);
    if (message.find("since it is was not requested") != std::string_view::npos) return;
    std::lock_guard lock(process.messageMutex);
    process.lastMessage.assign(message);
}

std::string lastStreamlineMessage(StreamlineProcess& process) {
    std::lock_guard lock(process.messageMutex);
    return process.lastMessage.empty() ? std::string() : ": " + process.lastMessage;
}

DlssUpscaler::DlssUpscaler(UpscaleDevice& device, std::shared_ptr<StreamlineApi> api, StreamlineProcess& process,
                           UpscaleClock& clock)
    : device_(device), api_(std::move(api)), process_(process), clock_(clock) {}

DlssUpscaler::~DlssUpscaler() {
    applyReleases();
    for (auto& [id, view] : views_) view.resources.reset();
    if (!started_) return;
    api_->slShutdown();
    // The shutdown unloads Streamline's plug-ins, the options function with
    // them: a later start in this process looks it up afresh.
    std::lock_guard lock(process_.lookup);
    process_.optionsLookedUp = false;
}

bool DlssUpscaler::loadStreamline(const std::string& folder, std::string& note) {
    if (folder.empty()) {
        note = "DLSS: no folder for NVIDIA's files";
        return false;
    }
    folder_ = folder;
    switch (api_->load(folder)) {
        case StreamlineLoad::Loaded:
            break;
        case StreamlineLoad::NoFile:
            note = "DLSS: no sl.interposer.dll in the folder of NVIDIA's files";
            return false;
        case StreamlineLoad::NotSigned:
            note = "DLSS: sl.interposer.dll is not signed by NVIDIA";
            return false;
        case StreamlineLoad::DidNotLoad:
            note = "DLSS: sl.interposer.dll did not load";
            return false;
        case StreamlineLoad::LacksEntryPoint:
            note = "DLSS: sl.interposer.dll lacks an entry point";
            return false;
    }
    StreamlinePreferences preferences;
    preferences.pluginPath = folder_;
    preferences.projectId = kStreamlineProjectId;
    if (const std::int32_t result = api_->slInit(preferences, kStreamlineSdkVersion); result != 0) {
        note = "DLSS: slInit failed (" + std::to_string(result) + ")";
        return false;
    }
    started_ = true;
    const std::uint64_t luid = device_.adapterLuid();
    if (const std::int32_t result = api_->slIsFeatureSupported(kFeatureDlss, luid); result != 0) {
        note = "DLSS is not supported on this adapter (" + std::to_string(result) + ")";
        return false;
    }
    if (const std::int32_t result = api_->slSetD3DDevice(device_.native()); result != 0) {
        note = "DLSS: slSetD3DDevice failed (" + std::to_string(result) + ")";
        return false;
    }
    if (const std::int32_t result = api_->slIsFeatureSupported(kFeatureDlss, luid); result != 0) {
        note = "DLSS did not start on this device (" + std::to_string(result) + ")";
        return false;
    }
    hookPresent_ = api_->slGetPluginFunction("slHookPresent");
    hookAfterPresent_ = api_->slGetPluginFunction("slHookAfterPresent");
    return true;
}

std::unique_ptr<DlssUpscaler> makeDlssUpscaler(UpscaleDevice& device, std::shared_ptr<StreamlineApi> api,
                                               const std::string& folder, std::string& note, StreamlineProcess& process,
                                               UpscaleClock& clock) {
    auto upscaler = std::make_unique<DlssUpscaler>(device, std::move(api), process, clock);
    if (!upscaler->loadStreamline(folder, note)) return nullptr;
    return upscaler;
}

bool DlssUpscaler::prepare(std::uint32_t width, std::uint32_t height, std::uint32_t viewId, std::string& note) {
    if (!sizeServed("DLSS", width, height, note)) return false;
    applyReleases();
    ViewEntry& view = views_[viewId];
    if (view.width != width || view.height != height) releaseViewResources(view);
    view.width = width;
    view.height = height;
    view.lastUse = clock_.nowNanoseconds();
    return true;
}

void DlssUpscaler::releaseView(std::uint32_t viewId) {
    std::lock_guard lock(mutex_);
    releases_.push_back(viewId);
}

bool DlssUpscaler::isPrepared(std::uint32_t viewId) const {
    const auto found = views_.find(viewId);
    return found != views_.end() && found->second.resources != nullptr;
}

void DlssUpscaler::setIdleLimit(double seconds) { idleLimit_ = static_cast<std::int64_t>(seconds * 1e9); }

std::uint64_t DlssUpscaler::preparedViewCount() const {
    return static_cast<std::uint64_t>(std::count_if(
        views_.begin(), views_.end(), [](const auto& entry) { return entry.second.resources != nullptr; }));
}

void DlssUpscaler::applyReleases() {
    {
        std::lock_guard lock(mutex_);
        if (releases_.empty()) return;
        draining_.swap(releases_);
    }
    for (const std::uint32_t id : draining_) {
        const auto found = views_.find(id);
        if (found == views_.end()) continue;
        releaseViewResources(found->second);
        views_.erase(found);
    }
    draining_.clear();
}

void DlssUpscaler::releaseViewResources(ViewEntry& view) {
    if (!view.resources) return;
    std::shared_ptr<ViewResources> resources = std::move(view.resources);
    device_.retire(std::move(resources), device_.signal());
}

void DlssUpscaler::record(UpscaleList& list, std::uint32_t viewId, const UpscaleInputs& inputs) {
    applyReleases();
    const auto found = views_.find(viewId);
    if (found == views_.end() || found->second.width == 0) refuse("DLSS: record before prepare", __LINE__);
    ViewEntry& view = found->second;
    if (inputs.colour == nullptr || inputs.depth == nullptr || inputs.motion == nullptr || inputs.output == nullptr)
        refuse("DLSS: colour, depth, motion and output are required", __LINE__);
    if (inputs.colour->width != view.width || inputs.colour->height != view.height ||
        inputs.output->width != view.width || inputs.output->height != view.height)
        refuse("DLSS: the inputs are not the size the view was prepared for (DLAA: render size = output size)",
               __LINE__);

    const bool fresh = view.resources == nullptr;
    if (fresh) {
        view.viewport.id = ++viewportCounter_;
        DlssOptions options;
        options.outputWidth = view.width;
        options.outputHeight = view.height;
        std::int32_t result = 0;
        {
            std::lock_guard lock(process_.lookup);
            if (!process_.optionsLookedUp) {
                process_.optionsLookup = api_->slGetFeatureFunction(kFeatureDlss, "slDLSSSetOptions");
                process_.optionsLookedUp = true;
            }
            result = process_.optionsLookup;
        }
        if (result == 0) result = api_->slDLSSSetOptions(view.viewport, options);
        if (result != 0)
            refuse("DLSS: options refused (" + std::to_string(result) + ")" + lastStreamlineMessage(process_),
                   __LINE__);
    }

    const std::int64_t now = clock_.nowNanoseconds();
    view.lastUse = now;
    for (auto& [id, other] : views_)
        if (id != viewId && other.resources && now - other.lastUse > idleLimit_) releaseViewResources(other);

    list.use(*inputs.colour, UpscaleUse::ComputeRead);
    list.use(*inputs.depth, UpscaleUse::ComputeRead);
    list.use(*inputs.motion, UpscaleUse::ComputeRead);
    if (inputs.reactive != nullptr) list.use(*inputs.reactive, UpscaleUse::ComputeRead);
    list.use(*inputs.output, UpscaleUse::Storage);
    void* const native = list.native();

    std::uint32_t frame = std::max(presentCount_, lastFrameIndex_);
    if (inputs.warmUp != 0) {
        lastFrameIndex_ = frame + 1;
    } else {
        if (view.hasFrameIndex && view.frameIndex == frame) frame += 1;
        lastFrameIndex_ = frame;
        view.frameIndex = frame;
        view.hasFrameIndex = true;
    }

    void* token = nullptr;
    if (api_->slGetNewFrameToken(token, &frame) != 0 || token == nullptr) {
        list.restoreBindings();
        refuse("DLSS: no frame token", __LINE__);
    }

    DlssConstants constants;
    constants.jitterOffsetX = inputs.jitterX;
    constants.jitterOffsetY = inputs.jitterY;
    constants.mvecScaleX = inputs.motionScaleX / static_cast<float>(view.width);
    constants.mvecScaleY = inputs.motionScaleY / static_cast<float>(view.height);
    constants.cameraNear = inputs.cameraNear;
    constants.cameraFar = inputs.cameraFar;
    constants.cameraFov = inputs.cameraFov;
    constants.cameraAspectRatio = static_cast<float>(view.width) / static_cast<float>(view.height);
    constants.reset = inputs.reset != 0 || fresh;
    if (const std::int32_t result = api_->slSetConstants(constants, token, view.viewport); result != 0) {
        list.restoreBindings();
        refuse("DLSS: constants refused (" + std::to_string(result) + ")", __LINE__);
    }

    DlssTag tags[5];
    std::uint32_t count = 0;
    tags[count++] = tagOf(*inputs.colour, kBufferScalingInputColour, kStateNonPixelShaderResource, view);
    tags[count++] = tagOf(*inputs.depth, kBufferDepth, kStateNonPixelShaderResource, view);
    tags[count++] = tagOf(*inputs.motion, kBufferMotionVectors, kStateNonPixelShaderResource, view);
    tags[count++] = tagOf(*inputs.output, kBufferScalingOutputColour, kStateUnorderedAccess, view);
    if (inputs.reactive != nullptr)
        tags[count++] = tagOf(*inputs.reactive, kBufferBiasCurrentColourHint, kStateNonPixelShaderResource, view);

    const char* step = "tags";
    std::int32_t result = api_->slSetTagForFrame(token, view.viewport, tags, count, native);
    if (result == 0) {
        if (!view.resources) view.resources = std::make_shared<ViewResources>(api_, view.viewport);
        const StreamlineViewport* inputsList[] = {&view.viewport};
        step = "evaluate";
        result = api_->slEvaluateFeature(kFeatureDlss, token, inputsList, 1, native);
    }
    list.restoreBindings();
    if (result != 0)
        refuse(std::string("DLSS: ") + step + " failed (" + std::to_string(result) + ", near " +
                   sixDecimals(inputs.cameraNear) + " far " + sixDecimals(inputs.cameraFar) + " fov " +
                   sixDecimals(inputs.cameraFov) + ")" + lastStreamlineMessage(process_),
               __LINE__);
}

std::int32_t DlssUpscaler::beforePresent(void* swapChain, std::uint32_t syncInterval, std::uint32_t flags) {
    if (!hookPresent_) return 0;
    bool skip = false;
    return api_->slHookPresent(swapChain, syncInterval, flags, skip);
}

void DlssUpscaler::afterPresent(std::uint32_t flags) {
    if (hookAfterPresent_) api_->slHookAfterPresent(flags);
    ++presentCount_;
}

} // namespace varnel::rhi::upscale
