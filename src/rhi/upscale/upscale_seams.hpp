#pragma once
// What the temporal upscalers need of the device they run on, reduced to
// narrow seams: a texture's size and native resource, a command list's
// declared uses and native list, the device's fences and retire list, and a
// clock. The back end fills them from its own objects; tests fill them with
// fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace varnel::rhi::upscale {

// A texture as an upscaler sees it.
struct UpscaleImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    void* native = nullptr; // the back end's resource
};

// The inputs of one view's upscale. The pass gives the camera defaults when
// its frame has no camera.
struct UpscaleInputs {
    const UpscaleImage* colour = nullptr; // required
    const UpscaleImage* depth = nullptr;  // required
    const UpscaleImage* motion = nullptr; // required
    const UpscaleImage* reactive = nullptr;
    const UpscaleImage* output = nullptr; // required; written
    float jitterX = 0.0f;
    float jitterY = 0.0f;
    std::uint8_t reset = 0;  // the history is not continued
    std::uint8_t warmUp = 0; // the preparation record made right after prepare
    float motionScaleX = 0.0f;
    float motionScaleY = 0.0f;
    float cameraNear = 1.0f;
    float cameraFar = 100000.0f;
    float cameraFov = 1.0f; // vertical, radians
    float frameSeconds = 0.0f;
    float preExposure = 1.0f;
};

// How a texture is used next; the list batches the transitions.
enum class UpscaleUse : std::uint8_t { ComputeRead, Storage };

// The command list an upscale is recorded into.
class UpscaleList {
public:
    virtual ~UpscaleList() = default;
    // Declares the next use of every subresource of the texture.
    virtual void use(const UpscaleImage& image, UpscaleUse use) = 0;
    // Records the batched transitions and gives the native list.
    virtual void* native() = 0;
    // Forgets the bound layouts and binds the shader-visible heap again,
    // after outside code changed the native list's state.
    virtual void restoreBindings() = 0;
    // Run if the list is refused at submission.
    virtual void addAbandonCallback(std::function<void()> callback) = 0;
};

// The device's share: its native device and adapter, its fence, and the
// retire list that keeps an object until the GPU passed a fence value.
class UpscaleDevice {
public:
    virtual ~UpscaleDevice() = default;
    virtual void* native() = 0;
    virtual std::uint64_t adapterLuid() = 0; // the adapter's 8-byte LUID, low part first
    virtual std::uint64_t signal() = 0;
    virtual void retire(std::shared_ptr<void> object, std::uint64_t fenceValue) = 0;
};

// The steady clock, in nanoseconds.
class UpscaleClock {
public:
    virtual ~UpscaleClock() = default;
    virtual std::int64_t nowNanoseconds() = 0;
};
// The process's steady clock.
UpscaleClock& steadyClock();

// The operations the device's temporal upscaler offers, in its slot order.
class ViewUpscaler {
public:
    virtual ~ViewUpscaler() = default;
    // False, with the note, for a size it does not serve.
    virtual bool prepare(std::uint32_t width, std::uint32_t height, std::uint32_t viewId, std::string& note) = 0;
    // May come from any thread; takes effect at the next drain.
    virtual void releaseView(std::uint32_t viewId) = 0;
    // Throws varnel::rhi::Error on failure.
    virtual void record(UpscaleList& list, std::uint32_t viewId, const UpscaleInputs& inputs) = 0;
    virtual bool isPrepared(std::uint32_t viewId) const = 0;
    virtual void setIdleLimit(double seconds) = 0;
    virtual std::uint64_t viewCount() const = 0;
    virtual std::uint64_t preparedViewCount() const = 0;
    virtual void applyReleases() = 0;
};

} // namespace varnel::rhi::upscale

namespace varnel::rhi {
// The device's temporal upscaler (Device::createUpscaler): the slots above.
class TemporalUpscaler : public upscale::ViewUpscaler {};
} // namespace varnel::rhi

namespace varnel::rhi::upscale {

// E_FAIL, the code of the interface's own refusals.
constexpr std::int32_t kFailCode = static_cast<std::int32_t>(0x80004005u);

// Whether an upscaler serves a view of width x height (each side 1 to
// 16,384); if not, `note` says so, after `name` ("DLSS", "FSR 2").
bool sizeServed(const char* name, std::uint32_t width, std::uint32_t height, std::string& note);

} // namespace varnel::rhi::upscale
