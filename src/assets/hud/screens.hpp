#pragma once
// The screens' data kept in the executable: the "Now Loading" screen, the
// title's pictures and sprite delays, and the attract-mode demo selector.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/transfer_log.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

// Positions and sizes in 1/16 texel; screen words in the console's drawing units.
struct LoadingPiece {
    std::int16_t u = 0;
    std::int16_t v = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t originX = 0;
    std::int16_t originY = 0;
    std::uint16_t screenX = 0;
    std::uint16_t screenY = 0;
    std::int16_t start = 0;
};

struct LoadingCurveKey {
    float scaleX = 0;
    float scaleY = 0;
    float span = 0; // ticks of the segment that ends at this key
    float key = 0;  // the key's time in ticks
};

struct LoadingScreen {
    std::array<LoadingPiece, 10> pieces{};
    std::array<LoadingCurveKey, 4> curve{};
    float layerStep = 0;
    float layerBase = 0;
    float secondLayerStep = 0;
    TransferPicture picture; // indexed, with its destination and palette blocks
};

core::Outcome<LoadingScreen> readLoadingScreen(const ExecutableImage& image, const ReleaseRow& row);

struct TitleSprites {
    std::array<std::uint64_t, 12> tex0{};
    std::array<std::int16_t, 4> delays{}; // none negative, none below the one before
};

core::Outcome<TitleSprites> readTitleSpriteDelays(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<std::vector<TransferPicture>> readTitlePictures(const ExecutableImage& image, const ReleaseRow& row);

// Word 3 x group + variant; eight groups of three.
struct DemoSelector {
    std::array<std::uint32_t, 24> words{};
};

core::Outcome<DemoSelector> readDemoSelector(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
