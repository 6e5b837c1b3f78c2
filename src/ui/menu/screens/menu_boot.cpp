#include "career/career_record.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <algorithm>

namespace varnel::ui::menu {
namespace {

// The game's race option halves, PS2 0x1E2D140 to 0x1E2D15B: work words 88 to 94.
constexpr std::size_t kRaceOptionWords = 88;
constexpr std::size_t kRaceOptionWordCount = 7;

constexpr std::uint32_t kSetOptionLevel = 0x2993E0;
constexpr std::uint32_t kSetStereoWord = 0x2993C8;

} // namespace

void bootMenus(kit::Kit& kit) {
    career::CareerRecord& record = *kit.services->career;
    record = career::CareerRecord{};

    std::fill_n(kit.work->data() + kRaceOptionWords, kRaceOptionWordCount, 0u);

    const kit::KitTables* tables = kit.services->tables;
    if (tables != nullptr && tables->ext != nullptr && tables->ext->careerDefaults != nullptr)
        record = career::careerSlotName(*tables->ext->careerDefaults, record, 0);

    record.factsWordA = 0;
    record.factsWordB = 0;
    record.optionBytes = {0x00, 0x0C, 0x0C, 0x0C};

    const std::int32_t ramp0[] = {0, 13};
    const std::int32_t ramp1[] = {1, record.optionBytes[3] + 1};
    const std::int32_t ramp2[] = {2, record.optionBytes[1] + 1};
    const std::int32_t stereo[] = {1 - static_cast<std::int8_t>(record.optionBytes[0])};
    kit.callGame(0x27A1E8, kSetOptionLevel, ramp0);
    kit.callGame(0x27A1FC, kSetOptionLevel, ramp1);
    kit.callGame(0x27A210, kSetOptionLevel, ramp2);
    kit.callGame(0x27A220, kSetStereoWord, stereo);

    if (const std::array<std::uint8_t, 184>* layouts = kit.services->controllerLayouts) record.controlBlocks = *layouts;

    career::clearCareerRecord(record);
}

} // namespace varnel::ui::menu
