/*
 * Carries the race's sound work from the race state to the sound driver: the stream progress and
 * flush for the mixer's report, single sound requests, the announcer's calls for a player and a
 * car's countdown calls. The announcer works in three parts: raceSoundFacts reads the race-wide
 * facts, decideAnnouncer picks sounds and new words without touching the state, and
 * playerAnnouncer stores those words before it requests the sounds. What has to last between ticks
 * lives in hub words and the driver's state.
 */
#include "sim/race_sound.hpp"

#include "sim/driver/sound_driver.hpp"
#include "sim/sim_fault.hpp"

namespace varnel::sim {

void streamProgressTick(RaceState& state, const SimData& simData, const TickInput& input, Events& events) {
    if (simData.sound.present == 0) return;
    SoundDriver(state.soundDriver, simData.sound).streamProgress(input.streamProgress, events);
}

void soundFlush(RaceState& state, const SimData& simData, const TickInput& input, Events& events) {
    if (simData.sound.present == 0) return;
    SoundDriver(state.soundDriver, simData.sound).flush(input.voiceStates, events);
}

} // namespace varnel::sim

namespace varnel::sim {

namespace {

// Hub words are unsigned; this and setWord convert with the bits unchanged, so -1 is kept as
// 0xFFFFFFFF.
std::int32_t word(const RaceState& state, std::size_t w) { return static_cast<std::int32_t>(state.hub[w]); }

void setWord(RaceState& state, std::size_t w, std::int32_t value) { state.hub[w] = static_cast<std::uint32_t>(value); }

constexpr std::size_t kCountdownSlots = 633;
constexpr std::size_t kSecondPlace = 636;
constexpr std::size_t kThirdPlace = 637;
constexpr std::size_t kFinishCalled = 638;
constexpr std::size_t kAnnouncerStage = 639;
// The first of two words, one for each player: 640 and 641.
constexpr std::size_t kSamePlace = 640;
constexpr std::size_t kFadeAtFinish = 39;
constexpr std::size_t kPlaybackWord = 668;
constexpr std::size_t kTimeLeft = 600;

} // namespace

// Without sound this returns before a driver is built, while the callers still advance their hub
// words.
void requestRaceSound(RaceSoundContext& context, std::int32_t sound) {
    const SoundTables& tables = context.simData.sound;
    if (tables.present == 0) return;
    SoundDriver driver(context.state.soundDriver, tables);
    const RequestPlace place{&context.state.soundDriver.cars.place,
                             static_cast<std::uint8_t>(context.playerOnePresent != 0 ? 1 : 0),
                             word(context.state, hub::reverse), context.simData.course.nodeCount()};
    driver.requestSound(place, sound, 65535, 0, context.random, context.events);
}

// Outside mode 0 and phase 3, or when silent, the words come back unchanged and nothing is called.
AnnouncerDecision decideAnnouncer(const RaceSoundFacts& f, AnnouncerWords w) {
    AnnouncerDecision result;
    result.words = w;
    if (f.mode != 0 || f.phase != 3 || f.silent) return result;
    auto call = [&result](std::int32_t sound) {
        if (result.count < 4) result.sounds[static_cast<std::size_t>(result.count++)] = sound;
    };
    // Places count from 0, so 2 is third; the flag keeps the call from repeating on the next tick.
    if (f.place == 2) {
        if (w.thirdPlace == 0 && f.gap < 2500) {
            call(8004);
            w.thirdPlace = 1;
        }
    } else if (f.place == 1) {
        if (f.lap == f.laps && w.secondPlace == 0 && f.gap < 2500) {
            call(8003);
            w.secondPlace = 1;
        }
    }
    // A flag clears only two places further back: swapping between places 2 and 3 does not repeat
    // 8004, dropping to 4 allows it again.
    if (f.place >= 4) w.thirdPlace = 0;
    if (f.place >= 3) w.secondPlace = 0;
    // A smaller place is better: 3 to 2 calls 8010, 2 to 1 calls 8009, 1 to 2 calls 8012. A gain
    // that ends at place 4 or beyond is silent.
    const std::int32_t even = f.place % 2 == 0 ? 1 : 0;
    if (f.place < f.previousPlace && f.place < 4)
        call(8009 + even);
    else if (f.previousPlace < f.place)
        call(8011 + even);
    // Counts the ticks spent in one place; a place change gives 0 and differing lap marks restart
    // the count at 1.
    if (f.place != f.previousPlace)
        w.samePlace = 0;
    else
        w.samePlace = f.lapMark2 == f.lapMark ? w.samePlace + 1 : 1;
    if (w.stage == 0) {
        // Tested first because the modulo below would divide by zero.
        if (f.nodes == 0) {
            result.noNodes = true;
            result.words = w;
            return result;
        }
        // The node half a lap from the start, wrapped: start 900 of 1000 nodes gives 2400 % 1000 =
        // 400.
        const std::int32_t x = (f.startNode + f.nodes + f.nodes / 2) % f.nodes;
        if (f.lap == 1 && onRingBetween(x, f.nextNode, f.node, f.reverse, f.nodes)) {
            call(8014);
            w.stage = 1;
        }
    } else if (w.stage == 1) {
        // The half rounds down: a race of 3 laps needs lap 2, one of 5 needs lap 3.
        if (f.lap >= f.laps / 2 + 1 && f.lapMark == 1 && w.samePlace >= 601) {
            call(8013);
            w.stage = 2;
        }
    }
    result.words = w;
    return result;
}

// Fills only what the whole race shares; place, gap, lap and car nodes have to be set before
// decideAnnouncer can use the result.
RaceSoundFacts raceSoundFacts(const RaceState& state, const SimData& simData) {
    RaceSoundFacts f;
    f.mode = raceModeFromHub(state);
    f.phase = word(state, hub::phase);
    f.silent = word(state, kPlaybackWord) != 0;
    f.laps = word(state, hub::lapThreshold);
    f.finishCalled = word(state, kFinishCalled) != 0;
    f.fadeAtFinish = word(state, kFadeAtFinish) != 0;
    f.startNode = word(state, hub::startNode);
    f.reverse = word(state, hub::reverse) != 0;
    f.nodes = simData.course.nodeCount();
    return f;
}

// Both players share the second-place, third-place and stage words, so a call made for one counts
// for the other; only the same-place count is separate.
void playerAnnouncer(RaceSoundContext& context, std::uint32_t player, const RaceSoundFacts& f) {
    if (player > 1) raiseSimFault("playerSound", "a player beyond the tables of the players' records");
    RaceState& state = context.state;
    const AnnouncerWords words{word(state, kSecondPlace), word(state, kThirdPlace), word(state, kAnnouncerStage),
                               word(state, kSamePlace + player)};
    const AnnouncerDecision decision = decideAnnouncer(f, words);
    if (decision.noNodes) raiseSimFault("playerSound", "the course has no nodes");
    setWord(state, kSecondPlace, decision.words.secondPlace);
    setWord(state, kThirdPlace, decision.words.thirdPlace);
    setWord(state, kAnnouncerStage, decision.words.stage);
    setWord(state, kSamePlace + player, decision.words.samePlace);
    for (std::int32_t i = 0; i < decision.count; ++i)
        requestRaceSound(context, decision.sounds[static_cast<std::size_t>(i)]);

    // The finish call, on the race's words as they stand now.
    const bool finishCalled = word(state, kFinishCalled) != 0;
    // Uses the word just read from the state rather than f.finishCalled, so facts gathered before
    // another player's finish call cannot repeat it.
    if (f.mode == 3 || f.phase != 3 || f.silent || finishCalled || f.laps != f.lapsDone + 1 || f.lapMark != 2) return;
    if (f.nodes == 0) raiseSimFault("playerSound", "the course has no nodes");
    const std::int32_t d = f.reverse ? -200 : 200;
    // Adding the node count keeps the reverse sum from going negative: start 100 of 1000 nodes
    // gives 900.
    const std::int32_t x = (f.startNode + d + f.nodes) % f.nodes;
    if (!onRingBetween(x, f.nextNode, f.node, f.reverse, f.nodes)) return;
    requestRaceSound(context, 313);
    setWord(state, kFinishCalled, 1);
    if (f.fadeAtFinish) {
        SoundDriverState& driver = state.soundDriver;
        driver.musicFading = 1;
        RampRecord& music = driver.ramps[2];
        music.moving = 1;
        music.target = 0;
        music.ticksLeft = 421;
        // Integer division drops the remainder: level 32767 gives a step of -77, and 421 such
        // steps cover 32417.
        music.step = static_cast<std::int16_t>(-static_cast<std::int32_t>(music.level / 421u));
    }
}

void carCountdown(RaceSoundContext& context, const CountdownFacts& car) {
    const std::uint32_t v = car.variant;
    if (v > 2) raiseSimFault("carCountdown", "the car's variant is beyond the run of the race's countdown slots");
    RaceState& state = context.state;
    context.events.simRecords.push_back({car.eventWord, 0});
    const std::size_t slot = kCountdownSlots + v;
    const std::int32_t count = word(state, slot);
    // Cleared first and written back as count + 1 only when the condition below holds, so the slot
    // counts consecutive ticks and one miss starts it over.
    setWord(state, slot, 0);
    const int mode = raceModeFromHub(state);
    if (mode == 3 || word(state, kTimeLeft) <= 0) return;
    if (car.facingA == car.facingB && car.facingA != word(state, hub::reverse) && word(state, hub::phase) < 4) {
        context.events.simRecords.push_back({car.eventWord, 1});
        setWord(state, slot, count + 1);
    }
    if (mode == 6 || word(state, kPlaybackWord) != 0 || word(state, hub::phase) != 3) return;
    const std::int32_t n = word(state, slot);
    const std::int32_t t = word(state, kCountdownSlots + 2);
    // True at counts 300, 900, 1500 and so on; the word t makes sounds 8001 and 8002 take turns.
    if (n > 0 && n % 600 == 300) {
        if (t == 0) {
            requestRaceSound(context, 8001);
            setWord(state, kCountdownSlots + 2, 1);
        } else {
            requestRaceSound(context, 8002);
            setWord(state, kCountdownSlots + 2, 0);
        }
    }
}

} // namespace varnel::sim
