#pragma once
// The cinematic's run time: the game's cinematic script interpreter and shot
// logic stepped once a tick with the tick's pad bytes, each step describing
// in one frame everything the tick shows (the phase, the shot, its camera,
// view record and light, the figures' poses, the cards' and effects'
// primitives, the flash) and the music events of the tick. The run reads the
// cinematic's record and never changes it.

#include "ui/character/cinematic_state.hpp"
#include "ui/character/shot_poses.hpp"
#include "ui/cinematic_run/card_primitives.hpp"
#include "ui/cinematic_run/shot_effects.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui {

// What the run asks of the flow.
class CinematicServices {
public:
    virtual ~CinematicServices() = default;
    // Asked once a tick after the warm-up until it answers true.
    virtual bool mayStart() = 0;
    // The flow's shared random word the effects draw from.
    virtual std::uint32_t* randomState() = 0;
};

struct FigurePose {
    bool posed = false;
    std::array<Matrix4, 10> bones{};
};

inline constexpr std::uint8_t kMusicPrepare = 0;
inline constexpr std::uint8_t kMusicStart = 1;
inline constexpr std::uint8_t kMusicStop = 2;

struct CinematicFrame {
    std::uint8_t phase = 0; // 0 warming up, 1 running, 2 over
    std::uint32_t tick = 0;
    std::uint8_t shotKind = 0;
    std::uint8_t shot = 0;
    std::uint32_t shotTick = 0;
    bool holding = false;
    std::uint16_t shotFlags = 0;
    std::uint8_t sceneChunk = 0;
    std::uint8_t figureMask = 0;
    std::array<FigurePose, 2> figures{};
    std::uint8_t card = 0;
    std::uint16_t cardTick = 0;
    std::uint8_t view = 0;
    bool cameraRowValid = false;
    bool cameraShot = false;
    ShotCamera camera;
    std::uint32_t focal = 0; // the row's focal length, bit for bit
    float heading = 0.0f;
    ViewShotRecord viewRecord; // of the frame's view and shot
    std::uint32_t k2 = 0;      // the projection's third and fourth words
    std::uint32_t k3 = 0;
    ShotLight light;
    std::uint8_t titleLevel = 0;
    std::vector<ParticleLayer> particles;
    std::uint16_t particlePicture = kNoCardPicture;
    std::vector<FlareSprite> flares;
    std::vector<CinematicPrimitive> cardPrimitives;
    std::vector<SparkRecord> sparks;
    std::uint8_t particleFade = 0;
    std::uint8_t flash = 0;
    std::vector<std::uint8_t> musicEvents; // 0 prepare, 1 start, 2 stop
    bool done = false;

    // A copy element by element, into this frame's own vectors.
    void assign(const CinematicFrame& other);
};

class CinematicRun {
public:
    void init(const CinematicState& state);
    // pads: byte 0 skips, byte 2 steps the view forward, byte 1 back, byte 3
    // the field parity (8 or 0). The frame stays valid until the next tick,
    // releaseFrame or init.
    const CinematicFrame& tick(const std::array<std::uint8_t, 4>& pads, CinematicServices& services);
    // Frees the frame's vectors when live.
    void releaseFrame();
    const CinematicFrame& frame() const { return frame_; }

    bool live = false;

private:
    struct ScriptPlayer {
        std::uint32_t tickCount = 0;
        std::uint8_t warmUp = 0;
        bool started = false;
        bool ended = false;
        std::uint32_t position = 0;
        bool waiting = false;
        std::uint16_t shotFlags = 0;
        std::uint8_t sceneChunk = 0;
        std::uint8_t shot = 0;
        std::uint8_t shotKind = 0;
        std::uint32_t shotTick = 0;
        std::uint32_t holdTicks = 0;
        std::uint32_t cameraRow = 0;
        std::uint32_t cardTick = 0;
        std::uint8_t figureMask = 0;
        std::uint8_t card = 0;
        std::uint8_t view = 0;
        float flashLevel = 0.0f;
        float flashStep = 0.0f;
        bool shotOver = false;
    };

    // The step's frame and the camera row index of the tick (-1: none).
    std::int32_t scriptStep(const std::array<std::uint8_t, 4>& pads, CinematicServices& services);
    std::int32_t cameraShotStep(const std::array<std::uint8_t, 4>& pads, CinematicServices& services);
    void end(bool stopMusic);

    const CinematicState* cinematic_ = nullptr;
    ScriptPlayer player_;
    SparkField sparks_;
    CinematicFrame frame_;
    std::vector<Matrix4> pose_;
};

} // namespace varnel::ui
