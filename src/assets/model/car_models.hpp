#pragma once
// The cars of one scene: the tables every car model shares, each model's
// geometry read once, and every car's textures by level of detail, built on
// worker threads and kept once by content.

#include "assets/gs/mip_texture.hpp"
#include "assets/model/car_chains.hpp"
#include "assets/model/car_file.hpp"
#include "assets/model/car_levels.hpp"
#include "assets/model/car_paint.hpp"
#include "assets/model/draw_state_table.hpp"
#include "assets/model/piece_hinges.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

class GameFiles;
struct ExecutableImage;

// One car of a line-up, as its caller gives it.
struct LineUpEntry {
    std::int32_t model = 0;
    std::int32_t variant = 0;
    std::int32_t colour = -1; // the course pack's colour entry; negative: ownColours
    CarColours ownColours{};
    std::uint32_t number = 0;
    bool hasNumber = false;
};

struct LodTextureGroup {
    std::int32_t slot = 0;
    std::map<TextureKey, std::uint32_t> textures; // index into CarModels::textures
    friend bool operator==(const LodTextureGroup&, const LodTextureGroup&) = default;
};

using CarLevelGroups = std::array<std::vector<LodTextureGroup>, kCarLevels>;

struct CarEntry {
    std::int32_t model = 0;
    std::int32_t variant = 0;
    CarLevelGroups levels;
};

using TextureBuckets = std::map<std::uint64_t, std::vector<std::uint32_t>>;

// Textures kept once: hashes first, bytes compared only within a bucket.
struct TexturePool {
    std::vector<MipTexture> textures;
    TextureBuckets buckets;

    std::uint32_t add(MipTexture texture);
};

// Adds to a texture vector through a bucket map of its own; indices continue
// after what the vector held before.
std::uint32_t addPooledTexture(std::vector<MipTexture>& textures, TextureBuckets& buckets, MipTexture texture);
std::uint64_t textureHash(const MipTexture& texture);

struct CarModels {
    CarModels() = default;
    CarModels(CarModels&&) = default;
    CarModels& operator=(CarModels&&) = default;

    std::map<std::int32_t, CarFile> geometry;
    std::vector<CarEntry> cars;
    WheelFacingPoints wheelFacingPoints;
    PieceHinges hinges{};
    LodTables lodTables{};
    std::vector<MipTexture> textures;
    DrawStateTable drawStates;
};

// One car's working record while the cars are read.
struct CarWork {
    std::string name; // "car <i> (model <m>)"
    CarChainSources sources;
    std::int32_t model = 0;
    std::int32_t variant = 0;
    CarLevelGroups levels; // indices into the car's own pool
};

core::Outcome<core::Done> readCarModels(GameFiles& game, const ExecutableImage& executable, const ColourTable* colours,
                                        std::span<const LineUpEntry> lineUp, std::int32_t threads, CarModels& models);

// The per-car step of a worker; readCarLevelsOf, or a test's stand-in.
using CarLevelsReader = core::Outcome<core::Done> (*)(CarWork& work, const CarModels& models, TexturePool& pool);
core::Outcome<core::Done> readCarLevelsOf(CarWork& work, const CarModels& models, TexturePool& pool);
core::Outcome<core::Done> buildCarLevels(std::vector<CarWork>& work, CarModels& models, std::int32_t threads,
                                         CarLevelsReader reader = readCarLevelsOf);
// One car of a batch; an exception it raises becomes the car's failure.
void runCarLevels(CarWork& work, const CarModels& models, TexturePool& pool, core::Outcome<core::Done>& result,
                  CarLevelsReader reader);

core::Outcome<core::Done> readCarBody(GameFiles& game, const ExecutableImage& executable, const ColourTable* colours,
                                      std::uint32_t position, const LineUpEntry& entry, CarModels& models,
                                      CarWork& work);
core::Outcome<core::Done> readCarBundles(GameFiles& game, std::uint32_t firstEntry, std::int32_t variant,
                                         const std::string& context, CarChainSources& sources);
core::Outcome<core::Done> readCarLevels(const CarChainSources& sources, const CarFile& file, std::int32_t model,
                                        CarWork& work, const CarModels& models, TexturePool& pool);

// The index of the car's texture for a level, slot and key: the first group
// of the slot decides.
std::optional<std::uint32_t> lodTextureIndex(const CarEntry& car, std::uint32_t level, std::int32_t slot,
                                             const TextureKey& key);

} // namespace varnel::assets
