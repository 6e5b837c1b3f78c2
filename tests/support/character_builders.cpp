/*
 * Builds, byte by byte, the model, skeleton, track, camera and picture sections of synthetic
 * character, figure and city packs, and puts them on a synthetic disc with the cinematic's tables.
 * The model section builders reserve a header and records, append the data pools, then write the
 * pools' offsets back into the records. Pack functions fill a vector whose index is the section
 * number, and hud::pack joins it. Values are mostly formulas of the part, bone, frame or shot, so
 * items can be told apart by number. Texture words in the parts and tables must name the same
 * blocks as the picture uploads, so the two change together.
 */
#include "support/character_builders.hpp"

#include "support/course_builders.hpp"
#include "support/course_view_disc.hpp"
#include "support/disc_course.hpp"
#include "support/gs_emit.hpp"
#include "support/hud_builders.hpp"
#include "support/packers.hpp"
#include "support/race_builders.hpp"

#include "assets/hud/cinematic_tables.hpp"
#include "core/maths.hpp"

#include <bit>
#include <cmath>

namespace varnel::test::character {
namespace {

void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) { gs::put32(out, v); }
void putFloat(Bytes& out, float v) { put32(out, std::bit_cast<std::uint32_t>(v)); }
// Overwrites two bytes, so the caller must already have grown the buffer to at + 2. Bits above the
// low 16 are dropped: 0x10005 would be stored as 5.
void set16(Bytes& out, std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(v);
    out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Low byte first whatever the host's order: 0x11223344 becomes 44 33 22 11. The four bytes must
// already be reserved.
void set32(Bytes& out, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void putTriples(Bytes& out, const std::vector<Triple>& triples) {
    for (const Triple& t : triples) {
        for (const std::int16_t v : t) put16(out, static_cast<std::uint16_t>(v));
    }
}
void padTo16(Bytes& out) {
    while (out.size() % 16 != 0) out.push_back(0);
}
// The offset of the next byte to be appended. It counts from the start of this buffer, so a
// section needs a buffer of its own for its pool offsets to hold.
std::uint32_t here(const Bytes& out) { return static_cast<std::uint32_t>(out.size()); }
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

} // namespace

// ---- "FY" -----------------------------------------------------------------------

Bytes fySection(const std::vector<FyPart>& parts, float scale, std::uint32_t setWord) {
    // The header takes 16 bytes: two letters, the part count, a zero word, the scale's bits and
    // setWord. Records of 48 bytes follow, so record 2 is at 112.
    Bytes out = {'F', 'Y'};
    put16(out, static_cast<std::uint16_t>(parts.size()));
    put32(out, 0);
    putFloat(out, scale);
    put32(out, setWord);
    // The records are reserved as zeros before any pool is appended, because the offsets they hold
    // are known only once the pools are laid out. Bytes that no later line sets, such as 36 to 39
    // of a record, stay zero.
    out.resize(16 + 48 * parts.size(), 0);
    // Group tables of the skinned parts, back to back; filled below.
    std::vector<std::size_t> tables;
    // Rigid parts get an entry too, so that tables[i] belongs to parts[i]. The tables come before
    // all pools, which keeps their offsets small enough for the 16-bit field: with 44 parts the
    // first is at 2128.
    for (const FyPart& part : parts) {
        tables.push_back(out.size());
        if (part.skinned) out.resize(out.size() + 32 * part.groups.size(), 0);
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const FyPart& part = parts[i];
        const std::size_t r = 16 + 48 * i;
        std::vector<Triple> positions = part.positions;
        std::vector<Triple> normals = part.normals;
        std::vector<std::uint32_t> groupOffsets;
        // A skinned part's own positions and normals are ignored; its pools are the groups' lists
        // joined in order.
        if (part.skinned) {
            positions.clear();
            normals.clear();
            for (const FyGroup& g : part.groups) {
                // In bytes from the start of the part's pool, six to a triple: a group that
                // follows one of 3 vertices starts at 18. The offset reaches the matching normals
                // too, as long as the groups have as many normals as positions.
                groupOffsets.push_back(static_cast<std::uint32_t>(6 * positions.size()));
                positions.insert(positions.end(), g.positions.begin(), g.positions.end());
                normals.insert(normals.end(), g.normals.begin(), g.normals.end());
            }
        }
        const std::uint32_t positionPool = here(out);
        putTriples(out, positions);
        const std::uint32_t normalPool = here(out);
        putTriples(out, normals);
        std::vector<std::uint32_t> weightOffsets;
        // Weight offsets count from the start of the section, unlike the group offsets, which
        // count from the part's own pool.
        for (const FyGroup& g : part.groups) {
            weightOffsets.push_back(here(out));
            for (const auto& w : g.weights) out.insert(out.end(), w.begin(), w.end());
        }
        const std::uint32_t coordPool = here(out);
        for (const auto& t : part.texCoords) {
            put32(out, static_cast<std::uint32_t>(t[0]));
            put32(out, static_cast<std::uint32_t>(t[1]));
        }
        const std::uint32_t stripPool = here(out);
        std::uint32_t batches = 0;
        for (const FyStrip& strip : part.strips) {
            const std::size_t n = strip.refs.size();
            // A vertex is a head word and its indices. The first head holds the strip's vertex
            // count and the last may carry 0x8000 to end a batch, so a triangle that ends one has
            // the heads 3, 0 and 0x8000. A strip of one vertex gets no flag, as its single head is
            // the count.
            for (std::size_t k = 0; k < n; ++k) {
                std::uint16_t head = k == 0 ? static_cast<std::uint16_t>(n) : 0;
                if (k + 1 == n && n > 1 && strip.endsBatch) head |= 0x8000;
                put16(out, head);
                for (const std::uint16_t v : strip.refs[k]) put16(out, v);
            }
            // The condition must stay the same as the flag's above, so that the record's batch
            // count equals the number of 0x8000 flags in the pool.
            batches += (n > 1 && strip.endsBatch) ? 1 : 0;
        }
        out.push_back(0); // keeps every pool offset below the section's size
        set16(out, r, part.skinned ? 1 : 0);
        set16(out, r + 2, part.word);
        set16(out, r + 4, static_cast<std::uint32_t>(part.strips.size()));
        set16(out, r + 6, batches);
        set16(out, r + 8, static_cast<std::uint32_t>(part.texCoords.size()));
        set16(out, r + 10, part.skinned ? static_cast<std::uint32_t>(part.groups.size()) : 0);
        set16(out, r + 12, static_cast<std::uint32_t>(positions.size()));
        set16(out, r + 14, static_cast<std::uint32_t>(positions.size()));
        set32(out, r + 16, stripPool);
        set32(out, r + 20, coordPool);
        set32(out, r + 24, positionPool);
        set32(out, r + 28, normalPool);
        set16(out, r + 32, static_cast<std::uint32_t>(tables[i]));
        // The 64-bit word goes in low half first, which is its little-endian order.
        set32(out, r + 40, static_cast<std::uint32_t>(part.tex0));
        set32(out, r + 44, static_cast<std::uint32_t>(part.tex0 >> 32));
        for (std::size_t g = 0; g < part.groups.size() && part.skinned; ++g) {
            const std::size_t t = tables[i] + 32 * g;
            for (int b = 0; b < 4; ++b) set16(out, t + 2 * b, part.groups[g].bones[b]);
            set16(out, t + 8, static_cast<std::uint32_t>(part.groups[g].positions.size()));
            set16(out, t + 10, static_cast<std::uint32_t>(part.groups[g].positions.size()));
            set32(out, t + 16, groupOffsets[g]);
            set32(out, t + 20, weightOffsets[g]);
            set32(out, t + 24, groupOffsets[g]);
        }
    }
    return out;
}

// Position, normal and texture coordinate of a vertex share one index, and the single strip ends
// its batch. The argument shifts the triangle along x and so tells parts apart: 5 puts the corners
// at x = 5, 21 and 5.
FyPart rigidTriangle(std::int16_t at) {
    FyPart part;
    part.positions = {{at, 0, 0}, {static_cast<std::int16_t>(at + 16), 0, 0}, {at, 16, 0}};
    part.normals = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, -4096}};
    part.texCoords = {{0, 0}, {256, 0}, {0, 256}};
    part.strips = {FyStrip{{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true}};
    return part;
}

FyPart skinnedTriangle(std::array<std::uint16_t, 4> bones) {
    FyPart part = rigidTriangle();
    part.skinned = true;
    FyGroup group;
    group.bones = bones;
    group.positions = part.positions;
    group.normals = part.normals;
    // One vertex on a single bone, one on two bones and one on four. The rows add up to 255, 254
    // and 253, so a reader of the section can't count on a sum of exactly 255.
    group.weights = {{255, 0, 0, 0}, {128, 126, 0, 0}, {63, 63, 63, 64}};
    part.groups = {group};
    // The vertices belong to the group now. fySection would skip these lists for a skinned part,
    // so clearing them leaves one copy to change.
    part.positions.clear();
    part.normals.clear();
    return part;
}

// ---- "FZ" -----------------------------------------------------------------------

Bytes fzSection(const std::vector<FzEntry>& entries, float scale, std::uint16_t word12, std::uint16_t word14) {
    Bytes out = {'F', 'Z'};
    put16(out, static_cast<std::uint16_t>(entries.size()));
    put32(out, 0);
    putFloat(out, scale);
    put16(out, word12);
    put16(out, word14);
    out.resize(16 + 32 * entries.size(), 0);
    for (std::size_t t = 0; t < entries.size(); ++t) {
        const FzEntry& e = entries[t];
        const std::size_t r = 16 + 32 * t;
        const std::uint32_t keyTable = here(out);
        for (const std::uint16_t key : e.keys) put16(out, key);
        // An entry without keys still has one frame of vertices, although its key count in the
        // record is 0.
        const std::size_t frames = e.keys.empty() ? 1 : e.keys.size();
        const auto blocks = [&](const std::vector<Triple>& triples) {
            padTo16(out);
            const std::uint32_t start = here(out);
            // Room for all frames is made first, so the bytes between a frame's last vertex and
            // the stride stay zero. The triples must not outnumber frames * vertexCount, because
            // set16 can't grow the buffer.
            out.resize(out.size() + e.stride * frames, 0);
            for (std::size_t k = 0; k < triples.size(); ++k) {
                // The list runs frame after frame: with a vertexCount of 3, triple 4 is vertex 1
                // of frame 1 and lands at start + stride + 6. The stride must be at least 6 *
                // vertexCount, or a frame would write over the one before it.
                const std::size_t f = k / e.vertexCount;
                const std::size_t v = k % e.vertexCount;
                for (int c = 0; c < 3; ++c)
                    set16(out, start + e.stride * f + 6 * v + 2 * c, static_cast<std::uint16_t>(triples[k][c]));
            }
            return start;
        };
        const std::uint32_t positions = blocks(e.positions);
        const std::uint32_t normals = blocks(e.normals);
        set16(out, r, e.part);
        set16(out, r + 2, e.stride);
        set16(out, r + 4, e.vertexCount);
        set16(out, r + 6, e.vertexCount);
        set32(out, r + 8, positions);
        set32(out, r + 12, normals);
        set32(out, r + 16, keyTable);
        set32(out, r + 20, static_cast<std::uint32_t>(e.keys.size()));
    }
    return out;
}

FzEntry fzEntry(std::uint16_t part, std::vector<std::uint16_t> keys) {
    FzEntry e;
    e.part = part;
    e.keys = std::move(keys);
    // Counted from e.keys, since keys has just been moved from.
    const std::size_t frames = e.keys.empty() ? 1 : e.keys.size();
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::int16_t v = 0; v < 3; ++v) {
            // Both frame and vertex can be read back from the number: frame 1, vertex 2 gives
            // (102, -102, 7). The entry keeps the type's default vertexCount and stride, which
            // therefore have to suit three vertices a frame.
            const auto k = static_cast<std::int16_t>(100 * f + v);
            e.positions.push_back({k, static_cast<std::int16_t>(-k), 7});
            e.normals.push_back({4096, 0, static_cast<std::int16_t>(f)});
        }
    }
    return e;
}

// ---- skeletons, tracks, cameras ---------------------------------------------------

Bytes hierarchySection(const std::vector<std::int16_t>& parents, const std::vector<std::uint16_t>& flags) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(parents.size()));
    out.resize(8, 0);
    for (const std::int16_t p : parents) put16(out, static_cast<std::uint16_t>(p));
    for (const std::uint16_t f : flags) put16(out, f);
    // The size is 8 + 8 bytes a bone, rounded up to 16. Parents and flags fill only four of those
    // eight, and the rest is zero: 10 bones use 48 bytes of 96.
    out.resize((8 * parents.size() + 23) & ~std::size_t{15}, 0);
    return out;
}

Bytes chainHierarchy(std::uint32_t bones, std::uint32_t flagged) {
    std::vector<std::int16_t> parents;
    std::vector<std::uint16_t> flags;
    for (std::uint32_t i = 0; i < bones; ++i) {
        // The root's parent is -1, stored as 0xffff; bone 5 hangs from bone 4.
        parents.push_back(static_cast<std::int16_t>(i) - 1);
        flags.push_back(i < flagged ? 1 : 0);
    }
    return hierarchySection(parents, flags);
}

Bytes restOffsetSection(const std::vector<std::array<float, 4>>& offsets) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(offsets.size()));
    // A head of 16 bytes puts the rows of four floats at multiples of 16.
    out.resize(16, 0);
    for (const auto& o : offsets) {
        for (const float v : o) putFloat(out, v);
    }
    return out;
}

Bytes restOffsets(std::uint32_t bones) {
    std::vector<std::array<float, 4>> offsets;
    // Only x depends on the bone: bone 4 gets (2, 1, -2, 0).
    for (std::uint32_t i = 0; i < bones; ++i) offsets.push_back({0.5f * static_cast<float>(i), 1.0f, -2.0f, 0.0f});
    return restOffsetSection(offsets);
}

Bytes rotationTrack(std::uint32_t bones, std::uint32_t frames) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(bones));
    put16(out, static_cast<std::uint16_t>(frames));
    put32(out, 0);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t b = 0; b < bones; ++b) {
            // Bone 2 of frame 1 gets 1014, 1015 and 1016. With up to 64 bones a frame's values
            // stay below the next frame's, and they are distinct up to frame 65; from frame 66 on
            // the 16-bit value wraps.
            for (std::uint32_t k = 0; k < 3; ++k) put16(out, static_cast<std::uint16_t>(b * 7 + f * 1000 + k));
        }
    }
    padTo16(out);
    return out;
}

Bytes translationTrack(std::uint32_t entries, std::uint32_t frames) {
    Bytes out;
    put16(out, static_cast<std::uint16_t>(entries));
    put16(out, static_cast<std::uint16_t>(frames));
    // The head is 16 bytes here but 8 in rotationTrack. As a row is four floats, the section ends
    // on a multiple of 16 without padding.
    out.resize(16, 0);
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::uint32_t e = 0; e < entries; ++e) {
            putFloat(out, static_cast<float>(e));
            putFloat(out, static_cast<float>(f));
            putFloat(out, -1.0f);
            putFloat(out, 1.0f);
        }
    }
    return out;
}

Bytes cameraSection(const std::vector<std::array<float, 16>>& rows) {
    Bytes out;
    put16(out, 4);
    put16(out, static_cast<std::uint16_t>(rows.size()));
    put16(out, 15);
    // Rows are 64 bytes and start at 16, so row 2 is at 144.
    out.resize(16, 0);
    for (const auto& row : rows) {
        for (const float v : row) putFloat(out, v);
    }
    return out;
}

std::array<float, 16> cameraRow(float k) {
    std::array<float, 16> row{};
    for (std::size_t w = 0; w < 16; ++w) row[w] = k + static_cast<float>(w);
    return row;
}

std::array<float, 16> figureCameraRow(float k) {
    std::array<float, 16> row{};
    // Arguments of 1, 2 and 3 give x = 15, 20 and 25. Eye, target and roll point share it, so the
    // camera slides sideways and keeps looking along +z from 80 units away. Words 7 and 11 to 15
    // stay zero.
    const float x = 10.0f + 5.0f * k;
    row[0] = x; // the eye
    row[1] = 15.0f;
    row[2] = -80.0f;
    row[3] = 300.0f; // the focal length
    row[4] = x;      // the target
    row[5] = 15.0f;
    row[6] = 0.0f;
    row[8] = x; // the roll point, below the eye
    row[9] = 14.0f;
    row[10] = -80.0f;
    return row;
}

// ---- packs ---------------------------------------------------------------------------

std::vector<Bytes> characterPackSections(std::uint32_t frames) {
    std::vector<Bytes> s(148);
    std::vector<FyPart> body;
    for (std::uint16_t p = 0; p < 44; ++p) {
        // Parts 1, 5, 9 and so on up to 41 are skinned, to bone p and to bone 63, the last bone of
        // the skeleton in section 36. The other parts are rigid triangles starting at x = p.
        FyPart part =
            p % 4 == 1 ? skinnedTriangle({p, 63, 0xffff, 0xffff}) : rigidTriangle(static_cast<std::int16_t>(p));
        part.word = p;
        part.tex0 = characterPartTex0(p);
        body.push_back(std::move(part));
    }
    s[0] = fySection(body, 2.0f, 0x1234);
    s[1] = fySection({skinnedTriangle({0, 1, 2, 3})}, 0.5f, 7);
    s[2] = textureSection(textureSectionPictures(2));
    s[3] = textureSection(textureSectionPictures(3));
    // Section 4 + k names part k, and its second key is 10 + k: section 9 is for part 5 and has
    // the keys 0 and 15.
    for (std::uint16_t k = 0; k < 32; ++k) s[4 + k] = fzSection({fzEntry(k, {0, static_cast<std::uint16_t>(10 + k)})});
    // The 16 flagged bones match the 16 entries of this skeleton's translation tracks. The same
    // pairing holds for the 10 bones of section 77 and for the 7 flagged bones of the figure pack,
    // so change both numbers together.
    s[36] = chainHierarchy(64, 16);
    s[37] = restOffsets(64);
    s[38] = restOffsets(64);
    // Rotations fill sections 39 to 57 and translations 58 to 76. Track k of one goes with track k
    // of the other, so both get the same frame count.
    for (std::uint32_t k = 0; k < 19; ++k) {
        s[39 + k] = rotationTrack(64, frames);
        s[58 + k] = translationTrack(16, frames);
    }
    s[77] = chainHierarchy(10, 10);
    s[78] = restOffsets(10);
    s[79] = restOffsets(10);
    for (std::uint32_t k = 0; k < 14; ++k) {
        s[80 + k] = rotationTrack(10, frames);
        s[94 + k] = translationTrack(10, frames);
    }
    for (std::uint32_t i = 0; i < 32; ++i) {
        const float k = static_cast<float>(i);
        // The second row starts half a step after the first, so it matches neither that row nor
        // the first row of the next section.
        s[108 + i] = cameraSection({cameraRow(k), cameraRow(k + 0.5f)});
    }
    const std::vector<Bytes> pictures = pictureSections();
    // Fills sections 140 to 147. pictureSections must not return more than eight, or the copy
    // would run past the end of the vector.
    std::copy(pictures.begin(), pictures.end(), s.begin() + 140);
    return s;
}

FyPart tubePart(std::uint16_t a, std::uint16_t b, std::uint32_t rings, std::uint32_t segments) {
    FyPart part;
    part.skinned = true;
    FyGroup group;
    group.bones = {a, b, 0xffff, 0xffff};
    for (std::uint32_t r = 0; r < rings; ++r) {
        // The weight passes from bone a at the first ring to bone b at the last, and the two add
        // up to 255. With 5 rings, ring 1 gives b 255 / 4 = 63 and a 192. There must be at least
        // two rings, because of the division by rings - 1.
        const auto wb = static_cast<std::uint8_t>(255 * r / (rings - 1));
        for (std::uint32_t s = 0; s < segments; ++s) {
            const float turn = 6.2831855f * static_cast<float>(s) / static_cast<float>(segments);
            // An angle above half a turn is lowered by a full turn before it goes to sinCos: three
            // quarters of a turn is passed as minus a quarter.
            const core::SineCosine sc = core::sinCos(turn > 3.1415927f ? turn - 6.2831855f : turn);
            group.positions.push_back({static_cast<std::int16_t>(std::lround(6.0f * sc.cosine)),
                                       static_cast<std::int16_t>(4 * r),
                                       static_cast<std::int16_t>(std::lround(6.0f * sc.sine))});
            group.normals.push_back({static_cast<std::int16_t>(std::lround(4096.0f * sc.cosine)), 0,
                                     static_cast<std::int16_t>(std::lround(4096.0f * sc.sine))});
            group.weights.push_back({static_cast<std::uint8_t>(255 - wb), wb, 0, 0});
            part.texCoords.push_back({static_cast<std::int32_t>(64 * 16 * s / segments),
                                      static_cast<std::int32_t>(64 * 16 * r / (rings - 1))});
        }
    }
    part.groups = {group};
    for (std::uint32_t r = 0; r + 1 < rings; ++r) {
        FyStrip strip;
        // The loop goes one step past the last segment, and s % segments leads back to the first
        // column, which closes the tube. With 8 segments a strip has 18 vertices, and strip 1 ends
        // on vertices 8 and 16.
        for (std::uint32_t s = 0; s <= segments; ++s) {
            const auto low = static_cast<std::uint16_t>(r * segments + s % segments);
            const auto high = static_cast<std::uint16_t>(low + segments);
            strip.refs.push_back({low, low, low});
            strip.refs.push_back({high, high, high});
        }
        // Strips are batched in pairs, and the last strip ends its batch even without a partner: 4
        // rings give 3 strips in two batches.
        strip.endsBatch = r % 2 == 1 || r + 2 == rings;
        part.strips.push_back(std::move(strip));
    }
    return part;
}

FzEntry tubeEntry(std::uint16_t part, std::uint32_t rings, std::uint32_t segments, std::vector<std::uint16_t> keys) {
    // Only the vertices of this tube are used, so its bone numbers don't matter. Taking them from
    // tubePart keeps the vertex order the same as in a body part of equal rings and segments.
    const FyPart tube = tubePart(0, 1, rings, segments);
    FzEntry e;
    e.part = part;
    e.vertexCount = static_cast<std::uint16_t>(rings * segments);
    // Six bytes a vertex, rounded up to 16: 18 vertices need 108 bytes and get 112.
    e.stride = static_cast<std::uint16_t>((6 * e.vertexCount + 15) / 16 * 16);
    e.keys = std::move(keys);
    // Two frames are made whatever keys holds, so the caller must pass two keys: fzSection sizes
    // its blocks by the key count.
    for (std::uint32_t f = 0; f < 2; ++f) {
        for (const Triple& p : tube.groups[0].positions) {
            // Frame 1 is a quarter wider in x and z, in whole numbers: 6 becomes 7 and -6 becomes
            // -7. The height and the normals don't change.
            const auto widen = [f](std::int16_t v) { return static_cast<std::int16_t>(f == 0 ? v : v + v / 4); };
            e.positions.push_back({widen(p[0]), p[1], widen(p[2])});
        }
        e.normals.insert(e.normals.end(), tube.groups[0].normals.begin(), tube.groups[0].normals.end());
    }
    return e;
}

std::vector<Bytes> tubeCharacterPackSections(std::uint32_t rings, std::uint32_t segments) {
    // Only the body and the sections 4 to 35 are replaced. Skeletons, tracks, cameras and pictures
    // stay those of the plain pack.
    std::vector<Bytes> s = characterPackSections();
    std::vector<FyPart> body;
    for (std::uint16_t p = 0; p < 44; ++p) {
        FyPart part = tubePart(p, static_cast<std::uint16_t>(p + 1), rings, segments);
        part.word = p;
        part.tex0 = characterPartTex0(p);
        body.push_back(std::move(part));
    }
    // The scale is 2.0 here and in the sections 4 to 35 below, so that frame 0 of an entry has the
    // same size as the body part it copies.
    s[0] = fySection(body, 2.0f, 0x1234);
    for (std::uint16_t k = 0; k < 32; ++k)
        s[4 + k] = fzSection({tubeEntry(k, rings, segments, {0, static_cast<std::uint16_t>(10 + k)})}, 2.0f);
    return s;
}

std::vector<Bytes> figurePackSections(std::uint32_t frames) {
    return figurePackSections(std::array<std::uint32_t, 5>{frames, frames, frames, frames, frames});
}

std::vector<Bytes> figurePackSections(const std::array<std::uint32_t, 5>& frames) {
    std::vector<Bytes> s(16);
    // Bone 60 is the last of the 61 in section 2. The third slot holds 0xffff although a real bone
    // number follows it, so a reader can't stop at the first 0xffff.
    s[0] = fySection({skinnedTriangle({60, 0, 0xffff, 1}), rigidTriangle(5)}, 1.5f, 99);
    s[1] = Bytes{0xde, 0xad};
    s[2] = chainHierarchy(61, 7);
    s[3] = restOffsets(61);
    s[4] = restOffsets(61);
    // Rotation track 5 + k and translation track 10 + k share a frame count, which may differ from
    // one k to the next.
    for (std::uint32_t k = 0; k < 5; ++k) {
        s[5 + k] = rotationTrack(61, frames[k]);
        s[10 + k] = translationTrack(7, frames[k]);
    }
    s[15] = cameraSection({figureCameraRow(1.0f), figureCameraRow(2.0f), figureCameraRow(3.0f)});
    return s;
}

std::vector<Bytes> cityPackSections(std::uint32_t nodes) {
    namespace course = varnel::test::course;
    std::vector<Bytes> s(23);
    s[0] = course::coursePackSections(nodes, 0)[0];
    s[1] = Bytes{1, 2, 3, 4};
    s[2] = Bytes(48, 0xcc);
    for (std::uint32_t i = 0; i < 10; ++i) {
        s[3 + i] = course::courseModelSection(course::simpleCourseModel(i + 1));
        // A course file's sky section, cut out of the file between its sky
        // and texture-chain offsets.
        const std::vector<course::ProgramSpec> sky(i % 3, course::nopProgram(1));
        // The file gets no, one or two sky programs in turn, so sections 13, 16, 19 and 22 hold a
        // sky without programs.
        const Bytes file = course::courseFile(course::simpleCourseModel(1), sky, Bytes(16, 0));
        const auto word = [&](std::size_t at) {
            return std::uint32_t{file[at]} | (std::uint32_t{file[at + 1]} << 8) | (std::uint32_t{file[at + 2]} << 16) |
                   (std::uint32_t{file[at + 3]} << 24);
        };
        // Both ends are read from the file's header, so the cut follows the sky's length as the
        // number of programs changes.
        s[13 + i] = Bytes(file.begin() + word(8), file.begin() + word(12));
    }
    return s;
}

hud::IndexedTexture cardTexture(std::uint32_t card, std::uint32_t k) {
    // Textures are 0x100 blocks apart, with the palette 0x40 behind the texels: card 4 with k = 1
    // is number 9, at 0x1100, with its palette at 0x1140. The upload and the TEX0 word in the card
    // table both come from here.
    const std::uint32_t tbp = 0x800 + 0x100 * (2 * card + k);
    return hud::IndexedTexture{tbp, 2, 5, 5, tbp + 0x40, 2 * card + k};
}

hud::IndexedTexture flareTexture(std::uint32_t k) {
    return k == 0 ? hud::IndexedTexture{0x1ac0, 4, 6, 6, 0x1b50, 7} : hud::IndexedTexture{0x1b00, 4, 6, 6, 0x1b48, 9};
}

std::vector<Bytes> pictureSections() {
    std::vector<Bytes> s(8);
    s[0] = hud::hudChain(join({flareTexture(0).upload(), flareTexture(1).upload()}));
    std::vector<std::uint32_t> rings(256);
    // A grey ramp under a fixed top byte: entry 16 is 0x80101010. As k stays below 256, no carry
    // reaches the top byte.
    for (std::uint32_t k = 0; k < 256; ++k) rings[k] = 0x80000000u | (k * 0x010101u);
    s[1] = hud::hudChain(gs::imageTransfer(0x1a80, 1, gs::kPSMCT32, 0, 0, 16, 16, rings));
    for (std::uint32_t c = 0; c < 5; ++c) {
        const Bytes chain = hud::hudChain(join({cardTexture(c, 0).upload(), cardTexture(c, 1).upload()}));
        // The card chains are stored as Huffman streams, while sections 0, 1 and 7 are plain
        // chains.
        s[2 + c] = packHuffmanStream(chain);
    }
    s[7] = hud::hudChain(hud::IndexedTexture{0x300, 2, 4, 4, 0x340, 3}.upload());
    return s;
}

std::uint8_t SectionPicture::index(std::uint32_t j, std::uint32_t i) const {
    // The sum wraps at 256: with seed 1, column 10 of row 20 gives 50 + 220 + 1 = 271, stored as
    // 15. The seed shifts the whole pattern, so equal-sized pictures differ.
    return static_cast<std::uint8_t>(j * 5 + i * 11 + seed);
}

std::uint32_t SectionPicture::colour(std::uint32_t k) const {
    const std::uint32_t alpha = k == 1 ? 0x40u : 0x80u;
    // The mask keeps a carry from the colour sum out of the alpha byte. With seed 1, entry 1 is
    // 0x1F2D3B + 0x030201 under alpha 0x40, which makes 0x40222F3C.
    return (alpha << 24) | ((k * 0x030201u + seed * 0x1F2D3Bu) & 0x00FFFFFFu);
}

Bytes SectionPicture::upload() const {
    std::vector<std::uint32_t> texels;
    texels.reserve(std::size_t{width} * height);
    // Texels are appended row by row, while index takes the column first.
    for (std::uint32_t i = 0; i < height; ++i) {
        for (std::uint32_t j = 0; j < width; ++j) texels.push_back(index(j, i));
    }
    std::vector<std::uint32_t> colours(256);
    for (std::uint32_t k = 0; k < 256; ++k) colours[k] = colour(k);
    return join({gs::imageTransfer(block, bufferWidth, gs::kPSMT8, x, y, width, height, texels),
                 gs::paletteTransfer(paletteBlock, colours)});
}

Bytes textureSection(const std::vector<SectionPicture>& pictures) {
    Bytes gif;
    for (const SectionPicture& p : pictures) gs::append(gif, p.upload());
    return hud::hudChain(gif);
}

std::vector<SectionPicture> textureSectionPictures(std::uint32_t section) {
    if (section == 2) {
        return {{0x1a80, 0, 0, 64, 64, kBodyPaletteBlocks[0], 1},
                {0x1a80, 64, 0, 64, 64, kBodyPaletteBlocks[1], 2},
                {0x2280, 0, 0, 64, 64, 0x2310, 3},
                {0x1ec0, 0, 0, 64, 64, 0x21a4, 4},
                {0x2140, 0, 0, 64, 64, 0x21b0, 5}};
    }
    // The first picture covers the 128 by 64 texels at 0x1a80 that the first two pictures of
    // section 2 share, so what a part samples there depends on which section was uploaded last.
    // This list is also the answer for any section number other than 2.
    return {{0x1a80, 0, 0, 128, 64, kBodyPaletteBlocks[2], 6},
            {0x1a80, 0, 512, 512, 512, 0x2304, 7},
            {0x2100, 0, 0, 64, 64, 0x21a8, 8},
            {0x1ee0, 0, 0, 64, 64, 0x21b4, 9},
            {0x1a80, 128, 0, 128, 64, 0x2184, 10}};
}

std::uint64_t characterPartTex0(std::uint32_t part) {
    const std::uint32_t palette = part % 3;
    // Parts whose number leaves 2 when divided by 3 sample a texture 2^7 = 128 wide with the third
    // palette, the others one 64 wide. All of them start at block 0x1a80.
    const std::uint64_t word = gs::tex0(0x1a80, 8, gs::kPSMT8, palette == 2 ? 7 : 6, 6, kBodyPaletteBlocks[palette]);
    // In a GS TEX0 word bit 34 is TCC and bits 35 and 36 are TFX. Part 5 gets 1 in both, and four
    // neighbouring parts go through all four texture functions. The values are only ORed in, so
    // gs::tex0 has to leave these bits clear.
    return word | (std::uint64_t{part % 2} << 34) | (std::uint64_t{part % 4} << 35);
}

void addCharacterPartModes(SyntheticDisc& disc) {
    for (std::uint32_t p = 0; p < 44; ++p)
        disc.put16(disc.row().characterPartModes + 2 * p, static_cast<std::uint16_t>(p % 5));
}

std::vector<Bytes> discCityPackSections() {
    namespace course = varnel::test::course;
    namespace disccourse = varnel::test::disccourse;
    std::vector<Bytes> s(23);
    // The ring road the light file covers, its edges and widths those of the
    // race's ring (walls on the right, driving lines).
    s[0] = race::ringCourseSections(kCityNodes, 2, true, true)[0];
    s[1] = Bytes{1, 2, 3, 4};
    s[2] = disccourse::textureChain();
    const disccourse::CourseLook night = disccourse::nightLook();
    const Bytes model = course::courseModelSection(race::courseGeometryModel(kCityNodes, true));
    // This file is built just to have its sky section cut out; the model that goes into the pack
    // is made separately above, from the same geometry.
    const Bytes file =
        course::courseFile(race::courseGeometryModel(kCityNodes, true), {disccourse::skyProgram(night)}, Bytes(16, 0));
    const auto word = [&](std::size_t at) {
        return std::uint32_t{file[at]} | (std::uint32_t{file[at + 1]} << 8) | (std::uint32_t{file[at + 2]} << 16) |
               (std::uint32_t{file[at + 3]} << 24);
    };
    const Bytes sky(file.begin() + word(8), file.begin() + word(12));
    // The ten places share one model and one sky, unlike cityPackSections, where they vary with i.
    for (std::uint32_t i = 0; i < 10; ++i) {
        s[3 + i] = model;
        s[13 + i] = sky;
    }
    return s;
}

// Packs the disc's ring road, not the sections of cityPackSections.
Bytes cityPack() { return hud::pack(discCityPackSections()); }

Bytes characterPack() { return hud::pack(characterPackSections()); }
Bytes figurePack() { return hud::pack(figurePackSections()); }

void addSyntheticCinematicTables(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    // Camera shot 1 (its flags run the camera, pose the figures and count
    // the card's ticks), card 0, shot 13 with its sparks, shot 2 with its
    // flare, then End.
    const std::uint16_t script[] = {3, 0x800B, 4, 1, 5, 4, 6, 5, 4, 13, 5, 4, 2, 5, 6};
    for (std::uint32_t k = 0; k < std::size(script); ++k) disc.put16(row.cinematicScriptTable + 2 * k, script[k]);
    const auto& projection = row.cinematicProjectionTables;
    // Tables 1 to 6 each hold their own index as a float, so a reader that mixes two of them up
    // gets a visibly wrong number.
    for (std::uint32_t e = 0; e < 6; ++e) disc.putFloat(projection[1 + e], 1.0f + static_cast<float>(e));
    for (std::uint32_t k = 0; k < 3; ++k) {
        disc.put32(projection[0] + 4 * k, 10 * (k + 1));
        disc.putFloat(projection[7] + 4 * k, 0.5f * static_cast<float>(k));
    }
    for (std::uint32_t k = 0; k < 32; ++k) disc.put16(projection[8] + 2 * k, static_cast<std::uint16_t>(k));
    for (std::uint32_t k = 0; k < 9; ++k) disc.put16(projection[9] + 2 * k, static_cast<std::uint16_t>(100 + k));
    // The twelve words alternate between the two flares, whose pixels and palettes are uploaded by
    // section 140 of the character pack.
    for (std::uint32_t k = 0; k < 12; ++k) disc.put64(projection[10] + 8 * k, flareTexture(k % 2).tex0());
    // The particle words are the very words the effects' constants read (the
    // game keeps them once): the same values as the course view's builder.
    const float particles[6] = {320.0f, -1.0f, 0.05f, 65536.0f, 32768.0f, 1.0f};
    for (std::uint32_t k = 0; k < 6; ++k) disc.putFloat(projection[11] + 4 * k, particles[k]);
    for (std::uint32_t k = 0; k < 41; ++k) disc.putFloat(row.cardTable + 4 * k, 0.25f * static_cast<float>(k));
    // Carries on from the first table: that one ends at 10.0, and this one starts there and ends
    // at 13.75.
    for (std::uint32_t k = 0; k < 16; ++k) disc.putFloat(row.cardTable2 + 4 * k, 0.25f * static_cast<float>(40 + k));
    std::uint32_t record = 0;
    for (std::uint32_t c = 0; c < assets::kCinematicCards; ++c) {
        const auto& n = assets::cardTableCounts[c];
        // The record number runs on through all cards, while i starts again at 0, so a card's
        // records begin with its first texture and then alternate.
        for (std::uint32_t i = 0; i < n.first + n.key + n.second + n.third; ++i, ++record)
            disc.put64(row.cardTable3 + 32 * record, cardTexture(c, i % 2).tex0());
    }
    // Goes by the table's size and not by the counts above. The nine values fill bytes 8 to 25,
    // behind the TEX0 word: record 3 gets 30 to 38.
    for (std::uint32_t i = 0; i < row.cardTableSize / 32; ++i) {
        for (std::uint32_t k = 0; k < 9; ++k)
            disc.put16(row.cardTable3 + 32 * i + 8 + 2 * k, static_cast<std::uint16_t>(10 * i + k));
    }

    std::uint32_t at = kSyntheticShotRecords;
    for (std::uint32_t s = 0; s < assets::kCinematicShots; ++s) {
        std::uint32_t depth = 0;
        std::uint32_t grade = 0;
        // A shot of kind 1 takes 44 bytes: five floats from depth, then six from grade, 20 bytes
        // on. For other kinds both addresses stay 0, and at doesn't move.
        if (assets::cinematicTableRow(s).kind == 1) {
            depth = at;
            grade = at + 20;
            const float f = static_cast<float>(s);
            // The first float is the shot's number, which tells the records apart: shot 3 gets 3,
            // 1, 2, 3 and then 3 % 17 = 3.
            for (std::uint32_t k = 0; k < 4; ++k) disc.putFloat(depth + 4 * k, k == 0 ? f : static_cast<float>(k));
            disc.putFloat(depth + 16, static_cast<float>(s % 17));
            for (std::uint32_t k = 0; k < 6; ++k)
                disc.putFloat(grade + 4 * k, k == 0 ? f : 0.5f * static_cast<float>(k));
            at += 44;
        }
        // All views of a shot point to the same two records.
        for (std::uint32_t v = 0; v < assets::kCinematicViews; ++v) {
            disc.put32(row.cinematicViewTables[v] + 4 * s, depth);
            disc.put32(row.cinematicViewTables2[v] + 4 * s, grade);
        }
        // This has to come after the view tables, as shots that aren't staged need their entries
        // there too.
        if (assets::cinematicTableEntry(s).staged == 0) continue;
        const auto& words = row.cinematicStaging[s];
        for (const std::uint32_t table : {words[0], words[1]}) {
            // An address of 0 stands for a table the shot doesn't have, and nothing is written for
            // it. The ones fall on 0, 5, 10 and so on to 40, nine of the 44.
            for (std::uint32_t k = 0; table != 0 && k < 44; ++k) disc.put16(table + 2 * k, k % 5 == 0 ? 1 : 0);
        }
        for (std::uint32_t k = 0; words[2] != 0 && k < 21; ++k)
            disc.putFloat(words[2] + 4 * k, static_cast<float>(s) + 0.25f * static_cast<float>(k));
        if (words[3] != 0) {
            const std::int32_t limits[8] = {10, 20, -1, 0, 0, 0, 0, 0};
            for (std::uint32_t k = 0; k < 8; ++k) {
                // The cast stores -1 as 0xffffffff. A second row of eight words, numbered 0 to 7,
                // starts 32 bytes further on.
                disc.put32(words[3] + 4 * k, static_cast<std::uint32_t>(limits[k]));
                disc.put32(words[3] + 32 + 4 * k, k);
            }
        }
        const float placement[3] = {static_cast<float>(s), -static_cast<float>(s), 0.5f};
        for (std::uint32_t k = 0; k < 3; ++k) {
            // The three addresses are tested one by one, so a shot may have some and lack others.
            // Shot 5 writes 5, -5 and 0.5.
            if (words[4 + k] != 0) disc.putFloat(words[4 + k], placement[k]);
        }
    }
}

// Rows whose eye goes round `centre` at `radius` and `height` above it,
// turning by `turn` radians from `start`, looking at the centre.
Bytes orbitCameraSection(std::uint32_t rows, std::array<float, 3> centre, float radius, float height, float turn,
                         float start) {
    std::vector<std::array<float, 16>> out;
    // The turn is divided by the row count, so the last row stops one step short of the full turn:
    // 240 rows over 1.5 radians end at 1.49375. No rows give a section with a head and a count of
    // 0.
    for (std::uint32_t r = 0; r < rows; ++r) {
        // The angle stays within (-pi, pi] for the console's sine.
        float a = start + turn * static_cast<float>(r) / static_cast<float>(rows);
        while (a > 3.1415927f) a -= 6.2831855f;
        while (a < -3.1415927f) a += 6.2831855f;
        const core::SineCosine sc = core::sinCos(a);
        std::array<float, 16> row{};
        row[0] = centre[0] + radius * sc.cosine;
        row[1] = centre[1] + height;
        row[2] = centre[2] + radius * sc.sine;
        row[3] = 320.0f;
        row[4] = centre[0];
        row[5] = centre[1];
        row[6] = centre[2];
        row[8] = row[0];
        row[9] = row[1] + 10.0f;
        row[10] = row[2];
        out.push_back(row);
    }
    return cameraSection(out);
}

std::vector<Bytes> cinematicCharacterPackSections() {
    std::vector<Bytes> s = tubeCharacterPackSections();
    // Shots 1 and 13 look over the city from near its middle; shot 2
    // goes round the character, which its track poses standing within (8,
    // 29, -25) .. (259, 250, 162), far enough away to see the whole figure.
    s[108] = orbitCameraSection(240, {0.0f, 4.0f, 0.0f}, 60.0f, 8.0f, 1.5f, 0.0f);
    // The centre is about the middle of the box given above, and the negative turn runs from 1
    // radian down towards -1.
    s[109] = orbitCameraSection(420, {134.0f, 140.0f, 68.0f}, 650.0f, 60.0f, -2.0f, 1.0f);
    // Shot s has its camera in section 107 + s, so shot 13 is here, not next to shot 2.
    s[118] = orbitCameraSection(420, {0.0f, 4.0f, 0.0f}, 40.0f, 2.0f, 3.0f, -2.0f);
    return s;
}

Bytes cinematicCharacterPack() { return hud::pack(cinematicCharacterPackSections()); }

void addSyntheticCinematic(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    addSyntheticCinematicTables(disc);
    addCharacterPartModes(disc);
    disc.setEntry(row.cinematicEntry, cityPack());
    // The city's redraw texture is the race course's, in its texture chain.
    disc.putFileBytes(row.cinematicRedrawCodeOffset, courseview::redrawInstructions());
    disc.setEntry(row.cinematicEntry2, cinematicCharacterPack());
    // Takes a frame count for each of the five pairs of tracks, where figurePack uses one count
    // for all.
    disc.setEntry(row.menuFigureEntry, hud::pack(figurePackSections(kMenuFigurePoseCounts)));
}

} // namespace varnel::test::character
