#pragma once
// The menus' work image: the single block of state of the ported menus, an
// image of the game's menu globals laid out so that the handlers address it
// as the game addressed its memory. Work word N is the 32-bit value at byte
// 4N. The regions the kit itself knows:
//   0 group (0: the menus are not booted), 1 state, 2 screen-local word,
//   3 prelude mode, 4 screen, 5 frame counter, 10 phase, 11/12 horizontal
//   and vertical selection, 13/14 their previous values, 22 the intro
//   voice's frame count, 34, 43 and 44 the course data loader's flags, 65 the
//   random seed;
//   72..137 the window onto the game's memory at 0x1E2D100..0x1E2D207 (106 is
//   the race mode);
//   138..393 colour words 0..255, 394..404 their save slots, 405..468 colour
//   words 256..319;
//   469 / 470 the fade-in and fade-out counters; 482..487 the hint strip's
//   slide animator;
//   579.. 80 screen pools of 1,024 bytes, one per registry row;
//   21059..21146 the race's facts the host writes before a race-side screen.

#include "ui/menu/kit/kit_tables.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::ui::menu {

class MenuWork {
public:
    static constexpr std::size_t kBytes = 84588;
    static constexpr std::size_t kWords = kBytes / 4;
    static constexpr std::size_t kPoolStart = 579;
    static constexpr std::size_t kPoolWords = 256;
    static constexpr std::size_t kPools = 80;
    static constexpr std::size_t kRaceFacts = 21059;

    // A new image with the start values.
    MenuWork();
    std::uint32_t& word(std::size_t index) { return words_.at(index); }
    std::uint32_t word(std::size_t index) const { return words_.at(index); }
    std::uint32_t& pool(int row, std::size_t index) { return word(poolStart(row) + index); }
    std::uint32_t pool(int row, std::size_t index) const { return word(poolStart(row) + index); }
    static std::size_t poolStart(int row) { return kPoolStart + kPoolWords * static_cast<std::size_t>(row); }
    // The image's words in order, for copies and hashes.
    std::uint32_t* data() { return words_.data(); }
    const std::uint32_t* data() const { return words_.data(); }

private:
    std::vector<std::uint32_t> words_;
};

// Every word zero but the start values: the fade-in counter at 128 (full
// black) and the hint strip's slide armed with value 0, origin -8, step 1,
// range -8..8.
void initMenuWork(MenuWork& work);
// Clears the first word of the row's pool, its marker that it is set up.
void clearScreenPool(MenuWork& work, int row);
// The music room's 40 state words, and its pool record: word 0 1 once the
// state is made, then the state.
inline constexpr std::size_t kMusicRoomWords = 40;
inline constexpr std::uint32_t kMusicRoomStart = 0x3343E8;
using MusicRoomWords = std::array<std::uint32_t, kMusicRoomWords>;
using MusicRoomRecord = std::array<std::uint32_t, kMusicRoomWords + 1>;
// The room's start: the executable's 30 words at 0x3343E8, zeros, and its
// last word 255.
MusicRoomWords initialMusicRoomState(kit::ext::exe::ExeReader& reader);
// The row's record, made from the executable when the pool holds none yet;
// the pool is not written.
MusicRoomRecord musicRoomState(const MenuWork& work, int row, kit::ext::exe::ExeReader& reader);
void storeMusicRoomState(MenuWork& work, int row, const MusicRoomRecord& record);
// Puts the music room of that row back to its start (its phase 3, repeat
// off), for a preview the music player has just loaded.
void restartMusicRoom(MenuWork& work, int row, kit::ext::exe::ExeReader& reader);

} // namespace varnel::ui::menu
