#pragma once
// The music player's course preview: when the music player asks the game's
// race loader for its preview, the demo stage loads the course group's
// preview race while the menus' music fades out; once the music is silent
// the loaded race is taken and the music player's banks are loaded.

#include <cstdint>
#include <string>

namespace varnel::host {

class DemoSource;
class MenuSound;

struct MusicPreview {
    DemoSource* demo = nullptr;
    MenuSound* sound = nullptr; // null: a silent run
    bool chosen = false;        // the demo stage has the preview chosen
    bool ready = false;         // its race has loaded; the music fades out
    bool taken = false;         // the race is the demo stage's running one
    std::string failure;        // kept until `stop`

    // Undoes a preview that was not taken: the music comes back, and the
    // demo stage's choice is cancelled.
    void stop();
};

// The answers of `musicPlayerPreview`.
inline constexpr int kPreviewPending = 0;
inline constexpr int kPreviewDone = 1;
inline constexpr int kPreviewFailed = 2;

// One step of the preview of a course group; `variant` 2 loads the second
// set of the music player's banks.
int musicPlayerPreview(MusicPreview& preview, std::uint32_t group, std::uint32_t variant);

} // namespace varnel::host
