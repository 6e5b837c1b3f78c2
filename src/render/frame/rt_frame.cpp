// What the ray-traced passes need of one picture: the instances of the
// course, the cars' parts, the shown pieces and the scenery objects' parts
// (with their shading when reflections are on), the picture's sun with the
// game's shadows of objects in sunlight dropped, and the lighting blocks lit
// by the ray-traced sun.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"
#include "render/rtdata/light_direction.hpp"

#include "core/contract.hpp"

#include <algorithm>
#include <string>

namespace varnel::render {

namespace {

// Gathers the ray-traced instances of a frame and then adjusts shadows and lighting to one sun.
// Instance kinds are 0 for the course, 1 for car parts, 2 for pieces and 3 for scenery parts.
// rayTracingInstances has to run first, because it sets the flag the other two steps test.
// rtShadowState comes next, as it needs the lights still in the blocks and stores the sun
// direction. fillLitConstantsSun comes last: it reads that direction and overwrites the lights in
// all blocks pushed so far.
RtInstance instance(std::uint8_t kind, std::uint16_t object, std::uint16_t part, std::uint8_t level,
                    const Matrix16& world) {
    RtInstance i;
    i.kind = kind;
    i.object = object;
    i.part = part;
    i.level = level;
    i.world = world;
    return i;
}

} // namespace

// Adds at most one instance for each of the car's 11 transform slots, and records the slot number
// as the part. The model must match the scene's car at that index, or the parts and hinges would
// belong to another car.
StepResult carInstances(CommandStream& stream, const Scene& scene, const sim::CarFacts& car, std::uint32_t index,
                        std::int32_t levels) {
    if (index >= scene.carSets.size()) {
        return steps::refuse("car " + std::to_string(index) + " is in the race, and the scene has " +
                             std::to_string(scene.carSets.size()) + " cars");
    }
    const CarSet& set = scene.carSets[index];
    if (set.model != car.model) {
        return steps::refuse("car " + std::to_string(index) + " is model " + std::to_string(car.model) +
                             ", and the scene's car " + std::to_string(index) + " is model " +
                             std::to_string(set.model));
    }
    const std::uint32_t n = levels > 0 ? static_cast<std::uint32_t>(levels) : 1u;
    // The level is limited by the option, by the car's own level and by 4, the last one used. An
    // option of 3 with a car at level 4 gives level 2; an option of zero or less gives level 0.
    const std::uint32_t level = std::min({n - 1, static_cast<std::uint32_t>(facts::level(car)), 4u});
    std::array<const CarDraw*, 11> slots{};
    for (const CarDraw& part : set.levels[level]) {
        if (part.flag == 1 || part.drawMode == 2 || part.drawMode == 3) continue;
        const std::uint32_t s = carSlot(part.transformKind, part.transformIndex);
        // The first accepted part claims the slot, and later parts with the same transform are
        // left out.
        if (slots[s] == nullptr) slots[s] = &part;
    }
    for (std::uint32_t s = 0; s < slots.size(); ++s) {
        if (slots[s] == nullptr) continue;
        const CarDraw& part = *slots[s];
        Matrix16 m;
        if (s >= 9) {
            const Matrix16& reference =
                facts::partMatricesGiven(car) != 0 ? facts::partMatrixGiven(car, 0) : facts::world(car);
            m = pivotMatrix(reference, set.hinges[part.transformIndex], facts::pivotAngles(car));
        } else {
            m = partMatrix(car, part.transformKind, part.transformIndex);
        }
        stream.rayTracing.instances.push_back(instance(
            1, static_cast<std::uint16_t>(index), static_cast<std::uint16_t>(s), static_cast<std::uint8_t>(level), m));
    }
    return core::Done{};
}

// The part counts must agree, since the scene's draws and the object's matrices are paired by
// index. The instance records the object's type, not its place in the list, so objects of one type
// share the same numbers.
StepResult sceneryInstances(CommandStream& stream, const Scene& scene, const sim::ObjectFacts& object) {
    const std::uint8_t type = object.type;
    if (type >= scene.sceneryTypes.size() || !scene.sceneryTypes[type].present) {
        return steps::refuse("a scenery object of type " + std::to_string(type) +
                             " is in the race, and the scene does not hold that type");
    }
    const std::size_t parts = scene.sceneryTypes[type].draws.size();
    if (object.partCount != parts) {
        return steps::refuse("a scenery object of type " + std::to_string(type) + " has " +
                             std::to_string(object.partCount) + " parts, and the scene's type has " +
                             std::to_string(parts));
    }
    for (std::uint32_t k = 0; k < parts; ++k)
        stream.rayTracing.instances.push_back(instance(3, type, static_cast<std::uint16_t>(k), 0, object.parts[k]));
    return core::Done{};
}

StepResult rayTracingInstances(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                               const RtOptions& options) {
    const bool shading = options.reflections != 0;
    std::vector<RtInstance>& instances = stream.rayTracing.instances;
    stream.rayTracing.on = 1;
    // The whole course is one instance in world space, however many blocks the view lists.
    if (!scene.blockPasses.empty()) instances.push_back(instance(0, 0, 0, 0, steps::kIdentity));

    const std::uint32_t cars = std::min<std::uint32_t>(facts.carCount, sim::kFactsCars);
    for (std::uint32_t i = 0; i < cars; ++i) {
        const sim::CarFacts& car = facts.cars[i];
        // Remembered as an index because the vector may move its storage while parts are added.
        // The shading loop then touches only this car's instances.
        const std::size_t first = instances.size();
        StepResult r = carInstances(stream, scene, car, i, options.carLevels);
        if (!r.ok) return r;
        if (!shading) continue;
        std::array<Float4, 7> rows{};
        // The 28 shading bytes fill seven rows of four, unscaled: byte 5 lands in row 1, component
        // 1.
        for (std::uint32_t b = 0; b < 28; ++b) rows[b / 4][b % 4] = static_cast<float>(facts::shadingByte(car, b));
        LitConstants lit = carLitConstants(facts, car, facts::world(car), scene, stream);
        // The top two bits mark the block as a car's, which fillLitConstantsSun tests with a shift
        // by 30. The low 16 bits hold the car's index.
        lit.lightKind = 0x40000000u | (i & 0xFFFFu);
        const std::uint32_t l = stream.pushLitConstants(lit);
        for (std::size_t k = first; k < instances.size(); ++k) {
            instances[k].shadingWord = l;
            instances[k].shading = rows;
        }
    }

    // Stays at this marker when there are no placements, and then no piece instance exists to
    // carry it.
    std::uint32_t pieceLit = 0xFFFFFFFFu;
    if (shading && !scene.propPlacements.empty()) {
        LitConstants lit = pieceLitConstants(stream);
        lit.coursePiece = 1;
        pieceLit = stream.pushLitConstants(lit);
    }
    for (const PropPlacement& piece : scene.propPlacements) {
        const auto shown = shownPiece(piece, scene, facts);
        if (!shown.ok) return steps::refuse(shown.error);
        const std::int64_t v = shown.value;
        if (v < 0) continue;
        instances.push_back(instance(2, static_cast<std::uint16_t>(v), 0, 0, placementWorld(piece)));
    }
    if (shading) {
        const std::array<std::int32_t, 3> levels = facts::pieceLevels(facts);
        std::array<Float4, 7> rows{};
        // Rows 0 to 2 hold the three piece levels and the rest the neutral 128, the same values
        // pieceBrightness uses for types 10 to 12 and for other nonzero types.
        for (int k = 0; k < 3; ++k) {
            const float l = static_cast<float>(levels[k]);
            rows[k] = {l, l, l, 128.0f};
        }
        for (int k = 3; k < 7; ++k) rows[k] = {128.0f, 128.0f, 128.0f, 128.0f};
        for (RtInstance& i : instances) {
            if (i.kind != 2) continue;
            i.shadingWord = pieceLit;
            i.shading = rows;
        }
        for (const AnimationChain& chain : scene.animation.chains) {
            const std::uint32_t c = chosenMaterial(scene, facts, chain.drawState);
            // Only materials whose picture differs this frame are listed, as pairs of the original
            // and its replacement.
            if (c != chain.drawState) stream.rayTracing.animatedMaterials.push_back({chain.drawState, c});
        }
    }

    const std::uint32_t objects = std::min<std::uint32_t>(facts.objectCount, sim::kFactsObjects);
    for (std::uint32_t i = 0; i < objects; ++i) {
        const sim::ObjectFacts& object = facts.objects[i];
        const std::size_t first = instances.size();
        StepResult r = sceneryInstances(stream, scene, object);
        if (!r.ok) return r;
        if (!shading) continue;
        for (std::size_t k = 0; first + k < instances.size(); ++k) {
            instances[first + k].shadingIndex = facts::objectId(object);
            // Each part gets its own block because the environment basis depends on that part's
            // matrix. Index k matches object.parts because sceneryInstances adds the parts in
            // order.
            instances[first + k].shadingWord = stream.pushLitConstants(
                objectLitConstants(facts, object.light, object.parts[k], scene.reflectionSky, stream, 0));
        }
    }
    return core::Done{};
}

// The view's lights take precedence; the blocks are searched only if the view yields none. The
// direction is meaningful only when the result is true, and a caller may pass null for the colour.
bool frameLightDirection(const CommandStream& stream, Float4& direction, Float4* colour) {
    float best = -1.0f;
    brightestLight(stream.camera.lightCount, stream.camera.lightDirections.data(), stream.camera.lightColours.data(),
                   best, direction, colour);
    if (best < 0.0f) {
        for (const LitConstants& lit : stream.litConstants) {
            // The block's count can exceed the four lights it stores, so it is limited before the
            // arrays are read.
            brightestLight(std::min<std::uint32_t>(lit.litLightCount, 4), lit.rtLightDirections.data(),
                           lit.rtLightColours.data(), best, direction, colour);
        }
    }
    return best >= 0.0f;
}

// Removes shadow draws whose object the sun reaches, compacting the row in place and keeping its
// order. Returns how many were removed.
std::uint32_t keepShadowsInShade(CommandStream& stream, const RtCourseOccluder& occluder, const Float4& sun) {
    std::vector<DrawCommand>& row = stream.rows[kShadowsRow];
    std::uint32_t lastTransform = 0xFFFFFFFFu;
    bool inShade = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const DrawCommand c = row[i];
        // Neighbouring draws with the same transform reuse one occluder query: transforms 5, 5, 7
        // cost two. A transform outside the table keeps its draws.
        if (c.transform != lastTransform) {
            lastTransform = c.transform;
            if (c.transform < stream.transforms.size()) {
                const Matrix16& w = stream.transforms[c.transform].world;
                // The ray starts 12 units off the object's origin along y and runs toward the sun
                // for up to 60000 units. A hit means the object is in shade, so its shadow draw
                // stays.
                inShade = occluder.query({w[12], w[13] - 12.0f, w[14]}, {sun[0], sun[1], sun[2]}, 60000.0f);
            } else {
                inShade = true;
            }
        }
        if (inShade) row[kept++] = c;
    }
    const std::uint32_t removed = static_cast<std::uint32_t>(row.size() - kept);
    row.resize(kept);
    return removed;
}

void rtShadowState(CommandStream& stream, const RtOptions& options, RtSceneState* state) {
    // Leaving here first means the scene state may be null while shadows are off; past this line a
    // missing state or occluder is a broken contract.
    if (options.shadows == 0 || stream.rayTracing.on == 0) return;
    if (state == nullptr || state->occluder == nullptr) {
        core::contractViolated("a frame with ray-traced shadows on has no scene state or no course occluder (the "
                               "scene's load decides them with the options)");
    }
    // This return and the next leave the sun direction unset, so no shadow draws are dropped and
    // fillLitConstantsSun gives the blocks zero lights.
    if (state->courseHasLamps) return;
    const std::vector<DrawCommand>& bodies = stream.rows[kCarBodiesRow];
    if (!bodies.empty() && bodies.front().lit < stream.litConstants.size() &&
        stream.litConstants[bodies.front().lit].environmentMode == 1)
        return;
    if (state->frameLightWanted && !state->frameLightKnown) {
        Float4 found{};
        state->frameLightKnown = frameLightDirection(stream, found, nullptr);
        if (state->frameLightKnown) state->frameLightDirection = found;
    }
    // The direction is found once and kept in the scene state, so later frames use the same sun.
    // If no light is found the flag stays false and the next frame tries again.
    if (!state->sunKnown) {
        Float4 found{};
        if (!frameLightDirection(stream, found, nullptr)) return;
        state->sunDirection = found;
        state->sunKnown = true;
    }
    stream.rayTracing.hasSunDirection = 1;
    stream.rayTracing.sunDirection = state->sunDirection;
    keepShadowsInShade(stream, *state->occluder, state->sunDirection);
}

// Replaces the lights of every block already in the stream, so a block pushed afterwards would
// keep its old ones. Without a sun direction the blocks keep only the fixed ambient.
void fillLitConstantsSun(CommandStream& stream, const RtOptions& options) {
    if (options.lighting == 0 || options.bake == nullptr || stream.rayTracing.on == 0) return;
    stream.rayTracing.litConstantsLit = 1;
    const std::array<float, 3>& c = options.bake->sunColour;
    const Float4 sun{c[0] * 1.15f, c[1] * 1.15f, c[2] * 1.15f, 0.0f};
    const bool hasSun = stream.rayTracing.hasSunDirection != 0;
    for (LitConstants& lit : stream.litConstants) {
        const bool car = (lit.lightKind >> 30) == 1;
        lit.litLightCount = hasSun ? 1 : 0;
        lit.rtLightDirections = {};
        lit.rtLightColours = {};
        if (hasSun) {
            lit.rtLightDirections[0] = stream.rayTracing.sunDirection;
            lit.rtLightColours[0] = sun;
            // Cars take 0.45 of the scaled sun: a baked red of 1.0 becomes 1.15 for other blocks
            // and about 0.52 for a car.
            if (car)
                for (int k = 0; k < 4; ++k) lit.rtLightColours[0][k] = sun[k] * 0.45f;
        }
        lit.rtAmbient = car ? Float4{0.6f, 0.6f, 0.6f, 0.45f} : Float4{0.6f, 0.6f, 0.6f, 0.7f};
    }
}

} // namespace varnel::render
