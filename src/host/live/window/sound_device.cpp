/*
 * Carries the game's 16-bit samples from their ring to SDL's playback device. Once openSoundDevice
 * has unpaused the device, SDL's audio thread calls feedAudioDevice, which pulls chunks through
 * feedInChunks. Holding swaps the source for silence while the device keeps running, whereas
 * pausing stops the callbacks. BreakUpNotice turns the ring's underrun count into a single
 * warning.
 */
#include "host/live/window/sound_device.hpp"

#include <SDL.h>

#include <string>

namespace varnel::host::live {

void SoundDeviceDeleter::operator()(SoundDevice* device) const { closeSoundDevice(device); }

void feedAudioDevice(void* user, std::uint8_t* stream, int bytes) {
    if (bytes <= 0) return;
    auto& device = *static_cast<SoundDevice*>(user);
    std::uint8_t* at = stream;
    // A buffer of 1024 stereo frames is 4096 bytes, or 2048 values, so it takes one chunk; a
    // longer one moves `at` on chunk by chunk.
    feedInChunks(device, bytes, [&at](std::span<const std::int16_t> chunk) {
        std::memcpy(at, chunk.data(), chunk.size_bytes());
        at += chunk.size_bytes();
    });
    if ((bytes & 1) != 0) *at = 0; // SDL's buffer is filled whole
}

std::string BreakUpNotice::check(std::uint64_t underruns) {
    // 29 underruns give an empty string, 30 give the line, and `said` silences every later check.
    if (said || underruns < kBreakUpUnderruns) return {};
    said = true;
    return "warning: the sound is breaking up: " + std::to_string(underruns) +
           " times the sound device found the game's sound not ready (the computer is too busy to keep the game's "
           "pace); the run's summary counts them all";
}

core::Outcome<SoundDevicePtr> openSoundDevice(audio::SampleRing& source) {
    using Result = core::Outcome<SoundDevicePtr>;
    // Owned from the start, so each failure return below runs closeSoundDevice, which undoes just
    // the steps recorded in `audioStarted` and `device`.
    SoundDevicePtr device(new SoundDevice(source));
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Result::failure(std::string("SDL could not start its audio system: ") + SDL_GetError());
    device->audioStarted = true;
    SDL_AudioSpec want{};
    want.freq = 48'000;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = 1024;
    want.callback = feedAudioDevice;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // With 0 as the allowed changes, SDL converts for the hardware itself and the callback gets
    // the format asked for.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return Result::failure(std::string("SDL could not open the audio device: ") + SDL_GetError());
    device->device = id;
    SDL_PauseAudioDevice(id, 0);
    // Moving the pointer leaves the SoundDevice at its address, which SDL holds as the callback's
    // user data.
    return Result(std::move(device));
}

void holdSoundDevice(SoundDevice& device, bool held) { device.held.store(held, std::memory_order_release); }

void pauseSoundDevice(SoundDevice& device, bool paused) {
    if (device.device != 0) SDL_PauseAudioDevice(device.device, paused ? 1 : 0);
}

void closeSoundDevice(SoundDevice* device) {
    if (device == nullptr) return;
    // Closing comes before the delete because the callback uses this object until SDL has closed
    // the device.
    if (device->device != 0) SDL_CloseAudioDevice(device->device);
    if (device->audioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete device;
}

} // namespace varnel::host::live
