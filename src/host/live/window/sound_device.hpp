#pragma once
// The window's sound: SDL's default playback device at 48,000 Hz, signed
// 16-bit stereo, fed from the game's sample ring by SDL's audio thread.

#include "audio/sample_ring.hpp"
#include "core/outcome.hpp"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

namespace varnel::host::live {

struct SoundDevice {
    explicit SoundDevice(audio::SampleRing& ring) : source(&ring) {}
    audio::SampleRing* source;
    // Never written: while held the callback reads silence from it and
    // leaves the game's ring alone.
    audio::SampleRing silence{4096, 0};
    std::atomic<bool> held{false};
    std::uint32_t device = 0; // the SDL audio device, 0 when none
    bool audioStarted = false;
};

struct SoundDeviceDeleter {
    void operator()(SoundDevice* device) const;
};
using SoundDevicePtr = std::unique_ptr<SoundDevice, SoundDeviceDeleter>;

// The longest piece the callback reads from a ring at once, in 16-bit values.
inline constexpr std::int32_t kSoundChunkSamples = 2048;

// Reads `bytes` bytes' worth of 16-bit values in chunks of at most 2048 from
// the ring (silence while held) and hands each chunk to `put`; an odd last
// byte is left to the caller.
template <class Put> void feedInChunks(SoundDevice& device, std::int32_t bytes, Put&& put) {
    if (bytes <= 0) return;
    std::int32_t samples = bytes / 2;
    std::int16_t chunk[kSoundChunkSamples];
    while (samples > 0) {
        const std::int32_t count = samples < kSoundChunkSamples ? samples : kSoundChunkSamples;
        audio::SampleRing& ring = device.held.load(std::memory_order_acquire) ? device.silence : *device.source;
        ring.read(std::span<std::int16_t>(chunk, static_cast<std::size_t>(count)));
        put(std::span<const std::int16_t>(chunk, static_cast<std::size_t>(count)));
        samples -= count;
    }
}

// SDL's callback: fills the whole buffer.
void feedAudioDevice(void* user, std::uint8_t* stream, int bytes);

// The sound breaking up, said once in a run: the first time the ring's
// underruns (reads SDL's thread found short) reach kBreakUpUnderruns, the
// line that says so with the count, and empty at every other check.
inline constexpr std::uint64_t kBreakUpUnderruns = 30;
struct BreakUpNotice {
    bool said = false;
    std::string check(std::uint64_t underruns);
};

core::Outcome<SoundDevicePtr> openSoundDevice(audio::SampleRing& source);
void holdSoundDevice(SoundDevice& device, bool held);
void pauseSoundDevice(SoundDevice& device, bool paused);
void closeSoundDevice(SoundDevice* device);

} // namespace varnel::host::live
