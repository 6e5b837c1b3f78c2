/*
 * Sets the ending up over several calls, then plays it as a timeline driven by one frame counter,
 * s[40]. Both entry points load the state words from the credits row's pool, work on a copy and
 * store it again. endingSetup clears the counter and the script positions, which endingCredits
 * relies on when it takes over. A credits frame records the scenes and the roll, starts the script
 * entries due on that frame, steps the fades, draws the picture layers and then advances the
 * counter.
 */
#include "ui/menu/screens/ending/ending_credits.hpp"

#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <bit>
#include <cfloat>
#include <cmath>

namespace varnel::ui::menu::screens {

namespace {

// The set-up's sites and routines.
constexpr std::uint32_t kSetupStartSite = 0x247A10;
constexpr std::uint32_t kSetupPollSite = 0x247A28;
constexpr std::uint32_t kSetupMusicSite = 0x247A40;
constexpr std::uint32_t kSetupReadySite = 0x247A58;
constexpr std::uint32_t kSetupGoSite = 0x247A60;
constexpr std::uint32_t kEndingStart = 0x29A508;
constexpr std::uint32_t kEndingPoll = 0x2937C0;
constexpr std::uint32_t kMusicStart = 0x2A1118;
constexpr std::uint32_t kMusicReady = 0x2A1340;
constexpr std::uint32_t kMusicGo = 0x2A1360;
constexpr std::uint32_t kMusicStop = 0x2A13A0;
constexpr std::uint32_t kRampRaise = 0x299438;
constexpr std::int32_t kEndingTrack = 23;

// The credits' sites: the two ways out (Start, the script's end mark), the
// frame's fixed calls, the layers and the timeline.
constexpr std::array<std::uint32_t, 3> kStartEndSites = {0x247B10, 0x247B18, 0x247B20};
constexpr std::array<std::uint32_t, 3> kScriptEndSites = {0x247B50, 0x247B58, 0x247B60};
constexpr std::uint32_t kLateStopSite = 0x247B30;
constexpr std::uint32_t kPlateSite = 0x247B38;
constexpr std::uint32_t kSecondPlateSite = 0x247B40;
constexpr std::uint32_t kLayerLoadSite = 0x247B70;
constexpr std::uint32_t kLayerTakeSite = 0x247B78;
constexpr std::uint32_t kLayerDrawSite = 0x247B88;
constexpr std::uint32_t kSceneSite = 0x247C00;
constexpr std::uint32_t kBandSite = 0x247C10;
constexpr std::uint32_t kTitleSite = 0x247C20;
constexpr std::uint32_t kRiseSite = 0x247C30;
constexpr std::uint32_t kRowSite = 0x247C40;
constexpr std::uint32_t kFadeSite = 0x247C80;
constexpr std::uint32_t kRollSite = 0x2475F0;
constexpr std::uint32_t kRollLinesSite = 0x247670;
constexpr std::array<std::uint32_t, 4> kRollTextSites = {0x247608, 0x247624, 0x247640, 0x24765C};
constexpr std::array<std::uint32_t, 4> kRollColours = {0x80101010u, 0x80303030u, 0x80303030u, 0x80101010u};

// The timeline's routines.
constexpr std::uint32_t kPlateRoutine = 0x2389A0;
constexpr std::uint32_t kSecondPlateRoutine = 0x238E48;
constexpr std::uint32_t kPictureRoutine = 0x238578;
constexpr std::uint32_t kLayerLoadRoutine = 0x238890;
constexpr std::uint32_t kLayerTakeRoutine = 0x21FD98;
constexpr std::uint32_t kFadeRoutine = 0x2432F0;

constexpr std::int32_t kStartButton = 0x800;
constexpr std::int32_t kLateStopFrame = 14100;
constexpr std::int32_t kSecondPlateFrames = 1195;
constexpr std::int32_t kRollFirst = 2284;
constexpr std::int32_t kRollScrollFirst = 2404;
constexpr std::int32_t kRollLast = 14073;
constexpr std::int32_t kRollSpan = 3056;

std::int32_t signed16(std::uint32_t word) { return static_cast<std::int16_t>(word & 0xFFFFu); }
// A timer word holds its whole length in the high half and the frames left in the low half. 60
// frames with 45 left is 0x003C002D, from which timerGone gives 15 / 60 = 0.25 and timerStill
// 0.75.
std::uint32_t timerLeft(std::uint32_t timer) { return timer & 0xFFFFu; }
std::uint32_t timerTotal(std::uint32_t timer) { return timer >> 16; }
// One frame off the timer's frames left.
std::uint32_t timerTicked(std::uint32_t timer) { return (timer & 0xFFFF0000u) | ((timer - 1) & 0xFFFFu); }

// The console's divide: a zero divisor gives the largest float with the
// quotient's sign.
float consoleQuotient(float a, float b) {
    // 0 / 0 gives FLT_MAX here where plain float division would give NaN, so a ramp of 0 frames
    // still has a number for its one frame.
    if (b == 0.0f) return std::signbit(a) != std::signbit(b) ? -FLT_MAX : FLT_MAX;
    return a / b;
}

// The share of the timer gone: (total - left) / total.
float timerGone(std::uint32_t timer) {
    const auto total = static_cast<float>(timerTotal(timer));
    return consoleQuotient(total - static_cast<float>(timerLeft(timer)), total);
}
float timerStill(std::uint32_t timer) {
    return consoleQuotient(static_cast<float>(timerLeft(timer)), static_cast<float>(timerTotal(timer)));
}

// A double as a whole number, truncated, saturating at the word's ends.
std::int32_t saturatingWhole(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

void recordCall(kit::Kit& kit, std::uint32_t site, std::uint32_t routine, std::initializer_list<std::int32_t> ints) {
    kit.recordGameCall(site, routine, std::span<const std::int32_t>(ints.begin(), ints.size()));
}

// The ending over: the ramp raised, the music stopped, the ending's
// routine asked once more, exit 0x50001.
void endCredits(kit::Kit& kit, EndingState& state, MenuResult& result, const std::array<std::uint32_t, 3>& sites) {
    recordCall(kit, sites[0], kRampRaise, {2});
    kit.callGame(sites[1], kMusicStop);
    kit.queryGame(sites[2], kEndingStart);
    result.kind = 2;
    result.word(1) = kEndingDoneWord;
    kit.work->word(64) = kEndingDoneWord;
    // The stage goes back to 0 so that the next endingSetup starts from its first step. Only the
    // caller's copy of the state is changed, so the caller has to store it.
    state[39] = 0;
}

// The script entry at that position: its address (read from the table).
std::uint32_t scriptEntry(kit::Kit& kit, std::uint32_t script, std::uint32_t position) {
    // The table holds 4-byte addresses, one an entry. Within an entry the word at 0 is its frame
    // and the one at 8 a length, or a negative mark.
    return kit.exeWord(script + 4 * position);
}
std::int32_t exeInt(kit::Kit& kit, std::uint32_t address) { return asInt(kit.exeWord(address)); }

void brightnessStep(EndingState& s) {
    s.setReal(31, 1.0f);
    if (s[30] == 0) return;
    const std::uint32_t timer = s[32];
    const auto n = static_cast<std::int32_t>(timerLeft(timer));
    const auto total = static_cast<std::int32_t>(timerTotal(timer));
    const std::int32_t from = signed16(s[33]);
    const std::int32_t to = signed16(s[33] >> 16);
    // The two ends are percentages, weighted by the frames gone and left. From 100 to 40 over 60
    // frames with 45 left: (40 x 15 + 45 x 100) / 6000 = 0.85.
    const auto numerator = static_cast<float>(wrapAdd(wrapMul(to, wrapSub(total, n)), wrapMul(n, from)));
    s.setReal(31, consoleQuotient(numerator, static_cast<float>(wrapMul(total, 100))));
    // A ramp of no frames is over after its one frame.
    if (n <= 1) {
        s[30] = 0;
        s[32] = timer & 0xFFFF0000u;
    } else {
        s[32] = timerTicked(timer);
    }
}

} // namespace

float EndingState::real(std::size_t i) const { return std::bit_cast<float>(words.at(i)); }
void EndingState::setReal(std::size_t i, float value) { words.at(i) = std::bit_cast<std::uint32_t>(value); }

EndingState EndingState::load(const MenuWork& work, int row) {
    EndingState s;
    for (std::size_t i = 0; i < s.words.size(); ++i) s.words[i] = work.pool(row, i);
    return s;
}

void EndingState::store(MenuWork& work, int row) const {
    for (std::size_t i = 0; i < words.size(); ++i) work.pool(row, i) = words[i];
}

std::uint32_t packedTimer(std::uint32_t word) { return (word & 0xFFFFu) << 16 | (word & 0xFFFFu); }

MenuResult endingSetup(kit::Kit& kit, std::size_t row) {
    MenuResult result;
    const unsigned credits = findScreenRowByName("ending_credits");
    if (credits == kNoScreenRow) {
        result.kind = 3;
        result.word(1) = 255;
        result.word(2) = 255;
        result.word(4) = static_cast<std::uint32_t>(row);
        return result;
    }
    // The state used here belongs to the credits row, not to this one, so that endingCredits finds
    // the cleared words.
    const int r = static_cast<int>(credits);
    EndingState s = EndingState::load(*kit.work, r);
    // Word 39 is the stage and moves at most one step a call: start, poll until 1, start the
    // music, wait until it is ready. A stage that waits leaves the word alone and asks again on
    // the next call.
    switch (s[39]) {
        case 0:
            // The running flags of the three layers, the ramp and the global fade, then the frame
            // counter, the three script positions and the next layer slot. The timers are left as
            // they are, since a cleared flag keeps them from being read.
            for (std::size_t w : {0, 10, 20, 30, 34, 40, 41, 42, 43, 44}) s[w] = 0;
            s[39] = 1;
            kit.queryGame(kSetupStartSite, kEndingStart);
            break;
        case 1:
            if (kit.queryGame(kSetupPollSite, kEndingPoll, {0, 900, 0}) == 1) s[39] = 2;
            break;
        case 2:
            kit.callGame(kSetupMusicSite, kMusicStart, {kEndingTrack, 1});
            s[39] = 3;
            break;
        case 3:
            if (kit.callGame(kSetupReadySite, kMusicReady) == 1) {
                kit.callGame(kSetupGoSite, kMusicGo);
                s[39] = 0;
                kit.work->word(64) = kEndingCreditsWord;
                result.kind = 2;
                result.word(1) = kEndingCreditsWord;
            }
            break;
        default:
            result.kind = 3;
            result.word(1) = 255;
            result.word(2) = 255;
            result.word(4) = s[39];
            break;
    }
    s.store(*kit.work, r);
    return result;
}

void stepLayerFades(EndingState& s) {
    for (std::size_t slot = 0; slot < 3; ++slot) {
        const std::size_t b = 10 * slot;
        s.setReal(b + 8, 0.0f);
        if (s[b] == 0) continue;
        // The first part with frames left is the one that runs, so a part of length 0 is skipped
        // within the same call. Lengths 30, 60, 30 give 0 to 29/30, then 1 for 60 calls, then
        // 30/30 down to 1/30; call 121 finds nothing left and frees the slot.
        if (timerLeft(s[b + 4]) > 0) {
            s.setReal(b + 8, timerGone(s[b + 4]));
            s[b + 4] = timerTicked(s[b + 4]);
        } else if (timerLeft(s[b + 5]) > 0) {
            s.setReal(b + 8, 1.0f);
            s[b + 5] = timerTicked(s[b + 5]);
        } else if (timerLeft(s[b + 6]) > 0) {
            s.setReal(b + 8, timerStill(s[b + 6]));
            s[b + 6] = timerTicked(s[b + 6]);
        } else {
            s[b] = 0;
        }
    }
}

void stepGlobalFade(EndingState& s) {
    // drawPictureLayers multiplies by this level, so while no global fade runs the pictures are
    // drawn at 0.
    s.setReal(35, 0.0f);
    if (s[34] == 0) return;
    if (timerLeft(s[36]) > 0) {
        s.setReal(35, timerGone(s[36]));
        s[36] = timerTicked(s[36]);
    } else if (timerLeft(s[37]) > 0) {
        s.setReal(35, 1.0f);
        s[37] = timerTicked(s[37]);
    } else if (timerLeft(s[38]) > 0) {
        const std::uint32_t m = timerLeft(s[38]);
        s.setReal(35, timerStill(s[38]));
        s[38] = timerTicked(s[38]);
        if (m == 1) s[34] = 0;
    } else {
        // A fade with no frames left in any part is over.
        s[34] = 0;
    }
}

void startPictureLayer(kit::Kit& kit, EndingState& s, std::uint32_t entry) {
    const std::int32_t picture = exeInt(kit, entry + 32);
    kit.recordGameCall(kLayerLoadSite, kLayerLoadRoutine, {})->args[16] = picture;
    kit.recordGameCall(kLayerTakeSite, kLayerTakeRoutine, {});
    // The slots are taken in turn, 0, 1, 2, 0, so a fourth picture overwrites the first one's slot
    // even if its timers still run.
    const std::uint32_t slot = s[44] % 3;
    const std::size_t b = 10 * slot;
    s[b] = 1;
    s[b + 2] = kit.exeWord(entry + 40);
    s[b + 3] = kit.exeWord(entry + 44);
    s[b + 4] = packedTimer(kit.exeWord(entry + 8));
    s[b + 5] = packedTimer(kit.exeWord(entry + 16));
    s[b + 6] = packedTimer(kit.exeWord(entry + 24));
    s[b + 7] = (s[b + 7] & 0xFFFF0000u) | (static_cast<std::uint32_t>(picture) & 0xFFFFu);
    s[b + 9] = kit.exeWord(entry + 56) << 16 | (kit.exeWord(entry + 48) & 0xFFFFu);
    s[41] += 1;
    s[44] = (slot + 1) % 3;
}

void drawPictureLayers(kit::Kit& kit, const EndingState& s) {
    const float fade = s.real(35);
    for (std::uint32_t k = 0; k < 3; ++k) {
        // After four pictures s[41] is 4 and the order is 2, 0, 1, ending on the slot the next
        // picture will take. All three slots are sent, idle ones with a level of 0.
        const std::uint32_t slot = (s[41] + 1 + k) % 3;
        const std::size_t b = 10 * slot;
        const double product = static_cast<double>(fade) * static_cast<double>(s.real(b + 8)) * 128.0;
        const std::array<std::int32_t, 4> ints = {saturatingWhole(product), asInt(s[b + 2]), signed16(s[b + 9]),
                                                  signed16(s[b + 9] >> 16)};
        const std::array<float, 1> floats = {s.real(31)};
        kit::CallRecord* record = kit.recordGameCall(kLayerDrawSite, kPictureRoutine, ints, floats);
        record->args[16] = signed16(s[b + 7]);
        record->args[17] = static_cast<std::int32_t>(slot);
    }
}

void endingFade(kit::Kit& kit, std::uint32_t site, std::int32_t value) {
    recordCall(kit, site, kFadeRoutine, {0, value, 0});
}

void drawEndingScenes(kit::Kit& kit, std::int32_t t) {
    kit.recordGameCall(kSceneSite, 0x247100, std::array<std::int32_t, 1>{t})->args[16] = 56;
    if (t >= 60 && t <= 1180) recordCall(kit, kBandSite, 0x246C88, {t - 60});
    if (t >= 1192 && t <= 1612) {
        const std::int32_t b = t - 1192;
        recordCall(kit, kTitleSite, 0x246E70, {b});
        // 198656 is 128 x 1552, so the value climbs from 0 at frame 1552 to 128 at frame 1612, the
        // last of this stretch.
        if (b > 360) endingFade(kit, kFadeSite, (128 * t - 198656) / 60);
        recordCall(kit, kTitleSite, 0x2460D0, {0, b});
    }
    if (t >= 1786 && t <= 2326) {
        const std::int32_t c = t - 1786;
        recordCall(kit, kRiseSite, 0x246F08, {c});
        // The first 180 frames fall from 128, with 64 at c = 90; the last four climb by 32 a frame
        // to 128 at frame 2326.
        if (t < 1966) endingFade(kit, kFadeSite, 128 - 128 * c / 180);
        if (c > 536) endingFade(kit, kFadeSite, (t - 2322) * 32);
        recordCall(kit, kRiseSite, 0x246660, {0, c});
        recordCall(kit, kRiseSite, 0x246A58, {0, c, 540, asInt(kSceneTableEnd)});
        recordCall(kit, kRiseSite, 0x2465F8, {0, 8192});
    }
    for (std::uint32_t address = kSceneTable; address < kSceneTableEnd; address += 40) {
        const std::int32_t start = exeInt(kit, address);
        const std::int32_t duration = exeInt(kit, address + 4);
        // A row is on from its start up to, but not including, start + duration. The 64-bit
        // difference cannot overflow, whatever start the table holds.
        const std::int64_t d64 = std::int64_t{t} - start;
        if (d64 < 0 || d64 >= duration) continue;
        const auto d = static_cast<std::int32_t>(d64);
        recordCall(kit, kRowSite, 0x246FF0, {d, duration, asInt(address)});
        // With a duration of 300, `late` is 0 at d = 240 and 59 at d = 299, where the fade is 125.
        // In a row shorter than 120 frames the opening fade wins while d is below 60.
        const std::int32_t late = wrapAdd(wrapSub(d, duration), 60);
        if (d < 60)
            endingFade(kit, kFadeSite, 128 - 128 * d / 60);
        else if (late > 0)
            endingFade(kit, kFadeSite, wrapMul(128, late) / 60);
        recordCall(kit, kRowSite, 0x246A58, {0, d, duration, asInt(address)});
        recordCall(kit, kRowSite, 0x2465F8, {0, 8192});
    }
}

void drawStaffRoll(kit::Kit& kit, std::int32_t t) {
    kit.recordGameCall(kRollSite, 0x247690, std::array<std::int32_t, 1>{t})->args[16] = 57;
    if (t < kRollFirst || t > kRollLast) return;
    recordCall(kit, kRollSite, 0x247560, {t});
    if (t >= kRollScrollFirst) {
        const std::int64_t b = std::int64_t{t - kRollScrollFirst} * 67112 / 11550;
        for (std::uint32_t k = 0; k < kStaffRollRows; ++k) {
            const std::uint32_t row = kStaffRoll + 12 * k;
            const std::uint32_t place = kit.exeWord(row);
            const std::int64_t line = exeInt(kit, row + 4);
            const std::int64_t v = 8 * line - b + kRollSpan;
            if (v < 0 || v > kRollSpan) continue;
            const std::uint32_t text = kit.exeWord(row + 8) & 0x3FFFFFFFu;
            const auto font = static_cast<std::int32_t>(place & 0xFFFFu);
            const std::int32_t x = (signed16(place >> 16) + 58) * 16;
            for (std::int64_t i = 0; i < 4; ++i) {
                const auto y = static_cast<std::int32_t>(8 * line + 8 * i - b + 3248);
                kit.drawText(kRollTextSites[i], font, x, y, text, kRollColours[i]);
            }
        }
    }
    recordCall(kit, kRollLinesSite, 0x2471D8, {t - kRollFirst});
}

MenuResult endingCredits(kit::Kit& kit, std::size_t row) {
    const int r = static_cast<int>(row);
    EndingState s = EndingState::load(*kit.work, r);
    MenuResult result;
    // Start sets the result but does not return, so this frame is still drawn and stored. The pads
    // pointer may be null and is tested first.
    if (kit.pads != nullptr && ((*kit.pads)[0].pressed & kStartButton) != 0) endCredits(kit, s, result, kStartEndSites);
    const auto t = asInt(s[40]);
    if (t == kLateStopFrame)
        kit.callGame(kLateStopSite, kMusicStop);
    else if (t < kSecondPlateFrames)
        recordCall(kit, kSecondPlateSite, kSecondPlateRoutine, {});
    recordCall(kit, kPlateSite, kPlateRoutine, {});
    drawEndingScenes(kit, t);
    drawStaffRoll(kit, t);

    const std::uint32_t layer = scriptEntry(kit, kLayerScript, s[41]);
    // An entry fires only when the counter equals its frame, so each script has to be in rising
    // order with one entry a frame; an entry whose frame has passed would hold up those behind it.
    if (t == exeInt(kit, layer)) {
        if (exeInt(kit, layer + 8) < 0) {
            endCredits(kit, s, result, kScriptEndSites);
            s.store(*kit.work, r);
            return result;
        }
        startPictureLayer(kit, s, layer);
    }
    const std::uint32_t fade = scriptEntry(kit, kFadeScript, s[42]);
    if (t == exeInt(kit, fade)) {
        if (exeInt(kit, fade + 8) >= 0) {
            s[34] = 1;
            s[36] = packedTimer(kit.exeWord(fade + 8));
            s[37] = packedTimer(kit.exeWord(fade + 16));
            s[38] = packedTimer(kit.exeWord(fade + 24));
        }
        // The position moves on even for a negative entry, which starts nothing here; the layer
        // script's position moves in startPictureLayer instead.
        s[42] += 1;
    }
    const std::uint32_t ramp = scriptEntry(kit, kBrightnessScript, s[43]);
    if (t == exeInt(kit, ramp)) {
        if (exeInt(kit, ramp + 8) >= 0) {
            s[30] = 1;
            s[32] = packedTimer(kit.exeWord(ramp + 8));
            s[33] = (kit.exeWord(ramp + 24) & 0xFFFFu) << 16 | (kit.exeWord(ramp + 16) & 0xFFFFu);
        }
        s[43] += 1;
    }
    // The entries are started before this, so a fade-in begun on this frame is stepped once now
    // and shows its first level, 0.
    stepLayerFades(s);
    stepGlobalFade(s);
    brightnessStep(s);
    // Overlapping layers are scaled to add up to 1: levels 1, 0.5 and 0 become about 0.67, 0.33
    // and 0. stepLayerFades writes the levels anew each frame, so the scaling does not pile up.
    const float sum = s.real(8) + s.real(18) + s.real(28);
    if (sum > 1.0f)
        for (std::size_t w : {8, 18, 28}) s.setReal(w, s.real(w) / sum);
    drawPictureLayers(kit, s);
    s[40] = static_cast<std::uint32_t>(wrapAdd(t, 1));
    s.store(*kit.work, r);
    return result;
}

} // namespace varnel::ui::menu::screens
