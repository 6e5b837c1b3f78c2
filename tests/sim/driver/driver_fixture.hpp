#pragma once
// The sound driver's test fixture: a driver set up on the hand-made tables,
// the tick's events, a report and a random word.

#include "sim/driver/sound_driver.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnel::sim {

template <class T> inline std::vector<T> commandsOf(const Events& events) {
    std::vector<T> found;
    for (const SoundCommand& command : events.sounds)
        if (const T* c = std::get_if<T>(&command)) found.push_back(*c);
    return found;
}

inline std::string faultOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const SimFault& fault) {
        return fault.what();
    }
    return "no fault";
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override { driver.setUp(); }

    void flush() { driver.flush(report, events); }
    VoiceRecord& voice(int v) { return state->voices[static_cast<std::size_t>(v)]; }
    VoiceState& voiceState(int v) { return state->voiceStates[static_cast<std::size_t>(v)]; }
    // A voice in use, playing `group` at `pan` as the mixer reports it.
    void playing(int v, int group, int pan = 64, int vstate = 1) {
        voice(v).change = 0;
        voice(v).group = static_cast<std::int16_t>(group);
        voice(v).pan = static_cast<std::uint16_t>(pan);
        voiceState(v) = {vstate, 2};
    }

    SoundTables tables = test::driverTables();
    std::unique_ptr<SoundDriverState> state = std::make_unique<SoundDriverState>();
    SoundDriver driver{*state, tables};
    Events events;
    std::array<std::uint8_t, 48> report{};
    std::uint32_t random = 12345;
};

} // namespace varnel::sim
