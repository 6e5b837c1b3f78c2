/*
 * Plays the course card as a timeline: work word 7 counts frames, and the drawing steps take their
 * times from it. Before the first frame setUpCourseChoice must fill the row's pool with the race's
 * values. Each call of selectCourse then handles the buttons, moves the count on and draws the
 * opening; at frame 460 it picks the suggested music and places the map marker, and after that the
 * player can change the music while the marker runs. The caller reads the done flag and the music
 * track from the same pool after the call. Work words 6 to 11 and 13 hold the music line's state
 * and the leave step between frames.
 */
#include "ui/menu/screens/course_card.hpp"

#include "ui/menu/screens/option_routines.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <bit>
#include <numbers>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kCardStopVoices = 0x2A0558;
constexpr std::uint32_t kCardLetMusicGo = 0x2A1360;
constexpr std::uint32_t kCardMusicNow = 0x2A1008;
constexpr std::uint32_t kCardMusicStart = 0x2A1118;
constexpr std::uint32_t kCardMusicStop = 0x2A13A0;
constexpr std::uint32_t kCardMusicPair = 0x2A12F0;
constexpr std::uint32_t kCardScene = 0x27DF70;
constexpr std::uint32_t kCardShade = 0x259D98;
constexpr std::uint32_t kCardModePanel = 0x252CC0;

constexpr std::uint32_t kCardClassValue = 0x1E2D14A;
constexpr std::uint32_t kCardTypeValue = 0x1E2D14C;
constexpr std::uint32_t kCardRoundValue = 0x1E2D14E;
constexpr std::uint32_t kCardMusicValue = 0x1E2D15A;
constexpr std::uint32_t kCardCourseRows = 0x305268;
constexpr std::uint32_t kCardCaptions = 0x305558;
constexpr std::uint32_t kCardMusic = 0x30B588;
constexpr std::uint32_t kCardTracks = 0x3126F0;
// An entry of the track table begins with the track's id and has its name at byte 8.
constexpr std::uint32_t kCardTrackBytes = 248;
constexpr std::uint32_t kCardTrackCount = 20;
constexpr std::uint32_t kCardRoundNames = 0x314668;
constexpr std::uint32_t kCardNoMusicText = 0x32AFC8;
constexpr std::uint32_t kCardRandomText = 0x32AFD8;
constexpr std::uint32_t kCardTrackFormat = 0x32AFE8;
constexpr std::uint32_t kCardTimesOfDay = 0x27DCC8;
constexpr std::uint32_t kCardNameFormat = 0x334128;
constexpr std::uint32_t kCardTimeFormatA = 0x32DE78;
constexpr std::uint32_t kCardTimeFormatB = 0x334130;
constexpr std::uint32_t kCardLengthFormatA = 0x32DE88;
constexpr std::uint32_t kCardLengthFormatB = 0x32DE98;
constexpr std::int32_t kCardBandPicture = 0x1D6ABD0;
// The count in work word 8 stops here instead of overflowing.
constexpr std::int32_t kCardFrameCounterEnd = 0x7FFFFFFF;

// The card's own sites.
constexpr std::uint32_t kCardStepCallSite = 0x27DA00;
constexpr std::uint32_t kCardStepDecideSite = 0x27DA20;
constexpr std::uint32_t kCardStepFadeSite = 0x27DA40;
constexpr std::uint32_t kCardSceneSite = 0x27DA60;
constexpr std::uint32_t kCardEaseSite = 0x27DA80;
constexpr std::uint32_t kCardCaptionSite = 0x27DAA0;
constexpr std::uint32_t kCardShadeSite = 0x27DAC0;
constexpr std::uint32_t kCardStartSite = 0x27DAE0;
constexpr std::uint32_t kCardIntroSite = 0x27DB00;
constexpr std::uint32_t kCardPictureSite = 0x27DB20;
constexpr std::uint32_t kCardMusicCursorSite = 0x27DB40;
constexpr std::uint32_t kCardMusicCueSite = 0x27DB60;
constexpr std::uint32_t kCardMusicTextSite = 0x27DB80;
constexpr std::uint32_t kCardMusicBarSite = 0x27DBA0;
constexpr std::uint32_t kCardInfoSite = 0x27DBC0;
constexpr std::uint32_t kCardMarkerSite = 0x27DBE0;

// Where the marker starts on each course's map: forward groups 0..6, then reversed.
constexpr std::int32_t kCardMapStarts[14] = {20, 20, 162, 59, 162, 59, 151, 627, 1331, 283, 718, 283, 2036, 1186};

// A view of one screen row for the length of one call. It holds references to the kit and the work
// words and keeps no state of its own, so whatever must last until the next frame goes into a pool
// or work word.
struct Card {
    kit::Kit& kit;
    MenuWork& work;
    int row;

    std::int32_t pool(std::size_t i) const { return asInt(work.pool(row, i)); }
    void setPool(std::size_t i, std::int32_t value) { work.pool(row, i) = static_cast<std::uint32_t>(value); }
    std::int32_t word(std::size_t i) const { return asInt(work.word(i)); }
    void setWord(std::size_t i, std::int32_t value) { work.word(i) = static_cast<std::uint32_t>(value); }
    std::int32_t ease(std::int32_t t, std::int32_t duration, std::int32_t scale) {
        return whole(kit.ease(kCardEaseSite, t, duration, scale));
    }
    // The game's half-words are signed: 0xFFFF reads as -1.
    std::int32_t half(std::uint32_t address) { return static_cast<std::int16_t>(kit.readHalfAt(address)); }
    // Rows are 36 bytes long, so group 2 starts 72 bytes into the table. courseInfo reads the
    // course's length from byte 22 of the same row.
    std::uint32_t courseRow() const {
        return kCardCourseRows + 36u * static_cast<std::uint32_t>(pool(card_pool::group));
    }
    // The row begins with the course's name itself.
    std::uint32_t courseName() const { return courseRow(); }
    // Reversed courses follow the seven forward ones: group 3 gives map 3 forward and map 10
    // reversed.
    std::int32_t mapIndex() const { return wrapAdd(pool(card_pool::group), pool(card_pool::reverse) != 0 ? 7 : 0); }
    // The career's stage serves as the number of tracks on offer. Without a career it is 0, which
    // leaves just the choices "none" and "random".
    std::int32_t trackCount() const {
        return kit.services != nullptr && kit.services->career != nullptr ? kit.services->career->stage : 0;
    }
    const flow::PadWords* pad() const { return kit.pads != nullptr ? &(*kit.pads)[0] : nullptr; }

    // The music track of a track id: the first entry of the table that has
    // it, less 5; the missing-id value when none has.
    std::int32_t trackOfId(std::int32_t id) {
        for (std::uint32_t j = 0; j < kCardTrackCount; ++j)
            if (asInt(gameWord(kit, kCardTracks + kCardTrackBytes * j)) == id) return static_cast<std::int32_t>(j) - 5;
        return kMissingMusic;
    }

    void step();
    void start();
    void intro(std::int32_t t, std::int32_t& d, std::int32_t& grey, std::uint32_t& caption);
    void caption(std::int32_t d, std::uint32_t colour);
    void pictures(std::int32_t t);
    void musicStep();
    void drawMusic();
    std::uint32_t trackName(std::int32_t choice);
    void courseInfo(std::int32_t t);
    void marker(std::int32_t direction);
};

// Handles the card's start, the skip and the way out. Work word 10 holds the phase: 0 before the
// first frame, 1 while the card runs, 2 while it fades out.
void Card::step() {
    // Tested before the count is raised, so the frame that makes this call leaves 985 in word 8.
    // start() tests for less than 985 and so does not make the call a second time.
    if (word(8) == 984) kit.callGame(kCardStepCallSite, kCardLetMusicGo);
    if (word(8) != kCardFrameCounterEnd) setWord(8, word(8) + 1);
    if (word(10) == 0) {
        setWord(10, 1);
        // A first music choice from 2 to 10, which start() replaces at frame 460.
        setWord(11, static_cast<std::int32_t>(kit.nextRandom() % 9 + 2));
        kit.recordGameCallWords(kCardSceneSite, kCardScene, {0, 0, 0, 0});
        // Music 5 is started only if it is not the one already reported, so it does not begin
        // again from the top.
        if (kit.callGame(kCardStepCallSite, kCardMusicNow) != 5)
            kit.callGame(kCardStepCallSite, kCardMusicStart, {5, 0});
    }
    const flow::PadWords* p = pad();
    if (p != nullptr && p->decide != 0 && word(7) < 380) {
        // A press before frame 380 jumps ahead, but to 420 and not past 460: selectCourse tests
        // for exactly 460 to run start(), and a longer jump would leave music and marker without
        // their start values.
        setWord(7, 420);
        kit.callGame(static_cast<std::uint32_t>(pool(card_pool::skipSite)), kCue, {10, 0xFFFF, 3});
        // Returning here keeps the same press from reaching the leave test below, which 420 would
        // already satisfy.
        return;
    }
    // From frame 380 a press leaves the card. Once phase 2 is set the fade goes on without the
    // button.
    const bool leaving = word(10) == 2 || (kit.decidePressed(kCardStepDecideSite, 0) != 0 && word(7) > 379);
    if (!leaving) return;
    if (!kit.fadeOutStep(kCardStepFadeSite)) {
        setWord(10, 2);
        return;
    }
    // Phase 0 makes the next showing of the card run its first-frame steps again. The done flag is
    // set last, and selectCourse clears it at the start of its next call, so it stands for one
    // frame.
    setWord(10, 0);
    setWord(9, 0);
    kit.callGame(kCardStepCallSite, kCardMusicStop);
    kit.callGame(kCardStepCallSite, kCardStopVoices);
    setWord(3, 0);
    setPool(card_pool::done, 1);
}

// Runs in frame 460, ahead of the first music and marker steps, and gives them their start values.
// The suggested track comes from one table of music numbers whose index depends on the race type.
void Card::start() {
    if (word(8) < 985) {
        kit.callGame(kCardStartSite, kCardStopVoices);
        kit.callGame(kCardStartSite, kCardLetMusicGo);
    }
    kit.callGame(kCardStartSite, kCardMusicPair, {1});
    kit.commandFloats(0x402, 0, {});
    setWord(9, 0);
    const std::int32_t map = mapIndex();
    setPool(card_pool::mapPosition, map >= 0 && map < 14 ? kCardMapStarts[map] : 0);

    const std::int32_t type = pool(card_pool::type);
    const std::int32_t group = pool(card_pool::group);
    const std::int32_t third = pool(card_pool::third);
    // The index by course and time of day, used where no branch below sets another: group 2 with
    // time 1 gives 1 + 31 + 6 = 38.
    const std::int32_t byTime = wrapAdd(wrapAdd(pool(card_pool::timeOfDay), 31), wrapMul(3, group));
    std::int32_t n = byTime;
    if (type == 0) {
        const std::int8_t classes = kit.services != nullptr && kit.services->career != nullptr
                                        ? kit.services->career->progress
                                        : std::int8_t{0};
        // With five classes open, classes 1 to 3 play the shuffled random row, where class and
        // round no longer fix the course, so the index goes by course and time. Otherwise there
        // are four entries a class: class 2, round 3 gives 3 + 8 = 11, and class 5, round 3 gives
        // 23, just below type 1's first entry at 24.
        n = classes > 4 && third >= 1 && third <= 3 ? byTime : wrapAdd(half(kCardRoundValue), wrapMul(4, third));
    } else if (type == 1) {
        n = wrapAdd(third, 24);
    } else if (type == 4) {
        n = 29;
    } else if (type == 5) {
        n = 30;
    }
    const std::int32_t v = asInt(gameWord(kit, kCardMusic + 4u * static_cast<std::uint32_t>(n)));
    // A choice is a track id plus 1, since 0 and 1 stand for "none" and "random". A table value of
    // 8 gives choice 4 and track id 3, the same pair musicStep works out from the choice.
    setWord(11, wrapSub(v, 4));
    setPool(card_pool::musicTrack, trackOfId(wrapSub(v, 5)));
}

// Draws the title line and the mode panel, and hands back what later steps need: the lift d for
// the caption, the caption's colour, and the grey of the shade that selectCourse records last.
void Card::intro(std::int32_t t, std::int32_t& d, std::int32_t& grey, std::uint32_t& captionColour) {
    constexpr std::int32_t kCardAmplitudes[4] = {120, 220, 120, 220};
    std::int32_t samples[4] = {};
    for (std::size_t i = 0; i < 4; ++i)
        samples[i] = whole(kit.envelope(kCardIntroSite, t, 100, 240, 320, kCardAmplitudes[i]));
    grey = samples[1];
    // Multiplying by 0x010101 copies one level into three colour bytes: a level of 100, or 0x64,
    // becomes 0x80646464.
    const std::uint32_t lineColour = static_cast<std::uint32_t>(wrapSub(127, samples[2])) * 0x010101u + 0x80000000u;
    // One offset moves line, panel and caption together. At -160 the line is at 50, the panel at
    // 24 and the caption at 54.
    const std::int32_t c = ease(t - 240, 120, -160);
    // The line grows by 3 a frame from x 50. At frame 180 the sum is 590, the fixed end, so there
    // is no jump where the cases meet.
    const std::int32_t right = t >= 180 ? 590 : wrapAdd(wrapMul(3, t), 50);
    kit.drawLine(kCardIntroSite, 50, wrapAdd(210, c), right, wrapAdd(210, c), lineColour, lineColour, kMask);
    const std::uint32_t panelColour =
        withAlpha(ease(t - 120, 80, 127), 0) + static_cast<std::uint32_t>(ease(t - 240, 80, 120)) * 0x010101u;
    const std::int32_t type = pool(card_pool::type);
    const std::uint32_t difficulty =
        kit.services != nullptr && kit.services->career != nullptr
            ? static_cast<std::uint32_t>(static_cast<std::int32_t>(kit.services->career->difficulty))
            : 0u;
    const std::uint32_t picture = kit::modeTitleIndexOf(static_cast<std::uint32_t>(type), difficulty,
                                                        static_cast<std::uint32_t>(pool(card_pool::third)));
    kit::CallRecord* panel =
        kit.recordGameCall(kCardIntroSite, kCardModePanel,
                           std::array<std::int32_t, 6>{271, 120, wrapAdd(c, 184), 0, 0, asInt(panelColour)});
    // The panel's picture goes in argument 16, beyond the six words given above, so it is written
    // into the record after the call is made.
    panel->args[16] = static_cast<std::int32_t>(picture + 1);
    d = c;
    captionColour =
        withAlpha(ease(t - 140, 80, 127), 0) + static_cast<std::uint32_t>(ease(t - 240, 80, 120)) * 0x010101u;
}

void Card::caption(std::int32_t d, std::uint32_t colour) {
    std::int32_t line = 0;
    switch (pool(card_pool::type)) {
        case 0:
            line = half(kCardClassValue);
            break;
        case 1:
            line = half(kCardClassValue) + 6;
            break;
        case 2:
            line = half(kCardTypeValue) + 11;
            break;
        case 3:
            line = 14;
            break;
        case 4:
            line = 15;
            break;
        case 5:
            line = 16;
            break;
        case 6:
            line = 17;
            break;
        default:
            break;
    }
    const std::uint32_t text = gameWord(kit, kCardCaptions + 4u * static_cast<std::uint32_t>(line)) & 0x3FFFFFFFu;
    const std::int32_t x = centredOn(320, kit.textWidth(kCardCaptionSite, 7, text));
    kit.drawText(kCardCaptionSite, 7, x, wrapAdd(d, 214), text, colour);
}

// Turns the round's picture and then the course's into view. A turn value of 0 gives an angle of
// -90 degrees and a value of 90 gives 0, converted to radians for the draw command.
void Card::pictures(std::int32_t t) {
    constexpr float kCardDegree = std::numbers::pi_v<float> / 180.0f;
    const auto picture = [&](std::int32_t fade, float x, std::int32_t card, float angle, std::uint32_t text) {
        // Word 243 also colours lines and arrows elsewhere on the card, so it is saved before the
        // fade and put back after the draw.
        kit.saveWord(kCardPictureSite, 0, 243);
        kit.fadeWord(kCardPictureSite, 243, fade);
        const std::array<std::int32_t, 5> words = {floatBits(x), card, floatBits(angle), asInt(colourOf(kit, 243)),
                                                   asInt(text)};
        kit.commandFloats(0x400, 0, words);
        kit.restoreWord(kCardPictureSite, 0, 243);
    };
    if (pool(card_pool::type) == 0) {
        const std::int32_t round = half(kCardRoundValue);
        const float turn = kit.ease(kCardEaseSite, t - 300, 107, 90);
        // Round pictures follow the seven course groups in the card numbers: round 2 is card 9.
        picture(wrapSub(127, whole(kit.envelope(kCardPictureSite, t - 300, 60, 80, 140, 127))), 320.0f, round + 7,
                (turn - 90.0f) * kCardDegree, gameWord(kit, kCardRoundNames + 4u * static_cast<std::uint32_t>(round)));
    }
    const std::int32_t fade = wrapSub(127, whole(kit.envelope(kCardPictureSite, t - 400, 40, 80, 140, 127)));
    const float turn = kit.envelope(kCardPictureSite, t - 400, 40, 80, 140, 90);
    const float angle = (turn - 90.0f) * kCardDegree;
    const std::uint32_t name = courseName();
    // The middle picture comes first, so the break before frame 480 leaves it standing alone. From
    // then on two copies drift apart by 2 a frame: at frame 480 they are at x 360 and 280.
    for (const std::int32_t i : {0, -1, 1}) {
        if (i != 0 && t < 480) break;
        const auto x = static_cast<float>(wrapAdd(wrapMul(wrapMul(460 - t, i), 2), 320));
        picture(fade, x, pool(card_pool::group), angle, name);
    }
}

// Turns the cursor's choice into a track in every frame after 460. Choices run from 0 to m + 1:
// none, random, then the ids 1 to m.
void Card::musicStep() {
    const std::int32_t m = trackCount();
    // Phase 2 is left out, so the cursor stands still while the card fades.
    if (word(10) == 0 || word(10) == 1) {
        if (kit.moveCursor(kCardMusicCursorSite, wrapAdd(m, 2), 1, 0, 0)) setWord(6, 0);
    }
    const flow::PadWords* p = pad();
    const std::uint16_t pressed = p != nullptr ? p->pressed : std::uint16_t{0};
    // These two buttons jump straight to "random" and "none". They leave the slide count in word 6
    // alone, so the name changes without a new slide.
    if ((pressed & 0x1000) != 0 && word(11) != 1) {
        kit.callGame(kCardMusicCueSite, kCue, {0, 0xFFFF, 3});
        setWord(11, 1);
    } else if ((pressed & 0x4000) != 0 && word(11) != 0) {
        kit.callGame(kCardMusicCueSite, kCue, {0, 0xFFFF, 3});
        setWord(11, 0);
    }
    const std::int32_t choice = word(11);
    if (choice == 0) {
        setPool(card_pool::musicTrack, kNoMusic);
    } else {
        std::int32_t id = wrapSub(choice, 1);
        if (choice == 1) {
            const std::uint32_t drawn = kit.nextRandom();
            // With m = 12, a draw of 29 gives 29 % 12 + 1 = 6. The test on m avoids a division by
            // zero and falls back to id 1. While "random" is chosen a new track is drawn each
            // frame, and the last frame's draw is the one the caller reads.
            id = m > 0 ? static_cast<std::int32_t>(drawn % static_cast<std::uint32_t>(m)) + 1 : 1;
        }
        setPool(card_pool::musicTrack, trackOfId(id));
    }
    // The game is given the choice, not the track, so "random" stays 1 there.
    kit.writeHalfAt(kCardMusicValue, static_cast<std::uint32_t>(choice));
}

std::uint32_t Card::trackName(std::int32_t choice) {
    if (choice == 0) return kCardNoMusicText;
    if (choice == 1) return kCardRandomText;
    for (std::uint32_t j = 0; j < kCardTrackCount; ++j)
        if (asInt(gameWord(kit, kCardTracks + kCardTrackBytes * j)) == wrapSub(choice, 1))
            return formatWithText(kit, kCardTrackFormat, kCardTracks + kCardTrackBytes * j + 8);
    // A choice past the table's ids names no track: the line says no music.
    return kCardNoMusicText;
}

// Slides the new name in while the old one goes out on the other side. Word 6 counts frames since
// the cursor last moved, word 9 the frames since start(), which drives the growth of the band and
// its two lines.
void Card::drawMusic() {
    const std::int32_t m = trackCount();
    const std::int32_t u = word(6);
    setWord(6, wrapAdd(u, 1));
    const std::int32_t u1 = word(6);
    const std::int32_t v = word(9);
    setWord(9, wrapAdd(v, 1));
    const std::int32_t current = word(11);
    const std::int32_t previous = word(13);
    // Left means one choice down, or the wrap from the first to the last: with m = 12, going from
    // 0 to 13. The new name then starts at x -320 and the old one keeps 640 to its right; the
    // other direction mirrors this.
    const bool left = previous == wrapAdd(current, 1) || current == wrapAdd(wrapAdd(previous, m), 1);
    const std::int32_t x = left ? wrapSub(ease(u, 12, 640), 320) : wrapAdd(ease(u, 12, -640), 960);
    const std::int32_t previousX = left ? wrapAdd(x, 640) : wrapSub(x, 640);
    const auto name = [&](std::int32_t choice, std::int32_t centre, std::int32_t fade) {
        const std::uint32_t text = trackName(choice);
        const std::int32_t at = centredOn(centre, kit.textWidth(kCardMusicTextSite, 6, text));
        drawFadedText(kit, kCardMusicTextSite, 6, at, 393, text, 252, fade);
    };
    // The two fades run against each other: as its ease rises, the new name's value falls from 127
    // while the old name's climbs towards it, over 30 frames instead of 12.
    name(current, x, wrapSub(127, ease(u1, 12, 127)));
    name(previous, previousX, ease(u1, 30, 127));
    kit.drawArrow(kCardMusicBarSite, 31, 400, 5, 2, colourOf(kit, 243));
    kit.drawArrow(kCardMusicBarSite, 610, 400, 5, 3, colourOf(kit, 243));
    kit.drawQuad(kCardMusicBarSite, kCardBandPicture, 0, 386, 640, ease(v, 30, 28), 0x60000000u, kMask, 1);
    const std::int32_t r = ease(v, 60, 640);
    kit.drawLine(kCardMusicBarSite, 0, 384, r, 384, colourOf(kit, 243), colourOf(kit, 243), kMask);
    kit.drawLine(kCardMusicBarSite, 640, 414, wrapSub(640, r), 414, colourOf(kit, 243), colourOf(kit, 243), kMask);
}

void Card::courseInfo(std::int32_t t) {
    kit.saveWord(kCardInfoSite, 0, 251);
    kit.fadeWord(kCardInfoSite, 251, wrapSub(127, ease(t - 500, 60, 127)));
    kit.drawLine(kCardInfoSite, 0, 337, ease(t - 500, 60, 420), 337, colourOf(kit, 243), 0x808080u, kMask);
    kit.drawText(kCardInfoSite, 1, 20, 320, formatWithText(kit, kCardNameFormat, courseName()), colourOf(kit, 251));
    // The labels count from 1 while the pool's time of day counts from 0.
    const std::uint32_t time =
        kit::routineLabel(static_cast<std::uint32_t>(wrapAdd(pool(card_pool::timeOfDay), 1)), kCardTimesOfDay);
    kit.drawText(kCardInfoSite, 6, 20, 342, formatWithText(kit, kCardTimeFormatA, time), colourOf(kit, 251));
    kit.drawText(kCardInfoSite, 6, 140, 342, formatWithText(kit, kCardTimeFormatB, time), colourOf(kit, 251));
    const std::int32_t length = exeHalfSigned(kit, courseRow() + 22);
    // The length is split into thousands and rest, so 5432 is handed over as 5 and 432.
    kit.drawText(kCardInfoSite, 6, 20, 356, formatWithNumbers(kit, kCardLengthFormatA, length / 1000, length % 1000),
                 colourOf(kit, 251));
    kit.drawText(kCardInfoSite, 6, 140, 356, formatWithNumbers(kit, kCardLengthFormatB, length / 1000, length % 1000),
                 colourOf(kit, 251));
    kit.restoreWord(kCardInfoSite, 0, 251);
}

// Moves the marker's screen position towards the map point for the current course position.
// Without tables, or with a point past the list's end, words 577 and 578 keep their values and the
// command is still sent with them.
void Card::marker(std::int32_t direction) {
    const std::int32_t map = mapIndex();
    const kit::KitTables* tables = kit.services != nullptr ? kit.services->tables : nullptr;
    if (map >= 0 && map < 14 && tables != nullptr) {
        const kit::CardSlot& slot = tables->cardSlots[static_cast<std::size_t>(map)];
        const auto divisor = static_cast<std::uint32_t>(slot.word);
        const auto position = static_cast<std::uint32_t>(pool(card_pool::mapPosition));
        // A divisor of 10 turns position 700 into point 70; a divisor of 0 gives point 0 instead
        // of a division by zero.
        const std::uint32_t point = divisor == 0 ? 0 : position / divisor;
        if (point < slot.list.size()) {
            const std::uint32_t pair = slot.list[point];
            const auto toward = [&](std::size_t w, std::int32_t target) {
                // Both tests use the value read here, so a word moves by at most 1 a frame and
                // does not swing around its target.
                const std::int32_t now = word(w);
                if (now < target) setWord(w, now + 1);
                if (now > target) setWord(w, now - 1);
            };
            // A point packs two coordinates in quarter scale: 0x3C28 gives 4 * 40 = 160 and 4 * 60
            // = 240.
            toward(577, 4 * static_cast<std::int32_t>(pair & 0xFFu));
            toward(578, 4 * static_cast<std::int32_t>(pair >> 8 & 0xFFu));
        }
    }
    const std::array<std::int32_t, 6> words = {pool(card_pool::mapPosition), direction, pool(card_pool::group),
                                               pool(card_pool::timeOfDay),   word(577), word(578)};
    kit.commandFloats(0x401, 0, words);
    for (const std::int32_t w : {95, 93, 95, 93, 92, 94}) kit.readWord(kCardMarkerSite, w);
}

} // namespace

// The steps depend on their order: the done flag is cleared before step() may set it, the count is
// raised before it is used as t, and intro() supplies the values for the caption and the closing
// shade.
MenuResult selectCourse(kit::Kit& kit, std::size_t row) {
    Card card{kit, *kit.work, static_cast<int>(row)};
    card.setPool(card_pool::done, 0);
    card.step();
    card.setWord(7, wrapAdd(card.word(7), 1));
    const std::int32_t t = card.word(7);
    std::int32_t d = 0;
    std::int32_t grey = 0;
    std::uint32_t captionColour = 0;
    card.intro(t, d, grey, captionColour);
    card.caption(d, captionColour);
    card.pictures(t);
    if (t >= 460 && t <= 491)
        kit.recordGameCall(
            kCardShadeSite, kCardShade,
            std::array<std::int32_t, 2>{asInt(withAlpha(wrapSub(127, card.ease(t - 460, 30, 127)), 0)), 1});
    if (t == 460) {
        card.start();
    } else if (t > 460) {
        const std::int32_t steps = card.pool(card_pool::mapSteps);
        // No step count means no table for this map, and the position stays put; the remainder
        // below would otherwise divide by zero.
        if (steps != 0) {
            const std::int32_t position = card.pool(card_pool::mapPosition);
            const bool reversed = card.pool(card_pool::reverse) != 0;
            // Reversed courses count up and forward ones down, both wrapping: with 100 steps, 99
            // goes to 0 reversed and 0 goes to 99 forward. Adding steps - 1 keeps the sum from
            // going below zero, and 64 bits keep it from overflowing.
            const std::int64_t moved =
                reversed ? static_cast<std::int64_t>(position) + 1 : static_cast<std::int64_t>(position) + steps - 1;
            card.setPool(card_pool::mapPosition, static_cast<std::int32_t>(moved % steps));
        }
        card.musicStep();
        card.drawMusic();
        card.courseInfo(t);
        card.marker(card.pool(card_pool::reverse) != 0 ? -1 : 1);
    }
    kit.recordGameCall(
        kCardShadeSite, kCardShade,
        std::array<std::int32_t, 2>{asInt(static_cast<std::uint32_t>(grey) * 0x010101u + 0x80000000u), 1});
    return {};
}

void setUpCourseChoice(kit::Kit& kit, std::size_t row, std::int32_t type, std::int32_t group, std::int32_t timeOfDay,
                       std::int32_t third, std::int32_t reverse, std::uint32_t skipSite) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    // Written by position, so this order must match the first five indices of card_pool, by which
    // the card reads them back.
    const std::array<std::int32_t, 5> first = {type, group, timeOfDay, third, reverse};
    for (std::size_t i = 0; i < first.size(); ++i) work.pool(r, i) = static_cast<std::uint32_t>(first[i]);
    work.pool(r, card_pool::skipSite) = skipSite;
    const std::int32_t map = wrapAdd(group, reverse != 0 ? 7 : 0);
    const kit::KitTables* tables = kit.services != nullptr ? kit.services->tables : nullptr;
    work.pool(r, card_pool::mapSteps) =
        map >= 0 && map < 14 && tables != nullptr ? tables->cardWords[static_cast<std::size_t>(map)] : 0u;
    // A placeholder until start() sets the map's own start value at frame 460.
    work.pool(r, card_pool::mapPosition) = 0;
    // This is what the caller reads if the card is left before frame 460, when no track has been
    // picked yet.
    work.pool(r, card_pool::musicTrack) = static_cast<std::uint32_t>(kNoMusic);
    work.pool(r, card_pool::done) = 0;
}

// To be asked after selectCourse in the same frame, because its next call clears the flag.
bool courseChoiceDone(const MenuWork& work, std::size_t row) {
    return work.pool(static_cast<int>(row), card_pool::done) != 0;
}

std::int32_t courseChoiceMusic(const MenuWork& work, std::size_t row) {
    return static_cast<std::int32_t>(work.pool(static_cast<int>(row), card_pool::musicTrack));
}

} // namespace varnel::ui::menu::screens
