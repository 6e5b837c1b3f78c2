/*
 * Runs the load screen a frame at a time on a CardLoad that loadGame copies out of the menu's work
 * pool and back. loadGameStep runs the state, then the card's presence poll, then the drawing, and
 * moves the counters last. The states go 0 prepare, 1 wait for the card, 2 check its folder, 3
 * scan the files, 4 choose, 12 loaded; a missing folder leads through 9 to the question in 10, and
 * 11 gives up. checkMode makes the poll and the card calls of states 2 and 3 take turns.
 */
#include "ui/menu/screens/card/card_load.hpp"

#include "career/career_file.hpp"
#include "core/contract.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <cstring>
#include <string>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kStateSite = 0x2AEE40;
constexpr std::uint32_t kPollSite = 0x2AF0A0;
constexpr std::uint32_t kCheckSite = 0x2AEF90;
constexpr std::uint32_t kScanSite = 0x2AF1E8;
constexpr std::uint32_t kScanSyncSite = 0x2A954C;
constexpr std::uint32_t kQuestionSite = 0x2AF3C0;
constexpr std::uint32_t kDrawSite = 0x2AF560;
constexpr std::uint32_t kVsDrawSite = 0x2AF740;
constexpr std::uint32_t kScreenSite = 0x2AFA10;
constexpr std::uint32_t kBackdrop = 0x1FFFE40;
constexpr std::uint32_t kVsBackdrop = 0x1FFFD70;
constexpr std::uint32_t kLoadBackdropColour = 0x60010101u;
constexpr std::uint32_t kRefusalCue = 565;

std::int32_t asSixteen(std::int32_t value) { return static_cast<std::int16_t>(value); }

// The poll runs only while checkMode is below 2, so 3 stops it. A poll under way (1) is left
// alone, and loadGameStep turns it off when it finds the card in states 10 to 12.
void checkModeOff(CardLoad& load) {
    if (load.checkMode == 0) load.checkMode = 3;
}

void growingLine(kit::Kit& kit, std::int32_t& counter) {
    kit.drawGrowingLine(counter, kQuestionSite, kQuestionSite, kQuestionSite, kQuestionSite);
}

void centred(kit::Kit& kit, std::uint32_t text, std::int32_t y) {
    kit.drawCentredText(text, y, kQuestionSite, kQuestionSite, kQuestionSite);
}

// The presence poll beside every state: whether a usable card is known.
bool pollPresence(kit::Kit& kit, CardLoad& load, bool& notPorted) {
    if (load.pollStep == 0) {
        load.pollStep = 1;
        load.pollSpare = 0;
    }
    if (load.pollStep != 1) return false;
    CardInfo& card = load.card[load.port & 1];
    const std::int32_t answer = cardInfoCall(kit, kPollSite, card, load.infoRequest);
    // While this is 1, states 2 and 3 start no card call, so none begins on a request that is half
    // done. Only an accepted card with result 0 sets it to 0 below.
    load.checkMode = 1;
    if (answer == 0) return false;
    if (answer == 1 && card.type != 1 && card.type != 3 && card.result != -1 && card.result != -2 &&
        card.result > -11) {
        load.pollStep = 0;
        // A nonzero result that passed the test, such as -3, still counts as present but keeps
        // checkMode at 1: state 1 goes on waiting and the poll starts again on the next frame.
        load.checkMode = card.result != 0 ? 1 : 0;
        return true;
    }
    notPorted = true;
    return false;
}

} // namespace

// Has the same type as the save store's load result, so cardLoadRead can pick either in one
// expression. ("no store", 0) becomes "no store (0)".
core::Outcome<career::CareerRecord> failedCardRead(const char* text, std::int32_t code) {
    return core::Outcome<career::CareerRecord>::failure(std::string(text) + " (" + std::to_string(code) + ")");
}

// Passes on cardLoadState's answer: 0 going on, 1 loaded, 2 given up. When notPorted is set it
// returns before the drawing and the counters, which then keep their values.
std::int32_t loadGameStep(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool& notPorted) {
    if (load.started == 0) {
        load.started = 1;
        load.checkMode = 3;
        load.blink = -1;
    }
    bool backdrop = false;
    const std::int32_t r = cardLoadState(kit, load, options, backdrop, notPorted);
    if (notPorted) return 0;
    if (load.checkMode < 2) {
        const bool present = pollPresence(kit, load, notPorted);
        if (notPorted) return 0;
        load.cardPresent = present ? 1 : 0;
        if (present && load.state >= 10 && load.state <= 12) load.checkMode = 3;
    }
    drawCardLoad(kit, load, options, backdrop);
    // The cap of 36 is two spans of 18: drawVsCardLoad uses the first for one motion and the
    // second for a caption's fade, and a capped counter holds both at their end.
    load.introA = std::min<std::uint32_t>(load.introA + 1, 36);
    load.introB = std::min<std::uint32_t>(load.introB + 1, 36);
    load.blink = load.blink >= 0x7FFFFFFD ? 0 : load.blink + 1;
    // The port is read after the state has run, because state 0 may just have set it. A moved
    // cursor restarts the highlight, and with it confirmDialog's 16-frame hold on the next move.
    const std::size_t p = load.port & 1;
    if (load.previousCursor[p] != load.listCursor[p]) load.blink = 0;
    load.previousCursor[p] = asSixteen(load.listCursor[p]);
    return r;
}

std::int32_t cardLoadState(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool& backdrop,
                           bool& notPorted) {
    const bool vs = options.player != 0;
    const std::size_t p = load.port & 1;
    const auto player = static_cast<std::int32_t>(p);
    switch (load.state) {
        case 0:
            load.firstRead = 0;
            if (options.player != 0) load.introA = 0;
            // Player 0 is the one-player screen and shares port 0 with player 1; player 2 gets
            // port 1. `p` above still holds the earlier port, so the code below reads load.port
            // again.
            load.port = options.player > 1 ? 1 : 0;
            load.vs = vs ? 1 : 0;
            if (cardPrepareTwo(kit, load.questionStep, load.card[0], load.card[1], load.files, false) == 1) {
                const std::size_t q = load.port;
                // confirmDialog copies word 12 into the list's cursor after a move, so the word
                // must start at the remembered line. States 11 and 12 store that line in cursor[p]
                // for the next opening.
                kit.work->word(12) = static_cast<std::uint32_t>(load.cursor[q]);
                load.listCursor[q] = asSixteen(load.cursor[q]);
                load.previousCursor[q] = load.listCursor[q];
                load.checkMode = 1;
                load.blink = 0;
                load.cardPresent = 0;
                kit.work->word(11) = 0;
                clearUsedWords(load.files);
                kit.work->word(3) = 2;
                kit.startMessage(kStateSite, wordOf(kit, 105));
                kit.setPrompt(kStateSite, 62);
                kit.selectHintStrip(kStateSite, 0);
                load.state = 1;
            }
            load.listShown = 0;
            return 0;
        case 1:
            load.listShown = 0;
            load.introA = 0;
            kit.setPrompt(kStateSite, 62);
            kit.selectHintStrip(kStateSite, 0);
            if (load.cardPresent == 1 && load.card[p].result == 0) load.state = 2;
            return 0;
        case 2:
            load.listShown = 0;
            kit.setPrompt(kStateSite, 62);
            backdrop = true;
            if (load.subState != 2) kit.selectHintStrip(kCheckSite, 0);
            if (load.subState == 0) {
                load.subState = 1;
                load.checkRetries = 0;
            } else if (load.subState > 1) {
                notPorted = true;
                return 0;
            }
            // 0 means the poll has answered, 2 that this check is already going on. Setting 2
            // after the call holds the poll off until the check answers; the 0 set then lets the
            // poll run again.
            if (load.checkMode == 0 || load.checkMode == 2) {
                const std::int32_t answer = cardLoadCheck(kit, kCheckSite, load.card[p]);
                load.checkMode = 2;
                if (answer == 1) {
                    load.checkMode = 0;
                    load.subState = 0;
                    if (load.card[p].folderFlags == 0) {
                        load.state = 9;
                        load.lineCounter = 0;
                    } else {
                        load.state = 3;
                        load.blink = 0;
                    }
                }
            }
            return 0;
        case 3:
            load.listShown = 0;
            kit.setPrompt(kStateSite, 62);
            backdrop = true;
            cardLoadScan(kit, load, notPorted);
            return 0;
        case 4:
            load.listShown = 1;
            cardLoadRead(kit, load, options, notPorted);
            return 0;
        case 9:
            backdrop = true;
            kit.setPrompt(kQuestionSite, vs ? 75 : 27);
            kit.selectHintStrip(kQuestionSite, 11);
            load.listShown = 0;
            centred(kit, formatAlone(kit, 0x32FCA8), 109);
            growingLine(kit, load.lineCounter);
            if (kit.decidePressed(kQuestionSite, player) != 0) {
                load.checkMode = 3;
                load.state = 10;
                load.yesNo[0] = 0;
                load.subState = 0;
                load.lineCounter = 0;
            }
            return 0;
        case 10: {
            const std::int32_t answer = yesNoSelector(kit, load.yesNo, player);
            kit.selectHintStrip(kQuestionSite, 7);
            // Both branches move checkMode out of the poll's range, so no poll runs while the
            // question is up. A poll that was under way keeps its step and can go on after the
            // right-hand answer.
            if (load.checkMode == 0)
                load.checkMode = 3;
            else if (load.checkMode == 1)
                load.checkMode = 4;
            centred(kit, formatAlone(kit, 0x32FC08), 109);
            growingLine(kit, load.lineCounter);
            if (answer == 1) {
                load.state = 11;
                load.promptTimer = 0;
            } else if (answer == 0) {
                // The right-hand answer tries the card again. With checkMode at 0 the poll runs
                // later in this same frame, and state 2 waits for its result before checking the
                // folder.
                load.state = 2;
                load.checkMode = 0;
                load.promptTimer = 0;
                load.card[p].type = -1;
            } else {
                kit.setPromptTimed(load.promptTimer, kQuestionSite, vs ? 71 : 24, kQuestionSite, vs ? 72 : 25);
            }
            // listShown is still 1 if the question was reached by cancelling the list, which then
            // stays drawn, and 0 if it was reached from state 9.
            backdrop = load.listShown == 1 || vs;
            return 0;
        }
        case 11:
            backdrop = true;
            load.listShown = 0;
            checkModeOff(load);
            load.blink = -1;
            load.cursor[p] = load.listCursor[p];
            load.previousCursor[p] = load.listCursor[p];
            load.state = 0;
            return 2;
        case 12:
            backdrop = true;
            load.listShown = 1;
            checkModeOff(load);
            kit.setPrompt(kQuestionSite, vs ? 80 : 49);
            kit.selectHintStrip(kQuestionSite, 11);
            centred(kit, 0xE06B0A24u, 109);
            growingLine(kit, load.lineCounter);
            if (kit.decidePressed(kQuestionSite, player) != 0) {
                load.state = 0;
                load.blink = -1;
                load.cursor[p] = load.listCursor[p];
                load.previousCursor[p] = load.listCursor[p];
                kit.setPrompt(kQuestionSite, 0);
                return 1;
            }
            return 0;
        default:
            notPorted = true;
            return 0;
    }
}

namespace {

// To state 11, which gives up on the next frame (answer 2: nothing loaded).
void giveUpCardLoad(CardLoad& load) {
    checkModeOff(load);
    load.subState = 0;
    load.lineCounter = 0;
    load.state = 11;
}

} // namespace

// A failed read changes neither the state nor the 2 in checkMode, so the read is called again on
// the next frame with no poll in between. Failures one to three are only counted. The fourth plays
// the cue and sets subState to 2, which the next call answers with notPorted, unless a file fault
// has already sent the flow to state 11.
void cardLoadScan(kit::Kit& kit, CardLoad& load, bool& notPorted) {
    if (load.subState != 2) kit.selectHintStrip(kScanSite, 0);
    if (load.subState == 0) {
        load.subState = 1;
        load.readRetries = 0;
        load.readFlag = 0;
    } else if (load.subState > 1) {
        notPorted = true;
        return;
    }
    if (load.checkMode == 1) return;
    const std::int32_t answer =
        cardReadFiles(kit, kScanSite, kScanSyncSite, load.card[load.port & 1], load.readSteps, load.files);
    load.checkMode = 2;
    if (answer == -1 || answer == -2 || answer == -10) {
        if (answer == -10) load.readFlag = 0;
        load.readRetries += 1;
        if (load.readRetries >= 4) {
            kit.callGame(kScanSite, kCue, {static_cast<std::int32_t>(kRefusalCue), 0xFFFF, 3});
            load.readRetries = 0;
            load.subState = 2;
            load.lineCounter = 0;
            // A career file the store cannot read does not heal: the player is
            // told why and the flow gives up as its no-data question's yes does.
            if (const std::string fault =
                    answer == -10 ? careerFileFault(cardStoreOf(kit, load.card[load.port & 1])) : std::string();
                !fault.empty()) {
                sayCareerFault("load", fault);
                giveUpCardLoad(load);
            }
        }
    } else if (answer == 1) {
        load.checkMode = 0;
        load.readRetries = 0;
        // firstRead is cleared in state 0 only, so a rescan after the question does not replay the
        // introB fades.
        if (load.firstRead == 0) {
            load.firstRead = 1;
            load.introB = 0;
        }
        const bool vs = load.vs != 0;
        kit.setPrompt(kScanSite, vs ? 79 : 48);
        kit.selectHintStrip(kScanSite, vs ? 10 : 2);
        load.subState = 0;
        load.state = 4;
    }
}

void cardLoadRead(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool& notPorted) {
    const std::size_t p = load.port & 1;
    const ConfirmParams params{load.blink, static_cast<std::int32_t>(load.port), static_cast<std::int32_t>(p),
                               load.vs != 0};
    // A move answers 0 with listCursor changed and previousCursor not yet, and loadGameStep
    // detects the move by that difference.
    const std::int32_t answer = confirmDialog(kit, load.listDialog, load.card[p], params, load.listCursor[p]);
    if (answer == 0) return;
    if (answer == -2) {
        checkModeOff(load);
        load.lineCounter = 0;
        load.state = 10;
        return;
    }
    const std::int32_t i = load.listCursor[p];
    // The line comes from the shared word 12, so it is checked before it indexes the files and
    // selects the store's slot.
    if (i < 0 || i > 2) core::contractViolated("the card load's cursor is outside the card's three files");
    load.previousCursor[p] = i;
    load.cursor[p] = i;
    if (load.files[static_cast<std::size_t>(i)].used == 0) {
        load.blink = 0;
        kit.setPrompt(kStateSite, 32);
        return;
    }
    career::SaveStore* store = cardStoreOf(kit, load.card[p]);
    auto loaded = store != nullptr ? store->load(static_cast<std::uint32_t>(i)) : failedCardRead("no store", 0);
    // The loaded record is handed on only after this test, so a failed load leaves the current
    // career as it was.
    if (!loaded.ok) {
        if (store == nullptr) {
            notPorted = true;
            return;
        }
        sayCareerFault("load", loaded.error);
        giveUpCardLoad(load);
        return;
    }
    // With a player number the record goes to the hook together with the port, and the career in
    // kit.services is not written here.
    if (options.player != 0) {
        if (options.loadHook == nullptr) {
            notPorted = true;
            return;
        }
        options.loadHook(kit, static_cast<std::int32_t>(p), loaded.value);
    } else if (kit.services != nullptr && kit.services->career != nullptr) {
        *kit.services->career = loaded.value;
    }
    load.lineCounter = 0;
    load.state = 12;
    load.subState = 0;
}

void drawCardLoad(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool backdrop) {
    if (options.player != 0) {
        drawVsCardLoad(kit, load, options, backdrop);
        return;
    }
    const std::size_t p = load.port & 1;
    const CardInfo& card = load.card[p];
    // 0x7FFFFFFF is let through for the heading, but drawSlotList returns on any positive result,
    // so in that case the heading stands without a list.
    if (card.folderFlags != 0 && (card.result <= 0 || card.result == 0x7FFFFFFF)) {
        kit.drawText(kDrawSite, 0, 14, 39, 0x32FCF8, colourOf(kit, 251));
        kit.drawLine(kDrawSite, 8, 55, 210, 56, colourOf(kit, 243), colourOf(kit, 243), kMask);
        kit.drawLine(kDrawSite, 210, 55, 310, 56, colourOf(kit, 243), 0, kMask);
    }
    if (backdrop) kit.drawQuad(kDrawSite, kBackdrop, 0, 0, 640, 448, kLoadBackdropColour, kMask, 1);
    if (load.listShown != 0) {
        drawSlotList(kit, card, load.files, load.listCursor[p], load.blink, false);
        slotListCommand(kit, kSlotListSite, card, load.files, load.listCursor[p], load.blink, load.detailTimer);
    }
}

void drawVsCardLoad(kit::Kit& kit, CardLoad& load, const CardLoadOptions& options, bool backdrop) {
    if (options.drawHook != nullptr) options.drawHook(kit, load, options, backdrop);
    if (backdrop) kit.drawQuad(kVsDrawSite, kVsBackdrop, 0, 0, 640, 448, kLoadBackdropColour, kMask, 1);
    const std::size_t p = load.port & 1;
    const auto introA = static_cast<std::int32_t>(load.introA);
    const auto introB = static_cast<std::int32_t>(load.introB);
    // The fade amount falls from 127 as the ease rises over 18 frames. At introB 27 the picture,
    // faded by introB itself, is past its 18 frames, while the caption, faded by introB - 18, is
    // at frame 9 of its own.
    const auto fadeBy = [&](std::int32_t t) { return wrapSub(127, whole(kit.ease(kVsDrawSite, t, 18, 127))); };
    if (introA > 18) {
        kit.saveWord(kVsDrawSite, 2, 248);
        kit.fadeWord(kVsDrawSite, 248, fadeBy(introA - 18));
        kit.drawText(kVsDrawSite, 1, 35, 69, formatWithNumber(kit, 0x32FD20, static_cast<std::int32_t>(p) + 1),
                     colourOf(kit, 248));
        kit.restoreWord(kVsDrawSite, 2, 248);
    }
    const std::int32_t right = whole(kit.ease(kVsDrawSite, introA, 18, 640));
    kit.drawLine(kVsDrawSite, 0, 88, right, 88, colourOf(kit, 243), colourOf(kit, 243), kMask);
    if (load.listShown == 0) return;
    if (introB > 18) {
        // Both words are faded for the caption only. Each save has its own slot, and both are
        // restored before 251 is faded again for the picture, so the two fades do not add up.
        kit.saveWord(kVsDrawSite, 3, 243);
        kit.saveWord(kVsDrawSite, 5, 251);
        kit.fadeWord(kVsDrawSite, 243, fadeBy(introB - 18));
        kit.fadeWord(kVsDrawSite, 251, fadeBy(introB - 18));
        kit.drawCaptionDigit({kVsDrawSite, kVsDrawSite, kVsDrawSite, kVsDrawSite}, {0x32FD30, 0x3339EC, 0x3339F0}, 243,
                             static_cast<char>('1' + p));
        kit.restoreWord(kVsDrawSite, 5, 251);
        kit.restoreWord(kVsDrawSite, 3, 243);
    }
    kit.saveWord(kVsDrawSite, 4, 251);
    kit.fadeWord(kVsDrawSite, 251, fadeBy(introB));
    kit.drawSprite(kVsDrawSite, 210, -28, 0, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kVsDrawSite, 4, 251);
    kit.recordGameCall(kVsDrawSite, 0x258350, std::array<std::int32_t, 4>{20, 0, 0, 0});
    drawSlotList(kit, load.card[p], load.files, load.listCursor[p], load.blink, true);
}

// The state is a raw byte copy of the pool row, so CardLoad must stay trivially copyable and the
// row must hold at least sizeof(CardLoad) bytes. cardLoadToPool writes the same bytes back, which
// is how the screen's progress lasts from frame to frame.
CardLoad cardLoadFromPool(const MenuWork& work, int row) {
    CardLoad load;
    clearCardLoad(load);
    std::memcpy(static_cast<void*>(&load), work.data() + MenuWork::poolStart(row), sizeof load);
    return load;
}

void cardLoadToPool(MenuWork& work, int row, const CardLoad& load) {
    std::memcpy(work.data() + MenuWork::poolStart(row), &load, sizeof load);
}

MenuResult loadGame(kit::Kit& kit, std::size_t row) {
    const int r = static_cast<int>(row);
    CardLoad load = cardLoadFromPool(*kit.work, r);
    bool notPorted = false;
    const std::int32_t answer = loadGameStep(kit, load, CardLoadOptions{}, notPorted);
    MenuResult result;
    if (notPorted) {
        // The row is written back on this path too, so the state reported in word 3 is the one the
        // pool holds.
        cardLoadToPool(*kit.work, r, load);
        result.kind = 3;
        result.word(1) = 2;
        result.word(2) = 12;
        result.word(3) = load.state;
        return result;
    }
    if (answer == 1) {
        kit.setScreen(kScreenSite, 20, 3, 1);
        kit.startMessage(kScreenSite, wordOf(kit, 68));
        kit.work->word(3) = 2;
    } else if (answer == 2) {
        kit.setScreen(kScreenSite, 4, 2, 1);
        kit.work->word(3) = 0;
        kit.startMessage(kScreenSite, wordOf(kit, 69));
        const bool named =
            kit.services != nullptr && kit.services->career != nullptr && kit.services->career->name[0] != 0;
        // Word 12 is the menus' cursor: after giving up it starts at 1 when the career in memory
        // has a name, otherwise at 0.
        kit.work->word(12) = named ? 1 : 0;
    }
    cardLoadToPool(*kit.work, r, load);
    return result;
}

} // namespace varnel::ui::menu::screens
