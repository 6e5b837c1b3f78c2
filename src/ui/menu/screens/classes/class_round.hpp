#pragma once
// The grand prix's class and round choice (`select_class_round`, reached by
// name): the list page of the championship kinds the career has opened, the
// class page, and the rounds page with its random class row. The runner
// calls it once a frame and reads the outcome out of its pool and the game's
// class and round half-words.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The first six words of the screen's pool, as the handler works on them.
using ClassRoundPool = std::array<std::uint32_t, 6>;

namespace class_pool {
inline constexpr std::size_t direction = 0; // +1 after Down, -1 after Up
inline constexpr std::size_t promptTimer = 1;
inline constexpr std::size_t chosen = 2; // 1 in the frame of the hand-over only
inline constexpr std::size_t group = 3;
inline constexpr std::size_t timeOfDay = 4;
inline constexpr std::size_t reverse = 5;
} // namespace class_pool

// The game's class and round half-words.
inline constexpr std::uint32_t kClassWord = 0x1E2D14A;
inline constexpr std::uint32_t kClassListWord = 0x1E2D14C;
inline constexpr std::uint32_t kRoundWord = 0x1E2D14E;

MenuResult selectClassRound(kit::Kit& kit, std::size_t row);

// The class as the game holds it (signed 16 bits).
std::int32_t classWord(kit::Kit& kit);
// The row of the round tables the class gives: the random row 6 for classes
// 1 to 3 once five classes are open, else the class itself.
std::int32_t classRowOf(kit::Kit& kit, std::int32_t cls);

// The leave step: true in the frame of the hand-over.
bool classRoundLeave(kit::Kit& kit, ClassRoundPool& pool, std::int32_t row);
// The page steps of states 0-1, 2-3 and 4-5.
MenuResult classListStep(kit::Kit& kit, ClassRoundPool& pool);
MenuResult classPageStep(kit::Kit& kit, ClassRoundPool& pool, std::int32_t row);
MenuResult roundsPageStep(kit::Kit& kit, ClassRoundPool& pool, std::int32_t row);
// Builds the random class row in work words 123..131 from the seed in the
// low half of work word 66: four distinct course groups 0..5 and a time of
// day each, in eight draws.
void shuffleRandomRow(kit::Kit& kit);

// The runner's side: the start values of the screen's pool, and whether it
// has handed a choice over this frame.
void setUpClassRoundChoice(kit::Kit& kit, std::size_t row);
bool classRoundChoiceDone(const MenuWork& work, std::size_t row);

} // namespace varnel::ui::menu::screens
