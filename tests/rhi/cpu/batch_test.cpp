// Draws batched in one list: the same bits as each drawn by a list of its
// own, at any thread count, each with the state it was recorded with; a
// batched draw's faults name its own command. Indices met again in a draw
// take their own vertex's output.

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

constexpr std::uint32_t kWidth = 200, kHeight = 136; // tiles cut at both edges
constexpr int kDraws = 40;
// Two draws read a view never written, each reporting its own fault.
constexpr int kFaultingDraws[] = {17, 19};
bool faulting(int d) { return d == kFaultingDraws[0] || d == kFaultingDraws[1]; }
constexpr std::uint32_t kUnwrittenIndex = 123456;
constexpr int kCrowdDraws = 64;
constexpr int kLayerDraws = 48;
// A draw's colour over what lies under it by its alpha, every channel written.
constexpr TargetBlend kAlphaOver = {1,
                                    BlendFactor::SrcAlpha,
                                    BlendFactor::InvSrcAlpha,
                                    BlendFactor::One,
                                    BlendFactor::InvSrcAlpha,
                                    BlendOp::Add,
                                    BlendOp::Add,
                                    0xF};

// What is drawn past the scene's own draws round the corner where four tiles
// meet: nothing, a crowd of small triangles or layers of large ones.
enum class Crowd { none, small, layers };

struct BatchScene {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> firsts, counts;
    std::vector<std::array<float, 4>> colours;
};

// Overlapping triangles over and past the target, of every size from a
// pixel to the whole target, about 750 of them; draws of two pipelines in turn, blended over
// what is there (the order of draws shows in every overlap). With a small
// crowd, 64 more draws of 64 triangles of a few pixels each round the corner
// where four tiles meet; with layers, 48 more draws of a quad some 60 pixels
// wide over that corner: tiles the raster cuts into cells (by their
// triangles or by their pixels), into more of them the more threads it has.
BatchScene batchScene(Crowd crowd) {
    BatchScene s;
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int d = 0; d < kDraws; ++d) {
        s.firsts.push_back(static_cast<std::uint32_t>(s.vertices.size()));
        // Some draws of many triangles: the batch holds more than the raster
        // bins on the calling thread alone (512), so the workers bin its rows.
        const int triangles = d % 4 == 1 ? 64 : 1 + d % 7;
        const float size = d % 9 == 0 ? 2.4f : (d % 3 == 0 ? 0.03f : 0.6f);
        for (int t = 0; t < triangles; ++t) {
            const float cx = next() * 2.4f - 1.2f, cy = next() * 2.4f - 1.2f;
            for (int k = 0; k < 3; ++k)
                s.vertices.push_back({cx + (next() - 0.5f) * size, cy + (next() - 0.5f) * size, next(), 1.0f, next(),
                                      next(), next(), next()});
        }
        s.counts.push_back(static_cast<std::uint32_t>(triangles * 3));
        s.colours.push_back({next(), next(), next(), next()});
    }
    // The corner of the tiles at pixels (64, 64) is x -0.36, y 0.06.
    for (int d = 0; crowd == Crowd::small && d < kCrowdDraws; ++d) {
        s.firsts.push_back(static_cast<std::uint32_t>(s.vertices.size()));
        for (int t = 0; t < 64; ++t) {
            const float cx = -0.36f + (next() - 0.5f) * 0.4f, cy = 0.06f + (next() - 0.5f) * 0.4f;
            for (int k = 0; k < 3; ++k)
                s.vertices.push_back({cx + (next() - 0.5f) * 0.06f, cy + (next() - 0.5f) * 0.06f, next(), 1.0f, next(),
                                      next(), next(), next()});
        }
        s.counts.push_back(64 * 3);
        s.colours.push_back({next(), next(), next(), next()});
    }
    for (int d = 0; crowd == Crowd::layers && d < kLayerDraws; ++d) {
        s.firsts.push_back(static_cast<std::uint32_t>(s.vertices.size()));
        const float cx = -0.36f + (next() - 0.5f) * 0.1f, cy = 0.06f + (next() - 0.5f) * 0.1f;
        const float half = 0.25f + next() * 0.1f;
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
            s.vertices.push_back({cx + c[0] * half, cy + c[1] * half, next(), 1.0f, next(), next(), next(), next()});
        s.counts.push_back(6);
        s.colours.push_back({next(), next(), next(), next()});
    }
    return s;
}

struct Drawn {
    std::vector<std::uint8_t> pixels;
    std::vector<std::string> messages;
};

// The scene's draws into an RGBA16F target cleared first, all in one list
// (batched) or each in a list of its own.
Drawn drawBatchScene(unsigned threads, bool oneList, Crowd crowd = Crowd::none, std::uint32_t width = kWidth,
                     std::uint32_t height = kHeight) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(threads, reportOnly);
    const BatchScene s = batchScene(crowd);
    auto target = f.target(Format::RGBA16F, width, height);
    f.clear(*target, 0.1f, 0.2f, 0.3f, 1.0f);
    GraphicsPipelineDesc over = f.pipeline("t-const-ps", Format::RGBA16F);
    over.blend[0] = kAlphaOver;
    GraphicsPipelineDesc under = f.pipeline("t-ps", Format::RGBA16F);
    under.blend[0] = {1,
                      BlendFactor::InvDstAlpha,
                      BlendFactor::One,
                      BlendFactor::One,
                      BlendFactor::One,
                      BlendOp::RevSubtract,
                      BlendOp::Add,
                      0xB};
    const GraphicsPipelineDesc read = f.pipeline("t-read-ps", Format::RGBA16F);
    auto overPso = f.device->graphicsPipeline(over);
    auto underPso = f.device->graphicsPipeline(under);
    auto readPso = f.device->graphicsPipeline(read);
    auto vb = f.upload(s.vertices.data(), s.vertices.size() * sizeof(Vertex));
    const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(s.vertices.size() * sizeof(Vertex)),
                                      sizeof(Vertex)};
    CommandList* list = nullptr;
    const auto open = [&] {
        list = f.device->createCommandList();
        Targets t;
        t.colour[0].texture = target.get();
        list->setTargets(t);
        list->setViewport(0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1);
        list->setScissor(0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
        list->setVertexBuffers(0, &binding, 1);
    };
    const auto submit = [&] { f.device->waitIdle(f.device->submit(list)); };
    open();
    for (int d = 0; d < static_cast<int>(s.counts.size()); ++d) {
        if (oneList && d > 0) {
            submit();
            open();
        }
        Pipeline& pso = faulting(d) ? *readPso : (d % 2 == 0 ? *overPso : *underPso);
        list->setPipeline(pso);
        std::uint32_t words[4];
        std::memcpy(words, s.colours[static_cast<std::size_t>(d)].data(), 16);
        if (faulting(d)) words[0] = kUnwrittenIndex;
        list->setConstants(0, words, 4, 0);
        list->draw(s.counts[static_cast<std::size_t>(d)], s.firsts[static_cast<std::size_t>(d)], 1, 0);
    }
    submit();
    Drawn out;
    out.pixels = f.read(*target);
    for (const DebugMessage& m : f.device->debugMessages()) out.messages.push_back(m.text);
    return out;
}

TEST(CpuBatch, DrawsOfOneListGiveTheBitsOfOneListEachAtEveryThreadCount) {
    const Drawn apart = drawBatchScene(1, true);
    // The list's commands before a draw: four of state, then three a draw.
    std::vector<std::string> faults;
    for (const int d : kFaultingDraws)
        faults.push_back("draw #" + std::to_string(4 + d * 3 + 2) + " in scope '(none)': heap index " +
                         std::to_string(kUnwrittenIndex) + " is read or written but was never written");
    for (unsigned threads : {1u, 2u, 4u, 8u, 16u}) {
        const Drawn batched = drawBatchScene(threads, false);
        EXPECT_EQ(batched.pixels, apart.pixels) << threads << " threads";
        EXPECT_EQ(batched.messages, faults) << threads << " threads";
    }
    // The draws do overlap: the picture is not the clear's.
    const Drawn none = [] {
        Fixture f;
        auto target = f.target(Format::RGBA16F, kWidth, kHeight);
        f.clear(*target, 0.1f, 0.2f, 0.3f, 1.0f);
        return Drawn{f.read(*target), {}};
    }();
    EXPECT_NE(apart.pixels, none.pixels);
}

// Each draw in a list of its own: batches of one draw, whose tiles go by
// regions of rows, a region a worker, taken by the others once their own is
// done (with 16 threads most regions are empty). The same bits at every
// thread count.
TEST(CpuBatch, DrawsEachInAListOfItsOwnGiveTheSameBitsAtEveryThreadCount) {
    const Drawn one = drawBatchScene(1, true);
    for (unsigned threads : {2u, 3u, 8u, 16u}) {
        const Drawn apart = drawBatchScene(threads, true);
        EXPECT_EQ(apart.pixels, one.pixels) << threads << " threads";
        EXPECT_EQ(apart.messages, one.messages) << threads << " threads";
    }
}

// Targets of one row or column of tiles, or less: every tile lies in the
// last worker's region or in the first few, the others' regions are empty
// and their workers take what is left of the full ones. The same bits at
// every thread count as the draws each in a list of its own.
TEST(CpuBatch, ThinTargetsGiveTheBitsOfOneListEachAtEveryThreadCount) {
    const struct {
        std::uint32_t width, height;
    } sizes[] = {{1, 1}, {97, 1}, {1, 75}, {45, 33}, {200, 17}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        const Drawn apart = drawBatchScene(1, true, Crowd::none, size.width, size.height);
        for (unsigned threads : {2u, 7u, 16u}) {
            const Drawn batched = drawBatchScene(threads, false, Crowd::none, size.width, size.height);
            EXPECT_EQ(batched.pixels, apart.pixels) << threads << " threads";
        }
    }
}

// Thousands of small triangles in four tiles, or four tiles under dozens of
// layers: the raster cuts those tiles into cells for its workers, more cells
// with more threads; every cell draws its pixels as the whole tile would.
TEST(CpuBatch, CrowdedTilesCutIntoCellsGiveTheBitsOfOneListEachAtEveryThreadCount) {
    const Drawn plain = drawBatchScene(1, true);
    for (const Crowd crowd : {Crowd::small, Crowd::layers}) {
        SCOPED_TRACE(crowd == Crowd::small ? "small triangles" : "layers of large ones");
        const Drawn apart = drawBatchScene(1, true, crowd);
        for (unsigned threads : {1u, 3u, 8u, 16u}) {
            const Drawn batched = drawBatchScene(threads, false, crowd);
            EXPECT_EQ(batched.pixels, apart.pixels) << threads << " threads";
        }
        EXPECT_NE(apart.pixels, plain.pixels) << "the crowd is drawn";
    }
}

// The draws' colour read once a draw by the vertex kernel's prepare
// ("t-prep-vs") or at every pixel ("t-const-ps"): one picture, each batched
// draw with its own constants, at every thread count.
// The batch scene's draws, each its own colour in b0, blended over one
// another with kernels `vs` (null: "t-vs") and `ps`; draw `manyInstances`
// (none where -1) is drawn 2,200 times over, more vertices than a batch
// takes, so it is drawn at once in bands.
std::vector<std::uint8_t> drawColoured(unsigned threads, const char* vs, const char* ps, int manyInstances = -1) {
    const BatchScene s = batchScene(Crowd::none);
    Fixture f(threads);
    auto target = f.target(Format::RGBA16F, kWidth, kHeight);
    f.clear(*target, 0.1f, 0.2f, 0.3f, 1.0f);
    GraphicsPipelineDesc desc = f.pipeline(ps, Format::RGBA16F);
    if (vs != nullptr) desc.vs = kernelCode(vs);
    desc.blend[0] = kAlphaOver;
    auto pso = f.device->graphicsPipeline(desc);
    auto vb = f.upload(s.vertices.data(), s.vertices.size() * sizeof(Vertex));
    const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(s.vertices.size() * sizeof(Vertex)),
                                      sizeof(Vertex)};
    CommandList* list = f.device->createCommandList();
    Targets t;
    t.colour[0].texture = target.get();
    list->setTargets(t);
    list->setViewport(0, 0, kWidth, kHeight, 0, 1);
    list->setScissor(0, 0, kWidth, kHeight);
    list->setVertexBuffers(0, &binding, 1);
    list->setPipeline(*pso);
    for (int d = 0; d < kDraws; ++d) {
        std::uint32_t words[4];
        std::memcpy(words, s.colours[static_cast<std::size_t>(d)].data(), 16);
        list->setConstants(0, words, 4, 0);
        list->draw(s.counts[static_cast<std::size_t>(d)], s.firsts[static_cast<std::size_t>(d)],
                   d == manyInstances ? 2200u : 1u, 0);
    }
    f.device->waitIdle(f.device->submit(list));
    EXPECT_TRUE(f.device->debugMessages().empty());
    return f.read(*target);
}

TEST(CpuBatch, APreparedVertexStateIsEachDrawsOwn) {
    const std::vector<std::uint8_t> perPixel = drawColoured(1, nullptr, "t-const-ps");
    for (unsigned threads : {1u, 2u, 8u, 16u})
        EXPECT_EQ(drawColoured(threads, "t-prep-vs", "t-ps"), perPixel) << threads << " threads";
}

// A pixel kernel's prepared state is made for each draw on each worker
// that draws it: draws of one pipeline, each its own constants, meet in
// the same tiles in turn, batched and drawn at once.
TEST(CpuBatch, APreparedPixelStateIsEachDrawsOwn) {
    for (const int many : {-1, 3}) {
        const std::vector<std::uint8_t> perBatch = drawColoured(1, nullptr, "t-const-ps", many);
        for (unsigned threads : {1u, 2u, 8u, 16u})
            EXPECT_EQ(drawColoured(threads, nullptr, "t-prep-ps", many), perBatch)
                << threads << " threads, draw drawn many times " << many;
    }
}

// One draw of 120 instances of a quad, each its own colour blended over the
// ones before: a batch of 720 vertices, set up in pieces across the
// instances by whichever workers are free. The bits of the instances drawn
// one at a time in lists of their own, at every thread count.
TEST(CpuBatch, AnInstancedDrawSetUpInPiecesGivesTheBitsOfItsInstancesOneAtATime) {
    constexpr std::uint32_t kInstances = 120, kSize = 80;
    const float corners[6][2] = {{-0.9f, -0.8f}, {0.8f, -0.9f}, {0.9f, 0.8f},
                                 {-0.9f, -0.8f}, {0.9f, 0.8f},  {-0.8f, 0.9f}};
    std::vector<float> positions;
    for (const auto& c : corners) positions.insert(positions.end(), {c[0], c[1], 0.5f, 1.0f});
    std::vector<float> colours;
    for (std::uint32_t k = 0; k < kInstances; ++k)
        colours.insert(colours.end(), {static_cast<float>(k % 7) / 7.0f, static_cast<float>(k % 5) / 5.0f,
                                       static_cast<float>(k % 3) / 3.0f, 0.25f + static_cast<float>(k % 4) / 8.0f});
    const auto drawn = [&](unsigned threads, bool oneAtATime) {
        Fixture f(threads);
        auto target = f.target(Format::RGBA16F, kSize, kSize);
        f.clear(*target, 0.1f, 0.2f, 0.3f, 1.0f);
        auto vb = f.upload(positions.data(), positions.size() * 4);
        auto ib = f.upload(colours.data(), colours.size() * 4, "instances");
        const VertexAttribute attributes[2] = {{"POSITION", 0, AttributeFormat::Float4, 0, 0, 0},
                                               {"COLOR", 0, AttributeFormat::Float4, 1, 0, 1}};
        GraphicsPipelineDesc desc = f.pipeline("t-ps", Format::RGBA16F);
        desc.attributes = attributes;
        desc.blend[0] = kAlphaOver;
        auto pso = f.device->graphicsPipeline(desc);
        const VertexBufferBinding bindings[2] = {{vb.get(), 0, static_cast<std::uint32_t>(positions.size() * 4), 16},
                                                 {ib.get(), 0, static_cast<std::uint32_t>(colours.size() * 4), 16}};
        for (std::uint32_t first = 0; first < kInstances; first += oneAtATime ? 1 : kInstances) {
            CommandList* list = f.device->createCommandList();
            Targets t;
            t.colour[0].texture = target.get();
            list->setTargets(t);
            list->setViewport(0, 0, kSize, kSize, 0, 1);
            list->setScissor(0, 0, kSize, kSize);
            list->setPipeline(*pso);
            list->setVertexBuffers(0, bindings, 2);
            list->draw(6, 0, oneAtATime ? 1 : kInstances, first);
            f.device->waitIdle(f.device->submit(list));
        }
        EXPECT_TRUE(f.device->debugMessages().empty());
        return f.read(*target);
    };
    const std::vector<std::uint8_t> apart = drawn(1, true);
    for (unsigned threads : {1u, 2u, 8u, 16u}) EXPECT_EQ(drawn(threads, false), apart) << threads << " threads";
    // The last instances show: the picture is not the first one's alone.
    Fixture f;
    auto clear = f.target(Format::RGBA16F, kSize, kSize);
    f.clear(*clear, 0.1f, 0.2f, 0.3f, 1.0f);
    EXPECT_NE(apart, f.read(*clear));
}

// Indices met again in a draw: each instance's vertices are its own, and a
// vertex is told from another of the same remembered slot (0 and 64).
TEST(CpuBatch, IndexedInstancesMeetingAnIndexAgainTakeTheirOwnVertex) {
    Fixture f;
    auto target = f.target(Format::R32F, 16, 16);
    f.clear(*target, 0, 0, 0, 0);
    // Vertex 64 is the quad's fourth corner; 3 is off the target.
    std::vector<float> positions(65 * 4, 0.0f);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 3; ++k) {
        positions[static_cast<std::size_t>(k) * 4] = corners[k][0];
        positions[static_cast<std::size_t>(k) * 4 + 1] = corners[k][1];
    }
    positions[3 * 4] = 5.0f;
    positions[3 * 4 + 1] = 5.0f;
    positions[64 * 4] = corners[3][0];
    positions[64 * 4 + 1] = corners[3][1];
    for (std::size_t v = 0; v < 65; ++v) {
        positions[v * 4 + 2] = 0.5f;
        positions[v * 4 + 3] = 1.0f;
    }
    const float colours[3][4] = {{1, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}};
    const std::uint32_t indices[6] = {0, 1, 2, 0, 2, 64};
    auto vb = f.upload(positions.data(), positions.size() * 4);
    auto ib = f.upload(colours, sizeof colours, "instances");
    auto indexBuffer = f.upload(indices, sizeof indices, "indices");
    const VertexAttribute attributes[2] = {{"POSITION", 0, AttributeFormat::Float4, 0, 0, 0},
                                           {"COLOR", 0, AttributeFormat::Float4, 1, 0, 1}};
    GraphicsPipelineDesc desc = f.pipeline("t-ps", Format::R32F);
    desc.attributes = attributes;
    desc.blend[0] = {
        1, BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendOp::Add, BlendOp::Add, 0xF};
    auto pso = f.device->graphicsPipeline(desc);
    CommandList* list = f.device->createCommandList();
    Targets t;
    t.colour[0].texture = target.get();
    list->setTargets(t);
    list->setViewport(0, 0, 16, 16, 0, 1);
    list->setScissor(0, 0, 16, 16);
    list->setPipeline(*pso);
    const VertexBufferBinding bindings[2] = {{vb.get(), 0, static_cast<std::uint32_t>(positions.size() * 4), 16},
                                             {ib.get(), 0, sizeof colours, 16}};
    list->setVertexBuffers(0, bindings, 2);
    list->setIndexBuffer(*indexBuffer, 0, sizeof indices);
    list->drawIndexed(6, 0, 0, 3, 0);
    f.device->waitIdle(f.device->submit(list));
    const auto red = f.readFloats(*target);
    for (std::size_t k = 0; k < red.size(); ++k) ASSERT_EQ(red[k], 7.0f) << "pixel " << k;
    EXPECT_TRUE(f.device->debugMessages().empty());
}

// A batched draw keeps the root buffers its own list set and no others: a
// draw of a later list, which set none, waits where an earlier list's draw
// with root buffer t3 waited, and reads t3 as not set.
TEST(CpuBatch, ADrawReadsOnlyTheRootBuffersItsListSet) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(2, reportOnly);
    f.layout.count = 2;
    f.layout.entries[1] = {LayoutEntryKind::ReadBuffer, 3, 0, 0};
    auto target = f.target(Format::R32F, 8, 8);
    const GraphicsPipelineDesc desc = f.pipeline("t-root-ps", Format::R32F);
    const std::uint32_t word = 7;
    auto root = f.upload(&word, 4, "root");
    const std::vector<Vertex> screen = {
        {-1, -1, 0.5f, 1, 0, 0, 0, 0}, {3, -1, 0.5f, 1, 0, 0, 0, 0}, {-1, 3, 0.5f, 1, 0, 0, 0, 0}};
    f.draw(target.get(), nullptr, desc, screen, [&](CommandList& l) { l.setBuffer(3, root.get(), 0, 0); });
    EXPECT_EQ(f.readFloats(*target)[0], 7.0f);
    EXPECT_TRUE(f.device->debugMessages().empty());
    f.draw(target.get(), nullptr, desc, screen);
    EXPECT_EQ(f.readFloats(*target)[0], 0.0f);
    const std::vector<DebugMessage> messages = f.device->debugMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find("reads root buffer t3, which is not set"), std::string::npos) << messages[0].text;
}

// A draw refused as it is recorded, between batched draws of other
// pipelines: its own fault alone, the draws before and after it drawn each
// with its own targets and tests. Here a depth-tested draw, then one refused
// (an indexed draw without an index buffer, of the depth-tested pipeline),
// then a draw without the depth test behind the first over the left half.
TEST(CpuBatch, ADrawRefusedInTheMiddleOfABatchLeavesTheDrawsAroundItTheirOwn) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(2, reportOnly);
    constexpr std::uint32_t w = 8, h = 4;
    auto colour = f.target(Format::RGBA8, w, h);
    auto depth = f.target(Format::D32, w, h, "depth");
    GraphicsPipelineDesc tested = f.pipeline("t-ps", Format::RGBA8, Format::D32);
    tested.depthTest = 1;
    tested.depthWrite = 1;
    tested.depthCompare = CompareOp::Less;
    auto testedPso = f.device->graphicsPipeline(tested);
    auto plainPso = f.device->graphicsPipeline(f.pipeline("t-ps", Format::RGBA8));
    const std::vector<Vertex> v = {// the whole target, red and near
                                   {-1, -1, 0.2f, 1, 1, 0, 0, 1},
                                   {3, -1, 0.2f, 1, 1, 0, 0, 1},
                                   {-1, 3, 0.2f, 1, 1, 0, 0, 1},
                                   // the left half, green and far
                                   {-1, -1, 0.9f, 1, 0, 1, 0, 1},
                                   {0, -1, 0.9f, 1, 0, 1, 0, 1},
                                   {0, 1, 0.9f, 1, 0, 1, 0, 1},
                                   {-1, -1, 0.9f, 1, 0, 1, 0, 1},
                                   {0, 1, 0.9f, 1, 0, 1, 0, 1},
                                   {-1, 1, 0.9f, 1, 0, 1, 0, 1}};
    auto vb = f.upload(v.data(), v.size() * sizeof(Vertex));
    const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(v.size() * sizeof(Vertex)),
                                      sizeof(Vertex)};
    CommandList* list = f.device->createCommandList();
    const float black[4] = {0, 0, 0, 1};
    list->clearColour(*colour, black);
    list->clearDepth(*depth, 1.0f, 0);
    Targets t;
    t.colour[0].texture = colour.get();
    t.depth.texture = depth.get();
    list->setTargets(t);
    list->setViewport(0, 0, w, h, 0, 1);
    list->setScissor(0, 0, w, h);
    list->setVertexBuffers(0, &binding, 1);
    list->setPipeline(*testedPso);
    list->draw(3, 0, 1, 0);
    list->drawIndexed(3, 0, 0, 1, 0);
    list->setPipeline(*plainPso);
    list->draw(6, 3, 1, 0);
    f.device->waitIdle(f.device->submit(list));
    const std::vector<DebugMessage> messages = f.device->debugMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "drawIndexed #8 in scope '(none)': no index buffer is set");
    const std::vector<std::uint8_t> pixels = f.read(*colour);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const std::uint8_t* p = pixels.data() + (std::size_t{y} * w + x) * 4;
            const bool left = x < w / 2;
            EXPECT_EQ(p[0], left ? 0 : 255) << x << "," << y;
            EXPECT_EQ(p[1], left ? 255 : 0) << x << "," << y;
        }
}

// More draws than a batch holds, each into its own pixel by its scissor and
// in its own colour: the draw that finds the batch full, and those after
// it, are drawn with their own scissors once the batch before them is.
TEST(CpuBatch, DrawsPastAFullBatchKeepTheirOwnScissors) {
    constexpr std::uint32_t w = 80, h = 56;
    constexpr std::uint32_t kDrawsPastABatch = 4200; // a batch holds 4096
    for (unsigned threads : {1u, 4u}) {
        Fixture f(threads);
        auto target = f.target(Format::RGBA8, w, h);
        f.clear(*target, 0, 0, 0, 0);
        auto pso = f.device->graphicsPipeline(f.pipeline("t-const-ps", Format::RGBA8));
        const std::vector<Vertex> screen = {
            {-1, -1, 0.5f, 1, 0, 0, 0, 0}, {3, -1, 0.5f, 1, 0, 0, 0, 0}, {-1, 3, 0.5f, 1, 0, 0, 0, 0}};
        auto vb = f.upload(screen.data(), screen.size() * sizeof(Vertex));
        const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(screen.size() * sizeof(Vertex)),
                                          sizeof(Vertex)};
        CommandList* list = f.device->createCommandList();
        Targets t;
        t.colour[0].texture = target.get();
        list->setTargets(t);
        list->setViewport(0, 0, w, h, 0, 1);
        list->setVertexBuffers(0, &binding, 1);
        list->setPipeline(*pso);
        for (std::uint32_t i = 0; i < kDrawsPastABatch; ++i) {
            const auto x = static_cast<std::int32_t>(i % w), y = static_cast<std::int32_t>(i / w);
            list->setScissor(x, y, x + 1, y + 1);
            const float c[4] = {static_cast<float>(i % 256) / 255.0f, static_cast<float>(i / 256) / 255.0f, 1, 1};
            std::uint32_t words[4];
            std::memcpy(words, c, 16);
            list->setConstants(0, words, 4, 0);
            list->draw(3, 0, 1, 0);
        }
        f.device->waitIdle(f.device->submit(list));
        EXPECT_TRUE(f.device->debugMessages().empty());
        const std::vector<std::uint8_t> pixels = f.read(*target);
        std::size_t wrong = 0;
        for (std::uint32_t i = 0; i < w * h; ++i) {
            const std::uint8_t* p = pixels.data() + std::size_t{i} * 4;
            const bool drawn = i < kDrawsPastABatch;
            const std::uint8_t want[4] = {
                static_cast<std::uint8_t>(drawn ? i % 256 : 0), static_cast<std::uint8_t>(drawn ? i / 256 : 0),
                static_cast<std::uint8_t>(drawn ? 255 : 0), static_cast<std::uint8_t>(drawn ? 255 : 0)};
            if (std::memcmp(p, want, 4) != 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0u) << threads << " threads";
    }
}

} // namespace
} // namespace varnel::rhi::cpu::test
