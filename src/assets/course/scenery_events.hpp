#pragma once
// The race's scenery events: tables of the executable, four per course group.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

struct SceneryEvent {
    std::array<std::uint16_t, 14> words{}; // element 9 is the type
    bool flag = false;
};

core::Outcome<std::vector<SceneryEvent>> readSceneryEvents(const ExecutableImage& image, const ReleaseRow& row,
                                                           std::uint32_t group, bool reversed, bool demo);

} // namespace varnel::assets
