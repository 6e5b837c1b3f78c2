/*
 * Keeps a sound driver's state for the menus and passes the events it produces to a mixer whose
 * ticks normally run on a job thread. Operations run under guarded, which waits for the posted
 * tick first, because the job may be using the mixer and jobEvents_ until then. flushTick feeds
 * the mixer's last report back to the driver, and endTick hands the gathered events over and
 * starts the next mix. Within a tick, flushTick has to come before endTick, or the flushed events
 * miss that tick's mix. Queries answer with a fallback once a failure is kept, so callers need no
 * error path of their own.
 */
#include "host/menu_sound/menu_sound.hpp"

#include "sim/events/fault.hpp"

#include <cstdio>
#include <exception>
#include <utility>

namespace varnel::host {

namespace {

// Throws the type that guarded catches, so a bad value found inside a step ends as the kept
// failure text and does not reach the caller.
[[noreturn]] void fault(const std::string& text) { throw sim::SimFault(text); }

// The music uses stream slots 0 and 1 together, so one open slot does not count as a pair.
bool pairOpen(const sim::SoundDriverState& state) {
    return state.streams.slots[0].open != 0 && state.streams.slots[1].open != 0;
}

} // namespace

// tickJob_ is declared last and so exists before the body runs, which setUp needs for its wait. A
// SimFault during set-up does not leave the constructor: the object is built and firstFailure()
// holds the text.
MenuSound::MenuSound(sim::SoundTables tables, GivenBanks givenBanks, audio::SoundSamples samples)
    : tables_(std::move(tables)), givenBanks_(std::move(givenBanks)), state_(std::make_unique<sim::SoundDriverState>()),
      mixer_(std::make_unique<audio::TickMixer>(std::move(samples))) {
    setUp();
}

// The job works through this object's mixer and event list, so it has to end before those members
// are destroyed.
MenuSound::~MenuSound() { tickJob_.stop(); }

std::unique_ptr<MenuSound> makeMenuSound(sim::SoundTables tables, GivenBanks givenBanks, audio::SoundSamples samples) {
    return std::make_unique<MenuSound>(std::move(tables), std::move(givenBanks), std::move(samples));
}

// Builds a driver for the step at hand. What has to last between steps lives in *state_ and
// pairHandles_, so a driver made later carries on from where this one stopped.
sim::SoundDriver MenuSound::driver() {
    sim::SoundDriver d(*state_, tables_);
    d.usePairHandles(&pairHandles_);
    return d;
}

// Waits for the posted tick and turns an exception from that wait into the kept failure. It does
// not throw itself, so callers have to look at firstFailure_ afterwards.
void MenuSound::checkTickJob() {
    std::string text;
    try {
        tickJob_.waitIdle();
        return;
    } catch (const std::exception& error) {
        text = std::string("the tick's block: ") + error.what();
    } catch (...) {
        text = "the tick's block: an unknown failure";
    }
    // An earlier failure is not overwritten, so the text goes on naming the first cause.
    if (firstFailure_.empty()) {
        firstFailure_ = text;
        std::fprintf(stderr, "menus: sound: %s\n", firstFailure_.c_str());
    }
    mixer_->stopAll();
}

void MenuSound::waitTick() { checkTickJob(); }

// The wait comes before the test because a failure of the job shows up only in the wait. Only
// SimFault is caught; other exceptions from the step pass to the caller. Nothing is rolled back:
// what the step changed before its fault stays changed.
template <class Step> void MenuSound::guarded(const char* label, Step&& step) {
    checkTickJob();
    if (!firstFailure_.empty()) return;
    try {
        step();
    } catch (const sim::SimFault& error) {
        firstFailure_ = std::string(label) + ": " + error.what();
        mixer_->stopAll();
    }
}

// The result starts as the fallback, so a step that is skipped or faults half way still gives the
// caller a defined answer.
template <class Result, class Step> Result MenuSound::query(const char* label, Result fallback, Step&& step) {
    Result result = fallback;
    guarded(label, [&] { result = step(); });
    if (!firstFailure_.empty()) return fallback;
    return result;
}

// ---------------------------------------------------------------- the screens' operations

void MenuSound::setUp() {
    // A failure of the last tick has to be collected before the text is cleared, or it would
    // surface later and spoil the new set-up. The clearing in turn has to come before guarded,
    // which skips its step while a text is kept.
    checkTickJob();
    firstFailure_.clear();
    *state_ = sim::SoundDriverState{};
    pairHandles_ = {};
    // The records loaded from banks went with the old state, so the keys must not list them any
    // longer. Values written into tables_, such as the volume settings and the clips, survive a
    // set-up.
    bankGroups_.clear();
    tickEvents_.clear();
    mixer_->stopAll();
    guarded("the sound's set-up", [&] { driver().setUp(); });
}

// A negative bank turns into a large unsigned key and faults like an unknown one, unless that key
// was given. The reference points into givenBanks_, which is not changed after construction.
const std::vector<sim::BankGroupRecord>& MenuSound::givenBank(std::int32_t bank) {
    const auto found = givenBanks_.find(static_cast<std::uint32_t>(bank));
    if (found == givenBanks_.end()) fault("the bank " + std::to_string(bank) + " was not given to the menus' sound");
    return found->second;
}

// Writes the bank's records over the driver's group entries. Where two banks hold the same group,
// the one loaded later wins. A fault part way leaves the earlier records in place.
void MenuSound::loadBankStep(std::int32_t bank) {
    for (const sim::BankGroupRecord& record : givenBank(bank)) {
        if (record.group > 1386) fault("a bank's sound number is past the table of groups");
        state_->groups[record.group] = record.record;
    }
}

// Puts back the records of the sound tables, not whatever stood there before the load. If another
// loaded bank covers the same group, its record is replaced as well.
void MenuSound::releaseBankStep(std::int32_t bank) {
    for (const sim::BankGroupRecord& record : givenBank(bank)) {
        // The table is read here as well as the state written, and it may be shorter than 1387
        // entries, so its own size is tested too.
        if (record.group > 1386 || record.group >= tables_.groups.size())
            fault("a bank's sound number is past the table of groups");
        state_->groups[record.group] = tables_.groups[record.group];
    }
}

void MenuSound::loadBank(std::int32_t bank) {
    guarded("a bank's load", [&] { loadBankStep(bank); });
}

void MenuSound::releaseBank(std::int32_t bank) {
    guarded("a bank's release", [&] { releaseBankStep(bank); });
}

void MenuSound::flushTick() {
    guarded("the tick's streams and flush", [&] {
        const sim::MixerReport& report = mixer_->report();
        std::array<std::uint8_t, 8> progress{};
        // Splits each 16-bit page into two bytes, low byte first: 0x1234 becomes 0x34, 0x12.
        for (std::size_t i = 0; i < 4; ++i) {
            progress[2 * i] = static_cast<std::uint8_t>(report.pages[i] & 0xFF);
            progress[2 * i + 1] = static_cast<std::uint8_t>(report.pages[i] >> 8);
        }
        sim::SoundDriver d = driver();
        // Both calls append to tickEvents_, so the stream events stand ahead of the flushed ones
        // in the list the mixer gets.
        d.streamProgress(progress, tickEvents_);
        d.flush(report.voiceStates, tickEvents_);
    });
}

// The wait comes first because the previous job may still be reading jobEvents_, which the swap is
// about to change.
void MenuSound::endTick() {
    checkTickJob();
    // The tick's events become the job's and the job's last ones make room
    // for the next tick: both lists keep their capacity, so a tick allocates
    // nothing once they have grown.
    std::swap(jobEvents_, tickEvents_);
    tickEvents_.clear();
    // After a failure the tick still runs, but with no events.
    if (!firstFailure_.empty()) jobEvents_.clear();
    // Redirected ticks are mixed on this thread, so the buffer already holds the samples when
    // endTick returns.
    if (redirected_) {
        mixer_->runTick(jobEvents_);
        return;
    }
    // From here jobEvents_ belongs to the job until the next wait.
    tickJob_.post([this] { mixer_->runTick(jobEvents_); });
}

void MenuSound::cue(std::int32_t group, std::int32_t level, std::int32_t ramp) {
    guarded("a cue", [&] {
        // Tested before the number is used as an index into the groups.
        if (group < 0 || group > 1386) sim::soundOutsideState("a group");
        sim::SoundDriver d = driver();
        const sim::GroupRecord& g = state_->groups[static_cast<std::size_t>(group)];
        // Finding no voice is not a fault: the cue is just not played.
        if (const auto v = d.pickVoice(g.voiceRange, g.priority, group, 64))
            d.startVoice({group, -1, static_cast<std::int16_t>(level), 64, 1, *v, ramp}, 0, randomWord);
    });
}

void MenuSound::startVoicePair(std::int32_t leftGroup, std::int32_t rightGroup, std::int32_t leftLevel,
                               std::int32_t rightLevel, std::int32_t ramp) {
    // Starts a voice for each side and then sets its levels through the side's handle, so that the
    // left voice sounds only on the left and the right one only on the right.
    guarded("a voice pair", [&] {
        sim::SoundDriver d = driver();
        struct Side {
            std::int32_t handle;
            std::int32_t group;
            std::int32_t level;
        };
        for (const Side& side :
             {Side{sim::kPairLeftHandle, leftGroup, leftLevel}, Side{sim::kPairRightHandle, rightGroup, rightLevel}}) {
            // A side that gets no new voice still goes on to the handle word below, so a voice
            // that the handle still names receives the new levels.
            if (const auto v = d.prepareVoice(side.group, 64, side.handle))
                d.startVoice({side.group, 15172, static_cast<std::int16_t>(side.level), 64, 1, *v, ramp}, side.handle,
                             randomWord);
            // Bit 0 tells whether the handle names a voice, and bits 2 to 7 hold its number: 0x17
            // names voice 5. The word is read after the start, which may have changed it. Skipping
            // one side does not skip the other.
            const std::uint32_t word = d.handleWord(side.handle);
            if ((word & 1) == 0) continue;
            const auto voice = static_cast<std::int32_t>((word >> 2) & 63);
            if (d.voice(voice).change == -1) continue;
            // A level of 4096 gives 1024, set as (1024, 0) for the left side and (0, 1024) for the
            // right.
            const auto quarter = static_cast<std::int16_t>(side.level >> 2);
            if (side.handle == sim::kPairLeftHandle)
                d.setPairLevels(voice, quarter, 0);
            else
                d.setPairLevels(voice, 0, quarter);
        }
    });
}

void MenuSound::stopVoicePair() {
    guarded("a voice pair's stop", [&] {
        sim::SoundDriver d = driver();
        d.keyOffHandle(sim::kPairLeftHandle);
        d.keyOffHandle(sim::kPairRightHandle);
    });
}

void MenuSound::setReverbDepth(std::int32_t reverb, std::int32_t right, std::int32_t left, std::int32_t mode) {
    guarded("a reverb depth", [&] {
        if (reverb < 0 || reverb > 1) sim::soundOutsideState("a reverb");
        sim::ReverbRecord& rec = state_->reverbs[static_cast<std::size_t>(reverb)];
        // A mode of -1 keeps the current mode and changes only the two depths. Otherwise a mode of
        // 3 is stored as 0x103, and bit 0 of changes marks it as new.
        if (mode != -1) {
            rec.mode = mode | 0x100;
            rec.changes |= 1;
        }
        rec.targetRight = static_cast<std::int16_t>(right);
        rec.targetLeft = static_cast<std::int16_t>(left);
    });
}

// ---------------------------------------------------------------- the services' operations

bool MenuSound::applyBankGroups(std::int32_t bank) {
    return query("a bank's groups", false, [&] {
        // A bank that was not given is an ordinary false here, whereas loadBank makes it a fault
        // that silences the sound. False also comes back once a failure is kept.
        if (givenBanks_.find(static_cast<std::uint32_t>(bank)) == givenBanks_.end()) return false;
        loadBankStep(bank);
        return true;
    });
}

void MenuSound::loadBankGroup(std::int32_t bank, std::int32_t key) {
    loadBank(bank);
    // The bank is noted under its key only if the load succeeded. Loading it twice lists it twice,
    // which makes the release write the same table records again.
    if (firstFailure_.empty()) bankGroups_[key].push_back(static_cast<std::uint32_t>(bank));
}

void MenuSound::releaseBankGroup(std::int32_t key) {
    guarded("a bank's release", [&] {
        const auto found = bankGroups_.find(key);
        if (found == bankGroups_.end()) return;
        // The list is moved out because erasing the entry would destroy it. With the key gone
        // first, a fault in one of the releases cannot leave it half released.
        const std::vector<std::uint32_t> banks = std::move(found->second);
        bankGroups_.erase(found);
        for (std::uint32_t bank : banks) releaseBankStep(static_cast<std::int32_t>(bank));
    });
}

void MenuSound::resetRequests() {
    guarded("a request reset", [&] {
        for (sim::RequestSlot& slot : state_->requestSlots) slot.inUse = 0;
        state_->requestHead = 0;
        state_->requestTail = 0;
        // A reference, so that clearing the bit below changes the state's own word. Its layout is
        // that of the pair's handle words.
        std::uint32_t& game = state_->gameHandleWord;
        if ((game & 1) != 0) {
            sim::SoundDriver d = driver();
            const auto v = static_cast<std::int32_t>((game >> 2) & 63);
            sim::VoiceRecord& rec = d.voice(v);
            // The voice may have passed to another owner since, so it is touched only if it still
            // belongs to the game's handle. A word of 0x17 then becomes 0x15: it still names voice
            // 5, but with bit 1 clear.
            if (rec.owner == sim::kGameHandle && (game & 2) != 0 && rec.reserved == 0) {
                rec.keyRequest = 2;
                rec.pendingChanges = 0;
                game &= ~2u;
            }
        }
        state_->currentSound = -1;
        state_->currentTicks = 65535;
        state_->currentPriority = 65535;
    });
}

// Checks the number before indexing, and is for use inside a guarded step, which turns the fault
// into the kept text.
sim::RampRecord& MenuSound::rampOf(std::int32_t ramp) {
    if (ramp < 0 || ramp > 15) sim::soundOutsideState("a ramp");
    return state_->ramps[static_cast<std::size_t>(ramp)];
}

void MenuSound::fadeRamp(std::int32_t ramp, std::int32_t steps) {
    guarded("a ramp's fade", [&] {
        // The flag is set before the step count is tested, so a negative count marks the music as
        // fading without moving the ramp.
        if (ramp == 2) state_->musicFading = 1;
        sim::RampRecord& rec = rampOf(ramp);
        // This also keeps the divisor at 1 or more, since a count of -1 would make it 0.
        if (steps < 0) return;
        // steps + 1 in 64 bits: the largest step count must not overflow.
        const std::int64_t ticks = std::int64_t{steps} + 1;
        rec.moving = 1;
        rec.target = 0;
        // A level of 1005 with 9 steps gives 10 ticks of -100. The division drops the remainder,
        // so the steps alone would end at 5, and the exact end is held in target.
        rec.step = static_cast<std::int16_t>(-(static_cast<std::int64_t>(rec.level) / ticks));
        rec.ticksLeft = static_cast<std::int16_t>(ticks);
    });
}

void MenuSound::raiseRamp(std::int32_t ramp, std::int32_t steps) {
    guarded("a ramp's raise", [&] {
        if (ramp == 2) state_->musicFading = 0;
        // The ramp climbs to the level its volume setting stands for. The lookup faults on ramps
        // above 4 even if the step count is negative.
        const std::int32_t target = optionLevelStep(ramp);
        sim::RampRecord& rec = rampOf(ramp);
        if (steps < 0) return;
        const std::int64_t ticks = std::int64_t{steps} + 1;
        rec.moving = 1;
        rec.target = static_cast<std::uint16_t>(target);
        // From 1000 to a target of 5000 with 7 steps this is 8 ticks of 500. If the level already
        // lies above the target, the step is negative.
        rec.step = static_cast<std::int16_t>((std::int64_t{target} - rec.level) / ticks);
        rec.ticksLeft = static_cast<std::int16_t>(ticks);
    });
}

// Moves a ramp towards a level the caller names, without touching the music's fading flag. From
// 3000 to 1000 with 3 steps it takes 4 ticks of -500.
void MenuSound::startRamp(std::int32_t ramp, std::int32_t level, std::int32_t steps) {
    guarded("a ramp's start", [&] {
        sim::RampRecord& rec = rampOf(ramp);
        if (steps < 0) return;
        const std::int64_t ticks = std::int64_t{steps} + 1;
        rec.moving = 1;
        rec.target = static_cast<std::uint16_t>(level);
        rec.step = static_cast<std::int16_t>((std::int64_t{level} - rec.level) / ticks);
        rec.ticksLeft = static_cast<std::int16_t>(ticks);
    });
}

std::int32_t MenuSound::rampLevel(std::int32_t ramp) {
    return query("a ramp's level query", 0, [&] { return static_cast<std::int32_t>(rampOf(ramp).level); });
}

// Only the level is written. A movement under way keeps its target, step and remaining ticks.
void MenuSound::setRampLevel(std::int32_t ramp, std::int32_t level) {
    guarded("a ramp's level", [&] { rampOf(ramp).level = static_cast<std::uint16_t>(level); });
}

// Looks a level up in two stages: the ramp's volume setting picks a column in that ramp's row of
// levels, so a setting of 12 for ramp 1 gives rampLevels[1][12]. Ramp 4 has no setting and gets
// the full 16-bit value. It throws on bad input, so callers run it inside a guard.
std::int32_t MenuSound::optionLevelStep(std::int32_t ramp) {
    if (ramp == 4) return 65535;
    if (ramp < 0 || ramp > 3) fault("sound: the level of a ramp the game does not set");
    const std::uint8_t step = tables_.volumeSteps[static_cast<std::size_t>(ramp)];
    if (step > 15) fault("sound: a volume setting beyond the table");
    return tables_.rampLevels[static_cast<std::size_t>(ramp)][step];
}

std::int32_t MenuSound::optionLevel(std::int32_t ramp) {
    return query("an option level query", 0, [&] { return optionLevelStep(ramp); });
}

void MenuSound::setOptionLevel(std::int32_t ramp, std::int32_t step) {
    guarded("an option level", [&] {
        if (ramp < 0 || ramp > 3) fault("an option level for a ramp the options do not set");
        // Stored before the lookup, which reads the setting back from the table. Later calls of
        // raiseRamp then climb to this same level.
        tables_.volumeSteps[static_cast<std::size_t>(ramp)] = static_cast<std::uint8_t>(step);
        rampOf(ramp).level = static_cast<std::uint16_t>(optionLevelStep(ramp));
    });
}

std::int32_t MenuSound::levelTableWord(std::int32_t table, std::int32_t index) {
    return query("a level table's word", 0, [&] {
        if (table < 0 || table > 3 || index < 0 || index > 15) fault("a level table's word beyond the tables");
        return static_cast<std::int32_t>(
            tables_.rampLevels[static_cast<std::size_t>(table)][static_cast<std::size_t>(index)]);
    });
}

void MenuSound::setStereoWord(std::int32_t word) {
    guarded("the stereo word", [&] {
        // The state's copy is replaced at the next set-up, while the one in the tables lasts.
        tables_.stereo = word != 0 ? 1 : 0;
        state_->stereo = word != 0 ? 1 : 0;
    });
}

std::int32_t MenuSound::startSound(std::int32_t sound, std::int32_t level, std::int32_t ramp) {
    return query("a sound start", 0, [&] {
        // These two ranges are accepted but play nothing: 316 returns 0 without a fault, while 317
        // goes on to a voice.
        if ((sound >= 270 && sound <= 316) || (sound >= 8000 && sound <= 8014)) return 0;
        sim::SoundDriver d = driver();
        // From 8015 on a sound is a streamed clip, requested by the position and length in its
        // entry; lower numbers play on the game's voice.
        if (sound >= 8015) {
            const sim::SoundEntry& entry = d.soundEntry(sound);
            d.streamRequest(sim::StreamPlay{1, state_->voiceChannel, entry.clipWord, entry.clipLength}, tickEvents_);
            return 1;
        }
        d.startGameVoice(sound, level, ramp, randomWord);
        return 1;
    });
}

void MenuSound::stopAll() {
    guarded("a stop", [&] {
        driver().keyOffHandle(sim::kGameHandle);
        if (state_->voiceChannel < 0 || state_->voiceChannel > 2) fault("sound: a streamed channel beyond the three");
    });
}

std::int32_t MenuSound::playingQuery() {
    return query("the playing query", 0, [&] { return driver().gameVoiceBusy() ? 1 : 0; });
}

// Bit 0 is not looked at, so 0 can mean voice 0 or an empty handle word.
std::int32_t MenuSound::pairHandle() {
    return query("the pair's handle", 0, [&] { return static_cast<std::int32_t>((pairHandles_[1] >> 2) & 63); });
}

std::int32_t MenuSound::pairQuery() {
    return query("the pair's query", 0, [&] { return static_cast<std::int32_t>((pairHandles_[0] >> 1) & 1); });
}

void MenuSound::setUpStreams() {
    guarded("the streams' set-up", [&] {
        // One open slot whose status is not 4 is enough to leave the streams as they are, so a
        // repeated call does not open them again.
        for (const sim::StreamSlot& slot : state_->streams.slots)
            if (slot.open != 0 && slot.status != 4) return;
        if (!driver().openStreamSlots()) fault("the streams' set-up found no free slot");
    });
}

void MenuSound::startMusic(std::int32_t stream, std::int32_t wait) {
    guarded("a music start", [&] { driver().startMusicStream(stream, wait != 0, tickEvents_); });
}

void MenuSound::stopMusic() {
    guarded("a music stop", [&] {
        // The stop is queued only for an open pair, but the stream number is reset either way, so
        // musicQuery then gives -1.
        if (pairOpen(*state_)) {
            sim::StreamChannel{*state_}.stop(state_->stoppedMark);
            tickEvents_.sounds.push_back(sim::StopMusic{});
        }
        state_->streams.musicStream = -1;
    });
}

void MenuSound::musicGo() {
    guarded("the music's go", [&] {
        // Without a chosen stream and both slots open there is nothing to start, and the call does
        // nothing. Both slots are released in one step so that the two halves stay together.
        if (state_->streams.musicStream == -1 || !pairOpen(*state_)) return;
        state_->streams.slots[0].continues = 1;
        state_->streams.slots[1].continues = 1;
        tickEvents_.sounds.push_back(sim::StartMusic{});
    });
}

void MenuSound::setMusicPair(std::int32_t pair) {
    guarded("a music pair", [&] {
        const std::int32_t stream = state_->streams.musicStream;
        if ((stream != 3 && stream != 5) || !pairOpen(*state_)) return;
        // Only the parity of the pair counts: pair 3 gives c = 1 and half bytes 2 and 3, pair 4
        // gives c = 0 and half bytes 0 and 1.
        const std::int32_t c = pair % 2;
        state_->streams.slots[0].halfByte = static_cast<std::int8_t>(2 * c);
        state_->streams.slots[1].halfByte = static_cast<std::int8_t>(2 * c + 1);
        tickEvents_.sounds.push_back(sim::SelectMusicPair{static_cast<std::uint32_t>(c)});
    });
}

std::int32_t MenuSound::musicQuery() {
    return query("the music query", -1, [&] { return state_->streams.musicStream; });
}

std::int32_t MenuSound::musicReady() {
    // The fallback is 1, so a caller that waits for the music is not held up by a broken sound.
    return query("the music's ready query", 1, [&] {
        const auto& halves = state_->streams.halfStates;
        // Ready means that both halves are at -2 or that either is at 1. One half at -2 with the
        // other at 0 is not enough.
        return ((halves[0] == -2 && halves[1] == -2) || halves[0] == 1 || halves[1] == 1) ? 1 : 0;
    });
}

// Runs without the guard, so it also works after a failure. It drops the events gathered since the
// last endTick.
void MenuSound::clearTickEvents() {
    checkTickJob();
    tickEvents_.clear();
    mixer_->stopAll();
}

void MenuSound::redirectOutput(std::vector<std::int16_t>* buffer) {
    checkTickJob();
    if (buffer != nullptr) {
        // The sink is saved only on the first redirection. A second buffer would otherwise save
        // the null set below and lose the ring.
        if (!redirected_) savedSink_ = mixer_->sink;
        redirected_ = true;
        mixer_->sink = nullptr;
        // The mixer keeps the bare pointer, so the buffer has to live until the redirection ends
        // or another buffer takes its place.
        mixer_->recorder = buffer;
        return;
    }
    if (!redirected_) return;
    redirected_ = false;
    mixer_->recorder = nullptr;
    if (savedSink_ != nullptr) mixer_->sink = savedSink_;
    savedSink_ = nullptr;
}

void MenuSound::setSink(audio::SampleRing* ring) {
    checkTickJob();
    // While redirected, the ring is only remembered, so the mixer's own sink stays null until the
    // redirection ends.
    if (redirected_)
        savedSink_ = ring;
    else
        mixer_->sink = ring;
}

void MenuSound::setDjClips(const std::vector<audio::DjClip>& clips) {
    guarded("the DJ's clips", [&] {
        for (std::size_t i = 0; i < clips.size(); ++i) {
            // Tested for each clip, so the entries before the one that faults are already
            // rewritten.
            if (i + 15 >= tables_.sounds.size()) fault("a DJ clip past the table of sounds");
            sim::SoundEntry& entry = tables_.sounds[i + 15];
            entry.clipWord = static_cast<std::int32_t>(clips[i].start);
            // Rounds the length up to whole units of 2048: 4096 gives 2 and 4097 gives 3.
            entry.clipLength = static_cast<std::int32_t>(((clips[i].length - 1) >> 11) + 1);
            entry.queues = 0;
            entry.duration = 0;
            entry.gap = 0;
        }
    });
}

} // namespace varnel::host
