// The factory's name entry, colour-scheme choice and number.
#include "ui/menu/screens/factory/factory.hpp"

#include "ui/menu/screens/entry/name_entry.hpp"
#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <cstring>

namespace varnel::ui::menu::screens {
namespace {

// The name states' record: the grid cursor (words 0..2), the name kept on
// entry (bytes 12..28), the second name (bytes 36..44) and whether this
// visit has kept them (byte 48).
constexpr std::size_t kFnNameWords = 15;
constexpr std::size_t kFnKeptName = 12;
constexpr std::size_t kFnKeptSecond = 36;
constexpr std::size_t kFnKeptMark = 48;
// The number's record lies after it, at pool word 16: five words, then the
// five animators.
constexpr std::size_t kFnNumberAt = 16;
constexpr std::size_t kFnNumberWords = 5 + 6 * 5;

constexpr std::uint32_t kNumberTitle = 0x3303B0;
constexpr std::uint32_t kNumberCaption = 0x3349D0;
constexpr std::uint32_t kNumberLetters = 0x3349D8;
constexpr std::uint32_t kLetterAdvances = 0x3090B0;
constexpr std::int32_t kFactoryVeilBlock = 0x1D6AD00;

constexpr std::uint32_t kFnFadeInSite = 0x2C5100;
constexpr std::uint32_t kFnHintSite = 0x2C5104;
constexpr std::uint32_t kFnMessageSite = 0x2C5108;
constexpr std::uint32_t kFnFadeOutSite = 0x2C510C;
constexpr std::uint32_t kFnBackdropSites = 0x2C5110; // + 4 x state
constexpr std::uint32_t kFcQuerySite = 0x2C5120;
constexpr std::uint32_t kFcCursorSite = 0x2C5124;
constexpr std::uint32_t kFcDecideSite = 0x2C5128;
constexpr std::uint32_t kFcCancelSite = 0x2C512C;
constexpr std::uint32_t kNmAnimatorSite = 0x2C5140;
constexpr std::uint32_t kNmPromptSite = 0x2C5144;
constexpr std::uint32_t kNmHintSite = 0x2C5148;
constexpr std::uint32_t kNmFadeSite = 0x2C514C;
constexpr std::uint32_t kNmCueSite = 0x2C5150;
constexpr std::uint32_t kNmTextSite = 0x2C5154;
constexpr std::uint32_t kNmSpriteSite = 0x2C5158;
constexpr std::uint32_t kNmEaseSite = 0x2C515C;
constexpr std::uint32_t kNmWordSite = 0x2C5160;
constexpr std::uint32_t kNmLineSite = 0x2C5164;
constexpr std::uint32_t kNmLettersSite = 0x2C5168;
constexpr std::uint32_t kNmDrumSite = 0x2C2000;

constexpr std::uint16_t kFnUp = 0x1000;
constexpr std::uint16_t kFnRight = 0x2000;
constexpr std::uint16_t kFnDown = 0x4000;
constexpr std::uint16_t kFnLeft = 0x8000;

std::uint8_t* namePoolBytes(std::uint32_t* pool) { return reinterpret_cast<std::uint8_t*>(pool); }

// The bytes up to and with the zero, at most `limit`.
void keepNameBytes(std::uint8_t* to, const char* from, std::size_t limit) {
    for (std::size_t i = 0; i < limit; ++i) {
        to[i] = static_cast<std::uint8_t>(from[i]);
        // The zero is copied before the loop ends, so a short name stays terminated and the bytes
        // after it keep what they held; a name that fills the limit is copied without one.
        if (from[i] == 0) break;
    }
}
void putNameBytes(char* to, const std::uint8_t* from, std::size_t limit) {
    for (std::size_t i = 0; i < limit; ++i) {
        to[i] = static_cast<char>(from[i]);
        if (from[i] == 0) break;
    }
}

bool hasExeReader(const kit::Kit& kit) {
    return kit.services->tables != nullptr && kit.services->tables->ext != nullptr &&
           kit.services->tables->ext->reader != nullptr;
}

// Unpacks the grid cursor from the first three pool words, lets nameEntryStep move it and packs it
// again, so the cursor outlives the frame. The page is drawn after the step and before the caller
// changes word 1, so it belongs to the name just worked on.
void nameEntryFrame(kit::Kit& kit, std::uint32_t* pool, bool second, std::int32_t& answer) {
    MenuWork& w = *kit.work;
    w.word(15) = second ? 9 : 8;
    w.word(7) += 1;
    GridCursor cursor{asInt(pool[0]), asInt(pool[1]), asInt(pool[2])};
    answer = nameEntryStep(kit, cursor, second);
    pool[0] = static_cast<std::uint32_t>(cursor.column);
    pool[1] = static_cast<std::uint32_t>(cursor.row);
    pool[2] = static_cast<std::uint32_t>(cursor.window);
    drawNameFieldPage(kit, w.word(1) == 1);
}

void numberCue(kit::Kit& kit, std::int32_t cue) { kit.callGame(kNmCueSite, kCue, {cue, 0xFFFF, 0}); }

// The fields lie at words 16 to 20 and the five animators, six words each, at 21 to 50, clear of
// the customisation's page at 64. The record is a copy, which storeNumberRecord has to put back.
NumberRecord loadNumberRecord(const MenuWork& w, int row) {
    NumberRecord r;
    r.stage = asInt(w.pool(row, kFnNumberAt));
    r.spare = asInt(w.pool(row, kFnNumberAt + 1));
    r.step = asInt(w.pool(row, kFnNumberAt + 2));
    r.cursor = asInt(w.pool(row, kFnNumberAt + 3));
    r.value = asInt(w.pool(row, kFnNumberAt + 4));
    for (std::size_t i = 0; i < 5; ++i) {
        std::array<std::uint32_t, 6> words{};
        for (std::size_t k = 0; k < 6; ++k) words[k] = w.pool(row, kFnNumberAt + 5 + 6 * i + k);
        r.animators[i] = kit::Animator::at(words.data());
    }
    return r;
}
void storeNumberRecord(MenuWork& w, int row, const NumberRecord& r) {
    w.pool(row, kFnNumberAt) = static_cast<std::uint32_t>(r.stage);
    w.pool(row, kFnNumberAt + 1) = static_cast<std::uint32_t>(r.spare);
    w.pool(row, kFnNumberAt + 2) = static_cast<std::uint32_t>(r.step);
    w.pool(row, kFnNumberAt + 3) = static_cast<std::uint32_t>(r.cursor);
    w.pool(row, kFnNumberAt + 4) = static_cast<std::uint32_t>(r.value);
    for (std::size_t i = 0; i < 5; ++i) r.animators[i].storeAt(&w.pool(row, kFnNumberAt + 5 + 6 * i));
}

// Replaces the top byte and leaves the three colour bytes; alpha has to lie in 0..255 to fit that
// byte.
std::uint32_t alphaOver(std::uint32_t colour, std::int32_t alpha) {
    return (colour & 0xFFFFFFu) | static_cast<std::uint32_t>(alpha) << 24;
}

// The two colour words mixed channel by channel, k of n toward the second.
std::uint32_t blendColours(std::uint32_t from, std::uint32_t to, std::int32_t k, std::int32_t n) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const auto a = static_cast<std::int32_t>(from >> shift & 0xFFu);
        const auto b = static_cast<std::int32_t>(to >> shift & 0xFFu);
        // Signed arithmetic, so a channel can fall as well as rise: from 200 to 100 at 3 of 10
        // gives 200 - 30 = 170. k must stay within 0..n, or a channel could spill into its
        // neighbour.
        out |= static_cast<std::uint32_t>(a + (b - a) * k / n) << shift;
    }
    return out;
}

// The box highlight's alpha: none while its animator waits, growing while it runs.
std::int32_t boxAlpha(kit::Kit& kit, std::int32_t number, const kit::Animator& a) {
    const std::int32_t state = kit.animatorState(kNmAnimatorSite, number, a);
    if (state == 0) return 0;
    // The highlight's animator runs to 20, where 128 is reached; 10 gives 64.
    if (state == 1) return kit.animatorValue(kNmAnimatorSite, number, a) * 128 / 20;
    return 128;
}

} // namespace

// Word 1 is the state, 1 for the first name and 2 for the second, and word 10 the phase. The step
// works on a copy of the pool's first 15 words, which hold the cursor and the kept names, and
// writes it back at the end. Names are edited in the career itself, so backing out relies on the
// kept copies.
MenuResult factoryNameStep(kit::Kit& kit, std::size_t row) {
    MenuWork& w = *kit.work;
    const std::uint32_t state = w.word(1);
    if (!hasExeReader(kit)) return factoryNotPorted(state);
    career::CareerRecord& record = *kit.services->career;
    const auto r = static_cast<int>(row);
    std::array<std::uint32_t, kFnNameWords> pool{};
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = w.pool(r, i);
    std::uint8_t* bytes = namePoolBytes(pool.data());

    // Both names are kept once a visit, before it can change them: on the
    // first state's set-up, or on the first frame of a visit that starts
    // without it (the first name at phase -2, the second name at once), so
    // backing out puts back what the visit found.
    const auto keepNames = [&] {
        keepNameBytes(bytes + kFnKeptName, record.name.data(), 17);
        keepNameBytes(bytes + kFnKeptSecond, record.shortName.data(), 9);
        bytes[kFnKeptMark] = 1;
    };
    if (bytes[kFnKeptMark] == 0 && !(state == 1 && w.word(10) == 0)) keepNames();

    std::int32_t answer = kNameGoingOn;
    if (state == 1) {
        // Phase -2 counts as entry as well; only 0, the fade-in, and 3, the fade-out, keep the
        // grid from running.
        bool entry = w.word(10) != 0 && w.word(10) != 3;
        if (w.word(10) == 0) {
            const std::int32_t step = kit.fadeInStep(kFnFadeInSite);
            if (step == 1) {
                w.word(10) = 1;
                entry = true;
            } else if (step == 2) {
                kit.selectHintStrip(kFnHintSite, 10);
                w.word(11) = 0;
                w.word(12) = 0;
                w.word(7) = 0;
                w.word(8) = 0;
                kit.startMessage(kFnMessageSite, wordOf(kit, 113));
                w.word(15) = 8;
                keepNames();
            }
        } else if (w.word(10) == 3 && kit.fadeOutStep(kFnFadeOutSite)) {
            w.word(1) = 0;
            w.word(10) = 0;
            // Put back only when the fade-out is over, so the typed name stays in place while the
            // page fades. The second name needs nothing here, because state 2 restores it before
            // returning to state 1. Clearing the mark makes the next visit keep the names afresh.
            putNameBytes(record.name.data(), bytes + kFnKeptName, 17);
            bytes[kFnKeptMark] = 0;
        }
        if (entry) {
            nameEntryFrame(kit, pool.data(), false, answer);
            if (answer == kNameAccepted) {
                w.word(10) = 1;
                // The second name starts without a fade, at phase 1. The mark stays set, so state
                // 2 does not keep the names again and the first name's old text survives for a
                // later back-out.
                w.word(1) = 2;
                w.word(7) = 20;
                w.word(8) = 0;
            } else if (answer == kNameBack) {
                w.word(10) = 3;
            }
        }
    } else {
        kit.selectHintStrip(kFnHintSite, 10);
        if (w.word(10) == 2) {
            if (kit.fadeOutStep(kFnFadeOutSite)) {
                w.word(1) = 0;
                w.word(10) = 0;
                // Both names were accepted, so nothing is put back; clearing the mark lets the
                // next visit take new copies.
                bytes[kFnKeptMark] = 0;
            }
        } else {
            nameEntryFrame(kit, pool.data(), true, answer);
            if (answer == kNameAccepted) {
                w.word(10) = 2;
            } else if (answer == kNameBack) {
                // Backing out of the second name undoes it at once and returns to the first, which
                // keeps its accepted text until the player backs out of that too.
                putNameBytes(record.shortName.data(), bytes + kFnKeptSecond, 9);
                w.word(1) = 1;
                w.word(8) = 0;
            }
        }
    }
    for (std::size_t i = 0; i < pool.size(); ++i) w.pool(r, i) = pool[i];
    drawFactoryBackdrop(kit, kFnBackdropSites + 4 * state);
    return {};
}

// Two things must finish, in either order, before the choice opens: the query and the fade-in.
// Word 23 counts them, and the phase shows which is left: -2 both, -1 the query, 0 the fade-in. At
// a count of 2 the phase becomes 1 and the count returns to 0.
MenuResult factoryChoiceStep(kit::Kit& kit) {
    MenuWork& w = *kit.work;
    if (!hasExeReader(kit)) return factoryNotPorted(3);
    kit.selectHintStrip(kFnHintSite, 1);
    const auto phase = [&] { return asInt(w.word(10)); };
    if (phase() == -2 || phase() == -1) {
        if (kit.queryAndRecord(kFcQuerySite, 755, 1, 2) == 1) {
            w.word(23) += 1;
            w.word(10) = 0;
        }
    }
    // A count of 2 at phase 0 means the fade-in ended first and the query has just followed, so
    // the fade must not be stepped again.
    if ((phase() == 0 || phase() == -2) && w.word(23) != 2) {
        const std::int32_t step = kit.fadeInStep(kFnFadeInSite);
        if (step == 1) {
            w.word(10) = static_cast<std::uint32_t>(-1);
            w.word(23) += 1;
        } else if (step == 2) {
            w.word(7) = 20;
            w.word(11) = static_cast<std::uint32_t>(static_cast<std::int8_t>(kit.services->career->miscC));
            w.word(13) = w.word(11);
        }
    }
    if (w.word(23) == 2) {
        w.word(10) = 1;
        w.word(23) = 0;
    }
    w.word(15) = 10;
    if (phase() == 1 && kit.moveCursor(kFcCursorSite, 4, 1, 0, 0)) w.word(7) = 0;
    // Phase 2 is the fade-out after decide. The deciding frame already makes the first fade step,
    // and phase 2 repeats it until the fade reports its end; only then is the scheme written.
    if (phase() == 2 || (phase() == 1 && kit.decidePressed(kFcDecideSite, 0) != 0)) {
        if (!kit.fadeOutStep(kFnFadeOutSite)) {
            w.word(10) = 2;
        } else {
            w.word(1) = 0;
            kit.services->career->miscC = static_cast<std::uint8_t>(w.word(11));
            w.word(10) = 0;
            // Called after the scheme is in the career record, because the call is handed nothing
            // but the kit.
            applySchemeColours(kit);
        }
    }
    // Leaving by cancel fades the same way but does not write word 11 to the career, so the old
    // scheme stands.
    if (phase() == 3 || (phase() == 1 && kit.cancelPressed(kFcCancelSite, 0) != 0)) {
        if (!kit.fadeOutStep(kFnFadeOutSite)) {
            w.word(10) = 3;
            drawSchemeChoice(kit);
        } else {
            w.word(1) = 0;
            w.word(10) = 0;
        }
    } else if (phase() > 0) {
        drawSchemeChoice(kit);
    }
    drawFactoryBackdrop(kit, kFnBackdropSites + 12);
    return {};
}

void drawFactoryBackdrop(kit::Kit& kit, std::uint32_t site) {
    // Word 246 is faded just for the two bands, then restored so that later drawing finds its old
    // colour. The bands cover rows 0 to 107 and 320 to 447 and leave the middle clear.
    kit.saveWord(site, 0, 246);
    kit.fadeWord(site, 246, 30);
    kit.drawQuad(site, kFactoryVeilBlock, 0, 0, 640, 108, colourOf(kit, 246), kMask, 1);
    kit.drawQuad(site, kFactoryVeilBlock, 0, 320, 640, 128, colourOf(kit, 246), kMask, 1);
    kit.restoreWord(site, 0, 246);
    drawTileBackdrop(kit);
}

// Stage 0 sets the record up and draws nothing; stage 1 goes through fade-in, input and fade-out.
// numberInput changes the record and says when to go on, drawNumberPage only reads it, and the
// record is stored again at the end of the frame.
MenuResult factoryNumberStep(kit::Kit& kit, std::size_t row) {
    MenuWork& w = *kit.work;
    const auto r = static_cast<int>(row);
    NumberRecord n = loadNumberRecord(w, r);
    // The animators move on here, once a frame; the input and the drawing below work from the
    // advanced values, so a second pass would double their speed.
    for (kit::Animator& a : n.animators) a.advance();
    if (n.stage == 0) {
        w.word(10) = 0;
        n.spare = 0;
        n.step = 0;
        n.cursor = 0;
        n.value = kit.services->career->countdown;
        // Animators 4 to 8 are the bar, the two boxes and the two drums. The first three run to 20
        // and the drums to 10, and the divisors in boxAlpha and in the drums' colour mix depend on
        // these lengths.
        for (std::int32_t i = 0; i < 5; ++i)
            kit.animatorSetup(kNmAnimatorSite, 4 + i, n.animators[static_cast<std::size_t>(i)], 0, 0, i < 3 ? 20 : 10,
                              1);
        kit.animatorRestart(kNmAnimatorSite, 4, n.animators[0]);
        kit.setPrompt(kNmPromptSite, 27);
        kit.selectHintStrip(kNmHintSite, 1);
        n.stage = 1;
    } else if (n.stage == 1) {
        bool advance = false;
        bool leaving = false;
        if (n.step == 0) {
            if (kit.fadeInStep(kFnFadeInSite) == 1) {
                w.word(10) = 1;
                advance = true;
            }
        } else if (n.step == 1) {
            advance = numberInput(kit, n);
        } else if (n.step == 2) {
            leaving = kit.fadeOutStep(kFnFadeOutSite);
        }
        drawNumberPage(kit, n);
        if (advance) n.step += 1;
        if (leaving) {
            for (std::int32_t i = 0; i < 5; ++i)
                kit.animatorRelease(kNmAnimatorSite, 4 + i, n.animators[static_cast<std::size_t>(i)]);
            n.stage = 2;
            w.word(1) = 0;
            w.word(10) = 0;
            kit.selectHintStrip(kNmHintSite, 2);
            // Stored as 0, so the next visit sets up again and takes the value from the career
            // anew.
            n.stage = 0;
        }
    }
    storeNumberRecord(w, r, n);
    return {};
}

// One action a frame: decide comes before cancel, then right, left, up and down, and each returns.
// The value is edited in the record and reaches the career only through decide.
bool numberInput(kit::Kit& kit, NumberRecord& n) {
    MenuWork& w = *kit.work;
    const flow::PadWords& pad = (*kit.pads)[0];
    auto& a = n.animators;
    if (pad.decide != 0) {
        // On a digit, decide only closes it and returns the cursor to 0; another decide there
        // stores the number and leaves.
        if (n.cursor == 1 || n.cursor == 2) {
            kit.selectHintStrip(kNmHintSite, 1);
            numberCue(kit, 0);
            kit.animatorRestart(kNmAnimatorSite, 4, a[0]);
            const std::size_t box = static_cast<std::size_t>(n.cursor);
            kit.animatorReverse(kNmAnimatorSite, 4 + n.cursor, a[box]);
            n.cursor = 0;
            return false;
        }
        w.word(10) = 2;
        numberCue(kit, 2);
        kit.services->career->countdown = static_cast<std::int8_t>(n.value);
        return true;
    }
    if (pad.cancel != 0) {
        w.word(10) = 3;
        numberCue(kit, 1);
        return true;
    }
    const std::uint16_t d = pad.pressed;
    if ((d & kFnRight) != 0) {
        // Right goes 0, 1, 2, 0. The highlight of the box being left runs backward and that of the
        // new box forward; at 0 no box is chosen.
        n.cursor = n.cursor >= 2 ? 0 : n.cursor + 1;
        kit.selectHintStrip(kNmHintSite, n.cursor != 0 ? 10 : 1);
        if (n.cursor == 1) {
            kit.animatorForward(kNmAnimatorSite, 5, a[1]);
        } else if (n.cursor == 2) {
            kit.animatorReverse(kNmAnimatorSite, 5, a[1]);
            kit.animatorForward(kNmAnimatorSite, 6, a[2]);
        } else {
            kit.animatorReverse(kNmAnimatorSite, 6, a[2]);
        }
        numberCue(kit, 0);
        kit.animatorRestart(kNmAnimatorSite, 4, a[0]);
        return false;
    }
    if ((d & kFnLeft) != 0) {
        // Left goes the other way round: 0, 2, 1, 0.
        n.cursor = n.cursor <= 0 ? 2 : n.cursor - 1;
        kit.selectHintStrip(kNmHintSite, n.cursor == 0 ? 1 : 10);
        if (n.cursor == 0) {
            kit.animatorReverse(kNmAnimatorSite, 5, a[1]);
        } else if (n.cursor == 1) {
            kit.animatorForward(kNmAnimatorSite, 5, a[1]);
            kit.animatorReverse(kNmAnimatorSite, 6, a[2]);
        } else {
            kit.animatorForward(kNmAnimatorSite, 6, a[2]);
        }
        numberCue(kit, 0);
        kit.animatorRestart(kNmAnimatorSite, 4, a[0]);
        return false;
    }
    const bool digit = n.cursor == 1 || n.cursor == 2;
    if (digit && (d & kFnUp) != 0) {
        if (n.cursor == 1) {
            // The units stay as they are: 42 gives 52, and 95 would give 105, so it comes round to
            // 5.
            n.value = n.value + 10 > 99 ? n.value % 10 : n.value + 10;
            kit.animatorReverse(kNmAnimatorSite, 7, a[3]);
        } else {
            // No carry into the tens: 49 gives 40.
            n.value = n.value % 10 == 9 ? n.value - 9 : n.value + 1;
            kit.animatorReverse(kNmAnimatorSite, 8, a[4]);
        }
        numberCue(kit, 4);
        return false;
    }
    if (digit && (d & kFnDown) != 0) {
        if (n.cursor == 1) {
            // 95 gives 85, and 5 comes round to 95.
            n.value = n.value < 10 ? n.value + 90 : n.value - 10;
            kit.animatorForward(kNmAnimatorSite, 7, a[3]);
        } else {
            // No borrow from the tens: 40 gives 49.
            n.value = n.value % 10 == 0 ? n.value + 9 : n.value - 1;
            kit.animatorForward(kNmAnimatorSite, 8, a[4]);
        }
        numberCue(kit, 4);
        return false;
    }
    return false;
}

void drawNumberPage(kit::Kit& kit, const NumberRecord& n) {
    const auto& a = n.animators;
    kit.drawText(kNmTextSite, 0, 10, 70, kNumberTitle, colourOf(kit, 251));
    if (n.cursor == 0) {
        const std::int32_t t =
            kit.animatorState(kNmAnimatorSite, 4, a[0]) == 0 ? 60 : kit.animatorValue(kNmAnimatorSite, 4, a[0]);
        kit.drawSprite(kNmSpriteSite, 95, 42, 124, kMask, 1, colourOf(kit, 251));
        kit.saveWord(kNmWordSite, 0, 251);
        kit.fadeWord(kNmWordSite, 251, wrapSub(127, whole(kit.ease(kNmEaseSite, t, 18, 127))));
        const std::int32_t b = whole(kit.ease(kNmEaseSite, t, 18, kit.textWidth(kNmTextSite, 0, kNumberCaption)));
        // The bar starts at 60 and its end piece at b + 72, which is 60 plus the width b + 12:
        // with b at 100 the width is 112 and the end piece stands at 172.
        kit.drawSpriteVariant(kNmSpriteSite, 82, 60, 122, wrapAdd(b, 12), colourOf(kit, 251));
        kit.drawSprite(kNmSpriteSite, 86, wrapAdd(b, 72), 122, kMask, 1, colourOf(kit, 251));
        kit.restoreWord(kNmWordSite, 0, 251);
    }
    kit.drawText(kNmTextSite, 0, 72, 126, kNumberCaption, colourOf(kit, n.cursor != 0 ? 251 : 248));

    const std::array<std::array<std::int32_t, 6>, 4> shading = {{
        {0, 40, 640, 160, asInt(0x80000000u), 0},
        {0, 0, 640, 40, asInt(0x80000000u), asInt(0x80000000u)},
        {0, 268, 640, 388, 0, asInt(0x80000000u)},
        {0, 388, 640, 448, asInt(0x80000000u), asInt(0x80000000u)},
    }};
    for (const auto& box : shading) kit.commandFloats(0xA01, 0, box);

    const std::uint32_t rim = colourOf(kit, 243);
    const std::array<std::uint32_t, 2> boxColours = {alphaOver(rim, boxAlpha(kit, 5, a[1])),
                                                     alphaOver(rim, boxAlpha(kit, 6, a[2]))};
    const auto rollOf = [&](std::int32_t number, const kit::Animator& roll) {
        return kit.animatorState(kNmAnimatorSite, number, roll) == 1 ? kit.animatorValue(kNmAnimatorSite, number, roll)
                                                                     : 0;
    };
    const std::array<std::int32_t, 2> rolls = {rollOf(7, a[3]), rollOf(8, a[4])};
    // Each box has two edges 126 apart, and the edge at 424 belongs to both, so it is drawn once
    // in each box's colour.
    constexpr std::array<std::array<std::int32_t, 2>, 4> edges = {{{298, 0}, {424, 0}, {424, 1}, {550, 1}}};
    for (const auto& [x, box] : edges) {
        const std::uint32_t c = boxColours[static_cast<std::size_t>(box)];
        // The dashes are 4 apart and move 2 for each count of the roll. A full roll of 10 moves
        // them 20, five whole gaps, so they end in line with the resting pattern.
        const std::int32_t top = 2 * rolls[static_cast<std::size_t>(box)];
        for (std::int32_t k = 0; k < 112; ++k)
            kit.drawLine(kNmLineSite, x, top + 4 * k, x + 3, top + 4 * k, c, c, kMask);
    }

    // The caption in the letter meshes.
    const std::uint32_t letterColour = colourOf(kit, 243);
    const std::array<float, 3> captionAt = {111.0f, 245.0f, 2.0f};
    kit.recordGameCall(kNmLettersSite, 0x2B71C8,
                       std::array<std::int32_t, 3>{asInt(kNumberLetters), 0, asInt(letterColour)}, captionAt);
    float x = 111.0f;
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t c = kit.exeByte(kNumberLetters + i);
        if (c == 0) break;
        const std::uint32_t next = kit.exeByte(kNumberLetters + i + 1);
        if (c != ' ') {
            // Glyph 0 is the character with code 33, so A, code 65, is glyph 32.
            const std::array<std::int32_t, 7> glyph = {asInt(c) - 33,     asInt(letterColour), floatBits(x),
                                                       floatBits(245.0f), floatBits(2.0f),     floatBits(0.0f),
                                                       floatBits(0.0f)};
            kit.commandFloats(0xA00, 0, glyph);
        }
        // The advance depends on this character and the next, plus 180, scaled by the letters'
        // size 2.0 over 32: table values of 100 and 120 give 400 x 2 / 32 = 25.
        const float advance = kit.exeFloat(kLetterAdvances + 4 * next) + kit.exeFloat(kLetterAdvances + 4 * c) + 180.0f;
        x = x + advance * 2.0f / 32.0f;
    }

    // The two drums.
    struct Drum {
        std::int32_t digit;
        float x;
        std::uint32_t factorA, factorB, scale;
        std::array<std::uint32_t, 3> places;
        // Indexes into the record's animators: the drum's roll and its box highlight.
        std::size_t roll, box;
    };
    const std::array<Drum, 2> drums = {{
        {n.value / 10, 362.0f, 0x333A8C, 0x333A90, 0x333A9C, {0x333AA0, 0x333AA4, 0x333AA8}, 3, 1},
        {n.value % 10, 488.0f, 0x333A94, 0x333A98, 0x333AAC, {0x333AB0, 0x333AB4, 0x333AB8}, 4, 2},
    }};
    const std::uint32_t dark = colourOf(kit, 240);
    for (const Drum& drum : drums) {
        const bool rolling = (a[drum.roll].flags & kit::Animator::kRunning) != 0;
        // The value has already changed when a roll starts, and while it lasts the drum is drawn
        // about the digit after the new one: for 4, s is 5 and the glyphs are 3, 4, 6 and 5.
        const std::int32_t s = rolling ? (drum.digit + 1) % 10 : drum.digit;
        float r = 0.0f;
        if (rolling) {
            const float turned = kit.exeFloat(drum.factorA) * static_cast<float>(a[drum.roll].value);
            r = kit.exeFloat(drum.factorB) * turned / 10.0f;
        }
        const kit::Animator& lit = a[drum.box];
        // A rolling drum goes from the letter colour to the dark one as its animator nears 10;
        // otherwise its colour follows the box highlight, 0 to 20, so the digit under the cursor
        // is lit.
        const std::uint32_t colour = rolling
                                         ? blendColours(letterColour, dark, a[drum.roll].value, 10)
                                         : blendColours(dark, letterColour,
                                                        (lit.flags & kit::Animator::kRunning) != 0
                                                            ? lit.value
                                                            : ((lit.flags & kit::Animator::kFinished) != 0 ? 20 : 0),
                                                        20);
        const float scale = kit.exeFloat(drum.scale);
        const auto glyphAt = [&](std::int32_t digit, float offset) {
            // The digits follow the same numbering as the caption's letters: code 48 for 0, less
            // 33, is 15.
            drawMeshGlyph(kit, kNmDrumSite, 15 + digit, colour, drum.x, 243.0f, scale, offset, -1200.0f);
        };
        if (rolling) glyphAt((s + 8) % 10, kit.exeFloat(drum.places[0]) + r);
        glyphAt((s + 9) % 10, kit.exeFloat(drum.places[1]) + r);
        glyphAt((s + 1) % 10, kit.exeFloat(drum.places[2]) + r);
        glyphAt(s, r);
    }

    const std::uint32_t scan = colourOf(kit, 128);
    for (std::int32_t y = 0; y <= 444; y += 4) kit.drawLine(kNmLineSite, 0, y, 640, y, scan, scan, kMask);
    kit.commandFloats(0xA01, 0, std::array<std::int32_t, 6>{0, 0, 640, 448, asInt(0x80200000u), asInt(0x80200000u)});
    // Word 5 picks one of four tiles, changing at every second count: 5 gives 5 / 2 = 2, tile 118.
    const std::int32_t tile = 116 + wordOf(kit, 5) / 2 % 4;
    for (std::int32_t tx = 0; tx <= 576; tx += 64)
        for (std::int32_t ty = 0; ty <= 448; ty += 64)
            kit.drawSprite(kNmSpriteSite, tile, tx, ty, kMask, 1, 0x80808080u);
}

void drawMeshGlyph(kit::Kit& kit, std::uint32_t site, std::int32_t glyph, std::uint32_t colour, float x, float y,
                   float scale, float offset, float depth) {
    // The record leaves out position and size, which go only into the command, as the bits of the
    // floats because its words are integers.
    kit.recordGameCall(site, 0x2B7198, std::array<std::int32_t, 4>{wordOf(kit, 109), glyph, 0, asInt(colour)});
    const std::array<std::int32_t, 7> words = {
        glyph, asInt(colour), floatBits(x), floatBits(y), floatBits(scale), floatBits(offset), floatBits(depth)};
    kit.commandFloats(0xA00, 0, words);
}

} // namespace varnel::ui::menu::screens
