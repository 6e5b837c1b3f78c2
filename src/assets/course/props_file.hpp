#pragma once
// The props' animated textures: 24 upload chains in two groups, each variant
// replayed over the course's graphics memory, kept as the texel runs and
// palettes it changes.

#include "assets/gs/image_memory.hpp"
#include "assets/gs/mip_texture.hpp"
#include "assets/gs/picture.hpp"
#include "assets/gs/texture_requests.hpp"
#include "core/outcome.hpp"

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace varnel::assets {

namespace gs {
class ChainInterpreter;
}

inline constexpr std::uint32_t kPropsChainCount = 24;
inline constexpr std::array<std::uint32_t, 2> kPropsGroupChains = {9, 15};
inline constexpr std::array<std::uint32_t, 2> kPropsGroupBase = {0, 9};

struct TexelBounds {
    std::uint32_t x0 = 0;
    std::uint32_t y0 = 0;
    std::uint32_t x1 = 0;
    std::uint32_t y1 = 0;
    friend bool operator==(const TexelBounds&, const TexelBounds&) = default;
};

struct PaletteVariant {
    std::array<std::uint32_t, 16> entries{};
    bool changed = false;
};

struct PropsTextureVariants {
    TextureKey key; // palette fields zero
    std::uint32_t mipLevels = 0;
    std::array<std::vector<std::vector<TexelPatch>>, 2> variants;
};

struct PropsPaletteVariants {
    std::uint16_t paletteBlock = 0;
    std::uint8_t paletteOffset = 0;
    std::array<std::vector<PaletteVariant>, 2> variants;
};

struct PropsFile {
    std::vector<PropsTextureVariants> textures;
    std::vector<PropsPaletteVariants> palettes;

    const std::vector<TexelPatch>* lookup(const TextureKey& key, std::uint32_t group, std::uint32_t variant) const;
    const PaletteVariant* findEntry(const TextureKey& key, std::uint32_t group, std::uint32_t variant) const;
    bool anyVariant(const TextureKey& key, std::uint32_t group) const;
    std::vector<TexelBounds> entriesFor(const TextureKey& key, std::uint32_t group) const;
};

struct PaletteKey {
    std::uint16_t block = 0;
    std::uint8_t offset = 0;
    friend auto operator<=>(const PaletteKey&, const PaletteKey&) = default;
};

struct PropsKeys {
    std::vector<TextureKey> keys;
    std::vector<std::uint32_t> mipLevels;
    std::vector<PaletteKey> palettes;
};

struct PropsTextures {
    std::vector<std::vector<Picture>> levels;
    std::vector<std::array<std::uint32_t, 16>> palettes;
};

struct PropsVariant {
    std::uint32_t group = 0;
    std::uint32_t variant = 0; // from 1
};

struct PropsVariantResult {
    std::string failure;
    std::vector<std::vector<TexelPatch>> runs;
    std::vector<PaletteVariant> palettes;
};

struct PropsWork;
PropsVariantResult decodePropsVariant(const PropsWork& work, const PropsVariant& item);
// Decodes one variant; decodePropsVariant, or a test's stand-in.
using PropsVariantDecoder = PropsVariantResult (*)(const PropsWork& work, const PropsVariant& item);

// What every decoding thread reads, and the result slots it writes.
struct PropsWork {
    const gs::ImageMemory* memory = nullptr;
    std::span<const std::span<const std::uint8_t>> chains;
    const PropsKeys* keys = nullptr;
    const PropsTextures* base = nullptr;
    std::span<const PropsVariant> items;
    std::span<PropsVariantResult> results;
    std::atomic<std::uint64_t>* counter = nullptr;
    PropsVariantDecoder decode = decodePropsVariant;
};

core::Outcome<PropsFile> readPropsFile(const gs::ImageMemory& memory,
                                       std::span<const std::span<const std::uint8_t>> chains,
                                       std::span<const TextureRequest> requests, std::uint32_t threads);
// readPropsFile with the variant decoder given, so that a test can make one
// variant throw on a worker thread.
core::Outcome<PropsFile> readPropsFileWith(const gs::ImageMemory& memory,
                                           std::span<const std::span<const std::uint8_t>> chains,
                                           std::span<const TextureRequest> requests, std::uint32_t threads,
                                           PropsVariantDecoder decode);

// The worker threads started beside the calling thread: max(1, min(22, threads)) - 1.
std::uint32_t propsWorkerCount(std::uint32_t threads);
core::Outcome<PropsKeys> collectPropsKeys(std::span<const TextureRequest> requests);
core::Outcome<PropsTextures> decodePropsTextures(const gs::ImageMemory& memory, const PropsKeys& keys);
core::Outcome<core::Done> runPropsChain(gs::ChainInterpreter& interpreter, std::span<const std::uint8_t> chain,
                                        std::uint32_t number);
void diffTexels(std::uint32_t level, std::span<const std::uint8_t> base, std::span<const std::uint8_t> variant,
                std::vector<TexelPatch>& out);
PropsFile assemblePropsFile(const PropsKeys& keys, std::span<const PropsVariant> items,
                            std::span<PropsVariantResult> results);
// Takes items by the shared counter until none is left; with catchExceptions
// an item's exception becomes its failure.
void runPropsWork(const PropsWork& work, bool catchExceptions);
void startPropsWorker(std::vector<std::jthread>& workers, const PropsWork& work);
std::size_t findTextureVariants(const std::vector<PropsTextureVariants>& textures, const TextureKey& key);

} // namespace varnel::assets
