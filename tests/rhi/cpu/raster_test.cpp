// Raster rules: coverage of shared edges, the top-left rule, clipping, cull,
// depth compares, stencil operations and write masks, blending against a
// scalar reference, half conversion against the processor's F16C,
// varyings flat across a row keeping each pixel's bits, the tests of
// kernels that discard, and the depth of the pieces of triangles cut at the
// near plane.

#include "fixture.hpp"
#include "rhi/cpu/lanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <mutex>
#include <random>

namespace varnel::rhi::cpu::test {
namespace {

// Pixel coordinates of a W x H target to clip space (w 1).
Vertex at(float px, float py, float w, float h, float z = 0.5f) {
    return {px / w * 2.0f - 1.0f, 1.0f - py / h * 2.0f, z, 1.0f, 1, 1, 1, 1};
}

GraphicsPipelineDesc counting(Fixture& f) {
    GraphicsPipelineDesc p = f.pipeline("t-ps", Format::R32F);
    p.blend[0] = {
        1, BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendFactor::One, BlendOp::Add, BlendOp::Add, 0xF};
    return p;
}

TEST(CpuRaster, SharedEdgesCoverEachPixelOnce) {
    Fixture f;
    const float size = 64;
    auto target = f.target(Format::R32F, 64, 64, "count");
    // A 7 x 7 grid of quads over [4, 60] with inner vertices moved by n/256.
    float gx[8][8], gy[8][8];
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const bool inner = i > 0 && i < 7 && j > 0 && j < 7;
            gx[j][i] = 4.0f + 8.0f * static_cast<float>(i) +
                       (inner ? static_cast<float>((i * 37 + j * 11) % 97) / 256.0f : 0.0f);
            gy[j][i] = 4.0f + 8.0f * static_cast<float>(j) +
                       (inner ? static_cast<float>((i * 13 + j * 29) % 89) / 256.0f : 0.0f);
        }
    for (int orientation = 0; orientation < 4; ++orientation)
        for (int winding = 0; winding < 2; ++winding) {
            std::vector<Vertex> mesh;
            auto rotated = [&](float x, float y) {
                for (int r = 0; r < orientation; ++r) {
                    const float t = x;
                    x = size - y;
                    y = t;
                }
                return at(x, y, size, size);
            };
            for (int j = 0; j < 7; ++j)
                for (int i = 0; i < 7; ++i) {
                    const Vertex a = rotated(gx[j][i], gy[j][i]), b = rotated(gx[j][i + 1], gy[j][i + 1]);
                    const Vertex c = rotated(gx[j + 1][i + 1], gy[j + 1][i + 1]),
                                 d = rotated(gx[j + 1][i], gy[j + 1][i]);
                    const Vertex tris[6] = {a, b, c, a, c, d};
                    for (int k = 0; k < 6; k += 3) {
                        mesh.push_back(tris[k]);
                        mesh.push_back(winding == 0 ? tris[k + 1] : tris[k + 2]);
                        mesh.push_back(winding == 0 ? tris[k + 2] : tris[k + 1]);
                    }
                }
            f.clear(*target, 0, 0, 0, 0);
            f.draw(target.get(), nullptr, counting(f), mesh);
            const auto count = f.readFloats(*target);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    const bool inside = x >= 4 && x < 60 && y >= 4 && y < 60;
                    ASSERT_EQ(count[static_cast<std::size_t>(y * 64 + x)], inside ? 1.0f : 0.0f)
                        << "orientation " << orientation << " winding " << winding << " at " << x << "," << y;
                }
        }
    EXPECT_TRUE(f.device->debugMessages().empty());
}

// Random triangles, each drawn alone, cover exactly the pixels whose centres
// their edge functions take in (E = dx (py - ay) - dy (px - ax) on the
// corners snapped to 1/256, at least 0 on a top or left edge, above 0 on
// the others): corners on pixel centres, level edges, long thin slivers and
// corners past the target among them, across the screen tiles' edges (each
// tile finds its first row's bounds afresh).
TEST(CpuRaster, RandomTrianglesCoverThePixelsOfTheirEdgeFunctions) {
    Fixture f;
    constexpr std::int64_t kSide = 64;
    auto target = f.target(Format::R32F, kSide, kSide, "count");
    std::mt19937 random(6065);
    // A coordinate in 1/256 of a pixel, exact through clip space and back.
    const auto coordinate = [&](std::int64_t spread) {
        const std::int64_t whole =
            static_cast<std::int64_t>(random() % static_cast<std::uint32_t>(kSide + 2 * spread)) - spread;
        switch (random() % 4) {
            case 0:
                return whole * 256 + 128; // a pixel centre
            case 1:
                return whole * 256;
            default:
                return whole * 256 + static_cast<std::int64_t>(random() % 256);
        }
    };
    std::size_t covered = 0;
    for (int c = 0; c < 300; ++c) {
        std::int64_t X[3], Y[3];
        for (int k = 0; k < 3; ++k) {
            X[k] = coordinate(6);
            Y[k] = coordinate(6);
        }
        if (c % 3 == 0) Y[1] = Y[0]; // a level edge
        if (c % 5 == 0) {            // a sliver
            X[2] = X[0] + static_cast<std::int64_t>(random() % 64) - 32;
            Y[2] = Y[0] + static_cast<std::int64_t>(random() % 2 == 0 ? 7000 : -7000);
        }
        std::vector<Vertex> v;
        for (int k = 0; k < 3; ++k)
            v.push_back(at(static_cast<float>(X[k]) / 256.0f, static_cast<float>(Y[k]) / 256.0f, kSide, kSide));
        f.clear(*target, 0, 0, 0, 0);
        f.draw(target.get(), nullptr, counting(f), v);
        const auto count = f.readFloats(*target);
        // Clockwise on screen (y down), as the raster orders the corners.
        const std::int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        if (area < 0) {
            std::swap(X[1], X[2]);
            std::swap(Y[1], Y[2]);
        }
        for (std::int64_t y = 0; y < kSide; ++y)
            for (std::int64_t x = 0; x < kSide; ++x) {
                bool inside = area != 0;
                for (int e = 0; e < 3 && inside; ++e) {
                    const int n = (e + 1) % 3;
                    const std::int64_t dx = X[n] - X[e], dy = Y[n] - Y[e];
                    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
                    const std::int64_t edge = dx * (y * 256 + 128 - Y[e]) - dy * (x * 256 + 128 - X[e]);
                    inside = edge >= (topLeft ? 0 : 1);
                }
                covered += inside;
                ASSERT_EQ(count[static_cast<std::size_t>(y * kSide + x)], inside ? 1.0f : 0.0f)
                    << "triangle " << c << " at " << x << "," << y;
            }
    }
    EXPECT_GT(covered, 30000u);
}

TEST(CpuRaster, TopLeftRule) {
    Fixture f;
    auto target = f.target(Format::R32F, 4, 4, "count");
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> corners; // clockwise on screen (y down)
        std::uint32_t covered;                        // bit y * 4 + x
    };
    const Case cases[] = {
        {"upper-left half: the diagonal through centres is a right edge", {{0, 0}, {4, 0}, {0, 4}}, 0x0137},
        {"lower-right half: the same diagonal is a left edge", {{4, 4}, {0, 4}, {4, 0}}, 0xFEC8},
        {"quad edges through centres: top and left in, bottom and right out",
         {{0.5f, 0.5f}, {2.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 0.5f}, {2.5f, 2.5f}, {0.5f, 2.5f}},
         0x0033},
        {"a sliver between centres covers nothing", {{0.6f, 0.5f}, {1.4f, 0.5f}, {1.0f, 3.5f}}, 0x0000},
    };
    for (const Case& c : cases) {
        std::vector<Vertex> v;
        for (const auto& [x, y] : c.corners) v.push_back(at(x, y, 4, 4));
        f.clear(*target, 0, 0, 0, 0);
        f.draw(target.get(), nullptr, counting(f), v);
        const auto count = f.readFloats(*target);
        std::uint32_t covered = 0;
        for (int i = 0; i < 16; ++i) {
            EXPECT_LE(count[static_cast<std::size_t>(i)], 1.0f) << c.name;
            if (count[static_cast<std::size_t>(i)] != 0.0f) covered |= 1u << i;
        }
        EXPECT_EQ(covered, c.covered) << c.name;
    }
}

TEST(CpuRaster, ClippingNearPlaneGuardBandAndDepthClip) {
    Fixture f;
    auto target = f.target(Format::R32F, 16, 16, "count");
    auto depth = f.target(Format::D32, 16, 16, "depth");
    const auto covered = [&](const std::vector<Vertex>& v, std::uint8_t depthClip, bool withDepth) {
        f.clear(*target, 0, 0, 0, 0);
        GraphicsPipelineDesc p = counting(f);
        p.depthClip = depthClip;
        if (withDepth) {
            p.depthFormat = Format::D32;
            p.depthTest = 1;
            p.depthCompare = CompareOp::LessEqual;
        }
        f.draw(target.get(), withDepth ? depth.get() : nullptr, p, v, [&](CommandList& l) {
            if (withDepth) l.clearDepth(*depth, 1.0f, 0);
        });
        int n = 0;
        for (float c : f.readFloats(*target)) {
            EXPECT_TRUE(c == 0.0f || c == 1.0f) << c;
            n += c != 0.0f;
        }
        return n;
    };
    // A triangle reaching behind the eye (w < 0) is cut at the near plane.
    const std::vector<Vertex> behind = {{-0.5f, -0.5f, 0.5f, 1}, {0.5f, -0.5f, 0.5f, 1}, {0.0f, 1.0f, 0.5f, -0.5f}};
    std::vector<Vertex> b = behind;
    for (auto& v : b) v.r = v.g = v.b = v.a = 1;
    const int cut = covered(b, 1, false);
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, 256);
    // A huge triangle is clipped to the guard band and still covers the target.
    std::vector<Vertex> huge = {{-1e7f, -1e7f, 0.5f, 1}, {3e7f, -1e7f, 0.5f, 1}, {-1e7f, 3e7f, 0.5f, 1}};
    for (auto& v : huge) v.r = v.g = v.b = v.a = 1;
    EXPECT_EQ(covered(huge, 1, false), 256);
    // Past the far plane: dropped with depthClip, drawn (depth clamped to 1) without.
    std::vector<Vertex> far = {{-3, -3, 2, 1}, {9, -3, 2, 1}, {-3, 9, 2, 1}};
    for (auto& v : far) v.r = v.g = v.b = v.a = 1;
    EXPECT_EQ(covered(far, 1, true), 0);
    EXPECT_EQ(covered(far, 0, true), 256);
}

TEST(CpuRaster, CullByWinding) {
    Fixture f;
    auto target = f.target(Format::R32F, 4, 4, "count");
    const std::vector<Vertex> clockwise = {at(0, 0, 4, 4), at(8, 0, 4, 4), at(0, 8, 4, 4)};
    const std::vector<Vertex> counter = {at(0, 0, 4, 4), at(0, 8, 4, 4), at(8, 0, 4, 4)};
    const struct {
        CullMode cull;
        std::uint8_t frontCcw;
        bool cwDrawn, ccwDrawn;
    } cases[] = {{CullMode::None, 0, true, true},
                 {CullMode::Back, 0, true, false},
                 {CullMode::Front, 0, false, true},
                 {CullMode::Back, 1, false, true},
                 {CullMode::Front, 1, true, false}};
    for (const auto& c : cases)
        for (int w = 0; w < 2; ++w) {
            GraphicsPipelineDesc p = counting(f);
            p.cull = c.cull;
            p.frontCounterClockwise = c.frontCcw;
            f.clear(*target, 0, 0, 0, 0);
            f.draw(target.get(), nullptr, p, w == 0 ? clockwise : counter);
            EXPECT_EQ(f.readFloats(*target)[0] == 1.0f, w == 0 ? c.cwDrawn : c.ccwDrawn)
                << static_cast<int>(c.cull) << " " << static_cast<int>(c.frontCcw) << " " << w;
        }
}

TEST(CpuRaster, DepthCompares) {
    Fixture f;
    auto target = f.target(Format::R32F, 2, 2, "count");
    auto depth = f.target(Format::D32, 2, 2, "depth");
    const float zs[3] = {0.25f, 0.5f, 0.75f};
    const struct {
        CompareOp op;
        bool pass[3];
    } cases[] = {{CompareOp::Never, {false, false, false}},      {CompareOp::Less, {true, false, false}},
                 {CompareOp::Equal, {false, true, false}},       {CompareOp::LessEqual, {true, true, false}},
                 {CompareOp::Greater, {false, false, true}},     {CompareOp::NotEqual, {true, false, true}},
                 {CompareOp::GreaterEqual, {false, true, true}}, {CompareOp::Always, {true, true, true}},
                 {static_cast<CompareOp>(9), {true, true, true}}};
    for (const auto& c : cases)
        for (int k = 0; k < 3; ++k) {
            GraphicsPipelineDesc p = counting(f);
            p.depthFormat = Format::D32;
            p.depthTest = 1;
            p.depthCompare = c.op;
            f.clear(*target, 0, 0, 0, 0);
            f.draw(target.get(), depth.get(), p, {at(0, 0, 2, 2, zs[k]), at(4, 0, 2, 2, zs[k]), at(0, 4, 2, 2, zs[k])},
                   [&](CommandList& l) { l.clearDepth(*depth, 0.5f, 0); });
            EXPECT_EQ(f.readFloats(*target)[0] == 1.0f, c.pass[k]) << static_cast<int>(c.op) << " z " << zs[k];
        }
}

// A run's depths are compared four at a time and the rest one by one: a
// row of 13 pixels whose depths differ pixel by pixel (NaN among them)
// passes each pixel by its own comparison, for every operation.
TEST(CpuRaster, DepthComparesEveryPixelOfARun) {
    constexpr std::uint32_t kWidth = 13;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float depths[kWidth] = {0.25f, 0.5f, 0.75f, nan, 0.5f, 0.5f, 0.25f, 0.75f, nan, 0.75f, 0.5f, 0.25f, 0.5f};
    const auto quad = [](float left, float right, float z) {
        const float w = static_cast<float>(kWidth);
        return std::vector<Vertex>{at(left, 0, w, 1, z),  at(right, 0, w, 1, z), at(left, 1, w, 1, z),
                                   at(right, 0, w, 1, z), at(right, 1, w, 1, z), at(left, 1, w, 1, z)};
    };
    const CompareOp ops[] = {CompareOp::Never,   CompareOp::Less,     CompareOp::Equal,        CompareOp::LessEqual,
                             CompareOp::Greater, CompareOp::NotEqual, CompareOp::GreaterEqual, CompareOp::Always};
    for (const CompareOp op : ops)
        for (const float z : {0.25f, 0.5f, 0.75f}) {
            Fixture f;
            auto target = f.target(Format::R32F, kWidth, 1, "count");
            auto depth = f.target(Format::D32, kWidth, 1, "depth");
            f.clear(*target, 0, 0, 0, 0);
            // The depths: NaN cleared, then each other pixel's written by a quad of its own.
            GraphicsPipelineDesc set = counting(f);
            set.blend[0].writeMask = 0;
            set.depthFormat = Format::D32;
            set.depthTest = 1;
            set.depthWrite = 1;
            set.depthCompare = CompareOp::Always;
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                if (std::isnan(depths[x])) continue;
                f.draw(target.get(), depth.get(), set,
                       quad(static_cast<float>(x), static_cast<float>(x + 1), depths[x]), [&](CommandList& l) {
                           if (x == 0) l.clearDepth(*depth, nan, 0);
                       });
            }
            GraphicsPipelineDesc test = counting(f);
            test.depthFormat = Format::D32;
            test.depthTest = 1;
            test.depthCompare = op;
            f.draw(target.get(), depth.get(), test, quad(0, static_cast<float>(kWidth), z));
            const std::vector<float> counts = f.readFloats(*target);
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                const float d = depths[x];
                const bool pass = op == CompareOp::Less           ? z < d
                                  : op == CompareOp::Equal        ? z == d
                                  : op == CompareOp::LessEqual    ? z <= d
                                  : op == CompareOp::Greater      ? z > d
                                  : op == CompareOp::NotEqual     ? z != d
                                  : op == CompareOp::GreaterEqual ? z >= d
                                                                  : op == CompareOp::Always;
                EXPECT_EQ(counts[x], pass ? 1.0f : 0.0f)
                    << "op " << static_cast<int>(op) << ", z " << z << ", pixel " << x;
            }
        }
}

TEST(CpuRaster, StencilOperationsOnBothFaces) {
    Fixture f;
    auto target = f.target(Format::R32F, 2, 2, "count");
    auto depth = f.target(Format::D32S8, 2, 2, "stencil");
    const struct {
        StencilOp op;
        std::uint8_t start, result;
    } cases[] = {{StencilOp::Keep, 5, 5},
                 {StencilOp::Zero, 5, 0},
                 {StencilOp::Replace, 5, 9},
                 {StencilOp::IncrementSaturate, 5, 6},
                 {StencilOp::IncrementSaturate, 255, 255},
                 {StencilOp::DecrementSaturate, 5, 4},
                 {StencilOp::DecrementSaturate, 0, 0},
                 {StencilOp::Invert, 5, 250}};
    const std::vector<Vertex> faces[2] = {{at(0, 0, 2, 2), at(4, 0, 2, 2), at(0, 4, 2, 2)},
                                          {at(0, 0, 2, 2), at(0, 4, 2, 2), at(4, 0, 2, 2)}};
    for (const auto& c : cases)
        for (int face = 0; face < 2; ++face) {
            GraphicsPipelineDesc write = counting(f);
            write.depthFormat = Format::D32S8;
            write.stencilTest = 1;
            write.stencilCompare = CompareOp::Always;
            write.stencilPassOp = c.op;
            write.blend[0].writeMask = 0;
            GraphicsPipelineDesc check = counting(f);
            check.depthFormat = Format::D32S8;
            check.stencilTest = 1;
            check.stencilCompare = CompareOp::Equal;
            f.clear(*target, 0, 0, 0, 0);
            f.draw(target.get(), depth.get(), write, faces[face], [&](CommandList& l) {
                l.clearDepth(*depth, 1.0f, c.start);
                l.setStencilRef(9);
            });
            f.draw(target.get(), depth.get(), check, faces[0], [&](CommandList& l) { l.setStencilRef(c.result); });
            EXPECT_EQ(f.readFloats(*target)[0], 1.0f) << static_cast<int>(c.op) << " face " << face;
        }
    // The read mask and a failing compare's operation.
    GraphicsPipelineDesc masked = counting(f);
    masked.depthFormat = Format::D32S8;
    masked.stencilTest = 1;
    masked.stencilReadMask = 0x0F;
    masked.stencilCompare = CompareOp::Equal;
    masked.stencilFailOp = StencilOp::Zero;
    f.clear(*target, 0, 0, 0, 0);
    f.draw(target.get(), depth.get(), masked, faces[1], [&](CommandList& l) {
        l.clearDepth(*depth, 1.0f, 0xF3);
        l.setStencilRef(0x03);
    });
    EXPECT_EQ(f.readFloats(*target)[0], 1.0f);
}

// A write mask keeps the bits outside it (the shadow volumes count in the
// low seven bits under 0x7F and keep the mark in the eighth): each case's
// operation on its start value, then (start & ~mask) | (result & mask).
TEST(CpuRaster, StencilWritesOnlyTheBitsOfTheWriteMask) {
    Fixture f;
    auto target = f.target(Format::R32F, 2, 2, "count");
    auto depth = f.target(Format::D32S8, 2, 2, "stencil");
    const struct {
        StencilOp op;
        std::uint8_t mask, start, ref, result;
    } cases[] = {{StencilOp::Replace, 0x7F, 0x80, 0x05, 0x85},
                 {StencilOp::Replace, 0x7F, 0x00, 0xFF, 0x7F},
                 {StencilOp::Zero, 0x7F, 0xFF, 0, 0x80},
                 {StencilOp::Invert, 0x7F, 0x85, 0, 0xFA},
                 {StencilOp::IncrementSaturate, 0x7F, 0x7F, 0, 0x00}, // 0x80's low bits
                 {StencilOp::IncrementSaturate, 0x7F, 0x85, 0, 0x86},
                 {StencilOp::DecrementSaturate, 0x7F, 0x80, 0, 0xFF}, // 0x7F under the kept mark
                 {StencilOp::Replace, 0x0F, 0xA5, 0x3C, 0xAC},
                 {StencilOp::Replace, 0xF0, 0xA5, 0x3C, 0x35},
                 {StencilOp::Replace, 0x00, 0x12, 0x34, 0x12}};
    const std::vector<Vertex> tri = {at(0, 0, 2, 2), at(4, 0, 2, 2), at(0, 4, 2, 2)};
    for (const auto& c : cases) {
        GraphicsPipelineDesc write = counting(f);
        write.depthFormat = Format::D32S8;
        write.stencilTest = 1;
        write.stencilCompare = CompareOp::Always;
        write.stencilPassOp = c.op;
        write.stencilWriteMask = c.mask;
        write.blend[0].writeMask = 0;
        GraphicsPipelineDesc check = counting(f);
        check.depthFormat = Format::D32S8;
        check.stencilTest = 1;
        check.stencilCompare = CompareOp::Equal;
        f.clear(*target, 0, 0, 0, 0);
        f.draw(target.get(), depth.get(), write, tri, [&](CommandList& l) {
            l.clearDepth(*depth, 1.0f, c.start);
            l.setStencilRef(c.ref);
        });
        f.draw(target.get(), depth.get(), check, tri, [&](CommandList& l) { l.setStencilRef(c.result); });
        EXPECT_EQ(f.readFloats(*target)[0], 1.0f)
            << "operation " << static_cast<int>(c.op) << " mask " << std::hex << int(c.mask) << " on " << int(c.start);
    }
}

TEST(CpuRaster, StencilTakesTheDepthFailOrPassOperationPixelByPixel) {
    // A slope in depth (x / 40) across runs of 16 and 4 pixels: the left
    // half passes a Less test against 0.25 (pass operation: zero), the rest
    // fails (depth-fail operation: replace with 9). Each pixel then holds 0
    // or 9, the zeros all left of the nines; the depth is written where the
    // test passed only.
    Fixture f;
    auto target = f.target(Format::R32F, 20, 2, "count");
    auto depth = f.target(Format::D32S8, 20, 2, "stencil");
    GraphicsPipelineDesc write = counting(f);
    write.depthFormat = Format::D32S8;
    write.depthTest = 1;
    write.depthWrite = 1;
    write.depthCompare = CompareOp::Less;
    write.stencilTest = 1;
    write.stencilCompare = CompareOp::Always;
    write.stencilPassOp = StencilOp::Zero;
    write.stencilDepthFailOp = StencilOp::Replace;
    write.stencilFailOp = StencilOp::Invert; // never taken: the compare always passes
    write.blend[0].writeMask = 0;
    f.draw(target.get(), depth.get(), write, {at(0, 0, 20, 2, 0.0f), at(40, 0, 20, 2, 1.0f), at(0, 4, 20, 2, 0.0f)},
           [&](CommandList& l) {
               l.clearDepth(*depth, 0.25f, 5);
               l.setStencilRef(9);
           });
    GraphicsPipelineDesc check = counting(f);
    check.depthFormat = Format::D32S8;
    check.stencilTest = 1;
    check.stencilCompare = CompareOp::Equal;
    const std::vector<Vertex> screen = {at(0, 0, 20, 2), at(40, 0, 20, 2), at(0, 4, 20, 2)};
    f.clear(*target, 0, 0, 0, 0);
    f.draw(target.get(), depth.get(), check, screen, [&](CommandList& l) { l.setStencilRef(0); });
    const std::vector<float> zeros = f.readFloats(*target);
    f.draw(target.get(), depth.get(), check, screen, [&](CommandList& l) { l.setStencilRef(9); });
    const std::vector<float> both = f.readFloats(*target);
    // The depth written: an Equal test at 0.25 passes only where it was kept.
    GraphicsPipelineDesc kept = counting(f);
    kept.depthFormat = Format::D32S8;
    kept.depthTest = 1;
    kept.depthCompare = CompareOp::Equal;
    f.clear(*target, 0, 0, 0, 0);
    f.draw(target.get(), depth.get(), kept, {at(0, 0, 20, 2, 0.25f), at(40, 0, 20, 2, 0.25f), at(0, 4, 20, 2, 0.25f)});
    const std::vector<float> unchanged = f.readFloats(*target);
    int passed = 0;
    for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 20; ++x) {
            const std::size_t i = std::size_t{y} * 20 + x;
            EXPECT_EQ(both[i], 1.0f) << x << ", " << y;
            EXPECT_EQ(unchanged[i], 1.0f - zeros[i]) << x << ", " << y;
            if (x > 0) {
                EXPECT_LE(zeros[i], zeros[i - 1]) << x << ", " << y;
            }
            passed += zeros[i] == 1.0f ? 1 : 0;
        }
    EXPECT_GT(passed, 4);
    EXPECT_LT(passed, 36);
}

// A cut-out kernel (one that discards) is tested after it runs, each pixel
// on its own outcome: a pixel it keeps takes the tests' operations and
// writes, one it drops none, whatever the tests would have said before it.
// Across 20 x 2 pixels the alpha is x / 20 (pixels 0 to 9 dropped) and the
// depth x / 40 against a cleared 0.375 or 0.25; the stencil starts at 5,
// the reference is 9.
TEST(CpuRaster, CutOutKernelsAreTestedOnEachPixelsOwnOutcome) {
    struct CutCase {
        const char* name;
        float clearDepth;
        bool depth, stencil;
        CompareOp stencilCompare;
        StencilOp failOp, depthFailOp;
        int colourFrom, colourTo; // columns [from, to) written
        int nineFrom;             // columns from it hold stencil 9, the others 5
    };
    const CutCase cases[] = {
        {"depth passes left of 15", 0.375f, true, false, CompareOp::Always, StencilOp::Keep, StencilOp::Keep, 10, 15,
         20},
        {"the stencil fails, its operation replaces", 1.0f, false, true, CompareOp::Never, StencilOp::Replace,
         StencilOp::Keep, 0, 0, 10},
        {"the depth fails right of 10, its operation replaces", 0.25f, true, true, CompareOp::Always, StencilOp::Keep,
         StencilOp::Replace, 0, 0, 10},
        {"the stencil fails and keeps", 1.0f, false, true, CompareOp::Never, StencilOp::Keep, StencilOp::Keep, 0, 0,
         20},
        {"the stencil and the depth pass", 1.0f, true, true, CompareOp::Always, StencilOp::Keep, StencilOp::Keep, 10,
         20, 20},
    };
    Vertex left0 = at(0, 0, 20, 2, 0.0f), right = at(40, 0, 20, 2, 1.0f), left4 = at(0, 4, 20, 2, 0.0f);
    left0.a = 0.0f;
    right.a = 2.0f;
    left4.a = 0.0f;
    for (const unsigned threads : {1u, 3u}) {
        Fixture f(threads);
        auto target = f.target(Format::R32F, 20, 2, "colour");
        auto counts = f.target(Format::R32F, 20, 2, "count");
        auto depth = f.target(Format::D32S8, 20, 2, "depth");
        for (const CutCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
            GraphicsPipelineDesc cut = f.pipeline("t-cut-ps", Format::R32F);
            cut.depthFormat = Format::D32S8;
            cut.depthTest = c.depth ? 1 : 0;
            cut.depthWrite = 1;
            cut.depthCompare = CompareOp::Less;
            cut.stencilTest = c.stencil ? 1 : 0;
            cut.stencilCompare = c.stencilCompare;
            cut.stencilFailOp = c.failOp;
            cut.stencilDepthFailOp = c.depthFailOp;
            cut.stencilPassOp = StencilOp::Keep;
            f.clear(*target, 0, 0, 0, 0);
            f.draw(target.get(), depth.get(), cut, {left0, right, left4}, [&](CommandList& l) {
                l.clearDepth(*depth, c.clearDepth, 5);
                l.setStencilRef(9);
            });
            const std::vector<float> colour = f.readFloats(*target);
            // The stencil, read as the pixels an Equal test passes.
            GraphicsPipelineDesc check = counting(f);
            check.depthFormat = Format::D32S8;
            check.stencilTest = 1;
            check.stencilCompare = CompareOp::Equal;
            f.clear(*counts, 0, 0, 0, 0);
            f.draw(counts.get(), depth.get(), check, {at(0, 0, 20, 2), at(40, 0, 20, 2), at(0, 4, 20, 2)},
                   [&](CommandList& l) { l.setStencilRef(9); });
            const std::vector<float> nines = f.readFloats(*counts);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 20; ++x) {
                    const auto i = static_cast<std::size_t>(y * 20 + x);
                    const bool written = x >= c.colourFrom && x < c.colourTo;
                    EXPECT_EQ(colour[i], written ? 1.0f : 0.0f) << x << ", " << y;
                    EXPECT_EQ(nines[i], x >= c.nineFrom ? 1.0f : 0.0f) << x << ", " << y;
                }
        }
    }
}

TEST(CpuRaster, StencilReferenceFromTheKernel) {
    DeviceOptions on;
    on.stencilRefMode = StencilRefMode::On;
    Fixture f(1, on);
    auto target = f.target(Format::R32F, 2, 2, "count");
    auto depth = f.target(Format::D32S8, 2, 2, "stencil");
    GraphicsPipelineDesc write = f.pipeline("t-stencil-ps", Format::R32F, Format::D32S8);
    write.stencilTest = 1;
    write.stencilPassOp = StencilOp::Replace;
    GraphicsPipelineDesc check = counting(f);
    check.depthFormat = Format::D32S8;
    check.stencilTest = 1;
    check.stencilCompare = CompareOp::Equal;
    const std::vector<Vertex> tri = {at(0, 0, 2, 2), at(4, 0, 2, 2), at(0, 4, 2, 2)};
    f.clear(*target, 0, 0, 0, 0);
    f.draw(target.get(), depth.get(), write, tri, [&](CommandList& l) { l.clearDepth(*depth, 1.0f, 0); });
    f.clear(*target, 0, 0, 0, 0);
    f.draw(target.get(), depth.get(), check, tri, [&](CommandList& l) { l.setStencilRef(7); });
    EXPECT_EQ(f.readFloats(*target)[0], 1.0f);
}

float reference(BlendFactor f, const float s[4], const float d[4], float k, int c) {
    const int a = 3;
    switch (f) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return 1;
        case BlendFactor::SrcColour:
            return s[c];
        case BlendFactor::InvSrcColour:
            return 1 - s[c];
        case BlendFactor::DstColour:
            return d[c];
        case BlendFactor::InvDstColour:
            return 1 - d[c];
        case BlendFactor::SrcAlpha:
            return s[a];
        case BlendFactor::InvSrcAlpha:
            return 1 - s[a];
        case BlendFactor::DstAlpha:
            return d[a];
        case BlendFactor::InvDstAlpha:
            return 1 - d[a];
        case BlendFactor::Constant:
            return k;
        default:
            return 1 - k;
    }
}

TEST(CpuRaster, BlendFactorsOpsAndFormatsAgainstAScalarReference) {
    Fixture f;
    const float source[4] = {0.8f, 0.3f, 1.7f, 0.6f};
    const float constant = 0.35f;
    const Format formats[3] = {Format::RGBA8, Format::RGBA16F, Format::R32F};
    int checked = 0;
    for (Format format : formats) {
        auto target = f.target(format, 2, 2, "blend");
        const bool unorm = format == Format::RGBA8;
        const int channels = format == Format::R32F ? 1 : 4;
        for (int sf = 0; sf < 12; ++sf)
            for (int op = 0; op < 3; ++op) {
                const auto src = static_cast<BlendFactor>(sf);
                const auto dst = static_cast<BlendFactor>((sf * 5 + op + 1) % 12);
                GraphicsPipelineDesc p = f.pipeline("t-ps", format);
                p.blend[0] = {1, src, dst, src, dst, static_cast<BlendOp>(op), static_cast<BlendOp>(op), 0xF};
                f.clear(*target, 0.25f, 0.5f, 0.75f, 0.4f);
                const auto before = f.read(*target);
                std::vector<Vertex> tri = {at(0, 0, 2, 2), at(4, 0, 2, 2), at(0, 4, 2, 2)};
                for (auto& v : tri) {
                    v.r = source[0];
                    v.g = source[1];
                    v.b = source[2];
                    v.a = source[3];
                }
                f.draw(target.get(), nullptr, p, tri, [&](CommandList& l) { l.setBlendFactor(constant); });
                const auto after = f.read(*target);
                // The reference: the destination as stored, UNORM clamps, float32 sums.
                float d[4] = {0, 0, 0, 1}, s[4], expected[4];
                for (int c = 0; c < 4; ++c) s[c] = unorm ? std::fmin(std::fmax(source[c], 0.0f), 1.0f) : source[c];
                for (int c = 0; c < channels; ++c) {
                    if (unorm) {
                        d[c] = static_cast<float>(before[static_cast<std::size_t>(c)]) / 255.0f;
                    } else if (format == Format::RGBA16F) {
                        std::uint16_t h;
                        std::memcpy(&h, &before[static_cast<std::size_t>(c) * 2], 2);
                        d[c] = floatFromHalf(h);
                    } else {
                        std::memcpy(&d[c], &before[0], 4);
                    }
                }
                const float k = unorm ? std::fmin(std::fmax(constant, 0.0f), 1.0f) : constant;
                for (int c = 0; c < 4; ++c) {
                    const float a = s[c] * reference(src, s, d, k, c);
                    const float b = d[c] * reference(dst, s, d, k, c);
                    const float r = op == 0 ? a + b : (op == 1 ? a - b : b - a);
                    expected[c] = unorm ? std::fmin(std::fmax(r, 0.0f), 1.0f) : r;
                }
                for (int c = 0; c < channels; ++c) {
                    if (unorm) {
                        EXPECT_EQ(after[static_cast<std::size_t>(c)], unorm8FromFloat(expected[c]))
                            << sf << " " << op << " " << c;
                    } else if (format == Format::RGBA16F) {
                        std::uint16_t h;
                        std::memcpy(&h, &after[static_cast<std::size_t>(c) * 2], 2);
                        EXPECT_EQ(h, halfFromFloat(expected[c])) << sf << " " << op << " " << c;
                    } else {
                        float v;
                        std::memcpy(&v, &after[0], 4);
                        EXPECT_EQ(v, expected[0]) << sf << " " << op;
                    }
                    ++checked;
                }
            }
    }
    EXPECT_EQ(checked, 36 * 9);
    // Write masks keep the destination's channels; UNORM writes follow D3D's rule.
    EXPECT_EQ(unorm8FromFloat(std::nanf("")), 0);
    EXPECT_EQ(unorm8FromFloat(0.5f), 128);
    EXPECT_EQ(unorm8FromFloat(-3.0f), 0);
    EXPECT_EQ(unorm8FromFloat(2.0f), 255);
    EXPECT_EQ(unorm8FromFloat(1.5f / 255.0f), 2);
}

__attribute__((target("f16c"))) std::uint16_t f16c(float v) {
    return static_cast<std::uint16_t>(_mm_extract_epi16(_mm_cvtps_ph(_mm_set_ss(v), _MM_FROUND_TO_ZERO), 0));
}

namespace writerpaths {

// The colour the pattern kernel gives pixel (x, y): one colour across the
// rows whose y is a multiple of 3, else each pixel its own, some of them
// zeros, infinities, NaNs and values past each format's range.
float valueAt(int x, int y, int c) {
    if (y % 3 == 0) return 0.8125f + static_cast<float>(c) * 0.0625f;
    switch ((x * 13 + y * 5 + c * 3) % 23) {
        case 0:
            return -0.0f;
        case 1:
            return std::numeric_limits<float>::infinity();
        case 2:
            return std::numeric_limits<float>::quiet_NaN();
        case 3:
            return -2.5f;
        case 4:
            return 70000.0f;
        default:
            return static_cast<float>((x * 13 + y * 5 + c * 3) % 23) / 22.0f * 1.5f - 0.2f;
    }
}

// Rows y = 1 mod 4 lose every fifth pixel or so.
bool discarded(int x, int y) { return y % 4 == 1 && (7 * x + 3 * y) % 5 == 0; }

void patternOut(const KernelContext&, PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const int x = b.x + static_cast<int>(j);
        for (int c = 0; c < 4; ++c) b.colour[0][c][j] = valueAt(x, b.y, c);
        if (discarded(x, b.y)) b.discard |= 1u << j;
    }
}

} // namespace writerpaths

// Each way a target's runs are written (every component of RGBA16F, RGBA8,
// RG16F and R8, some components of RGBA16F, none, and R32F texel by texel)
// stores each kept pixel's own conversion and leaves the discarded ones and
// the components outside the write mask as they were: whole runs, runs
// shorter than a batch (45 columns: two batches and 13), runs of one colour
// (every third row) and runs with pixels discarded, one of them of one
// colour (row 9).
TEST(CpuRaster, EveryWritePathStoresTheKeptPixelsOwnBitsAndKeepsTheRest) {
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k{"t-pattern-ps",
                           Stage::Pixel,
                           nullptr,
                           writerpaths::patternOut,
                           nullptr,
                           0,
                           KernelDiscards | KernelNoDerivatives};
        registerKernels({&k, 1});
    });
    struct PathCase {
        Format format;
        std::uint8_t writeMask;
    };
    const PathCase cases[] = {{Format::RGBA16F, 0xF}, {Format::RGBA8, 0xF},   {Format::RG16F, 0x3},
                              {Format::R8, 0x1},      {Format::RGBA16F, 0x5}, {Format::RGBA16F, 0x0},
                              {Format::RG16F, 0x0},   {Format::R32F, 0x1}};
    constexpr int kWidth = 45, kHeight = 12;
    const float clear[4] = {0.125f, 0.25f, 0.375f, 0.625f};
    // A texel's bytes for colour c of the format (the components outside
    // `mask` from `kept`'s).
    const auto texel = [](Format format, const float* c, std::uint8_t mask, const float* kept) {
        std::vector<std::uint8_t> out;
        const auto component = [&](int k) { return (mask & (1u << k)) != 0 ? c[k] : kept[k]; };
        for (int k = 0; k < 4; ++k) {
            if (format == Format::RGBA16F || (format == Format::RG16F && k < 2)) {
                const std::uint16_t h = halfFromFloat(component(k));
                out.push_back(static_cast<std::uint8_t>(h));
                out.push_back(static_cast<std::uint8_t>(h >> 8));
            } else if (format == Format::RGBA8 || (format == Format::R8 && k == 0)) {
                out.push_back(unorm8FromFloat(component(k)));
            } else if (format == Format::R32F && k == 0) {
                const auto bits = std::bit_cast<std::uint32_t>(component(k));
                for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
            }
        }
        return out;
    };
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    for (const unsigned threads : {1u, 3u}) {
        Fixture f(threads);
        for (const PathCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << ", mask " << int{c.writeMask}
                                            << ", " << threads << " threads");
            auto target = f.target(c.format, kWidth, kHeight, "paths");
            f.clear(*target, clear[0], clear[1], clear[2], clear[3]);
            const std::vector<std::uint8_t> before = f.read(*target);
            GraphicsPipelineDesc p = f.pipeline("t-pattern-ps", c.format);
            p.blend[0].writeMask = c.writeMask;
            f.draw(target.get(), nullptr, p, tri);
            const std::vector<std::uint8_t> got = f.read(*target);
            ASSERT_EQ(got.size(), before.size());
            const std::size_t size = got.size() / (kWidth * kHeight);
            std::size_t wrong = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * size;
                    const std::vector<std::uint8_t> was(before.begin() + static_cast<std::ptrdiff_t>(at),
                                                        before.begin() + static_cast<std::ptrdiff_t>(at + size));
                    float colour[4];
                    for (int k = 0; k < 4; ++k) colour[k] = writerpaths::valueAt(x, y, k);
                    const std::vector<std::uint8_t> want = writerpaths::discarded(x, y) || c.writeMask == 0
                                                               ? was
                                                               : texel(c.format, colour, c.writeMask, clear);
                    ASSERT_EQ(want.size(), size);
                    const bool same =
                        std::equal(want.begin(), want.end(), got.begin() + static_cast<std::ptrdiff_t>(at));
                    if (!same && wrong++ < 4) ADD_FAILURE() << "pixel " << x << ", " << y;
                }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

namespace writerpaths {

// The slot the one-target draws write (-1: every slot, colour k into slot k,
// its pattern shifted 5 columns a slot).
std::atomic<int> soleSlot{-1};

void patternsOut(const KernelContext&, PixelBatch& b) {
    const int sole = soleSlot.load(std::memory_order_relaxed);
    for (std::uint32_t j = 0; j < b.count; ++j) {
        const int x = b.x + static_cast<int>(j);
        for (int k = 0; k < 4; ++k) {
            const int from = sole < 0 ? k : sole;
            for (int c = 0; c < 4; ++c) b.colour[sole < 0 ? k : 0][c][j] = valueAt(x + 5 * from, b.y, c);
            if (sole >= 0) break;
        }
        if (discarded(x, b.y)) b.discard |= 1u << j;
    }
}

} // namespace writerpaths

// A draw into several targets writes each as a draw into that target alone
// does (the writers made for the common sets of targets and the loop for
// the others): the scene's colour, motion, mask and a blended fourth target,
// the first of them masked or blended, targets none of whose components are
// written, three targets, and a set no made writer covers; whole and short
// runs, runs of one colour, discards, on 1 and 3 threads.
TEST(CpuRaster, EachTargetOfADrawIsWrittenAsADrawIntoItAlone) {
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k{"t-patterns-ps",
                           Stage::Pixel,
                           nullptr,
                           writerpaths::patternsOut,
                           nullptr,
                           0,
                           KernelDiscards | KernelNoDerivatives};
        registerKernels({&k, 1});
    });
    struct Slot {
        Format format;
        std::uint8_t writeMask;
        bool blend;
    };
    const TargetBlend over{1,
                           BlendFactor::SrcAlpha,
                           BlendFactor::InvSrcAlpha,
                           BlendFactor::One,
                           BlendFactor::InvSrcAlpha,
                           BlendOp::Add,
                           BlendOp::Add,
                           0xF};
    const std::vector<std::vector<Slot>> sets = {
        {{Format::RGBA16F, 0xF, false},
         {Format::RG16F, 0x3, false},
         {Format::R8, 0x1, false},
         {Format::RGBA16F, 0xF, true}},
        {{Format::RGBA16F, 0x7, false},
         {Format::RG16F, 0x3, false},
         {Format::R8, 0x1, false},
         {Format::RGBA16F, 0xF, true}},
        {{Format::RGBA8, 0xF, true},
         {Format::RG16F, 0x3, false},
         {Format::R8, 0x1, false},
         {Format::RGBA16F, 0xF, true}},
        {{Format::RGBA16F, 0xF, false},
         {Format::RG16F, 0x0, false},
         {Format::R8, 0x0, false},
         {Format::RGBA16F, 0x0, false}},
        {{Format::RGBA16F, 0xF, false}, {Format::RG16F, 0x3, false}, {Format::R8, 0x1, false}},
        {{Format::RGBA16F, 0xF, false}, {Format::RG16F, 0x0, false}, {Format::R8, 0x0, false}},
        {{Format::RGBA8, 0xF, false},
         {Format::R8, 0x1, false},
         {Format::RG16F, 0x3, false},
         {Format::R32F, 0x1, false}},
    };
    constexpr int kWidth = 45, kHeight = 12;
    const float clears[4][4] = {
        {0.125f, 0.25f, 0.375f, 0.625f}, {0.5f, -0.75f, 0, 0}, {0.25f, 0, 0, 0}, {0.375f, 0.5f, 0.875f, 0.5f}};
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    for (const unsigned threads : {1u, 3u}) {
        Fixture f(threads);
        for (std::size_t s = 0; s < sets.size(); ++s) {
            const std::vector<Slot>& set = sets[s];
            SCOPED_TRACE(testing::Message() << "set " << s << ", " << threads << " threads");
            GraphicsPipelineDesc together = f.pipeline("t-patterns-ps", set[0].format);
            std::vector<std::shared_ptr<Texture>> targets;
            std::vector<Texture*> bound;
            for (std::size_t k = 0; k < set.size(); ++k) {
                together.colourFormats[k] = set[k].format;
                together.blend[k] = set[k].blend ? over : TargetBlend{};
                together.blend[k].writeMask = set[k].writeMask;
                targets.push_back(f.target(set[k].format, kWidth, kHeight, "together"));
                f.clear(*targets.back(), clears[k][0], clears[k][1], clears[k][2], clears[k][3]);
                bound.push_back(targets.back().get());
            }
            writerpaths::soleSlot = -1;
            f.draw(bound, nullptr, together, tri);
            for (std::size_t k = 0; k < set.size(); ++k) {
                GraphicsPipelineDesc alone = f.pipeline("t-patterns-ps", set[k].format);
                alone.blend[0] = together.blend[k];
                auto target = f.target(set[k].format, kWidth, kHeight, "alone");
                f.clear(*target, clears[k][0], clears[k][1], clears[k][2], clears[k][3]);
                writerpaths::soleSlot = static_cast<int>(k);
                f.draw(target.get(), nullptr, alone, tri);
                EXPECT_EQ(f.read(*targets[k]), f.read(*target)) << "target " << k;
            }
            writerpaths::soleSlot = -1;
        }
    }
}

TEST(CpuRaster, HalfWritesRoundTowardZeroAsF16C) {
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const auto half = static_cast<std::uint16_t>(h);
        const float v = floatFromHalf(half);
        if (std::isnan(v)) continue;
        ASSERT_EQ(halfFromFloat(v), half) << std::hex << h;
    }
    if (!__builtin_cpu_supports("f16c")) GTEST_SKIP() << "no F16C on this processor";
    for (std::uint32_t h = 0; h < 65536; ++h) {
        const float v = floatFromHalf(static_cast<std::uint16_t>(h));
        const float next = floatFromHalf(static_cast<std::uint16_t>((h & 0x7FFFu) == 0x7BFFu ? h : h + 1));
        const float probes[] = {v,
                                std::nextafter(v, 0.0f),
                                std::nextafter(v, 2.0f * v + 1.0f),
                                (v + next) * 0.5f,
                                std::nextafter((v + next) * 0.5f, 0.0f),
                                v * 1.0000001f};
        for (float p : probes) ASSERT_EQ(halfFromFloat(p), f16c(p)) << std::hex << h << " " << p;
    }
    for (float p : {65504.0f, 65519.0f, 65520.0f, 1e9f, -1e9f, INFINITY, -INFINITY, std::nanf(""), 1e-9f, -0.0f})
        EXPECT_EQ(halfFromFloat(p), f16c(p)) << p;
}

namespace flatrows {

// Varying b0[0] of the batch as the colour, with and without derivatives.
void varyingOut(const KernelContext& context, PixelBatch& b) {
    const std::uint32_t k = context.constant(0, 0);
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) b.colour[0][0][j] = b.varyings[k][j];
}

} // namespace flatrows

// Without derivatives a varying flat across a row is worked out once for the
// batch; every pixel must keep the bits the per-pixel formula gives, zeros'
// signs included: the same draw with derivatives works each pixel.
TEST(CpuRaster, VaryingsFlatAcrossARowKeepEachPixelsBits) {
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k[2] = {
            {"t-varying-ps", Stage::Pixel, nullptr, flatrows::varyingOut, nullptr, 0, 0},
            {"t-varying-flat-ps", Stage::Pixel, nullptr, flatrows::varyingOut, nullptr, 0, KernelNoDerivatives},
        };
        registerKernels(k);
    });
    Fixture f;
    // w 2 at every corner (one 1/w for the triangle, not 1). Varying 0
    // changes down only and passes through zero; 1 is -0 everywhere, 2 is
    // +0 at the top and tiny below; 3 changes across (the full plane).
    std::vector<std::vector<Vertex>> draws = {{{-2, -2, 0, 2, 1.0f, -0.0f, 0.0f, 0.5f},
                                               {6, -2, 0, 2, 1.0f, -0.0f, 0.0f, 2.5f},
                                               {-2, 6, 0, 2, -3.0f, -0.0f, 1e-38f, 0.5f}}};
    // Triangles whose first corner is mid-target, turned eight ways: rows
    // with pixels left and right of that corner, above and below it (a zero
    // times those offsets takes either sign), every varying -0.
    for (int turn = 0; turn < 8; ++turn) {
        const float a = static_cast<float>(turn) * 0.785398f, b = a + 2.6f;
        draws.push_back({{0, 0, 0, 2, -0.0f, -0.0f, -0.0f, -0.0f},
                         {6 * std::cos(a), 6 * std::sin(a), 0, 2, -0.0f, -0.0f, -0.0f, -0.0f},
                         {6 * std::cos(b), 6 * std::sin(b), 0, 2, -0.0f, -0.0f, -0.0f, -0.0f}});
    }
    for (const auto& tris : draws)
        for (std::uint32_t k = 0; k < 4; ++k) {
            std::vector<float> got[2];
            for (int flat = 0; flat < 2; ++flat) {
                auto target = f.target(Format::R32F, 37, 23, "varying");
                f.clear(*target, 7, 0, 0, 0);
                f.draw(target.get(), nullptr,
                       f.pipeline(flat != 0 ? "t-varying-flat-ps" : "t-varying-ps", Format::R32F), tris,
                       [&](CommandList& l) { l.setConstants(0, &k, 1, 0); });
                got[flat] = f.readFloats(*target);
            }
            ASSERT_EQ(got[0].size(), got[1].size());
            std::size_t mismatches = 0;
            for (std::size_t i = 0; i < got[0].size(); ++i)
                mismatches += std::bit_cast<std::uint32_t>(got[1][i]) != std::bit_cast<std::uint32_t>(got[0][i]);
            EXPECT_EQ(mismatches, 0u) << "varying " << k << " of draw " << (&tris - draws.data());
        }
}

namespace widelanes {

// Varying b0[0] of the batch, its ddx (b0[1] 1) or its ddy (2) as the colour.
void varyingOrSlope(const KernelContext& context, PixelBatch& b) {
    const std::uint32_t k = context.constant(0, 0), which = context.constant(0, 1);
    const float* from = which == 1 ? b.ddx[k] : which == 2 ? b.ddy[k] : b.varyings[k];
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) b.colour[0][0][j] = from[j];
}

} // namespace widelanes

// A batch's varyings worked out eight lanes at a time (AVX) give the bits of
// four at a time: random triangles with and without perspective (one w: a
// 1/w flat over the triangle) whose varyings are random, zeros of either
// sign, tiny, huge, infinite or NaN, the values and both derivatives, and
// without derivatives (the rows' flat varyings).
TEST(CpuRaster, VaryingsEightLanesAtATimeGiveTheBitsOfFour) {
    if (!lanes::processorHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k[2] = {
            {"t-slopes-ps", Stage::Pixel, nullptr, widelanes::varyingOrSlope, nullptr, 0, 0},
            {"t-slopes-flat-ps", Stage::Pixel, nullptr, widelanes::varyingOrSlope, nullptr, 0, KernelNoDerivatives},
        };
        registerKernels(k);
    });
    std::mt19937 random(89);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {0.0f, -0.0f, 1e-40f, -3e-39f, 1e30f, -2e31f, inf, -inf, nan, 0.5f};
    const auto value = [&] {
        const std::uint32_t pick = random() % 16;
        return pick < 10 ? odd[pick] : unit(random) * 8.0f;
    };
    Fixture f;
    std::size_t compared = 0;
    for (int draw = 0; draw < 48; ++draw) {
        const bool oneW = draw % 3 != 1;
        std::vector<Vertex> tri;
        for (int v = 0; v < 3; ++v) {
            const float w = oneW ? 1.5f : 0.5f + static_cast<float>(random() % 8) * 0.5f;
            tri.push_back(
                {unit(random) * 1.6f * w, unit(random) * 1.6f * w, 0.25f * w, w, value(), value(), value(), value()});
        }
        // One value at every corner: flat across each row; zeros of either
        // sign there take the plane's (a zero times offsets of both signs).
        if (draw % 4 == 0)
            for (Vertex& v : tri) v.r = tri[0].r;
        if (draw % 8 == 0)
            for (Vertex& v : tri) {
                v.r = -0.0f;
                v.g = 0.0f;
            }
        for (const bool derivatives : {true, false})
            for (std::uint32_t k = 0; k < 4; ++k)
                for (std::uint32_t which = 0; which < (derivatives ? 3u : 1u); ++which) {
                    const char* kernel = derivatives ? "t-slopes-ps" : "t-slopes-flat-ps";
                    std::vector<float> got[2];
                    for (int wide = 0; wide < 2; ++wide) {
                        lanes::setProcessorAvx2(wide != 0);
                        auto target = f.target(Format::R32F, 45, 29, "lanes");
                        f.clear(*target, 7, 0, 0, 0);
                        const std::uint32_t words[2] = {k, which};
                        f.draw(target.get(), nullptr, f.pipeline(kernel, Format::R32F), tri,
                               [&](CommandList& l) { l.setConstants(0, words, 2, 0); });
                        got[wide] = f.readFloats(*target);
                    }
                    lanes::setProcessorAvx2(true);
                    std::size_t mismatches = 0;
                    for (std::size_t i = 0; i < got[0].size(); ++i) {
                        mismatches +=
                            std::bit_cast<std::uint32_t>(got[1][i]) != std::bit_cast<std::uint32_t>(got[0][i]);
                        compared += std::bit_cast<std::uint32_t>(got[0][i]) != std::bit_cast<std::uint32_t>(7.0f);
                    }
                    EXPECT_EQ(mismatches, 0u)
                        << "draw " << draw << ", " << kernel << ", varying " << k << ", " << which;
                }
    }
    EXPECT_GT(compared, 20000u) << "pixels drawn";
}

// Triangles cut at the near plane: each piece's depth, pixel by pixel, lies
// within 1e-5 of the exact plane of the whole triangle (its homogeneous
// plane in double precision), so the pieces of one triangle agree with each
// other and with the geometry beside them; each pixel is covered once.
// "t-depth-ps": each pixel's depth as its red.
void depthAsRed(const KernelContext&, PixelBatch& b) {
    for (std::uint32_t j = 0; j < b.count; ++j) {
        b.colour[0][0][j] = b.depth[j];
        b.colour[0][1][j] = b.colour[0][2][j] = 0.0f;
        b.colour[0][3][j] = 1.0f;
    }
}

TEST(CpuRaster, ClippedPiecesKeepTheWholeTrianglesDepthPlane) {
    constexpr std::uint32_t kSide = 96;
    const KernelInfo depthKernel{
        "t-depth-ps", Stage::Pixel, nullptr, depthAsRed, nullptr, 0, KernelReadsDepth | KernelNoDerivatives};
    registerKernels({&depthKernel, 1});
    Fixture f;
    auto target = f.target(Format::R32F, kSide, kSide, "count");
    auto depthRed = f.target(Format::R32F, kSide, kSide, "depth as red");
    auto depth = f.target(Format::D32, kSide, kSide, "depth");
    // View-space corners through a perspective of near 0.1 and far 100
    // (depth 0 at the near plane, clip w the view distance).
    constexpr double kNear = 0.1, kFar = 100.0;
    const auto project = [](double x, double y, double z) {
        const double scale = kFar / (kFar - kNear);
        return std::array<double, 4>{x, y, (z - kNear) * scale, z};
    };
    const struct {
        const char* what;
        double corners[3][3];
    } cases[] = {
        {"a long sliver from before the near plane", {{-2.0, -0.5, 0.05}, {2.0, -0.5, 0.06}, {0.1, -0.49, 3.0}}},
        {"the road under the eye", {{-5.0, -1.0, 0.01}, {5.0, -1.0, 0.01}, {0.0, -1.0, 40.0}}},
        {"a corner behind the eye", {{-1.0, 1.0, -1.0}, {1.0, 1.0, 2.0}, {0.0, -1.0, 2.0}}},
        {"a wall seen nearly edge on", {{0.3, -1.0, 0.05}, {0.3, 1.0, 0.05}, {0.31, 0.0, 10.0}}},
        {"a sliver along the near plane", {{-1.0, -0.05, 0.09}, {1.0, -0.05, 0.11}, {1.0, -0.045, 0.12}}},
    };
    for (const auto& c : cases) {
        std::array<double, 4> clip[3];
        std::vector<Vertex> v;
        for (int k = 0; k < 3; ++k) {
            clip[k] = project(c.corners[k][0], c.corners[k][1], c.corners[k][2]);
            v.push_back({static_cast<float>(clip[k][0]), static_cast<float>(clip[k][1]), static_cast<float>(clip[k][2]),
                         static_cast<float>(clip[k][3]), 1, 1, 1, 1});
            for (int q = 0; q < 4; ++q) clip[k][q] = (&v.back().x)[q]; // the plane of the floats drawn
        }
        // l orthogonal to the three clip positions: z / w = -(lx x / w + ly y / w + lw) / lz.
        const auto minor = [&](int skip) {
            int cols[3], n = 0;
            for (int q = 0; q < 4; ++q)
                if (q != skip) cols[n++] = q;
            const auto m = [&](int r, int k) { return clip[r][cols[k]]; };
            return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                   m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                   m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
        };
        const double lx = minor(0), ly = -minor(1), lz = minor(2), lw = -minor(3);
        f.clear(*target, 0, 0, 0, 0);
        GraphicsPipelineDesc p = counting(f);
        p.depthClip = 1;
        p.depthFormat = Format::D32;
        p.depthTest = 1;
        p.depthWrite = 1;
        p.depthCompare = CompareOp::Always;
        f.draw(target.get(), depth.get(), p, v, [&](CommandList& l) { l.clearDepth(*depth, 1.0f, 0); });
        GraphicsPipelineDesc d = f.pipeline("t-depth-ps", Format::R32F, Format::D32);
        d.depthClip = 1;
        d.depthTest = 1;
        d.depthWrite = 1;
        d.depthCompare = CompareOp::Always;
        f.draw(depthRed.get(), depth.get(), d, v, [&](CommandList& l) { l.clearDepth(*depth, 1.0f, 0); });
        const std::vector<float> counts = f.readFloats(*target), depths = f.readFloats(*depthRed);
        double worst = 0.0;
        int covered = 0;
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x) {
                // The count of pieces drawn (the colour 1 through the
                // perspective's interpolation: within 1e-5 of it).
                const float n = counts[y * kSide + x];
                ASSERT_TRUE(n == 0.0f || std::fabs(n - 1.0f) < 1e-5f)
                    << c.what << ": pixel " << x << ", " << y << " drawn " << n;
                if (n == 0.0f) continue;
                ++covered;
                const double nx = (x + 0.5) / kSide * 2.0 - 1.0, ny = 1.0 - (y + 0.5) / kSide * 2.0;
                const double exact = std::clamp(-(lx * nx + ly * ny + lw) / lz, 0.0, 1.0);
                worst = std::max(worst, std::fabs(depths[y * kSide + x] - exact));
            }
        EXPECT_GT(covered, 0) << c.what;
        EXPECT_LE(worst, 1e-5) << c.what << ": the largest distance from the exact plane";
    }
}

// Clears of large targets, which the workers share by rows: every texel of
// the colour, the depth and the stencil takes its value at any thread
// count. A full-screen draw that passes only where depth and stencil hold
// their cleared values adds one to the cleared colour.
TEST(CpuRaster, LargeClearsReachEveryTexelAtEveryThreadCount) {
    constexpr std::uint32_t w = 320, h = 241; // rows that do not split evenly
    for (unsigned threads : {1u, 2u, 8u}) {
        Fixture f(threads);
        auto target = f.target(Format::R32F, w, h, "count");
        auto depth = f.target(Format::D32S8, w, h, "depth");
        GraphicsPipelineDesc check = counting(f);
        check.depthFormat = Format::D32S8;
        check.depthTest = 1;
        check.depthWrite = 0;
        check.depthCompare = CompareOp::Equal;
        check.stencilTest = 1;
        check.stencilCompare = CompareOp::Equal;
        f.clear(*target, 0.25f, 0, 0, 0);
        const std::vector<Vertex> screen = {at(0, 0, w, h, 0.375f), at(2 * w, 0, w, h, 0.375f),
                                            at(0, 2 * h, w, h, 0.375f)};
        f.draw(target.get(), depth.get(), check, screen, [&](CommandList& l) {
            l.clearDepth(*depth, 0.375f, 0x5A);
            l.setStencilRef(0x5A);
        });
        const std::vector<float> counts = f.readFloats(*target);
        ASSERT_EQ(counts.size(), std::size_t{w} * h);
        std::size_t wrong = 0;
        for (float c : counts) wrong += c != 1.25f;
        EXPECT_EQ(wrong, 0u) << threads << " threads";
    }
}

namespace someread {

constexpr std::uint32_t kVaryings = 24;

// "t-many-vs": the position as "t-vs" takes it and 24 varyings of the
// position and the colour, 20 and 21 the same at every vertex.
void manyVaryings(const KernelContext&, const VertexInput& in, VertexOutput& out) {
    const float* p = &in.attributes[0].x;
    const float* c = &in.attributes[1].x;
    for (std::uint32_t q = 0; q < 4; ++q) out.position[q] = p[q];
    for (std::uint32_t k = 0; k < kVaryings; ++k)
        out.varyings[k] = c[k % 4] * static_cast<float>(k + 1) + p[k % 2] * 0.25f * static_cast<float>(k);
    out.varyings[20] = 0.75f;
    out.varyings[21] = -0.0f;
}

// "t-some-ps": reads the varyings of b0[0] (its KernelInfo::reads says so),
// with the derivatives of 0 and 1, and writes their bits folded into one
// word as the red. Where b0[1] is 1 it checks that every other varying and
// derivative is +0, and writes 0xDEADBEEF where one is not.
std::uint32_t readsOfConstant(const KernelContext& k, const void*) { return k.constant(0, 0); }

void someVaryings(const KernelContext& k, PixelBatch& b) {
    const std::uint32_t reads = k.constant(0, 0);
    const bool check = k.constant(0, 1) == 1;
    for (std::uint32_t j = 0; j < b.count; ++j) {
        std::uint32_t hash = 2166136261u;
        const auto fold = [&](float v) { hash = (hash ^ std::bit_cast<std::uint32_t>(v)) * 16777619u; };
        bool stray = false;
        for (std::uint32_t q = 0; q < kMaxVaryings; ++q) {
            if ((reads & (1u << q)) != 0) {
                fold(b.varyings[q][j]);
                if (q < 2) {
                    fold(b.ddx[q][j]);
                    fold(b.ddy[q][j]);
                }
            } else {
                stray = stray || std::bit_cast<std::uint32_t>(b.varyings[q][j]) != 0 ||
                        std::bit_cast<std::uint32_t>(b.ddx[q][j]) != 0 ||
                        std::bit_cast<std::uint32_t>(b.ddy[q][j]) != 0;
            }
        }
        if (check && stray) hash = 0xDEADBEEFu;
        b.colour[0][0][j] = std::bit_cast<float>(hash);
    }
}

} // namespace someread

// A kernel that names the varyings it reads gets the bits an all-varyings
// draw gives for each of them, and zeros for the others (and for their
// derivatives), draw after draw on one device whatever the earlier draws
// read, on 1, 2 and 8 threads: triangles whose w differs at each corner, one
// of one w (1/w flat across it), and runs of every length.
TEST(CpuRaster, AKernelThatReadsSomeVaryingsGetsTheirBitsAndZerosElsewhere) {
    static std::once_flag once;
    std::call_once(once, [] {
        KernelInfo k[2];
        k[0] = {"t-many-vs", Stage::Vertex, someread::manyVaryings, nullptr, nullptr, someread::kVaryings, 0};
        k[1] = {"t-some-ps", Stage::Pixel, nullptr, someread::someVaryings, nullptr, 0, KernelDerivativesOfTwo};
        k[1].reads = someread::readsOfConstant;
        registerKernels(k);
    });
    constexpr float kW = 45, kH = 29;
    const auto corner = [&](float px, float py, float w, float r, float g, float b, float a) {
        return Vertex{(px / kW * 2.0f - 1.0f) * w, (1.0f - py / kH * 2.0f) * w, 0.5f, w, r, g, b, a};
    };
    const std::vector<Vertex> tris = {
        corner(-3, -2, 1.0f, 0.1f, 0.7f, -0.3f, 2.0f),        corner(40, 3, 3.5f, 0.9f, -0.2f, 0.6f, 0.4f),
        corner(5, 31, 0.6f, -0.5f, 0.3f, 1.5f, 0.05f),        corner(44, 1, 2.0f, 0.2f, 0.4f, 0.8f, 0.1f),
        corner(47, 27, 2.0f, 1.1f, -0.9f, 0.3f, 0.6f),        corner(20, 28, 2.0f, -0.4f, 0.5f, 0.2f, 0.9f),
        corner(13.3f, 9.7f, 1.7f, 0.0f, -0.0f, 3.0f, 1.0f),   corner(31.1f, 14.2f, 0.8f, 0.5f, 0.5f, 0.5f, 0.5f),
        corner(17.9f, 25.6f, 1.2f, -1.0f, 2.0f, -3.0f, 4.0f),
    };
    // Draw after draw: all, few, none, others, past the vertex kernel's 24.
    const std::uint32_t masks[] = {0xFFFFFFFFu, 0x3u,        0x00F0F0F0u, 0u,          0x00300001u,
                                   0x00FFFFFFu, 0x0000C00Cu, 0xFF000002u, 0x00FFFFFFu, 0x1u};
    const auto run = [&](unsigned threads, bool reads) {
        setVaryingReads(reads);
        Fixture f(threads);
        GraphicsPipelineDesc p = f.pipeline("t-some-ps", Format::R32F);
        p.vs = kernelCode("t-many-vs");
        std::vector<std::vector<float>> pictures;
        for (const std::uint32_t mask : masks) {
            auto target = f.target(Format::R32F, static_cast<std::uint32_t>(kW), static_cast<std::uint32_t>(kH));
            f.clear(*target, 7, 0, 0, 0);
            const std::uint32_t constants[2] = {mask, reads ? 1u : 0u};
            f.draw(target.get(), nullptr, p, tris, [&](CommandList& l) { l.setConstants(0, constants, 2, 0); });
            pictures.push_back(f.readFloats(*target));
        }
        setVaryingReads(true);
        return pictures;
    };
    for (const unsigned threads : {1u, 2u, 8u}) {
        const auto all = run(threads, false), some = run(threads, true);
        for (std::size_t d = 0; d < std::size(masks); ++d) {
            std::size_t drawn = 0, differ = 0, stray = 0;
            for (std::size_t i = 0; i < all[d].size(); ++i) {
                const std::uint32_t a = std::bit_cast<std::uint32_t>(all[d][i]);
                const std::uint32_t s = std::bit_cast<std::uint32_t>(some[d][i]);
                drawn += a != std::bit_cast<std::uint32_t>(7.0f);
                differ += a != s;
                stray += s == 0xDEADBEEFu;
            }
            EXPECT_GT(drawn, 500u) << "draw " << d;
            EXPECT_EQ(differ, 0u) << "draw " << d << " on " << threads << " threads";
            EXPECT_EQ(stray, 0u) << "draw " << d << " on " << threads << " threads";
        }
    }
}

} // namespace
} // namespace varnel::rhi::cpu::test
