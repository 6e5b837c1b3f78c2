#pragma once
// The screen that stands for the menus in the flow: it shows the "Now
// Loading" wait while the menus load in the background (and for a fixed
// length whenever the title hands over by start), makes the menus' screen
// from the arrived parts and then passes every tick to it.

#include "assets/menu/readers/turntable_switches.hpp"
#include "career/career_file.hpp"
#include "career/career_record.hpp"
#include "core/outcome.hpp"
#include "flow/loading_picture.hpp"
#include "flow/screen.hpp"
#include "host/menu_sound/screen_sound.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::host {

class MenuArtSet;
class MenuSound;
class MenuTables;
class MenuTextBank;
struct MenuCarGate;

// What the menus' background load hands over: everything it points to is
// owned by the loader's setup or by the loader's owner.
struct MenuParts {
    MenuTables* tables = nullptr;
    MenuArtSet* art = nullptr;      // the menus' art set; null without the menus' assets
    MenuArtSet* pauseArt = nullptr; // the race's pause's; null the same way
    std::vector<std::uint32_t> colours;
    career::CareerRecord record{};
    bool recordFromSave = false;
    bool browse = false;
    std::string screen;
    career::SaveStore* store = nullptr; // null when the run keeps no career
    MenuSound* sound = nullptr;
    MenuTextBank* textBank = nullptr; // null without the information line
    bool menusStates = false;
    const MenuCarGate* gate = nullptr;
    const assets::TurntableCounts* turntableCounts = nullptr;
    std::array<std::uint32_t, 5> serviceWords{}; // the release's words for the host menu services
};

// The menus' background load, known to the flow by this interface.
class MenuArrival {
public:
    virtual ~MenuArrival() = default;
    // Starts the load if it has not started.
    virtual void begin() = 0;
    // The parts once arrived, null while the load goes on; never waits.
    virtual core::Outcome<const MenuParts*> poll() = 0;
    // Waits for the parts: never null.
    virtual core::Outcome<const MenuParts*> wait() = 0;
};

class MenuEntryFlowScreen final : public flow::Screen, public ScreenPictureSource {
public:
    // The menus' screen and its pictures; a pair without either is no screen.
    struct Menus {
        std::shared_ptr<flow::Screen> screen;
        ScreenPictureSource* pictures = nullptr;
    };
    using Maker = std::function<core::Outcome<Menus>(const MenuParts&)>;

    // `loading` is none without a loading screen, `sound` and `failure` may
    // be null; `pollMenus` when a person plays (the wait animates on),
    // else the wait blocks for the menus.
    MenuEntryFlowScreen(MenuArrival& arrival, Maker maker, std::optional<LoadingData> loading, ScreenSound* sound,
                        bool pollMenus, std::string* failure);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override;
    // The wait's picture; once the menus took over, theirs.
    ScreenPicture picture(const LeadIn& leadIn) override;
    const view::LoadingFrame& frame() const { return frame_; }
    bool menusHeld() const { return menus_.screen != nullptr; }
    bool arrived() const { return arrived_; }

private:
    bool waitStep(flow::ScreenContext& context);
    void pictureStep();
    void empty();

    MenuArrival& arrival_;
    Maker maker_;
    std::optional<LoadingData> loading_;
    ScreenSound* sound_;
    bool pollMenus_;
    std::string* failure_;
    Menus menus_;
    bool entered_ = false;
    std::uint64_t lastTick_ = 0;
    bool loadingWait_ = false;
    bool arrived_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t pictureTick_ = 0;
    bool failed_ = false;
    view::LoadingFrame frame_;
};

} // namespace varnel::host
