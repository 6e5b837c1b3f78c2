#pragma once
// What one tick (or the race's set-up) hands back to the host: six lists.
// The second holds the sound driver's commands for the mixer; the others are
// carried and hashed for the simulation, the HUD and the renderer.

#include "sim/events/sound_command.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::sim {

// A live pad word stored while a race is recorded.
struct PadWordRecord {
    std::uint32_t player = 0;
    std::int32_t frame = 0;
    std::uint16_t padWord = 0;
};

// A simulation record: a car's event identifier word and a value.
struct SimRecord {
    std::uint32_t word = 0;
    std::uint32_t value = 0;
};

// One record of the HUD driver; `type` 0 to 6 says how many of the words it
// uses (0: player and w1 to w4; 1: player and w1; 2 and 4: up to w2; 3, 5, 6:
// player only). Words a type does not use are 0.
struct HudEvent {
    std::int32_t player = 0;
    std::int32_t w1 = 0;
    std::int32_t w2 = 0;
    std::int32_t w3 = 0;
    std::int32_t w4 = 0;
    std::int8_t type = 0;
};
static_assert(sizeof(HudEvent) == 24);

// A spark a car throws: where, which way (the fourth direction lane is 0) and
// the seed of the renderer's draws.
struct SparkEvent {
    std::int32_t car = 0; // the car reference - 1
    std::array<float, 4> position{};
    std::array<float, 4> direction{};
    std::uint32_t seed = 0;
};
static_assert(sizeof(SparkEvent) == 40);

// One lead-in tick; kind 3 marks the tick on which the countdown starts.
struct LeadInEvent {
    std::uint8_t kind = 0;
    std::int32_t value = 0;
};
static_assert(sizeof(LeadInEvent) == 8);

struct Events {
    std::vector<PadWordRecord> padWords;
    std::vector<SoundCommand> sounds;
    std::vector<SimRecord> simRecords;
    std::vector<HudEvent> hud;
    std::vector<SparkEvent> sparks;
    std::vector<LeadInEvent> leadIn;

    // Empties all six lists and keeps their capacity.
    void clear();

    // FNV-1a 64 over the lists in order, each as its element count (u64)
    // and its elements field by field, little-endian. A sound command that
    // holds no alternative throws std::bad_variant_access.
    static std::uint64_t hash(const Events& events);
};

// The kind word under which a sound command is hashed: the alternative's
// index, except that `PlayRange` hashes as 12 and the alternatives after it
// as 7 to 11.
std::uint32_t soundCommandHashKind(std::size_t alternative);

} // namespace varnel::sim
