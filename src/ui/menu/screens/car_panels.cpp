#include "ui/menu/screens/car_panels.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kNoticeFrame = 0x25C7E8;
constexpr std::uint32_t kBoardTickSite = 0x2B7010;

} // namespace

// Least version: the notice's frame record alone.
void drawQuitNotice(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t, std::int32_t) {
    kit.recordCall(kit::kinds::gameCall, site, {static_cast<std::int32_t>(kNoticeFrame), t});
}

// Least version: the board's animator steps; no row is drawn.
void drawLapBoard(kit::Kit& kit, kit::Animator& animator) { kit.animatorTick(kBoardTickSite, animator); }

} // namespace varnel::ui::menu::screens
