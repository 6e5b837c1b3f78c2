/*
 * Runs the name, colour scheme and save pages of a new career as a state machine on work word 1,
 * one step a call. The forward path is 0 to 6: set up, first name, second name, scheme,
 * confirmation, save question, card save. Word 10 is the fade phase shared by the states (0 fading
 * in, 1 ready, 2 fading out), and word 11 holds the highlighted choice, which has to be 0 when a
 * page with choices opens. The row's pool carries the typing cursor and the names to put back, so
 * it is copied in, worked on and copied out again.
 */
#include "ui/menu/screens/entry/new_entry_names.hpp"

#include "ui/menu/screens/entry/name_entry.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::size_t kNamesPoolWords = 15; // 60 bytes: the cursor and the kept names
// The kept names must stay clear of the cursor in bytes 0..11 and of each other: 12 + 17 ends
// before byte 29 and 36 + 9 before byte 45, both inside the 60 bytes.
constexpr std::size_t kKeptFirst = 12;      // pool bytes 12..28
constexpr std::size_t kKeptSecond = 36;     // pool bytes 36..44

constexpr std::uint32_t kConfirmHeading = 0x32E668;
constexpr std::uint32_t kNameFormat = 0x3341B0;
constexpr std::uint32_t kSaveYesText = 0x3341D8;
constexpr std::uint32_t kSaveNoText = 0x3341E0;
constexpr std::uint32_t kSaveQuestion = 0x32E718;

constexpr std::uint32_t kNamesTitleSite = 0x266800;
constexpr std::uint32_t kNamesFadeInSite = 0x266810;
constexpr std::uint32_t kNamesHintSite = 0x266820;
constexpr std::uint32_t kNamesPromptSite = 0x266830;
constexpr std::uint32_t kNamesBackSite = 0x266840;
constexpr std::uint32_t kNamesMoveSite = 0x266850;
constexpr std::uint32_t kNamesDecideSite = 0x266860;
constexpr std::uint32_t kNamesCancelSite = 0x266870;
constexpr std::uint32_t kNamesFadeOutSite = 0x266880;
constexpr std::uint32_t kNamesScreenSite = 0x266890;
constexpr std::uint32_t kNamesMessageSite = 0x2668A0;
constexpr std::uint32_t kConfirmTextSite = 0x2668B0;
constexpr std::uint32_t kConfirmWidthSite = 0x2668C0;
constexpr std::uint32_t kConfirmBarSite = 0x2668D0;
constexpr std::uint32_t kConfirmSpriteSite = 0x2668E0;
constexpr std::uint32_t kConfirmCallSite = 0x2668F0;
constexpr std::uint32_t kAnswerSite = 0x266900;
constexpr std::uint32_t kQuestionTextSite = 0x266910;

std::uint8_t* poolBytes(std::uint32_t* pool) { return reinterpret_cast<std::uint8_t*>(pool); }

// The name field's bytes up to and with its end byte, at most `limit`.
void copyName(std::uint8_t* to, const char* from, std::size_t limit) {
    // The end byte is copied before the test, so "AB" writes three bytes and leaves the rest as
    // they were. If the first `limit` bytes hold no end byte, none is added.
    for (std::size_t i = 0; i < limit; ++i) {
        to[i] = static_cast<std::uint8_t>(from[i]);
        if (from[i] == 0) break;
    }
}
// An empty kept name writes a single zero byte, which is enough for beginNameEntry to find the
// career nameless and fill in the defaults again.
void restoreName(char* to, const std::uint8_t* from, std::size_t limit) {
    for (std::size_t i = 0; i < limit; ++i) {
        to[i] = static_cast<char>(from[i]);
        if (from[i] == 0) break;
    }
}

GridCursor cursorOf(const std::uint32_t* pool) {
    return {static_cast<std::int32_t>(pool[0]), static_cast<std::int32_t>(pool[1]), static_cast<std::int32_t>(pool[2])};
}
void storeCursor(std::uint32_t* pool, const GridCursor& c) {
    pool[0] = static_cast<std::uint32_t>(c.column);
    pool[1] = static_cast<std::uint32_t>(c.row);
    pool[2] = static_cast<std::uint32_t>(c.window);
}

MenuResult notPortedAt(std::uint32_t screen, std::uint32_t prelude) {
    MenuResult result;
    result.kind = 3;
    result.word(1) = 3;
    result.word(2) = screen;
    result.word(3) = prelude;
    return result;
}

// The two answers and their cursor under a question.
void drawAnswers(kit::Kit& kit, std::int32_t choice) {
    const std::uint32_t chosen = colourOf(kit, 248), other = colourOf(kit, 251);
    kit.drawText(kAnswerSite, 1, 252, 334, kSaveYesText, choice == 0 ? chosen : other);
    kit.drawText(kAnswerSite, 1, 356, 334, kSaveNoText, choice == 0 ? other : chosen);
    // The cursor stands at 230 for answer 0 and 336 for answer 1, just left of the words at 252
    // and 356; choice must be 0 or 1.
    kit.drawSprite(kAnswerSite, 95, wrapAdd(230, wrapMul(106, choice)), 334, kMask, 1, colourOf(kit, 251));
}

// Serves states 1 and 2. The cursor is read from the pool, moved by nameEntryStep and stored back,
// so the place on the grid lasts from one frame to the next.
void nameState(kit::Kit& kit, std::uint32_t* pool, bool second) {
    MenuWork& work = *kit.work;
    career::CareerRecord& record = *kit.services->career;
    kit.setPrompt(kNamesPromptSite, second ? 10 : 9);
    work.word(7) += 1;
    GridCursor cursor = cursorOf(pool);
    const std::int32_t answer = nameEntryStep(kit, cursor, second);
    storeCursor(pool, cursor);
    if (answer == kNameAccepted) {
        // schemeState takes moves only while word 7 is at least 20, so starting at 20 lets the
        // scheme cursor react at once.
        work.word(7) = 20;
        work.word(1) = second ? 3 : 2;
        if (second) work.word(11) = 0;
        work.word(8) = 0;
    } else if (answer == kNameBack && !second) {
        kit.setScreen(kNamesBackSite, 18, -1, 1);
        work.word(10) = 0;
        // The difficulty is handed back counted from the other end: difficulty 0 gives 2,
        // difficulty 2 gives 0.
        work.word(12) = static_cast<std::uint32_t>(2 - record.difficulty);
        work.word(1) = 0;
        // Only the first name is undone here; the second is put back on the way from state 2 to
        // state 1.
        restoreName(record.name.data(), poolBytes(pool) + kKeptFirst, 17);
    } else if (answer == kNameBack) {
        work.word(8) = 0;
        work.word(1) = 1;
        work.word(7) = 0;
        restoreName(record.shortName.data(), poolBytes(pool) + kKeptSecond, 9);
    }
    // Word 1 is read after the answer was handled, so the frame that accepts the first name
    // already draws the page for the second.
    drawNameFieldPage(kit, work.word(1) == 1);
    if (!second && work.word(7) > 120) kit.nextMessagePage();
}

void schemeState(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    kit.setPrompt(kNamesPromptSite, 11);
    kit.selectHintStrip(kNamesHintSite, 1);
    // A move clears word 7, and the next one is not taken until the word is back at 20, which
    // spaces out the steps of a held direction.
    if (work.word(7) >= 20 && kit.moveCursor(kNamesMoveSite, 4, 1, 0, 0)) work.word(7) = 0;
    if (work.word(10) == 1) {
        if (kit.decidePressed(kNamesDecideSite, 0) != 0) {
            work.word(1) = 4;
            // The choice must be stored before word 11 is cleared, because the same word is the
            // answer on the confirmation page, which has to open on answer 0.
            kit.services->career->miscC = static_cast<std::uint8_t>(work.word(11));
            work.word(11) = 0;
        } else if (kit.cancelPressed(kNamesCancelSite, 0) != 0) {
            work.word(1) = 2;
            work.word(11) = 0;
        }
    }
    drawSchemeChoice(kit);
}

void confirmState(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    kit.selectHintStrip(kNamesHintSite, 7);
    // Once word 10 is 2 the cursor is frozen and the button is no longer asked, so the fade runs
    // on by itself and the answer read at its end is the one that was decided on.
    if (work.word(10) != 2) kit.moveCursor(kNamesMoveSite, 2, 1, 0, 0);
    if (work.word(10) == 2 || kit.decidePressed(kNamesDecideSite, 0) != 0) {
        if (fadedOut(kit, kNamesFadeOutSite, 2)) {
            work.word(10) = 0;
            if (work.word(11) == 0) {
                work.word(1) = 5;
                applySchemeColours(kit);
            } else {
                // Back to state 1 and not 0: beginNameEntry would overwrite the kept names with
                // the ones just typed, and backing out could no longer restore the earlier ones.
                work.word(1) = 1;
                work.word(11) = 0;
            }
        }
    }
    kit.setPrompt(kNamesPromptSite, 12 + wordOf(kit, 11));
    drawNamesConfirm(kit);
}

} // namespace

MenuResult newEntryNames(kit::Kit& kit, std::size_t row) {
    const kit::KitTables* tables = kit.services != nullptr ? kit.services->tables : nullptr;
    if (tables == nullptr || tables->ext == nullptr || kit.services->career == nullptr) return notPortedAt(19, 0);
    MenuWork& work = *kit.work;
    std::array<std::uint32_t, kNamesPoolWords> pool{};
    const auto r = static_cast<int>(row);
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = work.pool(r, i);
    // Changes to the local copy are lost unless this runs, so each return after the copy, the
    // early one in state 6 included, has to call it.
    const auto writeBack = [&] {
        for (std::size_t i = 0; i < pool.size(); ++i) work.pool(r, i) = pool[i];
    };

    if (work.word(1) != 6) drawEntryTitle(kit, kNamesTitleSite);
    // Handled before the switch for all states alike: a state that sets word 10 to 0 gets its
    // successor faded in from the next call on.
    if (work.word(10) == 0 && kit.fadeInStep(kNamesFadeInSite) == 1) work.word(10) = 1;
    switch (work.word(1)) {
        case 0:
            beginNameEntry(kit, pool.data());
            break;
        case 1:
            nameState(kit, pool.data(), false);
            break;
        case 2:
            nameState(kit, pool.data(), true);
            break;
        case 3:
            schemeState(kit);
            break;
        case 4:
            confirmState(kit);
            break;
        case 5:
            saveQuestionStep(kit);
            break;
        case 6: {
            const std::uint32_t state = work.word(1);
            const CardRunResult run = runCardSaveFromEntry(kit);
            if (run.notPorted) {
                writeBack();
                return notPortedAt(25, state);
            }
            // Codes 1 and 2 both end the card flow; with other codes the screen stays in state 6
            // and runs the flow again on the next call.
            if (run.code == 1 || run.code == 2) {
                kit.setScreen(kNamesScreenSite, 20, -1, 1);
                // State 10 is the one in which statusReport shows the welcome card instead of the
                // report.
                work.word(1) = 10;
                work.word(3) = 2;
                work.word(10) = 0;
                kit.startMessage(kNamesMessageSite, wordOf(kit, 69));
            }
            break;
        }
        default:
            break;
    }
    writeBack();
    return {};
}

void beginNameEntry(kit::Kit& kit, std::uint32_t* pool) {
    career::CareerRecord& record = *kit.services->career;
    kit.work->word(8) = 0;
    kit.work->word(1) = 1;
    // The copies are taken before the defaults go in, so backing out of an empty career leaves it
    // empty. Only the first name is tested, and both defaults are then written together.
    copyName(poolBytes(pool) + kKeptFirst, record.name.data(), 17);
    copyName(poolBytes(pool) + kKeptSecond, record.shortName.data(), 9);
    const kit::ext::ExtTables* ext = kit.services->tables->ext;
    if (record.name[0] == 0) {
        // The record's field sizes set the byte counts, so the table texts must be at least that
        // long.
        std::memcpy(record.name.data(), ext->firstText.data(), record.name.size());
        std::memcpy(record.shortName.data(), ext->secondText.data(), record.shortName.size());
    }
    kit.selectHintStrip(kNamesHintSite, 16);
}

void saveQuestionStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    kit.selectHintStrip(kNamesHintSite, 7);
    if (work.word(10) != 2) kit.moveCursor(kNamesMoveSite, 2, 1, 0, 0);
    if (work.word(10) == 2 || kit.decidePressed(kNamesDecideSite, 0) != 0) {
        if (fadedOut(kit, kNamesFadeOutSite, 2)) {
            if (work.word(11) == 0) {
                work.word(10) = 0;
                work.word(1) = 6;
            } else {
                kit.setScreen(kNamesScreenSite, 20, -1, 1);
                work.word(1) = 10;
                work.word(3) = 2;
                work.word(10) = 0;
            }
        }
    }
    const std::int32_t choice = wordOf(kit, 11);
    kit.setPrompt(kNamesPromptSite, 14 + choice);
    const std::uint32_t question = formatAlone(kit, kSaveQuestion);
    kit.drawText(kQuestionTextSite, 8, centredOn(320, kit.textWidth(kConfirmWidthSite, 8, question)), 202, question,
                 colourOf(kit, 251));
    drawAnswers(kit, choice);
    drawEntryBackdrop(kit);
}

void drawNamesConfirm(kit::Kit& kit) {
    kit.work->word(7) += 1;
    const career::CareerRecord& record = *kit.services->career;
    const std::uint32_t white = colourOf(kit, 251);
    const std::uint32_t heading = formatAlone(kit, kConfirmHeading);
    kit.drawText(kConfirmTextSite, 2, centredOn(320, kit.textWidth(kConfirmWidthSite, 2, heading)), 68, heading, white);
    kit.drawText(kConfirmTextSite, 0, 140, 118, formatAlone(kit, kFirstNameLabel), white);
    kit.drawText(kConfirmTextSite, 0, 121, 142, formatAlone(kit, kSecondNameLabel), white);
    kit.drawText(kConfirmTextSite, 0, 304, 118, formatText(kit, kNameFormat, nameField(record, false)),
                 colourOf(kit, 246));
    kit.drawText(kConfirmTextSite, 0, 304, 142, formatText(kit, kNameFormat, nameField(record, true)),
                 colourOf(kit, 246));
    // Each name line lies on a dark bar of 300 and a light one of 340, together the 640 of the
    // screen.
    for (const std::int32_t y : {116, 140}) {
        kit.drawQuad(kConfirmBarSite, static_cast<std::int32_t>(kEntryVeilBlock), 0, y, 300, 18, 0x60000000u, kMask, 0);
        kit.drawQuad(kConfirmBarSite, static_cast<std::int32_t>(kEntryVeilBlock), 300, y, 340, 18, 0x60D0D0D0u, kMask,
                     0);
    }
    // The stored scheme picks the picture: scheme 0 draws sprite 99, scheme 2 sprite 101.
    kit.drawSprite(kConfirmSpriteSite, 99 + record.miscC, 0, 174, kMask, 1, white);
    kit.recordGameCallWords(kConfirmCallSite, kSchemeCardRoutine, {0, 0, 0, 0});
    kit.drawSprite(kConfirmSpriteSite, 111, 208, 167, kMask, 1, colourOf(kit, 248));
    kit.drawQuad(kConfirmBarSite, static_cast<std::int32_t>(kEntryVeilBlock), 215, 174, 212, 132, colourOf(kit, 133),
                 kMask, 0);
    drawAnswers(kit, wordOf(kit, 11));
    drawEntryBackdrop(kit);
}

CardRunResult runCardSaveFromEntry(kit::Kit& kit) {
    // The card flow works on the memory card row's own pool, not on the names' row. Without that
    // row the result is marked not ported, which newEntryNames passes on as screen 25.
    const unsigned row = findScreenRowByName("memory_card");
    if (row == kNoScreenRow) {
        CardRunResult missing;
        missing.code = -1;
        missing.notPorted = true;
        return missing;
    }
    return runCardSave(kit, row, kEntryCardBackdrop);
}

} // namespace varnel::ui::menu::screens
