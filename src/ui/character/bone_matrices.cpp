/*
 * Builds a matrix for each bone from one frame's angles and translations, derives lighting,
 * reflection and flat-shadow matrices, and steps two key-frame cursors. Vectors are rows, so the
 * left factor of a product acts first and the translation sits in row 3. boneMatricesInto chains
 * bones to their parents before it takes out the pivots and applies the root. The functions share
 * no state: a cursor belongs to the caller and carries its position from one step to the next.
 */
#include "ui/character/bone_matrices.hpp"

namespace varnel::ui {

namespace {

constexpr float kBonePi = 3.1415927f;
constexpr float kBoneTurn = 6.2831855f;
constexpr float kAngleUnit = 1.5258789e-05f; // 2^-16

float& at(Matrix4& m, std::size_t row, std::size_t column) { return m[4 * row + column]; }
float at(const Matrix4& m, std::size_t row, std::size_t column) { return m[4 * row + column]; }

} // namespace

// The brackets fix the order of the additions, because float rounding makes another order differ
// in the last bits. The result is built apart from the operands, so a caller may assign it back to
// one of them, as boneMatricesInto does.
Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 c{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            c[4 * i + j] = ((at(a, i, 0) * at(b, 0, j) + at(a, i, 1) * at(b, 1, j)) + at(a, i, 2) * at(b, 2, j)) +
                           at(a, i, 3) * at(b, 3, j);
    return c;
}

Matrix4 identityMatrix() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

float angleRadians(std::uint16_t word) {
    const float u = static_cast<float>(word);
    // 16384 gives pi/2 and 32768 gives exactly kBonePi, which the test below leaves positive;
    // 49152 gives 1.5 pi and is moved down a turn to -pi/2.
    float a = ((u + u) * kBonePi) * kAngleUnit;
    if (a > kBonePi) a = a - kBoneTurn;
    return a;
}

Matrix4 rotationFromAngles(const RotationEntry& angles) {
    const core::SineCosine x = core::sinCos(angleRadians(angles[0]));
    const core::SineCosine y = core::sinCos(angleRadians(angles[1]));
    const core::SineCosine z = core::sinCos(angleRadians(angles[2]));
    // Subtracting from 0.0f keeps a zero sine at +0, where a plain negation would give -0.
    const Matrix4 rz = {z.cosine, z.sine, 0, 0, 0.0f - z.sine, z.cosine, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 ry = {y.cosine, 0, 0.0f - y.sine, 0, 0, 1, 0, 0, y.sine, 0, y.cosine, 0, 0, 0, 0, 1};
    const Matrix4 rx = {1, 0, 0, 0, 0, x.cosine, x.sine, 0, 0, 0.0f - x.sine, x.cosine, 0, 0, 0, 0, 1};
    // The turn about z acts first, then y, then x; another order gives another pose.
    return multiply(multiply(multiply(identityMatrix(), rz), ry), rx);
}

Matrix4 translationMatrix(const std::array<float, 3>& p) {
    Matrix4 m = rotationFromAngles({0, 0, 0});
    for (std::size_t j = 0; j < 3; ++j) at(m, 3, j) = at(m, 3, j) + p[j];
    return m;
}

void boneMatricesInto(const CharacterSkeleton& skeleton, const TrackFrame& frame, const Matrix4& root,
                      std::vector<Matrix4>& out) {
    // Clearing first means that a mismatch below returns an empty list, not the last frame's
    // matrices. For the same reason root must not refer to an element of out.
    out.clear();
    const std::size_t n = skeleton.parents.size();
    if (skeleton.translationFlags.size() != n || skeleton.restOffsets.size() != n || skeleton.pivots.size() != n ||
        frame.rotations.size() != n)
        return;
    // Translations are packed, with entries for flagged bones only. Flags {1, 0, 1} need exactly
    // two: bones 0 and 2 take entries 0 and 1, and bone 1 its rest offset. This check keeps j
    // within the frame's translations.
    std::size_t translated = 0;
    for (const std::uint8_t flag : skeleton.translationFlags) translated += flag != 0 ? 1 : 0;
    if (translated != frame.translations.size()) return;
    out.resize(n);
    std::size_t j = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::array<float, 4>& t =
            skeleton.translationFlags[k] != 0 ? frame.translations[j++] : skeleton.restOffsets[k];
        Matrix4 local = rotationFromAngles(frame.rotations[k]);
        for (std::size_t c = 0; c < 3; ++c) at(local, 3, c) = at(local, 3, c) + t[c];
        const std::int16_t parent = skeleton.parents[k];
        // A parent is an earlier bone; anything else leaves the bone at its
        // local matrix rather than reading a matrix not yet made.
        out[k] = parent >= 0 && static_cast<std::size_t>(parent) < k
                     ? multiply(local, out[static_cast<std::size_t>(parent)])
                     : local;
    }
    // A second pass, because children multiply by their parent's matrix with its pivot still in
    // and no root applied; doing this in the loop above would apply both again down the chain.
    // Subtracting the pivot times the upper rows equals a move by minus the pivot before the
    // bone's matrix.
    for (std::size_t k = 0; k < n; ++k) {
        Matrix4& m = out[k];
        const std::array<float, 4>& q = skeleton.pivots[k];
        for (std::size_t c = 0; c < 3; ++c)
            at(m, 3, c) =
                at(m, 3, c) - (((at(m, 0, c) * q[0] + at(m, 1, c) * q[1]) + at(m, 2, c) * q[2]) + at(m, 3, c) * 0.0f);
        m = multiply(m, root);
    }
}

std::vector<Matrix4> boneMatrices(const CharacterSkeleton& skeleton, const TrackFrame& frame, const Matrix4& root) {
    std::vector<Matrix4> out;
    boneMatricesInto(skeleton, frame, root, out);
    return out;
}

LightingAndReflection lightingAndReflectionMatrices(const Matrix4& bone, const Matrix4& view, const Matrix4& inner,
                                                    const Matrix4& light) {
    LightingAndReflection r;
    r.reflection = multiply(bone, view);
    r.viewed = multiply(r.reflection, inner);
    r.lighting = multiply(bone, light);
    return r;
}

void flattenMatricesInto(std::span<const Matrix4> matrices, float h, const std::array<float, 3>& d, const Matrix4& a,
                         const Matrix4& c, std::vector<Matrix4>& out) {
    // The plane's height and the direction's y must both be nonzero, as both end up as divisors: v
    // comes to -h / dy. With h = 2 and d = (1, -1, 0), u is -0.5 and v is 2, and the point (0, 4,
    // 0) lands on (2, 2, 0) with w = 1.
    const float dx = d[0], dy = d[1], dz = d[2];
    const float ih = 1.0f / h;
    const float u = ((dy * ih) + dx * 0.0f) + dz * 0.0f;
    const float v = -1.0f / u;
    const Matrix4 s = {(dx * 0.0f - u) * v, (v * 0.0f) * dy,   (v * 0.0f) * dz,     0.0f,
                       (v * ih) * dx,       (dy * ih - u) * v, (v * ih) * dz,       0.0f,
                       (v * 0.0f) * dx,     (v * 0.0f) * dy,   (dz * 0.0f - u) * v, 0.0f,
                       (-dx) * v,           (-dy) * v,         (-dz) * v,           (-u) * v};
    // matrices must not view out's own elements, since they would be gone before the loop reads
    // them.
    out.clear();
    for (const Matrix4& g : matrices) out.push_back(multiply(multiply(multiply(g, s), a), c));
}

std::vector<Matrix4> flattenMatrices(std::span<const Matrix4> matrices, float h, const std::array<float, 3>& d,
                                     const Matrix4& a, const Matrix4& c) {
    std::vector<Matrix4> out;
    out.reserve(matrices.size());
    flattenMatricesInto(matrices, h, d, a, c, out);
    return out;
}

KeyStepResult keyStep(KeyCursor& cursor, std::span<const std::uint16_t> keys, std::uint16_t loopEnd,
                      std::uint16_t loopStart) {
    const std::size_t n = keys.size();
    if (n < 2) return {0, 0, 0.0f};
    std::uint32_t i = cursor.keyIndex;
    // Past the last key the step stays on the last pair, so i + 1 remains a valid index.
    if (i >= n - 1) i = static_cast<std::uint32_t>(n - 2);
    const float next = static_cast<float>(keys[i + 1]);
    // The weights belong to the counter before it advances. With keys {0, 10, 20} and counter 4
    // the first key weighs 0.6, which leaves 0.4 for the second. Neighbouring keys must differ, as
    // their distance is the divisor.
    KeyStepResult r{i, i + 1, (next - static_cast<float>(cursor.counter)) / (next - static_cast<float>(keys[i]))};
    const std::uint32_t counter = cursor.counter + 1;
    cursor.counter = counter;
    if (keys[i + 1] <= counter) {
        cursor.keyIndex = i + 1;
        // The wrap is tested only once the counter has reached the pair's second key, so a loopEnd
        // strictly between two keys is passed over.
        if (counter == loopEnd) {
            cursor.counter = loopStart;
            cursor.keyIndex = 0;
        }
    }
    return r;
}

bool morphTableStep(MorphCursor& cursor, const MorphTable& table, std::uint32_t frame) {
    if (cursor.state < 2) return true;
    std::uint32_t k = cursor.keysConsumed;
    // A step may move on to entry k + 1, and the table ends at entry 7.
    if (k > 6) return false;
    const auto f = static_cast<std::int32_t>(frame);
    // At most one key is consumed per call. With keys {0, 10, 30} and one key consumed, frame 15
    // consumes the second, blends from sets[1] to sets[2] and gives 5 / 20 = 0.25.
    if (table.keys[k] <= f) {
        cursor.setA = table.sets[k];
        k = k + 1;
        cursor.keysConsumed = k;
        if (table.keys[k] >= 0) {
            cursor.setB = table.sets[k];
        } else {
            // A negative key ends the table: both sets become the last one, and state 1 makes
            // later calls return early.
            cursor.setB = table.sets[k - 1];
            cursor.state = 1;
            cursor.fraction = 0.0f;
        }
    }
    // Before the first key is reached there is no earlier key to measure from.
    if (k == 0) return false;
    // Both differences wrap in 32 bits, as the game's words do.
    const auto passed = static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(table.keys[k - 1]));
    const auto length = static_cast<std::int32_t>(static_cast<std::uint32_t>(table.keys[k]) -
                                                  static_cast<std::uint32_t>(table.keys[k - 1]));
    cursor.fraction = static_cast<float>(passed) / static_cast<float>(length);
    return true;
}

} // namespace varnel::ui
