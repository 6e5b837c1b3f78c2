// The scene's pixel kernels in pixels, drawn by the executor on the CPU
// device: the texel each wrap mode reads (repeat over a width that is no
// power of two too), the level a footprint picks at and
// around the levels' bounds, the level a material fixes, the probes of an
// anisotropic read, a BC7 texture's texels and the alpha test's steps, on an
// unlit row (the kernel's lanes) and on a lit row with a light (its pixel
// loop).
#include "render/compress/bc7.hpp"
#include "render/execute/executor.hpp"
#include "render/execute/read_back.hpp"

#include "render/execute/execute_fixtures.hpp"
#include "rhi/cpu/kernels.hpp"
#include "support/cpu_device.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>

namespace varnel::render {
namespace {

// The quad of fixtures::quadScene covers pixels x 4 to 11 and y 2 to 5 of a
// 16 x 8 target.
constexpr std::uint32_t kSceneW = 16, kSceneH = 8, kQuadX = 4, kQuadY = 2;

// The row kinds the kernel takes each way: "course0" (no lights, the lanes)
// and "props" (lit, with one light: the loop).
constexpr std::size_t kCourseRow = 1, kPropsRow = 6;

// The texture coordinates at the quad's four corners: u0 at its left, u1 at
// its right, v0 at its top, v1 at its bottom; vx added to v across it (a
// footprint along both axes).
struct QuadUv {
    float u0 = 0, u1 = 1, v0 = 0, v1 = 1, vx = 0;
};

// The colour target's red and green bytes (rounded from the halves).
struct SceneTexel {
    int red = 0, green = 0;
};

int byteOfHalf(const std::vector<std::uint8_t>& bytes, std::size_t texel, std::uint32_t c) {
    std::uint16_t h;
    std::memcpy(&h, bytes.data() + (texel * 4 + c) * 2, 2);
    return static_cast<int>(std::lround(rhi::cpu::floatFromHalf(h) * 255.0f));
}

// Draws the quad with `state` (its texture the scene's picture 0) on `row`
// and gives the quad's 8 x 4 pixels, rows from the top.
std::vector<SceneTexel> drawQuad(const DrawState& state, const SceneTexture& texture, const QuadUv& uv,
                                 std::size_t row) {
    Scene scene = fixtures::quadScene();
    scene.pictures = {texture};
    scene.drawStates = {state};
    for (SceneVertex& v : scene.meshes[0].vertices) {
        const bool right = v.position[0] > 0.0f, bottom = v.position[1] < 0.0f;
        v.uv = {right ? uv.u1 : uv.u0, (bottom ? uv.v1 : uv.v0) + (right ? uv.vx : 0.0f)};
    }
    CommandStream stream;
    fixtures::plainStream(stream, kSceneW, kSceneH);
    DrawCommand draw = fixtures::quadDraw(0);
    if (row == kPropsRow) {
        // One light the normal (0, 0, 0) does not face and an ambient of 1:
        // the colour is the unlit one, through the lit loop.
        LitConstants lit;
        lit.litLightCount = 1;
        lit.rtLightDirections[0] = {0.0f, 0.0f, 1.0f, 0.0f};
        lit.rtLightColours[0] = {1.0f, 1.0f, 1.0f, 0.0f};
        lit.rtAmbient = {1.0f, 1.0f, 1.0f, 0.0f};
        stream.litConstants.push_back(lit);
    }
    stream.rows[row].push_back(draw);

    auto device = varnel::test::cpuDevice({}, 1);
    Executor executor(*device, scene, 1);
    const SceneTargets targets = makeSceneTargets(*device, kSceneW, kSceneH);
    rhi::CommandList* list = device->createCommandList();
    const auto recorded = executor.recordStream(*list, stream, targets, 0);
    EXPECT_TRUE(recorded.ok) << recorded.error;
    device->waitIdle(device->submit(list));
    for (const auto& m : device->debugMessages()) ADD_FAILURE() << m.text;
    const std::vector<std::uint8_t> colour = readBackTexture(*device, *targets.colour);
    executor.noteGpuDone();
    std::vector<SceneTexel> out;
    for (std::uint32_t y = kQuadY; y < kQuadY + 4; ++y)
        for (std::uint32_t x = kQuadX; x < kQuadX + 8; ++x) {
            const std::size_t at = std::size_t{y} * kSceneW + x;
            out.push_back({byteOfHalf(colour, at, 0), byteOfHalf(colour, at, 1)});
        }
    return out;
}

constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | g << 8 | b << 16 | a << 24;
}

DrawState texturedState() {
    DrawState s;
    s.texture = 0;
    s.depthFunction = 5;
    s.depthWrite = 1;
    s.colourWrite = 1;
    s.alphaMark = 1;
    s.alphaWrite = 1;
    return s;
}

// A 4 x 4 texture whose texel (x, y) has red 40 x + 10 and green 40 y + 10:
// a drawn pixel names the texel it read.
SceneTexture namedTexels() {
    SceneTextureLevel level;
    level.width = level.height = 4;
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 4; ++x) level.texels.push_back(rgba(40 * x + 10, 40 * y + 10, 0, 255));
    SceneTexture t;
    t.levels = {level};
    return t;
}

TEST(SceneKernels, EachWrapModeReadsItsTexel) {
    // u from -1 to 2 over the quad's 8 columns and v from -1 to 2 over its
    // 4 rows, nearest texels of a 4 x 4 texture: the columns' centres fall
    // on texel x -3.25, -1.75, -0.25, 1.25, 2.75, 4.25, 5.75, 7.25 (floor
    // -4, -2, -1, 1, 2, 4, 5, 7), the rows' on y -2.5, 0.5, 3.5, 6.5 (floor
    // -3, 0, 3, 6). Repeat takes them modulo 4, clamp into 0 to 3, the region
    // clamp into its [1, 2], the region repeat as (x & 1) | 2.
    enum Wrap : std::uint8_t { kRepeat = 0, kClamp = 1, kRegionClamp = 2, kRegionRepeat = 3 };
    const std::array<int, 8> columns[4] = {
        {0, 2, 3, 1, 2, 0, 1, 3}, // repeat
        {0, 0, 0, 1, 2, 3, 3, 3}, // clamp
        {1, 1, 1, 1, 2, 2, 2, 2}, // region clamp
        {2, 2, 3, 3, 2, 2, 3, 3}, // region repeat
    };
    const std::array<int, 4> rows[4] = {{1, 0, 3, 2}, {0, 0, 3, 3}, {1, 1, 2, 2}, {3, 2, 3, 2}};
    const struct {
        const char* what;
        std::uint8_t u, v;
    } cases[] = {{"repeat, clamp", kRepeat, kClamp},
                 {"clamp, repeat", kClamp, kRepeat},
                 {"region clamp, region repeat", kRegionClamp, kRegionRepeat},
                 {"region repeat, region clamp", kRegionRepeat, kRegionClamp},
                 {"region clamp, clamp", kRegionClamp, kClamp}};
    for (const std::size_t row : {kCourseRow, kPropsRow})
        for (const auto& c : cases) {
            DrawState s = texturedState();
            s.wrapU = c.u;
            s.wrapV = c.v;
            // The region clamp's bounds [1, 2]; the region repeat's mask 1 and fixed bits 2.
            s.regionMinU = 1;
            s.regionMaxU = 2;
            s.regionMinV = 1;
            s.regionMaxV = 2;
            const std::vector<SceneTexel> drawn = drawQuad(s, namedTexels(), {-1, 2, -1, 2, 0}, row);
            for (std::uint32_t y = 0; y < 4; ++y)
                for (std::uint32_t x = 0; x < 8; ++x) {
                    const SceneTexel& p = drawn[y * 8 + x];
                    EXPECT_EQ(p.red, 40 * columns[c.u][x] + 10) << c.what << " row " << row << " at " << x << ", " << y;
                    EXPECT_EQ(p.green, 40 * rows[c.v][y] + 10) << c.what << " row " << row << " at " << x << ", " << y;
                }
        }
}

TEST(SceneKernels, RepeatWrapsAWidthThatIsNoPowerOfTwo) {
    // A 3 x 4 texture, u from -1 to 2: the columns' centres on texel x
    // -2.44, -1.31, -0.19, 0.94, 2.06, 3.19, 4.31, 5.44, taken modulo 3.
    SceneTexture t = namedTexels();
    SceneTextureLevel& level = t.levels[0];
    level.width = 3;
    level.texels.clear();
    for (std::uint32_t y = 0; y < 4; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) level.texels.push_back(rgba(40 * x + 10, 40 * y + 10, 0, 255));
    const std::array<int, 8> columns = {0, 1, 2, 0, 2, 0, 1, 2};
    const std::array<int, 4> rows = {0, 0, 3, 3};
    DrawState s = texturedState();
    s.wrapU = 0;
    s.wrapV = 1;
    for (const std::size_t row : {kCourseRow, kPropsRow}) {
        const std::vector<SceneTexel> drawn = drawQuad(s, t, {-1, 2, -1, 2, 0}, row);
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(drawn[y * 8 + x].red, 40 * columns[x] + 10) << "row " << row << " at " << x << ", " << y;
                EXPECT_EQ(drawn[y * 8 + x].green, 40 * rows[y] + 10) << "row " << row << " at " << x << ", " << y;
            }
    }
}

// A 64 x 64 texture of seven levels, level k one colour: red 30 k + 10.
SceneTexture levelColours() {
    SceneTexture t;
    for (std::uint32_t k = 0, size = 64; k < 7; ++k, size /= 2) {
        SceneTextureLevel level;
        level.width = level.height = size;
        level.texels.assign(std::size_t{size} * size, rgba(30 * k + 10, 0, 0, 255));
        t.levels.push_back(level);
    }
    return t;
}

TEST(SceneKernels, TheFootprintPicksItsLevelAtAndAroundTheBounds) {
    // A footprint of (ax, ay) level-0 texels a pixel along x (u and v both
    // change along the quad's 8 columns): its squared length L picks level
    // k where 2^(2k-1) <= L < 2^(2k+1), up to the material's last level and
    // the texture's. A footprint exactly on a bound (L = 2, 8, 32) takes the
    // level above.
    const struct {
        float ax, ay;
        std::uint8_t maxLevel;
        int level;
    } cases[] = {
        {1.0f, 0.0f, 6, 0},   // L = 1
        {1.375f, 0.0f, 6, 0}, // 1.89
        {1.0f, 1.0f, 6, 1},   // 2: the bound
        {1.5f, 0.0f, 6, 1},   // 2.25
        {2.75f, 0.0f, 6, 1},  // 7.56
        {2.0f, 2.0f, 6, 2},   // 8: the bound
        {5.625f, 0.0f, 6, 2}, // 31.6
        {4.0f, 4.0f, 6, 3},   // 32: the bound
        {16.0f, 0.0f, 6, 4},  // 256
        {16.0f, 16.0f, 6, 5}, // 512: the bound
        {64.0f, 64.0f, 6, 6}, // 8192: past the last level
        {16.0f, 0.0f, 2, 2},  // the material's last level
        {0.5f, 0.0f, 6, 0},   // magnified
    };
    for (const std::size_t row : {kCourseRow, kPropsRow})
        for (const auto& c : cases) {
            DrawState s = texturedState();
            s.mipmapped = 1;
            s.maxLevel = c.maxLevel;
            const float du = c.ax * 8.0f / 64.0f, dv = c.ay * 8.0f / 64.0f;
            const std::vector<SceneTexel> drawn = drawQuad(s, levelColours(), {0.0f, du, 0.0f, 0.0f, dv}, row);
            std::size_t other = 0; // pixels of another level
            for (const SceneTexel& p : drawn) other += p.red == 30 * c.level + 10 ? 0 : 1;
            EXPECT_EQ(other, 0u) << "footprint " << c.ax << ", " << c.ay << " last " << int(c.maxLevel) << " row "
                                 << row << ": level " << (drawn[0].red - 10) / 30 << " at the first pixel";
        }
    // Without the material's levels, level 0 whatever the footprint.
    DrawState flat = texturedState();
    flat.maxLevel = 6;
    const std::vector<SceneTexel> drawn = drawQuad(flat, levelColours(), {0.0f, 2.0f, 0.0f, 0.0f, 2.0f}, kCourseRow);
    EXPECT_EQ(drawn[0].red, 10);
}

TEST(SceneKernels, TheAlphaTestComparesTheConsolesSteps) {
    // Texel alphas 126, 127, 128 and 129 (two columns each) times a vertex
    // alpha of 1: the steps round(a / 255 x 128) are 63, 64, 64 and 65. Each
    // method against the reference 64; a failing pixel is discarded and
    // shows the background (red 0x40), a passing one the white texel.
    SceneTextureLevel level;
    level.width = 4;
    level.height = 1;
    for (const std::uint32_t a : {126u, 127u, 128u, 129u}) level.texels.push_back(rgba(255, 255, 255, a));
    SceneTexture texture;
    texture.levels = {level};
    const struct {
        const char* what;
        std::uint8_t method;
        std::array<bool, 4> passes;
    } cases[] = {
        {"less", 2, {true, false, false, false}},    {"less or equal", 3, {true, true, true, false}},
        {"equal", 4, {false, true, true, false}},    {"greater or equal", 5, {false, true, true, true}},
        {"greater", 6, {false, false, false, true}}, {"not equal", 7, {true, false, false, true}},
    };
    for (const std::size_t row : {kCourseRow, kPropsRow})
        for (const auto& c : cases) {
            DrawState s = texturedState();
            s.textureAlpha = 1;
            s.alphaTest = 1;
            s.alphaFunction = c.method;
            s.alphaReference = 64;
            const std::vector<SceneTexel> drawn = drawQuad(s, texture, {}, row);
            for (std::uint32_t x = 0; x < 8; ++x)
                EXPECT_EQ(drawn[8 + x].red, c.passes[x / 2] ? 255 : 0x40)
                    << c.what << " row " << row << " column " << x;
        }
}

TEST(SceneKernels, AFixedLevelIsReadWhateverTheFootprint) {
    // The footprint is 16 texels a pixel (level 4 by its own pick): a level
    // the material fixes wins, the nearest level to it up to the material's
    // last; at or below 0 level 0; without the material's levels, level 0.
    // An anisotropic read mixes the two levels around it.
    const struct {
        float fixed;
        std::uint8_t maxLevel, mipmapped, anisotropic;
        int red;
    } cases[] = {
        {1.0f, 6, 1, 0, 40},  {2.4f, 6, 1, 0, 70},  {2.5f, 6, 1, 0, 100}, {2.6f, 6, 1, 0, 100},
        {9.0f, 6, 1, 0, 190}, {5.0f, 2, 1, 0, 70},  {-1.0f, 6, 1, 0, 10}, {3.0f, 6, 0, 0, 10},
        {1.5f, 6, 0, 1, 55},  {3.0f, 6, 0, 1, 100}, {0.25f, 6, 0, 1, 18},
    };
    for (const std::size_t row : {kCourseRow, kPropsRow})
        for (const auto& c : cases) {
            DrawState s = texturedState();
            s.mipmapped = c.mipmapped;
            s.anisotropic = c.anisotropic;
            s.maxLevel = c.maxLevel;
            s.fixedLevel = c.fixed;
            const std::vector<SceneTexel> drawn =
                drawQuad(s, levelColours(), {0.0f, 16.0f * 8.0f / 64.0f, 0.0f, 0.0f, 0.0f}, row);
            for (const SceneTexel& p : drawn)
                ASSERT_NEAR(p.red, c.red, c.anisotropic != 0 ? 1 : 0)
                    << "fixed " << c.fixed << " last " << int(c.maxLevel) << " row " << row;
        }
}

TEST(SceneKernels, AnAnisotropicReadTakesItsProbesAlongTheLongerAxis) {
    // The footprint's axes (level-0 texels): along x (ax, ay) a pixel, along
    // y (0, by). N = min(ceil(major / minor), 16) probes, each at level
    // log2(major / N), the fraction in steps of 1/256 mixing two levels.
    const struct {
        float ax, ay, by;
        int red; // of the level colours: 30 level + 10
    } cases[] = {
        {16.0f, 0.0f, 1.0f, 10},   // 16 probes at level 0 (level 4 isotropically)
        {64.0f, 0.0f, 1.0f, 70},   // 16 probes at level 2
        {48.0f, 0.0f, 1.0f, 55},   // 16 probes at log2 3: levels 1 and 2 halved
        {8.0f, 0.0f, 2.0f, 40},    // 4 probes at level 1
        {4.0f, 0.0f, 4.0f, 70},    // round: 1 probe at level 2
        {3.0f, 0.0f, 1.0f, 10},    // 3 probes at level 0
        {16.0f, 0.0f, 0.0f, 10},   // no minor axis: 16 probes
        {1.0f, 0.0f, 16.0f, 10},   // the longer axis along y
        {0.5f, 0.0f, 0.5f, 10},    // magnified
        {400.0f, 0.0f, 1.0f, 147}, // log2 25 = 4 + 0.5625: levels 4 and 5
    };
    for (const std::size_t row : {kCourseRow, kPropsRow})
        for (const auto& c : cases) {
            DrawState s = texturedState();
            s.anisotropic = 1;
            s.maxLevel = 6;
            const float du = c.ax * 8.0f / 64.0f, vx = c.ay * 8.0f / 64.0f, dv = c.by * 4.0f / 64.0f;
            const std::vector<SceneTexel> drawn = drawQuad(s, levelColours(), {0.0f, du, 0.0f, dv, vx}, row);
            for (const SceneTexel& p : drawn)
                ASSERT_NEAR(p.red, c.red, 1) << "footprint " << c.ax << ", " << c.ay << " / " << c.by << " row " << row;
        }
    // The probes average along the longer axis: columns of one texel,
    // alternately black and white, under a 16-texel footprint give grey
    // where the nearest texel would give black or white.
    SceneTexture stripes;
    SceneTextureLevel level;
    level.width = level.height = 64;
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x)
            level.texels.push_back(x % 2 == 0 ? rgba(0, 0, 0, 255) : rgba(255, 255, 255, 255));
    stripes.levels = {level};
    DrawState s = texturedState();
    s.anisotropic = 1;
    const std::vector<SceneTexel> drawn = drawQuad(s, stripes, {0.0f, 2.0f, 0.0f, 1.0f / 16.0f, 0.0f}, kCourseRow);
    for (const SceneTexel& p : drawn) EXPECT_NEAR(p.red, 128, 1);
    s.anisotropic = 0;
    const std::vector<SceneTexel> nearest = drawQuad(s, stripes, {0.0f, 2.0f, 0.0f, 1.0f / 16.0f, 0.0f}, kCourseRow);
    for (const SceneTexel& p : nearest) EXPECT_TRUE(p.red == 0 || p.red == 255) << p.red;
}

TEST(SceneKernels, ABc7TextureReadsTheTexelsItsBlocksDecodeTo) {
    // An 8 x 4 texture of two blocks of each mode, its alpha plane beside:
    // the quad's 8 x 4 pixels read its texels one to one (nearest), the
    // colour what the codec decodes, the alpha the plane's.
    std::mt19937 random(7);
    for (unsigned mode = 0; mode < 8; ++mode) {
        SceneTextureLevel level;
        level.width = 8;
        level.height = 4;
        Bc7Block blocks[2];
        for (Bc7Block& b : blocks) {
            for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
            b[0] = static_cast<std::uint8_t>((b[0] & ~((2u << mode) - 1)) | (1u << mode));
            level.blocks.insert(level.blocks.end(), b.begin(), b.end());
        }
        for (std::uint32_t i = 0; i < 32; ++i) level.alphaPlane.push_back(static_cast<std::uint8_t>(i * 8));
        SceneTexture texture;
        texture.levels = {level};
        texture.compressed = true;
        DrawState s = texturedState();
        s.textureAlpha = 1;
        s.decal = 1;
        const std::vector<SceneTexel> drawn = drawQuad(s, texture, {}, kCourseRow);
        for (std::uint32_t y = 0; y < 4; ++y)
            for (std::uint32_t x = 0; x < 8; ++x) {
                const std::uint32_t texel = decodeBc7Block(blocks[x / 4]).pixels[y * 4 + x % 4];
                const SceneTexel& p = drawn[y * 8 + x];
                EXPECT_EQ(p.red, static_cast<int>(texel & 0xFF)) << "mode " << mode << " at " << x << ", " << y;
                EXPECT_EQ(p.green, static_cast<int>((texel >> 8) & 0xFF))
                    << "mode " << mode << " at " << x << ", " << y;
            }
    }
}

} // namespace
} // namespace varnel::render
