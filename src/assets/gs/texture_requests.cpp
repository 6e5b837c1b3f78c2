/*
 * Replays chains into a memory image, then decodes a list of textures from it in parallel.
 * Requests are sorted and merged so that each key is decoded once, splitByCost shares them out by
 * size, and each thread runs decodeRequestRun on its own range. Threads share the image and
 * request list for reading and write only to the slots of their own indices, so no lock is used.
 * After all have joined, the slots are scanned for failures and then moved into the result.
 */
#include "assets/gs/texture_requests.hpp"

#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/course_texture.hpp"
#include "assets/gs/gif_stream.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <string>
#include <thread>

namespace varnel::assets {
namespace {

// One run of requests decoded into its own slots; nothing escapes as an exception.
// An item's failure: its text and kind (memory running out on a worker is kind 1).
struct ItemFailure {
    // Empty means that the item did not fail; the scan after the join relies on this.
    std::string text;
    std::int32_t kind = core::kPlainFailure;
};

void decodeRequestRun(TextureDecoder decode, const gs::ImageMemory& memory, std::span<const TextureRequest> requests,
                      CostRun run, std::vector<std::vector<Picture>>& pictures, std::vector<ItemFailure>& failures) {
    for (std::uint64_t i = run.first; i < run.end; ++i) {
        try {
            auto decoded = decode(memory, requests[i].key, requests[i].mipLevels);
            if (decoded.ok)
                pictures[i] = std::move(decoded.value);
            else
                failures[i] = ItemFailure{std::move(decoded.error), decoded.kind};
        } catch (...) {
            // Building the failure may itself throw, for example when memory has run out, so it
            // has its own try with a plain fallback.
            try {
                auto failed = core::failureFromCurrentException<core::Done>();
                failures[i] = ItemFailure{std::move(failed.error), failed.kind};
            } catch (...) {
                failures[i] = ItemFailure{};
            }
            // Without a text, the caught failure would pass for a success in the later scan.
            if (failures[i].text.empty()) failures[i].text = "the decode stopped on an unexpected error";
        }
    }
}

} // namespace

// Bound i is the first index where the cost so far reaches i / runs of the total. Costs 4, 1, 1, 2
// in two runs give a target of 4 and the runs [0, 1) and [1, 4). One large item can pass several
// targets at once, which leaves empty runs: 8, 1 in three runs gives [0, 1), [1, 1), [1, 2).
std::vector<CostRun> splitByCost(std::span<const std::uint64_t> costs, std::uint64_t runs) {
    std::vector<CostRun> out;
    if (runs == 0) return out;
    const std::uint64_t m = costs.size();
    std::uint64_t total = 0;
    for (std::uint64_t c : costs) total += c;
    // The last bound is never overwritten, so the final run ends at m and no item is left out.
    std::vector<std::uint64_t> bounds(runs + 1, m);
    std::uint64_t sum = 0;
    std::uint64_t i = 0;
    for (std::uint64_t j = 0; j <= m; ++j) {
        while (i < runs && (i * total) / runs <= sum) bounds[i++] = j;
        if (j < m) sum += costs[j];
    }
    out.reserve(runs);
    for (std::uint64_t r = 0; r < runs; ++r) out.push_back(CostRun{bounds[r], bounds[r + 1]});
    return out;
}

core::Outcome<gs::ImageMemory> replayTextureChains(std::span<const std::span<const std::uint8_t>> chains,
                                                   std::uint8_t fill, bool allowDirect) {
    using Result = core::Outcome<gs::ImageMemory>;
    gs::ImageMemory memory = gs::makeGsMemoryImage(fill);
    // One interpreter and one image serve all the chains, so their order matters: a later chain
    // works on what earlier ones left. The first failure ends the replay and is reported with the
    // chain's index, counted from 0.
    gs::ChainInterpreter interpreter(memory);
    for (std::size_t k = 0; k < chains.size(); ++k) {
        const std::string context = "chain " + std::to_string(k);
        auto data = gs::parseDmaChain(chains[k], allowDirect);
        if (!data.ok) return Result::failure(context + ": " + data.error);
        auto ran = interpreter.run(data.value);
        if (!ran.ok) return Result::failure(context + ": " + ran.error);
    }
    return Result(std::move(memory));
}

core::Outcome<DecodedTextures> decodeTextureRequests(const gs::ImageMemory& memory,
                                                     std::span<const TextureRequest> requests,
                                                     std::uint32_t threadLimit) {
    return decodeTextureRequestsWith(memory, requests, threadLimit, decodeCourseTexture);
}

core::Outcome<DecodedTextures> decodeTextureRequestsWith(const gs::ImageMemory& memory,
                                                         std::span<const TextureRequest> requests,
                                                         std::uint32_t threadLimit, TextureDecoder decode) {
    using Result = core::Outcome<DecodedTextures>;
    std::vector<TextureRequest> sorted(requests.begin(), requests.end());
    // Sorting brings equal keys together, which the merge below needs as it looks only at the last
    // entry. The result therefore comes in key order, not request order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TextureRequest& a, const TextureRequest& b) { return a.key < b.key; });
    std::vector<TextureRequest> merged;
    for (const TextureRequest& r : sorted) {
        // Duplicates keep the largest level count, so one decode serves the deepest request.
        if (!merged.empty() && merged.back().key == r.key)
            merged.back().mipLevels = std::max(merged.back().mipLevels, r.mipLevels);
        else
            merged.push_back(r);
    }
    const std::size_t n = merged.size();
    std::vector<std::uint64_t> costs(n);
    // The cost is the texel count of the base level: exponents 6 and 5 give 2048. Mip levels are
    // not counted.
    for (std::size_t i = 0; i < n; ++i)
        costs[i] = std::uint64_t{1} << (merged[i].key.widthExponent + merged[i].key.heightExponent);
    std::uint64_t runCount = std::min<std::uint64_t>(n, threadLimit);
    // At least one run is needed even for no requests or a limit of 0, because runs[0] is used
    // below without a check.
    if (runCount <= 1) runCount = 1;
    const std::vector<CostRun> runs = splitByCost(costs, runCount);

    // The slots outlive the workers: they are declared first, so the threads
    // (joined by their destructors) go before them even when this unwinds.
    std::vector<std::vector<Picture>> pictures(n);
    std::vector<ItemFailure> failures(n);
    {
        std::vector<std::jthread> workers;
        workers.reserve(runs.size() - 1);
        const std::span<const TextureRequest> items(merged);
        for (std::size_t r = 1; r < runs.size(); ++r)
            workers.emplace_back([decode, &memory, items, run = runs[r], &pictures, &failures] {
                decodeRequestRun(decode, memory, items, run, pictures, failures);
            });
        // The calling thread takes the first run itself, so threadLimit includes it and a limit of
        // 1 starts no workers.
        decodeRequestRun(decode, memory, items, runs[0], pictures, failures);
        for (auto& worker : workers) {
            worker.request_stop();
            worker.join();
        }
    }
    // Picks the failure with the lowest index, so which error is reported does not depend on which
    // thread finished first. One failed texture fails the whole call.
    for (std::size_t i = 0; i < n; ++i) {
        if (failures[i].text.empty()) continue;
        const TextureKey& k = merged[i].key;
        return Result::failure(core::formatText("texture at block 0x%X (width %u, size %ux%u, palette 0x%X): ",
                                                static_cast<unsigned>(k.baseBlock),
                                                static_cast<unsigned>(k.bufferWidth), 1u << k.widthExponent,
                                                1u << k.heightExponent, static_cast<unsigned>(k.paletteBlock)) +
                                   failures[i].text,
                               failures[i].kind);
    }
    // keys[i] and pictures[i] belong together; both follow the merged list.
    DecodedTextures out;
    out.keys.reserve(n);
    for (const TextureRequest& r : merged) out.keys.push_back(r.key);
    out.pictures = std::move(pictures);
    return out;
}

core::Outcome<DecodedTextures> courseTextures(std::span<const std::span<const std::uint8_t>> chains,
                                              std::span<const TextureRequest> requests, std::uint32_t threadLimit,
                                              bool allowDirect) {
    // The image starts filled with 0, so memory that no chain writes reads as 0. Only replay
    // failures get the prefix below; decode failures are returned as they are.
    auto memory = replayTextureChains(chains, 0, allowDirect);
    if (!memory.ok) return core::Outcome<DecodedTextures>::failure("course textures: " + memory.error);
    return decodeTextureRequests(memory.value, requests, threadLimit);
}

} // namespace varnel::assets
