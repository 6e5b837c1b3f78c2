/*
 * Keeps one running race and the description of the next, and leaves the background loads to the
 * swap. The usual round is prefetch, ready until it answers true, then takeLoaded, which makes the
 * next description current and clears nextSet_ and loading_ so that the following prefetch picks
 * anew. nextSet_ says that next_ holds a decided description, loading_ that its load was started
 * or found unnecessary. choose puts one requested race in place of that round, and cancel restores
 * the description that was waiting.
 */
#include "host/race/demo_stage.hpp"

#include "host/race/setup/race_openers.hpp"
#include "host/race/setup/race_start_words.hpp"
#include "render/frame/scene_drawer.hpp"
#include "replay/race_start.hpp"

#include <utility>

namespace varnel::host {

namespace {

// The race start words a demo description's set-up begins with.
std::vector<std::uint8_t> demoWords(const DemoRaceSpec& spec) { return raceStartWords(demoSetUpDefaults(spec)); }

} // namespace

// nextSet_ starts true, so the first prefetch loads `initial` itself and moves neither the
// rotation nor the counter.
DemoStage::DemoStage(const DemoRaceSpec& initial, const DemoChooser& chooser, const RaceOptions& options,
                     std::string disc, audio::SampleRing* ring, const core::Clock* clock, SceneGpu* gpu,
                     bool interactive, Loader loader)
    : current_(initial), next_(initial), gpu_(gpu), options_(options), disc_(std::move(disc)), ring_(ring),
      clock_(clock), chooser_(chooser), loader_(std::move(loader)), swap_(gpu, interactive, reproducibleRun(options)) {
    if (!loader_) loader_ = loadDemoRace;
}

DemoStage::~DemoStage() { swap_.abandon(); }

void DemoStage::prefetch() {
    if (!nextSet_) {
        nextSet_ = true;
        const sim::DemoPick pick = sim::nextDemo(chooser_.rotation);
        next_ = demoRaceSpec(pick, chooser_.counter, chooser_.demoCarCounts);
        ++chooser_.counter;
    }
    if (loading_) return;
    loading_ = true;
    // The running race serves again only when both descriptions give the same start words and its
    // volume steps are still the wanted ones; a changed volume alone forces a new load.
    if (race_ != nullptr && demoWords(current_) == demoWords(next_) && race_->setUp.start.volumeSteps == volumeSteps_) {
        swap_.keep();
        return;
    }
    // The task works on its own copies, so later changes to next_ or the volumes do not reach a
    // load under way. The clock is the exception: only its pointer is copied, so it must outlive
    // the task.
    swap_.launch([loader = loader_, options = options_, disc = disc_, spec = next_, volumes = volumeSteps_,
                  clock = clock_]() -> core::Outcome<std::unique_ptr<PreparedRace>> {
        auto loaded = loader(options, disc, *clock, spec, volumes);
        if (!loaded.ok) return core::Outcome<std::unique_ptr<PreparedRace>>::passOn(loaded);
        return std::make_unique<PreparedRace>(std::move(loaded.value));
    });
}

const DemoRaceSpec* DemoStage::nextChoice() {
    prefetch();
    return &next_;
}

bool DemoStage::ready() { return nextSet_ ? swap_.ready(next_[kDemoWaitWord]) : true; }

core::Outcome<core::Done> DemoStage::takeLoaded() {
    if (!nextSet_) return core::Done{};
    nextSet_ = false;
    loading_ = false;
    std::uint32_t width = options_.width;
    std::uint32_t height = options_.height;
    if (race_ != nullptr && race_->drawer != nullptr) {
        width = race_->drawer->settings.width;
        height = race_->drawer->settings.height;
    }
    auto taken = swap_.take(width, height);
    if (!taken.ok) return core::Outcome<core::Done>::failure(std::string(taken.error));
    if (taken.value != nullptr) {
        std::unique_ptr<PreparedRace> previous = std::move(race_);
        race_ = std::move(taken.value);
        if (ring_ != nullptr && race_->mixer != nullptr) race_->mixer->sink = ring_;
        current_ = next_;
        if (previous != nullptr) {
            if (previous->mixer != nullptr) previous->mixer->sink = nullptr;
            swap_.freeLater(std::move(previous));
        }
        return core::Done{};
    }
    // No new race is fine while one is running, which then goes on under the next description;
    // with none running there is nothing to play.
    if (race_ == nullptr) return core::Outcome<core::Done>::failure("no demo was loaded for the wait");
    current_ = next_;
    return core::Done{};
}

bool DemoStage::choose(std::int32_t entry, std::int32_t variant) {
    if (chosen_) return true;
    const auto spec = previewRaceSpec(entry, variant, chooser_.previewCarCounts);
    if (!spec) return false;
    swap_.abandon();
    // The rotation and counter may already have moved on for the waiting demo, so its description
    // is saved here before it is overwritten; otherwise cancel would lose that demo.
    savedSet_ = nextSet_;
    if (nextSet_) saved_ = next_;
    next_ = *spec;
    nextSet_ = true;
    loading_ = false;
    chosen_ = true;
    prefetch();
    return true;
}

void DemoStage::dropRunning() {
    if (race_ == nullptr) return;
    gpu_->dropScene();
    if (race_->mixer != nullptr) race_->mixer->sink = nullptr;
    swap_.freeLater(std::move(race_));
}

void DemoStage::cancel() {
    if (!chosen_) return;
    chosen_ = false;
    swap_.abandon();
    loading_ = false;
    dropRunning();
    nextSet_ = savedSet_;
    if (savedSet_) next_ = saved_;
    savedSet_ = false;
}

// next_ and nextSet_ stay as they are, so a prefetch after closing loads the same waiting
// description again instead of drawing another from the rotation.
void DemoStage::close() {
    swap_.abandon();
    loading_ = false;
    dropRunning();
}

} // namespace varnel::host
