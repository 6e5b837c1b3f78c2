// Reads the input as a replay's race start block inside a replay file whose
// checksum, header seed and ticks are made right around it, so that every
// changed word reaches the start block's checks. A block the replay's
// contents accept holds only words of the races the game sets up: the words
// the game does arithmetic on leave room for it (the HUD's 3 + manual, the
// music's track + 6), and the block writes back to itself or its shorter form.
#include "replay/controls_block.hpp"
#include "replay/race_start.hpp"
#include "replay/replay_contents.hpp"
#include "replay/replay_file.hpp"

#include "core/bytes.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using namespace varnel::host;

void check(bool holds) {
    if (!holds) std::abort();
}

bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

std::int64_t signedWord(std::uint32_t word) { return static_cast<std::int32_t>(word); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> block(data, size);
    ReplayFile file{};
    file.version = 5;
    file.port_count = 2;
    file.record_size = 20;
    file.extra_size = 0;
    if (size > 4096) return 0;
    file.race_start.assign(block.begin(), block.end());
    // The seed word is word 67 of the block; the header must carry its low 16 bits.
    if (size >= 4 + 67 * 4) file.seed = varnel::core::loadLe32(data + 4 + 66 * 4) & 0xFFFF;
    file.controls = controlsBlockOf({});
    file.inputs.assign(2 * 40, 0); // two ticks of disconnected pads
    const auto bytes = writeReplayFile(file);
    check(bytes.ok);

    const auto direct = parseStartBlock(block);
    const auto contents = readReplayContents(bytes.value);
    check(contents.ok == direct.ok);
    if (!contents.ok) return 0;
    const RaceStart& start = contents.value.start;
    check(start == direct.value);
    for (const PlayerCarChoice& player : start.players) check(fitsInt32(3 + signedWord(player.manual)));
    check(fitsInt32(signedWord(start.config.trackChoice) + 6));
    check(signedWord(start.config.trackChoice) <= 13);
    const auto again = raceStartWords(start);
    // The 69 words write back as they were read.
    check(again.size() <= size && std::equal(again.begin() + 4, again.begin() + 280, data + 4));
    const auto back = parseStartBlock(again);
    check(back.ok && back.value == start);
    return 0;
}
