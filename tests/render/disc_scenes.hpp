#pragma once
// The scenes of the synthetic disc's two races (the default race and the
// free run), built as a race load builds them from the disc mkdisc writes.

#include "render/scene/scene.hpp"

#include <optional>
#include <string>
#include <vector>

namespace varnel::render::fixtures {

struct DiscScene {
    std::string name;
    Scene scene;
};

// Both races' scenes; nullopt when the build folder is unknown (outside
// ctest). A failed step fails the calling test.
std::optional<std::vector<DiscScene>> discRaceScenes(bool textureFiltering);

} // namespace varnel::render::fixtures
