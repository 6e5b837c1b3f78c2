#pragma once
// Streamline's records as its published 2.14.16 headers lay them out (each
// begins with its type identifier and version), and the conversions from
// the upscaler's own records. Only the members the upscaler fills are named
// beyond the layout; every record starts from the header's defaults. The
// sizes and offsets are checked where the records are declared, so a slip in
// the layout fails the build here and on Windows alike.

#include "rhi/upscale/streamline_api.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::rhi::upscale::sl {

struct StructType {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

struct BaseStructure {
    BaseStructure* next = nullptr;
    StructType structType;
    std::size_t structVersion;
};

// Streamline's three-valued flag (one byte).
using Boolean = char;
constexpr Boolean kFalse = 0;
constexpr Boolean kTrue = 1;
constexpr Boolean kInvalid = 2;
constexpr float kInvalidFloat = 3.40282346638528859811704183484516925440e38f;

struct Float2 {
    float x = kInvalidFloat, y = kInvalidFloat;
};
struct Float3 {
    float x = kInvalidFloat, y = kInvalidFloat, z = kInvalidFloat;
};
struct Float4 {
    float x = kInvalidFloat, y = kInvalidFloat, z = kInvalidFloat, w = kInvalidFloat;
};
struct Float4x4 {
    Float4 row[4]; // row major
};
struct Extent {
    std::uint32_t top = 0, left = 0, width = 0, height = 0;
};

// Streamline's log callback: the message type (0 information, 1 warning,
// 2 error) and its text.
using LogCallback = void(std::uint32_t type, const char* text);

constexpr StructType kPreferencesType{0x1ca10965, 0xbf8e, 0x432b, {0x8d, 0xa1, 0x67, 0x16, 0xd8, 0x79, 0xfb, 0x14}};
constexpr StructType kViewportHandleType{0x171b6435, 0x9b3c, 0x4fc8, {0x99, 0x94, 0xfb, 0xe5, 0x25, 0x69, 0xaa, 0xa4}};
constexpr StructType kAdapterInfoType{0x0677315f, 0xa746, 0x4492, {0x9f, 0x42, 0xcb, 0x61, 0x42, 0xc9, 0xc3, 0xd4}};
constexpr StructType kResourceType{0x3a9d70cf, 0x2418, 0x4b72, {0x83, 0x91, 0x13, 0xf8, 0x72, 0x1c, 0x72, 0x61}};
constexpr StructType kResourceTagType{0x4c6a5aad, 0xb445, 0x496c, {0x87, 0xff, 0x1a, 0xf3, 0x84, 0x5b, 0xe6, 0x53}};
constexpr StructType kConstantsType{0xdcd35ad7, 0x4e4a, 0x4bad, {0xa9, 0x0c, 0xe0, 0xc4, 0x9e, 0xb2, 0x3a, 0xfe}};
constexpr StructType kDlssOptionsType{0x6ac826e4, 0x4c61, 0x4101, {0xa9, 0x2d, 0x63, 0x8d, 0x42, 0x10, 0x57, 0xb8}};

// Version 1.
struct Preferences {
    BaseStructure base{nullptr, kPreferencesType, 1};
    bool showConsole = false;
    std::uint32_t logLevel = 1; // default
    const wchar_t* const* pathsToPlugins = nullptr;
    std::uint32_t numPathsToPlugins = 0;
    const wchar_t* pathToLogsAndData = nullptr;
    void* allocateCallback = nullptr;
    void* releaseCallback = nullptr;
    LogCallback* logMessageCallback = nullptr;
    std::uint64_t flags = 0x49; // the header's: no command-list state tracking, over-the-air updates and their plug-ins
    const std::uint32_t* featuresToLoad = nullptr;
    std::uint32_t numFeaturesToLoad = 0;
    std::uint32_t applicationId = 0;
    std::uint32_t engine = 0; // custom
    const char* engineVersion = nullptr;
    const char* projectId = nullptr;
    std::uint32_t renderApi = 1; // Direct3D 12
};

// Version 1.
struct AdapterInfo {
    BaseStructure base{nullptr, kAdapterInfoType, 1};
    std::uint8_t* deviceLuid = nullptr;
    std::uint32_t deviceLuidSize = 0;
    void* vkPhysicalDevice = nullptr;
};

// Version 1.
struct ViewportHandle {
    BaseStructure base{nullptr, kViewportHandleType, 1};
    std::uint32_t value = 0xffffffffu;
};

// Version 3.
struct DlssOptions {
    BaseStructure base{nullptr, kDlssOptionsType, 3};
    std::uint32_t mode = 0; // off
    std::uint32_t outputWidth = 0xffffffffu;
    std::uint32_t outputHeight = 0xffffffffu;
    float sharpness = 0.0f;
    float preExposure = 1.0f;
    float exposureScale = 1.0f;
    Boolean colourBuffersHdr = kTrue;
    Boolean indicatorInvertAxisX = kFalse;
    Boolean indicatorInvertAxisY = kFalse;
    std::uint32_t dlaaPreset = 0;
    std::uint32_t qualityPreset = 0;
    std::uint32_t balancedPreset = 0;
    std::uint32_t performancePreset = 0;
    std::uint32_t ultraPerformancePreset = 0;
    std::uint32_t ultraQualityPreset = 0;
    Boolean useAutoExposure = kFalse;
    Boolean alphaUpscalingEnabled = kFalse;
};

// Version 2.
struct Constants {
    BaseStructure base{nullptr, kConstantsType, 2};
    Float4x4 cameraViewToClip;
    Float4x4 clipToCameraView;
    Float4x4 clipToLensClip;
    Float4x4 clipToPrevClip;
    Float4x4 prevClipToClip;
    Float2 jitterOffset;
    Float2 mvecScale;
    Float2 cameraPinholeOffset;
    Float3 cameraPos;
    Float3 cameraUp;
    Float3 cameraRight;
    Float3 cameraFwd;
    float cameraNear = kInvalidFloat;
    float cameraFar = kInvalidFloat;
    float cameraFov = kInvalidFloat;
    float cameraAspectRatio = kInvalidFloat;
    float motionVectorsInvalidValue = kInvalidFloat;
    Boolean depthInverted = kInvalid;
    Boolean cameraMotionIncluded = kInvalid;
    Boolean motionVectors3D = kInvalid;
    Boolean reset = kInvalid;
    Boolean orthographicProjection = kFalse;
    Boolean motionVectorsDilated = kFalse;
    Boolean motionVectorsJittered = kFalse;
    float minRelativeLinearDepthObjectSeparation = 40.0f;
};

// Version 1.
struct Resource {
    BaseStructure base{nullptr, kResourceType, 1};
    char type = 0; // 2D texture
    void* native = nullptr;
    void* memory = nullptr;
    void* view = nullptr;
    std::uint32_t state = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t nativeFormat = 0;
    std::uint32_t mipLevels = 0;
    std::uint32_t arrayLayers = 0;
    std::uint64_t gpuVirtualAddress = 0;
    std::uint32_t flags = 0;
    std::uint32_t usage = 0;
    std::uint32_t reserved = 0;
};

// Version 1.
struct ResourceTag {
    BaseStructure base{nullptr, kResourceTagType, 1};
    Resource* resource = nullptr;
    std::uint32_t type = 0;
    std::int32_t lifecycle = 0;
    Extent extent;
};

// Preferences of the upscaler's start: its plug-in paths (UTF-16 on
// Windows), its one feature, and the log callback.
Preferences toStreamline(const StreamlinePreferences& preferences, const wchar_t* const* pluginPaths,
                         std::uint32_t pluginPathCount, LogCallback* log);
// Adapter information over the 8 bytes of an adapter LUID, which must
// outlive the record.
AdapterInfo adapterInfo(const std::uint64_t& luid);
ViewportHandle toStreamline(const StreamlineViewport& viewport);
DlssOptions toStreamline(const upscale::DlssOptions& options);
Constants toStreamline(const DlssConstants& constants);
// A tag's resource, then the tag over it (which must outlive the tag).
Resource resourceOf(const DlssTag& tag);
ResourceTag toStreamline(const DlssTag& tag, Resource& resource);

// The log callback handed to Streamline: keeps the process's last message.
void streamlineLog(std::uint32_t type, const char* text);

} // namespace varnel::rhi::upscale::sl
