// Reads the input as a recorded flow; a track that reads writes back to the
// same bytes.
#include "replay/flow_track.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto track = varnel::host::readFlowTrack(std::span<const std::uint8_t>(data, size));
    if (!track.ok) return 0;
    const auto again = varnel::host::writeFlowTrack(track.value);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    return 0;
}
