/*
 * Runs one frame of whichever VS menu state a screen row names, and turns the page's answer into a
 * MenuResult. State 0 fills the pool and passes on to the top menu, whose choice leads to the
 * course page or out; the race pages and both players' pages share that same pool. A page that
 * wants to move on writes the target to byte 9 and answers 1, while 0 keeps the current state. The
 * players' entry pages also borrow the load screen's card flow, whose state is copied out of its
 * pool and back around each step.
 */
#include "ui/menu/screens/vs/vs_states.hpp"

#include "ui/menu/screens/card/card_load.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/vs/vs_car_pages.hpp"
#include "ui/menu/screens/vs/vs_race_pages.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include "core/contract.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kVsSetUpMessageSite = 0x2C8200;
constexpr std::uint32_t kVsTopMoveSite = 0x2C8210;
constexpr std::uint32_t kVsTopDecideSite = 0x2C8220;
constexpr std::uint32_t kVsTopCancelSite = 0x2C8230;
constexpr std::uint32_t kVsTopWordSite = 0x2C8240;
constexpr std::uint32_t kVsTopEaseSite = 0x2C8250;
constexpr std::uint32_t kVsTopLettersSite = 0x2C8260;
constexpr std::uint32_t kVsTopLineSite = 0x2C8270;

// One word per carousel entry, indexed by the cursor 0 to 2.
constexpr std::uint32_t kVsTopEntries = 0x3142C0;
constexpr std::uint32_t kVsTopLetterSize = 0x333A2C;
constexpr std::uint32_t kVsTopCaption = 0x3346A0;
constexpr std::uint32_t kVsTopSecondCaption = 0x3346A8;
constexpr std::uint32_t kVsCardCaption = 0x334638;
constexpr std::uint32_t kVsCardSecondCaption = 0x334640;

// Word 2 carries the request: 0 stays, 1 asks for the state in byte 9, and the two closing states
// send 2 and 3.
MenuResult vsRequest(std::uint32_t what) {
    MenuResult result;
    result.word(2) = what;
    return result;
}

// The view holds only a pointer, so views taken separately in one frame all read and write the
// same pool.
VsBytes vsBytesOf(kit::Kit& kit) { return VsBytes{vsPool(*kit.work)}; }

MenuResult vsSetUpPages(kit::Kit& kit, VsBytes pool) {
    // 0 means the pool has not been filled yet. Once it is 1, coming back through state 0 keeps
    // the earlier choices and players' blocks and only restarts the menu.
    std::uint32_t& setUp = pool.word(vs_at::setUpWord);
    if (setUp == 0) {
        // Starting choices in the layout the race pages read: kind 0 gets course code 0, 3 laps
        // and option 1, while kind 1 gets course code 2 and option 1.
        pool.setByte(47, 1);
        pool.setByte(42, 3);
        pool.setByte(43, 1);
        pool.setByte(44, 2);
        pool.setByte(vs_at::state, 0);
        // topChosen and topStart are byte positions, so they are divided by 4 to reach the words:
        // 32 is word 8 and 36 is word 9.
        pool.word(vs_at::topChosen / 4) = 0;
        pool.word(vs_at::topStart / 4) = 0;
        pool.setByte(vs_at::raceKind, 0);
        pool.setByte(40, 0);
        const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
        for (std::int32_t p = 0; p < 2; ++p) {
            // Both players start from the same career record. The null test has to come first, as
            // there may be no services or no record; an empty name also leads to the preset.
            if (record != nullptr && record->name[0] != 0)
                copyVsPlayerEntry(pool, p, *record);
            else
                presetVsPlayer(kit, pool, p);
        }
        setUp = 1;
    }
    if (setUp > 1) return MenuResult{};
    kit.resetHintPhase(0);
    pool.setByte(vs_at::background, 0);
    kit.work->word(3) = 0;
    kit.startMessage(kVsSetUpMessageSite, static_cast<std::int32_t>(kit.work->word(137)));
    pool.setByte(vs_at::prompt, 113);
    pool.setByte(vs_at::nextState, 1);
    return vsRequest(1);
}

// The top menu's carousel: -1 cancel, 1 decide (word at 32 the entry), 0 going on.
std::int32_t vsTopMenuStep(kit::Kit& kit, VsBytes pool) {
    // The step word is 0 until the carousel has taken its starting cursor. Both ways out put it
    // back to 0, so the next run loads the cursor again.
    std::uint32_t& step = pool.word(vs_at::topStepWord);
    std::uint32_t& cursor = pool.word(vs_at::topCursorWord);
    // Runs before the step test, so that on a first frame the blank prompt written below wins over
    // the entry's own. Cursors 0 to 2 give prompts 2 to 4.
    if (pool.i16(vs_at::secondCounter) > 18) {
        pool.setByte(vs_at::background, 1);
        pool.setByte(vs_at::prompt, cursor + 2);
    }
    if (step == 0) {
        pool.setByte(vs_at::prompt, 113);
        pool.setByte(vs_at::background, 0);
        step = 1;
        cursor = pool.word(vs_at::topStart / 4);
    }
    // Not an else: the frame that loads the cursor already takes input.
    if (step == 1) {
        kit.work->word(11) = 1;
        if (kit.moveCursor(kVsTopMoveSite, 3, 1, 0, 0)) {
            pool.setByte(vs_at::prompt, 113);
            if (kit.work->word(11) == 0) {
                pool.setByte(vs_at::arrowLeft, 1);
                pool.setByte(vs_at::arrowRight, 0);
                // The test for 0 comes first because the cursor is unsigned; left from entry 0
                // goes to entry 2.
                cursor = cursor == 0 ? 2 : cursor - 1;
                pool.setI16(vs_at::secondCounter, 0);
            } else if (kit.work->word(11) == 2) {
                pool.setByte(vs_at::arrowRight, 1);
                pool.setByte(vs_at::arrowLeft, 0);
                cursor = cursor >= 2 ? 0 : cursor + 1;
                pool.setI16(vs_at::secondCounter, 0);
            }
        }
        // Also tried on a frame in which the cursor moved, and then the entry moved to is the one
        // chosen.
        if (kit.decidePressed(kVsTopDecideSite, 0) != 0) {
            pool.setByte(vs_at::prompt, 113);
            pool.word(vs_at::topChosen / 4) = cursor;
            step = 0;
            return 1;
        }
        if (kit.cancelPressed(kVsTopCancelSite, 0) != 0) {
            pool.setByte(vs_at::prompt, 113);
            step = 0;
            return -1;
        }
    }
    const std::int32_t t = pool.i16(vs_at::secondCounter);
    // After a move the counter is 0, so the entry's name is absent until it passes 18 and then
    // fades in over 18 frames.
    if (t > 18) {
        kit.saveWord(kVsTopWordSite, 0, 243);
        kit.fadeWord(kVsTopWordSite, 243, wrapSub(127, whole(kit.ease(kVsTopEaseSite, t - 18, 18, 127))));
        // The mask clears the top two bits of the stored word before it is used as the text's
        // address.
        const std::uint32_t text = kit.exeWord(kVsTopEntries + 4 * cursor) & 0x3FFFFFFFu;
        kit.drawLetters(kVsTopLettersSite, text, 0xB300, 340.0f, 211.0f, kit.exeFloat(kVsTopLetterSize), 1);
        kit.restoreWord(kVsTopWordSite, 0, 243);
    }
    drawVsArrows(kit, pool, 35, 605, 193);
    const std::int32_t next = t + 1;
    // Past 36 the count jumps to 72 and stays there: 36 gives 37 and so 72, and 72 gives 73 and so
    // 72 again. By then the fade has run its 18 frames.
    pool.setI16(vs_at::secondCounter, next > 36 ? 72 : next);
    return 0;
}

// Draws the two bands above and below the entry's name and advances the page counter, so it runs
// once per frame.
void drawVsTopMenu(kit::Kit& kit, VsBytes pool) {
    drawVsPageFrame(kit, pool, kVsTopCaption, 248, kVsTopSecondCaption, 251);
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    if (n > 18) {
        // The lines start at x 0 and their right end eases toward 640. The ease's time is 0 at
        // page frame 36 and reaches its full 18 at frame 54.
        const std::int32_t x = whole(kit.ease(kVsTopEaseSite, n - 36, 18, 640));
        const std::uint32_t c245 = colourOf(kit, 245);
        for (const std::int32_t y : {138, 144, 241, 247}) kit.drawLine(kVsTopLineSite, 0, y, x, y, c245, c245, kMask);
        // Fills each band with six lines shaded from colour 245 to 246, at y 139 to 144 and 242 to
        // 247.
        for (std::int32_t i = 1; i <= 6; ++i)
            for (const std::int32_t v : {138, 241})
                kit.drawLine(kVsTopLineSite, 0, v + i, x, v + i, colourOf(kit, 245), colourOf(kit, 246), kMask);
    }
    pool.setI16(vs_at::pageCounter, n + 1 > 72 ? 72 : n + 1);
}

// Sub-state 0 clears the counters, 1 waits for the page frame and 2 runs the carousel. Frames that
// leave return before the draw.
MenuResult vsTopMenu(kit::Kit& kit, VsBytes pool) {
    switch (pool.byte(vs_at::subState)) {
        case 0:
            pool.setByte(vs_at::subState, 1);
            pool.setI16(vs_at::frameIntro, 0);
            pool.setI16(vs_at::pageCounter, 0);
            pool.setI16(vs_at::secondCounter, 0);
            pool.word(vs_at::topStart / 4) = 0;
            pool.setI16(vs_at::topCounter, 0);
            break;
        case 1:
            if (pool.i16(vs_at::frameIntro) > 35) {
                pool.setByte(vs_at::subState, 2);
                kit.work->word(3) = 2;
            }
            // Held at 0 through the wait, so it has not counted when the carousel starts.
            pool.setI16(vs_at::topCounter, 0);
            break;
        case 2: {
            const std::int32_t answer = vsTopMenuStep(kit, pool);
            if (answer == -1) {
                pool.setByte(vs_at::nextState, 13);
                return vsRequest(1);
            }
            if (answer == 1) {
                const std::uint32_t c = pool.word(vs_at::topChosen / 4);
                // The first two entries are the race kinds themselves, so the entry number is
                // stored as the kind. The third leaves through state 13, just as cancel does.
                if (c <= 1) {
                    pool.setByte(vs_at::raceKind, c);
                    pool.setByte(vs_at::nextState, 2);
                } else {
                    pool.setByte(vs_at::nextState, 13);
                }
                pool.word(vs_at::topStart / 4) = c;
                return vsRequest(1);
            }
            break;
        }
        default:
            break;
    }
    drawVsTopMenu(kit, pool);
    return vsRequest(0);
}

// Called back by the card flow with a loaded record; the mask keeps the block index to 0 or 1
// whatever the port.
void vsLoadIntoBlock(kit::Kit& kit, std::int32_t port, const career::CareerRecord& record) {
    copyVsPlayerEntry(vsBytesOf(kit), port & 1, record);
}

void drawVsCardFrame(kit::Kit& kit, CardLoad&, const CardLoadOptions&, bool) {
    drawVsPageFrame(kit, vsBytesOf(kit), kVsCardCaption, 251, kVsCardSecondCaption, 251);
}

} // namespace

MenuResult vsNotPorted(kit::Kit&, std::uint32_t state) {
    MenuResult result;
    result.kind = 3;
    result.word(1) = 2;
    result.word(2) = 13;
    result.word(4) = state;
    return result;
}

// Runs one step of the load screen's flow for player number 1 or 2, on a local copy of that
// screen's pool values. The record it loads goes to a player's block through vsLoadIntoBlock, and
// the frame is drawn by drawVsCardFrame.
VsPageAnswer vsCardStep(kit::Kit& kit, std::int32_t player) {
    const unsigned row = findScreenRowByName("load_game");
    // Checked before the row is used, because it picks the pool the flow reads and writes.
    if (row == kNoScreenRow)
        core::contractViolated("the registry has no load screen: the VS players' card flow has no pool");
    VsBytes pool = vsBytesOf(kit);
    CardLoad load = cardLoadFromPool(*kit.work, static_cast<int>(row));
    // The two intro counters come from the VS pool and replace what the load screen's pool gave,
    // so this has to follow cardLoadFromPool.
    load.introA = static_cast<std::uint32_t>(pool.i16(vs_at::secondCounter));
    load.introB = static_cast<std::uint32_t>(pool.i16(vs_at::cardIntroB));
    const CardLoadOptions options{static_cast<std::uint32_t>(player), vsLoadIntoBlock, drawVsCardFrame};
    bool notPorted = false;
    const std::int32_t answer = loadGameStep(kit, load, options, notPorted);
    // The step changes only the local copy, so the counters and the flow's state are written back
    // here; without this every frame would repeat the same step.
    pool.setI16(vs_at::secondCounter, static_cast<std::int32_t>(load.introA));
    pool.setI16(vs_at::cardIntroB, static_cast<std::int32_t>(load.introB));
    pool.word(vs_at::cardWord) = load.vs;
    cardLoadToPool(*kit.work, static_cast<int>(row), load);
    return {answer, !notPorted};
}

// The state comes from the screen row and not from pool byte 8. States 4 to 7 are the first
// player's entry, car, variant and gearbox pages, and 8 to 11 are the same four for the second
// player.
MenuResult vsState(kit::Kit& kit, std::size_t row) {
    const std::uint32_t state = screenRows()[row].extra;
    VsBytes pool = vsBytesOf(kit);
    switch (state) {
        case 0:
            return vsSetUpPages(kit, pool);
        case 1:
            return vsTopMenu(kit, pool);
        case 2:
            return vsRequest(static_cast<std::uint32_t>(vsCoursePage(kit, pool)));
        case 3:
            return vsRequest(static_cast<std::uint32_t>(vsRaceOptionsPage(kit, pool)));
        case 5:
        case 9:
            return vsRequest(static_cast<std::uint32_t>(vsCarPage(kit, pool, state == 5 ? 0 : 1)));
        case 6:
        case 10:
            return vsRequest(static_cast<std::uint32_t>(vsVariantPage(kit, pool, state == 6 ? 0 : 1)));
        case 7:
        case 11:
            return vsRequest(static_cast<std::uint32_t>(vsGearboxPage(kit, pool, state == 7 ? 0 : 1)));
        case 4:
        case 8: {
            const VsPageAnswer page = vsEntryPageStep(kit, pool, state == 4 ? 0 : 1, vsCardStep);
            // Tested before the answer is used, since an unhandled card step has no answer to pass
            // on.
            if (!page.handled) return vsNotPorted(kit, state);
            return vsRequest(static_cast<std::uint32_t>(page.answer));
        }
        case 12:
        case 13:
            // Clears the value the card step left here, so it does not outlast the menu.
            pool.word(vs_at::cardWord) = 0;
            return vsRequest(state == 12 ? 2 : 3);
        default:
            return vsNotPorted(kit, state);
    }
}

} // namespace varnel::ui::menu::screens
