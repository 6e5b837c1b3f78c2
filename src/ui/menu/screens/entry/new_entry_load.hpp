#pragma once
// The first screen of a new career: it asks for its pictures, waits for the
// game's two loads and the opening's music, then plays the opening show
// (three cross-fading picture slots driven by the executable's script, with
// typed captions and subtitles) until its end or Start, and goes on to the
// difficulty.

#include "ui/menu/kit/kit.hpp"

#include <cstddef>
#include <cstdint>

namespace varnel::ui::menu::screens {

MenuResult newEntryLoad(kit::Kit& kit, std::size_t row);

// What the frame's captions left for the caret and the veil.
struct ShowCaptions {
    std::uint8_t typing = 0;
    std::int32_t cursorY = 99;
    std::int32_t cursorAlpha = 112;
    std::int32_t blackout = 0;
};

// The show's words: pool words 0..33 of the row, then slot 2 in the game's
// memory (work words 72..85).
inline constexpr std::size_t kShowPoolWords = 34;
inline constexpr std::size_t kShowSlotWords = 14;

// One frame of the show over the row's first 34 pool words: true when it ended.
bool entryShowStep(kit::Kit& kit, std::uint32_t* pool);
ShowCaptions entryShowCaptions(kit::Kit& kit, std::int32_t frame);
void drawShowSubtitle(kit::Kit& kit, std::int32_t frame, ShowCaptions& captions);
void drawTypedTextPair(kit::Kit& kit, std::uint32_t siteA, std::uint32_t siteB, std::uint32_t text, std::int32_t typed,
                       std::int32_t lineStart, std::int32_t y, std::uint32_t colourA, std::uint32_t colourB);
// The script entry at the game address into the 14 slot words.
void loadShowSlot(kit::Kit& kit, std::uint32_t* slot, std::uint32_t entry);
void stepShowFades(kit::Kit& kit, std::uint32_t* pool);
void drawShowSlots(kit::Kit& kit, std::uint32_t* pool);

} // namespace varnel::ui::menu::screens
