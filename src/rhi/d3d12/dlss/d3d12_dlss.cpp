// The DLSS upscaler on this device: Streamline's loading and its present
// hooks. sl.interposer.dll is opened from the DLSS folder and held open while
// the device options' signer check looks at it; only an accepted file is
// loaded, from its full path with no search, and its entry points are taken
// by name. Without a signer check nothing loads: the start stops at the
// signer step with its note, and the device has no DLSS.
#include "rhi/d3d12/fsr/d3d12_upscale_seams.hpp"

#include "rhi/upscale/dlss_upscaler.hpp"
#include "rhi/upscale/interposer_load.hpp"
#include "rhi/upscale/streamline_api.hpp"
#include "rhi/upscale/streamline_records.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <filesystem>
#include <string>

namespace varnel::rhi::d3d12 {

namespace {

namespace sl = upscale::sl;

// Streamline's results for entry points never reached and a feature function
// that was not found.
constexpr std::int32_t kNotLoaded = 1;
constexpr std::int32_t kMissingFunction = 21;
constexpr std::int32_t kInvalidArgument = 3;

// Streamline's frame token: only ever handed back to Streamline.
struct FrameToken;

using SlInit = std::int32_t(const sl::Preferences& preferences, std::uint64_t sdkVersion);
using SlIsFeatureSupported = std::int32_t(std::uint32_t feature, const sl::AdapterInfo& adapter);
using SlSetD3DDevice = std::int32_t(void* device);
using SlShutdown = std::int32_t();
using SlGetFeatureFunction = std::int32_t(std::uint32_t feature, const char* name, void*& function);
using SlDlssSetOptions = std::int32_t(const sl::ViewportHandle& viewport, const sl::DlssOptions& options);
using SlGetNewFrameToken = std::int32_t(FrameToken*& token, const std::uint32_t* frameIndex);
using SlSetConstants = std::int32_t(const sl::Constants& constants, const FrameToken& token,
                                    const sl::ViewportHandle& viewport);
using SlSetTagForFrame = std::int32_t(const FrameToken& token, const sl::ViewportHandle& viewport,
                                      const sl::ResourceTag* tags, std::uint32_t count, void* commandList);
using SlEvaluateFeature = std::int32_t(std::uint32_t feature, const FrameToken& token, const sl::BaseStructure** inputs,
                                       std::uint32_t count, void* commandList);
using SlFreeResources = std::int32_t(std::uint32_t feature, const sl::ViewportHandle& viewport);
using SlGetPluginFunction = void*(const char* name);
using SlHookPresent = HRESULT(IDXGISwapChain* swapChain, UINT syncInterval, UINT flags, bool& skip);
using SlHookAfterPresent = HRESULT(UINT flags);

// slDLSSSetOptions once looked up: the lookup is the process's, not a
// device's.
std::atomic<SlDlssSetOptions*> processSetOptions{nullptr};

template <typename Function> Function* entryPoint(HMODULE module, const char* name) {
    return std::bit_cast<Function*>(GetProcAddress(module, name));
}

// UTF-8 to UTF-16; false for text that is not UTF-8.
bool widen(const std::string& text, std::wstring& out) {
    out.clear();
    if (text.empty()) return true;
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n <= 0) return false;
    out.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n) == n;
}

const FrameToken& tokenOf(void* token) { return *static_cast<const FrameToken*>(token); }

class WindowsStreamline final : public upscale::StreamlineApi, private upscale::InterposerLibrary {
public:
    explicit WindowsStreamline(SignerCheck signerCheck) : signerCheck_(std::move(signerCheck)) {}
    // Streamline stays loaded for the rest of the program once it has been
    // loaded: only a failed load frees it.
    ~WindowsStreamline() override { close(); }
    WindowsStreamline(const WindowsStreamline&) = delete;
    WindowsStreamline& operator=(const WindowsStreamline&) = delete;

    upscale::StreamlineLoad load(const std::string& folder) override {
        return upscale::loadInterposer(folder, signerCheck_, *this);
    }

    std::int32_t slInit(const upscale::StreamlinePreferences& preferences, std::uint64_t sdkVersion) override {
        if (init_ == nullptr) return kNotLoaded;
        // The folder the interposer was opened from, as a full path; the
        // preferences name the same folder.
        const wchar_t* paths[] = {pluginPath_.c_str()};
        const sl::Preferences record = sl::toStreamline(preferences, paths, 1, &sl::streamlineLog);
        return init_(record, sdkVersion);
    }
    std::int32_t slIsFeatureSupported(std::uint32_t feature, std::uint64_t adapterLuid) override {
        if (isFeatureSupported_ == nullptr) return kNotLoaded;
        return isFeatureSupported_(feature, sl::adapterInfo(adapterLuid));
    }
    std::int32_t slSetD3DDevice(void* device) override {
        return setD3DDevice_ != nullptr ? setD3DDevice_(device) : kNotLoaded;
    }
    std::int32_t slShutdown() override { return shutdown_ != nullptr ? shutdown_() : kNotLoaded; }
    std::int32_t slGetFeatureFunction(std::uint32_t feature, const char* name) override {
        if (getFeatureFunction_ == nullptr) return kNotLoaded;
        const bool setOptions = std::strcmp(name, "slDLSSSetOptions") == 0;
        if (setOptions) processSetOptions.store(nullptr);
        void* function = nullptr;
        const std::int32_t result = getFeatureFunction_(feature, name, function);
        if (result != 0) return result;
        if (function == nullptr) return kMissingFunction;
        if (setOptions) processSetOptions.store(std::bit_cast<SlDlssSetOptions*>(function));
        return 0;
    }
    std::int32_t slDLSSSetOptions(const upscale::StreamlineViewport& viewport,
                                  const upscale::DlssOptions& options) override {
        SlDlssSetOptions* const setOptions = processSetOptions.load();
        if (setOptions == nullptr) return kMissingFunction;
        return setOptions(sl::toStreamline(viewport), sl::toStreamline(options));
    }
    std::int32_t slGetNewFrameToken(void*& token, const std::uint32_t* frameIndex) override {
        token = nullptr;
        if (getNewFrameToken_ == nullptr) return kNotLoaded;
        FrameToken* got = nullptr;
        const std::int32_t result = getNewFrameToken_(got, frameIndex);
        token = got;
        return result;
    }
    std::int32_t slSetConstants(const upscale::DlssConstants& constants, void* token,
                                const upscale::StreamlineViewport& viewport) override {
        if (setConstants_ == nullptr) return kNotLoaded;
        return setConstants_(sl::toStreamline(constants), tokenOf(token), sl::toStreamline(viewport));
    }
    std::int32_t slSetTagForFrame(void* token, const upscale::StreamlineViewport& viewport,
                                  const upscale::DlssTag* tags, std::uint32_t count, void* commandList) override {
        if (setTagForFrame_ == nullptr) return kNotLoaded;
        std::array<sl::Resource, kMaxTags> resources;
        std::array<sl::ResourceTag, kMaxTags> records;
        if (count > kMaxTags) return kInvalidArgument;
        for (std::uint32_t i = 0; i < count; ++i) {
            resources[i] = sl::resourceOf(tags[i]);
            records[i] = sl::toStreamline(tags[i], resources[i]);
        }
        return setTagForFrame_(tokenOf(token), sl::toStreamline(viewport), records.data(), count, commandList);
    }
    std::int32_t slEvaluateFeature(std::uint32_t feature, void* token, const upscale::StreamlineViewport* const* inputs,
                                   std::uint32_t count, void* commandList) override {
        if (evaluateFeature_ == nullptr) return kNotLoaded;
        std::array<sl::ViewportHandle, kMaxInputs> handles;
        std::array<const sl::BaseStructure*, kMaxInputs> records{};
        if (count > kMaxInputs) return kInvalidArgument;
        for (std::uint32_t i = 0; i < count; ++i) {
            handles[i] = sl::toStreamline(*inputs[i]);
            records[i] = &handles[i].base;
        }
        return evaluateFeature_(feature, tokenOf(token), records.data(), count, commandList);
    }
    std::int32_t slFreeResources(std::uint32_t feature, const upscale::StreamlineViewport& viewport) override {
        return freeResources_ != nullptr ? freeResources_(feature, sl::toStreamline(viewport)) : kNotLoaded;
    }
    bool slGetPluginFunction(const char* name) override {
        // sl.common.dll is Streamline's own plug-in, loaded (and checked) by it.
        const HMODULE common = GetModuleHandleW(L"sl.common.dll");
        if (common == nullptr) return false;
        auto* const getPluginFunction = entryPoint<SlGetPluginFunction>(common, "slGetPluginFunction");
        if (getPluginFunction == nullptr) return false;
        void* const function = getPluginFunction(name);
        if (std::strcmp(name, "slHookPresent") == 0) {
            hookPresent_ = std::bit_cast<SlHookPresent*>(function);
        } else if (std::strcmp(name, "slHookAfterPresent") == 0) {
            hookAfterPresent_ = std::bit_cast<SlHookAfterPresent*>(function);
        } else {
            return false;
        }
        return function != nullptr;
    }
    std::int32_t slHookPresent(void* swapChain, std::uint32_t syncInterval, std::uint32_t flags, bool& skip) override {
        skip = false;
        if (hookPresent_ == nullptr) return 0;
        return hookPresent_(static_cast<IDXGISwapChain*>(swapChain), syncInterval, flags, skip);
    }
    std::int32_t slHookAfterPresent(std::uint32_t flags) override {
        return hookAfterPresent_ != nullptr ? hookAfterPresent_(flags) : 0;
    }

private:
    static constexpr std::uint32_t kMaxTags = 8;
    static constexpr std::uint32_t kMaxInputs = 4;

    bool open(const std::string& folder, std::filesystem::path& file) override {
        std::wstring wideFolder;
        if (!widen(folder, wideFolder)) return false;
        const std::wstring named = wideFolder + L"\\sl.interposer.dll";
        // The loader takes only a full path from the library's own folder.
        const DWORD size = GetFullPathNameW(named.c_str(), 0, nullptr, nullptr);
        if (size == 0) return false;
        std::wstring full(size, L'\0');
        const DWORD written = GetFullPathNameW(named.c_str(), size, full.data(), nullptr);
        if (written == 0 || written >= size) return false;
        full.resize(written);
        // Others may read the file while it is open, never write, rename or
        // remove it: the file checked is the file loaded.
        file_ = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
        if (file_ == INVALID_HANDLE_VALUE) return false;
        path_ = full;
        file = std::filesystem::path(full);
        pluginPath_ = file.parent_path().wstring();
        return true;
    }
    bool load() override {
        module_ =
            LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        return module_ != nullptr;
    }
    bool takeEntryPoints() override {
        init_ = entryPoint<SlInit>(module_, "slInit");
        isFeatureSupported_ = entryPoint<SlIsFeatureSupported>(module_, "slIsFeatureSupported");
        setD3DDevice_ = entryPoint<SlSetD3DDevice>(module_, "slSetD3DDevice");
        shutdown_ = entryPoint<SlShutdown>(module_, "slShutdown");
        getFeatureFunction_ = entryPoint<SlGetFeatureFunction>(module_, "slGetFeatureFunction");
        setTagForFrame_ = entryPoint<SlSetTagForFrame>(module_, "slSetTagForFrame");
        setConstants_ = entryPoint<SlSetConstants>(module_, "slSetConstants");
        evaluateFeature_ = entryPoint<SlEvaluateFeature>(module_, "slEvaluateFeature");
        getNewFrameToken_ = entryPoint<SlGetNewFrameToken>(module_, "slGetNewFrameToken");
        freeResources_ = entryPoint<SlFreeResources>(module_, "slFreeResources");
        return init_ != nullptr && isFeatureSupported_ != nullptr && setD3DDevice_ != nullptr && shutdown_ != nullptr &&
               getFeatureFunction_ != nullptr && setTagForFrame_ != nullptr && setConstants_ != nullptr &&
               evaluateFeature_ != nullptr && getNewFrameToken_ != nullptr && freeResources_ != nullptr;
    }
    void unload() override {
        init_ = nullptr;
        isFeatureSupported_ = nullptr;
        setD3DDevice_ = nullptr;
        shutdown_ = nullptr;
        getFeatureFunction_ = nullptr;
        setTagForFrame_ = nullptr;
        setConstants_ = nullptr;
        evaluateFeature_ = nullptr;
        getNewFrameToken_ = nullptr;
        freeResources_ = nullptr;
        if (module_ != nullptr) FreeLibrary(module_);
        module_ = nullptr;
    }
    void close() override {
        if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
    }

    SignerCheck signerCheck_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
    std::wstring pluginPath_; // the folder, handed to slInit
    HMODULE module_ = nullptr;
    SlInit* init_ = nullptr;
    SlIsFeatureSupported* isFeatureSupported_ = nullptr;
    SlSetD3DDevice* setD3DDevice_ = nullptr;
    SlShutdown* shutdown_ = nullptr;
    SlGetFeatureFunction* getFeatureFunction_ = nullptr;
    SlSetTagForFrame* setTagForFrame_ = nullptr;
    SlSetConstants* setConstants_ = nullptr;
    SlEvaluateFeature* evaluateFeature_ = nullptr;
    SlGetNewFrameToken* getNewFrameToken_ = nullptr;
    SlFreeResources* freeResources_ = nullptr;
    SlHookPresent* hookPresent_ = nullptr;
    SlHookAfterPresent* hookAfterPresent_ = nullptr;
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
                                                const SignerCheck& signerCheck, std::string& note,
                                                std::unique_ptr<PresentHooks>& hooks) {
    auto dlss = upscale::makeDlssUpscaler(*static_cast<D3D12UpscaleDevice*>(seam.get()),
                                          std::make_shared<WindowsStreamline>(signerCheck), folder, note);
    if (dlss != nullptr) hooks = std::make_unique<DlssHooks>(*dlss);
    return dlss;
}

} // namespace varnel::rhi::d3d12
