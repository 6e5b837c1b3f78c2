/*
 * Plays the career car's two-page panel one frame at a time from careerPanelStep. Work word 7
 * steers it: -2 and -1 run the two loading phases, which wait on queries and write the next value
 * themselves, and from 0 up it is the frame of the page that word 2 selects. The first page hands
 * over by setting word 2 to 2 and word 7 to 0; the second fades out and adds 1 to word 1, the
 * caller's state. Word 10 holds the fade stage and word 26 tells whether the second voice line has
 * started.
 */
#include "ui/menu/screens/career_panel.hpp"

#include "ui/menu/screens/car_panels.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint16_t kPanelStartButton = 0x0800;
constexpr std::uint32_t kSoundStart = 0x2A0A50;
constexpr std::uint32_t kSoundPlaying = 0x2A0818;
constexpr std::uint32_t kSoundsStop = 0x2A0898;

constexpr std::uint32_t kPanelSceneSite = 0x266A00;
constexpr std::uint32_t kPanelLoadSite = 0x266A10;
constexpr std::uint32_t kPanelCarSite = 0x266A20;
constexpr std::uint32_t kPanelMusicQuerySite = 0x266A30;
constexpr std::uint32_t kPanelMusicStartSite = 0x266A40;
constexpr std::uint32_t kPanelVoiceSite = 0x266A50;
constexpr std::uint32_t kPanelPlayingSite = 0x266A60;
constexpr std::uint32_t kPanelCommandSite = 0x266A70;
constexpr std::uint32_t kPanelPairSite = 0x266A80;
constexpr std::uint32_t kPanelStopSite = 0x266A90;
constexpr std::uint32_t kPanelFadeInSite = 0x266AA0;
constexpr std::uint32_t kPanelFadeOutSite = 0x266AB0;
constexpr std::uint32_t kPanelReleaseSite = 0x266AC0;

std::int32_t panelState(const kit::Kit& kit) { return wordOf(kit, 1); }
// States 20 to 27 set the last word of command 0x301 to 1; among them 20, 21, 25 and 26 are also
// singled out below to skip or swap steps.
bool garageState(std::int32_t state) { return state >= 20 && state <= 27; }
// The car is sign-extended from 16 bits, so 0xFFFF goes out as -1. Without a career the result is
// 0, which looks the same as car 0.
std::int32_t careerCar(const kit::Kit& kit) {
    return kit.services != nullptr && kit.services->career != nullptr
               ? static_cast<std::int16_t>(kit.services->career->lastCar)
               : 0;
}
bool startPressed(const kit::Kit& kit) {
    return kit.pads != nullptr && ((*kit.pads)[0].pressed & kPanelStartButton) != 0;
}
bool soundPlaying(kit::Kit& kit) { return kit.callGame(kPanelPlayingSite, kSoundPlaying) == 1; }
std::int32_t rowValue(const kit::Kit& kit, std::int32_t i) { return static_cast<std::int32_t>(carRowValue(kit, i)); }

// Asks for one thing a step and moves on when the query answers 1, so a step may last many frames
// and the phase takes at least five calls. The step word goes back to 0 at the end, ready for
// another run.
void loadPhaseA(kit::Kit& kit, std::uint32_t& step) {
    const std::int32_t v0 = rowValue(kit, 0);
    switch (step) {
        case 0:
            step = 1;
            break;
        case 1: {
            // State 20 waits for 747 here; the other states ask about the car itself by row value
            // 0.
            const std::int32_t ready = panelState(kit) == 20 ? kit.queryAndRecord(kPanelLoadSite, 747, 1, 2)
                                                             : kit.queryGame(kPanelCarSite, 0x274240, {v0, -1, -1, 0});
            if (ready == 1) step = 2;
            break;
        }
        case 2:
            if (kit.queryAndRecord(kPanelLoadSite, 744, 1, 2) == 1) step = 3;
            break;
        case 3:
            if (kit.queryAndRecord(kPanelLoadSite, wrapAdd(838, v0), 1, 2) == 1) step = 4;
            break;
        default:
            step = 0;
            // The next call of careerPanelStep then enters the second phase.
            kit.work->word(7) = static_cast<std::uint32_t>(-1);
            break;
    }
}

void loadPhaseB(kit::Kit& kit, std::uint32_t& step) {
    const std::int32_t v1 = rowValue(kit, 1);
    switch (step) {
        case 0:
            // State 25 skips this query, because || stops at the first true operand. Otherwise the
            // numbers lie two apart: row value 1 of 3 asks for 592.
            if (panelState(kit) == 25 || kit.queryAndRecord(kPanelLoadSite, wrapAdd(586, wrapMul(2, v1)), 2, 2) == 1)
                step = 1;
            break;
        case 1:
            if (kit.queryAndRecord(kPanelLoadSite, 745, 1, 2) == 1) step = 2;
            break;
        case 2:
            if (kit.queryAndRecord(kPanelLoadSite, 747, 1, 2) == 1) step = 3;
            break;
        case 3:
            if (kit.queryAndRecord(kPanelLoadSite, wrapAdd(859, v1), 1, 2) == 1) step = 4;
            break;
        case 4:
            step = 5;
            break;
        default:
            step = 0;
            // Frame 0 opens the page; its first-frame work tests for exactly this value.
            kit.work->word(7) = 0;
            break;
    }
}

// Word 7 is counted up at the end, so the work under frame 0 runs once a showing. State 21 plays
// no voice here and state 26 leaves the music alone.
void pageOne(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::int32_t state = panelState(kit);
    if (work.word(7) == 0) {
        if (state != 26) ensureMusic(kit, kPanelMusicQuerySite, kPanelMusicStartSite, 3);
        if (state != 21) {
            kit.callGame(kPanelVoiceSite, kSoundStart, {750, 0xFFFF, 3});
            work.word(26) = 0;
        }
    }
    // Voice 751 follows when 750 has ended; word 26 then keeps it from starting again once it too
    // falls silent.
    if (state != 21 && work.word(26) == 0 && kit.callGame(kPanelPlayingSite, kSoundPlaying) == 0) {
        kit.callGame(kPanelVoiceSite, kSoundStart, {751, 0xFFFF, 3});
        work.word(26) = 1;
    }
    const std::int32_t frame = wordOf(kit, 7);
    // On the frame that ends the page nothing is drawn: the scene gets kind 4 with the last frame,
    // and page 2 starts at frame 0 on the next call.
    if (startPressed(kit) || frame >= wordOf(kit, 67)) {
        panelCommand(kit, kPanelCommandSite, 4, frame, 0);
        work.word(2) = 2;
        work.word(7) = 0;
        return;
    }
    drawCarPanelA(kit);
    panelCommand(kit, kPanelCommandSite, 1, frame, 0);
    panelCommand(kit, kPanelCommandSite, 1, frame, state == 21 ? wordOf(kit, 11) : 0);
    work.word(7) += 1;
}

// Word 10 is 0 while fading in, 1 when shown and 2 on the way out. Words 2 and 7 are not reset at
// the end, so another showing needs them set again.
void pageTwo(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    const std::int32_t state = panelState(kit);
    if (work.word(7) == 0) {
        ensureMusic(kit, kPanelMusicQuerySite, kPanelMusicStartSite, 3);
        kit.callGame(kPanelPairSite, 0x2A12F0, {1});
        panelCommand(kit, kPanelCommandSite, 3, 0, 0);
        // A voice from page 1 can still be running if Start cut that page short; it is stopped
        // before 752 begins.
        if (soundPlaying(kit)) kit.callGame(kPanelStopSite, kSoundsStop);
        if (state != 26) kit.callGame(kPanelVoiceSite, kSoundStart, {752, 0xFFFF, 3});
    }
    if (work.word(10) == 0 && kit.fadeInStep(kPanelFadeInSite) == 1) work.word(10) = 1;
    const std::int32_t length = wordOf(kit, 67);
    // The fade begins 32 frames before the end: with a length of 300, at frame 268. Word 10 at 2
    // keeps this branch going after the Start press is over.
    if (work.word(10) == 2 || startPressed(kit) || wordOf(kit, 7) >= wrapSub(length, 32)) {
        if (fadedOut(kit, kPanelFadeOutSite, 2)) {
            if (kit.services != nullptr && kit.services->career != nullptr) kit.services->career->carWon = 0;
            work.word(1) += 1;
            work.word(10) = 0;
            if (soundPlaying(kit)) kit.callGame(kPanelStopSite, kSoundsStop);
            // Word 1 has already been raised, so 27 here means the panel ran in state 26.
            // Otherwise the number comes from row value 2: a 4 gives 941.
            if (work.word(1) != 27)
                kit.callGame(kPanelReleaseSite, 0x2A0368, {wrapAdd(wrapMul(2, rowValue(kit, 2)), 933)});
        }
        // If the fade outlasts the page the frame is held: at a length of 300 the commands below
        // keep sending 299.
        if (wordOf(kit, 7) >= length) work.word(7) = static_cast<std::uint32_t>(wrapSub(length, 1));
    }
    drawCarPanelB(kit);
    panelCommand(kit, kPanelCommandSite, 2, wordOf(kit, 7), 0);
    panelCommand(kit, kPanelCommandSite, 2, wordOf(kit, 7), 0);
    work.word(7) += 1;
}

} // namespace

std::uint32_t carRowValue(const kit::Kit& kit, std::int32_t i) {
    if (kit.services == nullptr || kit.services->career == nullptr) return 0;
    return carRowValueOf(kit, kit.services->career->lastCar, i);
}

std::uint32_t carRowValueOf(const kit::Kit& kit, std::uint32_t car, std::int32_t i) {
    if (i < 0 || i > 5 || kit.services == nullptr || kit.services->tables == nullptr ||
        kit.services->tables->ext == nullptr)
        return 0;
    // The mask keeps the row index within 0 to 31 for any car number, so car 33 reads the row of
    // car 1.
    return kit.services->tables->ext->halfRows[car & 31u][static_cast<std::size_t>(i)];
}

void ensureMusic(kit::Kit& kit, std::uint32_t querySite, std::uint32_t startSite, std::int32_t music) {
    // Comparing first means a tune already running is not begun again when page 2 asks for it
    // after page 1.
    if (kit.callGame(querySite, 0x2A1008) != music) kit.callGame(startSite, 0x2A1118, {music, 0});
}

void panelCommand(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t frame, std::int32_t value) {
    kit::CommandRecord& c = kit.beginCommand(0x300, asInt(site));
    // Without a record the car, the colour set and the variant go out as 0. The variant is read as
    // a signed byte, so 0xFF becomes -1.
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    const std::array<std::int32_t, 8> words = {kind,
                                               frame,
                                               careerCar(kit),
                                               rowValue(kit, 0),
                                               rowValue(kit, 1),
                                               value,
                                               record != nullptr ? record->colourSet : 0,
                                               record != nullptr ? static_cast<std::int8_t>(record->colourMode) : 0};
    for (std::size_t i = 0; i < words.size(); ++i) c.words[i] = words[i];
}

// subSteps needs two words, one a loading phase, both 0 before the first call.
void careerPanelStep(kit::Kit& kit, std::uint32_t* subSteps) {
    kit.commandFloats(0x301, asInt(kPanelSceneSite),
                      std::array<std::int32_t, 4>{careerCar(kit), rowValue(kit, 0), rowValue(kit, 1),
                                                  garageState(panelState(kit)) ? 1 : 0});
    carColourCommand(kit, 0);
    // Read once, so a change made by a phase or page takes effect on the next call. The two
    // commands above go out even for a frame below -2, where nothing else happens.
    const std::int32_t frame = wordOf(kit, 7);
    if (frame == -2) {
        loadPhaseA(kit, subSteps[0]);
    } else if (frame == -1) {
        loadPhaseB(kit, subSteps[1]);
    } else if (frame >= 0) {
        if (kit.work->word(2) == 1)
            pageOne(kit);
        else if (kit.work->word(2) == 2)
            pageTwo(kit);
    }
}

} // namespace varnel::ui::menu::screens
