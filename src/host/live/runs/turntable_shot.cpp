/*
 * Draws still pictures of a turning model by writing a small call trace by hand and passing it to
 * the menus' shot target. One trace object is refilled for each frame, while the picture
 * description keeps pointing at it. The outputs are probed before the career and its assets are
 * loaded, and the first failure ends the run through failRun.
 */
#include "host/live/runs/turntable_shot.hpp"

#include "config/disc_location.hpp"
#include "core/number_text.hpp"
#include "flow/menu_setup.hpp"
#include "flow/results_jump.hpp"
#include "host/live/runs/fail_run.hpp"
#include "host/live/runs/menus_shot_target.hpp"
#include "host/live/runs/shots.hpp"

#include <cstdio>
#include <string>

namespace varnel::host::live {

namespace {

// The status report's colours of the shown car: the low three bytes of each.
constexpr std::int32_t kTurntableColours[4] = {0x2020C0, 0x404040, 0x808080, 0xC0C0C0};
// The turntable jumps are numbered straight after the results jumps, car first and engine next, so
// a change in kResultsJumpKinds moves both.
constexpr std::uint8_t kFirstTurntableJump = kResultsJumpKinds;

// Appends one command and fills its words from index 0. The index is not checked, so a list must
// not be longer than the record's words.
void appendTurntableRequest(ui::menu::kit::CallTrace& trace, std::uint16_t code,
                            std::initializer_list<std::int32_t> words) {
    ui::menu::kit::CommandRecord& c = trace.commands.emplace_back();
    c.code = code;
    std::size_t i = 0;
    for (const std::int32_t w : words) c.words[i++] = w;
}

} // namespace

// Clearing first keeps the trace at exactly three requests however often it is refilled; otherwise
// the previous frame's requests would still stand before the new ones.
void TurntableTrace::setFrame(std::uint64_t frame) {
    trace_.clear();
    appendTurntableRequest(trace_, 0x301, {0, 0, 0, 0});
    appendTurntableRequest(trace_, 0x707,
                           {kTurntableColours[0], kTurntableColours[1], kTurntableColours[2], kTurntableColours[3]});
    // The frame as the request's 32-bit word: a frame past the path is the painter's to refuse.
    appendTurntableRequest(
        trace_, 0x300,
        {static_cast<std::int32_t>(kind_), static_cast<std::int32_t>(static_cast<std::uint32_t>(frame)), 0, 0});
}

bool isTurntableJump(std::uint8_t jump) { return jump == kFirstTurntableJump || jump == kFirstTurntableJump + 1; }

// Every value but the first turntable jump comes out as the engine, so ask isTurntableJump first.
TurntableKind turntableKindOf(std::uint8_t jump) {
    return jump == kFirstTurntableJump ? TurntableKind::car : TurntableKind::engine;
}

std::int32_t turntableShot(const RaceOptions& options, TurntableKind kind) {
    if (auto probed = probeRunOutputs(options); !probed.ok) return failRun(probed.error);
    auto loaded = loadMenusCareer(options, discLocation(options), std::string(), {});
    if (!loaded.ok) return failRun(loaded.error);
    MenuSetup& setup = *loaded.value;
    MenuAssets& assets = *setup.assets;
    auto targetMade = menusShotTarget(options, assets, true, true);
    if (!targetMade.ok) return failRun(targetMade.error);
    MenusShotTarget& target = *targetMade.value;

    TurntableTrace trace(kind);
    // Holds the address of the trace inside `trace`, so each setFrame below changes what this
    // picture shows without rebuilding it.
    const MenuScenePicture picture{&trace.trace(), assets.art.get(), false};
    trace.setFrame(0);
    if (auto shot = target.shoot(picture, shotFileName(options.out, "set")); !shot.ok) return failRun(shot.error);

    const char* name = kind == TurntableKind::car ? "car" : "engine";
    for (const std::uint64_t frame : options.shots) {
        trace.setFrame(frame);
        // Each frame is drawn as if alone: what the frames listed before it
        // showed leaves no trace in its picture.
        target.painter().forgetHistory();
        // The name takes the frame's plain digits, without the zero padding of the tick overload:
        // frame 12 ends in "-12.png".
        const std::string file = shotFileName(options.out, std::to_string(frame));
        const auto shot = target.shoot(picture, file);
        if (!shot.ok) return failRun(shot.error);
        std::printf("turntable shot: %s frame %llu %s pixel hash %s\n", name, static_cast<unsigned long long>(frame),
                    file.c_str(), core::hex16(shot.value.pixelHash).c_str());
    }
    return 0;
}

} // namespace varnel::host::live
