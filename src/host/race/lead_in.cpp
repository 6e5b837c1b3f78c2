/*
 * Advances the screen flow by one tick after settling which controls that tick sees. A played
 * recording comes first, then the caller's controls, then the script with the timed start press.
 * The result is noted when a recording is being made and turned into the flow's input; after the
 * flow's tick a checkpoint is stored or compared.
 */
#include "host/race/lead_in.hpp"

#include <algorithm>

namespace varnel::host {

void LeadIn::tick(const std::optional<ControlState>& controls) {
    ScreenFlow& f = *flow;
    const bool raceScreen = f.kind == ScreenKind::race && f.raceScreen != nullptr;
    if (raceScreen) ++raceTicks_;

    bool pressStart = false;
    // Once due, the press is held while the screen stays the same. The first tick on another
    // screen releases it and the next presses again, so the new screen gets a fresh press.
    if (pressStartAt && f.tickCount >= *pressStartAt) {
        if (pressed_ && pressKind_ != f.kind) {
            pressed_ = false;
        } else {
            pressKind_ = f.kind;
            pressed_ = true;
            pressStart = true;
        }
    }

    std::optional<ControlState> c;
    if (played != nullptr) {
        const auto& list = played->controls;
        // Finds the last entry at or before this tick, which needs the list sorted by tick: with
        // entries at 10 and 20, tick 15 uses the one at 10 and tick 9 is neutral.
        const auto after = std::upper_bound(list.begin(), list.end(), f.tickCount,
                                            [](std::uint64_t tick, const FlowControl& e) { return tick < e.tick; });
        c = after == list.begin() ? ControlState::neutral() : std::prev(after)->controls;
    } else if (controls) {
        c = controls;
    } else if (!script.empty() || pressStartAt) {
        c = scriptedControlsAt(script, f.tickCount);
        if (raceScreen && script.empty()) {
            c.reset();
        } else if (c->fields[8] != 0 || pressStart) {
            c->fields[8] = 1;
        }
    }
    current_ = c;
    if (recording != nullptr && c) recording->noteControls(f.tickCount, *c);

    FlowTickInput input;
    input.start = (c && c->fields[8] != 0) || pressStart;
    if (c) {
        input.keyQ = c->fields[12];
        input.keyE = c->fields[13];
    }
    input.keysLast = keysLast && played == nullptr && controls.has_value();
    if (f.kind == ScreenKind::menus || f.kind == ScreenKind::results || f.kind == ScreenKind::musicPlayer ||
        f.kind == ScreenKind::ending)
        input.padFrame = padFrameFromControls(pads_, c, false);

    // Read before f.tick, which may change the screen; the checkpoint needs the kind from both
    // sides.
    const auto before = static_cast<std::uint8_t>(f.kind);
    f.tick(input);
    if (recording != nullptr || played != nullptr) checkReplay(before);
}

void LeadIn::checkReplay(std::uint8_t kindBefore) {
    const FlowPoint now{flow->tickCount, static_cast<std::uint8_t>(flow->kind), flow->randomState};
    if (recording != nullptr) {
        noteCheckpoint(recording->recorded.checkpoints, kindBefore, now);
        return;
    }
    if (played != nullptr) compareCheckpoint(played->checkpoints, watch_, kindBefore, now);
}

} // namespace varnel::host
