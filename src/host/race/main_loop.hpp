#pragma once
// The program's frame loop. Each pass asks the loop host for window events
// and display changes, the pacer for the ticks due and their weight, steps
// those ticks (through the flow of screens, or the loop's own race stage),
// draws one picture into the frame sink, presents it, prints the pacer's
// pacing event and logs the picture; as it ends it has the pacer show the
// last picture if that is still drawn behind the loop (a device that runs
// its lists behind the loop). Everything runs on the loop thread; the race
// stage's job thread is waited for before the first race tick of a flow and
// at the end.

#include "audio/tick_mixer.hpp"
#include "core/clock.hpp"
#include "core/outcome.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/lead_in.hpp"
#include "host/race/loop_host.hpp"
#include "host/race/race_stage.hpp"
#include "render/present/presenter.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace varnel::host {

// The caller's parts; every pointer is borrowed and outlives the call.
struct LoopParts {
    RaceStage* raceStage = nullptr; // the loop's own race, or none
    render::FramePacer* pacer = nullptr;
    FrameSink* sink = nullptr;
    LoopHost* host = nullptr;
    FrameLogger* logger = nullptr;
    const core::Clock* clock = nullptr;
    std::uint64_t tickLimit = 0; // the loop's and the flow's race ticks together
    bool readControls = false;
    LeadIn* leadIn = nullptr;                // the flow's, or none
    audio::TickMixer* mixer = nullptr;       // the flow's own sound, or none
    const std::uint8_t* holdBytes = nullptr; // two bytes; held while either is nonzero
    OverlaySource* overlay = nullptr;
    // Draws the flow screens' 2D pictures; without it they go to the sink.
    ScreenDrawer* screens = nullptr;
    std::optional<std::uint64_t> flowEnd; // the flow tick a played flow ends at
    // A failure the presents leave (a picture that could not be shown): the
    // loop ends with it at the present that left it (with a device that
    // draws behind the loop, the next picture's present or the loop's last
    // show).
    const std::string* presentFailure = nullptr;
    // Called after a flow tick that changed the screen: the windowed run
    // waits there for the menus' sound's last mixing job, so that the sample
    // ring has one writer at a time.
    std::function<void()> screenChanged;
};

struct LoopSummary {
    std::uint64_t pictures = 0;
    std::uint64_t noCameraPictures = 0;
    std::uint64_t raceTicks = 0;
    std::uint64_t dropped = 0;
    std::uint64_t resizes = 0;
    bool lastNoCamera = false;
    std::int64_t workTime = 0;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    std::string endText;
    bool windowClosed = false;
    std::uint64_t finalTicks = 0;
    std::uint64_t finalHash = 0;
    std::uint8_t endReason = 0;
};

struct DrawnPicture {
    std::uint64_t pictureId = 0;
    bool screenPicture = false;
    bool noCamera = false;
};

class MainLoop {
public:
    explicit MainLoop(const LoopParts& parts) : parts_(&parts) {}
    core::Outcome<LoopSummary> run();

    // 0 all ticks stepped, 2 the loop is to end, 3 a failure (the problem text set).
    std::uint8_t stepTicks(std::uint32_t ticksDue);
    std::uint8_t stepRace(const std::optional<ControlState>& controls);
    core::Outcome<DrawnPicture> draw(const render::PictureTiming& timing);
    core::Outcome<DrawnPicture> drawStageRace(const render::PictureTiming& timing);
    core::Outcome<DrawnPicture> drawRacePicture(const RacePicture& picture, const render::PictureTiming& timing);
    core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, const render::PictureTiming& timing);

    const std::string& problemText() const { return problemText_; }

private:
    bool escapeEnds() const;
    void sizeDrawer(render::SceneDrawer& drawer) const;
    core::Outcome<LoopSummary> passes();
    void close();
    LoopSummary summary() const;

    const LoopParts* parts_;
    std::uint64_t pictures_ = 0;
    std::uint64_t noCameraPictures_ = 0;
    std::uint64_t raceTicks_ = 0;
    std::uint64_t dropped_ = 0;
    std::uint64_t resizes_ = 0;
    bool lastNoCamera_ = false;
    std::int64_t workTime_ = 0;
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
    std::string endText_;
    bool windowClosed_ = false;
    std::uint64_t finalTicks_ = 0;
    std::uint64_t finalHash_ = 0;
    std::uint8_t endReason_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    bool held_ = false;
    float weight_ = 1.0f;
    std::string problemText_;
    bool closed_ = false;
};

core::Outcome<LoopSummary> runMainLoop(const LoopParts& parts);

// The "pacing: " line of a pacer's event (with its newline); empty for kind 0
// and the kinds no line is made for.
std::string pacingLine(const render::PacingEvent& event);

} // namespace varnel::host
