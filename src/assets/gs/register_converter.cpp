/*
 * Keeps the latest value of a few graphics registers and, for each draw, unpacks them together
 * with a primitive word into a DrawState. write only stores bits and refuses register numbers it
 * has no slot for; field values are judged later, so a bad one surfaces in drawState and not at
 * the write. A textured draw goes through textureKeyOf, which turns format numbers into the enums,
 * and mipLevelPlaces needs nothing but such a key and a level count.
 */
#include "assets/gs/register_converter.hpp"

#include "assets/gs/bits.hpp"
#include "core/text.hpp"

#include <algorithm>

namespace varnel::assets::gs {
namespace {

using core::Done;
using core::Outcome;

// drawState passes the whole register as reg. textureKeyOf passes the field value twice and
// appends the full register with texRegister.
std::string unnamed(const char* what, std::uint64_t value, std::uint64_t reg) {
    return core::formatText("%s: value %llu (register 0x%llX) is not one the converter names", what,
                            static_cast<unsigned long long>(value), static_cast<unsigned long long>(reg));
}

std::string texRegister(std::uint64_t tex0) {
    return core::formatText(" (texture register 0x%016llX)", static_cast<unsigned long long>(tex0));
}

} // namespace

// Bits above 7 are ignored. For example 0x5C gives type 4 with IIP, TME and ABE set, FGE and AA1
// clear.
Prim decodePrim(std::uint32_t prim) {
    Prim p;
    p.type = prim & 7;
    p.IIP = (prim >> 3) & 1;
    p.TME = (prim >> 4) & 1;
    p.FGE = (prim >> 5) & 1;
    p.ABE = (prim >> 6) & 1;
    p.AA1 = (prim >> 7) & 1;
    return p;
}

Outcome<TextureKey> textureKeyOf(std::uint64_t tex0) {
    // The position in this table becomes the TextureFormat value, so the order must match the
    // enumerators: mode 20 sits at index 5, which is PSMT4.
    static constexpr std::uint32_t kModes[] = {0, 1, 2, 10, 19, 20, 27, 36, 44};
    const std::uint64_t psm = bitField(tex0, 20, 6);
    const auto* found = std::find(std::begin(kModes), std::end(kModes), psm);
    if (found == std::end(kModes))
        return Outcome<TextureKey>::failure(unnamed("texture pixel format", psm, psm) + texRegister(tex0));
    const std::uint64_t cpsm = bitField(tex0, 51, 4);
    PaletteFormat paletteFormat;
    if (cpsm == 0)
        paletteFormat = PaletteFormat::PSMCT32;
    else if (cpsm == 2)
        paletteFormat = PaletteFormat::PSMCT16;
    else if (cpsm == 10)
        paletteFormat = PaletteFormat::PSMCT16S;
    else
        return Outcome<TextureKey>::failure(unnamed("palette pixel format", cpsm, cpsm) + texRegister(tex0));
    TextureKey key;
    key.baseBlock = static_cast<std::uint16_t>(bitField(tex0, 0, 14));
    key.bufferWidth = static_cast<std::uint8_t>(bitField(tex0, 14, 6));
    key.format = static_cast<TextureFormat>(found - std::begin(kModes));
    key.widthExponent = static_cast<std::uint8_t>(bitField(tex0, 26, 4));
    key.heightExponent = static_cast<std::uint8_t>(bitField(tex0, 30, 4));
    key.paletteBlock = static_cast<std::uint16_t>(bitField(tex0, 37, 14));
    key.paletteFormat = paletteFormat;
    key.paletteLayout = static_cast<std::uint8_t>(bitField(tex0, 55, 1));
    key.paletteOffset = static_cast<std::uint8_t>(bitField(tex0, 56, 5));
    return key;
}

Outcome<Done> RegisterConverter::write(std::uint32_t reg, std::uint64_t value) {
    // Only the low eight bits pick the register. Paired numbers such as 0x06 and 0x07 share one
    // slot, so the later write of either wins.
    switch (reg & 0xFF) {
        case 0x06:
        case 0x07:
            TEX0_ = value;
            textureWritten_ = true;
            break;
        case 0x08:
        case 0x09:
            CLAMP_ = value;
            break;
        case 0x14:
        case 0x15:
            TEX1_ = value;
            break;
        case 0x16:
        case 0x17: {
            // Covers bits 20 to 25 (the pixel format) and 37 to 63 (the palette fields and above).
            // Base block, buffer width, size and texture function stay from the earlier value.
            // textureWritten_ is left alone, so this write by itself does not allow a textured
            // draw.
            constexpr std::uint64_t kReplaced = (std::uint64_t{0x3F} << 20) | (~std::uint64_t{0} << 37);
            TEX0_ = (TEX0_ & ~kReplaced) | (value & kReplaced);
            break;
        }
        case 0x42:
        case 0x43:
            ALPHA_ = value;
            break;
        case 0x47:
        case 0x48:
            TEST_ = value;
            break;
        default:
            return Outcome<Done>::failure(
                core::formatText("a write to register 0x%02X, which the converters do not hold (value %s)", reg & 0xFF,
                                 core::formatText("0x%016llX", static_cast<unsigned long long>(value)).c_str()));
    }
    return Done{};
}

Outcome<DrawState> RegisterConverter::drawState(std::uint32_t prim) const {
    DrawState s;
    const Prim p = decodePrim(prim);
    s.gouraud = p.IIP;
    s.textured = p.TME;
    s.fogged = p.FGE;
    s.blended = p.ABE;
    s.antialiased = p.AA1;
    static constexpr const char* kBlendNames[] = {"blend colour A", "blend colour B", "blend alpha C",
                                                  "blend colour D"};
    std::uint8_t blend[4];
    // Takes four two-bit selectors from bits 0 to 7: 0x44 gives 0, 1, 0, 1. A 3 fails even when
    // the primitive does not blend, because the reset of the blend fields comes later.
    for (unsigned k = 0; k < 4; ++k) {
        const std::uint64_t v = bitField(ALPHA_, 2 * k, 2);
        if (v == 3) return Outcome<DrawState>::failure(unnamed(kBlendNames[k], v, ALPHA_));
        blend[k] = static_cast<std::uint8_t>(v);
    }
    s.blendA = blend[0];
    s.blendB = blend[1];
    s.blendC = blend[2];
    s.blendD = blend[3];
    s.blendFix = static_cast<std::uint8_t>(bitField(ALPHA_, 32, 8));
    // The test fields are kept as written even when their enable bit is 0, so they still count
    // when two states are compared.
    s.alphaTest = bitField(TEST_, 0, 1);
    s.alphaMethod = static_cast<std::uint8_t>(bitField(TEST_, 1, 3));
    s.alphaRef = static_cast<std::uint8_t>(bitField(TEST_, 4, 8));
    s.alphaFail = static_cast<std::uint8_t>(bitField(TEST_, 12, 2));
    s.destAlphaTest = bitField(TEST_, 14, 1);
    s.destAlphaMode = static_cast<std::uint8_t>(bitField(TEST_, 15, 1));
    s.depthTest = bitField(TEST_, 16, 1);
    s.depthMethod = static_cast<std::uint8_t>(bitField(TEST_, 17, 2));
    // Without texturing these fields keep their defaults, so leftover texture registers can
    // neither fail the draw nor make two states differ.
    if (s.textured) {
        if (!textureWritten_)
            return Outcome<DrawState>::failure("a textured draw before any texture register was written");
        auto key = textureKeyOf(TEX0_);
        if (!key.ok) return Outcome<DrawState>::passOn(key);
        s.texture = key.value;
        s.textureAlpha = bitField(TEX0_, 34, 1);
        s.textureFunction = static_cast<std::uint8_t>(bitField(TEX0_, 35, 2));
        const std::uint64_t mmin = bitField(TEX1_, 6, 3);
        if (mmin > 5) return Outcome<DrawState>::failure(unnamed("minification filter", mmin, TEX1_));
        s.lodMethod = static_cast<std::uint8_t>(bitField(TEX1_, 0, 1));
        s.maxLevel = static_cast<std::uint8_t>(bitField(TEX1_, 2, 3));
        s.magFilter = static_cast<std::uint8_t>(bitField(TEX1_, 5, 1));
        s.minFilter = static_cast<std::uint8_t>(mmin);
        s.mipAddressesGiven = bitField(TEX1_, 9, 1);
        s.lodShift = static_cast<std::uint8_t>(bitField(TEX1_, 19, 2));
        // A signed 12-bit number in sixteenths: 0xFF0 is 4080, becomes -16 after the subtraction
        // and gives a bias of -1.0.
        std::int32_t k = static_cast<std::int32_t>(bitField(TEX1_, 32, 12));
        if (k >= 0x800) k -= 0x1000;
        s.lodBias = static_cast<float>(k) * 0.0625f;
        s.wrapU = static_cast<std::uint8_t>(bitField(CLAMP_, 0, 2));
        s.wrapV = static_cast<std::uint8_t>(bitField(CLAMP_, 2, 2));
        s.minU = static_cast<std::uint16_t>(bitField(CLAMP_, 4, 10));
        s.maxU = static_cast<std::uint16_t>(bitField(CLAMP_, 14, 10));
        s.minV = static_cast<std::uint16_t>(bitField(CLAMP_, 24, 10));
        s.maxV = static_cast<std::uint16_t>(bitField(CLAMP_, 34, 10));
    }
    // Gives all unblended draws the same blend fields, equal to the DrawState defaults, so that
    // they compare equal whatever ALPHA_ holds.
    if (!s.blended) {
        s.blendA = 0;
        s.blendB = 1;
        s.blendC = 0;
        s.blendD = 1;
        s.blendFix = 0;
    }
    return s;
}

std::vector<MipLevelPlace> mipLevelPlaces(const TextureKey& key, std::uint32_t n) {
    std::vector<MipLevelPlace> places;
    places.reserve(static_cast<std::size_t>(n) + 1);
    std::uint32_t block = key.baseBlock;
    std::uint32_t bufferWidth = key.bufferWidth;
    for (std::uint32_t i = 0; i <= n; ++i) {
        // The shift is capped at 31 because shifting a 32-bit value by 32 or more is undefined.
        // Sizes stop at 1, so a narrow texture keeps one column while its height still halves.
        const std::uint32_t width = std::max<std::uint32_t>(1, (1u << key.widthExponent) >> std::min(i, 31u));
        const std::uint32_t height = std::max<std::uint32_t>(1, (1u << key.heightExponent) >> std::min(i, 31u));
        places.push_back({block, bufferWidth, width, height});
        // Levels follow each other at one block per 512 texels, rounded up. A 64 x 64 texture at
        // block 100 puts level 1 at 108, level 2 at 110 and level 3 at 111.
        block += std::max<std::uint32_t>(1, (width * height + 511) / 512);
        bufferWidth = std::max<std::uint32_t>(2, bufferWidth / 2);
    }
    return places;
}

} // namespace varnel::assets::gs
