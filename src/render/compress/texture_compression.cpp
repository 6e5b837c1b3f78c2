/*
 * Replaces the compressible textures of a table, in place, by BC7 blocks and an alpha plane.
 * compressTextureTable splits them into a processor list, which compressTexture handles on worker
 * threads, and a GPU list, which is cut into batches. A batch's blocks come from the
 * TextureEncoder and compressedFrom puts them into textures. While the workers finish one batch, a
 * second thread encodes the next. After a failed batch, that one and the later ones go through
 * compressTexture instead.
 */
#include "render/compress/texture_compression.hpp"

#include "render/compress/bc7.hpp"
#include "render/compress/texture_encoder.hpp"
#include "render/scene/scene.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace varnel::render {

namespace {

// Sides round up to whole blocks: a 6x2 level has 2 x 1 = 2 blocks. The product is taken in 64
// bits.
std::uint64_t levelBlocksOf(const SceneTextureLevel& level) {
    return std::uint64_t{(level.width + 3) / 4} * ((level.height + 3) / 4);
}

// The level with its texels dropped and its alpha plane filled; the blocks
// are the caller's.
SceneTextureLevel compressedShell(const SceneTextureLevel& level) {
    SceneTextureLevel out;
    out.width = level.width;
    out.height = level.height;
    // One byte a texel, its top eight bits: 0x80FF0000 leaves 0x80. compressTexture encodes its
    // blocks with alpha 255, so the real alpha survives here alone.
    out.alphaPlane.resize(level.texels.size());
    for (std::size_t i = 0; i < level.texels.size(); ++i)
        out.alphaPlane[i] = static_cast<std::uint8_t>(level.texels[i] >> 24);
    return out;
}

// Setting `compressed` makes compressible refuse the result, so a second pass over the table
// leaves it as it is.
SceneTexture withCropOf(const SceneTexture& texture) {
    SceneTexture out;
    out.cropX = texture.cropX;
    out.cropY = texture.cropY;
    out.wholeWidth = texture.wholeWidth;
    out.wholeHeight = texture.wholeHeight;
    out.compressed = true;
    return out;
}

bool allOpaque(const Bc7Pixels& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p >> 24) == 0xFFu; });
}

// The range [first, end) counts positions in gpuList, not in the table. The pointers lead into the
// table's own textures, which must not be replaced before the batch's encode has returned.
struct GpuBatch {
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::vector<const SceneTextureLevel*> levels;
};

// Either one run of blocks a level, or no runs at all. Workers test levelBlocks for emptiness, so
// a default-made result counts as a batch still to be compressed on the processor.
struct GpuBatchResult {
    std::vector<std::vector<std::uint8_t>> levelBlocks;
    std::string failure;
};

// Turns the encoder's exception into text, because this also runs as the body of a std::thread,
// where an escaping exception would end the process.
GpuBatchResult encodeBatchOnGpu(TextureEncoder& encoder, const GpuBatch& batch) {
    GpuBatchResult result;
    try {
        result.levelBlocks = encoder.encode(batch.levels);
        // Workers index the runs by level offsets, so a short answer would be read past its end.
        // The length of each run is checked later, by compressedFrom.
        if (result.levelBlocks.size() != batch.levels.size())
            throw std::runtime_error("the encoder gave another number of levels than it was given");
    } catch (const std::exception& e) {
        result.failure = e.what();
        result.levelBlocks.clear();
    }
    return result;
}

} // namespace

std::uint64_t textureBytes(const SceneTexture& texture) {
    std::uint64_t bytes = 0;
    // An 8x8 level counts 256 bytes as texels, and 4 blocks x 16 + 64 alpha bytes = 128 once
    // compressed.
    for (const SceneTextureLevel& level : texture.levels)
        bytes += 4 * std::uint64_t{level.texels.size()} + level.blocks.size() + level.alphaPlane.size();
    return bytes;
}

bool compressible(const SceneTexture& texture) {
    if (texture.compressed || texture.levels.empty()) return false;
    const SceneTextureLevel& first = texture.levels[0];
    if (first.width == 0 || first.height == 0 || first.width % 4 != 0 || first.height % 4 != 0) return false;
    std::uint32_t width = first.width;
    std::uint32_t height = first.height;
    for (std::size_t i = 0; i < texture.levels.size(); ++i) {
        const SceneTextureLevel& level = texture.levels[i];
        if (i > 0) {
            // Sides halve rounding down and stop at 1: 12x4 is followed by 6x2, 3x1 and 1x1. Just
            // level 0 needs multiples of 4, and the chain may end before 1x1.
            width = std::max(1u, width >> 1);
            height = std::max(1u, height >> 1);
        }
        if (level.width != width || level.height != height) return false;
        // compressTexture indexes texels by row and column without a bounds check and relies on
        // this exact count.
        if (level.texels.size() != std::size_t{width} * height) return false;
    }
    return true;
}

Bc7Block encodeOpaqueBlock(const Bc7Pixels& pixels, const Bc7BlockOptions& first, const Bc7BlockOptions& second) {
    Bc7Pixels opaque;
    // Keeps the colour and forces the alpha: 0x40123456 becomes 0xFF123456.
    for (std::size_t i = 0; i < opaque.size(); ++i) opaque[i] = (pixels[i] & 0xFFFFFFu) | 0xFF000000u;
    Bc7Block block = encodeBc7Block(opaque, first);
    if (!allOpaque(decodeBc7Block(block).pixels)) {
        block = encodeBc7Block(opaque, second);
        // The second option set is expected to give alpha 255 for any input, so a miss here is a
        // logic error and not a bad texture.
        if (!allOpaque(decodeBc7Block(block).pixels))
            throw std::logic_error("compressTexture: a block in mode 1 decodes to an alpha that is not 255");
    }
    return block;
}

SceneTexture compressTexture(const SceneTexture& texture, const TextureCompressionOptions& options) {
    if (!compressible(texture))
        throw std::invalid_argument("compressTexture: the texture cannot be compressed (render::compressible)");
    // Needed before the first block is encoded. Workers of compressTextureTable reach this call at
    // the same time and once a texture, so it has to bear both.
    buildBc7Tables();
    const Bc7BlockOptions first = textureBlockOptions(options.effort, false);
    const Bc7BlockOptions second = textureBlockOptions(options.effort, true);
    SceneTexture out = withCropOf(texture);
    out.levels.reserve(texture.levels.size());
    for (const SceneTextureLevel& level : texture.levels) {
        SceneTextureLevel made = compressedShell(level);
        const std::uint32_t across = (level.width + 3) / 4;
        const std::uint32_t down = (level.height + 3) / 4;
        made.blocks.resize(std::size_t{across} * down * 16);
        for (std::uint32_t i = 0; i < down; ++i)
            for (std::uint32_t j = 0; j < across; ++j) {
                Bc7Pixels pixels;
                for (std::uint32_t y = 0; y < 4; ++y)
                    for (std::uint32_t x = 0; x < 4; ++x) {
                        // Blocks reaching past the edge repeat the last column and row: in a level
                        // 2 wide, x = 0..3 reads columns 0, 1, 1, 1.
                        const std::uint32_t tx = std::min(4 * j + x, level.width - 1);
                        const std::uint32_t ty = std::min(4 * i + y, level.height - 1);
                        pixels[y * 4 + x] = level.texels[std::size_t{ty} * level.width + tx];
                    }
                const Bc7Block block = encodeOpaqueBlock(pixels, first, second);
                // Blocks lie row after row, 16 bytes each: with 5 across, the block at i = 1, j =
                // 2 starts at byte (5 + 2) x 16 = 112.
                std::copy(block.begin(), block.end(), made.blocks.begin() + (std::size_t{i} * across + j) * 16);
            }
        out.levels.push_back(std::move(made));
    }
    return out;
}

SceneTexture compressedFrom(const SceneTexture& texture, std::vector<std::vector<std::uint8_t>> runs) {
    if (!compressible(texture))
        throw std::invalid_argument("compressedFrom: the texture cannot be compressed (render::compressible)");
    if (runs.size() != texture.levels.size())
        throw std::invalid_argument("compressedFrom: not one run of blocks a level");
    // Every run is measured before the first is moved. A 6x6 level takes 2 x 2 blocks, so 64
    // bytes.
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].size() != levelBlocksOf(texture.levels[i]) * 16)
            throw std::invalid_argument("compressedFrom: a level's blocks are not its size");
    SceneTexture out = withCropOf(texture);
    out.levels.reserve(texture.levels.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SceneTextureLevel made = compressedShell(texture.levels[i]);
        made.blocks = std::move(runs[i]);
        out.levels.push_back(std::move(made));
    }
    return out;
}

// Threads draw indexes from a shared counter instead of fixed shares, so one slow body does not
// hold up the rest. Bodies run in no set order and must not write to the same data.
void runOnWorkers(std::uint64_t count, std::uint32_t workers, const std::function<void(std::uint64_t)>& body) {
    std::atomic<std::uint64_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto loop = [&] {
        for (;;) {
            const std::uint64_t index = next.fetch_add(1);
            if (index >= count) return;
            try {
                body(index);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
                // Pushes the counter to the end, so the other threads stop at their next draw;
                // bodies already running still finish.
                next.store(count);
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    // The calling thread is one of the total, so `workers` of 0 or 1 starts no thread.
    const std::uint32_t total = std::max(1u, workers);
    threads.reserve(total - 1);
    for (std::uint32_t t = 1; t < total; ++t) {
        try {
            threads.emplace_back(loop);
        } catch (const std::system_error&) {
            break; // fewer threads share the work
        }
    }
    loop();
    // The threads use this function's locals by reference, so they must end before it returns or
    // rethrows.
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
}

TextureCompressionReport compressTextureTable(std::vector<SceneTexture>& table,
                                              const TextureCompressionOptions& options, std::uint32_t workers,
                                              TextureEncoder* encoder, std::uint64_t gpuBatchBytes) {
    TextureCompressionReport report;
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t i = 0; i < table.size(); ++i) {
        report.bytesBefore += textureBytes(table[i]);
        if (compressible(table[i])) candidates.push_back(i);
    }
    std::vector<std::uint64_t> gpuList;
    std::vector<std::uint64_t> processorList;
    for (std::uint64_t position : candidates) {
        // One level above the encoder's limit sends the whole texture to the processor, since
        // compressedFrom needs a run for every level.
        bool fits = encoder != nullptr;
        if (fits)
            for (const SceneTextureLevel& level : table[position].levels)
                if (levelBlocksOf(level) > encoder->maxLevelBlocks()) {
                    fits = false;
                    break;
                }
        (fits ? gpuList : processorList).push_back(position);
    }

    // Each index names a different table entry, so workers assign without a lock. If a body
    // throws, textures already replaced stay compressed.
    runOnWorkers(processorList.size(), workers, [&](std::uint64_t k) {
        SceneTexture& texture = table[processorList[k]];
        texture = compressTexture(texture, options);
    });

    if (!gpuList.empty()) {
        // The device is released however the GPU batches end.
        struct Release {
            TextureEncoder* encoder;
            ~Release() { encoder->releaseDevice(); }
        } release{encoder};

        std::vector<GpuBatch> batches;
        for (std::uint64_t k = 0; k < gpuList.size();) {
            GpuBatch batch;
            batch.first = k;
            std::uint64_t bytes = textureBytes(table[gpuList[k]]);
            ++k;
            // A batch takes its first texture whatever its size. With a limit of 100, sizes 60,
            // 30, 20, 150 give {60, 30}, {20}, {150}.
            while (k < gpuList.size() && bytes + textureBytes(table[gpuList[k]]) <= gpuBatchBytes) {
                bytes += textureBytes(table[gpuList[k]]);
                ++k;
            }
            batch.end = k;
            for (std::uint64_t t = batch.first; t < batch.end; ++t)
                for (const SceneTextureLevel& level : table[gpuList[t]].levels) batch.levels.push_back(&level);
            batches.push_back(std::move(batch));
        }

        std::atomic<std::uint64_t> onGpu{0};
        GpuBatchResult current = encodeBatchOnGpu(*encoder, batches[0]);
        for (std::size_t d = 0; d < batches.size(); ++d) {
            if (!current.failure.empty() && report.gpuFailure.empty()) report.gpuFailure = current.failure;
            GpuBatchResult next;
            std::thread gpuThread;
            const bool haveNext = d + 1 < batches.size();
            if (haveNext && report.gpuFailure.empty()) {
                try {
                    // Reads the textures of batch d + 1 while the workers below replace those of
                    // batch d; the two never overlap. `next` belongs to this thread until it is
                    // joined.
                    gpuThread = std::thread([&] { next = encodeBatchOnGpu(*encoder, batches[d + 1]); });
                } catch (const std::system_error&) {
                    // encoded below on this thread
                }
            }
            const GpuBatch& batch = batches[d];
            // Running sums of level counts: textures with 3, 1 and 2 levels give 0, 3, 4, 6, and
            // texture k owns the runs from start[k] up to start[k + 1].
            std::vector<std::size_t> start(batch.end - batch.first + 1, 0);
            for (std::uint64_t k = 0; k + batch.first < batch.end; ++k)
                start[k + 1] = start[k] + table[gpuList[batch.first + k]].levels.size();
            try {
                runOnWorkers(batch.end - batch.first, workers, [&](std::uint64_t k) {
                    SceneTexture& texture = table[gpuList[batch.first + k]];
                    // Empty can only mean failed or not tried, as a batch has at least one texture
                    // and a compressible texture at least one level.
                    if (current.levelBlocks.empty()) {
                        texture = compressTexture(texture, options);
                        return;
                    }
                    std::vector<std::vector<std::uint8_t>> runs;
                    for (std::size_t level = start[k]; level < start[k + 1]; ++level)
                        runs.push_back(std::move(current.levelBlocks[level]));
                    texture = compressedFrom(texture, std::move(runs));
                    onGpu.fetch_add(1);
                });
            } catch (...) {
                // Destroying a joinable std::thread ends the process, and this one still writes to
                // `next`.
                if (gpuThread.joinable()) gpuThread.join();
                throw;
            }
            if (gpuThread.joinable())
                gpuThread.join();
            else if (haveNext && report.gpuFailure.empty())
                next = encodeBatchOnGpu(*encoder, batches[d + 1]);
            current = std::move(next);
        }
        report.onGpu = onGpu.load();
    }

    // Every candidate has been replaced by now; a failed compression would have thrown earlier.
    report.heldAsBc7 = candidates.size();
    report.leftUncompressed = table.size() - report.heldAsBc7;
    for (const SceneTexture& texture : table) report.bytesAfter += textureBytes(texture);
    return report;
}

TextureCompressionReport compressSceneTextures(Scene& scene, const TextureCompressionOptions& options,
                                               std::uint32_t workers, TextureEncoder* encoder,
                                               std::uint64_t gpuBatchBytes) {
    return compressTextureTable(scene.pictures, options, workers, encoder, gpuBatchBytes);
}

} // namespace varnel::render
