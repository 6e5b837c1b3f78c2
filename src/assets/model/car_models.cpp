/*
 * Turns a line-up of cars into shared geometry, texture tables for each level of detail and one
 * list of textures. readCarModels loads the tables that all cars share, then runs readCarBody for
 * one car after another, because that step writes to models. buildCarLevels then replays chains
 * and decodes textures on several threads, which only read models, and merges each batch on the
 * calling thread. A CarWork carries one car's chains from the first stage to the second, and its
 * texture indices point into the car's own pool until the merge rewrites them.
 */
#include "assets/model/car_models.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "assets/gs/image_memory.hpp"
#include "assets/model/car_pictures.hpp"
#include "assets/model/car_textures.hpp"
#include "assets/model/worker_threads.hpp"
#include "core/hash.hpp"

#include <cstring>
#include <exception>
#include <thread>

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

// A bundle must hold exactly this many chains. Five part-set chains cover the numbers 0 to 4 that
// lodChains can name for source 2.
constexpr std::uint32_t kBundleChains = 12;
constexpr std::uint32_t kPartSetChains = 5;

std::string carContext(std::uint32_t position, std::int32_t model) {
    return "car " + std::to_string(position) + " (model " + std::to_string(model) + ")";
}

// Compares every level in full, since an equal hash alone does not prove that two textures are
// equal.
bool sameTexture(const MipTexture& a, const MipTexture& b) {
    if (a.width != b.width || a.height != b.height || a.levels.size() != b.levels.size()) return false;
    for (std::size_t k = 0; k < a.levels.size(); ++k) {
        if (a.levels[k] != b.levels[k]) return false;
    }
    return true;
}

} // namespace

// Hashes the width, the height and the first level only. Textures that differ just in their
// smaller levels share a bucket, and sameTexture tells them apart there.
std::uint64_t textureHash(const MipTexture& texture) {
    std::uint8_t size[8];
    std::memcpy(size, &texture.width, 4);
    std::memcpy(size + 4, &texture.height, 4);
    const std::uint64_t h = core::mixHash64(size, sizeof size, 0);
    if (texture.levels.empty()) return core::mixHash64(nullptr, 0, h);
    const auto& level = texture.levels.front();
    return core::mixHash64(level.data(), level.size() * sizeof(std::uint32_t), h);
}

// Returns the index of an equal texture if there is one and appends otherwise, so indices already
// handed out stay valid. The buckets hold indices into textures, so the two must always be passed
// as the same pair.
std::uint32_t addPooledTexture(std::vector<MipTexture>& textures, TextureBuckets& buckets, MipTexture texture) {
    std::vector<std::uint32_t>& bucket = buckets[textureHash(texture)];
    for (std::uint32_t index : bucket) {
        if (sameTexture(textures[index], texture)) return index;
    }
    const auto index = static_cast<std::uint32_t>(textures.size());
    textures.push_back(std::move(texture));
    bucket.push_back(index);
    return index;
}

std::uint32_t TexturePool::add(MipTexture texture) { return addPooledTexture(textures, buckets, std::move(texture)); }

Outcome<Done> readCarModels(GameFiles& game, const ExecutableImage& executable, const ColourTable* colours,
                            std::span<const LineUpEntry> lineUp, std::int32_t threads, CarModels& models) {
    using Result = Outcome<Done>;
    const ReleaseRow& row = *game.release;
    auto tables = readLodTables(*game.files, row);
    if (!tables.ok) return Result::wrap("the level-of-detail tables", tables);
    models.lodTables = tables.value;
    auto facing = readWheelFacingPoints(executable, row);
    if (!facing.ok) return Result::wrap("the wheels' facing points", facing);
    models.wheelFacingPoints = facing.value;
    auto hinges = readPieceHinges(executable, row);
    if (!hinges.ok) return Result::wrap("the extra pieces' hinges", hinges);
    models.hinges = hinges.value;

    // Sized once for the whole line-up, so work[i] belongs to lineUp[i] and each thread can later
    // be given its own element.
    std::vector<CarWork> work(lineUp.size());
    for (std::size_t i = 0; i < lineUp.size(); ++i) {
        auto body = readCarBody(game, executable, colours, static_cast<std::uint32_t>(i), lineUp[i], models, work[i]);
        if (!body.ok) return body;
    }
    return buildCarLevels(work, models, threads);
}

Outcome<Done> readCarLevelsOf(CarWork& work, const CarModels& models, TexturePool& pool) {
    // readCarBody must have stored this model's geometry before, as at throws for a missing key.
    const CarFile& file = models.geometry.at(work.model);
    return readCarLevels(work.sources, file, work.model, work, models, pool);
}

void runCarLevels(CarWork& work, const CarModels& models, TexturePool& pool, Outcome<Done>& result,
                  CarLevelsReader reader) {
    // An exception that left a worker thread's function would end the program. It becomes a
    // failure in the car's own result instead, with its kind kept and the car's name in front.
    try {
        result = reader(work, models, pool);
    } catch (...) {
        auto failed = core::failureFromCurrentException<Done>();
        result = Outcome<Done>::failure(work.name + ": " + failed.error, failed.kind);
    }
}

Outcome<Done> buildCarLevels(std::vector<CarWork>& work, CarModels& models, std::int32_t threads,
                             CarLevelsReader reader) {
    const std::size_t n = work.size();
    // The calling thread handles one car of each batch itself, so a batch of c cars starts c - 1
    // workers. Ten cars with threads at 4 run as batches of 4, 4 and 2; a value of 0 counts as 1.
    const std::size_t b = std::max<std::size_t>(1, static_cast<std::uint32_t>(threads));
    // Kept across all batches, so a texture shared by cars of different batches is stored once.
    TextureBuckets buckets;
    for (std::size_t d = 0; d < n; d += b) {
        const std::size_t c = std::min(b, n - d);
        // Each car of the batch has its own pool and result, so the threads need no lock.
        std::vector<TexturePool> pools(c);
        std::vector<Outcome<Done>> results(c, Outcome<Done>(Done{}));
        {
            std::vector<std::jthread> workers;
            workers.reserve(c - 1);
            // joiner is declared after workers and so destroyed before it, which lets
            // joinWorkerThreads run on an intact vector, even if starting a thread throws. The
            // scope closes before the results are read below.
            struct Joiner {
                std::vector<std::jthread>& workers;
                ~Joiner() { joinWorkerThreads(workers); }
            } joiner{workers};
            for (std::size_t k = 1; k < c; ++k) {
                // k is captured by value because the loop goes on changing it while the worker
                // runs; d stays the same until the batch is joined.
                workers.emplace_back([&, k] { runCarLevels(work[d + k], models, pools[k], results[k], reader); });
            }
            runCarLevels(work[d], models, pools[0], results[0], reader);
        }
        // Merging in line-up order makes the car order and texture indices independent of which
        // thread finished first. The first failed car in that order decides the error, and cars
        // merged before it stay in models.
        for (std::size_t k = 0; k < c; ++k) {
            if (!results[k].ok) return results[k];
            // mapped turns a pool index into an index of models.textures. If the pool's texture 0
            // already exists there as 5, and texture 1 is new when the list holds 9, mapped is {5,
            // 9} and a group's index 1 becomes 9.
            std::vector<std::uint32_t> mapped(pools[k].textures.size());
            for (std::size_t t = 0; t < mapped.size(); ++t) {
                mapped[t] = addPooledTexture(models.textures, buckets, std::move(pools[k].textures[t]));
            }
            CarWork& car = work[d + k];
            for (auto& level : car.levels) {
                for (LodTextureGroup& group : level) {
                    for (auto& [key, index] : group.textures) index = mapped[index];
                }
            }
            models.cars.push_back(CarEntry{car.model, car.variant, std::move(car.levels)});
        }
    }
    return Done{};
}

Outcome<Done> readCarBody(GameFiles& game, const ExecutableImage& executable, const ColourTable* colours,
                          std::uint32_t position, const LineUpEntry& entry, CarModels& models, CarWork& work) {
    using Result = Outcome<Done>;
    const ReleaseRow& row = *game.release;
    const std::int32_t m = entry.model;
    const std::int32_t v = entry.variant;
    const std::string context = carContext(position, m);
    if (m < 0 || m >= row.carModelCount) {
        return Result::failure(context + ": the disc has " + std::to_string(row.carModelCount) + " models");
    }
    // The cast folds negative values into the same test: -1 becomes 4294967295 and is refused.
    if (static_cast<std::uint32_t>(v) > 2) {
        return Result::failure(context + ": the body variant " + std::to_string(v) + " is not 0 to 2");
    }
    // Entry e is the model's body file. Each variant then has a texture bundle at e + 1 + v, a
    // texture file at e + 4 + v and a part-set bundle at e + 7 + v, so variant 2 uses e + 3, e + 6
    // and e + 9.
    const std::uint32_t e = static_cast<std::uint32_t>(m) * row.carModelEntryStride + row.carModelFirstEntry;
    // Cars of the same model share one geometry, so a repeated model skips the read and its part
    // sets enter drawStates once. They are added before the file is moved into the map.
    if (!models.geometry.contains(m)) {
        auto bytes = game.archive->readUnpacked(e);
        if (!bytes.ok) return Result::wrap(context + ": the body file", bytes);
        auto file = readCarFile(FileView(bytes.value, 0, 0));
        if (!file.ok) return Result::wrap(context + ": the geometry", file);
        models.drawStates.addPartSet(file.value.bodyParts);
        models.drawStates.addPartSet(file.value.wheelParts);
        models.geometry.emplace(m, std::move(file.value));
    }
    auto textures = game.archive->readUnpacked(e + 4 + static_cast<std::uint32_t>(v));
    if (!textures.ok) return Result::wrap(context + ": the texture file", textures);

    CarPaint paint;
    // A colour of zero or more picks an entry of the colour table; a negative one means the entry
    // brings its own colours and no table is needed.
    if (entry.colour >= 0) {
        if (colours == nullptr) {
            return Result::failure(context + ": the colours are the course pack's table and the caller gave no pack");
        }
        auto index = carColourEntry(m, v, entry.colour);
        if (!index.ok) return Result::wrap(context + ": the colours", index);
        paint.colours = (*colours)[index.value];
    } else {
        paint.colours = entry.ownColours;
    }
    paint.number = entry.number;
    paint.hasNumber = entry.hasNumber;
    // The paint works on the texture file's bytes, so it must come before the loop below turns
    // those bytes into section chains.
    auto painted = paintCarTextures(textures.value, paint, executable, row);
    if (!painted.ok) return Result::wrap(context + ": the paint", painted);

    work.name = context;
    auto bundles = readCarBundles(game, e, v, context, work.sources);
    if (!bundles.ok) return bundles;
    for (std::uint32_t s = 0; s < kCarTextureSections; ++s) {
        auto section = readCarTextureSection(textures.value, s, &executable);
        if (!section.ok) return Result::wrap(context + ": the texture", section);
        work.sources.sectionChains[s] = std::move(section.value);
    }
    work.model = m;
    work.variant = v;
    return Done{};
}

// Chains are appended, so sources must arrive with both lists empty; only then does a chain's
// position equal the number a ChainRef gives. The variant must already be checked as 0 to 2.
Outcome<Done> readCarBundles(GameFiles& game, std::uint32_t firstEntry, std::int32_t variant,
                             const std::string& context, CarChainSources& sources) {
    using Result = Outcome<Done>;
    const auto v = static_cast<std::uint32_t>(variant);
    auto textureBundle = game.archive->readUnpacked(firstEntry + 1 + v);
    if (!textureBundle.ok) return Result::wrap(context + ": the texture bundle", textureBundle);
    auto partSetBundle = game.archive->readUnpacked(firstEntry + 7 + v);
    if (!partSetBundle.ok) return Result::wrap(context + ": the part-set bundle", partSetBundle);
    for (std::uint32_t j = 0; j < kBundleChains; ++j) {
        auto chain = readTextureBundle(textureBundle.value, kBundleChains, j);
        if (!chain.ok) return Result::wrap(context, chain);
        sources.bundleChains.push_back(std::move(chain.value));
    }
    for (std::uint32_t j = 0; j < kPartSetChains; ++j) {
        auto chain = readTextureBundle(partSetBundle.value, kPartSetChains, j);
        if (!chain.ok) return Result::wrap(context, chain);
        sources.partSetChains.push_back(std::move(chain.value));
    }
    return Done{};
}

Outcome<Done> readCarLevels(const CarChainSources& sources, const CarFile& file, std::int32_t model, CarWork& work,
                            const CarModels& models, TexturePool& pool) {
    using Result = Outcome<Done>;
    for (std::uint32_t level = 0; level < kCarLevels; ++level) {
        const std::string context = work.name + ": level " + std::to_string(level);
        const std::vector<ChainRef> chains = lodChains(models.lodTables, level);
        // Each level starts from a new image memory, so nothing uploaded for one level reaches the
        // next.
        gs::ImageMemory memory(0);
        auto groups = lodDrawGroups(models.lodTables, file, model, level);
        if (!groups.ok) return Result::wrap(context, groups);
        const auto u = static_cast<std::uint32_t>(chains.size());
        std::uint32_t g = 0;
        // Slots come in ascending order, and g counts the chains already replayed. At level 0 a
        // step from slot 2 to slot 4 replays chains 2 and 3 only. The textures of a slot must be
        // read before going on, because later chains may overwrite the same memory.
        for (const auto& [t, keys] : groups.value) {
            // Keeps the subspan below within the chain list.
            if (t > u) {
                return Result::failure(context + " draws after " + std::to_string(t) + " chains of " +
                                       std::to_string(u));
            }
            if (t > g) {
                auto replay = replayNamedChains(sources, std::span(chains).subspan(g, t - g), memory);
                if (!replay.ok) return Result::wrap(context, replay);
            }
            g = t;
            LodTextureGroup group;
            group.slot = static_cast<std::int32_t>(t);
            for (const TextureKey& key : keys) {
                auto picture = carTexturePicture(memory, key);
                if (!picture.ok) {
                    return Result::wrap(context + ", the texture at block " + std::to_string(key.baseBlock), picture);
                }
                // add may return the index of an equal texture from an earlier slot or level of
                // the same car.
                group.textures[key] = pool.add(mipTextureOf(picture.value));
            }
            work.levels[level].push_back(std::move(group));
        }
    }
    return Done{};
}

std::optional<std::uint32_t> lodTextureIndex(const CarEntry& car, std::uint32_t level, std::int32_t slot,
                                             const TextureKey& key) {
    if (level >= kCarLevels) return std::nullopt;
    // A level has at most one group for a slot, because the groups come from a map keyed by slot.
    // Once the slot matches, a missing key therefore ends the search.
    for (const LodTextureGroup& group : car.levels[level]) {
        if (group.slot != slot) continue;
        auto found = group.textures.find(key);
        if (found == group.textures.end()) return std::nullopt;
        return found->second;
    }
    return std::nullopt;
}

} // namespace varnel::assets
