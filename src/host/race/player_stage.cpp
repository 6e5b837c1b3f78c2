/*
 * Keeps one race stage running while the next race loads, then swaps the two. A start or a retire
 * hands the swap a load job holding its own copies of the menus' choices, ready() polls it, and
 * take() saves the old race's recording, closes its stage and builds the new one. An unstepped
 * stage that already matches the requested start is kept instead of loaded again. RaceLoadHooks
 * forwards the same calls to an inner object and runs one hook at the first poll of a wait and
 * another after a successful take.
 */
#include "host/race/player_stage.hpp"

#include "host/race/setup/race_openers.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "render/frame/scene_drawer.hpp"
#include "replay/controls_block.hpp"
#include "replay/last_race.hpp"
#include "sim/state/race_state.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace varnel::host {

namespace {

// Both controllers' set-ups as one byte block, so that start() can compare two pairs by their
// bytes.
std::vector<std::uint8_t> blockOf(const std::array<sim::ControllerSetUp, 2>& setUps) {
    return controlsBlockOf({sim::bytesOf(setUps[0]), sim::bytesOf(setUps[1])});
}

// The music word kept for a race started with `trackChoice`: every negative
// choice plays no track (the course card leaves -7, and -4 to -2 for the
// track table's rows before the game's tracks), and the game's word for none
// is -1, so that a retire relaunches such a race rather than refusing it.
std::int32_t keptMusicWord(std::uint32_t trackChoice) { return std::max(static_cast<std::int32_t>(trackChoice), -1); }

} // namespace

// The swap's last argument reads options_, not parts.options, which has been moved from by then.
// The stage must be idle before its mixer's sink is replaced and before its session state is read
// for the music word. Without a stage the music word stays untouched until the first start.
PlayerStage::PlayerStage(Parts parts)
    : stage_(std::move(parts.stage)), gpu_(parts.gpu), musicWord_(parts.musicWord), options_(std::move(parts.options)),
      disc_(std::move(parts.disc)), controlsChoice_(parts.controlsChoice), rumble_(parts.rumble), ring_(parts.ring),
      recordPath_(std::move(parts.recordPath)), lastRacePath_(std::move(parts.lastRacePath)), clock_(parts.clock),
      loader_(std::move(parts.loader)), swap_(parts.gpu, parts.interactive, reproducibleRun(options_)) {
    if (!loader_) loader_ = loadPlayerRace;
    if (stage_ == nullptr) return;
    if (ring_ != nullptr) {
        stage_->waitIdle();
        if (stage_->mixer() != nullptr) stage_->mixer()->sink = ring_;
    }
    stage_->waitIdle();
    if (musicWord_ != nullptr) *musicWord_ = keptMusicWord(stage_->session().state().hub[sim::hub::trackChoice]);
}

// The destructor's body runs before any member is destroyed, so the swap is told to abandon its
// load while the stage is still there.
PlayerStage::~PlayerStage() { swap_.abandon(); }

void PlayerStage::setControlsBlock(const ControlsBlock& block) {
    controlsBlock_.assign(block.begin(), block.end());
    controlsBlockSet_ = true;
}

void PlayerStage::setVolumeSteps(std::uint16_t firstTwo, std::uint8_t third) {
    // The low byte is the first step: firstTwo 0x0D0A with third 13 gives 10, 13, 13.
    volumeSteps_ = {static_cast<std::uint8_t>(firstTwo), static_cast<std::uint8_t>(firstTwo >> 8), third};
}

// Keeps the present stage when loading again would give the same race: no tick stepped, not
// closed, its scene still there, no option changed since its load, and equal start words and
// controls. Anything else goes to launch().
void PlayerStage::start(const RaceStart& start) {
    if (musicWord_ != nullptr) *musicWord_ = keptMusicWord(start.config.trackChoice);
    if (stage_ != nullptr && !sceneDropped_ && !optionsChanged_ && stage_->ticks() == 0 && !stage_->closed()) {
        RaceStart copy = start;
        // launch() puts the menus' volume steps into its copy too, so the comparison has to use
        // them; otherwise a changed volume would go unnoticed.
        copy.volumeSteps = volumeSteps_;
        if (raceStartWords(copy) == raceStartWords(stage_->raceStart())) {
            const auto wanted = raceControls(controlsChoice_, controlsBlockSet_ ? &controlsBlock_ : nullptr);
            if (blockOf(wanted) == blockOf(stage_->controls())) {
                swap_.keep();
                return;
            }
        }
    }
    launch(start);
}

// The options are compared before and after, so setting a toggle to the value it already has does
// not cost a fresh load.
void PlayerStage::updateGraphics(std::uint32_t choice, bool on) {
    const RaceOptions before = options_;
    options_.setGraphicsToggle(choice, on);
    if (!(options_ == before)) optionsChanged_ = true;
}

void PlayerStage::setExtraChaseCamera(bool on) {
    if (options_.extraChaseCamera != on) optionsChanged_ = true;
    options_.extraChaseCamera = on;
}

void PlayerStage::launch(const RaceStart& start) {
    launched_ = true;
    optionsChanged_ = false;
    RaceStart copy = start;
    copy.volumeSteps = volumeSteps_;
    std::optional<std::vector<std::uint8_t>> block;
    if (controlsBlockSet_) block = controlsBlock_;
    // The job runs on a background task, so it captures copies, and later menu changes cannot
    // reach a load under way. The clock is captured as a pointer and has to outlive the job. The
    // block pointer is null when the menus handed no controls over.
    swap_.launch([loader = loader_, options = options_, disc = disc_, copy, choice = controlsChoice_,
                  block = std::move(block), clock = clock_]() -> core::Outcome<std::unique_ptr<PreparedRace>> {
        auto loaded = loader(copy, choice, options, disc, *clock, block ? &*block : nullptr);
        if (!loaded.ok) return core::Outcome<std::unique_ptr<PreparedRace>>::passOn(loaded);
        return std::make_unique<PreparedRace>(std::move(loaded.value));
    });
}

// Relaunches the running race with the music word as it stands now, so a track changed during the
// race carries over. It calls launch() directly, which skips start()'s check for a stage worth
// keeping. A word of -1 passes through the cast as 0xFFFFFFFF.
core::Outcome<core::Done> PlayerStage::retire() {
    const std::int32_t music = musicWord_ != nullptr ? *musicWord_ : -1;
    if (music < -1 || music > 13)
        return core::Outcome<core::Done>::failure("the music word " + std::to_string(music) +
                                                  " is no track of the game (-1 none, 0 to 13)");
    RaceStart copy = stage_->raceStart();
    copy.config.trackChoice = static_cast<std::uint32_t>(music);
    launch(copy);
    return core::Done{};
}

bool PlayerStage::ready() {
    // The old scene is dropped once per load, at the first poll after a launch. From then until a
    // take succeeds, sceneDropped_ also stops start() from keeping that stage.
    if (launched_ && stage_ != nullptr && !sceneDropped_) {
        gpu_->dropScene();
        sceneDropped_ = true;
    }
    return swap_.ready(180);
}

core::Outcome<core::Done> PlayerStage::take() {
    launched_ = false;
    std::uint32_t width = options_.width;
    std::uint32_t height = options_.height;
    // The running drawer's size wins over the options' size, which serves only when there is no
    // drawer.
    if (stage_ != nullptr && stage_->drawer() != nullptr) {
        width = stage_->drawer()->settings.width;
        height = stage_->drawer()->settings.height;
    }
    auto taken = swap_.take(width, height);
    if (!taken.ok) return core::Outcome<core::Done>::passOn(taken);
    // No race in a successful outcome means the present stage stays, with its race number and
    // recording state unchanged.
    if (taken.value == nullptr) return core::Done{};
    sceneDropped_ = false;
    if (stage_ != nullptr) {
        // The recording is saved before the number goes up, so it carries the number of the race
        // being left. The old stage goes to the swap to be freed later, not here.
        saveRecording();
        stage_->close();
        std::unique_ptr<RaceStage> old = std::move(stage_);
        stage_ = makeStage(std::move(taken.value));
        ++raceNumber_;
        recorded_ = false;
        swap_.freeLater(std::move(old));
    } else {
        stage_ = makeStage(std::move(taken.value));
        recorded_ = false;
    }
    return core::Done{};
}

std::unique_ptr<RaceStage> PlayerStage::makeStage(std::unique_ptr<PreparedRace> race) {
    if (ring_ != nullptr && race->mixer != nullptr) race->mixer->sink = ring_;
    const bool record = !recordPath_.empty() || !lastRacePath_.empty();
    return std::make_unique<RaceStage>(std::move(*race), options_.devWinKey, rumble_, record);
}

void PlayerStage::abandon(std::uint8_t exitWord) {
    if (stage_ == nullptr) return;
    // Exit words 4 and 11 leave the mixer's sounds playing; every other word stops them.
    if (exitWord != 4 && exitWord != 11) {
        stage_->waitIdle();
        if (stage_->mixer() != nullptr) {
            stage_->waitIdle();
            stage_->mixer()->stopAll();
        }
    }
    saveRecording();
}

void PlayerStage::saveRecording() {
    // recorded_ lets a race be saved once, although abandon(), take() and closeRace() may each ask
    // for it. A race won with the developer key is not saved.
    if (recorded_ || stage_ == nullptr || !stage_->records() || stage_->wonWithF9() || !stage_->hasRecorded()) return;
    recorded_ = true;
    const auto recording = stage_->recording();
    RecordingReport report = recordingResult(recordPath_, lastRacePath_, raceNumber_, recording);
    for (std::string& path : report.written) savedPaths_.push_back(std::move(path));
    for (std::string& warning : report.warnings) warnings_.push_back(std::move(warning));
    // The first record error is kept; later ones do not replace it.
    if (recordError_.empty()) recordError_ = std::move(report.recordError);
    ++recordingCount_;
}

void PlayerStage::closeRace() {
    if (stage_ == nullptr) return;
    stage_->close();
    saveRecording();
}

void RaceLoadHooks::start(const RaceStart& start) {
    inner_->start(start);
    waitBegun_ = false;
}

core::Outcome<core::Done> RaceLoadHooks::retire() {
    auto result = inner_->retire();
    // A refused retire starts no load, so it must not arm the hook for another wait.
    if (result.ok) waitBegun_ = false;
    return result;
}

// waitBegun_ is true from construction, so polls before the first start run no hook. A hook's
// failure does not stop the wait: its text is held until take().
bool RaceLoadHooks::ready() {
    if (!waitBegun_) {
        waitBegun_ = true;
        if (hooks_.waitBegins) {
            const auto begun = hooks_.waitBegins();
            if (!begun.ok && waitFailure_.empty()) waitFailure_ = "the race's wait: " + begun.error;
        }
    }
    return inner_->ready();
}

core::Outcome<core::Done> RaceLoadHooks::take() {
    // Later polls must not count as a new wait until another start or retire. The held failure is
    // cleared even when the inner take fails, so it cannot turn up in the next race. When only the
    // hook failed, the race has been taken all the same and the taken hook has run.
    waitBegun_ = true;
    auto result = inner_->take();
    std::string failure = std::move(waitFailure_);
    waitFailure_.clear();
    if (!result.ok) return result;
    if (hooks_.taken) hooks_.taken();
    if (!failure.empty()) return core::Outcome<core::Done>::failure(std::move(failure));
    return core::Done{};
}

} // namespace varnel::host
