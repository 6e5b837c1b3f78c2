#pragma once
// The ending: the game's "ending_setup" row, then "ending_credits", run by
// the menus' flow screen until the credits end; then back to the menus.

#include "flow/menu_steps.hpp"
#include "flow/screen.hpp"
#include "host/race/frame_sink.hpp"

#include <cstdint>
#include <set>
#include <string>

namespace varnel::host {

class GameEnding final : public flow::Screen, public ScreenPictureSource {
public:
    explicit GameEnding(bool quiet) : quiet_(quiet) {}
    // When the menus arrive; `art` may be null.
    void attach(MenuSteps& menus, MenuArtSet* art);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // Always back to the menus.
    std::uint8_t exitWord() override { return 0; }
    ScreenPicture picture(const LeadIn&) override { return {&picture_, flow::kMenuScenePicture}; }
    std::uint32_t stepWord() const { return stepWord_; }

private:
    void report(const std::string& text);

    MenuSteps* menus_ = nullptr;
    MenuArtSet* art_ = nullptr;
    bool quiet_;
    int setupRow_ = -1;
    int creditsRow_ = -1;
    std::uint32_t stepWord_ = 0;
    bool entered_ = false;
    std::uint64_t lastTick_ = 0;
    MenuScenePicture picture_;
    std::set<std::string> reported_;
};

} // namespace varnel::host
