#pragma once
// The flow lead: owns every flow screen of a windowed run, the screen flow
// that steps them, the lead-in through which the main loop feeds the flow,
// and the controls through which the race screens read the tick's controls.
// Built once from the parts a run has; a piece a run lacks is null there.
// Least version: the logo, the title and the menus' entry screen; the demo,
// the loading wait, the cinematic and the race side join as they are built.

#include "flow/logo_title_screens.hpp"
#include "flow/menu_entry.hpp"
#include "flow/screen_flow.hpp"
#include "host/race/lead_in.hpp"
#include "host/race/race_controls.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

// What the flow lead is built from. Pointers are not owned.
struct FlowParts {
    const std::vector<LogoPointRow>* logoPoints = nullptr; // the logo screen's data
    const LogoConstants* logoConstants = nullptr;
    const TitleData* title = nullptr;
    std::uint32_t randomSeed = 0;
    std::optional<std::uint64_t> pressStartAt; // from which flow tick start presses itself
    std::span<const Press> presses;
    const FlowTrack* playedTrack = nullptr;
    FlowRecording* recordedTrack = nullptr;
    MenuArrival* menus = nullptr;
    bool pollMenus = false;
    ScreenSound* screenSound = nullptr;
};

// The race screens' view of the current tick's controls: the lead-in's.
class FlowControls final : public RaceControls {
public:
    const std::optional<ControlState>& controls() override { return leadIn->controls(); }
    const LeadIn* leadIn = nullptr;
};

class FlowLead {
public:
    explicit FlowLead(const FlowParts& parts);
    FlowLead(const FlowLead&) = delete;
    FlowLead& operator=(const FlowLead&) = delete;

    LogoFlowScreen logo;
    TitleFlowScreen title;
    std::string flowError; // the flow's first failure; ends the run
    FlowControls controls;
    std::unique_ptr<MenuEntryFlowScreen> menuEntry;
    flow::ScreenFlow flow;
    LeadIn leadIn;

private:
    static std::array<flow::Screen*, kScreenKinds> screens(FlowLead& lead);
};

} // namespace varnel::host
