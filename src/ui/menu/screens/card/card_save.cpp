/*
 * Runs the save to the memory card as a state machine that moves one step per frame, keeping its
 * whole record in a menu row's pool between frames. memoryCard calls runCardSave, which unpacks
 * the record, lets cardSaveFrame run cardSaveStep and then the card presence check, and packs it
 * again. The usual path is prepare, wait for a card, look for the folder, read the files, choose a
 * slot, write and confirm, with side pages for making the folder, overwriting and leaving. The
 * states and the presence check share one card record and take turns on it through checkMode, so a
 * state must hold its own card call back while a check is under way.
 */
#include "ui/menu/screens/card/card_save.hpp"

#include "career/career_file.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <cstdio>
#include <cstring>
#include <string>

namespace varnel::ui::menu::screens {

namespace {

// The site values go along with the kit and card calls. Helpers used by several pages, such as
// cardQuestion, take theirs from the caller, so one page's calls carry the same site.
constexpr std::uint32_t kFrameSite = 0x2AE9A0;
constexpr std::uint32_t kStepSite = 0x2AE620;
constexpr std::uint32_t kPresenceSite = 0x2AB2B8;
constexpr std::uint32_t kCheckPageSite = 0x2ADE8C;
constexpr std::uint32_t kFolderSite = 0x2AB4B8;
constexpr std::uint32_t kFormatQuestionSite = 0x2AD5A0;
constexpr std::uint32_t kFormatSite = 0x2AD730;
constexpr std::uint32_t kFormatWriteSite = 0x2AD7E0;
constexpr std::uint32_t kSaveScanSite = 0x2AB7E0;
constexpr std::uint32_t kSaveScanSyncSite = 0x2A954C;
constexpr std::uint32_t kWriteMarkSite = 0x2AE404;
constexpr std::uint32_t kWriteMarkRoutine = 0x2ABC18;
constexpr std::uint32_t kOpenSite = 0x2ABD78;
constexpr std::uint32_t kReopenSite = 0x2ABE48;
constexpr std::uint32_t kCloseSite = 0x2ABEE4;
constexpr std::uint32_t kWriteSite = 0x2ABF78;
constexpr std::uint32_t kOverwriteSite = 0x2AE0C0;
constexpr std::uint32_t kLeaveSite = 0x2AE1E0;
constexpr std::uint32_t kDoneSite = 0x2AE2F0;
// Start of the four characters that spinnerCharacter picks from.
constexpr std::uint32_t kSpinner = 0x3345B8;
constexpr std::uint32_t kSaveBackdropColour = 0x60010101u;

// Only the idle mode 0 becomes 3. A mode of 1 means a query is still being polled and 2 that a
// state made its own card call, so both are left as they are.
void checkModeOff(CardSave& save) {
    if (save.checkMode == 0) save.checkMode = 3;
}

// Three failures are let pass and the caller repeats its call on a later frame; the fourth raises
// notPorted. The callers zero their counter when a step begins or succeeds, so failures of
// separate steps do not add up.
void countFailure(std::uint32_t& retries, bool& notPorted) {
    retries += 1;
    if (retries >= 4) notPorted = true;
}

// The career file cannot be read or written: the player is told why, on the
// terminal and in the log, and the flow leaves as its leave question's yes
// does (state 18: the screen goes back, nothing saved, the file as it was).
void leaveUnsaved(CardSave& save, const std::string& reason) {
    sayCareerFault("save", reason);
    checkModeOff(save);
    save.listShown = 0;
    save.subState = 0;
    save.lineCounter = 0;
    // Nothing is answered on this frame: case 18 runs on the next one and gives result 2.
    save.state = 18;
}

void centred(kit::Kit& kit, std::uint32_t site, std::uint32_t format, std::int32_t y) {
    kit.drawCentredText(formatAlone(kit, format), y, site, site, site);
}

// The counter belongs to the save record, not to the page, so a state that moves on to another
// text page sets lineCounter back to 0 to make the line grow afresh.
void growingLine(kit::Kit& kit, std::uint32_t site, std::int32_t& counter) {
    kit.drawGrowingLine(counter, site, site, site, site);
}

// A slot outside 0 to 2 falls back to entry 0, so -1 and 3 both give files[0]. slotOf must keep
// the same rule, or the entry shown and the slot stored would differ. The reference points into
// the save record and lives no longer than it.
CardFileEntry& fileOf(CardSave& save) {
    const bool inside = save.slot >= 0 && save.slot <= 2;
    return save.files[inside ? static_cast<std::size_t>(save.slot) : 0];
}

std::uint32_t slotOf(const CardSave& save) {
    return save.slot >= 0 && save.slot <= 2 ? static_cast<std::uint32_t>(save.slot) : 0;
}

// The spinner of the pages that wait on the card, from the executable.
std::int32_t spinnerCharacter(kit::Kit& kit, std::int32_t blink) {
    // Each character stays for four frames: blink 0 to 3 gives byte 0, 4 to 7 byte 1, 12 to 15
    // byte 3, and 16 starts over at byte 0.
    return static_cast<std::int32_t>(kit.exeByte(kSpinner + static_cast<std::uint32_t>((blink / 4) % 4)));
}

} // namespace

// The pool is copied byte for byte, so CardSave must stay trivially copyable and the row's pool
// must hold all of its 388 bytes. Zeroed bytes read as a flow not yet started, which cardSaveFrame
// then sets up.
CardSave cardSaveFromPool(const MenuWork& work, int row) {
    CardSave save;
    clearCardSave(save);
    std::memcpy(static_cast<void*>(&save), work.data() + MenuWork::poolStart(row), sizeof save);
    return save;
}

// Must mirror cardSaveFromPool exactly. Work on the copy is lost unless it comes back through
// here.
void cardSaveToPool(MenuWork& work, int row, const CardSave& save) {
    std::memcpy(work.data() + MenuWork::poolStart(row), &save, sizeof save);
}

// The record goes back to the pool even when the frame raised notPorted, and the state reached is
// reported beside the code so that memoryCard can name it.
CardRunResult runCardSave(kit::Kit& kit, std::size_t row, std::int32_t backdropPicture) {
    const int r = static_cast<int>(row);
    CardSave save = cardSaveFromPool(*kit.work, r);
    CardRunResult result;
    result.code = cardSaveFrame(kit, save, backdropPicture, result.notPorted);
    result.state = save.state;
    cardSaveToPool(*kit.work, r, save);
    return result;
}

// Answers cardSaveStep's result, or -1 as soon as the step or the presence check raises notPorted,
// in which case the title, backdrop and list are not drawn for that frame.
std::int32_t cardSaveFrame(kit::Kit& kit, CardSave& save, std::int32_t backdropPicture, bool& notPorted) {
    if (save.started == 0) {
        save.started = 1;
        save.checkMode = 3;
        // The increment below turns -1 into 0, so the first frame counts as blink 0. States 18 and
        // 19 use the same trick for the next run.
        save.blink = -1;
        career::SaveStore* store = kit.services != nullptr ? kit.services->saveStore : nullptr;
        // Set at the start only if there is a store and its cannotRead() answers true.
        // cardFolderState hands the flag to cardDirCall, and cardFormatState sets it once the
        // folder has been made.
        save.folderPresent = store != nullptr && store->cannotRead() ? 1 : 0;
    }
    save.blink = wrapAdd(save.blink, 1);
    // The list moves its cursor during the step, so a move is noticed here one frame later and
    // restarts the blink.
    if (save.previousCursor != save.listCursor) save.blink = 0;
    save.previousCursor = save.listCursor;
    std::int32_t result = 0;
    bool backdrop = false;
    if (!cardSaveStep(kit, save, notPorted, result, backdrop) || notPorted) return -1;
    // Modes 0 and 1 let the presence check run and 4 lets a query already begun come to its end; 2
    // means a state is making its own card calls and 3 that checking is off. The check follows the
    // step, so a state that sets 0 gets a check in the same frame.
    if (save.checkMode < 2 || save.checkMode == 4) {
        cardPresenceCheck(kit, save, notPorted);
        if (notPorted) return -1;
        // On the leaving and done pages one finished check is enough, and checking stops there.
        // This is also what turns the 4 set by state 17 into 3.
        if (save.cardOk != 0 && save.state >= 17 && save.state <= 19) save.checkMode = 3;
    }
    if (save.card.folderFlags != 0 && (save.card.result == 0 || save.card.result == -1)) {
        kit.drawText(kFrameSite, 0, 14, 39, 0x32FB50, colourOf(kit, 251));
        kit.drawLine(kFrameSite, 8, 55, 210, 56, colourOf(kit, 243), colourOf(kit, 243), kMask);
        kit.drawLine(kFrameSite, 210, 55, 310, 56, colourOf(kit, 243), 0, kMask);
    }
    if (backdrop) kit.drawQuad(kFrameSite, backdropPicture, 0, 0, 640, 448, kSaveBackdropColour, kMask, 1);
    if (save.listShown != 0) {
        drawSlotList(kit, save.card, save.files, save.listCursor, save.blink, false);
        slotListCommand(kit, kSlotListSite, save.card, save.files, save.listCursor, save.blink, save.detailTimer);
    }
    return result;
}

// Runs one state per frame, apart from 0 going straight on into 1; a new state set here is taken
// up on the next frame. It answers false only for a state without a case. The helpers can raise
// notPorted while this still answers true, so the caller tests both.
bool cardSaveStep(kit::Kit& kit, CardSave& save, bool& notPorted, std::int32_t& result, bool& backdrop) {
    switch (save.state) {
        case 0:
            kit.work->word(3) = 2;
            kit.startMessage(kStepSite, wordOf(kit, 105));
            kit.setPrompt(kStepSite, 62);
            kit.selectHintStrip(kStepSite, 0);
            save.state = 1;
            [[fallthrough]];
        case 1:
            if (cardPrepareOne(kit, save.questionStep, save.card, save.files) == 1) {
                // Starts the presence check at the end of this frame; state 2 then waits for its
                // answer.
                save.checkMode = 1;
                // Both cursors start from the slot kept by the previous run, so the list opens on
                // the file last pointed at and the first comparison sees no move.
                save.previousCursor = save.slot;
                save.listCursor = save.slot;
                kit.work->word(11) = 0;
                save.cardOk = 0;
                save.blink = 0;
                kit.work->word(12) = static_cast<std::uint32_t>(save.slot);
                clearUsedWords(save.files);
                save.subState = 0;
                save.state = 2;
            }
            save.listShown = 0;
            return true;
        case 2:
            save.listShown = 0;
            kit.setPrompt(kStepSite, 62);
            kit.selectHintStrip(kStepSite, 0);
            // Only result 0 is awaited here, because cardPresenceCheck itself moves the flow to
            // state 3 on result -1. With other results the check keeps polling and this page
            // stays.
            if (save.cardOk == 1 && save.card.result == 0) save.state = 3;
            return true;
        case 3:
            kit.setPrompt(kStepSite, 62);
            cardFolderState(kit, save, notPorted);
            return true;
        case 4:
            kit.setPrompt(kStepSite, 62);
            cardScanState(kit, save, notPorted);
            return true;
        case 5:
            save.listShown = 1;
            cardSlotChoice(kit, save);
            return true;
        case 6: {
            // listShown is still 1 from state 5, so the list stays drawn along with the backdrop
            // during this question and the write.
            backdrop = true;
            const std::int32_t answer = cardQuestion(kit, save, kOverwriteSite, 0x32FB30);
            if (answer == 1) {
                save.state = 7;
                save.lineCounter = 0;
                save.overwriteTimer = 0;
            } else if (answer == 0) {
                save.checkMode = 3;
                save.lineCounter = 0;
                // yesNo is shared by the question pages, so it is cleared before the leave
                // question takes it over.
                save.yesNo[0] = 0;
                save.overwriteTimer = 0;
                save.state = 17;
            } else {
                kit.setPromptTimed(save.overwriteTimer, kOverwriteSite, 35, kOverwriteSite, 36);
            }
            return true;
        }
        case 7:
            backdrop = true;
            kit.setPrompt(kStepSite, 38);
            cardWriteState(kit, save, notPorted);
            return true;
        case 8:
            backdrop = true;
            kit.setPrompt(kDoneSite, 39);
            kit.selectHintStrip(kDoneSite, 11);
            // This state lasts a single frame: the record is already stored, and state 19 shows
            // the page until the player confirms.
            save.state = 19;
            save.lineCounter = 0;
            return true;
        case 9:
            kit.selectHintStrip(kFormatQuestionSite, 7);
            cardFormatQuestion(kit, save, notPorted);
            return true;
        case 10:
            kit.setPrompt(kStepSite, 38);
            cardFormatState(kit, save, notPorted);
            return true;
        case 16:
            backdrop = true;
            kit.setPrompt(kCheckPageSite, 31);
            kit.selectHintStrip(kCheckPageSite, 11);
            save.listShown = 0;
            cardCheckState(kit, save, notPorted);
            return true;
        case 17: {
            backdrop = save.listShown != 0;
            // An idle check is simply turned off. One under way becomes 4, so its query is polled
            // to the end rather than left open: cardPresenceCheck then sets 0 and the frame sets
            // 3.
            if (save.checkMode == 0)
                save.checkMode = 3;
            else if (save.checkMode == 1)
                save.checkMode = 4;
            const std::int32_t answer = cardQuestion(kit, save, kLeaveSite, 0x32F848);
            if (answer == 1) {
                save.leaveTimer = 0;
                save.state = 18;
            } else if (answer == 0) {
                // Staying goes back to the folder step, not to the page left, so the folder and
                // the files are read again. cardFolderState needs subState at 0 or 1, and the
                // pages leading here leave it at 0.
                save.state = 3;
                save.checkMode = 0;
                save.listShown = 0;
                save.leaveTimer = 0;
            } else {
                kit.setPromptTimed(save.leaveTimer, kLeaveSite, 21, kLeaveSite, 22);
            }
            return true;
        }
        case 18:
            checkModeOff(save);
            save.previousCursor = save.listCursor;
            save.slot = save.listCursor;
            save.listShown = 0;
            // The record is kept ready for another run: state 0 prepares everything again, while
            // started stays 1 and the cursor is remembered in slot.
            save.state = 0;
            save.blink = -1;
            result = 2;
            return true;
        case 19:
            kit.setPrompt(kDoneSite, 39);
            kit.selectHintStrip(kDoneSite, 11);
            checkModeOff(save);
            backdrop = save.listShown != 0;
            centred(kit, kDoneSite, 0x32FB40, 109);
            growingLine(kit, kDoneSite, save.lineCounter);
            // The save was made in state 7; result 1 is only held back until the player presses
            // decide.
            if (kit.decidePressed(kDoneSite, 0) != 0) {
                save.previousCursor = save.listCursor;
                save.state = 0;
                save.slot = save.listCursor;
                save.blink = -1;
                result = 1;
            }
            return true;
        default:
            notPorted = true;
            return false;
    }
}

// The text is still drawn on the frame that brings the answer. Changing state and clearing the
// line counter and timers is left to the caller, since each question leads elsewhere.
std::int32_t cardQuestion(kit::Kit& kit, CardSave& save, std::uint32_t site, std::uint32_t text) {
    const std::int32_t answer = yesNoSelector(kit, save.yesNo, 0);
    kit.selectHintStrip(site, 7);
    centred(kit, site, text, 109);
    growingLine(kit, site, save.lineCounter);
    return answer;
}

// Polls one card query across frames. cardOk is dropped first and set again only in a frame where
// the query finishes with a result the flow accepts.
void cardPresenceCheck(kit::Kit& kit, CardSave& save, bool& notPorted) {
    save.cardOk = 0;
    if (save.presenceStep == 0) {
        save.presenceStep = 1;
        save.presenceRetries = 0;
    } else if (save.presenceStep != 1) {
        return;
    }
    const std::int32_t r = cardInfoCall(kit, kPresenceSite, save.card, save.infoRequest);
    const bool wasFour = save.checkMode == 4;
    // Tells the folder, scan, format and write states that a query is under way, so they hold back
    // their own calls. Mode 4 is kept, as it must end in 0 and not start another check.
    if (!wasFour) save.checkMode = 1;
    if (r == 0) return;
    if (r != 1) {
        // presenceStep stays 1, so the next frame polls again without clearing the failure count.
        countFailure(save.presenceRetries, notPorted);
        return;
    }
    save.presenceRetries = 0;
    if (wasFour) {
        save.checkMode = 0;
    } else if (save.card.type == 1 || save.card.type == 3) {
        notPorted = true;
    } else if (save.card.result == -1) {
        // This applies to whichever state was being checked: even from the file list the flow
        // returns to the folder step, with subState cleared so that the step begins anew.
        save.state = 3;
        save.checkMode = 0;
        save.subState = 0;
    } else if (save.card.result == 0) {
        save.checkMode = 0;
    } else {
        // Results such as -10 or -3 pass this test while -2 and -11 do not. Those that pass set
        // cardOk but leave checkMode and presenceStep at 1, so the query is repeated next frame
        // and the states that need the card go on waiting.
        if (save.card.result == -2 || save.card.result < -10) {
            notPorted = true;
            return;
        }
        save.cardOk = 1;
        return;
    }
    save.presenceStep = 0;
    save.cardOk = 1;
}

// Waits for the player to press decide, which leads to the leave question, or for a card to be
// taken out and one put in, which leads back to the folder step.
void cardCheckState(kit::Kit& kit, CardSave& save, bool& notPorted) {
    centred(kit, kCheckPageSite, 0x32FB08, 109);
    growingLine(kit, kCheckPageSite, save.lineCounter);
    const std::int32_t r = cardInfoCall(kit, kCheckPageSite, save.card, save.infoRequest);
    // Keeps the frame's presence check out, as it would use the same card record and request as
    // the call just made.
    save.checkMode = 2;
    if (kit.decidePressed(kCheckPageSite, 0) != 0) {
        // The press is only remembered. The page changes on a later frame in which the query is no
        // longer pending, so no query is left half done.
        save.decideSeen = 1;
        return;
    }
    if (r == 0) return;
    if (save.decideSeen == 1) {
        save.checkMode = 3;
        save.decideSeen = 0;
        save.removedSeen = 0;
        save.lineCounter = 0;
        save.yesNo[0] = 0;
        save.state = 17;
    } else if (r == 1 && save.removedSeen != 1) {
        // A removal has to be seen before a card counts as put in. Result 0 alone changes nothing;
        // -11 sets removedSeen, and a later 0 or -1 then leads to state 3.
        if (save.card.result < -10) save.removedSeen = 1;
    } else if (r == 1) {
        if (save.card.type == 1 || save.card.type == 3 || save.card.result == -2) {
            notPorted = true;
        } else if (save.card.result == 0 || save.card.result == -1) {
            save.state = 3;
            save.checkMode = 0;
            save.decideSeen = 0;
            save.removedSeen = 0;
        }
    } else {
        notPorted = true;
    }
}

// Asks for the game's folder and branches on folderFlags: 0 goes to the question about making it,
// anything else to reading the files.
void cardFolderState(kit::Kit& kit, CardSave& save, bool& notPorted) {
    if (save.subState != 2) kit.selectHintStrip(kFolderSite, 0);
    if (save.subState == 0) {
        save.subState = 1;
        save.dirRetries = 0;
    } else if (save.subState > 1) {
        notPorted = true;
        return;
    }
    // Waits until the presence check is done. Once the call below has set mode 2, no new check
    // starts until success puts the mode back to 0.
    if (save.checkMode != 0 && save.checkMode != 2) return;
    const std::int32_t r = cardDirCall(kit, kFolderSite, save.card, save.folderPresent != 0);
    save.checkMode = 2;
    if (r == 1) {
        if (save.card.folderFlags == 0) {
            save.lineCounter = 0;
            save.yesNo[0] = 0;
            save.state = 9;
        } else {
            save.blink = 0;
            save.state = 4;
        }
        save.subState = 0;
        save.checkMode = 0;
    } else if (r != 0) {
        countFailure(save.dirRetries, notPorted);
    }
}

// Asks whether to make the folder. No leads to the check page and yes to cardFormatState; both
// clear subState, since the next state counts its own steps from 0.
void cardFormatQuestion(kit::Kit& kit, CardSave& save, bool& notPorted) {
    if (save.subState == 0) {
        // Tested once on entering the page; free space exactly equal to kCardFolderSpace is
        // enough.
        if (save.card.freeSpace < kCardFolderSpace) {
            notPorted = true;
            return;
        }
        save.subState = 1;
    }
    if (save.subState != 1) {
        notPorted = true;
        return;
    }
    const std::int32_t r = yesNoSelector(kit, save.yesNo, 0);
    centred(kit, kFormatQuestionSite, 0x32FA88, 89);
    centred(kit, kFormatQuestionSite, 0x32FAB8, 109);
    growingLine(kit, kFormatQuestionSite, save.lineCounter);
    if (r == 0) {
        save.state = 16;
        save.lineCounter = 0;
        save.subState = 0;
        save.formatTimer = 0;
    } else if (r == 1) {
        save.lineCounter = 0;
        save.subState = 0;
        save.formatTimer = 0;
        save.state = save.card.freeSpace < kCardFolderSpace ? 13 : 10;
    } else {
        kit.setPromptTimed(save.formatTimer, kFormatQuestionSite, 28, kFormatQuestionSite, 29);
    }
}

// Makes the folder in two stages, the format call in subState 1 and the write call in 2 and 3,
// then returns to state 3 so that the folder is looked up again before the files are read.
void cardFormatState(kit::Kit& kit, CardSave& save, bool& notPorted) {
    if (save.subState == 0) {
        save.formatRetries = 0;
        save.blink = 0;
        clearUsedWords(save.files);
        save.subState = 1;
    }
    if (save.subState == 1) {
        // While a check is under way only the call is skipped; the text and spinner below are
        // still drawn.
        if (save.checkMode != 1) {
            const std::int32_t r =
                cardFormatCall(kit, kFormatSite, save.card, save.formatSteps, save.infoRequest, save.syncWord);
            save.checkMode = 2;
            if (r == 1) {
                save.subState = 2;
                save.formatRetries = 0;
                // Lets the next cardDirCall know of the new folder. The store is told as well, and
                // its answer is dropped on purpose, so it does not change the path taken here.
                save.folderPresent = 1;
                if (kit.services != nullptr && kit.services->saveStore != nullptr)
                    (void)kit.services->saveStore->keepFolder();
            } else if (r != 0) {
                countFailure(save.formatRetries, notPorted);
            }
        }
    } else if (save.subState == 2 || save.subState == 3) {
        save.subState = 3;
        if (cardWriteCall(kit, kFormatWriteSite, save.card, save.writeSteps, save.syncWord, save.readSteps) == 1) {
            save.state = 3;
            save.checkMode = 0;
            save.subState = 0;
        }
    } else {
        notPorted = true;
    }
    if (notPorted) return;
    kit.drawText(kFormatSite, 8, 200, 69, formatWithNumber(kit, 0x32FAD8, spinnerCharacter(kit, save.blink)),
                 colourOf(kit, 251));
    centred(kit, kFormatSite, 0x32FA30, 89);
    centred(kit, kFormatSite, 0x32FA50, 109);
    growingLine(kit, kFormatSite, save.lineCounter);
    kit.selectHintStrip(kFormatSite, 0);
}

// Reads the three files' summaries for the list, polling cardReadFiles until it answers 1, then
// opens the list with the presence check running again.
void cardScanState(kit::Kit& kit, CardSave& save, bool& notPorted) {
    if (save.subState != 2) kit.selectHintStrip(kSaveScanSite, 0);
    if (save.subState == 0) {
        save.subState = 1;
        save.scanRetries = 0;
        save.scanFlag = 0;
    } else if (save.subState > 1) {
        notPorted = true;
        return;
    }
    if (save.checkMode == 1) return;
    const std::int32_t r = cardReadFiles(kit, kSaveScanSite, kSaveScanSyncSite, save.card, save.readSteps, save.files);
    save.checkMode = 2;
    if (r == 1) {
        kit.setPrompt(kSaveScanSite, 33);
        kit.selectHintStrip(kSaveScanSite, 2);
        save.state = 5;
        save.checkMode = 0;
        save.subState = 0;
        save.scanRetries = 0;
    } else if (r != 0) {
        if (r == -10) save.scanFlag = 0;
        countFailure(save.scanRetries, notPorted);
        // Asked only when the failures have just run out and the last was -10. If the career file
        // itself is at fault, its text replaces notPorted and the flow leaves unsaved; with no
        // text, notPorted stands. countFailure therefore has to come first.
        if (const std::string fault = notPorted && r == -10
                                          ? careerFileFault(kit.services != nullptr ? kit.services->saveStore : nullptr)
                                          : std::string();
            !fault.empty()) {
            notPorted = false;
            leaveUnsaved(save, fault);
        }
    }
}

// Takes -2 as leaving and -1 as a file chosen; other answers keep the list open.
void cardSlotChoice(kit::Kit& kit, CardSave& save) {
    const ConfirmParams params{save.blink, 1, 0, false};
    const std::int32_t r = confirmDialog(kit, save.listDialog, save.card, params, save.listCursor);
    if (r == -2) {
        checkModeOff(save);
        save.state = 17;
        save.lineCounter = 0;
        save.subState = 0;
    } else if (r == -1) {
        save.previousCursor = save.listCursor;
        // slot must be set before fileOf is called, which reads it to tell a used file, to be
        // asked about first, from an empty one, which is written at once.
        save.slot = save.listCursor;
        if (fileOf(save).used != 0) {
            save.yesNo[0] = 0;
            save.state = 6;
        } else {
            save.state = 7;
        }
        save.subState = 0;
        save.lineCounter = 0;
    }
}

// Goes through the card's open, optional rounds and write one call at a time, and hands the career
// record to the save store only after the card write has finished.
void cardWriteState(kit::Kit& kit, CardSave& save, bool& notPorted) {
    // Taken before any call and given back to patchCardRecord together with this frame's answer.
    // The early return in case 1 has to patch it too.
    const std::size_t mark = cardMarker(kit, kWriteMarkSite, kWriteMarkRoutine);
    if (save.subState != 7) kit.selectHintStrip(kWriteMarkSite, 0);
    career::SaveStore* store = kit.services != nullptr ? kit.services->saveStore : nullptr;
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    const career::CareerRecord empty{};
    // Without services or a career an empty record is written. Both sides are const objects that
    // outlive the reference, so nothing is copied.
    const career::CareerRecord& career = record != nullptr ? *record : empty;
    std::int32_t r = 0;
    bool counted = false;
    switch (save.subState) {
        case 0:
            save.blink = 0;
            // The list is still shown during the write, so it already displays the new summary
            // before the card calls are made.
            fileOf(save) = makeCardFileEntry(career);
            save.writeRetries = 0;
            save.subState = 1;
            [[fallthrough]];
        case 1:
            if (save.checkMode == 1) {
                patchCardRecord(kit, mark, 0, save.card);
                return;
            }
            r = cardOpenCall(kit, kOpenSite, save.card);
            save.checkMode = 2;
            counted = true;
            if (r == 1) {
                save.subState = 2;
                save.writeRetries = 0;
            }
            break;
        case 2: {
            const std::uint8_t b = store != nullptr ? store->storeByte() : 0;
            // Progress below 5 takes the rounds when the store's byte is 1, progress of 5 or more
            // when it is 0. So 4 with byte 1 goes to step 3, and 5 with byte 1 straight to step 5.
            // Without a store the byte counts as 0.
            const bool rounds = career.progress < 5 ? b == 1 : b == 0;
            save.subState = rounds ? 3 : 5;
            if (rounds) save.writeRounds = 0;
            break;
        }
        case 3:
            r = cardOpenCall(kit, kReopenSite, save.card);
            counted = true;
            if (r == 1) {
                save.subState = 4;
                save.writeRetries = 0;
            }
            break;
        case 4:
            r = cardCloseCall(kit, kCloseSite, save.card, save.syncWord);
            counted = true;
            if (r == 1) {
                save.writeRounds += 1;
                save.writeRetries = 0;
                // The step repeats itself, without going back to 3, until the close call has
                // succeeded four times.
                if (save.writeRounds >= 4) save.subState = 5;
            }
            break;
        case 5:
        case 6:
            save.subState = 6;
            r = cardWriteCall(kit, kWriteSite, save.card, save.writeSteps, save.syncWord, save.readSteps);
            counted = true;
            if (r == 1) {
                // With no store this counts as done and the flow confirms as usual. A store that
                // refuses gives its reason to leaveUnsaved, so the player is told instead of the
                // flow ending as notPorted.
                const auto stored =
                    store != nullptr ? store->store(slotOf(save), career) : core::Outcome<core::Done>(core::Done{});
                if (stored.ok) {
                    save.state = 8;
                    save.checkMode = 0;
                    save.subState = 0;
                } else {
                    leaveUnsaved(save, stored.error);
                }
            }
            break;
        default:
            notPorted = true;
            break;
    }
    // An answer of 0 means the call is still pending, so only other values count as failures, and
    // only in steps that made a card call.
    if (counted && r != 0 && r != 1) countFailure(save.writeRetries, notPorted);
    patchCardRecord(kit, mark, r, save.card);
    if (notPorted) return;
    kit.drawText(kWriteSite, 8, 200, 109, formatWithNumber(kit, 0x32F8B0, spinnerCharacter(kit, save.blink)),
                 colourOf(kit, 251));
    growingLine(kit, kWriteSite, save.lineCounter);
    kit.selectHintStrip(kWriteSite, 0);
}

// Turns the flow's code into a change of screen. Code 0 leaves the screen as it is, and notPorted
// is passed up as kind 3 with the group, the screen and the state reached.
MenuResult memoryCard(kit::Kit& kit, std::size_t row) {
    const CardRunResult r = runCardSave(kit, row, kCardBackdrop);
    MenuResult result;
    if (r.notPorted) {
        result.kind = 3;
        result.word(1) = 3;
        result.word(2) = 25;
        result.word(3) = r.state;
        return result;
    }
    if (r.code == 1 || r.code == 2) {
        // Word 28 decides where the flow returns to: 2 leads to screen 20, anything else to 21. It
        // is cleared only after a real save, so leaving without one keeps the 2 for the next
        // visit.
        if (kit.work->word(28) == 2) {
            kit.setScreen(kFrameSite, 20, -1, 1);
            kit.work->word(3) = 2;
            if (r.code == 1) kit.work->word(28) = 0;
        } else {
            kit.setScreen(kFrameSite, 21, -1, 1);
            kit.work->word(3) = 4;
            kit.work->word(11) = 4;
        }
        kit.startMessage(kFrameSite, wordOf(kit, 69));
    }
    return result;
}

} // namespace varnel::ui::menu::screens
