/*
 * Takes one preview through chosen, ready and taken, and answers pending, done or failed. The
 * caller repeats `musicPlayerPreview` while it answers pending; the flags let each call resume
 * where the last one stopped. A failure is kept and answered again until `stop` clears it.
 */
#include "flow/music_preview.hpp"

#include "host/menu_sound/menu_sound.hpp"
#include "host/race/demo_stage.hpp"

#include <array>

namespace varnel::host {

namespace {

// The driver's ramp of the music, and how long its fades take.
constexpr std::int32_t kMusicRamp = 2;
constexpr std::int32_t kMusicFadeSteps = 40;
// The menus' bank group the music player's screens hold, and the one its banks go in.
constexpr std::int32_t kMenusBankKey = 3;
constexpr std::int32_t kMusicPlayerBankKey = 4;
constexpr std::array<std::int32_t, 4> kMusicPlayerBanks = {991, 993, 999, 1001};
constexpr std::array<std::int32_t, 4> kSecondVariantBanks = {995, 997, 999, 1001};

} // namespace

void MusicPreview::stop() {
    // The music was faded down only if the race had loaded, so only then is it ramped back to its
    // option level.
    if (ready && !taken && sound != nullptr)
        sound->startRamp(kMusicRamp, sound->optionLevel(kMusicRamp), kMusicFadeSteps);
    if (chosen) demo->cancel();
    chosen = false;
    ready = false;
    taken = false;
    failure.clear();
}

int musicPlayerPreview(MusicPreview& preview, std::uint32_t group, std::uint32_t variant) {
    if (preview.taken) return kPreviewDone;
    if (!preview.failure.empty()) return kPreviewFailed;
    if (!preview.chosen) {
        if (!preview.demo->choose(static_cast<std::int32_t>(group), static_cast<std::int32_t>(variant))) {
            preview.failure = "the music player has no preview of the course group " +
                              std::to_string(static_cast<std::int32_t>(group));
            return kPreviewFailed;
        }
        preview.chosen = true;
    }
    if (!preview.ready) {
        if (!preview.demo->ready()) return kPreviewPending;
        preview.ready = true;
        if (preview.sound != nullptr) preview.sound->startRamp(kMusicRamp, 0, kMusicFadeSteps);
    }
    // The loaded race waits here, call after call, until the music's ramp reaches 0; a silent run
    // passes straight through.
    if (preview.sound != nullptr && preview.sound->rampLevel(kMusicRamp) != 0) return kPreviewPending;
    const core::Outcome<core::Done> taken = preview.demo->takeLoaded();
    if (!taken.ok) {
        preview.failure = "the music player's preview did not load: " + taken.error;
        // `ready` stays set, so a later `stop` still brings the music back, while clearing
        // `chosen` keeps it from cancelling the demo a second time.
        preview.demo->cancel();
        preview.chosen = false;
        return kPreviewFailed;
    }
    if (MenuSound* sound = preview.sound) {
        sound->stopMusic();
        sound->releaseBankGroup(kMenusBankKey);
        // Banks are loaded only when the release left no group at all. Variant 2 takes 995, 997,
        // 999 and 1001; any other value takes 991, 993, 999 and 1001.
        if (sound->bankGroups().empty())
            for (const std::int32_t bank : variant == 2 ? kSecondVariantBanks : kMusicPlayerBanks)
                sound->loadBankGroup(bank, kMusicPlayerBankKey);
    }
    preview.taken = true;
    return kPreviewDone;
}

} // namespace varnel::host
