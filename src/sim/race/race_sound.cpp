/*
 * Turns the race's state into sound, tick by tick. playerSound copies a player's car into facts
 * kept in the race state and lets the announcer choose its calls, carCountdown counts ticks by the
 * car's facing, and soundTick gathers the facts, runs the car sound step and stores what has to
 * last until the next tick. SoundDriver objects are made on the spot over the driver state, so the
 * lasting data sits in RaceState. Without sound tables requests are dropped, while the hub words
 * of the announcer and the countdown still move on. The helpers at the end prepare a listener's
 * pose, node and flags.
 */
#include "sim/race/race_sound.hpp"

#include "sim/drivers/pad_vibration.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/sound_driver/cars_sound.hpp"
#include "sim/sound_driver/sound_driver.hpp"
#include "sim/state/sim_fault.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace varnel::sim {

void streamProgressTick(RaceState& state, const SimData& simData, const TickInput& input, Events& events) {
    if (simData.sound.present == 0) return;
    SoundDriver(state.soundDriver, simData.sound).streamProgress(input.streamProgress, events);
}

void soundFlush(RaceState& state, const SimData& simData, const TickInput& input, Events& events) {
    if (simData.sound.present == 0) return;
    SoundDriver(state.soundDriver, simData.sound).flush(input.voiceStates, events);
}

namespace {

constexpr const char* kNodeOutside = "a node outside the course";

Vec3f xyz(const Vec4& v) { return {v[0], v[1], v[2]}; }
Vec3f xyz(const std::array<FloatWord, 4>& v) { return {v[0].value(), v[1].value(), v[2].value()}; }
// Writes three words and leaves the fourth as it was.
void store(std::array<FloatWord, 4>& to, const Vec3f& v) {
    for (std::size_t k = 0; k < 3; ++k) to[k].set(v[k]);
}

// The course and the pads as the cars' sound reads them: the node flag
// words (reverb steps, skid bits, bit 31 a kerb node), the nodes' edge
// offsets as the walls' offsets and the segments' first value as the
// walls' angle.
class RaceSoundWorld final : public CarsSoundWorld {
public:
    // Holds references, so the object must not outlive the state or the course; soundTick makes a
    // new one on each call.
    RaceSoundWorld(RaceState& state, const CourseRing& course) : state_(state), course_(course) {}

    std::int32_t nodeCount() const override { return course_.nodeCount(); }
    std::uint32_t nodeWord(std::int32_t node) const override {
        if (node < 0 || static_cast<std::size_t>(node) >= course_.nodeFlags.size()) throw SimFault(kNodeOutside);
        return course_.nodeFlags[static_cast<std::size_t>(node)];
    }
    // Read as signed, a kerb node's word is negative, since bit 31 is the sign.
    std::int32_t kerbWord(std::int32_t node) const override { return static_cast<std::int32_t>(nodeWord(node)); }
    // The index is checked against both arrays because a wall takes its edges from the node and
    // its angle from the segment. Edges 0 and 5 are the pair that nodeSearch draws its cross lines
    // through; here they are passed on unscaled, as 16-bit values.
    CourseWall wall(std::int32_t node) const override {
        const auto n = static_cast<std::size_t>(node);
        if (node < 0 || n >= course_.nodes.size() || n >= course_.segments.size()) throw SimFault(kNodeOutside);
        const CourseNode& record = course_.nodes[n];
        CourseWall wall;
        wall.baseX = std::bit_cast<float>(record.position[0]);
        wall.baseZ = std::bit_cast<float>(record.position[2]);
        wall.offset1 = {static_cast<std::int16_t>(record.edges[0][0]), static_cast<std::int16_t>(record.edges[0][2])};
        wall.offset2 = {static_cast<std::int16_t>(record.edges[5][0]), static_cast<std::int16_t>(record.edges[5][2])};
        wall.angle = course_.segments[n].values[0];
        return wall;
    }
    void padLevel(std::int32_t player, std::int32_t level) override {
        if (player < 0 || player > 1) throw SimFault("car sound: a request for the pad of a player outside the pads");
        PadVibration::request(state_.pads[static_cast<std::size_t>(player)], 0, level);
    }

private:
    RaceState& state_;
    const CourseRing& course_;
};

} // namespace

// Copies the kept values and this tick's facts into a CarsSoundTick, lets carsSoundStep work on
// it, and copies the lasting part back. What the step changes survives only through the two loops
// at the end, so a new lasting value has to be added on both sides. The players' facts come from
// state.carSounds, so playerSound has to run before this for them to be current.
void soundTick(RaceState& state, const SimData& simData, const SoundListenerPart& part, Events& events,
               bool noDucking) {
    const SoundTables& tables = simData.sound;
    if (tables.present == 0 || !tables.carConstants.loaded()) return;
    SoundDriverState& driverState = state.soundDriver;
    CarsSoundState& keep = driverState.cars;
    // carSoundSetUp leaves 1556 here, so 0 means that this state has no handles yet; they are
    // given out now, together with the cars' entries from the tables.
    if (keep.surfaceHandle == 0) {
        setUpCarSoundHandles(driverState);
        for (std::size_t c = 0; c < keep.cars.size(); ++c) {
            keep.cars[c].present = tables.carSlots[c].present;
            keep.cars[c].model = tables.carSlots[c].model;
            keep.cars[c].carClass = tables.carSlots[c].carClass;
        }
    }

    CarsSoundTick tick;
    tick.mode = keep.place.mode;
    tick.viewScale = part.viewScale;
    tick.viewFlag = part.flag != 0;
    tick.noDucking = noDucking;
    tick.phase = static_cast<std::int32_t>(state.hub[hub::phase]);
    tick.silent = static_cast<std::int32_t>(state.hub[hub::playbackFlag]);
    for (std::size_t l = 0; l < kSoundListeners; ++l) {
        const ListenerKeep& from = keep.listeners[l];
        const ViewNodeSlot& facts = state.viewNodes[l];
        ListenerSound& to = tick.listeners[l];
        // Just the value 1 counts as present here, while the request place below takes any value
        // but 0 for the second view.
        to.present = facts.active == 1 ? 1 : 0;
        to.node = facts.node;
        to.contact = facts.marker;
        to.drift = facts.value;
        to.position = xyz(from.position);
        to.previousPosition = xyz(from.previousPosition);
        to.velocity = xyz(from.velocity);
        to.heading = from.heading.value();
        to.moved = from.moved;
        to.switchRequest = from.switchRequest;
        to.halfAngleHorizontal = from.halfAngleHorizontal.value();
        to.halfAngleVertical = from.halfAngleVertical.value();
    }
    // Listener 0 takes position, heading and velocity from this tick's part in place of the kept
    // ones. Its previous position and flags still come from the kept record.
    tick.listeners[0].position = xyz(part.position);
    tick.listeners[0].heading = part.direction[1];
    tick.listeners[0].velocity = xyz(part.velocity);
    for (std::size_t c = 0; c < kSoundCars; ++c) {
        const CarSoundKeep& from = keep.cars[c];
        CarSound& car = tick.cars[c];
        car.present = from.present;
        car.model = from.model;
        car.carClass = from.carClass;
        car.previousVelocity = xyz(from.previousVelocity);
        car.distance = from.distance.value();
        car.closing = from.closing.value();
        car.angle = from.angle.value();
        car.elevation = from.elevation.value();
        car.engineGain = from.engineGain.value();
        car.facing = from.facing.value();
        car.pan = from.pan;
        car.pitchShift = from.pitchShift;
        // Cars beyond the facts array have their kept values filled in above and keep the defaults
        // for the rest.
        if (c >= state.carSounds.size()) continue;
        const CarSoundFacts& facts = state.carSounds[c];
        car.engineSet = facts.engineSet;
        car.load = facts.load;
        car.rpmWord = facts.rpmWord;
        car.node = facts.node;
        car.nextNode = facts.nextNode;
        car.position = xyz(facts.position);
        car.velocity = xyz(facts.velocity);
        car.heading = facts.rotation[1];
        car.speed = facts.speed;
        car.carState = facts.carState;
        car.rowPitch = facts.rowPitch;
        car.rowRpm = facts.rowRpm;
        car.surface = facts.surface;
        car.eventByte = facts.eventByte;
        car.tyreByte = facts.tyreByte;
        car.windShade = facts.windShade;
    }

    SoundDriver driver(driverState, tables);
    RaceSoundWorld world(state, simData.course);
    const RequestPlace place{&keep.place, static_cast<std::uint8_t>(state.viewNodes[1].active != 0 ? 1 : 0),
                             static_cast<std::int32_t>(state.hub[hub::reverse]), simData.course.nodeCount()};
    carsSoundStep(driver, tick, world, place, &state.libraryRandom, events);

    for (std::size_t l = 0; l < kSoundListeners; ++l) {
        const ListenerSound& from = tick.listeners[l];
        ListenerKeep& to = keep.listeners[l];
        store(to.position, from.position);
        store(to.previousPosition, from.previousPosition);
        store(to.velocity, from.velocity);
        to.heading.set(from.heading);
        to.moved = from.moved;
        to.switchRequest = from.switchRequest;
        to.halfAngleHorizontal.set(from.halfAngleHorizontal);
        to.halfAngleVertical.set(from.halfAngleVertical);
        // playerSound sets the marker only on a contact or a wall, so between those the next tick
        // reads the value stored here.
        state.viewNodes[l].marker = from.contact;
    }
    for (std::size_t c = 0; c < kSoundCars; ++c) {
        const CarSound& from = tick.cars[c];
        CarSoundKeep& to = keep.cars[c];
        store(to.previousVelocity, from.previousVelocity);
        to.distance.set(from.distance);
        to.closing.set(from.closing);
        to.angle.set(from.angle);
        to.elevation.set(from.elevation);
        to.engineGain.set(from.engineGain);
        to.facing.set(from.facing);
        to.pan = from.pan;
        to.pitchShift = from.pitchShift;
        if (c >= state.carSounds.size()) continue;
        // Both bytes go back as the step left them. playerSound sets tyreByte only for a dumpLevel
        // other than 0, so otherwise the next tick starts from this value.
        state.carSounds[c].eventByte = from.eventByte;
        state.carSounds[c].tyreByte = from.tyreByte;
    }
}

} // namespace varnel::sim

namespace varnel::sim {

namespace {

std::int32_t soundWord(const RaceState& state, std::size_t w) { return static_cast<std::int32_t>(state.hub[w]); }

void setWord(RaceState& state, std::size_t w, std::int32_t value) { state.hub[w] = static_cast<std::uint32_t>(value); }

// Words 633 and 634 count for the two players; 635 is the word by which carCountdown alternates
// its two calls.
constexpr std::size_t kCountdownSlots = 633;
constexpr std::size_t kSecondPlace = 636;
constexpr std::size_t kThirdPlace = 637;
constexpr std::size_t kFinishCalled = 638;
constexpr std::size_t kAnnouncerStage = 639;
// The base of a pair, with player 1's count at 641. The place, stage and finish words before it
// are shared by both players.
constexpr std::size_t kSamePlace = 640;
constexpr std::size_t kFadeAtFinish = 39;
constexpr std::size_t kPlaybackWord = 668;
constexpr std::size_t kTimeLeft = 600;

} // namespace

// Does nothing without sound tables, so callers can update their hub words in the same way with
// and without sound.
void requestRaceSound(RaceSoundContext& context, std::int32_t sound) {
    const SoundTables& tables = context.simData.sound;
    if (tables.present == 0) return;
    SoundDriver driver(context.state.soundDriver, tables);
    const RequestPlace place{&context.state.soundDriver.cars.place,
                             static_cast<std::uint8_t>(context.playerOnePresent != 0 ? 1 : 0),
                             soundWord(context.state, hub::reverse), context.simData.course.nodeCount()};
    driver.requestSound(place, sound, 65535, 0, context.random, context.events);
}

// Works on a copy of the words and returns it with the calls; playerAnnouncer does the writing.
// Outside mode 0 and phase 3, or when silent, the words come back unchanged. One pass makes three
// calls at most, for a small gap, a change of place and the stage, so the four entries are enough.
AnnouncerDecision decideAnnouncer(const RaceSoundFacts& f, AnnouncerWords w) {
    AnnouncerDecision result;
    result.words = w;
    if (f.mode != 0 || f.phase != 3 || f.silent) return result;
    auto call = [&result](std::int32_t sound) {
        if (result.count < 4) result.sounds[static_cast<std::size_t>(result.count++)] = sound;
    };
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
    // The locks open with a margin: the one set at place 2 opens from place 4 on, the one set at
    // place 1 from place 3 on. Changing to and fro between neighbouring places therefore does not
    // repeat the call.
    if (f.place >= 4) w.thirdPlace = 0;
    if (f.place >= 3) w.secondPlace = 0;
    // Parity picks between two sounds. Going from 3 to 2 calls 8010 and from 2 to 1 calls 8009;
    // dropping from 2 to 3 calls 8011 and from 1 to 2 calls 8012. A gain that ends at place 4 or
    // beyond is silent, a loss is not.
    const std::int32_t even = f.place % 2 == 0 ? 1 : 0;
    if (f.place < f.previousPlace && f.place < 4)
        call(8009 + even);
    else if (f.previousPlace < f.place)
        call(8011 + even);
    // Counts the passes without a change of place: a change sets the count to 0, and two differing
    // lap marks set it to 1. Stage 1 below waits for 601.
    if (f.place != f.previousPlace)
        w.samePlace = 0;
    else
        w.samePlace = f.lapMark2 == f.lapMark ? w.samePlace + 1 : 1;
    if (w.stage == 0) {
        // The halfway node needs a modulo by the node count, so an empty course is reported
        // through noNodes, and playerAnnouncer raises the fault.
        if (f.nodes == 0) {
            result.noNodes = true;
            result.words = w;
            return result;
        }
        // The node half a lap from the start: with 100 nodes and start node 80, (80 + 100 + 50) %
        // 100 = 30.
        const std::int32_t x = (f.startNode + f.nodes + f.nodes / 2) % f.nodes;
        if (f.lap == 1 && onRingBetween(x, f.nextNode, f.node, f.reverse, f.nodes)) {
            call(8014);
            w.stage = 1;
        }
    } else if (w.stage == 1) {
        // With 3 laps the call can come from lap 2 on, with 5 laps from lap 3 on. Stage 2 has no
        // branch, so no stage call follows it.
        if (f.lap >= f.laps / 2 + 1 && f.lapMark == 1 && w.samePlace >= 601) {
            call(8013);
            w.stage = 2;
        }
    }
    result.words = w;
    return result;
}

// Fills in what is the same for both players. The car's place, gap, laps and nodes keep their
// defaults until playerSound sets them.
RaceSoundFacts raceSoundFacts(const RaceState& state, const SimData& simData) {
    RaceSoundFacts f;
    f.mode = raceModeFromHub(state);
    f.phase = soundWord(state, hub::phase);
    f.silent = soundWord(state, kPlaybackWord) != 0;
    f.laps = soundWord(state, hub::lapThreshold);
    f.finishCalled = soundWord(state, kFinishCalled) != 0;
    f.fadeAtFinish = soundWord(state, kFadeAtFinish) != 0;
    f.startNode = soundWord(state, hub::startNode);
    f.reverse = soundWord(state, hub::reverse) != 0;
    f.nodes = simData.course.nodeCount();
    return f;
}

// Reads the words from the hub, lets decideAnnouncer work on them and writes them back before it
// asks for the sounds. Three of the four words are shared, so the call for one player can change
// what the other's decision starts from. The fault for an empty course comes before any word is
// written.
void playerAnnouncer(RaceSoundContext& context, std::uint32_t player, const RaceSoundFacts& f) {
    if (player > 1) raiseSimFault("playerSound", "a player beyond the tables of the players' records");
    RaceState& state = context.state;
    const AnnouncerWords words{soundWord(state, kSecondPlace), soundWord(state, kThirdPlace),
                               soundWord(state, kAnnouncerStage), soundWord(state, kSamePlace + player)};
    const AnnouncerDecision decision = decideAnnouncer(f, words);
    if (decision.noNodes) raiseSimFault("playerSound", "the course has no nodes");
    setWord(state, kSecondPlace, decision.words.secondPlace);
    setWord(state, kThirdPlace, decision.words.thirdPlace);
    setWord(state, kAnnouncerStage, decision.words.stage);
    setWord(state, kSamePlace + player, decision.words.samePlace);
    for (std::int32_t i = 0; i < decision.count; ++i)
        requestRaceSound(context, decision.sounds[static_cast<std::size_t>(i)]);

    // The finish call, on the race's words as they stand now.
    const bool finishCalled = soundWord(state, kFinishCalled) != 0;
    // The last lap is the one where laps equals lapsDone + 1. The finish word belongs to the race,
    // so the first player to get the call keeps the other from having it.
    if (f.mode == 3 || f.phase != 3 || f.silent || finishCalled || f.laps != f.lapsDone + 1 || f.lapMark != 2) return;
    if (f.nodes == 0) raiseSimFault("playerSound", "the course has no nodes");
    // The call comes 200 nodes above the start node, or 200 below it in reverse: with 1000 nodes
    // and start node 50 that is 250 or 850. Adding the node count keeps the reverse sum from going
    // negative on a ring of 200 nodes or more.
    const std::int32_t d = f.reverse ? -200 : 200;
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
        // Spreads the level over the 421 ticks: a level of 10000 gives 10000 / 421 = 23 and a step
        // of -23. The division rounds down, so the steps together never take off more than the
        // level.
        music.step = static_cast<std::int16_t>(-static_cast<std::int32_t>(music.level / 421u));
    }
}

// Counts ticks in a row on which both facing words agree and differ from the reverse word. The
// slot is cleared first and gets count + 1 only while that holds, so one tick without it starts
// again from 0. The record with 0 is sent on each accepted call and the one with 1 follows on
// counted ticks.
void carCountdown(RaceSoundContext& context, const CountdownFacts& car) {
    const std::uint32_t v = car.variant;
    if (v > 2) raiseSimFault("carCountdown", "the car's variant is beyond the run of the race's countdown slots");
    RaceState& state = context.state;
    context.events.simRecords.push_back({car.eventWord, 0});
    const std::size_t slot = kCountdownSlots + v;
    const std::int32_t count = soundWord(state, slot);
    setWord(state, slot, 0);
    const int mode = raceModeFromHub(state);
    // Returning here leaves the slot at 0, so mode 3 or a time that has run out also ends a count
    // under way.
    if (mode == 3 || soundWord(state, kTimeLeft) <= 0) return;
    if (car.facingA == car.facingB && car.facingA != soundWord(state, hub::reverse) &&
        soundWord(state, hub::phase) < 4) {
        context.events.simRecords.push_back({car.eventWord, 1});
        setWord(state, slot, count + 1);
    }
    if (mode == 6 || soundWord(state, kPlaybackWord) != 0 || soundWord(state, hub::phase) != 3) return;
    const std::int32_t n = soundWord(state, slot);
    const std::int32_t t = soundWord(state, kCountdownSlots + 2);
    // True at counts 300, 900, 1500 and so on. The word t is shared by both players and makes 8001
    // and 8002 take turns.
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

// The limits are tested first because converting a NaN or an out-of-range float to an integer is
// undefined in C++. Between 65536 and 2^32 the low 16 bits are kept, so 70000 becomes 4464.
std::uint16_t soundWord16(float value) {
    if (std::isnan(value) || value < 0.0f) return 0;
    if (value >= 4294967296.0f) return 0xFFFF;
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

// Packs four wheels into one byte: 0x10 stands for an even wheel with a surface, 0x20 for an odd
// one, and the low bits for the kinds. The kinds are merged with OR, so they can mix: wheels {1,
// 2, 0, 0} give 0x12 and 0x21, together 0x33. A flag of 0 gives 10 without a look at the wheels.
// playerSound passes the hub's surface word as modeWord.
std::uint8_t surfaceByte(std::int32_t flag, const std::array<std::int32_t, 4>& wheels, std::int32_t modeWord) {
    if (flag == 0) return 10;
    std::uint32_t byte = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::int32_t w = wheels[i];
        if (w == 0) continue;
        byte |= i % 2 == 0 ? 0x10u : 0x20u;
        if (w == 2)
            byte |= 1u;
        else if (w == 1)
            byte |= 2u;
        else if (w == 3)
            byte |= modeWord == 6 ? 4u : 3u;
    }
    return static_cast<std::uint8_t>(byte);
}

// Falls in a straight line from 1 at an input of 1.5 or less to 0 at 4 or more, so 2.75 gives 0.5.
// A negative driftSign and a facing other than 0 each turn the sign, and together they cancel.
float driftFact(float driftInput, float driftSign, std::int32_t facing) {
    float drift = std::min(1.0f, std::max(0.0f, (4.0f - driftInput) / 2.5f));
    if (driftSign < 0.0f) drift = -drift;
    if (facing != 0) drift = -drift;
    return drift;
}

// The early returns set carState to 0 but leave rowRpm and rowPitch alone, and a stateWord other
// than 0 or 1 changes nothing, so the row values can be older than this tick.
void rowFacts(CarSoundFacts& facts, const PlayerCarWords& car, const PlayerSoundConstants& constants) {
    const auto& p = constants.rowParameters;
    float strength = 0.0f;
    if (car.stateWord == 0) {
        if (car.rowValues[0] == 0.0f) {
            facts.carState = 0;
            return;
        }
        // With p[0] positive, a row value of -500 gives half of p[0] and -1000 or below gives all
        // of it. A positive row value makes the strength negative, which soundWord16 turns into 0.
        strength = std::min(1.0f, -car.rowValues[1] / 1000.0f) * p[0];
        facts.carState = 3;
    } else if (car.stateWord == 1) {
        if (car.rowFlag == 0) {
            facts.carState = 0;
            return;
        }
        const float v = std::fabs(car.rowValues[2]);
        // p[1] is both cap and divisor, so the ratio ends at 1 and p[1] must not be 0. p[2] is the
        // floor of the ratio before p[3] scales it.
        strength = std::max(p[2], std::min(p[1], v) / p[1]) * p[3];
        facts.carState = 2;
    } else {
        return;
    }
    facts.rowRpm = soundWord16(strength);
    facts.rowPitch = 0x4000;
}

// Two cars can be involved: the motion facts come from entry `player` of the race's list, while
// contacts, wheels, wind and laps come from the car in the players' list. Both references are
// checked before a record is read.
void playerSound(RaceSoundContext& context, std::uint32_t player, const PlayerCarWords& words,
                 const PlayerSoundConstants& constants) {
    if (player > 1) raiseSimFault("playerSound", "a player beyond the tables of the players' records");
    RaceState& state = context.state;
    const std::uint32_t motionRef = state.hub[hub::raceCars + player];
    const std::uint32_t stateRef = state.hub[hub::playerCars + player];
    if (motionRef < 1 || motionRef > 14 || stateRef < 1 || stateRef > 14)
        raiseSimFault("playerSound", "the player is beyond the race's list of players");
    const CarRecord& moving = carRef(state, motionRef);
    const CarRecord& watched = carRef(state, stateRef);
    CarSoundFacts& facts = state.carSounds[player];

    // The motion facts.
    facts.load = moving.acceleratorOutput;
    facts.engineSet = moving.acceleratorOutput > constants.engineSetThreshold ? 1 : 0;
    facts.position = moving.position;
    facts.rotation = moving.angles;
    facts.velocity = moving.velocity;
    facts.speed = moving.speed;
    facts.rpmWord = soundWord16(moving.rpm);
    facts.node = static_cast<std::uint16_t>(moving.node);
    // The field nextNode receives the previous node, as it does in the announcer's facts below, so
    // onRingBetween is given the previous node and then the current one.
    facts.nextNode = static_cast<std::uint16_t>(moving.previousNode);

    // The state facts.
    rowFacts(facts, words, constants);
    ViewNodeSlot& listener = state.viewNodes[player];
    if (soundWord(state, kPlaybackWord) == 0 && soundWord(state, hub::phase) < 5) {
        // The lowest contact bit wins: bits 2 and 3 together give 2, or 3 with a single player,
        // where the numbers move up by one. A contact goes before a wall, and with neither the
        // marker keeps its value.
        const std::uint32_t touched = watched.contactBits;
        if (touched != 0)
            listener.marker = static_cast<std::uint8_t>(std::countr_zero(touched) +
                                                        (soundWord(state, hub::playerCount) == 1 ? 1 : 0));
        else if (words.wallFlag != 0)
            listener.marker = 99;
    }
    // A level of 0 is not copied, since it would overwrite the byte that soundTick stored.
    if (watched.dumpLevel != 0) facts.tyreByte = static_cast<std::uint8_t>(watched.dumpLevel);
    // The hub word holds the bits of a float, put there by lineUpHub. In mode 6 windShade keeps
    // its old value.
    if (raceModeFromHub(state) != 6)
        facts.windShade = watched.speed / std::bit_cast<float>(state.hub[hub::difficultyLevel]);
    listener.value = driftFact(words.driftInput, words.driftSign, words.facing[0]);
    std::array<std::int32_t, 4> wheels{};
    for (std::size_t i = 0; i < 4; ++i) wheels[i] = watched.wheels[i].surface;
    facts.surface = surfaceByte(words.surfaceFlag, wheels, soundWord(state, hub::surfaceWord));

    // The announcer and the finish call.
    RaceSoundFacts f = raceSoundFacts(state, context.simData);
    f.place = watched.place;
    f.previousPlace = watched.previousPlace;
    f.gap = words.gap;
    f.lap = watched.lapCount;
    f.lapMark = static_cast<std::int32_t>(watched.lapWords[0]);
    f.lapMark2 = static_cast<std::int32_t>(watched.lapWords[1]);
    f.lapsDone = static_cast<std::int32_t>(watched.lapsDone);
    f.nextNode = watched.previousNode;
    f.node = watched.node;
    playerAnnouncer(context, player, f);
}

} // namespace varnel::sim

namespace varnel::sim {

// The scenery events run on both paths; the tables only decide whether they go through the sound
// calls. The rows of the listener pose are position, rotation and velocity.
void runScenerySounds(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts,
                      RaceState& state, const SimData& simData, const ListenerPose& listener) {
    const SoundTables& tables = simData.sound;
    if (tables.present == 0 || !tables.carConstants.loaded()) {
        sceneryEventsSilent(pool, scenery, facts);
        return;
    }
    const CarSoundConstants& words = tables.carConstants;
    ScenerySoundSetting setting;
    // A reference into `setting`, so filling the context below fills what `calls` is given.
    SceneryContext& context = setting.context;
    context.listener = xyz(listener[0]);
    context.heading = listener[1][1];
    context.listenerVelocity = xyz(listener[2]);
    context.resting = {words.real(597), words.real(598), words.real(599)};
    // The factor is found by its byte offset in the driver state, so a change to the layout of
    // SoundDriverState has to be matched in kSoundLevelFactorByte.
    std::memcpy(&context.levelFactor,
                reinterpret_cast<const unsigned char*>(&state.soundDriver) + kSoundLevelFactorByte,
                sizeof(context.levelFactor));
    context.cap = words.real(16);
    context.words = &words;
    context.table = scenery.positionalSound;
    context.mode = state.soundDriver.cars.place.mode;
    setting.listenerPresent = state.viewNodes[0].active == 1;
    // The scenery sounds keep their kinds' last positions and pitch drift in
    // the pool.
    StateScenerySounds calls(state.soundDriver, tables, &state.libraryRandom, pool.seed, pool.sounds, setting);
    sceneryEventsWithSound(pool, scenery, facts, calls);
}

} // namespace varnel::sim

namespace varnel::sim {

namespace {

// Takes the same libraryRandom as soundTick and runScenerySounds, so they share one sequence and
// the order of the calls in a tick can change the numbers each one gets.
RaceSoundContext tickContext(TickFrame& frame) {
    return RaceSoundContext{frame.state, frame.simData, frame.events, &frame.state.libraryRandom,
                            static_cast<std::uint8_t>(frame.state.viewNodes[1].active != 0 ? 1 : 0)};
}

} // namespace

// Gathers what the car record offers, leaves the other words and the constants at their defaults,
// and hands over to the overload above.
void playerSound(TickFrame& frame, std::uint32_t player) {
    if (player > 1) raiseSimFault("playerSound", "a player beyond the tables of the players' records");
    const std::uint32_t ref = frame.state.hub[hub::playerCars + player];
    if (ref < 1 || ref > 14) raiseSimFault("playerSound", "the player is beyond the race's list of players");
    const CarRecord& car = frame.state.cars[ref - 1];
    PlayerCarWords words;
    // With no wheel on the ground the flag is 0, and surfaceByte then answers 10 whatever surfaces
    // the wheels hold.
    words.surfaceFlag = car.wheelsOnGround != 0 ? 1 : 0;
    words.driftInput = 4.0f; // no drift fact in the car records: no lateral drift
    words.facing = {car.forwardOnRing, car.courseFacing};
    words.gap = car.aheadGaps[0];
    RaceSoundContext context = tickContext(frame);
    playerSound(context, player, words, PlayerSoundConstants{});
}

void carCountdown(TickFrame& frame, std::uint32_t car) {
    const CarRecord& record = carRef(frame.state, car);
    CountdownFacts facts;
    facts.eventWord = car;
    // The car's position in the players' list becomes the index of its counter. A car in neither
    // entry gets 3, which the overload above refuses with a fault, so this has to be called for
    // players' cars only.
    facts.variant = frame.state.hub[hub::playerCars] == car       ? 0u
                    : frame.state.hub[hub::playerCars + 1] == car ? 1u
                                                                  : 3u;
    facts.facingA = record.forwardOnRing;
    facts.facingB = record.courseFacing;
    RaceSoundContext context = tickContext(frame);
    carCountdown(context, facts);
}

} // namespace varnel::sim

namespace varnel::sim {

namespace {

const CarRecord& firstPlace(const RaceState& state) {
    const std::uint32_t ref = state.hub[hub::raceCars];
    if (ref < 1 || ref > 14) raiseSimFault("silent listener", "the race's first place names no car of the pool");
    return state.cars[ref - 1];
}

} // namespace

// The flag is set for a first word of exactly 1, not for other values.
SoundListenerPart tickInputPart(const ListenerPose& listener, std::int32_t firstWord, float viewScale) {
    SoundListenerPart part;
    part.position = listener[0];
    part.direction = listener[1];
    part.velocity = listener[2];
    part.flag = firstWord == 1 ? 1u : 0u;
    part.viewScale = viewScale;
    return part;
}

// The rotation is the camera's with its sign turned in both cases. A free camera gives its
// position divided by 16, so 160 becomes 10, and no velocity; otherwise position and velocity are
// those of the first car in the race's list. The car is looked up only in the second case, so a
// free camera works even when that list is empty.
ListenerPose silentListenerPose(const RaceState& state, const Vec4& cameraPosition, const Vec4& cameraRotation,
                                bool cameraFree) {
    ListenerPose pose{};
    for (std::size_t k = 0; k < 4; ++k) pose[1][k] = -cameraRotation[k];
    if (cameraFree) {
        for (std::size_t k = 0; k < 4; ++k) pose[0][k] = cameraPosition[k] * 0.0625f;
        return pose;
    }
    const CarRecord& car = firstPlace(state);
    pose[0] = car.position;
    pose[2] = car.velocity;
    return pose;
}

// Sets the node, cut to 16 bits, and marks view 0 active; without the mark soundTick would treat
// listener 0 as absent.
void silentListenerLevel(RaceState& state, bool cameraFree, std::uint32_t cameraNode) {
    const std::uint32_t node = cameraFree ? cameraNode : static_cast<std::uint32_t>(firstPlace(state).node);
    state.viewNodes[0].node = static_cast<std::uint16_t>(node);
    state.viewNodes[0].active = 1;
}

// Puts the two bytes into the kept listener, switch request first. soundTick reads them there and
// stores them again after its step, so this belongs before it and restoreListenerFlags after it.
void saveListenerFlags(RaceState& state, const std::array<std::uint8_t, 2>& bytes) {
    ListenerKeep& listener = state.soundDriver.cars.listeners[0];
    listener.switchRequest = bytes[0];
    listener.moved = bytes[1];
}

// Reads the pair in the order in which saveListenerFlags writes it, so the two have to change
// together.
void restoreListenerFlags(std::array<std::uint8_t, 2>& bytes, const RaceState& state) {
    const ListenerKeep& listener = state.soundDriver.cars.listeners[0];
    bytes[0] = listener.switchRequest;
    bytes[1] = listener.moved;
}

} // namespace varnel::sim
