// The effect geometry the picture builds for itself: the shared view records,
// the smoke's three layered quads per particle and the sparks, replayed from
// each emitter's seed and age the way the game moved them.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include "core/maths.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varnel::render {

namespace {

// Triangles 0 1 2 and 2 1 3 share the edge from 1 to 2 and turn the same way, so callers must push
// their four vertices in that order. With base 8 the indices are 8, 9, 10, 10, 9, 11.
void appendQuadIndices(OwnGeometry& g, std::uint32_t base) {
    for (const std::uint32_t k : {0u, 1u, 2u, 2u, 1u, 3u}) g.indices.push_back(base + k);
}

// A mesh of -1 goes with draws whose index range lies in the stream's own geometry.
DrawCommand effectCommand(std::uint32_t firstIndex, std::uint32_t count, std::uint32_t material) {
    DrawCommand c;
    c.mesh = -1;
    c.firstIndex = firstIndex;
    c.indexCount = count;
    c.material = static_cast<std::int32_t>(material);
    return c;
}

// ---- Sparks ----------------------------------------------------------------

struct SparkView {
    Float3 r0{}, r1{}, r2{}, t{};
    ViewProjection projection;
    float minWidth = 0.0f;
    float nearLimit = 0.0f;
    float farLimit = 0.0f;
    // The index count before the first spark is emitted; closeSparkDraw measures the draw from
    // here.
    std::uint32_t firstIndex = 0;
};

// x and y are already divided by depth, so they compare directly with the half-angle tangents.
struct ViewPoint {
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f;
};

SparkView makeSparkView(const CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, float zoom) {
    SparkView v;
    v.r0 = facts::cameraAxis(facts, 0);
    v.r1 = facts::cameraAxis(facts, 1);
    v.r2 = facts::cameraAxis(facts, 2);
    v.t = facts::cameraAxis(facts, 3);
    v.projection = viewProjection(facts);
    const float th = v.projection.tanHalfHeight;
    // The ribbon width at depth 1 is one output pixel divided by the zoom, or one 112th of the
    // half height if that is greater. An output 1080 high at zoom 1 gives th / 540 against th /
    // 112, so the second wins; the first takes over once half the height times the zoom falls
    // below 112.
    v.minWidth = std::max(th / (static_cast<float>(stream.camera.outputHeight) * 0.5f * zoom), th / 112.0f);
    // A half-width tangent of 1 gives a focal length of 320 and a limit of 1.0625. Depths are
    // truncated before the comparison, so 1.9 is dropped and 2.0 is kept.
    v.nearLimit = 340.0f / v.projection.focal;
    v.farLimit = v.projection.focal * 6.0f / sparkConstantsOf(scene).farDivisor;
    v.firstIndex = static_cast<std::uint32_t>(stream.ownGeometry.indices.size());
    return v;
}

ViewPoint toViewPlane(const SparkView& v, const Float3& p) {
    const Float3 d = steps::sub(p, v.t);
    const float depth = steps::dot(d, v.r2);
    // The negated test also catches NaN, so the division below runs only with a positive depth.
    if (!(depth > 0.0f)) return {0.0f, 0.0f, depth};
    return {steps::dot(d, v.r0) / depth, steps::dot(d, v.r1) / depth, depth};
}

// Drops the fraction of depths within the signed 32-bit range. Larger values and NaN come back
// unchanged, and a NaN then fails the near test in emitSpark.
float cutDepth(float depth) {
    if (depth > -2147483648.0f && depth < 2147483648.0f) return std::trunc(depth);
    return depth;
}

// The half screen measures 320 by 112 units and the limit sits a sixteenth of a unit inside it, so
// a point exactly on the edge gives 320 and fails.
bool onGameScreen(const SparkView& v, const ViewPoint& p) {
    return std::fabs(p.x / v.projection.tanHalfWidth) * 320.0f <= 319.9375f &&
           std::fabs(p.y / v.projection.tanHalfHeight) * 112.0f <= 111.9375f;
}

// Builds a four-cornered strip around the segment, widened at right angles to its direction in the
// view plane, so it keeps facing the camera.
void emitSparkRibbon(OwnGeometry& g, const SparkView& v, const Float3& p1, const Float4& c1, const Float3& p2,
                     const Float4& c2) {
    const ViewPoint q1 = toViewPlane(v, p1);
    const ViewPoint q2 = toViewPlane(v, p2);
    const float ex = q2.x - q1.x;
    const float ey = q2.y - q1.y;
    const float length = std::sqrt(ex * ex + ey * ey);
    float nx = 0.0f;
    float ny = 1.0f;
    // A segment seen end on has no direction; the default normal then widens it along r1 and
    // avoids a division by zero.
    if (length > 0.0f) {
        nx = -ey / length;
        ny = ex / length;
    }
    const std::uint32_t base = static_cast<std::uint32_t>(g.vertices.size());
    const auto put = [&](const Float3& p, const Float4& colour, float depth) {
        // Scaling by depth cancels the perspective division, so the strip is equally wide on
        // screen at both ends.
        const float half = v.minWidth * 0.5f * depth;
        const float ax = half * nx;
        const float ay = half * ny;
        OwnVertex plus, minus;
        for (int k = 0; k < 3; ++k) {
            plus.words[k] = p[k] + ax * v.r0[k] + ay * v.r1[k];
            minus.words[k] = p[k] - ax * v.r0[k] - ay * v.r1[k];
        }
        for (int k = 0; k < 4; ++k) {
            plus.words[6 + k] = colour[k] / 128.0f;
            minus.words[6 + k] = colour[k] / 128.0f;
        }
        g.vertices.push_back(plus);
        g.vertices.push_back(minus);
    };
    put(p1, c1, q1.depth);
    put(p2, c2, q2.depth);
    appendQuadIndices(g, base);
}

Float3 offsetAlong(const Float3& p, float amount, const Float3& axis, float sign) {
    return {p[0] + sign * (amount * axis[0]), p[1] + sign * (amount * axis[1]), p[2] + sign * (amount * axis[2])};
}

// Draws one spark as three ribbons: two from head to tail, shifted to either side along r1, and a
// brighter one from head to middle between them.
void emitSparkShape(OwnGeometry& g, const SparkView& v, const Spark& spark, const ViewPoint& h, const ViewPoint& t,
                    int shift) {
    const std::uint32_t b = spark.brightness;
    // The shift dims the fourth value only: a brightness of 128 gives 64 here and 128 in c3 at
    // shift 0, but 16 and 32 at shift 2.
    const Float4 c1{98.0f, static_cast<float>(b >> 2), 0.0f, static_cast<float>(b >> (shift + 1))};
    const Float4 c2{128.0f, static_cast<float>(b), 0.0f, 0.0f};
    const Float4 c3{128.0f, 128.0f, 98.0f, static_cast<float>(b >> shift)};
    const Float4 c4{16.0f, 0.0f, 0.0f, 0.0f};
    const float u = v.projection.tanHalfHeight / 112.0f;
    const Float3 head = steps::xyz(spark.head);
    const Float3 tail = steps::xyz(spark.tail);
    // Moving a point by depth times u along r1 shifts it by one of the 112 units of the half
    // screen at any distance; the tail moves half as far, so the outer ribbons draw together.
    const float headShift = h.depth * u;
    const float tailShift = 0.5f * t.depth * u;
    emitSparkRibbon(g, v, offsetAlong(head, headShift, v.r1, 1.0f), c1, offsetAlong(tail, tailShift, v.r1, 1.0f), c4);
    emitSparkRibbon(g, v, offsetAlong(head, headShift, v.r1, -1.0f), c1, offsetAlong(tail, tailShift, v.r1, -1.0f), c4);
    emitSparkRibbon(g, v, head, c3, steps::xyz(spark.middle), c2);
}

StepResult emitSpark(OwnGeometry& g, const SparkView& v, const Spark& spark) {
    const ViewPoint h = toViewPlane(v, steps::xyz(spark.head));
    const ViewPoint t = toViewPlane(v, steps::xyz(spark.tail));
    const float hd = cutDepth(h.depth);
    const float td = cutDepth(t.depth);
    // Both ends have to clear the near limit, since a ribbon is not clipped against it. Written
    // this way round, the test drops NaN depths too.
    if (!(hd >= v.nearLimit && td >= v.nearLimit)) return core::Done{};
    // One end on the screen is enough to keep the spark.
    if (!onGameScreen(v, h) && !onGameScreen(v, t)) return core::Done{};
    // Three ribbons take 4 vertices and 6 indices each. The test comes before the first of them,
    // so a spark is never half written.
    if (!roomFor(g, 12, 18)) return steps::refuse("the sparks need more effect geometry than a frame holds");
    emitSparkShape(g, v, spark, h, t, hd > v.farLimit ? 2 : 0);
    return core::Done{};
}

// One command covers all the indices added since makeSparkView, so nothing else may append own
// indices in between. If no spark was kept, no command is added.
void closeSparkDraw(CommandStream& stream, const Scene& scene, const SparkView& v) {
    const std::uint32_t now = static_cast<std::uint32_t>(stream.ownGeometry.indices.size());
    if (now > v.firstIndex)
        stream.append(kSparksRow, effectCommand(v.firstIndex, now - v.firstIndex, scene.sparkState));
}

// The state advances with 32-bit wraparound and the result is its low 15 bits, 0 to 32767. From
// state 0 the first draw is 12345.
std::uint32_t nextDraw(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return state & 0x7FFFu;
}

float drawn(std::uint32_t& state) { return static_cast<float>(nextDraw(state)); }

// A spark's velocity from four draws (the vertical part never upward), its
// brightness from the fifth state.
Spark sparkFrom(const Float4& tailPoint, const Float3& base, const SparkConstants& c, std::uint32_t& state) {
    // The draws stand in separate statements because their order decides which number each part
    // gets; reordering them changes every later spark from the same seed.
    const float vx = (drawn(state) / c.spreadDivisor - 0.25f) + base[0];
    float vy = (drawn(state) / c.liftDivisor - c.liftBias) + base[1];
    if (vy > 0.0f) vy = -vy;
    const float vz = (drawn(state) / c.spreadDivisor - 0.25f) + base[2];
    // The shared scale runs from 0 to just under 8.
    const float k = drawn(state) / 4096.0f;
    nextDraw(state);
    Spark s;
    // Seven bits of the state plus 32 give 32 to 159, which fits the byte.
    s.brightness = static_cast<std::uint8_t>((state & 0x7Fu) + 32u);
    s.velocity = {vx * k, vy * k, vz * k, 0.0f};
    s.tail = tailPoint;
    // A new spark spans two steps of its velocity: middle lies one step beyond the tail and head
    // one beyond that.
    for (int i = 0; i < 3; ++i) s.middle[i] = s.tail[i] + s.velocity[i];
    s.middle[3] = s.tail[3];
    for (int i = 0; i < 3; ++i) s.head[i] = s.middle[i] + s.velocity[i];
    s.head[3] = 1.0f;
    return s;
}

} // namespace

ViewProjection viewProjection(const sim::ViewFacts& facts) {
    const core::SineCosine w = core::sinCos(facts::horizontalAngle(facts) * 0.5f);
    const core::SineCosine h = core::sinCos(facts::verticalAngle(facts) * 0.5f);
    ViewProjection p;
    p.tanHalfWidth = w.sine / w.cosine;
    p.tanHalfHeight = h.sine / h.cosine;
    // The distance at which half the view is 320 units wide: a right-angled horizontal view has a
    // tangent of 1 and a focal length of 320.
    p.focal = 320.0f / p.tanHalfWidth;
    return p;
}

LampView lampView(const CommandStream& stream, const sim::ViewFacts& facts) {
    LampView v;
    v.r0 = facts::cameraAxis(facts, 0);
    v.r1 = facts::cameraAxis(facts, 1);
    v.r2 = facts::cameraAxis(facts, 2);
    v.t = facts::cameraAxis(facts, 3);
    v.projection = viewProjection(facts);
    // The view keeps a pointer, so the stream must outlive it.
    v.stream = &stream;
    v.width = static_cast<float>(stream.camera.outputWidth);
    v.height = static_cast<float>(stream.camera.outputHeight);
    v.aspect = v.width / v.height;
    return v;
}

// The point's transformed fourth component must not be zero. Depth is clamped to 0 to 1, while x
// and y may lie beyond the clip edges.
Float3 projectToClip(const LampView& view, const Float3& point) {
    const Float4 c = steps::pointTimes(point, view.stream->camera.clip);
    return {c[0] / c[3], c[1] / c[3], std::clamp(c[2] / c[3], 0.0f, 1.0f)};
}

DrawCommand emitSmokeQuad(OwnGeometry& geometry, std::uint32_t material, const Float3& centre, const Float3& axisA,
                          const Float3& axisB, const Float4& colour, float uOrigin, float vOrigin) {
    const std::uint32_t first = static_cast<std::uint32_t>(geometry.indices.size());
    const std::uint32_t base = static_cast<std::uint32_t>(geometry.vertices.size());
    // Bit 0 of k picks the side along axisA and bit 1 the side along axisB. Corner 2 is centre -
    // axisA + axisB, with texture position (uOrigin, vOrigin + 1).
    for (std::uint32_t k = 0; k < 4; ++k) {
        const float a = (k & 1u) != 0 ? 1.0f : -1.0f;
        const float b = (k & 2u) != 0 ? 1.0f : -1.0f;
        OwnVertex v;
        for (int i = 0; i < 3; ++i) v.words[i] = centre[i] + a * axisA[i] + b * axisB[i];
        for (int i = 0; i < 4; ++i) v.words[6 + i] = colour[i];
        v.words[10] = uOrigin + static_cast<float>(k & 1u);
        v.words[11] = vOrigin + static_cast<float>((k >> 1) & 1u);
        geometry.vertices.push_back(v);
    }
    appendQuadIndices(geometry, base);
    return effectCommand(first, 6, material);
}

StepResult smokeDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    // A zero angle would make the half-height tangent zero, and the culling below divides by it.
    if (!(facts::verticalAngle(facts) > 0.0f)) return core::Done{};
    const std::size_t n = facts.particleCount;
    // Three quads for each particle are reserved before culling, so 10 particles ask for 120
    // vertices and 180 indices, and a refusal comes before anything is appended.
    if (!roomFor(stream.ownGeometry, 12 * n, 18 * n))
        return steps::refuse("the particles need more effect geometry than a frame holds");
    const ViewProjection p = viewProjection(facts);
    const float nearLimit = p.focal * 0.1f;
    const Float3 t = facts::cameraAxis(facts, 3);
    const Float3 r0 = facts::cameraAxis(facts, 0);
    const Float3 r1 = facts::cameraAxis(facts, 1);
    const Float3 r2 = facts::cameraAxis(facts, 2);
    const std::size_t count = std::min<std::size_t>(n, sim::kFactsParticles);
    for (std::size_t i = 0; i < count; ++i) {
        const sim::ParticleFacts& particle = facts.particles[i];
        const Float3 position{particle.x, particle.y, particle.z};
        const Float3 d = steps::sub(position, t);
        const float depth = steps::dot(d, r2);
        if (depth < nearLimit) continue;
        // Only the centre is tested, and against 1791 units where the screen edge is at 320, so a
        // large particle centred off the screen can still reach into it.
        if (std::fabs(steps::dot(d, r0) / (depth * p.tanHalfWidth)) * 320.0f > 1791.0f) continue;
        if (std::fabs(steps::dot(d, r1) / (depth * p.tanHalfHeight)) * 112.0f > 1791.0f) continue;
        const float sa = particle.size * 0.0625f;
        // The factor turns r0's units into r1's so that the quad covers half as many of the
        // 112-unit lines as of the 320-unit columns. With size 16, focal 320 and a half-height
        // tangent of 0.35, sa is 1 and sb is 0.5.
        const float sb = particle.size * 0.03125f * p.focal * p.tanHalfHeight / 112.0f;
        const Float3 a{sa * r0[0], sa * r0[1], sa * r0[2]};
        const Float3 b{sb * r1[0], sb * r1[1], sb * r1[2]};
        const std::array<std::int16_t, 4> offsets = facts::smokeOffsets(particle);
        const Float4 tinted{particle.colour[0] / 128.0f, particle.colour[1] / 128.0f, particle.colour[2] / 128.0f,
                            1.0f};
        // The particle's fourth colour value goes into this first layer alone; the next two take
        // its tint and their own texture offsets, where 128 becomes 0.25. The three are appended
        // in the order of their states.
        stream.append(kSmokeRow,
                      emitSmokeQuad(stream.ownGeometry, scene.smokeStates[0], position, a, b,
                                    {1.9921875f, 1.9921875f, 1.9921875f, particle.colour[3] / 128.0f}, 0.0f, 0.0f));
        stream.append(kSmokeRow, emitSmokeQuad(stream.ownGeometry, scene.smokeStates[1], position, a, b, tinted,
                                               offsets[0] / 512.0f, offsets[1] / 512.0f));
        stream.append(kSmokeRow, emitSmokeQuad(stream.ownGeometry, scene.smokeStates[2], position, a, b, tinted,
                                               offsets[2] / 512.0f, offsets[3] / 512.0f));
    }
    return core::Done{};
}

SparkConstants sparkConstantsOf(const Scene& scene) {
    // Equal sizes make the copy fit, but do not check the order: the struct's fields must follow
    // the array's.
    static_assert(sizeof(SparkConstants) == sizeof(scene.sparkConstants));
    SparkConstants c;
    std::memcpy(&c, scene.sparkConstants.data(), sizeof c);
    return c;
}

// Rebuilds the whole set from the seed on each call, so equal emitter facts and constants give
// equal sparks and nothing is carried between frames.
void simulateSparks(SparkSet& set, const SparkEmitterFacts& emitter, const SparkConstants& constants) {
    set = SparkSet{};
    if (emitter.age >= 59) return;
    std::uint32_t state = emitter.seed;
    for (std::uint32_t j = 0; j < 72; ++j) {
        // The start lies from 4 below to just under 4 above the emitter: a draw of 16384 gives no
        // offset. Each spark uses seven draws, x and z here and then five in sparkFrom.
        const float x = (drawn(state) / 4096.0f + emitter.position[0]) - 4.0f;
        const float z = (drawn(state) / 4096.0f + emitter.position[2]) - 4.0f;
        set.sparks[j] = sparkFrom({x, emitter.position[1], z, 1.0f},
                                  {emitter.velocity[0], emitter.velocity[1], emitter.velocity[2]}, constants, state);
        set.alive[j] = 1;
    }
    set.count = 72;
    // The steps go on from where the births left the generator.
    set.state = state;
    for (std::uint32_t step = 1; step <= emitter.age; ++step) stepSparks(set, step, constants);
}

void stepSparks(SparkSet& set, std::uint32_t step, const SparkConstants& constants) {
    std::uint32_t children = 0;
    for (std::size_t j = 0; j < set.sparks.size(); ++j) {
        if (set.alive[j] == 0) continue;
        // A 2 marks a child that has not yet had its turn. It becomes live without moving, in this
        // pass if its slot lies ahead of the parent's, otherwise in the next step.
        if (set.alive[j] == 2) {
            set.alive[j] = 1;
            continue;
        }
        Spark& s = set.sparks[j];
        if (children < 4) {
            // The draw is spent even when the step or the count then forbids a child, but not once
            // four were born in this step. Below 8192 is a chance of one in four.
            const std::uint32_t r = nextDraw(set.state);
            if (r < 8192 && step < 46 && set.count < 96) {
                std::size_t free = set.sparks.size();
                // Searches downwards and stops on the highest free slot; the count test above has
                // to come first.
                while (free-- > 0 && set.alive[free] != 0) {}
                const float vx = s.velocity[0];
                const float vy = -s.velocity[1];
                const float vz = s.velocity[2];
                const float length = std::sqrt(vx * vx + vy * vy + vz * vz);
                // With zero velocity the huge scale times zero is still zero, so the base stays
                // zero instead of turning into NaN.
                const float scale = length == 0.0f ? 3.4028235e38f : 1.0f / length;
                Spark child = sparkFrom(s.head, {vx * scale, vy * scale, vz * scale}, constants, set.state);
                // This changes later movement only; the child's middle and head were already
                // placed with the unlimited velocity.
                if (child.velocity[1] < constants.riseLimit) child.velocity[1] = constants.riseLimit;
                set.sparks[free] = child;
                set.alive[free] = 2;
                ++set.count;
                ++children;
                s.brightness = 128;
            }
        }
        // Tail and middle follow on even steps only, so the spark stretches on odd ones while its
        // head moves on.
        if (step % 2 == 0) {
            s.tail = s.middle;
            s.middle = s.head;
        }
        for (int i = 0; i < 3; ++i) s.head[i] = s.head[i] + s.velocity[i];
        // Worked out as an int so that it cannot wrap below zero: 20 becomes 12 and is held at 16.
        // A parent just set to 128 ends the step at 120.
        const int dimmer = static_cast<int>(s.brightness) - 8;
        s.brightness = static_cast<std::uint8_t>(dimmer >= 16 ? dimmer : 16);
        s.velocity[1] = s.velocity[1] + constants.gravity;
        // About one spark in 27 dies in each step. Its slot is free at once, so a later spark in
        // the same pass may put a child there.
        if (nextDraw(set.state) < 1200) {
            set.alive[j] = 0;
            --set.count;
        }
    }
}

StepResult emitterSparks(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, float zoom) {
    if (!(facts::verticalAngle(facts) > 0.0f) || facts.ringCount == 0) return core::Done{};
    // Made once, before any spark is emitted, so that one draw takes in the sparks of all
    // emitters.
    const SparkView v = makeSparkView(stream, scene, facts, zoom);
    const SparkConstants constants = sparkConstantsOf(scene);
    SparkSet set;
    const std::uint32_t count = std::min<std::uint32_t>(facts.ringCount, sim::kFactsRing);
    for (std::uint32_t e = 0; e < count; ++e) {
        const facts::SparkEmitter emitter = facts::sparkEmitterOf(facts.ring[e]);
        simulateSparks(set, {emitter.age, emitter.position, emitter.velocity, emitter.seed}, constants);
        for (std::size_t j = 0; j < set.sparks.size(); ++j) {
            // Children still marked 2 are left out until their first turn.
            if (set.alive[j] != 1) continue;
            StepResult r = emitSpark(stream.ownGeometry, v, set.sparks[j]);
            if (!r.ok) return r;
        }
    }
    closeSparkDraw(stream, scene, v);
    return core::Done{};
}

// Draws sparks whose three points are given, without any simulation, as a draw of their own. The
// velocity stays unset because emission does not read it.
StepResult requestSparks(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                         std::span<const ExtraSpark> sparks, float zoom) {
    if (!(facts::verticalAngle(facts) > 0.0f) || sparks.empty()) return core::Done{};
    const SparkView v = makeSparkView(stream, scene, facts, zoom);
    for (const ExtraSpark& extra : sparks) {
        Spark s;
        s.tail = {extra.tail[0], extra.tail[1], extra.tail[2], 1.0f};
        s.middle = {extra.middle[0], extra.middle[1], extra.middle[2], 1.0f};
        s.head = {extra.head[0], extra.head[1], extra.head[2], 1.0f};
        s.brightness = extra.brightness;
        StepResult r = emitSpark(stream.ownGeometry, v, s);
        if (!r.ok) return r;
    }
    closeSparkDraw(stream, scene, v);
    return core::Done{};
}

} // namespace varnel::render
