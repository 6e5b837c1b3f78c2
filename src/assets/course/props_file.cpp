/*
 * Reduces the props' upload chains to what each variant changes against the course's own textures.
 * readPropsFileWith gathers the texture and palette keys, decodes the base once, then lets the
 * calling thread and its workers draw variants from a shared counter. Each variant is replayed on
 * a private copy of the memory and fills its own result slot, so the slots need no lock. Once the
 * workers are joined, assemblePropsFile turns the slots into records. These stay sorted by key
 * from collectPropsKeys onwards, and the binary searches of PropsFile depend on that order.
 */
#include "assets/course/props_file.hpp"

#include "assets/game/worker_failure.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/course_texture.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/gs/texture_decode.hpp"
#include "assets/model/draw_state_order.hpp"
#include "core/contract.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

// A group's first chain is its base and no variant, which leaves 9 - 1 = 8 and 15 - 1 = 14
// variants, 22 together.
std::uint32_t slotCount(std::uint32_t group) { return kPropsGroupChains[group] - 1; }

// The group indexes arrays of two elements, so the queries check it before anything else.
void checkGroup(std::uint32_t group) {
    if (group > 1) core::contractViolated("a props group is 0 (the small patch) or 1 (the big one)");
}

// A 4-bit texture's texels are palette indices and do not depend on the palette. Draws that differ
// only in palette therefore share one record. Collecting and looking up must both strip the key
// this way, or the keys would not match.
TextureKey withoutPalette(TextureKey key) {
    key.paletteBlock = 0;
    key.paletteFormat = gs::PaletteFormat::PSMCT32;
    key.paletteLayout = 0;
    key.paletteOffset = 0;
    return key;
}

} // namespace

// Gives the position of the first record not ordered before the key. That may be the end of the
// list or a record with another key, so the caller has to test for both. The vector must be sorted
// by drawStateLess, the order of the map in collectPropsKeys.
std::size_t findTextureVariants(const std::vector<PropsTextureVariants>& textures, const TextureKey& key) {
    const auto at =
        std::lower_bound(textures.begin(), textures.end(), key, [](const PropsTextureVariants& t, const TextureKey& k) {
            return render::drawStateLess(t.key, k);
        });
    return static_cast<std::size_t>(at - textures.begin());
}

// Null stands for "draw the base": an unknown texture, variant 0, a number past the group's last,
// or a variant that leaves the texels alone. Otherwise the pointer leads into this object's own
// vectors and lasts only as long as they are not changed.
const std::vector<TexelPatch>* PropsFile::lookup(const TextureKey& key, std::uint32_t group,
                                                 std::uint32_t variant) const {
    checkGroup(group);
    const TextureKey bare = withoutPalette(key);
    const std::size_t at = findTextureVariants(textures, bare);
    if (at == textures.size()) return nullptr;
    const PropsTextureVariants& record = textures[at];
    if (record.key != bare) return nullptr;
    if (variant == 0 || variant > record.variants[group].size()) return nullptr;
    const auto& slot = record.variants[group][variant - 1];
    return slot.empty() ? nullptr : &slot;
}

// The palette counterpart of lookup, searched by block and then offset, the order PaletteKey
// compares in. The changed flag decides and not the entries, since an untouched slot holds zeros,
// which a real palette might hold too.
const PaletteVariant* PropsFile::findEntry(const TextureKey& key, std::uint32_t group, std::uint32_t variant) const {
    checkGroup(group);
    const PaletteKey wanted{key.paletteBlock, key.paletteOffset};
    const auto at = std::lower_bound(palettes.begin(), palettes.end(), wanted,
                                     [](const PropsPaletteVariants& p, const PaletteKey& k) {
                                         return PaletteKey{p.paletteBlock, p.paletteOffset} < k;
                                     });
    if (at == palettes.end() || at->paletteBlock != wanted.block || at->paletteOffset != wanted.offset) return nullptr;
    if (variant == 0 || variant > at->variants[group].size()) return nullptr;
    const PaletteVariant& slot = at->variants[group][variant - 1];
    return slot.changed ? &slot : nullptr;
}

// Asks about palettes only: a texture whose texels change while its palette stays the same gives
// false.
bool PropsFile::anyVariant(const TextureKey& key, std::uint32_t group) const {
    checkGroup(group);
    for (std::uint32_t v = 1; v <= slotCount(group); ++v) {
        if (findEntry(key, group, v) != nullptr) return true;
    }
    return false;
}

// Turns the texel runs of all of a group's variants into rectangles in level 0 texels, with x1 and
// y1 exclusive. With a width of 64, a run of 5 texels from 70 on level 1 has rows of 32 texels, so
// it starts at row 2, column 6. It covers 6 to 11 by 2 to 3 there, which scales to 12 to 22 by 4
// to 6.
std::vector<TexelBounds> PropsFile::entriesFor(const TextureKey& key, std::uint32_t group) const {
    checkGroup(group);
    const std::uint32_t width = 1u << key.widthExponent;
    std::vector<TexelBounds> result;
    for (std::uint32_t v = 1; v <= slotCount(group); ++v) {
        const std::vector<TexelPatch>* runs = lookup(key, group, v);
        if (runs == nullptr) continue;
        for (const TexelPatch& run : *runs) {
            const std::uint64_t c = std::max<std::uint32_t>(1, width >> run.level);
            const std::uint64_t row = run.firstTexel / c;
            const std::uint64_t column = run.firstTexel % c;
            const std::uint64_t d = column + run.indices.size();
            // A run that passes the end of its row goes on at the left of the next, so its
            // rectangle takes the full width. With 32 texels a row, 5 texels from column 30 end at
            // 35 and touch 2 rows.
            const std::uint64_t rows = (d + c - 1) / c;
            std::uint64_t x0 = column, y0 = row, x1 = d, y1 = row + 1;
            if (rows > 1) {
                x0 = 0;
                x1 = c;
                y1 = row + rows;
            }
            TexelBounds b{static_cast<std::uint32_t>(x0 << run.level), static_cast<std::uint32_t>(y0 << run.level),
                          static_cast<std::uint32_t>(x1 << run.level), static_cast<std::uint32_t>(y1 << run.level)};
            // Takes in rectangles that overlap or lie less than 4 texels away on both axes: an
            // edge at 10 joins one starting at 13 but not at 14. The search starts over after each
            // merge, because the grown rectangle may now reach others that were too far away
            // before.
            for (;;) {
                auto near = std::find_if(result.begin(), result.end(), [&](const TexelBounds& t) {
                    return std::uint64_t{t.x0} < std::uint64_t{b.x1} + 4 &&
                           std::uint64_t{b.x0} < std::uint64_t{t.x1} + 4 &&
                           std::uint64_t{t.y0} < std::uint64_t{b.y1} + 4 &&
                           std::uint64_t{b.y0} < std::uint64_t{t.y1} + 4;
                });
                if (near == result.end()) break;
                b = TexelBounds{std::min(b.x0, near->x0), std::min(b.y0, near->y0), std::max(b.x1, near->x1),
                                std::max(b.y1, near->y1)};
                result.erase(near);
            }
            result.push_back(b);
        }
    }
    return result;
}

// The calling thread works too and is taken off the count: 0 or 1 threads start no worker, 100
// start 21.
std::uint32_t propsWorkerCount(std::uint32_t threads) {
    const std::uint32_t items = slotCount(0) + slotCount(1);
    return std::max<std::uint32_t>(1, std::min(items, threads)) - 1;
}

// Requests for the same texels fold into one key with the highest mip count asked for. The map and
// the set also drop duplicates and leave keys and palettes in the order the lookups need.
Outcome<PropsKeys> collectPropsKeys(std::span<const TextureRequest> requests) {
    std::map<TextureKey, std::uint32_t, render::DrawStateLess> keys;
    std::set<PaletteKey> palettes;
    for (const TextureRequest& request : requests) {
        // Everything after this keeps 16 colours a palette, which is all a 4-bit index can reach.
        if (request.key.format != gs::TextureFormat::PSMT4) {
            return Outcome<PropsKeys>::failure("a texture that is not 4-bit indexed");
        }
        std::uint32_t& levels = keys[withoutPalette(request.key)];
        levels = std::max<std::uint32_t>(levels, request.mipLevels);
        palettes.insert(PaletteKey{request.key.paletteBlock, request.key.paletteOffset});
    }
    PropsKeys result;
    for (const auto& [key, levels] : keys) {
        result.keys.push_back(key);
        result.mipLevels.push_back(levels);
    }
    result.palettes.assign(palettes.begin(), palettes.end());
    return result;
}

// Results stand at the same positions as the keys and palettes they were decoded for. Base and
// variants must be decoded with the same PropsKeys, since they are compared by position.
Outcome<PropsTextures> decodePropsTextures(const gs::ImageMemory& memory, const PropsKeys& keys) {
    PropsTextures textures;
    textures.levels.reserve(keys.keys.size());
    for (std::size_t i = 0; i < keys.keys.size(); ++i) {
        auto levels = decodeCourseTexture(memory, keys.keys[i], keys.mipLevels[i]);
        if (!levels.ok) return Outcome<PropsTextures>::passOn(levels);
        textures.levels.push_back(std::move(levels.value));
    }
    for (const PaletteKey& palette : keys.palettes) {
        std::array<std::uint32_t, 256> entries{};
        // The palette offset is passed on in steps of 16, so offset 3 becomes 48. Only the first
        // 16 entries of the buffer are kept.
        gs::readPalette(entries, memory, palette.block, std::uint32_t{palette.offset} * 16, 16);
        std::array<std::uint32_t, 16> sixteen{};
        std::copy_n(entries.begin(), 16, sixteen.begin());
        textures.palettes.push_back(sixteen);
    }
    return textures;
}

Outcome<Done> runPropsChain(gs::ChainInterpreter& interpreter, std::span<const std::uint8_t> chain,
                            std::uint32_t number) {
    const std::string context = "props chain " + std::to_string(number);
    auto data = gs::parseDmaChain(chain, false);
    if (!data.ok) return Outcome<Done>::wrap(context, data);
    auto ran = interpreter.run(data.value);
    if (!ran.ok) return Outcome<Done>::wrap(context, ran);
    return Done{};
}

// Appends the stretches where the variant differs from the base, holding the variant's values.
// Nearby changes share a run as long as at most 7 equal texels lie between them: changes at 10 and
// 18 give one run of 9 texels, changes at 10 and 19 give two. The equal texels inside a run have
// the base's value, so writing them changes nothing. Texels past the shorter input are ignored.
void diffTexels(std::uint32_t level, std::span<const std::uint8_t> base, std::span<const std::uint8_t> variant,
                std::vector<TexelPatch>& out) {
    const std::size_t size = std::min(base.size(), variant.size());
    std::size_t i = 0;
    while (i < size) {
        if (base[i] == variant[i]) {
            ++i;
            continue;
        }
        std::size_t last = i;
        // The distance is measured from the last difference found, so each new one extends the
        // reach by another 8 texels.
        for (std::size_t j = i + 1; j < size && j - last <= 8; ++j) {
            if (base[j] != variant[j]) last = j;
        }
        TexelPatch patch;
        patch.level = level;
        patch.firstTexel = static_cast<std::uint32_t>(i);
        patch.indices.assign(variant.begin() + i, variant.begin() + last + 1);
        out.push_back(std::move(patch));
        i = last + 1;
    }
}

PropsVariantResult decodePropsVariant(const PropsWork& work, const PropsVariant& item) {
    PropsVariantResult result;
    // The chains write to this copy, so variants neither see each other's uploads nor disturb the
    // memory the other threads are reading.
    gs::ImageMemory copy = *work.memory;
    gs::ChainInterpreter interpreter(copy);
    const std::uint32_t base = kPropsGroupBase[item.group];
    // The group's base chain has to run first, as the variant's uploads go on top of it. Variant 3
    // of group 1 runs chains 9 and 12.
    for (std::uint32_t chain : {base, base + item.variant}) {
        auto ran = runPropsChain(interpreter, work.chains[chain], chain);
        if (!ran.ok) {
            result.failure = std::move(ran.error);
            return result;
        }
    }
    auto decoded = decodePropsTextures(copy, *work.keys);
    if (!decoded.ok) {
        result.failure = std::move(decoded.error);
        return result;
    }
    // One slot for each key even where nothing changed, because assemblePropsFile indexes the runs
    // by key.
    result.runs.resize(work.keys->keys.size());
    for (std::size_t i = 0; i < work.keys->keys.size(); ++i) {
        const auto& baseLevels = work.base->levels[i];
        const auto& variantLevels = decoded.value.levels[i];
        for (std::size_t j = 0; j < baseLevels.size() && j < variantLevels.size(); ++j) {
            diffTexels(static_cast<std::uint32_t>(j), baseLevels[j].indices, variantLevels[j].indices, result.runs[i]);
        }
    }
    result.palettes.resize(work.keys->palettes.size());
    for (std::size_t i = 0; i < work.keys->palettes.size(); ++i) {
        if (decoded.value.palettes[i] != work.base->palettes[i]) {
            result.palettes[i].entries = decoded.value.palettes[i];
            result.palettes[i].changed = true;
        }
    }
    return result;
}

// fetch_add hands each number to one thread only, so no two threads write the same slot. Every
// thread draws one number too many before it stops: 22 items and 3 threads leave the counter at
// 25.
void runPropsWork(const PropsWork& work, bool catchExceptions) {
    for (;;) {
        const std::uint64_t n = work.counter->fetch_add(1, std::memory_order_seq_cst);
        if (n >= work.items.size()) return;
        // On the calling thread an exception may travel up to the caller. On a worker it would end
        // the process through std::terminate, so there it is caught and stored as text.
        if (!catchExceptions) {
            work.results[n] = work.decode(work, work.items[n]);
            continue;
        }
        try {
            work.results[n] = work.decode(work, work.items[n]);
        } catch (...) {
            work.results[n] = PropsVariantResult{};
            work.results[n].failure = "props variant " + std::to_string(work.items[n].variant) + " of group " +
                                      std::to_string(work.items[n].group) + ": " + currentExceptionText();
        }
    }
}

// The thread holds a reference to work, which must therefore outlive it; readPropsFileWith joins
// the workers before work goes out of scope.
void startPropsWorker(std::vector<std::jthread>& workers, const PropsWork& work) {
    workers.emplace_back([&work] { runPropsWork(work, true); });
}

// Regroups the results from one per variant to one record per texture or palette, and leaves out
// those that no variant changes. It needs results without failures, as a failed one has no runs to
// index. The runs are moved out, so the results cannot be used again.
PropsFile assemblePropsFile(const PropsKeys& keys, std::span<const PropsVariant> items,
                            std::span<PropsVariantResult> results) {
    PropsFile file;
    for (std::size_t i = 0; i < keys.keys.size(); ++i) {
        PropsTextureVariants record;
        record.key = keys.keys[i];
        record.mipLevels = keys.mipLevels[i];
        for (std::uint32_t g = 0; g < 2; ++g) record.variants[g].resize(slotCount(g));
        bool filled = false;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (results[k].runs[i].empty()) continue;
            // Variants count from 1 and slots from 0: variant 14 of group 1 goes to slot 13.
            record.variants[items[k].group][items[k].variant - 1] = std::move(results[k].runs[i]);
            filled = true;
        }
        if (filled) file.textures.push_back(std::move(record));
    }
    for (std::size_t i = 0; i < keys.palettes.size(); ++i) {
        PropsPaletteVariants record;
        record.paletteBlock = keys.palettes[i].block;
        record.paletteOffset = keys.palettes[i].offset;
        for (std::uint32_t g = 0; g < 2; ++g) record.variants[g].resize(slotCount(g));
        bool filled = false;
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (!results[k].palettes[i].changed) continue;
            record.variants[items[k].group][items[k].variant - 1] = results[k].palettes[i];
            filled = true;
        }
        if (filled) file.palettes.push_back(std::move(record));
    }
    return file;
}

Outcome<PropsFile> readPropsFile(const gs::ImageMemory& memory, std::span<const std::span<const std::uint8_t>> chains,
                                 std::span<const TextureRequest> requests, std::uint32_t threads) {
    return readPropsFileWith(memory, chains, requests, threads, decodePropsVariant);
}

Outcome<PropsFile> readPropsFileWith(const gs::ImageMemory& memory,
                                     std::span<const std::span<const std::uint8_t>> chains,
                                     std::span<const TextureRequest> requests, std::uint32_t threads,
                                     PropsVariantDecoder decode) {
    using Result = Outcome<PropsFile>;
    // No chains at all is valid and gives an empty file. Any other count must be exact, since the
    // chain numbers formed later reach 9 + 14 = 23.
    if (chains.empty()) return PropsFile{};
    if (chains.size() != kPropsChainCount) {
        return Result::failure("the props file has " + std::to_string(chains.size()) + " texture chains, not 24");
    }
    auto keys = collectPropsKeys(requests);
    if (!keys.ok) return Result::passOn(keys);
    // The base is the memory before any props chain has run. What a group's first chain changes
    // thus counts as a difference in each of its variants, unless the variant's own chain puts it
    // back.
    auto base = decodePropsTextures(memory, keys.value);
    if (!base.ok) return Result::passOn(base);

    std::vector<PropsVariant> items;
    for (std::uint32_t g = 0; g < 2; ++g) {
        for (std::uint32_t v = 1; v <= slotCount(g); ++v) items.push_back(PropsVariant{g, v});
    }
    // Sized before any thread starts, so that the slots never move while they are being written.
    std::vector<PropsVariantResult> results(items.size());
    std::atomic<std::uint64_t> counter{0};
    const PropsWork work{&memory, chains, &keys.value, &base.value, items, results, &counter, decode};
    {
        const std::uint32_t n = propsWorkerCount(threads);
        // Declared after all that the threads refer to. If the calling thread throws, the jthread
        // destructors join the workers before that data is destroyed.
        std::vector<std::jthread> workers;
        workers.reserve(n);
        for (std::uint32_t k = 0; k < n; ++k) startPropsWorker(workers, work);
        runPropsWork(work, false);
        for (auto& worker : workers) {
            worker.request_stop();
            worker.join();
        }
    }
    // Read only after the joins. Going by item order makes the reported failure independent of
    // which thread finished first.
    for (const PropsVariantResult& result : results) {
        if (!result.failure.empty()) return Result::failure(std::string(result.failure));
    }
    return assemblePropsFile(keys.value, items, results);
}

} // namespace varnel::assets
