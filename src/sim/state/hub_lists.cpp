/*
 * Numbers the cars of a line-up from 1 and writes the car, player and computer lists with their
 * counts into the hub words, by mode. Counts are checked before the list they size is written, but
 * a false return can leave earlier words changed.
 */
#include "sim/state/hub_lists.hpp"

#include <cstddef>

namespace varnel::sim {

namespace {

// The lists lie back to back: 13 computer cars fill words 10 to 22 and 14 cars fill 23 to 36, so a
// larger count would overwrite the next field.
constexpr std::size_t kCount = 7, kPlayers = 8, kComputers = 10, kCars = 23, kPlayerCount = 37, kComputerCount = 38;

void numberFrom(std::span<std::uint32_t> hub, std::size_t at, std::int64_t first, std::int64_t last) {
    for (std::int64_t c = first; c <= last; ++c) hub[at++] = static_cast<std::uint32_t>(c);
}

bool listsWithComputerCars(std::span<std::uint32_t> hub, std::int32_t n) {
    // Widened so that adding 1 to the largest n cannot overflow.
    const std::int64_t cars = std::int64_t{n} + 1;
    hub[kCount] = static_cast<std::uint32_t>(cars);
    if (cars < 0 || cars > 14) return false;
    numberFrom(hub, kCars, 1, cars);
    hub[kPlayers] = 1;
    if (static_cast<std::uint32_t>(n) > 13) return false;
    numberFrom(hub, kComputers, 2, cars);
    hub[kPlayerCount] = 1;
    hub[kComputerCount] = static_cast<std::uint32_t>(n);
    return true;
}

} // namespace

bool hubListEntry(std::span<std::uint32_t> hub, const LineUpDescriptor& descriptor) {
    if (hub.size() <= kComputerCount) return false;
    switch (descriptor.mode) {
        case 0:
        case 4: {
            // The count word is input here and is then replaced: 105 gives n = 4 and a count of 5.
            // A second call would read 5 and list 14 cars.
            const auto count = static_cast<std::int32_t>(hub[kCount]);
            return listsWithComputerCars(hub, count < 100 ? 13 : count - 101);
        }
        case 1:
            return listsWithComputerCars(hub, descriptor.variant < 4 ? 1 : 4);
        case 5:
            return listsWithComputerCars(hub, 4);
        case 2:
        case 3: {
            const std::uint32_t count = hub[kCount];
            if (count > 14) return false;
            numberFrom(hub, kCars, 1, count);
            hub[kPlayers] = 1;
            hub[kPlayerCount] = 1;
            hub[kComputerCount] = 0;
            return true;
        }
        case 6: {
            const std::int32_t n = descriptor.variant != 0 ? 6 : 2;
            hub[kCount] = static_cast<std::uint32_t>(n);
            numberFrom(hub, kCars, 1, n);
            hub[kPlayers] = 1;
            hub[kPlayers + 1] = 2;
            // With n = 2 the range 3 to 2 is empty, so nothing is written.
            numberFrom(hub, kComputers, 3, n);
            hub[kPlayerCount] = 2;
            hub[kComputerCount] = static_cast<std::uint32_t>(n - 2);
            return true;
        }
        case 8: {
            const auto n = static_cast<std::uint32_t>(descriptor.demoCars);
            hub[kCount] = n;
            if (n > 14) return false;
            numberFrom(hub, kCars, 1, n);
            // Every car is a computer car here, so 14 fits the car list but not the 13 computer
            // slots.
            if (n > 13) return false;
            numberFrom(hub, kComputers, 1, n);
            hub[kComputerCount] = n;
            hub[kPlayerCount] = 0;
            return true;
        }
        default:
            return false; // mode 7 and words outside 0 to 8
    }
}

} // namespace varnel::sim
