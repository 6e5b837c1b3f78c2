// Reads the input as a recorded flow; a track that reads, written again and
// read back, is the same track. The bytes may differ: the reader accepts
// redundant varints and a body that ends before the checkpoint count, which
// the writer never makes.
#include "replay/flow_track.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto track = varnel::host::readFlowTrack(std::span<const std::uint8_t>(data, size));
    if (!track.ok) return 0;
    const auto again = varnel::host::writeFlowTrack(track.value);
    const auto back = varnel::host::readFlowTrack(again);
    if (!back.ok || !(back.value == track.value)) std::abort();
    // The writer's own form is a fixed point.
    if (varnel::host::writeFlowTrack(back.value) != again) std::abort();
    return 0;
}
