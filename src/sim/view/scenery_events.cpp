/*
 * Runs the scenery's events in a fixed pool of slots: the leader's node starts and stops them,
 * then each running slot plays its animation, gets its bone matrices and reports its sound
 * position. Lamps and the beacon follow at the end. An object's started flag and its slotOf entry
 * tie it to its slot, and both sides must be freed together. The random seed and the scroll angle
 * belong to the pool, not to a slot, so the order in which events are animated affects the result.
 */
#include "sim/view/scenery_events.hpp"

#include "core/contract.hpp"
#include "core/maths.hpp"
#include "sim/events/fault.hpp"
#include "sim/view/scenery_types.hpp"

#include <string>

namespace varnel::sim {

namespace {

constexpr const char* kSceneryStep = "scenery 0x239740";

// The glide choice of a wing beat's first frame: kind 2's rows, then kind 3's.
constexpr std::array<std::uint8_t, 30> kGlideTable{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0,
                                                   0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// The view's motion floats: pi, 2 pi and the three rates.
struct Motion {
    float pi;
    float twoPi;
    float a;
    float b;
    float c;
};

Motion motionOf(const ViewScenery& scenery) {
    return {scenery.motion[0], scenery.motion[1], scenery.motion[2], scenery.motion[3], scenery.motion[4]};
}

// Wraps one way and by one turn, which is enough for values from 0 up to a full turn, as angleOf
// passes.
float wrapAbovePi(float v, const Motion& m) { return v > m.pi ? v - m.twoPi : v; }

// A 16-bit rotation value as an angle: v x 2 x pi x 2^-16, wrapped above pi.
float angleOf(std::int16_t value, const Motion& m) {
    // Going through unsigned makes negative values the upper half of the turn: -16384 becomes
    // 49152, or 1.5 pi, which wraps to -0.5 pi.
    const float v = static_cast<float>(static_cast<std::uint16_t>(value));
    return wrapAbovePi(((v * 2.0f) * m.pi) * (1.0f / 65536.0f), m);
}

const SceneryTypeRow& typeRow(std::int32_t type) {
    if (type < 0 || type >= static_cast<std::int32_t>(kSceneryTypeCount))
        core::contractViolated("a scenery event's type is one of the twenty scenery types");
    return sceneryTypeTable[static_cast<std::size_t>(type)];
}

const std::vector<assets::SceneryBone>& skeletonOf(const ViewScenery& scenery, std::int32_t type) {
    const std::vector<assets::SceneryBone>& bones = scenery.skeletons[typeRow(type).skeletonSlot];
    // The view data's load refuses skeletons the slot's points cannot hold.
    if (bones.size() > kEventPoints) core::contractViolated("a scenery skeleton fits the event's eight points");
    return bones;
}

std::int16_t trackValue(const std::vector<std::int16_t>& values, std::size_t index) {
    if (index >= values.size()) core::contractViolated("a scenery track holds the values its frames name");
    return values[index];
}

Mat4 multiply(const Mat4& a, const Mat4& b) {
    Mat4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            // The brackets fix the order of the sums, and with it the rounding.
            out[4 * i + j] =
                ((a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j]) + a[4 * i + 2] * b[8 + j]) + a[4 * i + 3] * b[12 + j];
        }
    }
    return out;
}

std::uint32_t subNibble(std::int32_t word, std::int32_t sub) {
    // A word packs one 4-bit switch for each of eight course subs, the lowest first: in 0x20, sub
    // 1 reads 2 and the rest 0. Other subs read as 0, which both callers take as off, and the
    // check also keeps the shift within the word.
    if (sub < 0 || sub > 7) return 0;
    return (static_cast<std::uint32_t>(word) >> (4 * sub)) & 0xFu;
}

// from <= node <= to on the sign-extended words taken as unsigned.
bool inRange(std::int32_t from, std::int32_t to, std::uint32_t node) {
    // A negative start becomes a huge value that ordinary nodes never reach, so the range is
    // empty. A range whose start is above its end is empty too; it does not wrap round the course.
    return static_cast<std::uint32_t>(from) <= node && node <= static_cast<std::uint32_t>(to);
}

bool inAnyRange(const SceneryObject& object, std::uint32_t node) {
    const auto& w = object.words;
    return inRange(w[1], w[2], node) || inRange(w[3], w[4], node) || inRange(w[5], w[6], node);
}

void stopSounds(ScenerySoundCalls* calls, std::int32_t kind) {
    if (calls == nullptr || kind < 0) return;
    calls->stop(kind);
    // Kinds 2 and 3 sound as a pair: sceneryEvents starts 3 along with 2, so both must stop here.
    if (kind == 2) calls->stop(3);
}

void startEvent(SceneryEventPool& pool, const ViewScenery& scenery, std::size_t s, std::int32_t sub) {
    if (sub < 0 || sub > 2) {
        const std::string message =
            "a start on course sub " + std::to_string(sub) + ", and the events have light nodes for 0 to 2";
        raiseSimFault(kSceneryStep, message.c_str());
    }
    const SceneryObject& object = scenery.objects[s];
    std::size_t free = kScenerySlots;
    for (std::size_t i = 0; i < kScenerySlots; ++i) {
        if (pool.slots[i].inUse == 0) {
            free = i;
            break;
        }
    }
    // With no free slot the start is dropped quietly. The object's started flag stays 0, so it is
    // tried again on the next tick if its condition still holds.
    if (free == kScenerySlots) return;
    const std::vector<assets::SceneryBone>& bones = skeletonOf(scenery, object.type());
    SceneryEventSlot& slot = pool.slots[free];
    // The whole slot is reset first, so no frame, wing or lamp state is left from the event that
    // used it before.
    slot = SceneryEventSlot{};
    slot.inUse = 1;
    slot.type = object.type();
    slot.object = static_cast<std::int32_t>(s);
    slot.rangeFlag = object.flag;
    slot.lightNode = object.lightNode(static_cast<std::uint32_t>(sub));
    slot.animation = object.animation();
    // Rest positions matter for bones without a translation track, since animateEvent leaves their
    // positions alone.
    for (std::size_t i = 0; i < bones.size(); ++i) slot.points[i].position = bones[i].rest;
    slot.pointCount = static_cast<std::uint8_t>(bones.size());
    const BeaconEntry& beacon = scenery.beacons[static_cast<std::size_t>(slot.type)];
    // Each lamp's blink counter starts at its own keyframe's offset, so lamps of one event can
    // blink out of step.
    for (std::size_t i = 0; i < beacon.count && i < beacon.keyframes.size(); ++i)
        slot.lampCounters[i] = beacon.keyframes[i].w8;
    pool.started[s] = 1;
    pool.slotOf[s] = static_cast<std::uint8_t>(free);
}

void startsAndStops(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts,
                    ScenerySoundCalls* calls) {
    const std::int32_t lap = static_cast<std::int32_t>(facts.leaderLap);
    // Picks which word names the start node for the leader's lap. The last lap is tested before
    // lap 1, so a one-lap race uses 3. In mode 8 the laps cycle, so lap 5 gives 1.
    std::int32_t b = 0;
    if (facts.mode == 8)
        b = lap & 3;
    else if (lap == facts.laps)
        b = 3;
    else if (lap == 1)
        b = 1;
    else if (lap != 0)
        b = 2;
    const std::uint32_t node = facts.leaderNode;
    for (std::size_t s = 0; s < scenery.objects.size(); ++s) {
        const SceneryObject& object = scenery.objects[s];
        if (pool.started[s] == 0) {
            if (subNibble(object.words[SceneryObject::kLightSwitch], facts.courseSub) == 0) continue;
            if (object.flag == 0 && (facts.mode == 3 || facts.mode == 4)) continue;
            // Here only types 10 and 11 run, and they start without any test of the leader's node.
            if (facts.mode == 6) {
                if (object.type() == 10 || object.type() == 11) startEvent(pool, scenery, s, facts.courseSub);
                continue;
            }
            // A flagged object reads words 1 to 6 as three node ranges. An unflagged one reads a
            // single word that must equal the node: b of 0 to 3 picks word 1, 3, 5 or 7.
            const bool starts =
                object.flag != 0
                    ? inAnyRange(object, node)
                    : static_cast<std::uint32_t>(object.words[static_cast<std::size_t>(2 * b + 1)]) == node;
            if (starts) startEvent(pool, scenery, s, facts.courseSub);
        } else if (object.flag != 0 && !inAnyRange(object, node)) {
            pool.started[s] = 0;
            pool.slots[pool.slotOf[s]].inUse = 0;
            stopSounds(calls, typeRow(object.type()).soundKind);
        }
    }
}

void wingBeat(SceneryEventSlot& slot, const ViewScenery& scenery, std::uint8_t motionKind, std::size_t bones,
              std::uint32_t& seed) {
    const Motion m = motionOf(scenery);
    const WingBeat& beat = scenery.wingBeats[motionKind == 2 ? 0 : 1];
    // The choice is made on the first frame and held for the whole beat. One random step picks one
    // of 15 entries, offset by 15 for kind 3; a 0 entry means glide, which is 12 of the 15 for
    // either kind.
    if (slot.wingFrame == 0) {
        seed = seed * 1103515245u + 12345u;
        const std::uint32_t i = (seed & 0x7FFFFFFFu) % 15u + (motionKind == 3 ? 15u : 0u);
        slot.glide = kGlideTable[i] == 0 ? 1 : 0;
    }
    const assets::RotationTrack& track = slot.glide != 0 ? beat.second : beat.first;
    // Each frame holds three values per channel. The extra 3 skips channel 0, because the loop
    // starts at bone 1 and the root keeps the angles of the main animation.
    std::size_t at = (static_cast<std::size_t>(slot.wingFrame) * track.channels) * 3 + 3;
    for (std::size_t i = 1; i < bones; ++i) {
        Vec4& angles = slot.points[i].angles;
        for (std::size_t k = 0; k < 3; ++k) angles[k] = angleOf(trackValue(track.values, at++), m);
        angles[3] = 0.0f;
    }
    slot.wingFrame += 1;
    // Returning to frame 0 makes the next call draw a new choice.
    if (static_cast<std::uint32_t>(slot.wingFrame) >= track.frames) slot.wingFrame = 0;
}

bool animateEvent(SceneryEventPool& pool, SceneryEventSlot& slot, const ViewScenery& scenery) {
    const Motion m = motionOf(scenery);
    const SceneryTypeRow& row = typeRow(slot.type);
    const std::vector<assets::SceneryBone>& bones = skeletonOf(scenery, slot.type);
    if (slot.animation < 0 || static_cast<std::size_t>(slot.animation) >= scenery.animations.size())
        core::contractViolated("a scenery object names one of the view's animations");
    const assets::SceneryAnimation& a = scenery.animations[static_cast<std::size_t>(slot.animation)];
    const std::size_t r = a.rotation.channels;
    const std::size_t q = a.translation.channels;
    const auto frame = static_cast<std::size_t>(slot.frame);
    const float scale = a.translation.floats[3];

    // The translation track has values only for translated bones, so it is indexed by a separate
    // count. If bones 0 and 2 are translated, bone 2 reads channel 1.
    std::size_t translated = 0;
    for (std::size_t i = 0; i < bones.size(); ++i) {
        EventPoint& point = slot.points[i];
        if (i < r) {
            const std::size_t at = (frame * r + i) * 3;
            for (std::size_t k = 0; k < 3; ++k) point.angles[k] = angleOf(trackValue(a.rotation.values, at + k), m);
            point.angles[3] = 0.0f;
        }
        if (bones[i].translated) {
            const std::size_t at = (frame * q + translated++) * 3;
            for (std::size_t k = 0; k < 3; ++k)
                point.position[k] = static_cast<float>(trackValue(a.translation.values, at + k)) * scale;
            point.position[3] = 1.0f;
        }
    }
    // The unscaled offset is added to whatever the root holds, so this relies on the loop above
    // having just rewritten the root's position from the track.
    for (std::size_t k = 0; k < 3; ++k) slot.points[0].position[k] += a.translation.floats[k];

    switch (row.motionKind) {
        case 1: {
            if (bones.size() < 3) core::contractViolated("a rotor's skeleton has three bones");
            Vec4& rotor = slot.points[1].angles;
            // The step is added to the angle the point already holds. That angle carries over from
            // the last tick only where the rotation track has no channel for the bone.
            rotor = {0.0f, wrapAbovePi(rotor[1] + m.a, m), 0.0f, 0.0f};
            Vec4& tail = slot.points[2].angles;
            tail = {wrapAbovePi(tail[0] + m.a, m), 0.0f, 0.0f, 0.0f};
            break;
        }
        case 2:
        case 3:
            wingBeat(slot, scenery, row.motionKind, bones.size(), pool.seed);
            break;
        case 4:
            // Kinds 4 and 5 turn the root by the pool's one scroll angle, in opposite directions,
            // and each such slot moves it as it is animated.
            pool.scroll -= m.b;
            if (pool.scroll < -m.pi) pool.scroll += m.twoPi;
            slot.points[0].angles = {0.0f, pool.scroll, 0.0f, 0.0f};
            break;
        case 5:
            pool.scroll += m.c;
            if (pool.scroll > m.pi) pool.scroll -= m.twoPi;
            slot.points[0].angles = {0.0f, pool.scroll, 0.0f, 0.0f};
            break;
        default:
            break;
    }

    bool ended = false;
    slot.previousFrame = slot.frame;
    slot.frame += 1;
    // With 30 frames, playing frame 29 moves to 30, wraps to 0 and reports the end. The caller
    // decides whether the event stops or loops.
    if (static_cast<std::uint32_t>(slot.frame) >= a.rotation.frames) {
        slot.frame = 0;
        ended = true;
    }

    // A child's matrix is its own pose followed by its parent's matrix. Parents must come before
    // their children in the skeleton, or a child would use the parent's matrix from the tick
    // before.
    for (std::size_t i = 0; i < bones.size(); ++i) {
        EventPoint& point = slot.points[i];
        point.matrix = pointPose(point.angles, point.position);
        const std::int32_t parent = bones[i].parent;
        if (parent < 0) continue;
        const Mat4& p = slot.points[static_cast<std::size_t>(parent)].matrix;
        for (std::size_t row4 = 0; row4 < 4; ++row4) {
            const Vec4 own{point.matrix[4 * row4], point.matrix[4 * row4 + 1], point.matrix[4 * row4 + 2],
                           point.matrix[4 * row4 + 3]};
            const Vec4 moved = core::transformPoint(p, own);
            for (std::size_t k = 0; k < 4; ++k) point.matrix[4 * row4 + k] = moved[k];
        }
    }
    return ended;
}

void spinBeacon(BeaconSpin& beacon, const ViewScenery& scenery) {
    const auto& f = scenery.beaconFloats;
    beacon.angle += f[0];
    if (beacon.angle > f[1]) beacon.angle -= f[2];
    const Mat4 lift = pointPose({0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, f[5], 0.0f});
    const Mat4 turn = pointPose({0.0f, beacon.angle, 0.0f, 0.0f}, {f[3], -832.0f, f[4], 0.0f});
    // The lift comes first, so the turn swings it round: the beacon circles at distance f[5]
    // around the point (f[3], -832, f[4]).
    beacon.matrix = multiply(lift, turn);
    beacon.valid = 1;
}

void runLamps(SceneryEventSlot& slot, const ViewScenery& scenery, const SceneryEventFacts& facts) {
    // Cleared before the in-use test, so a slot freed earlier in the tick shows no lamps.
    slot.lampMask = 0;
    if (slot.inUse == 0) return;
    // Called for its range check alone, as the type indexes the beacons next.
    typeRow(slot.type);
    const BeaconEntry& beacon = scenery.beacons[static_cast<std::size_t>(slot.type)];
    for (std::size_t i = 0; i < beacon.count && i < beacon.keyframes.size(); ++i) {
        const BeaconKeyframe& key = beacon.keyframes[i];
        if (subNibble(key.w9, facts.courseSub) == 0) continue;
        bool lit = true;
        if (key.w6 != 0) {
            // The count is read before it steps, so the lamp is lit from 0 to w7 inclusive: with
            // w6 10 and w7 3 that is 4 ticks in 10. A pause freezes the count but leaves the lamp
            // as it was. A w6 of 0 means a steady light.
            const std::int32_t d = slot.lampCounters[i];
            if (facts.paused == 0) slot.lampCounters[i] = (d + 1) % key.w6;
            lit = key.w7 >= d;
        }
        if (lit) slot.lampMask = static_cast<std::uint8_t>(slot.lampMask | (1u << i));
    }
}

} // namespace

Mat4 pointPose(const Vec4& angles, const Vec4& position) {
    const core::SineCosine x = core::sinCos(angles[0]);
    const core::SineCosine y = core::sinCos(angles[1]);
    const core::SineCosine z = core::sinCos(angles[2]);
    const Mat4 rz{z.cosine, z.sine, 0.0f, 0.0f, -z.sine, z.cosine, 0.0f, 0.0f,
                  0.0f,     0.0f,   1.0f, 0.0f, 0.0f,    0.0f,     0.0f, 1.0f};
    const Mat4 ry{y.cosine, 0.0f, -y.sine,  0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                  y.sine,   0.0f, y.cosine, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const Mat4 rx{1.0f, 0.0f,    0.0f,     0.0f, 0.0f, x.cosine, x.sine, 0.0f,
                  0.0f, -x.sine, x.cosine, 0.0f, 0.0f, 0.0f,     0.0f,   1.0f};
    const Mat4 t{1.0f, 0.0f, 0.0f, 0.0f, 0.0f,        1.0f,        0.0f,        0.0f,
                 0.0f, 0.0f, 1.0f, 0.0f, position[0], position[1], position[2], 1.0f};
    // With row vectors the leftmost matrix acts first: Z, then Y, then X, then the move. The
    // position's fourth value is not used.
    return multiply(multiply(multiply(rz, ry), rx), t);
}

SceneryEventFacts sceneryEventFacts(const RaceState& state) {
    SceneryEventFacts facts;
    // Car 0 of the state stands for the leader in these facts, whatever its place in the race.
    facts.leaderNode = static_cast<std::uint32_t>(state.cars[0].node);
    facts.leaderLap = static_cast<std::uint32_t>(state.cars[0].lapCount);
    facts.laps = static_cast<std::int32_t>(state.hub[hub::lapThreshold]);
    facts.mode = static_cast<std::int32_t>(state.hub[hub::modeWord]);
    facts.courseSub = static_cast<std::int32_t>(state.hub[hub::courseSub]);
    facts.firstTick = state.flyoverTickCounter == 1 ? 1 : 0;
    facts.paused = state.hub[hub::paused] != 0 ? 1 : 0;
    facts.libraryRandom = static_cast<std::int32_t>(state.libraryRandom);
    return facts;
}

void sceneryEvents(SceneryEventPool& pool, const ViewScenery& scenery, const SceneryEventFacts& facts,
                   ScenerySoundCalls* calls) {
    // The first tick frees the slots and flags but leaves the pool's ready mark, so the seed and
    // scroll below are not taken again.
    if (facts.firstTick != 0) {
        pool.started.fill(0);
        pool.slotOf.fill(0);
        for (SceneryEventSlot& slot : pool.slots) slot.inUse = 0;
    }
    if (scenery.objects.empty()) return;
    // The pool's started flags are indexed by object, so there may be no more objects than slots.
    if (scenery.objects.size() > kScenerySlots) raiseSimFault(kSceneryStep, "more events than the pool has flags");
    if (pool.ready == 0) {
        pool.ready = 1;
        pool.scroll = scenery.sceneryFloat;
        pool.seed = static_cast<std::uint32_t>(facts.libraryRandom);
    }
    // Starts come before the animation, so a new event plays its first frame in the same tick.
    startsAndStops(pool, scenery, facts, calls);

    // Going type by type, then by slot, fixes the order in which events draw from the shared seed
    // and scroll.
    for (std::int32_t t = 0; t < static_cast<std::int32_t>(kSceneryTypeCount); ++t) {
        const std::int32_t kind = sceneryTypeTable[static_cast<std::size_t>(t)].soundKind;
        for (SceneryEventSlot& slot : pool.slots) {
            if (slot.inUse == 0 || slot.type != t) continue;
            const bool ended = facts.paused == 0 && animateEvent(pool, slot, scenery);
            if (calls != nullptr && kind >= 0) {
                // The sound takes the root's position from the matrix, so it must come after the
                // animation. It is reported on every tick, also in a pause, when the matrix keeps
                // its last value.
                const Mat4& m = slot.points[0].matrix;
                const std::array<float, 4> at{m[12], m[13], m[14], m[15]};
                calls->start(kind, at);
                if (kind == 2) calls->start(3, at);
            }
            // Flagged events loop until the leader leaves their ranges. The others free both the
            // flag and the slot, so the object can start again later.
            if (ended && slot.rangeFlag == 0) {
                pool.started[static_cast<std::size_t>(slot.object)] = 0;
                slot.inUse = 0;
                stopSounds(calls, kind);
            }
        }
    }

    for (SceneryEventSlot& slot : pool.slots) runLamps(slot, scenery, facts);
    if (scenery.beaconSwitch != 0 && facts.paused == 0) spinBeacon(pool.beacon, scenery);
}

} // namespace varnel::sim
