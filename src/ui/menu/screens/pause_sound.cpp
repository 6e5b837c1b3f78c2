// The pause's sound page: the music the race goes on with (none, a random
// track or one of the tracks the career has opened) and, on its second
// level, the four sound settings of the career record.

#include "ui/menu/screens/pause_menu.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <cstddef>

namespace varnel::ui::menu::screens {

namespace {

// The record's bytes the page reads: the four sound settings bytes and the
// number of music tracks open.
static_assert(offsetof(career::CareerRecord, optionBytes) == 8844);
static_assert(offsetof(career::CareerRecord, stage) == 8972);

constexpr std::uint32_t kSndKeyCueSite = 0x28C600;
constexpr std::uint32_t kSndRandomSite = 0x28C608;
constexpr std::uint32_t kSndPickRowSite = 0x28C610;
constexpr std::uint32_t kSndFrameColourSite = 0x28C618;
constexpr std::uint32_t kSndCloseSite = 0x28C620;
constexpr std::uint32_t kSndCloseColourSite = 0x28C628;
constexpr std::uint32_t kSndCloseTurnSite = 0x28C630;
constexpr std::uint32_t kSndCloseShadeSite = 0x28C638;
constexpr std::uint32_t kSndCloseSelectSite = 0x28C640;
constexpr std::uint32_t kSndCloseVeilSite = 0x28C648;
constexpr std::uint32_t kSndFrameLineSite = 0x28C650;
constexpr std::uint32_t kSndPanelLineSite = 0x28C700;
constexpr std::uint32_t kSndPanelColourSite = 0x28C708;
constexpr std::uint32_t kSndSecondTextSite = 0x28C710;
constexpr std::uint32_t kSndPanelSelectSite = 0x28C718;
constexpr std::uint32_t kSndPanelSpriteSite = 0x28C720;
constexpr std::uint32_t kSndPanelShadeSite = 0x28C728;
constexpr std::uint32_t kSndPanelKeyTextSite = 0x28C730;
constexpr std::uint32_t kSndTitleTextSite = 0x28C800;
constexpr std::uint32_t kSndTickerSite = 0x28C808;
constexpr std::uint32_t kSndGlyphColourSite = 0x28C810;
constexpr std::uint32_t kSndTrackMarkSite = 0x28C818;
constexpr std::uint32_t kSndTrackColourSite = 0x28C820;
constexpr std::uint32_t kSndChooserCueSite = 0x28C828;
constexpr std::uint32_t kSndChooserCursorSite = 0x28C830;
constexpr std::uint32_t kSndChooserShadeSite = 0x28C838;
constexpr std::uint32_t kSndChooserSelectSite = 0x28C840;
constexpr std::uint32_t kSndSettingsCursorSite = 0x28C900;
constexpr std::uint32_t kSndSettingsValueSite = 0x28C908;
constexpr std::uint32_t kSndSettingsLevelSite = 0x28C910;
constexpr std::uint32_t kSndSettingsColourSite = 0x28C920;
constexpr std::uint32_t kSndSettingsTextSite = 0x28C928;
constexpr std::uint32_t kSndSettingsSelectSite = 0x28C930;
constexpr std::uint32_t kSndSettingsGaugeSite = 0x28C938;
constexpr std::uint32_t kSndSettingsSpriteSite = 0x28C940;
constexpr std::uint32_t kSndSettingsLineSite = 0x28C948;

constexpr std::uint32_t kSndTrackFormat = 0x333DB0;
constexpr std::uint32_t kSndNoMusicText = 0x32BB00;
constexpr std::uint32_t kSndRandomText = 0x32BB10;
constexpr std::uint32_t kSndGlyphWidths = 0x309D88;
constexpr std::int32_t kSndVeilPicture = 0x1FFFBD0;
constexpr std::uint16_t kSndUp = 0x1000;
constexpr std::uint16_t kSndDown = 0x4000;
// The settings key: square, or triangle on a pad whose presence word is 5.
constexpr std::uint16_t kSndSettingsKey = 0x0080;
constexpr std::uint16_t kSndSettingsKeyOfPadFive = 0x0010;
constexpr std::int32_t kSndPadFive = 5;

constexpr std::uint32_t kSndRowLookUp = 0x2A5E20;
constexpr std::uint32_t kSndIdLookUp = 0x2A5E90;
constexpr std::uint32_t kSndTitleLookUp = 0x2A5F90;
constexpr std::uint32_t kSndSecondLookUp = 0x2A5FB8;
constexpr std::uint32_t kSndRandomTrack = 0x211AA0;
constexpr std::uint32_t kSndTicker = 0x25B2F8;
constexpr std::uint32_t kSndTrackMark = 0x25B588;
constexpr std::uint32_t kSndGauge = 0x25B730;
constexpr std::uint32_t kSndShade = 0x25B028;
constexpr std::uint32_t kSndBoxSprite = 0x25B868;
constexpr std::uint32_t kSndPictureSelect = 0x2583A0;
constexpr std::uint32_t kSndPanelSelect = 0x2581B8;
constexpr std::uint32_t kSndTurn = 0x25FFF0;
constexpr std::uint32_t kSndOptionLevel = 0x2993E0;
constexpr std::uint32_t kSndStereoWord = 0x2993C8;

constexpr std::array<float, 1> kSndOne = {1.0f};

// The glyph of a character in the width table.
std::uint32_t trackGlyphOf(std::uint8_t c) {
    // Digits map to 1..10, capitals to 11..36 and the four punctuation marks to 63..66. The
    // subtraction at the end places small letters in the gap between them: 'a' is 97 - 60 = 37 and
    // 'z' is 122 - 60 = 62. The result counts table entries, so the caller multiplies it by 4 to
    // reach a width word.
    if (c == ' ') return 0;
    if (c >= '0' && c <= '9') return 1u + (c - '0');
    if (c >= 'A' && c <= 'Z') return 11u + (c - 'A');
    if (c == '.') return 63;
    if (c == ',') return 64;
    if (c == '[') return 65;
    if (c == ']') return 66;
    return static_cast<std::uint32_t>(c) - 60u;
}

// The career's bytes the page edits: the output mode, then three levels.
std::uint8_t* soundSettingsBytes(kit::Kit& kit) {
    // Null stands for "no career record". The callers test for it: the drawing code then shows
    // zeros and the editing code writes nothing.
    return kit.services != nullptr && kit.services->career != nullptr ? kit.services->career->optionBytes.data()
                                                                      : nullptr;
}

// Without a career the count is 0. The random pick raises it to 1 before dividing by it, and the
// chooser adds 2 for the rows that are not tracks.
std::int32_t soundTracksOpen(kit::Kit& kit) {
    return kit.services != nullptr && kit.services->career != nullptr ? kit.services->career->stage : 0;
}

// The title's start: 330 - 10 L, at least 140.
std::int32_t soundTitleStart(std::int32_t length) { return std::max(wrapSub(330, wrapMul(10, length)), 140); }

} // namespace

// ---- the track table -------------------------------------------------------------------

std::int32_t exeTextLength(kit::Kit& kit, std::uint32_t address) {
    // Counts bytes up to the terminating zero, which is not included. The limit of 256 ends the
    // walk on text without a terminator, and 256 is then the answer.
    std::int32_t n = 0;
    while (n < 256 && kit.exeByte(address + static_cast<std::uint32_t>(n)) != 0) ++n;
    return n;
}

// Gives the first word of a table row, the same word trackRowOf searches by. The call is recorded
// before the range test, so a refused row still leaves its record. Row 0 is accepted here although
// trackRowOf never returns it.
std::int32_t trackWord(kit::Kit& kit, std::uint32_t site, std::int32_t row) {
    kit.recordGameCall(site, kSndIdLookUp, std::array<std::int32_t, 1>{row});
    if (row < 0 || row > 20) return -1;
    return static_cast<std::int32_t>(kit.exeWord(kTrackRows + kTrackRowBytes * static_cast<std::uint32_t>(row)));
}

// The reverse of trackWord: a linear search of rows 1..20 that returns the first row whose first
// word equals the id, or -1 if none does. The result is a table row, which need not equal the id.
std::int32_t trackRowOf(kit::Kit& kit, std::uint32_t site, std::int32_t id) {
    kit.recordGameCall(site, kSndRowLookUp, std::array<std::int32_t, 1>{id});
    for (std::uint32_t row = 1; row <= 20; ++row)
        if (static_cast<std::int32_t>(kit.exeWord(kTrackRows + kTrackRowBytes * row)) == id)
            return static_cast<std::int32_t>(row);
    return -1;
}

// Returns the address of a text field, not the text. The id is turned into a row first, then
// fieldBase, the field's address in row 0, is advanced by that many rows. Two calls are recorded,
// the outer routine and then the row search, and the search's site depends on which outer routine
// was asked for.
std::uint32_t trackText(kit::Kit& kit, std::uint32_t site, std::uint32_t routine, std::uint32_t fieldBase,
                        std::int32_t id) {
    kit.recordGameCall(site, routine, std::array<std::int32_t, 1>{id});
    const std::int32_t row = trackRowOf(kit, routine == kSndSecondLookUp ? 0x2A5FC8 : 0x2A5FA0, id);
    return fieldBase + kTrackRowBytes * static_cast<std::uint32_t>(row);
}

void drawSoundFrame(kit::Kit& kit, bool subPage, std::uint32_t colour) {
    const std::int32_t b = subPage ? 272 : 245;
    for (std::int32_t i = 0; i < 3; ++i) {
        kit.drawLine(kSndFrameLineSite, 120, 160 + i, 520, 160 + i, colour, colour, kMask);
        kit.drawLine(kSndFrameLineSite, 120, b - i, 520, b - i, colour, colour, kMask);
        kit.drawLine(kSndFrameLineSite, 120 + i, 160, 120 + i, b, colour, colour, kMask);
        kit.drawLine(kSndFrameLineSite, 520 - i, 160, 520 - i, b, colour, colour, kMask);
    }
}

// ---- the page ------------------------------------------------------------------------------

std::uint32_t PauseContext::packedSettings() {
    // Byte 0 goes to the top, then bytes 3, 2 and 1. Bytes 1, 5, 6, 7 pack to 0x01070605. The
    // cancel branch of settingsInput unpacks in this same order, so the two have to change
    // together.
    const std::uint8_t* bytes = soundSettingsBytes(*kit);
    if (bytes == nullptr) return 0;
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[3]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[1];
}

// Runs one step of the page: input for the current level first, then the drawing. The track
// chooser is the exception, as it reads its own input after it has drawn. Leaving the page only
// sets the page word, so the page is still drawn once more in that step.
void PauseContext::soundPageStep() {
    MenuWork& work = *kit->work;
    const flow::PadWords& p = pad();
    const std::uint16_t key = p.presence == kSndPadFive ? kSndSettingsKeyOfPadFive : kSndSettingsKey;
    // Testing that the settings are closed keeps a second press from replacing the saved values
    // with ones already edited.
    if (pool(pause_pool::settingsOpen) == 0 && (p.pressed & key) != 0) {
        sound(kSndKeyCueSite, 11);
        pool(pause_pool::settingsOpen) = 1;
        // Word 11 holds the track selection on the first level and the value being edited on the
        // second. The selection is parked in word 26 while the settings are open, and
        // settingsInput brings it back when they close.
        work.word(26) = work.word(11);
        work.word(12) = 0;
        // Has to be taken before settingsInput runs below, since that call can already change a
        // byte in this same step.
        pool(pause_pool::savedSettings) = packedSettings();
    }
    if (pool(pause_pool::settingsOpen) != 0) {
        settingsInput();
    } else {
        // Cancel leaves the page without touching the music. Decide is tested separately, so if
        // both are set the choice is still stored.
        if (p.cancel != 0) pool(pause_pool::page) = pause_page::main;
        if (p.decide != 0) {
            pool(pause_pool::page) = pause_page::main;
            const std::int32_t selection = wordOf(*kit, 11);
            // Selection 0, no music, keeps this -1.
            std::int32_t music = -1;
            if (selection == 1) {
                const auto r = static_cast<std::int32_t>(kit->nextRandom());
                kit->recordGameCall(kSndRandomSite, kSndRandomTrack, {});
                // At least 1, so that the remainder below never divides by zero when no track is
                // open.
                const std::int32_t n = std::max(soundTracksOpen(*kit), 1);
                // The remainder plus 1 is a track id counted from 1: r = 17 with n = 5 gives id 3.
                // The id is then looked up, and what is stored is its table row less 6, so row 6
                // is stored as 0.
                music = wrapSub(trackRowOf(*kit, kSndPickRowSite, r % n + 1), 6);
            } else if (selection >= 2) {
                // Selections 0 and 1 are "none" and "random", so selection 2 is track id 1.
                music = wrapSub(trackRowOf(*kit, kSndPickRowSite, selection - 1), 6);
            }
            setPool(pause_pool::music, music);
            // Word 25 counts the steps of the title's scroll. Zero makes trackChooser put the
            // title back at its start.
            work.word(25) = 0;
        }
    }

    // Read again after the input, because settingsInput may just have closed the second level. The
    // frame, the panel and the closing rectangle then all agree on which level they show.
    const bool subPage = pool(pause_pool::settingsOpen) != 0;
    const std::uint32_t c = kit->readWord(kSndFrameColourSite, 227);
    drawSoundFrame(*kit, subPage, c);
    if (subPage) {
        drawSettingsPanel(c);
    } else {
        // The panel is drawn first, as the argument of the chooser, and the colour it read is
        // handed on for the chooser's shade call.
        trackChooser(drawTrackPanel(c));
    }

    // From here on the closing calls are shared by both levels and come after everything else on
    // the page.
    kit->recordGameCallWords(kSndCloseSite, 0x8004, {0, 0, 0, 0});
    const std::uint32_t frame = kit->readWord(kSndCloseColourSite, 233);
    // The top, 163, is the first line below the frame's three top lines, and the bottom repeats
    // the one drawSoundFrame used.
    const std::array<std::int32_t, 5> rect = {121, 163, 520, subPage ? 272 : 245, asInt(frame)};
    kit->commandFloats(0x801, asInt(kSndCloseSite), rect);
    kit->recordGameCall(kSndCloseTurnSite, kSndTurn, std::array<std::int32_t, 3>{-500, 116, 4});
    kit->recordGameCall(kSndCloseShadeSite, kSndShade, std::array<std::int32_t, 2>{0, 0x60400000}, kSndOne);
    kit->recordGameCall(kSndCloseSelectSite, kSndPanelSelect, {});
    kit->drawQuad(kSndCloseVeilSite, kSndVeilPicture, 0, 0, 640, 448, 0x40000000u, kMask, 1);
}

// Draws the fixed parts of the first level and the second text of the chosen track. It returns the
// colour of its texts and sprites so that trackChooser need not read it again.
std::uint32_t PauseContext::drawTrackPanel(std::uint32_t c) {
    kit->drawLine(kSndPanelLineSite, 120, 178, 520, 178, c, c, kMask);
    kit->drawLine(kSndPanelLineSite, 120, 207, 520, 207, c, c, kMask);
    // The rule at 222 and the double upright at 196 and 197 cut the lower part of the frame into
    // cells. The uprights end at 245, the frame's bottom on this level.
    kit->drawLine(kSndPanelLineSite, 196, 222, 520, 222, c, c, kMask);
    kit->drawLine(kSndPanelLineSite, 196, 207, 196, 245, c, c, kMask);
    kit->drawLine(kSndPanelLineSite, 197, 207, 197, 245, c, c, kMask);
    const std::uint32_t colour = kit->readWord(kSndPanelColourSite, 235);
    const std::int32_t selection = wordOf(*kit, 11);
    // "None" and "random" have no table row, so there is no second text to look up for them.
    if (selection >= 2) {
        const std::uint32_t second = trackText(*kit, kSndSecondTextSite, kSndSecondLookUp, 0x3126A0, selection - 1);
        const std::uint32_t text = formatWithText(*kit, kSndTrackFormat, second);
        // Selection 3, track id 2, takes font 17 instead of 18. The width is measured with the
        // same font as the text is drawn in, otherwise the text would be off its centre at 360.
        const std::int32_t font = selection == 3 ? 17 : 18;
        const std::int32_t w = kit->textWidth(kSndSecondTextSite, font, text);
        kit->drawText(kSndSecondTextSite, font, centredOn(360, w), 227, text, colour);
    }
    drawHelpLine(0x32BAD0, 352);
    drawHelpLine(0x32BAE0, 372);
    if (pad().presence == kSndPadFive) {
        // The settings key is named in words on this pad, not drawn as a button.
        kit->drawText(kSndPanelKeyTextSite, 17, 345, 372, 0x333DB8, colour);
        kit->recordGameCall(kSndPanelSelectSite, kSndPictureSelect, std::array<std::int32_t, 1>{3});
    } else {
        kit->recordGameCall(kSndPanelSelectSite, kSndPictureSelect, std::array<std::int32_t, 1>{3});
        kit->recordGameCall(kSndPanelSpriteSite, kSndBoxSprite,
                            std::array<std::int32_t, 4>{17, 345, 370, asInt(colour)});
    }
    kit->recordGameCall(kSndPanelSpriteSite, kSndBoxSprite, std::array<std::int32_t, 4>{12, 200, 350, asInt(colour)});
    kit->recordGameCall(kSndPanelSpriteSite, kSndBoxSprite, std::array<std::int32_t, 4>{13, 428, 350, asInt(colour)});
    for (const std::int32_t part : {6, 7, 5})
        kit->recordGameCall(kSndPanelShadeSite, kSndShade, std::array<std::int32_t, 2>{part, asInt(colour)}, kSndOne);
    return colour;
}

// Draws the scrolling title for the selection as it stood on entry, then takes the input. A new
// selection therefore shows its title on the next step.
void PauseContext::trackChooser(std::uint32_t colour) {
    MenuWork& work = *kit->work;
    const std::int32_t selection = wordOf(*kit, 11);
    std::uint32_t t = selection == 0 ? kSndNoMusicText : kSndRandomText;
    if (selection >= 2) t = trackText(*kit, kSndTitleTextSite, kSndTitleLookUp, 0x312650, selection - 1);
    const std::uint32_t shown = selection >= 2 ? formatWithText(*kit, kSndTrackFormat, t) : formatAlone(*kit, t);

    // The length is that of the plain text at t, not of the formatted one that is shown. The
    // start, the scroll limit and the glyph walk below all rest on it.
    const std::int32_t length = exeTextLength(*kit, t);
    // A zero counter means a fresh title. With 12 characters it starts at 330 - 120 = 210. With 25
    // the sum gives 80, and the lower limit makes it 140.
    if (work.word(25) == 0) setPool(pause_pool::titleX, soundTitleStart(length));
    work.word(25) += 1;
    // The title rests first: the counter must be above 60 and a multiple of 4, so the first move
    // comes at 64 and the next at 68, three pixels to the left each time.
    if (work.word(25) > 60 && work.word(25) % 4 == 0)
        setPool(pause_pool::titleX, wrapSub(poolInt(pause_pool::titleX), 3));
    // Allows 19 pixels a character past 140 before the title starts again at 560, to the right of
    // the frame's edge at 520. A title of 10 characters comes round once it is below -50.
    if (poolInt(pause_pool::titleX) < wrapSub(140, wrapMul(19, length))) pool(pause_pool::titleX) = 560;

    kit::CallRecord* ticker = kit->recordGameCall(kSndTickerSite, kSndTicker,
                                                  std::array<std::int32_t, 2>{0x1E2F550, poolInt(pause_pool::titleX)});
    ticker->args[16] = asInt(shown);

    std::int32_t x = poolInt(pause_pool::titleX);
    // Walks the title's glyphs from its current x and stops once a glyph would start beyond 516.
    // The position advances by the glyph's width plus 3.
    for (std::int32_t i = 0; i < length && x <= 516; ++i) {
        const std::uint8_t ch = static_cast<std::uint8_t>(kit->exeByte(t + static_cast<std::uint32_t>(i)));
        const auto width = static_cast<std::int32_t>(kit->exeWord(kSndGlyphWidths + 4u * trackGlyphOf(ch)));
        // Makes one colour read for a glyph whose right edge has passed 123, just inside the
        // frame's left lines. At x = 110 a width of 12 ends at 122 and is skipped, while a width
        // of 14 ends at 124 and is read. The value itself is not used here, only the read is made.
        if (wrapAdd(x, width) > 123) kit->readWord(kSndGlyphColourSite, 232);
        x = wrapAdd(x, wrapAdd(width, 3));
    }

    if (selection >= 2) {
        kit->recordGameCall(kSndTrackMarkSite, kSndTrackMark, std::array<std::int32_t, 1>{selection - 1});
        kit->readWord(kSndTrackColourSite, 235);
        kit->readWord(kSndTrackColourSite, 235);
    }

    const flow::PadWords& p = pad();
    bool changed = false;
    // Up jumps to "random" and down to "none". When the selection is already there the test fails,
    // and the step falls through to the ordinary cursor move.
    if ((p.pressed & kSndUp) != 0 && selection != 1) {
        sound(kSndChooserCueSite, 0);
        work.word(11) = 1;
        changed = true;
    } else if ((p.pressed & kSndDown) != 0 && selection != 0) {
        sound(kSndChooserCueSite, 0);
        work.word(11) = 0;
        changed = true;
    } else {
        // The rows are "none", "random" and the open tracks: five open tracks make 7 rows, with
        // selections 2..6 standing for ids 1..5.
        changed = kit->moveCursor(kSndChooserCursorSite, wrapAdd(soundTracksOpen(*kit), 2), 1, player, 0);
    }
    if (changed) {
        // The length still belongs to the title just drawn. Clearing word 25 makes the next call
        // place the new title by its own length.
        setPool(pause_pool::titleX, soundTitleStart(length));
        work.word(25) = 0;
    }

    kit->recordGameCall(kSndChooserShadeSite, kSndShade, std::array<std::int32_t, 2>{2, asInt(colour)}, kSndOne);
    kit->recordGameCall(kSndChooserSelectSite, kSndPictureSelect, std::array<std::int32_t, 1>{2});
}

// Edits the career's bytes in place as the cursor moves, so the panel shows the new value in the
// same step. Cancel writes the saved bytes back, and decide passes the edited ones on to the game.
// Both close the level.
void PauseContext::settingsInput() {
    MenuWork& work = *kit->work;
    std::uint8_t* bytes = soundSettingsBytes(*kit);
    kit->moveCursor(kSndSettingsCursorSite, 4, 0, player, 0);
    // Read after the cursor call, so a row change and a value change in one step act on the new
    // row.
    const std::uint32_t r = work.word(12);
    if (bytes != nullptr && r <= 3) {
        // Row 3 is the output mode (byte 0); rows 0..2 the levels (bytes 1..3).
        std::uint8_t& value = bytes[r == 3 ? 0 : r + 1];
        // The value cursor works on word 11, so the byte is copied in before the move and copied
        // back only if it moved. The output mode is given 2 values and a level 15.
        work.word(11) = value;
        const bool moved = r == 3 ? kit->moveCursor(kSndSettingsValueSite, 2, 1, player, 10)
                                  : kit->moveCursor(kSndSettingsLevelSite, 15, 3, player, 10);
        if (moved) value = static_cast<std::uint8_t>(work.word(11));
    }
    const flow::PadWords& p = pad();
    // Comes after the edit above, so a change made in this same step is undone too. Saved
    // 0x01070605 gives bytes 0 to 3 back as 1, 5, 6, 7.
    if (p.cancel != 0) {
        if (bytes != nullptr) {
            const std::uint32_t saved = pool(pause_pool::savedSettings);
            bytes[0] = static_cast<std::uint8_t>(saved >> 24);
            bytes[3] = static_cast<std::uint8_t>(saved >> 16);
            bytes[2] = static_cast<std::uint8_t>(saved >> 8);
            bytes[1] = static_cast<std::uint8_t>(saved);
        }
        // Without this the chooser would take the last edited setting for its track selection.
        work.word(11) = work.word(26);
        work.word(25) = 0;
        pool(pause_pool::settingsOpen) = 0;
    }
    if (p.decide != 0) {
        // The bytes are read after the cancel branch, so if both keys are set the restored values
        // are the ones passed on. Without a career zeros are used.
        const std::int32_t b0 = bytes != nullptr ? bytes[0] : 0;
        const std::int32_t b1 = bytes != nullptr ? bytes[1] : 0;
        const std::int32_t b2 = bytes != nullptr ? bytes[2] : 0;
        const std::int32_t b3 = bytes != nullptr ? bytes[3] : 0;
        // The routine's indices do not follow the byte order: 0 takes byte 2, 1 takes byte 3 and 2
        // takes byte 1, with 1 added to the level. The output mode is passed inverted. Bytes 1, 5,
        // 6, 7 give (0, 7), (1, 8), (2, 6) and then 0.
        kit->callGame(kSndSettingsValueSite, kSndOptionLevel, {0, b2 + 1});
        kit->callGame(kSndSettingsValueSite, kSndOptionLevel, {1, b3 + 1});
        kit->callGame(kSndSettingsValueSite, kSndOptionLevel, {2, b1 + 1});
        kit->callGame(kSndSettingsValueSite, kSndStereoWord, {1 - b0});
        pool(pause_pool::settingsOpen) = 0;
        work.word(25) = 0;
        work.word(11) = work.word(26);
    }
}

// Draws the second level from the bytes settingsInput has just left, with row r of word 12 picked
// out by colour. It changes neither the bytes nor the cursor.
void PauseContext::drawSettingsPanel(std::uint32_t c) {
    MenuWork& work = *kit->work;
    const std::uint8_t* bytes = soundSettingsBytes(*kit);
    const std::uint32_t r = work.word(12);
    const std::uint32_t o = bytes != nullptr ? bytes[0] : 0;
    if (r <= 2) {
        // A help entry is two texts 40 bytes apart, and entries are 80 bytes apart: row 1 uses
        // 0x32BB70 and 0x32BB98.
        drawHelpLine(0x32BB20 + 80u * r, 352);
        drawHelpLine(0x32BB48 + 80u * r, 372);
    } else {
        // On the output row the help follows the mode instead of the row. Its base lies 240 bytes
        // after the first one, so modes 0 and 1 act as entries 3 and 4 of the same run.
        drawHelpLine(0x32BC10 + 80u * o, 352);
        drawHelpLine(0x32BC38 + 80u * o, 372);
    }
    const auto rowColour = [&](std::uint32_t row) {
        return kit->readWord(kSndSettingsColourSite, r == row ? 232 : 235);
    };
    // Text address and y, in row order, since the loop index is compared with the cursor row. The
    // gap between 208 and 246 leaves room for the scale line drawn at 226.
    const std::array<std::pair<std::uint32_t, std::int32_t>, 4> labels = {
        {{0x333DC0, 172}, {0x333DC8, 190}, {0x333DD0, 208}, {0x333DE0, 246}}};
    for (std::uint32_t k = 0; k < labels.size(); ++k)
        kit->drawText(kSndSettingsTextSite, 18, 160, labels[k].second, labels[k].first, rowColour(k));
    kit->drawText(kSndSettingsTextSite, 18, 464, 226, 0x333DD8, c);
    // The two mode names share a line. Mode 0 gives the left one colour word 235 and the right one
    // 231, and mode 1 swaps them. A byte above 1 would give both 231.
    kit->drawText(kSndSettingsTextSite, 18, 272, 246, 0x333DE8,
                  kit->readWord(kSndSettingsColourSite, o != 0 ? 231 : 235));
    kit->drawText(kSndSettingsTextSite, 18, 374, 246, 0x333DF0,
                  kit->readWord(kSndSettingsColourSite, o == 1 ? 235 : 231));
    kit->recordGameCall(kSndSettingsSelectSite, kSndPictureSelect, std::array<std::int32_t, 1>{3});
    // Row k shows byte k + 1, the same pairing as in settingsInput. The y of 172 + 18 k gives 172,
    // 190 and 208, level with the labels above.
    for (std::int32_t k = 0; k < 3; ++k) {
        const std::int32_t level = bytes != nullptr ? bytes[1 + k] : 0;
        const bool chosen = static_cast<std::int32_t>(r) == k;
        const std::uint32_t gauge = kit->readWord(kSndSettingsColourSite, chosen ? 224 : 227);
        // The gauge gets the level plus 1, as the game's level routine does, so a stored 0 is
        // passed as 1.
        kit->recordGameCall(kSndSettingsGaugeSite, kSndGauge,
                            std::array<std::int32_t, 5>{level + 1, k, asInt(gauge), 240, 172 + 18 * k});
        const std::uint32_t mark = kit->readWord(kSndSettingsColourSite, chosen ? 235 : 231);
        kit->recordGameCall(kSndSettingsSpriteSite, kSndBoxSprite,
                            std::array<std::int32_t, 4>{18, 136, 172 + 18 * k, asInt(mark)});
    }
    kit->recordGameCall(kSndSettingsSpriteSite, kSndBoxSprite, std::array<std::int32_t, 4>{19, 240, 226, asInt(c)});
    const std::uint32_t line = kit->readWord(kSndSettingsColourSite, 235);
    // Spans the gap between the sprites at 240 and 440, below the last gauge row.
    kit->drawLine(kSndSettingsLineSite, 252, 232, 440, 232, line, line, kMask);
    kit->recordGameCall(kSndSettingsSpriteSite, kSndBoxSprite, std::array<std::int32_t, 4>{20, 440, 228, asInt(c)});
    kit->recordGameCall(kSndSettingsSelectSite, kSndPictureSelect, std::array<std::int32_t, 1>{2});
}

} // namespace varnel::ui::menu::screens
