#include "flow/flow_lead.hpp"

namespace varnel::host {

namespace {
constexpr std::size_t at(ScreenKind kind) { return static_cast<std::size_t>(kind); }

// Without menus, the menus' entry screen waits for nothing.
std::unique_ptr<MenuEntryFlowScreen> menuEntryFor(const FlowParts& parts, std::string* failure) {
    if (parts.menus == nullptr) return nullptr;
    MenuEntryFlowScreen::Maker none = [](const MenuParts&) {
        return core::Outcome<MenuEntryFlowScreen::Menus>(MenuEntryFlowScreen::Menus{});
    };
    return std::make_unique<MenuEntryFlowScreen>(*parts.menus, std::move(none), std::nullopt, parts.screenSound,
                                                 parts.pollMenus, failure);
}
} // namespace

std::array<flow::Screen*, kScreenKinds> FlowLead::screens(FlowLead& lead) {
    std::array<flow::Screen*, kScreenKinds> s{};
    s[at(ScreenKind::logo)] = &lead.logo;
    s[at(ScreenKind::title)] = &lead.title;
    s[at(ScreenKind::menus)] = lead.menuEntry.get();
    return s;
}

FlowLead::FlowLead(const FlowParts& parts)
    : logo(*parts.logoPoints, *parts.logoConstants, parts.screenSound, nullptr, &flowError),
      title(*parts.title, parts.screenSound, std::nullopt), menuEntry(menuEntryFor(parts, &flowError)),
      flow(screens(*this), parts.randomSeed) {
    leadIn.flow = &flow;
    leadIn.pressStartAt = parts.pressStartAt;
    leadIn.screenPictures[at(ScreenKind::logo)] = &logo;
    leadIn.screenPictures[at(ScreenKind::title)] = &title;
    leadIn.screenPictures[at(ScreenKind::menus)] = menuEntry.get();
    leadIn.script = parts.presses;
    leadIn.stopText = &flowError;
    leadIn.ownSound[at(ScreenKind::logo)] = parts.screenSound != nullptr;
    leadIn.ownSound[at(ScreenKind::title)] = parts.screenSound != nullptr;
    leadIn.ownSound[at(ScreenKind::menus)] = menuEntry != nullptr;
    leadIn.played = parts.playedTrack;
    leadIn.recording = parts.recordedTrack;
    controls.leadIn = &leadIn;
}

} // namespace varnel::host
