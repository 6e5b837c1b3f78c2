/*
 * Builds small binary course, camera, skeleton and part files in memory, field by field, with
 * values that mostly follow from their index, so that a read at a wrong place gives a different
 * number. Offsets are either worked out ahead from known sizes or left as zero and patched once
 * the target's place is reached. The builders of pieces return plain bytes, which the container
 * builders then join. Padding is part of the layout, since tags and chunks count their data in
 * 16-byte units.
 */
#include "support/course_builders.hpp"

#include <stdexcept>
#include <string>

namespace varnel::test::course {

void putFloats(Bytes& out, std::initializer_list<float> values) {
    for (float v : values) putF32(out, v);
}
// Adds zeros up to the next multiple and nothing when the size is already one: 20 bytes padded to
// 16 become 32.
void padTo(Bytes& out, std::size_t multiple) {
    while (out.size() % multiple != 0) out.push_back(0);
}

// n is the number of nodes and must be at least 1, because the second start line names node n - 1.
std::array<Bytes, 8> coursePackSections(std::uint32_t n, std::uint32_t group) {
    std::array<Bytes, 8> s;
    // Section 0: nodes and segments.
    put32(s[0], n);
    put32(s[0], 0xC0FFEE);
    // The nodes start after this 16-byte header and take 64 bytes each (four floats and 24 half
    // words), so the segments start at 16 + 64 * n.
    put32(s[0], 16);
    put32(s[0], 16 + 64 * n);
    for (std::uint32_t i = 0; i < n; ++i) {
        putFloats(s[0], {float(i), float(2 * i), float(3 * i), 1.0f});
        for (int k = 0; k < 24; ++k) put16(s[0], static_cast<std::uint16_t>(k - 12));
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        // A segment is 40 bytes: a word, eight floats and its own index. With n = 3 the section is
        // 16 + 192 + 120 = 328 bytes, which the padding brings to 336.
        put32(s[0], 1);
        putFloats(s[0], {0, 0, 0, 0, 0, 0, 10.0f, 0});
        put32(s[0], i);
    }
    padTo(s[0], 16);
    // Section 1: two start lines.
    for (std::uint32_t line = 0; line < 2; ++line) {
        // One line at the first node and one at the last. Each is 368 bytes, 92 words, and word k
        // of the second line is 1000 + k.
        put32(s[1], line == 0 ? 0 : n - 1);
        for (std::uint32_t k = 1; k < 368 / 4; ++k) put32(s[1], line * 1000 + k);
    }
    // Section 2: lane tables.
    put32(s[2], 0);
    put32(s[2], 0);
    // Two tables of n rows, 32 bytes a row, so the second starts at 16 + 32 * n. The fourth half
    // word of a row is the table's number, which tells the two apart.
    put32(s[2], 16);
    put32(s[2], 16 + 32 * n);
    for (std::uint32_t t = 0; t < 2; ++t) {
        for (std::uint32_t i = 0; i < n; ++i) {
            put16(s[2], static_cast<std::uint16_t>(-1));
            put16(s[2], 2);
            put16(s[2], 3);
            put16(s[2], static_cast<std::uint16_t>(t));
            putFloats(s[2], {0.5f, 1.0f, 0, 0, 0, 0});
        }
    }
    // Section 3: direction pairs; 4: class rows; 5: one more row; 6: colours.
    for (std::uint32_t k = 0; k < 16; ++k) put32(s[3], 100 + k);
    // 54 rows of 16 bytes, where each word's value is its index in the section, from 0 to 215.
    for (std::uint32_t r = 0; r < 54; ++r) {
        for (std::uint32_t k = 0; k < 4; ++k) put32(s[4], r * 4 + k);
    }
    s[5].assign(16, 0x55);
    for (std::uint32_t b = 0; b < 3024; ++b) s[6].push_back(static_cast<std::uint8_t>(b));
    // Section 7: flag words.
    put32(s[7], group);
    put32(s[7], n);
    // The flags alternate, 0 for even nodes and 1 for odd ones.
    for (std::uint32_t i = 0; i < n; ++i) put32(s[7], i % 2);
    padTo(s[7], 16);
    return s;
}

namespace {

// A count, the offsets of sections laid back to back from first (and, with
// withEnd, the end of the last); the sections follow once the caller has
// finished the header.
std::uint32_t putSectionTable(Bytes& out, std::span<const Bytes> sections, std::uint32_t first, bool withEnd) {
    put32(out, static_cast<std::uint32_t>(sections.size()));
    // The section sizes must be final by now. With first at 48 and sections of 32 and 16 bytes,
    // the offsets are 48 and 80 and the end is 96. Nothing is padded between sections, so their
    // alignment rests on their sizes.
    std::uint32_t at = first;
    for (const Bytes& section : sections) {
        put32(out, at);
        at += static_cast<std::uint32_t>(section.size());
    }
    if (withEnd) put32(out, at);
    return at;
}

} // namespace

Bytes assembleCoursePack(const std::array<Bytes, 8>& sections) {
    Bytes pack;
    // The header is 48 bytes: the count, eight offsets, the end and the two zero words below.
    // Changing any of these means changing the 48.
    putSectionTable(pack, sections, 48, true);
    put32(pack, 0);
    put32(pack, 0);
    for (const Bytes& section : sections) pack.insert(pack.end(), section.begin(), section.end());
    return pack;
}

} // namespace varnel::test::course

namespace varnel::test::course {

// Bit 0 of kind gives the shot two ends, with four kind words and 96 bytes in place of two and 48;
// bit 1 adds 32 bytes. Kind 3 thus makes 128 bytes. Each filler float is base plus its own byte
// offset: with base 1000, the float at byte 16 is 1016.
Bytes cameraShotBody(std::uint32_t kind, float base) {
    Bytes body;
    const bool two = (kind & 1) != 0;
    const std::uint32_t kinds = two ? 4 : 2;
    for (std::uint32_t k = 0; k < kinds; ++k) put32(body, k);
    const std::size_t floatsEnd = two ? 96 : 48;
    while (body.size() < floatsEnd) putF32(body, base + static_cast<float>(body.size()));
    // Replaces a word that is already there, so it has to come after the fill.
    set32(body, two ? 84 : 12, 0xDEADBEEF);
    if ((kind & 2) != 0) {
        put16(body, 7);
        put16(body, 8);
        while (body.size() < floatsEnd + 32) putF32(body, base + static_cast<float>(body.size()));
    }
    return body;
}

// Always 96 bytes: four kind words, two ends of 32 bytes and four closing floats. That is the size
// cameraShotBody gives a shot with two ends.
Bytes flyoverShotBody(const FlyoverShot& shot) {
    Bytes body;
    for (const FlyoverPoint* p : {&shot.cameraA, &shot.targetA, &shot.cameraB, &shot.targetB}) put32(body, p->kind);
    // Each end: the camera's three values and its zoom, the target's three
    // values and the roll.
    const auto putEnd = [&body](const FlyoverPoint& camera, float zoom, const FlyoverPoint& target) {
        putFloats(body, {camera.x, camera.y, camera.z, zoom, target.x, target.y, target.z, 0.0f});
    };
    putEnd(shot.cameraA, shot.zoomA, shot.targetA);
    putEnd(shot.cameraB, shot.zoomB, shot.targetB);
    putF32(body, shot.startNode);
    putF32(body, shot.ease1); // the raw word, read as a float
    putF32(body, shot.ease2);
    putF32(body, 0.0f);
    return body;
}

Bytes cameraPathSection(std::span<const CameraShotSpec> shots) {
    Bytes section;
    section.push_back(0x43);
    section.push_back(0x41);
    section.push_back(0x6D);
    section.push_back(0x00);
    put32(section, 0); // size, set below
    put32(section, static_cast<std::uint32_t>(shots.size()));
    put32(section, 16);
    // The bodies follow the 16-byte header and one 16-byte record a shot. They are gathered apart
    // because the records, which hold their offsets, come first: with two shots the first body is
    // at 48, and if it is 96 bytes long the second is at 144.
    std::uint32_t at = 16 + 16 * static_cast<std::uint32_t>(shots.size());
    Bytes bodies;
    for (std::size_t r = 0; r < shots.size(); ++r) {
        put16(section, shots[r].word0);
        put16(section, shots[r].word1);
        put32(section, static_cast<std::uint32_t>(r));
        put32(section, shots[r].kind);
        put32(section, at + static_cast<std::uint32_t>(bodies.size()));
        // A shot without a body of its own gets a made one, whose floats start from 1000 times its
        // index, so the shots' values can be told apart.
        const Bytes body =
            shots[r].body.empty() ? cameraShotBody(shots[r].kind, static_cast<float>(r) * 1000.0f) : shots[r].body;
        bodies.insert(bodies.end(), body.begin(), body.end());
    }
    section.insert(section.end(), bodies.begin(), bodies.end());
    // The size counts the whole section, header included.
    set32(section, 4, static_cast<std::uint32_t>(section.size()));
    return section;
}

Bytes cameraPathFile(const std::array<Bytes, 4>& sections) {
    Bytes file;
    // 20 is the count and four offsets; this table has no end offset.
    putSectionTable(file, sections, 20, false);
    for (const Bytes& s : sections) file.insert(file.end(), s.begin(), s.end());
    return file;
}

// Offsets count from the start of the pack and are multiples of 4. An empty entry adds no bytes,
// so it shares its offset with the entry after it.
Bytes sceneryPack(const std::vector<Bytes>& entries) {
    Bytes pack;
    put32(pack, static_cast<std::uint32_t>(entries.size()));
    const std::size_t table = pack.size();
    pack.resize(table + 4 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        padTo(pack, 4);
        set32(pack, table + 4 * i, static_cast<std::uint32_t>(pack.size()));
        pack.insert(pack.end(), entries[i].begin(), entries[i].end());
    }
    return pack;
}

// The header holds only the number of parents, so flags should have as many entries. The 0xEE
// bytes fill the rest of the 8-byte header with something other than zero.
Bytes skeletonHierarchy(std::span<const std::int16_t> parents, std::span<const std::uint16_t> flags) {
    Bytes h;
    put16(h, static_cast<std::uint16_t>(parents.size()));
    h.resize(8, 0xEE);
    for (std::int16_t p : parents) put16(h, static_cast<std::uint16_t>(p));
    for (std::uint16_t f : flags) put16(h, f);
    return h;
}

// After a 16-byte header each bone has four floats: bone 2 gets 2, 2.25, 2.5 and 2.75.
Bytes skeletonRest(std::uint32_t bones) {
    Bytes r(16, 0xEE);
    for (std::uint32_t k = 0; k < bones; ++k) {
        for (int c = 0; c < 4; ++c) putF32(r, static_cast<float>(k) + 0.25f * static_cast<float>(c));
    }
    return r;
}

// An 8-byte header, then three half words per channel and frame, numbered in sequence: 2 channels
// and 3 frames give 18 values and 44 bytes.
Bytes rotationTrack(std::uint16_t channels, std::uint16_t frames) {
    Bytes t;
    put16(t, channels);
    put16(t, frames);
    put32(t, 0xEEEEEEEE);
    for (std::uint32_t k = 0; k < 3u * channels * frames; ++k) put16(t, static_cast<std::uint16_t>(k));
    return t;
}

// As rotationTrack, but with a 16-byte header and four floats before the half words, which
// therefore start at byte 32.
Bytes translationTrack(std::uint16_t channels, std::uint16_t frames) {
    Bytes t;
    put16(t, channels);
    put16(t, frames);
    t.resize(16, 0xEE);
    putFloats(t, {1.0f, 2.0f, 3.0f, 4.0f});
    for (std::uint32_t k = 0; k < 3u * channels * frames; ++k) put16(t, static_cast<std::uint16_t>(k));
    return t;
}

} // namespace varnel::test::course

namespace varnel::test::course {

namespace {

// Appends a reference tag whose data goes at dataAt (relative to the origin).
void putTag(Bytes& out, const ProgramSpec& program, std::uint32_t dataAt) {
    // The size is counted in 16-byte units and rounded down, so the program's data must be padded
    // already. Callers reckon 16 bytes a tag, which leaves 8 for the codes.
    const auto qwc = static_cast<std::uint32_t>(program.data.size() / 16);
    put32(out, qwc | (program.tagId << 28));
    // A program without data has nothing to point to and gets an address far beyond the section.
    put32(out, qwc == 0 ? 0xFFFFFFF0u : dataAt);
    out.insert(out.end(), program.codes.begin(), program.codes.end());
}

} // namespace

// Lays out a 12-byte header, the table of list offsets, the lists, a 64-byte record of four tags
// for each block and last the programs' data. Every offset counts from the start of this section,
// not of the file around it.
Bytes courseModelSection(const CourseModelSpec& spec) {
    const auto listCount = static_cast<std::uint32_t>(spec.lists.size());
    Bytes m;
    // The lists are counted in groups of eight, so their number must be a multiple of 8.
    put16(m, static_cast<std::uint16_t>(listCount / 8));
    put16(m, spec.nodeBase);
    put32(m, static_cast<std::uint32_t>(spec.blocks.size()));
    put32(m, 0); // block table, set below
    const std::size_t table = m.size();
    m.resize(table + 4 * std::size_t{listCount});
    for (std::uint32_t i = 0; i < listCount; ++i) {
        set32(m, table + 4 * i, static_cast<std::uint32_t>(m.size()));
        const auto& list = spec.lists[i];
        // This count is a full word, but the two after it are single bytes, so a list has to stay
        // within 255 blocks for all three to agree.
        put32(m, static_cast<std::uint32_t>(list.size()));
        // The counts of the rear view and of the two-player race's split
        // views: every block, as the whole view draws; no flags.
        put8(m, static_cast<std::uint8_t>(list.size()));
        put8(m, static_cast<std::uint8_t>(list.size()));
        put8(m, 0);
        put8(m, 0);
        for (std::uint16_t b : list) put16(m, b);
        padTo(m, 4);
    }
    set32(m, 8, static_cast<std::uint32_t>(m.size()));
    const std::size_t records = m.size();
    std::size_t dataAt = records + 64 * spec.blocks.size();
    // Rounds up to 16: records at 100 with two blocks end at 228, so the data starts at 240. The
    // padding after the tags must reach the same place.
    dataAt = (dataAt + 15) & ~std::size_t{15};
    for (const auto& block : spec.blocks) {
        for (const ProgramSpec& pass : block) {
            putTag(m, pass, static_cast<std::uint32_t>(dataAt));
            dataAt += pass.data.size();
        }
    }
    padTo(m, 16);
    // The data must go out in the same order as the tags above, since each tag's address was added
    // up in that order.
    for (const auto& block : spec.blocks) {
        for (const ProgramSpec& pass : block) m.insert(m.end(), pass.data.begin(), pass.data.end());
    }
    return m;
}

// All eight lists name every block in order. The argument to nopProgram varies with block and
// pass, b % 7 + p, so blocks 0 and 7 get the same four programs.
CourseModelSpec simpleCourseModel(std::uint32_t blocks) {
    CourseModelSpec spec;
    spec.nodeBase = 5;
    std::vector<std::uint16_t> all(blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) all[b] = static_cast<std::uint16_t>(b);
    spec.lists.assign(8, all);
    spec.blocks.resize(blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (std::uint32_t p = 0; p < 4; ++p) spec.blocks[b][p] = nopProgram(b % 7 + p);
    }
    return spec;
}

// The 20-byte header holds the number of parts, the offsets of the model, sky and texture parts
// and the end of the file. The model starts at 20, which is no multiple of 16, so its inner
// alignment counts from its own start.
Bytes courseFile(const CourseModelSpec& model, const std::vector<ProgramSpec>& sky, const Bytes& textureChain) {
    Bytes file(20, 0);
    set32(file, 0, 3);
    set32(file, 4, 20);
    const Bytes m = courseModelSection(model);
    file.insert(file.end(), m.begin(), m.end());
    padTo(file, 16);
    const auto skyAt = static_cast<std::uint32_t>(file.size());
    set32(file, 8, skyAt);
    Bytes s;
    put32(s, static_cast<std::uint32_t>(sky.size()));
    s.resize(16, 0);
    // Sky addresses count from the start of the sky part: 16 bytes of header and 16 for each tag
    // come before the data.
    std::uint32_t dataAt = 16 + 16 * static_cast<std::uint32_t>(sky.size());
    for (const ProgramSpec& record : sky) {
        putTag(s, record, dataAt);
        dataAt += static_cast<std::uint32_t>(record.data.size());
    }
    for (const ProgramSpec& record : sky) s.insert(s.end(), record.data.begin(), record.data.end());
    file.insert(file.end(), s.begin(), s.end());
    set32(file, 12, static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), textureChain.begin(), textureChain.end());
    set32(file, 16, static_cast<std::uint32_t>(file.size()));
    return file;
}

} // namespace varnel::test::course

namespace varnel::test::course {

// A 16-byte header in the form of a GIF tag, with the number of writes in the low bits and one
// register a loop from bit 60. Each write is 16 bytes, the value before the register, so two
// writes make a block of 48 bytes.
Bytes partStateBlock(std::span<const RegisterValue> writes) {
    Bytes b;
    const std::uint64_t n = writes.size();
    put64(b, n | (std::uint64_t{1} << 60));
    put64(b, 0x0E); // descriptor 0: address+data; bytes 14, 15: length and type 0
    for (const RegisterValue& w : writes) {
        put64(b, w.value);
        put64(b, w.reg);
    }
    return b;
}

// The bytes of one vertex for each type; an unknown type is taken as type 1. Each stride is even,
// which partVertices needs because it fills with half words.
std::uint32_t partVertexStride(std::uint8_t type) {
    switch (type) {
        case 1:
            return 10;
        case 2:
        case 4:
        case 6:
        case 8:
        case 9:
            return 16;
        case 3:
            return 14;
        case 5:
        case 7:
            return 18;
        default:
            return 10;
    }
}

Bytes partVertices(std::uint8_t type, std::uint32_t n) {
    const std::uint32_t stride = partVertexStride(type);
    Bytes v;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::size_t at = v.size();
        // Vertex k lies at 16k, 32k and -16k, so vertex 3 is at 48, 96 and -48.
        put16(v, static_cast<std::uint16_t>(16 * k));
        put16(v, static_cast<std::uint16_t>(32 * k));
        put16(v, static_cast<std::uint16_t>(-16 * static_cast<std::int32_t>(k)));
        while (v.size() < at + stride) put16(v, 2048);
        if (type == 1 || type == 2 || type == 3) {
            // The vertex is first filled to its stride with 2048, then the colour bytes are
            // overwritten. They start at byte 12 for type 2 and at byte 6 for types 1 and 3.
            const std::size_t colour = at + (type == 2 ? 12 : 6);
            for (int c = 0; c < 4; ++c) v[colour + c] = 0x40;
        }
        if (type == 5 || type == 7) v[at + 16] = 0x40;
    }
    return v;
}

// n must match the vertices given, as nothing here checks it, and must stay below 2^15, because
// partChunk uses bit 15 as the mark of the last block. The mask keeps prim within its 11 bits.
Bytes partVertexBlock(std::uint8_t type, std::uint32_t prim, std::uint32_t n, const Bytes& vertices) {
    Bytes b;
    put64(b, n | (std::uint64_t{1} << 46) | (std::uint64_t{prim & 0x7FF} << 47));
    put64(b, 0);
    b[15] = type;
    b.insert(b.end(), vertices.begin(), vertices.end());
    padTo(b, 16);
    return b;
}

Bytes partChunk(const std::vector<Bytes>& blocks, bool markLast) {
    Bytes c;
    std::size_t lastAt = 0;
    for (const Bytes& block : blocks) {
        lastAt = c.size();
        c.insert(c.end(), block.begin(), block.end());
    }
    padTo(c, 16);
    // Sets bit 15 of the last block's header, the end-of-packet flag of a GIF tag.
    if (markLast && !blocks.empty()) c[lastAt + 1] |= 0x80;
    // The length is one byte of 16-byte units: a longer chunk cannot be
    // written, and a wrapped length would cut its last block short.
    if (c.size() / 16 > 0xFF)
        throw std::length_error("a part chunk of " + std::to_string(c.size() / 16) + " units, above 255");
    // Byte 14 of the first block's header holds the length of the whole chunk, so it can only be
    // set once all blocks are in. The chunk of simplePartSource with n = 4 has 32 bytes of state
    // and 80 of vertices, 112 in all, and gets 7.
    c[14] = static_cast<std::uint8_t>(c.size() / 16);
    return c;
}

Bytes partSource(const std::vector<Bytes>& chunks) {
    Bytes s;
    for (const Bytes& c : chunks) s.insert(s.end(), c.begin(), c.end());
    // The 16 zero bytes at the end read as a chunk of length 0.
    s.resize(s.size() + 16, 0);
    return s;
}

Bytes simplePartSource(std::uint32_t n, std::uint64_t tex0) {
    const RegisterValue writes[] = {{0x06, tex0}};
    return partSource({partChunk({partStateBlock(writes), partVertexBlock(4, 0x14, n, partVertices(4, n))})});
}

// After the count comes a pair of words for each source: its offset from the start of the set and
// its entry in words, or 0 when words is too short. The sources are not padded here, so their own
// sizes must keep them aligned.
Bytes partSet(const std::vector<Bytes>& sources, const std::vector<std::uint32_t>& words) {
    Bytes s;
    put32(s, static_cast<std::uint32_t>(sources.size()));
    s.resize(4 + 8 * sources.size(), 0);
    padTo(s, 16);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        set32(s, 4 + 8 * i, static_cast<std::uint32_t>(s.size()));
        set32(s, 8 + 8 * i, i < words.size() ? words[i] : 0);
        s.insert(s.end(), sources[i].begin(), sources[i].end());
    }
    return s;
}

} // namespace varnel::test::course

namespace varnel::test::course {

Bytes propsFile(const std::vector<Bytes>& chains, const Bytes& partSetBytes) {
    Bytes file;
    // The part set is the last entry of the table, after the chains. With two chains the count is
    // 3, the table ends at 16 and the first chain starts there.
    const std::size_t n = chains.size() + 1;
    put32(file, static_cast<std::uint32_t>(n));
    file.resize(4 + 4 * n, 0);
    padTo(file, 16);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        set32(file, 4 + 4 * i, static_cast<std::uint32_t>(file.size()));
        file.insert(file.end(), chains[i].begin(), chains[i].end());
        padTo(file, 16);
    }
    set32(file, 4 + 4 * chains.size(), static_cast<std::uint32_t>(file.size()));
    file.insert(file.end(), partSetBytes.begin(), partSetBytes.end());
    return file;
}

} // namespace varnel::test::course

#include "support/gs_emit.hpp"

namespace varnel::test::course {

ProgramSpec stripProgram(std::uint32_t strips, std::uint32_t length) {
    namespace emit = test::gs;
    emit::VifWriter w;
    Bytes tags;
    for (std::uint32_t i = 0; i < strips; ++i) emit::append(tags, emit::stripTag(length, 4, i + 1 == strips));
    w.unpack(12, 0, strips, tags); // V4-32
    std::vector<std::int16_t> positions;
    // Vertices are numbered on through all the strips: with length 4, the second strip starts at k
    // = 4 with 64, -64 and 8.
    for (std::uint32_t k = 0; k < strips * length; ++k) {
        positions.push_back(static_cast<std::int16_t>(16 * k));
        positions.push_back(static_cast<std::int16_t>(-16 * static_cast<std::int32_t>(k)));
        positions.push_back(8);
    }
    w.unpack16(9, 1, positions, 3); // V3-16
    const std::vector<std::uint8_t> colours(std::size_t{strips} * length * 3, 64);
    w.unpack8(10, 100, colours, 3); // V3-8
    w.mscal(8);
    ProgramSpec program;
    program.data = w.bytes();
    // putTag drops a part of 16 bytes, so the data is padded here.
    padTo(program.data, 16);
    return program;
}

// Keeps the lists and node base of simpleCourseModel and replaces every pass. The number of strips
// runs from 1 to 5 and then repeats, so blocks 0 and 5 are alike, and the four passes of a block
// are equal.
CourseModelSpec stripCourseModel(std::uint32_t blocks) {
    CourseModelSpec spec = simpleCourseModel(blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (std::uint32_t p = 0; p < 4; ++p) spec.blocks[b][p] = stripProgram(b % 5 + 1, 4);
    }
    return spec;
}

} // namespace varnel::test::course
