// The interface's shared logic: texts, heap runs, index pools, usages and
// transitions, footprints, layouts, pipelines, scopes, retire pacing on a
// fake clock, the device-lost report, the debug sink, adapters and swap-chain
// checks.

#include "rhi/device.hpp"
#include "rhi/diagnostics.hpp"
#include "rhi/formats.hpp"
#include "rhi/heap.hpp"
#include "rhi/layout.hpp"
#include "rhi/retire.hpp"
#include "rhi/shader.hpp"
#include "rhi/usage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace varnel::rhi {
namespace {

// The text before " failed: " of a thrown Error, or "no throw".
std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        const std::string what = e.what();
        return what.substr(0, what.find(" failed: "));
    }
    return "no throw";
}

std::int32_t refusalCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.hr;
    }
    return 0;
}

TEST(RhiTexts, BackendNamesAndAllocationFailures) {
    EXPECT_STREQ(backendName(Backend::D3D12), "Direct3D 12");
    EXPECT_STREQ(backendName(Backend::Metal), "Metal");
    EXPECT_STREQ(backendName(Backend::Cpu), "CPU reference");
    EXPECT_STREQ(backendName(static_cast<Backend>(7)), "?");
    try {
        raiseOutOfMemory(kOutOfMemory, "scene vertices", 67108864, "/src/rhi/x.cpp", 9);
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "out of memory allocating scene vertices (64.0 MiB) failed: 0x8007000E (/src/rhi/x.cpp:9)");
        EXPECT_EQ(e.bytes, 67108864u);
        EXPECT_FALSE(e.deviceLost);
    }
    EXPECT_EQ(refusal([] { raiseOutOfMemory(kFail, nullptr, 1048576, nullptr, 1); }), "allocating ? (1.0 MiB)");
    EXPECT_EQ(refusal([] { raiseRhiError(kFail, "setThing: no", "f", 3); }), "setThing: no");
}

TEST(RhiHeap, RunsAreFirstFitAndMerge) {
    HeapRuns heap;
    EXPECT_EQ(heap.allocate(10), 0u);
    EXPECT_EQ(heap.allocate(20), 10u);
    EXPECT_EQ(heap.allocate(10), 30u);
    heap.free(0, 10);
    heap.free(10, 20);
    EXPECT_EQ(heap.allocate(25), 0u); // the two freed runs merged into one of 30
    EXPECT_EQ(heap.runs().front(), (std::pair<std::uint32_t, std::uint32_t>{25, 5}));
    HeapRuns whole;
    EXPECT_EQ(whole.allocate(262144), 0u);
    EXPECT_EQ(refusal([&] { whole.allocate(1); }),
              "descriptor set of 1 entries: the shader-visible descriptor heap has no room");
    EXPECT_EQ(refusal([] { HeapRuns().allocate(0); }),
              "descriptor set of 0 entries: the shader-visible descriptor heap has no room");
}

TEST(RhiHeap, PoolIndicesReuseTheLastFreedAndGrowByHeaps) {
    IndexPool pool(4096, 512);
    for (std::uint32_t i = 0; i < 4096; ++i) ASSERT_EQ(pool.allocate(), i);
    EXPECT_EQ(pool.allocate(), 4096u); // the 4,097th comes from a second heap
    EXPECT_EQ(pool.heaps(), 2u);
    pool.free(5);
    EXPECT_EQ(pool.allocate(), 5u);
    IndexPool tiny(1, 1);
    tiny.allocate();
    EXPECT_EQ(refusal([&] { tiny.allocate(); }), "more CPU descriptor heaps than the table holds");
}

TEST(RhiUsage, ResourceStates) {
    const struct {
        std::uint32_t bits;
        std::int32_t state;
    } cases[] = {
        {UseVertexBuffer | UseComputeRead, 0x41},
        {UseIndexBuffer | UseComputeRead, 0x42},
        {UseStorage | UseShaderRead, 0x8},
        {UseRenderTarget | UseCopyDest, 0x4},
        {UsePresent, 0},
        {0, 0},
        {UseShaderRead, 0xC0},
        {UseDepthWrite | UseShaderRead, 0x10},
        {UseCopySource | UseIndirect, 0xA00},
        {UseConstantBuffer, 0x1},
    };
    for (const auto& c : cases) EXPECT_EQ(resourceState(c.bits), c.state) << std::hex << c.bits;
}

TEST(RhiUsage, TransitionsPerMipAndBatches) {
    std::vector<Transition> out;
    std::vector<std::int32_t> one{kStateRenderTarget};
    planTextureUse(one, resourceState(UseShaderRead), -1, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].subresource, -1);
    EXPECT_EQ(out[0].before, 0x4);
    EXPECT_EQ(out[0].after, 0xC0);
    out.clear();
    planTextureUse(one, resourceState(UseShaderRead), -1, out);
    EXPECT_TRUE(out.empty());

    std::vector<std::int32_t> four(4, 0xC0);
    planTextureUse(four, resourceState(UseStorage), 2, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].subresource, 2);
    out.clear();
    planTextureUse(four, resourceState(UseShaderRead), -1, out);
    ASSERT_EQ(out.size(), 1u); // only mip 2 goes back
    EXPECT_EQ(out[0].subresource, 2);
    EXPECT_EQ(out[0].before, 0x8);

    BarrierBatch batch;
    int resource = 0, other = 0;
    batch.add(&resource, {-1, 0x4, 0xC0});
    EXPECT_TRUE(batch.conflicts(&resource, {-1, 0xC0, 0x8}));
    EXPECT_TRUE(batch.conflicts(&resource, {3, 0xC0, 0x8}));
    EXPECT_FALSE(batch.conflicts(&other, {-1, 0xC0, 0x8}));
    BarrierBatch mips;
    mips.add(&resource, {1, 0x4, 0xC0});
    EXPECT_FALSE(mips.conflicts(&resource, {2, 0x4, 0xC0}));
    EXPECT_TRUE(mips.conflicts(&resource, {1, 0xC0, 0x8}));
}

TEST(RhiFormats, Footprints) {
    const CopyLayout bc7 = copyLayoutOf(Format::BC7, 5, 5, 512);
    EXPECT_EQ(bc7.width, 8u);
    EXPECT_EQ(bc7.height, 8u);
    EXPECT_EQ(bc7.offset, 512u);
    EXPECT_EQ(bc7.rowPitch, 256u);
    EXPECT_EQ(bc7.rows, 2u);
    EXPECT_EQ(bc7.bytes, 288u);
    EXPECT_EQ(bc7.nativeFormat, 98u);
    EXPECT_EQ(copyLayoutOf(Format::RGBA8, 4, 4, 1).offset, 512u);
    CopyLayout chain[3];
    copyLayoutChainOf(Format::RGBA8, 100, 60, 3, 512, chain);
    const std::uint64_t offsets[3] = {512, 31232, 38912};
    const std::uint32_t pitches[3] = {512, 256, 256};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(chain[i].offset, offsets[i]) << i;
        EXPECT_EQ(chain[i].rowPitch, pitches[i]) << i;
    }
    EXPECT_EQ(chain[2].width, 25u);
    EXPECT_EQ(chain[2].rows, 15u);
    EXPECT_EQ(refusal([] { copyLayoutOf(Format::D32, 4, 4, 0); }), "copyLayout: a depth format has no copy layout");
    EXPECT_EQ(refusal([] {
                  CopyLayout l[1];
                  copyLayoutChainOf(Format::D32S8, 4, 4, 1, 0, l);
              }),
              "copyLayoutChain: a depth format has no copy layout");
    EXPECT_EQ(refusal([] {
                  CopyLayout l[1];
                  copyLayoutChainOf(Format::BC7, 5, 5, 1, 0, l);
              }),
              "copyLayoutChain: a 5 x 5 chain of a block-compressed format is not whole blocks");
    EXPECT_EQ(refusal([] {
                  CopyLayout l[4];
                  copyLayoutChainOf(Format::RGBA8, 4, 4, 4, 0, l);
              }),
              "copyLayoutChain: Direct3D 12 gives no copy layout for level 3 of a 4 x 4 texture of format 4");
    EXPECT_EQ(refusal([] { copyLayoutOf(Format::RGBA8, 0, 4, 0); }),
              "copyLayout: Direct3D 12 gives no copy layout for a 0 x 4 level of format 4");
    EXPECT_EQ(refusal([] { copyLayoutOf(Format::RGBA8, 4, 4, ~std::uint64_t{0}); }),
              "copyLayout: Direct3D 12 gives no copy layout for a 4 x 4 level of format 4");
    const FormatBlock d32s8 = formatBlock(Format::D32S8);
    EXPECT_EQ(d32s8.bytes, 8);
    EXPECT_EQ(d32s8.depth, 1);
    EXPECT_EQ(formatBlock(static_cast<Format>(99)).bytes, 0);
    EXPECT_EQ(viewFormat(Format::D32S8), 21u);
    EXPECT_EQ(depthViewFormat(Format::D32S8), 20u);
}

LayoutDesc layoutOf(std::initializer_list<LayoutEntry> entries, const char* name = "test") {
    LayoutDesc d;
    d.name = name;
    for (const auto& e : entries) d.entries[d.count++] = e;
    return d;
}

TEST(RhiLayout, LimitsAndRegisters) {
    using K = LayoutEntryKind;
    EXPECT_EQ(checkLayout(layoutOf({})).words, 1u);
    EXPECT_EQ(checkLayout(layoutOf({{K::Constants, 0, 63, 0}})).words, 64u);
    const char* invalid = "layout 'test' is not valid (limits or a register used twice)";
    EXPECT_EQ(refusal([] { checkLayout(layoutOf({{K::Constants, 0, 64, 0}})); }), invalid);
    LayoutDesc sixteen = layoutOf({});
    for (std::uint8_t i = 0; i < 16; ++i) sixteen.entries[sixteen.count++] = {K::ReadBuffer, i, 0, 0};
    EXPECT_EQ(checkLayout(sixteen).words, 33u);
    sixteen.count = 17;
    EXPECT_EQ(refusal([&] { checkLayout(sixteen); }), invalid);
    EXPECT_NO_THROW(checkLayout(layoutOf({{K::Constants, 3, 1, 0}, {K::ReadBuffer, 3, 0, 0}})));
    EXPECT_EQ(refusal([] { checkLayout(layoutOf({{K::ReadBuffer, 3, 0, 0}, {K::ReadBuffer, 3, 0, 0}})); }), invalid);
    EXPECT_EQ(refusal([] { checkLayout(layoutOf({{K::Constants, 32, 1, 0}})); }), invalid);

    LayoutCache cache;
    const LayoutInfo& a = cache.get(layoutOf({{K::Constants, 0, 4, 0}}, "first"));
    const LayoutInfo& b = cache.get(layoutOf({{K::Constants, 0, 4, 0}}, "second"));
    EXPECT_EQ(&a, &b);
    EXPECT_STREQ(b.desc.name, "first");
    EXPECT_EQ(cache.size(), 1u);

    EXPECT_EQ(refusal([] { registerParameter("setConstants", nullptr, K::Constants, 0); }),
              "setConstants: register 0 is not in layout '(none bound)'");
    EXPECT_EQ(refusal([&] { registerParameter("setConstants", &a, K::Constants, 40); }),
              "setConstants: register 40 is not in layout 'first'");
    EXPECT_EQ(refusal([&] { registerParameter("setBuffer", &a, K::ReadBuffer, 0); }),
              "setBuffer: register 0 is not in layout 'first'");
    EXPECT_EQ(refusal([&] { checkConstantsRange(a, 0, 0, 2, 3); }),
              "setConstants: 2 values at offset 3 are past the 4 of register 0 in layout 'first'");
    EXPECT_EQ(refusal([&] { checkConstantsRange(a, 0, 0, 0xFFFFFFFFu, 2); }),
              "setConstants: 4294967295 values at offset 2 are past the 4 of register 0 in layout 'first'");
    EXPECT_NO_THROW(checkConstantsRange(a, 0, 0, 4, 0));
    EXPECT_EQ(refusal([] { checkVertexBufferRange(0, 9); }), "setVertexBuffers: at most 8 vertex buffers");
    EXPECT_EQ(refusal([] { checkVertexBufferRange(7, 2); }), "setVertexBuffers: at most 8 vertex buffers");
    EXPECT_EQ(refusal([] { checkVertexBufferRange(0xFFFFFFFFu, 2); }), "setVertexBuffers: at most 8 vertex buffers");
    EXPECT_NO_THROW(checkVertexBufferRange(8, 0));
    EXPECT_EQ(indirectStride(3), 32u);
    EXPECT_EQ(indirectStride(0), 20u);
    EXPECT_EQ(indirectStride(0xFFFFFFFFu), 0xFFFFFFFFull * 4 + 20);
    EXPECT_EQ(refusal([&] { checkIndirectSignature(a, 1); }),
              "indirectSignature: the layout has no root constants at that register");
}

TEST(RhiPipeline, Checks) {
    LayoutDesc layout = layoutOf({});
    const char bytes[4] = {};
    GraphicsPipelineDesc d;
    d.layout = &layout;
    d.vs = {"v", 0, bytes, 4};
    d.ps = {"p", 1, bytes, 4};
    EXPECT_NO_THROW(checkGraphicsPipeline(d));
    GraphicsPipelineDesc none = d;
    none.layout = nullptr;
    EXPECT_EQ(refusal([&] { checkGraphicsPipeline(none); }), "graphicsPipeline: the description has no layout");
    GraphicsPipelineDesc noPs = d;
    noPs.ps.size = 0;
    EXPECT_EQ(refusal([&] { checkGraphicsPipeline(noPs); }), "graphicsPipeline ps: shader 'p' has no bytecode");
    GraphicsPipelineDesc noVs = d;
    noVs.vs = {};
    EXPECT_EQ(refusal([&] { checkGraphicsPipeline(noVs); }), "graphicsPipeline vs: shader '?' has no bytecode");
    GraphicsPipelineDesc colourDepth = d;
    colourDepth.depthFormat = Format::RGBA8;
    EXPECT_EQ(refusal([&] { checkGraphicsPipeline(colourDepth); }),
              "graphicsPipeline: the depth format is not a depth format");
    EXPECT_EQ(refusal([] {
                  checkShader({"c", 2, nullptr, 0}, "computePipeline");
              }),
              "computePipeline: shader 'c' has no bytecode");
    // A shader by name carries no bytecode: its back end resolves the name.
    GraphicsPipelineDesc named = d;
    named.vs = shaderByName("v");
    named.ps = shaderByName("p");
    EXPECT_NO_THROW(checkGraphicsPipeline(named));
    named.ps = shaderByName(nullptr);
    EXPECT_EQ(refusal([&] { checkGraphicsPipeline(named); }), "graphicsPipeline ps: a shader by name has no name");
}

TEST(RhiScopes, NestingAndCountLimits) {
    ScopeStack deep;
    for (int i = 0; i < 8; ++i) deep.begin("s");
    EXPECT_EQ(refusal([&] { deep.begin("s"); }), "beginScope: scopes nest at most kMaxScopeDepth deep");
    ScopeStack many;
    for (int i = 0; i < 36; ++i) {
        many.begin("s");
        many.end();
    }
    EXPECT_EQ(refusal([&] { many.begin("s"); }), "beginScope: at most kMaxScopesPerList scopes in one list");
    EXPECT_EQ(refusal([&] { many.end(); }), "endScope: no scope is open");
    ScopeStack both; // nesting is reported even when the count is reached too
    for (int i = 0; i < 28; ++i) {
        both.begin("s");
        both.end();
    }
    for (int i = 0; i < 8; ++i) both.begin("s");
    EXPECT_EQ(refusal([&] { both.begin("s"); }), "beginScope: scopes nest at most kMaxScopeDepth deep");
    ScopeStack names;
    EXPECT_EQ(names.innermost(), nullptr);
    names.begin("outer");
    names.begin("inner");
    EXPECT_STREQ(names.innermost(), "inner");
}

class Counted final : public Object {
public:
    Counted(ObjectKind kind, int& destroyed) : kind_(kind), destroyed_(destroyed) {}
    ~Counted() override { ++destroyed_; }
    ObjectKind kind() const override { return kind_; }

private:
    ObjectKind kind_;
    int& destroyed_;
};

TEST(RhiRetire, ASteadyRunOfPushesAndDrainsFreesEachObjectAtItsFence) {
    // A window of two fences in flight: each drain frees exactly the objects
    // of completed fences, also while the list reuses its room (pushes
    // behind drained entries, past its capacity).
    int destroyed = 0;
    RetireList list(0.0, [] { return std::uint64_t{0}; });
    for (std::uint64_t step = 1; step <= 300; ++step) {
        list.push(std::make_shared<Counted>(ObjectKind::DescriptorSet, destroyed), step);
        list.push(nullptr, step);
        list.drain(step < 2 ? 0 : step - 2);
        ASSERT_EQ(destroyed, static_cast<int>(step < 2 ? 0 : step - 2)) << step;
        ASSERT_EQ(list.stats().pending, step < 2 ? 2 * step : 4u) << step;
    }
}

TEST(RhiRetire, PacingOnAFakeClock) {
    std::uint64_t now = 1000;
    int destroyed = 0;
    RetireList list(0.5, [&] { return now; });
    for (int i = 0; i < 10; ++i) list.push(std::make_shared<Counted>(ObjectKind::Buffer, destroyed), 1);
    list.drain(1); // the first drain has no credit: all ten wait
    EXPECT_EQ(list.stats().paced, 10u);
    EXPECT_EQ(destroyed, 0);
    now += 16667000; // a picture's time gives one budget of credit
    list.drain(1);
    EXPECT_GT(list.stats().freed, 0u);
    EXPECT_EQ(list.stats().pacedPasses, 1u);

    // A picture's time passed over drains with nothing to free is credit
    // all the same for the next drain that has some.
    RetireList idle(0.5, [&] { return now; });
    destroyed = 0;
    idle.drain(0);
    now += 16667000;
    idle.drain(0);
    for (int i = 0; i < 3; ++i) idle.push(std::make_shared<Counted>(ObjectKind::Buffer, destroyed), 1);
    idle.drain(1);
    EXPECT_EQ(destroyed, 3);

    RetireList sets(0.0, [&] { return now; });
    destroyed = 0;
    for (int i = 0; i < 70; ++i) sets.push(std::make_shared<Counted>(ObjectKind::DescriptorSet, destroyed), 2);
    sets.drain(2);
    EXPECT_EQ(sets.stats().paced, 70u); // a drain of 64 or more paces every kind
    auto held = std::make_shared<Counted>(ObjectKind::Texture, destroyed);
    sets.push(std::make_shared<Counted>(ObjectKind::DescriptorSet, destroyed), 3);
    sets.push(held, 3);
    sets.push(std::make_shared<Counted>(ObjectKind::Buffer, destroyed), 4);
    sets.drain(3);
    EXPECT_EQ(destroyed, 1); // the small drain's set at once; the held texture is only released
    EXPECT_EQ(sets.stats().paced, 70u);
    EXPECT_EQ(sets.stats().pending, 1u);
    now += 100000000; // budget 0: drains free nothing paced
    sets.drain(4);
    EXPECT_EQ(sets.stats().paced, 71u);
    int polls = 0;
    sets.drainWhileWaiting([&] { return ++polls <= 5; });
    EXPECT_EQ(sets.stats().freedWhileWaiting, 5u);
    EXPECT_EQ(sets.stats().paced, 66u);
    sets.clear();
    EXPECT_EQ(destroyed, 72);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(RhiDiagnostics, DeviceLostReport) {
    LostDeviceFacts f;
    f.code = kDeviceRemoved;
    f.reason = kDeviceHung;
    f.watched = true;
    f.extendedData = true;
    EXPECT_EQ(deviceLostReportText(f),
              "the device was lost: DXGI_ERROR_DEVICE_HUNG (the GPU stopped answering: a timeout) (0x887A0006)\n"
              "the failing call returned DXGI_ERROR_DEVICE_REMOVED (0x887A0005)\n"
              "DRED breadcrumbs: off (start with --gpu-crash-report to record the command lists' last operations)\n");
    f.reason = 0;
    f.breadcrumbsRead = true;
    f.nodes.push_back({"scene", 5, 12, {0, 0, 0, 0, 0, 3}});
    f.nodes.push_back({"", 5, 12, {0, 0, 0, 0, 0, 20}});
    f.nodes.push_back({"done", 12, 12, {}});
    f.faultAddress = 0x1000;
    f.liveAtFault.push_back({34, "scene vertices"});
    f.freedAtFault.push_back({99, ""});
    EXPECT_EQ(deviceLostReportText(f),
              "the device was lost: DXGI_ERROR_DEVICE_REMOVED (0x887A0005)\n"
              "DRED breadcrumbs: command list scene stopped at operation 5 of 12 (DrawInstanced)\n"
              "DRED breadcrumbs: command list (unnamed) stopped at operation 5 of 12\n"
              "DRED page fault at GPU address 0x1000\n"
              "  live at that address: resource scene vertices\n"
              "  freed recently at that address: object (unnamed)\n");
    LostDeviceFacts twelve;
    twelve.code = kDeviceReset;
    twelve.watched = twelve.extendedData = twelve.breadcrumbsRead = true;
    for (int i = 0; i < 12; ++i) twelve.nodes.push_back({"l", 1, 2, {}});
    const std::string text = deviceLostReportText(twelve);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9); // the first line and 8 breadcrumb lines
    LostDeviceFacts plain;
    plain.code = 0x12345;
    plain.watched = true;
    EXPECT_EQ(deviceLostReportText(plain),
              "the device was lost: an unknown reason (0x00012345)\nDRED: not available on this system\n");
    EXPECT_TRUE(isDeviceLostCode(kDeviceReset));
    EXPECT_FALSE(isDeviceLostCode(kOutOfMemory));
}

TEST(RhiDiagnostics, DebugSinkModes) {
    DebugSink throwing(false);
    throwing.add({false, 1, "warning 1: w"});
    throwing.add({true, 2, "error 2: first"});
    throwing.add({true, 3, "error 3: second"});
    try {
        throwing.throwOnErrors();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.hr, kAbort);
        EXPECT_EQ(std::string(e.what()).substr(0, std::string(e.what()).find(" failed: ")),
                  "the debug layer: 2 error(s), the first is error 2: first");
    }
    const auto left = throwing.take();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_FALSE(left[0].isError);
    DebugSink reporting(true);
    reporting.add({true, 2, "error"});
    EXPECT_NO_THROW(reporting.throwOnErrors());
    EXPECT_EQ(reporting.take().size(), 1u);
    EXPECT_TRUE(reporting.take().empty());
}

TEST(RhiDiagnostics, ClockConversionAndScopes) {
    EXPECT_EQ(ticksToNanoseconds(3, 1000), 3000000u);
    EXPECT_EQ(ticksToNanoseconds(~std::uint64_t{0}, 1000000000), ~std::uint64_t{0});
    ScopeTime t;
    EXPECT_FALSE(scopeTime("s", 1, 0, 10, 0, t));
    ASSERT_TRUE(scopeTime("s", 4, 10, 5, 1000, t));
    EXPECT_EQ(t.durationNanoseconds, 0u);
    EXPECT_EQ(t.fenceValue, 4u);
    EXPECT_EQ(t.cpuEndNanoseconds, 0u); // no calibration
    // The end on the CPU's clock: the calibration's CPU time plus the end's
    // distance from its GPU time; 0 where that would fall before 0.
    const struct {
        std::uint64_t gpu, cpu, end, cpuEnd;
    } cases[] = {
        {1000, 500000, 2000, 501000}, {3000, 500000, 2000, 499000}, {3000, 500, 2000, 0}, {3000, 1000, 2000, 0}};
    for (const auto& c : cases) {
        const ClockCalibration calibration{c.gpu * 1000, c.cpu * 1000};
        ASSERT_TRUE(scopeTime("s", 1, 0, c.end, 1000000, t, &calibration));
        EXPECT_EQ(t.endNanoseconds, c.end * 1000);
        EXPECT_EQ(t.cpuEndNanoseconds, c.cpuEnd * 1000) << c.gpu << " " << c.cpu;
    }
}

TEST(RhiDiagnostics, AdapterMatching) {
    const std::vector<std::string> names{"Intel UHD", "NVIDIA GeForce RTX 3060", "AMD Radeon"};
    EXPECT_EQ(chooseAdapter("1", names), 1u);
    EXPECT_EQ(chooseAdapter("nvidia", names), 1u);
    EXPECT_EQ(chooseAdapter("RADEON", names), 2u);
    for (const char* option : {"7", "xyz", "4294967297", "18446744073709551617"})
        EXPECT_EQ(refusal([&] { chooseAdapter(option, names); }),
                  std::string("adapter '") + option + "': no hardware adapter matches");
    // A number past 32 bits never wraps onto an adapter.
    EXPECT_EQ(refusal([&] { chooseAdapter("4294967296", names); }),
              "adapter '4294967296': no hardware adapter matches");
}

TEST(RhiSwapchain, Refusals) {
    SwapchainDesc d;
    d.bufferCount = 5;
    EXPECT_EQ(refusal([&] { checkSwapchainCounts(d); }), "Swapchain::create: bufferCount is 2 to 4");
    d.bufferCount = 2;
    d.maxLatency = 3;
    EXPECT_EQ(refusal([&] { checkSwapchainCounts(d); }), "Swapchain::create: maxLatency is 1 to bufferCount");
    d.maxLatency = 0;
    EXPECT_EQ(refusal([&] { checkSwapchainCounts(d); }), "Swapchain::create: maxLatency is 1 to bufferCount");
    d.maxLatency = 2;
    EXPECT_NO_THROW(checkSwapchainCounts(d));
    EXPECT_EQ(refusal([] { checkPresent(PresentMode::Tearing, false, true); }),
              "Swapchain::present: Tearing needs tearingAvailable()");
    EXPECT_EQ(refusal([] { checkPresent(PresentMode::VSync, false, false); }),
              "Swapchain::present: the back buffer is not in the present state (use(UsePresent) is its last use)");
    EXPECT_EQ(refusal([] { checkResize(0, 5); }), "Swapchain::resize: the size is 0");
    EXPECT_EQ(refusalCode([] { checkResize(0, 5); }), kFail);
}

} // namespace
} // namespace varnel::rhi
