// The view's scenery of a course group: the input's first byte gives a count
// of up to eight scenery events, the next bytes their 30-byte records in the
// executable's event table of group 0, the byte after them the course sub,
// and the rest is read as the group's scenery pack. An accepted scenery's
// objects name animations it holds and skeletons of at most eight bones.
// An accepted scenery then runs its events for 300 ticks with the leading
// car passing nodes 0 to 299 (its lap, the mode and the pauses taken from
// the course sub's byte) and lists the pool's objects each tick: what the
// load accepts, the events run without breaking their rules.
#include "assets/game/release_row.hpp"
#include "load/view_scenery.hpp"
#include "sim/events/fault.hpp"
#include "sim/facts/frame_facts.hpp"
#include "sim/facts/object_facts.hpp"
#include "sim/facts/view_snapshot.hpp"
#include "sim/view/scenery_events.hpp"

#include <cstdlib>
#include <memory>

using namespace varnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    const std::size_t events = data[0] % 9;
    const std::size_t table = 2 + 30 * events;
    if (size < 2 + table) return 0;
    assets::ExecutableImage image;
    image.bytes.assign(data + 1, data + 1 + table);
    image.bytes[0] = static_cast<std::uint8_t>(events);
    image.bytes[1] = 0;
    const auto length = static_cast<std::uint32_t>(table);
    image.segments.push_back({row.sceneryEventTables[0], 0, length, length});
    // Zeros where the motion, the beacons and the positional sound lie, with
    // minus zero as the copy of minus pi, so that accepted events reach the end.
    const std::uint32_t floats = 0x333000;
    const std::uint32_t floatBytes = row.gp + 16 - floats;
    // The segments in address order, as the executable's reader keeps them.
    image.segments.push_back({row.sceneryBeaconTables[8], length, 16, 16});
    image.segments.push_back({floats, length + 16, floatBytes, floatBytes});
    image.bytes.resize(std::size_t{length} + 16 + floatBytes, 0);
    image.bytes[length + 16 + (row.gp - row.sceneryMotionOffsets[3] - floats) + 3] = 0x80;
    const load::SceneryFacts facts{0, data[1 + table] % 4, 0, 0, 64};
    const std::span<const std::uint8_t> pack(data + 2 + table, size - 2 - table);

    auto scenery = load::readViewScenery(row, image, pack, facts);
    if (!scenery.ok) {
        if (!(scenery.value == sim::ViewScenery{})) std::abort();
        return 0;
    }
    const sim::ViewScenery& s = scenery.value;
    if (s.objects.size() != events) std::abort();
    for (const sim::SceneryObject& object : s.objects) {
        if (object.animation() < 0 || static_cast<std::size_t>(object.animation()) >= s.animations.size()) std::abort();
    }
    for (const auto& skeleton : s.skeletons)
        if (skeleton.size() > 8) std::abort();

    const auto pool = std::make_unique<sim::SceneryEventPool>();
    const auto snapshot = std::make_unique<sim::ViewSnapshot>();
    snapshot->beacons = s.beacons;
    const auto view = std::make_unique<sim::ViewFacts>();
    const std::uint8_t knobs = data[1 + table];
    static constexpr std::array<std::int32_t, 4> kModes{0, 4, 6, 8};
    sim::SceneryEventFacts tickFacts;
    tickFacts.laps = 3;
    tickFacts.mode = kModes[(knobs >> 4) & 3];
    tickFacts.courseSub = static_cast<std::int32_t>(knobs % 4);
    tickFacts.libraryRandom = 12345;
    for (std::uint32_t tick = 0; tick < 300; ++tick) {
        tickFacts.leaderNode = tick;
        tickFacts.leaderLap = (tick / 75 + (knobs >> 6)) % 4;
        tickFacts.firstTick = tick == 0 ? 1 : 0;
        tickFacts.paused = (knobs & 0x08) != 0 && tick % 7 == 3 ? 1 : 0;
        try {
            sim::sceneryEventsSilent(*pool, s, tickFacts);
        } catch (const sim::SimFault&) {
            return 0; // a start on a course sub the events have no light node for
        }
        // Types whose skeleton holds fewer bones than their parts fail here,
        // as they should; nothing may be read out of the slot's points.
        (void)sim::buildObjectFacts(*snapshot, *pool, *view);
    }
    return 0;
}
