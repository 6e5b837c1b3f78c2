#include "flow/menu_steps.hpp"

namespace varnel::ui::menu {

int findScreenRowByName(const KitTables& tables, std::string_view name) {
    for (std::size_t i = 0; i < tables.rows.size(); ++i)
        if (tables.rows[i].name == name) return static_cast<int>(i);
    return -1;
}

} // namespace varnel::ui::menu

namespace varnel::host {

std::uint32_t HostMenuServices::random() {
    std::uint32_t local = 0;
    std::uint32_t& word = randomWord != nullptr ? *randomWord : local;
    word = word * 1103515245u + 12345u;
    return word & 0x7FFFFFFFu;
}

void keepFirstError(std::string& kept, std::string& incoming) {
    if (kept.empty()) kept = std::move(incoming);
    incoming.clear();
}

} // namespace varnel::host
