#pragma once
// Our records in Direct3D 12's terms: root signatures, pipeline states and
// their input elements, command signatures, resource descriptions, clear
// values, views, barriers and the enumerations. Plain values in, plain
// values out: no device is asked.

#include "rhi/d3d12/translate/native.hpp"
#include "rhi/types.hpp"

#include <cstdint>
#include <vector>

namespace varnel::rhi::d3d12 {

inline constexpr std::uint32_t kBindlessReadSpaces = 20;   // spaces 1 to 20
inline constexpr std::uint32_t kBindlessStorageSpaces = 4; // spaces 21 to 24
inline constexpr std::uint32_t kBindlessRanges = kBindlessReadSpaces + kBindlessStorageSpaces;
inline constexpr std::uint32_t kStaticSamplers = 6;

// The anisotropy option clamped to 1..16 (0 counts as 1).
std::uint32_t clampAnisotropy(std::int32_t anisotropy);

D3D12_SHADER_VISIBILITY visibilityOf(std::uint8_t visibility);
DXGI_FORMAT attributeFormatOf(AttributeFormat format);
D3D12_BLEND blendOf(BlendFactor factor);
D3D12_BLEND_OP blendOpOf(BlendOp op);
D3D12_COMPARISON_FUNC compareOf(CompareOp op);
D3D12_STENCIL_OP stencilOpOf(StencilOp op);
D3D12_CULL_MODE cullOf(CullMode mode);

// A layout's root signature description. `desc` points into the record, so
// the record stays where it was made while the description is used.
struct RootSignatureParts {
    D3D12_ROOT_PARAMETER parameters[kMaxLayoutEntries + 1]{};
    D3D12_DESCRIPTOR_RANGE ranges[kBindlessRanges]{};
    D3D12_STATIC_SAMPLER_DESC samplers[kStaticSamplers]{};
    D3D12_ROOT_SIGNATURE_DESC desc{};
    RootSignatureParts() = default;
    RootSignatureParts(const RootSignatureParts&) = delete;
    RootSignatureParts& operator=(const RootSignatureParts&) = delete;
};
// `layout` is a checked layout (count at most 16).
void rootSignatureDesc(const LayoutDesc& layout, std::uint32_t anisotropy, RootSignatureParts& out);

// A graphics pipeline's description; `desc` points into the record.
struct PipelineParts {
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    PipelineParts() = default;
    PipelineParts(const PipelineParts&) = delete;
    PipelineParts& operator=(const PipelineParts&) = delete;
};
// The colour targets a description counts: up to the first 0 format, at most 4.
std::uint32_t colourTargetCount(const GraphicsPipelineDesc& desc);
void graphicsPipelineDesc(const GraphicsPipelineDesc& desc, ID3D12RootSignature* root, PipelineParts& out);
D3D12_COMPUTE_PIPELINE_STATE_DESC computePipelineDesc(const ShaderCode& code, ID3D12RootSignature* root);

// An indirect signature: root constants at `parameter`, then an indexed draw.
struct CommandSignatureParts {
    D3D12_INDIRECT_ARGUMENT_DESC arguments[2]{};
    D3D12_COMMAND_SIGNATURE_DESC desc{};
    CommandSignatureParts() = default;
    CommandSignatureParts(const CommandSignatureParts&) = delete;
    CommandSignatureParts& operator=(const CommandSignatureParts&) = delete;
};
void commandSignatureDesc(std::uint32_t parameter, std::uint32_t constantCount, CommandSignatureParts& out);

// Resources.
D3D12_HEAP_TYPE heapTypeOf(MemoryKind memory);
// The state a buffer is made in (fixed for upload and read-back memory).
D3D12_RESOURCE_STATES bufferStateOf(const BufferDesc& desc);
D3D12_RESOURCE_DESC bufferResourceDesc(const BufferDesc& desc);
D3D12_RESOURCE_DESC textureResourceDesc(const TextureDesc& desc);
D3D12_RESOURCE_STATES textureStateOf(const TextureDesc& desc);
// The optimised clear value of a target; false when the texture has none.
bool clearValueOf(const TextureDesc& desc, D3D12_CLEAR_VALUE& out);

// Views. A mip selector of 0 or more is one level, negative the chain.
D3D12_SHADER_RESOURCE_VIEW_DESC textureReadView(const TextureDesc& desc, std::int8_t mip);
D3D12_UNORDERED_ACCESS_VIEW_DESC textureStorageView(const TextureDesc& desc, std::int8_t mip);
D3D12_DEPTH_STENCIL_VIEW_DESC depthStencilViewOf(const TextureDesc& desc);
// Buffer views: stride 0 raw 32-bit words, else structured elements.
D3D12_SHADER_RESOURCE_VIEW_DESC bufferReadView(std::uint32_t elements, std::uint32_t stride);
D3D12_UNORDERED_ACCESS_VIEW_DESC bufferStorageView(std::uint32_t elements, std::uint32_t stride);
D3D12_SHADER_RESOURCE_VIEW_DESC nullReadView();
D3D12_UNORDERED_ACCESS_VIEW_DESC nullStorageView();
D3D12_SHADER_RESOURCE_VIEW_DESC accelView(std::uint64_t address);

// Barriers.
D3D12_RESOURCE_BARRIER transitionBarrier(ID3D12Resource* resource, const Transition& transition);
D3D12_RESOURCE_BARRIER unorderedBarrier(ID3D12Resource* resource);

// A copy location of a buffer footprint (`layout`'s width 0 takes the
// mip's own size from `width` x `height`).
D3D12_TEXTURE_COPY_LOCATION footprintLocation(ID3D12Resource* buffer, const CopyLayout& layout, std::uint32_t width,
                                              std::uint32_t height, std::uint32_t mip);
D3D12_TEXTURE_COPY_LOCATION subresourceLocation(ID3D12Resource* texture, std::uint32_t subresource);

} // namespace varnel::rhi::d3d12

namespace varnel::rhi::d3d12 {

// Acceleration structures. A geometry's refusal text, or null when its
// buffers hold it (sizes summed in 64 bits; no index buffer: 0).
const char* blasGeometryProblem(const BlasGeometry& geometry, std::uint64_t vertexBytes, std::uint64_t indexBytes);
D3D12_RAYTRACING_GEOMETRY_DESC blasGeometryDesc(const BlasGeometry& geometry, std::uint64_t vertexAddress,
                                                std::uint64_t indexAddress);
D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS blasInputs(const D3D12_RAYTRACING_GEOMETRY_DESC* geometries,
                                                                std::uint32_t count, bool allowUpdate,
                                                                bool allowCompaction);
D3D12_BUILD_RAYTRACING_ACCELERATION_STRUCTURE_INPUTS tlasInputs(std::uint64_t instances, std::uint32_t count,
                                                                bool allowUpdate);
// An acceleration-structure buffer is at least 256 bytes.
inline std::uint64_t accelBufferBytes(std::uint64_t asked) { return asked < 256 ? 256 : asked; }

} // namespace varnel::rhi::d3d12
