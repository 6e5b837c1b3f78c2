#include "support/figure_setup.hpp"

#include "assets/game/release_row.hpp"
#include "core/maths.hpp"
#include "support/byte_writer.hpp"
#include "support/character_builders.hpp"
#include "support/hud_builders.hpp"

#include <cmath>

namespace varnel::test::figure {

FigureSetUp syntheticFigureSetUp() {
    FigureSetUp s;
    s.a = {1.0f, 1.0f, 1.0f, 1.0f};
    s.b = {1.0f, 1.0f};
    s.scales = {1.0f, 0.5f};
    return s;
}

void addFigureSetUp(SyntheticDisc& disc, const FigureSetUp& setUp) {
    const auto& tables = disc.row().menuFigureTables;
    for (std::uint32_t k = 0; k < 4; ++k) disc.putFloat(tables[0] + 4 * k, setUp.a[k]);
    for (std::uint32_t k = 0; k < 2; ++k) disc.putFloat(tables[1] + 4 * k, setUp.b[k]);
    for (std::uint32_t k = 0; k < 2; ++k) disc.putFloat(tables[2] + 4 * k, setUp.scales[k]);
}

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace cb = varnel::test::character;

constexpr std::uint32_t kBones = 61;
constexpr std::uint32_t kPosedBones = 11;
constexpr std::uint32_t kTranslated = 7; // bones 0 to 6 take their offsets from the tracks
constexpr float kUnit = 16.0f;           // position words a unit
constexpr float kPi = 3.1415927f;
constexpr float kTurn = 6.2831855f;

// The skeleton at rest: each bone's parent and its joint in the figure's
// space (y down, the hips at the origin, the figure facing -z).
struct Joint {
    std::int16_t parent;
    std::array<float, 3> at;
};
constexpr Joint kJoints[kPosedBones] = {
    {-1, {0.0f, 0.0f, 0.0f}},   // 0 hips
    {0, {0.0f, -2.0f, 0.0f}},   // 1 spine
    {1, {0.0f, -13.0f, 0.0f}},  // 2 neck
    {1, {-4.5f, -12.0f, 0.0f}}, // 3 left shoulder
    {3, {-5.0f, -6.0f, 0.0f}},  // 4 left elbow
    {1, {4.5f, -12.0f, 0.0f}},  // 5 right shoulder
    {5, {5.0f, -6.0f, 0.0f}},   // 6 right elbow
    {0, {-2.0f, 2.0f, 0.0f}},   // 7 left hip
    {7, {-2.0f, 10.0f, 0.0f}},  // 8 left knee
    {0, {2.0f, 2.0f, 0.0f}},    // 9 right hip
    {9, {2.0f, 10.0f, 0.0f}},   // 10 right knee
};

std::array<float, 4> restOffset(std::uint32_t bone) {
    if (bone >= kPosedBones) return {};
    const Joint& j = kJoints[bone];
    if (j.parent < 0) return {j.at[0], j.at[1], j.at[2], 0.0f};
    const auto& p = kJoints[j.parent].at;
    return {j.at[0] - p[0], j.at[1] - p[1], j.at[2] - p[2], 0.0f};
}

struct Box {
    std::uint16_t bone;
    std::array<float, 3> low;
    std::array<float, 3> high;
};
constexpr Box kBoxes[] = {
    {0, {-3.5f, -2.5f, -2.0f}, {3.5f, 3.0f, 2.0f}},    // hips
    {1, {-4.5f, -13.0f, -2.2f}, {4.5f, -2.0f, 2.2f}},  // chest
    {2, {-1.0f, -14.5f, -1.0f}, {1.0f, -12.5f, 1.0f}}, // neck
    {2, {-2.5f, -20.0f, -2.5f}, {2.5f, -14.0f, 2.5f}}, // head
    {3, {-6.2f, -12.5f, -1.2f}, {-3.8f, -6.0f, 1.2f}}, // left upper arm
    {4, {-6.0f, -6.0f, -1.0f}, {-4.0f, 0.5f, 1.0f}},   // left forearm
    {4, {-6.2f, 0.5f, -1.2f}, {-3.8f, 2.5f, 1.2f}},    // left hand
    {5, {3.8f, -12.5f, -1.2f}, {6.2f, -6.0f, 1.2f}},   // right upper arm
    {6, {4.0f, -6.0f, -1.0f}, {6.0f, 0.5f, 1.0f}},     // right forearm
    {6, {3.8f, 0.5f, -1.2f}, {6.2f, 2.5f, 1.2f}},      // right hand
    {7, {-3.6f, 1.5f, -1.6f}, {-0.4f, 10.0f, 1.6f}},   // left thigh
    {8, {-3.3f, 10.0f, -1.3f}, {-0.7f, 18.5f, 1.3f}},  // left shin
    {8, {-3.3f, 18.5f, -3.5f}, {-0.7f, 20.0f, 1.5f}},  // left foot
    {9, {0.4f, 1.5f, -1.6f}, {3.6f, 10.0f, 1.6f}},     // right thigh
    {10, {0.7f, 10.0f, -1.3f}, {3.3f, 18.5f, 1.3f}},   // right shin
    {10, {0.7f, 18.5f, -3.5f}, {3.3f, 20.0f, 1.5f}},   // right foot
};

std::int16_t word(float v) { return static_cast<std::int16_t>(std::lround(v * kUnit)); }

// A box skinned whole to its bone: its front ring (z low) and back ring,
// the sides as one strip and each end as another.
cb::FyPart boxPart(const Box& box) {
    cb::FyPart part;
    part.skinned = true;
    cb::FyGroup group;
    group.bones = {box.bone, 0xffff, 0xffff, 0xffff};
    for (const float z : {box.low[2], box.high[2]}) {
        const std::array<std::array<float, 2>, 4> ring = {{{box.low[0], box.low[1]},
                                                           {box.high[0], box.low[1]},
                                                           {box.high[0], box.high[1]},
                                                           {box.low[0], box.high[1]}}};
        for (const auto& xy : ring) {
            group.positions.push_back({word(xy[0]), word(xy[1]), word(z)});
            group.normals.push_back({0, 0, static_cast<std::int16_t>(z == box.low[2] ? -4096 : 4096)});
            group.weights.push_back({255, 0, 0, 0});
            part.texCoords.push_back({0, 0});
        }
    }
    part.groups = {group};
    const auto strip = [](std::initializer_list<std::uint16_t> vertices) {
        cb::FyStrip s;
        for (const std::uint16_t v : vertices) s.refs.push_back({v, v, v});
        return s;
    };
    part.strips = {strip({0, 4, 1, 5, 2, 6, 3, 7, 0, 4}), strip({0, 1, 3, 2}), strip({4, 5, 7, 6})};
    return part;
}

// The angle of `cycles` turns over a set of n poses at pose p, in (-pi, pi].
float phase(std::uint32_t p, std::uint32_t n, std::uint32_t cycles) {
    float a = kTurn * static_cast<float>((std::uint64_t{p} * cycles) % n) / static_cast<float>(n);
    if (a > kPi) a -= kTurn;
    return a;
}

// Degrees as a rotation word, 65,536 to the turn.
std::uint16_t angleWord(float degrees) {
    const long units = std::lround(degrees * (65536.0f / 360.0f));
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(units) & 0xFFFFu);
}

struct Pose {
    std::array<std::array<float, 3>, kPosedBones> degrees{}; // x, y, z of each bone
    float rise = 0.0f;                                       // the hips' y
};

Pose setPose(std::uint32_t set, std::uint32_t p, std::uint32_t n) {
    Pose q;
    auto& d = q.degrees;
    switch (set) {
        case 0: { // a wave of the right arm, the left at rest
            const core::SineCosine s = core::sinCos(phase(p, n, 4));
            d[5][2] = -150.0f;
            d[6][2] = 30.0f * s.sine;
            d[3][2] = 12.0f;
            d[4][2] = 5.0f;
            d[7][2] = 4.0f;
            d[9][2] = -4.0f;
            break;
        }
        case 1: { // jumping jacks
            const core::SineCosine s = core::sinCos(phase(p, n, 3));
            const float open = (1.0f - s.cosine) * 0.5f;
            d[3][2] = 15.0f + 145.0f * open;
            d[5][2] = -d[3][2];
            d[7][2] = 3.0f + 15.0f * open;
            d[9][2] = -d[7][2];
            q.rise = -2.0f * open;
            break;
        }
        case 2: { // a stretch to either side, the arms up
            const core::SineCosine s = core::sinCos(phase(p, n, 2));
            d[1][2] = 18.0f * s.sine;
            d[0][2] = -4.0f * s.sine;
            d[3][2] = 160.0f;
            d[5][2] = -160.0f;
            d[7][2] = 6.0f;
            d[9][2] = -6.0f;
            break;
        }
        case 3: { // a turn about, the arms a little out
            d[0][1] = 360.0f * static_cast<float>(p) / static_cast<float>(n);
            d[3][2] = 20.0f;
            d[4][2] = 10.0f;
            d[5][2] = -20.0f;
            d[6][2] = -10.0f;
            d[7][2] = 3.0f;
            d[9][2] = -3.0f;
            break;
        }
        default: { // a walk seen from the side
            const core::SineCosine s = core::sinCos(phase(p, n, 5));
            const core::SineCosine twice = core::sinCos(phase(p, n, 10));
            d[0][1] = 90.0f;
            d[7][0] = 25.0f * s.sine;
            d[9][0] = -25.0f * s.sine;
            d[8][0] = 20.0f * (1.0f + s.cosine) * 0.5f;
            d[10][0] = 20.0f * (1.0f - s.cosine) * 0.5f;
            d[3][0] = -20.0f * s.sine;
            d[5][0] = 20.0f * s.sine;
            d[4][0] = -15.0f;
            d[6][0] = -15.0f;
            q.rise = -0.3f * (1.0f - twice.cosine);
            break;
        }
    }
    return q;
}

Bytes rotationTrack(std::uint32_t set, std::uint32_t n) {
    Bytes out;
    put16(out, kBones);
    put16(out, static_cast<std::uint16_t>(n));
    out.resize(8, 0);
    for (std::uint32_t p = 0; p < n; ++p) {
        const Pose q = setPose(set, p, n);
        for (std::uint32_t b = 0; b < kBones; ++b)
            for (std::uint32_t k = 0; k < 3; ++k) put16(out, b < kPosedBones ? angleWord(q.degrees[b][k]) : 0);
    }
    while (out.size() % 16 != 0) out.push_back(0);
    return out;
}

Bytes translationTrack(std::uint32_t set, std::uint32_t n) {
    Bytes out;
    put16(out, kTranslated);
    put16(out, static_cast<std::uint16_t>(n));
    out.resize(16, 0);
    for (std::uint32_t p = 0; p < n; ++p) {
        const Pose q = setPose(set, p, n);
        for (std::uint32_t e = 0; e < kTranslated; ++e) {
            std::array<float, 4> t = restOffset(e);
            if (e == 0) t[1] = q.rise;
            for (const float v : t) putF32(out, v);
        }
    }
    return out;
}

// Row r of 360: the eye 40 in front of the hips, swaying 8 to either side,
// looking at the hips, with the roll point a unit above the eye in the
// figure's y-down space.
std::array<float, 16> cameraRow(std::uint32_t r) {
    const core::SineCosine s = core::sinCos(phase(r, 360, 1));
    std::array<float, 16> row{};
    row[0] = 8.0f * s.sine;
    row[2] = -40.0f;
    row[3] = 300.0f;
    row[8] = row[0];
    row[9] = -1.0f;
    row[10] = row[2];
    return row;
}

} // namespace

std::vector<Bytes> silhouetteFigurePackSections(const std::array<std::uint32_t, 5>& poseCounts) {
    std::vector<Bytes> s(16);
    std::vector<cb::FyPart> parts;
    for (const Box& box : kBoxes) parts.push_back(boxPart(box));
    s[0] = cb::fySection(parts, 1.0f / kUnit);
    s[1] = Bytes(16, 0);
    std::vector<std::int16_t> parents;
    std::vector<std::uint16_t> flags;
    std::vector<std::array<float, 4>> offsets;
    std::vector<std::array<float, 4>> pivots;
    for (std::uint32_t b = 0; b < kBones; ++b) {
        parents.push_back(b < kPosedBones ? kJoints[b].parent : std::int16_t{0});
        flags.push_back(b < kTranslated ? 1 : 0);
        offsets.push_back(restOffset(b));
        const std::array<float, 3> at = b < kPosedBones ? kJoints[b].at : std::array<float, 3>{};
        pivots.push_back({at[0], at[1], at[2], 0.0f});
    }
    s[2] = cb::hierarchySection(parents, flags);
    s[3] = cb::restOffsetSection(offsets);
    s[4] = cb::restOffsetSection(pivots);
    for (std::uint32_t k = 0; k < 5; ++k) {
        s[5 + k] = rotationTrack(k, poseCounts[k]);
        s[10 + k] = translationTrack(k, poseCounts[k]);
    }
    std::vector<std::array<float, 16>> rows;
    for (std::uint32_t r = 0; r < 360; ++r) rows.push_back(cameraRow(r));
    s[15] = cb::cameraSection(rows);
    return s;
}

void addMenuFigure(SyntheticDisc& disc) {
    disc.setEntry(disc.row().menuFigureEntry,
                  hud::pack(silhouetteFigurePackSections(character::kMenuFigurePoseCounts)));
    addFigureSetUp(disc);
}

} // namespace varnel::test::figure
