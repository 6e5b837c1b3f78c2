#pragma once
// The game's ending: its set-up (the start routine, the wait for it, the
// ending's music started and let go) and then the credits, one frame a call:
// a fixed timeline of picture scenes, up to three cross-fading picture
// layers, a global fade and a brightness ramp started from the executable's
// scripts, and the scrolling staff roll. Both keep their state in the first
// 45 words of the credits row's pool; the credits end on the layer script's
// end mark or on Start with exit 0x50001.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

inline constexpr std::uint32_t kEndingCreditsWord = 0x60004;
inline constexpr std::uint32_t kEndingDoneWord = 0x50001;

// The executable's scripts and tables the credits read.
inline constexpr std::uint32_t kLayerScript = 0x2FC8A8;
inline constexpr std::uint32_t kFadeScript = 0x2FCA50;
inline constexpr std::uint32_t kBrightnessScript = 0x2FCA70;
inline constexpr std::uint32_t kSceneTable = 0x304218;
inline constexpr std::uint32_t kSceneTableEnd = 0x304470;
inline constexpr std::uint32_t kStaffRoll = 0x321550;
inline constexpr std::uint32_t kStaffRollRows = 209;

// The 45 words of the ending's state (the credits row's pool, words 0..44):
// three picture layers of ten words each (0..29), the brightness ramp
// (30..33), the global fade (34..38), the set-up's state (39), the frame
// counter (40), the three script positions (41..43) and the next layer's
// slot (44).
struct EndingState {
    std::array<std::uint32_t, 45> words{};

    std::uint32_t& operator[](std::size_t i) { return words.at(i); }
    std::uint32_t operator[](std::size_t i) const { return words.at(i); }
    float real(std::size_t i) const;
    void setReal(std::size_t i, float value);

    static EndingState load(const MenuWork& work, int row);
    void store(MenuWork& work, int row) const;
};

// A timer word: the total in its high and the frames left in its low 16 bits,
// both loaded with the low 16 bits of the script's word.
std::uint32_t packedTimer(std::uint32_t word);

MenuResult endingSetup(kit::Kit& kit, std::size_t row);
MenuResult endingCredits(kit::Kit& kit, std::size_t row);

// One frame of the three layers' fades and of the global fade.
void stepLayerFades(EndingState& state);
void stepGlobalFade(EndingState& state);
// The layer script's entry at `entry` taken into the next slot.
void startPictureLayer(kit::Kit& kit, EndingState& state, std::uint32_t entry);
void drawPictureLayers(kit::Kit& kit, const EndingState& state);
void drawEndingScenes(kit::Kit& kit, std::int32_t t);
void drawStaffRoll(kit::Kit& kit, std::int32_t t);
// The ending's fade to black at that level (0 clear, 128 black).
void endingFade(kit::Kit& kit, std::uint32_t site, std::int32_t value);

} // namespace varnel::ui::menu::screens
