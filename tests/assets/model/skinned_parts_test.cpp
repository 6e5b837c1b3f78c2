/*
 * Feeds byte sections, some written out by hand and others made by the cb builders, to the readers
 * of skinned parts, bone hierarchies, rest offsets, tracks and vertex-animation sets, then
 * compares decoded values and exact error texts. Many refusal cases take an accepted section and
 * overwrite a field or two through putHalf, set32 or putFloat at fixed byte offsets. Parts are
 * read in two steps: readSkinnedParts returns the vector, and readPartStrips then fills the strips
 * of that same vector, so the first result has to be ok before the second call. Where an input
 * holds several faults, the tables also pin down which one is reported first.
 */
#include "assets/model/skinned_parts.hpp"

#include "assets/course/scenery_entries.hpp"

#include "support/character_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

namespace varnel::assets {
namespace {

namespace cb = varnel::test::character;
using cb::Bytes;
using skin::readRotationTrack;
using skin::readTranslationTrack;

// The figure's tracks and the scenery's are different records of the same
// names; both headers meet in one file.
static_assert(!std::is_same_v<skin::RotationTrack, RotationTrack>);
static_assert(!std::is_same_v<skin::TranslationTrack, TranslationTrack>);

// Stores the low 16 bits of v, low byte first, whatever the host's byte order: 0xfffe becomes FE
// FF. Higher bits are dropped without notice and the index is not checked, so at + 1 must lie
// inside b.
void putHalf(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Overwrites four existing bytes, low byte first; it does not grow b, so at + 3 must already be in
// range.
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Lets an edit follow an offset stored in a built section instead of hard-coding where the builder
// placed a pool. Each byte is widened to 32 unsigned bits before its shift, since a byte of 128 or
// more shifted by 24 would not fit a signed int.
std::uint32_t get32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}
// Copies the bit pattern, so NaN, -0.0 and subnormal values reach the reader exactly as given.
void putFloat(Bytes& b, std::size_t at, float v) { set32(b, at, std::bit_cast<std::uint32_t>(v)); }

// Part record fields.
constexpr std::size_t kRecord = 16;
// These offsets address the record of part 0, which starts right after the 16-byte header. Records
// are 48 bytes long, so the same field of part n lies 48 * n bytes further on.
constexpr std::size_t kBatches = kRecord + 6;
constexpr std::size_t kCoordCount = kRecord + 8;
constexpr std::size_t kGroupCount = kRecord + 10;
// The vertex count is stored twice, at record + 12 and here; editing one copy alone makes the two
// disagree.
constexpr std::size_t kVertices2 = kRecord + 14;
// The four pool fields are 32-bit offsets counted from the start of the section, not from the
// record, so a value read with get32 can index the bytes directly.
constexpr std::size_t kStripPool = kRecord + 16;
constexpr std::size_t kCoordPool = kRecord + 20;
constexpr std::size_t kPositionPool = kRecord + 24;
constexpr std::size_t kNormalPool = kRecord + 28;
constexpr std::size_t kGroupTable = kRecord + 32;
// The one skin group of a one-part skinned set.
constexpr std::size_t kGroup = 64;

// A one-part rigid "FY" section assembled by hand from the format's tables:
// header, one 48-byte part record, then positions at 64, normals at 82,
// texture coordinates at 100 and one three-vertex strip at 124.
Bytes handRigidSet() {
    // The pools lie back to back, so each start follows from the sizes: 64 + 3 * 6 = 82, 82 + 3 *
    // 6 = 100, 100 + 3 * 8 = 124, and 124 + 3 * 8 = 148 is the end. A byte added or removed in one
    // pool shifts the ones behind it, and the offsets in the record must be changed to match.
    return {
        'F',  'Y',  0x01, 0x00, 0,    0,    0,    0,
        0x00, 0x00, 0x80, 0x3F, 0xDD, 0xCC, 0xBB, 0xAA, // scale 1, word
        0x00, 0x00, 0x02, 0x01, 0x01, 0x00, 0x01, 0x00, // rigid, word 0x0102, 1 strip, 1 batch
        0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x03, 0x00, // 3 coordinates, 0 groups, 3 vertices twice
        124,  0,    0,    0,    100,  0,    0,    0,
        64,   0,    0,    0,    82,   0,    0,    0,    // strip, coordinate, position, normal pools
        0,    0,    0,    0,    0,    0,    0,    0,    // group table, unread
        0x40, 0x1a, 0x30, 0x19, 0x04, 0x60, 0x01, 0x00, // TEX0
        0x10, 0x00, 0xF0, 0xFF, 0x00, 0x00,             // position (16, -16, 0)
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00,             // (1, 2, 3)
        0x00, 0x80, 0xFF, 0x7F, 0x00, 0x00,             // (-32768, 32767, 0)
        0x00, 0x10, 0x00, 0x00, 0x00, 0x00,             // normal (4096, 0, 0)
        0x00, 0x00, 0x00, 0xF0, 0x00, 0x00,             // (0, -4096, 0)
        0x00, 0x00, 0x00, 0x00, 0x00, 0x10,             // (0, 0, 4096)
        0x10, 0,    0,    0,    0x20, 0,    0,    0,    // (16, 32)
        0xF0, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0,    // (-16, 0)
        0,    1,    0,    0,    0,    2,    0,    0,    // (256, 512)
        0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // head 3, vertex 0
        0x55, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, // head 0x55 kept, position 1, normal 2, coordinate 1
        0x00, 0x80, 0x02, 0x00, 0x01, 0x00, 0x02, 0x00, // ends the batch
    };
}

// No builder takes part here, so the layout is checked independently of the cb helpers that the
// other part tests rely on.
TEST(SkinnedParts, ReadsAHandAssembledRigidSet) {
    const Bytes set = handRigidSet();
    auto parts = readSkinnedParts(set, 64);
    ASSERT_TRUE(parts.ok) << parts.error;
    ASSERT_EQ(parts.value.size(), 1u);
    // Strips are read in a second pass that writes into the parts already returned. Without this
    // call the strip checks below would find an empty list.
    ASSERT_TRUE(readPartStrips(set, parts.value).ok);
    const SkinnedPart& p = parts.value[0];
    EXPECT_FALSE(p.skinned);
    EXPECT_EQ(p.partWord, 0x0102);
    // Positions stay raw 16-bit integers; the section's scale is not applied to them.
    EXPECT_EQ(p.positions[0], (std::array<std::int16_t, 3>{16, -16, 0}));
    EXPECT_EQ(p.positions[2], (std::array<std::int16_t, 3>{-32768, 32767, 0}));
    // Normals come back as floats with 4096 standing for 1, so the stored 0xF000, which is -4096,
    // reads as -1.
    EXPECT_EQ(p.normals[0], (std::array<float, 3>{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(p.normals[1], (std::array<float, 3>{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(p.texCoords, (std::vector<TexCoord>{{16, 32}, {-16, 0}, {256, 512}}));
    ASSERT_EQ(p.strips.size(), 1u);
    // The first record's head holds the strip's vertex count, 3. Later heads are kept as stored,
    // and 0x8000 in the last one marks the end of the batch.
    EXPECT_TRUE(p.strips[0].endsBatch);
    EXPECT_EQ(p.strips[0].vertices[1], (StripVertex{0x55, 1, 2, 1}));
    EXPECT_EQ(p.strips[0].vertices[2].head, 0x8000);
    EXPECT_TRUE(p.weights.empty());
    // The pool offsets are reported as the record stores them, counted from the start of the
    // section.
    EXPECT_EQ(p.stripPoolOffset, 124u);
    EXPECT_EQ(p.texCoordPoolOffset, 100u);

    // The eight bytes form one little-endian 64-bit value, and the expected fields can be checked
    // by shifting it: the low 14 bits are 0x1a40, bits 20 to 25 give 19, bits 26 to 29 give 6, bit
    // 34 is set, and a shift by 37 leaves 0xb00.
    const PartTex0 t = decodePartTex0(p.tex0);
    EXPECT_EQ(p.tex0, 0x0001600419301a40ull);
    EXPECT_EQ(t, (PartTex0{0x1a40, 0, 19, 6, 0, 0xb00, 0, true}));

    auto header = readSkinnedPartSetHeader(set);
    ASSERT_TRUE(header.ok);
    EXPECT_EQ(header.value.scale, 1.0f);
    EXPECT_EQ(header.value.setWord, 0xAABBCCDDu);
}

TEST(SkinnedParts, ReadsSkinGroupsInTableOrderAcrossParts) {
    // A bone slot of 0xffff passes although the bone count is 64, and 63 is the highest index that
    // a count of 64 allows.
    cb::FyPart second = cb::skinnedTriangle({5, 0xffff, 63, 0xffff});
    // The copy keeps the first group's remaining fields; the four lines after it replace bones,
    // positions, normals and weights, leaving a group of one vertex.
    second.groups.push_back(second.groups[0]);
    // All four slots are 0xffff while the vertex still carries weights summing to 252. The set is
    // accepted, so weights are not tied to the slots that name a bone.
    second.groups[1].bones = {0xffff, 0xffff, 0xffff, 0xffff};
    second.groups[1].positions = {{9, 9, 9}};
    second.groups[1].normals = {{0, 0, 4096}};
    second.groups[1].weights = {{0, 0, 0, 252}};
    // Strip indices count through the whole part and do not restart at each group: group 0
    // supplies vertices 0 to 2, so index 3 is the single vertex of group 1.
    second.strips = {cb::FyStrip{{{3, 3, 0}}, false}, cb::FyStrip{{{0, 0, 0}, {3, 1, 2}}, true}};
    // The rigid part in the middle owns no groups, so the third part's groups come directly after
    // the first part's in the shared table.
    const Bytes set = cb::fySection({cb::skinnedTriangle({1, 2, 3, 4}), cb::rigidTriangle(), second});
    auto parts = readSkinnedParts(set, 64);
    ASSERT_TRUE(parts.ok) << parts.error;
    ASSERT_TRUE(readPartStrips(set, parts.value).ok);
    const SkinnedPart& p = parts.value[2];
    EXPECT_TRUE(p.skinned);
    ASSERT_EQ(p.skinGroups.size(), 2u);
    EXPECT_EQ(p.skinGroups[0].bones, (std::array<std::uint16_t, 4>{5, 0xffff, 63, 0xffff}));
    EXPECT_EQ(p.skinGroups[1].vertexCount, 1u);
    // The offset is in bytes from the part's pool: three earlier vertices of 6 bytes each give 18.
    EXPECT_EQ(p.skinGroups[1].vertexOffset, 18u);
    ASSERT_EQ(p.positions.size(), 4u);
    EXPECT_EQ(p.positions[3], (std::array<std::int16_t, 3>{9, 9, 9}));
    // Weights are joined across groups in the same order as positions, so entry 1 belongs to group
    // 0 and entry 3 to group 1. The sum 128 + 126 = 254 shows that a total other than 255 can
    // pass.
    EXPECT_EQ(p.weights[1], (std::array<std::uint8_t, 4>{128, 126, 0, 0}));
    EXPECT_EQ(p.weights[3], (std::array<std::uint8_t, 4>{0, 0, 0, 252}));
    // A one-vertex strip never ends a batch; the two-vertex one after it does.
    ASSERT_EQ(p.strips.size(), 2u);
    EXPECT_FALSE(p.strips[0].endsBatch);
    EXPECT_TRUE(p.strips[1].endsBatch);
    EXPECT_TRUE(parts.value[1].skinGroups.empty());

    // The header reader does not look at the parts.
    Bytes broken = set;
    // Part 0 now claims 3 vertices in one count and 99 in the other, which readSkinnedParts must
    // refuse while the header still reads.
    putHalf(broken, kVertices2, 99);
    auto header = readSkinnedPartSetHeader(broken);
    ASSERT_TRUE(header.ok);
    EXPECT_FALSE(readSkinnedParts(broken, 64).ok);
}

// One row of a refusal table. The name appears in the failure message, and the error is compared
// as full text, so rewording a reader's message means changing its row too.
struct Case {
    const char* name;
    Bytes bytes;
    const char* error; // nullptr when the set is accepted
};

// Runs readSkinnedParts and, when it passes, readPartStrips.
std::string readBoth(const Bytes& bytes, std::uint32_t bones = 64) {
    auto parts = readSkinnedParts(bytes, bones);
    if (!parts.ok) return parts.error;
    const auto before = parts.value.size();
    auto strips = readPartStrips(bytes, parts.value);
    EXPECT_EQ(parts.value.size(), before);
    return strips.ok ? std::string() : strips.error;
}

// Takes the section by value, so each case damages its own copy and the shared base sections stay
// intact for the next row.
Bytes edited(Bytes b, const std::function<void(Bytes&)>& edit) {
    edit(b);
    return b;
}

TEST(SkinnedParts, RefusesBrokenSetsWithTheFirstFault) {
    const Bytes rigid = cb::fySection({cb::rigidTriangle()});
    // Holds one group with three vertices. Its bones cover the lowest index, the highest allowed
    // one and an unused slot, so the unedited section can also serve as an accepted case.
    const Bytes skinned = cb::fySection({cb::skinnedTriangle({0, 1, 0xffff, 63})});
    // Used to place pools at the exact limit. A pool starting at size is refused; size - 17 leaves
    // 17 of the 18 bytes that three normals need; size - 7 leaves 7 of the 8 bytes of one strip
    // record.
    const std::uint32_t size = static_cast<std::uint32_t>(rigid.size());
    cb::FyPart oneVertexStrip = cb::rigidTriangle();
    // The end of a batch is marked in a later vertex's head, and the first head is taken by the
    // count. A one-vertex strip therefore has nowhere to store the mark, even though true is asked
    // for here.
    oneVertexStrip.strips = {cb::FyStrip{{{0, 0, 0}}, true}};
    cb::FyPart noStrips = cb::rigidTriangle();
    noStrips.strips.clear();
    cb::FyPart badNormal = cb::rigidTriangle();
    // 4117 / 4096 is about 1.005, just too long to count as a unit vector. The case puts this part
    // second, so the message must name part 1.
    badNormal.normals[1] = {4117, 0, 0};
    cb::FyPart zeroNormal = cb::rigidTriangle();
    zeroNormal.normals[1] = {0, 0, 0};
    // Edits relative to the strip pool count in 8-byte records of head, position, normal and
    // coordinate: + 10, + 12 and + 14 are the second record's three indices, and + 17 is the high
    // byte of the third record's head. Index 3 is the first one outside three entries. A count of
    // 0xfffe is reported as -2 because it is read as signed. The wrapping rigid pool, 0xfffffffe
    // plus 18 bytes, would come to 16 in 32-bit arithmetic and look valid, so bounds need wider
    // sums or a subtraction.
    const std::vector<Case> cases = {
        {"magic", {'F', 'X', 1, 0}, "the section is not a part set (no \"FY\")"},
        {"one byte", {'F'}, "the section is not a part set (no \"FY\")"},
        {"no count", {'F', 'Y', 1}, "the part set has no parts"},
        {"no parts", edited(rigid, [](Bytes& b) { putHalf(b, 2, 0); }), "the part set has no parts"},
        {"records", edited(rigid, [](Bytes& b) { putHalf(b, 2, 0xffff); }),
         "the part records pass the end of the section"},
        {"vertex counts first",
         edited(rigid,
                [](Bytes& b) {
                    // Three faults are planted together; the differing counts must be reported
                    // before either bad pool offset is.
                    putHalf(b, kVertices2, 4);
                    set32(b, kStripPool, 0xfffffff0u);
                    set32(b, kPositionPool, 0xfffffff0u);
                }),
         "part 0: the two vertex counts differ"},
        {"strip pool at the size", edited(rigid, [&](Bytes& b) { set32(b, kStripPool, size); }),
         "part 0: a pool starts outside the section"},
        {"coordinate pool at the size", edited(rigid, [&](Bytes& b) { set32(b, kCoordPool, size); }),
         "part 0: a pool starts outside the section"},
        {"groups not contiguous", edited(skinned, [](Bytes& b) { putHalf(b, kGroupTable, 96); }),
         "part 0: its skin groups do not follow the last part's"},
        {"groups past the end", edited(skinned, [](Bytes& b) { putHalf(b, kGroupCount, 0x7ff); }),
         "part 0: the skin groups pass the end of the section"},
        {"bone 64 of 64", edited(skinned, [](Bytes& b) { putHalf(b, kGroup + 4, 64); }),
         "part 0: a skin group names bone 64 of 64"},
        {"bone 0xfffe", edited(skinned, [](Bytes& b) { putHalf(b, kGroup + 6, 0xfffe); }),
         "part 0: a skin group names bone 65534 of 64"},
        {"group counts", edited(skinned, [](Bytes& b) { putHalf(b, kGroup + 10, 2); }),
         "part 0: a skin group's two vertex counts differ"},
        {"group offsets", edited(skinned, [](Bytes& b) { set32(b, kGroup + 24, 6); }),
         "part 0: a skin group's position and normal offsets differ"},
        // Pool 96 plus 0xfffffff0 wraps to 80 in 32 bits, inside the section.
        {"wrapping group offset",
         edited(skinned,
                [](Bytes& b) {
                    // Both offsets get the same value, since unequal ones would be refused by the
                    // check that compares them and the wrap would go untested.
                    set32(b, kGroup + 16, 0xfffffff0u);
                    set32(b, kGroup + 24, 0xfffffff0u);
                }),
         "part 0: a skin group's vertices pass the end of the section"},
        {"group sum", edited(skinned, [](Bytes& b) { putHalf(b, kGroupCount, 0); }),
         "part 0: its skin groups hold 0 vertices, not 3"},
        {"rigid with groups", edited(rigid, [](Bytes& b) { putHalf(b, kGroupCount, 1); }),
         "part 0: a rigid part with skin groups"},
        {"rigid vertices", edited(rigid, [&](Bytes& b) { set32(b, kNormalPool, size - 17); }),
         "part 0: the vertices pass the end of the section"},
        {"wrapping rigid pool", edited(rigid, [&](Bytes& b) { set32(b, kPositionPool, 0xfffffffeu); }),
         "part 0: the vertices pass the end of the section"},
        {"normal 4117", cb::fySection({cb::rigidTriangle(), badNormal}), "part 1: a normal is not a unit vector"},
        {"normal 0", cb::fySection({zeroNormal}), "part 0: a normal is not a unit vector"},
        {"coordinates", edited(rigid, [](Bytes& b) { putHalf(b, kCoordCount, 0x7fff); }),
         "part 0: the texture coordinates pass the end of the section"},
        {"strip outside", edited(rigid, [&](Bytes& b) { set32(b, kStripPool, size - 7); }),
         "part 0: a strip starts outside the section"},
        {"strip of 0", edited(rigid, [](Bytes& b) { putHalf(b, get32(b, kStripPool), 0); }),
         "part 0: a strip of 0 vertices passes the end of the section"},
        {"strip of -2", edited(rigid, [](Bytes& b) { putHalf(b, get32(b, kStripPool), 0xfffe); }),
         "part 0: a strip of -2 vertices passes the end of the section"},
        {"strip of 4", edited(rigid, [](Bytes& b) { putHalf(b, get32(b, kStripPool), 4); }),
         "part 0: a strip of 4 vertices passes the end of the section"},
        {"position index", edited(rigid, [](Bytes& b) { putHalf(b, get32(b, kStripPool) + 10, 3); }),
         "part 0: a strip record names a vertex or a texture coordinate that the part does not have"},
        {"normal index", edited(rigid, [](Bytes& b) { putHalf(b, get32(b, kStripPool) + 12, 3); }),
         "part 0: a strip record names a vertex or a texture coordinate that the part does not have"},
        {"coordinate index", edited(rigid, [](Bytes& b) { putHalf(b, get32(b, kStripPool) + 14, 3); }),
         "part 0: a strip record names a vertex or a texture coordinate that the part does not have"},
        {"last strip open", edited(rigid, [](Bytes& b) { b[get32(b, kStripPool) + 17] = 0; }),
         "part 0: the last strip does not end its batch"},
        {"one-vertex strip", cb::fySection({oneVertexStrip}), "part 0: the last strip does not end its batch"},
        {"batch count", edited(rigid, [](Bytes& b) { putHalf(b, kBatches, 2); }), "part 0: 1 batches, not 2"},
        {"batches without strips", edited(cb::fySection({noStrips}), [](Bytes& b) { putHalf(b, kBatches, 1); }),
         "part 0: 0 batches, not 1"},
        {"weights past the end",
         edited(skinned, [](Bytes& b) { set32(b, kGroup + 20, static_cast<std::uint32_t>(b.size()) - 11); }),
         "part 0: a skin group's weights pass the end of the section"},
        {"weights 251", edited(skinned, [](Bytes& b) { b[get32(b, kGroup + 20)] = 251; }),
         "part 0: a vertex's weights sum to 251"},
        {"weights 256", edited(skinned, [](Bytes& b) { b[get32(b, kGroup + 20) + 5] = 128; }),
         "part 0: a vertex's weights sum to 256"},
        {"weights 1020",
         edited(skinned, [](Bytes& b) { std::fill_n(b.begin() + get32(b, kGroup + 20), 4, std::uint8_t{255}); }),
         "part 0: a vertex's weights sum to 1020"},
        {"weights 252", edited(skinned, [](Bytes& b) { b[get32(b, kGroup + 20)] = 252; }), nullptr},
        {"bone 63 and 0xffff", skinned, nullptr},
        {"strip of one then a closing strip", cb::fySection({cb::rigidTriangle()}), nullptr},
    };
    for (const Case& c : cases) {
        const std::string error = readBoth(c.bytes);
        // A null error means the set must pass. It is tested first because comparing a std::string
        // with a null pointer is undefined.
        if (c.error == nullptr) {
            EXPECT_EQ(error, "") << c.name;
        } else {
            EXPECT_EQ(error, c.error) << c.name;
        }
    }
}

TEST(SkinnedParts, AcceptsPoolsAnywhereInsideTheSection) {
    // A rigid part with nothing in it and every pool at offset 0.
    cb::FyPart empty;
    Bytes set = cb::fySection({empty});
    // Offset 0 points into the header, yet it is accepted: the start has to lie inside the
    // section, and with all counts at zero nothing is read from there.
    for (const std::size_t at : {kStripPool, kCoordPool, kPositionPool, kNormalPool}) set32(set, at, 0);
    auto parts = readSkinnedParts(set, 64);
    ASSERT_TRUE(parts.ok) << parts.error;
    EXPECT_TRUE(readPartStrips(set, parts.value).ok);
    // A skinned part with no groups and no vertices, its table where expected.
    cb::FyPart hollow = cb::skinnedTriangle({0, 0, 0, 0});
    // Removing the group also removes its vertices, so the sum over groups, 0, still equals the
    // part's vertex count.
    hollow.groups.clear();
    hollow.strips.clear();
    EXPECT_EQ(readBoth(cb::fySection({hollow})), "");
}

TEST(SkinnedParts, ChecksTheHeadersScale) {
    const Bytes set = cb::fySection({cb::rigidTriangle()});
    const float subnormal = std::numeric_limits<float>::denorm_min();
    // Negative zero equals zero and NaN fails every ordered comparison, so a plain test for
    // greater than zero refuses both; infinity passes such a test and needs one of its own.
    for (const float scale :
         {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        Bytes b = set;
        putFloat(b, 8, scale);
        auto header = readSkinnedPartSetHeader(b);
        EXPECT_FALSE(header.ok) << scale;
        EXPECT_EQ(header.error, "the part set's scale is not a positive float");
    }
    Bytes b = set;
    // The smallest subnormal is still above zero and finite, so there is no lower limit other than
    // zero itself.
    putFloat(b, 8, subnormal);
    EXPECT_TRUE(readSkinnedPartSetHeader(b).ok);
    // Fifteen bytes, one short of the header. The scale's own four bytes are complete and hold
    // 1.0, but the section is refused all the same.
    EXPECT_EQ(readSkinnedPartSetHeader(Bytes{'F', 'Y', 1, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0}).error,
              "the part set's scale is not a positive float");
    EXPECT_EQ(readSkinnedPartSetHeader(Bytes{'Y', 'F'}).error, "the section is not a part set (no \"FY\")");
}

// ---- skeletons and tracks ---------------------------------------------------------------

TEST(Skeletons, ReadsHierarchiesOfExactSize) {
    // The stored -32768 comes back as -1, so callers can test for a root with one value. Other
    // parents must be smaller than the bone's own index.
    auto h = readBoneHierarchy(cb::hierarchySection({-1, 0, -32768, 1}, {1, 0, 1, 1}), 4);
    ASSERT_TRUE(h.ok) << h.error;
    EXPECT_EQ(h.value.parents, (std::vector<std::int16_t>{-1, 0, -1, 1}));
    EXPECT_EQ(h.value.trackFlags, (std::vector<std::uint8_t>{1, 0, 1, 1}));
    // The size is 8 bytes of header plus 8 per bone, rounded up to a multiple of 16: 64 bones give
    // 520, padded to 528; 10 give 88, padded to 96; 61 give 496, which needs no padding.
    EXPECT_EQ(cb::chainHierarchy(64, 16).size(), 528u);
    EXPECT_EQ(cb::chainHierarchy(10, 10).size(), 96u);
    EXPECT_EQ(cb::chainHierarchy(61, 7).size(), 496u);
    for (const std::uint32_t n : {64u, 10u, 61u}) EXPECT_TRUE(readBoneHierarchy(cb::chainHierarchy(n, 1), n).ok);
    // Zero bones still need 16 bytes, because the bare 8-byte header is padded as well.
    auto none = readBoneHierarchy(Bytes(16, 0), 0);
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.value.parents.empty());

    Bytes short520 = cb::chainHierarchy(64, 16);
    short520.resize(520);
    Bytes parentZero = cb::chainHierarchy(4, 0);
    // Parents start at byte 8 with two bytes per bone. Bone 0 naming itself is refused, as its
    // parent would have to come earlier.
    putHalf(parentZero, 8, 0);
    Bytes bothFaults = cb::chainHierarchy(4, 0);
    // Bone 3 names itself and a flag is also set to 2. The parent must be the fault reported.
    putHalf(bothFaults, 8 + 2 * 3, 3);
    putHalf(bothFaults, 8 + 8 + 2, 2);
    Bytes flagTwo = cb::chainHierarchy(4, 0);
    putHalf(flagTwo, 8 + 8 + 2, 2);
    struct HCase {
        Bytes bytes;
        std::uint32_t bones;
        const char* error;
    };
    // Size alone cannot tell 10 bones from 11: 8 + 80 and 8 + 88 both pad to 96. The row asking
    // for 11 bones therefore depends on the count stored in the section.
    const std::vector<HCase> cases = {
        {short520, 64, "not a hierarchy section of 64 bones"},
        {Bytes(8, 0), 0, "not a hierarchy section of 0 bones"},
        {Bytes{4}, 0, "not a hierarchy section of 0 bones"},
        {cb::chainHierarchy(10, 0), 11, "not a hierarchy section of 11 bones"},
        {parentZero, 4, "bone 0 has a parent that is not an earlier bone"},
        {bothFaults, 4, "bone 3 has a parent that is not an earlier bone"},
        {flagTwo, 4, "a bone's track flag is not 0 or 1"},
    };
    for (const HCase& c : cases) EXPECT_EQ(readBoneHierarchy(c.bytes, c.bones).error, c.error) << c.error;
}

TEST(Skeletons, ReadsRestOffsetsAndRefusesOddSizesAndNonFiniteValues) {
    auto r = readRestOffsets(cb::restOffsetSection({{1.0f, -0.0f, 1e-45f, -3.0f}}), 1);
    ASSERT_TRUE(r.ok) << r.error;
    // Values pass through unchanged, even a subnormal one.
    EXPECT_EQ(r.value[0].values[2], 1e-45f);
    // EXPECT_EQ would treat -0.0 and 0.0 as equal, so the sign bit has to be looked at directly.
    EXPECT_TRUE(std::signbit(r.value[0].values[1]));
    Bytes longer = cb::restOffsets(3);
    // The size must match exactly; a single trailing byte is enough for a refusal.
    longer.push_back(0);
    EXPECT_EQ(readRestOffsets(longer, 3).error, "not a rest-offset section of 3 bones");
    EXPECT_EQ(readRestOffsets(Bytes{3}, 3).error, "not a rest-offset section of 3 bones");
    EXPECT_EQ(readRestOffsets(cb::restOffsets(3), 4).error, "not a rest-offset section of 4 bones");
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()}) {
        // The bad value sits in the fourth component of the second bone, so a check that stops
        // after three components or after the first bone would miss it.
        EXPECT_EQ(readRestOffsets(cb::restOffsetSection({{0, 0, 0, 0}, {0, 0, 0, bad}}), 2).error,
                  "an offset is not finite");
    }
}

TEST(Tracks, ReadsRotationTracksOfExactPaddedSize) {
    // A 400-byte track of 64 bones and one frame assembled by hand: header,
    // 384 bytes of angles, 8 bytes of padding.
    Bytes hand(400, 0);
    hand[0] = 64;
    hand[2] = 1;
    putHalf(hand, 8, 0xffff);
    // Each bone takes three 16-bit angles, 6 bytes. For bone 63 the third angle is at 8 + 378 + 4
    // = 390, the last two bytes before the padding.
    putHalf(hand, 8 + 6 * 63 + 4, 0x4000);
    auto track = readRotationTrack(hand, 64);
    ASSERT_TRUE(track.ok) << track.error;
    EXPECT_EQ(track.value.boneCount, 64u);
    EXPECT_EQ(track.value.frameCount, 1u);
    ASSERT_EQ(track.value.angles.size(), 64u);
    EXPECT_EQ(track.value.angles[0].angles[0], 0xffff);
    EXPECT_EQ(track.value.angles[63].angles[2], 0x4000);

    auto two = readRotationTrack(cb::rotationTrack(3, 2), 3);
    ASSERT_TRUE(two.ok);
    // Angles are stored frame after frame, so the index is frame * bone count + bone: 1 * 3 + 0 =
    // 3.
    EXPECT_EQ(two.value.angles[3].angles, (std::array<std::uint16_t, 3>{1000, 1001, 1002})); // frame 1, bone 0

    Bytes short392 = hand;
    // 392 bytes hold the header and every angle, 8 + 384, but the padding up to 400 is required
    // too.
    short392.resize(392);
    Bytes threeUnderTwo = cb::rotationTrack(64, 3);
    // The data still covers three frames while the header claims two, so the expected size shrinks
    // to 768 bytes of angles and the track is too long.
    putHalf(threeUnderTwo, 2, 2);
    struct TCase {
        Bytes bytes;
        std::uint32_t bones;
        const char* error;
    };
    // A count that the bytes do not fully cover reads as 0: a lone byte 64 gives 0 bones, and 64,
    // 0, 1 gives 64 bones but 0 frames.
    const std::vector<TCase> cases = {
        {short392, 64, "the track's size is not its header and 384 bytes of angles, padded to 16"},
        {threeUnderTwo, 64, "the track's size is not its header and 768 bytes of angles, padded to 16"},
        {cb::rotationTrack(64, 1), 61, "a rotation track of 64 bones and 1 frames, not 61 bones"},
        {Bytes{64, 0, 0, 0, 0, 0, 0, 0}, 64, "a rotation track of 64 bones and 0 frames, not 64 bones"},
        {Bytes{64}, 64, "a rotation track of 0 bones and 0 frames, not 64 bones"},
        {Bytes{64, 0, 1}, 64, "a rotation track of 64 bones and 0 frames, not 64 bones"},
    };
    for (const TCase& c : cases) EXPECT_EQ(readRotationTrack(c.bytes, c.bones).error, c.error) << c.error;
}

TEST(Tracks, ReadsTranslationTracks) {
    const Bytes full = cb::translationTrack(16, 120);
    // 16 bytes of header plus 120 frames of 16 entries at 16 bytes each: 16 + 30720. No padding is
    // needed, since each entry is already 16 bytes.
    EXPECT_EQ(full.size(), 30736u);
    auto track = readTranslationTrack(full, 16);
    ASSERT_TRUE(track.ok) << track.error;
    EXPECT_EQ(track.value.frameCount, 120u);
    // Frame 5, entry 3, using the same frame-by-frame order as the rotation tracks.
    EXPECT_EQ(track.value.offsets[16 * 5 + 3].values, (std::array<float, 4>{3.0f, 5.0f, -1.0f, 1.0f}));

    Bytes zeroFrames = cb::translationTrack(16, 1);
    putHalf(zeroFrames, 2, 0);
    Bytes longer = cb::translationTrack(2, 1);
    longer.push_back(0);
    Bytes nanFourth = cb::translationTrack(2, 1);
    // Byte 44 is the fourth float of the second entry: header 16, first entry 16, then three
    // floats. The fourth value is checked like the others.
    putFloat(nanFourth, 16 + 16 + 12, std::numeric_limits<float>::quiet_NaN());
    Bytes subnormal = cb::translationTrack(2, 1);
    // Negative zero and a subnormal are finite, so the track must be accepted.
    putFloat(subnormal, 16, -0.0f);
    putFloat(subnormal, 20, std::numeric_limits<float>::denorm_min());
    EXPECT_EQ(readTranslationTrack(zeroFrames, 16).error,
              "a translation track of 16 entries and 0 frames, not 16 entries");
    EXPECT_EQ(readTranslationTrack(cb::translationTrack(8, 1), 7).error,
              "a translation track of 8 entries and 1 frames, not 7 entries");
    EXPECT_EQ(readTranslationTrack(longer, 2).error, "the track's size is not its header and 32 bytes of offsets");
    EXPECT_EQ(readTranslationTrack(nanFourth, 2).error, "an offset is not finite");
    EXPECT_TRUE(readTranslationTrack(subnormal, 2).ok);
}

// ---- vertex animation -----------------------------------------------------------------------

TEST(VertexAnimation, ReadsEntriesFrameByFrame) {
    cb::FzEntry keyless = cb::fzEntry(1, {});
    // An entry without keys still holds one frame, and its stride may be larger than its vertices
    // need.
    keyless.stride = 48;
    // One vertex count per part, indexed by the part number that an entry names; the entry's own
    // count has to agree with it.
    const std::vector<std::uint32_t> counts = {3, 3, 5};
    const Bytes set = cb::fzSection({cb::fzEntry(0, {5, 65535}), keyless}, 0.25f, 0x1111, 0x2222);
    auto read = readVertexAnimationSet(set, counts);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.scale, 0.25f);
    EXPECT_EQ(read.value.word12, 0x1111);
    EXPECT_EQ(read.value.word14, 0x2222);
    ASSERT_EQ(read.value.entries.size(), 2u);
    const VertexAnimationEntry& e = read.value.entries[0];
    EXPECT_EQ(e.keys, (std::vector<std::uint16_t>{5, 65535}));
    EXPECT_EQ(e.frameCount, 2u);
    // Two frames of three vertices lie one after the other, so index 4 is frame 1, vertex 1, and
    // index 5 is frame 1, vertex 2.
    ASSERT_EQ(e.positions.size(), 6u);
    EXPECT_EQ(e.positions[4], (std::array<std::int16_t, 3>{101, -101, 7}));
    // Normals stay raw integers here, unlike the floats that readSkinnedParts returns.
    EXPECT_EQ(e.normals[5], (std::array<std::int16_t, 3>{4096, 0, 1}));
    EXPECT_EQ(read.value.entries[1].frameCount, 1u);
    EXPECT_TRUE(read.value.entries[1].keys.empty());

    // Zero entries in a bare header.
    auto none = readVertexAnimationSet(cb::fzSection({}), counts);
    ASSERT_TRUE(none.ok);
    EXPECT_TRUE(none.value.entries.empty());
}

TEST(VertexAnimation, RefusesBrokenSets) {
    // Parts 0 to 43 exist, so an entry naming part 44 is the first one out of range.
    const std::vector<std::uint32_t> counts(44, 3);
    // The default stride of 32 suits three vertices, which need 18 bytes. A stride of 16 is too
    // small, and 24 is refused although 18 bytes would fit in it.
    const auto entry = [](std::uint16_t part, std::vector<std::uint16_t> keys, std::uint16_t stride = 32) {
        cb::FzEntry e = cb::fzEntry(part, std::move(keys));
        e.stride = stride;
        return e;
    };
    // Two keys mean two frames, which the case about frame 1 needs.
    const Bytes good = cb::fzSection({entry(0, {1, 2})});
    constexpr std::size_t r = 16;
    // Several rows sit right at a limit. A key table at size - 3 leaves 3 of the 4 bytes for two
    // keys. A key count of 0x80000000 doubles to 0 in 32 bits. A block at size - 40 has room for
    // frame 0, but frame 1 starts 32 bytes later with 8 of its 18 bytes left. Without a key count
    // the table offset is not checked, so 0xffffffff passes there.
    const std::vector<Case> cases = {
        {"magic", {'F', 'Y'}, "the section is not a vertex-animation set (no \"FZ\")"},
        {"short", {'F', 'Z', 0, 0}, "the set's scale is not a positive float"},
        {"scale", edited(good, [](Bytes& b) { putFloat(b, 8, 0.0f); }), "the set's scale is not a positive float"},
        {"entries", edited(good, [](Bytes& b) { putHalf(b, 2, 0x7fff); }),
         "the set's entries pass the end of the section"},
        {"vertex counts", edited(good, [](Bytes& b) { putHalf(b, r + 6, 4); }), "an entry's two vertex counts differ"},
        {"part 44 of 44", cb::fzSection({entry(0, {}), entry(44, {})}),
         "entry 1 does not match the vertex count of part 44"},
        {"stride 16", cb::fzSection({entry(0, {}, 16)}), "entry 0's stride is not a block of vertices"},
        {"stride 24", cb::fzSection({entry(0, {}, 24)}), "entry 0's stride is not a block of vertices"},
        {"keys 0, 0", cb::fzSection({entry(0, {0, 0})}), "the keys do not rise"},
        {"keys 5, 4", cb::fzSection({entry(0, {5, 4})}), "the keys do not rise"},
        {"key table", edited(good, [](Bytes& b) { set32(b, r + 16, static_cast<std::uint32_t>(b.size() - 3)); }),
         "the key table passes the end of the section"},
        {"key count", edited(good, [](Bytes& b) { set32(b, r + 20, 0x80000000u); }),
         "the key table passes the end of the section"},
        {"frame past the end",
         edited(good, [](Bytes& b) { set32(b, r + 12, static_cast<std::uint32_t>(b.size() - 40)); }),
         "frame 1 of entry 0 passes the end of the section"},
        {"wrapping block", edited(good, [](Bytes& b) { set32(b, r + 8, 0xfffffff0u); }),
         "frame 0 of entry 0 passes the end of the section"},
        {"keys 0 and 0 unread without a key count",
         edited(cb::fzSection({entry(0, {})}), [](Bytes& b) { set32(b, r + 16, 0xffffffffu); }), nullptr},
    };
    for (const Case& c : cases) {
        auto read = readVertexAnimationSet(c.bytes, counts);
        if (c.error == nullptr) {
            EXPECT_TRUE(read.ok) << c.name << ": " << read.error;
        } else {
            EXPECT_EQ(read.error, c.error) << c.name;
        }
    }
    // Eight vertices fit a stride of exactly 48.
    cb::FzEntry eight = cb::fzEntry(0, {});
    eight.vertexCount = 8;
    // Eight vertices of 6 bytes fill 48 bytes completely, so a stride with no spare room must be
    // accepted.
    eight.stride = 48;
    const std::vector<std::uint32_t> eights = {8};
    EXPECT_TRUE(readVertexAnimationSet(cb::fzSection({eight}), eights).ok);
}

} // namespace
} // namespace varnel::assets
