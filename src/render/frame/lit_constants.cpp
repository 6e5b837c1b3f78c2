// The lighting block of a lit draw: its lights (the object's own light set
// over the view's default lights) and its environment (the car's reflection
// mode, with a basis turned toward the object's bearing from the camera).
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include "core/contract.hpp"
#include "core/maths.hpp"

namespace varnel::render {

namespace {

// Builds the lighting blocks that other steps push into the command stream. Car, object and piece
// blocks all start from litConstantsBase, and the first two then add an environment whose basis
// comes from environmentBasisOf. That basis depends on the camera matrix and, except for kind 2,
// on the bearing cameraBearing measures to the object. The functions return their block by value
// and leave the stream unchanged, so the caller decides when to push it and which draws share it.
void setEnvironmentBasis(LitConstants& lit, const sim::ViewFacts& facts, const Matrix16& matrix, std::uint8_t kind) {
    const Matrix16 basis = environmentBasisOf(facts, matrix, kind);
    for (int r = 0; r < 3; ++r) lit.environmentBasis[r] = {basis[4 * r], basis[4 * r + 1], basis[4 * r + 2], 0.0f};
}

} // namespace

// An object's set replaces the view's lights only when it holds at least one light; with a count
// of zero its ambient is ignored too. Slots past the set's own lights keep the view's values, so a
// set of two leaves the view's in slots 2 and 3, and litLightCount tells a reader where to stop.
LitConstants litConstantsBase(const sim::LightFacts& set, const CommandStream& stream) {
    LitConstants lit;
    lit.litLightCount = stream.camera.lightCount;
    lit.rtLightDirections = stream.camera.lightDirections;
    lit.rtLightColours = stream.camera.lightColours;
    lit.rtAmbient = stream.camera.ambient;
    const std::uint32_t count = facts::lightCount(set);
    if (count != 0) {
        lit.litLightCount = count;
        for (std::uint32_t i = 0; i < count && i < 4; ++i) {
            const facts::LightOf light = facts::lightOf(set, i);
            lit.rtLightDirections[i] = light.direction;
            lit.rtLightColours[i] = {light.colour[0], light.colour[1], light.colour[2], 0.0f};
        }
        lit.rtAmbient = {set.ambient[0], set.ambient[1], set.ambient[2], 0.0f};
    }
    return lit;
}

LitConstants carLitConstants(const sim::ViewFacts& facts, const sim::CarFacts& car, const Matrix16& carMatrix,
                             const Scene& scene, const CommandStream& stream) {
    LitConstants lit = litConstantsBase(facts::lights(car), stream);
    const std::uint8_t mode = facts::reflectionMode(car);
    if (mode == 0) return lit;
    // Mode 4 takes the camera basis turned by the bearing; the other modes use the plain bearing
    // basis.
    setEnvironmentBasis(lit, facts, carMatrix, mode == 4 ? 1 : 0);
    lit.environmentFlag = facts::reflectionFlag(car) != 0 ? 1 : 0;
    // These modes need neither the car's environment words nor a strip picture, so they leave
    // before the strip choice below, which treats a mode without strips as a broken contract.
    if (mode == 3 || mode == 4) {
        lit.environmentParam = 0;
        lit.environmentScale = {1.0f, 0.0f, 0.0f};
        lit.environmentMode = 3;
        lit.environmentPictures = {mode == 4 ? scene.menusCarsMap : scene.reflectionSky, 0};
        return lit;
    }
    const std::array<std::int32_t, 4> words = facts::environmentWords(car);
    std::uint32_t strips = 0;
    if (mode == 1) {
        lit.environmentMode = 1;
        strips = scene.reflectionStrips[0];
    } else if (mode == 2) {
        lit.environmentMode = 2;
        strips = scene.reflectionStrips[1];
    } else if (mode == 5) {
        lit.environmentMode = 2;
        strips = scene.reflectionStrips[2];
    } else {
        core::contractViolated("a car's environment draw asked for the strips of a reflection mode that has none");
    }
    lit.environmentParam = static_cast<std::uint32_t>(words[1]);
    // The words are fixed point: the first counts in 1/128 and the other two in 1/16. Words 0, 2
    // and 3 of 128, 16 and 8 give a scale of 1.0, 1.0 and 0.5.
    lit.environmentScale = {static_cast<float>(words[0]) * 0.0078125f, static_cast<float>(words[2]) * 0.0625f,
                            static_cast<float>(words[3]) * 0.0625f};
    lit.environmentPictures = {scene.reflectionSky, strips};
    return lit;
}

LitConstants objectLitConstants(const sim::ViewFacts& facts, const sim::LightFacts& set, const Matrix16& matrix,
                                std::uint32_t picture, const CommandStream& stream, std::uint8_t basisKind) {
    LitConstants lit = litConstantsBase(set, stream);
    setEnvironmentBasis(lit, facts, matrix, basisKind);
    lit.environmentParam = 0;
    lit.environmentScale = {1.0f, 0.0f, 0.0f};
    lit.environmentMode = 3;
    lit.environmentPictures = {picture, 0};
    return lit;
}

LitConstants pieceLitConstants(const CommandStream& stream) { return litConstantsBase(sim::LightFacts{}, stream); }

LitConstants sweepLitConstants(const Matrix16& s) {
    LitConstants lit;
    // Takes columns 0 and 1 of the matrix with their translation, so a dot product with (x, y, z,
    // 1) gives the two projected coordinates. Here the fourth component carries data, while
    // setEnvironmentBasis writes zero there.
    lit.environmentBasis[0] = {s[0], s[4], s[8], s[12]};
    lit.environmentBasis[1] = {s[1], s[5], s[9], s[13]};
    lit.litLightCount = 0;
    return lit;
}

// Kind 2 is the transposed camera rotation and ignores the object's matrix. Kind 1 is the same
// turned by the bearing, and equals kind 2 at bearing zero. Other kinds use the bearing alone.
Matrix16 environmentBasisOf(const sim::ViewFacts& facts, const Matrix16& matrix, std::uint8_t basisKind) {
    const Matrix16& c = facts::cameraMatrix(facts);
    Matrix16 out{};
    if (basisKind == 2) {
        for (int r = 0; r < 3; ++r) {
            out[4 * r] = c[r];
            out[4 * r + 1] = c[4 + r];
            out[4 * r + 2] = c[8 + r];
        }
        out[15] = 1.0f;
        return out;
    }
    if (basisKind == 1) {
        const core::SineCosine sc = core::sinCos(cameraBearing(facts, matrix));
        for (int r = 0; r < 3; ++r) {
            const float x = c[r];
            const float y = c[4 + r];
            const float z = c[8 + r];
            out[4 * r] = x * sc.cosine - z * sc.sine;
            out[4 * r + 1] = y;
            out[4 * r + 2] = x * sc.sine + z * sc.cosine;
        }
        out[15] = 1.0f;
        return out;
    }
    return bearingBasis(cameraBearing(facts, matrix));
}

// At bearing zero the rows are (1, 0, 0), (0, 0, 1) and (0, -1, 0), which exchanges the second and
// third axes with one sign flipped.
Matrix16 bearingBasis(float bearing) {
    const core::SineCosine sc = core::sinCos(bearing);
    return {sc.cosine, -sc.sine,   0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
            -sc.sine,  -sc.cosine, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

float cameraBearing(const sim::ViewFacts& facts, const Matrix16& m) {
    const Matrix16& c = facts::cameraMatrix(facts);
    const float dx = m[12] - c[12];
    const float dy = m[13] - c[13];
    const float dz = m[14] - c[14];
    float forward = (dy * c[9] + dx * c[8]) + dz * c[10];
    const float side = (dy * c[1] + dx * c[0]) + dz * c[2];
    // An object beside or behind the camera is treated as barely in front, which holds the bearing
    // within a quarter turn either way. The negated test also catches a NaN. With side 3 and
    // forward -4 the result is close to +pi/2.
    if (!(forward > 0.0f)) forward = 1e-8f;
    return core::atan2f(side, forward);
}

} // namespace varnel::render
