#pragma once
// The steps that look at the cars together after each has taken its own:
// the neighbours along the ring, a computer car's record for the sound, the
// order ring and the car-to-car contacts, the places and the players' status
// slots.

#include "sim/race/race_tick.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/race_state.hpp"

#include <array>
#include <cstdint>
#include <span>

namespace varnel::sim {

// The seven nearest cars each way along the ring: list indices (-1 none)
// and key gaps (behind gaps negative).
struct NeighbourSet {
    std::array<std::int32_t, 7> ahead{};
    std::array<std::int32_t, 7> aheadGaps{};
    std::array<std::int32_t, 7> behind{};
    std::array<std::int32_t, 7> behindGaps{};
};

NeighbourSet nearestOnRing(std::span<const std::int32_t> keys, std::int32_t self, std::int32_t ringLength);
void carNeighbours(RaceState& state, std::uint32_t car, std::int32_t ringLength);
void neighboursOfAllCars(TickFrame& frame);

// Computer car i's record for the sound steps (record i + 2).
void excursionMark(TickFrame& frame, std::uint32_t computerIndex);

struct ContactConstants {
    float cornerMargin = 0.0f;
    float edgeMargin = 0.0f;
    float pushMargin = 0.0f;
    float sideTolerance = 0.0f;
    std::array<float, 3> overlapTolerance{};
};
ContactConstants readContactConstants(const SimData& simData);

// One car of a contact pair.
struct ContactCar {
    CarRecord* car = nullptr;
    const BodyRecord* body = nullptr;
};
using PairList = std::array<ContactCar, 14>;

// What a corner pass adds up: the hits of both cars and the last push.
struct ContactHits {
    std::uint32_t self = 0;
    std::uint32_t other = 0;
    Vec4 push{};
};

// The tick's contact marks cleared.
void clearRestarts(RaceState& state);
// The order ring by `orderKey` and the cursor at its widest gap.
void orderCars(RaceState& state, std::int32_t ringLength);
// 0, or the code of a refusal (1 to 5).
int contacts(TickFrame& frame, std::uint32_t car);
void pairContacts(ContactCar self, const PairList& others, std::int32_t carCount, std::int32_t ringCursor,
                  const ContactConstants& constants, std::int32_t ringLength);
// 0 when the footprints are apart, else the test (1 to 3) that found them
// overlapping.
int footprintOverlap(const Mat4& firstToWorld, const std::array<Vec4, 4>& firstCorners, const Mat4& secondToWorld,
                     const std::array<Vec4, 4>& secondCorners, const std::array<float, 3>& tolerances);
void cornerPass(ContactCar self, ContactCar other, bool selfFirst, const ContactConstants& constants,
                ContactHits& hits);
Mat4 pairTransform(float yawA, const Vec4& offset, float yawB);
// The car's headings against its node's and its height over the course.
float courseHeadings(TickFrame& frame, std::uint32_t car);
// The cars in turn from the ring cursor: contacts, course headings, the
// scaled position.
void carsInTurn(TickFrame& frame);

// The places of the race, first place first.
void rankCars(RaceState& state);
// The players' lamp and fade levels, then the trail fade.
void statusSlots(RaceState& state, const SimData& simData);

} // namespace varnel::sim
