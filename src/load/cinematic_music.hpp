#pragma once
// The cinematic's music: the receiver of the cinematic script's music
// events, and the one that hands them to the music's stream mixer.

#include "audio/tick_mixer.hpp"

#include <cstdint>

namespace varnel::host {

// Receives the cinematic's music events: 0 prepare, 1 start, 2 stop.
class CinematicStreamSink {
public:
    virtual ~CinematicStreamSink() = default;
    virtual void play(std::uint8_t event) = 0;
};

// Hands the events 0 to 2 to the cinematic music's mixer, which it does not
// own; any other event is ignored.
class CinematicMusic final : public CinematicStreamSink {
public:
    explicit CinematicMusic(audio::TickMixer* mixer) : mixer_(mixer) {}
    void play(std::uint8_t event) override;

private:
    audio::TickMixer* mixer_;
};

} // namespace varnel::host
