#pragma once
// The character's draw states: lists of graphics register writes decoded
// into blend, test, depth and colour settings, and the six fixed lists of the
// character's modes (0 to 4 for the body's parts, 5 for its shadow).

#include <cstdint>
#include <span>

namespace varnel::assets {

struct RegisterWrite {
    std::uint64_t value = 0;
    std::uint8_t address = 0; // 0x01 RGBAQ, 0x3b TEXA, 0x43 ALPHA_2, 0x48 TEST_2, 0x4a FBA_1, 0x4b FBA_2, 0x4f ZBUF_2
};

struct CharacterDrawState {
    std::uint8_t blendA = 0;
    std::uint8_t blendB = 1;
    std::uint8_t blendD = 1;
    std::uint8_t blendC = 0;
    std::uint8_t blendFix = 0;
    std::uint8_t alphaTest = 0;
    std::uint8_t alphaTestMethod = 1;
    std::uint8_t alphaRef = 0;
    std::uint8_t alphaFail = 0;
    std::uint8_t destinationAlphaTest = 0;
    std::uint8_t destinationAlphaMode = 0;
    std::uint8_t depthTest = 0;
    std::uint8_t depthMethod = 1;
    std::uint8_t depthWrite = 0;
    std::uint8_t alphaCorrection = 0;
    std::uint8_t hasColour = 0;
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    friend bool operator==(const CharacterDrawState&, const CharacterDrawState&) = default;
};

// The list must hold a TEST_2 and an ALPHA_2 write; the first of each counts.
CharacterDrawState decodeCharacterDrawState(std::span<const RegisterWrite> writes);
// Modes 0 to 5 give their lists' states, any higher mode the default state.
// The table is built once, on the first call from any thread.
const CharacterDrawState& characterModeDrawState(std::uint32_t mode);
// The fixed register list of a mode from 0 to 5.
std::span<const RegisterWrite> characterModeWrites(std::uint32_t mode);

} // namespace varnel::assets
