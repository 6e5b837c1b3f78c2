// The car viewers' loading steps, shared by the garage and the factory: the
// two picture sets of the car view, and the loading line with its spinner.
#include "ui/menu/screens/factory/factory.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

namespace varnel::ui::menu::screens {

namespace {
constexpr std::uint32_t kCarViewQuerySite = 0x2C5400;
} // namespace

std::int32_t loadCarViewPictures(kit::Kit& kit, std::int32_t& step) {
    if (step == 0) {
        if (kit.queryAndRecord(kCarViewQuerySite, 744, 1, 2) == 1) step = 1;
        return 0;
    }
    if (step == 1 && kit.queryAndRecord(kCarViewQuerySite, 756, 1, 2) == 1) {
        step = 0;
        return 1;
    }
    return 0;
}

void drawBusyMark(kit::Kit& kit, const std::array<std::uint32_t, 2>& text, std::uint32_t site) {
    const std::int32_t t = wordOf(kit, 5) / 4;
    const std::int32_t i = t % 4;
    const std::uint32_t letter = kit.exeByte(static_cast<std::uint32_t>(wrapAdd(asInt(text[1]), i)));
    const std::uint32_t line = formatWithNumber(kit, text[0], asInt(letter));
    kit.drawText(site, 0, 428, 317, line, colourOf(kit, 251));
}

} // namespace varnel::ui::menu::screens
