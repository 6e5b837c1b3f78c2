/*
 * Each step gathers the followed car's state into a CameraInput, applies the view change and
 * look-back controls, places the camera by its mode and builds the view matrix from the result.
 * selectCamera does this on copies of the camera and its carry and writes them back last, so a
 * fault changes neither. The carry holds what must last between steps, such as the chase point,
 * the low mode's height and the extra stage. The mirror takes the first view's finished camera as
 * its base, so it must run after that view's step.
 */
#include "sim/view/race_cameras.hpp"

#include "core/maths.hpp"
#include "sim/facts/car_draw_frames.hpp"
#include "sim/state/sim_fault.hpp"

namespace varnel::sim {

namespace {

constexpr const char* kStep = "camera";

float constant(const ViewData& viewData, std::size_t index) { return viewData.cameraConstants.values[index]; }

Vec4 negated(const Vec4& v) { return {-v[0], -v[1], -v[2], -v[3]}; }

// The look-back: behind the car's rear, turned half a turn.
CameraPlacement lookBackPlacement(ViewCamera& camera, const CameraInput& input, const ViewData& viewData) {
    // placeByMode clears this flag before each placement, so it stays 1 only while a look-back is
    // the view in use.
    camera.lookingBack = 1;
    const Vec4& a = input.angles;
    const Vec4& p = input.position;
    // The offset runs along the body's Z axis from the corner value bodyB, one unit beyond it,
    // before k scales it.
    const Vec4 m = offsetPoint(a, input.bodyB + 1.0f, input.k);
    CameraPlacement out{};
    out.position = {m[0] + p[0], (m[1] + p[1]) - input.k * constant(viewData, cameraconst::lookBackHeight), m[2] + p[2],
                    m[3] + p[3]};
    const float top = constant(viewData, cameraconst::lookBackTop);
    const float wrap = constant(viewData, cameraconst::lookBackTop + 1);
    const float bottom = constant(viewData, cameraconst::lookBackTop + 2);
    const float add = constant(viewData, cameraconst::lookBackTop + 3);
    // The yaw is shifted by top and brought back into range by one wrap at most. A yaw of 0.5
    // gives top + 0.5, which is above top and so loses wrap; a yaw of 0 gives top itself and is
    // left alone.
    float l = top + a[1];
    if (l > top) {
        l = l - wrap;
    } else if (l < bottom) {
        l = l + add;
    }
    // The first and third angles keep the car's sign here, where mode 0 negates them, because the
    // view now faces the other way. Only the yaw and the last word are negated.
    out.angles = {(-a[0]) * -1.0f, -l, (-a[2]) * -1.0f, -a[3]};
    return out;
}

// The mode maths: places the camera by its mode.
void placeByMode(ViewCamera& camera, CameraCarry& carry, const CameraInput& input, const ViewData& viewData,
                 const SimData& simData) {
    const CameraConstants& constants = viewData.cameraConstants;
    camera.viewScale = constant(viewData, cameraconst::viewScale);
    camera.lookingBack = 0;
    camera.factor = 1.0f;
    CameraPlacement placed{camera.position, camera.direction};
    switch (camera.mode) {
        case 0:
            placed = cameraModeZero(camera, input, viewData);
            break;
        case 1:
            // On entering the mode the chase point is seeded from the car's angles, so it does not
            // start from values left by an earlier use. The changed flag is cleared at the end of
            // this function, so the seeding happens once per mode change.
            if (camera.changed != 0) carry.point = {input.angles[0], input.angles[1], 0.0f, carry.point[3]};
            camera.projection = constant(viewData, cameraconst::chaseProjection);
            if (camera.lookBack == 0) {
                const ChaseFollowed followed{input.position, input.second, input.angles,
                                             input.bodyB,    input.node,   input.lateral};
                const ChaseStage stage{&simData.course, simData.constantF32(constants::ringScale),
                                       simData.constantF32(constants::ringTolerance),
                                       simData.constantF32(constants::crossPointScale), simData.arctangent};
                ChaseRecord record{};
                record.lateral = 0.0f;
                // Both the pause word and a running pause clock are needed before the chase is
                // told to keep its angles.
                const bool keepAngles = input.paused != 0 && input.pauseClock > 0;
                placed = chaseCamera(carry.point, camera.direction, followed, input.k, keepAngles,
                                     carry.extraStage != 0, stage, record, constants);
            } else {
                placed = lookBackPlacement(camera, input, viewData);
            }
            break;
        case 2:
            camera.projection = constant(viewData, cameraconst::lowProjection);
            placed = placeMode2(input.position, input.angles, camera.direction, carry.height, constants);
            // The height moves after the placement, so a button held now shows in the next step.
            // With both buttons held, the two changes cancel.
            if ((input.controls.buttons & 0x4u) != 0) carry.height = carry.height - 1.0f;
            if ((input.controls.buttons & 0x1u) != 0) carry.height = carry.height + 1.0f;
            break;
        case 3:
            camera.projection = constant(viewData, cameraconst::rearProjection);
            placed = placeMode3(input.position, input.angles, input.k, constants);
            break;
        default:
            raiseSimFault("camera 0x200518", "modes 0 to 3 are ported; the follow camera (mode 4: the library's double "
                                             "arctangent) and the values above are not");
    }
    camera.position = placed.position;
    camera.direction = placed.angles;
    camera.changed = 0;
}

// Builds a turn in the plane of two axes: 1 and 2 turn about X, 0 and 1 about Z. The sine is
// subtracted from zero rather than negated, so a sine of 0 stores +0 and not -0.
Mat4 aboutAxis(std::size_t first, std::size_t second, core::SineCosine sc) {
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    m[5 * first] = sc.cosine;
    m[4 * first + second] = sc.sine;
    m[4 * second + first] = 0.0f - sc.sine;
    m[5 * second] = sc.cosine;
    return m;
}

} // namespace

std::int32_t viewCar(const RaceState& state, std::int32_t view) {
    if (view != 0 && view != 1) raiseSimFault(kStep, "a view other than 0 and 1");
    const std::uint32_t reference = state.hub[hub::raceCars + static_cast<std::size_t>(view)];
    // One unsigned test covers both ends: reference 0 wraps to a huge value and 15 gives 14, so
    // both fault, while 1 to 14 become cars 0 to 13.
    if (reference - 1u >= 14u) {
        raiseSimFault(kStep, view == 0 ? "the race's first view follows no car of the pool"
                                       : "the race's second view follows no car of the pool");
    }
    return static_cast<std::int32_t>(reference) - 1;
}

CameraInput cameraInput(const RaceState& state, const SimData& simData, std::int32_t view,
                        const ControlInput& controls) {
    CameraInput input;
    input.view = view;
    input.phase = static_cast<std::int32_t>(state.hub[hub::phase]);
    input.mode = raceModeFromHub(state);
    const std::int32_t car = viewCar(state, view);
    input.playerCount = state.hub[hub::playerCount];
    input.playback = state.hub[hub::playbackFlag] != 0;
    input.k = simData.constantF32(constants::positionScale);
    const CarRecord& record = state.cars[static_cast<std::size_t>(car)];
    input.position = record.scaledPosition; // car words 0 to 3
    input.second = record.position;         // 4 to 7
    input.angles = record.angles;           // 8 to 11
    input.sixth = record.velocity;          // 20 to 23
    const BodyRecord& body = simData.bodies[static_cast<std::size_t>(car)];
    input.bodyA = body.corners[0][2];
    input.bodyB = body.corners[2][2];
    input.node = record.node;
    input.lateral = record.lateralOffset;
    input.controls = controls;
    input.paused = static_cast<std::int32_t>(state.hub[hub::paused]);
    input.pauseClock = static_cast<std::int32_t>(state.hub[hub::pauseClock]);
    return input;
}

Vec4 offsetPoint(const Vec4& angles, float a, float k) {
    // The point lies on the body's own Z axis, so after the turn the result is an offset from the
    // car's position, which the callers add themselves.
    const Vec4 point{0.0f, 0.0f, a * k + 0.0f, 1.0f};
    return core::transformPoint(anglesMatrix(angles), point);
}

Mat4 viewMatrix(const Vec4& angles, const Vec4& position) {
    const Mat4 y = core::rotationY(-angles[1]);
    const Mat4 x = aboutAxis(1, 2, core::sinCos(-angles[0]));
    const Mat4 z = aboutAxis(0, 1, core::sinCos(-angles[2]));
    const Mat4 r = multiply4(multiply4(y, x), z);
    Mat4 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) out[4 * i + j] = r[4 * i + j];
        out[4 * i + 3] = 0.0f;
    }
    const float px = -position[0];
    const float py = -position[1];
    const float pz = -position[2];
    // The translation is -position taken through the rotation, so the camera's own position maps
    // to the origin. Without any turn, a camera at (10, 2, 5) gets the row (-10, -2, -5, 1).
    for (std::size_t j = 0; j < 3; ++j) out[12 + j] = ((px * r[j] + py * r[4 + j]) + pz * r[8 + j]) + r[12 + j];
    out[15] = 1.0f;
    return out;
}

Mat4 twoAngleRotation(float a, float b) { return pitchYawMatrix(a, b); }

CameraPlacement cameraModeZero(ViewCamera& camera, const CameraInput& input, const ViewData& viewData) {
    // The look-back returns before the projection is set, so the camera keeps the one it had.
    if (camera.lookBack != 0) return lookBackPlacement(camera, input, viewData);
    camera.projection =
        constant(viewData, input.mode == 6 ? cameraconst::twoPlayerProjection : cameraconst::projection);
    const Vec4& p = input.position;
    const Vec4 m = offsetPoint(input.angles, input.bodyA - 1.0f, input.k);
    CameraPlacement out{};
    out.position = {m[0] + p[0], (m[1] + p[1]) - input.k * constant(viewData, cameraconst::heightFactor), m[2] + p[2],
                    m[3] + p[3]};
    out.angles = negated(input.angles);
    return out;
}

void selectCamera(ViewCamera& camera, const ViewData& viewData, const RaceState& state, const SimData& simData,
                  const ControlInput& controls, std::int32_t view, CameraCarry& carry, std::uint8_t option) {
    const CameraInput input = cameraInput(state, simData, view, controls);
    // These checks come before any work, so an unsupported race setup faults without touching the
    // camera or the carry.
    if (input.playerCount > 1 && input.mode != 6)
        raiseSimFault(kStep, "more than one player outside the two-player race has no second view");
    if (view == 1 && input.mode != 6)
        raiseSimFault(kStep,
                      "only the two-player race has a second view (the mirror view of one player is not ported)");
    if (input.playback) raiseSimFault(kStep, "the demo's and a replay's camera is not ported");

    ViewCamera next = camera;
    CameraCarry nextCarry = carry;
    if (input.playerCount >= 1) {
        // A view change needs a phase above 0 and is ignored in the two-player race, whereas the
        // look-back below has neither condition.
        if (controls.viewChange != 0 && input.phase > 0 && input.mode != 6) {
            const auto setMode = [&](std::int32_t mode) {
                next.mode = mode;
                next.changed = 1;
                nextCarry.extraStage = 0;
            };
            if (option == 1) {
                // Option 1 steps through modes 0 to 3 and back to 0. The remainder of a negative
                // mode is negative in C++, so 4 is added: -3 gives -2, then 2.
                std::int32_t mode = (next.mode + 1) % 4;
                if (mode < 0) mode += 4;
                setMode(mode);
            } else if (option == 2 && next.mode == 1 && nextCarry.extraStage == 0) {
                nextCarry.extraStage = 1;
            } else {
                // Flipping the lowest bit swaps 0 with 1, and also 2 with 3. setMode clears the
                // extra stage on the way.
                setMode(next.mode ^ 1);
            }
            next.placeCount += 1;
            next.cutCount += 1;
        }
        // Pressing and releasing both differ from the stored value, so each counts as one
        // placement and one cut, while holding the button adds none.
        if (controls.lookBack != next.lookBack) {
            next.lookBack = controls.lookBack;
            next.placeCount += 1;
            next.cutCount += 1;
        }
    }
    // In phase 0 the camera is not placed, but control changes made above are still stored. The
    // matrix and the listener are built from the new placement, so they must follow it.
    if (input.phase != 0) {
        placeByMode(next, nextCarry, input, viewData, simData);
        next.viewMatrix = viewMatrix(next.direction, next.position);
        next.listener = {input.second, negated(next.direction), input.sixth};
        // The first placement, or the first after the camera ran on its own node, drops the
        // flyover's node and state. It raises the place count but not the cut count.
        if (next.placed == 0 || next.ownNode != 0) {
            next.placed = 1;
            next.placeCount += 1;
            next.ownNode = 0;
            next.node = 0;
            next.flyoverState = {};
        }
    }
    camera = next;
    carry = nextCarry;
}

void finishCamera(RaceState& state, std::int32_t view) {
    const std::int32_t car = viewCar(state, view);
    ViewNodeSlot& slot = state.viewNodes[static_cast<std::size_t>(view)];
    // Only the low 16 bits of the node are kept, so a node of -1 would be stored as 65535.
    slot.node = static_cast<std::uint16_t>(static_cast<std::uint32_t>(state.cars[static_cast<std::size_t>(car)].node));
    slot.active = 1;
}

void rearMirrorCamera(ViewCamera& mirror, const ViewCamera& first, const ViewData& viewData, const RaceState& state,
                      const SimData& simData) {
    const CameraInput input = cameraInput(state, simData, 0, ControlInput{});
    // Starting from the first view's camera keeps the fields not set below, such as its listener
    // and counters. The controls passed for the input are blank, as the rear placement uses only
    // position, angles and k.
    ViewCamera next = first;
    next.viewScale = constant(viewData, cameraconst::viewScale);
    next.lookingBack = 0;
    next.factor = 1.0f;
    next.mode = 3;
    next.ownNode = 0;
    next.projection = constant(viewData, cameraconst::rearProjection);
    const CameraPlacement placed = placeMode3(input.position, input.angles, input.k, viewData.cameraConstants);
    next.position = placed.position;
    next.direction = placed.angles;
    next.changed = 0;
    next.viewMatrix = viewMatrix(next.direction, next.position);
    mirror = next;
}

} // namespace varnel::sim
