#include "flow/menu_steps.hpp"

namespace varnel::ui::menu {

MenuWork::MenuWork() : words_(kWords) { initMenuWork(*this); }

void initMenuWork(MenuWork& work) {
    for (std::size_t i = 0; i < MenuWork::kWords; ++i) work.word(i) = 0;
    work.word(469) = 128;
    work.word(482) = 1;
    work.word(485) = 1;
    work.word(484) = static_cast<std::uint32_t>(-8);
    work.word(486) = static_cast<std::uint32_t>(-8);
    work.word(487) = 8;
}

void clearScreenPool(MenuWork& work, int row) { work.pool(row, 0) = 0; }

CallCounters makeCallCounters() {
    CallCounters counters(8);
    counters.max_load_factor(1.0f);
    return counters;
}

int findScreenRowByName(const KitTables& tables, std::string_view name) {
    for (std::size_t i = 0; i < tables.rows.size(); ++i)
        if (tables.rows[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace varnel::ui::menu

namespace varnel::host {

void keepFirstError(std::string& kept, std::string& incoming) {
    if (kept.empty()) kept = std::move(incoming);
    incoming.clear();
}

} // namespace varnel::host
