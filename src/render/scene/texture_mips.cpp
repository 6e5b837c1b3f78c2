/*
 * Extends mip chains down to 1 x 1 and chooses which materials are filtered anisotropically.
 * extendTextureMips spreads the pictures over several tasks; each new level is averaged from the
 * one before, and keepCoverage then raises its alpha if the picture is drawn with an alpha test.
 * Without that step, cut-out shapes would thin out as the levels shrink. planTextureFiltering
 * reads the level counts as they stand, so levels added after it are not in its maxLevel.
 */
#include "render/scene/texture_mips.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <future>
#include <thread>

namespace varnel::render {

namespace {

// True for a level with exactly its RGBA8 texels. Compressed levels fail, since their texels are
// empty.
bool plain(const SceneTextureLevel& level) {
    return level.width != 0 && level.height != 0 && level.texels.size() == std::size_t{level.width} * level.height;
}

bool candidate(const SceneTexture& picture) {
    if (picture.levels.empty()) return false;
    if (!std::all_of(picture.levels.begin(), picture.levels.end(), plain)) return false;
    const SceneTextureLevel& last = picture.levels.back();
    return last.width >= 2 || last.height >= 2;
}

// The least stored alpha the record's material lets through.
int leastPassing(std::uint8_t function, std::uint8_t reference) { return reference + (function == 6 ? 1 : 0); }

// Rounds to nearest, then limits: alpha 100 at scale 1.5 is 150, or 140 under a cap of 140.
std::uint32_t scaledAlpha(std::uint32_t alpha, float scale, std::uint32_t cap) {
    const auto scaled = static_cast<std::uint32_t>(static_cast<float>(alpha) * scale + 0.5f);
    return std::min(scaled, cap);
}

// Adds levels below the last stored one and returns their bytes; the stored levels are not
// changed. The share of level 0 texels that pass the alpha test is the measure for the new levels,
// and level 0's highest alpha is their cap.
std::size_t extendOne(SceneTexture& picture, const AlphaTestRecord& record) {
    std::uint64_t passing = 0;
    std::uint32_t cap = 0;
    const SceneTextureLevel& first = picture.levels[0];
    // Taken as a copy because the push_back below can move the levels, after which first must not
    // be used.
    const std::uint64_t firstTexels = first.texels.size();
    if (record.present) {
        for (std::uint32_t texel : first.texels) {
            passing += alphaTestPasses(texel >> 24, record) ? 1 : 0;
            cap = std::max(cap, texel >> 24);
        }
    }
    std::size_t bytes = 0;
    SceneTextureLevel current = picture.levels.back();
    while (current.width > 1 || current.height > 1) {
        SceneTextureLevel next = nextMipLevel(current);
        if (record.present && passing != 0) {
            const std::uint64_t texels = next.texels.size();
            // The target is rounded up: 10 of 64 passing texels ask for 3 of 16. So even the 1 x 1
            // level must pass if anything in level 0 did. The raised level is also the source of
            // the next one.
            keepCoverage(next, record, (passing * texels + firstTexels - 1) / firstTexels, cap);
        }
        bytes += next.texels.size() * 4;
        picture.levels.push_back(next);
        current = std::move(next);
    }
    return bytes;
}

} // namespace

// Picks one alpha test per picture, the strictest among its materials, so that coverage holds for
// the most demanding draw. Function 5 passes from the reference up and 6 only above it, so 6 with
// 127 and 5 with 128 are equally strict and the first met stays.
std::vector<AlphaTestRecord> alphaTestRecords(std::size_t pictureCount, std::span<const MipMaterial> materials) {
    std::vector<AlphaTestRecord> records(pictureCount);
    for (const MipMaterial& m : materials) {
        if (m.texture >= pictureCount || !m.alphaTest || !m.textureAlpha) continue;
        if (m.alphaFunction != 5 && m.alphaFunction != 6) continue;
        AlphaTestRecord& r = records[m.texture];
        if (!r.present || leastPassing(m.alphaFunction, m.alphaReference) > leastPassing(r.function, r.reference))
            r = {m.alphaFunction, m.alphaReference, 1};
    }
    return records;
}

bool alphaTestPasses(std::uint32_t alpha, const AlphaTestRecord& record) {
    // Stored alpha 0 to 255 is compared on a scale of 0 to 128. Alpha 127 becomes 64 and passes
    // function 5 with reference 64; 126 becomes 63 and fails.
    const int v = static_cast<int>(static_cast<float>(alpha) / 255.0f * 128.0f + 0.5f);
    return record.function == 6 ? record.reference < v : v >= record.reference;
}

// Averages blocks of 2 x 2 texels. The level must not be empty, or lastX and lastY would wrap
// round. The clamps to them matter when a side is 1: the same row or column is then read twice.
SceneTextureLevel nextMipLevel(const SceneTextureLevel& level) {
    SceneTextureLevel next;
    next.width = std::max(1u, level.width / 2);
    next.height = std::max(1u, level.height / 2);
    next.texels.resize(std::size_t{next.width} * next.height);
    const std::uint32_t lastX = level.width - 1;
    const std::uint32_t lastY = level.height - 1;
    for (std::uint32_t y = 0; y < next.height; ++y) {
        const std::uint32_t* row0 = &level.texels[std::size_t{std::min(2 * y, lastY)} * level.width];
        const std::uint32_t* row1 = &level.texels[std::size_t{std::min(2 * y + 1, lastY)} * level.width];
        for (std::uint32_t x = 0; x < next.width; ++x) {
            const std::uint32_t x0 = std::min(2 * x, lastX);
            const std::uint32_t x1 = std::min(2 * x + 1, lastX);
            const std::uint32_t t[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
            std::uint32_t a[4];
            std::uint32_t alphaSum = 0;
            for (int k = 0; k < 4; ++k) {
                a[k] = t[k] >> 24;
                alphaSum += a[k];
            }
            std::uint32_t out = ((alphaSum + 2) / 4) << 24;
            for (int c = 0; c < 3; ++c) {
                const int shift = 8 * c;
                std::uint32_t value;
                if (alphaSum > 0) {
                    std::uint32_t sum = 0;
                    for (int k = 0; k < 4; ++k) sum += ((t[k] >> shift) & 0xFFu) * a[k];
                    // Colours are weighted by alpha, so transparent texels do not tint the edge.
                    // Two opaque texels with red 200 and two transparent ones with red 0 give red
                    // 200 and alpha 128.
                    value = (sum + alphaSum / 2) / alphaSum;
                } else {
                    // With four transparent texels the weights sum to zero, so the plain average
                    // avoids a division by zero.
                    std::uint32_t sum = 0;
                    for (int k = 0; k < 4; ++k) sum += (t[k] >> shift) & 0xFFu;
                    value = (sum + 2) / 4;
                }
                out |= value << shift;
            }
            next.texels[std::size_t{y} * next.width + x] = out;
        }
    }
    return next;
}

// Looks for the smallest alpha scale between 1 and 64 at which at least target texels pass. Trials
// run on a histogram of the alphas, so each costs 256 steps whatever the level's size.
void keepCoverage(SceneTextureLevel& level, const AlphaTestRecord& record, std::uint64_t target, std::uint32_t cap) {
    std::array<std::uint64_t, 256> histogram{};
    for (std::uint32_t texel : level.texels) ++histogram[texel >> 24];
    const auto passing = [&](float scale) {
        std::uint64_t count = 0;
        for (std::uint32_t s = 0; s < 256; ++s)
            if (histogram[s] != 0 && alphaTestPasses(scaledAlpha(s, scale, cap), record)) count += histogram[s];
        return count;
    };
    if (passing(1.0f) >= target) return;
    float scale = 64.0f;
    if (passing(64.0f) >= target) {
        float lower = 1.0f;
        float upper = 64.0f;
        // Throughout, lower misses the target and upper meets it, which is why upper is the
        // result. If even 64 falls short, the search is skipped and 64 is used.
        for (int step = 0; step < 24; ++step) {
            const float middle = (lower + upper) / 2.0f;
            if (passing(middle) < target)
                lower = middle;
            else
                upper = middle;
        }
        scale = upper;
    }
    for (std::uint32_t& texel : level.texels) texel = (texel & 0xFFFFFFu) | scaledAlpha(texel >> 24, scale, cap) << 24;
}

std::size_t extendTextureMips(std::vector<SceneTexture>& pictures, std::span<const MipMaterial> materials,
                              unsigned tasks) {
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (candidate(pictures[i])) candidates.push_back(i);
    if (candidates.empty()) return 0;
    const std::vector<AlphaTestRecord> records = alphaTestRecords(pictures.size(), materials);
    std::atomic<std::size_t> next{0};
    // The tasks draw candidate numbers from one atomic counter, so no picture is handled twice and
    // the pictures need no lock.
    const auto work = [&]() {
        std::size_t bytes = 0;
        for (std::size_t k = next.fetch_add(1); k < candidates.size(); k = next.fetch_add(1))
            bytes += extendOne(pictures[candidates[k]], records[candidates[k]]);
        return bytes;
    };
    std::vector<std::future<std::size_t>> running;
    for (unsigned t = 0; t < std::max(1u, tasks); ++t) running.push_back(std::async(std::launch::async, work));
    std::size_t total = 0;
    std::exception_ptr failure;
    // Every task is waited for before an exception is passed on; the first in task order is kept.
    // Pictures already extended stay so.
    for (auto& task : running) {
        try {
            total += task.get();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    return total;
}

// hardware_concurrency may return 0 when the count is unknown, which becomes 1 here.
unsigned mipTaskCount() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

} // namespace varnel::render

namespace varnel::render {

TextureFilteringReport planTextureFiltering(std::span<FilterMaterial> materials,
                                            std::span<const SceneTexture> pictures) {
    TextureFilteringReport report;
    for (FilterMaterial& m : materials) {
        if (m.texture == 0xFFFFFFFFu || m.excluded) continue;
        // Counted before the picture is checked, so the total includes materials whose picture is
        // missing or compressed.
        ++report.texturedMaterials;
        if (m.texture >= pictures.size()) continue;
        const SceneTexture& picture = pictures[m.texture];
        // A picture without levels is as good as missing: nothing to read anisotropically.
        if (picture.levels.empty() || !std::all_of(picture.levels.begin(), picture.levels.end(), plain)) continue;
        // Wrap modes above 1 restrict sampling to a region; these materials are counted and left
        // as they were.
        if (m.wrapU > 1 || m.wrapV > 1) {
            ++report.regionWraps;
            continue;
        }
        m.anisotropic = 1;
        // The index of the last level, not the count: 7 levels give 6. The limit keeps it within 8
        // bits.
        m.maxLevel = static_cast<std::uint8_t>(std::min<std::size_t>(picture.levels.size() - 1, 255));
        ++report.anisotropic;
        if (!m.magnifyLinear && !m.minifyLinear) ++report.pointFiltered;
        if (m.mipmapped != 0) ++report.gameMipmapped;
        if (m.alphaTest != 0) ++report.alphaTested;
    }
    return report;
}

} // namespace varnel::render
