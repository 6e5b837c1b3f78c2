/*
 * Finds rows by name, wraps the screen registry's handlers as rows of a table, and keeps the first
 * of several error texts.
 */
#include "flow/menu_steps.hpp"

#include "ui/menu/screens/screen_registry.hpp"

namespace varnel::ui::menu {

int findScreenRowByName(const KitTables& tables, std::string_view name) {
    for (std::size_t i = 0; i < tables.rows.size(); ++i)
        if (tables.rows[i].name == name) return static_cast<int>(i);
    return -1;
}

void addRegistryRows(KitTables& tables) {
    // The handler receives the row's index in this table as its registry index, so the two agree
    // only when the table was empty before the call.
    const auto registry = screenRows();
    tables.rows.reserve(tables.rows.size() + registry.size());
    for (const ScreenRow& r : registry)
        tables.rows.push_back({r.name, [handler = r.handler](MenuResult& out, kit::Kit& kit, int row) {
                                   out = handler(kit, static_cast<std::size_t>(row));
                               }});
}

} // namespace varnel::ui::menu

namespace varnel::host {

void keepFirstError(std::string& kept, std::string& incoming) {
    if (kept.empty()) kept = std::move(incoming);
    incoming.clear();
}

} // namespace varnel::host
