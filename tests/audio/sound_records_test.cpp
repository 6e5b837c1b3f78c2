/*
 * Checks how the sound records start out: default tables stand for no sound data, and a new driver
 * state is all zero bytes. Floats are compared by their bits, because -0.0f == 0.0f would hide a
 * lost sign.
 */
#include "sim/sound/sound_driver_state.hpp"
#include "sim/sound/sound_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

namespace varnel::sim {
namespace {

TEST(SoundRecords, DefaultTablesHoldTheirMadeValues) {
    const SoundTables tables;
    EXPECT_EQ(tables.present, 0);
    EXPECT_EQ(tables.stereo, 1u);
    EXPECT_TRUE(tables.sounds.empty() && tables.clips.empty() && tables.groups.empty());
    for (std::int16_t index : tables.engineIndex) EXPECT_EQ(index, -1);
    for (std::size_t w = 0; w < tables.carConstants.words.size(); ++w) {
        const bool one = w == 582 || w == 583 || w == 587 || w == 588;
        EXPECT_EQ(tables.carConstants.words[w], one ? std::bit_cast<std::uint32_t>(1.0f) : 0u) << w;
    }
    // Four words are already 1.0 by default, so loaded() cannot simply look for a nonzero word.
    EXPECT_FALSE(tables.carConstants.loaded());
}

TEST(SoundRecords, DriverStateIsZeroWhenMadeAndKeepsFloatsByTheirBits) {
    const SoundDriverState state{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(&state);
    // Looks at the whole object, so a member given a nonzero default fails here.
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof state, [](unsigned char b) { return b == 0; }));
    FloatWord word;
    word.set(-0.0f);
    EXPECT_EQ(word.bits, 0x80000000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(word.value()), 0x80000000u);
}

} // namespace
} // namespace varnel::sim
