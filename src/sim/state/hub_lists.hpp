#pragma once
// The hub's car lists (hub words 7 to 38): the race's cars, the players'
// and the computer-driven cars' numbers, as each race mode makes them.
// Race loading checks a line-up with them; the race's set-up writes them.

#include <cstdint>
#include <span>

namespace varnel::sim {

struct LineUpDescriptor {
    std::int32_t mode = 0;
    std::int32_t variant = 0;  // the race's class word
    std::int32_t demoCars = 0; // the class table's head word: the demo's car count
};

// Writes hub words 7 to 38 as far as the mode's case reaches; false when the
// lists do not fit. `hubWords` holds at least the first 39 words.
bool hubListEntry(std::span<std::uint32_t> hubWords, const LineUpDescriptor& descriptor);

} // namespace varnel::sim
