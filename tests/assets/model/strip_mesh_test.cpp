/*
 * Feeds readStripMesh byte strings holding a 16-bit strip count, two unread bytes and then, for
 * each strip, a vertex count and 8 bytes a vertex. One mesh is written out byte by byte, so the
 * layout does not rest on hb::stripMesh alone. Refused meshes are told apart by their exact error
 * text, which names the first strip that does not fit.
 */
#include "assets/model/strip_mesh.hpp"

#include "support/hud_builders.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

namespace hb = varnel::test::hud;
using hb::Bytes;

TEST(StripMesh, ReadsStripsAsStored) {
    Bytes bytes = hb::stripMesh({{{-1, 2, -3, 64}, {0x7FFF, -0x8000, 5, 0xFFFF}}, {}, {{9, 9, 9, 1}}});
    bytes.insert(bytes.end(), {1, 2, 3}); // bytes behind the last strip are not read
    auto mesh = readStripMesh(bytes);
    ASSERT_TRUE(mesh.ok) << mesh.error;
    ASSERT_EQ(mesh.value.strips.size(), 3u);
    EXPECT_EQ(mesh.value.strips[0][0], (MeshVertex{-1, 2, -3, 64}));
    EXPECT_EQ(mesh.value.strips[0][1], (MeshVertex{0x7FFF, -0x8000, 5, 0xFFFF}));
    EXPECT_TRUE(mesh.value.strips[1].empty());
    EXPECT_EQ(mesh.value.strips[2][0].colourIndex, 1);
    // One strip without vertices is still a mesh; only a strip count of zero is refused, as the
    // cases further down show.
    auto empty = readStripMesh(hb::stripMesh({{}}));
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value.strips.size(), 1u);
}

TEST(StripMesh, AMeshAssembledByHand) {
    // Two strips, two bytes not read; strip 0 has one vertex (x, y, z signed, colour index
    // unsigned), strip 1 none; a byte behind the mesh.
    const Bytes bytes = {2,    0,    0xEE, 0xEE, 1,    0, 0, 0, 0xFE, 0xFF, 0x02,
                         0x01, 0x00, 0x80, 0xFF, 0xFF, 0, 0, 0, 0,    0x99};
    auto mesh = readStripMesh(bytes);
    ASSERT_TRUE(mesh.ok) << mesh.error;
    ASSERT_EQ(mesh.value.strips.size(), 2u);
    ASSERT_EQ(mesh.value.strips[0].size(), 1u);
    // The pairs are little-endian: FE FF is -2, 02 01 is 0x102 and 00 80 is -0x8000, while FF FF
    // stays 0xFFFF because the colour index is unsigned.
    EXPECT_EQ(mesh.value.strips[0][0], (MeshVertex{-2, 0x102, -0x8000, 0xFFFF}));
    EXPECT_TRUE(mesh.value.strips[1].empty());
}

TEST(StripMesh, RefusesMeshesThatDoNotFit) {
    const Bytes two = hb::stripMesh({{{1, 2, 3, 4}}, {{5, 6, 7, 8}}});
    const Bytes oneStripCountingTwo = [] {
        Bytes b = hb::stripMesh({{{1, 2, 3, 4}}});
        b[0] = 2;
        return b;
    }();
    struct Case {
        Bytes bytes;
        const char* error;
    };
    std::vector<Case> cases = {
        {{}, "the mesh holds no strip"},
        {{1, 0}, "the mesh holds no strip"},
        {{1, 0, 0}, "the mesh holds no strip"},
        {{0, 0, 0, 0, 0, 0, 0, 0}, "the mesh holds no strip"},
        {oneStripCountingTwo, "strip 1 runs past its mesh"},
        {{1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "strip 0 runs past its mesh"},
        {{1, 0, 0, 0, 1, 0}, "strip 0 runs past its mesh"},
    };
    // The mesh is 4 + 12 + 12 = 28 bytes and strip 1's vertex starts at byte 20, so cutting 1 to 7
    // bytes leaves that vertex incomplete.
    for (std::size_t shortBy = 1; shortBy <= 7; ++shortBy) {
        cases.push_back(
            {Bytes(two.begin(), two.end() - static_cast<std::ptrdiff_t>(shortBy)), "strip 1 runs past its mesh"});
    }
    for (const Case& c : cases) EXPECT_EQ(readStripMesh(c.bytes).error, c.error) << c.bytes.size();
}

TEST(StripMesh, HoldsUpTo65535Strips) {
    // 65535 is the largest count the 16-bit field can hold.
    const std::vector<std::vector<hb::Vertex>> strips(65535);
    auto mesh = readStripMesh(hb::stripMesh(strips));
    ASSERT_TRUE(mesh.ok) << mesh.error;
    EXPECT_EQ(mesh.value.strips.size(), 65535u);
}

} // namespace
} // namespace varnel::assets
