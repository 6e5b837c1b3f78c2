#include "assets/hud/cinematic_tables.hpp"

#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using test::SyntheticDisc;

ExecutableImage imageOf(const SyntheticDisc& disc) {
    auto image = parseExecutable(disc.executableBytes());
    EXPECT_TRUE(image.ok) << image.error;
    return std::move(image.value);
}

core::Outcome<std::vector<ScriptCommand>> script(const std::vector<std::uint16_t>& words) {
    SyntheticDisc disc;
    for (std::size_t k = 0; k < words.size(); ++k)
        disc.put16(disc.row().cinematicScriptTable + 2 * static_cast<std::uint32_t>(k), words[k]);
    const ExecutableImage image = imageOf(disc);
    return readCinematicScript(image, disc.row());
}

TEST(CinematicScript, ReadsCommandsUpToEnd) {
    // 0, 5, 6 with one argument word after the 0: four words, three commands.
    auto small = script({0, 12, 5, 6, 0x4444});
    ASSERT_TRUE(small.ok) << small.error;
    EXPECT_EQ(small.value, (std::vector<ScriptCommand>{{0, 12}, {5, 0}, {6, 0}}));
    auto one = script({6});
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.value, (std::vector<ScriptCommand>{{6, 0}}));
    auto flags = script({3, 0x8000, 1, 0x7fff, 2, 9, 4, 39, 6});
    ASSERT_TRUE(flags.ok) << flags.error;
    EXPECT_EQ(flags.value[0], (ScriptCommand{3, -32768}));
    EXPECT_EQ(flags.value[3], (ScriptCommand{4, 39}));
}

TEST(CinematicScript, EndsWithinTheWordLimit) {
    std::vector<std::uint16_t> waits(1023, 5);
    waits.push_back(6); // End at word 1023
    auto atLimit = script(waits);
    ASSERT_TRUE(atLimit.ok) << atLimit.error;
    EXPECT_EQ(atLimit.value.size(), 1024u);
    waits.back() = 5;
    waits.push_back(6); // End at word 1024
    EXPECT_EQ(script(waits).error, "the cinematic's script does not end within 1024 words");
    // A shot whose argument is word 1023, followed by nothing inside the limit.
    std::vector<std::uint16_t> argument(1022, 5);
    argument.insert(argument.end(), {4, 1, 6});
    EXPECT_EQ(script(argument).error, "the cinematic's script does not end within 1024 words");
}

TEST(CinematicScript, RefusesUnknownOpcodesAndNegativeArguments) {
    EXPECT_EQ(script({7}).error, "the cinematic's script: opcode 7 at word 0 is not one of the game's");
    EXPECT_EQ(script({5, 0, 1, 0xffff}).error,
              "the cinematic's script: opcode 65535 at word 3 is not one of the game's");
    EXPECT_EQ(script({5, 2, 0x8000, 6}).error, "the cinematic's script: a negative argument at word 2");
    for (const std::uint16_t op : {0, 1, 4}) {
        EXPECT_EQ(script({op, 0xffff}).error, "the cinematic's script: a negative argument at word 1") << op;
    }
}

TEST(CinematicScript, ReportsAReadOutsideTheExecutable) {
    SyntheticDisc disc;
    ReleaseRow row = disc.row();
    const ExecutableImage image = imageOf(disc);
    row.cinematicScriptTable = 0x100;
    auto outside = readCinematicScript(image, row);
    ASSERT_FALSE(outside.ok);
    EXPECT_EQ(outside.error.rfind("the cinematic's script: ", 0), 0u) << outside.error;
}

} // namespace
} // namespace varnel::assets
