#pragma once
// The race-side facts the menus' race-side screens read: 352 bytes, of which
// a race session fills the first 85 words; the last three stay 0.

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu {

struct RaceFacts {
    static constexpr std::size_t kWords = 88;
    static constexpr std::size_t kSessionWords = 85;
    std::array<std::uint32_t, kWords> words{};
    bool operator==(const RaceFacts&) const = default;
};
static_assert(sizeof(RaceFacts) == 352);

} // namespace varnel::ui::menu
