/*
 * Compares the cars of a race with one another, working from keys that measure their way along a
 * closed ring. One part finds neighbours, another sorts the cars and settles contacts, and others
 * give out places, fill sound records and fade status levels. carsInTurn drives the contact work:
 * it clears the marks, builds the order ring and cursor in the hub, then runs contacts and
 * courseHeadings car by car. The hub's car list and the car records are the shared state, and one
 * car's contacts can move another, so the order of turns affects the outcome.
 */
#include "sim/physics/car_order.hpp"

#include "core/maths.hpp"
#include "sim/physics/course_lookup.hpp"
#include "sim/physics/course_probe.hpp"
#include "sim/physics/rumble_sparks.hpp"
#include "sim/state/sim_fault.hpp"

#include <bit>
#include <cmath>

namespace varnel::sim {

namespace {

// The subtraction is done unsigned because signed overflow is undefined; keys far apart wrap
// instead. INT32_MIN minus 1 gives INT32_MAX.
std::int32_t wrapDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Negating through unsigned keeps INT32_MIN defined, but that one value comes back unchanged and
// still negative.
std::int32_t magnitude(std::int32_t value) {
    return value < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value)) : value;
}

// A float truncated to an unsigned word: 0 when negative (or NaN), all ones
// at 2^32 or more.
std::uint32_t unsignedWord(float value) {
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also
    // returns 0.
    if (!(value >= 0.0f)) return 0;
    // Converting a float that does not fit the integer type is undefined, so large values are
    // caught before the cast.
    if (value >= 4294967296.0f) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(value);
}

// The constants are stored as raw 32-bit words, and bit_cast reinterprets the word as a float
// without converting its value.
float orderConstantAt(const SimData& simData, std::size_t word) {
    return std::bit_cast<float>(simData.constants.at(word));
}

// The mask keeps the shift below 32. Bodies whose contactBit is equal modulo 32 share one bit and
// cannot be told apart in the contact and stack words.
std::uint32_t bitOf(const BodyRecord& body) { return 1u << (body.contactBit & 31u); }

std::int32_t carTotal(const RaceState& state) { return static_cast<std::int32_t>(state.hub[hub::carCount]); }

std::uint32_t raceCar(const RaceState& state, std::size_t index) { return state.hub.at(hub::raceCars + index); }

// Bubble sort of list indices by key; `descending` swaps when the earlier
// key is smaller. Equal keys keep their order.
void sortOrder(std::array<std::int32_t, 14>& order, const std::array<std::int32_t, 14>& keys, std::int32_t count,
               bool descending) {
    // Only `order` is rearranged; `keys` stays in list order and is read through it. Keys 30, 10,
    // 20 sorted ascending give the order 1, 2, 0.
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        for (std::int32_t j = count - 1; j > i; --j) {
            const std::int32_t later = keys[static_cast<std::size_t>(order[static_cast<std::size_t>(j)])];
            const std::int32_t earlier = keys[static_cast<std::size_t>(order[static_cast<std::size_t>(j - 1)])];
            if (descending ? earlier < later : later < earlier)
                std::swap(order[static_cast<std::size_t>(j - 1)], order[static_cast<std::size_t>(j)]);
        }
    }
}

// The stack relation is held twice, once in each car's word under the other's bit, so both sides
// must change together.
void clearStack(ContactCar self, ContactCar other) {
    self.car->stackBits &= ~bitOf(*other.body);
    other.car->stackBits &= ~bitOf(*self.body);
}

void setStack(ContactCar self, ContactCar other) {
    self.car->stackBits |= bitOf(*other.body);
    other.car->stackBits |= bitOf(*self.body);
}

// The footprint's corners in the world, x and z.
struct Flat {
    float x;
    float z;
};

// Height is dropped here, so the overlap tests built on these corners see the cars flat from
// above.
std::array<Flat, 4> worldCorners(const Mat4& toWorld, const std::array<Vec4, 4>& corners) {
    std::array<Flat, 4> out{};
    for (std::size_t k = 0; k < 4; ++k) {
        const Vec4 p = core::transformPoint(toWorld, corners[k]);
        out[k] = {p[0], p[2]};
    }
    return out;
}

// The footprint's edges run 0 to 1, 1 to 3, 3 to 2 and 2 to 0.
constexpr std::array<std::size_t, 5> kRing{0, 1, 3, 2, 0};

// A cross product: its sign tells the side of the line from d to e, and its size is p's distance
// from that line times the edge length. With d at (0, 0), e at (0, 2) and p at (1, 1) it is 2. A
// tolerance compared with it therefore scales with the length of the edge.
float sideValue(Flat p, Flat d, Flat e) { return (p.x - e.x) * (e.z - d.z) - (p.z - e.z) * (e.x - d.x); }

// Depends on the ring order making the inner side positive for all four edges. A corner short of
// the tolerance on any one edge counts as outside.
bool cornerInside(Flat p, const std::array<Flat, 4>& other, float tolerance) {
    for (std::size_t k = 0; k < 4; ++k) {
        if (tolerance > sideValue(p, other[kRing[k]], other[kRing[k + 1]])) return false;
    }
    return true;
}

// Two segments are apart when both ends of one lie on the same side of the other's line. The first
// half tests r and t against the line p to q, the second tests p and q against r to t; either one
// is enough. On the non-negative side one end must also reach the tolerance, so a near touch
// counts as meeting.
bool edgesApart(Flat p, Flat q, Flat r, Flat t, float tolerance) {
    const float a = (r.x - p.x) * (p.z - q.z) - (r.z - p.z) * (p.x - q.x);
    const float b = (t.x - p.x) * (p.z - q.z) - (t.z - p.z) * (p.x - q.x);
    if ((b >= 0.0f && tolerance <= a) || (b < 0.0f && a < 0.0f)) return true;
    const float c = (p.x - r.x) * (r.z - t.z) - (p.z - r.z) * (r.x - t.x);
    const float d = (q.x - r.x) * (r.z - t.z) - (q.z - r.z) * (r.x - t.x);
    return (d >= 0.0f && tolerance <= c) || (d < 0.0f && c < 0.0f);
}

// Once into -pi to pi.
float orderWrapOnce(float angle) {
    // One turn is enough for the difference of two angles that each lie within -pi to pi. An input
    // of 4.0 becomes about -2.283; anything beyond three pi would still be out of range.
    if (angle > 3.1415927f) return angle - 6.2831855f;
    if (angle < -3.1415927f) return angle + 6.2831855f;
    return angle;
}

// Narrows a footprint by moving x inward from either side: with a margin of 0.1, 1 becomes 0.9 and
// -1 becomes -0.9. An x smaller than the margin crosses zero.
float towardZero(float x, float margin) { return x >= 0.0f ? x - margin : x + margin; }

Vec4 scaled(const Vec4& v, float factor) { return {v[0] * factor, v[1] * factor, v[2] * factor, v[3] * factor}; }

void addTo(Vec4& v, const Vec4& change) {
    for (std::size_t k = 0; k < 4; ++k) v[k] = v[k] + change[k];
}

// One corner's movement over the tick, seen from the other car, with its signed side values
// against the crossed edge at the start and the end.
struct CornerMove {
    Vec4 delta;
    float before;
    float after;
};

// Settles one corner of `a` crossing one edge of `b`: marks the hit, pushes one car out, raises
// the impact level and exchanges velocity. `a` and `b` are `self` and `other` in the order given
// by selfFirst, so marks and push signs must be turned back to self and other.
void contactResponse(ContactCar a, ContactCar b, bool selfFirst, ContactCar self, ContactCar other,
                     const ContactConstants& constants, std::uint32_t edge, std::uint32_t cornerBit,
                     const CornerMove& move, ContactHits& hits) {
    // Corner hits use bits 0 to 3 and edge hits bits 4 to 7 of the same word.
    const std::uint32_t edgeBit = 1u << (edge + 4u);
    if (selfFirst) {
        hits.self |= cornerBit;
        hits.other |= edgeBit;
    } else {
        hits.self |= edgeBit;
        hits.other |= cornerBit;
    }
    // Side values grow in proportion to distance from the edge, so this is the share of the move
    // that lies past it, plus a margin. With 3 before, -1 after and a margin of 0.2, it is 1.2 / 4
    // = 0.3 of the move.
    const float f = (std::fabs(move.after) + constants.pushMargin) / (std::fabs(move.before) + std::fabs(move.after));
    Vec4 local = scaled(move.delta, f);
    // The push acts across the edge only: odd edges keep x, even edges keep z, both in b's frame.
    if ((edge & 1u) != 0)
        local[2] = 0.0f;
    else
        local[0] = 0.0f;
    // The negated yaw undoes the turn into b's frame made by pairTransform, giving the push in
    // world axes.
    const core::SineCosine turn = core::sinCos(-b.car->angles[1]);
    const float sn = turn.sine;
    const float cs = turn.cosine;
    hits.push = {local[0] * cs + local[2] * sn, local[1], (-sn) * local[0] + cs * local[2], local[3]};

    self.car->lastContactBit = bitOf(*other.body);
    other.car->lastContactBit = bitOf(*self.body);

    // The velocity of `a` from before, turned into b's frame, less b's own travel: how fast `a`
    // closes on `b`.
    Vec4 r = core::transformPoint(b.car->orientationInverse, a.car->previousVelocity);
    for (std::size_t k = 0; k < 4; ++k) r[k] = r[k] - b.car->previousTravel[k];
    float g = 0.0f;
    float f2 = 0.0f;
    // Only the component across the edge is kept, and it is enlarged by 8 or 5 in its own
    // direction. Even a closing speed of zero therefore gives a real kick, taken as negative.
    if ((edge & 1u) != 0)
        g = r[0] > 0.0f ? r[0] + 8.0f : r[0] - 8.0f;
    else
        f2 = r[2] > 0.0f ? r[2] + 5.0f : r[2] - 5.0f;

    const float speed = std::sqrt(f2 * f2 + g * g);
    const float capped = 20.0f < speed ? 20.0f : speed;
    // Maps a speed of 0 to 20 onto 0 to 255. A closing speed of 2 over an odd edge becomes 10 and
    // gives 127.5; the least an odd edge can give is 8, or 102.
    const float level = capped * 255.0f / 20.0f;
    const std::int32_t impact = std::isnan(level) ? 0 : core::consoleWord(level);
    // Keeps the hardest impact since clearRestarts set the level to 0. Only `self` is raised,
    // whichever car supplied the corner.
    if (impact > self.car->impactLevel) self.car->impactLevel = impact;

    // Only one car is moved: normally `other`, but `self` when `other` is immovable. The signs
    // make the owner of the corner step back against its move, or the owner of the edge give way
    // along it.
    const bool selfPushed = other.car->immovable == 1;
    const float sign = selfFirst ? 1.0f : -1.0f;
    CarRecord& pushed = selfPushed ? *self.car : *other.car;
    const float direction = selfPushed ? -sign : sign;
    pushed.position[0] = pushed.position[0] + direction * hits.push[0];
    pushed.position[2] = pushed.position[2] + direction * hits.push[2];

    const Vec4 change{g, r[1], f2, r[3]};
    // The change is split into equal and opposite halves, so what `a` loses `b` gains.
    const Vec4 toB = core::transformPoint(b.car->orientation, scaled(change, 0.5f));
    const Vec4 toA = core::transformPoint(b.car->orientation, scaled(change, -0.5f));
    // contactBits is merged only after both corner passes of a pair, so several corners of the
    // first touching pair add up here, while later pairs in the same tick leave this car's
    // velocity alone.
    if (a.car->contactBits == 0) addTo(a.car->velocity, toA);
    if (b.car->contactBits == 0) addTo(b.car->velocity, toB);
}

} // namespace

// ---- Neighbours ----------------------------------------------------------------

NeighbourSet nearestOnRing(std::span<const std::int32_t> keys, std::int32_t self, std::int32_t ringLength) {
    // Needs a positive ring length and a valid `self`, since both are used without a check: one as
    // a divisor, the other as an index.
    const std::int32_t half = ringLength / 2;
    struct Entry {
        std::int32_t index;
        std::int32_t gap;
        std::int32_t size;
    };
    std::array<Entry, 14> kept{};
    std::int32_t n = 0;
    const auto count = static_cast<std::int32_t>(keys.size());
    for (std::int32_t i = 0; i < count && n < 14; ++i) {
        if (i == self) continue;
        std::int32_t d =
            wrapDifference(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(self)]) % ringLength;
        // Folds the difference to the shorter way round. On a ring of 1000, a car at 20 seen from
        // 950 differs by -930, which becomes 70 ahead. A gap of exactly 500 becomes -500 and
        // counts as behind.
        if (d >= half) d -= ringLength;
        if (d < -half) d += ringLength;
        kept[static_cast<std::size_t>(n++)] = {i, d, magnitude(d)};
    }
    // Sorts by distance regardless of direction, so the split below fills both lists nearest
    // first. Equal distances keep list order.
    for (std::int32_t j = 0; j + 1 < n; ++j) {
        for (std::int32_t k = n - 1; k > j; --k) {
            auto& later = kept[static_cast<std::size_t>(k)];
            auto& earlier = kept[static_cast<std::size_t>(k - 1)];
            if (later.size < earlier.size) std::swap(later, earlier);
        }
    }
    NeighbourSet set;
    set.ahead.fill(-1);
    // Unused places keep index -1 with a gap of half the ring, as far away as a car can be.
    set.aheadGaps.fill(half);
    set.behind.fill(-1);
    set.behindGaps.fill(-half);
    std::size_t ahead = 0;
    std::size_t behind = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        const Entry& entry = kept[static_cast<std::size_t>(k)];
        // A gap of 0 counts as ahead, so two cars that are level each list the other ahead. Cars
        // past the seventh on a side are dropped.
        if (entry.gap >= 0) {
            if (ahead < 7) {
                set.ahead[ahead] = entry.index;
                set.aheadGaps[ahead++] = entry.gap;
            }
        } else if (behind < 7) {
            set.behind[behind] = entry.index;
            set.behindGaps[behind++] = entry.gap;
        }
    }
    return set;
}

void carNeighbours(RaceState& state, std::uint32_t car, std::int32_t ringLength) {
    const std::int32_t count = carTotal(state);
    std::array<std::int32_t, 14> keys{};
    std::array<std::uint32_t, 14> refs{};
    // The car must be in the race list, because this index is used to read its key.
    std::int32_t self = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        refs[static_cast<std::size_t>(i)] = raceCar(state, static_cast<std::size_t>(i));
        keys[static_cast<std::size_t>(i)] = carRef(state, refs[static_cast<std::size_t>(i)]).rankKey;
        if (refs[static_cast<std::size_t>(i)] == car) self = i;
    }
    const NeighbourSet set = nearestOnRing(std::span(keys.data(), static_cast<std::size_t>(count)), self, ringLength);
    CarRecord& record = carRef(state, car);
    auto refAt = [&](std::int32_t index) {
        // Turns list indices back into car references; a missing neighbour is stored as 0, not -1.
        return index < 0 ? 0 : static_cast<std::int32_t>(refs[static_cast<std::size_t>(index)]);
    };
    for (std::size_t k = 0; k < 7; ++k) {
        record.aheadCars[k] = refAt(set.ahead[k]);
        record.aheadGaps[k] = set.aheadGaps[k];
        record.behindCars[k] = refAt(set.behind[k]);
        record.behindGaps[k] = set.behindGaps[k];
    }
}

void neighboursOfAllCars(TickFrame& frame) {
    RaceState& state = carCountGuard(frame.state, "neighboursOfAllCars");
    const std::int32_t ringLength = frame.course.ringLength;
    const std::int32_t count = carTotal(state);
    if (count != 0) {
        // With a car listed twice, carNeighbours would take the later entry as the car itself and
        // report the earlier one as its neighbour at gap 0.
        bool twice = false;
        for (std::int32_t i = 0; i < count; ++i) {
            for (std::int32_t j = 0; j < i; ++j) {
                if (raceCar(state, static_cast<std::size_t>(i)) == raceCar(state, static_cast<std::size_t>(j)))
                    twice = true;
            }
        }
        if (ringLength <= 0 || twice)
            raiseSimFault("neighboursOfAllCars",
                          "no neighbours without a positive ring or with a car in the list twice");
    }
    for (std::int32_t i = 0; i < count; ++i)
        carNeighbours(state, raceCar(state, static_cast<std::size_t>(i)), ringLength);
}

// ---- The sound record of a computer car -------------------------------------------

void excursionMark(TickFrame& frame, std::uint32_t computerIndex) {
    RaceState& state = frame.state;
    const std::uint32_t players = state.hub[hub::playerCount];
    // The first test keeps the sum of players and index from wrapping. With two players, index 12
    // would be entry 14 of a list that ends at 13, so it is refused.
    if (players > 0x7FFFFFFFu || computerIndex >= 13u || players + computerIndex >= 14u || computerIndex + 2u >= 16u)
        raiseSimFault("excursionMark", "asks for a car beyond the race's lists");
    // `a` is taken from the race list just past the players, `m` from the computer cars' own list
    // at the same index.
    const CarRecord& a = carRef(state, raceCar(state, players + computerIndex));
    const CarRecord& m = carRef(state, state.hub[hub::computerCars + computerIndex]);
    CarSoundFacts& sound = state.carSounds[computerIndex + 2];
    const float threshold = orderConstantAt(frame.simData, constants::driveThreshold);
    sound.engineSet = a.acceleratorOutput > threshold ? 1 : 0;
    sound.load = a.acceleratorOutput;
    sound.position = a.position;
    sound.rotation = a.angles;
    sound.velocity = a.velocity;
    // Cut to the low 16 bits after the conversion, so 70000 would be stored as 4464.
    sound.rpmWord = static_cast<std::uint16_t>(unsignedWord(a.rpm));
    sound.node = static_cast<std::uint16_t>(a.node);
    sound.nextNode = static_cast<std::uint16_t>(a.previousNode);
    sound.speed = a.speed;
    // A zero level writes nothing, so the byte from an earlier tick stays.
    if (m.dumpLevel != 0) sound.tyreByte = static_cast<std::uint8_t>(m.dumpLevel);
    if (m.swerveYaw != 0.0f && m.rearGrounded != 0) {
        const float span = orderConstantAt(frame.simData, constants::excursionConstants);
        const float floor = orderConstantAt(frame.simData, constants::excursionConstants + 1);
        const float scale = orderConstantAt(frame.simData, constants::excursionConstants + 2);
        const float yaw = std::fabs(m.swerveYaw);
        // Yaw is capped at `span` and taken as a share of it, then raised to at least `floor`
        // before scaling. If span were 0.5, floor 0.2 and scale 1000, a yaw of -0.25 would give
        // 500 and one of 0.05 would give 200.
        const float share = (span < yaw ? span : yaw) / span;
        const float level = (floor < share ? share : floor) * scale;
        sound.carState = 2;
        sound.rowPitch = 0x4000;
        sound.rowRpm = static_cast<std::uint16_t>(unsignedWord(level));
    } else {
        // Only the state is reset; rowPitch and rowRpm keep their last values.
        sound.carState = 0;
    }
}

// ---- Order and contacts -------------------------------------------------------------

ContactConstants readContactConstants(const SimData& simData) {
    ContactConstants out;
    const std::size_t at = constants::contactConstants;
    out.cornerMargin = orderConstantAt(simData, at);
    out.edgeMargin = orderConstantAt(simData, at + 1);
    out.pushMargin = orderConstantAt(simData, at + 2);
    out.sideTolerance = orderConstantAt(simData, at + 3);
    for (std::size_t k = 0; k < 3; ++k) out.overlapTolerance[k] = orderConstantAt(simData, at + 4 + k);
    return out;
}

void clearRestarts(RaceState& state) {
    // Must run before the tick's contacts, which read contactBits to decide on velocity changes
    // and only ever raise impactLevel. stackBits is left alone, so stacking carries over from tick
    // to tick.
    carCountGuard(state, "clearRestarts");
    const std::int32_t count = carTotal(state);
    for (std::int32_t i = 0; i < count; ++i) {
        CarRecord& car = carRef(state, raceCar(state, static_cast<std::size_t>(i)));
        car.contactBits = 0;
        car.lastContactBit = 0;
        car.impactLevel = 0;
    }
}

void orderCars(RaceState& state, std::int32_t ringLength) {
    carCountGuard(state, "orderCars");
    const std::int32_t count = carTotal(state);
    std::array<std::int32_t, 14> keys{};
    std::array<std::int32_t, 14> order{};
    for (std::int32_t i = 0; i < count; ++i) {
        keys[static_cast<std::size_t>(i)] = carRef(state, raceCar(state, static_cast<std::size_t>(i))).orderKey;
        order[static_cast<std::size_t>(i)] = i;
    }
    sortOrder(order, keys, count, false);
    // The cursor goes to the car just after the widest gap between sorted neighbours. On a ring of
    // 1000, keys 10, 20 and 900 have gaps of 10 and 880, the latter folded to 120, so the cursor
    // is 2 and the turns run 900, 10, 20. The first of equal gaps wins.
    const std::int32_t half = ringLength / 2;
    std::int32_t widest = 0;
    std::int32_t cursor = 0;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        std::int32_t g = wrapDifference(keys[static_cast<std::size_t>(order[static_cast<std::size_t>(i + 1)])],
                                        keys[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])]);
        if (g >= half) g -= ringLength;
        if (g < -half) g += ringLength;
        g = magnitude(g);
        if (g > widest) {
            widest = g;
            cursor = i + 1;
        }
    }
    for (std::int32_t j = 0; j < count; ++j)
        state.hub[hub::orderRing + static_cast<std::size_t>(j)] =
            raceCar(state, static_cast<std::size_t>(order[static_cast<std::size_t>(j)]));
    state.hub[hub::ringCursor] = static_cast<std::uint32_t>(cursor);
}

int contacts(TickFrame& frame, std::uint32_t car) {
    RaceState& state = frame.state;
    const std::int32_t n = carTotal(state);
    if (n < 0 || n > 14) return 1;
    const auto cursor = static_cast<std::int32_t>(state.hub[hub::ringCursor]);
    // A cursor equal to the count is accepted because pairContacts steps back before it reads a
    // slot.
    if (n > 0 && (cursor < 0 || cursor > n)) return 2;
    auto ringAt = [&](std::int32_t j) { return state.hub[hub::orderRing + static_cast<std::size_t>(j)]; };
    bool others = false;
    for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < i; ++j) {
            if (ringAt(i) == ringAt(j)) return 3;
        }
        if (ringAt(i) != car) others = true;
    }
    const std::int32_t ringLength = frame.course.ringLength;
    // The ring length matters only when there is another car to compare with; a car alone never
    // reaches the division by it.
    if (others && ringLength == 0) return 4;
    if (others && ringLength < 0) return 5;
    const std::span<const BodyRecord> bodies(frame.simData.bodies);
    const ContactCar self{&carRef(state, car), &bodyRef(bodies, car)};
    PairList pairs{};
    for (std::int32_t j = 0; j < n; ++j) {
        const std::uint32_t other = ringAt(j);
        // The car's own slot stays null, which pairContacts skips. Pairs keep their ring positions
        // so that the cursor fits this list too.
        if (other == car) continue;
        pairs[static_cast<std::size_t>(j)] = {&carRef(state, other), &bodyRef(bodies, other)};
    }
    pairContacts(self, pairs, n, cursor, readContactConstants(frame.simData), ringLength);
    return 0;
}

void pairContacts(ContactCar self, const PairList& others, std::int32_t carCount, std::int32_t ringCursor,
                  const ContactConstants& constants, std::int32_t ringLength) {
    const std::int32_t half = ringLength / 2;
    std::int32_t slot = ringCursor;
    for (std::int32_t visit = 0; visit < carCount; ++visit) {
        // Walks backwards from the cursor and wraps at 0: with five cars and a cursor of 2 the
        // slots are 1, 0, 4, 3, 2.
        slot = slot == 0 ? carCount - 1 : slot - 1;
        const ContactCar other = others[static_cast<std::size_t>(slot)];
        if (other.car == nullptr) continue;
        CarRecord& s = *self.car;
        CarRecord& o = *other.car;
        std::int32_t e = wrapDifference(o.orderKey, s.orderKey) % ringLength;
        if (e > half)
            e -= ringLength;
        else if (e < -half)
            e += ringLength;
        const float dx = s.position[0] - o.position[0];
        const float dz = s.position[2] - o.position[2];
        // Cheap rejection before the footprint work: too far apart along the ring, across the
        // course or in the plane. Such a pair also loses its stack bits.
        if (magnitude(e) > 800 || std::fabs(o.lateralOffset - s.lateralOffset) > 6.0f ||
            std::sqrt(dx * dx + dz * dz) > 6.0f) {
            clearStack(self, other);
            continue;
        }
        // This does not end the visit: a pair whose footprints are apart can be marked again just
        // below if its heights differ by 2 or more. The bit otherwise survives while the
        // footprints overlap, which keeps a pair stacked once its height difference drops under 2.
        if (footprintOverlap(s.orientation, self.body->corners, o.orientation, other.body->corners,
                             constants.overlapTolerance) == 0)
            clearStack(self, other);
        const float dy = s.position[1] - o.position[1];
        if ((s.stackBits & bitOf(*other.body)) == 0 && std::fabs(dy) >= 2.0f) setStack(self, other);
        if ((s.stackBits & bitOf(*other.body)) != 0) {
            // Holds a stacked pair exactly 2 apart by lowering the y of whichever car has the
            // smaller one and stopping its vertical speed. With self at 11.5 and other at 10,
            // other goes to 9.5.
            if (dy >= 0.0f && dy < 2.0f) {
                o.position[1] = o.position[1] - (2.0f - dy);
                o.velocity[1] = 0.0f;
            } else if (dy < 0.0f && dy > -2.0f) {
                s.position[1] = s.position[1] - (dy + 2.0f);
                s.velocity[1] = 0.0f;
            }
            // Stacked cars take no sideways contact.
            continue;
        }
        ContactHits hits;
        // Corners of `self` are tried against `other`, then the reverse. The second pass reads the
        // positions afresh, so it sees any push made by the first.
        cornerPass(self, other, true, constants, hits);
        cornerPass(self, other, false, constants, hits);
        clearStack(self, other);
        s.contactBits |= hits.self;
        o.contactBits |= hits.other;
    }
}

// The tests run from corners of one inside the other to crossing edges, and the first success
// decides the code. The edge test is needed for footprints laid across each other like a plus
// sign, where no corner is inside.
int footprintOverlap(const Mat4& firstToWorld, const std::array<Vec4, 4>& firstCorners, const Mat4& secondToWorld,
                     const std::array<Vec4, 4>& secondCorners, const std::array<float, 3>& tolerances) {
    const std::array<Flat, 4> first = worldCorners(firstToWorld, firstCorners);
    const std::array<Flat, 4> second = worldCorners(secondToWorld, secondCorners);
    for (const Flat& p : first) {
        if (cornerInside(p, second, tolerances[0])) return 1;
    }
    for (const Flat& p : second) {
        if (cornerInside(p, first, tolerances[1])) return 2;
    }
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            if (!edgesApart(first[kRing[i]], first[kRing[i + 1]], second[kRing[j]], second[kRing[j + 1]],
                            tolerances[2]))
                return 3;
        }
    }
    return 0;
}

// Builds the transform from A's frame to B's: a turn by -yawA, the offset, then a turn by yawB
// that also turns the offset. With equal yaws the turns cancel and only the turned offset remains.
Mat4 pairTransform(float yawA, const Vec4& offset, float yawB) {
    const core::SineCosine first = core::sinCos(-yawA);
    const core::SineCosine second = core::sinCos(yawB);
    const float s1 = first.sine;
    const float c1 = first.cosine;
    const float s2 = second.sine;
    const float c2 = second.cosine;
    return {c1 * c2 + (-s1) * s2,
            0.0f,
            c1 * (-s2) + (-s1) * c2,
            0.0f,
            0.0f,
            1.0f,
            0.0f,
            0.0f,
            s1 * c2 + c1 * s2,
            0.0f,
            s1 * (-s2) + c1 * c2,
            0.0f,
            offset[0] * c2 + offset[2] * s2,
            offset[1],
            offset[0] * (-s2) + offset[2] * c2,
            1.0f};
}

// Sweeps the corners of one car over the tick in the frame of the other, so that both cars' motion
// becomes one straight path per corner against edges at rest. This finds crossings that the end
// positions alone would not show.
void cornerPass(ContactCar self, ContactCar other, bool selfFirst, const ContactConstants& constants,
                ContactHits& hits) {
    const ContactCar a = selfFirst ? self : other;
    const ContactCar b = selfFirst ? other : self;
    const CarRecord& ac = *a.car;
    const CarRecord& bc = *b.car;
    const Vec4 offsetNow{ac.position[0] - bc.position[0], 1.0f, ac.position[2] - bc.position[2], 1.0f};
    const Vec4 offsetBefore{ac.lastPosition[0] - bc.lastPosition[0], 0.0f, ac.lastPosition[2] - bc.lastPosition[2],
                            1.0f};
    const Mat4 now = pairTransform(ac.angles[1], offsetNow, bc.angles[1]);
    const Mat4 before = pairTransform(ac.previousAngles[1], offsetBefore, bc.previousAngles[1]);
    // Both ends of the paths are computed before any response, so pushes made in the loop below do
    // not alter the remaining corners' tests.
    std::array<Vec4, 4> pathsBefore{};
    std::array<Vec4, 4> pathsNow{};
    for (std::size_t h = 0; h < 4; ++h) {
        Vec4 corner = a.body->corners[h];
        corner[0] = towardZero(corner[0], constants.cornerMargin);
        pathsBefore[h] = core::transformPoint(before, corner);
        pathsNow[h] = core::transformPoint(now, corner);
    }
    // Lists where each edge starts; it ends at the start of the next, so the edges run 3 to 2, 2
    // to 0, 0 to 1 and 1 to 3.
    constexpr std::array<std::size_t, 4> kEdgeCorners{3, 2, 0, 1};
    std::array<Vec4, 4> edges{};
    for (std::size_t k = 0; k < 4; ++k) {
        edges[k] = b.body->corners[kEdgeCorners[k]];
        edges[k][0] = towardZero(edges[k][0], constants.edgeMargin);
    }
    const float tolerance = constants.sideTolerance;
    for (std::uint32_t h = 0; h < 4; ++h) {
        const Vec4& t = pathsBefore[h];
        const Vec4& p = pathsNow[h];
        const Vec4 delta{p[0] - t[0], p[1] - t[1], p[2] - t[2], p[3] - t[3]};
        const float dx = delta[0];
        const float dz = delta[2];
        std::uint32_t first = 0;
        // The direction of travel picks the two neighbouring edges the corner could enter by.
        // Moving towards +x and -z starts at 1 and tries edges 1 and 2; towards -x and +z starts
        // at 3 and tries 3 and 0.
        if (dx >= 0.0f)
            first = dz >= 0.0f ? 0u : 1u;
        else
            first = dz < 0.0f ? 2u : 3u;
        for (std::uint32_t step = 0; step < 2; ++step) {
            const std::uint32_t edge = (first + step) % 4u;
            const Vec4& from = edges[edge];
            const Vec4& to = edges[(edge + 1u) % 4u];
            const float sFrom = (from[0] - p[0]) * dz - (from[2] - p[2]) * dx;
            const float sTo = (to[0] - p[0]) * dz - (to[2] - p[2]) * dx;
            // Both ends of the edge lie on one side of the path's line, so the path passes the
            // edge by.
            if ((sFrom >= 0.0f && tolerance <= sTo) || (sFrom < 0.0f && sTo < 0.0f)) continue;
            const float sideBefore = (t[0] - to[0]) * (to[2] - from[2]) - (t[2] - to[2]) * (to[0] - from[0]);
            const float sideAfter = (p[0] - to[0]) * (to[2] - from[2]) - (p[2] - to[2]) * (to[0] - from[0]);
            // The corner began and ended on the same side of the edge's line, so it did not cross.
            if ((sideBefore >= 0.0f && tolerance <= sideAfter) || (sideBefore < 0.0f && sideAfter < 0.0f)) continue;
            contactResponse(a, b, selfFirst, self, other, constants, edge, 1u << h, {delta, sideBefore, sideAfter},
                            hits);
        }
    }
}

float courseHeadings(TickFrame& frame, std::uint32_t car) {
    CarRecord& c = carRef(frame.state, car);
    const SimData& data = frame.simData;
    const float nodeHeading = courseSegmentRecord(frame.course, c.node).values[0];
    c.frameHeading = tableAtan2(data.arctangent, c.frameVelocity[0], c.frameVelocity[2]);
    const Vec4 v = core::transformPoint(c.slopeFrame, c.velocity);
    c.heading = tableAtan2(data.arctangent, v[2], v[0]);
    // The direction of motion relative to the node's heading; the car's yaw gets the same
    // treatment below after a constant offset. The two flags record whether each lies strictly
    // within its limit.
    const float w = orderWrapOnce(c.heading - nodeHeading);
    const std::size_t at = constants::courseHeadingConstants;
    float o = c.angles[1] + orderConstantAt(data, at + 1);
    if (o > orderConstantAt(data, at + 2))
        o = o - orderConstantAt(data, at + 3);
    else if (o < orderConstantAt(data, at + 4))
        o = o + orderConstantAt(data, at + 5);
    o = orderWrapOnce(o - nodeHeading);
    c.forwardOnRing = orderConstantAt(data, at) > std::fabs(w) ? 1 : 0;
    c.courseFacing = orderConstantAt(data, at + 6) > std::fabs(o) ? 1 : 0;
    c.courseHeight = courseLookUp(frame, c.position, c.node);
    return c.courseHeight;
}

void carsInTurn(TickFrame& frame) {
    RaceState& state = frame.state;
    // The marks must be cleared and the ring sorted first: contacts reads both the order and the
    // cursor from the hub.
    clearRestarts(state);
    orderCars(state, frame.course.ringLength);
    const std::int32_t count = carTotal(state);
    if (count < 1) return;
    const float scale = orderConstantAt(frame.simData, constants::positionScale);
    auto k = static_cast<std::int32_t>(state.hub[hub::ringCursor]);
    // Indexed by the code contacts returns, so the order must match its return values; entry 0 is
    // success and is never raised.
    static constexpr std::array<const char*, 6> kContactFaults{
        "",
        "the race's count of cars is outside its arrays",
        "the starting place is not in the list",
        "a car is listed twice",
        "the keys are wrapped by zero",
        "the ring of the keys is not positive",
    };
    for (std::int32_t n = 0; n < count; ++n) {
        if (k < 0 || k >= 14) raiseSimFault("carsInTurn", "the ring of cars is entered at a cursor outside it");
        const std::uint32_t car = state.hub[hub::orderRing + static_cast<std::size_t>(k)];
        const int code = contacts(frame, car);
        if (code != 0) raiseSimFault("contacts", kContactFaults[static_cast<std::size_t>(code)]);
        courseHeadings(frame, car);
        CarRecord& record = carRef(state, car);
        record.dumpMark = 0;
        for (std::size_t lane = 0; lane < 4; ++lane) record.scaledPosition[lane] = scale * record.position[lane];
        // Turns go forwards round the ring and wrap at the count, so each car gets one turn
        // wherever the cursor starts.
        k = k + 1 > count - 1 ? 0 : k + 1;
    }
}

// ---- Ranking and status ------------------------------------------------------------

void rankCars(RaceState& state) {
    carCountGuard(state, "rankCars");
    // In later phases the places and the rank table stay as they were last set.
    if (static_cast<std::int32_t>(state.hub[hub::phase]) > 3) return;
    const std::int32_t count = carTotal(state);
    std::array<std::int32_t, 14> keys{};
    std::array<std::int32_t, 14> order{};
    for (std::int32_t i = 0; i < count; ++i) {
        keys[static_cast<std::size_t>(i)] = carRef(state, raceCar(state, static_cast<std::size_t>(i))).rankKey;
        order[static_cast<std::size_t>(i)] = i;
    }
    sortOrder(order, keys, count, true);
    for (std::int32_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(order[static_cast<std::size_t>(i)]);
        // The table holds pairs: the car's reference, then its index in the race list.
        state.hub[hub::rankTable + 2 * static_cast<std::size_t>(i)] = raceCar(state, index);
        state.hub[hub::rankTable + 2 * static_cast<std::size_t>(i) + 1] = static_cast<std::uint32_t>(index);
    }
    for (std::int32_t j = 0; j < count; ++j) {
        const auto index = static_cast<std::size_t>(order[static_cast<std::size_t>(j)]);
        CarRecord& car = carRef(state, raceCar(state, index));
        // Places count from 0. List keys 5, 9, 7 give the second car place 0, the third 1 and the
        // first 2. The old place is saved before it is overwritten.
        car.previousPlace = car.place;
        car.place = j;
    }
}

void statusSlots(RaceState& state, const SimData& simData) {
    auto clampByte = [](std::int32_t& value) { value = value < 0 ? 0 : (value > 255 ? 255 : value); };
    for (std::size_t index = 0; index < 16; ++index) {
        StatusSlot& slot = state.statusSlots[index];
        // A negative ceiling ends the list, so slots after it are not updated either; the trail
        // fade still runs.
        if (slot.ceiling < 0) break;
        const auto ceiling = static_cast<std::size_t>(slot.ceiling);
        if (ceiling >= 256) raiseSimFault("statusSlots", "a ceiling outside the table");
        const float top = orderConstantAt(simData, constants::ceilingTable + ceiling);
        // A sixteenth of the top per tick, so a level needs 16 ticks for its full range. The byte
        // fades move by 32 and need 8.
        const float step = top * 0.0625f;
        if (slot.mode == 0 || slot.mode == 1) {
            // On the way down fadeA must reach 0 before the level starts to fall; on the way up in
            // mode 2 the level must reach its top before fadeA rises.
            if (slot.fadeA != 0)
                slot.fadeA -= 32;
            else
                slot.level = slot.level - step;
            slot.fadeB += slot.mode == 1 ? 32 : -32;
        } else if (slot.mode == 2) {
            if (top > slot.level) {
                slot.fadeB += 32;
                slot.level = slot.level + step;
            } else {
                slot.fadeA += 32;
                slot.fadeB += 32;
            }
        }
        if (slot.brakeOn != 0) {
            slot.fadeC += 32;
            slot.fadeD += 32;
        } else {
            if (slot.mode == 0)
                slot.fadeC -= 32;
            else if (slot.fadeC < 48)
                slot.fadeC = slot.fadeC + 32 < 48 ? slot.fadeC + 32 : 48;
            else if (slot.fadeC > 48)
                slot.fadeC = slot.fadeC - 32 > 48 ? slot.fadeC - 32 : 48;
            slot.fadeD -= 32;
        }
        slot.fadeE += slot.lampFlag2 != 0 ? 32 : -32;
        slot.blinkTicks = slot.blinkOn != 0 ? slot.blinkTicks + 1 : 0;
        // Bit 3 of the counter flips every 8 ticks: the value falls during ticks 1 to 7, rises
        // during 8 to 15, then falls again. Steps of 64 reach either end in 4 ticks.
        slot.blink += (slot.blinkTicks & 8) != 0 ? 64 : -64;
        // The steps above can overshoot either end, so the bytes are brought back to 0 to 255
        // here, before the next tick tests fadeA against 0.
        clampByte(slot.fadeA);
        clampByte(slot.fadeB);
        clampByte(slot.fadeC);
        clampByte(slot.fadeD);
        clampByte(slot.fadeE);
        clampByte(slot.blink);
        if (slot.level < 0.0f)
            slot.level = 0.0f;
        else if (slot.level > top)
            slot.level = top;
    }
    fadeTrails(state);
}

} // namespace varnel::sim
