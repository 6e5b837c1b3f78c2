// A run's race set-up from a replay path, or from the given words.

#include "host/race/setup/replay_set_up.hpp"

#include "core/files.hpp"
#include "core/text.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "replay/replay_contents.hpp"

#include <memory>
#include <utility>

namespace varnel::host {

namespace {

// The tick count of a run without a path; a replay's own length takes its place otherwise.
constexpr std::uint64_t kTicksWithoutReplay = 3600;

} // namespace

core::Outcome<RaceSetUp> loadPadDriverReplay(const std::string& path, std::uint8_t vibration,
                                             const std::optional<RaceStart>& start) {
    using Result = core::Outcome<RaceSetUp>;
    if (path.empty()) {
        RaceSetUp setUp = raceSetUpFrom(start.value_or(defaultRaceConfig()), defaultControls(vibration));
        setUp.tickCount = kTicksWithoutReplay;
        return setUp;
    }
    const auto bytes = core::readFileBytes(path, {kMostReplayBytes, "a replay"});
    if (!bytes.ok) return Result::failure("replay: " + bytes.error);
    // The read file is parsed in full before a set-up is built, so a failure returns only the
    // message, led by the path.
    auto contents = readReplayContents(bytes.value);
    if (!contents.ok) return Result::failure(core::shownText(path, std::string::npos) + ": " + contents.error);
    RaceSetUp setUp = raceSetUpFrom(contents.value.start, contents.value.controls);
    // The inputs hold fixed-length records, one for each tick: 1,200 bytes in records of 12 give
    // 100 ticks.
    setUp.tickCount = contents.value.file.inputs.size() / contents.value.file.recordLength();
    // The move comes last because the start, the controls and the tick count are read from the
    // contents first.
    setUp.replay = std::make_shared<const PadDriverReplay>(std::move(contents.value));
    return setUp;
}

} // namespace varnel::host
