#pragma once
// The race's line-up: which cars race, in which order, with which model and
// car sheet; the plan of the computer-driven cars; and the cars' body
// records built from their models and car sheets.

#include "core/outcome.hpp"
#include "host/measure/car_body_measures.hpp"
#include "replay/race_start.hpp"
#include "sim/state/race_records.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace varnel::load {

struct LineUpEntry {
    std::int32_t model = 0;
    std::int32_t bodyVariant = 0;
    std::int32_t partSet = 0;
    std::int32_t number = 0;
    std::int32_t colour = 0;
    bool operator==(const LineUpEntry&) const = default;
};
// The players' entries first, then the computer-driven cars'; zero past the
// race's cars.
using LineUp = std::array<LineUpEntry, 14>;

struct MenuClassModel {
    std::int32_t model = 0;
    std::int32_t extra = 0;
    bool hasExtra = false;
};

struct ComputerCarPlan {
    std::array<std::int32_t, 13> drivers{};
    std::int32_t count = 0;
};

// Which car a body record is built for.
struct BodyDescriptor {
    std::int32_t place = 0;
    std::int32_t model = 0;
    std::int32_t tag = 0;
};

core::Outcome<MenuClassModel> modelOfMenuClass(std::uint32_t menuClass, std::uint32_t choice);
core::Outcome<LineUp> buildLineUp(const host::RaceStart& words, std::span<const std::uint8_t> classBytes);
core::Outcome<LineUp> failLineUp(std::string_view text);
ComputerCarPlan computerCarPlan(std::int32_t mode, std::int32_t variant, std::int32_t players, std::int32_t count);
sim::BodyRecord carBodyFromModel(const BodyDescriptor& descriptor, const host::CarBody& body,
                                 const std::array<std::uint32_t, 15>& specHead, float lowering);
// Kind, index and place of each car named by the hub's lists; false when a
// list is too long or names car 0.
bool markBodiesFromLists(std::span<const std::uint32_t> hubWords, std::int32_t mode, sim::SimData& simData);
// Checks the line-up against the hub's lists and the plan, then writes every
// car's body record.
core::Outcome<core::Done> checkLineUpBodies(const host::RaceStart& words, const LineUp& lineUp, sim::SimData& simData);

// The fourteen model bytes of the line-up, for the view's facts.
core::Outcome<std::array<std::uint8_t, 14>> carModelFacts(const LineUp& lineUp);
// The drawn models against the models whose bodies the race data loaded.
core::Outcome<core::Done> carViewFacts(const std::array<std::uint8_t, 14>& models, const sim::SimData& simData,
                                       std::int32_t carCount);

} // namespace varnel::load
