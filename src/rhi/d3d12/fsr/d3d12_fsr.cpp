// The FSR 2 upscaler on this device. No FSR 2 kit is built into this
// program, so the factory gives none with its note.
#include "rhi/d3d12/fsr/d3d12_upscale_seams.hpp"

#include "rhi/upscale/fsr2_kit.hpp"
#include "rhi/upscale/fsr2_upscaler.hpp"

namespace varnel::rhi::d3d12 {

namespace {

// Keeps an upscaler's object alive in the retire list like any GPU object.
class RetiredObject final : public Object {
public:
    explicit RetiredObject(std::shared_ptr<void> object) : object_(std::move(object)) {}
    ObjectKind kind() const override { return ObjectKind::Other; }

private:
    std::shared_ptr<void> object_;
};

} // namespace

void D3D12UpscaleDevice::retire(std::shared_ptr<void> object, std::uint64_t fenceValue) {
    device_.retire(std::make_shared<RetiredObject>(std::move(object)), fenceValue);
}

void D3D12UpscaleList::use(const upscale::UpscaleImage& image, upscale::UpscaleUse use) {
    auto* texture = static_cast<TextureImpl*>(image.native);
    list_.use(*texture, use == upscale::UpscaleUse::Storage ? UseStorage : UseComputeRead, -1);
}

upscale::UpscaleImage upscaleImageOf(Texture& texture) {
    return {texture.desc().width, texture.desc().height, static_cast<TextureImpl*>(&texture)};
}

std::shared_ptr<void> makeUpscaleDevice(DeviceImpl& device) { return std::make_shared<D3D12UpscaleDevice>(device); }

std::unique_ptr<upscale::ViewUpscaler> makeFsr(DeviceImpl&, std::shared_ptr<void> seam, std::string& note) {
    return upscale::makeFsrUpscaler(*static_cast<D3D12UpscaleDevice*>(seam.get()), upscale::builtInFsr2Kit(), note);
}

} // namespace varnel::rhi::d3d12
