#pragma once
// Three drawings several screens share, each reading the executable's
// tables itself: the two pages of the career car's panel (its name, class
// and figures from the two car tables), the quit notice that closes a game,
// and the pause's board of lap times from the race's facts.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The executable's characters from the address up to a 0 or 31 characters,
// followed by a 0.
struct ExeString {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t length = 0;
};
ExeString readExeString(kit::Kit& kit, std::uint32_t address);

// The sites of one panel page's records: the colour word's save, fade and
// restore, the ease, the text widths, the texts, the name's letters and
// the rules.
struct PanelSites {
    std::uint32_t colour = 0;
    std::uint32_t ease = 0;
    std::uint32_t width = 0;
    std::uint32_t text = 0;
    std::uint32_t letters = 0;
    std::uint32_t line = 0;
};

// The title: the caption of the routine's text label in font 0 ending 20
// pixels before the name, the name in letter meshes of the size read at
// sizeAddress, faded in over work word 7's first 64 frames.
void drawPanelTitle(kit::Kit& kit, const PanelSites& sites, std::uint32_t routine, std::uint32_t label,
                    std::uint32_t nameAddress, const ExeString& name, std::uint32_t sizeAddress);
// The header's rule, the routine's count label cut to 7 characters and its
// kind label in colour word 121 + kind, or, for kind 3 with kind-3 sites
// given, in colour word 252 at those sites.
void drawPanelHeader(kit::Kit& kit, const PanelSites& sites, std::uint32_t routine, std::int32_t count,
                     std::int32_t kind, const PanelSites* kind3Sites);
// The footer's rule and, when shown, its two texts.
void drawPanelFooter(kit::Kit& kit, const PanelSites& sites, bool show, std::uint32_t text1, std::uint32_t text2);
// Page 1 (car table A at car row value 0) and page 2 (car table B at car
// row value 1) of the panel.
void drawCarPanelA(kit::Kit& kit);
void drawCarPanelB(kit::Kit& kit);

// Frame t of the quit notice: its music at t = 1, the fade to the picture
// from frame 400, the heading, the growing rule, two captions and the
// closing text typed a character every 12 frames from frame 50 in the
// game's letters of `letterValue`.
void drawQuitNotice(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t letterValue, std::int32_t picture);
// A caption of the notice from frame `start`, centred and fading in.
void drawQuitNoticeLine(kit::Kit& kit, std::uint32_t text, std::int32_t start, std::int32_t y, std::int32_t t);

// One frame of the pause's lap board over the animator (the pause's number
// 5): the 99 trial's count, or a row per lap with its time, scrolling when
// there are more than three; then the animator's tick.
void drawLapBoard(kit::Kit& kit, kit::Animator& animator);

} // namespace varnel::ui::menu::screens
