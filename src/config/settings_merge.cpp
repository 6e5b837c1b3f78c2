/*
 * Turns the parsed command line, the player's settings and the disc inputs into what a run acts
 * on. The launch policy is worked out from the options and then passed to the disc request, which
 * copies two of its permissions. The merge edits the options in place: a value marked in the
 * overrides stays, the others come from the settings, and a run not played by hand is left
 * untouched.
 */
#include "config/settings_merge.hpp"

#include "config/disc_location.hpp"

#include <thread>

namespace varnel::host {

LaunchPolicy launchPolicyFor(const RaceOptions& options, bool chdDropped) {
    const bool byHand = playedByHand(options);
    const bool window = windowed(options);
    LaunchPolicy policy;
    // A CHD dropped on a windowed run that nobody plays still lets player files be written, though
    // dialogs and the repair question stay off.
    policy.writePlayerFiles = byHand || (chdDropped && window);
    policy.askToRepair = byHand;
    policy.showDialogs = byHand;
    policy.allowDiscSetUp = window;
    policy.playedByHand = byHand;
    return policy;
}

void mergeSettingsIntoOptions(RaceOptions& options, const PlayerSettings& settings, const SettingOverrides& overrides,
                              bool vendorAntiAliasing) {
    mergeSettingsIntoOptions(options, settings, overrides, vendorAntiAliasing, std::thread::hardware_concurrency());
}

void mergeSettingsIntoOptions(RaceOptions& options, const PlayerSettings& settings, const SettingOverrides& overrides,
                              bool vendorAntiAliasing, unsigned hardwareThreads) {
    if (!playedByHand(options)) return;
    if (!overrides.threads) {
        options.threads = settings.threads;
        // Auto arrives as 0. A machine count of 1 to 7 is used as it is; 12 gives 8, and so does
        // the 0 that hardware_concurrency returns when it cannot tell. An explicit 12 in the
        // settings stays 12.
        if (options.threads == 0) options.threads = hardwareThreads >= 1 && hardwareThreads <= 7 ? hardwareThreads : 8;
    }
    if (!options.fastForward) {
        if (!overrides.rate) {
            options.rateMode = settings.rateMode;
            options.rate = settings.rate;
        }
        if (!overrides.vrr) options.vrr = settings.vrr;
    }
    if (!overrides.adapter) options.adapter = settings.adapter;
    options.fullscreenWidth = settings.fullscreenWidth;
    options.fullscreenHeight = settings.fullscreenHeight;
    if (!overrides.sound) options.sound = settings.sound;
    if (!overrides.rumble) options.rumble = settings.rumble;
    if (!overrides.padLayout) options.padLayout = static_cast<std::uint32_t>(settings.padLayout);
    if (!overrides.extraChaseCamera) options.extraChaseCamera = settings.extraChaseCamera;
    if (!overrides.drawDistance) options.drawDistance = settings.drawDistance;
    if (!options.fastForward) {
        if (!overrides.rayShadows) options.rayShadows = settings.rayShadows;
        if (!overrides.rayReflections) options.rayReflections = settings.rayReflections;
        if (!overrides.textureFiltering) options.textureFiltering = settings.textureFiltering;
        if (!overrides.textureCompression) options.textureCompression = settings.textureCompression;
        if (!overrides.rtLighting) options.rtLighting = settings.rtLighting;
        // Either switch holds back both fields, because the kind means nothing without the on/off
        // flag beside it.
        if (!overrides.antiAliasingKind && !overrides.antiAliasing) {
            // Without vendor support dlaa (kind 1) becomes kind 0 with the flag still on, which is
            // taa.
            options.antiAliasingKind = vendorAntiAliasing ? settings.antiAliasingKind : 0;
            options.antiAliasing = settings.antiAliasing;
        }
        // Zero is auto: the options keep the latency and source they had.
        if (!overrides.frameLatency && settings.frameLatency != 0) {
            options.frameLatency = settings.frameLatency;
            options.frameLatencySource = 1;
        }
    }
    // A window size from the command line also keeps the file's fullscreen value out, so merges
    // that do not depend on the size belong above this return.
    if (overrides.windowSize) return;
    options.width = static_cast<std::uint32_t>(settings.windowWidth);
    options.height = static_cast<std::uint32_t>(settings.windowHeight);
    if (!overrides.fullscreen) options.fullscreen = settings.fullscreen;
}

DiscRequest discSourceFromEnvironment(const RaceOptions& options, const LaunchPolicy& policy,
                                      const std::filesystem::path& playerFiles, std::string_view settingsDisc,
                                      std::string_view droppedChd) {
    DiscRequest request;
    // Arguments and the environment are byte strings here, and so are paths.
    request.namedDisc = std::filesystem::path(discLocation(options));
    request.setUpAllowed = policy.allowDiscSetUp;
    request.mayAsk = policy.showDialogs;
    request.playerFiles = playerFiles;
    request.settingsDisc.assign(settingsDisc);
    if (!droppedChd.empty()) request.droppedChd = std::filesystem::path(std::string(droppedChd));
    return request;
}

} // namespace varnel::host
