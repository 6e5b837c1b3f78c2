/*
 * Plans and carries out a computer car's sideways movement. gapPlanner runs the parts on one
 * CarRecord, through whose fields they pass results: freeBand leaves a band and approachingCars up
 * to two cars in the way for gapChoice, approachingCars also leaves soonest for chase, and catchUp
 * leaves a state for paceLine. Moves to a laneTarget go through startLaneMove, whose laneStarted
 * mark makes chase, paceLine and wander stand back in the same tick. runLaneMove then spends
 * laneRun, sliding lanePosition in lane mode 1 or easing wanderOffset in lane mode 0.
 */
#include "sim/drivers/driver_lanes.hpp"

#include "sim/drivers/computer_drivers.hpp"
#include "sim/physics/particles.hpp"
#include "sim/state/sim_fault.hpp"

#include <bit>
#include <cmath>

namespace varnel::sim {

namespace {

float laneConstant(const SimData& simData, std::size_t word) { return simData.constantF32(word); }

float timeStepOf(const TickFrame& frame) { return laneConstant(frame.simData, constants::timeStep); }

float frontDistance(const BodyRecord& body) { return body.corners[0][2]; }
float rearDistance(const BodyRecord& body) { return body.corners[2][2]; }

bool moveStarted(const CarRecord& car) { return car.laneStarted != 0; }

// A lateral factor for a place `x` across the road: x over the usable half
// width on its side, or the side's limit where that width leaves no room.
float factorFor(float x, float side, bool left) {
    // Two units stay free at the wall, so 3 with a side of 8 gives 3 / 6 = 0.5. The quotient is
    // not clamped: 9 on that side gives 1.5.
    const float room = side - 2.0f;
    if (room <= 0.0f) return left ? -1.0f : 1.0f;
    return x / room;
}

// The race's mode word as it stands (checked by the planner's own step).
std::int32_t rawMode(const RaceState& state) { return static_cast<std::int32_t>(state.hub[hub::modeWord]); }

bool leaderMode(std::int32_t mode) { return mode == 0 || mode == 1 || mode == 4; }

} // namespace

// The float's bits go through the integer word unchanged, so 1.0 is stored as 0x3F800000, not as
// 1.
float wanderTime(const CarRecord& car) { return std::bit_cast<float>(car.slideLatch); }
void setWanderTime(CarRecord& car, float time) { car.slideLatch = std::bit_cast<std::uint32_t>(time); }

// Sets the fields runLaneMove works from; nothing moves here. A move's laneStep is the change for
// one tick, a settle's is the whole distance, which runLaneMove spreads over wanderTime.
void startLaneMove(TickFrame& frame, std::uint32_t carReference, LaneMoveForm form, float timeStep) {
    CarRecord& car = carRef(frame.state, carReference);
    if (form == LaneMoveForm::move) {
        // A car already in lane mode 1 goes on from lanePosition, so a new start in mid-move makes
        // no jump.
        const float s = car.slideMode == 1 ? car.lanePosition : car.lateralFactor;
        car.lanePosition = s;
        // The added 1 keeps the run above zero for the division. From 0.2 to 0.8 the run is 1.6
        // and laneStep is 0.6 / 1.6 = 0.375 times the time step.
        car.laneRun = std::fabs(car.laneTarget - s) + 1.0f;
        car.laneStep = (car.laneTarget - s) / car.laneRun * timeStep;
        car.slideMode = 1;
        car.laneStarted = 1;
        return;
    }
    if (car.slideMode != 1) return;
    const NodeLine line = nodeLine(frame.course, car.node);
    const float r = car.lateralOffset - line.centre;
    float c = 0.0f;
    // The place becomes a share of the usable width on the car's side of the line: 3 to the left
    // with a left width of 8 gives -3 / 6 = -0.5. The clamp to 0 also catches a width below 2,
    // where the quotient changes sign.
    if (r < 0.0f) {
        c = r / (line.leftWidth - 2.0f);
        if (c < -1.0f) c = -1.0f;
        if (c > 0.0f) c = 0.0f;
    } else {
        c = r / (line.rightWidth - 2.0f);
        if (c < 0.0f) c = 0.0f;
        if (c > 1.0f) c = 1.0f;
    }
    // The run starts at the car's present place and ends at 0. Wander time and run must start
    // equal, because runLaneMove takes their difference as the time already spent.
    car.wanderOffset = c;
    car.laneStep = -c;
    car.wanderTarget = 0.0f;
    car.laneRun = 1.0f;
    setWanderTime(car, 1.0f);
    car.slideMode = 0;
    car.laneStarted = 1;
}

void freeBand(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    CarRecord& car = carRef(state, carReference);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const NodeCamber camber = nodeCamber(frame.course, car.node);
    const float aheadFactor = laneConstant(simData, constants::bandFactors + 0);
    const float behindFactor = laneConstant(simData, constants::bandFactors + 1);

    float left = -(camber.wallLeft - 2.0f);
    float right = camber.wallRight - 2.0f;
    // A car to the right, or level, puts the right edge 3 short of it; one to the left puts the
    // left edge 3 past it. With this car at 0, another at 4 gives a right edge of 1. The tighter
    // edge stands when several cars count.
    const auto narrow = [&](float x) {
        if (x - car.lateralOffset >= 0.0f) {
            if (x - 3.0f < right) right = x - 3.0f;
        } else {
            if (x + 3.0f > left) left = x + 3.0f;
        }
    };
    // The list ends at its first 0 or after seven entries. A car counts when this car's front less
    // the other's rear, plus 0.5, exceeds the scaled gap.
    for (std::size_t j = 0; j < 7 && car.aheadCars[j] != 0; ++j) {
        const auto other = static_cast<std::uint32_t>(car.aheadCars[j]);
        const float gap = frontDistance(body) - rearDistance(bodyRef(simData.bodies, other)) + 0.5f;
        if (gap > static_cast<float>(car.aheadGaps[j]) * aheadFactor) narrow(carRef(state, other).lateralOffset);
    }
    for (std::size_t j = 0; j < 7 && car.behindCars[j] != 0; ++j) {
        const auto other = static_cast<std::uint32_t>(car.behindCars[j]);
        const float gap = frontDistance(bodyRef(simData.bodies, other)) - rearDistance(body) + 0.5f;
        if (gap > static_cast<float>(car.behindGaps[j]) * behindFactor) narrow(carRef(state, other).lateralOffset);
    }
    car.bandLeft = left;
    car.bandRight = right;

    // Cars close on both sides can make the edges cross: from 0, cars at 1 and -1 give a right
    // edge of -2 and a left edge of 2. One half of this test is then true for every centre, so the
    // car aims for its present place and not for the line.
    const float centre = nodeLine(frame.course, car.node).centre;
    if (centre < left || centre > right) {
        const bool onLeft = car.lateralOffset < 0.0f;
        car.laneTarget = factorFor(car.lateralOffset, onLeft ? camber.wallLeft : camber.wallRight, onLeft);
        startLaneMove(frame, carReference, LaneMoveForm::move, timeStepOf(frame));
    } else if (car.lateralOffset < left || car.lateralOffset > right) {
        startLaneMove(frame, carReference, LaneMoveForm::settle, timeStepOf(frame));
    }
}

void approachingCars(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    CarRecord& car = carRef(state, carReference);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const bool listed = car.aheadCars[0] != 0;
    if (listed && car.keptCount > 2) raiseSimFault("approachingCars", "more than two soonest values are kept");
    const float a0 = laneConstant(simData, constants::approachTuning + 0);
    const float a1 = laneConstant(simData, constants::approachTuning + 1);
    const float a2 = laneConstant(simData, constants::approachTuning + 2);
    const float a3 = laneConstant(simData, constants::approachTuning + 3);
    const float k = timeStepOf(frame);

    float soonest = a0;
    if (listed) {
        std::array<float, 7> times{};
        for (std::size_t j = 0; j < 7 && car.aheadCars[j] != 0; ++j) {
            const auto otherReference = static_cast<std::uint32_t>(car.aheadCars[j]);
            const CarRecord& other = carRef(state, otherReference);
            const BodyRecord& otherBody = bodyRef(simData.bodies, otherReference);
            const float gap =
                static_cast<float>(car.aheadGaps[j]) * a2 - ((frontDistance(body) - rearDistance(otherBody)) + 0.5f);
            const float nx = other.position[0] - car.position[0];
            const float nz = other.position[2] - car.position[2];
            const float lx = other.lastPosition[0] - car.lastPosition[0];
            const float lz = other.lastPosition[2] - car.lastPosition[2];
            const float d1 = std::sqrt(nx * nx + nz * nz);
            const float d2 = std::sqrt(lx * lx + lz * lz);
            // Closing is negative while the distance shrinks, so a gap of 10 closing at -5 gives a
            // time of 2. A distance that holds or grows gives 0, which the selection below skips.
            const float closing = (d1 - d2) / k;
            const float t = closing < 0.0f ? gap / -closing : 0.0f;
            times[j] = t;
            // Only cars the computer does not drive set soonest, and the last one in the list to
            // do so wins. If the distance holds or grows and the gap is short, the value is zero
            // or negative, and chase tells it from a time by its sign.
            if (otherBody.computerDriven == 0) {
                if (t != 0.0f)
                    soonest = t;
                else if (a3 * car.speed > gap)
                    soonest = -closing;
            }
        }
        float lo = a1;
        float hi = a1;
        std::uint32_t count = 0;
        std::array<float, 2> kept = car.keptLaterals;
        // Keeps the smallest time in slot 0 and the next in slot 1. Times of 1.2, 0.5 and 0.9,
        // with a starting limit above them, leave 0.5 and 0.9. Unused entries hold 0 and fail the
        // range test, so no empty reference is looked up.
        for (std::size_t j = 0; j < 7; ++j) {
            const float t = times[j];
            if (!(t > 0.0f && t < 1.5f)) continue;
            if (t < hi) {
                kept[1] = carRef(state, static_cast<std::uint32_t>(car.aheadCars[j])).lateralOffset;
                hi = t;
                if (count < 2) ++count;
                if (hi < lo) {
                    std::swap(kept[0], kept[1]);
                    std::swap(lo, hi);
                }
            }
        }
        // gapChoice measures between neighbours, so the places now change from time order to
        // left-to-right order.
        if (count == 2 && kept[1] < kept[0]) std::swap(kept[0], kept[1]);
        car.keptLaterals = kept;
        car.keptCount = count;
    }
    car.soonest = soonest;
}

// Aims for the middle of the widest space between the band's edges and the kept cars. It does not
// ask whether a move has started, so it can replace one begun by freeBand.
void gapChoice(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    if (car.keptCount > 2) raiseSimFault("gapPlanner", "more cars in the way than the car keeps");
    if (car.keptCount == 0) return;
    const NodeCamber camber = nodeCamber(frame.course, car.node);
    const float centre = nodeLine(frame.course, car.node).centre;
    if (car.keptCount == 1 && std::fabs(car.keptLaterals[0] - centre) > 2.5f) return;

    std::array<float, 4> list{};
    std::size_t size = 0;
    list[size++] = car.bandLeft;
    for (std::uint32_t i = 0; i < car.keptCount; ++i) list[size++] = car.keptLaterals[i];
    list[size++] = car.bandRight;
    std::size_t best = 0;
    float widest = 0.0f;
    // Edges at -8 and 6 with cars at -1 and 2 give widths of 7, 3 and 4, so the middle is -4.5. On
    // a tie the first space stands. The widths are absolute because freeBand may have pulled an
    // edge past a kept car.
    for (std::size_t p = 0; p + 1 < size; ++p) {
        const float width = std::fabs(list[p + 1] - list[p]);
        if (width > widest) {
            widest = width;
            best = p;
        }
    }
    const float mid = list[best] + (list[best + 1] - list[best]) * 0.5f;
    const float off = mid - centre;
    if (off > -2.0f && off < 2.0f) return;
    const bool left = mid < 0.0f;
    car.laneTarget = factorFor(mid, left ? camber.wallLeft : camber.wallRight, left);
    // This mark outlasts the tick: chase and paceLine hold off until wander clears it, once run
    // and hold are used up.
    car.gapTaken = 1;
    startLaneMove(frame, carReference, LaneMoveForm::move, timeStepOf(frame));
}

void chase(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    CarRecord& car = carRef(state, carReference);
    const std::int32_t mode = rawMode(state);
    const std::uint32_t leader = state.hub[hub::playerCars];
    float leaderFactor = 0.0f;
    float leaderOffset = 0.0f;
    if (leader == 0) {
        if (leaderMode(mode)) raiseSimFault("chase", "the race has no leader in a mode that uses it");
    } else {
        const CarRecord& lead = carRef(state, leader);
        leaderFactor = lead.lateralFactor;
        leaderOffset = lead.lateralOffset;
    }
    if (!leaderMode(mode) || moveStarted(car) || car.gapTaken != 0) return;
    if (!(car.turnTotal > laneConstant(simData, constants::chaseTuning + 0))) return;
    // A positive value must lie between 1.5 and 4, any other above -10: 2 passes, 1 fails, -3
    // passes.
    const bool first = car.soonest > 0.0f ? (car.soonest > 1.5f && car.soonest < 4.0f) : car.soonest > -10.0f;

    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    const bool blocker = body.carKind == 13 || (body.carKind == 17 && body.driverIndex == 0);
    if (!blocker && body.carKind != 15) return;
    bool second = false;
    std::int32_t check = 0;
    // Gaps behind are compared as negative numbers, so nearer means greater: -1500 meets both
    // limits, -3000 just the first.
    if (car.behindCars[0] != 0 && static_cast<std::uint32_t>(car.behindCars[0]) == leader) {
        const std::int32_t gap = car.behindGaps[0];
        second = gap >= -4499;
        if (blocker && gap >= -1649 && std::fabs(car.lateralOffset - leaderOffset) <= 2.0f && car.brakeCounter == 0 &&
            car.speed > laneConstant(simData, constants::chaseTuning + 1)) {
            const auto threshold = static_cast<std::int32_t>(state.hub[hub::lapThreshold]);
            check = car.lapCount >= threshold && car.lapCountB >= 2 ? -60 : 60;
        }
    }
    const float k = timeStepOf(frame);
    if (first) {
        car.laneTarget = leaderFactor;
        startLaneMove(frame, carReference, LaneMoveForm::move, k);
    }
    // The car behind is the leader here, so the target is the same as above. When both apply, the
    // second start finds the same lanePosition and gives the same run.
    if (second) {
        car.laneTarget = carRef(state, static_cast<std::uint32_t>(car.behindCars[0])).lateralFactor;
        startLaneMove(frame, carReference, LaneMoveForm::move, k);
    }
    if (check != 0) car.brakeCounter = check;
}

void catchUp(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    CarRecord& car = carRef(state, carReference);
    const std::int32_t mode = rawMode(state);
    if (mode != 1 && mode != 5) return;
    const std::uint32_t leader = state.hub[hub::playerCars];
    if (leader == 0) raiseSimFault("catchUp", "the race has no leader in a mode that asks for its score");
    const CarRecord& lead = carRef(state, leader);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);

    // The subtraction is done in 64 bits so that it cannot overflow 32. Division drops the
    // fraction toward zero, so a car 50 below the leader counts as level.
    const auto d = static_cast<std::int32_t>((std::int64_t{car.rankKey} - lead.rankKey) / 100);
    const std::int32_t s = car.catchUpState;
    std::int32_t next = s;
    // The margin comes from the disc's line-up table: its negation wraps as
    // the console's word does (the lowest word stays itself).
    const auto behind = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(body.behindMargin));
    // The state has memory. With both margins at 5, a difference of 7 sets state 1, a later 3 or
    // -2 keeps it and -7 clears it. State 2 falls to 0 as soon as the difference is negative.
    if (d < 0) {
        if (d < behind)
            next = 0;
        else
            next = s == 2 ? 0 : s;
    } else if (d > body.aheadMargin) {
        next = 1;
    } else if (body.carKind == 13 && s != 1) {
        next = 2;
    }
    const auto threshold = static_cast<std::int32_t>(state.hub[hub::lapThreshold]);
    if (mode == 1 && car.lapCount >= threshold) {
        if (next == 1) next = 0;
        if (next == 2 && car.lapCountB >= 2) next = 0;
    }
    car.catchUpState = next;
    if (body.player >= 16) raiseSimFault("catchUp", "the car's player is beyond the status table");
    state.statusSlots[body.player].blinkOn = body.carKind >= 12 && body.carKind <= 15 && next == 1 ? 1 : 0;
}

void paceLine(TickFrame& frame, std::uint32_t carReference) {
    RaceState& state = frame.state;
    const SimData& simData = frame.simData;
    CarRecord& car = carRef(state, carReference);
    const BodyRecord& body = bodyRef(simData.bodies, carReference);
    if (car.catchUpState != 1 || moveStarted(car) || car.gapTaken != 0) return;
    if (body.carKind == 17 && body.driverIndex == 3) {
        // The draw is stored before ParticleDraws is given the word, so the smoke starts from the
        // new value and not the one already used.
        const std::uint32_t r = nextDraw(state.hub[hub::particleWord]);
        state.hub[hub::particleWord] = r;
        if (static_cast<float>(r >> 16) / laneConstant(simData, constants::effectDrawScale) < 0.25f) {
            ParticleDraws draws{state.hub[hub::particleWord], laneConstant(simData, constants::particleRandomScale)};
            emitSmoke(frame, carReference, 2, true, draws);
            emitSmoke(frame, carReference, 3, true, draws);
        }
        return;
    }
    const float enter = laneConstant(simData, constants::paceTuning + 0);
    const float leave = laneConstant(simData, constants::paceTuning + 1);
    const float targetA = laneConstant(simData, constants::paceTuning + 2);
    const float targetB = laneConstant(simData, constants::paceTuning + 3);
    const float n = car.turnLeft + car.turnRight;
    // Flag 0 goes with targetA and 1 with targetB. It turns on when the sum is negative and below
    // enter, and off when the sum is not negative and above leave; otherwise the car keeps its
    // target.
    float target = targetB;
    if (n < 0.0f) {
        if (car.paceLine == 0) {
            if (n < enter)
                car.paceLine = 1;
            else
                target = targetA;
        }
    } else if (car.paceLine == 1) {
        if (n > leave) {
            car.paceLine = 0;
            target = targetA;
        }
    } else if (car.paceLine == 0) {
        target = targetA;
    }
    car.laneTarget = target;
    startLaneMove(frame, carReference, LaneMoveForm::move, timeStepOf(frame));
}

void wander(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    // Wander waits until the car is idle, with run and hold both used up. A car still in lane mode
    // 1 settles first and draws nothing until that is over.
    if (moveStarted(car) || car.laneHold > 0.0f || car.laneRun > 0.0f) return;
    car.gapTaken = 0;
    if (car.slideMode != 0) {
        startLaneMove(frame, carReference, LaneMoveForm::settle, timeStepOf(frame));
        return;
    }
    const float scale = frame.simData.stepConstant;
    // The second draw becomes the seed, so adding or dropping a draw here changes the later
    // wanders too.
    const std::uint32_t r1 = nextDraw(car.driverSeed);
    const std::uint32_t r2 = nextDraw(r1);
    car.driverSeed = r2;
    const float u1 = static_cast<float>(r1 >> 16) / scale;
    const float u2 = static_cast<float>(r2 >> 16) / scale;
    car.wanderTarget = (u1 - 0.5f) * laneConstant(frame.simData, constants::wanderWidth);
    setWanderTime(car, 1.0f);
    car.laneRun = 1.0f;
    car.laneStep = car.wanderTarget - car.wanderOffset;
    // Set now but counted down after the run, since runLaneMove lowers the hold once laneRun is 0.
    car.laneHold = u2 + 1.0f;
}

void gapPlanner(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const float reset = laneConstant(frame.simData, constants::gapReset);
    // These resets come first because approachingCars leaves the kept values alone when no car is
    // ahead, and moveStarted must speak of this tick alone.
    car.keptCount = 0;
    car.keptLaterals = {reset, reset};
    car.laneStarted = 0;
    freeBand(frame, carReference);
    approachingCars(frame, carReference);
    gapChoice(frame, carReference);
    chase(frame, carReference);
    raceModeFromHub(frame.state);
    catchUp(frame, carReference);
    paceLine(frame, carReference);
    wander(frame, carReference);
}

void runLaneMove(TickFrame& frame, std::uint32_t carReference) {
    CarRecord& car = carRef(frame.state, carReference);
    const float k = timeStepOf(frame);
    // A run stands still while a wheel is off the ground; a hold goes on counting down.
    const bool down = car.wheelsOnGround == 4;
    if (car.slideMode == 0) {
        if (car.laneRun <= 0.0f) {
            const float hold = car.laneHold - k;
            car.laneHold = hold < 0.0f ? 0.0f : hold;
            return;
        }
        if (!down) return;
        const float time = wanderTime(car);
        // The step grows until the middle of the run and then shrinks, following the time spent
        // and then the time left. With a time of 1 it is 0 at the start, equal to rate at a run of
        // 0.75 and twice that at 0.5. The time must not be 0; both starters in this lane mode set
        // it to 1.
        const float half = time * 0.5f;
        const float rate = (car.laneStep / time) * k;
        const float s = car.laneRun > half ? time - car.laneRun : car.laneRun;
        const float inc = (s / half) * (rate + rate);
        car.laneRun -= k;
        car.wanderOffset += inc;
        // Ends when the target is reached from either side or the run is used up, then sets the
        // exact target so that no rounding error stays.
        if ((inc > 0.0f && car.wanderTarget <= car.wanderOffset) ||
            (inc < 0.0f && car.wanderOffset <= car.wanderTarget) || car.laneRun <= 0.0f) {
            car.wanderOffset = car.wanderTarget;
            car.laneRun = 0.0f;
        }
        return;
    }
    car.wanderTarget = 0.0f;
    car.wanderOffset = 0.0f;
    if (car.laneRun <= 0.0f) {
        car.laneHold -= k;
        return;
    }
    if (!down) return;
    car.laneRun -= k;
    // laneStep already contains the time step, so it is not scaled again as in the branch above.
    car.lanePosition += car.laneStep;
    if ((car.laneStep > 0.0f && car.laneTarget <= car.lanePosition) ||
        (car.laneStep < 0.0f && car.lanePosition <= car.laneTarget) || car.laneRun <= 0.0f) {
        car.lanePosition = car.laneTarget;
        car.laneRun = 0.0f;
    }
}

} // namespace varnel::sim
