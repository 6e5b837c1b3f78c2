// Indirect draws (constants then an indexed draw per record, the records past
// the buffer reported) and the zeroing of varyings a vertex kernel leaves
// unwritten.

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace varnel::rhi::cpu::test {
namespace {

// Writes two varyings and leaves garbage in the next two, which it does not
// declare.
void twoVaryings(const KernelContext&, const VertexInput& in, VertexOutput& out) {
    out.position[0] = in.attributes[0].x;
    out.position[1] = in.attributes[0].y;
    out.position[2] = in.attributes[0].z;
    out.position[3] = in.attributes[0].w;
    out.varyings[0] = 0.25f;
    out.varyings[1] = 0.5f;
    // The pixel kernel reads four varyings, so these values would show up as blue and alpha if the
    // device passed them through.
    out.varyings[2] = 123.0f;
    out.varyings[3] = -7.0f;
}

TEST(CpuDevice, UndeclaredVaryingsReachThePixelKernelAsZero) {
    static std::once_flag once;
    // Registers the kernel once per process, even when the test is repeated.
    std::call_once(once, [] {
        KernelInfo k[1];
        // The 2 is the number of varyings the kernel declares, two fewer than it writes.
        k[0] = {"t-two-vs", Stage::Vertex, twoVaryings, nullptr, nullptr, 2, 0};
        registerKernels(k);
    });
    Fixture f;
    auto target = f.target(Format::RGBA16F, 2, 2, "v");
    GraphicsPipelineDesc p = f.pipeline("t-ps", Format::RGBA16F);
    p.vs = kernelCode("t-two-vs");
    // One oversized triangle covers the whole clip square, so every pixel is drawn; the vertices'
    // colours stay zero and "t-two-vs" ignores them.
    f.draw(target.get(), nullptr, p, {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}});
    const auto bytes = f.read(*target);
    std::uint16_t h[4];
    std::memcpy(h, bytes.data(), 8);
    EXPECT_EQ(floatFromHalf(h[0]), 0.25f);
    EXPECT_EQ(floatFromHalf(h[1]), 0.5f);
    // Compared as raw bits, so a negative zero would fail as well.
    EXPECT_EQ(h[2], 0);
    EXPECT_EQ(h[3], 0);
}

TEST(CpuDevice, IndirectRecordsSetConstantsAndDraw) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(2, reportOnly);
    Device& d = *f.device;
    auto target = f.target(Format::R32F, 4, 4, "indirect");
    // The blend below adds to what the target holds, so it has to start at zero.
    f.clear(*target, 0, 0, 0, 0);
    GraphicsPipelineDesc p = f.pipeline("t-const-ps", Format::R32F);
    // One plus One sums the draws: 0.25 + 2.0 gives 2.25, where a plain overwrite would leave only
    // the last record's red.
    p.blend[0] = {
        1, BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendOp::Add, BlendOp::Add, 0xF};
    auto pso = d.graphicsPipeline(p);
    EXPECT_EQ(refusal([&] { d.indirectSignature(f.layout, 0, 5); }),
              "indirectSignature: 5 constants are past the 4 of register 0 in layout 'test'");
    auto signature = d.indirectSignature(f.layout, 0, 4);
    const Vertex corners[3] = {{-1, -1, 0, 1}, {3, -1, 0, 1}, {-1, 3, 0, 1}};
    auto vb = f.upload(corners, sizeof corners);
    const std::uint32_t indices[3] = {0, 1, 2};
    auto ib = f.upload(indices, sizeof indices, "indices");
    // Two records of 4 constants (the colour's red first) and a draw of 3 indices,
    // then half a record.
    std::uint32_t words[9 * 2 + 4] = {};
    const float reds[2] = {0.25f, 2.0f};
    for (int r = 0; r < 2; ++r) {
        std::memcpy(&words[r * 9], &reds[r], 4);
        // A record is 9 words: 4 constants, then the indexed draw's index count, instance count
        // and three offsets, which stay 0.
        words[r * 9 + 4] = 3;
        words[r * 9 + 5] = 1;
    }
    BufferDesc ad;
    ad.size = sizeof words;
    ad.usage = UseIndirect;
    ad.initialUse = UseIndirect;
    ad.name = "arguments";
    auto args = d.createBuffer(ad, nullptr, 0);
    auto staging = f.upload(words, sizeof words, "argument upload");
    CommandList* list = d.createCommandList();
    // The buffer was created for indirect use, so it is switched to copy destination for the
    // upload and back again before the draw reads it.
    list->useBuffer(*args, UseCopyDest);
    list->copyBuffer(*args, 0, *staging, 0, sizeof words);
    list->useBuffer(*args, UseIndirect);
    Targets t;
    t.colour[0].texture = target.get();
    list->setTargets(t);
    list->setViewport(0, 0, 4, 4, 0, 1);
    list->setScissor(0, 0, 4, 4);
    list->setPipeline(*pso);
    const VertexBufferBinding binding{vb.get(), 0, sizeof corners, sizeof(Vertex)};
    list->setVertexBuffers(0, &binding, 1);
    list->setIndexBuffer(*ib, 0, sizeof indices);
    // Asks for 3 records of 36 bytes: the third would span bytes 72 to 108, but the buffer ends at
    // 88.
    list->executeIndirect(*signature, 3, *args, 0);
    d.submit(list);
    EXPECT_EQ(f.readFloats(*target)[5], 2.25f); // both records drew
    const auto messages = d.debugMessages();
    // Stops the test here on a wrong count, since the lines below index the first message.
    ASSERT_EQ(messages.size(), 1u);
    // The #9 is this call's place in the list counted from zero, so a command recorded before it
    // would change the expected text.
    EXPECT_EQ(messages[0].text, "executeIndirect #9 in scope '(none)': buffer 'arguments' holds no record 2 at byte 72 "
                                "(records of 36 bytes)");
    EXPECT_EQ(messages[0].id, 744); // the indirect arguments are invalid
}

} // namespace
} // namespace varnel::rhi::cpu::test
