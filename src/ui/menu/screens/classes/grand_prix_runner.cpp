/*
 * Takes the player from the class and round choice through the car choice and the course card to a
 * race choice, driven by a state number in work word 1. States 0 and 1 run the class screen, 2 the
 * car screen, 3 fills the card's values, 4 runs the card, and from 5 on the race choice is
 * returned; 17 is the championship's end. The later states are tested by plain ifs in rising
 * order, so one call can pass through several of them. Seven pool words carry the round's values
 * from state 3 to the race choice.
 */
#include "ui/menu/screens/classes/grand_prix_runner.hpp"

#include "ui/menu/screens/classes/class_round.hpp"
#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/runners.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include <array>

namespace varnel::ui::menu::screens {

namespace {

// Both round tables hold 16 bytes a class row: four 32-bit words, one for each round.
constexpr std::uint32_t kGpRoundGroups = 0x305368;
constexpr std::uint32_t kGpRoundTimes = 0x3053D8;
constexpr std::uint32_t kGpClassLaps = 0x305518;
constexpr std::uint32_t kGpRetried = 0x1E2D142;

constexpr std::uint32_t kGpVoiceSite = 0x28E000;
constexpr std::uint32_t kGpMessageSite = 0x28E020;
constexpr std::uint32_t kGpClosingSite = 0x28E040;
constexpr std::uint32_t kGpMusicQuerySite = 0x28E060;
constexpr std::uint32_t kGpMusicStartSite = 0x28E080;
constexpr std::uint32_t kGpScreenSite = 0x28E0A0;
constexpr std::uint32_t kGpCardSkipSite = 0x28E0C0;

constexpr std::int32_t kGpVoice = 551;
constexpr std::size_t kGpMessageWord = 71;

using GpPool = std::array<std::uint32_t, 7>;

void gpMessage(kit::Kit& kit) { kit.startMessage(kGpMessageSite, asInt(kit.work->word(kGpMessageWord))); }

// The end of the championship: out with exit code 1 once the results ask
// for it, else back into the menus once the game's closing is over.
MenuResult gpChampionshipEnd(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    // The request is cleared as it is read, so one request gives one exit result.
    if (work.word(20) == 1) {
        work.word(20) = 0;
        MenuResult result;
        result.kind = 2;
        result.word(1) = 1;
        return result;
    }
    // Asked again in each frame of state 17. Until the answer is 1 nothing below runs, so message
    // line, music and screen stay as they are.
    if (kit.queryGame(kGpClosingSite, 0x24C838, {0}) != 1) return {};
    kit.resetMessageLine();
    kit.ensureMenuMusic(kGpMusicQuerySite, kGpMusicStartSite);
    switch (work.word(28)) {
        case 1:
            kit.setScreen(kGpScreenSite, 4, 2, 1);
            work.word(10) = 0;
            work.word(3) = 0;
            break;
        case 0:
            kit.setScreen(kGpScreenSite, 20, 3, 1);
            work.word(3) = 2;
            break;
        case 2:
            kit.setScreen(kGpScreenSite, 25, 3, 1);
            work.word(3) = 2;
            break;
        default:
            break;
    }
    return {};
}

} // namespace

MenuResult runnerGrandPrix(kit::Kit& kit, std::size_t row) {
    MenuWork& work = *kit.work;
    const int r = static_cast<int>(row);
    // A working copy of the row's pool: a change lasts into the next frame only if store() runs
    // before the return.
    GpPool pool{};
    for (std::size_t i = 0; i < pool.size(); ++i) pool[i] = work.pool(r, i);
    const std::int32_t c0 = classWord(kit);
    const std::int32_t c = classRowOf(kit, c0);
    work.word(22) += 1;
    // The count in word 22 runs in every state, so the voice is heard only if state 1 is current
    // in the frame that reaches 60.
    if (work.word(1) == 1 && work.word(22) == 60) kit.callGame(kGpVoiceSite, 0x2A0A50, {kGpVoice, 0xFFFF, 3});

    const auto state = [&] { return asInt(work.word(1)); };
    const auto store = [&] {
        for (std::size_t i = 0; i < pool.size(); ++i) work.pool(r, i) = pool[i];
    };
    switch (state()) {
        // A start at -3 spends one frame here and one at -2, then goes to the course card at 3,
        // past the class and car choices.
        case -3:
            work.word(1) = static_cast<std::uint32_t>(-2);
            return {};
        case -2:
        case -1:
            work.word(1) = 3;
            return {};
        case 17:
            return gpChampionshipEnd(kit);
        default:
            break;
    }
    // Falls through to state 1, so the class screen runs in the same frame, after its pool has
    // been given its start values.
    if (state() == 0) {
        gpMessage(kit);
        work.word(1) = 1;
        kit.writeHalfAt(kGpRetried, 0);
        pool[0] = 0;
        const unsigned classRow = findScreenRowByName("select_class_round");
        if (classRow != kNoScreenRow) setUpClassRoundChoice(kit, classRow);
    }
    if (state() == 1) {
        const unsigned classRow = findScreenRowByName("select_class_round");
        if (classRow == kNoScreenRow) return runnerMissingRow(kit);
        const MenuResult result = screenRows()[classRow].handler(kit, classRow);
        if (result.kind != 0) return result;
        if (classRoundChoiceDone(work, classRow)) work.word(1) = 2;
        store();
        return {};
    }
    if (state() == 2) {
        store();
        const unsigned carRow = findScreenRowByName("select_car");
        if (carRow == kNoScreenRow) return runnerMissingRow(kit);
        const MenuResult result = screenRows()[carRow].handler(kit, carRow);
        if (result.kind != 0) return result;
        if (work.word(2) == 11) {
            gpMessage(kit);
            work.word(2) = 0;
        }
        return result;
    }
    const unsigned cardRow = findScreenRowByName("select_course");
    if (state() == 3) {
        const auto round = static_cast<std::int16_t>(kit.readHalfAt(kRoundWord));
        // Class row 2 and round 3 give byte 32 + 12 = 44. The random row 6 starts at byte 96.
        const auto at = static_cast<std::uint32_t>(16 * c + 4 * round);
        pool[1] = gameWord(kit, kGpRoundGroups + at);
        pool[2] = gameWord(kit, kGpRoundTimes + at);
        pool[3] = static_cast<std::uint32_t>(c0);
        pool[4] = c0 == 3 ? 1u : 0u;
        // Laps go by the class the game holds, not by c, which may be the random row 6 for classes
        // 1 to 3.
        pool[6] = gameWord(kit, kGpClassLaps + 4 * static_cast<std::uint32_t>(c0));
        // State 4 is tested further down, so the card draws its first frame in this same call,
        // from the values set just below.
        work.word(1) = 4;
        if (cardRow == kNoScreenRow) {
            store();
            return runnerMissingRow(kit);
        }
        setUpCourseChoice(kit, cardRow, 0, asInt(pool[1]), asInt(pool[2]), c0, c0 == 3 ? 1 : 0, kGpCardSkipSite);
    }
    if (state() == 4) {
        if (cardRow == kNoScreenRow) {
            store();
            return runnerMissingRow(kit);
        }
        const MenuResult result = screenRows()[cardRow].handler(kit, cardRow);
        if (result.kind != 0) {
            store();
            return result;
        }
        // State 5 passes the test below at once, so the race choice leaves in the frame the card
        // is done, while the card's pool still holds its last music track.
        if (courseChoiceDone(work, cardRow)) work.word(1) = 5;
    }
    store();
    if (state() < 5) return {};
    const auto round = static_cast<std::uint32_t>(static_cast<std::int16_t>(kit.readHalfAt(kRoundWord)));
    MenuResult result = kit::buildRaceChoice(kit, {pool[1], pool[2], pool[3], round, pool[6], pool[4], 0, 0});
    result.word(12) = static_cast<std::uint32_t>(cardRow == kNoScreenRow ? -1 : courseChoiceMusic(work, cardRow));
    return result;
}

} // namespace varnel::ui::menu::screens
