/*
 * Owns one race's simulation state, view record, tape and latest frames, and moves them forward a
 * tick at a time. setUp() fills the state before the first tick. Live steps, demo steps and replay
 * steps all pass through runTick, which runs the simulation, builds the frame's draw facts and
 * records the first failure. After such a failure each further tick is refused until restart()
 * makes the state anew. makeRaceSession is the checked way to get a session that is set up.
 */
#include "host/race/race_session.hpp"

#include "core/bytes.hpp"
#include "load/line_up.hpp"
#include "sim/facts/draw_frames_build.hpp"
#include "sim/race/race_tick.hpp"
#include "sim/state/sim_fault.hpp"

#include <cstring>
#include <utility>

namespace varnel::host {

using core::Done;
using core::Outcome;

// Gives 0 for a word it does not know, which callers read as no end.
int endReasonOf(std::int32_t endWord) {
    switch (endWord) {
        case 0x20000:
            return 3;
        case 0x20002:
            return 2;
        case 0x20003:
            return 1;
        case 0x50001:
            return 4;
        default:
            return 0;
    }
}

std::array<std::uint8_t, 3> viewOptionBytes(const sim::RaceConfig& config) {
    return {config.viewOptionBytes[0], config.viewOptionBytes[1], config.viewOptions[4]};
}

namespace {

void clearReplayRun(sim::ReplayRun& run) {
    sim::prepareReplaySnapshot(run.snapshot.data(), run.snapshot.size());
    // Swapping with an empty vector gives the tape's memory back; clear() would keep the capacity.
    for (auto& tape : run.tapes) std::vector<std::uint16_t>().swap(tape);
    std::vector<sim::RecordedStartSignal>().swap(run.startSignals);
    run.recordingKept = 0;
    run.fade = {};
    run.playing = 0;
    run.fadeColour = {};
    run.fadeAlpha = 0;
}

const sim::CarRecord* carOf(const sim::RaceState& state, std::uint32_t reference) {
    // Car references count from 1. The unsigned subtraction wraps 0 to the largest value, so one
    // comparison refuses both 0 and anything above 14: reference 14 is cars[13], and 15 gives
    // null.
    if (reference - 1u >= 14u) return nullptr;
    return &state.cars[reference - 1];
}

} // namespace

RaceSession::RaceSession(const sim::RaceConfig& config, std::unique_ptr<sim::SimData> simData,
                         const sim::ViewData& viewData)
    : state_(sim::makeRaceState()), simData_(std::move(simData)), viewData_(viewData),
      view_(sim::makeViewRecord(viewData_, viewOptionBytes(config))), config_(config) {
    clearReplayRun(replayRun_);
    snapshotView();
}

// The source keeps a pointer to viewData's draw data, so viewData must outlive it.
sim::ViewSnapshotSource viewSnapshotSource(const sim::RaceConfig& config, const sim::ViewData& viewData) {
    sim::ViewSnapshotSource source;
    source.drawnModels = config.carModels;
    source.raceWord = config.viewGeneration;
    source.projectionScale = viewData.projectionScale;
    source.hudKind = config.viewWord;
    for (std::size_t k = 0; k < source.playerWords.size(); ++k)
        source.playerWords[k] = core::loadLe32(config.viewBytes.data() + 4 * k);
    const sim::DrawData& draw = viewData.drawData;
    source.billboardWeight = draw.billboardWeight;
    source.effectRows = draw.tableB;
    source.effectScales = draw.tableC;
    source.beacons = viewData.scenery.beacons;
    source.lastBeaconFloat = viewData.scenery.beaconFloats.back();
    source.beaconColour = viewData.scenery.colourChannels;
    source.hudArg = static_cast<std::uint32_t>(config.classWord);
    source.extraNodes = core::loadLe32(config.viewOptions.data());
    source.drawData = &draw;
    return source;
}

// The snapshot takes in config_.viewGeneration, so it has to be made again whenever that number
// changes.
void RaceSession::snapshotView() { viewSnapshot_ = sim::makeViewSnapshot(viewSnapshotSource(config_, viewData_)); }

Outcome<Done> RaceSession::setUp() {
    // The set-up's events wait here until the first tick hands them out as part of its own.
    setUpEvents_ = sim::Events{};
    try {
        sim::setUpRace(*state_, *simData_, config_, config_.seed, setUpEvents_);
    } catch (const sim::SimFault& fault) {
        return Outcome<Done>::failure(std::string("the set-up refused the race: ") + fault.what());
    }
    libraryRandom_ = config_.libraryRandom;
    return Done{};
}

// A tick counts only when both the simulation and the frame build succeed. The first failure stays
// in endText_, and every later call returns it without touching the state.
Outcome<Done> RaceSession::runTick(const TickFunction& tick, bool replaying) {
    if (!endText_.empty()) return Outcome<Done>::failure("the race ended: " + endText_);
    if (ticks_ > 0) {
        tickEvents_.clear();
    } else {
        tickEvents_ = std::move(setUpEvents_);
        // A moved-from object has no promised content, so it is reset explicitly.
        setUpEvents_ = sim::Events{};
    }
    try {
        tick();
    } catch (const sim::SimFault& fault) {
        endText_ = "a function refused at tick " + std::to_string(ticks_) + ": " + fault.what();
        return Outcome<Done>::failure(std::string(endText_));
    }
    const auto built = sim::buildDrawFrames(viewSnapshot_, *state_, view_, tickEvents_, frames_[2], replaying);
    if (!built.ok) {
        endText_ = "tick " + std::to_string(ticks_) + ": " + built.error;
        return Outcome<Done>::failure(std::string(endText_));
    }
    // frames_[1] is the latest frame and frames_[0] the one before it. The first tick has no
    // predecessor, so both hold frame 0; after the second they hold frames 0 and 1. A failed build
    // returns before this point and leaves the pair as it was.
    frames_[0] = ticks_ == 0 ? frames_[2] : frames_[1];
    frames_[1] = frames_[2];
    ++ticks_;
    return Done{};
}

// Points the input at this session's own tape, whatever the caller had put there.
Outcome<Done> RaceSession::stepWithTape(const sim::TickInput& input, bool replaying) {
    sim::TickInput copy = input;
    copy.replayRun = &replayRun_;
    return runTick([&] { sim::tickRace(*state_, *simData_, viewData_, view_, config_.controls, copy, tickEvents_); },
                   replaying);
}

Outcome<Done> RaceSession::step(const sim::TickInput& input) {
    sim::TickInput copy = input;
    copy.replayAsked = 0;
    // Read before the tick, so the result is judged by what the tick began as. A replay is offered
    // only when a live tick leaves the race with end reason 1, and a tick of a replay cannot make
    // the offer.
    const bool playing = replayRun_.playing != 0;
    auto result = stepWithTape(copy, playing);
    if (result.ok && !playing && state_->endFlag != 0 && endReasonOf(state_->endReason) == 1) replayOffered_ = true;
    return result;
}

// The value tells whether the demo is over. The input goes through as given, without this
// session's tape attached.
Outcome<bool> RaceSession::stepDemo(const sim::TickInput& input, bool skip) {
    const bool demoRun = config_.mode == 8 && config_.classWord == 1;
    bool over = false;
    auto result = runTick(
        [&] {
            over = sim::tickDemo(*state_, *simData_, viewData_, view_, config_.controls, input, tickEvents_, skip,
                                 demoRun);
        },
        false);
    if (!result.ok) return Outcome<bool>::passOn(result);
    return over;
}

Outcome<TickHashes> RaceSession::hashesAfter(const Outcome<Done>& result) const {
    if (!result.ok) return Outcome<TickHashes>::passOn(result);
    return tickHashes();
}

Outcome<TickHashes> RaceSession::startReplay(const sim::TickInput& input, std::uint8_t option) {
    // A replay needs a race that has been left, a kept recording and no replay under way. The call
    // also steps the first replay tick, so stepReplay() takes over from the second. A session that
    // a failure has ended is still refused by runTick.
    if (state_->endFlag == 0 || replayRun_.recordingKept == 0 || replayRun_.playing != 0)
        return Outcome<TickHashes>::failure("the replay cannot start: the race has not been left, "
                                            "has no recording or one is playing");
    sim::TickInput copy = input;
    copy.replayAsked = 1;
    copy.replayOption = option;
    return hashesAfter(stepWithTape(copy, true));
}

Outcome<TickHashes> RaceSession::stepReplay(const sim::TickInput& input) {
    if (replayRun_.playing == 0) return Outcome<TickHashes>::failure("no replay is playing");
    sim::TickInput copy = input;
    copy.replayAsked = 0;
    return hashesAfter(stepWithTape(copy, true));
}

// Must come after setUp(), which sets libraryRandom_ from the configuration. A restart makes a new
// state and runs setUp() again, so the carried value is lost then.
Outcome<Done> RaceSession::carryLibraryRandom(std::uint32_t value) {
    if (ticks_ != 0)
        return Outcome<Done>::failure("the library's random state is carried into a race before "
                                      "its first tick, and this one has run " +
                                      std::to_string(ticks_));
    state_->libraryRandom = value;
    libraryRandom_ = value;
    return Done{};
}

Outcome<Done> RaceSession::carryLibraryRandomOnce(std::uint32_t value) {
    // With sound data present, nothing is carried and the call succeeds, even after the first
    // tick.
    if (simData_->sound.present != 0) return Done{};
    return carryLibraryRandom(value);
}

// Nothing returned means the win was accepted; a text is the reason it was refused. An accepted
// win rules out the replay offer.
std::optional<std::string> RaceSession::endAsWin() {
    const sim::FinishRequestResult answer = sim::queryRace(*state_, *simData_);
    if (answer.refused) return std::string(answer.message());
    wonWithDeveloperKey_ = true;
    return std::nullopt;
}

CarriedCamera RaceSession::carriedCamera() const {
    // Both copies use the size of CarriedCamera, so this check guards setCarriedCamera() as well.
    static_assert(sizeof(view_.flyoverShake) == sizeof(CarriedCamera));
    CarriedCamera carry{};
    std::memcpy(carry.data(), view_.flyoverShake.data(), carry.size());
    return carry;
}

void RaceSession::setCarriedCamera(const CarriedCamera& carry) {
    std::memcpy(view_.flyoverShake.data(), carry.data(), carry.size());
}

void RaceSession::fadeOut() {
    // A fade of kind 2 or 3 is left alone, so repeated calls do not set its 120 ticks back: called
    // with 40 left, it stays at 40.
    if (view_.fade.kind == 2 || view_.fade.kind == 3) return;
    view_.fade.kind = 2;
    view_.fade.ticksLeft = 120;
}

// Starts the same race over without loading: the simulation data and configuration stay, while
// state, view, tape and tick count are made new.
Outcome<Done> RaceSession::restart() {
    // Raised before snapshotView() below, so the new snapshot carries the new number.
    config_.viewGeneration += 1;
    state_ = sim::makeRaceState();
    view_ = sim::makeViewRecord(viewData_, viewOptionBytes(config_));
    clearReplayRun(replayRun_);
    replayOffered_ = false;
    tickEvents_.clear();
    snapshotView();
    frames_[0] = sim::FrameFacts{};
    frames_[1] = sim::FrameFacts{};
    ticks_ = 0;
    endText_.clear();
    auto result = setUp();
    // A failed set-up is kept as the end text, so no tick can run on the half-made state.
    if (!result.ok) endText_ = result.error;
    return result;
}

// The event part covers the latest tick only; after the first tick that includes the set-up's
// events.
TickHashes RaceSession::tickHashes() const { return {sim::raceStateHash(*state_), sim::Events::hash(tickEvents_)}; }

// Looks at the latest tick's events alone, so a caller has to ask after every tick or it misses
// the start.
bool RaceSession::countdownStarted() const {
    for (const sim::LeadInEvent& event : tickEvents_.leadIn)
        if (event.kind == 3) return true;
    return false;
}

bool RaceSession::replayAvailable() const {
    return replayOffered_ && !wonWithDeveloperKey_ && state_->endFlag != 0 && replayRun_.recordingKept != 0 &&
           replayRun_.playing == 0;
}

ResultFacts RaceSession::resultFacts() const {
    const auto& hubWords = state_->hub;
    ResultFacts facts;
    facts.mode = static_cast<std::int32_t>(hubWords[sim::hub::modeWord]);
    facts.laps = static_cast<std::int32_t>(hubWords[sim::hub::lapThreshold]);
    // A reference that names no car leaves the fields at their defaults.
    if (const auto* first = carOf(*state_, hubWords[sim::hub::playerCars])) {
        facts.firstLapCount = first->lapCount;
        facts.firstPlace = first->place;
    }
    if (const auto* second = carOf(*state_, hubWords[sim::hub::playerCars + 1]))
        facts.secondLapCount = second->lapCount;
    // The words are compared as signed numbers, and a tie counts as ahead: 5 and 5 give 1. Any
    // mode other than 6 gives 0.
    facts.secondAhead = sim::raceModeOf(facts.mode) == 6 &&
                                static_cast<std::int32_t>(hubWords[595]) <= static_cast<std::int32_t>(hubWords[594])
                            ? 1
                            : 0;
    facts.demoCameraWord = static_cast<std::uint32_t>(view_.demoCameraState.view);
    return facts;
}

ui::menu::RaceFacts RaceSession::raceFacts() const {
    const auto& hubWords = state_->hub;
    ui::menu::RaceFacts facts;
    auto& w = facts.words;
    // Copies the listed hub words to consecutive places from `at` on, so the first call fills
    // words 0 to 6.
    const auto put = [&](std::size_t at, std::initializer_list<std::size_t> hubIndices) {
        for (const std::size_t index : hubIndices) w[at++] = hubWords[index];
    };
    put(0, {sim::hub::modeWord, 6, 7, 594, 596, 574, 1});
    w[7] = static_cast<std::uint32_t>(config_.surfaceWord);
    // Hub words 152 to 215 land in words 8 to 71.
    for (std::size_t k = 0; k < 64; ++k) w[8 + k] = hubWords[152 + k];
    w[72] = static_cast<std::uint32_t>(config_.classWord);
    w[73] = hubWords[47];
    if (const auto* first = carOf(*state_, hubWords[sim::hub::playerCars])) {
        w[74] = static_cast<std::uint32_t>(first->distance);
        w[75] = static_cast<std::uint32_t>(first->lapCount);
    }
    put(76, {598, 597});
    // The same test as in resultFacts(); the two have to change together.
    const bool secondAhead = sim::raceModeOf(static_cast<std::int32_t>(hubWords[sim::hub::modeWord])) == 6 &&
                             static_cast<std::int32_t>(hubWords[595]) <= static_cast<std::int32_t>(hubWords[594]);
    w[78] = secondAhead ? 1 : 0;
    put(79, {577, 578, 579, 264, 265, 266});
    return facts;
}

std::optional<std::int32_t> RaceSession::playerDistance() const {
    const auto* car = carOf(*state_, state_->hub[sim::hub::playerCars]);
    if (car == nullptr) return std::nullopt;
    // Integer division drops the remainder towards zero: 12399 gives 123.
    return car->distance / 100;
}

Outcome<std::unique_ptr<RaceSession>>
makeRaceSession(const sim::RaceConfig& config, std::unique_ptr<sim::SimData>& simData, const sim::ViewData& viewData) {
    using Result = Outcome<std::unique_ptr<RaceSession>>;
    // Taken out at once, so the caller's pointer is empty afterwards even when the call fails.
    std::unique_ptr<sim::SimData> taken = std::move(simData);
    if (!taken) return Result::failure("the race has no data");
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // scales.
    if (!(viewData.projectionScale > 0.0f))
        return Result::failure("the game's constants give the camera no projection scale");
    auto session = std::make_unique<RaceSession>(config, std::move(taken), viewData);
    auto setUp = session->setUp();
    if (!setUp.ok) return Result::passOn(setUp);
    // The models the view draws must be the ones whose bodies were loaded.
    const auto carCount = static_cast<std::int32_t>(session->state().hub[sim::hub::carCount]);
    // Needs the car count that setUp() has put into the hub, so it cannot run earlier. Only its
    // outcome is used.
    auto facts = load::carViewFacts(config.carModels, session->simData(), carCount);
    if (!facts.ok) return Result::passOn(facts);
    return session;
}

} // namespace varnel::host
