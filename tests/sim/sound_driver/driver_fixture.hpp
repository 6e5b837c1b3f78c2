#pragma once
// The sound driver's test fixture: a driver set up on the hand-made tables,
// the tick's events, a report and a random word.

#include "sim/sound_driver/sound_driver.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <bit>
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

// Bearings and elevations wrap by a full turn, the pan spans a turn, the
// closing limits pass the speed of sound, and Doppler entry i is 0x8000 + i.
inline CarSoundConstants placementWords() {
    CarSoundConstants w;
    auto set = [&w](std::size_t word, float value) { w.words[word] = std::bit_cast<std::uint32_t>(value); };
    set(1, 0.0f);
    set(2, 6.2831855f);
    set(3, 6.2831855f);
    set(4, 6.2831855f);
    set(5, 6.2831855f);
    set(6, 6.2831855f);
    set(7, 3.1415927f);
    set(8, 3.1415927f);
    set(9, 6.2831855f);
    set(10, -3.1415927f);
    set(11, 6.2831855f);
    set(12, 400.0f);
    set(13, 400.0f);
    set(14, 1.0f);
    set(15, 1.0f);
    set(16, 65535.0f);
    set(17, 3.1415927f);
    set(18, 6.2831855f);
    set(19, -3.1415927f);
    set(20, 6.2831855f);
    set(21, 0.5f);
    set(22, 1.0f);
    set(23, 0.8f);
    set(24, 0.1f);
    for (std::uint32_t i = 0; i < 512; ++i) w.words[25 + i] = 0x8000 + i;
    return w;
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
