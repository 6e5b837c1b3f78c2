#include "rhi/d3d12/translate/translate.hpp"

#include "rhi/formats.hpp"
#include "rhi/heap.hpp"
#include "rhi/layout.hpp"
#include "rhi/usage.hpp"

#include <cfloat>
#include <climits>

namespace varnel::rhi::d3d12 {

// Our format codes and states are Direct3D 12's own numbers.
static_assert(dxgiFormat(Format::R8) == DXGI_FORMAT_R8_UNORM);
static_assert(dxgiFormat(Format::R32F) == DXGI_FORMAT_R32_FLOAT);
static_assert(dxgiFormat(Format::RG16F) == DXGI_FORMAT_R16G16_FLOAT);
static_assert(dxgiFormat(Format::RGBA8) == DXGI_FORMAT_R8G8B8A8_UNORM);
static_assert(dxgiFormat(Format::RGBA16F) == DXGI_FORMAT_R16G16B16A16_FLOAT);
static_assert(dxgiFormat(Format::D32) == DXGI_FORMAT_R32_TYPELESS);
static_assert(dxgiFormat(Format::D32S8) == DXGI_FORMAT_R32G8X24_TYPELESS);
static_assert(dxgiFormat(Format::BC1) == DXGI_FORMAT_BC1_UNORM);
static_assert(dxgiFormat(Format::BC4) == DXGI_FORMAT_BC4_UNORM);
static_assert(dxgiFormat(Format::BC7) == DXGI_FORMAT_BC7_UNORM);
static_assert(viewFormat(Format::D32) == DXGI_FORMAT_R32_FLOAT);
static_assert(viewFormat(Format::D32S8) == DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS);
static_assert(depthViewFormat(Format::D32) == DXGI_FORMAT_D32_FLOAT);
static_assert(depthViewFormat(Format::D32S8) == DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
static_assert(depthViewFormat(Format::RGBA8) == DXGI_FORMAT_UNKNOWN);
static_assert(kStateCommon == D3D12_RESOURCE_STATE_COMMON);
static_assert(kStateVertexConstant == D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER);
static_assert(kStateIndex == D3D12_RESOURCE_STATE_INDEX_BUFFER);
static_assert(kStateRenderTarget == D3D12_RESOURCE_STATE_RENDER_TARGET);
static_assert(kStateUnordered == D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
static_assert(kStateDepthWrite == D3D12_RESOURCE_STATE_DEPTH_WRITE);
static_assert(kStateNonPixelRead == D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
static_assert(kStatePixelRead == D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
static_assert(kStateIndirect == D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT);
static_assert(kStateCopyDest == D3D12_RESOURCE_STATE_COPY_DEST);
static_assert(kStateCopySource == D3D12_RESOURCE_STATE_COPY_SOURCE);
static_assert(kStateGenericRead == D3D12_RESOURCE_STATE_GENERIC_READ);
static_assert(kShaderHeapSize == 0x40000);

std::uint32_t clampAnisotropy(std::int32_t anisotropy) {
    if (anisotropy < 1) return 1;
    return anisotropy > 16 ? 16u : static_cast<std::uint32_t>(anisotropy);
}

D3D12_SHADER_VISIBILITY visibilityOf(std::uint8_t visibility) {
    if (visibility == 1) return D3D12_SHADER_VISIBILITY_VERTEX;
    if (visibility == 2) return D3D12_SHADER_VISIBILITY_PIXEL;
    return D3D12_SHADER_VISIBILITY_ALL;
}

DXGI_FORMAT attributeFormatOf(AttributeFormat format) {
    switch (format) {
        case AttributeFormat::Float:
            return DXGI_FORMAT_R32_FLOAT;
        case AttributeFormat::Float2:
            return DXGI_FORMAT_R32G32_FLOAT;
        case AttributeFormat::Float3:
            return DXGI_FORMAT_R32G32B32_FLOAT;
        case AttributeFormat::Float4:
            return DXGI_FORMAT_R32G32B32A32_FLOAT;
        case AttributeFormat::Unorm8x4:
            return DXGI_FORMAT_R8G8B8A8_UNORM;
    }
    return DXGI_FORMAT_UNKNOWN;
}

D3D12_BLEND blendOf(BlendFactor factor) {
    switch (factor) {
        case BlendFactor::Zero:
            return D3D12_BLEND_ZERO;
        case BlendFactor::One:
            return D3D12_BLEND_ONE;
        case BlendFactor::SrcColour:
            return D3D12_BLEND_SRC_COLOR;
        case BlendFactor::InvSrcColour:
            return D3D12_BLEND_INV_SRC_COLOR;
        case BlendFactor::DstColour:
            return D3D12_BLEND_DEST_COLOR;
        case BlendFactor::InvDstColour:
            return D3D12_BLEND_INV_DEST_COLOR;
        case BlendFactor::SrcAlpha:
            return D3D12_BLEND_SRC_ALPHA;
        case BlendFactor::InvSrcAlpha:
            return D3D12_BLEND_INV_SRC_ALPHA;
        case BlendFactor::DstAlpha:
            return D3D12_BLEND_DEST_ALPHA;
        case BlendFactor::InvDstAlpha:
            return D3D12_BLEND_INV_DEST_ALPHA;
        case BlendFactor::Constant:
            return D3D12_BLEND_BLEND_FACTOR;
        case BlendFactor::InvConstant:
            return D3D12_BLEND_INV_BLEND_FACTOR;
    }
    return D3D12_BLEND_ZERO;
}

D3D12_BLEND_OP blendOpOf(BlendOp op) {
    switch (op) {
        case BlendOp::Add:
            return D3D12_BLEND_OP_ADD;
        case BlendOp::Subtract:
            return D3D12_BLEND_OP_SUBTRACT;
        case BlendOp::RevSubtract:
            return D3D12_BLEND_OP_REV_SUBTRACT;
    }
    return D3D12_BLEND_OP_ADD;
}

D3D12_COMPARISON_FUNC compareOf(CompareOp op) {
    switch (op) {
        case CompareOp::Never:
            return D3D12_COMPARISON_FUNC_NEVER;
        case CompareOp::Less:
            return D3D12_COMPARISON_FUNC_LESS;
        case CompareOp::Equal:
            return D3D12_COMPARISON_FUNC_EQUAL;
        case CompareOp::LessEqual:
            return D3D12_COMPARISON_FUNC_LESS_EQUAL;
        case CompareOp::Greater:
            return D3D12_COMPARISON_FUNC_GREATER;
        case CompareOp::NotEqual:
            return D3D12_COMPARISON_FUNC_NOT_EQUAL;
        case CompareOp::GreaterEqual:
            return D3D12_COMPARISON_FUNC_GREATER_EQUAL;
        case CompareOp::Always:
            return D3D12_COMPARISON_FUNC_ALWAYS;
    }
    return D3D12_COMPARISON_FUNC_ALWAYS;
}

D3D12_STENCIL_OP stencilOpOf(StencilOp op) {
    switch (op) {
        case StencilOp::Keep:
            return D3D12_STENCIL_OP_KEEP;
        case StencilOp::Zero:
            return D3D12_STENCIL_OP_ZERO;
        case StencilOp::Replace:
            return D3D12_STENCIL_OP_REPLACE;
        case StencilOp::IncrementSaturate:
            return D3D12_STENCIL_OP_INCR_SAT;
        case StencilOp::DecrementSaturate:
            return D3D12_STENCIL_OP_DECR_SAT;
        case StencilOp::Invert:
            return D3D12_STENCIL_OP_INVERT;
    }
    return D3D12_STENCIL_OP_KEEP;
}

D3D12_CULL_MODE cullOf(CullMode mode) {
    switch (mode) {
        case CullMode::None:
            return D3D12_CULL_MODE_NONE;
        case CullMode::Back:
            return D3D12_CULL_MODE_BACK;
        case CullMode::Front:
            return D3D12_CULL_MODE_FRONT;
    }
    return D3D12_CULL_MODE_NONE;
}

void rootSignatureDesc(const LayoutDesc& layout, std::uint32_t anisotropy, RootSignatureParts& out) {
    const std::uint32_t count = layout.count < kMaxLayoutEntries ? layout.count : kMaxLayoutEntries;
    for (std::uint32_t i = 0; i < count; ++i) {
        const LayoutEntry& entry = layout.entries[i];
        D3D12_ROOT_PARAMETER& p = out.parameters[i];
        p = {};
        p.ShaderVisibility = visibilityOf(entry.visibility);
        if (entry.kind == LayoutEntryKind::Constants) {
            p.ParameterType = D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS;
            p.Constants.ShaderRegister = entry.reg;
            p.Constants.RegisterSpace = 0;
            p.Constants.Num32BitValues = entry.count;
        } else {
            p.ParameterType = entry.kind == LayoutEntryKind::ReadBuffer ? D3D12_ROOT_PARAMETER_TYPE_SRV
                                                                        : D3D12_ROOT_PARAMETER_TYPE_UAV;
            p.Descriptor.ShaderRegister = entry.reg;
            p.Descriptor.RegisterSpace = 0;
        }
    }
    for (std::uint32_t i = 0; i < kBindlessRanges; ++i) {
        D3D12_DESCRIPTOR_RANGE& r = out.ranges[i];
        r.RangeType = i < kBindlessReadSpaces ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV : D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
        r.NumDescriptors = UINT_MAX; // unbounded: each range spans the whole heap
        r.BaseShaderRegister = 0;
        r.RegisterSpace = i + 1;
        r.OffsetInDescriptorsFromTableStart = 0;
    }
    D3D12_ROOT_PARAMETER& table = out.parameters[count];
    table = {};
    table.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    table.DescriptorTable.NumDescriptorRanges = kBindlessRanges;
    table.DescriptorTable.pDescriptorRanges = out.ranges;
    table.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;

    static const D3D12_FILTER filters[kStaticSamplers] = {
        D3D12_FILTER_MIN_MAG_MIP_POINT,  D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_FILTER_MIN_MAG_MIP_LINEAR,
        D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_FILTER_ANISOTROPIC,       D3D12_FILTER_ANISOTROPIC};
    for (std::uint32_t i = 0; i < kStaticSamplers; ++i) {
        D3D12_STATIC_SAMPLER_DESC& s = out.samplers[i];
        s = {};
        s.Filter = filters[i];
        const D3D12_TEXTURE_ADDRESS_MODE mode =
            i % 2 == 0 ? D3D12_TEXTURE_ADDRESS_MODE_CLAMP : D3D12_TEXTURE_ADDRESS_MODE_WRAP;
        s.AddressU = s.AddressV = s.AddressW = mode;
        s.MipLODBias = 0.0f;
        s.MaxAnisotropy = i >= 4 ? clampAnisotropy(static_cast<std::int32_t>(anisotropy)) : 1u;
        s.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        s.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
        s.MinLOD = 0.0f;
        s.MaxLOD = FLT_MAX;
        s.ShaderRegister = i;
        s.RegisterSpace = 0;
        s.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
    }
    out.desc.NumParameters = count + 1;
    out.desc.pParameters = out.parameters;
    out.desc.NumStaticSamplers = kStaticSamplers;
    out.desc.pStaticSamplers = out.samplers;
    out.desc.Flags = layout.inputAssembler != 0 ? D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT
                                                : D3D12_ROOT_SIGNATURE_FLAG_NONE;
}

std::uint32_t colourTargetCount(const GraphicsPipelineDesc& desc) {
    std::uint32_t count = 0;
    while (count < 4 && desc.colourFormats[count] != Format::None) ++count;
    return count;
}

void graphicsPipelineDesc(const GraphicsPipelineDesc& desc, ID3D12RootSignature* root, PipelineParts& out) {
    out.elements.clear();
    for (std::uint32_t i = 0; i < desc.attributeCount && desc.attributes != nullptr; ++i) {
        const VertexAttribute& a = desc.attributes[i];
        D3D12_INPUT_ELEMENT_DESC e{};
        e.SemanticName = a.semantic;
        e.SemanticIndex = a.semanticIndex;
        e.Format = attributeFormatOf(a.format);
        e.InputSlot = a.slot;
        e.AlignedByteOffset = a.offset;
        e.InputSlotClass = a.perInstance != 0 ? D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA
                                              : D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
        e.InstanceDataStepRate = a.perInstance != 0 ? 1u : 0u;
        out.elements.push_back(e);
    }
    D3D12_GRAPHICS_PIPELINE_STATE_DESC& p = out.desc;
    p = {};
    p.pRootSignature = root;
    p.VS = {desc.vs.bytecode, static_cast<SIZE_T>(desc.vs.size)};
    p.PS = {desc.ps.bytecode, static_cast<SIZE_T>(desc.ps.size)};
    p.BlendState.AlphaToCoverageEnable = FALSE;
    p.BlendState.IndependentBlendEnable = TRUE;
    const std::uint32_t targets = colourTargetCount(desc);
    for (std::uint32_t i = 0; i < targets; ++i) {
        const TargetBlend& b = desc.blend[i];
        D3D12_RENDER_TARGET_BLEND_DESC& t = p.BlendState.RenderTarget[i];
        t.RenderTargetWriteMask = b.writeMask;
        t.LogicOpEnable = FALSE;
        t.LogicOp = D3D12_LOGIC_OP_NOOP;
        if (b.enable != 0) {
            t.BlendEnable = TRUE;
            t.SrcBlend = blendOf(b.srcColour);
            t.DestBlend = blendOf(b.dstColour);
            t.BlendOp = blendOpOf(b.colourOp);
            t.SrcBlendAlpha = blendOf(b.srcAlpha);
            t.DestBlendAlpha = blendOf(b.dstAlpha);
            t.BlendOpAlpha = blendOpOf(b.alphaOp);
        }
        p.RTVFormats[i] = static_cast<DXGI_FORMAT>(dxgiFormat(desc.colourFormats[i]));
    }
    p.SampleMask = UINT_MAX;
    D3D12_RASTERIZER_DESC& r = p.RasterizerState;
    r.FillMode = D3D12_FILL_MODE_SOLID;
    r.CullMode = cullOf(desc.cull);
    r.FrontCounterClockwise = desc.frontCounterClockwise != 0 ? TRUE : FALSE;
    r.DepthBias = desc.depthBias;
    r.DepthBiasClamp = 0.0f;
    r.SlopeScaledDepthBias = desc.slopeScaledDepthBias;
    r.DepthClipEnable = desc.depthClip != 0 ? TRUE : FALSE;
    r.MultisampleEnable = FALSE;
    r.AntialiasedLineEnable = FALSE;
    r.ForcedSampleCount = 0;
    r.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;
    D3D12_DEPTH_STENCIL_DESC& d = p.DepthStencilState;
    d.DepthEnable = desc.depthTest != 0 && desc.depthFormat != Format::None ? TRUE : FALSE;
    d.DepthWriteMask = desc.depthWrite != 0 ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    d.DepthFunc = compareOf(desc.depthCompare);
    d.StencilEnable = desc.stencilTest != 0 ? TRUE : FALSE;
    d.StencilReadMask = desc.stencilReadMask;
    d.StencilWriteMask = desc.stencilWriteMask;
    D3D12_DEPTH_STENCILOP_DESC face{};
    face.StencilFailOp = stencilOpOf(desc.stencilFailOp);
    face.StencilDepthFailOp = stencilOpOf(desc.stencilDepthFailOp);
    face.StencilPassOp = stencilOpOf(desc.stencilPassOp);
    face.StencilFunc = compareOf(desc.stencilCompare);
    d.FrontFace = face;
    d.BackFace = face;
    p.InputLayout.pInputElementDescs = out.elements.empty() ? nullptr : out.elements.data();
    p.InputLayout.NumElements = static_cast<UINT>(out.elements.size());
    p.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    p.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    p.NumRenderTargets = targets;
    p.DSVFormat = static_cast<DXGI_FORMAT>(depthViewFormat(desc.depthFormat));
    p.SampleDesc.Count = 1;
    p.SampleDesc.Quality = 0;
    p.NodeMask = 0;
    p.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
}

D3D12_COMPUTE_PIPELINE_STATE_DESC computePipelineDesc(const ShaderCode& code, ID3D12RootSignature* root) {
    D3D12_COMPUTE_PIPELINE_STATE_DESC p{};
    p.pRootSignature = root;
    p.CS = {code.bytecode, static_cast<SIZE_T>(code.size)};
    p.NodeMask = 0;
    p.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    return p;
}

void commandSignatureDesc(std::uint32_t parameter, std::uint32_t constantCount, CommandSignatureParts& out) {
    out.arguments[0] = {};
    out.arguments[0].Type = D3D12_INDIRECT_ARGUMENT_TYPE_CONSTANT;
    out.arguments[0].Constant.RootParameterIndex = parameter;
    out.arguments[0].Constant.DestOffsetIn32BitValues = 0;
    out.arguments[0].Constant.Num32BitValuesToSet = constantCount;
    out.arguments[1] = {};
    out.arguments[1].Type = D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED;
    out.desc.ByteStride = static_cast<UINT>(indirectStride(constantCount));
    out.desc.NumArgumentDescs = 2;
    out.desc.pArgumentDescs = out.arguments;
    out.desc.NodeMask = 0;
}

D3D12_HEAP_TYPE heapTypeOf(MemoryKind memory) {
    if (memory == MemoryKind::Upload) return D3D12_HEAP_TYPE_UPLOAD;
    if (memory == MemoryKind::Readback) return D3D12_HEAP_TYPE_READBACK;
    return D3D12_HEAP_TYPE_DEFAULT;
}

D3D12_RESOURCE_STATES bufferStateOf(const BufferDesc& desc) {
    if (desc.memory == MemoryKind::Upload) return D3D12_RESOURCE_STATE_GENERIC_READ;
    if (desc.memory == MemoryKind::Readback) return D3D12_RESOURCE_STATE_COPY_DEST;
    return static_cast<D3D12_RESOURCE_STATES>(desc.initialUse == 0 ? kStateCommon : resourceState(desc.initialUse));
}

D3D12_RESOURCE_DESC bufferResourceDesc(const BufferDesc& desc) {
    D3D12_RESOURCE_DESC r{};
    r.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    r.Alignment = 0;
    r.Width = desc.size;
    r.Height = 1;
    r.DepthOrArraySize = 1;
    r.MipLevels = 1;
    r.Format = DXGI_FORMAT_UNKNOWN;
    r.SampleDesc = {1, 0};
    r.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    r.Flags = desc.memory == MemoryKind::Gpu && (desc.usage & UseStorage) != 0
                  ? D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS
                  : D3D12_RESOURCE_FLAG_NONE;
    return r;
}

D3D12_RESOURCE_DESC textureResourceDesc(const TextureDesc& desc) {
    D3D12_RESOURCE_DESC r{};
    r.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    r.Alignment = 0;
    r.Width = desc.width;
    r.Height = desc.height;
    r.DepthOrArraySize = 1;
    r.MipLevels = static_cast<UINT16>(desc.mips == 0 ? 1 : desc.mips);
    r.Format = static_cast<DXGI_FORMAT>(dxgiFormat(desc.format));
    r.SampleDesc = {1, 0};
    r.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    int flags = D3D12_RESOURCE_FLAG_NONE;
    if ((desc.usage & UseRenderTarget) != 0) flags |= D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if ((desc.usage & UseDepthWrite) != 0) flags |= D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL;
    if ((desc.usage & UseStorage) != 0) flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    r.Flags = static_cast<D3D12_RESOURCE_FLAGS>(flags);
    return r;
}

D3D12_RESOURCE_STATES textureStateOf(const TextureDesc& desc) {
    return static_cast<D3D12_RESOURCE_STATES>(desc.initialUse == 0 ? kStateCommon : resourceState(desc.initialUse));
}

bool clearValueOf(const TextureDesc& desc, D3D12_CLEAR_VALUE& out) {
    out = {};
    if ((desc.usage & UseDepthWrite) != 0) {
        out.Format = static_cast<DXGI_FORMAT>(depthViewFormat(desc.format));
        out.DepthStencil.Depth = desc.clearDepth;
        out.DepthStencil.Stencil = desc.clearStencil;
        return true;
    }
    if ((desc.usage & UseRenderTarget) != 0) {
        out.Format = static_cast<DXGI_FORMAT>(dxgiFormat(desc.format));
        for (int i = 0; i < 4; ++i) out.Color[i] = desc.clearColour[i];
        return true;
    }
    return false;
}

D3D12_SHADER_RESOURCE_VIEW_DESC textureReadView(const TextureDesc& desc, std::int8_t mip) {
    D3D12_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = static_cast<DXGI_FORMAT>(viewFormat(desc.format));
    v.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    v.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    if (mip >= 0) {
        v.Texture2D.MostDetailedMip = static_cast<UINT>(mip);
        v.Texture2D.MipLevels = 1;
    } else {
        v.Texture2D.MostDetailedMip = 0;
        v.Texture2D.MipLevels = desc.mips == 0 ? 1 : desc.mips;
    }
    v.Texture2D.PlaneSlice = 0;
    v.Texture2D.ResourceMinLODClamp = 0.0f;
    return v;
}

D3D12_UNORDERED_ACCESS_VIEW_DESC textureStorageView(const TextureDesc& desc, std::int8_t mip) {
    D3D12_UNORDERED_ACCESS_VIEW_DESC v{};
    v.Format = static_cast<DXGI_FORMAT>(viewFormat(desc.format));
    v.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    v.Texture2D.MipSlice = mip >= 0 ? static_cast<UINT>(mip) : 0u;
    v.Texture2D.PlaneSlice = 0;
    return v;
}

D3D12_DEPTH_STENCIL_VIEW_DESC depthStencilViewOf(const TextureDesc& desc) {
    D3D12_DEPTH_STENCIL_VIEW_DESC v{};
    v.Format = static_cast<DXGI_FORMAT>(depthViewFormat(desc.format));
    v.ViewDimension = D3D12_DSV_DIMENSION_TEXTURE2D;
    v.Flags = D3D12_DSV_FLAG_NONE;
    v.Texture2D.MipSlice = 0;
    return v;
}

D3D12_SHADER_RESOURCE_VIEW_DESC bufferReadView(std::uint32_t elements, std::uint32_t stride) {
    D3D12_SHADER_RESOURCE_VIEW_DESC v{};
    v.ViewDimension = D3D12_SRV_DIMENSION_BUFFER;
    v.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    v.Buffer.FirstElement = 0;
    v.Buffer.NumElements = elements;
    if (stride == 0) {
        v.Format = DXGI_FORMAT_R32_TYPELESS;
        v.Buffer.StructureByteStride = 0;
        v.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_RAW;
    } else {
        v.Format = DXGI_FORMAT_UNKNOWN;
        v.Buffer.StructureByteStride = stride;
        v.Buffer.Flags = D3D12_BUFFER_SRV_FLAG_NONE;
    }
    return v;
}

D3D12_UNORDERED_ACCESS_VIEW_DESC bufferStorageView(std::uint32_t elements, std::uint32_t stride) {
    D3D12_UNORDERED_ACCESS_VIEW_DESC v{};
    v.ViewDimension = D3D12_UAV_DIMENSION_BUFFER;
    v.Buffer.FirstElement = 0;
    v.Buffer.NumElements = elements;
    v.Buffer.CounterOffsetInBytes = 0;
    if (stride == 0) {
        v.Format = DXGI_FORMAT_R32_TYPELESS;
        v.Buffer.StructureByteStride = 0;
        v.Buffer.Flags = D3D12_BUFFER_UAV_FLAG_RAW;
    } else {
        v.Format = DXGI_FORMAT_UNKNOWN;
        v.Buffer.StructureByteStride = stride;
        v.Buffer.Flags = D3D12_BUFFER_UAV_FLAG_NONE;
    }
    return v;
}

D3D12_SHADER_RESOURCE_VIEW_DESC nullReadView() {
    D3D12_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    v.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    v.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    v.Texture2D.MostDetailedMip = 0;
    v.Texture2D.MipLevels = 1;
    v.Texture2D.PlaneSlice = 0;
    v.Texture2D.ResourceMinLODClamp = 0.0f;
    return v;
}

D3D12_UNORDERED_ACCESS_VIEW_DESC nullStorageView() {
    D3D12_UNORDERED_ACCESS_VIEW_DESC v{};
    v.Format = DXGI_FORMAT_R32_FLOAT;
    v.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    v.Texture2D.MipSlice = 0;
    v.Texture2D.PlaneSlice = 0;
    return v;
}

D3D12_SHADER_RESOURCE_VIEW_DESC accelView(std::uint64_t address) {
    D3D12_SHADER_RESOURCE_VIEW_DESC v{};
    v.Format = DXGI_FORMAT_UNKNOWN;
    v.ViewDimension = D3D12_SRV_DIMENSION_RAYTRACING_ACCELERATION_STRUCTURE;
    v.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    v.RaytracingAccelerationStructure.Location = address;
    return v;
}

D3D12_RESOURCE_BARRIER transitionBarrier(ID3D12Resource* resource, const Transition& transition) {
    D3D12_RESOURCE_BARRIER b{};
    b.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    b.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    b.Transition.pResource = resource;
    b.Transition.Subresource = transition.subresource < 0 ? D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES
                                                          : static_cast<UINT>(transition.subresource);
    b.Transition.StateBefore = static_cast<D3D12_RESOURCE_STATES>(transition.before);
    b.Transition.StateAfter = static_cast<D3D12_RESOURCE_STATES>(transition.after);
    return b;
}

D3D12_RESOURCE_BARRIER unorderedBarrier(ID3D12Resource* resource) {
    D3D12_RESOURCE_BARRIER b{};
    b.Type = D3D12_RESOURCE_BARRIER_TYPE_UAV;
    b.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    b.UAV.pResource = resource;
    return b;
}

D3D12_TEXTURE_COPY_LOCATION footprintLocation(ID3D12Resource* buffer, const CopyLayout& layout, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t mip) {
    D3D12_TEXTURE_COPY_LOCATION l{};
    l.pResource = buffer;
    l.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    l.PlacedFootprint.Offset = layout.offset;
    l.PlacedFootprint.Footprint.Format = static_cast<DXGI_FORMAT>(layout.nativeFormat);
    l.PlacedFootprint.Footprint.RowPitch = layout.rowPitch;
    if (layout.width != 0) {
        l.PlacedFootprint.Footprint.Width = layout.width;
        l.PlacedFootprint.Footprint.Height = layout.height;
    } else {
        const std::uint32_t w = mip < 32 ? width >> mip : 0;
        const std::uint32_t h = mip < 32 ? height >> mip : 0;
        l.PlacedFootprint.Footprint.Width = w == 0 ? 1 : w;
        l.PlacedFootprint.Footprint.Height = h == 0 ? 1 : h;
    }
    l.PlacedFootprint.Footprint.Depth = 1;
    return l;
}

D3D12_TEXTURE_COPY_LOCATION subresourceLocation(ID3D12Resource* texture, std::uint32_t subresource) {
    D3D12_TEXTURE_COPY_LOCATION l{};
    l.pResource = texture;
    l.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    l.SubresourceIndex = subresource;
    return l;
}

} // namespace varnel::rhi::d3d12

namespace varnel::rhi::d3d12 {

const char* blasGeometryProblem(const BlasGeometry& g, std::uint64_t vertexBytes, std::uint64_t indexBytes) {
    if (g.vertices == nullptr) return "createBlas: geometry without a vertex buffer";
    if (g.vertexOffset % 4 != 0 || (g.indices != nullptr && g.indexOffset % 4 != 0))
        return "createBlas: a vertex or index offset that is not a multiple of 4";
    const std::uint64_t vertexSpan = std::uint64_t{g.vertexCount} * g.vertexStride;
    const bool verticesPast = g.vertexOffset > vertexBytes || vertexSpan > vertexBytes - g.vertexOffset;
    const std::uint64_t indexSpan = std::uint64_t{g.indexCount} * 4;
    const bool indicesPast =
        g.indices != nullptr && (g.indexOffset > indexBytes || indexSpan > indexBytes - g.indexOffset);
    if (verticesPast || indicesPast) return "createBlas: a geometry reaches past the end of its buffer";
    return nullptr;
}

D3D12_RAYTRACING_GEOMETRY_DESC blasGeometryDesc(const BlasGeometry& g, std::uint64_t vertexAddress,
                                                std::uint64_t indexAddress) {
    D3D12_RAYTRACING_GEOMETRY_DESC d{};
    d.Type = D3D12_RAYTRACING_GEOMETRY_TYPE_TRIANGLES;
    d.Flags = g.opaque != 0 ? D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE : D3D12_RAYTRACING_GEOMETRY_FLAG_NONE;
    d.Triangles.Transform3x4 = 0;
    d.Triangles.VertexFormat = DXGI_FORMAT_R32G32B32_FLOAT;
    d.Triangles.VertexCount = g.vertexCount;
    d.Triangles.VertexBuffer.StartAddress = vertexAddress + g.vertexOffset;
    d.Triangles.VertexBuffer.StrideInBytes = g.vertexStride;
    if (g.indices != nullptr) {
        d.Triangles.IndexFormat = DXGI_FORMAT_R32_UINT;
        d.Triangles.IndexCount = g.indexCount;
        d.Triangles.IndexBuffer = indexAddress + g.indexOffset;
    } else {
        d.Triangles.IndexFormat = DXGI_FORMAT_UNKNOWN;
        d.Triangles.IndexCount = 0;
        d.Triangles.IndexBuffer = 0;
    }
    return d;
}

namespace {
D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS buildFlags(bool allowUpdate, bool allowCompaction) {
    int flags = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_TRACE;
    if (allowUpdate) flags |= D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE;
    if (allowCompaction) flags |= D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_COMPACTION;
    return static_cast<D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAGS>(flags);
}
} // namespace

D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS blasInputs(const D3D12_RAYTRACING_GEOMETRY_DESC* geometries,
                                                                std::uint32_t count, bool allowUpdate,
                                                                bool allowCompaction) {
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS in{};
    in.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL;
    in.Flags = buildFlags(allowUpdate, allowCompaction);
    in.NumDescs = count;
    in.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    in.pGeometryDescs = geometries;
    return in;
}

D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS tlasInputs(std::uint64_t instances, std::uint32_t count,
                                                                bool allowUpdate) {
    D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS in{};
    in.Type = D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL;
    in.Flags = buildFlags(allowUpdate, false);
    in.NumDescs = count;
    in.DescsLayout = D3D12_ELEMENTS_LAYOUT_ARRAY;
    in.InstanceDescs = instances;
    return in;
}

} // namespace varnel::rhi::d3d12
