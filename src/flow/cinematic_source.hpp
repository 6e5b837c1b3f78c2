#pragma once
// What the logo and the title ask of the cinematic's background load. Least
// version of the interface: the cinematic fills it in.

#include "core/outcome.hpp"

namespace varnel::host {

class CinematicSource {
public:
    virtual ~CinematicSource() = default;
    // True once the load is done; with `wait` it finishes the load first.
    virtual bool ready(bool wait) = 0;
    // Takes the loaded cinematic into its stage.
    virtual core::Outcome<core::Done> finishLoad() = 0;
    // Frees the load (the cinematic will not be shown next).
    virtual void release() = 0;
};

} // namespace varnel::host
