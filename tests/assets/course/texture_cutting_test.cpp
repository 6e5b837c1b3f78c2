/*
 * Checks how draws turn into texture requests, how the sampled texels of props textures are
 * marked, and how a texture is cut down to them. Hand-made draw states and triangles go through
 * the request collectors and through readCoursePropsTextures, which leaves one bit mask per key;
 * cutTextures takes such masks and gives a rectangle, which rescaleToCut and cutTexture then apply
 * to coordinates and pixels. A separate test writes MIPS instructions into a pretend executable
 * and reads the redraw texture's key back from them.
 */
#include "assets/course/course_texture_requests.hpp"
#include "assets/course/props_textures.hpp"
#include "assets/course/texture_cutting.hpp"
#include "assets/model/model_texture_requests.hpp"

#include "assets/game/release_row.hpp"
#include "support/course_builders.hpp"
#include "support/memory_file_system.hpp"
#include "support/mips_words.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varnel::assets {
namespace {

using namespace test::course;

// The defaults give a texture of 64 by 64 texels, each side being 2 to the power of its exponent.
// Keys that differ only in paletteOffset share their pixels but count as different textures.
TextureKey key(std::uint16_t block, std::uint8_t w = 6, std::uint8_t h = 6, std::uint8_t paletteOffset = 0) {
    TextureKey k;
    k.baseBlock = block;
    k.bufferWidth = 1;
    k.format = gs::TextureFormat::PSMT4;
    k.widthExponent = w;
    k.heightExponent = h;
    k.paletteOffset = paletteOffset;
    return k;
}

// With maxLevel above 0 and a key set, the collectors accept the draw only if autoLevels is true;
// at level 0 the flag makes no difference to them.
gs::DrawState textured(const TextureKey& k, std::uint8_t maxLevel = 0, bool autoLevels = false) {
    gs::DrawState s;
    s.textured = true;
    s.texture = k;
    s.maxLevel = maxLevel;
    s.mipAddressesGiven = autoLevels;
    return s;
}

// A part of one draw per state, each a triangle over the given u and v ranges.
ModelPart trianglePart(const std::vector<gs::DrawState>& states, float u0 = 0.0f, float u1 = 0.5f, float v0 = 0.0f,
                       float v1 = 0.25f) {
    ModelPart part;
    for (const gs::DrawState& state : states) {
        // Both counts are taken before anything is appended, so they are the positions of this
        // triangle's first vertex and first index.
        const auto base = static_cast<std::uint32_t>(part.vertices.size());
        const auto first = static_cast<std::uint32_t>(part.indices.size());
        // The corners are (u0, v0), (u1, v0) and (u0, v1), so the triangle's bounds are exactly
        // the given ranges. Passing u0 equal to u1 and v0 equal to v1 makes it a single point.
        PartVertex a, b, c;
        a.uv = {u0, v0};
        b.uv = {u1, v0};
        c.uv = {u0, v1};
        part.vertices.insert(part.vertices.end(), {a, b, c});
        part.indices.insert(part.indices.end(), {base, base + 1, base + 2});
        part.draws.push_back(PartDraw{first, 3, state, 4});
    }
    return part;
}

TEST(TextureRequests, CollectsOneRequestPerKeyInKeyOrder) {
    // A textured draw with an empty key is only counted, even though its 3 levels without the flag
    // would be refused for a real key. The plain draw has a key but is not textured, so it gives
    // neither a request nor a count.
    gs::DrawState keyless = textured(TextureKey{}, 3);
    gs::DrawState plain;
    plain.texture = key(0x50);
    // Same block, different buffer width: two requests, and the narrower one sorts first.
    TextureKey narrow = key(0x200);
    TextureKey wide = narrow;
    wide.bufferWidth = 4;
    const ModelPart parts[] = {trianglePart({textured(key(0x200), 0), textured(key(0x100), 2, true), keyless, plain}),
                               trianglePart({textured(key(0x200), 1, true), textured(wide), textured(narrow)})};
    auto requests = propsTextureRequests(parts);
    ASSERT_TRUE(requests.ok) << requests.error;
    ASSERT_EQ(requests.value.requests.size(), 3u);
    EXPECT_EQ(requests.value.requests[0].key.baseBlock, 0x100);
    EXPECT_EQ(requests.value.requests[0].mipLevels, 2);
    EXPECT_EQ(requests.value.requests[1].key, narrow);
    // This key is drawn with 0, then 1, then 0 levels; the request keeps the largest, not the
    // first or the last.
    EXPECT_EQ(requests.value.requests[1].mipLevels, 1);
    EXPECT_EQ(requests.value.requests[2].key, wide);
    EXPECT_EQ(requests.value.keylessDraws, 1u);
    EXPECT_TRUE(propsTextureRequests({}).value.requests.empty());

    // Part 4 range 2 offends too, but the first offender in part order is the one named. The empty
    // parts keep part numbers and draw numbers apart.
    const ModelPart offending[] = {trianglePart({}), trianglePart({textured(key(1), 1)}), trianglePart({}),
                                   trianglePart({}),
                                   trianglePart({textured(key(2)), textured(key(3)), textured(key(4), 2)})};
    EXPECT_EQ(propsTextureRequests(offending).error,
              "texture requests: props part 1 range 0: a draw that mipmaps with level addresses of its own");
}

TEST(TextureRequests, TheCourseListEndsWithTheRedrawTexture) {
    CourseFile course;
    course.blocks.resize(2);
    gs::StripBatch strip;
    strip.state = textured(key(0x300));
    course.blocks[1].passes[2].strips.push_back(strip);
    course.skyRecords.resize(1);
    gs::BillboardBatch billboard;
    billboard.state = textured(key(0x100));
    course.skyRecords[0].billboards.push_back(billboard);
    const ModelPart props[] = {trianglePart({textured(key(0x100))})};
    auto all = courseTextureRequests(course, props, key(0x100));
    ASSERT_TRUE(all.ok) << all.error;
    // The sky's 0x100 and the block's 0x300 form one list in key order. The props and the redraw
    // texture are appended after it without merging, so 0x100 stands three times.
    ASSERT_EQ(all.value.size(), 4u);
    EXPECT_EQ(all.value[0].key.baseBlock, 0x100);
    EXPECT_EQ(all.value[1].key.baseBlock, 0x300);
    EXPECT_EQ(all.value[2].key.baseBlock, 0x100);
    EXPECT_EQ(all.value[3].key.baseBlock, 0x100);

    gs::SpriteBatch sprite;
    sprite.state = textured(key(0x400), 1);
    course.skyRecords[0].sprites.push_back(sprite);
    EXPECT_EQ(courseTextureRequests(course, props, key(1)).error,
              "the course's texture requests: texture requests: sky record 0 sprites: a draw that mipmaps with level "
              "addresses of its own");
    // The sprite from above still offends, so this also shows that the blocks are walked before
    // the sky records.
    course.blocks[1].passes[2].strips[0].state.maxLevel = 1;
    EXPECT_EQ(skyTextureRequests(course).error,
              "texture requests: block 1 pass 2 range 0: a draw that mipmaps with level addresses of its own");
}

TEST(RedrawTexture, ReadsTheSixInstructionsThatBuildTex0) {
    namespace mips = test::mips;
    const ReleaseRow& row = kReleaseTable[0];
    // The height exponent straddles the two 32-bit halves: 5 shifted by 30 sets bits 30 and 32, so
    // losing the upper half would leave an exponent of 1. The whole value is 0x559404120.
    const std::uint64_t value = 0x0000000400000000 | (std::uint64_t{1} << 14) | (std::uint64_t{20} << 20) |
                                (std::uint64_t{6} << 26) | (std::uint64_t{5} << 30) | 0x120;
    // Register r builds the value, shift is the first of the two shifts, and r2 is the register of
    // the last instruction. Only a nonzero r, a shift of 16 and r2 equal to r give the accepted
    // sequence.
    auto code = [&](unsigned r, unsigned shift, unsigned r2) {
        // The value grows 16 bits at a time: 0, 0x5, 0x50000, 0x55940, 0x559400000, 0x559404120.
        const std::uint32_t words[] = {mips::lui(r, static_cast<std::uint32_t>(value >> 48)),
                                       mips::ori(r, r, static_cast<std::uint32_t>(value >> 32) & 0xFFFF),
                                       mips::dsll(r, r, shift),
                                       mips::ori(r, r, static_cast<std::uint32_t>(value >> 16) & 0xFFFF),
                                       mips::dsll(r, r, 16),
                                       mips::ori(r2, r2, static_cast<std::uint32_t>(value) & 0xFFFF)};
        // Six words take 24 bytes, and the buffer ends with the cinematic copy, so the row's
        // redrawCodeOffset must be the lower of the two offsets for both copies to fit.
        Bytes bytes(row.cinematicRedrawCodeOffset + 24, 0);
        for (std::uint32_t offset : {row.redrawCodeOffset, row.cinematicRedrawCodeOffset}) {
            for (int k = 0; k < 6; ++k) set32(bytes, offset + 4 * k, words[k]);
        }
        auto files = std::make_unique<test::MemoryFileSystem>();
        files->addFile(row.bootFile, bytes);
        return files;
    };
    auto good = code(8, 16, 8);
    for (bool cinematic : {false, true}) {
        auto texture = readRedrawTexture(*good, row, cinematic);
        ASSERT_TRUE(texture.ok) << texture.error;
        EXPECT_EQ(texture.value.baseBlock, 0x120);
        EXPECT_EQ(texture.value.format, gs::TextureFormat::PSMT4);
        EXPECT_EQ(texture.value.widthExponent, 6);
        EXPECT_EQ(texture.value.heightExponent, 5);
    }
    const std::string refused =
        "the redraw texture: the instructions at the executable's offset are not the six that build the register value";
    // Register 0 is hardwired to zero on MIPS, so this sequence could not build a value. The next
    // two break the first shift and the last register, one at a time.
    EXPECT_EQ(readRedrawTexture(*code(0, 16, 0), row, false).error, refused);
    EXPECT_EQ(readRedrawTexture(*code(8, 8, 8), row, false).error, refused);
    EXPECT_EQ(readRedrawTexture(*code(8, 16, 9), row, false).error, refused);
    test::MemoryFileSystem shortFile;
    // One byte short of the 24 that the six instructions need. Only the start of the error is
    // compared, which leaves the rest of its wording free.
    shortFile.addFile(row.bootFile, Bytes(row.redrawCodeOffset + 23, 0));
    EXPECT_EQ(readRedrawTexture(shortFile, row, false).error.rfind("the redraw texture: ", 0), 0u);
}

TEST(PropsTextures, AxisTexelsFollowTheWrapModes) {
    auto marked = [](float lo, float hi, std::uint8_t wrap, std::uint16_t first = 0, std::uint16_t second = 0) {
        auto set = axisTexels(lo, hi, 64, wrap, first, second);
        EXPECT_TRUE(set.ok) << set.error;
        std::vector<int> out;
        for (int i = 0; i < 64; ++i) {
            if (set.value.test(i)) out.push_back(i);
        }
        return out;
    };
    auto range = [](int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i) v.push_back(i);
        return v;
    };
    // The upper end is exclusive: 0.5 of 64 is 32, and 31 is the last texel marked. A range of no
    // length still marks the texel it lies in, as 0.25 does with 16.
    EXPECT_EQ(marked(0.0f, 0.5f, 0), range(0, 31));
    EXPECT_EQ(marked(0.25f, 0.25f, 0), range(16, 16));
    // -0.25 is texel -16. Mode 0 repeats, so -16 to -1 become 48 to 63; mode 1 clamps them all to
    // 0.
    EXPECT_EQ(marked(-0.25f, 0.0f, 0), range(48, 63));
    EXPECT_EQ(marked(-0.25f, 0.0f, 1), range(0, 0));
    // Mode 2 clamps to the texels from first to second: 0 to 3, from the range up to 0.05, all
    // land on 8. Mode 3 uses them as a mask and an offset, (t & 7) | 16, which gives 16 to 23.
    EXPECT_EQ(marked(0.0f, 1.0f, 2, 8, 15), range(8, 15));
    EXPECT_EQ(marked(0.0f, 0.05f, 2, 8, 15), range(8, 8));
    EXPECT_EQ(marked(0.0f, 1.0f, 3, 7, 16), range(16, 23));
    EXPECT_EQ(marked(-1000.0f, 1000.0f, 0), range(0, 63)) << "a wide range stops once the axis is full";
    EXPECT_EQ(marked(2.0f, 200000.0f, 1), range(63, 63)) << "a clamped range past the texture marks its last texel";

    // Coordinates that are not finite or lie too far out, and sides above 1024, are refused before any walk.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, std::numeric_limits<float>::infinity(), 1e20f}) {
        EXPECT_EQ(axisTexels(0.0f, bad, 64, 1, 0, 0).error,
                  "a texture coordinate that is not finite or lies too far outside its texture");
    }
    EXPECT_EQ(axisTexels(0.0f, 1.0f, 2048, 0, 0, 0).error, "a texture side above 1024 texels");
    EXPECT_TRUE(axisTexels(0.0f, 1.0f, 1024, 0, 0, 0).value.all());
}

TEST(PropsTextures, MarksEachTrianglesTexelsPerKey) {
    // The first part samples columns 0 to 31 and rows 0 to 7 under two palettes. The second adds
    // the point (48, 32) and 2 mip levels to the first key, so both must end up in one record.
    const ModelPart parts[] = {trianglePart({textured(key(1)), textured(key(1, 6, 6, 3))}, 0.0f, 0.5f, 0.0f, 0.125f),
                               trianglePart({textured(key(1), 2, true)}, 0.75f, 0.75f, 0.5f, 0.5f)};
    auto uses = readCoursePropsTextures(parts);
    ASSERT_TRUE(uses.ok) << uses.error;
    ASSERT_EQ(uses.value.size(), 2u) << "two palettes give two records";
    const PropsTextureUse& use = uses.value[0];
    EXPECT_EQ(use.width, 64u);
    EXPECT_EQ(use.texels.size(), 64u);
    EXPECT_EQ(use.mipLevels, 2);
    auto bit = [&](std::uint32_t x, std::uint32_t y) {
        return (use.texels[(y * 64 + x) / 64] >> ((y * 64 + x) % 64)) & 1;
    };
    // Texel (31, 7) lies beyond the triangle's slanted side, so the marks cover its bounding
    // rectangle rather than its exact shape.
    EXPECT_EQ(bit(31, 7), 1u);
    EXPECT_EQ(bit(32, 7), 0u);
    EXPECT_EQ(bit(0, 8), 0u);
    EXPECT_EQ(bit(48, 32), 1u);

    // Seven indices make two triangles; an untextured part set gives nothing.
    ModelPart seven = trianglePart({textured(key(1))});
    seven.indices.insert(seven.indices.end(), {0, 1, 2, 0});
    // trianglePart stored a count of 3, and without raising it the added indices would not belong
    // to the draw.
    seven.draws[0].indexCount = 7;
    EXPECT_TRUE(readCoursePropsTextures(std::span(&seven, 1)).ok);
    ModelPart untextured = trianglePart({gs::DrawState{}});
    EXPECT_TRUE(readCoursePropsTextures(std::span(&untextured, 1)).value.empty());

    const ModelPart own[] = {trianglePart({textured(key(1), 2)})};
    auto refused = readCoursePropsTextures(own);
    EXPECT_EQ(refused.error, "course props textures: a draw that mipmaps with level addresses of its own");
    const ModelPart far[] = {trianglePart({textured(key(1))}, 0.0f, 1e12f)};
    EXPECT_EQ(readCoursePropsTextures(far).error,
              "course props textures: a texture coordinate that is not finite or lies too far outside its texture");
    // An exponent of 11 makes the width 2048; the height of 16 would be accepted.
    const ModelPart huge[] = {trianglePart({textured(key(1, 11, 4))})};
    EXPECT_EQ(readCoursePropsTextures(huge).error, "course props textures: a texture side above 1024 texels");
}

// Builds a mask by hand, row by row with one bit per texel, the word count rounded up. Texels must
// lie inside w by h, or their bit lands on another texel or past the end.
PropsTextureUse useOf(std::uint32_t w, std::uint32_t h, std::vector<std::pair<std::uint32_t, std::uint32_t>> texels,
                      std::uint8_t levels = 0) {
    PropsTextureUse use;
    use.width = w;
    use.height = h;
    use.mipLevels = levels;
    use.texels.assign((w * h + 63) / 64, 0);
    for (auto [x, y] : texels) use.texels[(y * w + x) / 64] |= std::uint64_t{1} << ((y * w + x) % 64);
    return use;
}

TEST(TextureCutting, CutsTheSampledRectangleWithAMargin) {
    auto cut = [](std::vector<PropsTextureUse> uses) { return cutTextures(uses); };
    // A cut is left, top, right and bottom, the last two exclusive, with one texel of margin held
    // inside the texture. Columns 10 to 20 give 9 to 22, while texel 0 has no room on its left and
    // gives 0 to 2.
    EXPECT_EQ(cut({useOf(64, 64, {{0, 0}})}).value, (TextureCut{0, 0, 2, 2}));
    EXPECT_EQ(cut({useOf(64, 64, {{10, 5}, {20, 6}})}).value, (TextureCut{9, 4, 22, 8}));
    EXPECT_EQ(cut({useOf(64, 64, {{63, 63}})}).value, (TextureCut{62, 62, 64, 64}));
    EXPECT_EQ(cut({useOf(64, 64, {{1, 1}}), useOf(64, 64, {{60, 50}})}).value, (TextureCut{0, 0, 62, 52}));
    EXPECT_EQ(cut({}).error, "no texture to cut");
    EXPECT_EQ(cut({useOf(64, 64, {{1, 1}}), useOf(128, 64, {{1, 1}})}).error, "keys of different sizes");
    // The second use also differs in size and samples nothing, so the mip level check has to come
    // first.
    EXPECT_EQ(cut({useOf(64, 64, {{1, 1}}), useOf(128, 64, {}, 1)}).error, "a texture with mip levels");
    EXPECT_EQ(cut({useOf(64, 64, {})}).error, "textured ranges that sample no texel");

    ModelPart part = trianglePart({textured(key(1))}, 0.5f, 0.25f);
    // u 0.5 is texel 32, and (32 - 16) / 32 is 0.5 again; u 0.25 is texel 16, the cut's left edge,
    // and becomes 0.
    rescaleToCut(std::span(&part, 1), 64, 64, TextureCut{16, 0, 48, 64});
    EXPECT_EQ(part.vertices[0].uv[0], 0.5f);
    EXPECT_EQ(part.vertices[1].uv[0], 0.0f);

    Picture page;
    page.width = 4;
    page.height = 3;
    page.indexed = true;
    page.indices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // Each colour carries its own index in the low byte, so the result shows which texels were
    // taken.
    for (std::uint32_t i = 0; i < 256; ++i) page.palette[i] = 0x80000000u | i;
    const MipTexture cutOut = cutTexture(page, TextureCut{1, 1, 3, 3});
    EXPECT_EQ(cutOut.width, 2u);
    EXPECT_EQ(cutOut.height, 2u);
    ASSERT_EQ(cutOut.levels.size(), 1u);
    // Columns 1 and 2 of rows 1 and 2 hold indices 5, 6, 9 and 10. The palette's alpha of 0x80,
    // full opacity on the GS, comes out as 0xFF.
    EXPECT_EQ(cutOut.levels[0], (std::vector<std::uint32_t>{0xFF000005u, 0xFF000006u, 0xFF000009u, 0xFF00000Au}));
}

} // namespace
} // namespace varnel::assets
