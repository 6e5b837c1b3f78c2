/*
 * Builds one picture's command stream from two ticks' facts, the view's last cached record and the
 * settings. buildFrame checks the request, blends the facts in place inside the record it will
 * return, and rejects a camera without a usable projection before buildCamera divides by its
 * terms. sceneFacts and postValues then append to the same stream, so the camera block exists
 * before the scene steps run. The last picture's record supplies the previous matrices and car
 * transforms for motion, and the new record has to be handed back with the next picture. A failing
 * step ends the build through failInto, which leaves an invalid record behind.
 */
#include "render/frame/build_frame.hpp"

#include "core/contract.hpp"
#include "core/maths.hpp"
#include "render/frame/character_tick.hpp"
#include "render/frame/depth_of_field.hpp"
#include "render/frame/frame_facts_check.hpp"
#include "render/frame/view_fact_fields.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

namespace varnel::render {

namespace {

namespace names = facts;

// Facts whose values differ here belong to different scenes: they are not blended with each other,
// and nothing cached from one is used as history for the other.
std::uint32_t sceneSerial(const sim::ViewFacts& v) { return v.raceWord; }

constexpr Matrix16 kIdentity{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
// Upper bound, exclusive, for a field of view: at this angle the cotangent of its half has fallen
// to zero and the picture would have no scale.
constexpr float kPi = 3.1415927f;

// Rounding can leave the result slightly off current at x = 1, which is why blendIntoCurrent
// returns the untouched facts there instead of blending.
float blend(float previous, float current, float x) { return previous + (current - previous) * x; }

// a x b for row vectors: each row of a through b, summed as the console sums.
Matrix16 frameMultiply(const Matrix16& a, const Matrix16& b) {
    // With row vectors the left matrix applies first, so frameMultiply(view, projection) goes from
    // world to view to clip, and a further factor on the right works on clip coordinates.
    Matrix16 out{};
    for (std::size_t r = 0; r < 4; ++r) {
        const core::Vector4 row{a[4 * r], a[4 * r + 1], a[4 * r + 2], a[4 * r + 3]};
        const core::Vector4 v = core::transformPoint(b, row);
        for (std::size_t c = 0; c < 4; ++c) out[4 * r + c] = v[c];
    }
    return out;
}

float dot3(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// cos / sin of half the angle.
float cotangentOfHalf(float angle) {
    // The angle must lie strictly between 0 and pi, or the sine may be zero; buildFrame tests both
    // fields of view before it builds the camera. A right angle gives 1.
    const core::SineCosine sc = core::sinCos(angle * 0.5f);
    return sc.cosine / sc.sine;
}

// The words hold the floats' bit patterns, so they are reinterpreted and not converted by value.
Matrix16 matrixOfWords(const std::array<std::uint32_t, 16>& words) {
    Matrix16 m{};
    for (std::size_t i = 0; i < 16; ++i) m[i] = std::bit_cast<float>(words[i]);
    return m;
}

} // namespace

// ---- the request's checks ---------------------------------------------------

core::Outcome<core::Done> checkDrawRequest(const DrawRequest& request, const Settings& settings) {
    using R = core::Outcome<core::Done>;
    // A missing pointer is a broken contract and not a reportable failure. The test comes first
    // because the checks below dereference these three pointers.
    if (request.previous == nullptr || request.current == nullptr || request.layer == nullptr) {
        core::contractViolated("a draw request names its previous and current facts and its 2D layer");
    }
    if (!viewFactsFit(*request.previous) || !viewFactsFit(*request.current)) {
        return R::failure("the view's facts are over their capacity");
    }
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too.
    if (!(request.alpha >= 0.0f && request.alpha <= 1.0f)) {
        return R::failure("the interpolation's alpha is outside 0 to 1");
    }
    const HudLayer& layer = *request.layer;
    if (!layer.fits()) {
        return R::failure("the 2D layer has " + std::to_string(layer.quads.size()) + " quads and " +
                          std::to_string(layer.triangles.size()) + " triangles, over the " +
                          std::to_string(kLayerQuads) + " and " + std::to_string(kLayerTriangles) +
                          " a frame may carry");
    }
    // The pre-grade layer is optional, so each test of it is guarded by the null check; when
    // present it meets the same capacity, order and picture rules as the main layer.
    const HudLayer* pre = request.preGradeLayer;
    if (pre != nullptr && !pre->fits()) return R::failure("the pre-grade 2D layer is over the capacity of a frame");
    if (!layer.trianglesInOrder()) {
        return R::failure("the 2D layer's triangles are out of order among its quads (a quadsBefore that goes back "
                          "or names quads the layer lacks)");
    }
    if (layer.namesBoundPicture() || (pre != nullptr && pre->namesBoundPicture())) {
        return R::failure("a 2D layer of the frame names a bound picture, which only the menus' recorder binds");
    }
    if (pre != nullptr && !pre->trianglesInOrder()) {
        return R::failure("the pre-grade 2D layer's triangles are out of order among its quads");
    }
    if (request.turntableSweep != nullptr && request.menuScene == nullptr) {
        return R::failure(
            "a turntable sweep is given for a frame with no menu floor (only a turntable's frame has one)");
    }
    // buildCamera divides by both sizes, for the aspect and for the jitter.
    if (settings.width == 0 || settings.height == 0) return R::failure("the settings' render size is zero");
    // The negated form also refuses NaN. A zoom of at least 1 keeps buildCamera's division of the
    // jitter by the zoom well defined.
    if (!(settings.screenFillZoom >= 1.0f && settings.screenFillZoom <= 4.0f) ||
        !(settings.screenFillLine >= 0.0f && settings.screenFillLine <= 448.0f)) {
        return R::failure("the settings' screen fill is outside its range (a zoom of 1 to 4, a line of the 448)");
    }
    return core::Done{};
}

// ---- interpolation ------------------------------------------------------------

Float4 quaternionOf(const Matrix16& m) {
    // Takes the square root for a component known to be large, so that the divisions by s, four
    // times that component, stay accurate. The matrix must be a pure rotation with unit rows. The
    // identity has trace 3, so s = 4 and the result is (1, 0, 0, 0). A half turn about z has trace
    // -1 and reaches the last case, where s = 4 gives (0, 0, 0, 1).
    const float m00 = m[0], m01 = m[1], m02 = m[2];
    const float m10 = m[4], m11 = m[5], m12 = m[6];
    const float m20 = m[8], m21 = m[9], m22 = m[10];
    const float trace = m00 + m11 + m22;
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        return {s / 4.0f, (m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s};
    }
    if (m00 > m11 && m00 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m00 - m11 - m22);
        return {(m12 - m21) / s, s / 4.0f, (m01 + m10) / s, (m20 + m02) / s};
    }
    if (m11 > m22) {
        const float s = 2.0f * std::sqrt(1.0f + m11 - m00 - m22);
        return {(m20 - m02) / s, (m01 + m10) / s, s / 4.0f, (m12 + m21) / s};
    }
    const float s = 2.0f * std::sqrt(1.0f + m22 - m00 - m11);
    return {(m01 - m10) / s, (m20 + m02) / s, (m12 + m21) / s, s / 4.0f};
}

Matrix16 interpolateTransform(const Matrix16& previous, const Matrix16& current, float x) {
    // Starting from current keeps its fourth column and element 15, and also its rotation when the
    // two rotations are equal.
    Matrix16 out = current;
    bool rotationDiffers = false;
    // The nine rotation elements are compared by their bits. An unchanged rotation skips the trip
    // through quaternions and so comes out bit for bit as it went in, free of rounding drift.
    for (const std::size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
        if (std::bit_cast<std::uint32_t>(previous[i]) != std::bit_cast<std::uint32_t>(current[i])) {
            rotationDiffers = true;
        }
    }
    if (rotationDiffers) {
        const Float4 p = quaternionOf(previous);
        Float4 c = quaternionOf(current);
        // q and -q are the same rotation. A negative dot product means the two lie on opposite
        // halves, and flipping one makes the blend take the shorter turn.
        if (p[0] * c[0] + p[1] * c[1] + p[2] * c[2] + p[3] * c[3] < 0.0f) {
            for (float& v : c) v = -v;
        }
        // A linear blend brought back to unit length. From the identity to a quarter turn about z
        // at x = 0.5, the sum is (0.854, 0, 0, 0.354) with length 0.924, giving (0.924, 0, 0,
        // 0.383), a turn of 45 degrees. After the flip above, unit inputs cannot cancel out, so
        // the length is not zero.
        Float4 q{};
        for (std::size_t k = 0; k < 4; ++k) q[k] = x * c[k] + (1.0f - x) * p[k];
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& v : q) v /= length;
        const float w = q[0], qx = q[1], qy = q[2], qz = q[3];
        // The signs are those of row vectors and must match quaternionOf, which reads z from m01 -
        // m10; changing one function alone would reverse the turn.
        out[0] = 1.0f - 2.0f * (qy * qy + qz * qz);
        out[1] = 2.0f * (qx * qy + w * qz);
        out[2] = 2.0f * (qx * qz - w * qy);
        out[4] = 2.0f * (qx * qy - w * qz);
        out[5] = 1.0f - 2.0f * (qx * qx + qz * qz);
        out[6] = 2.0f * (qy * qz + w * qx);
        out[8] = 2.0f * (qx * qz + w * qy);
        out[9] = 2.0f * (qy * qz - w * qx);
        out[10] = 1.0f - 2.0f * (qx * qx + qy * qy);
    }
    // Translation is blended linearly and apart from the rotation; element 15 stays current's.
    for (std::size_t i = 12; i < 15; ++i) out[i] = blend(previous[i], current[i], x);
    return out;
}

namespace {

// The blend of interpolateViewFacts into `out`, which already holds the
// current facts.
void blendIntoCurrent(sim::ViewFacts& out, const sim::ViewFacts& previous, const sim::ViewFacts& current, float x) {
    // Replaces the whole of out, not just the blended fields. interpolateViewFacts relies on this
    // when it skips its first copy.
    if (x <= 0.0f) {
        out = previous;
        return;
    }
    // Out already holds the current facts, so returning here shows the current tick unblended,
    // also when the scene changed between the ticks.
    if (x >= 1.0f || sceneSerial(previous) != sceneSerial(current)) return;

    // A new camera serial marks a cut. The current camera then stands as it is, since a blend
    // would sweep the view between two unrelated places.
    if (names::cameraSerial(previous) == names::cameraSerial(current)) {
        sim::CameraFacts& c = out.camera;
        const sim::CameraFacts& p = previous.camera;
        c.matrix = interpolateTransform(p.matrix, current.camera.matrix, x);
        c.fieldOfViewY = blend(p.fieldOfViewY, current.camera.fieldOfViewY, x);
        c.fieldOfViewX = blend(p.fieldOfViewX, current.camera.fieldOfViewX, x);
        c.factor = blend(p.factor, current.camera.factor, x);
        c.viewScale = blend(p.viewScale, current.camera.viewScale, x);
    }

    // Cars are matched by index. One that appeared, vanished or changed its jump count between the
    // ticks keeps its current placement and does not slide across the gap. A car past the previous
    // count is taken as not shown before.
    const std::size_t cars = std::min<std::size_t>(current.carCount, sim::kFactsCars);
    for (std::size_t j = 0; j < cars; ++j) {
        const sim::CarFacts& p = previous.cars[j];
        const sim::CarFacts& c = current.cars[j];
        const bool previousShown = j < previous.carCount && (p.drawn != 0 || p.beside != 0);
        const bool currentShown = c.drawn != 0 || c.beside != 0;
        if (previousShown != currentShown || p.jumps != c.jumps) continue;
        sim::CarFacts& o = out.cars[j];
        o.body = interpolateTransform(p.body, c.body, x);
        for (std::size_t w = 0; w < 4; ++w) {
            const sim::WheelFacts& pw = p.wheels[w];
            const sim::WheelFacts& cw = c.wheels[w];
            sim::WheelFacts& ow = o.wheels[w];
            for (std::size_t k = 0; k < 3; ++k) ow.point[k] = blend(pw.point[k], cw.point[k], x);
            // Steps back from the current angle by the part of the tick not yet reached, without
            // reading the previous angle, so a wrap between the ticks cannot turn the wheel the
            // wrong way. With angle 0.1, step 0.4 and x = 0.25 the result is 0.1 - 0.75 * 0.4 =
            // -0.2.
            ow.angle = cw.angle - (1.0f - x) * cw.angleStep;
            ow.wheelAngles[0] = blend(pw.wheelAngles[0], cw.wheelAngles[0], x);
            ow.wheelAngles[1] = blend(pw.wheelAngles[1], cw.wheelAngles[1], x);
        }
        // These values are blended when both ticks carry them; otherwise the current tick's flag
        // and values remain.
        if (p.frameFlag != 0 && c.frameFlag != 0) {
            o.frameFlag = 1;
            o.pitch = blend(p.pitch, c.pitch, x);
            o.roll = blend(p.roll, c.roll, x);
            o.height = blend(p.height, c.height, x);
            o.spin16 = blend(p.spin16, c.spin16, x);
        }
    }

    const std::size_t objects = std::min<std::size_t>(current.objectCount, sim::kFactsObjects);
    const std::size_t previousObjects = std::min<std::size_t>(previous.objectCount, sim::kFactsObjects);
    for (std::size_t i = 0; i < objects; ++i) {
        // Objects are matched by slot and cut count, because their positions in the list may
        // differ between ticks. The first match ends the search. A differing part count leaves the
        // current parts, and an object without a match keeps its current place.
        const sim::ObjectFacts& c = current.objects[i];
        for (std::size_t k = 0; k < previousObjects; ++k) {
            const sim::ObjectFacts& p = previous.objects[k];
            if (p.slot != c.slot || p.cuts != c.cuts) continue;
            if (p.partCount == c.partCount) {
                const std::size_t parts = std::min<std::size_t>(c.partCount, 5);
                for (std::size_t part = 0; part < parts; ++part) {
                    out.objects[i].parts[part] = interpolateTransform(p.parts[part], c.parts[part], x);
                }
            }
            break;
        }
    }

    // The scenery's matrix is stored as words, so it is turned into floats for the blend and back
    // into bits afterwards.
    if (previous.sceneryState.flag != 0 && current.sceneryState.flag != 0) {
        const Matrix16 m = interpolateTransform(matrixOfWords(previous.sceneryState.poolWords),
                                                matrixOfWords(current.sceneryState.poolWords), x);
        for (std::size_t i = 0; i < 16; ++i) out.sceneryState.poolWords[i] = std::bit_cast<std::uint32_t>(m[i]);
    }
}

} // namespace

void interpolateViewFacts(sim::ViewFacts& out, const sim::ViewFacts& previous, const sim::ViewFacts& current, float x) {
    // The copy is skipped for x at or below 0, where blendIntoCurrent overwrites out with the
    // previous facts anyway.
    if (x > 0.0f) out = current;
    blendIntoCurrent(out, previous, current, x);
}

// ---- the camera ------------------------------------------------------------------

std::array<float, 2> halton23(std::uint32_t index) {
    // Mirrors the index's digits behind the point, in base 2 and base 3. Index 1 gives (1/2, 1/3),
    // index 2 gives (1/4, 2/3) and index 3 gives (3/4, 1/9). Results lie in 0 to 1, with 1
    // excluded; index 0 gives (0, 0).
    std::array<float, 2> out{};
    const std::uint32_t bases[2] = {2, 3};
    for (std::size_t k = 0; k < 2; ++k) {
        float f = 1.0f;
        float r = 0.0f;
        for (std::uint32_t i = index; i > 0; i /= bases[k]) {
            f /= static_cast<float>(bases[k]);
            r += f * static_cast<float>(i % bases[k]);
        }
        out[k] = r;
    }
    return out;
}

float pixelAspectOf(const sim::ViewFacts& facts) {
    const float first = facts.viewport[2];
    const float second = facts.viewport[3];
    if (first > 0.0f && second > 0.0f) return second / first;
    return 1.0f;
}

ClipPair projectionOf(const sim::ViewFacts& facts, float a, float jx, float jy) {
    // The view matrix is the camera matrix's inverse, formed by transposing the rotation and
    // projecting the negated position on its rows. That holds only while the rows are
    // perpendicular and of unit length.
    const Matrix16& m = facts.camera.matrix;
    const float* r0 = &m[0];
    const float* r1 = &m[4];
    const float* r2 = &m[8];
    const float* p = &m[12];
    Matrix16 view{r0[0], r1[0], r2[0], 0.0f, r0[1],        r1[1],        r2[1],        0.0f,
                  r0[2], r1[2], r2[2], 0.0f, -dot3(p, r0), -dot3(p, r1), -dot3(p, r2), 1.0f};
    const float n = names::nearPlane(facts);
    const float f = names::farPlane(facts);
    // Narrows the horizontal scale as the picture gets wider, so a wide screen shows more at the
    // sides while the vertical view stays the same. An aspect of 1.777 gives about 0.75.
    const float widen = kGameAspect / a;
    const float sx = cotangentOfHalf(facts.camera.fieldOfViewX) * widen;
    const float sy = -cotangentOfHalf(facts.camera.fieldOfViewY);
    // These terms are multiplied by view depth and then divided by w, which equals view depth, so
    // they shift the whole picture by the same amount at any distance.
    const float xTerm = widen * 0.0015625f + jx;
    const float yTerm = jy - 0.002232143f;
    // Depth runs backwards: 1 at the near plane and 0 at the far plane. With n = 1 and f = 101 the
    // scale is -0.01 and the offset 1.01; depth 1 gives 1.00 / 1 = 1, and depth 101 gives 0 / 101
    // = 0. Depth tests and clears must follow this direction.
    const float depthScale = -n / (f - n);
    const float depthOffset = n * f / (f - n);
    const Matrix16 projection{sx,    0.0f,  0.0f,       0.0f, 0.0f, sy,   0.0f,        0.0f,
                              xTerm, yTerm, depthScale, 1.0f, 0.0f, 0.0f, depthOffset, 0.0f};
    ClipPair out;
    out.clip = frameMultiply(view, projection);
    // The sky uses the same rotation with the camera moved to the origin, except for 1/512 of its
    // height. Travelling therefore brings it no nearer, while climbing 1024 units shifts it by 2.
    // The main clip matrix has to be made before view is overwritten here.
    const float raised[3] = {0.0f, p[1] / 512.0f, 0.0f};
    view[12] = -dot3(raised, r0);
    view[13] = -dot3(raised, r1);
    view[14] = -dot3(raised, r2);
    out.sky = frameMultiply(view, projection);
    return out;
}

Matrix16 screenFillOf(float zoom, float line) {
    return {zoom, 0.0f, 0.0f, 0.0f, 0.0f, zoom, 0.0f,
            0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, -(1.0f - 2.0f * line / 448.0f) * zoom,
            0.0f, 1.0f};
}

CameraHistory buildCamera(CommandStream& stream, const DrawRequest& request, const CachedView& cachedView,
                          const Settings& settings, const sim::ViewFacts& facts, bool sameCamera) {
    StreamCamera& c = stream.camera;
    const float width = static_cast<float>(settings.width);
    const float height = static_cast<float>(settings.height);
    const float aspect = width / height * pixelAspectOf(facts);
    float jx = 0.0f;
    float jy = 0.0f;
    // The phase count is tested for zero because it is the divisor of the remainder below. Adding
    // 1 to the remainder keeps index 0, the corner (0, 0), out of the sequence.
    if (settings.taa && settings.jitter && settings.jitterPhases != 0) {
        const std::array<float, 2> h = halton23(request.frameNumber % settings.jitterPhases + 1);
        // Moves the sample by at most half a pixel each way, in clip units, where a pixel is 2 /
        // width. Frame 0 at height 1080 gives jy = (1/3 - 1/2) * 2 / 1080, about -0.00031.
        jx = (h[0] - 0.5f) * 2.0f / width;
        jy = (h[1] - 0.5f) * 2.0f / height;
    }
    const float zoom = settings.screenFillZoom;
    const float line = settings.screenFillLine;
    // The screen fill below multiplies the jitter by the zoom, so it is divided out here and the
    // final shift equals the jx and jy stored in the stream.
    ClipPair jittered = projectionOf(facts, aspect, jx / zoom, jy / zoom);
    // The pair without jitter is the one kept as history, so that comparing two pictures yields
    // real motion and not the change of sample position.
    ClipPair steady = projectionOf(facts, aspect, 0.0f, 0.0f);
    if (!(zoom == 1.0f && line == 224.0f)) {
        const Matrix16 fill = screenFillOf(zoom, line);
        jittered.clip = frameMultiply(jittered.clip, fill);
        jittered.sky = frameMultiply(jittered.sky, fill);
        steady.clip = frameMultiply(steady.clip, fill);
        steady.sky = frameMultiply(steady.sky, fill);
    }
    c.clip = jittered.clip;
    c.skyClip = jittered.sky;
    c.clipSteady = steady.clip;
    c.skyClipSteady = steady.sky;
    c.jitter = {jx, jy};
    // Without a usable last camera the previous values equal the current ones, so the camera
    // itself adds no motion. Leaving them zero would give meaningless previous positions.
    if (sameCamera) {
        c.previousClipSteady = cachedView.history.clipSteady;
        c.previousSkyClipSteady = cachedView.history.skyClipSteady;
        c.previousJitter = cachedView.history.jitter;
    } else {
        c.previousClipSteady = c.clipSteady;
        c.previousSkyClipSteady = c.skyClipSteady;
        c.previousJitter = c.jitter;
    }
    const Matrix16& m = facts.camera.matrix;
    c.cameraPosition = {m[12], m[13], m[14], m[15]};

    const sim::FogFacts& fog = facts.fog;
    c.fogStart = fog.limit;
    c.fogEnd = fog.far;
    // Fog is on only when its range has a positive length, so a shader that divides by fogEnd -
    // fogStart has a nonzero divisor whenever this flag is 1.
    c.fogOn = fog.far > fog.limit ? 1.0f : 0.0f;
    c.fogZero = 0.0f;
    // The field named red carries a packed colour word in a float's bits; it is copied by bits,
    // since a conversion by value would destroy the colour.
    c.fogColour = std::bit_cast<std::uint32_t>(fog.red);
    c.fogParameters = {fog.green, fog.blue};
    c.fogOne = 1.0f;
    c.fogRecord = {c.fogColour, std::bit_cast<std::uint32_t>(fog.green), std::bit_cast<std::uint32_t>(fog.blue),
                   std::bit_cast<std::uint32_t>(1.0f)};

    c.lightDirections = {};
    c.lightColours = {};
    const sim::LightFacts& light = facts.light;
    const std::uint32_t count = names::lightCount(light);
    // Facts without lights get one fixed light and a grey ambient. Its direction is divided by the
    // root of 0.09 + 0.64 + 0.25 = 0.98 to make it a unit vector.
    if (count == 0) {
        const float length = std::sqrt(0.98f);
        c.lightCount = 1;
        c.lightDirections[0] = {0.3f / length, -0.8f / length, 0.5f / length, 0.0f};
        c.lightColours[0] = {0.6f, 0.6f, 0.6f, 0.0f};
        c.ambient = {0.45f, 0.45f, 0.45f, 0.0f};
    } else {
        // The stream's light arrays are filled for four lights at most; further ones are dropped.
        c.lightCount = std::min<std::uint32_t>(count, 4);
        for (std::uint32_t k = 0; k < c.lightCount; ++k) {
            const names::LightOf one = names::lightOf(light, k);
            c.lightDirections[k] = one.direction;
            c.lightColours[k] = {one.colour[0], one.colour[1], one.colour[2], 0.0f};
        }
        c.ambient = {light.ambient[0], light.ambient[1], light.ambient[2], 0.0f};
    }

    c.outputWidth = settings.width;
    c.outputHeight = settings.height;
    c.frameNumber = request.frameNumber;
    // Temporal history may be used only when the camera continues from the last picture and the
    // technique is switched on.
    c.historyValid = sameCamera && settings.taa ? 1u : 0u;
    // The x and z parts of the camera's first and third rows, which hold its heading; the previous
    // four follow the same order.
    c.cameraYaw = {m[0], m[2], m[8], m[10]};
    if (sameCamera) {
        const Matrix16& p = cachedView.facts.camera.matrix;
        c.previousCameraYaw = {p[0], p[2], p[8], p[10]};
    } else {
        c.previousCameraYaw = c.cameraYaw;
    }
    c.viewWord = std::bit_cast<std::uint32_t>(facts.billboardWeight);
    return CameraHistory{c.clipSteady, c.skyClipSteady, c.jitter};
}

// ---- the scene steps -----------------------------------------------------------

void gatherCarLamps(RayTracingRecord& record, const Scene& scene, const sim::ViewFacts& facts, float wideFactor) {
    constexpr std::size_t kLights = 96;
    record.lights.reserve(kLights);
    // Bounded by the scene's car sets as well, since the same index reads both lists.
    const std::size_t cars = std::min<std::size_t>({facts.carCount, sim::kFactsCars, scene.carSets.size()});
    for (std::size_t j = 0; j < cars && record.lights.size() < kLights; ++j) {
        const sim::CarFacts& car = facts.cars[j];
        if (!names::carShown(car, wideFactor)) continue;
        const Matrix16& world = car.body;
        const float forward[3] = {world[8], world[9], world[10]};
        const float forwardLength = std::sqrt(dot3(forward, forward));
        const std::uint16_t lampLevel = car.statusEffect.count;
        const std::uint8_t lampCount = car.statusEffect.kind;
        // The forward length is tested because the light's direction is divided by it.
        if (lampCount != 0 && lampLevel != 0 && forwardLength > 0.0f) {
            // The level saturates at 255, where the brightness is 1.6 * 1.15 = 1.84; a level of 51
            // gives 0.368.
            const float level = static_cast<float>(std::min<std::uint16_t>(lampLevel, 255)) / 255.0f * 1.6f * 1.15f;
            for (std::uint32_t i = 0; i < lampCount && record.lights.size() < kLights; ++i) {
                // Lamp 1 takes the opposite side offset, so two lamps form a pair mirrored about
                // the car's middle.
                const float ox = i == 1 ? -car.statusEffect.a : car.statusEffect.a;
                const core::Vector4 at =
                    core::transformPoint(world, {ox, car.statusEffect.b, car.statusEffect.c, 1.0f});
                RtLight light;
                light.position = {at[0], at[1], at[2]};
                light.range = 2800.0f;
                light.direction = {forward[0] / forwardLength, forward[1] / forwardLength, forward[2] / forwardLength};
                light.cosOuter = 0.8f;
                light.colour = {level, level, level};
                light.cosInner = 0.94f;
                record.lights.push_back(light);
            }
        }
        const sim::TrailFacts& trails = car.trails;
        // Unmarked trails give no lamps, and a segment of 8 or more is turned away before it can
        // index the fades below.
        if (trails.marked == 0 || trails.segment >= 8) continue;
        for (const assets::TrailRecord& part : scene.carSets[j].lightTrails) {
            const std::uint32_t n = part.channel;
            // The car file reader refuses a lamp above 2; frame building holds it.
            if (n > 2) core::contractViolated("a light trail's lamp is 0 to 2");
            if (n == 0 || trails.flags[n] != 0) continue;
            // With n at most 2 this splits back into row segment and column n: segment 5 and lamp
            // 2 give 17, which reads fades[5][2].
            const std::size_t index = 3u * trails.segment + n;
            float strength = static_cast<float>(trails.fades[index / 3][index % 3]) / 255.0f;
            if (!(strength > 0.0f)) continue;
            strength *= 1.4f;
            // Leaves the loop over this car's trails; the outer loop's own test then ends the
            // gathering.
            if (record.lights.size() >= kLights) break;
            const float centre[3] = {(part.from[0] + part.to[0]) * 0.5f, (part.from[1] + part.to[1]) * 0.5f,
                                     (part.from[2] + part.to[2]) * 0.5f};
            const core::Vector4 at = core::transformPoint(world, {centre[0], centre[1], centre[2], 1.0f});
            RtLight light;
            light.position = {at[0], at[1], at[2]};
            light.range = 440.0f;
            for (std::size_t k = 0; k < 3; ++k) {
                // A colour byte of 255 at full fade gives 1.4 * 1.15 = 1.61. No direction or cone
                // is set, so those fields keep the light type's defaults.
                light.colour[k] = static_cast<float>(part.bytes[k]) / 255.0f * strength * 1.15f;
            }
            record.lights.push_back(light);
        }
    }
}

core::Outcome<core::Done> sceneFacts(CommandStream& stream, const SceneContext& context, const DrawRequest& request) {
    // The steps append to one stream, so their order is the order of the draws, and the first
    // failure stops the rest. Ray tracing follows once the draws are in place.
    if (auto done = propsAndEffects(stream, context); !done.ok) return done;
    if (request.character != nullptr) {
        if (auto done = characterTick(stream, context.scene, *request.character); !done.ok) return done;
    }
    if (auto done = menuSceneDraws(stream, context); !done.ok) return done;
    const RtOptions& rt = request.rayTracingSummary;
    if (rt.enabled != 0) {
        if (auto done = rayTracingInstances(stream, context.scene, context.facts, rt); !done.ok) return done;
        stream.rayTracing.shadows = rt.shadows;
        stream.rayTracing.reflections = rt.reflections;
        rtShadowState(stream, rt, request.occluderState);
        fillLitConstantsSun(stream, rt);
        // Lamps are gathered only when ray-traced lighting is on and the request carries a bake;
        // shadows and reflections alone do not need them.
        if (rt.lighting != 0 && request.rayTracingState != nullptr) {
            gatherCarLamps(stream.rayTracing, context.scene, context.facts, context.wideFactor);
        }
    }
    return core::Done{};
}

core::Outcome<core::Done> postValues(CommandStream& stream, const DrawRequest& request, const Settings& settings,
                                     const sim::ViewFacts& facts) {
    auto planes = depthOfFieldPlanes(depthOfFieldFactsOf(facts), names::nearPlane(facts), names::farPlane(facts));
    if (!planes.ok) return core::Outcome<core::Done>::passOn(planes);
    stream.depthOfField = planes.value;
    stream.screenFillZoom = settings.screenFillZoom;
    stream.grade = colourGrade(gradeFactsOf(facts));
    // Slot 0 is the fade and slot 1 the flash; readers of the stream depend on this order.
    const std::array<std::uint8_t, 4>* colours[2] = {&facts.fadeColour, &facts.flashColour};
    for (std::size_t k = 0; k < 2; ++k) {
        const std::array<std::uint8_t, 4>& c = *colours[k];
        // Colour bytes are scaled by 255 but alpha by 128, so an alpha byte of 128 means 1.0 and
        // 255 gives about 1.99.
        stream.fadeColours[k] = {static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f,
                                 static_cast<float>(c[2]) / 255.0f, static_cast<float>(c[3]) / 128.0f};
    }
    copyHudLayer(stream.layer, *request.layer);
    stream.mirrored = facts.mirror != 0 ? 1 : 0;
    if (request.preGradeLayer != nullptr) copyHudLayer(stream.preGradeLayer, *request.preGradeLayer);
    return core::Done{};
}

// ---- the build -------------------------------------------------------------------

namespace {

// Turns the built result into the failure of `text`: a value-initialised
// value, the stream's storage handed back to the spent stream first.
void failInto(core::Outcome<FrameView>& result, const DrawRequest& request, std::string&& text, std::int32_t kind) {
    // The storage has to move back before the stream is replaced below, or its buffers would be
    // lost to the next picture.
    if (request.spent != nullptr) reuseStorage(*request.spent, result.value.stream);
    result.value.stream = CommandStream{};
    result.value.cachedView = CachedView{};
    result.error = std::move(text);
    result.ok = false;
    result.kind = kind;
}

} // namespace

// The facts are copied before the request is checked, so a null current is tested here;
// checkDrawRequest then reports it.
core::Outcome<FrameView> buildFrame(const DrawRequest& request, const CachedView& cachedView, const Settings& settings,
                                    const Scene& scene) {
    // The facts are large: the result is made once, its cached record a
    // copy of the current facts changed in place, and every way out returns
    // that one object.
    core::Outcome<FrameView> result = request.current != nullptr
                                          ? core::Outcome<FrameView>(std::in_place, *request.current)
                                          : core::Outcome<FrameView>(std::in_place);
    FrameView& view = result.value;
    if (auto checked = checkDrawRequest(request, settings); !checked.ok) {
        // An empty request is passed because the stream has not yet taken the spent storage, so
        // there is nothing to hand back. The projection failure below does the same.
        failInto(result, DrawRequest{}, std::move(checked.error), checked.kind);
        return result;
    }
    sim::ViewFacts& facts = view.cachedView.facts;
    // The record already holds a copy of current, which is the state this blend expects of its
    // output.
    blendIntoCurrent(facts, *request.previous, *request.current, request.alpha);

    const float n = names::nearPlane(facts);
    const float f = names::farPlane(facts);
    const auto angleFits = [](float a) { return a > 0.0f && a < kPi; };
    // Tested on the blended facts, since those make the matrices. It keeps f - n and the sines of
    // the half angles away from zero, and the negation refuses NaN.
    if (!(n > 0.0f && n < f && angleFits(facts.camera.fieldOfViewY) && angleFits(facts.camera.fieldOfViewX))) {
        failInto(result, DrawRequest{}, "the camera has no projection (planes or field of view out of range)", 0);
        return result;
    }
    // Two strengths of history: within the same scene the last facts and car transforms stay
    // usable across a camera cut, while the camera matrices and temporal history also need the
    // same camera serial.
    const bool hasPrevious = cachedView.valid != 0 && sceneSerial(cachedView.facts) == sceneSerial(facts);
    const bool sameCamera = hasPrevious && names::cameraSerial(cachedView.facts) == names::cameraSerial(facts);

    CommandStream& stream = view.stream;
    if (request.spent != nullptr) reuseStorage(stream, *request.spent);

    view.cachedView.history = buildCamera(stream, request, cachedView, settings, facts, sameCamera);
    // Pushed ahead of the scene steps, so the identity precedes the transforms they append.
    stream.pushTransform(StreamTransform{kIdentity, kIdentity});

    const float aspect =
        static_cast<float>(settings.width) / static_cast<float>(settings.height) * pixelAspectOf(facts);
    // The fourth value is the wide factor: 1 up to the 4:3 proportion, and about 1.33 at 16:9. The
    // last two are the previous car transforms to read, null without history, and the new record's
    // list to fill.
    const SceneContext context{scene,
                               facts,
                               hasPrevious ? &cachedView.facts : nullptr,
                               aspect > kGameAspect ? aspect / kGameAspect : 1.0f,
                               settings.screenFillZoom,
                               request.extraSparks,
                               request.menuScene,
                               request.turntableSweep,
                               hasPrevious ? &cachedView.carTransforms : nullptr,
                               &view.cachedView.carTransforms};
    // A failure from here on hands the storage back to the spent stream.
    if (auto done = sceneFacts(stream, context, request); !done.ok) {
        failInto(result, request, std::move(done.error), done.kind);
        return result;
    }
    if (auto done = postValues(stream, request, settings, facts); !done.ok) {
        failInto(result, request, std::move(done.error), done.kind);
        return result;
    }
    // Set only after the last step that can fail, so a record marked valid belongs to a complete
    // picture.
    view.cachedView.valid = 1;
    return result;
}

} // namespace varnel::render
