// Whole-batch lane work against the one-pixel rules it stands for, bit for
// bit, and point-sampled RGBA8 batches drawn through the device.

#include "fixture.hpp"
#include "rhi/cpu/lanes.hpp"
#include "rhi/cpu/run.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace varnel::rhi::cpu::test {
namespace {

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The ways floats become halves: SSE2, the processor's conversion four
// lanes wide, and eight wide where it has AVX2 (where it lacks F16C or AVX2
// a path falls back to the one before it, and the case repeats that one).
struct ConversionPath {
    const char* name;
    bool halves, avx2;
    void set() const {
        lanes::setProcessorHalves(halves);
        lanes::setProcessorAvx2(avx2);
    }
};
constexpr ConversionPath kConversionPaths[] = {
    {"SSE2", false, false}, {"F16C, four lanes", true, false}, {"F16C, eight lanes", true, true}};
void restoreConversionPaths() {
    lanes::setProcessorHalves(true);
    lanes::setProcessorAvx2(true);
}

// A w x h texture of `format` holding `packed` rows, in `use`.
std::shared_ptr<Texture> filledTexture(Fixture& f, Format format, std::uint32_t w, std::uint32_t h,
                                       const std::vector<std::uint8_t>& packed, std::uint32_t use, const char* name) {
    Device& d = *f.device;
    TextureDesc t;
    t.format = format;
    t.width = w;
    t.height = h;
    t.usage = UseCopyDest | UseCopySource | UseShaderRead | UseRenderTarget;
    t.initialUse = UseCopyDest;
    t.name = name;
    auto texture = d.createTexture(t);
    const CopyLayout layout = d.copyLayout(format, w, h, 0);
    const std::size_t row = packed.size() / h;
    std::vector<std::uint8_t> staged(layout.offset + layout.bytes);
    for (std::uint32_t y = 0; y < h; ++y)
        std::memcpy(&staged[layout.offset + y * layout.rowPitch], &packed[y * row], row);
    auto up = f.upload(staged.data(), staged.size(), "texels");
    CommandList* list = d.createCommandList();
    list->copyBufferToTexture(*texture, 0, *up, layout, 0, 0);
    list->use(*texture, use, -1);
    d.waitIdle(d.submit(list));
    return texture;
}

// A side x side texture of `format` from packed rows, left readable by kernels.
std::shared_ptr<Texture> sampledPicture(Fixture& f, Format format, std::uint32_t side,
                                        const std::vector<std::uint8_t>& packed, const char* name) {
    return filledTexture(f, format, side, side, packed, UseShaderRead, name);
}

// The one-pixel rule of point sampling with clamp: floor to an integer
// clamped to +-10^9 (NaN gives -10^9), then clamped to [0, size).
std::int32_t pointIndex(float u, std::int32_t size) {
    const float x = u * static_cast<float>(size);
    std::int32_t i;
    if (!(x > -1.0e9f))
        i = -1000000000;
    else if (x > 1.0e9f)
        i = 1000000000;
    else
        i = static_cast<std::int32_t>(std::floor(x));
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

// The instruction sets the lanes choose at run time are the ones the system
// names for the processor (Linux's flags; elsewhere nothing to compare).
TEST(CpuLanes, TheProcessorsInstructionSetsAreTheOnesTheSystemNames) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line) && line.rfind("flags", 0) != 0) {}
    if (line.rfind("flags", 0) != 0) GTEST_SKIP() << "no processor flags to compare";
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string w; words >> w;) flags.insert(w);
    const struct {
        const char* flag;
        bool has;
    } sets[] = {{"avx2", lanes::processorHasAvx2()}, {"f16c", lanes::processorHasF16c()}};
    for (const auto& set : sets) EXPECT_EQ(set.has, flags.count(set.flag) == 1) << set.flag;
}

#if defined(__SSE2__)
// Every byte over 255 by two multiplies and an add, four and eight lanes at
// a time: the bits of the division (hand-worked: 1 / 255 is 0x1.010102p-8,
// 128 / 255 0x1.010102p-1, 255 / 255 exactly 1).
[[gnu::target("avx2")]] void byteUnitsEightAtATime(const float* n, float* out) {
    _mm256_storeu_ps(out, lanes::byteUnits8(_mm256_loadu_ps(n)));
}

TEST(CpuLanes, BytesOverTwoHundredFiftyFiveWithoutADivisionGiveTheQuotientsBits) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(1.0f / 255.0f), std::bit_cast<std::uint32_t>(0x1.010102p-8f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(128.0f / 255.0f), std::bit_cast<std::uint32_t>(0x1.010102p-1f));
    alignas(16) float n[256], four[256], eight[256];
    for (int i = 0; i < 256; ++i) n[i] = static_cast<float>(i);
    for (int i = 0; i < 256; i += 4) _mm_store_ps(four + i, lanes::byteUnits(_mm_load_ps(n + i)));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(four[1]), std::bit_cast<std::uint32_t>(0x1.010102p-8f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(four[128]), std::bit_cast<std::uint32_t>(0x1.010102p-1f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(four[255]), std::bit_cast<std::uint32_t>(1.0f));
    const bool avx2 = lanes::processorHasAvx2();
    if (avx2)
        for (int i = 0; i < 256; i += 8) byteUnitsEightAtATime(n + i, eight + i);
    for (int i = 0; i < 256; ++i) {
        const float want = static_cast<float>(i) / 255.0f;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(four[i]), std::bit_cast<std::uint32_t>(want)) << i;
        if (avx2) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(eight[i]), std::bit_cast<std::uint32_t>(want)) << i;
        }
    }
    if (!avx2) GTEST_SKIP() << "the processor has no AVX2: eight at a time not checked";
}
#endif

// A screen coordinate in 1/256 pixels: v x 256 rounded to the nearest,
// ties to even, as std::nearbyint rounds it; on x86-64 a value out of
// int64's range, an infinity or NaN gives the lowest int64.
TEST(CpuLanes, SnappedCoordinatesRoundAsNearbyintDoes) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float v;
        std::int64_t snapped;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {1.0f, 256},
        {-1.0f, -256},
        {0.5f / 256.0f, 0}, // ties to even
        {1.5f / 256.0f, 2},
        {2.5f / 256.0f, 2},
        {-0.5f / 256.0f, 0},
        {-1.5f / 256.0f, -2},
        {-2.5f / 256.0f, -2},
        {0.6f / 256.0f, 1},
        {-0.6f / 256.0f, -1},
        {639.501953125f, 163712}, // 163712.5
        {639.505859375f, 163714}, // 163713.5
        {std::numeric_limits<float>::denorm_min(), 0},
        {std::nextafter(36028797018963968.0f, 0.0f), 9223371487098961920}, // (2^55 - 2^31) x 256
        {-36028797018963968.0f, lowest},                                   // -2^63 exactly
    };
    for (const auto& c : cases) EXPECT_EQ(lanes::snapFixed(c.v), c.snapped) << c.v;
#if defined(__x86_64__)
    for (const float v : {36028797018963968.0f, std::nextafter(36028797018963968.0f, inf), 1e30f, -1e30f,
                          std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), inf, -inf, nan})
        EXPECT_EQ(lanes::snapFixed(v), lowest) << v;
#endif
    // Values of every scale within range against nearbyint itself.
    std::mt19937 random(7);
    int compared = 0;
    while (compared < 200000) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        if (!(std::fabs(v) < 3.0e16f)) continue;
        ++compared;
        const auto want = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(v) * 256.0));
        ASSERT_EQ(lanes::snapFixed(v), want) << v;
    }
}

TEST(CpuLanes, BatchWorkMatchesTheOnePixelRules) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Conversion to UNORM8: around every step, the ends, and what lies past them.
    std::vector<float> values = {nan, -nan, -inf, inf, -1.0f, -0.0f, 0.0f, 1e-30f, 1.0f, 1.5f, 1e30f};
    for (int n = 0; n <= 255; ++n) {
        const float step = (static_cast<float>(n) + 0.5f) / 255.0f;
        values.insert(values.end(),
                      {static_cast<float>(n) / 255.0f, step, std::nextafter(step, 0.0f), std::nextafter(step, 2.0f)});
    }
    while (values.size() % kPixelBatch != 0) values.push_back(0.25f);
    for (std::size_t at = 0; at < values.size(); at += kPixelBatch) {
        float colour[4][kPixelBatch];
        for (std::uint32_t c = 0; c < 4; ++c)
            for (std::uint32_t j = 0; j < kPixelBatch; ++j) colour[c][j] = values[at + (j + c * 5) % kPixelBatch];
        std::uint32_t texels[kPixelBatch];
        lanes::packUnorm8(colour, texels);
        for (std::uint32_t j = 0; j < kPixelBatch; ++j)
            for (std::uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ((texels[j] >> (8 * c)) & 0xFF, unorm8FromFloat(colour[c][j])) << colour[c][j];
    }

    // Texel indices with clamp, for sizes 1, 7 and 256.
    std::vector<float> coordinates = {nan, -inf, inf, -1e10f, 1e10f, -0.5f, -0.0f, 0.0f, 1.0f, 0.999999f, 2.0f};
    for (int i = -3; i <= 260; ++i) {
        const float u = static_cast<float>(i) / 256.0f;
        coordinates.insert(coordinates.end(), {u, std::nextafter(u, -1.0f), std::nextafter(u, 2.0f)});
    }
    while (coordinates.size() % kPixelBatch != 0) coordinates.push_back(0.5f);
    for (const std::int32_t size : {1, 7, 256})
        for (std::size_t at = 0; at < coordinates.size(); at += kPixelBatch) {
            std::int32_t index[kPixelBatch];
            lanes::clampedTexels(&coordinates[at], static_cast<float>(size), size, index);
            for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
                ASSERT_EQ(index[j], pointIndex(coordinates[at + j], size)) << coordinates[at + j] << " of " << size;
                ASSERT_EQ(lanes::clampedTexel(coordinates[at + j], static_cast<float>(size), size), index[j]);
            }
        }

    // Point-sampled texels as component planes: every byte as n / 255, the
    // bits of the division, along one row (one v) and down a column.
    std::uint8_t row[2][256 * 4];
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint8_t texel[4] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                       static_cast<std::uint8_t>(i ^ 0x5A), static_cast<std::uint8_t>(i * 7)};
        std::memcpy(&row[0][i * 4], texel, 4);
        for (std::uint32_t c = 0; c < 4; ++c) row[1][i * 4 + c] = static_cast<std::uint8_t>(~texel[c]);
    }
    for (std::uint32_t at = 0; at < 256; at += kPixelBatch)
        for (const bool column : {false, true}) {
            float u[kPixelBatch], v[kPixelBatch], planes[4][kPixelBatch];
            for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
                u[j] = (static_cast<float>(at + j) + 0.5f) / 256.0f;
                v[j] = column ? static_cast<float>(j % 2) * 0.5f + 0.25f : 0.75f;
            }
            lanes::pointClampRgba8(&row[0][0], sizeof row[0], 256, 2, u, v, planes);
            for (std::uint32_t j = 0; j < kPixelBatch; ++j)
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const std::uint8_t n = row[v[j] < 0.5f ? 0 : 1][(at + j) * 4 + c];
                    ASSERT_EQ(bits(planes[c][j]), bits(static_cast<float>(n) / 255.0f)) << int{n};
                }
        }

    // Pixel centres and varyings' planes.
    float fx[kPixelBatch], iq[kPixelBatch], out[kPixelBatch], once[kPixelBatch];
    lanes::centres(37, 3.7109375f, fx);
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        ASSERT_EQ(bits(fx[j]), bits(static_cast<float>(37 + static_cast<std::int32_t>(j)) + 0.5f - 3.7109375f));
        iq[j] = 1.0f / (0.75f + 0.01f * fx[j]);
    }
    lanes::plane(0.3f, -0.0171f, fx, iq, out);
    lanes::planeOnce(0.3f, -0.0171f, fx, iq[5], once);
    for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
        ASSERT_EQ(bits(out[j]), bits((0.3f + -0.0171f * fx[j]) * iq[j]));
        ASSERT_EQ(bits(once[j]), bits((0.3f + -0.0171f * fx[j]) * iq[5]));
    }
}

TEST(CpuLanes, RowsOfHalvesAndBytesConvertAsTexelsDo) {
    // Every half to a float and back as the one-texel rules do: rows of
    // RGBA16F texels as component planes, in runs of every length to 9 (the
    // lane groups and what is left after them), then in runs of 61 (the
    // processor's own conversion, eight texels at a time, up to the first
    // eight with an infinity or a NaN).
    std::vector<std::uint16_t> halves(65536 + 4 * 3);
    for (std::size_t i = 0; i < halves.size(); ++i) halves[i] = static_cast<std::uint16_t>(i * 40503u);
    for (std::uint32_t h = 0; h < 65536; ++h) halves[h] = static_cast<std::uint16_t>(h);
    const std::uint32_t texels = static_cast<std::uint32_t>(halves.size() / 4);
    std::vector<float> planes[4];
    for (auto& p : planes) p.assign(texels, -7.0f);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(halves.data());
    for (std::uint32_t at = 0, run = 1; at < texels; at += run, run = run % 9 + 1) {
        const std::uint32_t n = std::min(run, texels - at);
        lanes::rgba16fToPlanes(bytes + std::size_t{at} * 8, n, &planes[0][at], &planes[1][at], &planes[2][at],
                               &planes[3][at]);
    }
    for (std::uint32_t i = 0; i < texels; ++i)
        for (std::uint32_t c = 0; c < 4; ++c)
            ASSERT_EQ(bits(planes[c][i]), bits(floatFromHalf(halves[std::size_t{i} * 4 + c]))) << i << " " << c;
    for (auto& p : planes) p.assign(texels, -7.0f);
    for (std::uint32_t at = 0; at < texels; at += 61)
        lanes::rgba16fToPlanes(bytes + std::size_t{at} * 8, std::min(61u, texels - at), &planes[0][at], &planes[1][at],
                               &planes[2][at], &planes[3][at]);
    for (std::uint32_t i = 0; i < texels; ++i)
        for (std::uint32_t c = 0; c < 4; ++c)
            ASSERT_EQ(bits(planes[c][i]), bits(floatFromHalf(halves[std::size_t{i} * 4 + c])))
                << "in long runs, " << i << " " << c;

    // The same halves as RG16F texels: red and green planes.
    const std::uint32_t pairs = static_cast<std::uint32_t>(halves.size() / 2);
    std::vector<float> red(pairs, -7.0f), green(pairs, -7.0f);
    for (std::uint32_t at = 0, run = 1; at < pairs; at += run, run = run % 9 + 1) {
        const std::uint32_t n = std::min(run, pairs - at);
        lanes::rg16fToPlanes(bytes + std::size_t{at} * 4, n, &red[at], &green[at]);
    }
    for (std::uint32_t i = 0; i < pairs; ++i) {
        ASSERT_EQ(bits(red[i]), bits(floatFromHalf(halves[std::size_t{i} * 2]))) << i;
        ASSERT_EQ(bits(green[i]), bits(floatFromHalf(halves[std::size_t{i} * 2 + 1]))) << i;
    }
    // In long runs too (eight texels at a time through the processor's own
    // conversion where it has one, up to the first eight with an infinity
    // or a NaN), with and without it.
    for (const bool own : {true, false}) {
        lanes::setProcessorHalves(own);
        red.assign(pairs, -7.0f);
        green.assign(pairs, -7.0f);
        for (std::uint32_t at = 0; at < pairs; at += 61)
            lanes::rg16fToPlanes(bytes + std::size_t{at} * 4, std::min(61u, pairs - at), &red[at], &green[at]);
        lanes::setProcessorHalves(true);
        for (std::uint32_t i = 0; i < pairs; ++i) {
            ASSERT_EQ(bits(red[i]), bits(floatFromHalf(halves[std::size_t{i} * 2]))) << "in long runs, " << i;
            ASSERT_EQ(bits(green[i]), bits(floatFromHalf(halves[std::size_t{i} * 2 + 1]))) << "in long runs, " << i;
        }
    }

    // Bytes as R8 texels: every byte's n / 255, in runs of every length to
    // 37 (groups of sixteen and what is left).
    std::vector<std::uint8_t> r8(3 * 256 + 11);
    for (std::size_t i = 0; i < r8.size(); ++i) r8[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<float> plane(r8.size(), -7.0f);
    for (std::uint32_t at = 0, run = 1; at < r8.size(); at += run, run = run % 37 + 1)
        lanes::r8ToPlane(r8.data() + at, std::min<std::uint32_t>(run, static_cast<std::uint32_t>(r8.size()) - at),
                         &plane[at]);
    for (std::size_t i = 0; i < r8.size(); ++i) ASSERT_EQ(bits(plane[i]), bits(kUnormToFloat[r8[i]])) << i;

    // Floats to halves toward zero: every half's float and its neighbours,
    // the edges of the half's range and of its subnormals, NaNs and zeros.
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 inf,
                                 -inf,
                                 65504.0f,
                                 65519.99f,
                                 65520.0f,
                                 65536.0f,
                                 1e30f,
                                 -1e30f,
                                 std::numeric_limits<float>::denorm_min(),
                                 1e-40f,
                                 -1e-40f,
                                 5.9604645e-08f,
                                 2.9802322e-08f,
                                 6.1035156e-05f,
                                 6.1035152e-05f,
                                 1.0f / 3.0f};
    for (std::uint32_t b : {0x7F800001u, 0x7FC00000u, 0xFFBFFFFFu, 0x7FFFFFFFu, 0xFF802000u})
        values.push_back(std::bit_cast<float>(b));
    for (std::uint32_t h = 0; h < 65536; h += 3) {
        const float f = floatFromHalf(static_cast<std::uint16_t>(h));
        values.insert(values.end(), {f, std::nextafter(f, 0.0f), std::nextafter(f, inf), std::nextafter(f, -inf)});
    }
    // And floats of any bits.
    std::mt19937 anyBits(16);
    for (int k = 0; k < 100000; ++k) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(anyBits())));
    while (values.size() % 4 != 0) values.push_back(0.5f);
    const std::uint32_t count = static_cast<std::uint32_t>(values.size() / 4);
    std::vector<float> r(count), g(count), b(count), a(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        r[i] = values[i];
        g[i] = values[count + i];
        b[i] = values[2 * count + i];
        a[i] = values[3 * count + i];
    }
    // In SSE2 and through the processor's own conversion where it has one,
    // four and eight lanes wide, in runs of 1 to 17 (a batch and one more):
    // every place of a texel in a group of eight or four and past them.
    for (const ConversionPath path : kConversionPaths) {
        path.set();
        std::vector<std::uint16_t> out(std::size_t{count} * 4, 0xAAAA);
        auto* outBytes = reinterpret_cast<std::uint8_t*>(out.data());
        for (std::uint32_t at = 0, run = 1; at < count; at += run, run = run % 17 + 1) {
            const std::uint32_t n = std::min(run, count - at);
            lanes::planesToRgba16f(&r[at], &g[at], &b[at], &a[at], n, outBytes + std::size_t{at} * 8);
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const float in[4] = {r[i], g[i], b[i], a[i]};
            for (std::uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ(out[std::size_t{i} * 4 + c], halfFromFloat(in[c]))
                    << in[c] << " bits " << bits(in[c]) << " (" << path.name << ")";
        }
        // Nothing past the run is written.
        std::vector<std::uint16_t> edge(4 * 18, 0xAAAA);
        lanes::planesToRgba16f(r.data(), g.data(), b.data(), a.data(), 17,
                               reinterpret_cast<std::uint8_t*>(edge.data()));
        for (std::size_t k = 4 * 17; k < edge.size(); ++k) ASSERT_EQ(edge[k], 0xAAAA) << path.name;
    }
    restoreConversionPaths();

    // RGBA8 rows: every byte as n / 255, in runs of 1 to 9.
    std::vector<std::uint8_t> row(256 * 4 + 36);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>(i < 1024 ? i / 4 + (i % 4) * 64 : i);
    const std::uint32_t bytesTexels = static_cast<std::uint32_t>(row.size() / 4);
    std::vector<float> unorm[4];
    for (auto& p : unorm) p.assign(bytesTexels, -7.0f);
    for (std::uint32_t at = 0, run = 1; at < bytesTexels; at += run, run = run % 9 + 1) {
        const std::uint32_t n = std::min(run, bytesTexels - at);
        lanes::rgba8ToPlanes(&row[std::size_t{at} * 4], n, &unorm[0][at], &unorm[1][at], &unorm[2][at], &unorm[3][at]);
    }
    for (std::uint32_t i = 0; i < bytesTexels; ++i)
        for (std::uint32_t c = 0; c < 4; ++c)
            ASSERT_EQ(bits(unorm[c][i]), bits(static_cast<float>(row[std::size_t{i} * 4 + c]) / 255.0f))
                << i << " " << c;
}

TEST(CpuLanes, PointSampledBatchesReadEveryByteAsItsTexel) {
    // Texel (x, y) of a 40 x 40 picture: every byte value in every component.
    constexpr std::uint32_t kSide = 40;
    std::vector<std::uint8_t> picture(kSide * kSide * 4);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<std::uint8_t>(i * 7 + i / 160);
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t n = 0; n < 256; ++n)
            picture[(std::size_t{n} * 5 + c * 3) % (kSide * kSide) * 4 + c] = static_cast<std::uint8_t>(n);
    // The kernel samples b0[0] at varyings (0, 1), or (1, 0) when b0[1] is
    // 1: rows of one v, or of one u, a batch at once.
    static std::once_flag once;
    std::call_once(once, [] {
        KernelInfo k{"t-batch-read-ps",
                     Stage::Pixel,
                     nullptr,
                     [](const KernelContext& context, PixelBatch& b) {
                         const bool across = context.constant(0, 1) == 1;
                         context.sampleLevels(0, context.constant(0, 0), b.varyings[across ? 1 : 0],
                                              b.varyings[across ? 0 : 1], 0.0f, b.count, b.colour[0]);
                     },
                     nullptr,
                     0,
                     0};
        registerKernels({&k, 1});
    });
    Fixture f;
    Device& d = *f.device;
    auto source = sampledPicture(f, Format::RGBA8, kSide, picture, "bytes");
    auto set = d.createDescriptorSet(1, "views");
    const std::int8_t all = -1;
    set->set(0, source.get(), all, false);

    // One triangle over the target; u = x / 40, v = y / 40 at each pixel.
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 1, 0, 0}, {3, -1, 0, 1, 2, 1, 0, 0}, {-1, 3, 0, 1, 0, -1, 0, 0}};
    for (const std::uint32_t across : {0u, 1u}) {
        auto target = f.target(Format::RGBA8, kSide, kSide, "copy");
        const std::uint32_t words[2] = {set->baseIndex(), across};
        f.draw(target.get(), nullptr, f.pipeline("t-batch-read-ps", Format::RGBA8), tri,
               [&](CommandList& l) { l.setConstants(0, words, 2, 0); });
        const auto copy = f.read(*target);
        for (std::uint32_t y = 0; y < kSide; ++y)
            for (std::uint32_t x = 0; x < kSide; ++x)
                for (std::uint32_t c = 0; c < 4; ++c) {
                    const std::uint32_t sx = across == 1 ? y : x, sy = across == 1 ? x : y;
                    ASSERT_EQ(copy[(y * kSide + x) * 4 + c], picture[(sy * kSide + sx) * 4 + c])
                        << "across " << across << " at " << x << "," << y << " component " << c;
                }
    }
    EXPECT_TRUE(d.debugMessages().empty());
}

TEST(CpuLanes, LinearSampledBatchesGiveEachSamplesBits) {
    // Each pixel of the target says whether the batch's linear samples of an
    // RGBA16F picture (b0[0]) matched sampleLevel's, lane by lane, bit for
    // bit. Rows take turns: plain coordinates across the picture's edges,
    // a NaN or infinite v, all lanes at a huge or infinite u, a negative
    // zero v, texel centres and their neighbours.
    static std::once_flag once;
    std::call_once(once, [] {
        KernelInfo k{"t-linear-compare-ps",
                     Stage::Pixel,
                     nullptr,
                     [](const KernelContext& context, PixelBatch& b) {
                         const float inf = std::numeric_limits<float>::infinity();
                         const float nan = std::numeric_limits<float>::quiet_NaN();
                         float u[kPixelBatch], v[kPixelBatch];
                         for (std::uint32_t j = 0; j < b.count; ++j) {
                             const float x = static_cast<float>(b.x + static_cast<std::int32_t>(j));
                             const float row = static_cast<float>(b.y) / 37.0f - 0.1f;
                             u[j] = x / 37.0f - 0.07f;
                             v[j] = row;
                             switch (b.y % 7) {
                                 case 1:
                                     v[j] = b.y % 2 == 0 ? nan : inf;
                                     break;
                                 case 2:
                                     u[j] = b.y % 3 == 0 ? 1.0e10f : inf;
                                     break;
                                 case 3:
                                     u[j] = b.y % 3 == 0 ? -inf : nan;
                                     break;
                                 case 4:
                                     v[j] = -0.0f;
                                     break;
                                 case 5:
                                     u[j] = (x + 0.5f) / 40.0f + (j % 3 == 0 ? 1.0e-7f : 0.0f);
                                     break;
                                 case 6:
                                     u[j] = std::nextafter(x / 40.0f, j % 2 == 0 ? inf : -inf);
                                     break;
                                 default:
                                     break;
                             }
                         }
                         float batch[4][kPixelBatch];
                         const std::uint32_t index = context.constant(0, 0);
                         context.sampleLevels(2, index, u, v, 0.0f, b.count, batch);
                         for (std::uint32_t j = 0; j < b.count; ++j) {
                             const Float4 one = context.sampleLevel(2, index, u[j], v[j], 0.0f);
                             const bool same = bits(one.x) == bits(batch[0][j]) && bits(one.y) == bits(batch[1][j]) &&
                                               bits(one.z) == bits(batch[2][j]) && bits(one.w) == bits(batch[3][j]);
                             for (std::uint32_t c = 0; c < 4; ++c) b.colour[0][c][j] = same ? 1.0f : 0.0f;
                         }
                     },
                     nullptr,
                     0,
                     0};
        registerKernels({&k, 1});
    });
    constexpr std::uint32_t kSide = 40;
    Fixture f;
    Device& d = *f.device;
    std::vector<std::uint8_t> halves(std::size_t{kSide} * kSide * 8);
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < halves.size(); i += 2) {
        state = state * 1664525u + 1013904223u;
        const std::uint16_t h = halfFromFloat(static_cast<float>(state >> 8) / 4194304.0f - 1.0f);
        std::memcpy(&halves[i], &h, 2);
    }
    auto source = sampledPicture(f, Format::RGBA16F, kSide, halves, "halves");
    auto set = d.createDescriptorSet(1, "views");
    set->set(0, source.get(), -1, false);
    // 42 wide: batches of 16, 16 and 10 (two lanes past the groups of four).
    auto target = f.target(Format::RGBA8, 42, 42, "matches");
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    const std::uint32_t index = set->baseIndex();
    f.draw(target.get(), nullptr, f.pipeline("t-linear-compare-ps", Format::RGBA8), tri,
           [&](CommandList& l) { l.setConstants(0, &index, 1, 0); });
    const auto matches = f.read(*target);
    for (std::uint32_t i = 0; i < 42 * 42; ++i) ASSERT_EQ(matches[i * 4], 255) << "at " << i % 42 << "," << i / 42;
    EXPECT_TRUE(d.debugMessages().empty());
}

// The kernel loads a row of b0[0] from three texels left of its batch with
// the green and alpha planes null, and says per pixel whether red and blue
// are load()'s (zeros outside the picture).
void rowsMatchLoads(const KernelContext& context, PixelBatch& b) {
    const std::uint32_t index = context.constant(0, 0);
    float red[kPixelBatch + 6], blue[kPixelBatch + 6];
    float* const planes[4] = {red, nullptr, blue, nullptr};
    context.loadRow(index, b.x - 3, b.y, b.count + 6, planes);
    bool same = true;
    for (std::uint32_t i = 0; i < b.count + 6; ++i) {
        const Float4 t = context.load(index, b.x - 3 + static_cast<std::int32_t>(i), b.y, 0);
        same = same && bits(t.x) == bits(red[i]) && bits(t.z) == bits(blue[i]);
    }
    // rowPlanes: two rows (the second above the level for row 0), from
    // inside the level and across its left edge, one plane and two (past an
    // R8 or R32F level's one).
    const std::int32_t ys[2] = {b.y, b.y - 1};
    for (const std::int32_t x : {b.x, b.x - 3})
        for (const std::uint32_t components : {1u, 2u}) {
            float spare[2 * 2 * (kPixelBatch + 3)];
            const float* held[2][4];
            context.rowPlanes(index, x, ys, 2, b.count + 3, components, spare, held);
            for (std::uint32_t r = 0; r < 2; ++r) {
                same = same && held[r][2] == nullptr && held[r][3] == nullptr &&
                       (components == 2) == (held[r][1] != nullptr);
                for (std::uint32_t i = 0; same && i < b.count + 3; ++i) {
                    const Float4 t = context.load(index, x + static_cast<std::int32_t>(i), ys[r], 0);
                    same = bits(t.x) == bits(held[r][0][i]) && (components == 1 || bits(t.y) == bits(held[r][1][i]));
                }
            }
        }
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][c][j] = same ? 1.0f : 0.0f;
}

TEST(CpuLanes, RowsSkipNullPlanesAndGiveTheLoadsBits) {
    // Once converted for each call, once kept for the draw (rows of 150
    // texels: runs kept in parts, the last one short).
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k[] = {
            {"t-row-null-ps", Stage::Pixel, nullptr, rowsMatchLoads, nullptr, 0, 0},
            {"t-row-kept-ps", Stage::Pixel, nullptr, rowsMatchLoads, nullptr, 0, KernelRereadsRows}};
        registerKernels(k);
    });
    for (const char* kernel : {"t-row-null-ps", "t-row-kept-ps"})
        for (const Format format : {Format::RGBA8, Format::RGBA16F, Format::RG16F, Format::R8, Format::R32F}) {
            Fixture f;
            Device& d = *f.device;
            constexpr std::uint32_t kWide = 150, kHigh = 5;
            auto source = f.target(format, kWide, kHigh, "source");
            // A gradient, so that a texel read from the wrong column shows.
            const std::vector<Vertex> gradient = {
                {-1, -1, 0, 1, 0, 0, 1, 0.2f}, {3, -1, 0, 1, 2, 0, 0, 1}, {-1, 3, 0, 1, 0, 2, 0.5f, 0}};
            f.draw(source.get(), nullptr, f.pipeline("t-ps", format), gradient);
            CommandList* list = d.createCommandList();
            list->use(*source, UseShaderRead, -1);
            d.waitIdle(d.submit(list));
            auto set = d.createDescriptorSet(1, "views");
            set->set(0, source.get(), -1, false);
            auto target = f.target(Format::RGBA8, kWide, kHigh, "matches");
            const std::vector<Vertex> tri = {
                {-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
            const std::uint32_t index = set->baseIndex();
            f.draw(target.get(), nullptr, f.pipeline(kernel, Format::RGBA8), tri,
                   [&](CommandList& l) { l.setConstants(0, &index, 1, 0); });
            const auto matches = f.read(*target);
            for (std::uint32_t i = 0; i < kWide * kHigh; ++i)
                ASSERT_EQ(matches[i * 4], 255) << kernel << ", format " << static_cast<int>(format) << " at " << i;
            EXPECT_TRUE(d.debugMessages().empty());
        }
}

// Colour 0 from row y of heap index b0[0], b0[1] texels along (a run that
// may reach past the picture), every other pixel discarded when b0[2] is
// set: copied (copyRow) or loaded (loadRow); with b0[3] set, zeros noted
// (zeroColour) or written.
void copiedRow(const KernelContext& context, PixelBatch& b) {
    std::uint32_t words[4];
    context.constants(0, 0, 4, words);
    if (words[3] != 0)
        context.zeroColour(b);
    else
        context.copyRow(words[0], b.x + static_cast<std::int32_t>(words[1]), b.y, b);
    b.discard = words[2] != 0 ? 0x5555u : 0u;
}

void loadedRow(const KernelContext& context, PixelBatch& b) {
    std::uint32_t words[4];
    context.constants(0, 0, 4, words);
    float* const planes[4] = {b.colour[0][0], b.colour[0][1], b.colour[0][2], b.colour[0][3]};
    context.loadRow(words[0], b.x + static_cast<std::int32_t>(words[1]), b.y, b.count, planes);
    if (words[3] != 0)
        for (auto& plane : b.colour[0])
            for (float& v : plane) v = 0.0f;
    b.discard = words[2] != 0 ? 0x5555u : 0u;
}

TEST(CpuLanes, CopiedRowsWriteWhatLoadedRowsWrite) {
    // Halves of every kind (signalling and quiet NaNs, infinities,
    // subnormals, zeros of both signs) in the source and in the targets'
    // texels, rows of 37 (batches that end short): a copied row written
    // plainly, under a mask, blended, into RGBA8, with discards and from
    // runs reaching past the picture gives the loaded row's bytes; noted
    // zeros give written zeros' bytes.
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k[] = {{"t-copied-row-ps", Stage::Pixel, nullptr, copiedRow, nullptr, 0, KernelDiscards},
                                {"t-loaded-row-ps", Stage::Pixel, nullptr, loadedRow, nullptr, 0, KernelDiscards}};
        registerKernels(k);
    });
    constexpr std::uint32_t kWide = 37, kHigh = 2;
    const std::uint16_t kinds[] = {0x7C01, 0x7E05, 0xFD23, 0x7C00, 0xFC00, 0x0001, 0x83FF, 0x0000,
                                   0x8000, 0x3C00, 0x3555, 0x7BFF, 0xC8A1, 0x0400, 0x2E66, 0xB800};
    std::vector<std::uint8_t> source(kWide * kHigh * 8), under(kWide * kHigh * 8);
    for (std::size_t i = 0; i < source.size() / 2; ++i) {
        const std::uint16_t a = kinds[(i * 7 + i / 5) % 16], b = kinds[(i * 11 + 3) % 16];
        std::memcpy(&source[i * 2], &a, 2);
        std::memcpy(&under[i * 2], &b, 2);
    }
    struct Case {
        Format format;
        std::uint8_t mask;
        bool blend;
        std::int32_t along;
        bool discards;
    };
    const Case cases[] = {{Format::RGBA16F, 0xF, false, 0, false},  {Format::RGBA16F, 0x7, false, 0, false},
                          {Format::RGBA16F, 0x5, false, 0, true},   {Format::RGBA16F, 0x7, true, 0, false},
                          {Format::RGBA16F, 0xF, false, -3, false}, {Format::RGBA16F, 0x8, false, 5, true},
                          {Format::RGBA8, 0xF, false, 0, false},    {Format::RGBA8, 0x7, true, 0, true}};
    for (const Case& c : cases)
        for (const std::uint32_t zeros : {0u, 1u}) {
            Fixture f;
            Device& d = *f.device;
            auto picture = filledTexture(f, Format::RGBA16F, kWide, kHigh, source, UseShaderRead, "source");
            auto set = d.createDescriptorSet(1, "views");
            set->set(0, picture.get(), -1, false);
            const std::uint32_t words[4] = {set->baseIndex(), static_cast<std::uint32_t>(c.along), c.discards ? 1u : 0u,
                                            zeros};
            std::vector<std::uint8_t> bytes[2];
            for (const char* kernel : {"t-copied-row-ps", "t-loaded-row-ps"}) {
                std::vector<std::uint8_t> start = under;
                if (c.format == Format::RGBA8) start.resize(under.size() / 2);
                auto target = filledTexture(f, c.format, kWide, kHigh, start, UseRenderTarget, "target");
                GraphicsPipelineDesc p = f.pipeline(kernel, c.format);
                p.blend[0].writeMask = c.mask;
                if (c.blend) {
                    p.blend[0].enable = 1;
                    p.blend[0].srcColour = BlendFactor::SrcAlpha;
                    p.blend[0].dstColour = BlendFactor::InvSrcAlpha;
                }
                const std::vector<Vertex> tri = {
                    {-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
                f.draw(target.get(), nullptr, p, tri, [&](CommandList& l) { l.setConstants(0, words, 4, 0); });
                bytes[kernel[2] == 'c' ? 0 : 1] = f.read(*target);
            }
            EXPECT_EQ(bytes[0], bytes[1]) << "format " << static_cast<int>(c.format) << " mask " << int{c.mask}
                                          << " blend " << c.blend << " along " << c.along << " zeros " << zeros;
            EXPECT_NE(bytes[0], under) << "nothing was written";
            EXPECT_TRUE(d.debugMessages().empty());
        }
}

// Linear samples of RGBA8 batches, clamped and wrapped, against the same
// samples taken one at a time: the same bits, also for short runs and for
// batches holding a NaN or a far coordinate (which take the one-at-a-time
// path whole). BC7 pictures (blocks of random bytes) read their decoded
// texels the same way.
std::atomic<std::uint32_t> linearMismatches{0}, linearBatches{0};

TEST(CpuLanes, LinearSampledBatchesMatchOneSampleAtATime) {
    static std::once_flag once;
    std::call_once(once, [] {
        KernelInfo k{"t-batch-linear-ps",
                     Stage::Pixel,
                     nullptr,
                     [](const KernelContext& context, PixelBatch& b) {
                         const std::uint32_t sampler = context.constant(0, 1);
                         float u[kPixelBatch], v[kPixelBatch];
                         // b0[2] shrinks the coordinates: a picture drawn larger, its
                         // batches often inside one square of texels.
                         const float zoom = context.constantFloat(0, 2);
                         for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
                             u[j] = b.varyings[0][j] / zoom;
                             v[j] = b.varyings[1][j] / zoom;
                         }
                         // Now and then a lane far off the picture or NaN.
                         const auto odd = static_cast<std::uint32_t>(b.x * 7 + b.y * 13) % 41;
                         if (odd < b.count) u[odd] = odd % 2 == 0 ? 3.0e6f : std::numeric_limits<float>::quiet_NaN();
                         float batch[4][kPixelBatch];
                         context.sampleLevels(sampler, context.constant(0, 0), u, v, 0.0f, b.count, batch);
                         for (std::uint32_t j = 0; j < b.count; ++j) {
                             const Float4 one = context.sampleLevel(sampler, context.constant(0, 0), u[j], v[j], 0.0f);
                             const float want[4] = {one.x, one.y, one.z, one.w};
                             for (std::uint32_t c = 0; c < 4; ++c)
                                 if (bits(batch[c][j]) != bits(want[c])) ++linearMismatches;
                         }
                         ++linearBatches;
                         for (std::uint32_t c = 0; c < 4; ++c)
                             for (std::uint32_t j = 0; j < kPixelBatch; ++j) b.colour[0][c][j] = batch[c][j];
                     },
                     nullptr,
                     0,
                     0};
        registerKernels({&k, 1});
    });
    // A decoder of the test's own: each texel a word of its block's bytes,
    // turned by the texel's place (the device's own comes with the shaders).
    const rhi::cpu::BlockDecoder kept = rhi::cpu::blockDecoder(Format::BC7);
    rhi::cpu::registerBlockDecoder(Format::BC7, [](const std::uint8_t* block, std::uint32_t texels[16]) {
        for (std::uint32_t i = 0; i < 16; ++i) {
            std::uint32_t word;
            std::memcpy(&word, block + (i % 4) * 4, 4);
            texels[i] = std::rotl(word, static_cast<int>(i * 5));
        }
    });
    Fixture f;
    Device& d = *f.device;
    // Pictures of 16 x 16 (a power of two: wrapping masks) and 37 x 23 (36 x
    // 24 in blocks), read from floats unpacked for the draw, and of 200 x 90
    // (200 x 88), too large for that, read from its bytes.
    const struct {
        Format format;
        std::uint32_t w, h;
    } pictures[] = {{Format::RGBA8, 16, 16}, {Format::RGBA8, 37, 23}, {Format::RGBA8, 200, 90},
                    {Format::BC7, 16, 16},   {Format::BC7, 36, 24},   {Format::BC7, 200, 88}};
    for (const auto& [format, w, h] : pictures) {
        TextureDesc t;
        t.format = format;
        t.width = w;
        t.height = h;
        t.usage = UseCopyDest | UseShaderRead;
        t.initialUse = UseCopyDest;
        t.name = "bytes";
        auto source = d.createTexture(t);
        const CopyLayout layout = d.copyLayout(format, w, h, 0);
        std::vector<std::uint8_t> staged(layout.offset + layout.bytes);
        // A row of RGBA8 texels or of BC7 blocks (16 bytes for 4 x 4 texels).
        const std::uint32_t rows = format == Format::BC7 ? h / 4 : h;
        for (std::uint32_t y = 0; y < rows; ++y)
            for (std::uint32_t x = 0; x < w * 4; ++x)
                staged[layout.offset + y * layout.rowPitch + x] = static_cast<std::uint8_t>(x * 37 + y * 101 + x * y);
        auto up = f.upload(staged.data(), staged.size(), "bytes upload");
        CommandList* list = d.createCommandList();
        list->copyBufferToTexture(*source, 0, *up, layout, 0, 0);
        list->use(*source, UseShaderRead, -1);
        d.waitIdle(d.submit(list));
        auto set = d.createDescriptorSet(1, "views");
        set->set(0, source.get(), -1, false);
        // u from -2.3 to 3.1 across, v from -1.7 to 2.9 down; a narrow
        // triangle beside it gives runs shorter than a batch.
        const std::vector<Vertex> tris = {{-1, -1, 0, 1, -2.3f, 2.9f, 0, 0},  {3, -1, 0, 1, 8.5f, 2.9f, 0, 0},
                                          {-1, 3, 0, 1, -2.3f, -6.3f, 0, 0},  {0.2f, 1, 0, 1, 0.1f, 0.3f, 0, 0},
                                          {0.25f, 1, 0, 1, 0.4f, 0.3f, 0, 0}, {0.2f, -1, 0, 1, 0.2f, 1.9f, 0, 0}};
        for (const std::uint32_t sampler : {2u, 3u, 4u, 5u})
            for (const float zoom : {1.0f, 9.0f}) {
                auto target = f.target(Format::RGBA8, 75, 45, "copy");
                const std::uint32_t words[3] = {set->baseIndex(), sampler, std::bit_cast<std::uint32_t>(zoom)};
                const std::uint32_t before = linearBatches;
                f.draw(target.get(), nullptr, f.pipeline("t-batch-linear-ps", Format::RGBA8), tris,
                       [&](CommandList& l) { l.setConstants(0, words, 3, 0); });
                EXPECT_GT(linearBatches - before, 200u) << "sampler " << sampler;
                EXPECT_EQ(linearMismatches.load(), 0u) << w << " x " << h << (format == Format::BC7 ? " BC7" : "")
                                                       << " sampler " << sampler << " zoom " << zoom;
            }
    }
    rhi::cpu::registerBlockDecoder(Format::BC7, kept);
    EXPECT_TRUE(d.debugMessages().empty());
}

// The stencil test and writes of a run, sixteen texels at a time, against
// the rule pixel by pixel: every comparison and operation, references of
// the run or one for all, read and write masks of none, one, some and
// every bit, texels and references at 0, 255 and between, runs of 1 to 16
// with any pixels live and any outcomes.
TEST(CpuLanes, StencilRunsGiveThePixelByPixelRule) {
    std::mt19937 random(8989);
    const std::uint8_t edges[] = {0, 1, 127, 128, 129, 254, 255};
    const auto byte = [&] {
        const std::uint32_t pick = random() % 12;
        return pick < 7 ? edges[pick] : static_cast<std::uint8_t>(random());
    };
    const std::uint8_t masks[] = {0x00, 0xFF, 0x80, 0x01, 0x7F, 0x3C};
    const auto holds = [](CompareOp op, std::uint32_t a, std::uint32_t b) {
        switch (op) {
            case CompareOp::Never:
                return false;
            case CompareOp::Less:
                return a < b;
            case CompareOp::Equal:
                return a == b;
            case CompareOp::LessEqual:
                return a <= b;
            case CompareOp::Greater:
                return a > b;
            case CompareOp::NotEqual:
                return a != b;
            case CompareOp::GreaterEqual:
                return a >= b;
            default:
                return true;
        }
    };
    const auto apply = [](StencilOp op, std::uint8_t v, std::uint8_t r) -> std::uint8_t {
        switch (op) {
            case StencilOp::Zero:
                return 0;
            case StencilOp::Replace:
                return r;
            case StencilOp::IncrementSaturate:
                return v == 255 ? 255 : static_cast<std::uint8_t>(v + 1);
            case StencilOp::DecrementSaturate:
                return v == 0 ? 0 : static_cast<std::uint8_t>(v - 1);
            case StencilOp::Invert:
                return static_cast<std::uint8_t>(~v);
            default:
                return v;
        }
    };
    for (int round = 0; round < 20000; ++round) {
        const std::uint32_t n = 1 + random() % kPixelBatch;
        const std::uint32_t all = (1u << n) - 1u;
        std::uint8_t texels[kPixelBatch + 4], refs[kPixelBatch];
        for (auto& t : texels) t = byte();
        for (auto& r : refs) r = byte();
        const bool own = random() % 2 == 0;
        const std::uint8_t ref = byte();
        const lanes::StencilRefs references{own ? refs : nullptr, ref};
        const std::uint32_t live = round % 5 == 0 ? all : random() & all;
        const auto compare = static_cast<CompareOp>(random() % 8);
        const std::uint8_t readMask = masks[random() % 6], writeMask = masks[random() % 6];
        std::uint32_t want = 0;
        for (std::uint32_t j = 0; j < n; ++j)
            if ((live >> j & 1u) != 0 && holds(compare, (own ? refs[j] : ref) & readMask, texels[j] & readMask))
                want |= 1u << j;
        ASSERT_EQ(lanes::stencilPasses(compare, texels, n, live, references, readMask), want)
            << "round " << round << ", compare " << static_cast<int>(compare);
        const auto fail = static_cast<StencilOp>(random() % 6), depthFail = static_cast<StencilOp>(random() % 6),
                   pass = static_cast<StencilOp>(random() % 6);
        const std::uint32_t depthPass = random() & want;
        std::uint8_t expected[kPixelBatch + 4];
        std::memcpy(expected, texels, sizeof texels);
        for (std::uint32_t j = 0; j < n; ++j) {
            if ((live >> j & 1u) == 0) continue;
            const StencilOp op = (want >> j & 1u) == 0 ? fail : (depthPass >> j & 1u) == 0 ? depthFail : pass;
            const std::uint8_t next = apply(op, texels[j], own ? refs[j] : ref);
            expected[j] = static_cast<std::uint8_t>((texels[j] & ~writeMask) | (next & writeMask));
        }
        lanes::stencilWrites(fail, depthFail, pass, texels, n, live, want, depthPass, references, writeMask);
        for (std::size_t j = 0; j < sizeof texels; ++j)
            ASSERT_EQ(texels[j], expected[j])
                << "round " << round << ", texel " << j << " of " << n << " (ops " << static_cast<int>(fail)
                << static_cast<int>(depthFail) << static_cast<int>(pass) << ", mask " << int{writeMask} << ")";
    }
}

TEST(CpuLanes, MotionAndMaskWritesGiveTheOneTexelBits) {
    // RG16F and R8 batches against halfFromFloat and unorm8FromFloat: every
    // float whose bits step through the exponents (with their neighbours),
    // the ends, NaNs and infinities, each in red and, shifted, in green.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> values = {nan,    -nan,     std::bit_cast<float>(0x7F800001u),
                                 -inf,   inf,      -0.0f,
                                 0.0f,   65504.0f, 65520.0f,
                                 1e-30f, -1e-30f,  1.0f,
                                 0.5f,   2.0f};
    for (std::uint32_t b = 0; b < 0x80000000u; b += 0x00391A57u) {
        const float v = std::bit_cast<float>(b);
        values.insert(values.end(), {v, -v, std::nextafter(v, 0.0f), std::nextafter(v, inf)});
    }
    while (values.size() % kPixelBatch != 0) values.push_back(0.25f);
    for (std::size_t at = 0; at < values.size(); at += kPixelBatch) {
        float red[kPixelBatch], green[kPixelBatch];
        for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
            red[j] = values[at + j];
            green[j] = values[at + (j + 7) % kPixelBatch];
        }
        std::uint32_t pairs[kPixelBatch];
        std::uint8_t bytes[kPixelBatch];
        lanes::packR8(red, bytes);
        for (std::uint32_t j = 0; j < kPixelBatch; ++j) ASSERT_EQ(bytes[j], unorm8FromFloat(red[j])) << red[j];
        // In SSE2 and through the processor's own conversion where it has
        // one, four and eight lanes wide.
        for (const ConversionPath path : kConversionPaths) {
            path.set();
            lanes::packRg16f(red, green, pairs);
            for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
                ASSERT_EQ(pairs[j] & 0xFFFF, halfFromFloat(red[j])) << red[j] << " (" << path.name << ")";
                ASSERT_EQ(pairs[j] >> 16, halfFromFloat(green[j])) << green[j] << " (" << path.name << ")";
            }
        }
        restoreConversionPaths();
    }

    // A signalling NaN half found in a run of any length, at any place.
    std::uint16_t run[24];
    for (const std::uint16_t h : {0x7C01, 0xFD00, 0x7DFF}) // signalling: exponent all ones, quiet bit clear
        for (std::size_t count = 1; count <= 24; ++count)
            for (std::size_t place = 0; place < count; ++place) {
                std::fill_n(run, 24, std::uint16_t{0x7E00}); // quiet NaNs, infinities and numbers are no match
                run[(place + 1) % count] = 0x7C00;
                run[place] = h;
                EXPECT_TRUE(lanes::anySignallingHalf(reinterpret_cast<const std::uint8_t*>(run), count))
                    << count << " " << place;
                run[place] = 0x7C00;
                EXPECT_FALSE(lanes::anySignallingHalf(reinterpret_cast<const std::uint8_t*>(run), count));
            }
}

TEST(CpuLanes, AnUnwrittenTargetKeepsItsBitsButForQuietedNaNs) {
    // What writing back a read texel gave: the same half, a signalling NaN
    // made quiet.
    Fixture f;
    Device& d = *f.device;
    const std::uint16_t halves[8] = {0x7C01, 0x3C00, 0x8001, 0x7E05, 0xFC00, 0x0000, 0x8000, 0xFD23};
    const std::uint16_t kept[8] = {0x7E01, 0x3C00, 0x8001, 0x7E05, 0xFC00, 0x0000, 0x8000, 0xFF23};
    TextureDesc t;
    t.format = Format::RG16F;
    t.width = 4;
    t.height = 1;
    t.usage = UseRenderTarget | UseCopyDest | UseCopySource;
    t.initialUse = UseCopyDest;
    t.name = "motion";
    auto target = d.createTexture(t);
    const CopyLayout layout = d.copyLayout(Format::RG16F, 4, 1, 0);
    std::vector<std::uint8_t> staged(layout.offset + layout.bytes);
    std::memcpy(&staged[layout.offset], halves, sizeof halves);
    auto up = f.upload(staged.data(), staged.size(), "halves");
    CommandList* list = d.createCommandList();
    list->copyBufferToTexture(*target, 0, *up, layout, 0, 0);
    list->use(*target, UseRenderTarget, -1);
    d.waitIdle(d.submit(list));
    GraphicsPipelineDesc p = f.pipeline("t-ps", Format::RG16F);
    p.blend[0].writeMask = 0;
    const std::vector<Vertex> tri = {
        {-1, -1, 0, 1, 0.5f, 0.5f, 0, 1}, {3, -1, 0, 1, 0.5f, 0.5f, 0, 1}, {-1, 3, 0, 1, 0.5f, 0.5f, 0, 1}};
    f.draw(target.get(), nullptr, p, tri);
    const auto bytes = f.read(*target);
    std::uint16_t after[8];
    std::memcpy(after, bytes.data(), sizeof after);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(after[i], kept[i]) << i;
}

// Each batch asks at once for 16 rows whose y are multiples of four, 15 of
// them asked by the batch before and one not, and says per pixel whether
// every row's red and green planes still hold load()'s values.
void sixteenRowsStay(const KernelContext& context, PixelBatch& b) {
    const std::uint32_t index = context.constant(0, 0);
    const std::int32_t first = b.x / 16 + b.y * 3;
    std::int32_t ys[16];
    for (std::int32_t i = 0; i < 16; ++i) ys[i] = (first + i) % 32 * 4;
    float spare[16 * 2 * kPixelBatch];
    const float* planes[16][4];
    context.rowPlanes(index, b.x, ys, 16, b.count, 2, spare, planes);
    bool same = true;
    for (std::uint32_t r = 0; r < 16; ++r)
        for (std::uint32_t j = 0; j < b.count; ++j) {
            const Float4 t = context.load(index, b.x + static_cast<std::int32_t>(j), ys[r], 0);
            same = same && bits(t.x) == bits(planes[r][0][j]) && bits(t.y) == bits(planes[r][1][j]);
        }
    for (std::uint32_t c = 0; c < 4; ++c)
        for (std::uint32_t j = 0; j < b.count; ++j) b.colour[0][c][j] = same ? 1.0f : 0.0f;
}

TEST(CpuLanes, SixteenRowsAskedAtOnceStayInPlace) {
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k[] = {
            {"t-rows-stay-ps", Stage::Pixel, nullptr, sixteenRowsStay, nullptr, 0, KernelRereadsRows}};
        registerKernels(k);
    });
    Fixture f;
    Device& d = *f.device;
    constexpr std::uint32_t kWide = 150, kHigh = 128;
    auto source = f.target(Format::RGBA16F, kWide, kHigh, "source");
    // Red follows x, green y: a texel from another row or column shows.
    const std::vector<Vertex> gradient = {
        {-1, -1, 0, 1, 0, 0, 1, 0.2f}, {3, -1, 0, 1, 2, 0, 0, 1}, {-1, 3, 0, 1, 0, 2, 0.5f, 0}};
    f.draw(source.get(), nullptr, f.pipeline("t-ps", Format::RGBA16F), gradient);
    CommandList* list = d.createCommandList();
    list->use(*source, UseShaderRead, -1);
    d.waitIdle(d.submit(list));
    auto set = d.createDescriptorSet(1, "views");
    set->set(0, source.get(), -1, false);
    auto target = f.target(Format::RGBA8, kWide, 3, "matches");
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    const std::uint32_t index = set->baseIndex();
    f.draw(target.get(), nullptr, f.pipeline("t-rows-stay-ps", Format::RGBA8), tri,
           [&](CommandList& l) { l.setConstants(0, &index, 1, 0); });
    const auto matches = f.read(*target);
    for (std::uint32_t i = 0; i < kWide * 3; ++i) ASSERT_EQ(matches[i * 4], 255) << "at " << i;
    EXPECT_TRUE(d.debugMessages().empty());
}

// Each batch checks the row it kept whole in the batch before (or in the
// draw before), if the device's rows epoch still says it holds, against
// load(); asks for 16 rows of the same set of slots, none of them that row,
// so that the device gives its slot to another; checks it again; then keeps
// another row whole. Batches follow each other on one thread. Red: every
// kept row the epoch said held held load()'s values; green: one was checked.
struct KeptRow {
    const KernelContext* context = nullptr;
    std::uint64_t epoch = 0;
    std::int32_t y = 0;
    const float* planes[1][4] = {};
    std::uint32_t width = 0;
};

bool keptRowHolds(const KernelContext& context, std::uint32_t index, const KeptRow& kept, bool& checked) {
    if (kept.context != &context || kept.epoch == 0 || kept.epoch != context.rowsEpoch()) return true;
    checked = true;
    bool same = true;
    for (std::uint32_t x = 0; x < kept.width; ++x) {
        const Float4 t = context.load(index, static_cast<std::int32_t>(x), kept.y, 0);
        same = same && bits(t.x) == bits(kept.planes[0][0][x]) && bits(t.y) == bits(kept.planes[0][1][x]);
    }
    return same;
}

void keptRowsHoldWithTheirEpoch(const KernelContext& context, PixelBatch& b) {
    static thread_local KeptRow kept;
    const std::uint32_t index = context.constant(0, 0);
    bool checked = false;
    bool same = keptRowHolds(context, index, kept, checked);
    // 17 rows on from the batch before: its kept row is not among these.
    const std::int32_t first = (b.x / 16 + b.y * 10) * 17;
    std::int32_t ys[16];
    for (std::int32_t i = 0; i < 16; ++i) ys[i] = (first + i) % 32 * 4;
    float spare[16 * 2 * kPixelBatch];
    const float* planes[16][4];
    context.rowPlanes(index, b.x, ys, 16, b.count, 2, spare, planes);
    same = keptRowHolds(context, index, kept, checked) && same;
    kept.y = (first + 16) % 32 * 4;
    kept.context = nullptr;
    if (context.keptRows(index, &kept.y, 1, 2, kept.planes)) {
        kept.context = &context;
        kept.epoch = context.rowsEpoch();
        kept.width = context.levelTexels(index).width;
    }
    for (std::uint32_t j = 0; j < b.count; ++j) {
        b.colour[0][0][j] = same ? 1.0f : 0.0f;
        b.colour[0][1][j] = checked ? 1.0f : 0.0f;
        b.colour[0][2][j] = 0.0f;
        b.colour[0][3][j] = 1.0f;
    }
}

TEST(CpuLanes, KeptRowsHoldWhileTheirEpochDoes) {
    static std::once_flag once;
    std::call_once(once, [] {
        const KernelInfo k[] = {
            {"t-rows-kept-ps", Stage::Pixel, nullptr, keptRowsHoldWithTheirEpoch, nullptr, 0, KernelRereadsRows}};
        registerKernels(k);
    });
    Fixture f;
    Device& d = *f.device;
    constexpr std::uint32_t kWide = 150, kHigh = 128;
    auto source = f.target(Format::RGBA16F, kWide, kHigh, "source");
    auto set = d.createDescriptorSet(1, "views");
    set->set(0, source.get(), -1, false);
    auto target = f.target(Format::RGBA8, kWide, 3, "matches");
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    const std::uint32_t index = set->baseIndex();
    // Two draws over two different pictures in the source: the rows the
    // first kept must not pass for the second's.
    const std::vector<Vertex> gradients[2] = {
        {{-1, -1, 0, 1, 0, 0, 1, 0.2f}, {3, -1, 0, 1, 2, 0, 0, 1}, {-1, 3, 0, 1, 0, 2, 0.5f, 0}},
        {{-1, -1, 0, 1, 0.7f, 1, 0, 0.2f}, {3, -1, 0, 1, 0, 3, 1, 1}, {-1, 3, 0, 1, 2, 0, 0.5f, 0}}};
    std::uint32_t checks = 0;
    for (const auto& gradient : gradients) {
        CommandList* back = d.createCommandList();
        back->use(*source, UseRenderTarget, -1);
        d.waitIdle(d.submit(back));
        f.draw(source.get(), nullptr, f.pipeline("t-ps", Format::RGBA16F), gradient);
        CommandList* list = d.createCommandList();
        list->use(*source, UseShaderRead, -1);
        d.waitIdle(d.submit(list));
        f.draw(target.get(), nullptr, f.pipeline("t-rows-kept-ps", Format::RGBA8), tri,
               [&](CommandList& l) { l.setConstants(0, &index, 1, 0); });
        const auto matches = f.read(*target);
        for (std::uint32_t i = 0; i < kWide * 3; ++i) {
            ASSERT_EQ(matches[i * 4], 255) << "a kept row changed under its epoch at " << i;
            checks += matches[i * 4 + 1] == 255 ? 1u : 0u;
        }
    }
    EXPECT_GT(checks, 0u) << "no kept row was ever found again";
    EXPECT_TRUE(d.debugMessages().empty());
}

// The raster's per-batch lane work against its one-pixel formulas on random
// inputs, zeros of both signs, infinities and NaN among them: the depths and
// their clamp, the 1 / (1/w), and a varying's plane with one iq or one a
// pixel and with its derivatives, over lanes held across the batch.
TEST(CpuLanes, RowWorkInLanesGivesTheOnePixelBits) {
    std::mt19937 random(6064);
    // The bits, but that of two NaN operands either may come through (the
    // compiler may swap a product's or a sum's operands): a NaN for a NaN.
    const auto same = [](float got, float want) {
        return bits(got) == bits(want) || (std::isnan(got) && std::isnan(want));
    };
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         0.0f,
                         -0.0f,
                         1.0e-38f,
                         -3.0e38f};
    const auto value = [&](float scale) {
        if (random() % 12 == 0) return odd[random() % 7];
        return std::uniform_real_distribution<float>(-scale, scale)(random);
    };
    for (int c = 0; c < 4000; ++c) {
        alignas(16) float fx[kPixelBatch], iq[kPixelBatch];
        const std::int32_t bx = static_cast<std::int32_t>(random() % 2000) - 1000;
        lanes::centres(bx, value(600.0f), fx);
        if (random() % 8 == 0) fx[random() % kPixelBatch] = odd[random() % 7];
        const float fy = value(600.0f);
        float z[kPixelBatch];
        const float z0 = value(1.0f), zx = value(0.01f), zy = value(0.01f);
        const float low = random() % 2 == 0 ? 0.0f : value(1.0f), high = random() % 2 == 0 ? 1.0f : value(1.0f);
        lanes::depths(z0, zx, zy, fy, low, high, fx, z);
        const float q0 = value(2.0f), qx = value(0.01f), qy = value(0.01f);
        lanes::reciprocals(q0, qx, qy, fy, fx, iq);
        for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
            float want = z0 + zx * fx[j] + zy * fy;
            want = want < low ? low : (want > high ? high : want);
            ASSERT_TRUE(same(z[j], want)) << "case " << c << " lane " << j;
            ASSERT_TRUE(same(iq[j], 1.0f / (q0 + qx * fx[j] + qy * fy))) << "case " << c << " lane " << j;
        }
        if (random() % 6 == 0) iq[random() % kPixelBatch] = odd[random() % 7];
        const lanes::BatchLanes held = lanes::batchLanes(fx, iq);
        float plane[kPixelBatch], once[kPixelBatch], v[kPixelBatch], dx[kPixelBatch], dy[kPixelBatch];
        const float a0 = value(4.0f), ax = value(0.1f), ay = value(0.1f), one = iq[random() % kPixelBatch];
        lanes::plane(a0, ax, held, plane);
        lanes::planeOnce(a0, ax, held, one, once);
        lanes::planeDerivatives(a0, ax, ay, qx, qy, held, v, dx, dy);
        for (std::uint32_t j = 0; j < kPixelBatch; ++j) {
            const float want = (a0 + ax * fx[j]) * iq[j];
            ASSERT_TRUE(same(plane[j], want)) << "case " << c << " lane " << j;
            ASSERT_TRUE(same(once[j], (a0 + ax * fx[j]) * one)) << "case " << c << " lane " << j;
            ASSERT_TRUE(same(v[j], want)) << "case " << c << " lane " << j;
            ASSERT_TRUE(same(dx[j], (ax - want * qx) * iq[j])) << "case " << c << " lane " << j;
            ASSERT_TRUE(same(dy[j], (ay - want * qy) * iq[j])) << "case " << c << " lane " << j;
        }
    }
}

namespace blendplans {

// One texel's blend as the device defines it: UNORM sources clamped, each
// factor, the products, the operation, UNORM results clamped, unwritten
// components the destination's.
float factorOf(BlendFactor f, const float s[4], const float d[4], float k, int c) {
    switch (f) {
        case BlendFactor::Zero:
            return 0.0f;
        case BlendFactor::One:
            return 1.0f;
        case BlendFactor::SrcColour:
            return s[c];
        case BlendFactor::InvSrcColour:
            return 1.0f - s[c];
        case BlendFactor::DstColour:
            return d[c];
        case BlendFactor::InvDstColour:
            return 1.0f - d[c];
        case BlendFactor::SrcAlpha:
            return s[3];
        case BlendFactor::InvSrcAlpha:
            return 1.0f - s[3];
        case BlendFactor::DstAlpha:
            return d[3];
        case BlendFactor::InvDstAlpha:
            return 1.0f - d[3];
        case BlendFactor::Constant:
            return k;
        default:
            return 1.0f - k;
    }
}

float clampUnit(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

void texelBlend(const TargetBlend& b, bool unorm, float constant, const float in[4], const float d[4], float out[4]) {
    float s[4];
    for (int c = 0; c < 4; ++c) s[c] = unorm ? clampUnit(in[c]) : in[c];
    const float k = unorm ? clampUnit(constant) : constant;
    for (int c = 0; c < 4; ++c) {
        float r = s[c];
        if (b.enable != 0) {
            const bool alpha = c == 3;
            const float x = s[c] * factorOf(alpha ? b.srcAlpha : b.srcColour, s, d, k, c);
            const float y = d[c] * factorOf(alpha ? b.dstAlpha : b.dstColour, s, d, k, c);
            const BlendOp op = alpha ? b.alphaOp : b.colourOp;
            r = op == BlendOp::Subtract ? x - y : (op == BlendOp::RevSubtract ? y - x : x + y);
            if (unorm) r = clampUnit(r);
        }
        out[c] = (b.writeMask & (1u << c)) != 0 ? r : d[c];
    }
}

// The same float, or both NaN (a NaN's payload follows the order the
// compiler gives a product's operands).
bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

} // namespace blendplans

TEST(CpuLanes, PlannedBlendsInLanesGiveTheOneTexelRule) {
    using namespace blendplans;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float edges[] = {nan, inf, -inf, -0.0f, 0.0f, 1e-40f, -1e-40f, 1.0f, 0.5f, -0.5f, 1.5f, 65504.0f, 70000.0f};
    const std::uint16_t halfEdges[] = {0x7E00, 0x7C01, 0x7C00, 0xFC00, 0x8000, 0x0000, 0x0001, 0x83FF, 0x3C00, 0xBC00};
    const float constants[] = {0.35f, 1.7f, -0.25f, inf};
    std::mt19937 rng(89);
    std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
    const auto sourceValue = [&] { return rng() % 4 == 0 ? edges[rng() % std::size(edges)] : unit(rng); };
    const bool wides[] = {false, lanes::processorHasAvx2()};
    int mismatches = 0, compared = 0;
    for (const bool unorm : {true, false}) {
        for (int sf = 0; sf < 12; ++sf)
            for (int df = 0; df < 12; ++df)
                for (int op = 0; op < 3; ++op) {
                    const int combo = (sf * 12 + df) * 3 + op;
                    TargetBlend b{};
                    b.enable = combo % 29 == 0 ? 0 : 1;
                    b.srcColour = static_cast<BlendFactor>(sf);
                    b.dstColour = static_cast<BlendFactor>(df);
                    b.srcAlpha = static_cast<BlendFactor>((sf + 5) % 12);
                    b.dstAlpha = static_cast<BlendFactor>((df + 7) % 12);
                    b.colourOp = static_cast<BlendOp>(op);
                    b.alphaOp = static_cast<BlendOp>((op + combo / 3) % 3);
                    b.writeMask = static_cast<std::uint8_t>(combo % 7 == 0 ? 0xF : combo % 16);
                    if (!unorm && b.enable == 0) b.enable = 1; // halves without a blend take another path
                    const float constant = constants[combo % std::size(constants)];
                    const lanes::BlendPlan plan = lanes::blendPlanOf(b, unorm, constant);
                    const std::uint32_t n = 1 + static_cast<std::uint32_t>(combo % 16);
                    float colour[4][kPixelBatch], dst[4][kPixelBatch] = {};
                    std::uint8_t row[kPixelBatch * 8] = {};
                    for (std::uint32_t j = 0; j < kPixelBatch; ++j)
                        for (int c = 0; c < 4; ++c) colour[c][j] = sourceValue();
                    for (std::uint32_t j = 0; j < n; ++j)
                        for (int c = 0; c < 4; ++c) {
                            if (unorm) {
                                row[j * 4 + c] = static_cast<std::uint8_t>(rng());
                                dst[c][j] = static_cast<float>(row[j * 4 + c]) / 255.0f;
                            } else {
                                const auto h = static_cast<std::uint16_t>(
                                    rng() % 4 == 0 ? halfEdges[rng() % std::size(halfEdges)] : rng() & 0xFFFF);
                                std::memcpy(row + j * 8 + c * 2, &h, 2);
                                dst[c][j] = floatFromHalf(h);
                            }
                        }
                    for (const bool wide : wides) {
                        std::uint32_t texels[kPixelBatch];
                        float out[4][kPixelBatch];
                        if (unorm && wide)
                            lanes::blendRgba8Eight(plan, row, n, colour, texels);
                        else if (unorm)
                            lanes::blendRgba8Four(plan, row, n, colour, texels);
                        else if (wide)
                            lanes::blendPlanesEight(plan, colour, dst, out);
                        else
                            lanes::blendPlanesFour(plan, colour, dst, out);
                        for (std::uint32_t j = 0; j < n; ++j) {
                            const float in[4] = {colour[0][j], colour[1][j], colour[2][j], colour[3][j]};
                            const float d[4] = {dst[0][j], dst[1][j], dst[2][j], dst[3][j]};
                            float want[4];
                            texelBlend(b, unorm, constant, in, d, want);
                            for (std::uint32_t c = 0; c < 4; ++c) {
                                const bool same = unorm ? ((texels[j] >> (8 * c)) & 0xFFu) == unorm8FromFloat(want[c])
                                                        : sameFloat(out[c][j], want[c]);
                                ++compared;
                                if (!same && ++mismatches <= 10)
                                    ADD_FAILURE()
                                        << (unorm ? "RGBA8" : "RGBA16F") << (wide ? " eight" : " four") << " factors "
                                        << sf << "/" << df << " op " << op << " lane " << j << " component " << c;
                            }
                        }
                    }
                }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(compared, 40000);
}

} // namespace
} // namespace varnel::rhi::cpu::test
