/*
 * Holds the register lists of the six character modes and decodes such lists into plain draw
 * settings. decodeCharacterDrawState looks registers up by address, so their order matters only
 * when one occurs twice. characterModeDrawState runs it over every fixed list once and afterwards
 * serves the results from a table.
 */
#include "assets/model/character_draw_states.hpp"

#include <array>

namespace varnel::assets {
namespace {

constexpr std::uint8_t kRgbaq = 0x01;
constexpr std::uint8_t kTexa = 0x3b;
constexpr std::uint8_t kAlpha2 = 0x43;
constexpr std::uint8_t kTest2 = 0x48;
constexpr std::uint8_t kFba1 = 0x4a;
constexpr std::uint8_t kFba2 = 0x4b;
constexpr std::uint8_t kZbuf2 = 0x4f;
// Bit 32 is clear here, which decodes as depth writing on. The value also stands in when a list
// has no ZBUF_2 write, as in mode 5.
constexpr std::uint64_t kDefaultZbuf = 0x100008c;

// Modes 0 to 4 write six registers, mode 5 four.
constexpr std::array<std::array<RegisterWrite, 6>, 6> kModeWrites = {{
    {{{0x5350d, kTest2},
      {0x7f00000064, kAlpha2},
      {0x1, kFba2},
      {0x0, kFba1},
      {0x7f0000007f, kTexa},
      {kDefaultZbuf, kZbuf2}}},
    {{{0x5150d, kTest2},
      {0x7f00000044, kAlpha2},
      {0x1, kFba2},
      {0x0, kFba1},
      {0x7f0000007f, kTexa},
      {kDefaultZbuf, kZbuf2}}},
    {{{0x50003, kTest2},
      {0x7f00000064, kAlpha2},
      {0x0, kFba2},
      {0x0, kFba1},
      {0x7f0000007f, kTexa},
      {kDefaultZbuf, kZbuf2}}},
    {{{0x50003, kTest2}, {0x64, kAlpha2}, {0x0, kFba2}, {0x0, kFba1}, {0x7f0000007f, kTexa}, {kDefaultZbuf, kZbuf2}}},
    {{{0x5350d, kTest2},
      {0x7f00000044, kAlpha2},
      {0x0, kFba2},
      {0x0, kFba1},
      {0x7f0000007f, kTexa},
      {kDefaultZbuf, kZbuf2}}},
    {{{0x5c003, kTest2}, {0x40000000a9, kAlpha2}, {0x0, kFba2}, {0x50505050, kRgbaq}, {}, {}}},
}};

// The result points into the caller's list and lives no longer than it; null means the register is
// not written.
const RegisterWrite* firstOf(std::span<const RegisterWrite> writes, std::uint8_t address) {
    for (const RegisterWrite& w : writes) {
        if (w.address == address) return &w;
    }
    return nullptr;
}

// The result is a byte, so a field may be at most eight bits wide.
std::uint8_t bits(std::uint64_t value, unsigned first, unsigned width) {
    return static_cast<std::uint8_t>((value >> first) & ((std::uint64_t{1} << width) - 1));
}

// Blend selectors: the reserved value 3 reads as 2.
std::uint8_t selector(std::uint64_t value, unsigned first) {
    const std::uint8_t s = bits(value, first, 2);
    return s > 2 ? 2 : s;
}

} // namespace

std::span<const RegisterWrite> characterModeWrites(std::uint32_t mode) {
    if (mode > 5) return {};
    // Mode 5 fills only four of its six places; the two empty writes must not reach the caller as
    // writes to address 0.
    return std::span<const RegisterWrite>(kModeWrites[mode]).first(mode == 5 ? 4 : 6);
}

// Registers missing from the list leave their fields at the struct's defaults, except depth
// writing, which is always set.
CharacterDrawState decodeCharacterDrawState(std::span<const RegisterWrite> writes) {
    CharacterDrawState state;
    if (const RegisterWrite* alpha = firstOf(writes, kAlpha2)) {
        // The low byte packs four two-bit selectors. Mode 0 has 0x64, which gives A = 0, B = 1, C
        // = 2 and D = 1, with 0x7f as the fixed factor from bit 32 on.
        state.blendA = selector(alpha->value, 0);
        state.blendB = selector(alpha->value, 2);
        state.blendC = selector(alpha->value, 4);
        state.blendD = selector(alpha->value, 6);
        state.blendFix = bits(alpha->value, 32, 8);
    }
    if (const RegisterWrite* test = firstOf(writes, kTest2)) {
        // Mode 0's 0x5350d reads as alpha test on, method 6, reference 0x50, fail action 3,
        // destination alpha test off, depth test on and depth method 2.
        const std::uint64_t v = test->value;
        state.alphaTest = bits(v, 0, 1);
        state.alphaTestMethod = bits(v, 1, 3);
        state.alphaRef = bits(v, 4, 8);
        state.alphaFail = bits(v, 12, 2);
        state.destinationAlphaTest = bits(v, 14, 1);
        state.destinationAlphaMode = bits(v, 15, 1);
        state.depthTest = bits(v, 16, 1);
        state.depthMethod = bits(v, 17, 2);
    }
    const RegisterWrite* zbuf = firstOf(writes, kZbuf2);
    // The register bit masks depth writes, so its sense is inverted here: 0 means depth is
    // written.
    state.depthWrite = bits(zbuf != nullptr ? zbuf->value : kDefaultZbuf, 32, 1) == 0 ? 1 : 0;
    // Alpha correction is on when any FBA_2 write of the list holds exactly 1.
    for (const RegisterWrite& w : writes) {
        if (w.address == kFba2 && w.value == 1) state.alphaCorrection = 1;
    }
    // Of the fixed lists only mode 5 sets a colour, with 0x50 in all four channels; hasColour
    // tells that apart from a colour that was never given.
    if (const RegisterWrite* colour = firstOf(writes, kRgbaq)) {
        state.hasColour = 1;
        state.red = bits(colour->value, 0, 8);
        state.green = bits(colour->value, 8, 8);
        state.blue = bits(colour->value, 16, 8);
        state.alpha = bits(colour->value, 24, 8);
    }
    return state;
}

const CharacterDrawState& characterModeDrawState(std::uint32_t mode) {
    static const std::array<CharacterDrawState, 6> table = [] {
        std::array<CharacterDrawState, 6> states{};
        for (std::uint32_t m = 0; m < 6; ++m) states[m] = decodeCharacterDrawState(characterModeWrites(m));
        return states;
    }();
    // Static because the function returns a reference, which must stay valid after the call for
    // modes past the table too.
    static const CharacterDrawState defaults{};
    return mode < 6 ? table[mode] : defaults;
}

} // namespace varnel::assets
