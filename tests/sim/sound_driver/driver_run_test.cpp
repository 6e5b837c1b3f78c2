// Whole runs of the driver against the tick mixer, the mixer's report fed
// back each tick; and no allocation in a driver tick after warm-up (a
// counting global operator new sees every allocation of this program while
// a window is open).

#include "audio/tick_mixer.hpp"
#include "sim/sound_driver/driver_fixture.hpp"
#include "support/allocation_count.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using varnel::test::gAllocations;
using varnel::test::gCounting;

namespace varnel::sim {
namespace {

std::array<std::uint8_t, 8> progressOf(const MixerReport& report) {
    std::array<std::uint8_t, 8> bytes{};
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(report.pages[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(report.pages[i] >> 8);
    }
    return bytes;
}

struct RunResult {
    std::uint64_t hash = 0;
    std::string line;
    std::uint64_t allocations = 0;
    std::uint32_t keyOns = 0;
};

// Sounds started, moved, levelled and keyed off on handles 50 to 79 and the
// game's voice, over `ticks` ticks; allocations counted from tick 100 on.
RunResult run(int ticks) {
    const SoundTables tables = test::driverTables();
    auto state = std::make_unique<SoundDriverState>();
    SoundDriver driver(*state, tables);
    driver.setUp();
    audio::TickMixer mixer(test::mixerFixture());
    Events events;
    events.sounds.reserve(512); // a tick's commands fit the warm list
    std::uint32_t random = 99;
    SoundPlaceRecord record{0, 0, 50};
    const RequestPlace place{&record, 0, 0, 100};
    RunResult result;
    for (int t = 0; t < ticks; ++t) {
        if (t == 100) gCounting = true;
        driver.streamProgress(progressOf(mixer.report()), events);
        const std::int32_t handle = 50 + t % 30;
        if (t % 7 == 0)
            driver.startSound(t % 40, 0x3000 + (t % 24) * 0x80, static_cast<std::int16_t>(12000 + t % 9000),
                              static_cast<std::int16_t>((t * 7) % 256), 0, handle, t % 3, &random);
        if (t % 11 == 0) driver.setPan(50 + (t / 11) % 30, (t * 13) % 256, t % 2 == 0, &random);
        if (t % 13 == 0) driver.setLevel(50 + (t / 13) % 30, static_cast<std::uint16_t>((t * 97) % 30000));
        if (t % 29 == 0) driver.keyOffHandle(50 + (t / 29) % 30);
        if (t % 53 == 0) driver.requestSound(place, t % 40, 30000, 1, &random, events);
        if (t == 300) state->reverbs[0].targetLeft = 12000;
        driver.serviceRequests(place, &random, events);
        driver.flush(mixer.report().voiceStates, events);
        for (const SoundCommand& c : events.sounds)
            if (const auto* key = std::get_if<VoiceKey>(&c); key != nullptr && key->on != 0) ++result.keyOns;
        mixer.runTick(events);
        events.clear();
    }
    gCounting = false;
    result.allocations = gAllocations.exchange(0);
    result.hash = mixer.audioHash();
    result.line = mixer.runLine();
    return result;
}

TEST(DriverRun, SixHundredTicksTwiceGiveOneHashAndAllocateNothing) {
    const RunResult first = run(600);
    const RunResult second = run(600);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.line, second.line);
    EXPECT_GT(first.keyOns, 80u);
    EXPECT_EQ(first.line.find("not handled"), std::string::npos) << first.line;
    EXPECT_EQ(first.line.find("missing sample"), std::string::npos) << first.line;
    EXPECT_EQ(first.allocations, 0u);
}

} // namespace
} // namespace varnel::sim
