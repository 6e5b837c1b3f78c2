// The command stream's defaults, storage reuse and digest.
#include "render/frame/command_stream.hpp"

#include <gtest/gtest.h>

namespace varnel::render {
namespace {

// These tests build streams by hand and check three things: the values a default stream holds,
// what reuseStorage hands over, and which fields reach hashCommandStream. The digest is tested by
// difference, one change at a time against a default stream, so a field that is not in use must
// leave the hash alone.
TEST(CommandStream, AFreshStreamDrawsNothing) {
    const CommandStream s;
    for (const auto& row : s.rows) EXPECT_TRUE(row.empty());
    EXPECT_EQ(s.layer.width, 640.0f);
    EXPECT_EQ(s.preGradeLayer.width, 640.0f);
    EXPECT_EQ(s.screenFillZoom, 1.0f);
    EXPECT_EQ(s.grade.levelScale, 1.0f);
    EXPECT_EQ(s.grade.levelOffset, 2.0f);
    EXPECT_EQ(RtLight{}.cosOuter, -2.0f);
    EXPECT_EQ(kStreamRowTable[19].name, "turntable-sweep");
    EXPECT_NE(kStreamRowTable[19].kind & kLitRow, 0u) << "lit although its kind byte is 7";
    EXPECT_EQ(kStreamRowTable[9].kind & kLitRow, 0u) << "shadows are not lit";
}

TEST(CommandStream, ReuseTakesTheSpentStreamsStorage) {
    CommandStream spent;
    spent.rows[8].resize(100);
    spent.layer.quads.resize(50);
    spent.transforms.resize(30);
    spent.character.table.resize(4);
    CommandStream stream;
    // The receiving stream holds two commands beforehand, so the empty row afterwards shows that
    // its old contents are dropped while room for 100 comes from the spent stream.
    stream.rows[8].resize(2);
    reuseStorage(stream, spent);
    EXPECT_TRUE(stream.rows[8].empty());
    EXPECT_GE(stream.rows[8].capacity(), 100u);
    EXPECT_GE(stream.layer.quads.capacity(), 50u);
    EXPECT_GE(stream.transforms.capacity(), 30u);
    EXPECT_TRUE(stream.character.table.empty()) << "the character's arrays stay";
    EXPECT_EQ(spent.character.table.size(), 4u);

    const std::size_t own = stream.rows[8].capacity();
    stream.rows[8].resize(3);
    // One stream passed as both arguments must have its rows cleared without losing their storage.
    reuseStorage(stream, stream);
    EXPECT_TRUE(stream.rows[8].empty());
    EXPECT_EQ(stream.rows[8].capacity(), own);
}

TEST(CommandStream, DigestFollowsWhatIsInUse) {
    const CommandStream base;
    const std::uint64_t h = hashCommandStream(base);
    // Each call changes a fresh default stream, so changes never add up. The lambdas capture
    // nothing, which lets them convert to a plain function pointer.
    const auto differs = [&](void (*change)(CommandStream&)) {
        CommandStream s;
        change(s);
        return hashCommandStream(s) != h;
    };
    EXPECT_FALSE(differs([](CommandStream& s) { s.preGradeLayer.width = 700.0f; })) << "an empty pre-grade layer";
    EXPECT_FALSE(differs([](CommandStream& s) { s.camera.lightDirections[2][0] = 1.0f; }))
        << "a light beyond the count";
    EXPECT_FALSE(differs([](CommandStream& s) { s.grade.levelScale = 3.0f; })) << "the grade when off";
    EXPECT_FALSE(differs([](CommandStream& s) { s.rayTracing.shadows = 1; })) << "ray tracing when off";
    EXPECT_TRUE(differs([](CommandStream& s) { s.rows[17].emplace_back(); }));
    EXPECT_TRUE(differs([](CommandStream& s) { s.rows[0].emplace_back(); }));
    EXPECT_TRUE(differs([](CommandStream& s) { s.screenFillZoom = 2.0f; }));
    EXPECT_TRUE(differs([](CommandStream& s) { s.mirrored = 1; }));
    EXPECT_TRUE(differs([](CommandStream& s) { s.layer.quads.emplace_back(); }));
    // A NaN mode counts as nonzero.
    CommandStream graded;
    graded.grade.on = 1;
    const std::uint64_t off = hashCommandStream(graded);
    graded.grade.mode = 0x7FC00000u;
    EXPECT_NE(hashCommandStream(graded), off);
    // The mode is held as raw float bits. With only the sign bit set it still equals zero as a
    // float, so the digest must match the one taken with the default mode.
    graded.grade.mode = 0x80000000u; // -0.0
    EXPECT_EQ(hashCommandStream(graded), off);
}

} // namespace
} // namespace varnel::render
