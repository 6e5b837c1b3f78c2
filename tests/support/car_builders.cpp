/*
 * Builds synthetic car files, texture files and lookup tables in memory and puts them on a test
 * disc. Shapes are gathered as one triangle strip in CarStrip, turned into 16-bit vertex bytes,
 * wrapped as parts and parts sets, and laid into a sectioned car file; textures become DMA chains
 * grouped into bundles or a car texture file. The parts' TEX0 values and the uploads share the
 * same block arithmetic, so a change to the bases or to the counts 12, 5 and 6 has to be made on
 * both sides. Everything is computed from model, seed and variant, so the same arguments give the
 * same bytes.
 */
#include "support/car_builders.hpp"

#include "assets/game/release_row.hpp"
#include "core/bytes.hpp"
#include "support/course_builders.hpp"
#include "support/gs_emit.hpp"
#include "support/synthetic_disc.hpp"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace varnel::test::cars {

namespace emit = test::gs;
using course::put16;
using course::put32;
using course::set32;

namespace {

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
// Rounds the size up to a multiple of 16 with zeros and leaves an already aligned size alone: 33
// becomes 48, 48 stays.
void pad16(Bytes& out) { out.resize((out.size() + 15) & ~std::size_t{15}, 0); }

// A PSMT8 16 x 16 texture with an even buffer width, in the car texture cache.
constexpr std::uint32_t kTexelBase = 0x1A80;
// Palettes sit four blocks apart, as 256 entries of 4 bytes fill four 256-byte blocks; a 16 x 16
// texture of one byte a texel fills one, so textures step by single blocks.
constexpr std::uint32_t kPaletteBase = 0x1E80;

// A linear congruential generator that wraps at 32 bits. Seed and salt fix the whole sequence, and
// the salt is what makes textures of one car differ. Each texel is taken from bits 16 to 23, as
// the low bits of such a generator repeat quickly.
std::vector<std::uint32_t> texels(std::uint32_t seed, std::uint32_t salt, std::uint32_t count) {
    std::vector<std::uint32_t> out(count);
    std::uint32_t x = seed * 2654435761u + salt * 40503u + 1;
    for (auto& t : out) {
        x = x * 1103515245u + 12345u;
        t = (x >> 16) & 0xFF;
    }
    return out;
}

// The upload of one 16 x 16 indexed texture at the block.
Bytes textureUpload(std::uint32_t block, std::uint32_t seed, std::uint32_t salt) {
    const auto values = texels(seed, salt, 256);
    return emit::imageTransfer(block, 2, emit::kPSMT8, 0, 0, 16, 16, values);
}

} // namespace

Bytes cntTag(std::uint32_t qwc) {
    // The tag's kind is in bits 28 to 30 and the quadword count in the low 16 bits, so a count
    // above 65535 would run into other fields. With this kind the data follows the tag itself;
    // with refTag it is fetched from the address and the next tag follows at once.
    Bytes tag(16, 0);
    set32(tag, 0, qwc | (1u << 28));
    return tag;
}
Bytes refTag(std::uint32_t qwc, std::uint32_t address) {
    Bytes tag(16, 0);
    set32(tag, 0, qwc | (3u << 28));
    set32(tag, 4, address);
    return tag;
}
Bytes retTag() {
    Bytes tag(16, 0);
    set32(tag, 0, 6u << 28);
    return tag;
}

Bytes carChain(const Bytes& gif) {
    // The GIF data must be whole quadwords: a remainder would be lost in the division, and the
    // return tag would no longer be where the count says.
    Bytes chain = cntTag(static_cast<std::uint32_t>(gif.size() / 16));
    append(chain, gif);
    append(chain, retTag());
    return chain;
}

Bytes bundleOf(const std::vector<Bytes>& chains) {
    Bytes bundle;
    put32(bundle, static_cast<std::uint32_t>(chains.size()));
    // The offset table is reserved before any chain is appended, so each chain's offset is simply
    // the size so far, counted from the bundle's start. With two chains the first is at 4 + 8 =
    // 12.
    bundle.resize(4 + 4 * chains.size(), 0);
    for (std::size_t i = 0; i < chains.size(); ++i) {
        set32(bundle, 4 + 4 * i, static_cast<std::uint32_t>(bundle.size()));
        append(bundle, chains[i]);
    }
    return bundle;
}

Bytes shadowSection(const std::vector<ShadowSpec>& pieces) {
    Bytes out;
    for (const ShadowSpec& piece : pieces) {
        const std::size_t start = out.size();
        out.push_back(piece.address);
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(piece.points.size()));
        out.push_back(0x69);
        for (const auto& p : piece.points) {
            for (std::int16_t v : p) put16(out, static_cast<std::uint16_t>(v));
        }
        // Each piece is 4 header bytes and 6 bytes a point, rounded up to 16: four points take 28
        // bytes and get 32, two take 16 and need no padding. The point count has one byte, so a
        // piece can hold at most 255.
        out.resize(start + ((6 * piece.points.size() + 19) & ~std::size_t{15}), 0);
    }
    // Four zero bytes close the list, after the last piece's own padding.
    out.insert(out.end(), {0, 0, 0, 0});
    pad16(out);
    return out;
}

Bytes trailSection(const std::vector<TrailSpec>& trails) {
    Bytes out;
    const auto c = static_cast<std::uint32_t>(trails.size());
    // The first half is the section's length in quadwords: 4 header bytes and 20 a trail, rounded
    // up. Two trails make 44 bytes, and (40 + 19) >> 4 gives 3.
    put16(out, static_cast<std::uint16_t>((20 * c + 19) >> 4));
    put16(out, static_cast<std::uint16_t>(c));
    for (const TrailSpec& t : trails) {
        put16(out, t.channel);
        for (std::int16_t v : t.points) put16(out, static_cast<std::uint16_t>(v));
        out.insert(out.end(), t.bytes.begin(), t.bytes.end());
    }
    pad16(out);
    return out;
}

Bytes measuresBlock() {
    // y points down, as the race's maths has it. Wheels 0 and 2 (and their
    // corners) are on the car's left, at -x, so the ground's cross product
    // over the wheels comes out up (-y). The wheel points' height (0) less
    // the smaller probe word (0.2) puts each wheel's probe 0.2 above the
    // ground on the grid: the suspension's rest length (0.45) less its
    // static sag (0.25), so the cars start at rest on their springs.
    const float words[28] = {-0.8f, 0.8f,  0.0f,  -0.3f, -1.4f, 1.4f, 0.0f,  0.0f, // anchors, two unused words
                             -0.8f, 0.0f,  1.5f,  1.0f,  0.8f,  0.0f, 1.5f,  1.0f, // front corners
                             -0.8f, 0.0f,  -1.5f, 1.0f,  0.8f,  0.0f, -1.5f, 1.0f, // rear corners
                             0.35f, 0.37f, 0.2f,  0.25f};
    Bytes out;
    for (float w : words) put32(out, std::bit_cast<std::uint32_t>(w));
    return out;
}

Bytes carFile(const CarFileSpec& spec) {
    Bytes file(32, 0);
    set32(file, 0, 5);
    const Bytes* sections[5] = {&spec.measures, &spec.bodySet, &spec.shadow, &spec.trails, &spec.wheelSet};
    for (int s = 0; s < 5; ++s) {
        // Padding comes before the offset is stored, so that the offset points at the section and
        // not at the zeros ahead of it. The first section is at 32, right after the header; an
        // empty one shares its offset with the next.
        pad16(file);
        set32(file, 4 + 4 * s, static_cast<std::uint32_t>(file.size()));
        append(file, *sections[s]);
    }
    pad16(file);
    return file;
}

// Reads back the five offsets written by carFile, without checking the size: the file must have at
// least 24 bytes.
std::array<std::uint32_t, 5> carFileSections(const Bytes& file) {
    std::array<std::uint32_t, 5> offsets{};
    for (int s = 0; s < 5; ++s) offsets[s] = core::loadLe32(file.data() + 4 + 4 * s);
    return offsets;
}

Bytes carTextureFile(const std::array<Bytes, 6>& chains, std::uint8_t seed) {
    Bytes file(28, 0);
    set32(file, 0, 6);
    for (std::uint32_t s = 0; s < 6; ++s) {
        pad16(file);
        set32(file, 4 + 4 * s, static_cast<std::uint32_t>(file.size()));
        // A section is a 64-byte head, a palette of 256 x 4 bytes and then its chain, which
        // therefore starts at byte 1088. The chains refer to the palette by its offset 64, so the
        // head's size can't change alone.
        Bytes head(64, 0);
        head[0] = static_cast<std::uint8_t>(s);
        append(file, head);
        for (std::uint32_t k = 0; k < 256; ++k) {
            file.insert(file.end(), {static_cast<std::uint8_t>(k), seed, static_cast<std::uint8_t>(255 - k), 0x80});
        }
        append(file, chains[s]);
    }
    return file;
}

Bytes numberPacket(std::uint32_t block, std::uint32_t x, std::uint32_t q, std::uint32_t glyphAt) {
    // Six quadwords follow the tag: one GIF tag with four register writes, and the image tag. The
    // glyph's q quadwords come through the reference tag instead, 16 texels in each, which makes q
    // rows. The write to register 0x53 starts the transfer and has to come after the other three.
    Bytes packet = cntTag(6);
    const emit::RegisterWrite writes[] = {{0x50, emit::bitbltbuf(block, 2, emit::kPSMT8)},
                                          {0x51, emit::trxpos(x, 0)},
                                          {0x52, emit::trxreg(16, q)},
                                          {0x53, 0}};
    append(packet, emit::packedWrites(writes));
    append(packet, emit::gifTag(q, emit::Flg::image, {}, true));
    append(packet, refTag(q, glyphAt));
    return packet;
}

assets::LodTables syntheticLodTables() {
    assets::LodTables t{};
    const std::uint8_t rows[10][5] = {
        {0, 0, 1, 0, 1},     // T0: the kind-4 part
        {0, 1, 2, 3, 4},     // T1: chain a
        {2, 2, 3, 0, 0},     // T2: the kind-6 part
        {0, 1, 0, 0, 0},     // T3: chain b
        {0, 4, 8, 12, 0},    // T4: the first wheel part
        {6, 6, 10, 0, 0},    // T5: the first kind-2 part
        {15, 15, 17, 17, 0}, // T6: models 4 and 5
        {15, 16, 17, 18, 0}, // T7: model 8
        {14, 15, 16, 17, 0}, // T8: model 16
        {14, 15, 16, 17, 0}, // T9: model 17 (and T9 + 1)
    };
    for (int k = 0; k < 10; ++k) {
        // Rows are 8 bytes apart but only 5 are filled; the last three of each stay zero.
        for (int l = 0; l < 5; ++l) t[8 * k + l] = rows[k][l];
    }
    return t;
}

void putCarTables(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    const float facing[3][3] = {{0.9f, 0.2f, 1.3f}, {0.85f, 0.25f, -1.2f}, {0.5f, 0.6f, 0.0f}};
    for (std::uint32_t i = 0; i < 3; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            disc.putFloat(row.carLampTable + 16 * i + 4 * k, facing[i][k]);
            // Rows 3 to 5 mirror rows 0 to 2 to the car's other side by turning x round: {0.9,
            // 0.2, 1.3} gives {-0.9, 0.2, 1.3}.
            disc.putFloat(row.carLampTable + 16 * (i + 3) + 4 * k, k == 0 ? -facing[i][k] : facing[i][k]);
        }
    }
    const float pivots[7][3] = {{0.5f, 0.4f, 1.2f},  {-0.5f, 0.4f, 1.2f}, {0.6f, 0.3f, 1.3f}, {-0.6f, 0.3f, 1.3f},
                                {0.0f, 0.7f, -1.0f}, {0.1f, 0.5f, 0.2f},  {0.2f, 0.5f, 0.3f}};
    for (std::uint32_t i = 0; i < 7; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) disc.putFloat(row.lampHingeTable + 16 * i + 4 * k, pivots[i][k]);
    }
    const float angles[4] = {0.25f, -0.25f, 0.5f, -0.75f};
    for (std::uint32_t k = 0; k < 4; ++k) disc.putFloat(row.lampHingeTable2 + 4 * k, angles[k]);
    // The thirty bytes run 0, 8, 16 and so on without a repeat, up to 48 x 4 + 8 x 5 = 232, which
    // still fits a byte.
    for (std::uint32_t r = 0; r < 5; ++r) {
        for (std::uint32_t j = 0; j < 6; ++j)
            disc.put8(row.paintRampOrder + 6 * r + j, static_cast<std::uint8_t>(48 * r + 8 * j));
    }
    // Ten glyphs of q quadwords per section, after the two tables.
    const std::uint32_t glyphs = row.numberGlyphStrides + 16;
    for (std::uint32_t m = 0; m < 3; ++m) {
        const std::uint32_t base = glyphs + m * 10 * kGlyphQuadwords * 16;
        disc.put32(row.numberGlyphBases + 4 * m, base);
        disc.put8(row.numberGlyphStrides + m, kGlyphQuadwords);
        for (std::uint32_t d = 0; d < 10; ++d) {
            // Each glyph is filled with a byte of its own, so a wrong section or digit shows in
            // the texels: section 2, digit 9 is 0x2A. The digit part stays at 10 or below and
            // never reaches the next section's range.
            Bytes glyph(kGlyphQuadwords * 16, static_cast<std::uint8_t>(0x10 * m + d + 1));
            disc.putBytes(base + d * kGlyphQuadwords * 16, glyph);
        }
    }
    const assets::LodTables lod = syntheticLodTables();
    disc.putFileBytes(row.carLodTableOffset, lod);
}

// Model 3 takes model 2's seed, so the two have equal textures while their car files still differ.
std::uint32_t carSeed(std::uint32_t model) { return model == 3 ? 2 : model; }

std::uint64_t carPartTex0(std::uint32_t set, std::uint32_t part) {
    // The remainders match what the bundles upload: 12 textures from kTexelBase for the body, 5
    // from kTexelBase + 0x20 for the wheels, and 6 palettes. Body part 13 gets block 0x1A81 and
    // palette 1, at 0x1E84.
    const std::uint32_t block = set == 0 ? kTexelBase + part % 12 : kTexelBase + 0x20 + part % 5;
    const std::uint32_t palette = kPaletteBase + 4 * ((part + set) % 6);
    return emit::tex0(block, 2, emit::kPSMT8, 4, 4, palette);
}

std::uint16_t filePosition(float metres) {
    const long value = std::lround(static_cast<double>(metres) * kFileUnitsPerMetre);
    // Checked before the narrowing cast, as a value out of range would otherwise wrap round to the
    // far side of the model.
    if (value < -32768 || value > 32767) throw std::invalid_argument("a model position beyond a 16-bit file value");
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
}

void CarStrip::add(const std::vector<Vertex>& piece) {
    // An empty piece has no front vertex to join to, so it is left out and adds no joining
    // vertices either.
    if (piece.empty()) return;
    if (!vertices_.empty()) {
        // Two repeated vertices join the pieces with triangles of no area.
        const Vertex last = vertices_.back();
        vertices_.push_back(last);
        vertices_.push_back(piece.front());
    }
    vertices_.insert(vertices_.end(), piece.begin(), piece.end());
}

void CarStrip::quad(const std::array<Point, 4>& corners, const Point& normal) {
    // Corners in order around the face; the strip takes them 0, 1, 3, 2.
    const float u[4] = {0, 1, 1, 0};
    const float v[4] = {0, 0, 1, 1};
    std::vector<Vertex> piece;
    // This order makes the triangles 0, 1, 3 and 1, 3, 2, which cover the face; taken 0, 1, 2, 3
    // they would overlap and leave a corner open.
    for (int k : {0, 1, 3, 2}) piece.push_back({corners[k], normal, {u[k], v[k]}});
    add(piece);
}

void CarStrip::hexahedron(const std::array<Point, 8>& c) {
    // Corner i has x from bit 0, y from bit 1, z from bit 2.
    Point centre{};
    for (const Point& p : c) {
        for (int a = 0; a < 3; ++a) centre[a] += p[a] / 8.0f;
    }
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        const Point& p0 = c[f[0]];
        const Point& p1 = c[f[1]];
        const Point& p3 = c[f[3]];
        const Point e1{p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        const Point e2{p3[0] - p0[0], p3[1] - p0[1], p3[2] - p0[2]};
        // The cross product of two edges at the face's first corner gives the normal, and its sign
        // is then set to point away from the centre, so the order of the face table does not
        // matter. On a unit cube, face {0, 2, 6, 4} gives (1, 0, 0); against the centre that is
        // -0.5, so it becomes (-1, 0, 0). Those edges must span an area, or the length divided by
        // is zero.
        Point n{e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        float outward = 0;
        for (int a = 0; a < 3; ++a) outward += n[a] * (p0[a] - centre[a]);
        const float scale = (outward < 0 ? -1.0f : 1.0f) / length;
        for (float& a : n) a *= scale;
        quad({c[f[0]], c[f[1]], c[f[2]], c[f[3]]}, n);
    }
}

void CarStrip::box(const Point& low, const Point& high) {
    std::array<Point, 8> c{};
    for (int i = 0; i < 8; ++i) {
        c[i] = {(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]};
    }
    hexahedron(c);
}

void CarStrip::cylinder(float x0, float x1, float radius, int sides) {
    // The drum's side, then its two ends as zigzag strips.
    const float turn = 6.28318531f / static_cast<float>(sides);
    auto at = [&](int k) { return Point{0, radius * std::cos(turn * k), radius * std::sin(turn * k)}; };
    std::vector<Vertex> side;
    // One step more than there are sides closes the drum. The remainder brings the last pair back
    // to the very points of the first, while u goes on to 1 instead of falling back to 0.
    for (int k = 0; k <= sides; ++k) {
        const Point p = at(k % sides);
        const Point n{0, p[1] / radius, p[2] / radius};
        const float u = static_cast<float>(k) / static_cast<float>(sides);
        side.push_back({{x0, p[1], p[2]}, n, {u, 0}});
        side.push_back({{x1, p[1], p[2]}, n, {u, 1}});
    }
    add(side);
    for (const float x : {x0, x1}) {
        // The sign is taken from the middle of the two ends, so the normals also face outwards
        // when x0 is greater than x1, as for the left hubs.
        const Point n{x - (x0 + x1) / 2 < 0 ? -1.0f : 1.0f, 0, 0};
        std::vector<Vertex> end;
        for (int i = 0; i < sides; ++i) {
            // Alternates from both sides of the rim towards the far end, so the strip fills the
            // disc without a centre vertex: for 8 sides the order is 0, 7, 1, 6, 2, 5, 3, 4.
            const int k = i % 2 == 0 ? i / 2 : sides - 1 - i / 2;
            const Point p = at(k);
            end.push_back({{x, p[1], p[2]}, n, {0.5f + 0.5f * p[1] / radius, 0.5f + 0.5f * p[2] / radius}});
        }
        add(end);
    }
}

Bytes CarStrip::colouredBytes(const std::array<std::uint8_t, 4>& colour) const {
    // Each vertex is 10 bytes, three 16-bit positions and the same four colour bytes, with no
    // normal or texture coordinates.
    Bytes out;
    for (const Vertex& v : vertices_) {
        for (float a : v.position) put16(out, filePosition(a));
        out.insert(out.end(), colour.begin(), colour.end());
    }
    return out;
}

Bytes CarStrip::bytes() const {
    // Normals and texture coordinates in 4096ths.
    auto fixed = [](float value, float scale) {
        // There is no range check here as there is for positions: unit normals and coordinates
        // from 0 to 1 fit easily, but a value of 8 or more would wrap.
        return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * scale)));
    };
    Bytes out;
    for (const Vertex& v : vertices_) {
        for (float a : v.position) put16(out, filePosition(a));
        for (float a : v.normal) put16(out, fixed(a, 4096.0f));
        for (float a : v.uv) put16(out, fixed(a, 4096.0f));
    }
    return out;
}

Bytes carPartSource(const CarStrip& strip, std::uint64_t tex0) {
    // The texture register is set in the chunk ahead of the vertices, so it is in force when they
    // are drawn.
    const course::RegisterValue writes[] = {{0x06, tex0}};
    return course::partSource({course::partChunk(
        {course::partStateBlock(writes), course::partVertexBlock(4, 0x14, strip.count(), strip.bytes())})});
}

CarStrip carBodyPart(std::uint32_t model, std::uint32_t part) {
    CarStrip strip;
    using P = CarStrip::Point;
    if (part <= 1) {
        // The hull: a box 1.25 wide from just above the wheels' centres to 0.44
        // up, its top sloping down to the nose at +z. Longer for some models.
        const float front = 2.0f + static_cast<float>(model % 4) / 16.0f;
        const float w = 0.625f, bottom = 0.125f;
        strip.hexahedron({P{-w, bottom, -2.0f}, P{w, bottom, -2.0f}, P{-w, -0.4375f, -2.0f}, P{w, -0.4375f, -2.0f},
                          P{-w, bottom, front}, P{w, bottom, front}, P{-w, -0.3125f, front}, P{w, -0.3125f, front}});
    } else if (part <= 3) {
        // The glass: a cabin on the hull, narrower at its top, the windscreen raked.
        strip.hexahedron({P{-0.5625f, -0.375f, -1.0f}, P{0.5625f, -0.375f, -1.0f}, P{-0.4375f, -0.8125f, -0.75f},
                          P{0.4375f, -0.8125f, -0.75f}, P{-0.5625f, -0.375f, 0.5f}, P{0.5625f, -0.375f, 0.5f},
                          P{-0.4375f, -0.8125f, 0.125f}, P{0.4375f, -0.8125f, 0.125f}});
    } else if (part >= 6 && part <= 13) {
        // A hub, on the outer face of its wheel: the left wheels (even) face -x.
        const float side = (part - 6) % 2 == 0 ? -1.0f : 1.0f;
        // Both ends are multiplied by the side, so a left hub runs from -0.125 to -0.15625. It
        // starts exactly at the tyre's face, which carWheelPart puts at 0.125 either way.
        strip.cylinder(0.125f * side, 0.15625f * side, 0.1875f, 8);
    } else if (part == 14 && model < 16) {
        // A wing over the tail (models 16 and 17 draw part 14 as a hinged
        // piece, a flap as below).
        strip.box({-0.5f, -0.625f, -2.0f}, {0.5f, -0.5625f, -1.75f});
    } else {
        // A flap hanging back from its hinge.
        strip.box({-0.25f, -0.03125f, -0.375f}, {0.25f, 0.03125f, 0.0f});
    }
    return strip;
}

CarStrip carWheelPart(std::uint32_t part) {
    CarStrip strip;
    if (part < 16) {
        // A tyre: an eight-sided drum about the x axis.
        strip.cylinder(-0.125f, 0.125f, 0.3125f, 8);
    } else {
        // Spokes that turn with the wheel, through both faces.
        strip.box({-0.1875f, -0.0625f, -0.25f}, {0.1875f, 0.0625f, 0.25f});
        // The second bar crosses the first. Both reach 0.1875 along x, beyond the tyre's 0.125,
        // and so stick out on either side.
        strip.box({-0.1875f, -0.25f, -0.0625f}, {0.1875f, 0.25f, 0.0625f});
    }
    return strip;
}

Bytes syntheticCarFile(std::uint32_t model) {
    CarFileSpec spec;
    std::vector<Bytes> body, wheels;
    for (std::uint32_t p = 0; p < kBodyParts; ++p)
        body.push_back(carPartSource(carBodyPart(model, p), carPartTex0(0, p)));
    for (std::uint32_t p = 0; p < kWheelParts; ++p) wheels.push_back(carPartSource(carWheelPart(p), carPartTex0(1, p)));
    spec.bodySet = course::partSet(body, {});
    spec.wheelSet = course::partSet(wheels, {});
    // The model number goes into one shadow point and one trail point, so the sections beyond the
    // body also differ from model to model.
    const auto m = static_cast<std::int16_t>(model);
    // The shadow: the hull's footprint (the first piece has too few points to count).
    spec.shadow =
        shadowSection({{1, {{16, 0, 16}, {-16, 0, 16}}},
                       {2, {{-10, 0, 32}, {10, 0, 32}, {10, 0, -32}, {-10, 0, static_cast<std::int16_t>(-32 - m)}}}});
    spec.trails = trailSection({{0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}}, {2, {-1, -2, -3, m, 5, 6}, {}}});
    return carFile(spec);
}

Bytes syntheticTextureBundle(std::uint32_t seed, std::uint32_t variant) {
    std::vector<Bytes> chains;
    // The salts of the three kinds of texture start at 0, 1000 and 2000, with 100 for each variant
    // and less than 100 within it, so no two textures of a car share a sequence.
    for (std::uint32_t j = 0; j < 12; ++j)
        chains.push_back(carChain(textureUpload(kTexelBase + j, seed, 100 * variant + j)));
    return bundleOf(chains);
}

Bytes syntheticPartSetBundle(std::uint32_t seed, std::uint32_t variant) {
    std::vector<Bytes> chains;
    for (std::uint32_t j = 0; j < 5; ++j) {
        chains.push_back(carChain(textureUpload(kTexelBase + 0x20 + j, seed, 1000 + 100 * variant + j)));
    }
    return bundleOf(chains);
}

Bytes syntheticCarTextureFile(std::uint32_t seed, std::uint32_t variant) {
    std::array<Bytes, 6> chains;
    for (std::uint32_t s = 0; s < 6; ++s) {
        Bytes chain;
        // Only sections 0 to 2 carry a number. Its glyphs go to the block of body texture s, and
        // their 8 quadwords read from the section's start are 128 bytes: the 64-byte head and the
        // first 64 bytes of the palette.
        if (s < 3) {
            // The number's packets come first; their glyphs are 16 x 8 texels of the section's head.
            for (std::uint32_t k = 0; k < 4; ++k) append(chain, numberPacket(kTexelBase + s, 16 * (k % 2), 8, 0));
        }
        // The section's texture, then its painted palette sent straight from the section's bytes.
        Bytes gif = textureUpload(kTexelBase + 0x10 + s, seed, 2000 + 100 * variant + s);
        // The six palettes are four blocks apart, at the places carPartTex0 points to. 16 x 16
        // entries of 4 bytes are 1024 bytes, the 64 quadwords announced by the image tag.
        const emit::RegisterWrite writes[] = {{0x50, emit::bitbltbuf(kPaletteBase + 4 * s, 1, emit::kPSMCT32)},
                                              {0x51, emit::trxpos(0, 0)},
                                              {0x52, emit::trxreg(16, 16)},
                                              {0x53, 0}};
        append(gif, emit::packedWrites(writes));
        append(gif, emit::gifTag(64, emit::Flg::image, {}, true));
        append(chain, cntTag(static_cast<std::uint32_t>(gif.size() / 16)));
        append(chain, gif);
        // The image tag must be the last thing sent before this reference, which supplies its
        // data: 64 quadwords from byte 64 of the section, where carTextureFile puts the palette.
        append(chain, refTag(64, 64));
        append(chain, retTag());
        chains[s] = std::move(chain);
    }
    return carTextureFile(chains, static_cast<std::uint8_t>(seed + 16 * variant));
}

void putSyntheticCars(SyntheticDisc& disc) {
    const assets::ReleaseRow& row = disc.row();
    putCarTables(disc);
    for (std::uint32_t m = 0; m < row.carModelCount; ++m) {
        // Each model fills ten entries in a row: the car file, then three variants each of the
        // texture bundle, the car texture file and the part set bundle. The stride must be at
        // least 10, or one model would overwrite the next.
        const std::uint32_t e = row.carModelFirstEntry + m * row.carModelEntryStride;
        disc.setEntry(e, syntheticCarFile(m));
        for (std::uint32_t v = 0; v < 3; ++v) {
            disc.setEntry(e + 1 + v, syntheticTextureBundle(carSeed(m), v));
            disc.setEntry(e + 4 + v, syntheticCarTextureFile(carSeed(m), v));
            disc.setEntry(e + 7 + v, syntheticPartSetBundle(carSeed(m), v));
        }
    }
}

} // namespace varnel::test::cars
