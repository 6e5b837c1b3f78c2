#pragma once
// The seven calls the FSR 2 upscaler makes into AMD's FidelityFX FSR 2 kit
// with its Direct3D 12 back end, over records of our own that the kit's glue
// turns into the kit's. A build without the kit has none.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace varnel::rhi::upscale {

// The state a resource is handed to the kit in.
enum class Fsr2ResourceState : std::uint8_t { ComputeRead, UnorderedAccess };

// The kit's record of a resource for one dispatch.
struct Fsr2Resource {
    void* resource = nullptr; // the native resource, or null for none
    const char16_t* name = nullptr;
    Fsr2ResourceState state = Fsr2ResourceState::ComputeRead;
    void* kitRecord = nullptr; // whatever the glue keeps for the kit
};

constexpr std::uint32_t kFsr2DepthInverted = 1u << 3; // the kit's flag value

struct Fsr2ContextDescription {
    std::uint32_t flags = 0;
    std::uint32_t maxRenderWidth = 0;
    std::uint32_t maxRenderHeight = 0;
    std::uint32_t displayWidth = 0;
    std::uint32_t displayHeight = 0;
    void* device = nullptr;    // the kit's device handle
    void* callbacks = nullptr; // the kit's back-end interface, filled by getInterface
};

struct Fsr2DispatchDescription {
    void* commandList = nullptr;
    Fsr2Resource colour;
    Fsr2Resource depth;
    Fsr2Resource motionVectors;
    Fsr2Resource exposure;
    Fsr2Resource reactive;
    Fsr2Resource transparencyAndComposition;
    Fsr2Resource output;
    float jitterOffsetX = 0.0f;
    float jitterOffsetY = 0.0f;
    float motionVectorScaleX = 0.0f;
    float motionVectorScaleY = 0.0f;
    std::uint32_t renderWidth = 0;
    std::uint32_t renderHeight = 0;
    bool enableSharpening = false;
    float sharpness = 0.0f;
    float frameTimeDeltaMilliseconds = 0.0f;
    float preExposure = 1.0f;
    bool reset = false;
    float cameraNear = 0.0f;
    float cameraFar = 0.0f;
    float cameraFovAngleVertical = 0.0f;
    float viewSpaceToMetersFactor = 1.0f;
};

class Fsr2Kit {
public:
    virtual ~Fsr2Kit() = default;
    // ffxFsr2GetScratchMemorySizeDX12
    virtual std::size_t getScratchMemorySize() = 0;
    // ffxFsr2GetInterfaceDX12: fills the description's callbacks; 0 on success.
    virtual std::int32_t getInterface(Fsr2ContextDescription& description, void* nativeDevice,
                                      std::span<std::byte> scratch) = 0;
    // ffxGetDeviceDX12
    virtual void* getDevice(void* nativeDevice) = 0;
    // ffxFsr2ContextCreate: the context record is the glue's; 0 on success.
    virtual std::int32_t contextCreate(void*& context, const Fsr2ContextDescription& description) = 0;
    // ffxGetResourceDX12
    virtual Fsr2Resource getResource(void* context, void* resource, const char16_t* name, Fsr2ResourceState state) = 0;
    // ffxFsr2ContextDispatch: records into the description's list; 0 on success.
    virtual std::int32_t contextDispatch(void* context, const Fsr2DispatchDescription& description) = 0;
    // ffxFsr2ContextDestroy
    virtual std::int32_t contextDestroy(void* context) = 0;
};

// The kit built into this program: none.
std::shared_ptr<Fsr2Kit> builtInFsr2Kit();

} // namespace varnel::rhi::upscale
