// A car's draws: its body and wheel parts at its level of detail, glass,
// reflection overlay and, in races, its shadow, each under a transform pair
// shared by every part of one of the car's eleven slots.
#include "render/frame/frame_steps.hpp"
#include "render/frame/step_maths.hpp"
#include "render/frame/view_fact_fields.hpp"

#include "core/maths.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace varnel::render {

using steps::multiply;

namespace {

// Packs three axis rows and a position into a row-vector matrix, with the position in elements 12
// to 14. The fourth column is 0, 0, 0, 1, so in the products below the local transform comes first
// and the car's world second.
Matrix16 localRows(const Float3& r0, const Float3& r1, const Float3& r2, const Float3& p) {
    return {r0[0], r0[1], r0[2], 0.0f, r1[0], r1[1], r1[2], 0.0f, r2[0], r2[1], r2[2], 0.0f, p[0], p[1], p[2], 1.0f};
}

// The wheel index of a wheel part, or -1 when the index names no wheel.
int wheelOf(std::uint8_t index) { return index < 4 ? index : -1; }

// A wheel's steer and tilt, which its spinning and its still matrix share.
struct WheelTurn {
    core::SineCosine steer;
    core::SineCosine tilt;
};

// Takes the sines and cosines once, so that a wheel asked for both spinning and still does not pay
// for them twice.
WheelTurn wheelTurn(const sim::WheelFacts& w) {
    return {core::sinCos(facts::wheelSteer(w)), core::sinCos(facts::wheelTilt(w))};
}

// Builds the wheel's axes from steer and tilt, then adds the spin if asked. With both angles zero
// the rows are the identity. A quarter turn of steer gives r0 = (0, 0, 1) and r2 = (-1, 0, 0).
Matrix16 wheelMatrixOf(const sim::CarFacts& car, std::uint32_t wheel, bool spin, const WheelTurn& turn) {
    const sim::WheelFacts& w = car.wheels[wheel];
    const core::SineCosine& a = turn.steer;
    const core::SineCosine& b = turn.tilt;
    const Float3 r0{a.cosine * b.cosine, b.sine, a.sine * b.cosine};
    Float3 r1{-a.cosine * b.sine, b.cosine, -a.sine * b.sine};
    Float3 r2{-a.sine, 0.0f, a.cosine};
    // The spin turns r1 and r2 about r0, the axle, and leaves r0 as it is. At a quarter turn r1
    // becomes the old -r2 and r2 the old r1.
    if (spin) {
        const core::SineCosine c = core::sinCos(facts::wheelSpin(w));
        // Both rows are copied first because r1[k] is overwritten before r2[k] is worked out from
        // its old value.
        const Float3 o1 = r1;
        const Float3 o2 = r2;
        for (int k = 0; k < 3; ++k) {
            r1[k] = c.cosine * o1[k] - c.sine * o2[k];
            r2[k] = c.sine * o1[k] + c.cosine * o2[k];
        }
    }
    return multiply(localRows(r0, r1, r2, facts::wheelPosition(w)), facts::world(car));
}

// The range test comes first, so a material beyond the draw states counts as untextured and is
// never used as an index.
bool untextured(const Scene& scene, std::uint32_t material) {
    return material >= scene.drawStates.size() || scene.drawStates[material].texture == kNone;
}

// Colour types 10 to 16 pick the car's tints 0 to 6, and other types give plain white. The word
// holds its first channel in the lowest byte.
Float4 elementTint(const Scene& scene, const sim::CarFacts& car, const PassDraw& element) {
    const std::uint8_t t = element.tableColourType;
    if (t < 10 || t > 16) return {1.0f, 1.0f, 1.0f, 1.0f};
    const std::uint32_t word = car.tints[t - 10];
    // A textured element divides by 128, so byte 128 gives 1.0 and 255 nearly doubles the texture.
    // An untextured one divides by 255 and stays within 1.0. The fourth channel is divided by 128
    // in both cases.
    const float d = untextured(scene, element.drawState) ? 255.0f : 128.0f;
    return {static_cast<float>(word & 0xFFu) / d, static_cast<float>((word >> 8) & 0xFFu) / d,
            static_cast<float>((word >> 16) & 0xFFu) / d, static_cast<float>(word >> 24) * 0.0078125f};
}

void addPartDraws(CommandStream& stream, const Scene& scene, const sim::CarFacts& car, const CarDraw& part,
                  std::uint32_t transform, std::uint32_t lit) {
    // A flag of 1 sends the whole part to the glass row; other values go to the bodies.
    const std::size_t row = part.flag == 1 ? kCarGlassRow : kCarBodiesRow;
    std::vector<DrawCommand>& out = stream.rows[row];
    for (const PassDraw& element : part.pass.draws) {
        // Written in place: a command made aside and copied in is read back
        // before its stores have landed.
        DrawCommand& c = out.emplace_back();
        c.mesh = static_cast<std::int32_t>(part.pass.mesh);
        c.firstIndex = element.firstIndex;
        c.indexCount = element.indexCount;
        c.material = static_cast<std::int32_t>(element.drawState);
        c.transform = transform;
        c.tint = elementTint(scene, car, element);
        c.lit = lit;
    }
}

// A car's wheel matrices of one picture, each made at most once (the wheel
// faces and the wheel parts ask for the same ones).
class WheelMatrices {
public:
    explicit WheelMatrices(const sim::CarFacts& car) : car_(car) {}
    const Matrix16& of(std::uint32_t wheel, bool spin) {
        // Spinning matrices take entries 0 to 3 and still ones 4 to 7, so wheel 2 standing still
        // is entry 6. The wheel must be below 4.
        const std::size_t i = wheel + (spin ? 0u : 4u);
        if (!made_[i]) {
            if (!turned_[wheel]) {
                turns_[wheel] = wheelTurn(car_.wheels[wheel]);
                turned_[wheel] = true;
            }
            matrices_[i] = wheelMatrixOf(car_, wheel, spin, turns_[wheel]);
            made_[i] = true;
        }
        return matrices_[i];
    }
    // partMatrix with the wheels taken from the cache.
    Matrix16 part(std::uint8_t kind, std::uint8_t index) {
        const bool wheel = (kind == 1 || kind == 2) && wheelOf(index) >= 0;
        // Matrices given with the facts bypass the cache: partMatrix just reads them, and nothing
        // has to be built.
        if (wheel && facts::partMatricesGiven(car_) == 0) return of(index, kind == 1);
        return partMatrix(car_, kind, index);
    }

private:
    // Held by reference, so the car's facts must outlive this object and stay unchanged while it
    // is used.
    const sim::CarFacts& car_;
    // Left unset until the matching flag in made_ is true; read it through of().
    std::array<Matrix16, 8> matrices_;
    std::array<bool, 8> made_{};
    std::array<WheelTurn, 4> turns_;
    std::array<bool, 4> turned_{};
};

// The frame that hinged parts hang from: given matrix 0 when the facts bring part matrices,
// otherwise the car's world.
const Matrix16& pivotReference(const sim::CarFacts& car) {
    return facts::partMatricesGiven(car) != 0 ? facts::partMatrixGiven(car, 0) : facts::world(car);
}

} // namespace

// Slot 0 is the body, 1 to 4 and 5 to 8 the wheels of kinds 1 and 2, and 9 and 10 the hinges. Kind
// 2 with index 3 gives 8. A kind or index outside these falls back to slot 0, just as partMatrix
// falls back to the body's matrix.
std::uint32_t carSlot(std::uint8_t kind, std::uint8_t index) {
    if (kind == 1 && index < 4) return 1u + index;
    if (kind == 2 && index < 4) return 5u + index;
    if (kind == 3 && index < 2) return 9u + index;
    return 0;
}

Matrix16 partMatrix(const sim::CarFacts& car, std::uint8_t kind, std::uint8_t index) {
    const bool wheel = (kind == 1 || kind == 2) && wheelOf(index) >= 0;
    if (facts::partMatricesGiven(car) != 0) {
        // The given matrices are numbered like carSlot's first nine slots, so the two must change
        // together.
        if (wheel) return facts::partMatrixGiven(car, (kind == 1 ? 1u : 5u) + index);
        return facts::partMatrixGiven(car, 0);
    }
    if (wheel) return wheelMatrix(car, index, kind == 1);
    return facts::world(car);
}

Matrix16 wheelMatrix(const sim::CarFacts& car, std::uint32_t wheel, bool spin) {
    return wheelMatrixOf(car, wheel, spin, wheelTurn(car.wheels[wheel]));
}

// Turns a part about its pivot point. A flag of 0 hinges about the X axis by the first angle, and
// other values about the Y axis by the second. The result is then carried by the reference matrix.
Matrix16 pivotMatrix(const Matrix16& reference, const HingeSlot& pivot, const std::array<float, 2>& angles) {
    const bool aboutX = pivot.flag == 0;
    const core::SineCosine t = core::sinCos(aboutX ? angles[0] : angles[1]);
    Float3 r0, r1, r2;
    if (aboutX) {
        r0 = {1.0f, 0.0f, 0.0f};
        r1 = {0.0f, t.cosine, t.sine};
        r2 = {0.0f, -t.sine, t.cosine};
    } else {
        r0 = {t.cosine, 0.0f, t.sine};
        r1 = {0.0f, 1.0f, 0.0f};
        r2 = {-t.sine, 0.0f, t.cosine};
    }
    // A pivot with its own angle gets a further fixed turn about the other of the two axes: Y for
    // an X hinge, X for a Y hinge.
    if (pivot.hasAngle != 0) {
        const core::SineCosine f = core::sinCos(pivot.angle);
        const Matrix16 turn = aboutX ? localRows({f.cosine, 0.0f, -f.sine}, {0.0f, 1.0f, 0.0f},
                                                 {f.sine, 0.0f, f.cosine}, {0.0f, 0.0f, 0.0f})
                                     : localRows({1.0f, 0.0f, 0.0f}, {0.0f, f.cosine, f.sine},
                                                 {0.0f, -f.sine, f.cosine}, {0.0f, 0.0f, 0.0f});
        // The rows go in with w = 0 because they are directions. The pivot point joins only in the
        // final product and is not turned.
        r0 = steps::xyz(core::transformPoint(turn, {r0[0], r0[1], r0[2], 0.0f}));
        r1 = steps::xyz(core::transformPoint(turn, {r1[0], r1[1], r1[2], 0.0f}));
        r2 = steps::xyz(core::transformPoint(turn, {r2[0], r2[1], r2[2], 0.0f}));
    }
    return multiply(localRows(r0, r1, r2, pivot.pivot), reference);
}

// Without a shadow pose the car's world is shifted along its own Y axis by the mean wheel point
// height plus lift, less 1.2. Heights 0.1, 0.1, 0.3 and 0.3 with a lift of 0.3 give 0.2 + 0.3 -
// 1.2 = -0.7. With a pose, lift is not used.
Matrix16 carShadowMatrix(const sim::CarFacts& car, float lift) {
    if (facts::shadowPose(car) == 0) {
        float sum = car.wheels[0].point[1];
        for (int k = 1; k < 4; ++k) sum = sum + car.wheels[k].point[1];
        const float y = (sum * 0.25f + lift) - 1.2f;
        Matrix16 local = steps::kIdentity;
        local[13] = y;
        return multiply(local, facts::world(car));
    }
    const std::array<float, 2> tilt = facts::shadowTilt(car);
    const core::SineCosine a = core::sinCos(tilt[1]);
    const core::SineCosine b = core::sinCos(tilt[0]);
    const Matrix16 local =
        localRows({b.cosine, b.sine * a.cosine, b.sine * a.sine}, {-b.sine, b.cosine * a.cosine, b.cosine * a.sine},
                  {0.0f, -a.sine, a.cosine}, {0.0f, facts::shadowHeight(car), 0.0f});
    Matrix16 out = multiply(local, facts::world(car));
    // Row 1 is replaced after the product, so the car's rotation cannot mix into it: the shadow
    // model's Y now moves points straight up in the world. A scale of 21 gives a factor of 1, and
    // 10.5 gives 0.5.
    out[4] = 0.0f;
    out[5] = facts::shadowScale(car) / 21.0f;
    out[6] = 0.0f;
    out[7] = 0.0f;
    return out;
}

// For menus, reflects the result in the plane y = -0.5 by taking y to -y - w. A position at height
// 2 with w = 1 lands at -3, while axis rows with w = 0 just change sign.
Matrix16 menuMirror(bool menu, const Matrix16& m) {
    if (!menu) return m;
    Matrix16 out = m;
    for (int r = 0; r < 4; ++r) out[4 * r + 1] = -m[4 * r + 1] - m[4 * r + 3];
    return out;
}

// Projects three marker points of a wheel to the screen and tells from their winding whether its
// face is turned to the camera.
bool wheelFaceVisible(const float* triangle, std::uint32_t wheel, const Matrix16& world, const Matrix16& clip,
                      bool menu) {
    const Matrix16 c = multiply(world, clip);
    std::array<float, 3> x{}, y{};
    for (int k = 0; k < 3; ++k) {
        const Float4 p = steps::pointTimes({triangle[3 * k], triangle[3 * k + 1], triangle[3 * k + 2]}, c);
        x[k] = p[0] / p[3];
        y[k] = p[1] / p[3];
    }
    // Twice the negated signed area. Points (0, 0), (1, 0) and (0, 1) give u = -1, which in a race
    // means seen for an even wheel and unseen for an odd one.
    const float u = -((x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]));
    const bool odd = (wheel & 1u) != 0;
    // The menu mirror reverses the winding, so the signs swap. An area of exactly zero counts as
    // seen in a race and as unseen in a menu.
    if (menu) return odd ? u < 0.0f : u > 0.0f;
    return u == 0.0f || (odd ? u > 0.0f : u < 0.0f);
}

void addDrawList(CommandStream& stream, std::size_t row, const CoursePass& list, std::uint32_t transform,
                 const Float4& tint, std::uint32_t lit) {
    std::vector<DrawCommand>& out = stream.rows[row];
    for (const PassDraw& element : list.draws) {
        DrawCommand& c = out.emplace_back();
        c.mesh = static_cast<std::int32_t>(list.mesh);
        c.firstIndex = element.firstIndex;
        c.indexCount = element.indexCount;
        c.material = static_cast<std::int32_t>(element.drawState);
        c.transform = transform;
        c.tint = tint;
        c.lit = lit;
    }
}

// Picks the car's parts by level, pushes one lighting block for them all, then gives each slot in
// use one transform. The refusals come before the block is pushed or a transform added. The
// stream's camera must already be filled, since the wheel face test reads clipSteady. Passing the
// same object as current and previous means the car has no earlier picture.
StepResult drawCar(CommandStream& stream, const Scene& scene, const sim::ViewFacts& facts, const sim::CarFacts& current,
                   const sim::CarFacts& previous, std::uint32_t car, bool menu, const CarTransforms* remembered,
                   CarTransforms* made) {
    if (car >= scene.carSets.size()) {
        return steps::refuse("car " + std::to_string(car) + " is in the race, and the scene has " +
                             std::to_string(scene.carSets.size()) + " cars");
    }
    const CarSet& set = scene.carSets[car];
    if (set.model != current.model) {
        return steps::refuse("car " + std::to_string(car) + " is model " + std::to_string(current.model) +
                             ", and the scene's car " + std::to_string(car) + " is model " + std::to_string(set.model));
    }
    // Levels above 4 use the list at 4, so a level of 7 draws the same parts as 4.
    const std::vector<CarDraw>& parts = set.levels[std::min<std::uint32_t>(facts::level(current), 4)];

    WheelMatrices nowWheels(current);
    WheelMatrices beforeWheels(previous);
    bool hasFaceParts = std::any_of(parts.begin(), parts.end(), [](const CarDraw& p) { return p.drawMode == 2; });
    std::array<bool, 4> faces{};
    if (facts::wheelFaces(current) != 0 && hasFaceParts) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            // The test uses the spinning wheel's matrix, slot 1 + k, which stays in the cache for
            // the parts drawn below.
            const Matrix16 w =
                facts::partMatricesGiven(current) != 0 ? facts::partMatrixGiven(current, 1 + k) : nowWheels.of(k, true);
            // There are two triangles of nine floats: even wheels use the one at 0, odd wheels the
            // one at 9.
            faces[k] = wheelFaceVisible(&scene.wheelFacingPoints[9 * (k & 1u)], k, menuMirror(menu, w),
                                        stream.camera.clipSteady, menu);
        }
    } else {
        hasFaceParts = false;
    }

    const std::uint8_t mode = facts::reflectionMode(current);
    if (mode == 4 && !scene.menusMapsPresent) {
        return steps::refuse("car " + std::to_string(car) + " reflects the menus' map, and the scene holds none");
    }
    LitConstants lit = carLitConstants(facts, current, menuMirror(menu, facts::world(current)), scene, stream);
    // Outside menus the low 16 bits carry the car's number: car 5 gives 0x40000005.
    if (!menu) lit.lightKind = 0x40000000u | (car & 0xFFFFu);
    const std::uint32_t u = stream.pushLitConstants(lit);

    // With no earlier picture, remembered matrices would bring in movement, so they are dropped
    // and both matrices come from the same facts.
    if (&previous == &current) remembered = nullptr;
    // Clears bits left from an earlier use, so a later picture does not take an old matrix for one
    // of this picture.
    if (made != nullptr) made->made = 0;
    // The transform k of the previous picture: remembered, or made now with `make`.
    const auto before = [&](std::size_t k, const auto& make) -> Matrix16 {
        // Bit k says whether matrix k was stored. A slot the earlier picture did not draw has no
        // bit and is computed from the previous facts.
        if (remembered != nullptr && (remembered->made >> k & 1u) != 0) return remembered->matrices[k];
        return make();
    };
    const auto keep = [&](std::size_t k, const Matrix16& now) {
        if (made == nullptr) return;
        // The matrix is kept unmirrored, because the mirror is applied when the transform is
        // added.
        made->matrices[k] = now;
        made->made = static_cast<std::uint16_t>(made->made | 1u << k);
    };

    std::array<std::uint32_t, 11> slots;
    slots.fill(kNone);
    for (const CarDraw& part : parts) {
        const int wheel = wheelOf(part.transformIndex);
        const bool faceSeen = wheel >= 0 && faces[static_cast<std::size_t>(wheel)];
        // Mode 1 parts give way to a seen wheel face and mode 2 parts replace them. If wheel 1's
        // face is seen, its mode 1 parts are skipped and its mode 2 parts drawn. Mode 3 parts need
        // a reflection mode.
        if (part.drawMode == 1 && hasFaceParts && faceSeen) continue;
        if (part.drawMode == 2 && !faceSeen) continue;
        if (part.drawMode == 3 && mode == 0) continue;
        const std::uint32_t slot = carSlot(part.transformKind, part.transformIndex);
        // The first drawn part of a slot adds the transform, and later parts reuse its index.
        if (slots[slot] == kNone) {
            Matrix16 now, then;
            // carSlot gives 9 or 10 just for indices 0 and 1, so the hinge lookup below uses no
            // other index.
            if (slot >= 9) {
                const HingeSlot& pivot = set.hinges[part.transformIndex];
                now = pivotMatrix(pivotReference(current), pivot, facts::pivotAngles(current));
                then = before(
                    slot, [&] { return pivotMatrix(pivotReference(previous), pivot, facts::pivotAngles(previous)); });
            } else {
                now = nowWheels.part(part.transformKind, part.transformIndex);
                then = &previous == &current
                           ? now
                           : before(slot, [&] { return beforeWheels.part(part.transformKind, part.transformIndex); });
            }
            keep(slot, now);
            slots[slot] = steps::addTransform(stream, menuMirror(menu, now), menuMirror(menu, then));
        }
        addPartDraws(stream, scene, current, part, slots[slot], u);
        // The overlay shares the part's transform and lighting block, so it lies exactly on the
        // part.
        if (mode != 0) addDrawList(stream, kCarEnvironmentRow, part.environment, slots[slot], {1, 1, 1, 1}, u);
    }

    // Menus get no shadow, and a posed shadow is left out unless its scale is positive.
    if (!menu && (facts::shadowPose(current) == 0 || facts::shadowScale(current) > 0.0f)) {
        const Matrix16 now = carShadowMatrix(current, set.wheelRadius);
        keep(kCarShadowTransform, now);
        const std::uint32_t t = steps::addTransform(
            stream, now, before(kCarShadowTransform, [&] { return carShadowMatrix(previous, set.wheelRadius); }));
        addDrawList(stream, kShadowsRow, set.shadow, t, {0.0f, 0.0f, 0.0f, 0.5f}, u);
    }
    return core::Done{};
}

// Pairs cars by index, but trusts the pair just when the earlier car was shown and has the same
// serial. Otherwise the car serves as its own previous and shows no movement.
StepResult raceCarDraws(CommandStream& stream, const Scene& scene, const sim::ViewFacts& current,
                        const sim::ViewFacts* previous, float wideFactor, const CarTransformList* previousCars,
                        CarTransformList* cars) {
    const std::uint32_t count = std::min<std::uint32_t>(current.carCount, sim::kFactsCars);
    for (std::uint32_t i = 0; i < count; ++i) {
        const sim::CarFacts& car = current.cars[i];
        if (!facts::carShown(car, wideFactor)) continue;
        const sim::CarFacts* before = &car;
        const CarTransforms* remembered = nullptr;
        if (previous != nullptr && i < previous->carCount && i < sim::kFactsCars) {
            const sim::CarFacts& p = previous->cars[i];
            if (facts::carShown(p, wideFactor) && facts::serial(p) == facts::serial(car)) {
                before = &p;
                if (previousCars != nullptr) remembered = &(*previousCars)[i];
            }
        }
        StepResult r = drawCar(stream, scene, current, car, *before, i, false, remembered,
                               cars != nullptr ? &(*cars)[i] : nullptr);
        // The first refusal ends the picture's cars; the draws of cars before it are already in
        // the stream.
        if (!r.ok) return r;
    }
    return core::Done{};
}

} // namespace varnel::render
