#pragma once
// What the memory card screens share: their opening steps, the list of the
// card's three career files with the chosen one's details, the two-choice
// questions, and grouped numbers.

#include "ui/menu/screens/card/card_calls.hpp"

#include <array>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The opening of the card screens (step, wait flag): the ports' information
// set up and the list cleared, then the two picture sets and one frame's
// wait. 1 when done; immediate answers 1 at once.
std::int32_t cardPrepareStep(kit::Kit& kit, std::array<std::uint32_t, 2>& state, CardInfo& infoA, CardInfo* infoB,
                             CardFiles& list, bool immediate);
inline std::int32_t cardPrepareOne(kit::Kit& kit, std::array<std::uint32_t, 2>& state, CardInfo& info,
                                   CardFiles& list) {
    return cardPrepareStep(kit, state, info, nullptr, list, false);
}
inline std::int32_t cardPrepareTwo(kit::Kit& kit, std::array<std::uint32_t, 2>& state, CardInfo& infoA, CardInfo& infoB,
                                   CardFiles& list, bool immediate) {
    return cardPrepareStep(kit, state, infoA, &infoB, list, immediate);
}

// The three files with the cursor on `selected`, its highlight easing in
// over `blink` frames; nothing while the card shows no folder or an error.
void drawSlotList(kit::Kit& kit, const CardInfo& info, const CardFiles& entries, std::int32_t selected,
                  std::int32_t blink, bool vsMode);
void drawVsSlotList(kit::Kit& kit, const CardFiles& entries, std::int32_t selected, std::int32_t blink);
void drawCardFileDetails(kit::Kit& kit, const CardFileEntry& entry);
// The list's command for the scene (code 0x600) with the phase moved on.
void slotListCommand(kit::Kit& kit, std::uint32_t site, const CardInfo& info, const CardFiles& entries,
                     std::int32_t selected, std::int32_t blink, float& phase);
inline constexpr std::uint32_t kSlotListSite = 0x2AAA20;

struct ConfirmParams {
    std::int32_t frames = 0;     // frames the list has been shown
    std::int32_t promptKind = 0; // nonzero: the card save's prompt
    std::int32_t player = 0;
    bool withChoices = false;
};
// The file list's dialog (step, choice): 0 waiting; -1 the first choice or a
// plain confirm; -2 the second choice or cancel. A vertical move copies the
// selection into `out`.
std::int32_t confirmDialog(kit::Kit& kit, std::array<std::uint32_t, 2>& state, const CardInfo& info,
                           const ConfirmParams& params, std::int32_t& out);
// The yes/no question (step, choice): -1 waiting; else 1 for the left answer,
// 0 for the right one.
std::int32_t yesNoSelector(kit::Kit& kit, std::array<std::uint32_t, 2>& state, std::int32_t player);

// n in groups of three digits, as a trace text.
std::uint32_t formatGroupedNumber(kit::Kit& kit, std::int32_t n);

} // namespace varnel::ui::menu::screens
