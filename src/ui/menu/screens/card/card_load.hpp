#pragma once
// The memory card's load flow and the load game screen. The flow opens the
// card screen, checks that the port holds a card with the game's folder,
// reads the three files' summaries, lets the player choose one and loads it:
// into the career record for the load game screen, or into the caller's hook
// for the VS entry's player pages. Its record lives in a row's pool.

#include "core/outcome.hpp"
#include "ui/menu/screens/card/card_dialogs.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

struct CardLoad {
    std::uint32_t port = 0;
    std::uint32_t vs = 0;
    std::uint32_t started = 0;
    std::uint32_t state = 0;
    std::uint32_t checkMode = 0;
    std::int32_t blink = 0;
    std::uint32_t listShown = 0;
    std::uint32_t firstRead = 0;
    std::uint32_t subState = 0;
    std::uint32_t cardPresent = 0;
    std::int32_t lineCounter = 0;
    std::uint32_t introA = 0;
    std::uint32_t introB = 0;
    std::array<std::int32_t, 2> cursor{};
    std::array<std::int32_t, 2> previousCursor{};
    std::array<std::int32_t, 2> listCursor{};
    std::uint32_t pollStep = 0;
    std::uint32_t pollSpare = 0;
    std::array<std::uint32_t, 2> questionStep{};
    std::array<std::uint32_t, 2> listDialog{};
    std::array<std::uint32_t, 2> yesNo{};
    std::int32_t promptTimer = 0;
    std::uint32_t checkRetries = 0;
    std::uint32_t readRetries = 0;
    std::uint32_t readFlag = 0;
    float detailTimer = 0.0f;
    std::array<CardInfo, 2> card{};
    CardInfoRequest infoRequest{};
    std::array<std::uint32_t, 2> readSteps{};
    CardFiles files{};
};
static_assert(sizeof(CardLoad) == 396);

struct CardLoadOptions;
using CardLoadHook = void (*)(kit::Kit& kit, std::int32_t port, const career::CareerRecord& record);
using CardDrawHook = void (*)(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool backdrop);

// Player 0 is the one-player load (port 0); 1 and 2 the VS players (port 1
// for the second).
struct CardLoadOptions {
    std::uint32_t player = 0;
    CardLoadHook loadHook = nullptr;
    CardDrawHook drawHook = nullptr;
};

// One frame of the flow: 1 a file was loaded, 2 the player gave up, 0 going
// on. Every path the flow does not handle raises `notPorted` (and answers 0).
std::int32_t loadGameStep(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool& notPorted);
std::int32_t cardLoadState(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool& backdrop,
                           bool& notPorted);
void cardLoadScan(kit::Kit& kit, CardLoad& load, bool& notPorted);
void cardLoadRead(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool& notPorted);
void drawCardLoad(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool backdrop);
void drawVsCardLoad(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool backdrop);
core::Outcome<career::CareerRecord> failedCardRead(const char* text, std::int32_t code);

inline void clearCardLoad(CardLoad& load) { load = CardLoad{}; }
// The row's pool as a card load, and back.
CardLoad cardLoadFromPool(const MenuWork& work, int row);
void cardLoadToPool(MenuWork& work, int row, const CardLoad& load);

// The load game screen (group 2, screen 12).
MenuResult loadGame(kit::Kit& kit, std::size_t row);

} // namespace varnel::ui::menu::screens
