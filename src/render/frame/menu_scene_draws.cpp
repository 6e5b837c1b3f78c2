// The menus' 3D scene under their 2D layer: cars on the turntable, engines
// and awards, the floor's tiles and platforms, and the turntable's sweep.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include <algorithm>
#include <string>

namespace varnel::render {

// Appends the menu scene's draws to the command stream, with menuSceneDraws as the entry that runs
// cars, models, floor and then the optional sweep. Each step returns a result, and the first
// refusal ends the scene. Draws refer to transforms and lighting blocks by the index received when
// those were added, so they must be added before the draw that names them. A refusal can leave
// draws of earlier entries in the stream, because the car, model and sweep steps check each entry
// as they reach it.
StepResult menuCarDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                        const MenuSceneFacts& menu) {
    for (const MenuCar& entry : menu.cars) {
        // An entry that names no car of the view, or one not drawn, is skipped without a refusal.
        // Both bounds matter: carCount says how many cars are given, kFactsCars how many the array
        // can hold.
        if (entry.car >= facts.carCount || entry.car >= sim::kFactsCars || facts.cars[entry.car].drawn == 0) continue;
        // Works on a copy because the facts are const and the menu supplies its own lights for the
        // car.
        sim::CarFacts car = facts.cars[entry.car];
        car.carLight = entry.lights;
        StepResult r = drawCar(stream, scene, facts, car, car, entry.car, true);
        if (!r.ok) return r;
    }
    return core::Done{};
}

StepResult menuModelDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts,
                          const MenuSceneFacts& menu) {
    for (const MenuModel& model : menu.models) {
        // The slot indexes the scene's models directly, so it has to be checked before the part
        // loop reads that entry.
        if (model.slot >= scene.menuModels.size()) {
            return steps::refuse("a menu model of slot " + std::to_string(model.slot) +
                                 " is asked for, and the scene holds " + std::to_string(scene.menuModels.size()));
        }
        if (!scene.menusMapsPresent)
            return steps::refuse("a menu model is asked for, and the scene holds no menu reflection maps");
        const bool award = model.award == 1;
        if (award && !scene.menusAwardsMapPresent)
            return steps::refuse("a menu award is asked for, and the scene holds no awards' map");
        // The same matrix goes in as the current and the earlier one, so a menu model carries no
        // movement between frames. The sweep does the same for models.
        const std::uint32_t t = steps::addTransform(stream, model.world, model.world);
        // One block serves all parts of the model. Basis kind 2 follows the camera's rotation
        // alone, so the reflection does not depend on where the model stands.
        const std::uint32_t l = stream.pushLitConstants(objectLitConstants(
            facts, model.lights, model.world, award ? scene.menusAwardsMap : scene.menusEnginesMap, stream, 2));
        for (const PartDraws& part : scene.menuModels[model.slot]) {
            addPlainDrawList(stream, kSceneObjectsRow, part.pass, t, l);
            addPlainDrawList(stream, kSceneObjectEnvironmentRow, part.environment, t, l);
        }
    }
    return core::Done{};
}

// All checks come before the first append, so a refused floor adds nothing to the stream. The tile
// record must be present even when both lists are empty, since that check precedes the early
// return.
StepResult menuFloorDraws(CommandStream& stream, const Scene& scene, const MenuSceneFacts& menu) {
    const MenusFloorRecord& tile = scene.menusFloorTile;
    const MenusFloorRecord& platform = scene.menusPlatform;
    if (!tile.present) return steps::refuse("a menu floor is given for a scene that has none");
    if (menu.platforms.empty() && menu.tiles.empty()) return core::Done{};
    if (!menu.platforms.empty() && (!platform.present || platform.indexCount == 0))
        return steps::refuse("a menu platform is given for a scene that has no platform picture and grid");
    if (!menu.tiles.empty() && tile.indexCount == 0)
        return steps::refuse("a menu floor tile is given for a scene that has no tile mesh");
    // The limits are inclusive: 15 tiles with 14 platforms pass, and one more of either is
    // refused.
    if (menu.tiles.size() > 15 || menu.platforms.size() > 14) {
        return steps::refuse("the menu floor has " + std::to_string(menu.tiles.size()) + " tiles and " +
                             std::to_string(menu.platforms.size()) + " platforms, over the 15 and 14 a frame holds");
    }
    for (const MenuPlatform& p : menu.platforms) {
        // Scales x and z only and leaves height alone. With scale 2 at x 3 and z 5, the point (1,
        // 1, 1) lands on (5, 1, 7).
        const Matrix16 m{p.scale, 0.0f, 0.0f,    0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                         0.0f,    0.0f, p.scale, 0.0f, p.x,  0.0f, p.z,  1.0f};
        DrawCommand c;
        c.mesh = static_cast<std::int32_t>(platform.mesh);
        c.firstIndex = 0;
        c.indexCount = platform.indexCount;
        c.material = static_cast<std::int32_t>(platform.drawState);
        c.transform = steps::addTransform(stream, m, m);
        stream.append(kMenuFloorRow, c);
    }
    for (const MenuTile& t : menu.tiles) {
        Matrix16 m = steps::kIdentity;
        // Tiles differ only by their shift along z and their alpha. The alpha goes into the tint
        // unscaled, so it must already be in the range the floor's row expects.
        m[14] = t.z;
        DrawCommand c;
        c.mesh = static_cast<std::int32_t>(tile.mesh);
        c.firstIndex = 0;
        c.indexCount = tile.indexCount;
        c.material = static_cast<std::int32_t>(tile.drawState);
        c.transform = steps::addTransform(stream, m, m);
        c.tint = {1.0f, 1.0f, 1.0f, static_cast<float>(t.alpha)};
        stream.append(kMenuFloorRow, c);
    }
    return core::Done{};
}

// Draws the cars and menu models again in the sweep's row, all sharing one lighting block that
// holds the sweep's projection. Cars get a current and an earlier transform; menu models get the
// same one twice.
StepResult turntableSweepDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& current,
                               const sim::ViewFacts* previous, const MenuSceneFacts& menu, const Matrix16& sweep) {
    if (!scene.sweepPicturePresent) return steps::refuse("a turntable sweep is asked for, and the scene holds none");
    const std::uint32_t l = stream.pushLitConstants(sweepLitConstants(sweep));
    const auto sweepCommand = [&](const CoursePass& list, std::uint32_t transform) {
        for (const PassDraw& element : list.draws) {
            DrawCommand c;
            c.mesh = static_cast<std::int32_t>(list.mesh);
            c.firstIndex = element.firstIndex;
            c.indexCount = element.indexCount;
            c.material = static_cast<std::int32_t>(element.drawState);
            c.transform = transform;
            c.lit = l;
            stream.append(kTurntableSweepRow, c);
        }
    };
    const std::uint32_t cars = std::min<std::uint32_t>(current.carCount, sim::kFactsCars);
    for (std::uint32_t f = 0; f < cars; ++f) {
        const sim::CarFacts& car = current.cars[f];
        if (car.drawn == 0) continue;
        // Two tables are needed: carSweeps gives the parts to draw, and carSets gives the hinges
        // for pivoting ones. A car that is not drawn was skipped above and needs no entry in
        // either.
        if (f >= scene.carSets.size() || f >= scene.carSweeps.size()) {
            return steps::refuse("a turntable sweep is asked for car " + std::to_string(f) +
                                 ", which the scene's sweep does not hold");
        }
        // The earlier pose is used only if the same index held a drawn car with the same serial.
        // Otherwise the car stands in for its own past, so a newly swapped car shows no false
        // movement.
        const sim::CarFacts* before = &car;
        if (previous != nullptr && f < previous->carCount && previous->cars[f].drawn != 0 &&
            facts::serial(previous->cars[f]) == facts::serial(car))
            before = &previous->cars[f];
        for (const SweepDraw& part : scene.carSweeps[f]) {
            Matrix16 now, then;
            // Slots from 9 up are hinged parts, whose matrix is built from a reference matrix, the
            // hinge and the pivot angles. carInstances splits the slots at the same number, so
            // change both together.
            if (carSlot(part.transformKind, part.transformIndex) >= 9) {
                const HingeSlot& pivot = scene.carSets[f].hinges[part.transformIndex];
                // The reference is part matrix 0 when part matrices are given, else the car's
                // world matrix. It is chosen separately for each pose, because the two may differ
                // in what they were given.
                const auto reference = [](const sim::CarFacts& c) -> const Matrix16& {
                    return facts::partMatricesGiven(c) != 0 ? facts::partMatrixGiven(c, 0) : facts::world(c);
                };
                now = pivotMatrix(reference(car), pivot, facts::pivotAngles(car));
                then = pivotMatrix(reference(*before), pivot, facts::pivotAngles(*before));
            } else {
                now = partMatrix(car, part.transformKind, part.transformIndex);
                then = partMatrix(*before, part.transformKind, part.transformIndex);
            }
            sweepCommand(part.pass, steps::addTransform(stream, now, then));
        }
    }
    for (const MenuModel& model : menu.models) {
        if (model.slot >= scene.menuModelSweeps.size()) {
            return steps::refuse("a turntable sweep is asked for menu model " + std::to_string(model.slot) +
                                 ", which the scene's sweep does not hold");
        }
        const std::uint32_t t = steps::addTransform(stream, model.world, model.world);
        for (const CoursePass& list : scene.menuModelSweeps[model.slot]) sweepCommand(list, t);
    }
    return core::Done{};
}

// Without a menu scene this succeeds and adds nothing. The sweep is optional and runs last, once
// the other three steps have been accepted.
StepResult menuSceneDraws(CommandStream& stream, const SceneContext& context) {
    if (context.menuScene == nullptr) return core::Done{};
    const MenuSceneFacts& menu = *context.menuScene;
    StepResult r = menuCarDraws(stream, context.scene, context.facts, menu);
    if (!r.ok) return r;
    if (r = menuModelDraws(stream, context.scene, context.facts, menu); !r.ok) return r;
    if (r = menuFloorDraws(stream, context.scene, menu); !r.ok) return r;
    if (context.turntableSweep != nullptr)
        return turntableSweepDraws(stream, context.scene, context.facts, context.previous, menu,
                                   *context.turntableSweep);
    return core::Done{};
}

} // namespace varnel::render
