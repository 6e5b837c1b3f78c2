/*
 * Counts laps and sectors for one tick and derives the times, gaps, spoken calls and the pause
 * from them. rules() builds one RulesContext, steps the players before the computer cars, then
 * runs the clock, music and phase callbacks, takes the pause and ends with the end checks and the
 * flyover. lapCount is the core: it leaves a car's old lap and sector in lapWords, and the steps
 * after it compare those with the new counts. Results are kept mostly in hub words, and a step's
 * answer of 1 or 2 becomes a fault in stepResult.
 */
#include "sim/race/race_rules.hpp"

#include "sim/race/race_sound.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varnel::sim {

namespace {

constexpr std::int32_t kLapTickCap = 215999;
constexpr std::int32_t kRemainingCap = 5939;
constexpr std::int32_t kShowTicks = 360;
constexpr std::uint16_t kStart = 0x0800;

// Hub words are unsigned; reading them as signed brings back values such as -1 or a negated clock,
// which setWord stores by keeping the low 32 bits.
std::int32_t rulesWord(const RaceState& state, std::size_t w) { return static_cast<std::int32_t>(state.hub[w]); }
void setWord(RaceState& state, std::size_t w, std::int64_t value) { state.hub[w] = static_cast<std::uint32_t>(value); }

std::uint32_t nextRandom(RaceState& state) {
    // The product wraps at 32 bits: a word of 1 becomes 1103527590 and the draw is 16838. Each
    // draw moves the shared word on, so adding, dropping or reordering draws changes the values
    // that follow.
    state.hub[hub::particleWord] = state.hub[hub::particleWord] * 1103515245u + 12345u;
    return state.hub[hub::particleWord] >> 16;
}

bool twoPlayers(const RaceState& state) { return state.hub[hub::playerCount] == 2; }
std::size_t lapRoom(const RaceState& state) { return twoPlayers(state) ? 50 : 100; }
std::size_t sectorRoom(const RaceState& state) { return twoPlayers(state) ? 150 : 300; }

// Lap 1 is slot 0 and lap 100 slot 99; with two players the second one's laps begin at slot 50.
// Check the lap against lapRoom first, as lap 51 of player 0 would land on lap 1 of player 1.
std::size_t lapSlot(const RaceState& state, std::size_t player, std::int32_t lap) {
    return lapRoom(state) * player + static_cast<std::size_t>((lap + 99) % 100);
}

std::int32_t phaseOf(const RaceState& state) { return rulesWord(state, hub::phase); }

void raceSound(RulesContext& context, std::int32_t sound) {
    RaceSoundContext sounds{context.state, context.simData, context.events, &context.state.libraryRandom,
                            static_cast<std::uint8_t>(context.state.hub[hub::playerCount] > 0 ? 1 : 0)};
    requestRaceSound(sounds, sound);
}

void call(RulesContext& context, RulesCall step) {
    if (step != nullptr) step(context);
}

bool validPlayer(const RaceState& state, std::uint32_t p) {
    // A count of 0 is taken as 1, so a car on pad 0 still passes.
    return p < 2 && p < std::max<std::uint32_t>(state.hub[hub::playerCount], 1);
}

void checkCounts(const RaceState& state) {
    if (state.hub[hub::playerCount] > 2) raiseSimFault("rules", "the count of players is beyond the hub's list");
    if (state.hub[hub::computerCount] > 13)
        raiseSimFault("rules", "the count of computer-driven cars is beyond the hub's list");
}

void stepResult(std::int32_t result) {
    if (result == 1)
        raiseSimFault(
            "rules",
            "a player the race has no tables for (a player index of 2 or more, or the second in a race of one)");
    if (result == 2) raiseSimFault("rules", "a lap beyond the hundred the tables hold");
}

// Speaks for the leader's car alone. The last lap is the one equal to lapThreshold, since the
// finish needs a count above it: in mode 0 with a threshold of 3, entering lap 1 asks for 305, lap
// 2 for 304 and lap 3 for 311 or 312. Distances without a case stay silent.
void lapCalls(RulesContext& context, CarRecord& car, std::uint32_t p, std::int32_t mode) {
    RaceState& s = context.state;
    if (rulesWord(s, hub::leader) != static_cast<std::int32_t>(p)) return;
    const std::int32_t laps = rulesWord(s, hub::lapThreshold);
    if (laps == car.lapCount) {
        raceSound(context, mode == 0 ? (car.place == 0 ? 311 : 312) : 8007);
        return;
    }
    if (phaseOf(s) >= 4 || rulesWord(s, hub::askedPhase) == 4) return;
    switch (laps - car.lapCount) {
        case 1:
            raceSound(context, 304);
            break;
        case 2:
            raceSound(context, 305);
            break;
        case 3:
            raceSound(context, 306);
            break;
        case 4:
            raceSound(context, 307);
            break;
        case 5:
            raceSound(context, 308);
            break;
        case 9:
            raceSound(context, 309);
            break;
        case 49:
            raceSound(context, 273);
            break;
        case 98:
            raceSound(context, 272);
            break;
        default:
            break;
    }
}

void finishCall(RulesContext& context, std::uint32_t p, std::int32_t mode) {
    RaceState& s = context.state;
    if (mode == 0) {
        const std::int32_t place = rulesWord(s, 594 + p);
        const auto qualifying = static_cast<std::int32_t>(context.laps.records->classWord);
        // With a value of 6 here, place 0 gives 314, places 1 and 2 give 315, places 3 to 5 give
        // 270 and the rest 316; with 2, place 1 gives 270 and place 2 already 316.
        std::int32_t sound = 316;
        if (place == 0)
            sound = 314;
        else if ((place == 1 || place == 2) && place < qualifying)
            sound = qualifying == 2 ? 270 : 315;
        else if (place >= 3 && place < qualifying)
            sound = 270;
        raceSound(context, sound);
    } else if (rulesWord(s, hub::leader) == static_cast<std::int32_t>(p)) {
        raceSound(context, 271);
    }
}

} // namespace

std::uint32_t nextRulesRandom(RaceState& state) { return nextRandom(state); }

void requestRulesSound(RulesContext& context, std::int32_t sound) { raceSound(context, sound); }

LapContext makeLapContext(const RaceState& state, const SimData& simData) {
    LapContext laps;
    // Points into simData, so a LapContext must not outlive it.
    laps.records = &simData.rules;
    laps.ringLength = simData.course.ringLength;
    laps.nodeCount = simData.course.nodeCount();
    laps.reverse = state.hub[hub::reverse] != 0;
    laps.checkNodes = simData.startLine.checkNodes;
    laps.lapTimeScale = simData.constantF32(constants::timeStep);
    laps.remainingTimeScale = simData.constantF32(constants::remainingTimeScale);
    return laps;
}

std::int32_t lapTimeFromTicks(std::int32_t ticks, float scale, std::uint32_t random) {
    const float v = static_cast<float>(ticks) * scale * 1000.0f;
    std::int32_t whole = 0;
    // Casting a NaN or a value outside the int32 range is undefined in C++, so those cases are
    // settled first. 64 ticks at a scale of 1/64 come out as 1000 to 1015 once the random bits are
    // in.
    if (std::isnan(v))
        whole = 0;
    else if (v >= 2147483648.0f)
        whole = std::numeric_limits<std::int32_t>::max();
    else if (v <= -2147483648.0f)
        whole = std::numeric_limits<std::int32_t>::min();
    else
        whole = static_cast<std::int32_t>(v);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(whole) + (random & 15u));
}

// Leaves the old sector and lap in lapWords, where sectorStep and computerLapStep find what was
// just finished. One call adds at most one lap and one sector.
std::int32_t lapCount(CarRecord& car, const LapContext& laps) {
    car.lapWords[1] = static_cast<std::uint32_t>(car.lapCountB);
    car.lapWords[0] = static_cast<std::uint32_t>(car.lapCount);
    const std::int32_t before = car.lapCount;
    const std::int64_t ring = laps.ringLength;
    // The product is taken in 64 bits so it cannot overflow. With a ring of 1000, a car on lap 0
    // at distance 0 goes to lap 1, holds it at 999 and goes to lap 2 at 1000.
    if (std::int64_t{car.lapCount} * ring > car.ringDistance) {
        car.lapsDone = static_cast<std::uint32_t>(car.ringDistance / ring);
        if (car.lapCountB >= 2) return before;
    } else {
        car.lapCountB = 0;
        car.lapCount += 1;
        car.lapsDone = static_cast<std::uint32_t>(car.ringDistance / ring);
    }
    const std::int32_t sector = car.lapCountB;
    // A car that rolled back over the line earns no sector: on lap 2 at distance 900 of a ring of
    // 1000, lapsDone is 0 where 1 is needed. The range test has to come before checkNodes is
    // indexed.
    if (static_cast<std::int32_t>(car.lapsDone) == car.lapCount - 1 && car.nodeChanged != 0 && sector >= 0 &&
        sector < 2 &&
        onRingBetween(laps.checkNodes[static_cast<std::size_t>(sector)], car.previousNode, car.node, laps.reverse,
                      laps.nodeCount))
        car.lapCountB = sector + 1;
    return before;
}

std::int32_t sectorCrossing(const CarRecord& car, const LapContext& laps, std::int32_t gate) {
    if (car.nodeChanged == 0) return 0;
    auto crossed = [&](std::uint32_t node) {
        return onRingBetween(static_cast<std::int32_t>(node), car.previousNode, car.node, laps.reverse, laps.nodeCount);
    };
    const auto& pairs = laps.records->pairs;
    if (gate == 0) {
        // The first gate whose start was crossed wins, and a pair with equal ends is skipped. The
        // answer counts from 1, so 0 stays free for none.
        for (std::size_t i = 0; i < 4; ++i)
            if (pairs[i][0] != pairs[i][1] && crossed(pairs[i][0])) return static_cast<std::int32_t>(i + 1);
        return 0;
    }
    if (gate < 1 || gate > 4) return 0;
    const auto& pair = pairs[static_cast<std::size_t>(gate - 1)];
    return pair[1] != pair[0] && crossed(pair[1]) ? 1 : 0;
}

void twoPlayerLeader(RaceState& state) {
    if (raceModeFromHub(state) != 6) return;
    if (state.hub[hub::playerCount] != 2) throw SimFault("rules: the two-player race has two players");
    const CarRecord& first = carRef(state, state.hub[hub::playerCars]);
    const CarRecord& second = carRef(state, state.hub[hub::playerCars + 1]);
    // A smaller place is further ahead: places 2 and 5 make player 0 the leader, and a tie goes to
    // player 1.
    state.hub[hub::leader] = first.place >= second.place ? 1 : 0;
}

std::int32_t sectorStep(RulesContext& context, CarRecord& car) {
    RaceState& s = context.state;
    const auto lap = static_cast<std::int32_t>(car.lapWords[0]);
    const auto sector = static_cast<std::int32_t>(car.lapWords[1]);
    // Lap and sector come from lapWords, since lapCount may already have begun the next lap.
    // Sectors lie in threes: lap 2, sector 1 gives k = 4.
    const std::int64_t k = 3 * std::int64_t{lap} - 3 + sector;
    if (k < 0 || k >= static_cast<std::int64_t>(sectorRoom(s)) || sector > 2 || sector < 0) return 2;
    const std::uint32_t p = car.driverPad;
    if (!validPlayer(s, p)) return 1;
    const float scale = context.laps.lapTimeScale;
    // The lap's time so far, from the start of the lap; passes at 30000, 65000 and 100000 make
    // splits of 30000, 35000 and 35000.
    const std::int32_t g = rulesWord(s, hub::lapTable + lapSlot(s, p, lap));
    const std::size_t at = 3 * p + static_cast<std::size_t>(sector);
    setWord(s, hub::sectorPassTimes + at, g);
    // The split's difference wraps as the console's word does.
    setWord(s, hub::splits + at,
            sector == 0
                ? g
                : static_cast<std::int32_t>(static_cast<std::uint32_t>(g) - s.hub[hub::sectorPassTimes + at - 1]));
    const std::int32_t mode = raceModeFromHub(s);
    const bool withinLaps = car.lapCount <= rulesWord(s, hub::lapThreshold);
    if (withinLaps && mode == 2) setWord(s, hub::gapTimer + 2 * p, kShowTicks);
    // A new best lap goes on show only at the next sector pass; until then shownSections keeps the
    // sections it replaced.
    if (s.hub[hub::newBest] != 0) {
        for (std::size_t j = 0; j < 3; ++j) s.hub[hub::shownSections + j] = s.hub[hub::bestSections + j];
        s.hub[hub::newBest] = 0;
    }
    const std::size_t entry = hub::sectorPasses + sectorRoom(s) * p + static_cast<std::size_t>(k);
    // The entry's sign tells who passed first. A positive clock is the latest other car through,
    // so the difference is the gap ahead; at 0 nobody has passed, and the player leaves the clock
    // negated for computerLapStep to find. In mode 6 the rival's table also gets the positive
    // clock, so the gap appears when that player arrives.
    const std::int32_t q = rulesWord(s, entry);
    const std::int32_t clock = rulesWord(s, hub::rulesClock);
    if (q >= 1) {
        setWord(s, hub::aheadGap + 2 * p, lapTimeFromTicks(clock - q, scale, nextRandom(s)));
        if (withinLaps && (s.hub[hub::checkpointRace] == 0 || phaseOf(s) < 4))
            setWord(s, hub::gapTimer + 2 * p, kShowTicks);
    } else if (q == 0) {
        setWord(s, entry, -std::int64_t{clock});
        if (mode == 6) setWord(s, hub::sectorPasses + sectorRoom(s) * (1 - p) + static_cast<std::size_t>(k), clock);
    }
    setWord(s, hub::sectorTimer + p, kShowTicks);
    if (s.hub[hub::checkpointRace] != 0 && phaseOf(s) < 4 && rulesWord(s, hub::askedPhase) != 4) {
        // This word is the index of the next extension and moves on by one with each grant; past
        // the last entry nothing is added. With 5700 left, an extension of 10 would reach 6300 and
        // is held at 5939.
        const std::int32_t index = rulesWord(s, hub::timeLimitOn);
        const auto& extensions = context.laps.records->timeExtensions;
        if (index >= 0 && static_cast<std::size_t>(index) < extensions.size()) {
            const std::int64_t grown = std::int64_t{rulesWord(s, hub::remainingTime)} +
                                       60 * std::int64_t{extensions[static_cast<std::size_t>(index)]};
            setWord(s, hub::remainingTime, std::min<std::int64_t>(grown, kRemainingCap));
            setWord(s, hub::timeLimitOn, index + 1);
            if (context.simData.sound.present != 0) call(context, context.calls.extensionBeep);
        }
    }
    return 0;
}

// Times the running lap first and counts afterwards, so the tick that crosses the line still
// belongs to the lap it ends. The old and new counts then drive the finish, the split and the best
// times, in that order.
std::int32_t playerLapStep(RulesContext& context, CarRecord& car) {
    RaceState& s = context.state;
    const std::int32_t mode = raceModeFromHub(s);
    if (mode == 3) {
        lapCount(car, context.laps);
        return 0;
    }
    const std::uint32_t p = car.driverPad;
    if (!validPlayer(s, p)) return 1;
    const float scale = context.laps.lapTimeScale;
    const std::int32_t lap = car.lapCount;
    if (lap >= 1 && phaseOf(s) < 4) {
        if (static_cast<std::size_t>(lap) > lapRoom(s)) return 2;
        const std::size_t slot = lapSlot(s, p, lap);
        const std::int32_t ticks = std::min(rulesWord(s, hub::lapTicks + slot) + 1, kLapTickCap);
        setWord(s, hub::lapTicks + slot, ticks);
        // Converted afresh from the tick count, so the random bits do not pile up over a lap.
        setWord(s, hub::lapTable + slot, lapTimeFromTicks(ticks, scale, nextRandom(s)));
        std::uint32_t total = 0;
        for (std::int32_t l = 1; l <= lap; ++l) total += s.hub[hub::lapTable + lapSlot(s, p, l)];
        s.hub[hub::raceTimes + p] = total;
    }
    // Counted down before the steps below can raise them, so a fresh timer keeps its full 360
    // through this tick.
    for (std::size_t w : {hub::gapTimer + 2 * p, hub::gapTimer + 2 * p + 1, hub::sectorTimer + p})
        if (rulesWord(s, w) > 0) setWord(s, w, rulesWord(s, w) - 1);

    if (p == 0 && mode != 6) {
        // This word holds the open gate's number, followed by its start clock, the ticks since
        // then and the converted time. One gate runs at a time: its end, a contact or an immovable
        // car closes it.
        const std::int32_t gate = rulesWord(s, hub::recordGate);
        if (gate == 0) {
            const std::int32_t crossed = sectorCrossing(car, context.laps, 0);
            if (crossed != 0) {
                setWord(s, hub::recordGate, crossed);
                s.hub[hub::recordGate + 1] = s.hub[hub::rulesClock];
                s.hub[hub::recordGate + 2] = 0;
                s.hub[hub::recordGate + 3] = 0;
            }
        } else if (car.contactBits != 0 || car.immovable != 0) {
            s.hub[hub::recordGate] = 0;
        } else {
            setWord(s, hub::recordGate + 2, rulesWord(s, hub::rulesClock) - rulesWord(s, hub::recordGate + 1));
            if (sectorCrossing(car, context.laps, gate) != 0) {
                const std::int32_t time = lapTimeFromTicks(rulesWord(s, hub::recordGate + 2), scale, nextRandom(s));
                setWord(s, hub::recordGate + 3, time);
                if (gate >= 1 && gate <= 4 &&
                    static_cast<std::int32_t>(context.laps.records->classRow[static_cast<std::size_t>(gate - 1)]) >=
                        time)
                    raceSound(context, 8000);
                s.hub[hub::recordGate] = 0;
            }
        }
    }

    const std::int32_t before = lapCount(car, context.laps);
    // With a threshold of 3 the race ends when the count becomes 4. There is no return here,
    // because the last lap still needs its third split and its best-time check below.
    if (rulesWord(s, hub::lapThreshold) < car.lapCount && phaseOf(s) < 4) {
        call(context, context.calls.finishPlayers);
        s.endReason = 0x20003;
        finishCall(context, p, mode);
    }
    if (static_cast<std::int32_t>(car.lapWords[1]) != car.lapCountB) {
        const std::int32_t result = sectorStep(context, car);
        if (result != 0) return result;
    }
    if (before != car.lapCount) {
        if (context.calls.lapFlag != nullptr) context.calls.lapFlag(context, static_cast<std::int32_t>(p));
        // Going from lap 0 to 1 only starts the timing, so there is no lap to judge. sectorStep
        // must run before this block, as the copies below take the splits it writes.
        if (before >= 1) {
            if (static_cast<std::size_t>(before) > lapRoom(s)) return 2;
            const std::int32_t t = rulesWord(s, hub::lapTable + lapSlot(s, p, before));
            if (t <= rulesWord(s, hub::bestLap)) {
                for (std::size_t j = 0; j < 3; ++j) {
                    s.hub[hub::shownSections + j] = s.hub[hub::bestSections + j];
                    s.hub[hub::bestSections + j] = s.hub[hub::splits + 3 * p + j];
                }
                setWord(s, hub::bestLap, t);
                s.hub[hub::newBest] = 1;
            }
            const std::int32_t best = rulesWord(s, hub::bestLapTimes + p);
            // Here 0 stands for no time yet and gives way to the first lap; an equal time also
            // replaces the old one.
            if (t <= best || best == 0) {
                setWord(s, hub::bestLapTimes + p, t);
                for (std::size_t j = 0; j < 3; ++j) s.hub[hub::bestSplits + 3 * p + j] = s.hub[hub::splits + 3 * p + j];
                setWord(s, hub::bestLapNumber, before);
            }
        }
        lapCalls(context, car, p, mode);
        if (mode == 0 && before == 0) setWord(s, hub::gapTimer + 2 * p, kShowTicks);
    }
    return 0;
}

std::int32_t computerLapStep(RulesContext& context, CarRecord& car) {
    RaceState& s = context.state;
    lapCount(car, context.laps);
    if (static_cast<std::int32_t>(car.lapWords[1]) == car.lapCountB) return 0;
    if (static_cast<std::int32_t>(car.lapWords[0]) > rulesWord(s, hub::lapThreshold)) return 0;
    const std::uint32_t players = s.hub[hub::playerCount];
    if (players > 2) return 1;
    const std::int64_t k =
        3 * std::int64_t{static_cast<std::int32_t>(car.lapWords[0])} - 3 + static_cast<std::int32_t>(car.lapWords[1]);
    // k is used as an index only in the loop over players, so without players it need not fit.
    if (players > 0 && (k < 0 || k >= static_cast<std::int64_t>(sectorRoom(s)))) return 2;
    const std::int32_t clock = rulesWord(s, hub::rulesClock);
    for (std::uint32_t p = 0; p < players; ++p) {
        const std::size_t entry = hub::sectorPasses + sectorRoom(s) * p + static_cast<std::size_t>(k);
        const std::int32_t e = rulesWord(s, entry);
        // A negative entry means the player passed first: -500 met at clock 560 gives 60 ticks,
        // stored as a negative time. The stamp at the end of the loop then makes the entry
        // positive, so only the first computer car after the player reports this gap.
        if (e < 0) {
            setWord(s, hub::aheadGap + 2 * p + 1,
                    -std::int64_t{lapTimeFromTicks(clock + e, context.laps.lapTimeScale, nextRandom(s))});
            // The gap behind gets its timer only while the timer of the gap ahead is at 0.
            if (rulesWord(s, hub::gapTimer + 2 * p) == 0 && car.lapCount <= rulesWord(s, hub::lapThreshold) &&
                (s.hub[hub::checkpointRace] == 0 || phaseOf(s) < 4))
                setWord(s, hub::gapTimer + 2 * p + 1, kShowTicks);
        }
        setWord(s, entry, clock);
    }
    return 0;
}

void replayLapCounts(RulesContext& context) {
    RaceState& s = context.state;
    checkCounts(s);
    twoPlayerLeader(s);
    for (std::uint32_t p = 0; p < s.hub[hub::playerCount]; ++p) {
        CarRecord& car = carRef(s, s.hub[hub::playerCars + p]);
        const std::int32_t before = lapCount(car, context.laps);
        if (before != car.lapCount && context.calls.lapFlag != nullptr)
            context.calls.lapFlag(context, static_cast<std::int32_t>(p));
        // A replay's finish only asks for phase 4; no time, sound or end reason is set here.
        if (car.lapCount > rulesWord(s, hub::lapThreshold) && phaseOf(s) < 4) s.hub[hub::askedPhase] = 4;
    }
    for (std::uint32_t i = 0; i < s.hub[hub::computerCount]; ++i)
        lapCount(carRef(s, s.hub[hub::computerCars + i]), context.laps);
}

std::array<bool, 6> musicFlags(const RaceState& s) {
    std::array<bool, 6> flags{};
    // While a phase change is pending, the old phase's counters raise nothing.
    if (s.hub[hub::paused] != 0 || s.hub[hub::askedPhase] != s.hub[hub::phase]) return flags;
    const std::int32_t ticks = rulesWord(s, hub::phaseTicks);
    switch (phaseOf(s)) {
        case 0:
            flags[1] = ticks == 0;
            break;
        case 1:
            // Raised on this one tick value, whereas flag 2 stays up from tick 420 for as long as
            // the phase lasts.
            if (ticks == 181) {
                flags[0] = true;
                flags[1] = s.hub[hub::carCount] > 1;
            }
            if (ticks >= 420) flags[2] = true;
            break;
        case 2:
            flags[1] = rulesWord(s, hub::trackChoice) >= 0;
            break;
        case 5:
            if (s.hub[hub::playbackFlag] == 0) {
                const std::int32_t end = rulesWord(s, hub::endTicks);
                // endReason 0x20003 is what playerLapStep sets when a player finishes the laps;
                // flag 3 is then held back and flag 4 goes up alone.
                if (end == 180) {
                    flags[4] = true;
                    flags[3] = s.endReason != 0x20003;
                }
                if (end == 230 && s.hub[hub::rampWord] != 0) flags[5] = true;
            }
            break;
        default:
            break;
    }
    return flags;
}

void rules(RaceState& state, const SimData& simData, Events& events, const RaceStepCalls& calls) {
    // lapCount divides by ringLength, so a course without a ring has to stop here.
    if (simData.course.ringLength < 1 || simData.course.nodeCount() < 1)
        raiseSimFault("rules", "a course with no nodes or no key ring");
    RulesContext context{state,
                         simData,
                         events,
                         TickFrame{state, simData, events, simData.course, nullptr},
                         makeLapContext(state, simData),
                         calls};
    const std::int32_t mode = raceModeFromHub(state);
    if (mode == 8) {
        replayLapCounts(context);
        call(context, calls.raceClockStep);
        return;
    }
    checkCounts(state);
    twoPlayerLeader(state);
    for (std::uint32_t p = 0; p < state.hub[hub::playerCount]; ++p) {
        if (p >= 2) raiseSimFault("the rules", "a player beyond the hub's list");
        stepResult(playerLapStep(context, carRef(state, state.hub[hub::playerCars + p])));
    }
    for (std::uint32_t i = 0; i < state.hub[hub::computerCount]; ++i)
        stepResult(computerLapStep(context, carRef(state, state.hub[hub::computerCars + i])));
    call(context, calls.raceClockStep);
    // musicFlags tests counters for exact values, so its place after the clock step and before the
    // phase step decides the tick on which the music changes.
    if (simData.sound.present != 0 && calls.raceMusicStep != nullptr) calls.raceMusicStep(context, musicFlags(state));
    call(context, calls.phaseStep);

    std::int32_t pauser = (state.pads[0].pressed & kStart) != 0 ? 0 : -1;
    // When both players press Start in mode 6, player 1 is recorded as the pauser.
    if (mode == 6 && (state.pads[1].pressed & kStart) != 0) pauser = 1;
    const std::int32_t phase = phaseOf(state);
    // Start is heeded only in phases 1 to 3, and the countdown of 30 set below blocks another
    // pause until it has run down.
    if (pauser >= 0 && phase >= 1 && phase <= 3 && rulesWord(state, hub::countdown) < 1) {
        state.hub[hub::paused] = 1;
        setWord(state, hub::pausedBy, pauser);
        state.hub[hub::countdown] = 30;
        state.hub[hub::pauseClock] = 0;
        state.hub[hub::pauseMark] = 0;
        // While this mark is set, soundVoiceCall starts voices on these three ramps silent.
        for (std::size_t r = 0; r < 3; ++r) state.soundDriver.ramps[r].pause = 1;
    }
    call(context, calls.endChecks);
    call(context, calls.flyoverStep);
}

} // namespace varnel::sim
