#pragma once
// Builders of the cars' files: car chains and bundles, car files (measures,
// part sets, shadow pieces, trails), car texture files with their number
// packets, the executable's car tables, and whole synthetic cars for the
// synthetic disc. All content is our own.

#include "assets/model/car_levels.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::test {
class SyntheticDisc;
}

namespace varnel::test::cars {

using Bytes = std::vector<std::uint8_t>;

// ---- chains and bundles --------------------------------------------------------
// One "cnt" block of the GIF data, then "ret".
Bytes carChain(const Bytes& gif);
// A "cnt" tag of the quadwords that follow it, a "ref" tag, a "ret" tag.
Bytes cntTag(std::uint32_t qwc);
Bytes refTag(std::uint32_t qwc, std::uint32_t address);
Bytes retTag();
// A count, an offset per chain, the chains back to back.
Bytes bundleOf(const std::vector<Bytes>& chains);

// ---- car file ------------------------------------------------------------------
struct ShadowSpec {
    std::uint8_t address = 0;
    std::vector<std::array<std::int16_t, 3>> points;
};
struct TrailSpec {
    std::uint16_t channel = 0;
    std::array<std::int16_t, 6> points{};
    std::array<std::uint8_t, 6> bytes{};
};
// The pieces padded to whole quadwords, then the end piece (count 0).
Bytes shadowSection(const std::vector<ShadowSpec>& pieces);
// q, c and the records.
Bytes trailSection(const std::vector<TrailSpec>& trails);
// 28 plausible measure words: anchors, four corners 1.5 in front of and behind the
// centre, the corner values and the two heights.
Bytes measuresBlock();
struct CarFileSpec {
    Bytes measures = measuresBlock();
    Bytes bodySet;
    Bytes shadow;
    Bytes trails;
    Bytes wheelSet;
};
// The five-section table, then sections 0 to 4 in order, each at a multiple of 16.
Bytes carFile(const CarFileSpec& spec);
// Offsets of the sections of a file carFile made.
std::array<std::uint32_t, 5> carFileSections(const Bytes& file);

// ---- car texture file ------------------------------------------------------------
// Six sections: a 64-byte head, a palette whose entry k is (k, seed, 255 - k, 0x80), the chain.
Bytes carTextureFile(const std::array<Bytes, 6>& chains, std::uint8_t seed = 0);
// A number packet as the file holds it before the paint: a "cnt" block with the
// glyph transfer's registers and its image tag, a "ref" to a glyph of q quadwords
// at the section's offset glyphAt.
Bytes numberPacket(std::uint32_t block, std::uint32_t x, std::uint32_t q, std::uint32_t glyphAt);

// ---- executable tables ------------------------------------------------------------
// Table bytes that give the synthetic cars' levels.
assets::LodTables syntheticLodTables();
// Facing points and hinges with exact mirrors, the ramp order, the number
// glyph tables (q = 8, ten glyphs per section) and the LOD tables.
void putCarTables(SyntheticDisc& disc);

// ---- synthetic cars ----------------------------------------------------------------
inline constexpr std::uint32_t kBodyParts = 20;
inline constexpr std::uint32_t kWheelParts = 18;
inline constexpr std::uint32_t kGlyphQuadwords = 8;
// The seed a model's textures are made from: models 2 and 3 share theirs.
std::uint32_t carSeed(std::uint32_t model);
// The TEX0 a body (set 0) or wheel (set 1) part samples.
std::uint64_t carPartTex0(std::uint32_t set, std::uint32_t part);
// Models are built in metres. The race's world unit is a sixteenth of a
// metre (a course node's position times 16) and a model file holds its
// positions in sixteenths of a world unit, so a metre is 256 in the file.
inline constexpr double kFileUnitsPerMetre = 256.0;
// A position in metres as a model file's 16-bit value; throws past its range.
std::uint16_t filePosition(float metres);

// A car part's triangle strip of textured type-4 vertices (position, normal,
// texture coordinates); solids are joined by triangles of no area. y points
// down and the car faces +z.
class CarStrip {
public:
    using Point = std::array<float, 3>;
    // A solid of eight corners, corner i taking x from bit 0, y from bit 1 and z from bit 2.
    void hexahedron(const std::array<Point, 8>& corners);
    void box(const Point& low, const Point& high);
    // A drum about the x axis from x0 to x1.
    void cylinder(float x0, float x1, float radius, int sides);
    std::uint32_t count() const { return static_cast<std::uint32_t>(vertices_.size()); }
    Bytes bytes() const;
    // The same strip as untextured type-1 vertices: position, then one colour.
    Bytes colouredBytes(const std::array<std::uint8_t, 4>& colour) const;

private:
    struct Vertex {
        Point position;
        Point normal;
        std::array<float, 2> uv;
    };
    void quad(const std::array<Point, 4>& corners, const Point& normal);
    void add(const std::vector<Vertex>& piece);
    std::vector<Vertex> vertices_;
};
// Body parts 0 and 1 are the hull, 2 and 3 the glass, 6 to 13 the hubs of
// wheels 0 to 3 (twice), 14 a wing; the rest small hinged flaps. Wheel parts 0
// to 15 are tyres, 16 and 17 spokes.
CarStrip carBodyPart(std::uint32_t model, std::uint32_t part);
CarStrip carWheelPart(std::uint32_t part);
Bytes carPartSource(const CarStrip& strip, std::uint64_t tex0);
Bytes syntheticCarFile(std::uint32_t model);
Bytes syntheticTextureBundle(std::uint32_t seed, std::uint32_t variant);
Bytes syntheticPartSetBundle(std::uint32_t seed, std::uint32_t variant);
Bytes syntheticCarTextureFile(std::uint32_t seed, std::uint32_t variant);
// Entries e to e + 9 of every model and the executable's car tables.
void putSyntheticCars(SyntheticDisc& disc);

} // namespace varnel::test::cars
