/*
 * Defines the values that carry register contents onward: a TextureKey says which texture a draw
 * uses, and a DrawState holds that key beside the other decoded settings. RegisterConverter is the
 * only type here with changing state; its writes must come before the drawState call that should
 * see them, and drawState itself changes nothing. The enums, keys and states are plain values that
 * can be compared.
 */
#pragma once
// Turns the game's graphics register writes into decoded draw states.

#include "core/outcome.hpp"

#include <compare>
#include <cstdint>
#include <vector>

namespace varnel::assets::gs {

// These numbers are positions in the mode table of textureKeyOf, not the mode numbers found in the
// register: mode 19 becomes 4.
enum class TextureFormat : std::uint8_t {
    PSMCT32 = 0,
    PSMCT24 = 1,
    PSMCT16 = 2,
    PSMCT16S = 3,
    PSMT8 = 4,
    PSMT4 = 5,
    PSMT8H = 6,
    PSMT4HL = 7,
    PSMT4HH = 8,
};
// Renumbered as well: the register's 0, 2 and 10 become 0, 1 and 2.
enum class PaletteFormat : std::uint8_t { PSMCT32 = 0, PSMCT16 = 1, PSMCT16S = 2 };

} // namespace varnel::assets::gs

namespace varnel::assets {

// A texture's identity in graphics memory, ordered field by field.
struct TextureKey {
    std::uint16_t baseBlock = 0;
    std::uint8_t bufferWidth = 0;
    gs::TextureFormat format = gs::TextureFormat::PSMCT32;
    std::uint8_t widthExponent = 0;
    std::uint8_t heightExponent = 0;
    std::uint16_t paletteBlock = 0;
    gs::PaletteFormat paletteFormat = gs::PaletteFormat::PSMCT32;
    std::uint8_t paletteLayout = 0;
    std::uint8_t paletteOffset = 0;

    // Compares in declaration order, so moving a field changes how decodeTextureRequestsWith sorts
    // its textures. A new field also splits keys that used to be merged as duplicates.
    friend auto operator<=>(const TextureKey&, const TextureKey&) = default;
};

} // namespace varnel::assets

namespace varnel::assets::gs {

struct Prim {
    std::uint32_t type = 0;
    bool IIP = false;
    bool TME = false;
    bool FGE = false;
    bool ABE = false;
    bool AA1 = false;
};

Prim decodePrim(std::uint32_t prim);

struct DrawState {
    bool gouraud = false;
    bool textured = false;
    bool fogged = false;
    bool blended = false;
    bool antialiased = false;
    // Holds a real key only when textured is set; otherwise it is the default key, which looks
    // like a texture at block 0.
    TextureKey texture;
    std::uint8_t textureFunction = 0;
    bool textureAlpha = false;
    std::uint8_t magFilter = 0;
    std::uint8_t minFilter = 0;
    std::uint8_t maxLevel = 0;
    std::uint8_t lodMethod = 0;
    std::uint8_t lodShift = 0;
    float lodBias = 0.0f;
    bool mipAddressesGiven = false;
    std::uint8_t wrapU = 0;
    std::uint8_t wrapV = 0;
    std::uint16_t minU = 0;
    std::uint16_t maxU = 0;
    std::uint16_t minV = 0;
    std::uint16_t maxV = 0;
    std::uint8_t blendA = 0;
    std::uint8_t blendB = 1;
    std::uint8_t blendC = 0;
    std::uint8_t blendD = 1;
    std::uint8_t blendFix = 0;
    bool alphaTest = false;
    std::uint8_t alphaMethod = 1;
    std::uint8_t alphaRef = 0;
    std::uint8_t alphaFail = 0;
    bool depthTest = false;
    std::uint8_t depthMethod = 2;
    bool destAlphaTest = false;
    std::uint8_t destAlphaMode = 0;

    // Compares every field, including those whose feature is switched off, which is why drawState
    // leaves or resets unused texture and blend fields to the defaults.
    friend bool operator==(const DrawState&, const DrawState&) = default;
};

struct MipLevelPlace {
    std::uint32_t block = 0;
    std::uint32_t bufferWidth = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const MipLevelPlace&, const MipLevelPlace&) = default;
};

class RegisterConverter {
public:
    core::Outcome<core::Done> write(std::uint32_t reg, std::uint64_t value);
    core::Outcome<DrawState> drawState(std::uint32_t prim) const;

private:
    std::uint64_t TEX0_ = 0;
    std::uint64_t TEX1_ = 0;
    std::uint64_t CLAMP_ = 0;
    std::uint64_t ALPHA_ = 0;
    std::uint64_t TEST_ = 0;
    // Kept apart from TEX0_ because 0 is also a value that can be written there. Once set it stays
    // set for the life of the converter.
    bool textureWritten_ = false;
};

// The places of mip levels 0 to n of a texture (n + 1 entries).
std::vector<MipLevelPlace> mipLevelPlaces(const TextureKey& key, std::uint32_t n);

// The texture key a TEX0 value names; fails on a format the converter does not name.
core::Outcome<TextureKey> textureKeyOf(std::uint64_t tex0);

} // namespace varnel::assets::gs
