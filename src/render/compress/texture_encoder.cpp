/*
 * Packs texture levels greedily, in their given order, into runs for the GPU encoder, so that
 * small levels share a submission.
 */
#include "render/compress/texture_encoder.hpp"

#include <stdexcept>

namespace varnel::render {

std::vector<EncoderRun> encoderRuns(std::span<const SceneTextureLevel* const> levels) {
    std::vector<EncoderRun> runs;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const std::uint64_t blocks = std::uint64_t{(levels[i]->width + 3) / 4} * ((levels[i]->height + 3) / 4);
        if (blocks > kMaxLevelBlocks)
            throw std::invalid_argument(
                "a texture level too large for one dispatch of the BC7 encoder (kMaxLevelBlocks)");
        // Levels of 40,000, 20,000 and 10,000 blocks make two runs, of 60,000 and 10,000, since
        // 70,000 exceeds 65,536.
        if (runs.empty() || runs.back().blocks + blocks > kRunBlocks)
            runs.push_back({i, i + 1, blocks});
        else {
            runs.back().end = i + 1;
            runs.back().blocks += blocks;
        }
    }
    return runs;
}

} // namespace varnel::render
