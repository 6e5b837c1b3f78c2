#pragma once
// Where the main loop's pictures go and where their figures are logged: the
// frame sink draws a race view, a frame of view facts, a flow screen's
// picture or the menus' 2D layer into its target (a window's swap chain, the
// offscreen target of a run nobody plays) and answers the fence value of the
// picture's work; the frame logger writes one record a picture. The runs
// nobody plays implement the sinks (RecorderSink, CheckingSink,
// ShotRangeSink) and the windowed run draws through a RecorderSink too.

#include "core/outcome.hpp"
#include "render/frame/frame_views.hpp"
#include "render/present/frame_log.hpp"

#include <cstdint>

namespace varnel::ui::menu::kit {
struct CallTrace;
}
namespace varnel::render {
class MenuRecorder;
}

namespace varnel::host {

class MenuArtSet;

// A flow screen's 2D picture: the screen's record and which kind it is.
struct ScreenPicture {
    const void* picture = nullptr;
    std::uint32_t variant = 0;
};

// One frame of the menus: its call trace, the art set that builds its
// layer, the recorder that draws it, and whether the layer must be rebuilt.
struct MenusFrame {
    const ui::menu::kit::CallTrace* trace = nullptr;
    MenuArtSet* artSet = nullptr;
    render::MenuRecorder* recorder = nullptr;
    bool rebuild = false;
};

// A picture of the menus (variant 4 of a screen picture): the menus frame's
// call trace and art set, and whether it is the race pause's menus laid over
// the race picture. The menus' flow screen, the ending, the results, the
// race's pause and the replay offer each keep one for their frames.
struct MenuScenePicture {
    const ui::menu::kit::CallTrace* trace = nullptr;
    MenuArtSet* art = nullptr;
    bool pause = false;
};

// Draws a flow screen's 2D picture into the picture's target; `fresh` when
// ticks came before it (a new game state), false when it repeats the last.
class ScreenDrawer {
public:
    virtual ~ScreenDrawer() = default;
    virtual core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, bool fresh) = 0;
};

// Kind byte of drawRace and drawFacts: 1 the demo's scene, else the race.
inline constexpr std::uint8_t kDemoScene = 1;

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // A race view's picture from the view's command stream as the scene
    // drawer built it (its camera, jitter and 2D layer); null when the view
    // has no camera.
    virtual core::Outcome<std::uint64_t> drawRace(const render::CommandStream* view, std::uint8_t kind) = 0;
    // The picture of a drawn frame: its views as the scene drawer built them.
    virtual core::Outcome<std::uint64_t> drawFacts(const render::FrameViews& frame, std::uint8_t kind) = 0;
    virtual core::Outcome<std::uint64_t> drawScreen(const ScreenPicture& picture, std::uint8_t flag) = 0;
    virtual core::Outcome<std::uint64_t> drawMenus(const MenusFrame& frame) = 0;
    // The last picture's CPU figures: four words (frame, scene, resolve and
    // HUD nanoseconds) the loop copies into the frame-log record.
    virtual const std::uint64_t* lastFigures() const = 0;
    // The fence value of the last picture's separately submitted HUD list; 0
    // when the frame recorder did not draw it.
    virtual std::uint64_t lastHudFence() const = 0;
};

class FrameLogger {
public:
    virtual ~FrameLogger() = default;
    virtual void record(const render::FrameLogRecord& record, std::uint64_t pictureId) = 0;
};

} // namespace varnel::host
