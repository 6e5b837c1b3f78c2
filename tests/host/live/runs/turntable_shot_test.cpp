// The turntable shot's call trace: the three scene requests the status
// report would leave for a turntable frame, the same for the car and the
// engine but for the kind, and written afresh for every frame.
#include "host/live/runs/turntable_shot.hpp"

#include "config/command_line_parts.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace varnel::host::live {
namespace {

TEST(TurntableShot, TheTraceHoldsTheShownCarItsColoursAndTheTurntable) {
    const struct {
        TurntableKind kind;
        std::uint64_t frame;
        std::int32_t frameWord;
    } cases[] = {
        {TurntableKind::car, 0, 0},
        {TurntableKind::car, 60, 60},
        {TurntableKind::engine, 30, 30},
        // Past any path: written as it is, for the painter to refuse.
        {TurntableKind::engine, 0x100000005ull, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        TurntableTrace trace(c.kind);
        trace.setFrame(7); // an earlier frame leaves nothing behind
        trace.setFrame(c.frame);
        const ui::menu::kit::CallTrace& t = trace.trace();
        EXPECT_TRUE(t.calls.empty());
        EXPECT_TRUE(t.text.empty());
        ASSERT_EQ(t.commands.size(), 3u);
        const std::uint16_t codes[] = {0x301, 0x707, 0x300};
        const std::int32_t words[3][4] = {{0, 0, 0, 0},
                                          {0x2020C0, 0x404040, 0x808080, 0xC0C0C0},
                                          {static_cast<std::int32_t>(c.kind), c.frameWord, 0, 0}};
        for (std::size_t i = 0; i < 3; ++i) {
            const ui::menu::kit::CommandRecord& r = t.commands[i];
            EXPECT_EQ(r.code, codes[i]);
            EXPECT_EQ(r.value, 0);
            EXPECT_EQ(r.index, 0);
            EXPECT_EQ(r.callIndex, 0u);
            for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(r.words[k], k < 4 ? words[i][k] : 0) << i << " " << k;
        }
    }
}

TEST(TurntableShot, TheTwoJumpsNameTheCarAndTheEngine) {
    for (std::uint8_t jump = 0; jump < kJumpNames.size(); ++jump) {
        const std::string_view name = kJumpNames[jump];
        const bool turntable = name == "turntable" || name == "turntable-engine";
        EXPECT_EQ(isTurntableJump(jump), turntable) << name;
        if (turntable) {
            EXPECT_EQ(turntableKindOf(jump), name == "turntable" ? TurntableKind::car : TurntableKind::engine);
        }
    }
}

} // namespace
} // namespace varnel::host::live
