#pragma once
// The fourteen Streamline entry points the DLSS upscaler calls, and the
// loading of sl.interposer.dll that yields them, over records of our own
// that the Windows glue turns into Streamline's.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace varnel::rhi::upscale {

constexpr std::uint32_t kFeatureDlss = 0;
constexpr std::uint64_t kStreamlineSdkVersion = 0x0002000E0010FEDCull;

// How opening, checking, loading and taking the entry points of
// sl.interposer.dll in the folder ended.
enum class StreamlineLoad : std::uint8_t { Loaded, NoFile, NotSigned, DidNotLoad, LacksEntryPoint };

struct StreamlinePreferences {
    bool showConsole = false;
    std::uint32_t logLevel = 1;
    std::string pluginPath;     // the DLSS folder, UTF-8
    std::uint64_t flags = 0x85; // no command-list state tracking, manual hooking, frame-based tagging
    std::uint32_t feature = kFeatureDlss;
    std::uint32_t applicationId = 0;
    std::uint32_t engine = 0; // custom
    const char* engineVersion = "Varnel";
    const char* projectId = nullptr;
    std::uint32_t renderApi = 1; // Direct3D 12
};

struct StreamlineViewport {
    std::uint32_t id = 0;
};

struct DlssOptions {
    std::uint32_t mode = 6; // DLAA
    std::uint32_t outputWidth = 0;
    std::uint32_t outputHeight = 0;
    float sharpness = 0.0f;
    float preExposure = 1.0f;
    float exposureScale = 1.0f;
    bool colourBuffersHdr = false;
};

using Matrix4 = std::array<float, 16>;
constexpr Matrix4 kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

struct DlssConstants {
    Matrix4 cameraViewToClip = kIdentity;
    Matrix4 clipToCameraView = kIdentity;
    Matrix4 clipToLensClip = kIdentity;
    Matrix4 clipToPrevClip = kIdentity;
    Matrix4 prevClipToClip = kIdentity;
    float jitterOffsetX = 0.0f, jitterOffsetY = 0.0f;
    float mvecScaleX = 0.0f, mvecScaleY = 0.0f;
    float cameraPinholeOffsetX = 0.0f, cameraPinholeOffsetY = 0.0f;
    std::array<float, 3> cameraPos{0, 0, 0};
    std::array<float, 3> cameraUp{0, 1, 0};
    std::array<float, 3> cameraRight{1, 0, 0};
    std::array<float, 3> cameraFwd{0, 0, 1};
    float cameraNear = 0.0f, cameraFar = 0.0f, cameraFov = 0.0f, cameraAspectRatio = 0.0f;
    float motionVectorsInvalidValue = 0.0f;
    bool depthInverted = true;
    bool cameraMotionIncluded = true;
    bool motionVectors3D = false;
    bool reset = false;
    bool orthographicProjection = false;
    bool motionVectorsDilated = false;
    bool motionVectorsJittered = false;
};

// Streamline's buffer types and the resource states the tags give.
constexpr std::uint32_t kBufferDepth = 0;
constexpr std::uint32_t kBufferMotionVectors = 1;
constexpr std::uint32_t kBufferScalingInputColour = 3;
constexpr std::uint32_t kBufferScalingOutputColour = 4;
constexpr std::uint32_t kBufferBiasCurrentColourHint = 29;
constexpr std::uint32_t kStateNonPixelShaderResource = 0x40;
constexpr std::uint32_t kStateUnorderedAccess = 0x8;

struct DlssTag {
    void* native = nullptr; // the texture's resource, a 2D texture
    std::uint32_t state = 0;
    std::uint32_t bufferType = 0;
    std::uint32_t lifecycle = 1; // valid until present
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

class StreamlineApi {
public:
    virtual ~StreamlineApi() = default;
    // Opens sl.interposer.dll in the folder, checks its signer, loads it and
    // takes its ten entry points by name.
    virtual StreamlineLoad load(const std::string& folder) = 0;

    virtual std::int32_t slInit(const StreamlinePreferences& preferences, std::uint64_t sdkVersion) = 0;
    virtual std::int32_t slIsFeatureSupported(std::uint32_t feature, std::uint64_t adapterLuid) = 0;
    virtual std::int32_t slSetD3DDevice(void* device) = 0;
    virtual std::int32_t slShutdown() = 0;
    // Looks the feature's function up and keeps it for slDLSSSetOptions.
    virtual std::int32_t slGetFeatureFunction(std::uint32_t feature, const char* name) = 0;
    virtual std::int32_t slDLSSSetOptions(const StreamlineViewport& viewport, const DlssOptions& options) = 0;
    virtual std::int32_t slGetNewFrameToken(void*& token, const std::uint32_t* frameIndex) = 0;
    virtual std::int32_t slSetConstants(const DlssConstants& constants, void* token,
                                        const StreamlineViewport& viewport) = 0;
    virtual std::int32_t slSetTagForFrame(void* token, const StreamlineViewport& viewport, const DlssTag* tags,
                                          std::uint32_t count, void* commandList) = 0;
    virtual std::int32_t slEvaluateFeature(std::uint32_t feature, void* token, const StreamlineViewport* const* inputs,
                                           std::uint32_t count, void* commandList) = 0;
    virtual std::int32_t slFreeResources(std::uint32_t feature, const StreamlineViewport& viewport) = 0;
    // Looks a function of sl.common.dll up (when Streamline loaded it) and
    // keeps it for the two hooks; false when there is none.
    virtual bool slGetPluginFunction(const char* name) = 0;
    virtual std::int32_t slHookPresent(void* swapChain, std::uint32_t syncInterval, std::uint32_t flags,
                                       bool& skip) = 0;
    virtual std::int32_t slHookAfterPresent(std::uint32_t flags) = 0;
};

// What every upscaler of the process shares: whether the options function
// was looked up, and Streamline's last message worth quoting.
struct StreamlineProcess {
    std::mutex lookup;
    bool optionsLookedUp = false;
    std::int32_t optionsLookup = 21; // the lookup's result
    std::mutex messageMutex;
    std::string lastMessage;
};
// The process's one record.
StreamlineProcess& streamlineProcess();

// Streamline's log callback: keeps warnings and errors as the last message,
// except the one it writes for features nobody asked for.
void onStreamlineLog(StreamlineProcess& process, std::int32_t type, const char* text);
// ": " and the last message, or "" when none was kept.
std::string lastStreamlineMessage(StreamlineProcess& process);

} // namespace varnel::rhi::upscale
