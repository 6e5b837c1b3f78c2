/*
 * Shows the career's status report, or the welcome card when work word 1 is 10. The report is a
 * state machine on word 1: 0 to 2 wait for the car panel when a car was won, 3 and 4 page through
 * the messages, 5 waits for the last decide, and 6 to 9 load a voice bank, show the panel again
 * and time the way out. Both ways end at screen 21 with word 3 set to 4. Word 10 is the fade
 * phase, word 6 the report page's clock, word 7 the welcome card's clock, and the row's pool keeps
 * the load steps between frames.
 */
#include "ui/menu/screens/entry/status_report.hpp"

#include "career/career_rules.hpp"
#include "ui/menu/screens/career_panel.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::size_t kReportPoolWords = 6;
namespace report_pool {
constexpr std::size_t wait = 0;
constexpr std::size_t bankLoaded = 1;
constexpr std::size_t fadeStep = 2;
constexpr std::size_t bankStep = 3;
// careerPanelStep gets a pointer to this word, so it has the last two of the six pool words to
// itself.
constexpr std::size_t panelSteps = 4;
} // namespace report_pool

constexpr std::uint32_t kReportVeil = 0x1D6ABD0;
constexpr std::uint32_t kWelcomeLines[3] = {0x32AE80, 0x32AED0, 0x32AF10};
constexpr std::uint32_t kReportHeading = 0x32AF38;
constexpr std::uint32_t kReportName = 0x333D10;
constexpr std::uint32_t kReportLabel = 0x32AF48;
constexpr std::uint32_t kReportCount = 0x32AF58;
constexpr std::uint32_t kReportKilometres = 0x32AFB0;
constexpr std::uint32_t kReportThousands = 0x32AF70;
constexpr std::uint32_t kSpinnerFormat = 0x32B040;

constexpr std::uint32_t kReportHintSite = 0x266C00;
constexpr std::uint32_t kReportFadeSite = 0x266C10;
constexpr std::uint32_t kReportCueSite = 0x266C20;
constexpr std::uint32_t kReportScreenSite = 0x266C30;
constexpr std::uint32_t kWelcomeSaveSite = 0x266C40;
constexpr std::uint32_t kWelcomeEaseSite = 0x266C50;
constexpr std::uint32_t kWelcomeSpriteSite = 0x266C60;
constexpr std::uint32_t kWelcomeCallSite = 0x266C70;
constexpr std::uint32_t kWelcomeLineSite = 0x266C80;
constexpr std::uint32_t kWelcomeTextSite = 0x266C90;
constexpr std::uint32_t kWelcomeWidthSite = 0x266CA0;
constexpr std::uint32_t kWelcomePromptSite = 0x266CB0;
constexpr std::uint32_t kReportMusicQuerySite = 0x266CC0;
constexpr std::uint32_t kReportMusicStartSite = 0x266CD0;
constexpr std::uint32_t kReportHostSite = 0x266CE0;
constexpr std::uint32_t kSpinnerReadSite = 0x266CF0;
constexpr std::uint32_t kSpinnerDrawSite = 0x266D00;
constexpr std::uint32_t kSpinnerReadSite2 = 0x266D10;
constexpr std::uint32_t kSpinnerDrawSite2 = 0x266D20;
constexpr std::uint32_t kReportMessageSite = 0x266D30;
constexpr std::uint32_t kReportPromptSite = 0x266D40;
constexpr std::uint32_t kReportDecideSite = 0x266D50;
constexpr std::uint32_t kReportStopSite = 0x266D60;
constexpr std::uint32_t kReportRampSite = 0x266D70;
constexpr std::uint32_t kReportLoadSite = 0x266D80;
constexpr std::uint32_t kReportFadeInSite = 0x266D90;
constexpr std::uint32_t kReportVoiceSite = 0x266DA0;
constexpr std::uint32_t kPageSaveSite = 0x266DB0;
constexpr std::uint32_t kPageEaseSite = 0x266DC0;
constexpr std::uint32_t kPageTextSite = 0x266DD0;
constexpr std::uint32_t kPageWidthSite = 0x266DE0;
constexpr std::uint32_t kPageBarSite = 0x266DF0;
constexpr std::uint32_t kPageSpriteSite = 0x266E00;
constexpr std::uint32_t kPageLineSite = 0x266E10;
constexpr std::uint32_t kPageCallSite = 0x266E20;
constexpr std::uint32_t kPageCueSite = 0x266E30;

std::int32_t easeWhole(kit::Kit& kit, std::uint32_t site, std::int32_t t, std::int32_t d, std::int32_t s) {
    return whole(kit.ease(site, t, d, s));
}
// A colour word with an eased alpha put over it: word - 0x80000000 + (e << 24).
std::uint32_t panelColour(kit::Kit& kit, std::int32_t w, std::int32_t e) {
    // The sum works modulo 2^32 and swaps an alpha of 0x80 for e: 0x80112233 with e = 127 gives
    // 0x7F112233, and with e = 0 gives 0x00112233.
    return colourOf(kit, w) - 0x80000000u + (static_cast<std::uint32_t>(e) << 24);
}

career::CareerRecord& careerOf(kit::Kit& kit) { return *kit.services->career; }

void welcomeState(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    kit.selectHintStrip(kReportHintSite, 11);
    const bool decide = kit.pads != nullptr && (*kit.pads)[0].decide != 0;
    // Decide only counts while word 10 is 0; after that the 2 keeps the fade going without the
    // button. The cue is tied to the change to 2, so it sounds once and not on each frame of the
    // fade.
    if (work.word(10) == 2 || (work.word(10) == 0 && decide)) {
        if (kit.fadeOutStep(kReportFadeSite)) {
            kit.setScreen(kReportScreenSite, 21, -1, 1);
            work.word(3) = 4;
        } else {
            if (work.word(10) != 2) kit.callGame(kReportCueSite, kCue, {10, 0xFFFF, 3});
            work.word(10) = 2;
        }
    }
    drawWelcomeCard(kit);
}

// Declared ahead because statusReportStep, which has to be visible outside the unnamed namespace,
// calls it before its body.
void reportState(kit::Kit& kit, std::uint32_t* pool);

} // namespace

// True for 2, 5, 8, 11, 14 and 17. A negative car is never a match, as -1 % 3 is -1 in C++.
bool careerCarSkipsPage(std::int32_t car) { return car % 3 == 2 && car < 18; }

MenuResult statusReport(kit::Kit& kit, std::size_t row) {
    if (kit.services == nullptr || kit.services->career == nullptr) return {};
    std::array<std::uint32_t, kReportPoolWords> pool{};
    const auto r = static_cast<int>(row);
    // The steps work on a local copy of the pool, and the loop after them is the one place where
    // it goes back; a return added in between would lose the load steps.
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = kit.work->pool(r, i);
    if (kit.work->word(1) == 10)
        welcomeState(kit);
    else
        statusReportStep(kit, pool.data());
    for (std::size_t i = 0; i < pool.size(); ++i) kit.work->pool(r, i) = pool[i];
    return {};
}

void drawWelcomeCard(kit::Kit& kit) {
    // The card's timeline hangs on this count, so the card must be drawn exactly once a frame. The
    // pictures come first, then the double rule from 180, sprite 218 from 210 and the three lines
    // from 250 on.
    kit.work->word(7) += 1;
    const std::int32_t t = wordOf(kit, 7);
    kit.setPrompt(kWelcomePromptSite, 16);

    kit.saveWord(kWelcomeSaveSite, 1, 251);
    // The colour word is shared, so it is saved, faded, used and restored under the same slot and
    // index. The drawing has to stay between the fade and the restore: earlier it would miss the
    // fade, and a missing restore would leave the word faded for later drawing.
    kit.fadeWord(kWelcomeSaveSite, 251, wrapSub(127, easeWhole(kit, kWelcomeEaseSite, wrapSub(t, 210), 60, 127)));
    kit.drawSprite(kWelcomeSpriteSite, 218, 173, 164, kMask, 1, colourOf(kit, 251));
    kit.recordGameCallWords(kWelcomeCallSite, 0x258350, {4, 0, 0, 0});
    kit.restoreWord(kWelcomeSaveSite, 1, 251);

    kit.saveWord(kWelcomeSaveSite, 0, 243);
    kit.fadeWord(kWelcomeSaveSite, 243, wrapSub(127, easeWhole(kit, kWelcomeEaseSite, wrapSub(t, 180), 60, 127)));
    const std::uint32_t rule = colourOf(kit, 243);
    kit.drawLine(kWelcomeLineSite, 0, 200, 640, 200, rule, rule, kMask);
    kit.drawLine(kWelcomeLineSite, 0, 202, 640, 202, rule, rule, kMask);
    kit.restoreWord(kWelcomeSaveSite, 0, 243);

    // The lines start 30 frames apart, at 250, 280 and 310, and stand 12 apart, at 208, 220 and
    // 232.
    for (std::int32_t i = 0; i < 3; ++i) {
        const std::uint32_t text = formatAlone(kit, kWelcomeLines[i]);
        const std::int32_t fade = wrapSub(127, easeWhole(kit, kWelcomeEaseSite, wrapSub(t, 250 + 30 * i), 30, 127));
        drawFadedText(kit, kWelcomeTextSite, 5, centredOn(320, kit.textWidth(kWelcomeWidthSite, 5, text)), 208 + 12 * i,
                      text, 251, fade);
    }

    const auto sprite = [&](std::int32_t s, std::uint32_t colour) {
        kit.drawSprite(kWelcomeSpriteSite, s, 0, 20, kMask, 1, colour);
    };
    if (t < 60) sprite(104, panelColour(kit, 153, easeWhole(kit, kWelcomeEaseSite, t, 60, 127)));
    // From 60 to 119 the pictures change over: 103 is solid, 104 is drawn in two colour words, one
    // of them eased, and 106 comes in. Sprite 105 has its own longer ease from 30 to 119.
    if (t >= 60 && t < 120) {
        const std::int32_t e = easeWhole(kit, kWelcomeEaseSite, t - 60, 60, 127);
        sprite(103, colourOf(kit, 153));
        sprite(104, panelColour(kit, 154, e));
        sprite(104, colourOf(kit, 153));
        sprite(106, panelColour(kit, 154, e));
    }
    if (t >= 30 && t < 120) sprite(105, panelColour(kit, 155, easeWhole(kit, kWelcomeEaseSite, t - 30, 90, 127)));
    if (t >= 120) {
        // From 150 on the four pictures are dimmed behind the text: an eased value of 0 gives
        // alpha 127, and the full 95 gives 32.
        const std::int32_t o = wrapSub(127, easeWhole(kit, kWelcomeEaseSite, wrapSub(t, 150), 60, 95));
        sprite(103, panelColour(kit, 153, o));
        sprite(104, panelColour(kit, 154, o));
        sprite(105, panelColour(kit, 155, o));
        sprite(106, panelColour(kit, 154, o));
    }
    drawTileBackdrop(kit);
}

// The pool must hold all kReportPoolWords words, since reportState uses the first four and passes
// the rest on to the panel.
void statusReportStep(kit::Kit& kit, std::uint32_t* pool) { reportState(kit, pool); }

namespace {

void reportState(kit::Kit& kit, std::uint32_t* pool) {
    MenuWork& work = *kit.work;
    career::CareerRecord& record = careerOf(kit);
    // Read before the switch so that state 5 still has the car after clearCareerRecord. The cast
    // makes a stored 0xFFFF into -1, which skips no page.
    const std::int32_t car = static_cast<std::int16_t>(record.lastCar);
    switch (work.word(1)) {
        case 0:
            ensureMusic(kit, kReportMusicQuerySite, kReportMusicStartSite, 4);
            if (record.carWon == 1) {
                // State 2 ends when word 7 is 0, and reportState does not raise it there, so the
                // count up from -1 or -2 is left to careerPanelStep. A car that skips a page
                // starts one step closer.
                work.word(7) = static_cast<std::uint32_t>(careerCarSkipsPage(car) ? -1 : -2);
                work.word(1) = 1;
            } else {
                work.word(1) = 3;
            }
            kit.writeHalfAt(0x1E2D144, 0);
            work.word(3) = 1;
            break;
        case 1:
            // The wait lasts while the query gives a nonzero answer, but for 301 frames at most
            // (counts 0 to 300); then the report goes on regardless. The count is cleared for the
            // next visit.
            if (pool[report_pool::wait] <= 300 && kit.queryGame(kReportHostSite, 0x297FE0) != 0) {
                pool[report_pool::wait] += 1;
            } else {
                pool[report_pool::wait] = 0;
                work.word(1) += 1;
            }
            drawLoadingSpinner(kit, kSpinnerReadSite, kSpinnerDrawSite);
            // The panel also steps while state 1 is still waiting. The state is therefore raised
            // by one and not set to 3: if word 7 is 0 during the wait, state 1 only moves to 2.
            [[fallthrough]];
        case 2:
            careerPanelStep(kit, pool + report_pool::panelSteps);
            if (work.word(7) == 0) work.word(1) += 1;
            drawLoadingSpinner(kit, kSpinnerReadSite2, kSpinnerDrawSite2);
            break;
        case 3:
            work.word(3) = 2;
            kit.startMessage(kReportMessageSite, wordOf(kit, 68));
            kit.setPrompt(kReportPromptSite, 1);
            // Set before falling through, because reportMessageStep adds one to word 1 when it is
            // done and has to start from 4 to reach 5.
            work.word(1) = 4;
            [[fallthrough]];
        case 4:
            reportMessageStep(kit);
            break;
        case 5:
            if (work.word(10) == 1 && kit.decidePressed(kReportDecideSite, 0) != 0) {
                kit.callGame(kReportStopSite, 0x2A0898);
                work.word(9) = 0;
                kit.setPrompt(kReportPromptSite, 0);
                kit.startMessage(kReportMessageSite, wordOf(kit, 69));
                career::clearCareerRecord(record);
                if (record.carWon == 1) {
                    // The panel shown from state 6 on starts from fresh words 3, 7 and 10, with
                    // word 2 telling it whether the car's page is skipped (2) or not (1).
                    work.word(2) = careerCarSkipsPage(car) ? 2 : 1;
                    work.word(1) = 6;
                    work.word(3) = 0;
                    work.word(10) = 0;
                    work.word(7) = 0;
                } else {
                    kit.setScreen(kReportScreenSite, 21, -1, 1);
                    work.word(3) = 4;
                }
            }
            drawReportPage(kit);
            break;
        case 6:
            // bankLoaded keeps the loader from starting over, as it resets its step when it is
            // done. Nothing in this state moves word 1 on; reaching state 7 is left to
            // careerPanelStep.
            if (pool[report_pool::bankLoaded] == 0) {
                const VoiceBankSites sites{0x299FA8, 0x299FC8, 0, 0, 0};
                // The bank number is worked out from the car's row value: a value of 5 gives 2 * 5
                // + 933 = 943.
                if (loadVoiceBank(kit, pool[report_pool::bankStep], sites,
                                  wrapAdd(wrapMul(2, static_cast<std::int32_t>(carRowValue(kit, 2))), 933)) == 1)
                    pool[report_pool::bankLoaded] = 1;
            } else {
                careerPanelStep(kit, pool + report_pool::panelSteps);
            }
            break;
        case 7:
            // Word 24 counts the frames from here through states 8 and 9, matching the 120 passed
            // to the ramp.
            work.word(24) = 0;
            kit.callGame(kReportRampSite, 0x299418, {2, 120});
            pool[report_pool::bankLoaded] = 0;
            work.word(1) = 8;
            break;
        case 8:
            // The two loads run strictly one after the other; fadeStep remembers which is under
            // way and goes back to 0 for the next visit.
            if (pool[report_pool::fadeStep] == 0) {
                if (kit.queryGame(kReportLoadSite, 0x293950, {0, 0x306BF0}) == 1) pool[report_pool::fadeStep] = 1;
            } else if (kit.queryGame(kReportLoadSite, 0x293950, {0, 0x306BE8}) == 1) {
                pool[report_pool::fadeStep] = 0;
                work.word(1) = 9;
            }
            work.word(24) += 1;
            break;
        case 9: {
            const std::int32_t before = wordOf(kit, 24);
            work.word(24) += 1;
            // Leaves on the first frame that finds at least 120 already counted. Loads that took
            // 50 frames leave 70 more to count here; loads of 120 frames or longer let this state
            // end on its first pass.
            if (before > 119) {
                kit.callGame(kReportRampSite, 0x299438, {2, 1});
                ensureMusic(kit, kReportMusicQuerySite, kReportMusicStartSite, 4);
                work.word(3) = 4;
                kit.setScreen(kReportScreenSite, 21, -1, 1);
                work.word(24) = 0;
            }
            break;
        }
        default:
            break;
    }
}

} // namespace

void reportMessageStep(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    career::CareerRecord& record = careerOf(kit);
    if (work.word(10) == 0) {
        kit.selectHintStrip(kReportHintSite, 11);
        kit.setPrompt(kReportPromptSite, 1);
        const std::int32_t step = kit.fadeInStep(kReportFadeInSite);
        // Result 1 ends the fade and opens the page to the button. Result 2 does the setup,
        // including word 9 at -3 and the page clock at 0, which must be in place before the first
        // decide is taken.
        if (step == 1) {
            work.word(10) = 1;
            kit.callGame(kReportVoiceSite, 0x2A0A50, {564, 0xFFFF, 3});
        } else if (step == 2) {
            ensureMusic(kit, kReportMusicQuerySite, kReportMusicStartSite, 4);
            work.word(9) = static_cast<std::uint32_t>(-3);
            work.word(6) = 0;
            work.word(16) = 0;
            if (record.eventCount == 0) career::findCareerEntry(record, 58, 0, 0, 0);
        }
    } else if (work.word(10) == 1 && kit.pads != nullptr && (*kit.pads)[0].decide != 0) {
        kit.callGame(kReportCueSite, kCue, {10, 0xFFFF, 3});
        // Word 9 moves only when the current message has no further page. It runs -2, -1 (prompts
        // 2 and 3), then skips 0 and counts the career's events from 1.
        if (!kit.nextMessagePage()) {
            work.word(9) += 1;
            std::int32_t n = wordOf(kit, 9);
            if (n == -2 || n == -1) {
                kit.setPrompt(kReportPromptSite, n + 4);
            } else {
                if (n == 0) {
                    work.word(9) = 1;
                    n = 1;
                }
                // The events end one past the last: with two events, n = 1 and 2 show events[1]
                // and events[2], and n = 3 gives the closing prompt and state 5. With none, n = 1
                // already closes.
                if (n >= 1 && record.eventCount == n - 1) {
                    kit.setPrompt(kReportPromptSite, 61);
                    work.word(1) += 1;
                    work.word(16) = 0;
                } else if (n >= 1) {
                    work.word(17) = 1;
                    work.word(16) = static_cast<std::uint32_t>(n);
                    // The events lie in a ring of 30 slots, so event 30 is read from slot 0 and
                    // event 31 from slot 1.
                    kit.setPrompt(kReportPromptSite, record.events[static_cast<std::size_t>(n % 30)].kind);
                }
            }
        }
    }
    drawReportPage(kit);
}

void drawReportPage(kit::Kit& kit) {
    const career::CareerRecord& record = careerOf(kit);
    // The page's clock: one call a frame keeps the times below right. The cover starts to clear at
    // 80, the pictures ease in from 100, and the text and colour bars from 160.
    kit.work->word(6) += 1;
    const std::int32_t a = wordOf(kit, 6);
    const std::int32_t b = wrapSub(a, 160);
    const std::int32_t shown = easeWhole(kit, kPageEaseSite, b, 60, 127);
    kit.saveWord(kPageSaveSite, 0, 251);
    kit.saveWord(kPageSaveSite, 1, 246);
    kit.fadeWord(kPageSaveSite, 251, wrapSub(127, shown));
    kit.fadeWord(kPageSaveSite, 246, wrapSub(127, shown));
    // Both colours are read at each call, so these helpers draw faded text only while words 251
    // and 246 are still faded, that is before the two restores.
    const auto twice = [&](std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text) {
        kit.drawTextTwice(kPageTextSite, font, x, y, text, colourOf(kit, 251), colourOf(kit, 246));
    };
    const auto centred = [&](std::int32_t font, std::int32_t y, std::uint32_t text) {
        twice(font, centredOn(320, kit.textWidth(kPageWidthSite, font, text)), y, text);
    };
    centred(7, 88, formatAlone(kit, kReportHeading));
    // The length is bounded by the field as well as the end byte, so a name that fills the whole
    // field is not read past its end.
    std::size_t n = 0;
    while (n < record.name.size() && record.name[n] != 0) ++n;
    centred(8, 128,
            formatWithText(kit, kReportName, kit.trace().appendText(std::span<const char>(record.name.data(), n))));
    twice(7, 210, 167, formatAlone(kit, kReportLabel));
    twice(7, 207, 198, formatWithNumber(kit, kReportCount, static_cast<std::uint8_t>(record.countdown)));
    const std::uint32_t k = record.distance;
    // Whole thousands are shown and the remainder is dropped: 999999 gives 999, while 1234567
    // takes the two-number format with 1 and 234.
    const std::uint32_t distance =
        k / 1000 < 1000 ? formatWithNumber(kit, kReportKilometres, static_cast<std::int32_t>(k / 1000))
                        : formatWithNumbers(kit, kReportThousands, static_cast<std::int32_t>(k / 1000000),
                                            static_cast<std::int32_t>(k / 1000 % 1000));
    twice(7, 230, 227, distance);
    kit.restoreWord(kPageSaveSite, 0, 251);
    kit.restoreWord(kPageSaveSite, 1, 246);

    // Three strips of 4 make one bar of 60 by 12. The alpha sum wraps: adding shown + 128 to a
    // colour whose alpha is 0x80 leaves just shown.
    for (std::int32_t j = 0; j < 3; ++j)
        kit.drawQuad(kPageBarSite, static_cast<std::int32_t>(kReportVeil), 327, 169 + 4 * j, 60, 4,
                     (static_cast<std::uint32_t>(shown + 128) << 24) + career::recordColour(record, j), kMask, 1);
    // The same 60 by 12 area in black, shifted by 2 both ways.
    kit.drawQuad(kPageBarSite, static_cast<std::int32_t>(kReportVeil), 329, 171, 60, 12,
                 static_cast<std::uint32_t>(shown) << 24, kMask, 1);

    // The same alpha swap as in panelColour, prepared once for the four pictures: at the full 16,
    // a word with alpha 0x80 ends at alpha 16.
    const std::uint32_t q =
        (static_cast<std::uint32_t>(easeWhole(kit, kPageEaseSite, wrapSub(a, 100), 60, 16)) << 24) - 0x80000000u;
    constexpr std::array<std::int32_t, 4> panelWords = {153, 154, 155, 154};
    for (std::int32_t i = 0; i < 4; ++i)
        kit.drawSprite(kPageSpriteSite, 103 + i, 0, 0, kMask, 1,
                       colourOf(kit, panelWords[static_cast<std::size_t>(i)]) + q);

    const std::uint32_t scan = colourOf(kit, 159);
    for (std::int32_t y = 0; y <= 444; y += 4) kit.drawLine(kPageLineSite, 0, y, 640, y, scan, scan, kMask);
    kit.drawQuad(kPageBarSite, static_cast<std::int32_t>(kReportVeil), 0, 0, 640, 448, colourOf(kit, 158), kMask, 1);
    // The tile changes every second count of word 5 and runs through 116 to 119: a count of 7
    // gives 7 / 2 = 3 and so tile 119.
    const std::int32_t tile = 116 + (wordOf(kit, 5) / 2) % 4;
    for (std::int32_t x = 0; x <= 576; x += 64)
        for (std::int32_t y = 0; y <= 448; y += 64)
            kit.drawSprite(kPageSpriteSite, tile, x, y, kMask, 1, colourOf(kit, 157));
    kit.recordGameCall(kPageCallSite, 0x25A110, std::array<std::int32_t, 4>{260, 140, 320, 176});
    kit.saveWord(kPageSaveSite, 0, 156);
    kit.fadeWord(kPageSaveSite, 156, wrapSub(127, easeWhole(kit, kPageEaseSite, wrapSub(a, 80), 60, 127)));
    kit.drawQuad(kPageBarSite, static_cast<std::int32_t>(kReportVeil), 0, 0, 640, 448, colourOf(kit, 156), kMask, 1);
    kit.restoreWord(kPageSaveSite, 0, 156);
    // An exact match on a clock that rises by one a call plays the cue once, on the frame the
    // cover starts to clear.
    if (a == 80) kit.callGame(kPageCueSite, kCue, {9, 0xFFFF, 3});
}

void drawLoadingSpinner(kit::Kit& kit, std::uint32_t readSite, std::uint32_t drawSite) {
    const kit::KitTables* tables = kit.services != nullptr ? kit.services->tables : nullptr;
    // The character changes every fourth count of word 5, and the mask keeps the index in 0..3: a
    // count of 13 gives 3. Without the tables the number formatted is 0.
    const std::size_t i = static_cast<std::size_t>((wordOf(kit, 5) / 4) & 3);
    const std::int32_t character = tables != nullptr && tables->ext != nullptr ? tables->ext->lastBytes[i] : 0;
    const std::uint32_t colour = kit.readWord(readSite, 251);
    kit.drawText(drawSite, 0, 428, 317, formatWithNumber(kit, kSpinnerFormat, character), colour);
}

// Call once a frame with a step that starts at 0 and is kept between calls. It returns 1 on the
// third call at the earliest, after the release and a nonzero answer for the bank, and sets the
// step back to 0, so a further call would begin a new load.
std::int32_t loadVoiceBank(kit::Kit& kit, std::uint32_t& step, const VoiceBankSites& sites, std::int32_t bank) {
    switch (step) {
        case 0:
            kit.queryGame(sites.release, 0x29A508);
            // A site of 0 means that ramp is not wanted, so a caller can load a bank without
            // either call.
            if (sites.rampA != 0) kit.callGame(sites.rampA, 0x295C58, {0, sites.level, sites.level, -1});
            if (sites.rampB != 0) kit.callGame(sites.rampB, 0x295C58, {1, sites.level, sites.level, -1});
            step = 1;
            return 0;
        case 1:
            if (kit.queryGame(sites.bank, 0x2A00D8, {bank, 3, 0}) != 0) step = 2;
            return 0;
        default:
            step = 0;
            return 1;
    }
}

} // namespace varnel::ui::menu::screens
