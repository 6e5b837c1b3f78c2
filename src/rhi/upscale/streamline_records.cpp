#include "rhi/upscale/streamline_records.hpp"

namespace varnel::rhi::upscale::sl {

// The layout of Streamline's records on 64-bit Windows, which this system's
// 64-bit layout matches for every member used here.
static_assert(sizeof(BaseStructure) == 32);
static_assert(sizeof(Preferences) == 144);
static_assert(offsetof(Preferences, logLevel) == 36 && offsetof(Preferences, pathsToPlugins) == 40);
static_assert(offsetof(Preferences, logMessageCallback) == 80 && offsetof(Preferences, flags) == 88);
static_assert(offsetof(Preferences, numFeaturesToLoad) == 104 && offsetof(Preferences, engine) == 112);
static_assert(offsetof(Preferences, projectId) == 128 && offsetof(Preferences, renderApi) == 136);
static_assert(sizeof(AdapterInfo) == 56 && offsetof(AdapterInfo, deviceLuidSize) == 40);
static_assert(sizeof(ViewportHandle) == 40 && offsetof(ViewportHandle, value) == 32);
static_assert(sizeof(DlssOptions) == 88);
static_assert(offsetof(DlssOptions, colourBuffersHdr) == 56 && offsetof(DlssOptions, dlaaPreset) == 60);
static_assert(offsetof(DlssOptions, alphaUpscalingEnabled) == 85);
static_assert(sizeof(Constants) == 456);
static_assert(offsetof(Constants, jitterOffset) == 352 && offsetof(Constants, cameraPos) == 376);
static_assert(offsetof(Constants, cameraNear) == 424 && offsetof(Constants, depthInverted) == 444);
static_assert(offsetof(Constants, motionVectorsJittered) == 450);
static_assert(offsetof(Constants, minRelativeLinearDepthObjectSeparation) == 452);
static_assert(sizeof(Resource) == 112 && offsetof(Resource, native) == 40 && offsetof(Resource, state) == 64);
static_assert(offsetof(Resource, gpuVirtualAddress) == 88 && offsetof(Resource, reserved) == 104);
static_assert(sizeof(ResourceTag) == 64 && offsetof(ResourceTag, type) == 40 && offsetof(ResourceTag, extent) == 48);

namespace {

Float4x4 matrixOf(const Matrix4& m) {
    Float4x4 out;
    for (int r = 0; r < 4; ++r) out.row[r] = {m[r * 4 + 0], m[r * 4 + 1], m[r * 4 + 2], m[r * 4 + 3]};
    return out;
}

Float3 vectorOf(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }

Boolean flag(bool value) { return value ? kTrue : kFalse; }

} // namespace

Preferences toStreamline(const StreamlinePreferences& preferences, const wchar_t* const* pluginPaths,
                         std::uint32_t pluginPathCount, LogCallback* log) {
    Preferences out;
    out.showConsole = preferences.showConsole;
    out.logLevel = preferences.logLevel;
    out.pathsToPlugins = pluginPaths;
    out.numPathsToPlugins = pluginPathCount;
    out.logMessageCallback = log;
    out.flags = preferences.flags;
    out.featuresToLoad = &preferences.feature;
    out.numFeaturesToLoad = 1;
    out.applicationId = preferences.applicationId;
    out.engine = preferences.engine;
    out.engineVersion = preferences.engineVersion;
    out.projectId = preferences.projectId;
    out.renderApi = preferences.renderApi;
    return out;
}

AdapterInfo adapterInfo(const std::uint64_t& luid) {
    AdapterInfo out;
    // Streamline only reads the bytes; its header declares them writable.
    out.deviceLuid = const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(&luid));
    out.deviceLuidSize = sizeof luid;
    return out;
}

ViewportHandle toStreamline(const StreamlineViewport& viewport) {
    ViewportHandle out;
    out.value = viewport.id;
    return out;
}

DlssOptions toStreamline(const upscale::DlssOptions& options) {
    DlssOptions out;
    out.mode = options.mode;
    out.outputWidth = options.outputWidth;
    out.outputHeight = options.outputHeight;
    out.sharpness = options.sharpness;
    out.preExposure = options.preExposure;
    out.exposureScale = options.exposureScale;
    out.colourBuffersHdr = flag(options.colourBuffersHdr);
    return out;
}

Constants toStreamline(const DlssConstants& c) {
    Constants out;
    out.cameraViewToClip = matrixOf(c.cameraViewToClip);
    out.clipToCameraView = matrixOf(c.clipToCameraView);
    out.clipToLensClip = matrixOf(c.clipToLensClip);
    out.clipToPrevClip = matrixOf(c.clipToPrevClip);
    out.prevClipToClip = matrixOf(c.prevClipToClip);
    out.jitterOffset = {c.jitterOffsetX, c.jitterOffsetY};
    out.mvecScale = {c.mvecScaleX, c.mvecScaleY};
    out.cameraPinholeOffset = {c.cameraPinholeOffsetX, c.cameraPinholeOffsetY};
    out.cameraPos = vectorOf(c.cameraPos);
    out.cameraUp = vectorOf(c.cameraUp);
    out.cameraRight = vectorOf(c.cameraRight);
    out.cameraFwd = vectorOf(c.cameraFwd);
    out.cameraNear = c.cameraNear;
    out.cameraFar = c.cameraFar;
    out.cameraFov = c.cameraFov;
    out.cameraAspectRatio = c.cameraAspectRatio;
    out.motionVectorsInvalidValue = c.motionVectorsInvalidValue;
    out.depthInverted = flag(c.depthInverted);
    out.cameraMotionIncluded = flag(c.cameraMotionIncluded);
    out.motionVectors3D = flag(c.motionVectors3D);
    out.reset = flag(c.reset);
    out.orthographicProjection = flag(c.orthographicProjection);
    out.motionVectorsDilated = flag(c.motionVectorsDilated);
    out.motionVectorsJittered = flag(c.motionVectorsJittered);
    return out;
}

Resource resourceOf(const DlssTag& tag) {
    Resource out;
    out.type = 0; // 2D texture
    out.native = tag.native;
    out.state = tag.state;
    return out;
}

ResourceTag toStreamline(const DlssTag& tag, Resource& resource) {
    ResourceTag out;
    out.resource = &resource;
    out.type = tag.bufferType;
    out.lifecycle = static_cast<std::int32_t>(tag.lifecycle);
    out.extent = {0, 0, tag.width, tag.height};
    return out;
}

void streamlineLog(std::uint32_t type, const char* text) {
    onStreamlineLog(streamlineProcess(), static_cast<std::int32_t>(type), text);
}

} // namespace varnel::rhi::upscale::sl
