// The HUD layer's checks and its digest.
#include "render/frame/hud_layer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace varnel::render {
namespace {

// Both limits are inclusive: 8192 quads with 16384 triangles still fit, and one more of either
// kind does not.
TEST(HudLayer, FitsUpToTheFrameCapacities) {
    HudLayer layer;
    layer.quads.resize(8192);
    layer.triangles.resize(16384);
    EXPECT_TRUE(layer.fits());
    layer.quads.emplace_back();
    EXPECT_FALSE(layer.fits());
    // Taking the extra quad away first puts the quads back at 8192, so the next refusal can only
    // come from the triangle count.
    layer.quads.pop_back();
    layer.triangles.emplace_back();
    EXPECT_FALSE(layer.fits());
}

// With three quads, quadsBefore may repeat but not fall from one triangle to the next, and must be
// 0 to 3 or kAfterAllQuads. So {2, 1} fails for falling, {4} for naming a fourth quad, and {3}
// passes as the place after the last one.
TEST(HudLayer, TrianglesKeepTheirPlaceAmongTheQuads) {
    struct Case {
        std::vector<std::uint32_t> before;
        bool inOrder;
    };
    const std::uint32_t all = kAfterAllQuads;
    const Case cases[] = {
        {{0, 0, 3, all, all}, true}, {{2, 1}, false}, {{all, 0}, false}, {{4}, false}, {{3}, true}, {{}, true},
    };
    for (const Case& c : cases) {
        HudLayer layer;
        layer.quads.resize(3);
        for (std::uint32_t b : c.before) layer.triangles.emplace_back().quadsBefore = b;
        EXPECT_EQ(layer.trianglesInOrder(), c.inOrder) << ::testing::PrintToString(c.before);
    }
}

TEST(HudLayer, OnlyTheMenusBindPictures) {
    // Each picture is tried once in a quad and once in a triangle, on separate layers, so neither
    // list can answer for the other.
    for (std::int32_t picture : {kBoundPicture0, kBoundPicture1}) {
        HudLayer quads;
        quads.quads.emplace_back().picture = picture;
        EXPECT_TRUE(quads.namesBoundPicture());
        HudLayer triangles;
        triangles.triangles.emplace_back().picture = picture;
        EXPECT_TRUE(triangles.namesBoundPicture());
    }
    HudLayer plain;
    plain.quads.emplace_back().picture = kNoPicture;
    plain.quads.emplace_back().picture = sheetPicture(3);
    EXPECT_FALSE(plain.namesBoundPicture());
}

TEST(HudLayer, CopyTakesTheWidthAndTheLists) {
    HudLayer source;
    source.width = 853.0f;
    source.quads.emplace_back().x = 5.0f;
    source.triangles.emplace_back();
    HudLayer destination;
    // Seven stale quads in the destination show that the copy replaces the list: one quad must be
    // left, not eight.
    destination.quads.resize(7);
    copyHudLayer(destination, source);
    EXPECT_EQ(destination.width, 853.0f);
    ASSERT_EQ(destination.quads.size(), 1u);
    EXPECT_EQ(destination.quads[0].x, 5.0f);
    EXPECT_EQ(destination.triangles.size(), 1u);
    // Copying a layer onto itself must leave its lists as they were.
    copyHudLayer(source, source);
    EXPECT_EQ(source.quads.size(), 1u);
}

// FNV-1a 64 written out again, over bytes the test lays out itself.
struct Reference {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    // The number of bytes fed is the size of T, so callers spell out the type of each literal: a 7
    // put as 64 bits would give another digest.
    template <class T> void put(T v) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (unsigned char b : bytes) {
            h ^= b;
            h *= 0x100000001b3ULL;
        }
    }
};

TEST(HudLayer, DigestFeedsEachFieldAtItsWidth) {
    HudLayer layer;
    layer.width = 853.25f;
    HudQuad& q = layer.quads.emplace_back();
    q.x = 1.5f;
    q.picture = sheetPicture(2);
    q.filter = 1;
    HudQuad& tested = layer.quads.emplace_back();
    // Only this quad has alphaTest set, so it alone feeds the two alpha fields; the first quad
    // covers the branch that leaves them out.
    tested.alphaTest = 1;
    tested.alphaReference = 9;
    HudTriangle& t = layer.triangles.emplace_back();
    t.positions[5] = 7.0f;
    t.spare[0] = 0xEE; // not a field: never hashed

    Reference r;
    r.put(std::uint32_t{7});
    r.put(853.25f);
    // Each list is preceded by its length as 64 bits, even when the list is empty.
    r.put(std::uint64_t{2});
    for (const HudQuad& quad : layer.quads) {
        for (float f : {quad.x, quad.y, quad.w, quad.h, quad.uLeft, quad.vTop, quad.uRight, quad.vBottom, quad.angle,
                        quad.pivotX, quad.pivotY}) {
            r.put(f);
        }
        r.put(quad.picture);
        for (float f : quad.colour) r.put(f);
        r.put(quad.blend);
        r.put(quad.filter);
        if (quad.alphaTest != 0) {
            r.put(quad.alphaTest);
            r.put(quad.alphaReference);
        }
    }
    r.put(std::uint64_t{1});
    for (float f : t.positions) r.put(f);
    for (float f : t.colours) r.put(f);
    r.put(t.blend);
    r.put(t.filter);
    // A triangle's picture comes after blend and filter, while a quad's comes before its colour;
    // the order matters to the digest.
    r.put(t.picture);
    for (float f : t.uvs) r.put(f);
    r.put(t.quadsBefore);
    EXPECT_EQ(hashHudLayer(layer), r.h);

    // A default layer still feeds its width of 640 and two zero counts.
    HudLayer empty;
    Reference e;
    e.put(std::uint32_t{7});
    e.put(640.0f);
    e.put(std::uint64_t{0});
    e.put(std::uint64_t{0});
    EXPECT_EQ(hashHudLayer(empty), e.h);
}

} // namespace
} // namespace varnel::render
