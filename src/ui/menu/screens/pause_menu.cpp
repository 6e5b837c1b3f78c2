/*
 * Runs one tick of the pause menu and draws its main page. pauseGame builds a PauseContext from
 * the work words and the row's pool, lets the handler of the current page draw and react, then
 * stores the animator and turns the result into the host's answer. The context ends with the call,
 * so what must last until the next tick has to go into the pool. On the main page the counter in
 * pool word 1 times both the animation and the moment input opens, and drawing comes before input,
 * so a press shows one tick later.
 */
#include "ui/menu/screens/pause_menu.hpp"

#include "core/maths.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {

// The pause's call sites.
constexpr std::uint32_t kMainOpenSite = 0x28C010;
constexpr std::uint32_t kMainOpenMarkerSite = 0x28C018;
constexpr std::uint32_t kMainOpenCueSite = 0x28C020;
constexpr std::uint32_t kMainFadePanelSite = 0x28C028;
constexpr std::uint32_t kMainCloseSite = 0x28C030;
constexpr std::uint32_t kMainLeaveSite = 0x28C038;

constexpr std::uint32_t kMainTitleSelectSite = 0x28C100;
constexpr std::uint32_t kMainTitleTurnSite = 0x28C108;
constexpr std::uint32_t kMainTitleColourSite = 0x28C110;
constexpr std::uint32_t kMainTitleEaseSite = 0x28C118;
constexpr std::uint32_t kMainTitleShadeSite = 0x28C120;
constexpr std::uint32_t kMainTitleHelpSite = 0x28C128;
constexpr std::uint32_t kMainHelpWidthSite = 0x28C130;
constexpr std::uint32_t kMainHelpColourSite = 0x28C138;
constexpr std::uint32_t kMainHelpTextSite = 0x28C140;
constexpr std::uint32_t kMainRowColourSite = 0x28C148;
constexpr std::uint32_t kMainRowLabelSite = 0x28C150;
constexpr std::uint32_t kMainRetriesLabelSite = 0x28C158;
constexpr std::uint32_t kMainRetriesColourSite = 0x28C160;
constexpr std::uint32_t kMainRetriesDigitSite = 0x28C168;
constexpr std::array<std::uint32_t, 4> kMainSecondLetterSites = {0x28C200, 0x28C208, 0x28C210, 0x28C218};
constexpr std::array<std::uint32_t, 4> kMainFirstLetterSites = {0x28C220, 0x28C228, 0x28C230, 0x28C238};
constexpr std::uint32_t kMainLetterEnvelopeSite = 0x28C240;
constexpr std::uint32_t kMainBarColourSite = 0x28C250;
constexpr std::uint32_t kMainBarSite = 0x28C258;
constexpr std::uint32_t kMainMarkerColourSite = 0x28C300;
constexpr std::uint32_t kMainMarkerSite = 0x28C308;
constexpr std::uint32_t kMainSparkSite = 0x28C310;
constexpr std::uint32_t kMainFrameColourSite = 0x28C400;
constexpr std::uint32_t kMainFrameLineSite = 0x28C408;
constexpr std::uint32_t kMainFrameShadeSite = 0x28C410;
constexpr std::uint32_t kMainFrameSelectSite = 0x28C418;
constexpr std::uint32_t kMainVeilEaseSite = 0x28C420;
constexpr std::uint32_t kMainVeilSite = 0x28C428;
constexpr std::uint32_t kMainInputCueSite = 0x28C500;
constexpr std::uint32_t kMainSoundTrackSite = 0x28C508;

constexpr std::array<std::int32_t, 8> kMainPauseMarker = {1, 6, 64, 1, 0, 0, 1, 2};
constexpr std::int32_t kMainVeilPicture = 0x1FFFBD0;
constexpr std::uint16_t kMainUp = 0x1000;
constexpr std::uint16_t kMainDown = 0x4000;

// The game's routines the page draws with.
constexpr std::uint32_t kMainPanelSelect = 0x2581B8;
constexpr std::uint32_t kMainPanelOpen = 0x258220;
constexpr std::uint32_t kMainPictureSelect = 0x2583A0;
constexpr std::uint32_t kMainLetterCall = 0x258CD8;
constexpr std::uint32_t kMainShade = 0x25B028;
constexpr std::uint32_t kMainBoxSprite = 0x25B868;
constexpr std::uint32_t kMainBar = 0x25B960;
constexpr std::uint32_t kMainTurn = 0x25FFF0;
constexpr std::uint32_t kMainFadePanel = 0x21E968;
constexpr std::uint32_t kMainLeave = 0x2C2FF8;

// pad() hands this out by reference, so it has to outlive the call.
const flow::PadWords kNoPad{};

} // namespace

PauseContext::PauseContext(kit::Kit& k, std::size_t r) : kit(&k), row(static_cast<int>(r)) {}

// A player other than 0 or 1, or a kit without pads, gets the empty pad, so callers can test its
// bits without checking first.
const flow::PadWords& PauseContext::pad() const {
    if (kit->pads == nullptr || player < 0 || player > 1) return kNoPad;
    return (*kit->pads)[static_cast<std::size_t>(player)];
}

// Row 0 of entries is the title, so cursor 0 gives entries[1] and cursor 2 gives entries[3]. The
// bound is the array's size, not lastEntry; a cursor of -1 or past 3 falls back to entries[0].
const PauseEntry& PauseContext::selected() {
    const std::int32_t i = cursor() + 1;
    return i >= 0 && i < static_cast<std::int32_t>(entries.size()) ? entries[static_cast<std::size_t>(i)] : entries[0];
}

std::int32_t PauseContext::retriesLeft() {
    // Cut to 16 bits and then sign-extended, so 0xFFFF comes out as -1 and not 65535.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(kit->readHalfAt(kRetriesLeft)));
}

void PauseContext::sound(std::uint32_t site, std::int32_t cue) { kit->callGame(site, kCue, {cue, 0xFFFF, 3}); }

// Needs mode to be set already, since it picks the changes made after the rows are read.
void PauseContext::readEntries() {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Inside a row the action is at +0, the signed y at +2, the text at +4 and its length at
        // +20. Row 2 starts at 0x32BCF0 + 56 = 0x32BD28.
        const std::uint32_t at = kPauseEntryRows + 28u * static_cast<std::uint32_t>(i);
        entries[i].action = static_cast<std::int32_t>(kit->exeHalf(at));
        entries[i].y = static_cast<std::int16_t>(static_cast<std::uint16_t>(kit->exeHalf(at + 2)));
        entries[i].text = at + 4;
        entries[i].length = static_cast<std::int32_t>(kit->exeWord(at + 20));
    }
    // Mode 2 has four items, 30 apart: 170, 200, 230, 260. rowStep has to match these y values,
    // because the bar and the marker find the chosen row from rowStep and the cursor, not from the
    // entry's y.
    if (mode == 2) {
        lastEntry = 3;
        rowStep = 30;
        entries[1].y = 170;
        entries[2].y = 200;
        entries[3] = {kActionRetry, 230, 0x333E10, 7};
        entries[4] = {kActionRetireLast, 260, 0x333E18, 4};
    } else if (mode == 3) {
        // Mode 3 keeps three items and the place read for the last one. The action changes with
        // the text, since it also picks the label sprite and the help lines.
        entries[3].action = kActionRetireLast;
        entries[3].text = 0x333E18;
        entries[3].length = 4;
    }
}

MenuResult pauseGame(kit::Kit& kit, std::size_t row) {
    PauseContext c(kit, row);
    MenuWork& work = *kit.work;
    c.mode = static_cast<std::int32_t>(work.word(106));
    c.player = static_cast<std::int32_t>(work.word(107));
    c.animator = kit::Animator::at(&c.pool(pause_pool::animator));
    c.readEntries();

    kit.recordGameCall(kMainOpenSite, kMainPanelOpen, std::array<std::int32_t, 7>{0, 0, 1, 1, 0, 0, 0});
    kit.recordMarker(kMainOpenMarkerSite, kMainPauseMarker);

    switch (c.pool(pause_pool::page)) {
        case pause_page::opening:
            // Resets the state for a new pause and draws no page; the main page starts on the next
            // call with count 0.
            c.sound(kMainOpenCueSite, 11);
            c.pool(pause_pool::cursor) = 0;
            c.pool(pause_pool::page) = pause_page::main;
            c.pool(pause_pool::count) = 0;
            c.pool(pause_pool::second) = 0;
            break;
        case pause_page::main:
            c.mainPageStep(wordOf(kit, 109));
            break;
        case pause_page::retireTransition:
            // Modes 3 and 6 run their results in place of the zooming transition. A kind 3 answer
            // goes straight back to the host, past the closing calls below.
            if (c.mode == 3 || c.mode == 6) {
                const MenuResult results = modeResultsStep(c);
                if (results.kind == 3) return results;
                if (kit.overlayDrawn != 0) c.animator.advance();
            } else {
                c.retireTransition();
            }
            break;
        case pause_page::retire:
            // Has to come before retirePageStep: once its fade is over it moves the count to 1060,
            // and retirePageInput acts on that count in the same tick.
            if (c.mode != 0) {
                const MenuResult results = delayedResultsStep(c);
                if (results.kind == 3) return results;
                if (kit.overlayDrawn != 0) c.animator.advance();
            }
            c.retirePageStep();
            break;
        case pause_page::quit:
            quitStep(c);
            break;
        case pause_page::sound:
            c.soundPageStep();
            c.pool(pause_pool::count) += 1;
            break;
        case pause_page::retryFade: {
            // Runs second from 0 to 60 over the main page. The panel takes second * 127 / 60, so
            // 30 gives 63 and the last value, 59, gives 124. The sixtieth tick ends the pause with
            // a retry.
            const std::int32_t second = c.poolInt(pause_pool::second);
            kit.recordGameCall(kMainFadePanelSite, kMainFadePanel,
                               std::array<std::int32_t, 4>{0, 0, 0, wrapMul(second, 127) / 60});
            c.setPool(pause_pool::second, wrapAdd(second, 1));
            if (c.poolInt(pause_pool::second) == 60) {
                c.pool(pause_pool::page) = pause_page::opening;
                c.result = kPauseRetry;
                c.pool(pause_pool::second) = 0;
            }
            c.mainPageStep(wordOf(kit, 109));
            break;
        }
        default:
            c.pool(pause_pool::count) += 1;
            break;
    }

    c.animator.storeAt(&c.pool(pause_pool::animator));
    kit.recordGameCallWords(kMainCloseSite, 0x8004, {0, 0, 0, 0});
    // Still running: the answer is the page plus 6, read after the handler may have changed it.
    // The main page gives 7 and the sound page 16, which is kPauseSoundOpen. Pages from 0 up
    // cannot collide with the exit codes 0, 2, 4 and 5.
    if (c.result == 1) c.result = wrapAdd(c.poolInt(pause_pool::page), 6);
    if (c.result == 2 || c.result == 4 || c.result == 5) kit.recordGameCall(kMainLeaveSite, kMainLeave, {});

    MenuResult answer;
    // Exit codes go out with kind 2; other results keep the answer's default kind. Word 1 carries
    // the result either way.
    if (c.result == 0 || c.result == 2 || c.result == 4 || c.result == 5) {
        answer.kind = 2;
    }
    answer.word(1) = static_cast<std::uint32_t>(c.result);
    return answer;
}

// ---- the main page ---------------------------------------------------------------------

void PauseContext::mainPageStep(std::int32_t a) {
    const std::int32_t count = poolInt(pause_pool::count);
    drawMainTitle(count);
    drawEntryRows(count);
    // The two letters take turns through the entry's text, this one the odd places and the one
    // below the even ones, 30 ticks apart. At count 175 this one has t 65 and index 3, the other t
    // 95 and index 2.
    if (count > 110) {
        const std::int32_t t = count - 110;
        drawSpinningLetter(t, 2 * (t / 60) + 1, kMainSecondLetterSites, a, 0x333460, 0x333464);
    }
    if (count > 80) {
        const std::int32_t t = count - 80;
        drawSpinningLetter(t, 2 * (t / 60), kMainFirstLetterSites, a, 0x333468, 0x33346C);
        // 14 pixels below the y that glideMarker heads for, from the same step and cursor.
        const std::int32_t y = wrapAdd(wrapMul(rowStep, cursor()), 190);
        const std::uint32_t colour = kit->readWord(kMainBarColourSite, 243);
        kit->recordGameCall(kMainBarSite, kMainBar, std::array<std::int32_t, 6>{230, y, 410, y, t, asInt(colour)});
    }
    drawMarker(count);
    drawMainFrame(count);
    mainPageInput(count);
    // Comes after input, so a count set to 100 there goes on at 101 with input still open, and a
    // count set to 0 reaches the retire transition as 1.
    pool(pause_pool::count) += 1;
}

void PauseContext::mainPageInput(std::int32_t count) {
    // second is above 0 during the retry fade, which keeps the pad from moving the cursor or
    // choosing again under it.
    if (count <= 100 || pool(pause_pool::second) != 0) return;
    const flow::PadWords& p = pad();
    // The cursor wraps at both ends. Going back to count 100 restarts the letters for the new
    // entry without replaying the opening. With both directions set, the two steps cancel out.
    if ((p.repeat & kMainUp) != 0) {
        setPool(pause_pool::cursor, cursor() == 0 ? lastEntry : cursor() - 1);
        sound(kMainInputCueSite, 0);
        pool(pause_pool::count) = 100;
    }
    if ((p.repeat & kMainDown) != 0) {
        setPool(pause_pool::cursor, cursor() == lastEntry ? 0 : cursor() + 1);
        sound(kMainInputCueSite, 0);
        pool(pause_pool::count) = 100;
    }
    const std::int32_t action = selected().action;
    // The player's half of word 108, the low 16 bits for player 0 and the high ones for player 1:
    // 0x00010000 reads as 1 for player 1 and 0 for player 0.
    const std::uint32_t held = kit->work->word(108) >> (16 * static_cast<std::uint32_t>(player & 1)) & 0xFFFFu;
    // The page test matters on the last tick of the retry fade, when second is 0 again but the
    // page is already opening.
    const bool decided = p.decide != 0 && pool(pause_pool::page) == pause_page::main;
    if (!decided && !(held == 1 && action == kActionContinue)) return;
    switch (action) {
        case kActionContinue:
            result = kPauseContinue;
            sound(kMainInputCueSite, 1);
            pool(pause_pool::page) = pause_page::opening;
            break;
        case kActionSound: {
            sound(kMainInputCueSite, 2);
            pool(pause_pool::page) = pause_page::sound;
            kit->work->word(25) = 0;
            const std::int32_t music = poolInt(pause_pool::music);
            // The track row is music + 6 and the word goes in plus one, so music 3 looks up row 9.
            kit->work->word(11) =
                music == -1 ? 0u : static_cast<std::uint32_t>(trackWord(*kit, kMainSoundTrackSite, music + 6) + 1);
            break;
        }
        case kActionRetire:
        case kActionRetireLast:
            sound(kMainInputCueSite, 2);
            pool(pause_pool::page) = pause_page::retireTransition;
            // Taken from the count before the next line clears it: a count of 101 gives 224.
            setPool(pause_pool::second, wrapSub(wrapMul(poolInt(pause_pool::count), 4), 180));
            pool(pause_pool::count) = 0;
            // Lowered as soon as the retire is chosen, so 0 becomes -1. The retire page takes a
            // negative value as no retry left and adds 1 back for display.
            if (mode == 0) kit->writeHalfAt(kRetriesLeft, kit->readHalfAt(kRetriesLeft) - 1u);
            break;
        case kActionRetry:
            sound(kMainInputCueSite, 2);
            pool(pause_pool::page) = pause_page::retryFade;
            break;
        default:
            break;
    }
}

void PauseContext::drawMainTitle(std::int32_t count) {
    kit->recordGameCall(kMainTitleSelectSite, kMainPanelSelect, std::array<std::int32_t, 5>{0, 1, 0, 1, 0});
    kit->recordGameCall(kMainTitleTurnSite, kMainTurn,
                        std::array<std::int32_t, 3>{wrapSub(360, wrapMul(6, count)), 116, 4});
    kit->readWord(kMainTitleColourSite, 235);
    const std::int32_t shade = wrapAdd(whole(kit->ease(kMainTitleEaseSite, count, 60, 162)), 30);
    kit->recordGameCall(kMainTitleShadeSite, kMainPanelSelect, std::array<std::int32_t, 5>{0, 1, 2, 1, shade});
    if (count <= 80) return;
    const auto action = static_cast<std::uint32_t>(selected().action);
    // An action has 80 bytes of help, two lines of 40: action 1 reads 0x32BD80 and 0x32BDA8. The
    // base itself lies inside the entry rows, so actions have to start at 1.
    drawHelpLine(0x32BD30 + 80u * action, 352);
    drawHelpLine(0x32BD58 + 80u * action, 372);
    kit->recordGameCall(kMainTitleHelpSite, kMainPictureSelect, std::array<std::int32_t, 1>{3});
}

void PauseContext::drawHelpLine(std::uint32_t textAddress, std::int32_t y) {
    const std::uint32_t text = formatAlone(*kit, textAddress);
    const std::int32_t w = kit->textWidth(kMainHelpWidthSite, 17, text);
    const std::uint32_t colour = kit->readWord(kMainHelpColourSite, 235);
    kit->drawText(kMainHelpTextSite, 17, centredOn(320, w), y, text, colour);
}

void PauseContext::drawEntryRows(std::int32_t count) {
    for (std::int32_t i = 0; i < 5; ++i) {
        // Rows come in three ticks apart. n is 5 * (count - 60 - 3 * i), so a row starts at 5; at
        // count 70, row 2 has 20.
        if (count <= 3 * i + 60) continue;
        const std::int32_t n = wrapSub(wrapSub(wrapMul(5, count), 300), 15 * i);
        const bool item = i >= 1 && i <= lastEntry + 1;
        std::int32_t e = 0;
        // The chosen item settles at 192 and the other items at 64; the title and the retries row
        // stop at 128.
        if (item) {
            e = i == cursor() + 1 ? std::min(n, 128) + 64 : std::min(n, 64);
        } else {
            e = std::min(n, 128);
        }
        const auto byte = static_cast<std::uint32_t>(e) & 0xFFu;
        const PauseEntry& entry = entries[static_cast<std::size_t>(i)];
        // The title and the items. With three items, row 4 is left over for the retries of mode 0;
        // in mode 2 the fourth item takes it.
        if (i <= lastEntry + 1) {
            // Moves the top byte by byte - 128: 64 lowers it by 64, 192 raises it by 64 and 128
            // leaves it as read. Unsigned wrapping carries the negative case.
            const std::uint32_t colour = kit->readWord(kMainRowColourSite, 235) + ((byte - 128u) << 24);
            kit->recordGameCall(kMainRowLabelSite, kMainBoxSprite,
                                std::array<std::int32_t, 4>{wrapAdd(entry.action, 21), 254, entry.y, asInt(colour)});
        } else if (mode == 0 && i == lastEntry + 2) {
            const std::uint32_t colour = kit->readWord(kMainRowColourSite, 235) + ((byte - 128u) << 24);
            kit->recordGameCall(kMainRetriesLabelSite, kMainBoxSprite,
                                std::array<std::int32_t, 4>{27, 254, entry.y, asInt(colour)});
            std::uint32_t digit = kit->readWord(kMainRetriesColourSite, 232);
            // In the top byte n + 128 is the same as n - 128, so 5 lowers it by 123 and 128 adds
            // nothing. That meets the plain word used for larger n without a jump.
            if (n <= 128) digit += static_cast<std::uint32_t>(wrapAdd(n, 128)) << 24;
            // Digit sprites follow each other from 28, so 2 retries pick sprite 30.
            kit->recordGameCall(kMainRetriesDigitSite, kMainBoxSprite,
                                std::array<std::int32_t, 4>{wrapAdd(retriesLeft(), 28), 344, entry.y, asInt(digit)});
        }
    }
}

void PauseContext::drawSpinningLetter(std::int32_t t, std::int32_t letterIndex,
                                      const std::array<std::uint32_t, 4>& sites, std::int32_t a, std::uint32_t xAddress,
                                      std::uint32_t scaleAddress) {
    const PauseEntry& entry = selected();
    // letterIndex keeps growing and wraps by the length: 6 in a text of 4 is letter 2. A length of
    // 0 would divide by zero, so it takes letter 0.
    const std::int32_t k = entry.length <= 0 ? 0 : letterIndex % entry.length;
    const std::uint32_t letter = kit->exeByte(entry.text + static_cast<std::uint32_t>(k));
    // Glyphs start at character code 33, so code 65 is glyph 32.
    const std::int32_t g = static_cast<std::int32_t>(letter) - 33;
    const std::int32_t phase = t % 60;

    // Colour word 227 is faded for this letter and has to be restored at the end, because
    // drawMainFrame reads the same word later in the tick.
    kit->saveWord(sites[0], 0, 227);
    kit->fadeWord(sites[0], 227, 127 - whole(kit->envelope(kMainLetterEnvelopeSite, phase, 10, 10, 50, 20)));
    kit->recordGameCall(sites[1], kMainLetterCall, std::array<std::int32_t, 3>{a, g, 0xA300});
    // The drift of 1/40 a tick starts over with the phase, but the turn follows t and is not
    // reset: at t 60 the angle is 240, wrapped to -120.
    const float x = kit->exeFloat(xAddress) - static_cast<float>(phase) / 40.0f;
    const float turn = kit->exeFloat(scaleAddress) * static_cast<float>(wrapDegrees(wrapMul(4, t)));
    const std::uint32_t colour = kit->readWord(sites[2], 227);
    // The command takes one list of 32-bit words, so floats go in as bit patterns beside the plain
    // integers.
    const std::array<std::int32_t, 8> words = {g,
                                               0xA300,
                                               floatBits(310.0f),
                                               floatBits(212.0f),
                                               floatBits(x),
                                               asInt(colour),
                                               floatBits(turn),
                                               floatBits(260.0f)};
    kit->commandFloats(0x800, asInt(sites[1]), words);
    kit->restoreWord(sites[3], 0, 227);
}

void PauseContext::drawMarker(std::int32_t count) {
    // The opening circle, radius 120 round (320, 224). The angle goes from 180 at count 0 to -180
    // at count 60, one full turn. The sine is subtracted because y grows downwards.
    if (count <= 60) {
        const std::int32_t c = wrapSub(180, wrapMul(6, count));
        const float angle = static_cast<float>(wrapDegrees(c)) * kit->exeFloat(0x333470);
        setPool(pause_pool::markerX, whole(320.0f + core::cosf(angle) * 120.0f));
        setPool(pause_pool::markerY, whole(224.0f - core::sinf(angle) * 120.0f));
    } else {
        // One pixel a tick up to x 244, the place retireTransition sets outright.
        if (poolInt(pause_pool::markerX) < 244) setPool(pause_pool::markerX, poolInt(pause_pool::markerX) + 1);
        glideMarker();
    }
    drawMarkerAt(poolInt(pause_pool::markerX), poolInt(pause_pool::markerY), count, 0x333474);
}

// min and max stop the last step at the target, so y 175 with target 176 goes to 176 and not past
// it. y is read once, so at most one of the two steps runs.
void PauseContext::glideMarker() {
    const std::int32_t target = wrapAdd(wrapMul(rowStep, cursor()), 176);
    const std::int32_t y = poolInt(pause_pool::markerY);
    if (y < target) setPool(pause_pool::markerY, std::min(y + 2, target));
    if (y > target) setPool(pause_pool::markerY, std::max(y - 2, target));
}

void PauseContext::drawMarkerAt(std::int32_t x, std::int32_t y, std::int32_t count, std::uint32_t spinAddress) {
    const std::uint32_t colour = kit->readWord(kMainMarkerColourSite, 235);
    kit->recordGameCall(kMainMarkerSite, kMainBoxSprite, std::array<std::int32_t, 4>{32, x - 8, y - 8, asInt(colour)});
    // The two sparks sit opposite each other on an ellipse round (x, y) with half-axes of 16 and
    // 8.
    const std::int32_t c = wrapSub(180, wrapMul(6, count));
    const float spin = static_cast<float>(wrapDegrees(c)) * kit->exeFloat(spinAddress);
    const std::int32_t l = whole(core::cosf(spin) * 16.0f);
    const std::int32_t o = whole(core::sinf(spin) * 8.0f);
    kit->recordGameCall(kMainSparkSite, kMainBoxSprite,
                        std::array<std::int32_t, 4>{33, x + l - 4, y + o - 4, asInt(colour)});
    kit->recordGameCall(kMainSparkSite, kMainBoxSprite,
                        std::array<std::int32_t, 4>{33, x - l - 4, y - o - 4, asInt(colour)});
}

void PauseContext::drawMainFrame(std::int32_t count) {
    if (count > 60) {
        const std::uint32_t colour = kit->readWord(kMainFrameColourSite, 227);
        kit->drawLine(kMainFrameLineSite, 260, 144, 380, 144, colour, colour, kMask);
        kit->drawLine(kMainFrameLineSite, 260, 296, 380, 296, colour, colour, kMask);
        // Two a tick up to 64, reached at count 92.
        const std::int32_t alpha = std::min(wrapMul(2, count - 60), 64);
        const std::array<float, 1> one = {1.0f};
        kit->recordGameCall(kMainFrameShadeSite, kMainShade,
                            std::array<std::int32_t, 2>{0, asInt(withAlpha(alpha, 0x404040))}, one);
    }
    kit->recordGameCall(kMainFrameSelectSite, kMainPictureSelect, std::array<std::int32_t, 1>{4});
    // Drawn last, so the quad lies over what the page drew before it.
    const std::int32_t veil = whole(kit->ease(kMainVeilEaseSite, count, 60, 64));
    kit->drawQuad(kMainVeilSite, kMainVeilPicture, 0, 0, 640, 448, withAlpha(veil, 0), kMask, 1);
}

} // namespace varnel::ui::menu::screens
