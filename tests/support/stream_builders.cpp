/*
 * Fills a command stream from one running counter, so that a value which turns up in the wrong
 * field or list can be told from the one that belongs there. The seed sets where the counter
 * starts, and list lengths follow from the scale. Records made of 4-byte words are filled whole
 * with floats; where such a record also holds integers, as the camera does, these are set after
 * the fill, which would otherwise overwrite them.
 */
#include "support/stream_builders.hpp"

#include <bit>
#include <cstring>

namespace varnel::test {
namespace {

// Consecutive distinct words: floats that are neither NaN nor infinite from
// one counter, so that each field's value says where it came from.
struct StreamValues {
    std::uint32_t next = 0;
    // Exact up to a count of 2^24 (16777216); above it neighbouring counts begin to round to the
    // same float. Seed 1 draws count 100001 first, which gives 12500.125.
    float real() { return static_cast<float>(++next) * 0.125f; }
    // The multiplier is odd, so different counts give different words modulo 2^32, and the low 16
    // bits differ among 65536 successive counts.
    std::uint32_t word() { return ++next * 2654435761u; }
    // Keeps the low 8 bits, so values repeat after 256 counts and can be 0.
    std::uint8_t byte() { return static_cast<std::uint8_t>(++next); }
    template <class T> void fillWords(T& record) {
        static_assert(sizeof(T) % 4 == 0);
        for (std::size_t at = 0; at < sizeof(T); at += 4) {
            const float value = real();
            std::memcpy(reinterpret_cast<unsigned char*>(&record) + at, &value, 4);
        }
    }
};

} // namespace

void fillEveryStreamField(render::CommandStream& s, std::uint32_t seed, std::uint32_t scale) {
    using namespace render;
    // Neighbouring seeds start 100000 counts apart; their values stay disjoint only while one fill
    // draws fewer counts than that.
    StreamValues v{seed * 100000u};
    const std::uint32_t n = scale == 0 ? 1 : scale;
    v.fillWords(s.camera);
    // The fill left the bits of a float in these integer fields, so they are set again to small
    // numbers.
    s.camera.lightCount = 3;
    s.camera.outputWidth = 64 + seed;
    s.camera.outputHeight = 48 + seed;
    // A NaN and a negative zero keep their bits through a file.
    s.camera.fogParameters = {std::bit_cast<float>(0xFFC00001u), -0.0f};
    s.transforms.assign(n, {});
    for (StreamTransform& t : s.transforms) v.fillWords(t);
    s.litConstants.assign(n, {});
    for (LitConstants& c : s.litConstants) v.fillWords(c);
    s.ownGeometry.vertices.assign(n * 3, {});
    for (OwnVertex& vertex : s.ownGeometry.vertices) v.fillWords(vertex);
    s.ownGeometry.indices.clear();
    for (std::uint32_t k = 0; k < n * 3; ++k) s.ownGeometry.indices.push_back(v.word());
    StreamCharacter& c = s.character;
    c.table.assign(n, {});
    for (auto& entry : c.table)
        for (std::uint32_t& w : entry) w = v.word();
    c.slotRanges.clear();
    for (std::uint32_t k = 0; k < n; ++k) c.slotRanges.push_back({v.word(), v.word()});
    c.skinParts.assign(n, {});
    for (auto& part : c.skinParts)
        for (std::uint32_t& w : part) w = v.word();
    // List m is m longer than the first (2, 3, 4 and so on at scale 2), so swapped lists differ in
    // length too.
    for (std::size_t m = 0; m < c.matrices.size(); ++m) {
        c.matrices[m].assign(n + m, {});
        for (Matrix16& matrix : c.matrices[m]) v.fillWords(matrix);
    }
    v.fillWords(c.tints);
    for (std::size_t r = 0; r < kStreamRows; ++r) {
        // One to three commands a row: at scale 2, rows 0, 1 and 2 get 3, 1 and 2.
        s.rows[r].assign(1 + (r + n) % 3, {});
        for (DrawCommand& d : s.rows[r]) {
            // Rows 0, 5, 10 and so on carry the mesh number -1, the others 0 to 999, so both signs
            // occur.
            d.mesh = r % 5 == 0 ? -1 : static_cast<std::int32_t>(v.word() % 1000);
            d.firstIndex = v.word();
            d.indexCount = v.word();
            d.material = static_cast<std::int32_t>(v.word() % 500);
            d.transform = v.word();
            d.tint = {v.real(), v.real(), v.real(), v.real()};
            d.uvShift = {v.real(), v.real()};
            d.lit = v.word();
        }
    }
    ColourGrade& g = s.grade;
    g.on = 1;
    g.levelsOn = v.byte();
    g.levelScale = v.real();
    g.levelOffset = v.real();
    v.fillWords(g.matrixRows);
    g.mode = v.word();
    g.modeArgument = v.word();
    DepthOfFieldPlanes& d = s.depthOfField;
    d.on = 2;
    d.nearCount = v.word();
    d.farCount = v.word();
    v.fillWords(d.nearPlanes);
    v.fillWords(d.farPlanes);
    v.fillWords(d.nearAlphas);
    v.fillWords(d.farAlphas);
    s.screenFillZoom = v.real();
    v.fillWords(s.fadeColours);
    for (HudLayer* layer : {&s.layer, &s.preGradeLayer}) {
        layer->clear(v.real());
        layer->quads.assign(n, {});
        for (HudQuad& q : layer->quads) {
            q.x = v.real();
            q.w = v.real();
            q.picture = static_cast<std::int32_t>(v.word());
            q.colour[2] = v.real();
            q.blend = v.byte();
            q.alphaReference = v.byte();
        }
        // One more than the quads, so the two lists of a layer cannot be taken for each other by
        // length.
        layer->triangles.assign(n + 1, kBlankTriangle);
        for (HudTriangle& t : layer->triangles) {
            t.positions[5] = v.real();
            t.colours[7] = v.real();
            t.filter = v.byte();
            t.uvs[1] = v.real();
            t.quadsBefore = v.word();
        }
    }
    s.mirrored = 1;
    RayTracingRecord& rt = s.rayTracing;
    rt.on = 1;
    rt.instances.assign(n, {});
    for (RtInstance& i : rt.instances) {
        i.kind = v.byte();
        i.object = static_cast<std::uint16_t>(v.word());
        i.part = static_cast<std::uint16_t>(v.word());
        i.level = v.byte();
        v.fillWords(i.world);
        i.shadingWord = v.word();
        v.fillWords(i.shading);
        i.shadingIndex = static_cast<std::uint16_t>(v.word());
    }
    rt.shadows = 1;
    rt.reflections = 1;
    rt.hasSunDirection = 1;
    v.fillWords(rt.sunDirection);
    rt.animatedMaterials.clear();
    for (std::uint32_t k = 0; k < n; ++k) rt.animatedMaterials.push_back({v.word(), v.word()});
    rt.lights.assign(n, {});
    for (RtLight& light : rt.lights) v.fillWords(light);
    rt.litConstantsLit = 1;
}

} // namespace varnel::test
