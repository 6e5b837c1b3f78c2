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

void restartMusicRoom(MenuWork& work, int row, kit::ext::exe::ExeReader&) { clearScreenPool(work, row); }

} // namespace varnel::ui::menu
