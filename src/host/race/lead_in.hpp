#pragma once
// The flow of screens as the main loop steps it: the screen kinds, the flow
// the loop ticks, the picture sources of its screens, and the lead-in that
// picks each flow tick's controls (live, scripted by --press, or played from
// a recorded flow), records them under --record-flow and ticks the flow.
// The flow screens fill in the flow and the picture sources; least versions
// of those interfaces here.

#include "config/race_options.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/scripted_controls.hpp"
#include "replay/control_state.hpp"
#include "replay/flow_recording.hpp"
#include "replay/replay_checker.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace varnel::sim {
struct FrameFacts;
}
namespace varnel::render {
class SceneDrawer;
}

namespace varnel::host {

enum class ScreenKind : std::uint8_t {
    logo = 0,
    title = 1,
    loadingWait = 2,
    demo = 3,
    cinematic = 4,
    results = 5,
    race = 6,
    replay = 7,
    menus = 8,
    ending = 9,
    musicPlayer = 10,
};
inline constexpr std::size_t kScreenKinds = 11;

// One flow tick's input: Start, the keys Q and E, and the game's pad frame
// words (zero unless the screen is the menus, the results, the music player
// or the ending).
struct FlowTickInput {
    bool start = false;
    std::uint8_t keyQ = 0;
    std::uint8_t keyE = 0;
    std::array<flow::PadWords, 2> padFrame{};
    // The live controls' last press came from the keyboard: the menus' help
    // lines name its keys in place of the pad's signs.
    bool keysLast = false;
};

// The flow of screens as the loop reads it.
class ScreenFlow {
public:
    virtual ~ScreenFlow() = default;
    // Ticks the current screen and moves the flow on.
    virtual void tick(const FlowTickInput& input) = 0;

    ScreenKind kind = ScreenKind::logo;
    const void* raceScreen = nullptr; // null when the flow has no race screen
    std::uint64_t tickCount = 0;
    std::uint8_t lastExitWord = 0;
    std::uint32_t randomState = 0; // the flow's first word
};

class LeadIn;

class ScreenPictureSource {
public:
    virtual ~ScreenPictureSource() = default;
    virtual ScreenPicture picture(const LeadIn& leadIn) = 0;
};

// A race frame a flow screen draws: two frame-facts records, the drawer,
// the own-camera mode and an overlay layer or none.
struct RacePicture {
    const sim::FrameFacts* earlier = nullptr;
    const sim::FrameFacts* later = nullptr;
    render::SceneDrawer* drawer = nullptr;
    std::uint8_t ownCamera = 0;
    const MenusFrame* overlay = nullptr;
};

// The settings overlay's layer, when one is showing.
struct OverlayLayer {
    bool showing = false;
    MenusFrame frame;
};

class RacePictureSource {
public:
    virtual ~RacePictureSource() = default;
    virtual RacePicture picture(const LeadIn& leadIn) = 0;
};

class OverlaySource {
public:
    virtual ~OverlaySource() = default;
    virtual OverlayLayer overlay() = 0;
};

class LeadIn {
public:
    // Built by the flow's builder.
    ScreenFlow* flow = nullptr;
    std::optional<std::uint64_t> pressStartAt;
    std::array<ScreenPictureSource*, kScreenKinds> screenPictures{};
    std::array<RacePictureSource*, kScreenKinds> racePictures{};
    std::span<const Press> script;
    const std::string* stopText = nullptr;
    std::array<bool, kScreenKinds> ownSound{};
    const FlowTrack* played = nullptr;  // a played recorded flow (--play-flow)
    FlowRecording* recording = nullptr; // attached while recording (--record-flow)
    bool keysLast = false;              // the host's last press came from its keyboard

    // One flow tick with the live controls, if any.
    void tick(const std::optional<ControlState>& controls);
    // After a flow tick while recording or playing a flow: notes a
    // checkpoint at a change of screen, or compares it with the played one.
    void checkReplay(std::uint8_t kindBefore);

    // The flow's race ticks so far.
    std::uint64_t raceTicks() const { return raceTicks_; }
    const std::string& endText() const { return watch_.endText; }
    // How many of a played flow's checkpoints the run has met.
    std::uint64_t checkpointsMet() const { return watch_.matched; }
    // What the current tick's controls are (the race screen reads them).
    const std::optional<ControlState>& controls() const { return current_; }

private:
    std::uint64_t raceTicks_ = 0;
    CheckpointWatch watch_;
    std::optional<ControlState> current_;
    bool pressed_ = false;
    ScreenKind pressKind_ = ScreenKind::logo;
    PadState pads_{};
};

} // namespace varnel::host
