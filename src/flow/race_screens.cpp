/*
 * Steps the player's race and then its replay, one tick per flow tick, and turns how each ended
 * into a result the flow can use. In the race, the controls first pass through masking and Escape
 * handling, then go to the pause, and last to the stage together with the pause's answer. The
 * stage is waited idle before its session is read or written. The race screen's start, pause and
 * key-held flags live from beginRace() to finish(); the replay screen starts its replay on the
 * first tick that finds none playing.
 */
#include "flow/race_screens.hpp"

#include "flow/game_results.hpp"
#include "flow/menu_steps.hpp"
#include "host/race/race_session.hpp"
#include "host/race/race_stage.hpp"
#include "sim/state/race_state.hpp"

#include <cstdio>
#include <optional>

namespace varnel::host {

namespace {

// The first player's Start and decide, the Escape key, the second player's
// Start and decide.
constexpr std::size_t kStartField = 8;
constexpr std::size_t kDecideField = 9;
constexpr std::size_t kEscapeField = 11;
constexpr std::size_t kSecondStartField = 31;
constexpr std::size_t kSecondDecideField = 32;

// The pause's answers: kind 1 closes the pause with a code, kind 2 is a
// page that is not ported, kind 3 the pause's own request.
constexpr std::uint8_t kPauseClosed = 1;
constexpr std::uint8_t kPauseNotPorted = 2;
constexpr std::uint8_t kPauseRequest = 3;
// The race's pause inputs.
constexpr std::uint8_t kInputContinue = 1;
constexpr std::uint8_t kInputRetry = 2;
constexpr std::uint8_t kInputQuit = 3;
constexpr std::uint8_t kInputRequest = 4;

constexpr std::uint8_t kTwoPlayerMode = 6;

// Hides the first player's Start and decide only. A paused tick zeroes the second player's two
// fields itself.
void clearStart(ControlState& controls) {
    controls.fields[kStartField] = 0;
    controls.fields[kDecideField] = 0;
}

// The replay offer's seven facts words in their order.
std::array<std::uint32_t, 7> offerWords(const ResultFacts& f) {
    return {static_cast<std::uint32_t>(f.mode),
            static_cast<std::uint32_t>(f.laps),
            static_cast<std::uint32_t>(f.firstLapCount),
            static_cast<std::uint32_t>(f.firstPlace),
            static_cast<std::uint32_t>(f.secondLapCount),
            static_cast<std::uint32_t>(f.secondAhead),
            f.demoCameraWord};
}

} // namespace

// The flag is tested first, so a reason word left in the state of a running race gives 0. With the
// flag set, 0x20003 gives 1, which raceExitWord() turns into 4.
int raceEndReason(const sim::RaceState& state) {
    if (state.endFlag == 0) return 0;
    return endReasonOf(state.endReason);
}

// The result 0 keeps the race screen running: tick() calls finish() only for another word.
std::uint8_t raceExitWord(std::uint8_t endReason) {
    switch (endReason) {
        case 1:
        case 2:
            return 4;
        case 3:
            return 5;
        case 4:
            return 6;
        default:
            return 0;
    }
}

PauseFacts pauseRaceFacts(const sim::RaceState& state) {
    constexpr std::size_t kLapWords = 64;
    constexpr std::size_t kLapWordsAt = 152;
    PauseFacts facts;
    facts.first = static_cast<std::int32_t>(state.hub[0]);
    facts.second = static_cast<std::int32_t>(state.hub[50]);
    auto& w = facts.block.words;
    // Zeros between lap times don't lower the count, as the last nonzero one decides it. With
    // times at k 0 and 2 it ends as 4; with no times it stays 1.
    std::uint32_t count = 1;
    for (std::size_t k = 0; k < kLapWords; ++k) {
        w[9 + k] = state.hub[kLapWordsAt + k];
        if (w[9 + k] != 0) count = static_cast<std::uint32_t>(k) + 2;
    }
    w[0] = state.hub[6];
    w[1] = count;
    w[2] = 0;
    w[3] = state.hub[1];
    return facts;
}

// ---- the player's race ---------------------------------------------------------------

void PlayerRaceFlowScreen::fail(const std::string& text) {
    std::string incoming = text;
    keepFirstError(*failure_, incoming);
}

void PlayerRaceFlowScreen::say(const std::string& line) {
    if (quiet_) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

bool PlayerRaceFlowScreen::beginRace(flow::ScreenContext& context) {
    started_ = true;
    paused_ = false;
    // Start or decide is probably still down from the menu that chose the race, so both stay
    // masked until one tick sees them released.
    startHeld_ = true;
    escWasDown_ = false;
    exit_ = 0;
    RaceStage* stage = races_.stage();
    if (stage == nullptr) {
        fail("the race cannot start: no race was loaded");
        return false;
    }
    pause_.enter();
    // The pause attaches its sound only when it has an output vector and the stage accepts it;
    // otherwise the race runs without the pause's sound.
    if (std::vector<std::int16_t>* output = pause_.soundOutput(); output != nullptr && stage->setRaceOption(output))
        pause_.attachSound();
    // The carried camera and random state are starting values, so a race that has already ticked
    // keeps its own.
    if (stage->ticks() != 0) return true;
    stage->waitIdle();
    if (context.cameraCarry != nullptr) stage->session().setCarriedCamera(*context.cameraCarry);
    if (context.randomState != nullptr) {
        const auto carried = stage->session().carryLibraryRandomOnce(*context.randomState);
        if (!carried.ok) {
            fail("the race cannot start: " + carried.error);
            return false;
        }
    }
    return true;
}

// Closes the race and leaves `word` for exitWord(). It returns 1 on every path, so tick() can
// return its result directly. The distance is read from the session before the stage is closed,
// and failure paths, which pass no end reason, add none. Mode 6 adds none either.
std::uint8_t PlayerRaceFlowScreen::finish(std::uint8_t word, int endReason) {
    exit_ = word;
    RaceStage* stage = races_.stage();
    if (stage != nullptr) {
        stage->waitIdle();
        const auto mode = static_cast<std::int32_t>(stage->session().state().hub[sim::hub::modeWord]);
        if (record_ != nullptr && endReason >= 1 && endReason <= 4 && mode != kTwoPlayerMode)
            if (const auto distance = stage->session().playerDistance()) record_->addDistance(*distance, mode);
    }
    started_ = false;
    paused_ = false;
    // The stage lets go of the pause's vector before the pause detaches its sound, and both come
    // before the stage closes.
    if (stage != nullptr) stage->setRaceOption(nullptr);
    pause_.detachSound();
    if (stage != nullptr) stage->close();
    races_.abandon(word);
    if (word != 5) return 1;
    if (record_ != nullptr) {
        const std::array<std::uint8_t, 3> options = optionBytesFromFacts(record_);
        // The first two option bytes are packed low byte first: 3 and 5 give 0x0503. They are set
        // before retire() loads the race again.
        races_.setVolumeSteps(static_cast<std::uint16_t>(options[0] | options[1] << 8), options[2]);
    }
    const auto relaunched = races_.retire();
    if (!relaunched.ok) {
        fail("the race cannot be restarted: " + relaunched.error);
        // Replaces the 5 stored above, so the flow isn't told that a race is ready when the reload
        // failed.
        exit_ = 6;
    }
    return 1;
}

// Runs one pause frame and translates its answer for the race. A closed pause continues on code 0,
// retries on code 2 and quits on any other code; kind 0 gives input 0, and the race stays paused
// unless its own tick decides otherwise.
sim::PauseInput PlayerRaceFlowScreen::pauseStep(RaceSession& session, bool keysLast) {
    PauseFacts facts = pauseRaceFacts(session.state());
    facts.keysLast = keysLast;
    const RacePauseResult answer = pause_.runFrame(facts);
    switch (answer.kind) {
        case kPauseClosed:
            if (answer.code == 0) {
                std::int32_t music = answer.value;
                // A music word of 14, for example, becomes -1. The flag limits the message to once
                // per screen object, while the replacement happens each time.
                if (!isGameTrack(music)) {
                    if (!musicNoteSaid_)
                        say("menus: the pause's sound page left the music word " + std::to_string(music) +
                            ", which is no track of the game (-1 to 13): the race goes on without music");
                    musicNoteSaid_ = true;
                    music = kNoMusicWord;
                }
                return sim::PauseInput::of(kInputContinue, music);
            }
            return sim::PauseInput::of(answer.code == 2 ? kInputRetry : kInputQuit);
        case kPauseNotPorted:
            if (!pauseNoteSaid_)
                say("pause: the game's pause reached a part that is not ported (the RETRY / QUIT GP page of a mode "
                    "other than the Grand Prix, modes 3 and 6 at state 2); the retire goes on as RETRY");
            pauseNoteSaid_ = true;
            return sim::PauseInput::of(kInputRetry);
        case kPauseRequest:
            return sim::PauseInput::of(kInputRequest);
        default:
            return sim::PauseInput::of(0);
    }
}

std::uint8_t PlayerRaceFlowScreen::tick(const FlowTickInput&, flow::ScreenContext& context) {
    if (!started_ && !beginRace(context)) return finish(6);
    RaceStage& stage = *races_.stage();
    stage.waitIdle();
    std::optional<ControlState> controls = controls_.controls();
    std::optional<sim::PauseInput> pauseInput;
    pause_.beginSoundTick();
    if (controls) {
        if (startHeld_) {
            // The tick that sees both released lifts the mask for the next one; clearing the
            // fields here changes nothing, as they are already 0.
            if (controls->fields[kStartField] == 0 && controls->fields[kDecideField] == 0) startHeld_ = false;
            clearStart(*controls);
        }
        const bool escDown = controls->fields[kEscapeField] != 0;
        // Only a fresh Escape press becomes Start, so holding the key doesn't press it again each
        // tick. The key is also tracked while paused, so an Escape still held when the pause
        // closes doesn't open it again.
        if (escDown && !escWasDown_ && !paused_) controls->fields[kStartField] = 1;
        escWasDown_ = escDown;
    }
    // The pause gets the controls before they are cleared below. The race then doesn't see the
    // press that chose something in the pause.
    pause_.step(controls, paused_);
    if (paused_) {
        stage.waitIdle();
        pauseInput = pauseStep(stage.session(), context.keysLast);
        if (controls) {
            clearStart(*controls);
            controls->fields[kSecondStartField] = 0;
            controls->fields[kSecondDecideField] = 0;
        }
    }
    pause_.endSoundTick();
    // A failure may have been recorded elsewhere, the pause included, so it is checked before the
    // race takes another tick.
    if (!failure_->empty()) return finish(6);
    std::optional<std::array<std::uint8_t, 3>> options;
    // The low byte of `keys` holds the input kind. The options are sent only on the tick that
    // continues the race, when the pause's pages may have changed them.
    if (paused_ && pauseInput && (pauseInput->keys & 0xFF) == kInputContinue && record_ != nullptr)
        options = optionBytesFromFacts(record_);
    TickResult result = stage.tick(controls, pauseInput, options);
    stage.waitIdle();
    // Both carried values are written back each tick, so whatever the flow runs next starts from
    // where the race left them.
    if (context.randomState != nullptr) *context.randomState = stage.session().state().libraryRandom;
    if (context.cameraCarry != nullptr) *context.cameraCarry = stage.session().carriedCamera();
    if (result.kind == 1 || result.kind == 2) {
        fail("the race ended: " + result.text);
        return finish(6);
    }
    // Kind 3 brings its own end reason; for kind 0 it is read from the state. The pause opens only
    // on the change from running to paused, and its first frame runs on the next tick.
    int reason = result.kind == 3 ? result.endReason : 0;
    if (result.kind == 0) {
        if (result.paused && !paused_) pause_.open();
        paused_ = result.paused;
        reason = raceEndReason(stage.session().state());
    }
    const std::uint8_t word = raceExitWord(static_cast<std::uint8_t>(reason));
    return word != 0 ? finish(word, reason) : 0;
}

RacePicture PlayerRaceFlowScreen::picture(const LeadIn&) {
    RaceStage& stage = *races_.stage();
    stage.waitIdle();
    RaceSession& session = stage.session();
    const MenuScenePicture* layer = paused_ ? pause_.layer() : nullptr;
    // The returned picture points at `overlay_`, so it is a member and not a local.
    if (layer != nullptr) overlay_ = MenusFrame{layer->trace, layer->art, nullptr, true};
    return {&session.previousFrame(), &session.currentFrame(), stage.drawer(), 0,
            layer != nullptr ? &overlay_ : nullptr};
}

// ---- the replay ----------------------------------------------------------------------

std::uint8_t ReplayFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    const std::uint8_t done = step(input, context);
    // The next visit's first picture is the empty facts again.
    if (done != 0) stepped_ = false;
    return done;
}

// `playing` is sampled before the stage steps, so the starting tick resets the offer and the
// offer's first frame comes one tick later. A missing stage ends the replay without recording a
// failure.
std::uint8_t ReplayFlowScreen::step(const FlowTickInput&, flow::ScreenContext& context) {
    RaceStage* stage = races_.stage();
    if (stage == nullptr) return 1;
    std::optional<ControlState> controls = controls_.controls();
    stage->waitIdle();
    const bool playing = stage->session().replayRun().playing != 0;
    TickResult result;
    if (!playing) {
        // A race won with the developer's key has no replay.
        if (stage->wonWithF9()) return 1;
        startHeld_ = true;
        result = stage->startReplay(std::nullopt);
        if (offer_ != nullptr) offer_->reset();
    } else {
        if (controls) {
            if (startHeld_) {
                if (controls->fields[kStartField] == 0 && controls->fields[kDecideField] == 0) startHeld_ = false;
                clearStart(*controls);
            }
            // Unlike in the race, Escape acts as Start on each tick it is held, and it is not
            // masked by the held Start.
            if (controls->fields[kEscapeField] != 0) controls->fields[kStartField] = 1;
        }
        result = stage->continueReplay(controls);
    }
    if (result.kind == 1 || result.kind == 2) {
        std::string incoming = "the replay ended: " + result.text;
        keepFirstError(*failure_, incoming);
        return 1;
    }
    if (result.kind == 0) stepped_ = true;
    if (playing && offer_ != nullptr) {
        stage->waitIdle();
        offer_->step(offerWords(stage->session().resultFacts()), context);
    }
    if (result.kind == 3) return 1;
    stage->waitIdle();
    // The replay may have stopped during this very tick, so the flag is read again.
    return stage->session().replayRun().playing == 0 ? 1 : 0;
}

RacePicture ReplayFlowScreen::picture(const LeadIn&) {
    static const sim::FrameFacts kEmptyFacts{};
    RaceStage* shown = races_.stage();
    if (shown == nullptr) return {};
    RaceStage& stage = *shown;
    stage.waitIdle();
    // Until a replay tick succeeds, the session's frames are still those of the finished race, so
    // empty facts are drawn instead.
    if (!stepped_) return {&kEmptyFacts, &kEmptyFacts, stage.drawer(), 0, nullptr};
    RaceSession& session = stage.session();
    const MenuScenePicture* layer = offer_ != nullptr ? offer_->layer() : nullptr;
    if (layer != nullptr) overlay_ = MenusFrame{layer->trace, layer->art, nullptr, true};
    return {&session.previousFrame(), &session.currentFrame(), stage.drawer(), 0,
            layer != nullptr ? &overlay_ : nullptr};
}

} // namespace varnel::host
