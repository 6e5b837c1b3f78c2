#include "ui/menu/screens/career_panel.hpp"

namespace varnel::ui::menu::screens {

std::uint32_t carRowValue(const kit::Kit& kit, std::int32_t i) {
    if (i < 0 || i > 5 || kit.services == nullptr || kit.services->tables == nullptr ||
        kit.services->tables->ext == nullptr || kit.services->career == nullptr)
        return 0;
    const std::size_t row = kit.services->career->lastCar & 31u;
    return kit.services->tables->ext->halfRows[row][static_cast<std::size_t>(i)];
}

} // namespace varnel::ui::menu::screens
