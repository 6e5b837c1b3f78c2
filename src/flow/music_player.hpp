#pragma once
// The music player: the game's "music_room" row run by the menus' flow
// screen over a silent preview race that the demo stage plays, the room's
// layer drawn over the race; back to the menus when the preview ends.

#include "flow/menu_steps.hpp"
#include "flow/screen.hpp"
#include "host/race/demo_stage.hpp"
#include "host/race/frame_sink.hpp"
#include "host/race/lead_in.hpp"

#include <cstdint>
#include <string>

namespace varnel::host {

class GameMusicPlayer final : public flow::Screen, public RacePictureSource {
public:
    GameMusicPlayer(DemoSource& demo, bool quiet) : demo_(demo), quiet_(quiet) {}
    // When the menus arrive; `art` may be null.
    void attach(MenuSteps& menus, MenuArtSet* art);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // Always back to the menus.
    std::uint8_t exitWord() override { return 0; }
    RacePicture picture(const LeadIn& leadIn) override;
    std::uint32_t previewTicks() const { return previewTicks_; }
    bool hasSound() const { return hasSound_; }

private:
    void message(const std::string& text) const;
    std::uint8_t end();

    DemoSource& demo_;
    MenuSteps* menus_ = nullptr;
    MenuArtSet* art_ = nullptr;
    int row_ = -1;
    std::uint32_t previewTicks_ = 0;
    bool quiet_;
    bool hasSound_ = false;
    bool layerShown_ = false;
    MenusFrame overlay_;
};

} // namespace varnel::host
