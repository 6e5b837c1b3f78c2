/*
 * Answers the routines that the menus call by address, in two groups. callRoutine() handles sound:
 * with a MenuSound it passes the call to callSound(), without one it reports the loss and keeps
 * just enough music state for the menus to go on. queryRoutine() handles what the menus poll,
 * where 0 mostly means not yet, and on the way files picture requests and asks the 3D scene's
 * gate. Both leave their messages through report(), and reported_ holds back repeats where a key
 * is used.
 */
#include "flow/host_menu_services.hpp"

#include "host/menu_sound/menu_sound.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::host {
namespace {

constexpr std::uint32_t kCue = 0x2A0440;
constexpr std::uint32_t kMusicQuery = 0x2A1008;
constexpr std::uint32_t kStartMusic = 0x2A1118;
constexpr std::uint32_t kMusicReady = 0x2A1340;
constexpr std::uint32_t kStopMusic = 0x2A13A0;
constexpr std::uint32_t kStartSound = 0x2A0A50;
constexpr std::uint32_t kCountdown = 0x24C838;
constexpr std::uint32_t kRaceLoader = 0x217678;
constexpr std::uint32_t kAlwaysZero = 0x297FE0;
constexpr std::uint32_t kSoundBank = 0x2A00D8;
constexpr std::uint32_t kPictureSet = 0x274120;
constexpr std::uint32_t kCarStep = 0x274240;

// A missing argument reads as 0, so callSound() can fetch five values from a shorter call without
// running past the span.
std::int32_t arg(HostMenuServices::Args args, std::size_t k) { return k < args.size() ? args[k] : 0; }

// The rows of the 3D scene's gate: the call's site and routine, whether the
// row asks about a car (else the scene), and whether it needs the car flag.
struct GateRow {
    std::uint32_t site;
    std::uint32_t routine;
    bool car;
    bool flagOnly;
};
// Both the site and the routine must match, so the same routine called from a site not listed here
// is not gated.
constexpr GateRow kGateRows[] = {
    {0x269C9C, kPictureSet, false, false}, {0x27E880, kPictureSet, false, false}, {0x27EABC, kPictureSet, false, false},
    {0x27E8C8, kCarStep, false, true},     {0x290018, kCarStep, false, true},     {0x28F4A4, kCarStep, false, true},
    {0x27B7B4, kCarStep, true, true},
};

} // namespace

KeptPictureRequest keptPictureRequestOf(const std::array<std::uint32_t, 5>& words) {
    return {words[0], words[1], words[2], words[3], words[4]};
}

HostMenuServices::HostMenuServices(MenuSound* sound_, bool quiet_, KeptPictureRequest kept)
    : sound(sound_), keptRequest(kept), quiet(quiet_) {}

void HostMenuServices::report(std::string text) {
    if (!quiet) {
        std::fprintf(stderr, "menus: %s\n", text.c_str());
        std::fflush(stderr);
    }
    // The move comes last because it may empty the text that the print above still needs.
    messages_.push_back(std::move(text));
}

void HostMenuServices::reportOnce(std::pair<std::uint32_t, std::int32_t> key, const char* text) {
    // The key pairs a routine with a cue, so cues 3 and 5 of the same routine are each reported
    // once.
    if (reported_.insert(key).second) report(text);
}

std::int32_t HostMenuServices::callRoutine(std::uint32_t site, std::uint32_t routine, Args args) {
    ++calls;
    ++callsThisFrame;
    if (sound != nullptr) return callSound(site, routine, args);

    // Routines other than the cue use -1 here and so share one report per routine. The check below
    // also spares repeated calls the formatting.
    const std::int32_t cue = routine == kCue && !args.empty() ? args[0] : -1;
    if (!reported_.contains({routine, cue})) {
        char text[128];
        if (cue >= 0)
            std::snprintf(text, sizeof text, "sound not played (the menus' banks are not loaded): cue %d, from 0x%X",
                          static_cast<int>(cue), site);
        else
            std::snprintf(text, sizeof text,
                          "sound not played (the menus' banks are not loaded): function 0x%X, from 0x%X", routine,
                          site);
        reportOnce({routine, cue}, text);
    }
    // Without sound the music number alone carries the state: after a start with 7 the query
    // answers 7, and after a stop -1. The ready routine answers 1, so menus that wait for the
    // music are not held up.
    switch (routine) {
        case kMusicQuery:
            return musicNumber;
        case kStartMusic:
            if (!args.empty()) musicNumber = args[0];
            return 0;
        case kMusicReady:
            return 1;
        case kStopMusic:
            musicNumber = -1;
            return 0;
        default:
            return 0;
    }
}

std::int32_t HostMenuServices::callSound(std::uint32_t site, std::uint32_t routine, Args args) {
    MenuSound& s = *sound;
    const std::int32_t a0 = arg(args, 0), a1 = arg(args, 1), a2 = arg(args, 2), a3 = arg(args, 3), a4 = arg(args, 4);
    std::int32_t answer = 0;
    bool known = true;
    switch (routine) {
        case 0x294D20:
            s.setRampLevel(a0, a1);
            break;
        case 0x294D40:
            s.startRamp(a0, a1, a2);
            break;
        case 0x294E68:
            answer = s.rampLevel(a0);
            break;
        case 0x295C58:
            s.setReverbDepth(a0, a1, a2, a3);
            break;
        // Known but without effect here: cases like this one answer 0 and are not reported as
        // unknown.
        case 0x298C38:
            break;
        case 0x299388:
            answer = s.optionLevel(a0);
            break;
        case 0x2993C8:
            s.setStereoWord(a0);
            break;
        case 0x2993E0:
            s.setOptionLevel(a0, a1);
            break;
        case 0x299418:
            s.fadeRamp(a0, a1);
            break;
        case 0x299438:
            s.raiseRamp(a0, a1);
            break;
        case 0x29FE60:
            s.releaseBankGroup(a0);
            break;
        case 0x2A0368:
            break;
        case kCue:
            s.cue(a0, a1, a2);
            break;
        case 0x2A0460:
            s.startVoicePair(a0, a1, a2, a3, a4);
            // Read after the start, so that the answer reflects the pair just requested.
            answer = s.pairHandle();
            break;
        case 0x2A0558:
            s.stopVoicePair();
            break;
        case 0x2A0580:
            answer = s.pairQuery();
            break;
        case 0x2A06B8:
            s.resetRequests();
            break;
        case 0x2A0818:
            answer = s.playingQuery();
            break;
        case 0x2A0898:
            s.stopAll();
            break;
        // A refused start is reported only while the sound has no failure of its own; from then on
        // the single failure message at the end speaks for it.
        case kStartSound:
            // Said each time: the screens start their sounds on events (a
            // cursor's move, a page's voice), never frame after frame.
            if (s.startSound(a0, a1, a2) == 0 && s.firstFailure().empty())
                report("a sound the menus' sound does not make (the queue or the clip channel): " + std::to_string(a0) +
                       ", from " + std::to_string(site));
            break;
        case 0x2A0E48:
            s.setUpStreams();
            break;
        case 0x2A0F20:
            answer = 1;
            break;
        case 0x2A0F88:
            break;
        case kMusicQuery:
            answer = s.musicQuery();
            break;
        case kStartMusic:
            s.startMusic(a0, a1 != 0 ? 1 : 0);
            break;
        case 0x2A12F0:
            s.setMusicPair(a0);
            break;
        case kMusicReady:
            answer = s.musicReady();
            break;
        case 0x2A1360:
            s.musicGo();
            break;
        case kStopMusic:
            s.stopMusic();
            break;
        // The same table as the next case, with the second index fixed at 12 instead of taken from
        // the call.
        case 0x1E36780:
            answer = s.levelTableWord(a0, 12);
            break;
        case 0x1E37468:
            answer = s.levelTableWord(a0, a1);
            break;
        default:
            known = false;
            break;
    }
    if (!known) {
        if (!reported_.contains({routine, -1})) {
            char text[96];
            std::snprintf(text, sizeof text, "sound function 0x%X from 0x%X is not one the menus' sound makes", routine,
                          site);
            reportOnce({routine, -1}, text);
        }
        return 0;
    }
    // Checked after each known routine, since any of them may be the one that fails; the flag
    // limits it to one message.
    if (!soundFailureReported_ && !s.firstFailure().empty()) {
        soundFailureReported_ = true;
        report("the menus' sound failed and is silent from here: " + s.firstFailure());
    }
    return answer;
}

std::int32_t HostMenuServices::nextRandom() {
    ++randoms;
    if (seed == nullptr) return 0;
    *seed = *seed * 1103515245u + 12345u;
    // The step wraps in unsigned 32-bit arithmetic, and the mask drops the top bit so the answer
    // is never negative. A seed of 1 becomes 1103527590, which is below 2^31 and comes back
    // unchanged.
    return static_cast<std::int32_t>(*seed & 0x7FFFFFFFu);
}

std::int32_t HostMenuServices::queryRoutine(std::uint32_t site, std::uint32_t routine, Args args) {
    ++queries;
    // With a countdown of 2 the next two queries answer 0; the third falls through to the end and
    // answers 1.
    if (routine == kCountdown && countdown > 0) {
        --countdown;
        return 0;
    }
    // With no hook set, this query too falls through to the final 1.
    if (routine == kRaceLoader && raceLoaderHook) return raceLoaderHook();
    if (routine == kAlwaysZero) return 0;
    bool flag = false;
    if (routine == kSoundBank && sound != nullptr && !args.empty()) {
        // Said each time: a screen asks for its bank once, when it opens.
        if (!sound->applyBankGroups(args[0]))
            report("the sound bank " + std::to_string(args[0]) +
                   " was not given to the menus' sound; its sounds stay silent");
    } else if (routine == kPictureSet && args.size() >= 3) {
        // The call passes first, count, key, while the request holds key, first, count. It is
        // filed before the gate is asked, so the pictures are requested even when the answer is
        // still 0.
        requestPictures({static_cast<std::uint32_t>(args[2]), static_cast<std::uint32_t>(args[0]),
                         static_cast<std::uint32_t>(args[1])});
    } else {
        // The flag marks a car step that really carries its fourth argument, the step value to be
        // advanced.
        flag = routine == kCarStep && args.size() >= 4;
    }
    const std::int32_t a3 = arg(args, 3);
    if (carGate != nullptr) {
        for (const GateRow& row : kGateRows) {
            if (row.site != site || row.routine != routine) continue;
            if (row.flagOnly && !flag) continue;
            const std::int32_t ready = row.car ? carGate->carShown(a3, arg(args, 0)) : carGate->readiness();
            // Not ready means no progress: a car step gets its own value back, 4 for 4, and other
            // rows get 0. A ready row lets the search go on.
            if (ready == 0) return row.flagOnly ? a3 : 0;
        }
    }
    // A car step that passes the gate moves on by one, 4 to 5; the unsigned addition keeps the
    // largest value from overflowing a signed one.
    return flag ? static_cast<std::int32_t>(static_cast<std::uint32_t>(a3) + 1u) : 1;
}

void HostMenuServices::requestPictures(PictureRequest request) {
    // Only a repeat of the newest request is skipped; a repeat of an older one moves it to the end
    // of the list.
    if (!pictureRequests_.empty() && pictureRequests_.back() == request) return;
    // A new request normally drops the older ones with its key. With a kept set of key 5, first
    // 100, count 8 and other range 200, 4, a request for key 5, first 200, count 4 leaves the kept
    // set in place.
    const bool protectedRequest = keptRequest.count != 0 && request.key == keptRequest.key &&
                                  request.first == keptRequest.otherFirst && request.count == keptRequest.otherCount;
    const PictureRequest kept{keptRequest.key, keptRequest.first, keptRequest.count};
    std::erase_if(pictureRequests_, [&](const PictureRequest& r) {
        // This test comes first and ignores the key, so one range is never held by two requests;
        // it removes even the kept set when its own range is asked for again.
        if (r.first == request.first && r.count == request.count) return true;
        return r.key == request.key && !(protectedRequest && r == kept);
    });
    pictureRequests_.push_back(request);
    nextList_.clear();
    // Each request is spread out into picture numbers: first 10 with count 3 gives 10, 11, 12.
    for (const PictureRequest& r : pictureRequests_)
        for (std::uint32_t k = 0; k < r.count; ++k) nextList_.push_back(static_cast<std::int32_t>(r.first + k));
    // The change counter moves only when the numbers or their order differ, so the same range
    // under another key may leave it alone. Swapping keeps both buffers for reuse.
    if (nextList_ != pictureList_) {
        std::swap(pictureList_, nextList_);
        ++pictureListChanges_;
    }
}

void HostMenuServices::clearPictureRequests() {
    // Clearing what is already empty must not count as a change.
    if (pictureRequests_.empty() && pictureList_.empty()) return;
    pictureRequests_.clear();
    pictureList_.clear();
    ++pictureListChanges_;
}

} // namespace varnel::host
