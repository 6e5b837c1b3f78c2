/*
 * Holds the constant table of screens and runs one menu frame through it. runMenuFrame empties the
 * trace and counters, builds the kit and brackets dispatchMenuFrame with two markers; the
 * dispatcher boots the menus while work word 0 is zero, and otherwise takes word 0 as the group
 * and word 4 as the screen to find the handler. Screens outside that pair lookup are found by
 * name. State passes from frame to frame in the MenuWork words, since the kit is built anew for
 * each frame.
 */
#include "ui/menu/screens/screen_registry.hpp"

#include "career/career_file.hpp"
#include "ui/menu/screens/car_selection.hpp"
#include "ui/menu/screens/card/card_load.hpp"
#include "ui/menu/screens/card/card_save.hpp"
#include "ui/menu/screens/classes/class_round.hpp"
#include "ui/menu/screens/classes/grand_prix_runner.hpp"
#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/duel_pairing.hpp"
#include "ui/menu/screens/ending/ending_credits.hpp"
#include "ui/menu/screens/entry/new_entry_difficulty.hpp"
#include "ui/menu/screens/entry/new_entry_load.hpp"
#include "ui/menu/screens/entry/new_entry_names.hpp"
#include "ui/menu/screens/entry/status_report.hpp"
#include "ui/menu/screens/factory/factory.hpp"
#include "ui/menu/screens/garage/garage.hpp"
#include "ui/menu/screens/main_menu.hpp"
#include "ui/menu/screens/mode_carousel.hpp"
#include "ui/menu/screens/options/controller_setup.hpp"
#include "ui/menu/screens/options/music_room.hpp"
#include "ui/menu/screens/options/option_screens.hpp"
#include "ui/menu/screens/pause_menu.hpp"
#include "ui/menu/screens/rankings.hpp"
#include "ui/menu/screens/records/records_report.hpp"
#include "ui/menu/screens/replay_offer.hpp"
#include "ui/menu/screens/results/duel_results.hpp"
#include "ui/menu/screens/results/eat_it_results.hpp"
#include "ui/menu/screens/results/grand_prix_results.hpp"
#include "ui/menu/screens/results/trial99_results.hpp"
#include "ui/menu/screens/results/two_player_results.hpp"
#include "ui/menu/screens/results_dispatch.hpp"
#include "ui/menu/screens/runners.hpp"
#include "ui/menu/screens/trial99_champion.hpp"
#include "ui/menu/screens/vs/vs_entry.hpp"
#include "ui/menu/screens/vs/vs_states.hpp"

namespace varnel::ui::menu {
namespace {

// Fills group and screen in rows that are reached by name. It is not what hides them:
// findScreenRow skips them by their kind, so even a lookup of (255, 255) finds nothing.
constexpr std::uint8_t kByName = 255;

// The VS states share one handler and the group and screen of vs_entry, so only the name and the
// state number in extra tell their rows apart. Kind 1 keeps them out of the pair lookup.
constexpr ScreenRow vsState(const char* name, std::uint32_t state) { return {2, 13, screens::vsState, 1, name, state}; }

// Goes into extra, whose meaning depends on the row: a VS row keeps its state number there
// instead.
constexpr std::uint32_t kPreludeFour = 0x40000;

// A row's position is the index its handler receives. Too many rows fail to compile, but too few
// would leave default rows at the end, with a null handler, an empty name and kind 0, which the
// lookup of (0, 0) would match. Keep kScreenRows equal to the number of rows written here.
constexpr std::array<ScreenRow, kScreenRows> kRows = {{
    {2, 4, mainMenu, 0, "main_menu", 0},
    {2, 5, screens::optionsMenu, 0, "options_menu", 0},
    {2, 6, screens::controller1Setup, 0, "controller1_setup", 0},
    {2, 7, screens::controller2Setup, 0, "controller2_setup", 0},
    {2, 8, screens::soundSetup, 0, "sound_setup", 0},
    {2, 9, screens::screenPosition, 0, "screen_position", 0},
    {2, 10, screens::brightness, 0, "brightness", 0},
    {2, 11, screens::musicPlayer, 0, "music_player", 0},
    {2, 12, screens::loadGame, 0, "load_game", 0},
    {2, 13, screens::vsEntry, 0, "vs_entry", 0},
    {3, 17, screens::newEntryLoad, 0, "new_entry_load", 0},
    {3, 18, screens::newEntryDifficulty, 0, "new_entry_difficulty", 0},
    {3, 19, screens::newEntryNames, 0, "new_entry_names", 0},
    {3, 20, screens::statusReport, 0, "status_report", 0},
    {3, 21, screens::modeCarousel, 0, "mode_carousel", kPreludeFour},
    {3, 22, screens::factory, 0, "factory", kPreludeFour},
    {3, 23, screens::garage, 0, "garage", kPreludeFour},
    {3, 24, screens::recordsReport, 0, "records_report", kPreludeFour},
    {3, 25, screens::memoryCard, 0, "memory_card", kPreludeFour},
    {4, 26, screens::raceModeList, 0, "race_mode_list", kPreludeFour},
    {5, 27, screens::runnerGrandPrix, 0, "runner_grand_prix", 0},
    {5, 28, screens::runnerDuel, 0, "runner_duel", 0},
    {5, 29, screens::runnerTimeAttack, 0, "runner_time_attack", 0},
    {5, 30, screens::modeSlotEmpty, 0, "mode_slot_empty", 0},
    {5, 31, screens::runnerFreeRun, 0, "runner_free_run", 0},
    {5, 32, screens::runnerTrial99, 0, "runner_99_trial", 0},
    {5, 33, screens::runnerEatIt, 0, "runner_eat_it", 0},
    vsState("vs_state_00", 0),
    vsState("vs_state_01", 1),
    vsState("vs_state_02", 2),
    vsState("vs_state_03", 3),
    vsState("vs_state_04", 4),
    vsState("vs_state_05", 5),
    vsState("vs_state_06", 6),
    vsState("vs_state_07", 7),
    vsState("vs_state_08", 8),
    vsState("vs_state_09", 9),
    vsState("vs_state_10", 10),
    vsState("vs_state_11", 11),
    vsState("vs_state_12", 12),
    vsState("vs_state_13", 13),
    {kByName, kByName, screens::selectCar, 2, "select_car", 0},
    {kByName, kByName, screens::selectClassRound, 2, "select_class_round", 0},
    {kByName, kByName, screens::selectCourse, 2, "select_course", 0},
    {kByName, kByName, screens::duelPairing, 2, "duel_pairing", 0},
    {kByName, kByName, screens::trial99Champion, 2, "trial99_champion", 0},
    {kByName, kByName, screens::rankings, 2, "rankings", 0},
    {kByName, kByName, screens::pauseGame, 3, "pause_game", 0},
    {kByName, kByName, screens::resultsDispatch, 3, "results_dispatch", 0},
    {kByName, kByName, screens::grandPrixRound, 3, "results_gp_round", 0},
    {kByName, kByName, screens::grandPrixStandings, 3, "results_gp_standings", 0},
    {kByName, kByName, screens::duelResults, 3, "results_duel", 0},
    {kByName, kByName, screens::resultsTrial99, 3, "results_trial99", 0},
    {kByName, kByName, screens::eatItResults, 3, "results_eat_it", 0},
    {kByName, kByName, screens::twoPlayerResults, 3, "results_two_players", 0},
    {kByName, kByName, screens::replayOffer, 3, "replay_offer", 0},
    {kByName, kByName, screens::endingSetup, 4, "ending_setup", 0},
    {kByName, kByName, screens::endingCredits, 4, "ending_credits", 0},
    {kByName, kByName, screens::musicRoom, 3, "music_room", 0},
}};

// The frame's markers: its start and its end.
constexpr std::uint32_t kStartMarkerSite = 0x24D2DC;
constexpr std::uint32_t kEndMarkerSite = 0x21DF9C;
constexpr std::array<std::int32_t, 8> kStartMarker = {1, 6, 64, 1, 0, 0, 1, 2};
constexpr std::array<std::int32_t, 8> kEndMarker = {1, 0, 0, 1, 0, 0, 1, 3};
constexpr std::uint32_t kBootSite = 0x24F034;

} // namespace

std::span<const ScreenRow, kScreenRows> screenRows() { return kRows; }

// Compares at full width, so group 258 does not pass for group 2. For example (2, 13) gives index
// 9, vs_entry, and not one of the VS states that carry the same pair.
int findScreenRow(std::uint32_t group, std::uint32_t screen) {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (kRows[i].kind == 0 && kRows[i].group == group && kRows[i].screen == screen) return static_cast<int>(i);
    return -1;
}

// Searches rows of every kind, and the match is exact, with case. The value for no match differs
// in type from findScreenRow's -1, so test it against kNoScreenRow before indexing.
unsigned findScreenRowByName(std::string_view name) {
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (name == kRows[i].name) return static_cast<unsigned>(i);
    return kNoScreenRow;
}

bool isEndingScreen(std::string_view name) {
    const unsigned row = findScreenRowByName(name);
    // The test for a missing row must come first, as kNoScreenRow would index far outside the
    // table.
    return row != kNoScreenRow && kRows[row].kind == 4;
}

const char* screenNameOf(std::uint32_t group, std::uint32_t screen) {
    const int row = findScreenRow(group, screen);
    return row < 0 ? "?" : kRows[static_cast<std::size_t>(row)].name;
}

// Runs one frame's control flow: count, prelude, then either the boot or one handler. The row is
// looked up after the prelude, so a change the prelude makes to words 0 or 4 takes effect in the
// same frame.
MenuResult dispatchMenuFrame(kit::Kit& kit) {
    MenuWork& work = *kit.work;
    work.word(5) += 1;
    if (work.word(3) != 0) kit.runPrelude();
    if (work.word(0) == 0) {
        bootMenus(kit);
        // Read after bootMenus, so that the selection is the one the boot leaves; it is held here
        // across the setScreen call below.
        std::uint32_t selection = work.word(12);
        // The game's folder is there: a career file at the path, readable or not.
        career::SaveStore* store = kit.services->saveStore;
        // A null store is allowed and leaves the selection as it was.
        if (store != nullptr && store->cannotRead()) selection = 3;
        // The 4 and 2 are the screen and group of the main_menu row.
        kit.setScreen(kBootSite, 4, 2, 1);
        // Words 3 and 12 are written after setScreen so that these values stand whatever it does
        // to them. With word 3 at zero, the next frame starts without a prelude.
        work.word(3) = 0;
        work.word(12) = selection;
        // The boot uses up the whole frame: no handler runs and the result is a default one.
        return {};
    }
    const int row = findScreenRow(work.word(0), work.word(4));
    // An unknown pair is answered, not indexed: kind 3 with the group in word 1 and the screen in
    // word 2, so (2, 99) comes back as 3, 2, 99.
    if (row < 0) {
        MenuResult result;
        result.kind = 3;
        result.word(1) = work.word(0);
        result.word(2) = work.word(4);
        return result;
    }
    // Passing the row index lets a handler read its own row, as one shared by several rows must.
    return kRows[static_cast<std::size_t>(row)].handler(kit, static_cast<std::size_t>(row));
}

// The services must hold a trace and counters, as both are used unchecked. Text handles are built
// from offsets into the trace's text, so none may be kept past the clearing at the start of the
// next frame.
MenuResult runMenuFrame(MenuWork& work, const kit::Pads& pads, kit::KitServices& services) {
    services.trace->clear();
    services.counters->clear();
    kit::Kit kit{&work, &pads, &services, 0};
    kit.recordMarker(kStartMarkerSite, kStartMarker);
    // Kept in a local so that the end marker follows everything the handler recorded. The boot
    // frame and the unknown-screen answer return through here too, so they also get both markers.
    const MenuResult result = dispatchMenuFrame(kit);
    kit.recordMarker(kEndMarkerSite, kEndMarker);
    return result;
}

} // namespace varnel::ui::menu
