// A course's light file: every input is read as a light file over an
// executable that holds a tint scale; an accepted file's light is then
// looked up at every node at three lateral places, where the look-ups may
// refuse a record index but never read outside the tables.
#include "assets/game/release_row.hpp"
#include "load/view_reads.hpp"
#include "sim/events/fault.hpp"
#include "sim/view/light_lookups.hpp"

#include <cstdlib>
#include <cstring>

using namespace varnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    assets::ExecutableImage image;
    image.bytes.assign(16, 0);
    const float tint[4] = {255.0f, 128.0f, 64.0f, 1.0f};
    std::memcpy(image.bytes.data(), tint, sizeof tint);
    image.segments.push_back({row.lightFileTable, 0, 16, 16});

    auto light = load::readLightFile(bytes, image, row);
    if (!light.ok) return 0;
    const sim::LightData& l = light.value;
    if (l.nodeCount == 0 || l.directionMatrices.size() != l.secondMatrices.size()) std::abort();
    const std::uint32_t nodes = l.nodeCount < 512 ? l.nodeCount : 512;
    for (std::uint32_t node = 0; node < nodes; ++node) {
        for (float x : {-1.5f, 0.25f, 2.0f}) {
            try {
                (void)sim::lightTable(l, node, x, 0.5f);
            } catch (const sim::SimFault&) {}
        }
    }
    return 0;
}
