// Reads the input as a replay file and its start block; a file that reads
// writes back to the same bytes, and a block that reads is the block its
// record writes, or that block's shorter form.
#include "replay/race_start.hpp"
#include "replay/replay_file.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto file = varnel::host::readReplayFile(bytes);
    if (file.ok) {
        const auto again = varnel::host::writeReplayFile(file.value);
        if (!again.ok || again.value.size() != size || !std::equal(again.value.begin(), again.value.end(), data))
            std::abort();
    }
    const auto start =
        varnel::host::parseStartBlock(file.ok ? std::span<const std::uint8_t>(file.value.race_start) : bytes);
    if (start.ok) {
        const auto block = varnel::host::raceStartWords(start.value);
        const auto back = varnel::host::parseStartBlock(block);
        if (!back.ok || !(back.value == start.value)) std::abort();
    }
    return 0;
}
