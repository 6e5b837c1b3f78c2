// The view's scenery of a course group: the input's first byte gives a count
// of up to eight scenery events, the next bytes their 30-byte records in the
// executable's event table of group 0, the byte after them the course sub,
// and the rest is read as the group's scenery pack. An accepted scenery's
// objects name animations it holds and skeletons of at most eight bones.
#include "assets/game/release_row.hpp"
#include "load/view_scenery.hpp"

#include <cstdlib>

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
    image.segments.push_back({floats, length, floatBytes, floatBytes});
    image.segments.push_back({row.sceneryBeaconTables[8], length + floatBytes, 16, 16});
    image.bytes.resize(std::size_t{length} + floatBytes + 16, 0);
    image.bytes[length + (row.gp - row.sceneryMotionOffsets[3] - floats) + 3] = 0x80;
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
    return 0;
}
