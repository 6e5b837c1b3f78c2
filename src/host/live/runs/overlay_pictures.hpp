#pragma once
// The settings overlay's pictures: read once on a background task (without
// holding up the game), uploaded into a menu recorder of their own when the
// read is done, and then the settings page handed to the loop as a menus
// layer whenever the settings menu is open. The program's one overlay source.

#include "core/outcome.hpp"
#include "host/race/lead_in.hpp"
#include "host/settings_menu.hpp"
#include "render/menus/menu_recorder.hpp"
#include "ui/settings_page_painter.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <stop_token>

namespace varnel::host::live {

class OverlayPictures : public OverlaySource {
public:
    using ArtResult = core::Outcome<std::unique_ptr<OverlayArt>>;
    // The read's body; loadOverlayAssets unless a test gives its own.
    using Loader = std::function<ArtResult(const std::filesystem::path&, int, std::stop_token)>;

    OverlayPictures(std::filesystem::path disc, int readerThreads, SettingsMenu& menu, Loader loader = {});
    // Asks a running read to stop and waits for it.
    ~OverlayPictures() override;
    OverlayPictures(const OverlayPictures&) = delete;
    OverlayPictures& operator=(const OverlayPictures&) = delete;

    // Starts the background read, once.
    void start();
    // Finishes a read that is done, without waiting; true when ready. A
    // failed read or finish prints "settings menu: TEXT (the menu cannot be
    // shown)" once.
    bool poll(rhi::Device& device);
    // Starts the read when nobody did, waits for it and finishes it; later
    // calls: success when ready, else "the settings menu's pictures could
    // not be read".
    core::Outcome<core::Done> wait(rhi::Device& device);
    // Takes the art and makes the recorder (one frame slot).
    core::Outcome<core::Done> finish(ArtResult result, rhi::Device& device);
    // The settings page while the menu is open and the pictures are ready,
    // painted again only when the menu's revision moved.
    OverlayLayer overlay() override;

    // The art the page is painted from once ready (the art set, the page), else null.
    const OverlayArt* art() const { return ready_ ? art_.get() : nullptr; }
    bool started() const { return started_; }
    bool ready() const { return ready_; }
    bool failed() const { return failed_; }

private:
    std::filesystem::path disc_;
    int readerThreads_ = 1;
    SettingsMenu& menu_;
    Loader loader_;
    bool started_ = false;
    std::chrono::steady_clock::time_point startTime_{};
    std::stop_source stop_;
    std::future<ArtResult> read_;
    std::unique_ptr<OverlayArt> art_;
    std::unique_ptr<render::MenuRecorder> recorder_;
    bool ready_ = false;
    ui::menu::kit::CallTrace trace_;
    std::uint64_t paintedRevision_ = 0;
    bool failed_ = false;
};

} // namespace varnel::host::live
