#pragma once
// What the logo, the title and the loading wait ask of the cinematic's
// background load; the cinematic's stage answers it.

#include "core/outcome.hpp"

namespace varnel::host {

class CinematicSource {
public:
    virtual ~CinematicSource() = default;
    // Starts the scene's load in the background.
    virtual void load() = 0;
    // Frees the load (the cinematic will not be shown next).
    virtual void release() = 0;
    // True once the load is done; with `wait` it finishes the load first.
    virtual bool ready(bool wait) = 0;
    // Takes the loaded cinematic into its stage.
    virtual core::Outcome<core::Done> finishLoad() = 0;
};

} // namespace varnel::host
