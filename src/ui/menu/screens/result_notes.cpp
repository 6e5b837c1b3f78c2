/*
 * Writes a race's outcome into the career record and drives the card save, recording game calls
 * along the way. The notes read the race's facts from the work words, and their career half is
 * skipped when the kit has no services or no career, while the recorded call is made either way.
 * cardWriteStep keeps its place in a work word between frames, so its caller runs it once a frame
 * and stops at the answer 1.
 */
#include "ui/menu/screens/result_notes.hpp"

#include "career/career_rules.hpp"
#include "core/contract.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kNoteBestLapRoutine = 0x27FC88;
constexpr std::uint32_t kNoteHistoryRoutine = 0x28B990;
constexpr std::uint32_t kNoteHistoryLapSite = 0x28BA1C;
constexpr std::uint32_t kNoteEntryRoutine = 0x251240;
constexpr std::uint32_t kNoteRankingRoutine = 0x273FA8;
constexpr std::uint32_t kNoteCardQuery = 0x29A508;
constexpr std::uint32_t kNoteCarValues = 0x304A48;
constexpr std::size_t kNoteCardStep = 133;
constexpr std::int32_t kNoteMostLaps = 64;

std::int32_t noteFact(const MenuWork& work, std::size_t k) {
    return static_cast<std::int32_t>(work.word(MenuWork::kRaceFacts + k));
}

} // namespace

// Fact word 6 stands one above the laps done and the lap times start at word 9: with word 6 at 4,
// words 9, 10 and 11 are compared. The cap of 64 bounds the read whatever word 6 holds.
std::int32_t raceBestLap(const MenuWork& work) {
    const std::int32_t laps = std::min(wrapSub(noteFact(work, 6), 1), kNoteMostLaps);
    if (laps < 1) return kNoLapTime;
    std::int32_t best = noteFact(work, 9);
    for (std::int32_t i = 1; i < laps; ++i) best = std::min(best, noteFact(work, 9 + static_cast<std::size_t>(i)));
    return best;
}

std::int32_t bestLapTime(kit::Kit& kit, std::uint32_t site) {
    kit.recordGameCall(site, kNoteBestLapRoutine, {});
    return raceBestLap(*kit.work);
}

void noteRaceResult(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t a1, std::int32_t a2,
                    std::int32_t a3) {
    noteRaceResultForMode(kit, site, kit.work->word(106), kind, a1, a2, a3);
}

// The kind goes into the entry, while the mode only steers how the entry's time is picked from
// fact word 6, the best lap and fact word 5.
void noteRaceResultForMode(kit::Kit& kit, std::uint32_t site, std::uint32_t mode, std::int32_t kind, std::int32_t a1,
                           std::int32_t a2, std::int32_t a3) {
    kit.recordGameCall(site, kNoteHistoryRoutine, std::array<std::int32_t, 4>{kind, a1, a2, a3});
    std::int32_t best = 0;
    // Runs ahead of the career check, so the lap routine's call is recorded without a career too;
    // for the other kinds best stays 0.
    if (kind == 4) best = bestLapTime(kit, kNoteHistoryLapSite);
    career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    if (record == nullptr) return;
    const MenuWork& work = *kit.work;
    const auto car = static_cast<std::int16_t>(record->lastCar);
    // The 16-bit car number is widened with its sign, then steps through rows of 12 bytes: car 5
    // reads 60 bytes past the table's start.
    const std::uint32_t carAt = kNoteCarValues + 12u * static_cast<std::uint32_t>(static_cast<std::int32_t>(car));
    career::RaceSummary entry;
    entry.mode = static_cast<std::uint8_t>(kind);
    entry.subMode = static_cast<std::uint8_t>(a1);
    entry.extra = static_cast<std::uint8_t>(a2);
    entry.value = a3;
    entry.car = static_cast<std::uint8_t>(kit.exeHalf(carAt));
    entry.courseInSet = static_cast<std::uint8_t>(noteFact(work, 4));
    entry.set = static_cast<std::uint8_t>(noteFact(work, 3));
    entry.time = career::pickByEntryKind(static_cast<std::int32_t>(mode), noteFact(work, 6), best, noteFact(work, 5));
    career::pushRaceHistory(*record, entry);
}

void storeRecordEntry(kit::Kit& kit, std::uint32_t site, std::int32_t kind, std::int32_t a, std::int32_t b,
                      std::int32_t c) {
    kit.recordGameCall(site, kNoteEntryRoutine, std::array<std::int32_t, 4>{kind, a, b, c});
    if (kit.services != nullptr && kit.services->career != nullptr)
        career::findCareerEntry(*kit.services->career, kind, a, b, c);
}

void noteRanking(kit::Kit& kit, std::uint32_t site, std::int32_t points) {
    kit.recordGameCall(site, kNoteRankingRoutine, std::array<std::int32_t, 1>{points});
    if (kit.services == nullptr || kit.services->career == nullptr) return;
    const career::CountdownStep step = career::nextUnlock(*kit.services->career, points);
    // Recorded directly and not through storeRecordEntry, so findCareerEntry is not called from
    // here.
    if (step.given)
        kit.recordGameCall(site, kNoteEntryRoutine, std::array<std::int32_t, 4>{step.kind, step.value, 0, 0});
}

void startCardSave(kit::Kit& kit, std::uint32_t site) {
    kit.queryGame(0x29A250, kNoteCardQuery);
    kit.callGame(site, 0x2A0F30);
}

std::int32_t cardWriteStep(kit::Kit& kit) {
    std::uint32_t& state = kit.work->word(kNoteCardStep);
    switch (state) {
        case 0:
            kit.queryGame(0x29A130, kNoteCardQuery);
            kit.callGame(0x29A14C, 0x295C58, {0, 0x1FFF, 0x1FFF, -1});
            kit.callGame(0x29A164, 0x295C58, {1, 0x1FFF, 0x1FFF, -1});
            state = 1;
            return 0;
        case 1:
            if (kit.queryGame(0x29A180, 0x2A00D8, {983, 3, 0}) != 0) state = 2;
            return 0;
        case 2:
            // Back to 0 before answering 1, so the next save begins at its first step; one more
            // call after the 1 would start another save.
            state = 0;
            return 1;
        default: {
            char text[80];
            std::snprintf(text, sizeof text, "the card save's step word holds %u, no step of the save", state);
            core::contractViolated(text);
        }
    }
}

std::int32_t soundBankCall(kit::Kit& kit, std::uint32_t site) { return kit.callGame(site, 0x2A0368, {983}); }

} // namespace varnel::ui::menu::screens
