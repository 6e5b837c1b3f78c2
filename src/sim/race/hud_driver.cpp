/*
 * Turns the race state's hub words into this tick's HudEvent records, appended to the events' HUD
 * list, with a beep where a display starts. hudDriverFacts goes through the players in order and
 * adds the lap rows through hudLapRow. One display slot is shared by the sector split, the gaps
 * and the remaining-time warning: a local flag tells timeWarning that the slot is taken. The
 * timers and warning counters live in the hub, so a display's progress carries over from tick to
 * tick.
 */
#include "sim/race/hud_driver.hpp"

#include "core/maths.hpp"
#include "sim/race/race_music.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/race_records.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>

namespace varnel::sim {

namespace {

constexpr std::int32_t kHudGroup = 6;
constexpr std::uint16_t kHudRate = 48000;

// Reads the word as signed, so a word with its top bit set is negative and fails the tests for
// more than zero.
std::int32_t word(const RaceState& state, std::size_t index) { return static_cast<std::int32_t>(state.hub[index]); }

void push(Events& events, std::int32_t player, std::int32_t w1, std::int32_t w2, std::int8_t type) {
    events.hud.push_back(HudEvent{player, w1, w2, 0, 0, type});
}

std::uint32_t wrappingIncrement(std::uint32_t value) { return value + 1u; }

// a + b and -a as the console's 32-bit words wrap.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    // Added as unsigned because signed overflow is undefined in C++: 2147483647 + 1 gives
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
// The lowest value, -2147483648, has no positive counterpart and comes back unchanged.
std::int32_t wrapNegate(std::int32_t a) { return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a)); }

} // namespace

std::int32_t clampRows(std::int32_t value) { return std::clamp(value, 0, 5); }

const CarRecord& firstPlayerCar(const RaceState& state) { return carRef(state, state.hub[hub::playerCars]); }

void groupVoice(RaceState& state, const SimData& simData, std::int32_t group, std::uint16_t rate, std::int16_t level) {
    if (simData.sound.present == 0) return;
    SoundDriver driver(state.soundDriver, simData.sound);
    const GroupRecord& record = driver.group(group);
    const auto voice = driver.pickVoice(record.voiceRange, record.priority, group, level);
    if (!voice) return;
    VoiceRequest request;
    request.group = group;
    request.pitch = -1;
    request.rate = rate;
    request.level = level;
    request.voice = *voice;
    request.ramp = 0;
    soundVoiceCall(driver, request, 0, &state.libraryRandom);
}

void hudVoice(RaceState& state, const SimData& simData, std::int16_t level) {
    groupVoice(state, simData, kHudGroup, kHudRate, level);
}

std::int32_t hudLapRow(const RaceState& state, const CarRecord& car, std::int32_t player, Events& events) {
    const std::int32_t laps = word(state, hub::lapThreshold);
    const std::int32_t rows = clampRows(laps);
    // Wide: a car's lap word may hold any value.
    const std::int64_t lap = car.lapCount;
    // The window ends at the car's lap or at the race's last one, whichever is lower: with 8 laps
    // and lap word 7, first is 2 and the rows show entries 2 to 6.
    const std::int64_t first = std::max<std::int64_t>(0, std::min<std::int64_t>(laps, lap) - 5);
    // Two players split the table's 100 entries: player 1's row d = 3 is entry 50 + 3 = 53.
    const std::int32_t capacity = state.hub[hub::playerCount] == 2 ? 50 : 100;
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int64_t d = first + i;
        if (d >= capacity) raiseSimFault("the HUD driver", "a lap row beyond the lap table");
        const std::size_t entry = hub::lapTable + static_cast<std::size_t>(capacity * player + (d + 100) % 100);
        std::int32_t time = word(state, entry);
        // Only the row of the car's current lap is lowered by one, and only when its time equals
        // the best lap's.
        if (d == lap - 1 && time == word(state, hudword::bestLap)) time = wrapAdd(time, -1);
        push(events, player, i + 3, time, 2);
    }
    return rows;
}

bool timeWarning(RaceState& state, const SimData& simData, std::uint32_t& counter, bool slotTaken, bool noExtension,
                 Events& events) {
    const std::int32_t remaining = word(state, hudword::remainingTime);
    if (remaining >= 3601 || (noExtension && state.hub[hudword::timeLimitRace] != 0)) {
        // Back to 0, so the next warning starts with its beep again; a slot taken by another
        // display leaves the counter as it is.
        if (!slotTaken) counter = 0;
        return slotTaken;
    }
    // The warning waits: its counter stands still while another display has the slot.
    if (slotTaken) return true;
    if (counter == 0) hudVoice(state, simData, 64);
    const std::int32_t shown = remaining > 0 ? word(state, hudword::remainingShown) : 0;
    // Capped before the cast to signed, so a very large counter goes out as 240 and not as a
    // negative number.
    push(events, 2, shown, static_cast<std::int32_t>(std::min<std::uint32_t>(counter, 240)), 4);
    counter = wrappingIncrement(counter);
    return true;
}

void hudDriverFacts(RaceState& state, const SimData& simData, Events& events) {
    const std::int32_t phase = word(state, hub::phase);
    if (phase <= 0) return;
    const int mode = raceModeFromHub(state);
    const std::int32_t players = word(state, hub::playerCount);
    if (players < 0 || players > (mode == 6 ? 2 : 1))
        raiseSimFault("the HUD driver", "more players than the race's mode has HUDs for");
    if (phase >= 4 && state.hub[hudword::remainingTime] == 0) push(events, word(state, hub::endTicks), 0, 0, 6);

    for (std::int32_t p = 0; p < players; ++p) {
        const std::uint32_t reference = state.hub[hub::playerCars + static_cast<std::size_t>(p)];
        const CarRecord& car = carRef(state, reference);
        const BodyRecord& body = bodyRef(simData.bodies, reference);
        events.hud.push_back(HudEvent{p, core::consoleWord(car.rpmScaled), core::consoleWord(car.speedKmh), car.gear,
                                      body.manualGearbox, 0});
        push(events, p, wrapAdd(car.place, 1), 0, 1);
        if (car.lapCount >= 0) {
            push(events, p, 1, word(state, hudword::totalTime + static_cast<std::size_t>(p)), 2);
            // From phase 5 on the lap rows stop, while the total time above still goes out.
            if (phase < 5) hudLapRow(state, car, p, events);
        }
        if (mode != 3 && word(state, hudword::remainingTime) > 0) push(events, p, 0, 0, 3);

        const CarRecord& first = firstPlayerCar(state);
        std::uint32_t& sectorTimer = state.hub[hudword::sectorTimer];
        std::uint32_t& followedTimer = state.hub[hudword::followedTimer];
        if (mode == 2) {
            bool slot = false;
            if (static_cast<std::int32_t>(sectorTimer) > 0) {
                // The split before lapCountB in a ring of three: 1 gives 0, 2 gives 1 and 0 wraps
                // round to 2.
                const auto sector = (std::int64_t{first.lapCountB} + 2) % 3;
                const std::int32_t split =
                    word(state, static_cast<std::size_t>(static_cast<std::int64_t>(hudword::sectorSplits) + sector));
                // The timer runs down from 360, so the difference is how long the split has been
                // shown: 360 gives 0, 300 gives 60.
                push(events, 3, split, 360 - static_cast<std::int32_t>(sectorTimer), 4);
                if (sectorTimer == 360) {
                    hudVoice(state, simData, 80);
                    // As the beep goes with 360 alone, stepping off it here keeps a second call
                    // from sounding it again.
                    sectorTimer -= 1;
                }
                slot = true;
            }
            timeWarning(state, simData, state.hub[hudword::warningCounters], slot, false, events);
        } else if (mode == 1 || mode == 5) {
            timeWarning(state, simData, state.hub[hudword::warningCounters], false, false, events);
        } else if (mode == 0 || mode == 4) {
            std::uint32_t& counter = state.hub[hudword::warningCounters + static_cast<std::size_t>(p)];
            bool slot = false;
            // A warning that has begun keeps the slot, so the sector and followed-car displays are
            // tried only while its counter is 0; in turn a running display holds the warning's
            // start back.
            if (counter == 0) {
                if (static_cast<std::int32_t>(sectorTimer) >= 1) {
                    const std::int32_t shownFor = 360 - static_cast<std::int32_t>(sectorTimer);
                    if (mode == 0 && first.lapCount == 1 && first.lapCountB == 0)
                        push(events, 4, 0, shownFor, 4);
                    else
                        push(events, 0, word(state, hudword::sectorGap), shownFor, 4);
                    if (sectorTimer == 360) {
                        hudVoice(state, simData, 96);
                        sectorTimer -= 1;
                    }
                    slot = true;
                } else if (static_cast<std::int32_t>(followedTimer) > 0) {
                    push(events, 1, wrapNegate(word(state, hudword::followedGap)),
                         360 - static_cast<std::int32_t>(followedTimer), 4);
                    if (followedTimer == 360) {
                        hudVoice(state, simData, 96);
                        followedTimer -= 1;
                    }
                    slot = true;
                }
            }
            timeWarning(state, simData, counter, slot, true, events);
            if (state.hub[hudword::timeLimitRace] != 0)
                push(events, 0, 2, wrapAdd(word(state, hudword::remainingShown), 999), 2);
        }
        push(events, p, 0, 0, 5);
    }
}

} // namespace varnel::sim
