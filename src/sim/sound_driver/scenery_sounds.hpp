#pragma once
// The scenery's sound calls: the interface the scenery events start and stop
// their positioned sounds through, and its implementation over the race's
// sound driver. The events never see the driver; a race without sound runs
// them with no calls at all.

#include "sim/sound_driver/scenery_placement.hpp"
#include "sim/sound_driver/sound_driver.hpp"

#include <array>
#include <cstdint>

namespace varnel::sim {

class ScenerySoundCalls {
public:
    virtual ~ScenerySoundCalls() = default;
    // A scenery sound of `kind` starts, or follows its source, at `position`
    // (the course's units).
    virtual void start(std::int32_t kind, const std::array<float, 4>& position) = 0;
    virtual void stop(std::int32_t kind) = 0;
};

// The six kinds as rows of (group, handle slot); the handle is 1562 + slot,
// a slot of -1 means no handle.
struct ScenerySoundRow {
    std::int32_t group = 0;
    std::int32_t handleSlot = -1;
};
inline constexpr std::array<ScenerySoundRow, kSceneryKinds> kScenerySoundRows{
    {{200, 0}, {203, 2}, {210, 3}, {211, 4}, {204, -1}, {201, -1}}};

// What the calls place against, taken from the race once per run of the
// scenery events.
struct ScenerySoundSetting {
    SceneryContext context;       // listener, heading, level factor, cap, words, table, mode
    bool listenerPresent = false; // player 0's listener is there
};

// The calls over the race's driver. `seed` is the scenery events' own
// random word (kind 5's draws), `random` the race's sound random word (the
// voices' detune), `keep` the kinds' last positions and pitch drift.
class StateScenerySounds final : public ScenerySoundCalls {
public:
    StateScenerySounds(SoundDriverState& state, const SoundTables& tables, std::uint32_t* random, std::uint32_t& seed,
                       SceneryState& keep, const ScenerySoundSetting& setting)
        : driver_(state, tables), random_(random), seed_(seed), keep_(keep), setting_(setting) {}

    void start(std::int32_t kind, const std::array<float, 4>& position) override;
    void stop(std::int32_t kind) override;

private:
    SoundDriver driver_;
    std::uint32_t* random_;
    std::uint32_t& seed_;
    SceneryState& keep_;
    const ScenerySoundSetting& setting_;
};

} // namespace varnel::sim
