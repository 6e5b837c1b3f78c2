// The DLSS upscaler on this device: Streamline's loading and its present
// hooks. The back end has no check of NVIDIA's signer of its own, so a
// folder's sl.interposer.dll is never loaded: the start stops at the signer
// step with its note, and the device has no DLSS.
#include "rhi/d3d12/fsr/d3d12_upscale_seams.hpp"

#include "rhi/upscale/dlss_upscaler.hpp"
#include "rhi/upscale/streamline_api.hpp"

#include <filesystem>

namespace varnel::rhi::d3d12 {

namespace {

// Streamline's "not initialised" result, for entry points never reached.
constexpr std::int32_t kNotLoaded = 1;

class WindowsStreamline final : public upscale::StreamlineApi {
public:
    upscale::StreamlineLoad load(const std::string& folder) override {
        std::error_code error;
        const std::filesystem::path file = std::filesystem::u8path(folder) / "sl.interposer.dll";
        if (!std::filesystem::is_regular_file(file, error)) return upscale::StreamlineLoad::NoFile;
        return upscale::StreamlineLoad::NotSigned;
    }
    std::int32_t slInit(const upscale::StreamlinePreferences&, std::uint64_t) override { return kNotLoaded; }
    std::int32_t slIsFeatureSupported(std::uint32_t, std::uint64_t) override { return kNotLoaded; }
    std::int32_t slSetD3DDevice(void*) override { return kNotLoaded; }
    std::int32_t slShutdown() override { return kNotLoaded; }
    std::int32_t slGetFeatureFunction(std::uint32_t, const char*) override { return kNotLoaded; }
    std::int32_t slDLSSSetOptions(const upscale::StreamlineViewport&, const upscale::DlssOptions&) override {
        return kNotLoaded;
    }
    std::int32_t slGetNewFrameToken(void*&, const std::uint32_t*) override { return kNotLoaded; }
    std::int32_t slSetConstants(const upscale::DlssConstants&, void*, const upscale::StreamlineViewport&) override {
        return kNotLoaded;
    }
    std::int32_t slSetTagForFrame(void*, const upscale::StreamlineViewport&, const upscale::DlssTag*, std::uint32_t,
                                  void*) override {
        return kNotLoaded;
    }
    std::int32_t slEvaluateFeature(std::uint32_t, void*, const upscale::StreamlineViewport* const*, std::uint32_t,
                                   void*) override {
        return kNotLoaded;
    }
    std::int32_t slFreeResources(std::uint32_t, const upscale::StreamlineViewport&) override { return kNotLoaded; }
    bool slGetPluginFunction(const char*) override { return false; }
    std::int32_t slHookPresent(void*, std::uint32_t, std::uint32_t, bool& skip) override {
        skip = false;
        return kNotLoaded;
    }
    std::int32_t slHookAfterPresent(std::uint32_t) override { return kNotLoaded; }
};

class DlssHooks final : public PresentHooks {
public:
    explicit DlssHooks(upscale::DlssUpscaler& dlss) : dlss_(dlss) {}
    void beforePresent(IDXGISwapChain* chain, std::uint32_t syncInterval, std::uint32_t flags) override {
        dlss_.beforePresent(chain, syncInterval, flags);
    }
    void afterPresent(std::uint32_t flags) override { dlss_.afterPresent(flags); }

private:
    upscale::DlssUpscaler& dlss_;
};

} // namespace

std::unique_ptr<upscale::DlssUpscaler> makeDlss(DeviceImpl&, std::shared_ptr<void> seam, const std::string& folder,
                                                std::string& note, std::unique_ptr<PresentHooks>& hooks) {
    auto dlss = upscale::makeDlssUpscaler(*static_cast<D3D12UpscaleDevice*>(seam.get()),
                                          std::make_shared<WindowsStreamline>(), folder, note);
    if (dlss != nullptr) hooks = std::make_unique<DlssHooks>(*dlss);
    return dlss;
}

} // namespace varnel::rhi::d3d12
