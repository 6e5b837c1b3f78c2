/*
 * Runs the options list as a state machine on work word 1: 0 and 1 arrive, 2 is the live list, and
 * -1 waits for the music player to return. Arrival ends when both the pictures and the fade-in are
 * done, in whichever order they finish. The live list opens a page by switching the screen and
 * clearing words 1, 10 and 12, which the page then uses as its own. The pages come back through
 * backToOptions, which enters state 2 directly and so skips the arrival.
 */
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/options/option_screens.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kOptArriveSite = 0x24E100;
constexpr std::uint32_t kOptHintSite = 0x24E108;
constexpr std::uint32_t kOptPicturesSite = 0x24E110;
constexpr std::uint32_t kOptFadeInSite = 0x24E118;
constexpr std::uint32_t kOptHeaderSite = 0x24E120;
constexpr std::uint32_t kOptCursorSite = 0x24E128;
constexpr std::uint32_t kOptDecideSite = 0x24E130;
constexpr std::uint32_t kOptSecondDecideSite = 0x24E138;
constexpr std::uint32_t kOptRefuseSite = 0x24E140;
constexpr std::uint32_t kOptScreenSite = 0x24E148;
constexpr std::uint32_t kOptCancelSite = 0x24E150;
constexpr std::uint32_t kOptFadeOutSite = 0x24E158;
constexpr std::uint32_t kOptLeaveMessageSite = 0x24E160;
constexpr std::uint32_t kOptBackSite = 0x24E168;
constexpr std::uint32_t kOptWaitSite = 0x24E170;
constexpr std::uint32_t kOptMusicQuerySite = 0x24E178;
constexpr std::uint32_t kOptMusicStartSite = 0x24E180;
constexpr std::uint32_t kOptBusySite = 0x24E188;
constexpr std::uint32_t kOptDimmerSite = 0x24E190;
constexpr std::uint32_t kOptTitleSite = 0x24E198;
constexpr std::uint32_t kOptEntrySite = 0x24E1A0;

constexpr std::uint32_t kOptBusyFormat = 0x32F090;
constexpr std::uint32_t kOptBusyMarks = 0x334308;
constexpr std::int32_t kOptDimmer = 0x1D6AD10;
constexpr std::uint32_t kOptTitleFormat = 0x3342F8;
constexpr std::uint32_t kOptEntryTexts = 0x30C1E8;
constexpr std::uint32_t kOptMenuReturnWait = 0x24C838;
constexpr std::int32_t kOptPictureSet = 799;
constexpr std::int32_t kOptLeaveEntry = 6;
// Serves two words: in word 1 it is the state that waits for the music player, in word 10 the
// arrival phase where the fade is done but the pictures aren't.
constexpr std::uint32_t kOptMinusOne = 0xFFFFFFFFu;
constexpr std::uint32_t kOptMinusTwo = 0xFFFFFFFEu;

void drawArrival(kit::Kit& kit) {
    const std::int32_t frame = wordOf(kit, 5);
    // The mark changes every 4 frames and repeats after 16: frames 0 to 3 read byte 0, 4 to 7 byte
    // 1, and 16 starts over. The byte is taken as signed.
    const auto mark = static_cast<std::int8_t>(kit.exeByte(kOptBusyMarks + static_cast<std::uint32_t>(frame / 4 % 4)));
    kit.drawText(kOptBusySite, 0, 428, 317, formatWithNumber(kit, kOptBusyFormat, mark), colourOf(kit, 251));
    kit.drawQuad(kOptDimmerSite, kOptDimmer, 0, 0, 640, 448, 0x40000000u, kMask, 1);
    kit.drawText(kOptTitleSite, 0, 14, 15, formatAlone(kit, kOptTitleFormat), colourOf(kit, 243));
    // Empty pads stand in when there are none, because the entry colours depend on which pads are
    // present.
    const kit::Pads noPads{};
    const kit::Pads& pads = kit.pads != nullptr ? *kit.pads : noPads;
    // Entry texts lie 16 bytes apart, and the rows run from y = 38 to 302 in steps of 44.
    for (std::int32_t i = 0; i < 7; ++i) {
        const std::uint32_t text = formatAlone(kit, kOptEntryTexts + 16u * static_cast<std::uint32_t>(i));
        kit.drawText(kOptEntrySite, 2, 48, 38 + 44 * i, text, colourOf(kit, optionEntryColour(pads, i)));
    }
}

// States 0 and 1: the picture set and the fade-in, in either order.
void arrive(kit::Kit& kit, int row) {
    MenuWork& work = *kit.work;
    // Set-up for state 0 only. It then carries on into the shared part, so the first query and
    // fade step happen in the same frame.
    if (work.word(1) == 0) {
        work.word(10) = kOptMinusTwo;
        work.word(3) = 2;
        kit.startMessage(kOptArriveSite, wordOf(kit, 110));
        work.word(15) = 1;
        work.word(1) = 1;
        work.pool(row, 0) = 0;
    }
    kit.selectHintStrip(kOptHintSite, 2);
    // Word 10 tells what is still open: -2 both, -1 the pictures, 0 the fade. The pool word counts
    // what is finished. Pictures first goes -2, 0, -1; fade first goes -2, -1, 0.
    const std::uint32_t phase = work.word(10);
    if (phase == kOptMinusTwo || phase == kOptMinusOne) {
        if (kit.queryAndRecord(kOptPicturesSite, kOptPictureSet, 9, 2) == 1) {
            work.word(10) = 0;
            work.pool(row, 0) += 1;
        }
    }
    const std::uint32_t now = work.word(10);
    // Read again because the picture step may just have changed it. If the fade ended first, the
    // pictures now set 0, which looks like an open fade; the count of 2 keeps the fade from
    // running a second time.
    if ((now == kOptMinusTwo || now == 0) && work.pool(row, 0) != 2) {
        if (kit.fadeInStep(kOptFadeInSite) == 1) {
            work.word(10) = kOptMinusOne;
            work.pool(row, 0) += 1;
        }
    }
    if (work.pool(row, 0) == 2) {
        work.word(10) = 1;
        work.word(1) = 2;
        work.pool(row, 0) = 0;
    }
    drawArrival(kit);
}

// Phase 3, or cancel: the cursor first jumps to the last entry, a second
// time the list fades out and goes back to where it was opened from.
void leaveBack(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    // Choosing the last entry itself passes this test at once, so the jump is seen only when
    // cancelling from another row. Word 10 stays 1 after the jump, and the list remains live.
    if (wordOf(kit, 12) != kOptLeaveEntry) {
        work.word(12) = kOptLeaveEntry;
        work.word(7) = 0;
        return;
    }
    if (!fadedOut(kit, kOptFadeOutSite, 3)) return;
    work.word(10) = 0;
    kit.startMessage(kOptLeaveMessageSite, wordOf(kit, 69));
    // Word 26 tells where the list was opened from. On the way to the main menu the cursor is set
    // to 1 if the first byte of the career image is nonzero, else to 0.
    if (work.word(26) == 2) {
        work.word(1) = 0;
        work.word(3) = 0;
        kit.setScreen(kOptBackSite, 4, 2, 1);
        work.word(12) = kit.careerImage()[0] != 0 ? 1 : 0;
    } else {
        work.word(3) = 4;
        kit.setScreen(kOptBackSite, 21, 3, 1);
        work.word(11) = 5;
    }
}

void activeList(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    // Taken before the cursor moves, so the header and word 15 show the old row in the frame of a
    // move. The decision below reads word 12 again and acts on the new row.
    const std::int32_t selection = wordOf(kit, 12);
    kit.selectHintStrip(kOptHintSite, 2);
    drawOptionsHeader(kit, selection, kOptHeaderSite);
    work.word(15) = static_cast<std::uint32_t>(selection + 1);
    // Cleared each frame so that the music page, which takes word 11 as its choice, opens on its
    // first entry.
    work.word(11) = 0;
    if (work.word(26) == 1 && selection == kOptLeaveEntry) work.word(15) = 8;
    if (work.word(10) == 1 && kit.moveCursor(kOptCursorSite, 7, 0, 0, 0)) work.word(7) = 0;

    const std::int32_t chosen = wordOf(kit, 12);
    bool decided = work.word(10) == 1 && kit.decidePressed(kOptDecideSite, 0) != 0;
    // The second player may open its own set-up with its own decide.
    if (!decided && chosen == 1) {
        const std::uint16_t second = kit.pads != nullptr ? (*kit.pads)[1].pressed : std::uint16_t{0};
        // The result is also masked with what the second pad newly pressed; without pads the mask
        // is 0 and the test fails.
        decided = (kit.decidePressed(kOptSecondDecideSite, 1) & second) != 0;
    }
    if (decided) {
        bool opened = false;
        if (chosen == 0 || chosen == 1) {
            // The first two entries open only if the matching pad can be set up. Otherwise a cue
            // plays and the list stays as it was.
            if (optionPadPresent(kit, static_cast<std::size_t>(chosen))) {
                kit.setScreen(kOptScreenSite, 6 + chosen, -1, 0);
                opened = true;
            } else {
                kit.callGame(kOptRefuseSite, kCue, {565, 0xFFFF, 3});
            }
        } else if (chosen >= 2 && chosen <= 5) {
            // Entries map to screens 6 and up, so entry 2 opens screen 8 and entry 5 screen 11.
            kit.setScreen(kOptScreenSite, 6 + chosen, -1, 0);
            if (chosen == 5) work.word(6) = 10;
            opened = true;
        } else {
            // Only the last entry gets here. Phase 3 is picked up by the test at the end in this
            // same call, so leaving starts at once.
            work.word(10) = 3;
        }
        if (opened) {
            // The opened page must find state 0 and phase 0. The return keeps the cancel test
            // below from acting on a list that has already been left.
            work.word(7) = 100;
            work.word(12) = 0;
            work.word(1) = 0;
            work.word(10) = 0;
            return;
        }
    }
    if (work.word(10) == 3 || (work.word(10) == 1 && kit.cancelPressed(kOptCancelSite, 0) != 0)) leaveBack(kit);
}

// State -1: back from the host's music player once the game says so.
void returnFromMusicPlayer(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    if (kit.queryGame(kOptWaitSite, kOptMenuReturnWait, {0}) != 1) return;
    kit.resetMessageLine();
    // State 0 sends the list through its full arrival again. That leaves word 12 alone, so the
    // cursor set below is still on the music entry when the list goes live.
    work.word(1) = 0;
    kit.ensureMenuMusic(kOptMusicQuerySite, kOptMusicStartSite);
    work.word(12) = 5;
}

} // namespace

bool optionPadPresent(const kit::Kit& kit, std::size_t player) {
    // No pads at all counts as not present. The player number is used as an index without a range
    // test; the list passes 0 or 1.
    if (kit.pads == nullptr) return false;
    const flow::PadWords& pad = (*kit.pads)[player];
    return pad.presence >= 1 && pad.setUpWord == 110;
}

void backToOptions(kit::Kit& kit, std::uint32_t site, std::int32_t entry) {
    MenuWork& work = *kit.work;
    kit.setScreen(site, 5, -1, 0);
    // Phase 1 with state 2 makes the list take input from its next call, with no picture query or
    // fade-in. Callers do this after their own fade-out, and must not go on to read words 1, 10 or
    // 12 as theirs.
    work.word(10) = 1;
    work.word(1) = 2;
    work.word(12) = static_cast<std::uint32_t>(entry);
}

MenuResult optionsMenu(kit::Kit& kit, std::size_t row) {
    // The state is read once, so a change made by a handler takes effect on the next call. Other
    // values do nothing, and the result is always empty.
    const std::uint32_t state = kit.work->word(1);
    if (state == 0 || state == 1) {
        arrive(kit, static_cast<int>(row));
    } else if (state == 2) {
        activeList(kit);
    } else if (state == kOptMinusOne) {
        returnFromMusicPlayer(kit);
    }
    return {};
}

} // namespace varnel::ui::menu::screens
