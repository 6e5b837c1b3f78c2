#pragma once
// The pause over the player's race: the game's "pause_game" screen run with
// its own work image, pads, call trace and menu services, its sound mixed
// into a vector of its own, and its outcome turned into what the race must
// do. The flow holds a LatePause from its start; the menus' arrival attaches
// the game's pause to it.

#include "flow/menu_steps.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/scripted_controls.hpp"
#include "replay/control_state.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace varnel::host {

class MenuTables;

// The game's music words: -1 no track, 0 to 13 the game's tracks.
inline constexpr std::int32_t kNoMusicWord = -1;
inline constexpr bool isGameTrack(std::int32_t music) { return music >= kNoMusicWord && music <= 13; }

// What a paused frame asks of the race: kind 0 go on, 1 leave the pause with
// `code` (and the music word in `value` for code 0), 2 not ported, 3 the
// screen's request 16.
struct RacePauseResult {
    std::uint8_t kind = 0;
    std::int32_t code = 0;
    std::int32_t value = -1;
    bool operator==(const RacePauseResult&) const = default;
};

// The race's facts handed to a paused frame: two words and the race-side block.
struct PauseFacts {
    std::int32_t first = 0;
    std::int32_t second = 0;
    ui::menu::RaceFacts block;
    // The live controls' last press came from the keyboard: the pause's help
    // lines name its keys.
    bool keysLast = false;
};

class RacePause {
public:
    using Pads = std::array<flow::PadWords, 2>;
    virtual ~RacePause() = default;
    // A fresh work image for a new race.
    virtual void enter() = 0;
    // The pause's pad words of the tick; Escape acts as back while paused.
    virtual Pads step(const std::optional<ControlState>& controls, bool paused) = 0;
    // The race has just paused.
    virtual void open() = 0;
    virtual RacePauseResult runFrame(const PauseFacts& facts) = 0;
    // The layer while the pause shows, else null.
    virtual const MenuScenePicture* layer() = 0;
    // The vector the pause's sound is mixed into; null without the menus' sound.
    virtual std::vector<std::int16_t>* soundOutput() = 0;
    virtual void attachSound() = 0;
    virtual void detachSound() = 0;
    virtual void beginSoundTick() = 0;
    virtual void endSoundTick() = 0;
};

class GamePause final : public RacePause {
public:
    struct Parts {
        // The menus' tables (the registry).
        ui::menu::KitTables* tables = nullptr;
        MenuArtSet* art = nullptr;
        std::vector<std::uint32_t> colourWords;
        const career::CareerRecord* career = nullptr;
        // The game's music word: -1 no track, 0 to 13 a track; a word the
        // pause leaves outside those is taken as -1. Not null.
        std::int32_t* musicWord = nullptr;
        // No messages.
        bool quiet = false;
        MenuSound* sound = nullptr;
        std::function<void(const QuitLeave&)> quit;
        // The menus' tables out of the executable the screen reads its
        // texts and measures through; may be null.
        MenuTables* menuTables = nullptr;
    };

    explicit GamePause(Parts parts);
    ~GamePause() override;
    GamePause(const GamePause&) = delete;
    GamePause& operator=(const GamePause&) = delete;

    void enter() override;
    Pads step(const std::optional<ControlState>& controls, bool paused) override;
    void open() override;
    RacePauseResult runFrame(const PauseFacts& facts) override;
    const MenuScenePicture* layer() override { return layerShown_ ? &layer_ : nullptr; }
    std::vector<std::int16_t>* soundOutput() override { return parts_.sound != nullptr ? &pcm_ : nullptr; }
    void attachSound() override;
    void detachSound() override;
    void beginSoundTick() override;
    void endSoundTick() override;

    // The index of a word of the "pause_game" row's pool in the work image.
    std::size_t workWord(std::size_t index) const { return ui::menu::MenuWork::poolStart(row_) + index; }
    const ui::menu::MenuWork& work() const { return work_; }
    std::uint64_t frames() const { return frames_; }
    const Parts& parts() const { return parts_; }

private:
    RacePauseResult resultOf(const ui::menu::MenuResult& result);

    Parts parts_;
    ui::menu::MenuWork work_;
    PadState padHistory_{};
    Pads pads_{};
    ui::menu::kit::CallTrace trace_;
    ui::menu::CallCounters counters_;
    HostMenuServices services_;
    // The pause's copy of the menus' career record, which its screens may change.
    career::CareerRecord career_{};
    std::uint32_t random_ = 0;
    MenuScenePicture layer_;
    // The row of "pause_game"; without one every frame is not ported.
    int row_ = 0;
    bool hasRow_ = false;
    std::uint64_t frames_ = 0;
    bool layerShown_ = false;
    bool reported_ = false;
    std::vector<std::int16_t> pcm_;
    bool soundAttached_ = false;
};

// What the flow holds from its start: every operation goes to the attached
// game's pause; before one is attached, any operation breaks the program's rule.
class LatePause final : public RacePause {
public:
    void attach(GamePause* pause) { pause_ = pause; }
    GamePause* attached() const { return pause_; }

    void enter() override { pause().enter(); }
    Pads step(const std::optional<ControlState>& controls, bool paused) override {
        return pause().step(controls, paused);
    }
    void open() override { pause().open(); }
    RacePauseResult runFrame(const PauseFacts& facts) override { return pause().runFrame(facts); }
    const MenuScenePicture* layer() override { return pause().layer(); }
    std::vector<std::int16_t>* soundOutput() override { return pause().soundOutput(); }
    void attachSound() override { pause().attachSound(); }
    void detachSound() override { pause().detachSound(); }
    void beginSoundTick() override { pause().beginSoundTick(); }
    void endSoundTick() override { pause().endSoundTick(); }

private:
    GamePause& pause();
    GamePause* pause_ = nullptr;
};

} // namespace varnel::host
