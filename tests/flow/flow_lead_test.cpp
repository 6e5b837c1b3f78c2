// The flow lead built from a run's parts: its lead-in steps the logo into
// the title, start leaves the title, a flow without menus or a race screen
// rests at the race, and the race screens' controls are the lead-in's.
#include "flow/flow_lead.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

LogoConstants constants() {
    LogoConstants c;
    c.pivotY = 31000.0f;
    c.expansion = 2.0f;
    c.liftStart = 12.0f;
    c.liftScale = 24.0f;
    c.letterX = {100, 140, 180, 220, 260};
    c.letterY = 200;
    return c;
}

struct Parts {
    std::vector<LogoPointRow> points{{1, 100, 50, 2}};
    LogoConstants logoConstants = constants();
    TitleData title;
    FlowParts flow() {
        FlowParts p;
        p.logoPoints = &points;
        p.logoConstants = &logoConstants;
        p.title = &title;
        p.randomSeed = 0x1234u;
        return p;
    }
};

// Ticks the lead-in until the flow's kind changes; the flow ticks then.
std::uint64_t tickUntilNot(FlowLead& lead, ScreenKind kind, std::uint64_t limit) {
    while (lead.flow.kind == kind && lead.flow.tickCount < limit) lead.leadIn.tick(std::nullopt);
    return lead.flow.tickCount;
}

TEST(FlowLead, LogoThenTitleThenStartRestsAtTheRaceWithoutMenus) {
    Parts parts;
    FlowParts flow = parts.flow();
    flow.pressStartAt = 400;
    FlowLead lead(flow);
    EXPECT_EQ(lead.flow.kind, ScreenKind::logo);
    EXPECT_EQ(lead.flow.randomState, 0x1234u);
    EXPECT_EQ(lead.leadIn.flow, &lead.flow);
    EXPECT_EQ(lead.leadIn.screenPictures[0], &lead.logo);
    EXPECT_EQ(lead.leadIn.screenPictures[1], &lead.title);
    EXPECT_EQ(lead.leadIn.stopText, &lead.flowError);
    EXPECT_FALSE(lead.leadIn.ownSound[0]) << "no screen sound was given";

    EXPECT_EQ(tickUntilNot(lead, ScreenKind::logo, 2000), 333u) << "the logo ends on its tick 333";
    EXPECT_EQ(lead.flow.kind, ScreenKind::title);
    // Start presses itself from flow tick 400; the title leaves 32 ticks later.
    const std::uint64_t left = tickUntilNot(lead, ScreenKind::title, 3000);
    EXPECT_EQ(lead.flow.kind, ScreenKind::race);
    EXPECT_EQ(lead.flow.lastExitWord, 1);
    EXPECT_EQ(left, 400u + 32u);
    // Without menus start goes straight to the race, which has no screen
    // here: the flow rests and nothing moves.
    lead.leadIn.tick(std::nullopt);
    EXPECT_EQ(lead.flow.tickCount, left);
    EXPECT_EQ(lead.flow.kind, ScreenKind::race);
    EXPECT_TRUE(lead.flowError.empty()) << lead.flowError;
}

TEST(FlowLead, TheRaceScreensReadTheLeadInsControls) {
    Parts parts;
    FlowLead lead(parts.flow());
    RaceControls& controls = lead.controls;
    EXPECT_EQ(&controls.controls(), &lead.leadIn.controls());
    ControlState live = ControlState::neutral();
    live.fields[8] = 1;
    lead.leadIn.tick(live);
    ASSERT_TRUE(controls.controls().has_value());
    EXPECT_EQ(*controls.controls(), live);
}

} // namespace
} // namespace varnel::host
