#include "flow/menu_steps.hpp"

namespace varnel::ui::menu {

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
