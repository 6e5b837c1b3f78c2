// The flip-model swap chain: borrowed back buffers, frame latency, tearing,
// the present hooks and the compositor's timing.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <dwmapi.h>

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

namespace {

// Presents frames to a window through a flip-model swap chain and reads the compositor's timing.
// Construction settles size and tearing, creates the chain and wraps its buffers as borrowed
// textures. A frame then waits for latency, draws into backBuffer and calls present, after which
// another buffer is current. Resizing and destruction wait for the device and drop the wrappers
// before the chain changes or goes. Tearing support is decided once and feeds both the chain's
// flags and the present check.
std::int64_t qpcToNanoseconds(std::int64_t ticks, std::int64_t frequency) {
    return ticks / frequency * 1000000000LL + (ticks % frequency) * 1000000000LL / frequency;
}

class D3D12Swapchain final : public Swapchain {
public:
    D3D12Swapchain(DeviceImpl& device, const SwapchainDesc& d) : device_(device), count_(d.bufferCount) {
        HWND window = static_cast<HWND>(d.nativeWindow);
        if (window == nullptr || !IsWindow(window))
            refuse(VARNEL_RHI_HERE, "Swapchain::create: nativeWindow is not a window");
        checkSwapchainCounts(d);
        RECT client{};
        if (!GetClientRect(window, &client))
            refuse(VARNEL_RHI_HERE, "Swapchain::create: the window has no client rectangle");
        // Each side given as 0 is taken from the window; right and bottom are its size because a
        // client rectangle starts at 0,0.
        width_ = d.width != 0 ? d.width : static_cast<std::uint32_t>(client.right);
        height_ = d.height != 0 ? d.height : static_cast<std::uint32_t>(client.bottom);
        if (width_ == 0 || height_ == 0)
            refuse(VARNEL_RHI_HERE, "Swapchain::create: the size is 0 (give one, the window has no client area)");
        ComPtr<IDXGIFactory4> factory;
        VARNEL_D3D_CHECK(CreateDXGIFactory1(IID_PPV_ARGS(&factory)));
        ComPtr<IDXGIFactory5> factory5;
        // Tearing needs the request, the newer factory interface and the system's support. It has
        // to be settled before flags() is called below.
        if (d.allowTearing != 0 && SUCCEEDED(factory.As(&factory5))) {
            BOOL allowed = FALSE;
            tearing_ = SUCCEEDED(factory5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allowed,
                                                               sizeof allowed)) &&
                       allowed != FALSE;
        }
        DXGI_SWAP_CHAIN_DESC1 sd{};
        sd.Width = width_;
        sd.Height = height_;
        sd.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        sd.Stereo = FALSE;
        sd.SampleDesc = {1, 0};
        sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        sd.BufferCount = count_;
        sd.Scaling = DXGI_SCALING_STRETCH;
        sd.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
        sd.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
        sd.Flags = flags();
        ComPtr<IDXGISwapChain1> chain1;
        // For D3D12 the first argument is the command queue, not the device.
        VARNEL_D3D_CHECK(
            factory->CreateSwapChainForHwnd(device.queue().queue(), window, &sd, nullptr, nullptr, &chain1));
        VARNEL_D3D_CHECK(factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER | DXGI_MWA_NO_WINDOW_CHANGES));
        VARNEL_D3D_CHECK(chain1.As(&chain_));
        // This call works only on a chain created with the waitable-object flag, which flags()
        // always includes.
        VARNEL_D3D_CHECK(chain_->SetMaximumFrameLatency(d.maxLatency));
        latency_ = chain_->GetFrameLatencyWaitableObject();
        fetchBuffers();
    }

    ~D3D12Swapchain() override {
        try {
            // The wait comes before the buffers are dropped, since the GPU may still be using
            // them. Error is caught because an exception leaving a destructor ends the program.
            render::waitDeviceIdle(device_);
        } catch (const Error&) {
            // A lost device has nothing left to wait for.
        }
        buffers_.clear();
        if (latency_ != nullptr) CloseHandle(latency_);
    }

    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    bool tearingAvailable() const override { return tearing_; }

    // False means the time ran out; a wait that failed goes to checkHr instead.
    bool waitFrameLatency(std::uint32_t milliseconds) override {
        const DWORD result = WaitForSingleObject(latency_, milliseconds);
        if (result == WAIT_OBJECT_0) return true;
        if (result == WAIT_TIMEOUT) return false;
        checkHr(HRESULT_FROM_WIN32(GetLastError()), "WaitForSingleObject(frame latency)", VARNEL_RHI_HERE);
        return false;
    }

    // The pointer is borrowed and the index moves with Present, so fetch it again for each frame
    // and do not keep it across a resize.
    Texture* backBuffer() override { return buffers_[chain_->GetCurrentBackBufferIndex()].get(); }

    bool present(PresentMode mode, PresentTiming) override {
        auto& current = static_cast<TextureImpl&>(*backBuffer());
        // D3D12 gives PRESENT and COMMON the same value, so this tells checkPresent whether the
        // buffer is back in a presentable state.
        checkPresent(mode, tearing_, current.states[0] == kStateCommon);
        // DXGI allows the tearing flag only with interval 0; VSync waits for one vertical blank.
        const UINT interval = mode == PresentMode::VSync ? 1 : 0;
        const UINT presentFlags = mode == PresentMode::Tearing ? DXGI_PRESENT_ALLOW_TEARING : 0;
        device_.beforePresent(chain_.Get(), interval, presentFlags);
        const HRESULT hr = chain_->Present(interval, presentFlags);
        // Runs before hr is checked, so the hook follows beforePresent even when Present failed.
        device_.afterPresent(presentFlags);
        checkHr(hr, "IDXGISwapChain::Present", VARNEL_RHI_HERE);
        device_.throwOnErrors();
        // Occlusion is a success code, so it is returned as true rather than raised.
        return hr == DXGI_STATUS_OCCLUDED;
    }

    PictureShown frameStats(std::uint64_t) override { return {}; }

    void resize(std::uint32_t w, std::uint32_t h) override {
        checkResize(w, h);
        render::waitDeviceIdle(device_);
        // ResizeBuffers fails while a back buffer is still referenced, and a count above 1 means
        // someone else shares the wrapper. Refusing before the clear leaves the current buffers in
        // place.
        for (const auto& b : buffers_)
            if (b.use_count() != 1)
                refuse(VARNEL_RHI_HERE, "Swapchain::resize: a back buffer is still held or retired elsewhere (the "
                                        "buffers are the swap chain's own)");
        buffers_.clear();
        // UNKNOWN keeps the present format, and the flags must be those the chain was created
        // with.
        VARNEL_D3D_CHECK(chain_->ResizeBuffers(count_, w, h, DXGI_FORMAT_UNKNOWN, flags()));
        // fetchBuffers puts these sizes into the texture descriptions, so they are set first.
        width_ = w;
        height_ = h;
        fetchBuffers();
        device_.throwOnErrors();
    }

    DisplayTiming displayTiming() override {
        DWM_TIMING_INFO info{};
        info.cbSize = sizeof info;
        LARGE_INTEGER frequency{};
        // Unavailable or zero timing gives a default result; the frequency must be positive
        // because it is the divisor.
        if (FAILED(DwmGetCompositionTimingInfo(nullptr, &info)) || info.qpcRefreshPeriod == 0 || info.qpcVBlank == 0 ||
            !QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0)
            return {};
        // The conversion splits off whole seconds so that the product cannot overflow: at 10 MHz,
        // multiplying the full count by 1000000000 would pass 64 bits after about 15 minutes. A
        // period of 166667 ticks becomes 16666700 ns.
        return {true, qpcToNanoseconds(static_cast<std::int64_t>(info.qpcVBlank), frequency.QuadPart),
                qpcToNanoseconds(static_cast<std::int64_t>(info.qpcRefreshPeriod), frequency.QuadPart)};
    }

private:
    UINT flags() const {
        return DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT | (tearing_ ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0);
    }

    // Appends in index order so that buffers_[i] is the chain's buffer i; buffers_ must be empty
    // on entry.
    void fetchBuffers() {
        for (UINT i = 0; i < count_; ++i) {
            ComPtr<ID3D12Resource> buffer;
            VARNEL_D3D_CHECK(chain_->GetBuffer(i, IID_PPV_ARGS(&buffer)));
            TextureDesc desc;
            desc.format = Format::RGBA8;
            desc.width = width_;
            desc.height = height_;
            desc.mips = 1;
            desc.usage = UseRenderTarget | UseCopySource;
            desc.name = "swap chain buffer";
            buffers_.push_back(wrapBackBuffer(device_, desc, std::move(buffer), D3D12_RESOURCE_STATE_PRESENT));
        }
    }

    DeviceImpl& device_;
    UINT count_;
    std::uint32_t width_ = 0, height_ = 0;
    bool tearing_ = false;
    ComPtr<IDXGISwapChain3> chain_;
    HANDLE latency_ = nullptr;
    std::vector<std::shared_ptr<Texture>> buffers_;
};

} // namespace

std::unique_ptr<Swapchain> makeSwapchain(Device& device, const SwapchainDesc& desc) {
    // The cast is unchecked, so device must be a DeviceImpl. It must also outlive the swap chain,
    // which keeps a reference to it.
    return std::make_unique<D3D12Swapchain>(static_cast<DeviceImpl&>(device), desc);
}

} // namespace varnel::rhi::d3d12
