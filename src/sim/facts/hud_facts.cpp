/*
 * Folds one tick's HUD events into a state that outlives the tick, then works out the rest of that
 * state afresh from the race's hub words and car records. Words from event types 0, 1 and 2 stay
 * until a later event replaces them, while those of types 3, 4 and 6 are reset first and so tell
 * of this tick alone. The counter steps depend on the events, so the event loop has to run before
 * them. Cars are reached through checked lookups that give null for an unusable number, and the
 * fields fed by a null car fall back to defaults.
 */
#include "sim/facts/hud_facts.hpp"

#include "core/maths.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>

namespace varnel::sim {

namespace {

// Reads the word as signed, so 0xFFFFFFFF counts as -1 and fails a test such as phase > 0.
std::int32_t hudSignedHub(const RaceState& race, std::size_t word) { return static_cast<std::int32_t>(race.hub[word]); }

// The car of a list word: numbers 1 to 14 only.
const CarRecord* listedCar(const RaceState& race, std::uint32_t number) {
    // Unsigned wrap lets one test cover both ends: 0 becomes 4294967295 and is refused, 14 becomes
    // 13 and passes, 15 becomes 14 and is refused.
    if (number - 1u >= 14u) return nullptr;
    return &race.cars[number - 1];
}

// The view's car: hub word 8 (view 0) or 9 (view 1), only for a view below
// the player count.
const CarRecord* viewCar(const RaceState& race, std::uint32_t viewIndex) {
    if (viewIndex >= 2 || viewIndex >= race.hub[hub::playerCount]) return nullptr;
    return listedCar(race, race.hub[hub::playerCars + viewIndex]);
}

// Types 0 to 3 count only when the event's player is this view; types 4 and 6 are taken for any
// player. When several events write the same word in a tick, the last one in the list wins.
void applyEvent(HudFacts& state, const HudEvent& event, std::uint32_t viewIndex) {
    const bool own = event.player == static_cast<std::int32_t>(viewIndex);
    switch (event.type) {
        case 0:
            if (!own) return;
            state.event0A = event.w1;
            state.event0B = event.w2;
            state.event0C = event.w3;
            state.event0D = event.w4;
            return;
        case 1:
            if (own) state.event1A = event.w1;
            return;
        case 2:
            // The word w1 is a 1-based index: 1 writes element 0 and 7 writes element 6. Anything
            // else is dropped, as it would land outside that range.
            if (own && event.w1 >= 1 && event.w1 <= 7) state.event2Words[event.w1 - 1] = event.w2;
            return;
        case 3:
            if (own) state.event3Seen = 1;
            return;
        case 4:
            state.event4Words = {event.player, event.w1, event.w2};
            return;
        case 6:
            state.event6Word = event.player;
            return;
        default: // 5 and types the rules never write
            return;
    }
}

} // namespace

HudFacts buildHudFacts(HudFacts& state, const RaceState& race, const Events& events, std::uint32_t viewIndex,
                       std::uint32_t hudArg) {
    state.event4Words = {-1, 0, 0};
    state.event3Seen = 0;
    state.event6Word = -1;
    state.lastEventCounter = -1;

    for (const HudEvent& event : events.hud) applyEvent(state, event, viewIndex);

    // A counter at 0 starts only if the view's hub word is set; once running it goes on without
    // that word, but only on ticks that bring a type 3 event. The value before the step is
    // reported, so 0 to 239 are seen, and -1 stands on ticks that do not count. A pause repeats
    // the value without advancing it.
    if (state.event3Seen != 0 && (race.hub[hub::hudCounterStart + viewIndex] != 0 || state.eventCounter != 0)) {
        state.lastEventCounter = static_cast<std::int32_t>(state.eventCounter);
        if (race.hub[hub::paused] == 0) {
            state.eventCounter += 1;
            if (state.eventCounter == 240) state.eventCounter = 0;
        }
    }

    state.startCount = 0;
    if (hudSignedHub(race, hub::phase) > 0 && hudSignedHub(race, hub::phaseTicks) < 600) {
        const std::int32_t c = hudSignedHub(race, hub::phaseTicks) - 180;
        // Gives 1 at tick 181 and 282 at tick 462; outside that span startCount stays 0.
        if (c >= 1 && c <= 282) state.startCount = static_cast<std::uint32_t>(c);
    }

    const std::int32_t laps = hudSignedHub(race, hub::lapThreshold);
    state.hubWord576 = race.hub[hub::bestLap];
    // The shown value is held to 0 to 5 while laps keeps the raw bits: -1 gives 0 here and
    // 4294967295 there.
    state.lapsShown = static_cast<std::uint32_t>(std::clamp(laps, 0, 5));
    state.mode = static_cast<std::uint32_t>(raceModeFromHub(race));
    state.laps = static_cast<std::uint32_t>(laps);
    const CarRecord* own = viewCar(race, viewIndex);
    state.carFlag = own != nullptr && (own->lampBits & 2u) != 0 ? 1 : 0;
    state.carLap = own != nullptr ? static_cast<std::uint32_t>(own->lapCount) : 0;

    // The state still holds last tick's markers, so they are cleared first; otherwise a car that
    // left the list would keep its old marker.
    state.ownMarker = MapMarker{};
    state.leaderMarker = MapMarker{};
    state.listMarkers = {};
    if (own != nullptr) state.ownMarker = mapMarker(*own);

    const std::uint32_t listed = std::min<std::uint32_t>(race.hub[hub::computerCount], 13);
    // Places of 14 and above never lead, and a negative place turns into a huge unsigned number
    // and loses too. The strict comparison keeps the earlier car on a tie: places 3, 1, 1 pick the
    // second car.
    std::uint32_t best = 14;
    for (std::uint32_t i = 0; i < listed; ++i) {
        const CarRecord* car = listedCar(race, race.hub[hub::computerCars + i]);
        if (car == nullptr) continue;
        const auto place = static_cast<std::uint32_t>(car->place);
        if (place < best) {
            best = place;
            state.leaderMarker = mapMarker(*car);
        }
    }

    state.listMarkerArg = 0;
    state.listMarkerCount = 0;
    if (state.mode == 1) {
        state.listMarkerArg = hudArg;
        // The count follows hudArg, not the cars found. With hudArg 4 and two listed cars it stays
        // 4, and elements 2 and 3 keep the default marker.
        state.listMarkerCount = hudArg == 4 ? 4 : 1;
        for (std::uint32_t j = 0; j < state.listMarkerCount; ++j) {
            if (j >= listed) continue;
            const CarRecord* car = listedCar(race, race.hub[hub::computerCars + j]);
            if (car != nullptr) state.listMarkers[j] = mapMarker(*car);
        }
    }

    state.carWord91 = own != nullptr ? static_cast<std::uint32_t>(own->lapCountB) : 0;
    for (std::size_t k = 0; k < 3; ++k) state.hubWords580[k] = race.hub[hub::shownSections + k];
    state.viewIndex = viewIndex;
    state.hubWord600 = race.hub[hub::remainingTime];
    return state;
}

// For finite angles the chain comes down to t1 = c1 * c2, t2 = s1 * s3 - c1 * s2 * c3, t3 = s2 and
// t4 = c2 * c3. With all sines 0 and all cosines 1 this gives 1, 0, 0, 1. Compiler settings that
// let float terms be dropped or reordered would undo the exact order kept here.
MapMarker mapMarker(const CarRecord& car) {
    // Every term is computed as the game's chain of three rotations does it,
    // the zero factors included: only this order gives the game's signs of
    // zero and its NaN propagation.
    const float o = 0.0f;
    const core::SineCosine r1 = core::sinCos(car.angles[2]);
    const core::SineCosine r2 = core::sinCos(car.angles[1]);
    const core::SineCosine r3 = core::sinCos(car.angles[0]);
    const float s1 = r1.sine, c1 = r1.cosine;
    const float s2 = r2.sine, c2 = r2.cosine;
    const float s3 = r3.sine, c3 = r3.cosine;

    const float a = ((((o - s1) * o) + c1) + o) + o;
    const float b = (((c1 * o) + s1) + o) + o;
    const float c = (((c1 * o) + ((o - s1) * o)) + o) + o;
    const float d = (((s1 * o) + (c1 * o)) + o) + o;

    const float p = (((a * o) + b) + o) + o;
    const float q = (((a * c2) + (b * o)) + (s2 * o)) + o;
    const float r = (((a * (o - s2)) + (b * o)) + (c2 * o)) + o;
    const float s = (((a * o) + (b * o)) + o) + o;
    const float p2 = (((c * o) + d) + o) + o;
    const float q2 = (((c * c2) + (d * o)) + s2) + o;
    const float r2b = (((c * (o - s2)) + (d * o)) + c2) + o;
    const float s2b = (((c * o) + (d * o)) + o) + o;

    MapMarker marker{};
    marker.present = 1;
    marker.x = car.scaledPosition[0];
    marker.z = car.scaledPosition[2];
    marker.t1 = (((p * o) + q) + (r * o)) + (s * o);
    marker.t2 = (((s3 * p) + (q * o)) + (c3 * r)) + (s * o);
    marker.t3 = (((p2 * o) + q2) + (r2b * o)) + (s2b * o);
    marker.t4 = (((s3 * p2) + (q2 * o)) + (c3 * r2b)) + (s2b * o);
    return marker;
}

} // namespace varnel::sim
