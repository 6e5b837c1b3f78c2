/*
 * Runs the garage screen one step per frame as a state machine held in shared menu words: word 1
 * is the state, word 10 the phase within it. Each frame rebuilds the car and item lists from the
 * career record, copies the row's pool out of the menu work, runs the step for the state, draws,
 * and writes the pool back. The menu state leads through a loading state to a viewer state, and
 * from the two car viewers into a show sequence that returns to the same viewer. Loaders leave
 * their item count in the pool, which the viewer then uses as its cursor range.
 */
#include "ui/menu/screens/garage/garage.hpp"

#include "ui/menu/screens/career_panel.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <bit>
#include <cstddef>

namespace varnel::ui::menu::screens {

namespace {

// Targets of the host calls, passed as the second argument of callGame and queryGame; the query,
// start and stop entries are shared by the menu music and the show music.
constexpr std::uint32_t kGarMusicQuery = 0x2A1008;
constexpr std::uint32_t kGarMusicStart = 0x2A1118;
constexpr std::uint32_t kGarMusicStop = 0x2A13A0;
constexpr std::uint32_t kGarMusicReady = 0x2A1340;
constexpr std::uint32_t kGarMusicGo = 0x2A1360;
constexpr std::uint32_t kGarMusicPair = 0x2A12F0;
constexpr std::uint32_t kGarRampRaise = 0x299438;
constexpr std::uint32_t kGarRampFade = 0x299418;
constexpr std::uint32_t kGarPictureLoad = 0x222258;
constexpr std::uint32_t kGarCarStep = 0x274240;
constexpr std::uint16_t kGarStartButton = 0x0800;

// Call-site values, passed as the first argument of the kit calls so that each call is tied to a
// place in the screen.
constexpr std::uint32_t kGarHintSite = 0x27B000;
constexpr std::uint32_t kGarFadeInSite = 0x27B010;
constexpr std::uint32_t kGarMessageSite = 0x27B020;
constexpr std::uint32_t kGarCursorSite = 0x27B030;
constexpr std::uint32_t kGarDecideSite = 0x27B040;
constexpr std::uint32_t kGarCancelSite = 0x27B050;
constexpr std::uint32_t kGarCueSite = 0x27B060;
constexpr std::uint32_t kGarFadeOutSite = 0x27B070;
constexpr std::uint32_t kGarScreenSite = 0x27B080;
constexpr std::uint32_t kGarLoadSite = 0x27B090;
constexpr std::uint32_t kGarPictureSite = 0x27B0A0;
constexpr std::uint32_t kGarGateSite = 0x27B7B4; // the host's car gate knows this site
constexpr std::uint32_t kGarMusicSite = 0x27B0B0;
constexpr std::uint32_t kGarViewHintSite = 0x27B400;
constexpr std::uint32_t kGarViewFadeInSite = 0x27B410;
constexpr std::uint32_t kGarViewCursorSite = 0x27B420;
constexpr std::uint32_t kGarViewCancelSite = 0x27B430;
constexpr std::uint32_t kGarViewFadeOutSite = 0x27B440;
constexpr std::uint32_t kGarViewCueSite = 0x27B450;
constexpr std::uint32_t kGarViewMusicSite = 0x27B460;
constexpr std::uint32_t kGarShowMusicSite = 0x27B500;
constexpr std::uint32_t kGarShowFadeInSite = 0x27B510;

// The record's bytes the garage reads.
static_assert(offsetof(career::CareerRecord, difficulty) == 26 && offsetof(career::CareerRecord, carState) == 93 &&
              offsetof(career::CareerRecord, lastCar) == 130 && offsetof(career::CareerRecord, marksA) == 8636 &&
              offsetof(career::CareerRecord, marksB) == 8644);

// The picture groups of the first items, by item.
constexpr std::array<std::int32_t, 8> kGarFirstItemGroups = {14, 10, 11, 12, 13, 15, 8, 9};

void garPrompt(kit::Kit& kit, std::int32_t prompt) { kit.work->word(15) = static_cast<std::uint32_t>(prompt); }
std::int32_t garState(const kit::Kit& kit) { return wordOf(kit, 1); }
void garSetState(kit::Kit& kit, std::int32_t state) { kit.work->word(1) = static_cast<std::uint32_t>(state); }
// Phase 0 fades in, 1 takes input, 2 fades out after a decide and 3 fades out after a cancel. Menu
// and viewer share this word, so whoever changes state sets it back to 0 to make the next screen
// fade in.
void garSetPhase(kit::Kit& kit, std::int32_t phase) { kit.work->word(10) = static_cast<std::uint32_t>(phase); }
// Sign-extends the low half of word 91, so 0xFFFF reads as -1. No car is listed under a negative
// kind, so such a value gives an empty kindCars.
std::int32_t garChosenKind(const kit::Kit& kit) { return static_cast<std::int16_t>(kit.work->word(91) & 0xFFFFu); }
void garCue(kit::Kit& kit, std::uint32_t site, std::int32_t cue) { kit.callGame(site, kCue, {cue, 0xFFFF, 3}); }

std::int32_t garCarRow(const kit::Kit& kit, std::uint32_t car, std::int32_t i) {
    return static_cast<std::int32_t>(carRowValueOf(kit, car, i));
}

// Callers run this once their fade-out has finished, and then set word 11 to 2 themselves.
void garLeaveToCarousel(kit::Kit& kit) {
    kit.startMessage(kGarMessageSite, wordOf(kit, 69));
    kit.setScreen(kGarScreenSite, 21, -1, 1);
}

// State 2: one picture of an owned car a frame, then the viewer's set.
void garLoadOwnedCars(kit::Kit& kit, const GarageList& list, GaragePool& pool) {
    // Asks for the same car's picture on each frame until the answer is 1, and only then moves on.
    // The end test is an equality, so ownedCount must be at least 1; the menu ensures that by
    // refusing this entry when no kind has cars.
    if (pool.subStep == 0) {
        const std::uint32_t car = list.ownedCars[pool.progress % 27];
        if (kit.queryGame(kGarPictureSite, kGarPictureLoad, {0, wrapAdd(542, garCarRow(kit, car, 1)), 0}) == 1) {
            pool.progress += 1;
            if (pool.progress == list.ownedCount) {
                pool.subStep = 1;
                // The viewer takes its cursor range from loaded, while progress is cleared for the
                // next loader.
                pool.loaded = list.ownedCount;
                pool.progress = 0;
            }
        }
    } else if (pool.subStep == 1 && kit.queryAndRecord(kGarLoadSite, 745, 1, 2) == 1) {
        garSetState(kit, 16);
        kit.fadeInStep(kGarFadeInSite);
        pool.subStep = 0;
    }
}

// States 3 and 4: the items' pictures, a pause of one frame an item, then
// the viewer's set.
void garLoadItems(kit::Kit& kit, const GarageList& list, GaragePool& pool, bool first) {
    // The count must not be 0, because progress is compared after it has been raised; the menu
    // refuses entries 2 and 3 when their list is empty.
    const std::uint32_t count = first ? list.firstCount : list.secondCount;
    switch (pool.subStep) {
        case 0:
            pool.subStep = 1;
            pool.progress = 0;
            break;
        case 1: {
            const std::uint32_t k = first ? list.firstItems[pool.progress % 8] : list.secondItems[pool.progress % 8];
            // Groups lie two apart from 640. Second items 0 to 7 use 640 to 654 directly, while
            // first items go through the table, whose values 8 to 15 give 656 to 670, so the two
            // sets do not overlap. First item 0 maps to 14, hence 640 + 28 = 668.
            const std::int32_t group =
                first ? 640 + 2 * kGarFirstItemGroups[k & 7] : wrapAdd(640, wrapMul(2, asInt(k)));
            if (kit.queryAndRecord(kGarLoadSite, group, 2, 2) == 1) {
                pool.progress += 1;
                if (pool.progress == count) {
                    pool.subStep = 2;
                    pool.loaded = count;
                    pool.progress = 0;
                }
            }
            break;
        }
        // Reuses progress, zeroed by the previous step, as a frame counter: with three items this
        // step lasts three frames.
        case 2:
            pool.progress += 1;
            if (pool.progress == count) pool.subStep = 3;
            break;
        case 3:
            if (kit.queryAndRecord(kGarLoadSite, 748, 1, 2) == 1) {
                garSetState(kit, first ? 18 : 19);
                // subStep has to go back to 0 here, since the menu clears progress but not subStep
                // before it enters a loader.
                pool.subStep = 0;
                kit.fadeInStep(kGarFadeInSite);
            }
            break;
        default:
            break;
    }
}

// State 6: the models of the kind's cars, one after the other; the gate
// answers the index while a model is loading and the index + 1 once ready.
void garLoadKindModels(kit::Kit& kit, const GarageList& list, GaragePool& pool) {
    // Same prompt base as states 1 and 5, so the kind's text stays up while its models load.
    garPrompt(kit, wrapAdd(garChosenKind(kit), 9));
    const std::uint32_t car = list.kindCars[pool.progress % 27];
    const std::int32_t answer =
        kit.queryGame(kGarGateSite, kGarCarStep, {garCarRow(kit, car, 0), -1, -1, asInt(pool.progress)});
    // With three cars and progress 2, an answer of 2 means wait and 3 means ready; progress then
    // becomes 3, equals kindCount and opens the viewer. Progress is not cleared here but on the
    // way from state 1 to 5.
    if (answer != wrapAdd(asInt(pool.progress), 1)) return;
    pool.progress = static_cast<std::uint32_t>(answer);
    if (pool.progress == list.kindCount) {
        garSetState(kit, 17);
        kit.fadeInStep(kGarFadeInSite);
        pool.loaded = list.kindCount;
    }
}

// Goes back to a viewer without reloading: loaded and the cursor in word 11 are left alone here.
// The viewer adds 1 to word 24 per frame, so from -120 it reaches 1, the value that starts the
// garage music, on the 121st viewer frame.
void garReturnToView(kit::Kit& kit, std::int32_t state) {
    kit.work->word(24) = static_cast<std::uint32_t>(-120);
    kit.callGame(kGarShowMusicSite, kGarRampFade, {2, 120});
    kit.work->word(3) = 4;
    garSetState(kit, state);
    garSetPhase(kit, 0);
    kit.fadeInStep(kGarShowFadeInSite);
}

// Unpacks the row's eight pool words into a local copy. The order must match garPoolOut word for
// word, and rowX is kept as raw float bits, so a plain numeric cast on either side would corrupt
// it.
GaragePool garPoolIn(const MenuWork& work, int row) {
    GaragePool pool;
    pool.progress = work.pool(row, 0);
    pool.loaded = work.pool(row, 1);
    pool.subStep = work.pool(row, 2);
    pool.viewerOpen = work.pool(row, 3);
    pool.rowX = std::bit_cast<float>(work.pool(row, 4));
    pool.pictureStep = work.pool(row, 5);
    pool.panelSteps = {work.pool(row, 6), work.pool(row, 7)};
    return pool;
}

void garPoolOut(MenuWork& work, int row, const GaragePool& pool) {
    work.pool(row, 0) = pool.progress;
    work.pool(row, 1) = pool.loaded;
    work.pool(row, 2) = pool.subStep;
    work.pool(row, 3) = pool.viewerOpen;
    work.pool(row, 4) = std::bit_cast<std::uint32_t>(pool.rowX);
    work.pool(row, 5) = pool.pictureStep;
    work.pool(row, 6) = pool.panelSteps[0];
    work.pool(row, 7) = pool.panelSteps[1];
}

} // namespace

// Sorts a car index into a kind: from 18 up it is 2, below that the remainder by 3 decides, and
// remainder 2 has no kind. So 7 gives 1, 8 gives -1 and 20 gives 2.
std::int32_t garageCarKind(std::uint32_t j) {
    if (j >= 18) return 2;
    return j % 3 == 2 ? -1 : static_cast<std::int32_t>(j % 3);
}

GarageList buildGarageList(const career::CareerRecord& record, std::int32_t kind) {
    GarageList list;
    std::array<bool, 3> kindHasCars{};
    for (std::uint32_t j = 0; j < 27; ++j) {
        // The state byte is read as signed, so values from 0x80 up count as negative and the car
        // is skipped, just like 0 and 1.
        if (static_cast<std::int8_t>(record.carState[j]) <= 1) continue;
        list.ownedCars[list.ownedCount++] = j;
        const std::int32_t k = garageCarKind(j);
        // A car without a kind stays in ownedCars but joins no kind list; the check also keeps -1
        // from being used as an index.
        if (k < 0) continue;
        kindHasCars[static_cast<std::size_t>(k)] = true;
        if (k == kind) list.kindCars[list.kindCount++] = j;
    }
    // Packs the kinds that have cars in ascending order: cars of kinds 0 and 2 give carKinds 0, 2
    // and a count of 2, so a position in this list is not itself a kind.
    for (std::int32_t k = 0; k < 3; ++k)
        if (kindHasCars[static_cast<std::size_t>(k)]) list.carKinds[list.kindsWithCars++] = k;
    for (std::uint32_t k = 0; k < 8; ++k) {
        if (record.marksA[k] == 1) list.firstItems[list.firstCount++] = k;
        if (record.marksB[k] == 1) list.secondItems[list.secondCount++] = k;
    }
    return list;
}

// Raises the ramp first, then starts 4 unless the query already answers 4, so calling it again
// does not restart what is playing.
void garageMusic(kit::Kit& kit) {
    kit.callGame(kGarMusicSite, kGarRampRaise, {2, 1});
    if (kit.callGame(kGarMusicSite, kGarMusicQuery) != 4) kit.callGame(kGarMusicSite, kGarMusicStart, {4, 0});
}

void garageMenuStep(kit::Kit& kit, const GarageList& list, GaragePool& pool) {
    MenuWork& w = *kit.work;
    kit.selectHintStrip(kGarHintSite, 2);
    if (w.word(10) == 0) {
        const std::int32_t step = kit.fadeInStep(kGarFadeInSite);
        if (step == 1) {
            garSetPhase(kit, 1);
            w.word(11) = 0;
        } else if (step == 2) {
            w.word(18) = 0;
            w.word(19) = 0;
            w.word(24) = 0;
            kit.startMessage(kGarMessageSite, wordOf(kit, 111));
            garPrompt(kit, 1);
        }
    }
    if (w.word(10) == 1) {
        // Word 8 counts frames since the last cursor move or refusal. A refusal shows prompt 7 and
        // zeroes it, so the entry's own prompt comes back 80 frames later.
        if (w.word(8) == 80) garPrompt(kit, wrapAdd(wordOf(kit, 12), 2));
        if (kit.moveCursor(kGarCursorSite, 5, 0, 0, 0)) {
            w.word(8) = 0;
            garPrompt(kit, wrapAdd(wordOf(kit, 12), 2));
        }
    }
    // Phase 2 re-enters this block each frame until the fade-out is done, without polling the
    // button again. The cursor moves only in phase 1, so the entry cannot change during the fade.
    if (w.word(10) == 2 || (w.word(10) == 1 && kit.decidePressed(kGarDecideSite, 0) != 0)) {
        const std::int32_t entry = wordOf(kit, 12);
        const bool refused = ((entry == 0 || entry == 1) && list.kindsWithCars == 0) ||
                             (entry == 2 && list.firstCount == 0) || (entry == 3 && list.secondCount == 0);
        if (refused) {
            garCue(kit, kGarCueSite, 565);
            garPrompt(kit, 7);
            w.word(8) = 0;
        } else if (!kit.fadeOutStep(kGarFadeOutSite)) {
            garSetPhase(kit, 2);
        } else {
            if (entry == 4) {
                garLeaveToCarousel(kit);
                w.word(11) = 2;
            } else {
                // Entries 0 to 3 become states 1 to 4: the kind choice, the owned cars, the first
                // items and the second items.
                garSetState(kit, wrapAdd(entry, 1));
            }
            w.word(7) = 20;
            pool.progress = 0;
            garSetPhase(kit, 0);
        }
    }
    // Runs after the decide block, so an accepted decide has already left phase 1 and wins over a
    // cancel pressed in the same frame.
    if (w.word(10) == 3 || (w.word(10) == 1 && kit.cancelPressed(kGarCancelSite, 0) != 0)) {
        if (!kit.fadeOutStep(kGarFadeOutSite)) {
            garSetPhase(kit, 3);
        } else {
            garLeaveToCarousel(kit);
            garSetPhase(kit, 0);
            w.word(11) = 2;
        }
    }
}

void garageViewStep(kit::Kit& kit, const GarageList& list, GaragePool& pool) {
    MenuWork& w = *kit.work;
    const std::int32_t state = garState(kit);
    kit.selectHintStrip(kGarViewHintSite, pool.loaded == 1 ? 14 : 13);
    w.word(24) += 1;
    // Tests for exactly 1 so the music is set up once per visit, either on the first frame or
    // after the negative count left by garReturnToView has run out.
    if (w.word(24) == 1) garageMusic(kit);
    if (w.word(10) == 0 && kit.fadeInStep(kGarViewFadeInSite) == 1) garSetPhase(kit, 1);
    if (w.word(10) == 1) {
        if (kit.moveCursor(kGarViewCursorSite, asInt(pool.loaded), 3, 0, 3)) w.word(8) = 0;
        // The remainder keeps the index inside the 27-entry car arrays; the item arrays hold 8 and
        // are masked with 7 below.
        const std::uint32_t at = w.word(11) % 27;
        switch (state) {
            case 17:
                garPrompt(kit, wrapAdd(garCarRow(kit, list.kindCars[at], 0), 12));
                break;
            case 16:
                garPrompt(kit, wrapAdd(asInt(list.ownedCars[at]), 35));
                break;
            case 18: {
                const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
                // Each difficulty has its own block of eight prompts from 65: difficulty 2 with
                // item 3 gives 16 + 3 + 65 = 84. Difficulties 0 to 2 end at 88, right before the
                // second items' prompts at 89.
                const std::int32_t offset = wrapMul(record != nullptr ? record->difficulty : 0, 8);
                garPrompt(kit, wrapAdd(wrapAdd(offset, asInt(list.firstItems[at & 7])), 65));
                break;
            }
            default:
                garPrompt(kit, wrapAdd(asInt(list.secondItems[at & 7]), 89));
                break;
        }
    }
    if (w.word(10) == 3 || (w.word(10) == 1 && kit.cancelPressed(kGarViewCancelSite, 0) != 0)) {
        if (!kit.fadeOutStep(kGarViewFadeOutSite)) {
            garSetPhase(kit, 3);
        } else {
            garSetState(kit, 0);
            garSetPhase(kit, 0);
            w.word(11) = 0;
            w.word(12) = 0;
            pool.viewerOpen = 0;
            // A count still below zero means the delayed start has not happened yet. The menu does
            // not advance word 24, so the music is started now instead of being lost.
            if (wordOf(kit, 24) < 0 && kit.callGame(kGarViewMusicSite, kGarMusicQuery) != 4) garageMusic(kit);
        }
    }
    // Start is read from the first pad's newly pressed buttons and counts only in the two car
    // viewers. A cancel in the same frame wins, because the block above has already changed the
    // phase.
    const bool start = kit.pads != nullptr && ((*kit.pads)[0].pressed & kGarStartButton) != 0;
    if (w.word(10) == 2 || (w.word(10) == 1 && (state == 16 || state == 17) && start)) {
        garCue(kit, kGarViewCueSite, 2);
        const std::uint32_t at = w.word(11) % 27;
        career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
        if (state == 17) {
            garSetState(kit, 20);
            // The show steps wait on word 7: state 20 for -1 and state 25 for 0, so each path
            // starts one below its target.
            w.word(7) = static_cast<std::uint32_t>(-2);
            if (record != nullptr) record->lastCar = static_cast<std::uint16_t>(list.kindCars[at]);
        } else if (state == 16) {
            garSetState(kit, 24);
            w.word(7) = static_cast<std::uint32_t>(-1);
            if (record != nullptr) record->lastCar = static_cast<std::uint16_t>(list.ownedCars[at]);
            // Stops the garage music before asking for 3; state 24 then holds the show until the
            // music reports ready.
            kit.callGame(kGarViewMusicSite, kGarMusicStop);
            kit.callGame(kGarViewMusicSite, kGarRampRaise, {2, 1});
            if (kit.callGame(kGarViewMusicSite, kGarMusicQuery) != 3)
                kit.callGame(kGarViewMusicSite, kGarMusicStart, {3, 1});
        }
    }
}

// Steps the two show sequences: 20, 21, 22 from a kind's cars back to viewer 17, and 24 to 27 from
// the owned cars back to viewer 16. States without a case do nothing here.
void garageShowStep(kit::Kit& kit, GaragePool& pool) {
    MenuWork& w = *kit.work;
    switch (garState(kit)) {
        case 20:
            careerPanelStep(kit, pool.panelSteps.data());
            if (wordOf(kit, 7) == -1) {
                w.word(2) = 1;
                garSetState(kit, 21);
                w.word(7) = 0;
                w.word(3) = 0;
                kit.callGame(kGarShowMusicSite, kGarMusicStop);
                kit.callGame(kGarShowMusicSite, kGarRampRaise, {2, 1});
            }
            break;
        case 21:
            careerPanelStep(kit, pool.panelSteps.data());
            // Word 2 was set to 1 on leaving state 20; the value 2 marks the end of the panel's
            // part.
            if (w.word(2) == 2) garSetState(kit, 22);
            break;
        case 22:
            garReturnToView(kit, 17);
            break;
        case 24:
            if (kit.callGame(kGarShowMusicSite, kGarMusicReady) == 1) garSetState(kit, 25);
            break;
        case 25:
            careerPanelStep(kit, pool.panelSteps.data());
            if (w.word(7) == 0) {
                w.word(2) = 2;
                garSetState(kit, 26);
                w.word(3) = 0;
                kit.callGame(kGarShowMusicSite, kGarMusicGo);
                kit.callGame(kGarShowMusicSite, kGarMusicPair, {1});
            }
            break;
        // This case only keeps the panel running and does not change the state itself; the return
        // to the viewer happens once word 1 holds 27.
        case 26:
            careerPanelStep(kit, pool.panelSteps.data());
            break;
        case 27:
            garReturnToView(kit, 16);
            break;
        default:
            break;
    }
}

MenuResult garage(kit::Kit& kit, std::size_t row) {
    MenuWork& w = *kit.work;
    const int r = static_cast<int>(row);
    // Stands in when there are no services or no career, so the list can be built without a null
    // check.
    static const career::CareerRecord kGarNoCareer{};
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    const GarageList list = buildGarageList(record != nullptr ? *record : kGarNoCareer, garChosenKind(kit));
    GaragePool pool = garPoolIn(w, r);
    // Taken before the step runs: one state is handled per frame, and a change made by the step
    // takes effect on the next one.
    const std::int32_t state = garState(kit);
    switch (state) {
        case 0:
            garageMenuStep(kit, list, pool);
            break;
        case 1:
            kit.selectHintStrip(kGarHintSite, list.kindsWithCars < 2 ? 12 : 2);
            garageCategoryStep(kit, list);
            drawGarageCategories(kit, list);
            garPrompt(kit, wrapAdd(garageKindOfEntry(list, wordOf(kit, 12)), 9));
            // The category step reports its result through the state word. A 2 means a kind was
            // chosen and must be turned into 5 at once, or the next frame would run the owned-car
            // loader, which is also state 2.
            if (garState(kit) == 2) {
                garSetState(kit, 5);
                pool.progress = 0;
            } else if (garState(kit) == 0) {
                w.word(12) = 0;
            }
            break;
        case 2:
            garLoadOwnedCars(kit, list, pool);
            break;
        case 3:
        case 4:
            garLoadItems(kit, list, pool, state == 3);
            break;
        case 5:
            garPrompt(kit, wrapAdd(garChosenKind(kit), 9));
            if (loadCarViewPictures(kit, pool.pictureStep) == 1) garSetState(kit, 6);
            break;
        case 6:
            garLoadKindModels(kit, list, pool);
            break;
        case 16:
        case 17:
        case 18:
        case 19:
            garageViewStep(kit, list, pool);
            break;
        default:
            garageShowStep(kit, pool);
            break;
    }
    w.word(8) += 1;
    // Read again because the step may have changed it: on the frame that enters 21 or 26 the
    // garage is already no longer drawn.
    const std::int32_t now = garState(kit);
    if (now != 21 && now != 26) drawGarage(kit, pool, list, pool.loaded);
    // The pool is a local copy, so without this write-back loading progress, sub-steps and panel
    // steps would start from the old values next frame.
    garPoolOut(w, r, pool);
    return {};
}

} // namespace varnel::ui::menu::screens
