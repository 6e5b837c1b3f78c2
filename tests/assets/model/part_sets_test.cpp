/*
 * Checks the readers of part sources and part sets by building small byte images and comparing
 * what comes back or the exact error text. The test::course builders nest vertex and state blocks
 * into chunks, chunks into a source, and sources into a set with a table in front; readPartSource
 * and readPartSet then take those bytes through a FileView. Refusals are mostly made by building a
 * well-formed image and overwriting one header byte, so each failure has a single cause. The
 * patched offsets therefore depend on the layout the builders emit: the first 16 bytes of a chunk
 * hold both its length and its first block's header.
 */
#include "assets/model/part_sets.hpp"
#include "assets/model/part_sources.hpp"

#include "core/bytes.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace varnel::assets {
namespace {

using namespace test::course;

// The strip test reads this back as base block 0x100 and width exponent 6, which is 2^6 = 64
// texels, so changing it here means changing those expectations too.
const std::uint64_t kTex0 = test::gs::tex0(0x100, 2, test::gs::kPSMT4, 6, 6);

// Runs block types 1 to 16 through one check of which fields each carries. A field the layout
// lacks must come back as its default: zero for normal and uv, one for colour and alpha.
TEST(PartSources, DecodesEveryVertexLayout) {
    struct Expect {
        std::uint8_t type;
        bool normal, colour, alpha, uv;
    };
    const Expect layouts[] = {
        {1, false, true, false, false}, {2, true, true, false, false}, {3, false, true, false, true},
        {4, true, false, false, true},  {5, true, false, true, true},  {6, true, false, false, true},
        {7, true, false, true, true},   {8, true, false, false, true}, {9, true, false, false, true},
    };
    std::vector<Expect> all(std::begin(layouts), std::end(layouts));
    // Types 10 to 16 share one layout, position and uv only. With the nine rows above they make
    // the 16 types asserted next.
    for (std::uint8_t t = 10; t <= 16; ++t) all.push_back({t, false, false, false, true});
    ASSERT_EQ(all.size(), 16u);
    for (const Expect& e : all) {
        SCOPED_TRACE(int(e.type));
        const Bytes source = partSource({partChunk({partVertexBlock(e.type, 4, 3, partVertices(e.type, 3))})});
        auto part = readPartSource(FileView(source), 0);
        ASSERT_TRUE(part.ok) << part.error;
        ASSERT_EQ(part.value.vertices.size(), 3u);
        // The last vertex is compared, not the first, because a wrong stride leaves vertex 0
        // intact but shifts the later ones.
        const PartVertex& v = part.value.vertices[2];
        EXPECT_EQ(v.position, (std::array<float, 3>{2, 4, -2}));
        EXPECT_EQ(v.normal, e.normal ? (std::array<float, 3>{0.5f, 0.5f, 0.5f}) : (std::array<float, 3>{}));
        const float rgb = e.colour ? 0.5f : 1.0f;
        // A colour layout carries its own fourth byte, so alpha is 0.5 there as well; types 5 and
        // 7 store alpha without any colour, so only that component leaves 1.
        const float a = (e.colour || e.alpha) ? 0.5f : 1.0f;
        EXPECT_EQ(v.colour, (std::array<float, 4>{rgb, rgb, rgb, a}));
        EXPECT_EQ(v.uv, e.uv ? (std::array<float, 2>{0.5f, 0.5f}) : (std::array<float, 2>{}));
        ASSERT_EQ(part.value.draws.size(), 1u);
        EXPECT_EQ(part.value.draws[0].blockType, e.type);
        // A source read on its own has no set table to give it an environment byte, and reports
        // 0x80.
        EXPECT_EQ(part.value.environment, 0x80);
    }
    // Colour bytes 0x80 0x40 0x00 0xFF of layout 1.
    Bytes one = partVertices(1, 1);
    one[6] = 0x80, one[7] = 0x40, one[8] = 0x00, one[9] = 0xFF;
    auto coloured = readPartSource(FileView(partSource({partChunk({partVertexBlock(1, 4, 1, one)})})), 0);
    ASSERT_TRUE(coloured.ok);
    // A colour byte is divided by 128, so 0x80 is 1.0 and 0xFF is 255 / 128 = 1.9921875. Values
    // above 1 are kept, not clamped.
    EXPECT_EQ(coloured.value.vertices[0].colour, (std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.9921875f}));
}

// Every field at its own byte offset with its own value, over filler bytes
// that no layout may read: a field read from the wrong place shows.
TEST(PartSources, ReadsEachLayoutsFieldsAtTheirOffsets) {
    struct Layout {
        std::uint8_t type;
        std::uint32_t stride;
        int normal, colour, alpha, uv; // byte offsets; -1: none
    };
    // The position takes bytes 0 to 5 in each layout, and the other offsets follow from it. Types
    // 5 and 7 use 17 of their 18 bytes: three position shorts, three normal shorts, two uv shorts
    // and one alpha byte at 16.
    std::vector<Layout> layouts = {
        {1, 10, -1, 6, -1, -1}, {2, 16, 6, 12, -1, -1}, {3, 14, -1, 6, -1, 10},
        {4, 16, 6, -1, -1, 12}, {5, 18, 6, -1, 16, 12}, {6, 16, 6, -1, -1, 12},
        {7, 18, 6, -1, 16, 12}, {8, 16, 6, -1, -1, 12}, {9, 16, 6, -1, -1, 12},
    };
    for (std::uint8_t t = 10; t <= 16; ++t) layouts.push_back({t, 10, -1, -1, -1, 6});
    // The cast keeps the two's complement bits, so -32 is stored as 0xFFE0 and must be read back
    // as a signed value.
    auto put = [](Bytes& b, std::size_t at, std::int16_t value) { set16(b, at, static_cast<std::uint16_t>(value)); };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(int(l.type));
        // Two vertices with the same values: if the reader steps by a wrong stride, the second one
        // differs.
        Bytes vertices(2 * l.stride, 0x7F);
        for (std::size_t at = 0; at < vertices.size(); at += l.stride) {
            // Positions are in sixteenths, so 16, -32 and 48 read as 1, -2 and 3. Normals and uv
            // are in 1/4096 steps: -2048 gives -0.5 and 1024 gives 0.25.
            put(vertices, at, 16);
            put(vertices, at + 2, -32);
            put(vertices, at + 4, 48);
            if (l.normal >= 0) {
                put(vertices, at + l.normal, 4096);
                put(vertices, at + l.normal + 2, -2048);
                put(vertices, at + l.normal + 4, 1024);
            }
            if (l.colour >= 0) {
                const std::uint8_t bytes[] = {0x80, 0x40, 0x20, 0x10};
                std::copy(std::begin(bytes), std::end(bytes),
                          vertices.begin() + static_cast<std::ptrdiff_t>(at + l.colour));
            }
            if (l.alpha >= 0) vertices[at + l.alpha] = 0x20;
            if (l.uv >= 0) {
                put(vertices, at + l.uv, 1024);
                put(vertices, at + l.uv + 2, -4096);
            }
        }
        const Bytes source = partSource({partChunk({partVertexBlock(l.type, 4, 2, vertices)})});
        auto part = readPartSource(FileView(source), 0);
        ASSERT_TRUE(part.ok) << part.error;
        ASSERT_EQ(part.value.vertices.size(), 2u);
        for (const PartVertex& v : part.value.vertices) {
            EXPECT_EQ(v.position, (std::array<float, 3>{1, -2, 3}));
            EXPECT_EQ(v.normal, l.normal >= 0 ? (std::array<float, 3>{1, -0.5f, 0.25f}) : (std::array<float, 3>{}));
            std::array<float, 4> colour =
                l.colour >= 0 ? std::array<float, 4>{1, 0.5f, 0.25f, 0.125f} : std::array<float, 4>{1, 1, 1, 1};
            if (l.alpha >= 0) colour[3] = 0.25f;
            EXPECT_EQ(v.colour, colour);
            EXPECT_EQ(v.uv, l.uv >= 0 ? (std::array<float, 2>{0.25f, -1}) : (std::array<float, 2>{}));
        }
        // A 16-byte header plus the vertices, rounded up to whole 16-byte units. Type 1 has 16 +
        // 20 = 36 bytes and takes 48; type 5 has 16 + 36 = 52 and takes 64. The ending chunk is
        // not counted.
        EXPECT_EQ(part.value.length, (16 + 2 * l.stride + 15) / 16 * 16) << "the chunk holds the block alone";
    }
}

TEST(PartSources, TurnsStripsIntoTrianglesAndKeepsRegistersAcrossChunks) {
    const RegisterValue texture[] = {{0x06, kTex0}};
    // The texture register is written in the first chunk and used in the second, so the state must
    // outlive a chunk. 0x14 is the strip primitive 4 with the texture bit 0x10 set.
    const Bytes source = partSource({
        partChunk({partStateBlock(texture)}),
        partChunk({partVertexBlock(4, 0x14, 2, partVertices(4, 2)), partVertexBlock(4, 0x14, 5, partVertices(4, 5))}),
    });
    auto part = readPartSource(FileView(source), 0);
    ASSERT_TRUE(part.ok) << part.error;
    EXPECT_EQ(part.value.chunkCount, 2u);
    EXPECT_EQ(part.value.length, source.size() - 16);
    ASSERT_EQ(part.value.draws.size(), 2u);
    EXPECT_EQ(part.value.draws[0].indexCount, 0u) << "two vertices make no triangle";
    EXPECT_EQ(part.value.draws[1].firstIndex, 0u);
    // Indices count through the whole part, so the second strip starts at vertex 2, after the
    // first block's two. Its five vertices give 5 - 2 = 3 triangles, each one vertex further
    // along, with no swap of order on every other triangle.
    EXPECT_EQ(part.value.indices, (std::vector<std::uint32_t>{2, 3, 4, 3, 4, 5, 4, 5, 6}));
    EXPECT_TRUE(part.value.draws[1].state.textured);
    EXPECT_EQ(part.value.draws[1].state.texture.baseBlock, 0x100);
    EXPECT_EQ(part.value.draws[1].state.texture.widthExponent, 6);

    // Another part source starts with no texture written.
    const Bytes fresh = partSource({partChunk({partVertexBlock(4, 0x14, 3, partVertices(4, 3))})});
    EXPECT_EQ(readPartSource(FileView(fresh), 0).error,
              "part source: a textured draw before any texture register was written at offset 0x0");
}

TEST(PartSources, WalksChunksByTheirLength) {
    // A chunk longer than its blocks: the rest is skipped.
    Bytes padded = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    const std::size_t blockBytes = padded.size();
    padded.resize(blockBytes + 32, 0xEE);
    // Byte 14 is the chunk's length in 16-byte units: 48 bytes of block plus 32 of filler make 80,
    // so 5. A reader that went on from the end of the block would land in the 0xEE filler and miss
    // the second chunk.
    padded[14] = static_cast<std::uint8_t>(padded.size() / 16);
    const Bytes second = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    auto skipped = readPartSource(FileView(partSource({padded, second})), 0);
    ASSERT_TRUE(skipped.ok) << skipped.error;
    EXPECT_EQ(skipped.value.draws.size(), 2u);

    // The last-block bit ends the chunk's blocks though room remains.
    Bytes marked =
        partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3)), partVertexBlock(1, 4, 3, partVertices(1, 3))}, false);
    // The top bit of byte 1 belongs to the first block's header, so the second block is present
    // and within the chunk's length but must not be drawn.
    marked[1] |= 0x80;
    auto early = readPartSource(FileView(partSource({marked})), 0);
    ASSERT_TRUE(early.ok);
    EXPECT_EQ(early.value.draws.size(), 1u);

    // No ending chunk: the part ends where fewer than 16 bytes remain.
    Bytes open = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    // The 15 trailing bytes are one short of a chunk header, so they end the part without an error
    // and stay out of its length.
    open.resize(open.size() + 15, 0);
    auto unended = readPartSource(FileView(open), 0);
    ASSERT_TRUE(unended.ok);
    EXPECT_EQ(unended.value.length, open.size() - 15);
    Bytes tiny(20, 0);
    // Starting at 5 in 20 bytes leaves 15, too few for even one chunk. That is an empty part, not
    // a failure.
    auto empty = readPartSource(FileView(tiny), 5);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.value.chunkCount, 0u);
    EXPECT_EQ(empty.value.length, 0u);

    // 1024 chunks and the ending chunk are read; a 1025th is refused.
    const Bytes state = partChunk({partStateBlock({})});
    std::vector<Bytes> chunks(1024, state);
    auto most = readPartSource(FileView(partSource(chunks)), 0);
    ASSERT_TRUE(most.ok) << most.error;
    EXPECT_EQ(most.value.chunkCount, 1024u);
    chunks.push_back(state);
    // An empty state block makes a chunk of 16 bytes, so the refused chunk begins at 1024 * 16 =
    // 0x4000, the offset in the message.
    EXPECT_EQ(readPartSource(FileView(partSource(chunks)), 0).error,
              "part source: more than 1024 chunks without the chunk of size zero that ends a part at offset 0x4000");
}

TEST(PartSources, ReadsAChunkOfTheLongestLengthItsByteHolds) {
    // 406 colour vertices fill 255 quadwords, the most a chunk's length byte
    // says: every vertex is read. One more needs 256, which the builder
    // refuses instead of wrapping the length to 0 (which would end the part).
    const Bytes longest = partChunk({partVertexBlock(1, 4, 406, partVertices(1, 406))});
    // 16 + 406 * 10 = 4076 bytes, rounded up to 4080 = 255 * 16. With 407 vertices it is 4086,
    // which rounds up to 4096 = 256 * 16.
    ASSERT_EQ(longest.size(), 255u * 16u);
    EXPECT_EQ(longest[14], 255u);
    auto read = readPartSource(FileView(partSource({longest, longest})), 0);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.vertices.size(), 812u);
    EXPECT_EQ(read.value.chunkCount, 2u);
    EXPECT_THROW(partChunk({partVertexBlock(1, 4, 407, partVertices(1, 407))}), std::length_error);
}

// Each case breaks one rule and must fail with its own message.
TEST(PartSources, RefusesBrokenBlocks) {
    struct Case {
        const char* name;
        Bytes source;
        std::string error;
    };
    Bytes type17 = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    // Byte 15 of the header is the block type.
    type17[15] = 17;
    Bytes noPre = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    // Bit 0x40 of byte 5 is bit 46 of the tag, the flag saying that the tag carries a primitive.
    noPre[5] &= ~0x40;
    Bytes overrun = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    // Byte 0 is the low byte of the vertex count. Nine vertices of 10 bytes need 106 bytes with
    // the header, but the chunk has 48.
    overrun[0] = 9;
    Bytes stateOverrun = partChunk({partStateBlock({})});
    // One register write is claimed in a chunk that is only its 16-byte header.
    stateOverrun[0] = 1;
    Bytes pastFile = partChunk({partVertexBlock(1, 4, 3, partVertices(1, 3))});
    // The length now says 9 * 16 = 144 bytes over a 48-byte image.
    pastFile[14] = 9;
    const RegisterValue unknown[] = {{0x7F, 1}};
    const std::vector<Case> cases = {
        {"type 17", partSource({type17}), "part source: a block of a type above 16 at offset 0x0"},
        {"no primitive", partSource({noPre}),
         "part source: a vertex block whose tag carries no primitive at offset 0x0"},
        {"not a strip", partSource({partChunk({partVertexBlock(1, 3, 3, partVertices(1, 3))})}),
         "part source: a vertex block that is not a triangle strip at offset 0x0"},
        {"vertices past the chunk", partSource({overrun}),
         "part source: a vertex block that runs past its chunk at offset 0x0"},
        {"state past the chunk", partSource({stateOverrun}),
         "part source: a state block that runs past its chunk at offset 0x0"},
        {"chunk past the file", pastFile, "part source: a chunk that runs past the file at offset 0x0"},
        {"unknown register", partSource({partChunk({partStateBlock(unknown)})}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = readPartSource(FileView(c.source), 0);
        ASSERT_FALSE(part.ok);
        // An empty error marks the case whose message is checked only by its start and its offset,
        // leaving the wording between them free.
        if (!c.error.empty()) {
            EXPECT_EQ(part.error, c.error);
        } else {
            EXPECT_EQ(part.error.rfind("part source: a write to register 0x7F", 0), 0u) << part.error;
            EXPECT_NE(part.error.find(" at offset 0x0"), std::string::npos);
        }
    }
}

// A set starts with its part count, followed by 8 bytes a part: a pointer to the source, then a
// word whose top byte is the environment. So 0x80123456 gives 0x80, and the low 24 bits of
// 0x00FFFFFF do not leak into the second part's 0x00.
TEST(PartSets, ReadsTheTableAndEachPartsEnvironment) {
    const Bytes source = simplePartSource(4, kTex0);
    Bytes set = partSet({source, source}, {0x80123456, 0x00FFFFFF});
    auto parts = readPartSet(FileView(set), 0);
    ASSERT_TRUE(parts.ok) << parts.error;
    ASSERT_EQ(parts.value.parts.size(), 2u);
    EXPECT_EQ(parts.value.parts[0].environment, 0x80);
    EXPECT_EQ(parts.value.parts[1].environment, 0x00);
    EXPECT_EQ(parts.value.parts[0].vertices, parts.value.parts[1].vertices);

    // Two entries naming one source give equal parts.
    set32(set, 12, core::loadLe16(&set[4]));
    auto shared = readPartSet(FileView(set), 0);
    ASSERT_TRUE(shared.ok);
    EXPECT_EQ(shared.value.parts[0].draws, shared.value.parts[1].draws);

    Bytes none = set;
    set32(none, 0, 0);
    EXPECT_EQ(readPartSet(FileView(none), 0).error, "a part set of 0 parts at offset 0x0");
    Bytes many = set;
    set32(many, 0, 129);
    EXPECT_EQ(readPartSet(FileView(many), 0).error, "a part set of 129 parts at offset 0x0");
    Bytes far(12, 0);
    set32(far, 0, 1);
    set32(far, 4, 100);
    EXPECT_EQ(readPartSet(FileView(far), 0).error.rfind("part 0: pointer 0x64", 0), 0u)
        << "a pointer must name a byte inside the view";
    Bytes cut(8, 0);
    set32(cut, 0, 1);
    // Pointer 1 lies inside the 8 bytes, so the failure can come only from the missing word after
    // it.
    set32(cut, 4, 1);
    EXPECT_EQ(readPartSet(FileView(cut), 0).error,
              "part 0's word: read of 4 bytes at offset 0x8 is outside the file (8 bytes)");
    Bytes absolute = partSet({source}, {0});
    EXPECT_EQ(readPartSet(FileView(absolute, 1, 0x1000), 0).error.rfind("part 0: pointer 0x", 0), 0u);
    EXPECT_EQ(readPartSet(FileView(Bytes{1, 0}), 0).error,
              "read of 4 bytes at offset 0x0 is outside the file (2 bytes)");

    // The sound first part does not rescue the set: one bad part fails the whole read, and the
    // message is prefixed with that part's index.
    Bytes badSecond = partSet({source, partSource({partChunk({partVertexBlock(1, 3, 3, partVertices(1, 3))})})}, {});
    auto failed = readPartSet(FileView(badSecond), 0);
    EXPECT_EQ(failed.error.rfind("part 1: part source: a vertex block that is not a triangle strip at offset 0x", 0),
              0u)
        << failed.error;
}

} // namespace
} // namespace varnel::assets
