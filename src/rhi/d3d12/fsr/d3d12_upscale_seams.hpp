#pragma once
// The upscalers' seams over this back end: the device's share and a command
// list's. An UpscaleImage's `native` is the back end's texture object.

#include "rhi/d3d12/d3d12_internal.hpp"
#include "rhi/upscale/upscale_seams.hpp"

namespace varnel::rhi::d3d12 {

class D3D12UpscaleDevice final : public upscale::UpscaleDevice {
public:
    explicit D3D12UpscaleDevice(DeviceImpl& device) : device_(device) {}
    void* native() override { return device_.dev(); }
    std::uint64_t adapterLuid() override { return device_.adapterLuid(); }
    std::uint64_t signal() override { return device_.signal(); }
    void retire(std::shared_ptr<void> object, std::uint64_t fenceValue) override;

private:
    DeviceImpl& device_;
};

class D3D12UpscaleList final : public upscale::UpscaleList {
public:
    explicit D3D12UpscaleList(CommandList& list) : list_(static_cast<CommandListImpl&>(list)) {}
    void use(const upscale::UpscaleImage& image, upscale::UpscaleUse use) override;
    void* native() override { return list_.native(); }
    void restoreBindings() override { list_.restoreBindings(); }
    void addAbandonCallback(std::function<void()> callback) override { list_.addAbandonCallback(std::move(callback)); }

private:
    CommandListImpl& list_;
};

// A texture as the upscalers see it.
upscale::UpscaleImage upscaleImageOf(Texture& texture);

} // namespace varnel::rhi::d3d12
