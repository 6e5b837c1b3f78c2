#pragma once
// Six single-precision constants of the effects, below the global pointer.

#include "core/outcome.hpp"

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

struct EffectsConstants {
    float firstDivisor = 0;
    float secondDivisor = 0;
    float thirdWord = 0;
    float fourthWord = 0;
    float fifthWord = 0;
    float referenceFocalLength = 0;
};

core::Outcome<EffectsConstants> readEffectsConstants(const ExecutableImage& image, const ReleaseRow& row);

} // namespace varnel::assets
