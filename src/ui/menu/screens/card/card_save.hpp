#pragma once
// The memory card's save flow and the memory card screen. The flow checks
// the card, makes the game's folder when it is missing (after asking), lists
// the three files, asks before overwriting a used one, writes the career
// record through the port's save store and confirms; the player may leave at
// the questions. Its record lives in the memory card row's pool, which the
// new entry's save shares.

#include "ui/menu/screens/card/card_dialogs.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The registry row of the memory card screen, whose pool the save flow keeps.
inline constexpr std::size_t kMemoryCardRow = 18;
// The card screen's backdrop picture.
inline constexpr std::int32_t kCardBackdrop = 0x1FFFEA0;

struct CardSave {
    std::uint32_t started = 0;
    std::uint32_t state = 0;
    std::uint32_t checkMode = 0;
    std::int32_t blink = 0;
    std::int32_t slot = 0;
    std::uint32_t subState = 0;
    std::uint32_t listShown = 0;
    std::uint32_t presenceRetries = 0;
    std::uint32_t presenceStep = 0;
    std::uint32_t dirRetries = 0;
    std::uint32_t scanRetries = 0;
    std::uint32_t scanFlag = 0;
    std::uint32_t writeRetries = 0;
    std::uint32_t writeRounds = 0;
    std::int32_t formatTimer = 0;
    std::int32_t overwriteTimer = 0;
    std::int32_t leaveTimer = 0;
    std::uint32_t decideSeen = 0;
    std::uint32_t removedSeen = 0;
    std::uint32_t cardOk = 0;
    std::uint32_t formatRetries = 0;
    std::int32_t previousCursor = 0;
    std::array<std::uint32_t, 2> yesNo{};
    std::int32_t lineCounter = 0;
    std::int32_t listCursor = 0;
    float detailTimer = 0.0f;
    std::uint32_t folderPresent = 0;
    CardInfo card{};
    CardInfoRequest infoRequest{};
    std::array<std::uint32_t, 2> readSteps{};
    std::uint32_t syncWord = 0;
    std::array<std::uint32_t, 2> formatSteps{};
    std::array<std::uint32_t, 2> writeSteps{};
    std::array<std::uint32_t, 2> questionStep{};
    std::array<std::uint32_t, 2> listDialog{};
    CardFiles files{};
};
static_assert(sizeof(CardSave) == 388);

// One frame's answer: 0 going on, 1 saved, 2 left without saving, -1 when
// the step failed or the flow is not ported.
struct CardRunResult {
    std::int32_t code = 0;
    bool notPorted = false;
    std::uint32_t state = 0;
};

inline void clearCardSave(CardSave& save) { save = CardSave{}; }
CardSave cardSaveFromPool(const MenuWork& work, int row);
void cardSaveToPool(MenuWork& work, int row, const CardSave& save);

CardRunResult runCardSave(kit::Kit& kit, std::size_t row, std::int32_t backdropPicture);
std::int32_t cardSaveFrame(kit::Kit& kit, CardSave& save, std::int32_t backdropPicture, bool& notPorted);
bool cardSaveStep(kit::Kit& kit, CardSave& save, bool& notPorted, std::int32_t& result, bool& backdrop);
// A yes/no question page: 1 the left answer, 0 the right one, -1 undecided.
std::int32_t cardQuestion(kit::Kit& kit, CardSave& save, std::uint32_t site, std::uint32_t text);

void cardPresenceCheck(kit::Kit& kit, CardSave& save, bool& notPorted);
void cardCheckState(kit::Kit& kit, CardSave& save, bool& notPorted);
void cardFolderState(kit::Kit& kit, CardSave& save, bool& notPorted);
void cardFormatQuestion(kit::Kit& kit, CardSave& save, bool& notPorted);
void cardFormatState(kit::Kit& kit, CardSave& save, bool& notPorted);
void cardScanState(kit::Kit& kit, CardSave& save, bool& notPorted);
void cardSlotChoice(kit::Kit& kit, CardSave& save);
void cardWriteState(kit::Kit& kit, CardSave& save, bool& notPorted);

// The memory card screen (group 3, screen 25).
MenuResult memoryCard(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
