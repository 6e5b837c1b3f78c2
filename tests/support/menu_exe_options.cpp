#include "support/menu_exe_options.hpp"

#include "support/menu_exe_modes.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::test::menu {

namespace {

void putOptionSlots(SyntheticDisc& disc, std::uint32_t first, std::uint32_t size, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() + 1 > size) throw std::logic_error("the options' text '" + texts[i] + "' is too long");
        disc.putString(first + size * static_cast<std::uint32_t>(i), texts[i]);
    }
}

} // namespace

void addSyntheticOptionsExe(SyntheticDisc& disc) {
    // The list: its title, its seven entries and the busy mark's format and
    // its four steps.
    putOptionSlots(disc, 0x3342F8, 16, {"OPTIONS"});
    putOptionSlots(disc, 0x30C1E8, 16, {"PAD ONE", "PAD TWO", "SOUND", "SCREEN", "BRIGHTNESS", "MUSIC PLAYER", "EXIT"});
    putOptionSlots(disc, 0x32F090, 16, {"LOADING %d"});
    const std::uint8_t steps[4] = {1, 2, 3, 4};
    disc.putBytes(0x334308, steps);

    // The sound set-up: the three rows' labels of its routine, the
    // highlight's format, the output row and its two choices, the note.
    putFrameLabels(disc, 0x2918F0, {"MUSIC", "EFFECTS", "VOICES"});
    putOptionSlots(disc, 0x334310, 8, {"%s", "OUTPUT", "STEREO", "MONO"});
    putOptionSlots(disc, 0x334330, 16, {"MAX"});

    // The brightness pattern's four greys, darkest first.
    for (std::uint32_t k = 0; k < 4; ++k) disc.put32(0x32F0E8 + 4 * k, 0x80000000u | 0x202020u * (k + 1));

    // The music player: its three entries, its title and the letters' size.
    putOptionSlots(disc, 0x32F0F8, 12, {"IN ORDER", "SHUFFLE", "REPEAT ONE"});
    putOptionSlots(disc, 0x32F120, 16, {"MUSIC PLAYER"});
    disc.putFloat(0x333840, 1.0f);
}

} // namespace varnel::test::menu
