// The first scene step: the course's rows in the game's order (blocks, sky,
// lamps, props, smoke, sparks, trails, glow), then the scenery objects and
// the race cars; with the sky, the props and the course blocks themselves.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include "core/maths.hpp"

#include <bit>
#include <cmath>
#include <string>

namespace varnel::render {

namespace {

// Fills the scene rows of the stream from one view's facts, with propsAndEffects as the entry. It
// checks the animation chains first, since chosenMaterial passes them on unchecked, then runs the
// steps in a fixed order and stops at the first refusal. Props go through pieceValue, which picks
// the geometry, and shownPiece, which checks that pick against the scene. The ray-tracing step
// uses these two and chosenMaterial as well, so a change to them alters both pictures.
bool untextured(const Scene& scene, std::uint32_t material) {
    // A material past the end of the table counts as untextured instead of being read.
    return material >= scene.drawStates.size() || scene.drawStates[material].texture == kNone;
}

// Types 10 to 12 take one of the three levels, type 0 stays at full brightness, and others use
// 128. Type 11 with a level of 64 gives 0.5 on a textured element, but about 0.25 on an untextured
// one, where the divisor is 255. The result is not clamped, so a level above 128 brightens a
// textured piece.
float pieceBrightness(const Scene& scene, const sim::ViewFacts& facts, const PassDraw& element) {
    const std::uint8_t t = element.tableColourType;
    if (t == 0) return 1.0f;
    const std::array<std::int32_t, 3> levels = facts::pieceLevels(facts);
    float n = 128.0f;
    if (t >= 10 && t <= 12) n = static_cast<float>(levels[t - 10]);
    return n / (untextured(scene, element.drawState) ? 255.0f : 128.0f);
}

} // namespace

// A scene without chains keeps its materials. Callers pass the element's own draw state each
// frame, so the choice never builds on an earlier one.
std::uint32_t chosenMaterial(const Scene& scene, const sim::ViewFacts& facts, std::uint32_t material) {
    if (scene.animation.chains.empty()) return material;
    return scene.animation.choose(material, facts::smallChain(facts), facts::bigChain(facts));
}

// Separates hidden from invalid: a negative value is a success that callers skip, while a value
// past the scene's geometry is a failure they turn into a refusal.
core::Outcome<std::int64_t> shownPiece(const PropPlacement& piece, const Scene& scene, const sim::ViewFacts& facts) {
    const std::int64_t v = pieceValue(piece.kind, facts);
    if (v >= 0 && static_cast<std::uint64_t>(v) >= scene.propParts.size())
        return core::Outcome<std::int64_t>::failure("the props' piece value " + std::to_string(v) +
                                                    " names no geometry of the scene's " +
                                                    std::to_string(scene.propParts.size()));
    return v;
}

Matrix16 placementWorld(const PropPlacement& piece) {
    Matrix16 world{};
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) world[4 * r + k] = piece.transform[r][k];
    return world;
}

// Returns an index into the scene's propParts, or -1 for a piece that is not shown. Codes 0 to 6
// return themselves while their level is nonzero. Codes 7 and 12 return a variant while the
// variant set is zero, and 20 and 21 do so while it is nonzero. With the set at zero and variants
// 9 and -1, code 7 gives 9, while 12 and 20 give -1.
std::int64_t pieceValue(std::uint32_t switchCode, const sim::ViewFacts& facts) {
    const std::array<std::int32_t, 3> levels = facts::pieceLevels(facts);
    const std::array<std::int32_t, 2> variants = facts::pieceVariants(facts);
    const bool second = facts::pieceVariantSet(facts) != 0;
    const std::int64_t code = switchCode;
    switch (switchCode) {
        case 0:
        case 2:
        case 5:
            return levels[1] != 0 ? code : -1;
        case 1:
        case 3:
        case 6:
            return levels[0] != 0 ? code : -1;
        case 4:
            return levels[2] != 0 ? 4 : -1;
        case 7:
            return !second && variants[0] >= 0 ? variants[0] : -1;
        case 12:
            return !second && variants[1] >= 0 ? variants[1] : -1;
        case 20:
            return second && variants[0] >= 0 ? variants[0] : -1;
        case 21:
            return second && variants[1] >= 0 ? variants[1] : -1;
        default:
            return -1;
    }
}

// Matches on id and serial together, not on position, because an object may sit at another index
// in the other view. The pointer leads into that view's array and lives only as long as it; null
// means no match.
const sim::ObjectFacts* findObjectFacts(const sim::ViewFacts& other, const sim::ObjectFacts& key) {
    const std::uint32_t count = std::min<std::uint32_t>(other.objectCount, sim::kFactsObjects);
    for (std::uint32_t i = 0; i < count; ++i) {
        const sim::ObjectFacts& o = other.objects[i];
        if (facts::objectId(o) == facts::objectId(key) && facts::objectSerial(o) == facts::objectSerial(key)) return &o;
    }
    return nullptr;
}

void skyDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    // The order 1, 0, 2 is the order in which the records enter the row. A scene with fewer
    // records skips the missing ones.
    for (const std::size_t record : {1u, 0u, 2u}) {
        if (record >= scene.skyPasses.size()) continue;
        const CoursePass& list = scene.skyPasses[record];
        for (const PassDraw& element : list.draws) {
            DrawCommand c;
            c.mesh = static_cast<std::int32_t>(list.mesh);
            c.firstIndex = element.firstIndex;
            c.indexCount = element.indexCount;
            c.material = static_cast<std::int32_t>(chosenMaterial(scene, facts, element.drawState));
            c.transform = 0;
            stream.append(kSkyRow, c);
        }
    }
}

StepResult propDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    // Returning here avoids pushing a lighting block that no draw would use.
    if (scene.propPlacements.empty()) return core::Done{};
    LitConstants lit = pieceLitConstants(stream);
    lit.coursePiece = 1;
    // All pieces share this block, since it depends on the view's lights and not on a placement.
    // Brightness varies by element and travels in the tint.
    const std::uint32_t l = stream.pushLitConstants(lit);
    for (const PropPlacement& piece : scene.propPlacements) {
        const auto shown = shownPiece(piece, scene, facts);
        if (!shown.ok) return steps::refuse(shown.error);
        const std::int64_t v = shown.value;
        if (v < 0) continue;
        const Matrix16 world = placementWorld(piece);
        // A placed piece does not move, so its current and earlier matrices are the same.
        const std::uint32_t t = steps::addTransform(stream, world, world);
        const CoursePass& list = scene.propParts[static_cast<std::size_t>(v)];
        for (const PassDraw& element : list.draws) {
            const float b = pieceBrightness(scene, facts, element);
            DrawCommand c;
            c.mesh = static_cast<std::int32_t>(list.mesh);
            c.firstIndex = element.firstIndex;
            c.indexCount = element.indexCount;
            c.material = static_cast<std::int32_t>(chosenMaterial(scene, facts, element.drawState));
            c.transform = t;
            c.tint = {b, b, b, 1.0f};
            c.lit = l;
            stream.append(kPropsRow, c);
        }
    }
    return core::Done{};
}

// Turns the direction from eye to anchor into a texture shift: bearing over a full turn, elevation
// over a half turn, both within -0.5 to 0.5. An offset of (1, 1, 0) has a bearing of a quarter
// turn, negated because x is not negative, and an elevation of 45 degrees, giving (-0.25, 0.25).
std::array<float, 2> directionShift(const Float3& eye, const Float3& anchor) {
    const Float3 d = steps::sub(anchor, eye);
    float bearing = core::atan2f(std::fabs(d[0]), d[2]);
    if (d[0] >= 0.0f) bearing = -bearing;
    const float h = std::sqrt(d[2] * d[2] + d[0] * d[0]);
    float elevation = core::atan2f(std::fabs(d[1]), h);
    if (d[1] < 0.0f) elevation = -elevation;
    return {bearing / 6.2831855f, elevation / 3.1415927f};
}

StepResult courseBlockDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts) {
    const std::uint32_t count = std::min<std::uint32_t>(facts.blockCount, sim::kFactsBlocks);
    // The whole block list is checked before anything is drawn, so a bad block leaves both course
    // rows untouched and the loops below can index freely.
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint16_t block = facts.blocks[i].block;
        if (block >= scene.blockPasses.size()) {
            return steps::refuse("the course's block list names block " + std::to_string(block) +
                                 ", and the scene has " + std::to_string(scene.blockPasses.size()));
        }
    }
    const Float3 eye{stream.camera.cameraPosition[0], stream.camera.cameraPosition[1], stream.camera.cameraPosition[2]};
    for (std::size_t pass = 0; pass < 2; ++pass) {
        const std::size_t row = pass == 0 ? kCourse0Row : kCourse1Row;
        // Walks the list from last to first. The test reads i before lowering it, so the unsigned
        // counter stops cleanly at zero and an empty list draws nothing.
        for (std::uint32_t i = count; i-- > 0;) {
            const CoursePass& list = scene.blockPasses[facts.blocks[i].block][pass];
            for (const PassDraw& element : list.draws) {
                DrawCommand c;
                c.mesh = static_cast<std::int32_t>(list.mesh);
                c.firstIndex = element.firstIndex;
                c.indexCount = element.indexCount;
                c.material = static_cast<std::int32_t>(chosenMaterial(scene, facts, element.drawState));
                c.transform = 0;
                if (element.windowGlass != 0) {
                    // The position is stored as the bit patterns of floats in integer fields.
                    // Converting the integers by value would give wrong coordinates.
                    const Float3 anchor{std::bit_cast<float>(element.redrawPosition[0]),
                                        std::bit_cast<float>(element.redrawPosition[1]),
                                        std::bit_cast<float>(element.redrawPosition[2])};
                    c.uvShift = directionShift(eye, anchor);
                }
                stream.append(row, c);
            }
        }
    }
    return core::Done{};
}

StepResult propsAndEffects(CommandStream& stream, const SceneContext& context) {
    const Scene& scene = context.scene;
    const sim::ViewFacts& facts = context.facts;
    const std::uint32_t small = facts::smallChain(facts);
    const std::uint32_t big = facts::bigChain(facts);
    // Chains 0 to 8 and 0 to 14 are accepted. The numbers are ignored when the scene has no
    // chains, as chosenMaterial never uses them then.
    if (!scene.animation.chains.empty() && (small > 8 || big > 14)) {
        return steps::refuse("the props' animated pictures name chain " + std::to_string(small) +
                             " of the small patch and " + std::to_string(big) +
                             " of the big, which the game has no such chain of");
    }
    StepResult r = courseBlockDraws(stream, scene, facts);
    if (!r.ok) return r;
    skyDraws(stream, scene, facts);
    if (r = courseLamps(stream, scene, facts); !r.ok) return r;
    if (r = propDraws(stream, scene, facts); !r.ok) return r;
    if (r = smokeDraws(stream, scene, facts); !r.ok) return r;
    if (r = emitterSparks(stream, scene, facts, context.screenFillZoom); !r.ok) return r;
    if (!context.extraSparks.empty()) {
        if (r = requestSparks(stream, scene, facts, context.extraSparks, context.screenFillZoom); !r.ok) return r;
    }
    if (r = lightTrails(stream, scene, facts); !r.ok) return r;
    if (r = sceneryLampGlow(stream, scene, facts); !r.ok) return r;
    if (r = carLampGlow(stream, scene, facts, context.wideFactor); !r.ok) return r;
    if (r = sceneryObjectDraws(stream, scene, facts, context.previous); !r.ok) return r;
    // The previous cars are passed only along with the previous view, so the callee never gets one
    // without the other's frame.
    return raceCarDraws(stream, scene, facts, context.previous, context.wideFactor,
                        context.previous != nullptr ? context.previousCars : nullptr, context.cars);
}

} // namespace varnel::render
