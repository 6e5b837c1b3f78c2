// The race loading's readers of the executable and the camera path: the
// input is the executable's bytes from address 0x2E2600 (the pad driver's
// tables, the vibration patterns it points at), then, read again, a camera
// path file whose intro and demo shots are converted; and a controls block.
#include "load/camera_shots.hpp"
#include "load/pad_data.hpp"
#include "replay/controls_block.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varnel;
    const std::vector<std::uint8_t> bytes(data, data + size);

    assets::ExecutableImage image;
    image.bytes = bytes;
    if (size > 0)
        image.segments.push_back({0x2E2600, 0, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size)});
    const auto tables = load::readPadTables(image);
    if (tables.ok) {
        for (const auto& pattern : tables.value.vibrationPatterns) {
            if (pattern.empty() || pattern.size() > sim::kVibrationStepLimit || pattern.back().ticks >= 0) std::abort();
        }
    }

    const auto path = assets::readCameraPathFile(bytes);
    if (path.ok) {
        const auto intro = load::readIntroShots(path.value);
        if (intro.ok && intro.value.size() != path.value.introShots.size()) std::abort();
        const auto demo = load::readDemoShots(path.value);
        if (demo.ok) {
            for (std::size_t k = 0; k < 3; ++k)
                if (demo.value[k].size() != path.value.otherShots[k].size()) std::abort();
        }
    }

    const auto setUps = host::controlsBlockFrom(bytes);
    if (setUps.has_value() != (size == host::kControlsBlockSize)) std::abort();
    return 0;
}
