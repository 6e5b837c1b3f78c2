/*
 * Runs the VS menu as a step counter in work word 1. Steps 0 to 2 start up and then run the VS
 * states through vsMachine, which keeps its own phase and state in the pool; steps 3 to 7 load the
 * course, run its card and ready the music; step 8 builds the race. The race request is rebuilt
 * from the pool on each of those later frames, so its pool words must stay intact from the last VS
 * state to step 8.
 */
#include "ui/menu/screens/vs/vs_entry.hpp"

#include "ui/menu/screens/course_card.hpp"
#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/screen_registry.hpp"
#include "ui/menu/screens/vs/vs_pages.hpp"
#include "ui/menu/screens/vs/vs_states.hpp"

#include "core/contract.hpp"

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kVsMenuQuerySite = 0x2C8500;
constexpr std::uint32_t kVsMenuScreenSite = 0x2C8510;
constexpr std::uint32_t kVsMenuMessageSite = 0x2C8520;
constexpr std::uint32_t kVsMenuPromptSite = 0x2C8530;
constexpr std::uint32_t kVsMenuHintSite = 0x2C8540;
constexpr std::uint32_t kVsMenuMusicQuerySite = 0x2C8550;
constexpr std::uint32_t kVsMenuMusicStartSite = 0x2C8560;
constexpr std::uint32_t kVsMenuCourseSkipSite = 0x24F4AC;

constexpr std::size_t kVsPhase = 212;

MenuResult vsEntryKind0() { return MenuResult{}; }

// Answers 1 only when a record is there and its name is not empty; without services it answers 0.
std::uint32_t careerLoaded(kit::Kit& kit) {
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    return record != nullptr && record->name[0] != 0 ? 1 : 0;
}

// One frame of the VS states: the request 2 or 3 the frame after a state
// asked for it, else 0, in the result's second word (kind 0).
MenuResult vsMachine(kit::Kit& kit, VsBytes pool) {
    // Phase 0 sets up, 1 runs the current state, and 2 or 3 is a request held over from the frame
    // before. Handing the request out puts the phase back to 0, so the next run starts again at
    // state 0.
    std::uint32_t& phase = pool.word(kVsPhase);
    if (phase == 2 || phase == 3) {
        kit.work->word(3) = 0;
        if (phase == 2) {
            // Both requests make the same two calls but in opposite order, so merging the branches
            // would reorder them for one of the two.
            kit.setPrompt(kVsMenuPromptSite, 0);
            kit.resetHintPhase(0);
        } else {
            kit.resetHintPhase(0);
            kit.setPrompt(kVsMenuPromptSite, 0);
        }
        MenuResult result;
        result.word(2) = phase;
        phase = 0;
        return result;
    }
    if (phase == 0) {
        kit.resetHintPhase(0);
        phase = 1;
        pool.setByte(vs_at::subState, 0);
        pool.setByte(vs_at::state, 0);
    }
    if (phase == 1) {
        const std::uint32_t s = pool.byte(vs_at::state);
        const unsigned first = findScreenRowByName("vs_state_00");
        // State s must sit s rows after vs_state_00: state 5 is that row plus 5. The row's kind
        // and extra are checked as well, so a row moved or put in between ends in vsNotPorted
        // instead of running another state's handler.
        const std::size_t row = static_cast<std::size_t>(first) + s;
        if (first == kNoScreenRow || s > 13 || row >= screenRows().size() || screenRows()[row].kind != 1 ||
            screenRows()[row].extra != s)
            return vsNotPorted(kit, s);
        const MenuResult result = screenRows()[row].handler(kit, row);
        if (result.kind != 0) return result;
        const std::uint32_t w = result.word(2);
        if (w == 1) {
            // The target is taken first; the loop then wipes bytes 10 to 27 so that the new state
            // finds them zero. The prompt follows from the target: state 5 gets 66, while states 0
            // to 3 and 13 get 113.
            const std::uint8_t next = pool.byte(vs_at::nextState);
            pool.setByte(vs_at::state, next);
            for (std::size_t at = 10; at <= 27; ++at) pool.setByte(at, 0);
            pool.setByte(vs_at::background, 0);
            pool.setByte(vs_at::prompt, next < 4 || next == 13 ? 113 : 66);
        } else if (w == 2 || w == 3) {
            phase = w;
        }
    }
    // A state that sets ownPrompts looks after the prompt and hint strip itself, so both are left
    // alone here.
    if (pool.byte(vs_at::ownPrompts) == 0) {
        kit.setPrompt(kVsMenuPromptSite, pool.byte(vs_at::prompt));
        kit.selectHintStrip(kVsMenuHintSite, pool.byte(vs_at::background));
    }
    return MenuResult{};
}

void backToMainMenu(kit::Kit& kit) {
    kit.setScreen(kVsMenuScreenSite, 4, 2, 1);
    kit.work->word(12) = careerLoaded(kit);
}

MenuResult vsRaceSetUp(kit::Kit& kit, VsBytes pool) {
    const VsRaceEntries request = requireVsRequest(kit, pool.pool);
    const unsigned courseRow = findScreenRowByName("select_course");
    std::uint32_t& step = kit.work->word(1);
    switch (step) {
        case 3:
            step = 4;
            break;
        case 4: {
            // The load's progress lives in pool words 226 and 227, and its pointer leads to word
            // 228. The load object is made afresh each frame, so step and counter must be written
            // back or the next frame would repeat this one.
            auto* words = reinterpret_cast<std::int32_t*>(pool.pool);
            kit::CourseLoad load{asInt(pool.word(226)), asInt(pool.word(227)), 0, words + 228};
            const bool done = kit.courseLoadStep(load, 6, request.course, request.group);
            pool.word(226) = static_cast<std::uint32_t>(load.step);
            pool.word(227) = static_cast<std::uint32_t>(load.counter);
            if (done) {
                step = 5;
                // Runs once, on the frame the load ends, so the card is set up before step 5 first
                // calls its handler.
                if (courseRow != kNoScreenRow)
                    setUpCourseChoice(kit, courseRow, 6, request.course, request.optionA, request.laps, request.group,
                                      kVsMenuCourseSkipSite);
            }
            break;
        }
        case 5: {
            if (courseRow == kNoScreenRow) return vsNotPorted(kit, 12);
            const MenuResult result = screenRows()[courseRow].handler(kit, courseRow);
            if (result.kind != 0) return result;
            if (courseChoiceDone(*kit.work, courseRow)) step = 6;
            break;
        }
        case 6:
            kit.prepareMusicPlayer();
            kit.work->word(9) = 0;
            step = 7;
            break;
        case 7:
            kit.releaseMusicBanks();
            step = 8;
            break;
        default:
            break;
    }
    return vsEntryKind0();
}

} // namespace

VsRaceEntries requireVsRequest(kit::Kit& kit, const std::uint32_t* pool) {
    const kit::KitTables* tables = kit.services != nullptr ? kit.services->tables : nullptr;
    // Each pointer is reached through the one before it, so the order of the tests matters, and
    // they come before vsCarTableOf is called.
    if (tables == nullptr || tables->ext == nullptr || tables->ext->reader == nullptr)
        core::contractViolated(
            "the VS menu's race needs the executable's car table: the menus ran with no executable tables");
    VsRaceEntries request = vsRaceEntries(pool, vsCarTableOf(kit));
    if (request.ok != 1) core::contractViolated(request.failure.c_str());
    return request;
}

MenuResult vsEntry(kit::Kit& kit, std::size_t) {
    VsBytes pool{vsPool(*kit.work)};
    std::uint32_t& step = kit.work->word(1);
    switch (step) {
        case 0:
            step = 1;
            kit.work->word(10) = 0;
            return MenuResult{};
        case 1:
            if (kit.queryAndRecord(kVsMenuQuerySite, 887, 9, 2) == 1) step = 2;
            return MenuResult{};
        case 2: {
            const MenuResult result = vsMachine(kit, pool);
            if (result.kind != 0) return result;
            if (result.word(2) == 2) {
                step = 3;
                kit.work->word(3) = 0;
            } else if (result.word(2) == 3) {
                backToMainMenu(kit);
                kit.work->word(3) = 0;
                kit.startMessage(kVsMenuMessageSite, static_cast<std::int32_t>(kit.work->word(69)));
            }
            return MenuResult{};
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
            return vsRaceSetUp(kit, pool);
        case 8: {
            const VsRaceEntries request = requireVsRequest(kit, pool.pool);
            const auto word = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
            return kit::buildRaceChoice(kit, {word(request.course), word(request.optionA), word(request.laps), 0,
                                              word(request.mode), word(request.group), 6, 0});
        }
        case 14:
            if (kit.queryGame(kVsMenuQuerySite, 0x24C838, {0}) != 1) return MenuResult{};
            kit.resetMessageLine();
            kit.ensureMenuMusic(kVsMenuMusicQuerySite, kVsMenuMusicStartSite);
            // Word 28 picks the way out: 0 leaves for the main menu, any other value restarts the
            // VS menu from step 0.
            if (kit.work->word(28) == 0)
                backToMainMenu(kit);
            else
                step = 0;
            return MenuResult{};
        default:
            return MenuResult{};
    }
}

} // namespace varnel::ui::menu::screens
