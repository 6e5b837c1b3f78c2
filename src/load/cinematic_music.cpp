/*
 * Passes the music events on to the mixer's flowSound, or drops them when there is no mixer.
 */
#include "load/cinematic_music.hpp"

namespace varnel::host {

void CinematicMusic::play(std::uint8_t event) {
    if (event <= 2 && mixer_ != nullptr) mixer_->flowSound(event);
}

} // namespace varnel::host
