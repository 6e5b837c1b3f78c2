#pragma once
// The first two screens of the flow: the opening logo, which waits at its end
// for the cinematic's load, and the title, which frees the attraction that
// will not be shown next. Both drive the screens' sound from the events of
// the ported code.

#include "flow/cinematic_source.hpp"
#include "flow/logo_sequence.hpp"
#include "flow/screen.hpp"
#include "flow/title_run.hpp"
#include "host/menu_sound/screen_sound.hpp"
#include "host/race/demo_stage.hpp"

#include <functional>
#include <optional>
#include <string>

namespace varnel::host {

class LogoFlowScreen final : public flow::Screen, public ScreenPictureSource {
public:
    // `sound` and `cinematic` may be null. A cinematic that cannot be
    // loaded is reported on standard error unless `quiet`, and the title
    // follows the logo.
    LogoFlowScreen(const std::vector<LogoPointRow>& points, const LogoConstants& constants, ScreenSound* sound,
                   CinematicSource* cinematic, bool quiet = false);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    // 0: the cinematic follows when the flow has one, else the title; 1: the
    // cinematic could not be loaded and the title follows.
    std::uint8_t exitWord() override { return refusal_.empty() ? 0 : 1; }
    // The report of the cinematic's load that failed, or empty.
    const std::string& refusal() const { return refusal_; }
    ScreenPicture picture(const LeadIn&) override { return {&frame_, flow::kLogoPicture}; }
    const view::LogoFrame& frame() const { return frame_; }

private:
    LogoSequence sequence_;
    view::LogoFrame frame_;
    ScreenSound* sound_;
    CinematicSource* cinematic_;
    bool quiet_;
    std::string refusal_;
    bool soundStarted_ = false;
    bool holding_ = false;
};

// The attraction after the title: the demo's source and the cinematic's
// load, when the flow has one.
struct Attraction {
    DemoSource* demo = nullptr;
    CinematicSource* cinematic = nullptr;
};

class TitleFlowScreen final : public flow::Screen, public ScreenPictureSource {
public:
    // `sound` may be null, `attraction` empty (a flow without a demo).
    TitleFlowScreen(const TitleData& data, ScreenSound* sound, std::optional<Attraction> attraction);
    std::uint8_t tick(const FlowTickInput& input, flow::ScreenContext& context) override;
    std::uint8_t exitWord() override;
    ScreenPicture picture(const LeadIn&) override { return {&frame_, flow::kTitlePicture}; }
    const view::TitleFrame& frame() const { return frame_; }
    TitleSteps& steps() { return steps_; }

private:
    TitleSteps steps_;
    view::TitleFrame frame_;
    ScreenSound* sound_;
    std::optional<Attraction> attraction_;
    bool started_ = false;
};

} // namespace varnel::host
