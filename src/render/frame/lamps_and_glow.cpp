// The lamps of a picture, built as screen-space or world-space geometry of
// the picture's own: the course's glow points, blinking glares and strips,
// the cars' light trails and the star and ring glows around the lamps of
// scenery objects, of the view and of the cars. Sizes and culling are in the
// game screen's units (a 640 by 224 field), so they match the game's.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include "core/contract.hpp"
#include "core/maths.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace varnel::render {

namespace {

// Dark and out-of-range glares don't count towards this cap, since courseLamps counts a glare only
// once emitGlare has written it.
constexpr std::uint32_t kGlareCap = 1024;
// courseGlow tests this cap after each point, so it is exact. A point writes 63 vertices and 144
// indices (three fans and one set of rays), so a full cap comes to 16128 vertices and 36864
// indices.
constexpr std::uint32_t kGlowPointCap = 256;

// The range refers to the stream's own index list, so no scene mesh is named and mesh is -1.
// Callers note the list's size before they write and pass the growth as the count.
DrawCommand effectCommand(std::uint32_t firstIndex, std::uint32_t count, std::uint32_t material) {
    DrawCommand c;
    c.mesh = -1;
    c.firstIndex = firstIndex;
    c.indexCount = count;
    c.material = static_cast<std::int32_t>(material);
    return c;
}

// A closed twelve-point outline: point 12 repeats point 0.
using Shape = std::array<std::array<float, 2>, 13>;

// The points start at -pi and advance by pi/6, with y halved. For radius r, point 0 is (-r, 0),
// point 3 is (0, -r/2), point 6 is (r, 0) and point 9 is (0, r/2).
template <class Radius> Shape outline(Radius radius) {
    Shape s{};
    for (int k = 0; k < 12; ++k) {
        const float b = static_cast<float>(k) * 0.5235988f - 3.1415927f;
        const float r = radius(k);
        s[k] = {core::cosf(b) * r, core::sinf(b) * r * 0.5f};
    }
    // glowRays reads the point after each odd one, so for k = 11 it needs an entry 12. Without
    // this copy its last ray would collapse to the origin on one side.
    s[12] = s[0];
    return s;
}

Shape ringOf(float r) {
    return outline([r](int) { return r; });
}
// Even points are the notches between rays. Points 3 and 9, straight up and down, take the tip
// radius, and points 1, 5, 7 and 11 take the side radius, which gives two long and four shorter
// rays.
Shape starOf(float tip, float side, float even) {
    return outline([=](int k) { return k % 2 == 0 ? even : (k == 3 || k == 9 ? tip : side); });
}

// ring9 is passed only as the source of texture coordinates; the outlines drawn are the star and
// the two larger rings. Its radius is also the one courseGlow hands to glowTemplate, so the two
// numbers belong together.
struct CourseGlowShapes {
    Shape ring9 = ringOf(9.1f);
    Shape star = starOf(63.0f, 17.5f, 1.82f);
    Shape ring70 = ringOf(70.0f);
    Shape ring35 = ringOf(35.0f);
};

// As with the course shapes, innerRing supplies texture coordinates only, and its 1.3 matches the
// radius emitLampGlow gives to glowTemplate.
struct LampGlowShapes {
    Shape innerRing = ringOf(1.3f);
    Shape star = starOf(18.0f, 5.0f, 1.3f);
    Shape outerRing = ringOf(10.0f);
};

// Where a glow's vertices start: the centre's depth and screen words, its
// position, size and colour; a vertex adds a shape offset, a weight and an alpha.
struct GlowTemplate {
    // Holds the words that are the same across one glow, 2 to 5 and 12 to 14. glowVertex
    // overwrites 0, 1 and 6 to 11 in each copy.
    OwnVertex base;
    float x = 0.0f;
    float y = 0.0f;
    float scale = 0.0f;
    float widen = 0.0f; // 1.3325893 / aspect
    Float3 colour{};
};

void glowVertex(OwnGeometry& g, const GlowTemplate& t, const std::array<float, 2>& offset,
                const std::array<float, 2>& uv, const Float3& weight, float alpha) {
    // Written in place: a vertex made aside and copied in is read back before
    // its stores have landed.
    OwnVertex& v = g.vertices.emplace_back(t.base);
    // Offsets are in game-screen units and the position in clip space, so x is divided by 320 and
    // y by 112. Y is subtracted because clip y grows upwards. At scale 1 an offset of (0, -31.5)
    // raises the vertex by 0.28125. The widen factor narrows x on wider pictures so that rings
    // keep their proportions.
    v.words[0] = t.x + t.scale * offset[0] * t.widen * 0.003125f;
    v.words[1] = t.y - t.scale * offset[1] * 0.008928572f;
    for (int k = 0; k < 3; ++k) v.words[6 + k] = t.colour[k] * weight[k];
    v.words[9] = alpha;
    v.words[10] = uv[0];
    v.words[11] = uv[1];
}

std::array<float, 2> scaled(float scale, const std::array<float, 2>& p) { return {scale * p[0], scale * p[1]}; }

constexpr std::array<float, 2> kZero2{0.0f, 0.0f};
constexpr Float3 kFull{1.0f, 1.0f, 1.0f};
constexpr Float3 kNoWeight{0.0f, 0.0f, 0.0f};

// A fan: the centre and the twelve rim points of the shape, texture
// coordinates from the texture ring.
void glowFan(OwnGeometry& g, const GlowTemplate& t, const Shape& shape, const Shape& texture,
             const Float3& centreWeight, float centreAlpha, const Float3& rimWeight) {
    // Taken before any vertex is added, since the indices below count from it. The fan adds 13
    // vertices and 36 indices, and its rim alpha is 0, so it fades out towards the edge.
    const std::uint32_t centre = static_cast<std::uint32_t>(g.vertices.size());
    glowVertex(g, t, kZero2, kZero2, centreWeight, centreAlpha);
    for (int k = 0; k < 12; ++k) glowVertex(g, t, shape[k], scaled(t.scale, texture[k]), rimWeight, 0.0f);
    for (std::uint32_t k = 0; k < 12; ++k) {
        g.indices.push_back(centre);
        g.indices.push_back(centre + 1 + k);
        // The remainder brings the last triangle back to the first rim vertex, so the shape's
        // repeated point 12 is not needed as a vertex here.
        g.indices.push_back(centre + 1 + (k + 1) % 12);
    }
}

// Six rays from the centre to the star's long points.
void glowRays(OwnGeometry& g, const GlowTemplate& t, const Shape& star, const Shape& texture, const Float3& tipWeight,
              const Float3& weight, float centreAlpha) {
    // Odd points are the ray ends. Each ray is a four-cornered piece of tip, previous notch,
    // centre and next notch, split into two triangles along the line from tip to centre. In all
    // that makes 24 vertices and 36 indices.
    for (int k = 1; k < 12; k += 2) {
        const std::uint32_t tip = static_cast<std::uint32_t>(g.vertices.size());
        // The texture runs the other way round from the fan: the tip takes the coordinate origin,
        // while the centre takes the texture ring's point k.
        glowVertex(g, t, star[k], kZero2, tipWeight, 0.0f);
        glowVertex(g, t, star[k - 1], scaled(t.scale, texture[k - 1]), weight, 0.0f);
        glowVertex(g, t, kZero2, scaled(t.scale, texture[k]), weight, centreAlpha);
        glowVertex(g, t, star[k + 1], scaled(t.scale, texture[k + 1]), weight, 0.0f);
        for (const std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) g.indices.push_back(tip + i);
    }
}

struct CameraFrame {
    Float3 t, r0, r1, r2;
};

// Game-screen position of a camera-relative offset.
struct ScreenSpot {
    float depth = 0.0f;
    float sx = 0.0f;
    float sy = 0.0f;
};
// Depth is the distance along the view's r2 axis, and sx and sy are measured from the middle of
// the field, reaching 320 and 112 at its edges. Callers must check that depth is above zero before
// using them: at zero the division gives no usable number, and behind the view the signs flip.
ScreenSpot screenSpot(const LampView& v, const Float3& p) {
    const Float3 d = steps::sub(p, v.t);
    ScreenSpot s;
    s.depth = steps::dot(d, v.r2);
    s.sx = steps::dot(d, v.r0) / (s.depth * v.projection.tanHalfWidth) * 320.0f;
    s.sy = steps::dot(d, v.r1) / (s.depth * v.projection.tanHalfHeight) * 112.0f;
    return s;
}

// The depth word is passed separately because callers take it from a different point than the one
// that places the glow. The colour is expected in 0 to 1 and glowAlpha on a scale where 128 is
// full.
GlowTemplate glowTemplate(const LampView& v, const Float3& clip, float depthWord, const ScreenSpot& spot, float scale,
                          float radius, float glowAlpha, const Float3& colour) {
    GlowTemplate t;
    t.base.words[2] = depthWord;
    // The spot is measured from the middle, so these additions move it to a corner origin, 0 to
    // 640 and 0 to 224.
    t.base.words[3] = spot.sx + 320.0f;
    t.base.words[4] = spot.sy + 112.0f;
    t.base.words[5] = scale * radius;
    // The same centre in the picture's own pixels, with y turned to run downwards. Clip (0, 0) in
    // a 1920 by 1080 picture gives 960 and 540.
    t.base.words[12] = (clip[0] * 0.5f + 0.5f) * v.width;
    t.base.words[13] = (0.5f - clip[1] * 0.5f) * v.height;
    t.base.words[14] = glowAlpha / 128.0f;
    t.x = clip[0];
    t.y = clip[1];
    t.scale = scale;
    t.widen = 1.3325893f / v.aspect;
    t.colour = colour;
    return t;
}

// ---- Course lamps ------------------------------------------------------------

std::uint32_t blockOf(const sim::ViewFacts& facts, std::uint32_t i) { return facts.blocks[i].block; }
// The reported count is limited to the size of the facts' array, so loops over it cannot index
// past the end.
std::uint32_t blockCount(const sim::ViewFacts& facts) {
    return std::min<std::uint32_t>(facts.blockCount, sim::kFactsBlocks);
}

// Looks up blockLamps by block number without a check, so courseLamps must have verified the list
// first. Glows of all listed blocks go into one run of indices and one draw.
void courseGlow(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, const LampView& v,
                const CourseGlowShapes& shapes) {
    OwnGeometry& g = stream.ownGeometry;
    const std::uint32_t first = static_cast<std::uint32_t>(g.indices.size());
    std::uint32_t emitted = 0;
    for (std::uint32_t i = 0; i < blockCount(facts) && emitted < kGlowPointCap; ++i) {
        for (const CourseGlow& glow : scene.blockLamps[blockOf(facts, i)].glows) {
            const ScreenSpot spot = screenSpot(v, glow.position);
            if (!(spot.depth > 0.0f)) continue;
            // The subtracted 2/7 makes a glow shrink to nothing at a depth of 3.5 focal lengths,
            // and anything beyond is dropped. At a depth equal to the focal length the scale is
            // about 0.714.
            const float scale = v.projection.focal / spot.depth - 0.2857143f;
            // The tests are written as negated comparisons so that a NaN fails them and the glow
            // is skipped.
            if (!(scale > 0.0f) || !(std::fabs(spot.sx) < 319.0f) || !(std::fabs(spot.sy) < 111.0f)) continue;
            const Float3 clip = projectToClip(v, glow.position);
            // The depth comes from a point 64 units closer along the view axis, while the position
            // stays at the lamp. Surfaces just in front of the lamp therefore lie behind the
            // glow's depth.
            const Float3 nearer{glow.position[0] - 64.0f * v.r2[0], glow.position[1] - 64.0f * v.r2[1],
                                glow.position[2] - 64.0f * v.r2[2]};
            const float depthT = projectToClip(v, nearer)[2];
            // Red is the lowest byte, then green and blue, each with 255 as full. The top byte is
            // the glow alpha, left undivided because glowTemplate divides it by 128.
            const Float3 colour{static_cast<float>(glow.colour & 0xFFu) / 255.0f,
                                static_cast<float>((glow.colour >> 8) & 0xFFu) / 255.0f,
                                static_cast<float>((glow.colour >> 16) & 0xFFu) / 255.0f};
            const float glowAlpha = static_cast<float>(glow.colour >> 24);
            const float starAlpha = static_cast<float>(glow.haloAlpha) / 128.0f;
            const GlowTemplate t = glowTemplate(v, clip, depthT, spot, scale, 9.1f, glowAlpha, colour);
            glowFan(g, t, shapes.star, shapes.ring9, kFull, starAlpha, kFull);
            glowRays(g, t, shapes.star, shapes.ring9, kFull, kFull, starAlpha);
            glowFan(g, t, shapes.ring70, shapes.ring9, kFull, 85.0f / 128.0f, kFull);
            glowFan(g, t, shapes.ring35, shapes.ring9, kFull, 85.0f / 128.0f, kFull);
            // This leaves only the current block's loop; the outer loop's condition then ends the
            // walk over the blocks.
            if (++emitted >= kGlowPointCap) break;
        }
    }
    const std::uint32_t now = static_cast<std::uint32_t>(g.indices.size());
    if (now > first) stream.append(kCourseGlowRow, effectCommand(first, now - first, scene.lampGlowState));
}

// Both corners are offset along the view's axes, so the glare faces the viewer. It returns false
// before writing anything when a corner is behind the view or too far out, which the caller's
// index bookkeeping relies on; otherwise it adds four vertices and six indices.
bool emitGlare(OwnGeometry& g, const LampView& v, const CourseGlare& glare, std::uint8_t blink) {
    std::array<Float3, 2> clip{};
    for (int corner = 0; corner < 2; ++corner) {
        const Float3& o = corner == 0 ? glare.cornerA : glare.cornerB;
        Float3 world{};
        for (int k = 0; k < 3; ++k) world[k] = glare.position[k] + o[0] * v.r0[k] + o[1] * v.r1[k] + o[2] * v.r2[k];
        const ScreenSpot spot = screenSpot(v, world);
        if (!(spot.depth > 0.0f) || !(std::fabs(spot.sx) <= 2047.0f) || !(std::fabs(spot.sy) <= 2047.0f)) return false;
        clip[corner] = projectToClip(v, world);
    }
    const std::uint32_t base = static_cast<std::uint32_t>(g.vertices.size());
    const float alpha = static_cast<float>(blink) / 128.0f;
    const auto put = [&](float x, float y, float u, float w) {
        OwnVertex vertex;
        vertex.words[0] = x;
        vertex.words[1] = y;
        // All four vertices take the second corner's depth, so the quad lies at a single depth
        // even when the corners differ.
        vertex.words[2] = clip[1][2];
        vertex.words[9] = alpha;
        vertex.words[10] = u;
        vertex.words[11] = w;
        g.vertices.push_back(vertex);
    };
    const std::array<float, 4>& r = glare.textureRect;
    put(clip[0][0], clip[0][1], r[0], r[1]);
    put(clip[1][0], clip[0][1], r[2], r[1]);
    put(clip[0][0], clip[1][1], r[0], r[3]);
    put(clip[1][0], clip[1][1], r[2], r[3]);
    for (const std::uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u}) g.indices.push_back(base + k);
    return true;
}

// Blink levels are worked out once per phase and then looked up per vertex. Each strip with at
// least one lit triangle becomes a draw of its own.
StepResult blinkingStrips(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                          const BlinkRamp& ramp) {
    std::array<std::uint8_t, 60> table{};
    for (std::uint32_t i = 0; i < 60; ++i) table[i] = stripBlink(ramp, i, facts::blinkTick(facts));
    const auto blinkOf = [&](const BlinkingStrip& strip, std::uint32_t vertex) -> std::uint8_t {
        // A vertex without a phase, or with one outside the 60 steps, counts as dark rather than
        // reading past the table.
        if (vertex >= strip.phases.size() || strip.phases[vertex] >= 60) return 0;
        return table[strip.phases[vertex]];
    };
    OwnGeometry& g = stream.ownGeometry;
    for (std::uint32_t i = 0; i < blockCount(facts); ++i) {
        for (const BlinkingStrip& strip : scene.blockLamps[blockOf(facts, i)].blinkingStrips) {
            // Asks for room for the whole strip, though dark triangles may be left out, so nothing
            // of this strip has been written if it refuses.
            if (!roomFor(g, strip.vertices.size(), strip.indices.size()))
                return steps::refuse("the course's blinking strips need more effect geometry than a frame holds");
            const std::uint32_t first = static_cast<std::uint32_t>(g.indices.size());
            const std::uint32_t base = static_cast<std::uint32_t>(g.vertices.size());
            const std::size_t triangles = strip.indices.size() / 3;
            for (std::size_t t = 0; t < triangles; ++t) {
                // The first vertex alone decides for the triangle: if it is dark the triangle is
                // dropped, even when the other two are lit.
                if (blinkOf(strip, strip.indices[3 * t]) == 0) continue;
                // These indices name vertices that are not there yet. They are appended below at
                // exactly this base, so nothing else may add vertices in between.
                for (int k = 0; k < 3; ++k) g.indices.push_back(strip.indices[3 * t + k] + base);
            }
            const std::uint32_t added = static_cast<std::uint32_t>(g.indices.size()) - first;
            if (added == 0) continue;
            for (std::uint32_t k = 0; k < strip.vertices.size(); ++k) {
                OwnVertex vertex;
                static_assert(sizeof(OwnVertex) == sizeof(SceneVertex));
                // The scene vertex is taken over word for word, which is why the sizes must match.
                // Colour and alpha are then replaced: 1.9921875 is 255/128, and the alpha is the
                // vertex's blink level.
                std::memcpy(vertex.words.data(), &strip.vertices[k], sizeof(OwnVertex));
                vertex.words[6] = vertex.words[7] = vertex.words[8] = 1.9921875f;
                vertex.words[9] = static_cast<float>(blinkOf(strip, k)) / 128.0f;
                g.vertices.push_back(vertex);
            }
            stream.append(kCourseStripsRow, effectCommand(first, added, strip.drawState));
        }
    }
    return core::Done{};
}

// ---- Lamp glow ---------------------------------------------------------------

struct GlowParams {
    Float3 colour{};
    float glowAlpha = 0.0f;
    float burstAlpha = 0.0f;
    float ringAlpha = 0.0f;
    float minScale = 0.0f;
    float scaleFactor = 0.0f;
};

// Gives a narrow beam: 1 stays 1, while 0.9 falls to about 0.185 and 0.5 to almost nothing.
float power16(float f) {
    const float f2 = f * f;
    const float f4 = f2 * f2;
    const float f8 = f4 * f4;
    return f8 * f8;
}

// Point a places and sizes the glow, and b supplies only its depth word. Both must be in front of
// the view. A lamp outside the field is not an error: the call succeeds and writes nothing.
StepResult emitLampGlow(OwnGeometry& g, const LampView& v, const LampGlowShapes& shapes, const Float3& a,
                        const Float3& b, const GlowParams& params, std::uint32_t repeat) {
    const ScreenSpot spot = screenSpot(v, a);
    if (!(spot.depth > 0.0f) || !(std::fabs(spot.sx) < 320.0f) || !(std::fabs(spot.sy) < 112.0f) ||
        !(steps::dot(steps::sub(b, v.t), v.r2) > 0.0f))
        return core::Done{};
    // Two fans of 13 vertices and six rays of 4 make 50 vertices, and three sets of 36 make 108
    // indices. Repeats add indices but no vertices.
    if (!roomFor(g, 50, 108u * repeat))
        return steps::refuse("the lamp glow needs more effect geometry than a frame holds");
    const float depthB = projectToClip(v, b)[2];
    const Float3 clip = projectToClip(v, a);
    // The minimum keeps far lamps from shrinking away. With a minimum of 1.5 and a factor of 1, a
    // focal length over depth of 0.8 still gives 1.5.
    const float scale = std::max(params.minScale, v.projection.focal / spot.depth * params.scaleFactor);
    const std::uint32_t first = static_cast<std::uint32_t>(g.indices.size());
    const GlowTemplate t = glowTemplate(v, clip, depthB, spot, scale, 1.3f, params.glowAlpha, params.colour);
    const float burst = params.burstAlpha / 128.0f;
    glowFan(g, t, shapes.star, shapes.innerRing, kFull, burst, kNoWeight);
    glowRays(g, t, shapes.star, shapes.innerRing, kNoWeight, kFull, burst);
    glowFan(g, t, shapes.outerRing, shapes.innerRing, kFull, params.ringAlpha / 128.0f, {1.0f, 1.0f, 0.625f});
    // Fixed before the loop because each push grows the list. The copies draw the same triangles
    // again, so a repeat of 3 lays the glow over itself three times.
    const std::size_t end = g.indices.size();
    for (std::uint32_t r = 1; r < repeat; ++r)
        for (std::size_t i = first; i < end; ++i) g.indices.push_back(g.indices[i]);
    return core::Done{};
}

StepResult objectGlow(OwnGeometry& g, const LampView& v, const LampGlowShapes& shapes, const facts::ObjectGlow& glow,
                      const Matrix16& m) {
    const Float3 world = steps::xyz(steps::pointTimes(glow.position, m));
    GlowParams p;
    if (glow.directional != 0) {
        // Measures how far the object's third axis points back at the view; with unit axes, 1 is
        // head on. Below 0.5 the glow is dropped. The ring then grows linearly, so a level of 128
        // gives 64 head on, while the burst follows the much steeper sixteenth power.
        const float f = -steps::dot(v.r2, steps::row3(m, 2));
        if (f - 0.5f < 0.0f) return core::Done{};
        p.ringAlpha = std::trunc(static_cast<float>(glow.ringLevel) * (f - 0.5f));
        p.burstAlpha = std::trunc(std::max(0.0f, power16(f)) * static_cast<float>(glow.burstLevel));
    } else {
        p.ringAlpha = glow.ringLevel;
        p.burstAlpha = glow.burstLevel;
    }
    p.colour = {glow.red / 255.0f, glow.green / 255.0f, glow.blue / 255.0f};
    p.glowAlpha = 128.0f;
    p.minScale = glow.minScale;
    p.scaleFactor = glow.scaleFactor;
    return emitLampGlow(g, v, shapes, world, world, p, 3);
}

// Draws two glows at the same place: one whose burst and ring strengthen as the matrix's third
// axis turns towards the view, then a steady one without a burst.
StepResult viewGlow(OwnGeometry& g, const LampView& v, const LampGlowShapes& shapes, const facts::ViewGlow& vg) {
    const Float3 direction = steps::row3(vg.matrix, 2);
    const Float3 position = steps::row3(vg.matrix, 3);
    const float f = -steps::dot(v.r2, direction);
    if (f - vg.threshold < 0.0f) return core::Done{};
    GlowParams p;
    p.colour = {vg.red / 255.0f, vg.green / 255.0f, vg.blue / 255.0f};
    p.glowAlpha = vg.glowAlpha;
    p.burstAlpha = std::trunc(std::max(0.0f, power16(f)) * 80.0f);
    p.ringAlpha = std::trunc((f - vg.threshold) * 128.0f);
    p.minScale = p.scaleFactor = 1.5f;
    StepResult r = emitLampGlow(g, v, shapes, position, position, p, 3);
    if (!r.ok) return r;
    // The parameters are reused, so colour and glow alpha carry over. The threshold that gated the
    // glow now also serves as its size, both as the minimum and as the factor.
    p.burstAlpha = 0.0f;
    p.ringAlpha = 128.0f;
    p.minScale = p.scaleFactor = vg.threshold;
    return emitLampGlow(g, v, shapes, position, position, p, 3);
}

// Turns everything written since first into one draw, or none if every lamp was culled. The caller
// must read first before its first glow, and nothing else may write indices meanwhile.
void closeGlow(CommandStream& stream, const Scene& scene, std::uint32_t first) {
    const std::uint32_t now = static_cast<std::uint32_t>(stream.ownGeometry.indices.size());
    if (now > first) stream.append(kLampGlowRow, effectCommand(first, now - first, scene.lampGlowState));
}

// The point goes through the ring entry's matrix and then the camera matrix. Colour and alpha
// bytes are divided by 128, so a colour byte of 255 comes out just under 2.
void emitTrailVertex(OwnGeometry& g, const Matrix16& ring, const Float3& p, const std::uint8_t* colour,
                     std::uint32_t alpha, const sim::ViewFacts& facts) {
    const Float4 world = core::transformPoint(facts::cameraMatrix(facts), steps::pointTimes(p, ring));
    OwnVertex v;
    for (int k = 0; k < 3; ++k) {
        v.words[k] = world[k];
        v.words[6 + k] = static_cast<float>(colour[k]) / 128.0f;
    }
    v.words[9] = static_cast<float>(alpha) / 128.0f;
    g.vertices.push_back(v);
}

} // namespace

// Entries 0 to 14 rise along a sine from 0 to about 126, and entries 15 to 29 fall from about 128
// to about 1. The blink functions pick a half by offsetting their index.
BlinkRamp blinkRamp() {
    BlinkRamp ramp{};
    for (int i = 0; i < 15; ++i) {
        const float a = static_cast<float>(i) * 3.1415927f / 15.0f;
        ramp[i] = static_cast<std::uint8_t>(std::trunc(64.0f + 64.0f * core::sinf(a - 1.5707964f)));
        ramp[15 + i] = static_cast<std::uint8_t>(std::trunc(64.0f + 64.0f * core::sinf(a + 1.5707964f)));
    }
    return ramp;
}

// A negative kind is steadily lit. Otherwise the cycle is 15 ticks rising, 60 full and 15 falling,
// and the longer period adds 30 dark ticks. For kind 1, phase 100 and tick 30, 130 wraps to 10 and
// reads ramp[10].
std::uint8_t glareBlink(const BlinkRamp& ramp, std::int16_t phase, std::int16_t kind, std::uint32_t tick) {
    if (kind < 0) return 128;
    const std::int32_t period = kind == 0 ? 90 : 120;
    std::int32_t p = phase + static_cast<std::int32_t>(tick % static_cast<std::uint32_t>(period));
    // A single subtraction is enough for phases below the period. A sum that is still too large,
    // or negative, ends up dark.
    if (p >= period) p -= period;
    if (p < 0) return 0;
    if (p < 15) return ramp[p];
    if (p < 75) return 128;
    // Maps 75 to 89 onto 15 to 29, the falling half of the ramp.
    if (p < 90) return ramp[p - 60];
    return 0;
}

// Four equal parts of 15 ticks: rising, full, falling and dark. Phase 50 at tick 85 gives 50 + 25
// = 75, which wraps to 15 and is full.
std::uint8_t stripBlink(const BlinkRamp& ramp, std::uint32_t phase, std::uint32_t tick) {
    std::uint32_t p = phase + tick % 60;
    if (p >= 60) p -= 60;
    if (p < 15) return ramp[p];
    if (p < 30) return 128;
    if (p < 45) return ramp[p - 15];
    return 0;
}

StepResult courseLamps(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    if (!(facts::verticalAngle(facts) > 0.0f) || scene.blockLamps.empty()) return core::Done{};
    // The whole list is checked before anything is drawn, because the loops below and the
    // functions they call index blockLamps directly.
    for (std::uint32_t i = 0; i < blockCount(facts); ++i) {
        if (blockOf(facts, i) >= scene.blockLamps.size()) {
            return steps::refuse("the course's block list names block " + std::to_string(blockOf(facts, i)) +
                                 ", and the scene's lamps cover " + std::to_string(scene.blockLamps.size()));
        }
    }
    const LampView v = lampView(stream, facts);
    static const BlinkRamp ramp = blinkRamp();
    static const CourseGlowShapes shapes;
    courseGlow(stream, scene, facts, v, shapes);

    std::uint32_t accepted = 0;
    std::vector<DrawCommand>& halo = stream.rows[kCourseHaloRow];
    for (std::uint32_t i = 0; i < blockCount(facts) && accepted < kGlareCap; ++i) {
        for (const CourseGlare& glare : scene.blockLamps[blockOf(facts, i)].glares) {
            const std::uint8_t c = glareBlink(ramp, static_cast<std::int16_t>(glare.blinkPhase), glare.blinkCycle,
                                              facts::blinkTick(facts));
            if (c == 0) continue;
            const std::uint32_t first = static_cast<std::uint32_t>(stream.ownGeometry.indices.size());
            if (!emitGlare(stream.ownGeometry, v, glare, c)) continue;
            // Neighbouring glares with the same state share a draw: three in a row become one of
            // 18 indices. This holds because their indices are contiguous, as skipped glares write
            // none and the strips come after this loop.
            if (!halo.empty() && halo.back().material == static_cast<std::int32_t>(glare.drawState)) {
                halo.back().indexCount += 6;
            } else {
                stream.append(kCourseHaloRow, effectCommand(first, 6, glare.drawState));
            }
            ++accepted;
        }
    }
    return blinkingStrips(stream, scene, facts, ramp);
}

// Counts over all the scene's blocks rather than those one picture lists, so the result depends on
// the scene alone.
StreamRoom streamRoomOf(const Scene& scene) {
    StreamRoom room;
    room.ownVertices = kOwnVertexRoom;
    room.ownIndices = kOwnIndexRoom;
    for (const std::array<CoursePass, 2>& passes : scene.blockPasses) {
        room.rows[kCourse0Row] += passes[0].draws.size();
        room.rows[kCourse1Row] += passes[1].draws.size();
    }
    std::size_t glows = 0;
    std::size_t glares = 0;
    std::size_t mostGlares = 0;
    for (const BlockLamps& lamps : scene.blockLamps) {
        glows += lamps.glows.size();
        glares += lamps.glares.size();
        mostGlares = std::max(mostGlares, lamps.glares.size());
        room.rows[kCourseStripsRow] += lamps.blinkingStrips.size();
    }
    // The glow is one draw; the glares' cap is checked between blocks, so
    // the last block's glares may all follow the cap's last but one.
    room.rows[kCourseGlowRow] = glows != 0 ? 1 : 0;
    // Counts a draw per glare, as if no neighbours merged. With 5000 glares and at most 40 in a
    // block this gives 1063.
    room.rows[kCourseHaloRow] = std::min<std::size_t>(glares, kGlareCap - 1 + mostGlares);
    return room;
}

void reserveStreamRoom(CommandStream& stream, const StreamRoom& room) {
    stream.ownGeometry.vertices.reserve(room.ownVertices);
    stream.ownGeometry.indices.reserve(room.ownIndices);
    for (std::size_t row = 0; row < kStreamRows; ++row) stream.rows[row].reserve(room.rows[row]);
    // The HUD layer's whole capacity: a text seen first late in a race (a
    // banner's mesh letters are hundreds of triangles) then takes no new
    // storage.
    stream.layer.quads.reserve(kLayerQuads);
    stream.layer.triangles.reserve(kLayerTriangles);
}

// Each trail is a ribbon through a ring of eight past positions, walked from the newest backwards.
// Every position adds one vertex at each edge.
StepResult lightTrails(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    if (!(facts::verticalAngle(facts) > 0.0f)) return core::Done{};
    OwnGeometry& g = stream.ownGeometry;
    // The index is used for both the facts' cars and the scene's car sets, so it is limited by the
    // shorter of them.
    const std::uint32_t cars = std::min<std::uint32_t>(std::min<std::uint32_t>(facts.carCount, sim::kFactsCars),
                                                       static_cast<std::uint32_t>(scene.carSets.size()));
    for (std::uint32_t i = 0; i < cars; ++i) {
        const sim::CarFacts& car = facts.cars[i];
        if (facts::trailsOn(car) == 0) continue;
        if (facts::trailHead(car) >= 8)
            return steps::refuse("a car's light trails name an entry of the ring that does not exist");
        for (const assets::TrailRecord& e : scene.carSets[i].lightTrails) {
            if (e.channel > 2)
                core::contractViolated("a light trail's lamp is 0 to 2 (the car file reader refuses any other)");
            if (facts::lampOff(car, e.channel) != 0) continue;
            // The most a trail can need: eight positions of two vertices give 16, and a strip of
            // 16 has 14 triangles, or 42 indices.
            if (!roomFor(g, 16, 42))
                return steps::refuse("the cars' light trails need more effect geometry than a frame holds");
            const std::uint32_t base = static_cast<std::uint32_t>(g.vertices.size());
            const std::uint32_t first = static_cast<std::uint32_t>(g.indices.size());
            std::uint32_t b = facts::trailHead(car);
            std::uint32_t alpha = 0;
            // Stops at the first invalid entry, so older positions beyond a gap are not joined to
            // the newer ones.
            for (std::uint32_t n = 0; n < 8 && ((facts::trailValid(car) >> b) & 1u) != 0; ++n) {
                const std::uint32_t s = facts::trailStrength(car, b, e.channel);
                // The ribbon starts invisible at the car and gains at most 64 per position,
                // limited by the stored strength. With a strength of 128 throughout, the alphas
                // run 0, 64, 128, 128.
                alpha = n == 0 ? 0 : std::min(s, alpha + 64);
                emitTrailVertex(g, facts::trailRing(car, b), e.from, &e.bytes[0], alpha, facts);
                emitTrailVertex(g, facts::trailRing(car, b), e.to, &e.bytes[3], alpha, facts);
                // Unsigned wrap and the mask take entry 0 back to entry 7.
                b = (b - 1) & 7u;
            }
            const std::uint32_t k = static_cast<std::uint32_t>(g.vertices.size()) - base;
            // One position makes no surface. Its vertices are taken back, and no indices have been
            // written yet, so the geometry is as it was before this trail.
            if (k < 4) {
                g.vertices.resize(base);
                continue;
            }
            for (std::uint32_t j = 2; j < k; ++j) {
                g.indices.push_back(base + j - 2);
                g.indices.push_back(base + j - 1);
                g.indices.push_back(base + j);
            }
            stream.append(kLightTrailsRow, effectCommand(first, 3 * k - 6, scene.lightTrailState));
        }
    }
    return core::Done{};
}

StepResult sceneryLampGlow(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    if (!(facts::verticalAngle(facts) > 0.0f)) return core::Done{};
    const facts::ViewGlow vg = facts::viewGlowOf(facts);
    const std::uint32_t objects = std::min<std::uint32_t>(facts.objectCount, sim::kFactsObjects);
    bool any = vg.on != 0;
    // Stops at the first object with a glow; when there is none and the view glow is off, the step
    // ends before the view is set up.
    for (std::uint32_t i = 0; i < objects && !any; ++i) any = facts::glowCount(facts.objects[i]) != 0;
    if (!any) return core::Done{};
    const LampView v = lampView(stream, facts);
    static const LampGlowShapes shapes;
    const std::uint32_t first = static_cast<std::uint32_t>(stream.ownGeometry.indices.size());
    for (std::uint32_t i = 0; i < objects; ++i) {
        const sim::ObjectFacts& object = facts.objects[i];
        const std::uint32_t glows = std::min<std::uint32_t>(facts::glowCount(object), 5);
        for (std::uint32_t k = 0; k < glows; ++k) {
            StepResult r =
                objectGlow(stream.ownGeometry, v, shapes, facts::objectGlowOf(object.beacons[k]), object.parts[0]);
            if (!r.ok) return r;
        }
    }
    if (vg.on != 0) {
        // Written into the same run of indices as the objects' glows, so closeGlow covers both
        // with one draw.
        StepResult r = viewGlow(stream.ownGeometry, v, shapes, vg);
        if (!r.ok) return r;
    }
    closeGlow(stream, scene, first);
    return core::Done{};
}

StepResult carLampGlow(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, float wideFactor) {
    if (!(facts::verticalAngle(facts) > 0.0f)) return core::Done{};
    const LampView v = lampView(stream, facts);
    static const LampGlowShapes shapes;
    const std::uint32_t first = static_cast<std::uint32_t>(stream.ownGeometry.indices.size());
    const std::uint32_t cars = std::min<std::uint32_t>(facts.carCount, sim::kFactsCars);
    for (std::uint32_t i = 0; i < cars; ++i) {
        const sim::CarFacts& car = facts.cars[i];
        if (!facts::carShown(car, wideFactor) || facts::lampCount(car) == 0) continue;
        const Matrix16& world = facts::world(car);
        // The same measure as for directional object glows: cars whose third axis doesn't point
        // back at the view by at least 0.5 show no lamp glow. The negated test below also drops a
        // NaN.
        const float facing = -steps::dot(v.r2, steps::row3(world, 2));
        if (!(facing - 0.5f >= 0.0f)) continue;
        const float level = facts::lampLevel(car);
        GlowParams p;
        p.colour = {1.0f, 1.0f, 1.0f};
        p.glowAlpha = std::trunc(std::max(0.0f, power16(facing)) * level);
        float burst = level * (facing - 0.5f);
        if (facts::lampDivisor(car) != 1) burst = burst / static_cast<float>(facts::lampDivisor(car));
        // The shift takes an eighth and drops the remainder: a level of 200 seen head on gives
        // 100, and a word of 100 becomes 12.
        p.burstAlpha = static_cast<float>(core::consoleWord(burst) >> 3);
        p.ringAlpha = 128.0f;
        p.minScale = 1.5f;
        p.scaleFactor = 1.0f;
        const Float3 offset = facts::lampOffset(car);
        for (std::uint32_t j = 0; j < facts::lampCount(car); ++j) {
            // Lamp 1 is lamp 0 mirrored across the car's middle, so one stored offset serves both.
            const Float3 local{j == 1 ? -offset[0] : offset[0], offset[1], offset[2]};
            const Float3 a = steps::xyz(steps::pointTimes(local, world));
            // Lies further along the car's own z axis than the lamp and is used for depth only;
            // the glow is still drawn at a.
            const Float3 b =
                steps::xyz(steps::pointTimes({local[0], local[1], local[2] + facts::lampReach(car)}, world));
            StepResult r = emitLampGlow(stream.ownGeometry, v, shapes, a, b, p, 1);
            if (!r.ok) return r;
        }
    }
    closeGlow(stream, scene, first);
    return core::Done{};
}

} // namespace varnel::render
