/*
 * Turns one tick's facts about the cars and two listeners into calls on the sound driver. For each
 * listener present, run() places the cars relative to it, writes distance, pan and pitch shift
 * into the tick's car records, and then starts, adjusts or stops their sounds from those values,
 * so placement has to come first. Looping sounds are found again by fixed handles kept in the
 * driver's state with their timers, which is why setUpCarSoundHandles has to number them before
 * the first step. Voice requests are served at the end of the tick, after the cars have had the
 * chance to queue some.
 */
#include "sim/sound_driver/cars_sound.hpp"

#include "core/maths.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::sim {

namespace {

// contact() uses this as the reciprocal of a zero length. Zero times the largest finite value is
// still 0, while zero times infinity would be NaN and would spread into the level.
constexpr float kLargest = 3.4028235e38f;
constexpr const char* kNodeOutside = "a node outside the course";

// There is no range check here: a negative number turns into a huge index, so callers have to test
// first.
std::size_t at(std::int32_t i) { return static_cast<std::size_t>(i); }

// A 32-bit product and sum as the game's code makes them: the low 32 bits.
std::int32_t mul32(std::int32_t a, std::int32_t b) {
    // Signed overflow is undefined, so the product is made unsigned and wraps: 65536 times 32768
    // gives -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
std::int32_t add32(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Pans run from 0 to 255, and the upper half mirrors the lower: 128 becomes 127, 200 becomes 55,
// 255 becomes 0. A folded pan passes through unchanged, so folding twice does no harm.
std::int32_t foldPan(std::int32_t pan) { return pan >= 128 ? 255 - pan : pan; }

// The cars' step of one tick: the driver, the tick's copies, the world and
// the constants it reads.
class CarsStep {
public:
    // The object keeps references and lives for one tick only. random has to point to a word,
    // since several steps draw from it without testing the pointer.
    CarsStep(SoundDriver& driver, CarsSoundTick& tick, CarsSoundWorld& world, const RequestPlace& place,
             std::uint32_t* random, Events& events)
        : d_(driver), s_(driver.state()), cs_(driver.state().cars), t_(driver.tables()),
          w_(driver.tables().carConstants), tick_(tick), world_(world), place_(place), random_(random),
          events_(events) {}

    void run();

private:
    float real(std::size_t word) const { return w_.real(word); }
    std::uint32_t word(std::size_t word) const { return w_.words[word]; }
    Vec3f restingVelocity() const { return {real(597), real(598), real(599)}; }
    bool keyed(std::int32_t handle) {
        // Handle 0 stands for no sound, which is what the skid handle of cars 2 and up holds. A
        // sound counts as keyed only while its handle has a voice and bit 1 of the handle word is
        // set; callers use this to choose between adjusting a loop and starting it.
        return handle != 0 && d_.voiceOfHandle(handle) && (d_.handleWord(handle) & 2u) != 0;
    }
    bool keepSide() const { return tick_.mode == 1; }
    bool secondListener() const { return tick_.listeners[1].present != 0; }
    void oneShot(std::int32_t group, std::int32_t pitch, std::int32_t level, std::int32_t pan) {
        // The sound gets handle 0, so nothing here can adjust or stop it later. The level goes
        // over as its low 16 bits: 65535 is passed as -1, the same bit pattern.
        d_.startSound(group, pitch, static_cast<std::int16_t>(level), static_cast<std::int16_t>(pan), 1, 0, 0, random_);
    }
    void start(std::int32_t group, std::int32_t pitch, std::int32_t level, std::int32_t pan, std::int32_t handle) {
        // With a handle of its own, the sound can be found again in later ticks, adjusted and
        // keyed off.
        d_.startSound(group, pitch, static_cast<std::int16_t>(level), static_cast<std::int16_t>(pan), 0, handle, 0,
                      random_);
    }
    std::uint16_t groupPitch(std::int32_t group) { return d_.group(group).pitch; }
    CarSlot& slot(std::int32_t car) { return cs_.carSlots[at(car)]; }

    // The tick's parts.
    void masterFade();
    void ambience();
    void ambienceVariation();
    void sceneryFades();
    void listenerStep(std::int32_t l);
    void othersStep(std::int32_t l);
    void reverbFromNodes();
    void switchSound();
    void musicDucking();
    void effectLevel();
    void stopAll();
    void stopEngine(EngineSlot& slot) { d_.stopEngineSlot(slot); }
    void timers(std::int32_t car, bool first);

    // The car effects.
    void engineOfCar(std::int32_t l, std::int32_t c);
    void updateEngineSlot(EngineSlot& slot, const EngineTable& table, std::int32_t c, std::int32_t engine);
    void setSwitch(EngineSlot& slot, const EngineTable& table, std::int32_t from, std::int32_t to);
    // What engineEntry works out for one table entry in this tick; level 0 means that the entry
    // should not be heard.
    struct Entry {
        std::int32_t pitch = 0;
        std::int32_t level = 0;
    };
    Entry engineEntry(const EngineRecord& e, std::int32_t rpm, std::int32_t v, std::int32_t c, std::int32_t engine);
    void engineRows(std::int32_t c, float level);
    void extraSound(std::int32_t c);
    void contact(const ListenerSound& listener, std::int32_t c, std::int32_t u);
    void wallScrape(const ListenerSound& listener, std::int32_t c);
    void positioned(const ListenerSound& listener, std::int32_t group, const Vec3f& point, const Vec3f& velocity,
                    std::int32_t level, float factor, std::int32_t handle);
    void kerb(std::int32_t c);
    void skid(const ListenerSound& listener, std::int32_t c, std::uint32_t nodeFlags);
    void tyres(const ListenerSound& listener, std::int32_t c);
    void roadSurface(std::int32_t c);
    void wind(std::int32_t c);
    void passBy(const ListenerSound& listener, std::int32_t c);
    void eventSound(std::int32_t c);
    std::uint16_t speedPitch(std::int32_t group, float speed);

    SoundDriver& d_;
    SoundDriverState& s_;
    CarsSoundState& cs_;
    const SoundTables& t_;
    const CarSoundConstants& w_;
    CarsSoundTick& tick_;
    CarsSoundWorld& world_;
    const RequestPlace& place_;
    std::uint32_t* random_;
    Events& events_;
};

// ---------------------------------------------------------------- the tick

void CarsStep::run() {
    // In mode 1 the listener's velocity is derived from its change of place, at 60 ticks a second:
    // 0.5 in one tick gives 30. In mode 0 the velocity is used as the tick brought it.
    if (tick_.mode == 1) {
        for (std::int32_t l = 0; l < kSoundListeners; ++l) {
            ListenerSound& listener = tick_.listeners[at(l)];
            if (listener.moved != 0) {
                // After a jump the difference of positions would read as an enormous speed and
                // bend each pitch, so a fixed velocity stands in for this tick.
                listener.velocity = restingVelocity();
                if (l == 0) ambienceVariation();
            } else {
                for (std::size_t k = 0; k < 3; ++k)
                    listener.velocity[k] = (listener.position[k] - listener.previousPosition[k]) * 60.0f;
            }
        }
    }
    masterFade();
    if (tick_.mode == 0 || tick_.mode == 1) {
        ambience();
        sceneryFades();
        for (std::int32_t l = 0; l < kSoundListeners; ++l) {
            ListenerSound& listener = tick_.listeners[at(l)];
            if (listener.present == 0) continue;
            // Half the angle of view, which tyres() and passBy() compare with a car's angle and so
            // need before listenerStep. A viewScale of 320 gives the arctangent of 1, about 0.785
            // radians.
            listener.halfAngleHorizontal = std::fabs(core::atanFloat(320.0f / tick_.viewScale));
            listener.halfAngleVertical = std::fabs(core::atanFloat(240.0f / tick_.viewScale));
            listenerStep(l);
            othersStep(l);
            // Notes that sounds may be running, so that the first later tick in a silent mode
            // calls stopAll once.
            cs_.masterFade.stopArmed = 1;
            // In mode 1 this reads the cars' distances, so it has to follow the first listener's
            // steps and come before the second listener overwrites them.
            if (l == 0) reverbFromNodes();
        }
        if (tick_.mode == 1) {
            switchSound();
        } else {
            musicDucking();
            effectLevel();
        }
        for (ListenerSound& listener : tick_.listeners) {
            // Positions and moved flags are rolled over only after both listeners are done,
            // because passBy() still asks whether the listener jumped in this tick.
            listener.previousPosition = listener.position;
            listener.moved = 0;
        }
        // The contact and wall sounds of the next tick measure the impact with these velocities,
        // so they are stored after this tick's have been used.
        for (CarSound& car : tick_.cars) car.previousVelocity = car.velocity;
    } else if (cs_.masterFade.stopArmed == 1) {
        stopAll();
    }
    // Runs in every mode, the silent ones too, and comes last so that a request queued by
    // contact() is served in the same tick.
    d_.serviceRequests(place_, random_, events_);
}

void CarsStep::masterFade() {
    MasterFadeRecord& fade = cs_.masterFade;
    if (fade.fadeMode != -1 && fade.fadeMode != 1) return;
    fade.fadeCount += 1;
    std::int32_t level = 0;
    // The fade closes on the tick after its last ramp step, or at once when fadeTicks is 0,
    // because the count is already 1 by then.
    if (fade.fadeTicks < fade.fadeCount) {
        level = fade.fadeMode == -1 ? 0 : 16383;
        fade.fadeMode = 0;
    } else if (fade.fadeTicks > 0) {
        // The product is made in 64 bits so that long fades can't overflow. With fadeTicks 60 and
        // fadeCount 30, f is 8191: a fade in stands at 8191, a fade out at 8192.
        const std::int32_t f = static_cast<std::int32_t>(std::int64_t{fade.fadeCount} * 16383 / fade.fadeTicks);
        level = fade.fadeMode == -1 ? std::max(0, 16383 - f) : std::min(f, 16383);
    } else {
        return;
    }
    s_.masterLeft = static_cast<std::int16_t>(level);
    s_.masterRight = static_cast<std::int16_t>(level);
    s_.masterMask |= 3u;
}

void CarsStep::ambience() {
    if (tick_.mode == 0 && t_.volumeSteps[0] == 0) return;
    const std::int32_t level = tick_.mode == 1 ? 65535 : 10000;
    // Written as a negated less-than, so a speed that is NaN also switches the ambience off.
    if (!(tick_.cars[0].speed < real(595))) {
        d_.keyOffHandle(kAmbienceHandles);
        d_.keyOffHandle(kAmbienceHandles + 1);
        return;
    }
    // Each triple is group, pan and handle. A voice that is still keyed is left alone, so the pair
    // restarts only after the speed has dropped below the limit again or a voice was lost.
    const std::array<std::array<std::int32_t, 3>, 2> pair{
        {{126, 127, kAmbienceHandles}, {127, 0, kAmbienceHandles + 1}}};
    for (const auto& [group, pan, handle] : pair)
        if (!keyed(handle)) start(group, -1, level, pan, handle);
}

void CarsStep::ambienceVariation() {
    const std::int32_t base = groupPitch(126);
    // All three draws are made before looking whether the voices sound, so the random word moves
    // on by the same amount either way.
    const std::uint32_t r1 = drawRandom(*random_);
    const std::uint32_t r2 = drawRandom(*random_);
    const std::uint32_t r3 = drawRandom(*random_);
    // The pitch varies from 768 below the base to 767 above it, the level from 8000 to 27999. The
    // two voices are panned as mirror images: 30 for one means 97 for the other.
    const auto pitch = static_cast<std::uint16_t>(base + static_cast<std::int32_t>(r1 % 1536) - 768);
    const auto level = static_cast<std::uint16_t>(r2 % 20000 + 8000);
    const auto pan = static_cast<std::int32_t>(r3 & 127);
    if (keyed(kAmbienceHandles)) {
        d_.setPitchLevel(kAmbienceHandles, pitch, level);
        d_.setPan(kAmbienceHandles, pan, false, random_);
    }
    if (keyed(kAmbienceHandles + 1)) {
        d_.setPitchLevel(kAmbienceHandles + 1, pitch, level);
        d_.setPan(kAmbienceHandles + 1, 127 - pan, false, random_);
    }
}

void CarsStep::sceneryFades() {
    for (std::int32_t handle = kFirstSceneryHandle; handle <= kLastHandle; ++handle) {
        std::uint32_t& hw = d_.handleWord(handle);
        // A handle is fading when its two low bits are set and the bits from 20 up hold exactly 1;
        // other handles are passed over.
        if ((hw & 3u) != 3u || (hw >> 20) != 1u) continue;
        // The level falls by 364 a tick, so a sound at 3640 is gone after ten ticks.
        const std::int32_t level = std::max(0, std::int32_t{d_.handleLevel(handle)} - 364);
        if (level == 0) {
            // The fade mark is cleared along with the key off, so the next tick no longer treats
            // this handle as fading.
            hw &= 0xFFFFFu;
            d_.keyOffHandle(handle);
        } else {
            d_.setLevel(handle, static_cast<std::uint16_t>(level));
        }
    }
}

void CarsStep::listenerStep(std::int32_t l) {
    ListenerSound& listener = tick_.listeners[at(l)];
    // In mode 0 each listener hears its own car here, with the same index; in mode 1 a listener
    // goes through both cars 0 and 1.
    const std::int32_t first = tick_.mode == 0 ? l : 0;
    const std::int32_t last = tick_.mode == 0 ? l : 1;
    for (std::int32_t c = first; c <= last; ++c) {
        CarSound& car = tick_.cars[at(c)];
        if (car.present == 0) continue;
        const Placement p =
            placeSound(listener.position, listener.velocity, car.position, car.velocity, listener.heading, 0.0f, w_);
        car.distance = p.distance;
        car.closing = p.closing;
        car.angle = p.angle;
        car.elevation = p.elevation;
        car.pitchShift = static_cast<std::int32_t>(p.shift);
        car.pan = p.pan;
        if (p.sameXZ || tick_.mode != 1) {
            // In mode 0 the listener belongs to the car, and at the same x and z there is no
            // direction to work out, so fixed values put the sound in the middle. The distance
            // from placeSound is kept in both cases.
            car.pitchShift = 0x8000;
            car.pan = 64;
            car.facing = 1.0f;
        } else {
            car.facing = facingFactor(car.heading, listener.heading, car.angle, w_);
        }
        car.engineGain = 1.0f;
        car.pan = foldPan(car.pan);

        engineOfCar(l, c);
        // There is a single surface handle for the whole race, so only car 0 may use it, and only
        // when nobody else listens.
        if (!secondListener() && c == 0) roadSurface(c);
        if (car.carState == 2 || car.carState == 3) {
            engineRows(c, static_cast<float>(car.rowRpm));
        } else {
            d_.keyOffHandles(slot(c).rowHandles);
        }
        if (car.carState == 3)
            extraSound(c);
        else
            d_.keyOffHandle(slot(c).extraHandle);

        if (listener.contact == 99) {
            // The contact note holds 255 for none, 99 for the wall, and otherwise the index of the
            // other car. Car 1 noting car 0 is skipped, so that a touch both cars noted sounds
            // once.
            wallScrape(listener, c);
        } else if (listener.contact < 255 && !(c == 1 && listener.contact == 0)) {
            if (listener.contact >= kSoundCars)
                throw SimFault("car sound: a contact noted against a car outside the table");
            contact(listener, c, listener.contact);
        }
        // The note is used up here, inside the loop: in mode 1, car 1 finds 255 once car 0 has
        // been handled.
        listener.contact = 255;

        // The timers run after the contacts, so a hit timer set to 20 in this tick already stands
        // at 19 when the tick ends.
        timers(c, true);
        timers(c, false);
        if (car.eventByte != 0) eventSound(c);
        if (tick_.mode == 0) skid(listener, c, world_.nodeWord(listener.node));
        passBy(listener, c);
        kerb(c);
        if (!secondListener()) {
            tyres(listener, c);
            wind(c);
        }
    }
}

void CarsStep::timers(std::int32_t car, bool first) {
    CarSlot& cs = slot(car);
    std::int32_t& timer = first ? cs.hitTimer : cs.scrapeTimer;
    // A timer at 0 is idle. The contact code sets it again while the touch lasts, so the key off
    // below happens only when the touch has not been renewed for the whole count.
    if (timer <= 0) return;
    timer -= 1;
    if (timer == 0) d_.keyOffHandle(first ? cs.hitHandle : cs.scrapeHandle);
}

void CarsStep::othersStep(std::int32_t l) {
    ListenerSound& listener = tick_.listeners[at(l)];
    std::array<float, kSoundCars> distances{};
    std::array<std::uint8_t, kSoundCars> present{};
    for (std::int32_t c = 2; c < kSoundCars; ++c) {
        CarSound& car = tick_.cars[at(c)];
        present[at(c)] = car.present;
        if (car.present == 0) continue;
        const Placement p =
            placeSound(listener.position, listener.velocity, car.position, car.velocity, listener.heading, 0.0f, w_);
        car.distance = p.distance;
        car.closing = p.closing;
        car.angle = p.angle;
        car.elevation = p.elevation;
        car.pitchShift = static_cast<std::int32_t>(p.shift);
        car.pan = p.pan;
        // A car can be near in a straight line and yet on another stretch of road above or below.
        // If it is over 280 nodes away along the course and over 10 in height, its distance is
        // multiplied by four and is at least 100: 10 becomes 100, 50 becomes 200.
        if (car.distance < 400.0f && courseDistance(car.node, listener.node, world_.nodeCount()) > 280 &&
            std::fabs(listener.position[1] - car.position[1]) > 10.0f)
            car.distance = std::max(100.0f, car.distance * 4.0f);
        car.engineGain = 1.0f;
        car.facing = 1.0f;
        if (!p.sameXZ) car.facing = facingFactor(car.heading, listener.heading, car.angle, w_);
        if (car.carState == 2 || car.carState == 3)
            engineRows(c, static_cast<float>(car.rowRpm / 2));
        else
            d_.keyOffHandles(slot(c).rowHandles);
        distances[at(c)] = car.distance;
    }
    // Only the nearest cars keep engine voices for this listener. The distances include the
    // enlargement above, so a car on another level ranks further back.
    const NearestCars nearest = nearestCars(distances, present, 2);
    std::array<bool, kSoundCars> listed{};
    // The engines of all cars not listed are stopped first, absent cars included, before the
    // listed ones are updated and may ask for voices.
    for (std::int32_t k = 0; k < nearest.count; ++k) listed[at(nearest.cars[at(k)])] = true;
    for (std::int32_t c = 2; c < kSoundCars; ++c)
        if (!listed[at(c)]) stopEngine(cs_.engineSlots[at(l)][at(c)]);
    for (std::int32_t k = 0; k < nearest.count; ++k) {
        const std::int32_t c = nearest.cars[at(k)];
        // Folded in place, and for the listed cars only. engineRows has already used the unfolded
        // pan, and passBy folds for itself, so it copes with both forms.
        tick_.cars[at(c)].pan = foldPan(tick_.cars[at(c)].pan);
        engineOfCar(l, c);
    }
    // Engine handles exist once per listener, but the handles of the effects below exist once per
    // car. With two listeners, both passes would fight over the same voices.
    if (secondListener()) return;
    for (std::int32_t c = 2; c < kSoundCars; ++c) {
        CarSound& car = tick_.cars[at(c)];
        if (car.present == 0) continue;
        passBy(listener, c);
        timers(c, false);
        if (car.eventByte != 0) eventSound(c);
        tyres(listener, c);
    }
}

void CarsStep::reverbFromNodes() {
    const ListenerSound& first = tick_.listeners[0];
    const ListenerSound& second = tick_.listeners[1];
    const std::uint32_t own = world_.nodeWord(first.node);
    // Each half of the low byte is a depth from 0 to 15, in steps of 2048: 0x35 gives 6144 and
    // 10240, and the most possible is 30720.
    std::int32_t left = static_cast<std::int32_t>((own >> 4) & 15u);
    std::int32_t right = static_cast<std::int32_t>(own & 15u);
    const std::int32_t ownLeft = left;
    const std::int32_t ownRight = right;
    if (second.present == 0) {
        const std::uint32_t other = world_.nodeWord(second.node);
        left = std::max(left, static_cast<std::int32_t>((other >> 4) & 15u));
        right = std::max(right, static_cast<std::int32_t>(other & 15u));
    }
    std::int32_t depthLeft = left * 2048;
    std::int32_t depthRight = right * 2048;
    if (tick_.mode == 1) {
        // The constant is both the starting value and the ceiling, so the extra depth is limited
        // even when no car is near or present.
        float nearest = real(594);
        for (const CarSound& car : tick_.cars)
            if (car.present != 0 && car.distance < nearest) nearest = car.distance;
        const std::int32_t extra = saturatingFloatToInt(nearest * 50.0f);
        // Mode 1 builds on the node's own depths and adds 50 for each unit of distance to the
        // nearest car. The sum is made in 64 bits and held at 32767, the most that a signed 16-bit
        // depth can carry.
        depthLeft = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{ownLeft} * 2048 + extra, 32767));
        depthRight = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{ownRight} * 2048 + extra, 32767));
    }
    // Left and right name the two halves of the voices here, not the two ears: each half gets one
    // depth, written to both of its channels.
    s_.reverbs[0].targetLeft = depthLeft;
    s_.reverbs[0].targetRight = depthLeft;
    s_.reverbs[1].targetLeft = depthRight;
    s_.reverbs[1].targetRight = depthRight;
    cs_.masterFade.reverbDepths = {depthLeft, depthRight};
}

void CarsStep::switchSound() {
    // Only the first listener's request is read. It goes back to 0 below, and 0 keys the loop off,
    // so a looping request has to be made again each tick to go on sounding.
    std::uint8_t& request = tick_.listeners[0].switchRequest;
    switch (request) {
        case 0:
            d_.keyOffHandle(kSwitchHandle);
            break;
        case 3:
        case 4:
            d_.keyOffHandle(kSwitchHandle);
            oneShot(206, -1, 65535, 64);
            break;
        case 1:
            start(208, -1, 65535, 64, kSwitchHandle);
            break;
        case 2: {
            // Request 2 shares its handle with request 1, so the voice's group is compared: a loop
            // of group 208 is replaced, while one of group 205 plays on undisturbed.
            const auto v = d_.voiceOfHandle(kSwitchHandle);
            if (!(v && d_.voice(*v).group == 205)) start(205, -1, 65535, 64, kSwitchHandle);
            break;
        }
        default:
            break;
    }
    request = 0;
}

void CarsStep::musicDucking() {
    if (tick_.noDucking) return;
    const std::int32_t sound = s_.currentSound;
    if (!((sound >= 310 && sound <= 316) || (sound >= 8013 && sound <= 8014))) return;
    RampRecord& music = d_.ramp(2);
    // A ramp under way is left to finish; a new target is taken only in a later tick.
    if (music.moving != 0) return;
    const std::uint8_t step = t_.volumeSteps[2];
    // Each row of levels has 16 entries, so a step above 15 would read past its end.
    if (step > 15) throw SimFault("sound: a volume setting beyond the table");
    const std::int32_t e = t_.rampLevels[2][step];
    std::int32_t target = e;
    std::int32_t ticks = 31;
    // While the game's voice speaks and its volume step is above 5, the music drops to a fraction
    // of its set level in 5 ticks. Otherwise it goes back to the set level over 31 ticks.
    if (d_.gameVoiceBusy() && t_.volumeSteps[1] > 5) {
        target = saturatingFloatToInt(static_cast<float>(e) * real(596));
        ticks = 5;
    }
    if (target == music.level) return;
    music.moving = 1;
    music.target = static_cast<std::uint16_t>(target);
    music.ticksLeft = static_cast<std::int16_t>(ticks);
    // The division drops the remainder: from 10000 to 6001 in 5 ticks the step is -799, and five
    // steps end at 6005. The target is stored next to the step for that reason.
    music.step = static_cast<std::int16_t>((target - std::int32_t{music.level}) / ticks);
}

void CarsStep::effectLevel() {
    const std::uint8_t step = t_.volumeSteps[0];
    if (step > 15) throw SimFault("sound: a volume setting beyond the table");
    std::uint16_t level = t_.rampLevels[0][step];
    // Phase 0 plays the effects at a third. The level is written afresh from the table each tick,
    // so the division doesn't add up.
    if (tick_.phase == 0) level = static_cast<std::uint16_t>(level / 3);
    d_.ramp(0).level = level;
}

void CarsStep::stopAll() {
    for (std::int32_t c = 0; c < 2; ++c) {
        if (tick_.cars[at(c)].present == 0) continue;
        d_.keyOffHandles(slot(c).rowHandles);
        for (auto& listener : cs_.engineSlots) stopEngine(listener[at(c)]);
    }
    d_.keyOffHandle(slot(0).skidHandle);
    d_.keyOffHandle(slot(1).skidHandle);
    d_.keyOffHandle(cs_.surfaceHandle);
    for (std::int32_t handle : cs_.windHandles) d_.keyOffHandle(handle);
    for (auto& listener : cs_.engineSlots)
        for (std::int32_t c = 2; c < kSoundCars; ++c) stopEngine(listener[at(c)]);
    for (PassByRecord& passBy : cs_.passBys) {
        d_.keyOffHandle(passBy.handle);
        // Frees the record as well as its voice; a car number left here would claim the record
        // when the sound comes back.
        passBy.car = -1;
    }
    // Disarmed, so the following silent ticks skip this method until a listener has been stepped
    // again.
    cs_.masterFade.stopArmed = 0;
}

// ---------------------------------------------------------------- engines

void CarsStep::engineOfCar(std::int32_t l, std::int32_t c) {
    // The engine is found in two steps: the row's first word gives the engine number, and the
    // index table turns that into a place in the loaded tables. The index is -1 for an engine
    // without a bank, which is reported as a fault.
    const CarSound& car = tick_.cars[at(c)];
    const EngineRow& row = engineRow(t_, c, car.model, car.carClass);
    const auto n = static_cast<std::int32_t>(row.words[0]);
    if (n < 0 || n >= kEngineNumbers) throw SimFault("car sound: an engine number outside the table");
    const std::int32_t bank = t_.engineIndex[at(n)];
    if (bank < 0 || at(bank) >= t_.engineTables.size())
        throw SimFault("car sound: the engine of a car has no bank loaded");
    updateEngineSlot(cs_.engineSlots[at(l)][at(c)], t_.engineTables[at(bank)], c, n);
}

void CarsStep::updateEngineSlot(EngineSlot& slot, const EngineTable& table, std::int32_t c, std::int32_t engine) {
    // Runs one car's engine for one listener. A table has two sets of 16 entries, and the car's
    // engineSet says which is current. Entries of the current set can start; those of the other
    // set are only kept up to date while their voices still sound.
    const CarSound& car = tick_.cars[at(c)];
    // Together the steps multiply by 4.8, so a speed of 50 gives 240, and the cap of 400 is
    // reached at about 83.3. Each step rounds to single precision, so merging the factors could
    // change the result.
    float product = car.speed * 400.0f;
    product = product * 60.0f;
    product = product * 60.0f;
    product = product / 300.0f;
    product = product / 1000.0f;
    const std::int32_t speedRpm = product > 400.0f ? 400 : saturatingFloatToInt(product);

    const std::int32_t e = car.pan;
    const std::int32_t centre = e < 128 ? 64 : 192;
    const std::int32_t f = e - centre;
    // The pan moves towards the centre with distance and reaches it at 400. For a pan of 104 at
    // distance 100, f is 40 and h is 10, which gives 94.
    const float h = static_cast<float>(f) * car.distance / 400.0f;
    std::int32_t pan = centre;
    if ((f > 0 && h >= 0.0f && h < static_cast<float>(f)) || (f < 0 && h <= 0.0f && h > static_cast<float>(f)))
        pan = centre + saturatingFloatToInt(static_cast<float>(f) - h);

    const std::int32_t m = car.engineSet;
    if (m != 0 && m != 1) throw SimFault("car sound: an engine's set is not 0 or 1");
    if (slot.lastSet < -1 || slot.lastSet > 1)
        throw SimFault("car sound: the set an engine sounded last tick is not -1, 0 or 1");
    if (m == slot.lastSet) {
        // Counts the ticks since the set became current. It stops at 255, because wrapping to 0
        // would fade the engine in again.
        if (slot.setTicks[at(m)] < 255) slot.setTicks[at(m)] += 1;
    } else {
        setSwitch(slot, table, slot.lastSet, m);
    }

    std::int32_t k = 0;
    if (c >= 2)
        k = tick_.mode == 1 ? 4 : 3;
    else
        k = tick_.mode == 1 ? 2 : (tick_.viewFlag ? 1 : 0);
    // Words 701 to 705 hold the top level: the first two for a listener's own car in mode 0, by
    // view, then cars 0 and 1 in mode 1, then the others in mode 0 and in mode 1.
    const auto levelTop = static_cast<std::int32_t>(word(at(701 + k)));

    for (std::int32_t i = 0; i < 16; ++i) {
        for (std::int32_t j = 0; j < 2; ++j) {
            const EngineRecord& rec = table.sets[at(j)][at(i)];
            if (rec.offset == -1) continue;
            const std::int32_t t = std::int32_t{slot.setTicks[at(j)]} - rec.threshold;
            std::int32_t v = 0;
            if (t >= 1) {
                // Fades an entry in after its threshold. With threshold 5, fade 10 and a count of
                // 8, t is 3 and the level is three tenths of the top. The division is only reached
                // when fade is greater than t, so it can't be by zero.
                const std::int32_t x = t < rec.fade ? mul32(t, levelTop) / rec.fade : levelTop;
                v = shapeLevel(static_cast<float>(x), levelTop);
            }
            const std::int32_t rpm = rec.rpmSource != 0 ? speedRpm : car.rpmWord;
            const Entry entry = engineEntry(rec, rpm, v, c, engine);
            const std::int32_t handle = slot.engineHandles[at(j)][at(i)];
            std::uint8_t& state = slot.entryStates[at(i)];
            if (j == m) {
                bool starts = false;
                if (state == 0 && slot.setTicks[at(m)] >= rec.threshold &&
                    slot.setTicks[at(1 - m)] >= rec.otherThreshold) {
                    // The state changes before the draw decides, so an entry gets one chance for
                    // each switch of sets. The draw is 0 to 255: a chance of 127 succeeds in 128
                    // of 256 cases, and 255 succeeds always.
                    state = 1;
                    const std::uint32_t draw = drawRandom(*random_);
                    starts = static_cast<std::int32_t>(draw & 255u) <= rec.chance;
                } else if (state == 2) {
                    // An entry waiting for a level has already won its draw, so it starts without
                    // another one.
                    starts = true;
                }
                if (starts) {
                    const std::int64_t group = std::int64_t{table.firstGroup} + rec.offset;
                    if (group < 0 || group >= kSoundGroups)
                        throw SimFault("car sound: an engine entry's group lies outside the sound groups");
                    if (entry.level != 0) {
                        start(static_cast<std::int32_t>(group), entry.pitch, entry.level, pan, handle);
                        state = 1;
                    } else {
                        // A silent entry takes no voice; it waits in state 2 until a later tick
                        // works out a level above 0.
                        state = 2;
                    }
                }
            }
            if (d_.voiceOfHandle(handle)) {
                if (entry.level != 0) {
                    d_.setPitchLevel(handle, static_cast<std::uint16_t>(entry.pitch),
                                     static_cast<std::uint16_t>(entry.level));
                    d_.setPan(handle, pan, keepSide(), random_);
                } else if (j == m && (d_.handleWord(handle) & 3u) == 3u && state == 1 &&
                           table.sets[0][at(i)].offset != table.sets[1][at(i)].offset && d_.keyOffHandle(handle)) {
                    // The entry faded to nothing, so its voice is given up, and state 2 brings it
                    // back when the level returns. Entries with the same offset in both sets are
                    // exempt and keep their voice.
                    state = 2;
                }
            }
        }
    }
    slot.lastSet = m;
}

void CarsStep::setSwitch(EngineSlot& slot, const EngineTable& table, std::int32_t from, std::int32_t to) {
    // Clearing the states gives each entry of the new set a new draw. When from is -1 nothing was
    // sounding, so there are no voices to hand over.
    slot.entryStates = {};
    if (from != -1) {
        for (std::int32_t i = 0; i < 16; ++i) {
            const std::int32_t oldHandle = slot.engineHandles[at(from)][at(i)];
            const std::int32_t newHandle = slot.engineHandles[at(to)][at(i)];
            const bool shared = table.sets[0][at(i)].offset == table.sets[1][at(i)].offset;
            const auto v = d_.voiceOfHandle(oldHandle);
            if (shared && v && (d_.handleWord(oldHandle) & 2u) != 0) {
                // The new handle may still own a voice from the last time its set was current.
                // That voice has to be let go before the handle word is overwritten, or no handle
                // would lead to it any more.
                if (d_.voiceOfHandle(newHandle)) {
                    if ((d_.handleWord(newHandle) & 2u) != 0) d_.keyOffHandle(newHandle);
                    d_.releaseHandle(newHandle);
                }
                // Both sets use the same sound for this entry, so the running voice changes owner
                // instead of restarting, which would be heard as a break. Clearing the old
                // handle's two low bits leaves one handle for the voice, and state 1 keeps
                // updateEngineSlot from starting a second one.
                d_.handleWord(newHandle) = d_.handleWord(oldHandle);
                d_.voice(*v).owner = newHandle;
                d_.handleWord(oldHandle) &= ~3u;
                slot.entryStates[at(i)] = 1;
            } else {
                d_.keyOffHandle(oldHandle);
            }
        }
    }
    slot.setTicks[at(to)] = 0;
}

CarsStep::Entry CarsStep::engineEntry(const EngineRecord& e, std::int32_t rpm, std::int32_t v, std::int32_t c,
                                      std::int32_t engine) {
    const CarSound& car = tick_.cars[at(c)];
    std::int32_t p = curveValue(e.pitchCurve, rpm);
    p = mul32(p, e.pitchScale) / 128;
    // p counts in 128ths of a note: the whole notes are added to the entry's note in the high
    // byte, and the rest goes in the low byte. With note 60 and p 300, q is 2, the rest is 44, and
    // the pitch is 62 * 256 + 44 = 15916.
    const std::int32_t q = p / 128;
    std::int32_t pitch = static_cast<std::int32_t>((static_cast<std::uint32_t>(e.note + q) << 8) |
                                                   static_cast<std::uint32_t>(p - 128 * q));
    // Shifts the other cars by -768, -384, 0, 384 or 768 in turn, up to three notes either way, so
    // neighbours in the list with the same engine sound different.
    if (c >= 2) pitch += ((c - 2) % 5) * 384 - 768;

    std::int32_t m = curveValue(e.levelCurve, rpm);
    const auto loadMix = static_cast<std::uint16_t>(e.loadMix);
    if (loadMix < 255) {
        // Blends between full dependence on the load, at loadMix 0, and none, at 255. With loadMix
        // 51 and load 0.5 the mix is (102 + 51) / 255 = 0.6. Read as unsigned, a negative loadMix
        // is above 255 and skips this.
        const float mix = (static_cast<float>(255 - loadMix) * car.load + static_cast<float>(loadMix)) / 255.0f;
        m = saturatingFloatToInt(mix * static_cast<float>(m));
    }
    // The whole-number division comes first, so a v below 127 gives silence.
    std::int32_t lv = saturatingFloatToInt(static_cast<float>(mul32(v / 127, m)) * car.engineGain);
    const auto levelFactor = static_cast<std::uint16_t>(e.levelFactor);
    if (levelFactor < 255) {
        // Lowers the level as facing falls below 1. With facing 0.5 and levelFactor 51 the part is
        // 0.1, so nine tenths remain.
        const float part = (1.0f - car.facing) * static_cast<float>(levelFactor) / 255.0f;
        const double factor = 1.0 - static_cast<double>(part);
        lv = saturatingFloatToInt(static_cast<float>(static_cast<double>(lv) * factor));
    }
    float level = static_cast<float>(lv);
    const float d = car.distance * car.distance * (tick_.mode == 1 ? real(538) : real(537));
    // Up to 198 the level is untouched; beyond that it falls with the square of the distance, so a
    // d of 396 halves it. The two formulas meet at 198, without a jump.
    if (d > 198.0f) level = std::min(level * 198.0f / d, real(16));
    std::int32_t out = tick_.mode == 1 ? shapeLevel(level, 65535) : saturatingFloatToInt(level);
    // Words 601 to 700 hold a percentage for each engine number: 120 raises the level by a fifth,
    // up to the limit of 65535.
    out = std::min(mul32(out, static_cast<std::int32_t>(word(at(601 + engine)))) / 100, 65535);
    return {scalePitch(pitch, car.pitchShift, 1.0f), out};
}

void CarsStep::engineRows(std::int32_t c, float level) {
    const CarSound& car = tick_.cars[at(c)];
    const EngineRow& row = engineRow(t_, c, car.model, car.carClass);
    std::int32_t base = 0;
    // The value passed as level is the car's rowRpm, so these sounds get louder with it. Cars 2
    // and up are halved here, and othersStep has already halved the figure it passes.
    if (c >= 2)
        base = saturatingFloatToInt(level * 0.5f);
    else
        base = std::min(saturatingFloatToInt(level * real(539)), 65535);
    const std::int32_t shaped =
        shapeLevel(attenuate(static_cast<float>(base), car.distance, real(540), real(16)), 65535);
    const std::int32_t pitch = scalePitch(car.rowPitch, car.pitchShift, 1.0f) - 512;
    CarSlot& cs = slot(c);
    for (std::size_t i = 0; i < 8; ++i) {
        const auto group = static_cast<std::int32_t>(row.words[2 + i]);
        // The row lists up to eight groups from word 2 on, and -1 ends the list early.
        if (group == -1) break;
        const std::int32_t handle = cs.rowHandles[i];
        if (keyed(handle)) {
            d_.setPitchLevel(handle, static_cast<std::uint16_t>(pitch), static_cast<std::uint16_t>(shaped));
            d_.setPan(handle, car.pan, keepSide(), random_);
        } else {
            start(group, pitch, shaped, car.pan, handle);
        }
    }
}

void CarsStep::extraSound(std::int32_t c) {
    const CarSound& car = tick_.cars[at(c)];
    float level = 65535.0f;
    const float square = car.distance * car.distance;
    // 12975930 is 65535 times 198, so the level starts to fall from full without a step: at a
    // square of 396 it is about half.
    if (square > 198.0f) level = std::min(12975930.0f / square, real(16));
    const std::int32_t shaped = shapeLevel(level, 65535);
    const std::uint16_t pitch = scalePitch(groupPitch(117), car.pitchShift, 1.0f);
    const std::int32_t handle = slot(c).extraHandle;
    if (!keyed(handle)) start(117, pitch, shaped, car.pan, handle);
    // Done after a fresh start too, so the sound gets its pan through setPan from its first tick
    // on.
    d_.setPitchLevel(handle, pitch, static_cast<std::uint16_t>(shaped));
    d_.setPan(handle, car.pan, keepSide(), random_);
}

// ---------------------------------------------------------------- contacts

void CarsStep::contact(const ListenerSound& listener, std::int32_t c, std::int32_t u) {
    const CarSound& car = tick_.cars[at(c)];
    const CarSound& other = tick_.cars[at(u)];
    CarSlot& cs = slot(c);
    Vec3f middle{};
    Vec3f n{};
    for (std::size_t k = 0; k < 3; ++k) {
        middle[k] = (car.position[k] + other.position[k]) * 0.5f;
        n[k] = other.position[k] - car.position[k];
    }
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const float scale = length == 0.0f ? kLargest : 1.0f / length;
    for (float& lane : n) lane = lane * scale;
    // The speed at which the cars closed on each other along the line between them, taken from
    // last tick's velocities. At 20 and 12 one behind the other it is 8, which picks group 101
    // and, being above 5, also keeps the scrape going for 30 ticks.
    const float b = std::fabs((car.previousVelocity[0] - other.previousVelocity[0]) * n[0] +
                              (car.previousVelocity[1] - other.previousVelocity[1]) * n[1] +
                              (car.previousVelocity[2] - other.previousVelocity[2]) * n[2]);
    const float cc = b * 2.0f * real(553) + real(554);
    std::int32_t level = cc > real(555) ? 65535 : saturatingFloatToInt(cc);
    const std::int32_t group = b < 3.0f ? 100 : (b < 10.0f ? 101 : 102);
    if (b > 5.0f) {
        if (!keyed(cs.scrapeHandle)) start(118, -1, level, car.pan, cs.scrapeHandle);
        cs.scrapeTimer = 30;
    }
    // othersStep comes after this, so the pan of a car from 2 up has not yet been worked out for
    // this listener in this tick.
    std::int32_t pan = other.pan;
    if (tick_.mode != 0) {
        const float a = relativeAngle(listener.heading, listener.position, middle, w_, real(556), real(557));
        // The angle to the middle point becomes a pan of 0 to 255 with straight ahead at 64; the
        // mask wraps values past the end.
        pan = (saturatingFloatToInt(a * 255.0f / real(558)) + 64) & 255;
        level = shapeLevel(attenuate(static_cast<float>(level), car.distance, 1.0f, real(16)), 65535);
    }
    // Still touching the same car: the loop goes on and its timer is renewed, without another
    // impact sound. A different car, or a timer that has run out, counts as a new hit.
    if (cs.hitTimer != 0 && cs.lastHit == u) {
        if (!keyed(cs.hitHandle)) start(104, -1, level, pan, cs.hitHandle);
        cs.hitTimer = 20;
        return;
    }
    cs.hitTimer = 20;
    cs.lastHit = u;
    oneShot(group, -1, level, pan);
    if (d_.voiceOfHandle(cs.hitHandle)) d_.keyOffHandle(cs.hitHandle);
    if (group == 102 && tick_.mode == 0 && !secondListener()) {
        // Hard hits ask for sounds 8005 and 8006 in turn; contactCall remembers whose turn it is.
        d_.requestSound(place_, 8005 + cs_.contactCall, 65535, 1, random_, events_);
        cs_.contactCall ^= 1;
    }
    if (group == 101 || group == 102) {
        if (car.model == 10)
            oneShot(272, -1, 65535, pan);
        else if (car.model >= 11 && car.model <= 14)
            oneShot(274, -1, 65535, pan);
    }
}

void CarsStep::positioned(const ListenerSound& listener, std::int32_t group, const Vec3f& point, const Vec3f& velocity,
                          std::int32_t level, float factor, std::int32_t handle) {
    const Placement p = placeSound(listener.position, listener.velocity, point, velocity, listener.heading, 0.0f, w_);
    const std::int32_t shaped = shapeLevel(attenuate(static_cast<float>(level), p.distance, factor, real(16)), 65535);
    const std::uint16_t pitch = scalePitch(groupPitch(group), static_cast<std::int32_t>(p.shift), 1.0f);
    d_.startSound(group, pitch, static_cast<std::int16_t>(shaped), static_cast<std::int16_t>(p.pan),
                  handle == 0 ? 1 : 0, handle, 0, random_);
}

void CarsStep::wallScrape(const ListenerSound& listener, std::int32_t c) {
    const CarSound& car = tick_.cars[at(c)];
    CarSlot& cs = slot(c);
    const CourseWall wall = world_.wall(car.node);
    const float scale = real(560);
    // Both wall points are given the car's own height, so only the distance on the ground counts.
    const Vec3f p1{wall.baseX + static_cast<float>(wall.offset1[0]) * scale, car.position[1],
                   wall.baseZ + static_cast<float>(wall.offset1[1]) * scale};
    const Vec3f p2{wall.baseX + static_cast<float>(wall.offset2[0]) * scale, car.position[1],
                   wall.baseZ + static_cast<float>(wall.offset2[1]) * scale};
    auto flat = [&car](const Vec3f& p) {
        const float dx = car.position[0] - p[0];
        const float dz = car.position[2] - p[2];
        return std::sqrt(dx * dx + dz * dz);
    };
    const float c1 = flat(p1);
    const float c2 = flat(p2);

    // As long as b is not over the limit in word 559, a speed of 10 gives 15400 and group 100, 20
    // gives 29400 and group 101, and 30 gives 43400 and group 102.
    const float b = (car.speed + 1.0f) * 1400.0f;
    std::int32_t level = 65535;
    std::int32_t group = 102;
    if (!(b > real(559))) {
        level = saturatingFloatToInt(b);
        group = level < 20000 ? 100 : (level < 40000 ? 101 : 102);
    }

    // Finds the angle between the car's path and the wall. The direction comes from last tick's
    // velocity, that is, from the way the car came in. Each later line takes off an offset and
    // then wraps or mirrors the result back into range, so the lines can't be reordered.
    float g = core::atan2f(-car.previousVelocity[0], car.previousVelocity[2]) + real(1);
    if (g < 0.0f)
        g = g + real(2);
    else if (g > real(3))
        g = g - real(3);
    g = g - real(561);
    if (g < 0.0f) g = g + real(562);
    g = g - (real(563) + wall.angle);
    if (g < 0.0f) g = g + real(564);
    if (g >= real(563)) g = real(565) - g;
    if (g >= real(561)) g = real(563) - g;

    const bool positive = g > 0.0f;
    // The loudness grows with the angle, so a glancing touch is quieter than a square one at the
    // same speed.
    const float j = static_cast<float>(level) * std::fabs(g);
    const float offset = positive ? real(566) : real(568);
    const float limit = positive ? real(567) : real(569);
    const float levelOffset = positive ? real(570) : real(571);
    const std::int32_t k = j + offset > limit ? 65535 : saturatingFloatToInt(j + levelOffset);

    if (g > real(572) && car.speed > 22.0f) {
        // Unlike in contact(), the scrape is keyed off and started again each time, so it takes
        // the new level and pan.
        d_.keyOffHandle(cs.scrapeHandle);
        start(118, -1, k, car.pan, cs.scrapeHandle);
        cs.scrapeTimer = 30;
    }

    const bool nearFirst = c1 < c2;
    // Three words go with each wall point: the smallest angle for a hit, the distance factor of
    // the sustained sound, and the distance factor of the hit.
    const std::size_t words = nearFirst ? 573 : 576;
    const Vec3f& point = nearFirst ? p1 : p2;
    const Vec3f velocity = nearFirst ? listener.velocity : restingVelocity();
    // 99 and 100 lie outside the car indices, so lastHit tells a wall from a car and one side from
    // the other; changing sides counts as a new hit.
    const std::int32_t side = nearFirst ? 99 : 100;
    if (!(g < real(words)) && (cs.hitTimer == 0 || cs.lastHit != side)) {
        positioned(listener, group, point, velocity, k, real(words + 2), 0);
        cs.hitTimer = 20;
        cs.lastHit = side;
        if (group == 101 || group == 102) {
            if (car.model == 10)
                positioned(listener, 272, point, listener.velocity, 65535, real(words + 2), 0);
            else if (car.model >= 11 && car.model <= 14)
                positioned(listener, 274, point, listener.velocity, 65535, real(words + 2), 0);
        }
    } else {
        // A shallow angle or a touch that lasts: the sustained sound is started if needed, and its
        // timer is renewed until the car leaves the wall.
        if (!keyed(cs.hitHandle)) positioned(listener, 105, point, velocity, k, real(words + 1), cs.hitHandle);
        cs.hitTimer = 20;
    }
}

// ---------------------------------------------------------------- kerb, skid, tyres, surface, wind

std::uint16_t CarsStep::speedPitch(std::int32_t group, float speed) {
    // Adds nothing at speed 15 and 680 at speed 83, the same as the constant below, so the pitch
    // doesn't jump where the rise ends.
    if (speed < 83.0f) return addFine(groupPitch(group), saturatingFloatToInt((speed * 20.0f - 300.0f) * 0.5f));
    return addFine(groupPitch(group), 680);
}

void CarsStep::kerb(std::int32_t c) {
    const CarSound& car = tick_.cars[at(c)];
    CarSlot& cs = slot(c);
    const float s1800 = car.speed * 1800.0f;
    float f = 26214.0f;
    if (!(real(549) < s1800)) f = static_cast<float>(saturatingFloatToInt(s1800 * real(550)));
    const std::int32_t l = shapeLevel(attenuate(f, car.distance, 1.0f, real(16)), 65535);
    // The count goes on for silent cars too. If it reaches 0 while the level is 0 or the car is
    // below 14, the second knock is dropped, not delayed.
    if (cs.kerbTimer > -1) cs.kerbTimer -= 1;
    if (l == 0) return;
    if (!(car.speed >= 14.0f)) {
        cs.kerbNode = -1;
        return;
    }
    const std::int32_t n = world_.nodeCount();
    if (n <= 0 || car.node >= n || car.nextNode >= n) throw SimFault(kNodeOutside);
    // Picks the shorter way round between the two nodes and always walks it forwards. With 100
    // nodes, 98 and 2 give d = 96, so the walk is 98, 99, 0, 1, 2; nodes 5 and 3 give d = 2 and
    // are swapped, so it runs 3, 4, 5.
    std::int32_t d = (std::int32_t{car.node} - std::int32_t{car.nextNode}) % n;
    if (d < 0) d += n;
    std::int32_t from = car.node;
    std::int32_t to = car.nextNode;
    if (d <= n / 2) std::swap(from, to);
    std::int32_t found = -1;
    for (std::int32_t node = from;; node = (node + 1) % n) {
        // A negative word marks a kerb. The walk stops at the first one, so at most one is found
        // in a tick.
        if (world_.kerbWord(node) < 0) {
            found = node;
            break;
        }
        if (node == to) break;
    }
    if (found == -1) {
        cs.kerbNode = -1;
    } else if (found != cs.kerbNode) {
        oneShot(124, speedPitch(124, car.speed), l, car.pan);
        // Remembering the node keeps the same kerb from knocking in each tick that the car spends
        // near it.
        cs.kerbNode = found;
        const float ratio = car.speed / 14.0f;
        // Sets the wait for the second knock, shorter with speed: 16 ticks at 14, 8 ticks at 28.
        // Above 112 it is 0, and the second knock follows in this same tick.
        cs.kerbTimer = ratio >= 1.0f ? 2 * saturatingFloatToInt(8.0f / ratio) : 16;
        if (c <= 1 && (tick_.phase == 2 || tick_.phase == 3) && tick_.silent != 1)
            world_.padLevel(c, std::min(180, saturatingFloatToInt(car.speed + 110.0f)));
    }
    if (cs.kerbTimer == 0) oneShot(125, speedPitch(125, car.speed), l, car.pan);
}

void CarsStep::skid(const ListenerSound& listener, std::int32_t c, std::uint32_t nodeFlags) {
    const CarSound& car = tick_.cars[at(c)];
    const std::int32_t handle = slot(c).skidHandle;
    const float g = std::max(0.0f, (car.speed - real(545)) / real(546));
    const float s = listener.drift;
    std::int32_t pan = 27;
    float strength = 0.0f;
    std::uint32_t bits = 0;
    // The sign of the drift picks the side: below zero the sound is panned to 100 and uses bits 8
    // and 9 of the node word, otherwise 27 and bits 10 and 11. The two bits act as a factor from 0
    // to 3, so a node with 0 there is silent.
    if (s < 0.0f) {
        pan = 100;
        strength = -s * real(547);
        bits = (nodeFlags >> 8) & 3u;
    } else {
        strength = s * real(548);
        bits = (nodeFlags >> 10) & 3u;
    }
    const std::int32_t o = saturatingFloatToInt(static_cast<float>(bits) * strength * g);
    const std::int32_t level = shapeLevel(static_cast<float>(o), 50000);
    const std::int32_t n = saturatingFloatToInt(g * 10.0f);
    // With g at 0.5, n is 5 and the shift is 640 - 640 = 0; slower slides sound lower and faster
    // ones higher.
    const std::uint16_t pitch = addFine(groupPitch(106), add32(mul32(128, n), -640));
    if (keyed(handle)) {
        if (level < 1) {
            d_.keyOffHandle(handle);
        } else {
            d_.setPitchLevel(handle, pitch, static_cast<std::uint16_t>(level));
            d_.setPan(handle, pan, keepSide(), random_);
        }
    } else if (level >= 1) {
        start(106, pitch, level, pan, handle);
    }
}

void CarsStep::tyres(const ListenerSound& listener, std::int32_t c) {
    CarSound& car = tick_.cars[at(c)];
    const bool far = tick_.mode == 1;
    const std::size_t w = far ? 587 : 582;
    float k = 1.0f;
    if (std::fabs(car.elevation) > listener.halfAngleVertical * real(w) ||
        std::fabs(car.angle) > listener.halfAngleHorizontal * real(w + 1))
        k = real(w + 2);
    if (cs_.masterFade.tyreFlag == 0) {
        // This return leaves the tyre byte as it is, so it is still there if the car comes within
        // 25 later.
        if (car.distance > 25.0f) return;
        // Overrides the factor from the view test above, which therefore counts only while
        // tyreFlag is set.
        k = real(w + 3);
    }
    k = k * car.facing;
    if (car.tyreByte == 0) return;
    float base = 65535.0f;
    const float product = car.distance * car.distance * real(w + 4);
    if (product > 198.0f) base = std::min(12975930.0f / product, real(16));
    const float added = far ? 30000.0f : 40000.0f;
    const float limit = far ? 300.0f : 50.0f;
    // The added part keeps distant tyres audible right up to the limit, where the next line cuts
    // them off.
    std::int32_t level =
        saturatingFloatToInt(std::min(static_cast<float>(shapeLevel(base, 65535)) + added, 65535.0f) * k);
    if (car.distance > limit) level = 0;
    // A byte of 255 leaves the pitch alone; each step below it lowers the pitch by 3.
    const std::int32_t fine = car.tyreByte * 3 - 765;
    std::int32_t group = 0;
    std::int32_t pitch = -1;
    if (!far) {
        if (car.distance < 15.0f) {
            group = c <= 1 ? 129 : 128;
            if (group == 129) {
                // For cars 0 and 1 the level is lowered at random. One or two draws are made
                // depending on the level, so a change to the level also changes what later users
                // of the random word get.
                const std::uint32_t first = drawRandom(*random_);
                if (level - static_cast<std::int32_t>(first % 52428) < 0) {
                    level = 0;
                } else {
                    const std::uint32_t second = drawRandom(*random_);
                    level = level - static_cast<std::int32_t>(second % 52428);
                }
            }
            pitch = addFine(groupPitch(group), fine);
        } else {
            group = car.distance < 30.0f ? 129 : 130;
        }
    } else if (car.distance < 30.0f) {
        group = 128;
        pitch = addFine(groupPitch(128), fine);
    } else {
        group = car.distance < 60.0f ? 129 : 130;
    }
    oneShot(group, pitch, level, car.pan);
    // The byte is used up here, so one report makes one sound.
    car.tyreByte = 0;
}

void CarsStep::roadSurface(std::int32_t c) {
    const CarSound& car = tick_.cars[at(c)];
    const std::int32_t handle = cs_.surfaceHandle;
    const std::uint8_t s = car.surface;
    const std::int32_t kind = s & 15;
    if (kind == 10) {
        d_.keyOffHandle(handle);
        return;
    }
    std::int32_t group = 107;
    std::int32_t added = 0;
    std::int32_t gain = 1;
    // The whole byte is tested, not just the kind: kind 0 with a side bit set still gets the
    // raised level, with group 107.
    if (s != 0) {
        gain = 4;
        added = 20000;
        group = 112;
        if (kind == 1)
            added = 30000;
        else if (kind == 2)
            group = 110;
        else if (kind == 3)
            group = 113;
        else if (kind == 4)
            group = 111;
        else
            group = 107;
    }
    const std::int32_t l = saturatingFloatToInt(car.speed * real(579) / 55.0f);
    std::int32_t level =
        shapeLevel(attenuate(static_cast<float>(std::min(l, 20000) / 2), car.distance, real(580), real(16)), 65535);
    if (tick_.mode == 0) level = level / 2;
    level = added + gain * level;
    if (real(581) > car.speed) level = 0;
    level = std::min(level, 65535);
    const std::uint16_t pitch = scalePitch(groupPitch(group), car.pitchShift, 0.5f);
    std::int32_t pan = car.pan;
    if (tick_.mode == 0) {
        // Bits 4 and 5 name the two sides. One alone moves the sound to 96 or 32; both or neither
        // leave it in the middle.
        const bool low = (s & 0x10) != 0;
        const bool high = (s & 0x20) != 0;
        pan = low == high ? 64 : (low ? 96 : 32);
    }
    const auto v = d_.voiceOfHandle(handle);
    // A voice keeps the group it was started with, so a new surface needs a key off and a new
    // start; on the same surface only pitch, level and pan follow.
    if (keyed(handle) && v && d_.voice(*v).group == group) {
        d_.setPitchLevel(handle, pitch, static_cast<std::uint16_t>(level));
        d_.setPan(handle, pan, false, random_);
        return;
    }
    if (keyed(handle)) d_.keyOffHandle(handle);
    start(group, pitch, level, pan, handle);
}

void CarsStep::wind(std::int32_t c) {
    if (tick_.mode != 0) return;
    const CarSound& car = tick_.cars[at(c)];
    const float b = std::max(0.0f, car.speed - real(592));
    const float scaled = b * 936.0f;
    const std::int32_t d = real(593) > scaled ? saturatingFloatToInt(scaled) : 65535;
    // windShade takes the wind away: 0 lets all of it through and 1 silences it. The level is
    // shared by two voices, hence the halves below.
    const std::int32_t f =
        std::min(std::max(0, saturatingFloatToInt((1.0f - car.windShade) * static_cast<float>(d))), 65535);
    const std::int32_t pitch =
        saturatingFloatToInt(static_cast<float>(groupPitch(114)) + 1536.0f + std::min(b * 44.0f, 3072.0f));
    // Pan and pitch offset of the two voices. The second sounds 128 higher, half a note, and each
    // pan is given only at the start.
    const std::array<std::array<std::int32_t, 2>, 2> sides{{{96, 0}, {32, 128}}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::int32_t handle = cs_.windHandles[i];
        const std::int32_t p = pitch + sides[i][1];
        if (keyed(handle))
            d_.setPitchLevel(handle, static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(f / 2));
        else
            start(114, p, f / 2, sides[i][0], handle);
    }
}

void CarsStep::passBy(const ListenerSound& listener, std::int32_t c) {
    const CarSound& car = tick_.cars[at(c)];
    PassByRecord* record = nullptr;
    // A car that already has a record keeps it; otherwise one whose sound has ended is taken. When
    // all four are busy, the car goes without.
    for (PassByRecord& r : cs_.passBys)
        if (r.car == c) record = &r;
    if (record == nullptr)
        for (PassByRecord& r : cs_.passBys)
            if (!keyed(r.handle)) record = &r;
    if (record == nullptr) return;
    const std::int32_t pan = foldPan(car.pan) + 128;
    if (keyed(record->handle)) {
        if (car.distance <= 20.0f && car.speed >= 16.0f) {
            d_.setLevel(record->handle, static_cast<std::uint16_t>(saturatingFloatToInt(car.engineGain * real(544))));
            d_.setPan(record->handle, pan, false, random_);
        } else {
            // The car has gone further than 20 away or slowed below 16, so the sound stops and the
            // record is free for another car.
            d_.keyOffHandle(record->handle);
            record->car = -1;
        }
        return;
    }
    bool may = false;
    if (tick_.mode == 0 && courseDistance(car.node, listener.node, world_.nodeCount()) < 80) may = true;
    if (std::fabs(car.elevation) < listener.halfAngleVertical * real(541) &&
        std::fabs(car.angle) < listener.halfAngleHorizontal * real(542) && listener.moved == 0)
        may = true;
    if (!may || !(car.closing > 40.0f) || !(car.distance < 10.0f)) return;
    const float x = car.position[0];
    const float z = car.position[2];
    // Adding and subtracting the position rounds to the precision that the coordinates have, so
    // this can differ a little from the velocity itself.
    const float dx = (x + car.velocity[0]) - x;
    const float dz = (z + car.velocity[2]) - z;
    const float t = dx * dx + dz * dz;
    // A car with no motion over the ground has no path to project on, and the division below would
    // be by zero.
    if (t == 0.0f) return;
    // w is the time until the car's straight path comes nearest to the listener. A car 8 away
    // along z at velocity 40, and 1 to the side, gives 320 / 1600 = 0.2 and passes at a distance
    // of 1, inside the 5 allowed.
    const float w = ((listener.position[0] - x) * dx + (listener.position[2] - z) * dz) / t;
    const float ex = listener.position[0] - (x + w * dx);
    const float ez = listener.position[2] - (z + w * dz);
    if (!(std::sqrt(ex * ex + ez * ez) < 5.0f) || !(w >= 0.0f) || !(w <= real(543))) return;
    d_.startSound(123, -1, static_cast<std::int16_t>(65530), static_cast<std::int16_t>(pan), 1, record->handle, 0,
                  random_);
    record->car = c;
}

void CarsStep::eventSound(std::int32_t c) {
    CarSound& car = tick_.cars[at(c)];
    CarSlot& cs = slot(c);
    const float s1800 = car.speed * 1800.0f;
    float f = 45874.0f;
    if (!(real(551) < s1800)) f = static_cast<float>(saturatingFloatToInt(s1800 * real(552)));
    const std::int32_t level = shapeLevel(attenuate(f, car.distance, 1.0f, real(16)), 65535);
    const std::uint8_t event = car.eventByte;
    // Event 2 happens once, so it is cleared even when the car is too far away to be heard. Event
    // 1 stays until the byte is changed elsewhere.
    if (event == 2) car.eventByte = 0;
    if ((event != 1 && event != 2) || level == 0) return;
    if (event == 1) {
        if (!keyed(cs.hitHandle)) {
            start(104, -1, level, car.pan, cs.hitHandle);
            cs.hitTimer = 240;
            // 255 matches no car and neither wall side, so the next contact counts as a new hit.
            cs.lastHit = 255;
        }
        if (!keyed(cs.scrapeHandle) && cs.eventFlag == 0) {
            start(118, -1, level, car.pan, cs.scrapeHandle);
            // Keeps the second sound to one start for each event 1; event 2 lowers the flag again.
            cs.eventFlag = 1;
        }
    } else {
        oneShot(103, -1, level, car.pan);
        cs.eventFlag = 0;
        if (keyed(cs.hitHandle)) {
            d_.keyOffHandle(cs.hitHandle);
            cs.hitTimer = 0;
        }
        if (!keyed(cs.scrapeHandle)) start(122, -1, level, car.pan, cs.scrapeHandle);
    }
    cs.scrapeTimer = 30;
}

} // namespace

std::int32_t curveValue(const std::array<std::int16_t, 24>& curve, std::int32_t x) {
    // Starts at the last segment, so an x beyond the table goes on along its slope, and an x
    // before the table does the same with the first segment.
    std::int32_t i = 11;
    for (std::int32_t k = 1; k <= 11; ++k) {
        if (curve[at(k)] > x) {
            i = k;
            break;
        }
    }
    const std::int32_t x0 = curve[at(i - 1)];
    const std::int32_t x1 = curve[at(i)];
    const std::int32_t y0 = curve[at(12 + i - 1)];
    const std::int32_t y1 = curve[at(12 + i)];
    if (x1 == x0) return y0;
    // Interpolates between two points: from (100, 20) to (200, 60), an x of 150 gives 20 + 40 * 50
    // / 100 = 40. Two points with the same x return above, before the division.
    return add32(y0, mul32(y1 - y0, x - x0) / (x1 - x0));
}

std::int32_t courseDistance(std::int32_t a, std::int32_t b, std::int32_t nodes) {
    if (nodes <= 0) throw SimFault(kNodeOutside);
    std::int32_t d = (a - b) % nodes;
    // The remainder takes the sign of a - b, so it is lifted into 0 to nodes - 1 first. On 100
    // nodes, 2 and 98 give -96, then 4, which is the way across the start.
    if (d < 0) d += nodes;
    return std::min(d, nodes - d);
}

void setUpCarSoundHandles(SoundDriverState& state) {
    CarsSoundState& cars = state.cars;
    // Handles are dealt out in one run: the engines take 50 to 1329, the car slots 1330 to 1551,
    // the pass-by records 1552 to 1555, then come the surface and the two wind voices, up to 1558.
    // Adding a handle or changing the order moves every number after it.
    std::int32_t next = 50;
    for (auto& listener : cars.engineSlots) {
        for (EngineSlot& slot : listener) {
            // A zero here would mean that set 0 is already sounding, and the first tick would skip
            // setSwitch.
            slot.lastSet = -1;
            for (auto& set : slot.engineHandles)
                for (std::int32_t& handle : set) handle = next++;
        }
    }
    for (std::int32_t c = 0; c < kSoundCars; ++c) {
        CarSlot& slot = cars.carSlots[at(c)];
        for (std::int32_t& handle : slot.rowHandles) handle = next++;
        slot.extraHandle = next++;
        slot.skidHandle = c < 2 ? next++ : 0; // only the players' cars skid
        slot.hitHandle = next++;
        slot.scrapeHandle = next++;
        // Node 0 is a real node; starting from 0 would make the first kerb there count as already
        // sounded.
        slot.kerbNode = -1;
        slot.kerbTimer = -1;
    }
    for (PassByRecord& passBy : cars.passBys) {
        passBy.car = -1;
        passBy.handle = next++;
    }
    cars.surfaceHandle = next++;
    for (std::int32_t& handle : cars.windHandles) handle = next++;
}

void carsSoundStep(SoundDriver& driver, CarsSoundTick& tick, CarsSoundWorld& world, const RequestPlace& place,
                   std::uint32_t* random, Events& events) {
    // The step object is gone after this line, so anything meant to last has to be in the driver's
    // state or in the caller's tick.
    CarsStep(driver, tick, world, place, random, events).run();
}

} // namespace varnel::sim
