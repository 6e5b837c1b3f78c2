/*
 * Runs and draws the typing of a record holder's name directly in the career's short name, so
 * there is no separate buffer to copy back. The step moves the column, then the character in it,
 * and writes that character back on the same frame. The drawing reads the same bytes and work
 * words, so it has to follow the step to show the current letter. Work word 10 marks the entry as
 * started and stays 1 when the name is finished, so the caller clears it before another entry.
 */
#include "ui/menu/screens/results/record_name.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kNameTextSite = 0x2BB040;
constexpr std::uint32_t kNamePictureSite = 0x2BB060;
constexpr std::uint32_t kNameCursorSite = 0x2BB080;
constexpr std::uint32_t kNameUnderlineSite = 0x2BB0A0;
constexpr std::uint32_t kNameArrowSite = 0x2BB0C0;
constexpr std::uint32_t kNameLetterSiteA = 0x2BB0E0;
constexpr std::uint32_t kNameLetterSiteB = 0x2BB100;
constexpr std::uint32_t kNameFrameSite = 0x2BB120;

constexpr std::uint32_t kUnderlineRoutine = 0x25B960;
constexpr std::uint32_t kLetterRoutine = 0x258CD8;

constexpr std::int32_t kEndMark = 8;
constexpr std::int32_t kCharacters = 95; // codes 32..126

// The name's characters: the second name's bytes.
std::array<char, 9>* nameOf(kit::Kit& kit) {
    return kit.services != nullptr && kit.services->career != nullptr ? &kit.services->career->shortName : nullptr;
}

} // namespace

bool recordNameStep(kit::Kit& kit, std::int32_t prompt, const std::array<std::uint32_t, 4>& sites) {
    MenuWork& work = *kit.work;
    work.word(15) = static_cast<std::uint32_t>(prompt);
    kit.selectHintStrip(sites[0], 16);
    // Word 10 has to be 0 on the first frame; otherwise the entry goes on from whatever column
    // word 11 still holds.
    if (work.word(10) == 0) {
        work.word(11) = 0;
        work.word(12) = 0;
        work.word(10) = 1;
    }
    // Nine stops: the eight characters and the end mark.
    kit.moveCursor(sites[1], 9, 3, 0, 0);
    const std::int32_t column = wordOf(kit, 11);
    std::array<char, 9>* name = nameOf(kit);
    if (column >= 0 && column < kEndMark && name != nullptr) {
        char& byte = (*name)[static_cast<std::size_t>(column)];
        // An unused column holds 0. It becomes a space here so that the character's value, code -
        // 32, starts at 0 and not below it.
        if (byte == 0) byte = ' ';
        work.word(12) = static_cast<std::uint32_t>(static_cast<std::uint8_t>(byte) - 32);
        // 95 less the value before the move lands on the far side of the space: from '!' (1) the
        // move ends on '~' (94), and from '~' (94) on '!' (1).
        if (kit.moveCursor(sites[2], kCharacters, 0, 0, 0) && column == 0 && work.word(12) == 0) {
            // The first character is never a space: the move goes on past it.
            work.word(12) = static_cast<std::uint32_t>(wrapSub(kCharacters, wordOf(kit, 14)));
        }
        byte = static_cast<char>(work.word(12) + 32);
    }
    if (kit.decidePressed(sites[3], 0) == 0) return false;
    if (wordOf(kit, 11) == kEndMark) {
        if (kit.services != nullptr && kit.services->career != nullptr) career::trimNameSpaces(*kit.services->career);
        return true;
    }
    // A decide on a character jumps to the end mark; the next decide there trims the name and
    // finishes.
    work.word(11) = kEndMark;
    return false;
}

std::uint32_t rankText(kit::Kit& kit, std::int32_t rank) {
    static constexpr std::array<std::uint32_t, 3> kPlaces = {0x334010, 0x334008, 0x333FF8};
    // A negative rank also takes the shared format. The number passed is the rank plus one for the
    // first three too, so rank 3 prints with 4.
    const std::uint32_t format = rank >= 0 && rank < 3 ? kPlaces[static_cast<std::size_t>(rank)] : 0x334000;
    return formatWithNumber(kit, format, wrapAdd(rank, 1));
}

void drawRecordNameEntry(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::int32_t column = wordOf(kit, 11);
    const std::uint32_t white = colourOf(kit, 251);
    kit.drawText(kNameTextSite, 17, 206, 274, 0x32CA18, white);
    kit.drawText(kNameTextSite, 19, 556, 290, 0x333FB8, colourOf(kit, column == kEndMark ? 248 : 251));
    kit.drawPictureCall(kNamePictureSite, 0x1E30AF4, 0);

    const std::array<char, 9>* name = nameOf(kit);
    std::size_t length = 0;
    // The count stops at the array's size if no 0 is found. Without a career it stays 0 and the
    // text is empty.
    if (name != nullptr)
        while (length < name->size() && (*name)[length] != 0) ++length;
    const std::uint32_t nameText =
        kit.trace().appendText(std::span<const char>(name != nullptr ? name->data() : nullptr, length));
    kit.drawText(kNameTextSite, 13, 278, 290, formatWithText(kit, 0x334018, nameText), white);
    kit.drawPictureCall(kNamePictureSite, 0x1E30AEC, 0);

    if (column == kEndMark) {
        kit.drawSprite(kNameCursorSite, 170, 528, 288, kMask, 1, colourOf(kit, 235));
        kit.drawPictureCall(kNamePictureSite, 0x1E30AE8, 0);
    } else {
        work.word(7) += 2;
        // Columns are 20 pixels wide: column 3 is underlined from x 338 to 358.
        const std::int32_t x = wrapAdd(278, wrapMul(20, column));
        const std::array<std::int32_t, 6> underline = {
            x, 305, wrapAdd(x, 20), 305, wordOf(kit, 7), asInt(colourOf(kit, 244))};
        kit.recordGameCall(kNameUnderlineSite, kUnderlineRoutine, underline);
    }
    kit.drawArrow(kNameArrowSite, 83, 109, 12, 0, colourOf(kit, 243));
    kit.drawArrow(kNameArrowSite, 83, 268, 12, 1, colourOf(kit, 243));

    // The end mark has no character of its own, so column 8 shows the eighth character, index 7.
    const std::int32_t shown = std::clamp(column, 0, 7);
    const std::int32_t code = name != nullptr ? static_cast<std::uint8_t>((*name)[static_cast<std::size_t>(shown)]) : 0;
    // A space or a 0 draws no letter. Letters count from '!' as 0, so 'A' (65) is letter 32.
    if (code > 32) {
        const std::int32_t letter = wrapSub(code, 33);
        kit.recordGameCall(kNameLetterSiteA, kLetterRoutine,
                           std::array<std::int32_t, 3>{wordOf(kit, 109), letter, 0xA300});
        kit.recordGameCall(kNameLetterSiteB, kLetterRoutine,
                           std::array<std::int32_t, 3>{wordOf(kit, 109), letter, 0xA500});
    }
    kit.recordGameCall(kNameFrameSite, kLetterRoutine, std::array<std::int32_t, 3>{wordOf(kit, 32), 3, 0xB310});
}

} // namespace varnel::ui::menu::screens
