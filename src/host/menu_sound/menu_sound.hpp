#pragma once
// The menus' sound: a private copy of the sound driver on the menus' sound
// tables, the bank groups the screens load and release, and a tick mixer
// whose ticks run on a job thread of its own. Every step runs ported driver
// code; the first fault becomes a kept failure text, stops the mixer and
// makes every later step do nothing until the next set-up, so a broken sound
// leaves the menus silent instead of stopping them.

#include "audio/dj_package.hpp"
#include "audio/sound_samples.hpp"
#include "audio/tick_mixer.hpp"
#include "core/job_thread.hpp"
#include "host/menu_sound/screen_sound.hpp"
#include "sim/events/events.hpp"
#include "sim/sound/sound_driver_state.hpp"
#include "sim/sound/sound_tables.hpp"
#include "sim/sound_driver/sound_driver.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace varnel::host {

// The group records of each bank the menus may load, by bank number.
using GivenBanks = std::map<std::uint32_t, std::vector<sim::BankGroupRecord>>;

class MenuSound final : public ScreenSound {
public:
    MenuSound(sim::SoundTables tables, GivenBanks givenBanks, audio::SoundSamples samples);
    ~MenuSound() override;
    MenuSound(const MenuSound&) = delete;
    MenuSound& operator=(const MenuSound&) = delete;

    void setUp() override;
    void loadBank(std::int32_t bank) override;
    void releaseBank(std::int32_t bank) override;
    void flushTick() override;
    void endTick() override;
    void cue(std::int32_t group, std::int32_t level, std::int32_t ramp) override;
    void startVoicePair(std::int32_t leftGroup, std::int32_t rightGroup, std::int32_t leftLevel,
                        std::int32_t rightLevel, std::int32_t ramp) override;
    void stopVoicePair() override;
    void setReverbDepth(std::int32_t reverb, std::int32_t right, std::int32_t left, std::int32_t mode) override;

    bool applyBankGroups(std::int32_t bank);
    void loadBankGroup(std::int32_t bank, std::int32_t key);
    void releaseBankGroup(std::int32_t key);
    void resetRequests();
    void fadeRamp(std::int32_t ramp, std::int32_t steps);
    void raiseRamp(std::int32_t ramp, std::int32_t steps);
    void startRamp(std::int32_t ramp, std::int32_t level, std::int32_t steps);
    std::int32_t rampLevel(std::int32_t ramp);
    void setRampLevel(std::int32_t ramp, std::int32_t level);
    std::int32_t optionLevel(std::int32_t ramp);
    void setOptionLevel(std::int32_t ramp, std::int32_t step);
    std::int32_t levelTableWord(std::int32_t table, std::int32_t index);
    void setStereoWord(std::int32_t word);
    std::int32_t startSound(std::int32_t sound, std::int32_t level, std::int32_t ramp);
    void stopAll();
    std::int32_t playingQuery();
    std::int32_t pairHandle();
    std::int32_t pairQuery();
    void setUpStreams();
    void startMusic(std::int32_t stream, std::int32_t wait);
    void stopMusic();
    void musicGo();
    void setMusicPair(std::int32_t pair);
    std::int32_t musicQuery();
    std::int32_t musicReady();
    void clearTickEvents();
    // Appends each tick's samples to the buffer (mixed at once, on the
    // calling thread) instead of the device's ring; null ends it.
    void redirectOutput(std::vector<std::int16_t>* buffer);
    // The ring the ticks are mixed into (none: no sound device), after the
    // tick's job is done; while the output is redirected, the ring it goes
    // back to. None clears both.
    void setSink(audio::SampleRing* ring);
    // The music player's clips take the table's entries from 15 on.
    void setDjClips(const std::vector<audio::DjClip>& clips);
    // Waits for the tick's job.
    void waitTick();

    const std::string& firstFailure() const { return firstFailure_; }
    // The banks loaded under each group key that holds any.
    const std::map<std::int32_t, std::vector<std::uint32_t>>& bankGroups() const { return bankGroups_; }
    const std::string& musicPlayerNotice() const { return musicPlayerNotice_; }
    void setMusicPlayerNotice(std::string notice) { musicPlayerNotice_ = std::move(notice); }
    const sim::SoundDriverState& state() const { return *state_; }
    const sim::SoundTables& tables() const { return tables_; }
    const sim::Events& tickEvents() const { return tickEvents_; }
    audio::TickMixer& mixer() { return *mixer_; }

    // The game's random word of the menu frame being run; null between frames.
    std::uint32_t* randomWord = nullptr;

private:
    template <class Step> void guarded(const char* label, Step&& step);
    template <class Result, class Step> Result query(const char* label, Result fallback, Step&& step);
    void checkTickJob();
    sim::SoundDriver driver();
    const std::vector<sim::BankGroupRecord>& givenBank(std::int32_t bank);
    void loadBankStep(std::int32_t bank);
    void releaseBankStep(std::int32_t bank);
    sim::RampRecord& rampOf(std::int32_t ramp);
    std::int32_t optionLevelStep(std::int32_t ramp);

    sim::SoundTables tables_;
    GivenBanks givenBanks_;
    std::unique_ptr<sim::SoundDriverState> state_;
    std::array<std::uint32_t, 2> pairHandles_{};
    std::map<std::int32_t, std::vector<std::uint32_t>> bankGroups_;
    std::unique_ptr<audio::TickMixer> mixer_;
    std::string musicPlayerNotice_;
    audio::SampleRing* savedSink_ = nullptr;
    bool redirected_ = false;
    sim::Events tickEvents_;
    sim::Events jobEvents_; // the events the tick's job mixes
    std::string firstFailure_;
    core::JobThread tickJob_;
};

std::unique_ptr<MenuSound> makeMenuSound(sim::SoundTables tables, GivenBanks givenBanks, audio::SoundSamples samples);

} // namespace varnel::host
