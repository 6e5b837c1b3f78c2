/*
 * Runs the pages on which a career's two names are typed on a character grid and a colour scheme
 * is shown and applied. nameEntryStep drives the typing for one frame: it moves the cursor or else
 * acts on decide and cancel, looks at Start, draws the grid and returns an answer. Typing and
 * erasing edit the name inside the career record while work word 8 holds the typed length, so
 * field and word have to change together. The page drawers only read the record, format its text
 * through the kit and finish with the shared backdrop.
 */
#include "ui/menu/screens/entry/name_entry.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <cstring>

namespace varnel::ui::menu::screens {

namespace {

// The four direction bits are tested in the pad's repeat word; Start is tested in both the repeat
// and the pressed word.
constexpr std::uint16_t kGridUp = 0x1000;
constexpr std::uint16_t kGridRight = 0x2000;
constexpr std::uint16_t kGridDown = 0x4000;
constexpr std::uint16_t kGridLeft = 0x8000;
constexpr std::uint16_t kGridStart = 0x0800;

// One past the last character column: the grid's cells end at column 13, so this value picks a
// command and not a cell.
constexpr std::int32_t kCommandColumn = 14;
constexpr std::int32_t kEraseRow = 1;
constexpr std::int32_t kEndRow = 2;
constexpr std::int32_t kBackRow = 3;
// Window 4 with its four rows reaches grid row 4 + 3 = 7, the last one: 8 rows of 14 columns are
// the 112 cells.
constexpr std::int32_t kLastWindow = 4;
constexpr std::size_t kGridCells = 112;
constexpr std::int32_t kGridColumns = 14;

// Texts and formats are handed on as addresses in the executable; the letter sizes are addresses
// too, but are read with exeFloat first.
constexpr std::uint32_t kEraseText = 0x3341B8;
constexpr std::uint32_t kEndText = 0x3341C0;
constexpr std::uint32_t kBackText = 0x3341C8;
constexpr std::uint32_t kFirstHeading = 0x32E5E8;
constexpr std::uint32_t kSecondHeading = 0x32E5F8;
constexpr std::uint32_t kFirstNameFormat = 0x32E630;
constexpr std::uint32_t kSecondNameFormat = 0x32E658;
constexpr std::uint32_t kFirstLetterSize = 0x33380C;
constexpr std::uint32_t kSecondLetterSize = 0x333810;
constexpr std::uint32_t kSchemeHeading = 0x32E640;
constexpr std::uint32_t kSchemeLetter = 0x3341D0;
constexpr std::uint32_t kTitleLetters = 0x32E580;
constexpr std::uint32_t kTitleText = 0x32E590;
constexpr std::uint32_t kTitleLetterSize = 0x333804;

// The grid's and the pages' call sites.
constexpr std::uint32_t kGridCueSite = 0x266000;
// The erase and the back command both sound from this site, while the cancel button sounds from
// kGridCueSite.
constexpr std::uint32_t kGridEraseCueSite = 0x266010;
constexpr std::uint32_t kGridEndCueSite = 0x266020;
constexpr std::uint32_t kGridRefuseCueSite = 0x266030;
constexpr std::uint32_t kGridLetterCueSite = 0x266040;
constexpr std::uint32_t kGridMoveCueSite = 0x266050;
constexpr std::uint32_t kGridRuleSite = 0x266060;
constexpr std::uint32_t kGridArrowSite = 0x266070;
constexpr std::uint32_t kGridRowSite = 0x266080;
constexpr std::uint32_t kGridCommandSite = 0x266090;
constexpr std::uint32_t kGridCursorSite = 0x2660A0;
constexpr std::uint32_t kFieldHeadingSite = 0x2660B0;
constexpr std::uint32_t kFieldWidthSite = 0x2660C0;
constexpr std::uint32_t kFieldLabelSite = 0x2660D0;
constexpr std::uint32_t kFieldLettersSite = 0x2660E0;
constexpr std::uint32_t kFieldFirstNameSite = 0x2660F0;
constexpr std::uint32_t kSchemeHeadingSite = 0x266100;
constexpr std::uint32_t kSchemeWidthSite = 0x266110;
constexpr std::uint32_t kSchemeNameSite = 0x266120;
constexpr std::uint32_t kSchemeLetterSite = 0x266130;
constexpr std::uint32_t kSchemeEaseSite = 0x266140;
constexpr std::uint32_t kSchemeCardSite = 0x266150;
constexpr std::uint32_t kSchemeFadeSite = 0x266160;
constexpr std::uint32_t kSchemeFrameSite = 0x266170;
constexpr std::uint32_t kSchemeVeilSite = 0x266180;
constexpr std::uint32_t kSchemeCallSite = 0x266190;
constexpr std::uint32_t kBackdropRuleSite = 0x2661A0;
constexpr std::uint32_t kBackdropBandSite = 0x2661B0;
constexpr std::uint32_t kBackdropVeilSite = 0x2661C0;
constexpr std::uint32_t kBackdropTileSite = 0x2661D0;
constexpr std::uint32_t kTitleLettersSite = 0x2661E0;
constexpr std::uint32_t kTitleRuleSite = 0x2661F0;
constexpr std::uint32_t kNameTitleWidthSite = 0x266200;

// Has static lifetime because firstPad hands out a reference to it.
const flow::PadWords kNoPad{};

const flow::PadWords& firstPad(const kit::Kit& kit) { return kit.pads != nullptr ? (*kit.pads)[0] : kNoPad; }

// Null when any link of the chain is missing. typeCharacter then types a space, and
// applySchemeColours leaves the career alone.
const kit::ext::ExtTables* extTables(const kit::Kit& kit) {
    return kit.services != nullptr && kit.services->tables != nullptr ? kit.services->tables->ext : nullptr;
}

// The field's bytes in the career: 17 of the first name, 9 of the second.
std::span<char> fieldBytes(career::CareerRecord& record, bool second) {
    // The span points into the record itself, so writing through it changes the career at once.
    return second ? std::span<char>(record.shortName) : std::span<char>(record.name);
}

// One less than the field's size, which keeps the last byte for the closing zero.
std::size_t maximumLength(bool second) { return second ? 8 : 16; }

// Kept signed so that typeCharacter can turn down a negative length before using it as an index.
std::int32_t typedLength(const kit::Kit& kit) { return wordOf(kit, 8); }

bool onCommand(const GridCursor& cursor, std::int32_t row) {
    return cursor.column == kCommandColumn && cursor.row == row;
}

// The end command: a name that starts with a character other than a space
// is trimmed and accepted; any other is refused.
std::int32_t tryEnd(kit::Kit& kit, bool second) {
    career::CareerRecord* record = kit.services->career;
    // Without a career the first character counts as zero, so the name is refused like an empty
    // one.
    const auto first = static_cast<std::uint8_t>(record != nullptr ? fieldBytes(*record, second)[0] : 0);
    // The mask drops bit 0x20, so zero and a space (0x20) both come out as 0 and one test refuses
    // them, while 'A' (0x41) and 'a' (0x61) both give 0x41.
    if ((first & 0xDF) != 0) {
        playMenuCue(kit, kGridEndCueSite, 2);
        trimNameField(kit, second);
        return kNameAccepted;
    }
    playMenuCue(kit, kGridRefuseCueSite, 565);
    playMenuCue(kit, kGridRefuseCueSite, 2);
    return kNameGoingOn;
}

// Appends the character under the cursor at the typed length. The character comes from the
// extension tables, and a space is used when the position lies outside the 112 cells or there are
// no tables.
void typeCharacter(kit::Kit& kit, const GridCursor& cursor, bool second) {
    const kit::ext::ExtTables* ext = extTables(kit);
    // The window is the first grid row shown, so window 2, row 1, column 5 is cell (2 + 1) * 14 +
    // 5 = 47.
    const std::int32_t p = wrapAdd(wrapMul(wrapAdd(cursor.window, cursor.row), kGridColumns), cursor.column);
    const std::uint8_t character = p >= 0 && static_cast<std::size_t>(p) < kGridCells && ext != nullptr
                                       ? ext->byteTable[static_cast<std::size_t>(p)]
                                       : std::uint8_t{' '};
    const std::int32_t length = typedLength(kit);
    // A space is turned away as the first character, in line with tryEnd, which would refuse such
    // a name anyway.
    if (character == ' ' && length == 0) {
        playMenuCue(kit, kGridRefuseCueSite, 565);
        playMenuCue(kit, kGridRefuseCueSite, 2);
        return;
    }
    playMenuCue(kit, kGridLetterCueSite, 4);
    career::CareerRecord* record = kit.services->career;
    // The letter cue has sounded by now; with the field full (16 or 8 characters) the press
    // changes nothing more.
    if (record == nullptr || length < 0 || static_cast<std::size_t>(length) >= maximumLength(second)) return;
    const std::span<char> field = fieldBytes(*record, second);
    field[static_cast<std::size_t>(length)] = static_cast<char>(character);
    // The length check above keeps this inside the field: a sixteenth letter goes to index 15 and
    // its zero to index 16, the last byte.
    field[static_cast<std::size_t>(length) + 1] = 0;
    kit.work->word(8) = static_cast<std::uint32_t>(length + 1);
}

} // namespace

// The grid's cues go through here so that they share the two closing arguments and differ only in
// site and number.
void playMenuCue(kit::Kit& kit, std::uint32_t site, std::int32_t cue) { kit.callGame(site, kCue, {cue, 0xFFFF, 3}); }

// The result is a view into the record, valid only while the record lives and is not edited. A
// field with no zero in it gives its full size.
std::span<const char> nameField(const career::CareerRecord& record, bool second) {
    const std::span<const char> field =
        second ? std::span<const char>(record.shortName) : std::span<const char>(record.name);
    std::size_t n = 0;
    while (n < field.size() && field[n] != 0) ++n;
    return field.first(n);
}

// The characters are not a text of the executable, so they are first appended to the trace's text,
// and the formatter gets the value that returns.
std::uint32_t formatText(kit::Kit& kit, std::uint32_t format, std::span<const char> text) {
    return formatWithText(kit, format, kit.trace().appendText(text));
}

// Takes one direction a call, in the order right, left, up, down: with right and down both held
// only the column changes. At the grid's upper and lower edge the window scrolls while the row
// stays, and past the last window both wrap.
bool moveGridCursor(kit::Kit& kit, std::uint16_t direction, GridCursor& cursor) {
    // Rows 1 to 3 are one column wider for their commands, so going right wraps after column 14
    // there and after column 13 in row 0.
    const bool commandRow = cursor.row >= 1 && cursor.row <= 3;
    if ((direction & kGridRight) != 0) {
        const std::int32_t last = commandRow ? kCommandColumn : kCommandColumn - 1;
        cursor.column = cursor.column >= last ? 0 : cursor.column + 1;
    } else if ((direction & kGridLeft) != 0) {
        cursor.column = cursor.column <= 0 ? (commandRow ? kCommandColumn : kCommandColumn - 1) : cursor.column - 1;
    } else if ((direction & kGridUp) != 0) {
        if (cursor.row == 0) {
            if (cursor.window <= 0) {
                // Up from the very first row lands on the very last: window 4, row 3 is grid row
                // 7.
                cursor.window = kLastWindow;
                cursor.row = 3;
            } else {
                cursor.window -= 1;
            }
        } else {
            // Row 0 has no command, so going up from the erase command also steps left onto the
            // last character column.
            if (cursor.column == kCommandColumn && cursor.row == 1) cursor.column = kCommandColumn - 1;
            cursor.row -= 1;
        }
    } else if ((direction & kGridDown) != 0) {
        if (cursor.row >= 3) {
            if (cursor.window >= kLastWindow) {
                cursor.window = 0;
                cursor.row = 0;
            } else {
                cursor.window += 1;
            }
        } else {
            cursor.row += 1;
        }
    } else {
        // No cue and no move: nameEntryStep takes this answer as leave to look at the decide and
        // cancel words in the same frame.
        return false;
    }
    playMenuCue(kit, kGridMoveCueSite, 10);
    return true;
}

// Shortens the length by one and zeroes the byte it now points at: from length 5 the length
// becomes 4 and field[4] is cleared. The length is a separate word, so it can be 0 while the field
// still holds a name; the last step clears that name. kit.services must be set.
void eraseLetter(kit::Kit& kit, bool second) {
    career::CareerRecord* record = kit.services->career;
    if (record == nullptr) return;
    const std::span<char> field = fieldBytes(*record, second);
    const std::int32_t length = typedLength(kit);
    if (length > 0) {
        kit.work->word(8) = static_cast<std::uint32_t>(length - 1);
        if (static_cast<std::size_t>(length - 1) < field.size()) field[static_cast<std::size_t>(length - 1)] = 0;
        return;
    }
    // Sixteen bytes of the first field, eight of the second: the end byte stays.
    std::memset(field.data(), 0, maximumLength(second));
}

// The zero that ends the name stays and clearing starts one byte behind it: for "ABC" in the first
// field the end is 3 and bytes 4 to 15 are cleared. A name of full length leaves nothing to clear.
void trimNameField(kit::Kit& kit, bool second) {
    career::CareerRecord* record = kit.services->career;
    if (record == nullptr) return;
    const std::span<char> field = fieldBytes(*record, second);
    const std::size_t last = maximumLength(second) - 1;
    std::size_t end = 0;
    while (end <= last && field[end] != 0) ++end;
    for (std::size_t i = end + 1; i <= last; ++i) field[i] = 0;
}

// A frame that moved the cursor ignores decide and cancel, but Start is still looked at. The
// caller keeps the cursor between frames; the typed length in work word 8 is not reset here when a
// name is accepted or left.
std::int32_t nameEntryStep(kit::Kit& kit, GridCursor& cursor, bool second) {
    const flow::PadWords& pad = firstPad(kit);
    std::int32_t answer = kNameGoingOn;
    if (!moveGridCursor(kit, pad.repeat, cursor)) {
        // Start in the repeat word keeps the frame out of the decide branches even when the decide
        // word is set, so Start never types a letter and is left to the block further down.
        if (pad.decide == 0 || (pad.repeat & kGridStart) != 0) {
            // Only cancel erases or backs out: a frame without a press leaves the name.
            if (pad.cancel != 0) {
                playMenuCue(kit, kGridCueSite, 5);
                if (onCommand(cursor, kBackRow))
                    answer = kNameBack;
                else
                    eraseLetter(kit, second);
            }
        } else if (cursor.column == kCommandColumn && cursor.row != 0) {
            // Erase and back sound their cue here; the end command leaves it to tryEnd, whose cues
            // depend on whether the name is accepted.
            if (cursor.row == kEraseRow) {
                playMenuCue(kit, kGridEraseCueSite, 5);
                eraseLetter(kit, second);
            } else if (cursor.row == kBackRow) {
                playMenuCue(kit, kGridEraseCueSite, 5);
                answer = kNameBack;
            } else if (cursor.row == kEndRow) {
                answer = tryEnd(kit, second);
            }
        } else {
            typeCharacter(kit, cursor, second);
        }
    }
    // The first Start only takes the cursor to the end command, and a further one there ends the
    // name. The test on the answer keeps Start from replacing an accepted or back answer given
    // earlier in this frame.
    if ((pad.pressed & kGridStart) != 0 && answer == kNameGoingOn) {
        if (onCommand(cursor, kEndRow)) {
            answer = tryEnd(kit, second);
        } else {
            cursor.column = kCommandColumn;
            cursor.row = kEndRow;
        }
    }
    drawLetterGrid(kit, cursor);
    // Reset after drawing, so the last frame still shows the cursor where the button was pressed,
    // and the next name begins at the first cell.
    if (answer == kNameAccepted || answer == kNameBack) cursor = GridCursor{};
    return answer;
}

// Cells are 32 by 32 with the first at 64, 175. The window picks four neighbouring row pictures
// out of eight, and the cursor's block is placed on the same 32-pixel steps.
void drawLetterGrid(kit::Kit& kit, const GridCursor& cursor) {
    const std::uint32_t rule = colourOf(kit, 132);
    for (std::int32_t i = 0; i <= 4; ++i)
        kit.drawLine(kGridRuleSite, 0, 175 + 32 * i, 640, 175 + 32 * i, rule, rule, kMask);
    // Each upright is two lines side by side, which makes it two pixels wide.
    for (std::int32_t k = 0; k <= 14; ++k) {
        kit.drawLine(kGridRuleSite, 64 + 32 * k, 175, 64 + 32 * k, 303, rule, rule, kMask);
        kit.drawLine(kGridRuleSite, 65 + 32 * k, 175, 65 + 32 * k, 303, rule, rule, kMask);
    }
    kit.drawArrow(kGridArrowSite, 32, 200, 18, 0, colourOf(kit, 243));
    kit.drawArrow(kGridArrowSite, 32, 280, 18, 1, colourOf(kit, 243));
    const std::uint32_t white = colourOf(kit, 251);
    const std::int32_t window = cursor.window;
    // Picture 120 + n shows grid row n, the row typeCharacter reads at n * 14, so pictures and
    // character table must keep the same order. Window 4 shows pictures 124 to 127.
    kit.drawSprite(kGridRowSite, 120 + static_cast<std::int32_t>(static_cast<std::uint32_t>(window) % 8), 65, 177,
                   kMask, 1, white);
    for (std::int32_t i = 0; i <= 2; ++i) {
        const auto n = static_cast<std::uint32_t>(wrapAdd(window, i + 1)) % 8;
        kit.drawSprite(kGridRowSite, 120 + static_cast<std::int32_t>(n), 65, 209 + 32 * i, kMask, 1, white);
    }
    kit.drawText(kGridCommandSite, 2, 549, 216, kEraseText, white);
    kit.drawText(kGridCommandSite, 2, 549, 248, kEndText, white);
    kit.drawText(kGridCommandSite, 2, 535, 280, kBackText, white);
    const bool command = cursor.column == kCommandColumn;
    // Column 0 starts at 64 and column 13 at 480; the command cell starts at 512 and is 128 wide,
    // which takes it to the right edge at 640.
    const std::int32_t x = command ? 512 : wrapMul(cursor.column + 2, 32);
    kit.drawQuad(kGridCursorSite, static_cast<std::int32_t>(kEntryVeilBlock), x, wrapAdd(175, wrapMul(32, cursor.row)),
                 command ? 128 : 32, 32, colourOf(kit, 134), kMask, 1);
}

// The flag has the opposite sense of the `second` taken by the other functions, hence the negation
// when the field is read. kit.services must be set, but its career may be null, and a default
// record is drawn then.
void drawNameFieldPage(kit::Kit& kit, bool first) {
    const std::uint32_t white = colourOf(kit, 251);
    const std::uint32_t heading = formatAlone(kit, first ? kFirstHeading : kSecondHeading);
    kit.drawText(kFieldHeadingSite, 2, centredOn(320, kit.textWidth(kFieldWidthSite, 2, heading)), 68, heading, white);
    kit.drawText(kFieldLabelSite, 0, 28, 120, first ? kFirstNameLabel : kSecondNameLabel, colourOf(kit, 248));
    const career::CareerRecord empty{};
    const career::CareerRecord& record = kit.services->career != nullptr ? *kit.services->career : empty;
    const std::uint32_t letters = kit.trace().appendText(nameField(record, !first));
    kit.drawLetters(kFieldLettersSite, letters, 0xB300, 320.0f, 162.0f,
                    kit.exeFloat(first ? kFirstLetterSize : kSecondLetterSize), 1);
    // The second name's page repeats the first name below the field.
    if (!first) {
        const std::uint32_t name = formatText(kit, kFirstNameFormat, nameField(record, false));
        kit.drawText(kFieldFirstNameSite, 5, centredOn(320, kit.textWidth(kFieldWidthSite, 5, name)), 330, name, white);
    }
    drawEntryBackdrop(kit);
}

// Draws the carousel of four scheme cards: word 11 is the scheme chosen now, word 13 the one
// before it, and word 7 the slide's time. The time is raised before it is read, so a slide begun
// by zeroing the word starts at t = 1 and u = 19.
void drawSchemeChoice(kit::Kit& kit) {
    const std::int32_t a = wordOf(kit, 11);
    const std::int32_t b = wordOf(kit, 13);
    kit.work->word(7) += 1;
    const std::int32_t t = wordOf(kit, 7);
    const std::int32_t u = wrapSub(20, t);
    const std::uint32_t white = colourOf(kit, 251);

    const std::uint32_t heading = formatAlone(kit, kSchemeHeading);
    kit.drawText(kSchemeHeadingSite, 2, centredOn(320, kit.textWidth(kSchemeWidthSite, 2, heading)), 68, heading,
                 white);
    const career::CareerRecord empty{};
    const career::CareerRecord& record = kit.services->career != nullptr ? *kit.services->career : empty;
    const std::uint32_t first = formatText(kit, kFirstNameFormat, nameField(record, false));
    kit.drawText(kSchemeNameSite, 5, centredOn(320, kit.textWidth(kSchemeWidthSite, 5, first)), 330, first, white);
    const std::uint32_t second = formatText(kit, kSecondNameFormat, nameField(record, true));
    kit.drawText(kSchemeNameSite, 5, centredOn(320, kit.textWidth(kSchemeWidthSite, 5, second)), 346, second, white);
    // Schemes 0 to 3 are shown as the letters A to D.
    kit.drawText(kSchemeLetterSite, 0, 280, 116, formatWithNumber(kit, kSchemeLetter, wrapAdd('A', a)), white);

    // The slide's direction, with the wrap counted as a neighbour: from scheme 1 to 0 and from 0
    // to 3 it is -1, from 3 to 0 it is 1.
    const std::int32_t o = (b == wrapAdd(a, 1) || a == wrapAdd(b, 3)) ? -1 : 1;
    const auto schemeAt = [&](std::int32_t shift) {
        // The unsigned remainder closes the ring: from scheme 3 a shift of 1 gives 0.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapAdd(a, shift)) % 4u);
    };
    for (std::int32_t k = 0; k <= 3; ++k) {
        std::int32_t w = a;
        std::int32_t v = 0;
        if (k == 0) {
            w = schemeAt(3);
            v = -260;
        } else if (k == 2) {
            w = schemeAt(1);
            v = 260;
        } else if (k == 3) {
            w = schemeAt(2);
            // The fourth card waits on the side the cards move towards. With o = 1 and the full
            // shift of 260 the cards stand at 0, 260, 520 and -260, so no place is bare when the
            // slide begins.
            v = wrapMul(-520, o);
        }
        const bool current = k == 1;
        // Marks the card of the scheme chosen before: after going from 1 to 2, o is 1 and card k =
        // 0 is scheme (2 + 3) % 4 = 1.
        const bool arriving = (k == 0 && o == 1) || (k == 2 && o == -1);
        if (current)
            kit.ease(kSchemeEaseSite, t, 20, 127);
        else
            kit.ease(kSchemeEaseSite, u, 16, 127);
        v = wrapAdd(v, whole(kit.ease(kSchemeEaseSite, u, 20, wrapMul(260, o))));
        kit.drawSprite(kSchemeCardSite, 99 + w, v, 142, kMask, 1, colourOf(kit, 251));

        // The chosen card's value falls from 127 as t grows, the previous card's climbs back as u
        // shrinks, and the other cards stay at 127. With a full ease, scale 127 ends at 0 and
        // scale 118 at 9.
        const auto fadeBy = [&](std::int32_t scale) {
            if (current) return wrapSub(127, whole(kit.ease(kSchemeEaseSite, t, 20, scale)));
            if (arriving) return wrapSub(127, whole(kit.ease(kSchemeEaseSite, u, 20, scale)));
            return 127;
        };
        // The colour words are shared by everything drawn, so each fade is wrapped in a save and a
        // restore; otherwise the next card and later drawing would start from a faded word.
        kit.saveWord(kSchemeFadeSite, 0, 248);
        kit.fadeWord(kSchemeFadeSite, 248, fadeBy(127));
        kit.drawSprite(kSchemeFrameSite, 111, wrapAdd(v, 205), 136, kMask, 1, colourOf(kit, 248));
        kit.drawSprite(kSchemeFrameSite, 111, wrapAdd(v, 205), 136, kMask, 1, colourOf(kit, 251));
        kit.restoreWord(kSchemeFadeSite, 0, 248);
        kit.saveWord(kSchemeFadeSite, 0, 133);
        kit.fadeWord(kSchemeFadeSite, 133, fadeBy(118));
        kit.drawQuad(kSchemeVeilSite, static_cast<std::int32_t>(kEntryVeilBlock), wrapAdd(v, 212), 143, 212, 132,
                     colourOf(kit, 133), kMask, 1);
        kit.restoreWord(kSchemeFadeSite, 0, 133);
    }
    kit.recordGameCallWords(kSchemeCallSite, kSchemeCardRoutine, {0, 0, 0, 0});
    drawEntryBackdrop(kit);
}

// The low two bits of miscC pick one of four schemes and the remainder by 3 picks the set, so
// neither index can leave its range. The cast to an unsigned byte keeps a negative set number from
// giving a negative remainder: -1 becomes 255 and picks set 0.
void applySchemeColours(kit::Kit& kit) {
    career::CareerRecord* record = kit.services->career;
    const kit::ext::ExtTables* ext = extTables(kit);
    if (record == nullptr || ext == nullptr) return;
    const std::size_t s = record->miscC & 3u;
    const std::size_t c = static_cast<std::uint8_t>(record->colourSet) % 3u;
    std::memcpy(record->colourSets[c].data(), ext->byteRows[s].data(), 12);
}

// Expects work word 5 to be the running frame count; it is only read here, so the tiles stand
// still if nobody raises it.
void drawEntryBackdrop(kit::Kit& kit) {
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(kBackdropRuleSite, 0, 106, 640, 106, rule, rule, kMask);
    kit.drawLine(kBackdropRuleSite, 0, 320, 640, 320, rule, rule, kMask);
    const std::uint32_t band = colourOf(kit, 128);
    for (std::int32_t y = 108; y <= 316; y += 4) kit.drawLine(kBackdropBandSite, 0, y, 640, y, band, band, kMask);
    kit.drawQuad(kBackdropVeilSite, static_cast<std::int32_t>(kEntryVeilBlock), 0, 108, 640, 212, colourOf(kit, 129),
                 kMask, 1);
    constexpr std::array<std::int32_t, 4> rows = {108, 161, 214, 267};
    const std::int32_t frame = wordOf(kit, 5);
    for (std::int32_t x = 0; x <= 576; x += 64) {
        for (std::int32_t i = 0; i < 4; ++i) {
            // The picture changes every two frames and each row is one picture ahead of the row
            // above: at frame 5 the rows show 114, 115, 112 and 113.
            const std::int32_t tile = (wrapAdd(frame, 2 * i) / 2) & 3;
            kit.drawSprite(kBackdropTileSite, 112 + tile, x, rows[static_cast<std::size_t>(i)], kMask, 1, 0x80808080u);
        }
    }
}

// The caller's site marks only the heading's draw call; the mesh letters, the rule and the width
// query keep the same sites on every page.
void drawEntryTitle(kit::Kit& kit, std::uint32_t headingSite) {
    kit.drawLetters(kTitleLettersSite, kTitleLetters, 0xB000, 320.0f, 29.0f, kit.exeFloat(kTitleLetterSize), 1);
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(kTitleRuleSite, 100, 33, 540, 33, rule, rule, kMask);
    kit.drawText(headingSite, 6, centredOn(320, kit.textWidth(kNameTitleWidthSite, 6, kTitleText)), 36, kTitleText,
                 colourOf(kit, 251));
}

} // namespace varnel::ui::menu::screens
