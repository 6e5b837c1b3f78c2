// The cinematic's ring search: every input is read as the city's track (a
// course pack's section 0); a track the cars' light would accept (31 nodes
// or more, no length word or width of 0) is searched at its own nodes, at
// points between them and at points from the input's last bytes, with the
// input's first floats as the search words. Every answer must name a node
// of the ring.
#include "assets/course/course_pack.hpp"
#include "ui/cinematic/cars_light.hpp"

#include <cstdlib>
#include <cstring>

using namespace varnel;

namespace {

float floatAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    float f = 0.0f;
    if (at + 4 <= bytes.size()) std::memcpy(&f, bytes.data() + at, 4);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto track = assets::readCourseTrack(bytes);
    if (!track.ok || track.value.nodes.size() != track.value.segments.size()) return 0;
    const std::vector<host::RingNode> ring = host::ringOf(track.value);
    if (ring.size() < 31) return 0;
    for (const host::RingNode& r : ring) {
        if (r.lengthWord == 0 || r.widthBelow == 0.0f || r.widthAbove == 0.0f) return 0;
    }
    const auto n = static_cast<std::int32_t>(ring.size());
    // The tolerance and the bound from the w of nodes 0 and 1.
    const host::RingEdges edges{1.0f / 16.0f, ring[0].w};
    const float bound = ring[1].w;
    const auto check = [&](float x, float z) {
        const std::int32_t s = host::findRingSegment(x, z, n, bound, edges, ring);
        if (s < 0 || s >= n) std::abort();
    };
    const std::size_t nodes = ring.size() < 256 ? ring.size() : 256;
    for (std::size_t i = 0; i < nodes; ++i) {
        const host::RingNode& a = ring[i];
        const host::RingNode& b = ring[(i + 1) % ring.size()];
        check(a.x, a.z);
        check((a.x + b.x) * 0.5f, (a.z + b.z) * 0.5f);
    }
    check(floatAt(bytes, size >= 8 ? size - 8 : 0), floatAt(bytes, size >= 4 ? size - 4 : 0));
    return 0;
}
