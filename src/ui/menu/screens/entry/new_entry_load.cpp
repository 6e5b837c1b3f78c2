/*
 * Loads a timed picture show with typed captions, plays it and then goes on to the next screen.
 * newEntryLoad copies the row's pool into a local array, runs loadStep while work word 1 is 0 or
 * entryShowStep while it is 1, and copies the array back. The show is driven by its frame number:
 * a script fills three picture slots in turn, their fades are stepped, and they are drawn and
 * moved. Two slots live in the pool and the third directly in the work words. The captions are
 * worked out anew each frame from the frame number.
 */
#include "ui/menu/screens/entry/new_entry_load.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <array>
#include <bit>

namespace varnel::ui::menu::screens {

namespace {

namespace load_pool {
constexpr std::size_t phase = 0;
constexpr std::size_t step = 1;
constexpr std::size_t frame = 2;
constexpr std::size_t wait = 3;
constexpr std::size_t entry = 4;
constexpr std::size_t slot = 5;
// Each slot takes 14 words, 6 to 19 and 20 to 33, so the pool must have at least 34.
constexpr std::size_t slot0 = 6;
constexpr std::size_t slot1 = 20;
} // namespace load_pool

namespace slot_word {
constexpr std::size_t active = 0;
constexpr std::size_t pictureA = 2;
constexpr std::size_t pictureB = 3;
// The three timers hold their full length in the high half and the frames left in the low half.
constexpr std::size_t fadeIn = 4;
constexpr std::size_t hold = 5;
constexpr std::size_t fadeOut = 6;
// Only the low half is the picture's number; loading a slot keeps the high half as it is.
constexpr std::size_t picture = 7;
constexpr std::size_t level = 8;
constexpr std::size_t values = 9;
constexpr std::size_t x = 10;
constexpr std::size_t y = 11;
constexpr std::size_t xStep = 12;
constexpr std::size_t yStep = 13;
} // namespace slot_word

constexpr std::size_t kSlotInMemory = 72; // work words 72..85: the game's 0x1E2D100

constexpr std::uint32_t kScriptTable = 0x3033E8;
constexpr std::uint32_t kSubtitles = 0x304498;
constexpr std::uint32_t kSubtitleCount = 9;
constexpr std::uint32_t kFirstCaption = 0x32AB80;
constexpr std::uint32_t kSecondCaption = 0x333C58;
constexpr std::uint32_t kSliceBase = 0x70000000;
constexpr std::uint16_t kShowStartButton = 0x0800;
constexpr std::int32_t kCaptionLimit = 1024; // a slice's start stays below it

constexpr std::uint32_t kLoadPictureSite = 0x266400;
constexpr std::uint32_t kLoadFirstSite = 0x266410;
constexpr std::uint32_t kLoadSecondSite = 0x266420;
constexpr std::uint32_t kMusicStartSite = 0x266430;
constexpr std::uint32_t kMusicReadySite = 0x266440;
constexpr std::uint32_t kMusicGoSite = 0x266450;
constexpr std::uint32_t kShowEndQuerySite = 0x266460;
constexpr std::uint32_t kShowEndMusicSite = 0x266470;
constexpr std::uint32_t kShowEndScreenSite = 0x266480;
constexpr std::uint32_t kShowStopSite = 0x266490;
constexpr std::uint32_t kShowReleaseSite = 0x2664A0;
constexpr std::uint32_t kShowCommandSite = 0x2664B0;
constexpr std::uint32_t kShowSlotSite = 0x2664C0;
constexpr std::uint32_t kCaptionSiteA = 0x2664D0;
constexpr std::uint32_t kCaptionSiteB = 0x2664E0;
constexpr std::uint32_t kCaptionWidthSite = 0x2664F0;
constexpr std::uint32_t kSubtitleSiteA = 0x266500;
constexpr std::uint32_t kSubtitleSiteB = 0x266510;
constexpr std::uint32_t kSubtitleWidthSite = 0x266520;

// Pool words are integers, so floats are kept in them as their bit patterns; a plain conversion
// would change the value.
float wordAsFloat(std::uint32_t w) { return std::bit_cast<float>(w); }
std::uint32_t floatAsWord(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint32_t lowHalf(std::uint32_t w) { return w & 0xFFFFu; }
std::uint32_t bothHalves(std::uint32_t half) { return half << 16 | half; }

// The third slot is reached through the address of its first word, so the work words must lie in
// one unbroken run. Its changes take effect at once, without the copy back that the pool needs.
std::array<std::uint32_t*, 3> slotsOf(kit::Kit& kit, std::uint32_t* pool) {
    return {pool + load_pool::slot0, pool + load_pool::slot1, &kit.work->word(kSlotInMemory)};
}

// The 64-bit field at the entry byte as the show reads it: shifted by four, as a float.
float scriptPosition(kit::Kit& kit, std::uint32_t at) {
    // The low word comes first. The shift multiplies by 16 and drops the top four bits, so a
    // stored 10 is read as 160.0.
    const std::uint64_t bits = std::uint64_t{kit.exeWord(at)} | std::uint64_t{kit.exeWord(at + 4)} << 32;
    return static_cast<float>(static_cast<std::int64_t>(bits << 4));
}

// The text's length up to its zero (at most the slices' limit).
std::int32_t captionLength(kit::Kit& kit, std::uint32_t text) {
    std::int32_t n = 0;
    while (n < kCaptionLimit && kit.exeByte(text + static_cast<std::uint32_t>(n)) != 0) ++n;
    return n;
}

// Shared by both ways the show ends, Start and the script's end mark. It returns true so that
// entryShowStep can pass it straight on as its own answer.
bool stopShow(kit::Kit& kit, std::uint32_t* pool) {
    kit.callGame(kShowStopSite, 0x2A13A0);
    kit.queryGame(kShowReleaseSite, 0x29A508);
    pool[load_pool::step] = 0;
    return true;
}

// The loading phases and steps before the show: true when the show starts.
void loadStep(kit::Kit& kit, std::uint32_t* pool) {
    // Phase 0 passes into 1 within the same frame, so the first picture query is made at once. The
    // query is then repeated every frame until it answers 1.
    if (pool[load_pool::phase] == 0) pool[load_pool::phase] = 1;
    if (pool[load_pool::phase] == 1) {
        if (kit.queryAndRecord(kLoadPictureSite, 749, 7, 2) == 1) pool[load_pool::phase] = 2;
        return;
    }
    if (pool[load_pool::phase] != 2) return;
    // Each case ends the frame's work, so at most one step is taken a frame; steps 1 and 3 wait
    // until their call answers 1.
    switch (pool[load_pool::step]) {
        case 0:
            kit.queryGame(kLoadFirstSite, 0x29A508);
            pool[load_pool::frame] = 0;
            pool[load_pool::entry] = 0;
            pool[load_pool::slot] = 0;
            // Clears marks left by an earlier show, including the slot that lies outside the pool.
            for (std::uint32_t* slot : slotsOf(kit, pool)) slot[slot_word::active] = 0;
            pool[load_pool::step] = 1;
            break;
        case 1:
            if (kit.queryGame(kLoadSecondSite, 0x2937C0, {0, 908, 0}) == 1) pool[load_pool::step] = 2;
            break;
        case 2:
            kit.callGame(kMusicStartSite, 0x2A1118, {2, 1});
            pool[load_pool::step] = 3;
            break;
        case 3:
            if (kit.callGame(kMusicReadySite, 0x2A1340) == 1) {
                kit.callGame(kMusicGoSite, 0x2A1360);
                pool[load_pool::wait] = 0;
                pool[load_pool::step] = 4;
            }
            break;
        case 4:
            pool[load_pool::wait] += 1;
            // Thirteen frames after the music call the show is handed over through work word 1.
            // Phase and step return to 0, so a later visit loads from the beginning.
            if (pool[load_pool::wait] == 13) {
                pool[load_pool::phase] = 0;
                pool[load_pool::step] = 0;
                kit.work->word(1) = 1;
            }
            break;
        default:
            break;
    }
}

} // namespace

MenuResult newEntryLoad(kit::Kit& kit, std::size_t row) {
    std::array<std::uint32_t, kShowPoolWords> pool{};
    const auto r = static_cast<int>(row);
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = kit.work->pool(r, i);
    // Read once, so the frame that finishes loading does not also run the show's first frame.
    const std::uint32_t state = kit.work->word(1);
    if (state == 0) {
        loadStep(kit, pool.data());
    } else if (state == 1 && entryShowStep(kit, pool.data())) {
        // The music change is skipped when the query already answers 4.
        if (kit.callGame(kShowEndQuerySite, 0x2A1008) != 4) kit.callGame(kShowEndMusicSite, 0x2A1118, {4, 0});
        kit.setScreen(kShowEndScreenSite, 18, -1, 1);
        kit.work->word(12) = 1;
        kit.work->word(3) = 2;
        kit.work->word(10) = 0;
    }
    // The steps work on the local copy, so every path has to come through here or its changes to
    // the pool are lost.
    for (std::size_t i = 0; i < pool.size(); ++i) kit.work->pool(r, i) = pool[i];
    return {};
}

// Plays one frame and returns true when the show is over. Start ends it before anything is sent or
// drawn for that frame.
bool entryShowStep(kit::Kit& kit, std::uint32_t* pool) {
    const bool start = kit.pads != nullptr && ((*kit.pads)[0].pressed & kShowStartButton) != 0;
    if (start) return stopShow(kit, pool);
    const auto f = static_cast<std::int32_t>(pool[load_pool::frame]);
    const ShowCaptions c = entryShowCaptions(kit, f);
    // While text is being typed the value flips between 128 and 0 every frame. Otherwise it is on
    // for 20 frames and off for 20 at the captions' level, and from frame 5400 it stays 0.
    std::int32_t alpha = 0;
    if (f >= 5400)
        alpha = 0;
    else if (c.typing != 0)
        alpha = (f & 1) == 0 ? 128 : 0;
    else
        alpha = f % 40 < 20 ? c.cursorAlpha : 0;
    kit.commandFloats(0x100, asInt(kShowCommandSite), std::array<std::int32_t, 4>{f, c.blackout, alpha, c.cursorY});

    const std::uint32_t e = kit.exeWord(kScriptTable + 4 * pool[load_pool::entry]);
    // An entry is taken only in the very frame it names, and at most one a call. The script must
    // therefore rise in frame number without repeats, since a missed entry would hold back all
    // those behind it.
    if (e != 0 && kit.exeWord(e) == static_cast<std::uint32_t>(f) && kit.exeWord(e + 4) == 0) {
        // The script's fields are eight bytes wide with the low word first, so this upper word
        // carries the sign of the fade-in time; a negative one is the end mark.
        if (asInt(kit.exeWord(e + 12)) < 0) return stopShow(kit, pool);
        loadShowSlot(kit, slotsOf(kit, pool)[pool[load_pool::slot] % 3], e);
        pool[load_pool::entry] += 1;
        // Slots are used in turn whether or not they have finished: the fourth picture replaces
        // the first.
        pool[load_pool::slot] = (pool[load_pool::slot] + 1) % 3;
    }
    // Fades come before drawing so that a slot filled just now has its own level and not one left
    // from its last picture.
    stepShowFades(kit, pool);
    drawShowSlots(kit, pool);
    pool[load_pool::frame] += 1;
    return false;
}

// Takes the script entry at `e` into the slot, replacing whatever it was showing.
void loadShowSlot(kit::Kit& kit, std::uint32_t* slot, std::uint32_t e) {
    slot[slot_word::active] = 1;
    const std::uint32_t in = lowHalf(kit.exeWord(e + 8));
    const std::uint32_t hold = lowHalf(kit.exeWord(e + 16));
    const std::uint32_t out = lowHalf(kit.exeWord(e + 24));
    // Total and frames left start out equal: 30 frames become 0x001E001E.
    slot[slot_word::fadeIn] = bothHalves(in);
    slot[slot_word::hold] = bothHalves(hold);
    slot[slot_word::fadeOut] = bothHalves(out);
    slot[slot_word::picture] = (slot[slot_word::picture] & 0xFFFF0000u) | lowHalf(kit.exeWord(e + 32));
    slot[slot_word::pictureA] = kit.exeWord(e + 40);
    slot[slot_word::pictureB] = kit.exeWord(e + 44);
    // Two script values share one word, the one at 48 in the low half and the one at 56 in the
    // high half.
    slot[slot_word::values] = lowHalf(kit.exeWord(e + 48)) | lowHalf(kit.exeWord(e + 56)) << 16;
    const float x = scriptPosition(kit, e + 64);
    const float y = scriptPosition(kit, e + 80);
    const auto signedHalf = [](std::uint32_t h) { return static_cast<std::int32_t>(static_cast<std::int16_t>(h)); };
    // The picture's whole life in frames, over which it travels from start to end. With 30 + 60 +
    // 30 = 120 frames, a way of 240 gives a step of 2 a frame. The sum must not be 0, as both
    // steps are divided by it.
    const auto d = static_cast<float>(signedHalf(in) + signedHalf(hold) + signedHalf(out));
    slot[slot_word::x] = floatAsWord(x);
    slot[slot_word::y] = floatAsWord(y);
    slot[slot_word::xStep] = floatAsWord((scriptPosition(kit, e + 72) - x) / d);
    slot[slot_word::yStep] = floatAsWord((scriptPosition(kit, e + 88) - y) / d);
}

// Works out each active slot's level from the first of its three timers that still has frames
// left, and takes one frame off that timer.
void stepShowFades(kit::Kit& kit, std::uint32_t* pool) {
    const std::array<std::uint32_t*, 3> slots = slotsOf(kit, pool);
    for (std::uint32_t* slot : slots) {
        slot[slot_word::level] = floatAsWord(0.0f);
        if (slot[slot_word::active] == 0) continue;
        const auto count = [&](std::size_t w) { return lowHalf(slot[w]); };
        const auto total = [&](std::size_t w) { return static_cast<float>(slot[w] >> 16); };
        // Only the low half is lowered, since the total above it is needed for the level until the
        // timer has run out.
        const auto lower = [&](std::size_t w) { slot[w] = (slot[w] & 0xFFFF0000u) | lowHalf(slot[w] - 1); };
        if (count(slot_word::fadeIn) != 0) {
            const float t = total(slot_word::fadeIn);
            // The level is taken before the count drops: a fade of 4 frames gives 0, 0.25, 0.5 and
            // 0.75, and the hold then begins at 1.
            slot[slot_word::level] = floatAsWord((t - static_cast<float>(count(slot_word::fadeIn))) / t);
            lower(slot_word::fadeIn);
        } else if (count(slot_word::hold) != 0) {
            slot[slot_word::level] = floatAsWord(1.0f);
            lower(slot_word::hold);
        } else if (count(slot_word::fadeOut) != 0) {
            // The way out mirrors this: 4 frames give 1, 0.75, 0.5 and 0.25.
            slot[slot_word::level] =
                floatAsWord(static_cast<float>(count(slot_word::fadeOut)) / total(slot_word::fadeOut));
            lower(slot_word::fadeOut);
        } else {
            // The slots after this one keep their last levels for the frame.
            slot[slot_word::active] = 0;
            break;
        }
    }
    float l0 = wordAsFloat(slots[0][slot_word::level]);
    float l1 = wordAsFloat(slots[1][slot_word::level]);
    float l2 = wordAsFloat(slots[2][slot_word::level]);
    const float s = l0 + l1 + l2;
    if (s > 1.0f) {
        l0 = l0 / s;
        l1 = l1 / (l0 + l1 + l2);
        l2 = l2 / (l0 + l1 + l2);
        slots[0][slot_word::level] = floatAsWord(l0);
        slots[1][slot_word::level] = floatAsWord(l1);
        slots[2][slot_word::level] = floatAsWord(l2);
    }
}

void drawShowSlots(kit::Kit& kit, std::uint32_t* pool) {
    for (std::uint32_t* slot : slotsOf(kit, pool)) {
        if (slot[slot_word::active] != 0) {
            // The command takes integers, so the level and the position go out as the bit patterns
            // of their floats, and the picture's number is sign-extended from 16 bits.
            const std::array<std::int32_t, 8> words = {static_cast<std::int16_t>(lowHalf(slot[slot_word::picture])),
                                                       asInt(slot[slot_word::level]),
                                                       asInt(slot[slot_word::x]),
                                                       asInt(slot[slot_word::y]),
                                                       asInt(lowHalf(slot[slot_word::values])),
                                                       asInt(slot[slot_word::values] >> 16),
                                                       asInt(slot[slot_word::pictureA]),
                                                       asInt(slot[slot_word::pictureB])};
            kit.commandFloats(0x103, asInt(kShowSlotSite), words);
        }
        // The move follows the drawing, so a picture's first frame is at its exact start. Inactive
        // slots move as well, which does no harm because loading sets both position and step
        // again.
        slot[slot_word::x] = floatAsWord(wordAsFloat(slot[slot_word::x]) + wordAsFloat(slot[slot_word::xStep]));
        slot[slot_word::y] = floatAsWord(wordAsFloat(slot[slot_word::y]) + wordAsFloat(slot[slot_word::yStep]));
    }
}

// Draws the typed part of one line twice, the second copy one pixel to the right and down in its
// own colour. Both `typed` and `lineStart` count from the beginning of the text, not from the
// line.
void drawTypedTextPair(kit::Kit& kit, std::uint32_t siteA, std::uint32_t siteB, std::uint32_t text, std::int32_t typed,
                       std::int32_t lineStart, std::int32_t y, std::uint32_t colourA, std::uint32_t colourB) {
    // Drops the top two bits of the address before the slices are drawn.
    const std::uint32_t source = text & 0x3FFFFFFFu;
    kit.drawTextSlice(siteA, 10, 13, y, source, typed, colourA, lineStart);
    kit.drawTextSlice(siteB, 10, 14, wrapAdd(y, 1), source, typed, colourB, lineStart);
}

// Draws the captions of frame `f` and returns what the show command needs. After frame 5460
// nothing is drawn and the defaults are returned.
ShowCaptions entryShowCaptions(kit::Kit& kit, std::int32_t f) {
    ShowCaptions c;
    if (f > 5460) return c;
    constexpr std::uint32_t grey = 0x60707070u, dark = 0x60181818u;
    if (f < 360) {
        c.typing = 1;
        // The first caption is typed again every 40 frames, one character per four frames up to
        // 10: frame 1 shows one character, frame 5 two and frame 37 all ten.
        const std::int32_t n = std::min(((f % 40) + 3) >> 2, 10);
        drawTypedTextPair(kit, kCaptionSiteA, kCaptionSiteB, kFirstCaption, n, 0, 99, grey, dark);
        kit.textSliceWidth(kCaptionWidthSite, 10, kFirstCaption & 0x3FFFFFFFu, n, 0);
    } else if (f >= 600 && f < 690) {
        std::int32_t n = captionLength(kit, kSecondCaption);
        // For its first 12 frames the second caption grows by a character every four frames; from
        // then on it is shown whole.
        if (f - 600 < 12) {
            c.typing = 1;
            n = (f - 600) >> 2;
        }
        drawTypedTextPair(kit, kCaptionSiteA, kCaptionSiteB, kSecondCaption, n, 0, 99, grey, dark);
        kit.textSliceWidth(kCaptionWidthSite, 10, kSecondCaption & 0x3FFFFFFFu, n, 0);
    }
    if (f > 5340) {
        std::int32_t b = f - 5340;
        // The blackout rises to full at frame 5400 and falls again to 5460. Frames 5370 and 5430
        // both have b = 30, which gives a blackout of 127 and a cursor level of 64.
        if (b > 60) b = 5460 - f;
        c.cursorAlpha = (60 - b) * 128 / 60;
        c.blackout = b * 255 / 60;
    }
    // Has to follow the block above, because the subtitle's own alpha is built from the cursor
    // level set there.
    drawShowSubtitle(kit, f, c);
    return c;
}

// Picks the first table row that ends after `f`, so the rows must be in order of their ends. Past
// the last end, or in a gap before the row's start, nothing is drawn and the captions keep their
// values.
void drawShowSubtitle(kit::Kit& kit, std::int32_t f, ShowCaptions& captions) {
    std::uint32_t at = 0;
    bool found = false;
    for (std::uint32_t i = 0; i < kSubtitleCount; ++i) {
        at = kSubtitles + 12 * i;
        if (asInt(kit.exeWord(at + 4)) > f) {
            found = true;
            break;
        }
    }
    if (!found) return;
    const std::int32_t s = asInt(kit.exeWord(at));
    const std::int32_t end = asInt(kit.exeWord(at + 4));
    const std::uint32_t text = kit.exeWord(at + 8);
    if (f < s) return;
    const std::int32_t e = f - s;
    // In its last 29 frames the subtitle fades in proportion to the frames left: with 15 left and
    // a level of 120 the alpha is 60.
    const std::int32_t alpha =
        e > wrapSub(wrapSub(end, s), 30) ? wrapMul(end - f, captions.cursorAlpha) / 30 : captions.cursorAlpha;
    const std::uint32_t colourA = withAlpha(alpha, 0x707070);
    const std::uint32_t colourB = withAlpha(alpha, 0x181818);
    std::int32_t n = captionLength(kit, text);
    // One character appears every two frames; until the text is complete the typing mark makes the
    // cursor flicker every frame.
    if (e / 2 < n) {
        captions.typing = 1;
        n = e / 2;
    }
    std::int32_t y = 99;
    std::int32_t lineStart = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        // Byte 10 is a line feed. Each one among the typed characters closes a line, which is
        // drawn from its start; the next line begins 11 pixels lower. The line still being typed
        // has no line feed yet and is drawn after the loop.
        if (kit.exeByte(text + static_cast<std::uint32_t>(i)) != 10) continue;
        drawTypedTextPair(kit, kSubtitleSiteA, kSubtitleSiteB, text, n, lineStart, y, colourA, colourB);
        y += 11;
        lineStart = i + 1;
    }
    drawTypedTextPair(kit, kSubtitleSiteA, kSubtitleSiteB, text, n, lineStart, y, colourA, colourB);
    kit.textSliceWidth(kSubtitleWidthSite, 10, text & 0x3FFFFFFFu, n, lineStart);
    // Keeps the cursor on the line typed last; entryShowStep sends this height with the show
    // command.
    captions.cursorY = y;
}

} // namespace varnel::ui::menu::screens
