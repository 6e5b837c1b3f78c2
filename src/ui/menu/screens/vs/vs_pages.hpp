#pragma once
// What the VS menu's pages share: the pool's bytes and 16-bit values, the
// two players' blocks (from a career record or the preset entry), the page
// frame, the blinking arrows, and the player's entry page on which a player
// keeps the shown entry, loads one from the card or takes the preset.

#include "career/career_record.hpp"
#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

// The VS pool seen as bytes (its little-endian words); `word` is pool word n.
struct VsBytes {
    std::uint32_t* pool = nullptr;

    std::uint8_t byte(std::size_t at) const;
    void setByte(std::size_t at, std::uint32_t value);
    std::int32_t i16(std::size_t at) const;
    void setI16(std::size_t at, std::int32_t value);
    std::uint32_t& word(std::size_t n) const { return pool[n]; }
    // Byte `offset` of player p's block.
    std::uint8_t block(std::int32_t p, std::size_t offset) const { return byte(blockAt(p, offset)); }
    void setBlock(std::int32_t p, std::size_t offset, std::uint32_t value) { setByte(blockAt(p, offset), value); }
    static std::size_t blockAt(std::int32_t p, std::size_t offset) {
        return 272 * static_cast<std::size_t>(p) + offset;
    }
};

// Pool positions every VS page uses.
namespace vs_at {
inline constexpr std::size_t state = 8;
inline constexpr std::size_t nextState = 9;
inline constexpr std::size_t subState = 10;
inline constexpr std::size_t ownPrompts = 11;
inline constexpr std::size_t topCounter = 12;
inline constexpr std::size_t frameIntro = 14;
inline constexpr std::size_t pageCounter = 16;
inline constexpr std::size_t secondCounter = 18;
inline constexpr std::size_t cardIntroB = 20;
inline constexpr std::size_t arrowRight = 24;
inline constexpr std::size_t arrowLeft = 25;
inline constexpr std::size_t raceKind = 28;
inline constexpr std::size_t prompt = 30;
inline constexpr std::size_t background = 31;
inline constexpr std::size_t topChosen = 32;
inline constexpr std::size_t topStart = 36;
inline constexpr std::size_t entryCursor = 964;
inline constexpr std::size_t ownedCars = 965;
inline constexpr std::size_t ownedKinds = 968;
inline constexpr std::size_t topStepWord = 213;
inline constexpr std::size_t topCursorWord = 214;
inline constexpr std::size_t setUpWord = 215;
inline constexpr std::size_t cardWord = 225;
} // namespace vs_at

// Player block offsets.
namespace vs_block {
inline constexpr std::size_t number = 48;
inline constexpr std::size_t car = 52;
inline constexpr std::size_t colourSet = 53;
inline constexpr std::size_t variant = 54;
inline constexpr std::size_t gearbox = 55;
inline constexpr std::size_t colours = 64;
inline constexpr std::size_t name = 256;
inline constexpr std::size_t nameBytes = 17;
inline constexpr std::size_t cars = 276;
inline constexpr std::size_t preset = 304;
} // namespace vs_block

void copyVsPlayerEntry(VsBytes pool, std::int32_t p, const career::CareerRecord& record);
void presetVsPlayer(kit::Kit& kit, VsBytes pool, std::int32_t p);

// The left and right arrows, lit for 11 frames after a move, then the
// arrow counters' ageing; `ageVsArrows` ages them alone.
void drawVsArrows(kit::Kit& kit, VsBytes pool, std::int32_t xLeft, std::int32_t xRight, std::int32_t y);
void ageVsArrows(VsBytes pool);
// The frame's lines sliding in and its two captions fading in.
void drawVsPageFrame(kit::Kit& kit, VsBytes pool, std::uint32_t caption, std::int32_t colourWord,
                     std::uint32_t secondCaption, std::int32_t secondColourWord);

struct VsPageAnswer {
    std::int32_t answer = 0;
    bool handled = true;
};
// The card flow a player's entry page runs, for player number 1 or 2.
using VsCardStep = VsPageAnswer (*)(kit::Kit& kit, std::int32_t player);
// One frame of player p's entry page: answer 1 asks for the state in byte 9.
VsPageAnswer vsEntryPageStep(kit::Kit& kit, VsBytes pool, std::int32_t p, VsCardStep cardStep);

// One-character texts: the digit '0' + n, and the low byte of the
// executable's 16-bit value at the address.
std::uint32_t vsDigitText(kit::Kit& kit, std::int32_t n);
std::uint32_t vsExeCharText(kit::Kit& kit, std::uint32_t address);

} // namespace varnel::ui::menu::screens
