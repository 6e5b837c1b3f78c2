#include "ui/menu/screens/result_notes.hpp"

#include "career/career_rules.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kEntryRoutine = 0x251240;
constexpr std::uint32_t kNoteRoutine = 0x28B990;

} // namespace

void storeRecordEntry(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t a, std::int32_t b,
                      std::int32_t c) {
    kit.recordGameCall(site, kEntryRoutine, std::array<std::int32_t, 4>{kind, a, b, c});
    if (kit.services != nullptr && kit.services->career != nullptr)
        career::findCareerEntry(*kit.services->career, kind, a, b, c);
}

// Least version: the note's record alone; the history entry comes with the
// results' notes.
void noteRaceResultForMode(kit::Kit& kit, std::uint32_t site, std::int32_t, std::int32_t kind, std::int32_t a1,
                           std::int32_t a2, std::int32_t a3) {
    kit.recordGameCall(site, kNoteRoutine, std::array<std::int32_t, 4>{kind, a1, a2, a3});
}

} // namespace varnel::ui::menu::screens
