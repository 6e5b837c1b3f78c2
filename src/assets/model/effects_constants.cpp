/*
 * Reads six floats, each at its own distance below the global pointer, and returns them only if
 * they are finite and the three that must be positive are.
 */
#include "assets/model/effects_constants.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"

#include <array>
#include <cmath>

namespace varnel::assets {

core::Outcome<EffectsConstants> readEffectsConstants(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<EffectsConstants>;
    ExeCursor cursor(image);
    std::array<float, 6> words{};
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = cursor.readFloat(row.gp - row.effectsConstantOffsets[k]);
    // Tested before a word is used, so a failed read is reported as such and not as a bad
    // constant.
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    for (float word : words) {
        if (!std::isfinite(word)) return Result::failure("a word of the effects' constants is not a finite number");
    }
    const EffectsConstants constants{words[0], words[1], words[2], words[3], words[4], words[5]};
    // Zero is refused as well as a negative value; the other three words may have either sign.
    if (!(constants.firstDivisor > 0) || !(constants.secondDivisor > 0) || !(constants.referenceFocalLength > 0)) {
        return Result::failure("a divisor or the reference focal length of the effects' constants is not positive");
    }
    return constants;
}

} // namespace varnel::assets
