/*
 * Runs the results row on the facts of the race just run and turns its outcome into the exit word
 * the flow reads. On entry tick() takes the facts, may pass to the replay first, and otherwise
 * enters the race side; it then steps the row once per tick until an outcome goes through leave().
 * An entry that comes back from the replay keeps the facts already taken. LateResults stands in
 * front and forwards to the attached results.
 */
#include "flow/game_results.hpp"

#include "career/career_rules.hpp"
#include "host/race/race_stage.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::host {

namespace {

constexpr std::uint32_t kResultsLayerKey = 0xFF0026;
constexpr std::uint8_t kToMenus = 0;
constexpr std::uint8_t kNotPorted = 4;
constexpr std::uint8_t kRetried = 5;
constexpr std::uint8_t kRetryFailed = 6;
constexpr std::uint8_t kToReplay = 7;

} // namespace

ui::menu::RaceFacts StageResultsRace::raceFacts() {
    RaceStage* stage = races_.stage();
    if (stage == nullptr) return {};
    // The wait comes before the read, so the facts are not taken while the stage's job may still
    // be changing the session.
    stage->waitIdle();
    return stage->session().raceFacts();
}

bool StageResultsRace::replayAvailable() {
    RaceStage* stage = races_.stage();
    return stage != nullptr && stage->session().replayAvailable();
}

bool StageResultsRace::wonWithDeveloperKey() {
    RaceStage* stage = races_.stage();
    return stage != nullptr && stage->wonWithF9();
}

std::array<std::uint8_t, 3> optionBytesFromFacts(const career::CareerRecord* career) {
    if (career == nullptr) return {};
    // The cap works on each byte by itself: 3, 20 and 7 become 3, 15 and 7.
    const std::array<std::uint8_t, 3> bytes = career::raceFactsFromCareer(*career).optionBytes;
    return {std::min<std::uint8_t>(bytes[0], 15), std::min<std::uint8_t>(bytes[1], 15),
            std::min<std::uint8_t>(bytes[2], 15)};
}

ui::menu::RaceFacts resultsFacts(const ui::menu::RaceFacts& race) {
    const auto& r = race.words;
    ui::menu::RaceFacts out;
    auto& w = out.words;
    // Index is the place in the output, value the place in the race's words. Words 1 to 84 of the
    // race are all used across this function, and word 4 is used twice, at places 1 and 6; word 0
    // is left out because the caller keeps it as the mode.
    const std::array<std::size_t, 9> head{1, 4, 75, 6, 7, 5, 4, 2, 3};
    for (std::size_t i = 0; i < head.size(); ++i) w[i] = r[head[i]];
    // A shift by one: place 9 takes word 8 and place 72 takes word 71. Word 72 therefore goes to
    // place 76 below.
    for (std::size_t i = 9; i <= 72; ++i) w[i] = r[i - 1];
    w[73] = r[74];
    w[74] = r[73];
    w[75] = r[76];
    w[76] = r[72];
    for (std::size_t i = 77; i <= 84; ++i) w[i] = r[i];
    return out;
}

GameResults::GameResults(MenuSteps& menus, PlayerRaces& races, ResultsRace& race, MenuArtSet* art, std::string* failure,
                         bool replayAllowed, bool quiet)
    : menus_(menus), races_(races), race_(race), art_(art), failure_(failure), replayAllowed_(replayAllowed),
      quiet_(quiet) {
    row_ = std::max(ui::menu::findScreenRowByName(menus_.tables(), "results_dispatch"), 0);
    picture_ = MenuScenePicture{nullptr, art_, false};
    reported_.reserve(8);
}

std::uint8_t GameResults::leave(std::uint8_t word) {
    exit_ = word;
    // This also runs on the way to the first replay, before enterRaceSide() of that entry, so
    // leaveRaceSide() has to cope with a race side not entered. The returned 1 ends the screen
    // when tick() passes it on.
    menus_.leaveRaceSide();
    return 1;
}

void GameResults::report(std::uint32_t key, const std::string& text) {
    // One list holds the keys of all reports: reason plus 1000 for unported parts, 2000 and 2001
    // for the replay cases, and the bare code for unknown outcomes.
    if (std::find(reported_.begin(), reported_.end(), key) != reported_.end()) return;
    reported_.push_back(key);
    if (!quiet_) std::fprintf(stderr, "results: %s\n", text.c_str());
}

std::uint8_t GameResults::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    if (entered_ && context.flowTick == lastTick_ + 1) {
        lastTick_ = context.flowTick;
        exit_ = 0;
    } else {
        entered_ = true;
        lastTick_ = context.flowTick;
        exit_ = 0;
        // Exit word 7 marks the way back from the replay. Facts, mode and replayStarted_ then stay
        // as they were, so the replay is not started a second time by the check below.
        if (context.lastExitWord != kToReplay) {
            const ui::menu::RaceFacts race = race_.raceFacts();
            mode_ = race.words[0];
            facts_ = resultsFacts(race);
            replayStarted_ = false;
        }
        if (replayAllowed_ && !replayStarted_ && race_.replayAvailable()) {
            // The replay is shown before the results.
            replayStarted_ = true;
            // Cleared so that the picture does not go on pointing at the trace of an earlier
            // results screen.
            picture_.trace = nullptr;
            race_.setReplayRequest(false);
            return leave(kToReplay);
        }
        menus_.enterRaceSide();
    }

    const ui::menu::MenuResult result = menus_.stepRaceSide(row_, input.padFrame, mode_, facts_, context, 0);
    frames_ += 1;
    picture_.trace = menus_.callTrace();
    if (art_ != nullptr && picture_.trace != nullptr) art_->buildScreenLayer(*picture_.trace, kResultsLayerKey);

    if (result.kind == 3) {
        report(result.word(3) + 1000, "the results reached a part that is not ported (state " +
                                          std::to_string(result.word(4)) + ", reason " +
                                          std::to_string(result.word(3)) + "); back to the menus");
        return leave(kNotPorted);
    }
    // Kind 2 with code 1 counts as still running, like the kinds not handled here.
    if (result.kind != 2 || static_cast<std::int32_t>(result.word(1)) == 1) return 0;
    switch (static_cast<std::int32_t>(result.word(1))) {
        case 2: {
            const std::array<std::uint8_t, 3> bytes = optionBytesFromFacts(menus_.career());
            // The first two steps travel in one word, the first in the low byte: 3 and 12 give 3 +
            // 12 * 256 = 3075. The third goes separately.
            races_.setVolumeSteps(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8), bytes[2]);
            core::Outcome<core::Done> restarted = races_.retire();
            if (restarted.ok) return leave(kRetried);
            std::string text = "the race cannot be retried: " + restarted.error;
            keepFirstError(*failure_, text);
            return leave(kRetryFailed);
        }
        case 3:
            if (replayAllowed_ && race_.replayAvailable()) {
                race_.setReplayRequest(true);
                return leave(kToReplay);
            }
            if (replayAllowed_ && race_.wonWithDeveloperKey()) {
                // The replay screen ends at once and the results resume.
                report(2001, "REPLAY was chosen but a race won with the developer's key has none; the results go on");
                return leave(kToReplay);
            }
            report(2000, "REPLAY was chosen but this race has no replay to play; back to the menus");
            return leave(kNotPorted);
        case 4:
        case 5:
            return leave(kToMenus);
        default:
            report(result.word(1), "the results ended with a code the host does not know (" +
                                       std::to_string(static_cast<std::int32_t>(result.word(1))) +
                                       "); the results go on");
            // The screen stays up, and the next tick steps the row again.
            return 0;
    }
}

std::uint8_t LateResults::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    return results_ != nullptr ? results_->tick(input, context) : 1;
}

ScreenPicture LateResults::picture(const LeadIn& leadIn) {
    // Static because the returned picture holds only its address; a local frame would be gone by
    // the time it is drawn.
    static const view::LoadingFrame empty{};
    if (results_ != nullptr) return results_->picture(leadIn);
    return {&empty, flow::kLoadingPicture};
}

} // namespace varnel::host
