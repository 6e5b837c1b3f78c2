/*
 * Gives the work image its start values and moves the music room's record in and out of a screen
 * pool. While a pool's first word is 0, musicRoomState builds the record from the executable
 * without keeping it, so a caller must pass it to storeMusicRoomState; restartMusicRoom does both.
 */
#include "ui/menu/kit/menu_work.hpp"

#include <algorithm>

namespace varnel::ui::menu {

MenuWork::MenuWork() : words_(kWords) { initMenuWork(*this); }

void initMenuWork(MenuWork& work) {
    std::fill_n(work.data(), MenuWork::kWords, 0u);
    work.word(469) = 128;
    work.word(482) = 1;
    work.word(483) = 0;
    work.word(484) = static_cast<std::uint32_t>(-8);
    work.word(485) = 1;
    work.word(486) = static_cast<std::uint32_t>(-8);
    work.word(487) = 8;
}

void clearScreenPool(MenuWork& work, int row) { work.pool(row, 0) = 0; }

MusicRoomWords initialMusicRoomState(kit::ext::exe::ExeReader& reader) {
    MusicRoomWords state{};
    // Thirty words from 0x3343E8 to 0x33445C; state words 30 to 38 keep the zeros of the
    // initialiser.
    for (std::uint32_t i = 0; i < 30; ++i) state[i] = reader.wordAt(kMusicRoomStart + 4 * i);
    state[kMusicRoomWords - 1] = 255;
    return state;
}

MusicRoomRecord musicRoomState(const MenuWork& work, int row, kit::ext::exe::ExeReader& reader) {
    MusicRoomRecord record{};
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = work.pool(row, i);
    if (record[0] == 0) {
        record[0] = 1;
        const MusicRoomWords state = initialMusicRoomState(reader);
        std::copy(state.begin(), state.end(), record.begin() + 1);
    }
    return record;
}

void storeMusicRoomState(MenuWork& work, int row, const MusicRoomRecord& record) {
    for (std::size_t i = 0; i < record.size(); ++i) work.pool(row, i) = record[i];
}

void restartMusicRoom(MenuWork& work, int row, kit::ext::exe::ExeReader& reader) {
    MusicRoomRecord record = musicRoomState(work, row, reader);
    // Record indices are one above state indices because of the marker: this is state word 0, the
    // next line state word 9.
    record[1] = 3;
    record[10] = 0;
    storeMusicRoomState(work, row, record);
}

} // namespace varnel::ui::menu
