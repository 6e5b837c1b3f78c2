#pragma once
// The cinematic character's textures: the two texture sections of the
// character pack replayed into the 512-texel-wide buffer at block 0x1a80 (8-bit
// pictures, each followed by its palette), every texture a body part or one of
// its extra layers uses cut out as one RGBA picture of an atlas, and each
// part's mode, texture function and layers.

#include "assets/gs/transfer_log.hpp"
#include "assets/model/character_draw_states.hpp"
#include "assets/model/character_pack.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

inline constexpr std::uint32_t kAtlasBlock = 0x1a80;
inline constexpr std::uint32_t kAtlasWidth = 512;
inline constexpr std::uint32_t kAtlasHeight = 1024;
inline constexpr std::uint8_t kShadowMode = 5;

// One texture section rebuilt: what it sends, and the 512-texel buffer as
// 1024 rows of 512 index bytes with the texels some picture wrote marked.
struct TextureSection {
    std::uint32_t section = 0;
    std::vector<TransferPicture> pictures;
    std::vector<std::uint8_t> texels;  // texel (x, y) at y * 512 + x; 0 where nothing was written
    std::vector<std::uint8_t> covered; // 1 where a picture wrote the texel
};

struct AtlasPicture {
    std::uint32_t section = 0;
    std::uint32_t paletteBlock = 0;
    bool whole = false; // a whole sent picture, else a cut of the buffer
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // R, G, B, widened A per texel
};

// An extra layer of a part, drawn from one of the game's own register records.
struct PartRecord {
    bool present = false;
    CharacterDrawState drawState;
    std::int32_t picture = -1;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
};

struct PartTexture {
    std::uint8_t mode = 0;     // 0 to 4 for a body part, 5 for the shadow
    std::int32_t picture = -1; // atlas index; -1 for the shadow
    std::uint8_t textureFunction = 0;
    std::uint8_t textureAlpha = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::array<PartRecord, 2> records{};
};

struct CharacterTextures {
    std::vector<AtlasPicture> pictures; // in the order they were first needed
    std::vector<PartTexture> parts;     // the 44 body parts, in part order
    PartTexture shadow;
};

// One of the game's register records for the extra layers: its key (the
// record's address in the console's memory), its writes (TEX0_2 first) and
// its texture's width and height.
struct CharacterRecord {
    std::uint32_t key = 0;
    std::span<const RegisterWrite> writes;
    float textureWidth = 0.0f;
    float textureHeight = 0.0f;
};

std::span<const CharacterRecord> characterRecords();
// The keys of part p's first and second layer records; 0 for none.
std::array<std::uint32_t, 2> characterPartRecordKeys(std::uint32_t part);

core::Outcome<CharacterTextures> readCharacterTextures(std::span<const std::uint8_t> pack,
                                                       const CharacterPack& character, const ExecutableImage& image,
                                                       const ReleaseRow& row);
core::Outcome<core::Done> readTextureSection(std::span<const std::uint8_t> pack, std::uint32_t section,
                                             TextureSection& out);
core::Outcome<std::uint32_t> partTexturePicture(const std::array<TextureSection, 2>& sections, const SkinnedPart& part,
                                                std::vector<AtlasPicture>& atlas, std::string_view context);
core::Outcome<std::uint32_t> recordAtlasPicture(const std::array<TextureSection, 2>& sections, std::uint64_t tex0,
                                                std::vector<AtlasPicture>& atlas, std::string_view context);
// The buffer's rectangle coloured with the picture's palette; an equal cut
// already in the atlas is reused.
std::uint32_t cutAtlasPicture(const TextureSection& section, const TransferPicture& palette, std::uint32_t x,
                              std::uint32_t y, std::uint32_t width, std::uint32_t height,
                              std::vector<AtlasPicture>& atlas);
PartTexture partTextureOf(std::uint8_t mode, std::uint64_t tex0);

} // namespace varnel::assets
