// Root signatures (one per distinct layout), pipelines and indirect
// signatures.
#include "rhi/d3d12/d3d12_internal.hpp"

#include "rhi/error.hpp"

#include <dxguids.h>

namespace varnel::rhi::d3d12 {

// Builds compute pipelines, graphics pipelines and indirect command signatures, each on a root
// signature shared by layout. A request asks the cache for the layout's record under its mutex:
// the first request for a layout serializes and creates the root signature, and later ones find it
// by the address of its LayoutInfo. The objects built keep a plain pointer to that record, so the
// cache must outlive them and must not move its records.
const RootSignature& RootSignatureCache::get(const LayoutDesc& desc) {
    std::lock_guard lock(mutex_);
    const LayoutInfo& info = layouts_.get(desc); // checks a layout it has not seen
    for (const RootSignature& r : records_)
        if (r.info == &info) return r;
    RootSignatureParts parts;
    rootSignatureDesc(info.desc, anisotropy_, parts);
    const D3D12_ROOT_SIGNATURE_DESC& rsd = parts.desc;
    ComPtr<ID3DBlob> blob, errors;
    VARNEL_D3D_CHECK(D3D12SerializeRootSignature(&rsd, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &errors));
    RootSignature record;
    record.info = &info;
    RootSignature* rs = &record;
    VARNEL_D3D_CHECK(
        device_->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_PPV_ARGS(&rs->sig)));
    // Stored only once creation has succeeded, so a failed call leaves no record without a
    // signature for a later lookup to find.
    records_.push_back(std::move(record));
    return records_.back();
}

std::shared_ptr<Pipeline> DeviceImpl::computePipeline(const LayoutDesc& layout, const ShaderCode& code) {
    checkShader(code, "computePipeline");
    requireShaderBytes(code, "computePipeline");
    const RootSignature& root = roots_->get(layout);
    const D3D12_COMPUTE_PIPELINE_STATE_DESC pd = computePipelineDesc(code, root.sig.Get());
    auto p = std::make_shared<PipelineImpl>();
    p->root = &root;
    VARNEL_D3D_CHECK(dev()->CreateComputePipelineState(&pd, IID_PPV_ARGS(&p->state)));
    return p;
}

std::shared_ptr<Pipeline> DeviceImpl::graphicsPipeline(const GraphicsPipelineDesc& desc) {
    checkGraphicsPipeline(desc);
    requireShaderBytes(desc.vs, "graphicsPipeline vs");
    requireShaderBytes(desc.ps, "graphicsPipeline ps");
    const RootSignature& root = roots_->get(*desc.layout);
    PipelineParts parts;
    graphicsPipelineDesc(desc, root.sig.Get(), parts);
    // pd refers into parts, which therefore has to live until the create call below has read it.
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& pd = parts.desc;
    auto p = std::make_shared<PipelineImpl>();
    p->root = &root;
    VARNEL_D3D_CHECK(dev()->CreateGraphicsPipelineState(&pd, IID_PPV_ARGS(&p->state)));
    return p;
}

std::shared_ptr<IndirectSignature> DeviceImpl::indirectSignature(const LayoutDesc& layout, std::uint8_t reg,
                                                                 std::uint32_t constantCount) {
    const RootSignature& root = roots_->get(layout);
    // reg is checked against the layout stored with the root signature and turned into the
    // parameter number that the command description uses.
    const std::uint32_t parameter = checkIndirectSignature(*root.info, reg);
    CommandSignatureParts parts;
    commandSignatureDesc(parameter, constantCount, parts);
    const D3D12_COMMAND_SIGNATURE_DESC& sd = parts.desc;
    auto s = std::make_shared<IndirectImpl>();
    s->root = &root;
    s->constantCount = constantCount;
    s->reg = reg;
    VARNEL_D3D_CHECK(dev()->CreateCommandSignature(&sd, root.sig.Get(), IID_PPV_ARGS(&s->signature)));
    return s;
}

} // namespace varnel::rhi::d3d12
