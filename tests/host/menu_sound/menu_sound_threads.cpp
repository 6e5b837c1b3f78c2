/*
 * Runs the same ticks on two sound objects, one mixing on the job thread and one at once into a
 * buffer, and compares the audio hashes.
 */
#include "host/menu_sound/menu_sound_fixture.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// Ticks of cues, a voice pair and music, each flushed against the report the
// previous tick's mixing left.
std::uint64_t run(MenuSound& sound, int ticks) {
    // Both runs start from the same word, so their cues draw alike.
    std::uint32_t word = 5;
    for (int tick = 0; tick < ticks; ++tick) {
        sound.randomWord = &word;
        sound.flushTick();
        // Ticks 0, 40, 80 and 120 cue groups 0, 5, 3 and 1.
        if (tick % 40 == 0) sound.cue(tick % 7, 20000, 0);
        if (tick == 10) sound.startVoicePair(2, 3, 30000, 30000, 1);
        if (tick == 200) sound.stopVoicePair();
        if (tick == 50) sound.setReverbDepth(0, 8000, 8000, 2);
        sound.endTick();
        sound.randomWord = nullptr;
    }
    // The last tick may still be mixing, and the hash must include it.
    sound.waitTick();
    EXPECT_EQ(sound.firstFailure(), "");
    return sound.mixer().audioHash();
}

TEST(MenuSoundThreads, TicksOnTheJobThreadMixAsTicksMixedAtOnce) {
    auto posted = fixtureMenuSound();
    auto direct = fixtureMenuSound();
    std::vector<std::int16_t> buffer;
    direct->redirectOutput(&buffer);
    const std::uint64_t a = run(*posted, 300);
    const std::uint64_t b = run(*direct, 300);
    EXPECT_EQ(a, b);
    EXPECT_EQ(posted->mixer().ticks(), 300u);
    EXPECT_EQ(buffer.size(), 300u * 1600u);
    // Two silent runs would also have equal hashes, so some voice must have sounded.
    EXPECT_NE(posted->mixer().mixer().voiceActivity(), (std::array<std::uint8_t, 48>{}));
}

} // namespace
} // namespace varnel::host
