#pragma once
// The cars a menus' car set reads: one request per car of the plan, its
// model from the executable's car table and its variant by position (0 for
// a number that names no body variant), with the plan's paint; and the line-up entry the car models' reader takes.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/model/car_models.hpp"
#include "core/outcome.hpp"
#include "host/menu_scene/car_plan.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::host::live {

struct CarRequest {
    std::uint32_t model = 0;
    std::uint32_t variant = 0;
    std::int32_t colour = -1; // always -1: the car wears its own paint
    std::array<std::uint8_t, 12> paint{};
    std::uint32_t number = 0;
    std::uint8_t flag = 1;
};

// The car table's rows are 12 bytes, the model the row's first u16.
inline constexpr std::uint32_t kCarTableRowBytes = 12;
// A car's body variants are 0 to 2.
inline constexpr std::uint32_t kLastBodyVariant = 2;
std::uint32_t carTableAddress(const assets::ReleaseRow& row);

// Every car is tried; a row outside the executable then fails the whole
// list with "the car table: " and the first miss.
core::Outcome<std::vector<CarRequest>> menuCarRequests(const MenuCarPlan& plan, const assets::ExecutableImage& image,
                                                       const assets::ReleaseRow& row);
assets::LineUpEntry lineUpEntryOf(const CarRequest& request);

} // namespace varnel::host::live
