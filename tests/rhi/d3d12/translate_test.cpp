// The Direct3D 12 back end's translation of our records and its decisions
// over plain answers, checked by value on any system.
#include "rhi/d3d12/translate/decisions.hpp"
#include "rhi/d3d12/translate/struct_call.hpp"
#include "rhi/d3d12/translate/translate.hpp"
#include "rhi/diagnostics.hpp"
#include "rhi/error.hpp"
#include "rhi/shader.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <utility>

namespace varnel::rhi::d3d12 {
namespace {

// Each entry reads as kind, shader register, number of 32-bit constants and visibility. The root
// signature test gets them back as registers 0, 1 and 2, seven constants, and visibility 0, 1 and
// 2 as all stages, vertex and pixel. Three different kinds with three different visibilities make
// a mixed-up entry show.
LayoutDesc threeEntryLayout() {
    LayoutDesc layout;
    layout.name = "three";
    layout.entries[0] = {LayoutEntryKind::Constants, 0, 7, 0};
    layout.entries[1] = {LayoutEntryKind::ReadBuffer, 1, 0, 1};
    layout.entries[2] = {LayoutEntryKind::StorageBuffer, 2, 0, 2};
    layout.count = 3;
    layout.inputAssembler = 1;
    return layout;
}

// Three entries give four parameters: the layout's own keep their order and indices 0 to 2, and
// the bindless table comes after them at index 3. A layout with another count therefore has its
// table at another index.
TEST(D3d12Translate, RootSignatureHasTheEntriesThenTheBindlessTableAndSixSamplers) {
    RootSignatureParts parts;
    rootSignatureDesc(threeEntryLayout(), 40, parts);
    const D3D12_ROOT_SIGNATURE_DESC& d = parts.desc;
    ASSERT_EQ(d.NumParameters, 4u);
    // The flag comes from the layout's inputAssembler = 1; the empty layout in the next test
    // leaves it unset and gets no flags.
    EXPECT_EQ(d.Flags, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);

    EXPECT_EQ(d.pParameters[0].ParameterType, D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS);
    EXPECT_EQ(d.pParameters[0].Constants.ShaderRegister, 0u);
    EXPECT_EQ(d.pParameters[0].Constants.RegisterSpace, 0u);
    EXPECT_EQ(d.pParameters[0].Constants.Num32BitValues, 7u);
    EXPECT_EQ(d.pParameters[0].ShaderVisibility, D3D12_SHADER_VISIBILITY_ALL);
    EXPECT_EQ(d.pParameters[1].ParameterType, D3D12_ROOT_PARAMETER_TYPE_SRV);
    EXPECT_EQ(d.pParameters[1].Descriptor.ShaderRegister, 1u);
    EXPECT_EQ(d.pParameters[1].ShaderVisibility, D3D12_SHADER_VISIBILITY_VERTEX);
    EXPECT_EQ(d.pParameters[2].ParameterType, D3D12_ROOT_PARAMETER_TYPE_UAV);
    EXPECT_EQ(d.pParameters[2].Descriptor.ShaderRegister, 2u);
    EXPECT_EQ(d.pParameters[2].ShaderVisibility, D3D12_SHADER_VISIBILITY_PIXEL);

    // The table's index equals the layout's entry count, here 3. ParameterType is asserted before
    // the ranges are read because the parameter is a union: reading DescriptorTable from another
    // kind of parameter would follow a meaningless pointer.
    const D3D12_ROOT_PARAMETER& table = d.pParameters[3];
    ASSERT_EQ(table.ParameterType, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE);
    EXPECT_EQ(table.ShaderVisibility, D3D12_SHADER_VISIBILITY_ALL);
    ASSERT_EQ(table.DescriptorTable.NumDescriptorRanges, 24u);
    // Ranges 0 to 19 are read views and 20 to 23 storage views, each in a register space of its
    // own, 1 to 24. Space 0 stays free for the layout's entries and the samplers, so an unbounded
    // range can't collide with their registers.
    for (UINT i = 0; i < 24; ++i) {
        const D3D12_DESCRIPTOR_RANGE& r = table.DescriptorTable.pDescriptorRanges[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.RangeType, i < 20 ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV : D3D12_DESCRIPTOR_RANGE_TYPE_UAV);
        EXPECT_EQ(r.RegisterSpace, i + 1);
        EXPECT_EQ(r.NumDescriptors, UINT_MAX);
        EXPECT_EQ(r.BaseShaderRegister, 0u);
        // All ranges start at the table's first descriptor, so they lie over one another and an
        // index means the same descriptor in whichever space a shader declares its array. Ranges
        // placed one after another could not work here, as nothing can follow a range without an
        // end.
        EXPECT_EQ(r.OffsetInDescriptorsFromTableStart, 0u);
    }

    ASSERT_EQ(d.NumStaticSamplers, 6u);
    // The samplers come in pairs of one filter, point, linear and anisotropic; within a pair the
    // even register clamps and the odd one wraps. Shaders name samplers by register, so this order
    // is a contract with them.
    const D3D12_FILTER filters[6] = {D3D12_FILTER_MIN_MAG_MIP_POINT,  D3D12_FILTER_MIN_MAG_MIP_POINT,
                                     D3D12_FILTER_MIN_MAG_MIP_LINEAR, D3D12_FILTER_MIN_MAG_MIP_LINEAR,
                                     D3D12_FILTER_ANISOTROPIC,        D3D12_FILTER_ANISOTROPIC};
    for (UINT i = 0; i < 6; ++i) {
        const D3D12_STATIC_SAMPLER_DESC& s = d.pStaticSamplers[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.ShaderRegister, i);
        EXPECT_EQ(s.RegisterSpace, 0u);
        EXPECT_EQ(s.Filter, filters[i]);
        const D3D12_TEXTURE_ADDRESS_MODE mode =
            i % 2 == 0 ? D3D12_TEXTURE_ADDRESS_MODE_CLAMP : D3D12_TEXTURE_ADDRESS_MODE_WRAP;
        EXPECT_EQ(s.AddressU, mode);
        EXPECT_EQ(s.AddressV, mode);
        EXPECT_EQ(s.AddressW, mode);
        EXPECT_EQ(s.MaxAnisotropy, i >= 4 ? 16u : 1u); // 40 clamped to 16
        EXPECT_EQ(s.ComparisonFunc, D3D12_COMPARISON_FUNC_NEVER);
        EXPECT_EQ(s.BorderColor, D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK);
        // No upper limit on the mip level; a MaxLOD of 0 would hold sampling at the most detailed
        // mip.
        EXPECT_EQ(s.MaxLOD, FLT_MAX);
    }
}

// With no entries the table moves to index 0. The anisotropy bound is checked from below here: 0
// and -3 both become 1, while 8, within the range, passes unchanged.
TEST(D3d12Translate, AnEmptyLayoutIsTheTableAloneAndAnisotropyZeroCountsAsOne) {
    LayoutDesc layout;
    layout.name = "empty";
    RootSignatureParts parts;
    rootSignatureDesc(layout, 0, parts);
    ASSERT_EQ(parts.desc.NumParameters, 1u);
    EXPECT_EQ(parts.desc.pParameters[0].ParameterType, D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE);
    EXPECT_EQ(parts.desc.Flags, D3D12_ROOT_SIGNATURE_FLAG_NONE);
    EXPECT_EQ(parts.desc.pStaticSamplers[4].MaxAnisotropy, 1u);
    EXPECT_EQ(clampAnisotropy(-3), 1u);
    EXPECT_EQ(clampAnisotropy(8), 8u);
}

// The colour formats have a gap on purpose: slots 0 and 2 are set and slot 1 is None, so a
// translation that counted set formats would find two targets, not one. The code bytes are static
// and outlast the call, should the record keep only their address. They are no real shader; the
// tests look only at their length.
GraphicsPipelineDesc twoTargetPipeline() {
    GraphicsPipelineDesc d;
    static const std::uint8_t code[4] = {1, 2, 3, 4};
    d.vs = {"vs", 0, code, 4};
    d.ps = {"ps", 1, code, 4};
    d.colourFormats[0] = Format::RGBA8;
    d.colourFormats[1] = Format::None;
    d.colourFormats[2] = Format::RGBA16F;
    d.colourFormats[3] = Format::None;
    return d;
}

// Translates one record twice. The first pass has blending off and no depth format, and the second
// turns on blending, depth and stencil. Numbers outside the enumerations are put in along the way
// to pin down what each falls back to.
TEST(D3d12Translate, PipelineTargetsDepthAndEnumerations) {
    GraphicsPipelineDesc d = twoTargetPipeline();
    d.blend[0].enable = 0;
    d.blend[0].writeMask = 0x5;
    d.depthTest = 1;
    d.depthWrite = 1;
    d.depthCompare = static_cast<CompareOp>(9);
    PipelineParts parts;
    // The null stands where a pipeline's root signature goes; the description is only filled in,
    // never handed to a device, so the test needs none.
    graphicsPipelineDesc(d, nullptr, parts);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& p = parts.desc;
    // The list of targets ends at the first 0 format.
    EXPECT_EQ(p.NumRenderTargets, 1u);
    EXPECT_EQ(p.RTVFormats[0], DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(p.RTVFormats[1], DXGI_FORMAT_UNKNOWN);
    // Blending off keeps the write mask.
    EXPECT_FALSE(p.BlendState.RenderTarget[0].BlendEnable);
    EXPECT_EQ(p.BlendState.RenderTarget[0].RenderTargetWriteMask, 0x5);
    // Without independent blending Direct3D 12 applies target 0's blend state to every target, and
    // the write masks of the others would be ignored.
    EXPECT_TRUE(p.BlendState.IndependentBlendEnable);
    EXPECT_FALSE(p.BlendState.AlphaToCoverageEnable);
    // No depth test without a depth format.
    EXPECT_FALSE(p.DepthStencilState.DepthEnable);
    // The write mask follows depthWrite alone, even while the missing format keeps the depth test
    // off.
    EXPECT_EQ(p.DepthStencilState.DepthWriteMask, D3D12_DEPTH_WRITE_MASK_ALL);
    EXPECT_EQ(p.DepthStencilState.DepthFunc, D3D12_COMPARISON_FUNC_ALWAYS); // 9 is no comparison
    EXPECT_EQ(p.DSVFormat, DXGI_FORMAT_UNKNOWN);
    // Every sample bit must be set: a mask left at 0 would be a valid description that draws
    // nothing.
    EXPECT_EQ(p.SampleMask, UINT_MAX);
    EXPECT_EQ(p.SampleDesc.Count, 1u);
    EXPECT_EQ(p.PrimitiveTopologyType, D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE);
    EXPECT_EQ(p.VS.BytecodeLength, 4u);

    // Only the format changes for depth: depthTest is still 1 from the first pass, so DepthEnable
    // turning true below is the format's doing.
    d.depthFormat = Format::D32S8;
    d.blend[0] = {1,
                  BlendFactor::SrcAlpha,
                  BlendFactor::InvSrcAlpha,
                  BlendFactor::One,
                  BlendFactor::Zero,
                  static_cast<BlendOp>(5),
                  BlendOp::RevSubtract,
                  0xF};
    // The record has one set of stencil operations, while Direct3D 12 has one for each face. Both
    // faces must get it, or back faces would behave differently whenever culling lets them
    // through.
    d.stencilTest = 1;
    d.stencilPassOp = StencilOp::Replace;
    d.stencilCompare = CompareOp::Equal;
    d.cull = CullMode::Back;
    d.frontCounterClockwise = 1;
    d.depthBias = -4;
    // A second set of parts, so that nothing checked below can be left over from the first
    // translation.
    PipelineParts second;
    graphicsPipelineDesc(d, nullptr, second);
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC& q = second.desc;
    EXPECT_TRUE(q.DepthStencilState.DepthEnable);
    EXPECT_EQ(q.DSVFormat, DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
    const D3D12_RENDER_TARGET_BLEND_DESC& b = q.BlendState.RenderTarget[0];
    EXPECT_TRUE(b.BlendEnable);
    EXPECT_EQ(b.SrcBlend, D3D12_BLEND_SRC_ALPHA);
    EXPECT_EQ(b.DestBlend, D3D12_BLEND_INV_SRC_ALPHA);
    EXPECT_EQ(b.BlendOp, D3D12_BLEND_OP_ADD); // 5 is no operation
    EXPECT_EQ(b.BlendOpAlpha, D3D12_BLEND_OP_REV_SUBTRACT);
    EXPECT_TRUE(q.DepthStencilState.StencilEnable);
    EXPECT_EQ(q.DepthStencilState.FrontFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    EXPECT_EQ(q.DepthStencilState.BackFace.StencilPassOp, D3D12_STENCIL_OP_REPLACE);
    EXPECT_EQ(q.DepthStencilState.BackFace.StencilFunc, D3D12_COMPARISON_FUNC_EQUAL);
    EXPECT_EQ(q.RasterizerState.CullMode, D3D12_CULL_MODE_BACK);
    EXPECT_TRUE(q.RasterizerState.FrontCounterClockwise);
    // The bias is signed; going through an unsigned type of another width would turn -4 into a
    // huge offset.
    EXPECT_EQ(q.RasterizerState.DepthBias, -4);

    // Other values of the enumerations fall back as the table says.
    EXPECT_EQ(blendOf(static_cast<BlendFactor>(12)), D3D12_BLEND_ZERO);
    EXPECT_EQ(blendOf(BlendFactor::Constant), D3D12_BLEND_BLEND_FACTOR);
    EXPECT_EQ(stencilOpOf(static_cast<StencilOp>(6)), D3D12_STENCIL_OP_KEEP);
    EXPECT_EQ(cullOf(static_cast<CullMode>(3)), D3D12_CULL_MODE_NONE);
    EXPECT_EQ(attributeFormatOf(static_cast<AttributeFormat>(5)), DXGI_FORMAT_UNKNOWN);
}

// The attribute's fields are semantic name, semantic index, format, buffer slot, byte offset and
// whether it steps per instance. Direct3D 12 requires a step rate of 0 for per-vertex data, so the
// rate has to change together with the slot class, as the two elements show.
TEST(D3d12Translate, InputElementsStepPerInstanceByOne) {
    const VertexAttribute attributes[2] = {{"POSITION", 0, AttributeFormat::Float3, 0, 0, 0},
                                           {"COLOR", 1, AttributeFormat::Unorm8x4, 1, 12, 1}};
    GraphicsPipelineDesc d = twoTargetPipeline();
    d.attributes = attributes;
    d.attributeCount = 2;
    PipelineParts parts;
    graphicsPipelineDesc(d, nullptr, parts);
    ASSERT_EQ(parts.desc.InputLayout.NumElements, 2u);
    const D3D12_INPUT_ELEMENT_DESC* e = parts.desc.InputLayout.pInputElementDescs;
    EXPECT_STREQ(e[0].SemanticName, "POSITION");
    EXPECT_EQ(e[0].Format, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(e[0].InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA);
    EXPECT_EQ(e[0].InstanceDataStepRate, 0u);
    EXPECT_EQ(e[1].SemanticIndex, 1u);
    EXPECT_EQ(e[1].Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(e[1].InputSlot, 1u);
    EXPECT_EQ(e[1].AlignedByteOffset, 12u);
    EXPECT_EQ(e[1].InputSlotClass, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA);
    EXPECT_EQ(e[1].InstanceDataStepRate, 1u);
}

// An indirect record is the root constants followed by the arguments of an indexed draw, which are
// five 32-bit values, 20 bytes. With 3 constants the stride is 3 * 4 + 20 = 32, with none it is
// 20. Whoever fills the argument buffer must step by the same stride.
TEST(D3d12Translate, CommandSignatureStrides) {
    for (const auto& [constants, stride] : {std::pair{3u, 32u}, std::pair{0u, 20u}}) {
        CommandSignatureParts parts;
        commandSignatureDesc(2, constants, parts);
        EXPECT_EQ(parts.desc.ByteStride, stride);
        ASSERT_EQ(parts.desc.NumArgumentDescs, 2u);
        EXPECT_EQ(parts.desc.pArgumentDescs[0].Type, D3D12_INDIRECT_ARGUMENT_TYPE_CONSTANT);
        // The constants go to the root parameter named by the first argument, 2, and not to one
        // fixed by the function.
        EXPECT_EQ(parts.desc.pArgumentDescs[0].Constant.RootParameterIndex, 2u);
        EXPECT_EQ(parts.desc.pArgumentDescs[0].Constant.Num32BitValuesToSet, constants);
        // The draw must be the last argument; Direct3D 12 refuses a command signature with
        // anything after it.
        EXPECT_EQ(parts.desc.pArgumentDescs[1].Type, D3D12_INDIRECT_ARGUMENT_TYPE_DRAW_INDEXED);
    }
}

TEST(D3d12Translate, ResourcesAndClearValues) {
    // The fields are size, memory, usage, first state and name. In GPU memory the storage usage
    // becomes the unordered access flag and the asked state is kept.
    BufferDesc storage{256, MemoryKind::Gpu, UseStorage, UseCopyDest, "b"};
    EXPECT_EQ(bufferResourceDesc(storage).Flags, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
    EXPECT_EQ(bufferStateOf(storage), D3D12_RESOURCE_STATE_COPY_DEST);
    // The same usage and first state as above, in upload memory, are both overruled: Direct3D 12
    // allows no unordered access there and requires the generic read state for the buffer's whole
    // life.
    BufferDesc upload{16, MemoryKind::Upload, UseStorage, UseCopyDest, nullptr};
    EXPECT_EQ(bufferResourceDesc(upload).Flags, D3D12_RESOURCE_FLAG_NONE);
    EXPECT_EQ(bufferStateOf(upload), D3D12_RESOURCE_STATE_GENERIC_READ);
    EXPECT_EQ(heapTypeOf(MemoryKind::Readback), D3D12_HEAP_TYPE_READBACK);
    // Readback memory likewise has one permitted state, copy destination, although the record asks
    // for 0.
    EXPECT_EQ(bufferStateOf({16, MemoryKind::Readback, 0, 0, nullptr}), D3D12_RESOURCE_STATE_COPY_DEST);

    TextureDesc depth;
    depth.format = Format::D32S8;
    depth.width = 64;
    depth.height = 32;
    // Both target usages at once: the resource gets both flags, and the clear value is then the
    // depth and stencil one, not the colour.
    depth.usage = UseDepthWrite | UseRenderTarget;
    depth.clearDepth = 1.0f;
    depth.clearStencil = 7;
    const D3D12_RESOURCE_DESC r = textureResourceDesc(depth);
    EXPECT_EQ(r.MipLevels, 1u); // 0 mips means 1
    // The resource is typeless so that a depth view and a shader read view, which need different
    // formats, can both be made on it. The clear value and the depth view must name the full depth
    // format instead, since a typeless one is not valid there.
    EXPECT_EQ(r.Format, DXGI_FORMAT_R32G8X24_TYPELESS);
    EXPECT_EQ(r.Flags, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET | D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL);
    D3D12_CLEAR_VALUE cv;
    ASSERT_TRUE(clearValueOf(depth, cv));
    EXPECT_EQ(cv.Format, DXGI_FORMAT_D32_FLOAT_S8X24_UINT);
    EXPECT_EQ(cv.DepthStencil.Depth, 1.0f);
    EXPECT_EQ(cv.DepthStencil.Stencil, 7);
    EXPECT_EQ(depthStencilViewOf(depth).Format, DXGI_FORMAT_D32_FLOAT_S8X24_UINT);

    TextureDesc colour;
    colour.format = Format::RGBA16F;
    colour.usage = UseRenderTarget;
    colour.clearColour[2] = 0.5f;
    ASSERT_TRUE(clearValueOf(colour, cv));
    EXPECT_EQ(cv.Format, DXGI_FORMAT_R16G16B16A16_FLOAT);
    EXPECT_EQ(cv.Color[2], 0.5f);
    colour.usage = UseShaderRead;
    // Direct3D 12 takes a clear value only for a render target or depth texture, so the false
    // return tells the caller to pass none; cv must not be used then.
    EXPECT_FALSE(clearValueOf(colour, cv));
}

// A mip selector of -1 means the whole chain to a read view but mip 0 to a storage view, since an
// unordered access view covers one mip only. Any other selector is a single mip: 3 gives a read
// view that starts at 3 and has 1 level.
TEST(D3d12Translate, ViewsOfMipSelectorsAndBuffers) {
    TextureDesc t;
    t.format = Format::D32;
    t.mips = 5;
    const D3D12_SHADER_RESOURCE_VIEW_DESC all = textureReadView(t, -1);
    // A depth format can't be sampled as such, so D32 is read through the matching one-channel
    // float format.
    EXPECT_EQ(all.Format, DXGI_FORMAT_R32_FLOAT);
    EXPECT_EQ(all.Texture2D.MostDetailedMip, 0u);
    EXPECT_EQ(all.Texture2D.MipLevels, 5u);
    EXPECT_EQ(all.Shader4ComponentMapping, 0x1688u);
    const D3D12_SHADER_RESOURCE_VIEW_DESC one = textureReadView(t, 3);
    EXPECT_EQ(one.Texture2D.MostDetailedMip, 3u);
    EXPECT_EQ(one.Texture2D.MipLevels, 1u);
    // A mip count of 0 stands for 1 in views as it does in the resource; the two have to agree, or
    // a view would cover no mips at all.
    t.mips = 0;
    EXPECT_EQ(textureReadView(t, -1).Texture2D.MipLevels, 1u);
    EXPECT_EQ(textureStorageView(t, -1).Texture2D.MipSlice, 0u);
    EXPECT_EQ(textureStorageView(t, 2).Texture2D.MipSlice, 2u);

    // The stride picks the kind of view. 0 gives a raw view, which must be typeless 32-bit and
    // counts its elements in 4-byte words; any other stride here gives a structured view, whose
    // format must be unknown. The element count is passed on as given, so the caller has to count
    // in the right unit.
    const D3D12_SHADER_RESOURCE_VIEW_DESC raw = bufferReadView(100, 0);
    EXPECT_EQ(raw.Format, DXGI_FORMAT_R32_TYPELESS);
    EXPECT_EQ(raw.Buffer.Flags, D3D12_BUFFER_SRV_FLAG_RAW);
    EXPECT_EQ(raw.Buffer.NumElements, 100u);
    const D3D12_SHADER_RESOURCE_VIEW_DESC structured = bufferReadView(100, 16);
    EXPECT_EQ(structured.Format, DXGI_FORMAT_UNKNOWN);
    EXPECT_EQ(structured.Buffer.StructureByteStride, 16u);
    EXPECT_EQ(structured.Buffer.Flags, D3D12_BUFFER_SRV_FLAG_NONE);
    const D3D12_UNORDERED_ACCESS_VIEW_DESC rawStorage = bufferStorageView(8, 0);
    EXPECT_EQ(rawStorage.Buffer.Flags, D3D12_BUFFER_UAV_FLAG_RAW);
    EXPECT_EQ(rawStorage.Buffer.CounterOffsetInBytes, 0u);
    EXPECT_EQ(bufferStorageView(8, 12).Buffer.StructureByteStride, 12u);
    // A null view has no resource to take a format from, so the description must name one itself.
    EXPECT_EQ(nullReadView().Format, DXGI_FORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(nullStorageView().Format, DXGI_FORMAT_R32_FLOAT);
    // An acceleration structure's view carries its GPU address and not a resource.
    EXPECT_EQ(accelView(0x1000).RaytracingAccelerationStructure.Location, 0x1000u);
}

TEST(D3d12Translate, BarriersAndFootprints) {
    // The three values are subresource, state before and state after. -1 becomes the constant for
    // all subresources, while 2 below stays subresource 2. The state bits have the same values as
    // Direct3D 12's and go through without a table.
    const D3D12_RESOURCE_BARRIER all = transitionBarrier(nullptr, {-1, 0x4, 0x80});
    EXPECT_EQ(all.Transition.Subresource, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
    EXPECT_EQ(all.Transition.StateBefore, D3D12_RESOURCE_STATE_RENDER_TARGET);
    EXPECT_EQ(all.Transition.StateAfter, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
    EXPECT_EQ(transitionBarrier(nullptr, {2, 0, 0x400}).Transition.Subresource, 2u);
    EXPECT_EQ(unorderedBarrier(nullptr).Type, D3D12_RESOURCE_BARRIER_TYPE_UAV);

    // The copy's own size of 10 x 4 wins over the texture's 64 x 64.
    CopyLayout sized{512, 256, 4, 0, 28, 10, 4, 1};
    const D3D12_TEXTURE_COPY_LOCATION given = footprintLocation(nullptr, sized, 64, 64, 0);
    EXPECT_EQ(given.PlacedFootprint.Offset, 512u);
    EXPECT_EQ(given.PlacedFootprint.Footprint.Width, 10u);
    CopyLayout whole{0, 256, 0, 0, 28, 0, 0, 1};
    // A size of 0 means the whole mip, worked out from the texture's size: mip 4 of 64 x 8 is 64
    // >> 4 = 4 wide, and 8 >> 4 = 0 high, which has to be raised to 1.
    const D3D12_TEXTURE_COPY_LOCATION mip = footprintLocation(nullptr, whole, 64, 8, 4);
    EXPECT_EQ(mip.PlacedFootprint.Footprint.Width, 4u);
    EXPECT_EQ(mip.PlacedFootprint.Footprint.Height, 1u); // at least 1
}

TEST(D3d12Decisions, BindlessAccessAndAdapterNotes) {
    std::string text;
    // Tier 2 is refused although shader model 0x66 is enough; both conditions must hold.
    EXPECT_FALSE(checkBindless(true, 2, 0x66, text));
    EXPECT_EQ(text, "the adapter lacks bindless descriptor heap access (needs shader model 6.5 and resource binding "
                    "tier 3, has shader model 0x66 and tier 2)");
    // With the first argument false the tier passed, 3, doesn't count and the text reports tier 0.
    EXPECT_FALSE(checkBindless(false, 3, 0x68, text));
    EXPECT_NE(text.find("shader model 0x68 and tier 0)"), std::string::npos);
    // This pair fixes the lowest shader model: 0x64 is refused and 0x65 accepted, at the same
    // tier.
    EXPECT_FALSE(checkBindless(true, 3, 0x64, text));
    EXPECT_TRUE(checkBindless(true, 3, 0x65, text));

    // The function asks about one model at a time and gives the highest accepted. If none is, the
    // answer is 0, which is below the 0x65 that checkBindless accepts.
    EXPECT_EQ(highestShaderModel([](std::uint32_t m) { return m <= 0x66; }), 0x66u);
    EXPECT_EQ(highestShaderModel([](std::uint32_t) { return false; }), 0u);

    // The notes gather one adapter at a time in the same string, parted by "; ". An empty string
    // means no adapter was met, and the text then says "none found".
    std::string notes;
    EXPECT_EQ(noAdapterText(notes), "no graphics adapter can run Varnel (none found)");
    addAdapterNote(notes, "First GPU", kUnsupported);
    addAdapterNote(notes, "Second GPU", kUnsupported);
    EXPECT_EQ(noAdapterText(notes),
              "no graphics adapter can run Varnel (First GPU: no Direct3D 12 device (0x887A0004); Second GPU: no "
              "Direct3D 12 device (0x887A0004))");
}

TEST(D3d12Decisions, AShaderByNameIsRefusedNamingItAndBytesPass) {
    // Turns a throw into a value to compare: the message up to " failed: ", and the error's code.
    // A message without that mark is kept whole, since substr with npos takes everything. A call
    // that returns gives "no throw" and 0.
    const auto refusal = [](const ShaderCode& code, const char* caller) -> std::pair<std::string, std::int32_t> {
        try {
            requireShaderBytes(code, caller);
        } catch (const Error& e) {
            const std::string what = e.what();
            return {what.substr(0, what.find(" failed: ")), e.hr};
        }
        return {"no throw", 0};
    };
    EXPECT_EQ(refusal(shaderByName("taa-ps"), "graphicsPipeline ps"),
              std::make_pair(std::string("graphicsPipeline ps: the Direct3D 12 back end has no shader container for "
                                         "'taa-ps'"),
                             kUnsupported));
    EXPECT_EQ(refusal(shaderByName("bc7-encode"), "computePipeline").first,
              "computePipeline: the Direct3D 12 back end has no shader container for 'bc7-encode'");
    // The name is the one refused above, now with bytes, so it is the bytes that decide. Zeros
    // pass, which shows that the contents aren't checked at this point.
    const char bytes[4] = {};
    EXPECT_EQ(refusal({"taa-ps", 1, bytes, 4}, "graphicsPipeline ps").first, "no throw");
}

TEST(D3d12Decisions, FormatSupportBitsAndFeatures) {
    // Sampling needs all three of these bits; the next check but one drops 0x1000 and is refused.
    const std::uint32_t sampled = 0x20 | 0x200 | 0x1000;
    EXPECT_TRUE(formatSupports(sampled, 0, FormatSampled));
    EXPECT_FALSE(formatSupports(0x20 | 0x200, 0, FormatSampled)); // no mips
    EXPECT_TRUE(formatSupports(0x4000, 0, FormatRenderTarget));
    // Each use asked for must be supported, and they draw on two separate words: rendering needs
    // 0x4000 in the first, storage writes 0x80 in the second. Blending adds 0x8000 to the first,
    // hence 0xC000 below. Asking for nothing is met by any format, even one with no bits.
    EXPECT_FALSE(formatSupports(0x4000, 0, FormatRenderTarget | FormatStorageWrite));
    EXPECT_TRUE(formatSupports(0x4000, 0x80, FormatRenderTarget | FormatStorageWrite));
    EXPECT_FALSE(formatSupports(0x4000, 0, FormatRenderTarget | FormatBlend));
    EXPECT_TRUE(formatSupports(0xC000, 0, FormatRenderTarget | FormatBlend));
    EXPECT_TRUE(formatSupports(0, 0, 0));

    // Every condition for ray tracing and the stencil reference is met here, so that each later
    // change can be seen to take a feature away.
    FeatureAnswers answers;
    answers.hasDevice5 = true;
    answers.options5Read = true;
    answers.raytracingTier = 11;
    answers.optionsRead = true;
    answers.stencilRefSupported = true;
    answers.timestampFrequency = 1000;
    DeviceOptions options;
    DeviceFeatures f = featuresFrom(answers, options);
    EXPECT_TRUE(f.rayTracing);
    EXPECT_TRUE(f.stencilRefFromShader);
    EXPECT_FALSE(f.carSplit);
    EXPECT_EQ(f.timestampFrequency, 1000u);
    // Tier 10 falls just short of the 11 that passed above. The stencil reference is still
    // supported by the adapter, but Off in the options overrules it; carSplit follows the options
    // alone.
    answers.raytracingTier = 10;
    options.stencilRefMode = StencilRefMode::Off;
    options.carSplitSet = options.carSplit = true;
    f = featuresFrom(answers, options);
    EXPECT_FALSE(f.rayTracing);
    EXPECT_FALSE(f.stencilRefFromShader);
    EXPECT_TRUE(f.carSplit);
    // The values still say yes, tier 11 and stencil reference supported, but the flags saying they
    // could be asked for say no. A value must not count unless its query succeeded, even in Auto
    // mode.
    answers.hasDevice5 = false;
    answers.raytracingTier = 11;
    answers.optionsRead = false;
    options.stencilRefMode = StencilRefMode::Auto;
    f = featuresFrom(answers, options);
    EXPECT_FALSE(f.rayTracing);
    EXPECT_FALSE(f.stencilRefFromShader);
}

TEST(D3d12Decisions, AdapterNamesInUtf8) {
    // One character of each UTF-8 length: a letter of 1 byte, 0xE9 of 2, 0x20AC of 3, and the
    // surrogate pair 0xD83D 0xDE00, which joins into 0x1F600 and takes 4. The 9 units passed
    // include the closing 0, which is not part of the result.
    const std::uint16_t name[] = {'G', 'P', 'U', ' ', 0xE9, 0x20AC, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(utf8Name(name, 9), "GPU \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // No closing 0 here, so the length passed is all that ends the reading. 127 characters of 2
    // bytes make 254; one more would need 256 and is left out whole, not cut in half.
    std::uint16_t longName[300];
    for (auto& u : longName) u = 0xE9;               // two bytes each
    EXPECT_EQ(utf8Name(longName, 300).size(), 254u); // whole characters within 255 bytes
}

TEST(D3d12Dred, NodesBecomeTheReportsRecords) {
    // The nodes hold pointers to these counters and to the history, as the runtime's own do, so
    // they must live until readBreadcrumbs has run.
    const UINT32 lastScene = 5, lastHud = 3, lastCopy = 1;
    const D3D12_AUTO_BREADCRUMB_OP history[12] = {
        D3D12_AUTO_BREADCRUMB_OP_RESOURCEBARRIER, D3D12_AUTO_BREADCRUMB_OP_CLEARRENDERTARGETVIEW,
        D3D12_AUTO_BREADCRUMB_OP_DRAWINSTANCED,   D3D12_AUTO_BREADCRUMB_OP_DRAWINSTANCED,
        D3D12_AUTO_BREADCRUMB_OP_DRAWINSTANCED,   D3D12_AUTO_BREADCRUMB_OP_DRAWINSTANCED,
        D3D12_AUTO_BREADCRUMB_OP_DISPATCH,        D3D12_AUTO_BREADCRUMB_OP_DISPATCH,
        D3D12_AUTO_BREADCRUMB_OP_DISPATCH,        D3D12_AUTO_BREADCRUMB_OP_DISPATCH,
        D3D12_AUTO_BREADCRUMB_OP_DISPATCH,        D3D12_AUTO_BREADCRUMB_OP_DISPATCH};
    // The nodes are built from the tail, since each needs the address of the next: scene, then
    // hud, then copy. Together they cover a narrow name, no name and a wide name only.
    D3D12_AUTO_BREADCRUMB_NODE copy{};
    copy.pCommandListDebugNameW = L"upload";
    copy.BreadcrumbCount = 1;
    copy.pLastBreadcrumbValue = &lastCopy;
    copy.pCommandHistory = history;
    D3D12_AUTO_BREADCRUMB_NODE hud{};
    // 3 of 3, and 1 of 1 for the upload list, mean all operations finished. Such lists are kept in
    // the facts but left out of the report, which names only the scene list, stopped at 5 of 12.
    hud.BreadcrumbCount = 3;
    hud.pLastBreadcrumbValue = &lastHud;
    hud.pCommandHistory = history;
    hud.pNext = &copy;
    D3D12_AUTO_BREADCRUMB_NODE scene{};
    scene.pCommandListDebugNameA = "scene";
    scene.BreadcrumbCount = 12;
    scene.pLastBreadcrumbValue = &lastScene;
    scene.pCommandHistory = history;
    scene.pNext = &hud;

    D3D12_DRED_ALLOCATION_NODE freed{};
    freed.ObjectNameA = "old vertices";
    freed.AllocationType = D3D12_DRED_ALLOCATION_TYPE_RESOURCE;
    // Left without a name on purpose; the report has to print "(unnamed)" for it.
    D3D12_DRED_ALLOCATION_NODE live{};
    live.AllocationType = D3D12_DRED_ALLOCATION_TYPE_HEAP;
    D3D12_DRED_PAGE_FAULT_OUTPUT fault{};
    fault.PageFaultVA = 0xABC000;
    fault.pHeadExistingAllocationNode = &live;
    fault.pHeadRecentFreedAllocationNode = &freed;

    // The facts are filled in three steps: the code and flags by hand, then the breadcrumbs, then
    // the page fault. The report is made from the facts alone, so it needs no device.
    LostDeviceFacts facts;
    facts.code = kDeviceRemoved;
    facts.watched = facts.extendedData = true;
    readBreadcrumbs(&scene, facts);
    readPageFault(&fault, facts);
    ASSERT_TRUE(facts.breadcrumbsRead);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(facts.nodes.size(), 3u);
    EXPECT_EQ(facts.nodes[0].name, "scene");
    EXPECT_EQ(facts.nodes[0].last, 5u);
    EXPECT_EQ(facts.nodes[0].count, 12u);
    EXPECT_EQ(facts.nodes[1].name, ""); // unnamed
    EXPECT_EQ(facts.nodes[2].name, "upload");
    EXPECT_EQ(facts.faultAddress, 0xABC000u);
    ASSERT_EQ(facts.liveAtFault.size(), 1u);
    ASSERT_EQ(facts.freedAtFault.size(), 1u);
    EXPECT_EQ(facts.freedAtFault[0].name, "old vertices");

    EXPECT_EQ(deviceLostReportText(facts),
              "the device was lost: DXGI_ERROR_DEVICE_REMOVED (0x887A0005)\n"
              "DRED breadcrumbs: command list scene stopped at operation 5 of 12 (DrawInstanced)\n"
              "DRED page fault at GPU address 0xABC000\n"
              "  live at that address: heap (unnamed)\n"
              "  freed recently at that address: resource old vertices\n");

    // Reading null must clear what the first reading left in the same facts, or an old fault
    // address would be reported for a new loss. With nothing read, the report names the option
    // --gpu-crash-report instead.
    readBreadcrumbs(nullptr, facts);
    readPageFault(nullptr, facts);
    EXPECT_FALSE(facts.breadcrumbsRead);
    EXPECT_EQ(facts.faultAddress, 0u);
    EXPECT_NE(deviceLostReportText(facts).find("--gpu-crash-report"), std::string::npos);
}

} // namespace
} // namespace varnel::rhi::d3d12

namespace varnel::rhi::d3d12 {
namespace {

// The two forms a header may declare a struct-returning method in.
struct Handle {
    std::uint64_t ptr;
};
// The struct comes back as an ordinary return value. The methods are virtual with the calling
// convention of COM methods, so that they are called the way a Direct3D interface's are.
struct ReturnsByValue {
    virtual ~ReturnsByValue() = default;
    virtual Handle STDMETHODCALLTYPE start() { return {0x1000}; }
    virtual Handle STDMETHODCALLTYPE offset(UINT a, UINT b) { return {0x1000u + a * b}; }
};
// The caller gives the place for the struct and gets its address back. The values start at 0x2000,
// not 0x1000, so a result also tells which class answered.
struct ReturnsThroughPointer {
    virtual ~ReturnsThroughPointer() = default;
    virtual Handle* STDMETHODCALLTYPE start(Handle* out) {
        out->ptr = 0x2000;
        return out;
    }
    virtual Handle* STDMETHODCALLTYPE offset(Handle* out, UINT a, UINT b) {
        out->ptr = 0x2000u + a * b;
        return out;
    }
};
// Adds nothing, but makes the object's type differ from the class in the method pointer, as with a
// newer interface that inherits its method from an older one.
struct Derived : ReturnsThroughPointer {};

// Callers write the same call for both forms and get the struct by value; for the pointer form
// structCall supplies the out argument itself. The arguments 3 and 4 add 12 to the base, 0x100C
// and 0x200C, which shows that both arrive behind that extra one.
TEST(D3d12StructCall, BothDeclaredFormsGiveTheStruct) {
    ReturnsByValue byValue;
    EXPECT_EQ(structCall(&byValue, &ReturnsByValue::start).ptr, 0x1000u);
    EXPECT_EQ(structCall(&byValue, &ReturnsByValue::offset, 3u, 4u).ptr, 0x100Cu);
    Derived throughPointer; // a method of a base, called on the derived interface
    EXPECT_EQ(structCall(&throughPointer, &ReturnsThroughPointer::start).ptr, 0x2000u);
    EXPECT_EQ(structCall(&throughPointer, &ReturnsThroughPointer::offset, 3u, 4u).ptr, 0x200Cu);
}

} // namespace
} // namespace varnel::rhi::d3d12

namespace varnel::rhi::d3d12 {
namespace {

TEST(D3d12Accel, GeometryChecksAndDescriptions) {
    // An address made up from a number: the checks must not look inside the buffers, which is why
    // their sizes are passed separately.
    Buffer* someBuffer = reinterpret_cast<Buffer*>(std::uintptr_t{16}); // only compared with null
    BlasGeometry g;
    g.vertices = someBuffer;
    g.vertexCount = 3;
    g.vertexStride = 12;
    g.vertexOffset = 8;
    struct Case {
        std::uint64_t vertexOffset, vertexBytes;
        const char* problem;
    };
    // Three vertices of 12 bytes from offset 8 end at 8 + 36 = 44, so 44 bytes are enough and 43
    // are not. Offset 6 would fit but is not a multiple of 4. The last offset is 4 below 2^64: it
    // is a multiple of 4, and adding 36 in 64 bits would wrap to 32, which looks well inside 100.
    const Case cases[] = {
        {6, 100, "createBlas: a vertex or index offset that is not a multiple of 4"},
        {8, 100, nullptr},
        {8, 44, nullptr}, // the last vertex ends at the buffer's end
        {8, 43, "createBlas: a geometry reaches past the end of its buffer"},
        {~std::uint64_t{3}, 100, "createBlas: a geometry reaches past the end of its buffer"}, // no wrap
    };
    // A null result means the geometry is fine; it is turned into an empty string because
    // EXPECT_STREQ treats null and "" as different.
    for (const Case& c : cases) {
        g.vertexOffset = c.vertexOffset;
        const char* problem = blasGeometryProblem(g, c.vertexBytes, 0);
        EXPECT_STREQ(problem == nullptr ? "" : problem, c.problem == nullptr ? "" : c.problem) << c.vertexOffset;
    }
    g.vertexOffset = 8;
    g.indices = someBuffer;
    g.indexCount = 6;
    g.indexOffset = 4;
    // Six 32-bit indices from offset 4 end at 4 + 24 = 28, so 28 bytes pass and 27 don't. Offset 2
    // would end at 26, within the buffer, and is refused for its alignment alone.
    EXPECT_EQ(blasGeometryProblem(g, 44, 28), nullptr);
    EXPECT_STREQ(blasGeometryProblem(g, 44, 27), "createBlas: a geometry reaches past the end of its buffer");
    g.indexOffset = 2;
    EXPECT_STREQ(blasGeometryProblem(g, 44, 28), "createBlas: a vertex or index offset that is not a multiple of 4");
    BlasGeometry none;
    EXPECT_STREQ(blasGeometryProblem(none, 0, 0), "createBlas: geometry without a vertex buffer");

    g.indexOffset = 4;
    g.opaque = 1;
    // The offsets are added to the buffers' addresses here: 0x10000 + 8 and 0x20000 + 4. The
    // function takes plain addresses, so the made-up buffer pointers are still not followed.
    const D3D12_RAYTRACING_GEOMETRY_DESC d = blasGeometryDesc(g, 0x10000, 0x20000);
    EXPECT_EQ(d.Flags, D3D12_RAYTRACING_GEOMETRY_FLAG_OPAQUE);
    EXPECT_EQ(d.Triangles.VertexBuffer.StartAddress, 0x10008u);
    EXPECT_EQ(d.Triangles.VertexBuffer.StrideInBytes, 12u);
    EXPECT_EQ(d.Triangles.VertexFormat, DXGI_FORMAT_R32G32B32_FLOAT);
    EXPECT_EQ(d.Triangles.IndexBuffer, 0x20004u);
    EXPECT_EQ(d.Triangles.IndexFormat, DXGI_FORMAT_R32_UINT);
    g.indices = nullptr;
    // An unknown index format is how Direct3D 12 is told that the triangles have no indices.
    EXPECT_EQ(blasGeometryDesc(g, 0x10000, 0).Triangles.IndexFormat, DXGI_FORMAT_UNKNOWN);

    // The two flags add updating and compaction on top of fast tracing, which is there either way,
    // as the top level with its flag false shows. The inputs may point at d, so d has to live as
    // long as they are used.
    const auto blas = blasInputs(&d, 1, true, true);
    EXPECT_EQ(blas.Flags, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_TRACE |
                              D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_UPDATE |
                              D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_ALLOW_COMPACTION);
    const auto tlas = tlasInputs(0x30000, 5, false);
    EXPECT_EQ(tlas.Type, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL);
    EXPECT_EQ(tlas.Flags, D3D12_RAYTRACING_ACCELERATION_STRUCTURE_BUILD_FLAG_PREFER_FAST_TRACE);
    EXPECT_EQ(tlas.InstanceDescs, 0x30000u);
    EXPECT_EQ(tlas.NumDescs, 5u);
    // Sizes below 256 are raised to 256, and larger ones stay as they are: 1000 is not rounded up
    // to a multiple.
    EXPECT_EQ(accelBufferBytes(10), 256u);
    EXPECT_EQ(accelBufferBytes(1000), 1000u);
}

} // namespace
} // namespace varnel::rhi::d3d12
