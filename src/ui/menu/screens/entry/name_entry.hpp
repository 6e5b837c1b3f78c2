#pragma once
// The new entry's name pages: the character grid a name field of the career
// is typed on, the field page around it, the colour scheme carousel, the
// copy of the chosen scheme's colours into the career and the backdrop every
// new-entry page shares. The factory types its names with the same grid.

#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>

namespace varnel::ui::menu::screens {

// What the new-entry pages share: the veil's picture block, the two name
// labels and the routine the scheme card is drawn with.
inline constexpr std::uint32_t kEntryVeilBlock = 0x1D6ACC8;
inline constexpr std::uint32_t kFirstNameLabel = 0x32E610;
inline constexpr std::uint32_t kSecondNameLabel = 0x32E620;
inline constexpr std::uint32_t kSchemeCardRoutine = 0x21F980;

// The grid cursor the caller keeps (the first three words of its pool):
// column 0..14 (14 the command column of rows 1..3: erase, end, back), row
// 0..3 and the window 0..4 (the first of the four rows shown).
struct GridCursor {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t window = 0;
    bool operator==(const GridCursor&) const = default;
};

inline constexpr std::int32_t kNameGoingOn = 0;
inline constexpr std::int32_t kNameAccepted = 1;
inline constexpr std::int32_t kNameBack = 2;

// One frame of typing the first name (at most 16 characters) or the second
// (at most 8) with the first player's pad; work word 8 is the typed length.
// Answers 0 going on, 1 the name was accepted, 2 back.
std::int32_t nameEntryStep(kit::Kit& kit, GridCursor& cursor, bool second);
// One move of the cursor by the direction word (with its cue): true when it moved.
bool moveGridCursor(kit::Kit& kit, std::uint16_t direction, GridCursor& cursor);
// Erases the last typed character; with none typed, clears the whole field.
void eraseLetter(kit::Kit& kit, bool second);
// Clears the field's bytes after its end.
void trimNameField(kit::Kit& kit, bool second);
void playMenuCue(kit::Kit& kit, std::uint32_t site, std::int32_t cue);

void drawLetterGrid(kit::Kit& kit, const GridCursor& cursor);
void drawNameFieldPage(kit::Kit& kit, bool first);
void drawSchemeChoice(kit::Kit& kit);
// The chosen scheme's four colours into the career's colour set in use.
void applySchemeColours(kit::Kit& kit);
void drawEntryBackdrop(kit::Kit& kit);
// The letter-mesh title, its rule and the heading text (drawn at the
// heading site) over the difficulty and the name pages.
void drawEntryTitle(kit::Kit& kit, std::uint32_t headingSite);

// The format with the characters as its one text argument.
std::uint32_t formatText(kit::Kit& kit, std::uint32_t format, std::span<const char> text);
// The field's characters up to its zero, at most `limit`.
std::span<const char> nameField(const career::CareerRecord& record, bool second);

} // namespace varnel::ui::menu::screens
