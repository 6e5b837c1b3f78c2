// The garage: what its list holds, its menu's refusals, the loads that wait
// on the host's answers, the viewers' cursor, Start and way out, the kind
// choice, and the commands and angles it leaves for the menus' 3D scene.

#include "ui/menu/screens/garage/garage.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "support/menu_harness.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace varnel::ui::menu::screens {
namespace garage_test {

using test::menu::MenuHarness;
namespace kinds = kit::kinds;

constexpr std::uint16_t kCross = 0x0040;
constexpr std::uint16_t kTriangle = 0x0010;
constexpr std::uint16_t kStart = 0x0800;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kLeft = 0x8000;

constexpr std::uint32_t kCueRoutine = 0x2A0440;
constexpr std::uint32_t kMusicQuery = 0x2A1008;
constexpr std::uint32_t kMusicStart = 0x2A1118;

void press(MenuHarness& h, std::uint16_t buttons) {
    flow::PadWords pad{};
    pad.now = pad.pressed = pad.repeat = buttons;
    pad.decide = buttons & 0x0840;
    pad.cancel = buttons & kTriangle;
    h.pads[0] = pad;
}

MenuResult frame(MenuHarness& h, std::uint16_t buttons = 0) {
    press(h, buttons);
    h.newFrame();
    return garage(h.kit, findScreenRowByName("garage"));
}

int garageRow() { return static_cast<int>(findScreenRowByName("garage")); }
std::uint32_t& poolWord(MenuHarness& h, std::size_t i) { return h.work.pool(garageRow(), i); }

// The cues played (first argument of every call of the cue routine).
std::vector<std::int32_t> cues(const MenuHarness& h) {
    std::vector<std::int32_t> found;
    for (const auto& c : h.services.of(kCueRoutine)) found.push_back(c.args.at(0));
    return found;
}

// A career that owns the cars and items given.
void own(MenuHarness& h, const std::vector<std::size_t>& cars, const std::vector<std::size_t>& first = {},
         const std::vector<std::size_t>& second = {}) {
    for (const std::size_t j : cars) h.career.carState[j] = 2;
    for (const std::size_t k : first) h.career.marksA[k] = 1;
    for (const std::size_t k : second) h.career.marksB[k] = 1;
}

// Frames until the state changes (at most `limit`); the frames run.
int runUntilState(MenuHarness& h, std::uint32_t state, int limit = 80) {
    for (int n = 1; n <= limit; ++n) {
        frame(h);
        if (h.work.word(1) == state) return n;
    }
    return -1;
}

TEST(GarageList, ListsTheOwnedCarsByKindAndTheItemsSetToOne) {
    MenuHarness h;
    own(h, {0, 1, 2, 3, 5, 18, 26}, {0, 7}, {2});
    h.career.carState[4] = 1;    // open but not won
    h.career.carState[6] = 0x80; // a signed byte below 2
    h.career.marksA[3] = 2;      // only 1 marks an item
    const career::CareerRecord& image = h.career;
    struct Case {
        std::int32_t kind;
        std::vector<std::uint32_t> cars;
    };
    for (const Case& c : {Case{0, {0, 3}}, Case{1, {1}}, Case{2, {18, 26}}, Case{3, {}}, Case{-1, {}}}) {
        const GarageList list = buildGarageList(image, c.kind);
        EXPECT_EQ(std::vector<std::uint32_t>(list.kindCars.begin(), list.kindCars.begin() + list.kindCount), c.cars)
            << "kind " << c.kind;
        EXPECT_EQ(std::vector<std::uint32_t>(list.ownedCars.begin(), list.ownedCars.begin() + list.ownedCount),
                  (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 18, 26}))
            << "cars 2 and 5 belong to no kind but are owned";
        EXPECT_EQ(list.kindsWithCars, 3u);
    }
    const GarageList list = buildGarageList(image, 0);
    EXPECT_EQ(std::vector<std::uint32_t>(list.firstItems.begin(), list.firstItems.begin() + list.firstCount),
              (std::vector<std::uint32_t>{0, 7}));
    EXPECT_EQ(std::vector<std::uint32_t>(list.secondItems.begin(), list.secondItems.begin() + list.secondCount),
              (std::vector<std::uint32_t>{2}));

    MenuHarness lone;
    own(lone, {2, 5, 8});
    EXPECT_EQ(buildGarageList(lone.career, 0).kindsWithCars, 0u) << "cars of no kind";
}

// The menu faded in, its cursor on the entry.
void onMenuEntry(MenuHarness& h, std::uint32_t entry) {
    h.setEvenEaseCurve();
    h.work.word(10) = 1;
    h.work.word(12) = entry;
}

TEST(GarageMenu, RefusesAnEntryWithNothingToShowAndOpensTheOthers) {
    struct Case {
        const char* what;
        std::vector<std::size_t> cars, first, second;
        std::uint32_t entry;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"no cars: by kind", {}, {1}, {1}, 0, true},
        {"no cars: all cars", {}, {1}, {1}, 1, true},
        {"cars of no kind: all cars", {2, 5}, {}, {}, 1, true},
        {"no first items", {0}, {}, {1}, 2, true},
        {"no second items", {0}, {1}, {}, 3, true},
        {"a car: by kind", {0}, {}, {}, 0, false},
        {"a car: all cars", {18}, {}, {}, 1, false},
        {"first items", {}, {4}, {}, 2, false},
        {"second items", {}, {}, {4}, 3, false},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, c.cars, c.first, c.second);
        onMenuEntry(h, c.entry);
        h.work.word(8) = 33;
        frame(h, kCross);
        if (c.refused) {
            EXPECT_EQ(cues(h), (std::vector<std::int32_t>{2, 565})) << c.what << ": decide's cue, then the refusal";
            EXPECT_EQ(h.work.word(15), 7u) << c.what;
            EXPECT_EQ(h.work.word(8), 1u) << c.what << ": cleared, then the frame's count";
            EXPECT_EQ(h.work.word(10), 1u) << c.what << ": no fade";
            continue;
        }
        EXPECT_EQ(h.work.word(10), 2u) << c.what << ": fading out";
        poolWord(h, 0) = 9;
        EXPECT_GT(runUntilState(h, c.entry + 1), 0) << c.what;
        EXPECT_EQ(h.work.word(10), 0u) << c.what;
        EXPECT_EQ(h.work.word(7), 20u) << c.what;
        EXPECT_EQ(cues(h), (std::vector<std::int32_t>{2})) << c.what;
    }
}

TEST(GarageMenu, LeavesForTheCarouselOnItsLastEntryOrOnCancel) {
    for (const std::uint16_t button : {kCross, kTriangle}) {
        MenuHarness h;
        onMenuEntry(h, button == kCross ? 4 : 1);
        h.work.word(69) = 42;
        frame(h, button);
        for (int n = 0; n < 40 && h.work.word(4) != 21; ++n) frame(h);
        EXPECT_EQ(h.work.word(4), 21u) << "the carousel";
        EXPECT_EQ(h.work.word(11), 2u) << "on the garage's own item";
        EXPECT_EQ(h.work.word(10), 0u);
        EXPECT_EQ(h.work.word(488), 42u) << "the message in work word 69 starts";
    }
}

// The menu shows hint strip layout 2; the kind choice first selects layout 12
// while fewer than two kinds have cars, else 2 (its step then selects its
// own).
TEST(GarageMenu, EachPageSelectsItsHintStrip) {
    struct Case {
        std::uint32_t state;
        std::vector<std::size_t> cars; // 0 and 3 of the first kind, 18 of the third
        std::int32_t strip;
    };
    const Case cases[] = {{0, {0}, 2}, {1, {}, 12}, {1, {0, 3}, 12}, {1, {0, 18}, 2}};
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, c.cars);
        h.setEvenEaseCurve();
        h.work.word(1) = c.state;
        h.work.word(10) = 1;
        frame(h);
        std::vector<std::int32_t> strips;
        for (const auto& r : h.recordsOf(kinds::selectHintStrip)) strips.push_back(r.args[0]);
        ASSERT_FALSE(strips.empty());
        EXPECT_EQ(strips.front(), c.strip) << c.state << " " << c.cars.size();
        if (c.state == 0) {
            EXPECT_EQ(strips.size(), 1u);
        }
    }
}

TEST(GarageMenu, FadesInThenPromptsTheEntryAfterEightyFrames) {
    MenuHarness h;
    h.setEvenEaseCurve();
    h.work.word(111) = 5;
    h.work.word(18) = 77;
    frame(h);
    EXPECT_EQ(h.work.word(15), 1u) << "the first fade step";
    EXPECT_EQ(h.work.word(18), 0u) << "the camera angles cleared";
    EXPECT_EQ(h.work.word(488), 5u) << "the message in work word 111 starts";
    for (int n = 0; n < 40 && h.work.word(10) == 0; ++n) frame(h);
    EXPECT_EQ(h.work.word(10), 1u) << "faded in";
    h.work.word(12) = 3;
    h.work.word(8) = 80;
    frame(h);
    EXPECT_EQ(h.work.word(15), 5u) << "entry 3's prompt";
    frame(h, kDown);
    EXPECT_EQ(h.work.word(12), 4u);
    EXPECT_EQ(h.work.word(15), 6u);
    EXPECT_EQ(h.work.word(8), 1u);
    frame(h, kDown);
    EXPECT_EQ(h.work.word(12), 0u) << "the menu wraps";
}

// The viewer of the state, faded in, over the loaded count.
void inViewer(MenuHarness& h, std::uint32_t state, std::uint32_t loaded, std::uint32_t cursor = 0) {
    h.setEvenEaseCurve();
    h.work.word(1) = state;
    h.work.word(10) = 1;
    h.work.word(11) = cursor;
    h.work.word(24) = 5;
    poolWord(h, 1) = loaded;
}

TEST(GarageViewer, TurnsWithoutWrappingAndShowsTheLoneItemsLayout) {
    struct Case {
        std::uint32_t state, loaded, cursor;
        std::uint16_t button;
        std::uint32_t after;
        std::int32_t layout;
    };
    const std::vector<Case> cases = {
        {17, 3, 2, kRight, 2, 13}, {17, 3, 0, kLeft, 0, 13},  {17, 3, 1, kRight, 2, 13},
        {17, 1, 0, kRight, 0, 14}, {16, 5, 4, kRight, 4, 13}, {18, 1, 0, kLeft, 0, 14},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, {0, 3, 6, 9, 12}, {1}, {1});
        inViewer(h, c.state, c.loaded, c.cursor);
        frame(h, c.button);
        EXPECT_EQ(h.work.word(11), c.after) << "state " << c.state << " from " << c.cursor;
        EXPECT_EQ(h.work.word(473), static_cast<std::uint32_t>(c.layout)) << "state " << c.state;
        EXPECT_EQ(cues(h).empty(), c.after == c.cursor) << "a move plays cue 3";
    }
}

TEST(GarageViewer, StartChoosesTheShownCarOnlyInTheCarViewers) {
    struct Case {
        std::uint32_t state;
        std::uint32_t next;
        std::int32_t panelCounter;
        std::uint16_t car;
    };
    // Kind 0's cars are 0, 3, 6; every owned car: 0, 3, 6, 19.
    for (const Case c : {Case{17, 20, -2, 6}, Case{16, 24, -1, 6}, Case{18, 18, 0, 1}, Case{19, 19, 0, 1}}) {
        MenuHarness h;
        own(h, {0, 3, 6, 19}, {1, 2, 3}, {1, 2, 3});
        h.career.lastCar = 1;
        inViewer(h, c.state, 3, 2);
        frame(h, kStart);
        EXPECT_EQ(h.work.word(1), c.next) << "state " << c.state;
        EXPECT_EQ(h.career.lastCar, c.car) << "state " << c.state;
        if (c.next == c.state) {
            EXPECT_TRUE(cues(h).empty()) << "the item viewers only show";
            continue;
        }
        EXPECT_EQ(cues(h), (std::vector<std::int32_t>{2})) << "state " << c.state;
        EXPECT_EQ(static_cast<std::int32_t>(h.work.word(7)), c.panelCounter);
        EXPECT_EQ(h.services.of(kMusicStart).size(), c.state == 16 ? 1u : 0u)
            << "the all-cars viewer asks for the panel's music";
        if (c.state == 16) {
            // The music stops, its ramp is raised (2, 1) and track 3 starts (3, 1).
            EXPECT_EQ(h.services.of(0x2A13A0).size(), 1u);
            ASSERT_EQ(h.services.of(0x299438).size(), 1u);
            EXPECT_EQ(h.services.of(0x299438)[0].args, (std::vector<std::int32_t>{2, 1}));
            EXPECT_EQ(h.services.of(kMusicStart)[0].args, (std::vector<std::int32_t>{3, 1}));
        }
    }
}

// The career panel's page: once its first load is done (work word 7 at -1)
// state 20 turns to page 1, prelude mode 0, the music stopped and its ramp
// raised (2, 1); state 22 goes back to the kind's viewer: work word 24 at
// -120, the ramp faded (2, 120), prelude mode 4, state 17 in phase 0; the
// all-cars panel's page 2 starts its music (0x2A1360, pair 1) and state 27
// goes back to the all-cars viewer. The
// garage's music raises the ramp and starts track 4 unless it plays.
TEST(GarageShow, ThePanelsPageStopsTheMusicAndTheWayBackFadesItsRamp) {
    MenuHarness h;
    own(h, {0, 3});
    h.work.word(1) = 20;
    h.work.word(7) = static_cast<std::uint32_t>(-1);
    frame(h);
    EXPECT_EQ(h.work.word(1), 21u);
    EXPECT_EQ(h.work.word(2), 1u);
    EXPECT_EQ(h.work.word(3), 0u);
    EXPECT_EQ(h.services.of(0x2A13A0).size(), 1u);
    ASSERT_EQ(h.services.of(0x299438).size(), 1u);
    EXPECT_EQ(h.services.of(0x299438)[0].args, (std::vector<std::int32_t>{2, 1}));

    h.work.word(1) = 22;
    h.work.word(10) = 1;
    frame(h);
    EXPECT_EQ(h.work.word(1), 17u);
    EXPECT_EQ(static_cast<std::int32_t>(h.work.word(24)), -120);
    EXPECT_EQ(h.work.word(3), 4u);
    ASSERT_EQ(h.services.of(0x299418).size(), 1u);
    EXPECT_EQ(h.services.of(0x299418)[0].args, (std::vector<std::int32_t>{2, 120}));

    // The all-cars viewer's panel: once the music is ready (state 24 -> 25)
    // and the second load done, page 2 with the music's go and its pair (1);
    // state 27 goes back to the all-cars viewer.
    h.services.standing[0x2A1340] = 1;
    h.work.word(1) = 24;
    frame(h);
    EXPECT_EQ(h.work.word(1), 25u);
    h.work.word(7) = 0;
    h.work.word(3) = 4;
    frame(h);
    EXPECT_EQ(h.work.word(1), 26u);
    EXPECT_EQ(h.work.word(2), 2u);
    EXPECT_EQ(h.work.word(3), 0u);
    EXPECT_EQ(h.services.of(0x2A1360).size(), 1u);
    ASSERT_EQ(h.services.of(0x2A12F0).size(), 1u);
    EXPECT_EQ(h.services.of(0x2A12F0)[0].args, std::vector<std::int32_t>{1});
    h.work.word(1) = 27;
    frame(h);
    EXPECT_EQ(h.work.word(1), 16u);
    EXPECT_EQ(h.services.of(0x299418).size(), 2u) << "the ramp faded again";

    for (const std::int32_t playing : {3, 4}) {
        MenuHarness m;
        m.services.standing[kMusicQuery] = playing;
        garageMusic(m.kit);
        ASSERT_EQ(m.services.of(0x299438).size(), 1u);
        EXPECT_EQ(m.services.of(0x299438)[0].args, (std::vector<std::int32_t>{2, 1}));
        EXPECT_EQ(m.services.of(kMusicStart).size(), playing == 4 ? 0u : 1u) << playing;
    }
}

// The panel's pages run the career panel's step every frame: its scene
// command 0x301 names the chosen car, its row values 0 and 1 and a garage
// state (1), and the step moves on. State 20 starts loading phase A (its
// first step passes), state 25 passes phase B's first step at once, states
// 21 and 26 count their page's frames.
TEST(GarageShow, ThePanelsStatesRunThePanelsStep) {
    struct Case {
        std::uint32_t state, page;
        std::int32_t counter;
        std::size_t subStep; // the pool word of the panel's step that moves, or 0
        std::int32_t counterAfter;
    };
    const Case cases[] = {
        {20, 0, -2, 6, -2},
        {21, 1, 5, 0, 6},
        {25, 0, -1, 7, -1},
        {26, 2, 5, 0, 6},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, {0, 6});
        h.career.lastCar = 6;
        h.ext.halfRows[6] = {40, 50, 60, 0, 0, 0};
        h.work.word(1) = c.state;
        h.work.word(2) = c.page;
        h.work.word(7) = static_cast<std::uint32_t>(c.counter);
        h.work.word(10) = 1;
        h.work.word(67) = 100;
        frame(h);
        const auto scene = h.commandsOf(0x301);
        ASSERT_EQ(scene.size(), 1u) << "state " << c.state;
        EXPECT_EQ(std::vector<std::int32_t>(scene[0].words, scene[0].words + 4),
                  (std::vector<std::int32_t>{6, 40, 50, 1}))
            << "state " << c.state;
        EXPECT_EQ(h.work.word(1), c.state);
        EXPECT_EQ(static_cast<std::int32_t>(h.work.word(7)), c.counterAfter) << "state " << c.state;
        if (c.subStep != 0) {
            EXPECT_EQ(poolWord(h, c.subStep), 1u) << "state " << c.state;
        }
    }
}

// Cancel in a viewer fades out and brings back the menu in phase 0: the menu
// fades in over its 32 steps and the garage stays (a phase left at 3 would
// run the menu's cancel and leave for the carousel).
TEST(GarageViewer, CancelFadesBackIntoTheMenu) {
    for (const std::uint32_t state : {16u, 17u, 18u, 19u}) {
        MenuHarness h;
        own(h, {0, 3}, {1}, {1});
        inViewer(h, state, 1);
        h.work.word(4) = 23;
        frame(h, kTriangle);
        ASSERT_GT(runUntilState(h, 0, 40), 0) << "state " << state;
        EXPECT_EQ(h.work.word(10), 0u) << "state " << state;
        int frames = 0;
        while (frames < 40 && h.work.word(10) == 0) {
            frame(h);
            ++frames;
        }
        EXPECT_EQ(frames, 32) << "state " << state;
        EXPECT_EQ(h.work.word(10), 1u) << "state " << state;
        EXPECT_EQ(h.work.word(1), 0u) << "state " << state;
        EXPECT_EQ(h.work.word(4), 23u) << "state " << state << ": still the garage";
    }
}

TEST(GarageViewer, LeavingDuringTheMusicWaitStartsTheMusicAtOnce) {
    struct Case {
        std::int32_t wait;
        std::size_t starts;
    };
    // -120 after a panel: the wait is still below 0 when the cancel's fade
    // ends; 5: the music started on the viewer's first frame.
    for (const Case c : {Case{-120, 1}, Case{5, 0}}) {
        MenuHarness h;
        own(h, {0, 3});
        inViewer(h, 17, 2);
        h.work.word(24) = static_cast<std::uint32_t>(c.wait);
        h.services.standing[kMusicQuery] = 3;
        frame(h, kTriangle);
        EXPECT_GT(runUntilState(h, 0, 40), 0) << "wait " << c.wait;
        EXPECT_LT(static_cast<std::int32_t>(h.work.word(24)), c.wait < 0 ? 0 : 100);
        const auto starts = h.services.of(kMusicStart);
        ASSERT_EQ(starts.size(), c.starts) << "wait " << c.wait;
        if (c.starts != 0) {
            EXPECT_EQ(starts[0].args, (std::vector<std::int32_t>{4, 0}));
        }
    }
}

TEST(GarageLoads, TheAllCarsLoadAsksOnePictureAFrameAndWaitsOnEachAnswer) {
    MenuHarness h;
    own(h, {0, 1, 18});
    h.work.word(1) = 2;
    constexpr std::uint32_t kPicture = 0x222258;
    h.services.queued[kPicture] = {0, 1, 0, 0, 1, 1};
    const std::vector<std::uint32_t> progress = {0, 1, 1, 1, 2, 0};
    for (std::size_t f = 0; f < progress.size(); ++f) {
        const std::size_t before = h.services.of(kPicture).size();
        frame(h);
        EXPECT_EQ(h.services.of(kPicture).size(), before + 1) << "one picture a frame";
        EXPECT_EQ(poolWord(h, 0), progress[f]) << "frame " << f;
    }
    EXPECT_EQ(poolWord(h, 2), 1u) << "the pictures are in";
    EXPECT_EQ(poolWord(h, 1), 3u);
    frame(h);
    EXPECT_EQ(h.work.word(1), 16u) << "the viewer's set is in";
}

TEST(GarageLoads, TheItemLoadsAskEachItemsPicturesThenPauseAFrameAnItem) {
    struct Case {
        std::uint32_t state;
        std::vector<std::size_t> first, second;
        std::vector<std::int32_t> groups; // the picture groups asked for, in order
        std::uint32_t viewer;
    };
    const std::vector<Case> cases = {
        {3, {1, 6}, {}, {660, 656, 748}, 18}, // first items by their table (10, 8)
        {4, {}, {2, 7}, {644, 654, 748}, 19}, // second items by their number
    };
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, {}, c.first, c.second);
        h.work.word(1) = c.state;
        std::vector<std::int32_t> groups;
        int frames = 0;
        for (; frames < 20 && h.work.word(1) == c.state; ++frames) {
            frame(h);
            for (const auto& r : h.recordsOf(kinds::queryAndRecord)) groups.push_back(r.args[0]);
        }
        EXPECT_EQ(groups, c.groups) << "state " << c.state;
        EXPECT_EQ(frames, 6) << "set-up, two pictures, two frames of pause, the set";
        EXPECT_EQ(h.work.word(1), c.viewer);
        EXPECT_EQ(poolWord(h, 1), 2u);
    }
}

TEST(GarageLoads, TheKindsModelsAdvanceOnlyOnTheNextIndex) {
    MenuHarness h;
    own(h, {0, 3, 6});
    h.work.word(1) = 6;
    constexpr std::uint32_t kGate = 0x274240;
    struct Step {
        std::int32_t answer;
        std::uint32_t progress;
    };
    const std::vector<Step> steps = {{0, 0}, {2, 0}, {1, 1}, {1, 1}, {3, 1}, {2, 2}, {3, 3}};
    h.services.queued[kGate] = {};
    for (const Step& s : steps) h.services.queued[kGate].push_back(s.answer);
    for (const Step& s : steps) {
        frame(h);
        const auto asked = h.services.of(kGate).back();
        EXPECT_EQ(asked.site, 0x27B7B4u) << "the gate's site";
        EXPECT_EQ(poolWord(h, 0), s.progress) << "answer " << s.answer;
    }
    EXPECT_EQ(h.work.word(1), 17u);
    EXPECT_EQ(poolWord(h, 1), 3u);
}

// Each load's last frame, and each way back from a career panel, takes the
// viewer's first fade-in step: the fade word drops from its rest (128) to 124
// with the fade's quad in alpha 124, and the viewer fades in over the 31
// frames that follow. The way back also puts the viewer in phase 0 (the
// panel was chosen in phase 1).
TEST(GarageLoads, EachLoadsLastFrameTakesTheViewersFirstFadeStep) {
    struct Case {
        const char* what;
        std::uint32_t state, subStep, phase, viewer;
    };
    const Case cases[] = {
        {"the all-cars set", 2, 1, 0, 16},
        {"the first items' set", 3, 3, 0, 18},
        {"the second items' set", 4, 3, 0, 19},
        {"the kind's last model", 6, 0, 0, 17},
        {"back from the kind's panel", 22, 0, 1, 17},
        {"back from the all-cars panel", 27, 0, 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuHarness h;
        own(h, {0}, {1}, {1});
        h.setEvenEaseCurve();
        h.work.word(1) = c.state;
        h.work.word(10) = c.phase;
        poolWord(h, 2) = c.subStep;
        h.services.queued[0x274240] = {1}; // the kind's one model is ready
        frame(h);
        ASSERT_EQ(h.work.word(1), c.viewer);
        EXPECT_EQ(h.work.word(10), 0u);
        EXPECT_EQ(h.work.word(469), 124u) << "one step from rest";
        std::vector<std::uint32_t> fades;
        for (const auto& q : h.recordsOf(kinds::drawQuad))
            if (q.site == 0x259F64u) fades.push_back(static_cast<std::uint32_t>(q.args[1]));
        EXPECT_EQ(fades, std::vector<std::uint32_t>{0x7C000000u}) << "black at alpha 124";
        int frames = 0;
        while (frames < 40 && h.work.word(10) == 0) {
            frame(h);
            ++frames;
        }
        EXPECT_EQ(frames, 31) << "the other 31 of the fade's 32 steps";
        EXPECT_EQ(h.work.word(469), 128u) << "at rest again";
    }
}

// While the kind's pictures and then its models load, the prompt names the
// chosen kind (the low half of work word 91): its prompt is the kind + 9,
// whatever the choice's last frame left there.
TEST(GarageLoads, TheKindsLoadsPromptTheChosenKind) {
    for (const std::uint32_t state : {5u, 6u}) {
        for (const std::uint32_t kind : {0u, 1u, 2u}) {
            MenuHarness h;
            own(h, {0, 1, 18});
            h.work.word(1) = state;
            h.work.word(91) = 0xABCD0000u | kind;
            h.work.word(15) = 40;
            h.services.standing[0x274240] = 0; // the first model still loading
            frame(h);
            EXPECT_EQ(h.work.word(1), state) << "still loading";
            EXPECT_EQ(h.work.word(15), kind + 9) << "state " << state << ", kind " << kind;
        }
    }
}

TEST(GarageKinds, OneKindKeepsTheSelectionAndAChoiceOpensItsLoad) {
    MenuHarness h;
    own(h, {0, 3});
    h.setEvenEaseCurve();
    h.work.word(1) = 1;
    h.work.word(10) = 1;
    h.work.word(91) = 0xABCD0007u;
    frame(h, kDown);
    EXPECT_EQ(h.work.word(12), 0u) << "one kind: nowhere to move";
    EXPECT_EQ(h.work.word(473), 2u) << "the step's layout follows the handler's";
    frame(h, kCross);
    EXPECT_GT(runUntilState(h, 5), 0);
    EXPECT_EQ(h.work.word(91), 0xABCD0000u) << "the kind in the low half, the high half kept";

    MenuHarness back;
    back.setEvenEaseCurve();
    back.work.word(1) = 1;
    back.work.word(10) = 1;
    back.work.word(12) = 1;
    frame(back, kTriangle);
    EXPECT_GT(runUntilState(back, 0), 0) << "cancel goes back to the menu";
    EXPECT_EQ(back.work.word(12), 0u);
}

TEST(GarageKinds, AKindAboveTwoDrawsTheFirstKindsName) {
    for (const std::uint32_t b : {0u, 1u, 2u, 3u, 9u}) {
        MenuHarness h;
        h.setEvenEaseCurve();
        h.work.word(12) = b;
        h.work.word(7) = 30;
        own(h, {0, 1, 18});
        h.newFrame();
        drawGarageCategories(h.kit, buildGarageList(h.career, 0));
        const auto widths = h.recordsOf(kinds::textWidth);
        ASSERT_EQ(widths.size(), 1u);
        const std::uint32_t expected = b < 3 ? 0x32E1E0 + 9 * b : 0x32E1E0;
        EXPECT_EQ(static_cast<std::uint32_t>(widths[0].args[1]), expected) << "kind " << b;
        const std::int32_t offsets[] = {50, 46, 29};
        std::vector<std::int32_t> xs;
        for (const auto& r : h.recordsOf(kinds::drawSprite))
            if (r.args[0] == 96 + static_cast<std::int32_t>(b)) xs.push_back(r.args[1]);
        ASSERT_FALSE(xs.empty()) << "kind " << b << "'s picture";
        EXPECT_EQ(xs[0], b < 3 ? offsets[b] : 0) << "slid in over 20 frames; kind " << b;
    }
}

// The kind choice's two pictures each ease their own slide and fade, in the
// order drawn: the bar's two eases, then the slide and the fade before the
// chosen kind's picture and again before the previous kind's.
TEST(GarageKinds, EachKindPictureEasesItsOwnSlideAndFade) {
    MenuHarness h;
    h.setEvenEaseCurve();
    h.work.word(12) = 1;
    h.work.word(14) = 0;
    h.work.word(7) = 9;
    own(h, {0, 1, 18});
    h.newFrame();
    drawGarageCategories(h.kit, buildGarageList(h.career, 0));
    std::vector<std::string> order;
    for (const auto& r : h.trace.calls) {
        if (r.kind == kinds::ease)
            order.push_back("ease " + std::to_string(r.args[0]) + " " + std::to_string(r.args[1]) + " " +
                            std::to_string(r.args[2]));
        else if (r.kind == kinds::drawSprite && r.args[0] >= 96 && r.args[0] <= 98)
            order.push_back("picture " + std::to_string(r.args[0]));
    }
    ASSERT_EQ(order.size(), 8u);
    EXPECT_EQ(order[0], "ease 10 18 127");
    EXPECT_EQ(order[1].rfind("ease 10 18 ", 0), 0u) << "the bar's width";
    const std::vector<std::string> pictures(order.begin() + 2, order.end());
    EXPECT_EQ(pictures, (std::vector<std::string>{"ease 10 20 -640", "ease 10 20 127", "picture 97", "ease 10 20 -640",
                                                  "ease 10 20 127", "picture 96"}));
}

// The choice lists the kinds the career has cars of, so a career whose cars
// are of the third kind alone (the password's four) opens that kind and its
// load ends in the viewer; naming the kinds by position would open the first
// kind, which has no car, and its load would never end.
TEST(GarageKinds, TheChoiceListsAndOpensOnlyTheKindsWithCars) {
    struct Case {
        const char* what;
        std::vector<std::size_t> cars;
        std::uint32_t entry;
        std::vector<std::uint32_t> names;
        std::uint32_t kind;
        std::uint32_t loaded;
    };
    const std::vector<Case> cases = {
        {"the password's cars", {23, 24, 25, 26}, 0, {0x32E1F2}, 2, 4},
        {"first and third kinds: the second entry", {0, 3, 18}, 1, {0x32E1E0, 0x32E1F2}, 2, 1},
        {"all three kinds", {0, 1, 18}, 1, {0x32E1E0, 0x32E1E9, 0x32E1F2}, 1, 1},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, c.cars);
        h.setEvenEaseCurve();
        h.work.word(1) = 1;
        h.work.word(10) = 1;
        h.work.word(12) = c.entry;
        frame(h);
        std::vector<std::uint32_t> names;
        for (const auto& r : h.recordsOf(kinds::drawText)) {
            const auto f = h.formatOf(static_cast<std::uint32_t>(r.args[3]));
            if (f && f->format == 0x334168) names.push_back(f->values.at(0));
        }
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(h.work.word(15), c.kind + 9) << c.what << ": the kind's prompt";
        frame(h, kCross);
        ASSERT_GT(runUntilState(h, 5), 0) << c.what;
        EXPECT_EQ(h.work.word(91) & 0xFFFFu, c.kind) << c.what;
        for (std::int32_t n = 1; n <= static_cast<std::int32_t>(c.loaded); ++n)
            h.services.queued[0x274240].push_back(n); // each model ready at once
        ASSERT_GT(runUntilState(h, 17, 20), 0) << c.what << ": the load ends";
        EXPECT_EQ(poolWord(h, 1), c.loaded) << c.what;
    }
}

TEST(GarageCommands, TheListNamesAtMostSixCarsAndNoneForCountZero) {
    MenuHarness h;
    own(h, {0, 3, 6, 9, 12, 15});
    h.career.carState[18] = 2;
    h.career.colourSets[0][0] = {1, 2, 3};
    const GarageList list = buildGarageList(h.career, 0);
    ASSERT_EQ(list.kindCount, 6u);
    struct Case {
        std::uint32_t count;
        std::vector<std::int32_t> words;
    };
    const std::vector<Case> cases = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {2, {2, 0, 0, 3, 0, 0, 0, 0}},
        {6, {6, 0, 0, 3, 6, 9, 12, 15}},
        {9, {6, 0, 0, 3, 6, 9, 12, 15}},
        {0xFFFFFFFFu, {6, 0, 0, 3, 6, 9, 12, 15}},
    };
    for (const Case& c : cases) {
        h.newFrame();
        garageListCommand(h.kit, list, c.count);
        ASSERT_EQ(h.trace.commands.size(), 2u);
        EXPECT_EQ(h.trace.commands[0].code, 0x704);
        EXPECT_EQ(std::vector<std::int32_t>(h.trace.commands[0].words, h.trace.commands[0].words + 8), c.words)
            << "count " << c.count;
        EXPECT_EQ(h.trace.commands[1].code, 0x707) << "then the career's colours";
        EXPECT_EQ(h.trace.commands[1].words[0], 0x030201);
    }
}

TEST(GarageCommands, TurnAngleWrapsByWholePeriods) {
    struct Case {
        float rate, limit, period;
        std::uint32_t frameCount;
        float angle;
    };
    const std::vector<Case> cases = {
        {2.0f, 100.0f, 50.0f, 40, 40.0f},   // 2 x 40 x 0.5 = 40, under the limit
        {2.0f, 100.0f, 50.0f, 100, 100.0f}, // at the limit: kept
        {2.0f, 100.0f, 50.0f, 101, 51.0f},  // one period
        {2.0f, 100.0f, 30.0f, 250, 100.0f}, // 250 less five periods
        {2.0f, 10.0f, 4.0f, 2001, 9.0f},    // 2001 less 498 periods
        {-1.0f, 0.0f, 5.0f, 30, -15.0f},    // below the limit: never wrapped
        {1.0f, 10.0f, 0.0f, 40, 20.0f},     // no period: the angle stays
        {1.0f, 10.0f, -5.0f, 40, 20.0f},    // a negative period would only grow it
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.exe.setFloat(0x400000, c.rate);
        h.exe.setFloat(0x400004, c.limit);
        h.exe.setFloat(0x400008, c.period);
        h.work.word(5) = c.frameCount;
        EXPECT_EQ(turnAngle(h.kit, 0x400000, 0x400004, 0x400008), c.angle)
            << c.rate << " x " << c.frameCount << ", limit " << c.limit << ", period " << c.period;
    }
    MenuHarness big;
    big.exe.setFloat(0x400000, 1.0f);
    big.exe.setFloat(0x400004, 0.0f);
    big.exe.setFloat(0x400008, 1.0f);
    big.work.word(5) = 0x7FFFFFFF;
    const float far = turnAngle(big.kit, 0x400000, 0x400004, 0x400008);
    EXPECT_GT(far, 0.0f) << "a period too small for the angle's size leaves it, and the turn ends";
}

TEST(GarageCommands, TheTurnWrapEndsForEveryPeriod) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float angle, limit, period, wrapped;
        const char* what;
    };
    const std::vector<Case> cases = {
        {7.0f, 3.0f, 2.0f, 3.0f, "whole periods down to the limit"},
        {2.5f, 1.0f, 1e-7f, 2.5f, "a period below half the spacing at 2.5 changes nothing: the angle stays"},
        {1e9f, 0.0f, 1.0f, 1e9f, "an angle too large for its period stays"},
        {5.0f, 1.0f, 0.0f, 5.0f, "no period"},
        {5.0f, 1.0f, -3.0f, 5.0f, "a negative period would only grow it"},
        {inf, 1.0f, 2.0f, inf, "an infinite angle stays"},
        {5.0f, nan, 2.0f, 5.0f, "a NaN limit is never passed"},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapTurnAngle(c.angle, c.limit, c.period), c.wrapped) << c.what;
    EXPECT_TRUE(std::isnan(wrapTurnAngle(5.0f, 1.0f, nan))) << "one subtraction of a NaN period, then the loop ends";
    EXPECT_FALSE(std::isnan(wrapTurnAngle(0.5f, 1.0f, nan))) << "under the limit nothing is subtracted";

    MenuHarness h;
    h.exe.setFloat(0x400000, 1.0f);
    h.exe.setFloat(0x400004, 1.0f);
    h.exe.setFloat(0x400008, nan);
    h.work.word(5) = 10;
    EXPECT_TRUE(std::isnan(turnAngle(h.kit, 0x400000, 0x400004, 0x400008))) << "the viewers' turn wraps the same way";
}

TEST(GarageDraw, EachStateDrawsItsPageListAndCameraStep) {
    struct Case {
        std::uint32_t state;
        bool busy;
        std::vector<std::int32_t> listed; // the counts of the 0x704 commands
        float rowX;                       // the row eased from 0 toward cursor 1 x the step
    };
    const std::vector<Case> cases = {
        {0, false, {}, 12.5f},  {1, false, {}, 12.5f},  {2, true, {0}, 12.5f},   {3, true, {}, 12.5f},
        {5, true, {2}, 12.5f},  {6, true, {2}, 12.5f},  {16, false, {0}, 30.0f}, {17, false, {2}, 18.75f},
        {18, false, {}, 12.5f}, {20, true, {}, 18.75f}, {22, true, {}, 18.75f},  {23, true, {}, 12.5f},
        {24, true, {}, 30.0f},  {27, true, {}, 30.0f},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        own(h, {0, 3}, {1, 2});
        h.setEvenEaseCurve();
        h.work.word(1) = c.state;
        h.work.word(11) = 1;
        h.work.word(5) = 13; // the loading mark's fourth step
        h.exe.setByte(0x334113, 'x');
        const GarageList list = buildGarageList(h.career, 0);
        GaragePool pool;
        h.newFrame();
        drawGarage(h.kit, pool, list, 2);
        bool busy = false;
        for (const auto& r : h.recordsOf(kinds::drawText))
            if (r.args[0] == 0 && r.args[1] == 428 && r.args[2] == 317) {
                busy = true;
                const auto f = h.formatOf(static_cast<std::uint32_t>(r.args[3]));
                ASSERT_TRUE(f.has_value());
                EXPECT_EQ(f->format, 0x32DBE0u);
                EXPECT_EQ(f->values, (std::vector<std::uint32_t>{'x'}));
            }
        EXPECT_EQ(busy, c.busy) << "state " << c.state;
        std::vector<std::int32_t> listed;
        for (const auto& cmd : h.commandsOf(0x704)) listed.push_back(cmd.words[0]);
        EXPECT_EQ(listed, c.listed) << "state " << c.state;
        EXPECT_EQ(pool.rowX, c.rowX) << "state " << c.state;
    }
}

TEST(GarageCamera, TurnsOnlyInTheViewersAndEasesTheRowEverywhere) {
    struct Case {
        std::uint32_t state;
        std::uint16_t held;
        float a1, a2;
    };
    const float up1 = 0.25f, down1 = 0.5f, down2 = 0.125f, up2 = 0.0625f;
    const std::vector<Case> cases = {
        {0, 0x4, 1.0f, 0.0f},
        {1, 0x2, 1.0f, 0.0f},
        {17, 0x4, 1.0f + up1, 0.0f},
        {17, 0x1, 1.0f - down1, 0.0f},
        {16, 0x8, 1.0f, -down2},
        {19, 0x2, 1.0f, up2},
        {16, 0x4 | 0x1, 1.0f + up1 - down1, 0.0f},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.exe.setFloat(0x3337B4, up1);
        h.exe.setFloat(0x3337B8, down1);
        h.exe.setFloat(0x3337BC, down2);
        h.exe.setFloat(0x3337C0, up2);
        h.work.word(1) = c.state;
        h.work.word(18) = std::bit_cast<std::uint32_t>(1.0f);
        h.work.word(19) = std::bit_cast<std::uint32_t>(0.0f);
        h.work.word(11) = 2;
        press(h, c.held);
        GaragePool pool;
        pool.rowX = 100.0f;
        h.newFrame();
        garageCamera(h.kit, pool, 240);
        EXPECT_EQ(std::bit_cast<float>(h.work.word(18)), c.a1) << "state " << c.state;
        EXPECT_EQ(std::bit_cast<float>(h.work.word(19)), c.a2) << "state " << c.state;
        EXPECT_EQ(pool.rowX, 147.5f) << "(2 x 240 - 100) / 8 + 100";
        const bool viewer = c.state >= 16;
        ASSERT_EQ(h.trace.commands.size(), viewer ? 1u : 0u);
        if (viewer) {
            EXPECT_EQ(h.trace.commands[0].code, 0x700);
        }
    }
    // At the limit the angle stays.
    MenuHarness h;
    h.exe.setFloat(0x3337B4, 1.0f);
    h.work.word(1) = 17;
    h.work.word(18) = std::bit_cast<std::uint32_t>(10.5f);
    press(h, 0x4);
    GaragePool pool;
    garageCamera(h.kit, pool, 150);
    EXPECT_EQ(std::bit_cast<float>(h.work.word(18)), 10.5f);
}

// A pad whose presence word is 5 turns the first angle with bits 0x4 and 0x8
// and the second with the stick byte of its record (above 160 up, below 96
// down); bit 0x1 and bit 0x2 move nothing on it.
TEST(GarageCamera, AnAnaloguePadTurnsTheSecondAngleWithItsStick) {
    struct Case {
        std::uint16_t held;
        std::uint8_t stick;
        float a1, a2;
    };
    const float up1 = 0.25f, down1 = 0.5f, up2 = 0.03125f, down2 = 0.125f;
    const Case cases[] = {
        {0x4, 128, 1.0f + up1, 0.0f}, {0x8, 128, 1.0f - down1, 0.0f}, {0x1 | 0x2, 128, 1.0f, 0.0f},
        {0, 161, 1.0f, up2},          {0, 160, 1.0f, 0.0f},           {0, 96, 1.0f, 0.0f},
        {0, 95, 1.0f, -down2},        {0x4, 0, 1.0f + up1, -down2},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        h.exe.setFloat(0x3337A4, up1);
        h.exe.setFloat(0x3337A8, down1);
        h.exe.setFloat(0x3337AC, up2);
        h.exe.setFloat(0x3337B0, down2);
        h.exe.setFloat(0x3337B8, 8.0f); // the digital pad's steps, which must not move it
        h.exe.setFloat(0x3337C0, 8.0f);
        h.work.word(1) = 17;
        h.work.word(18) = std::bit_cast<std::uint32_t>(1.0f);
        h.work.word(19) = std::bit_cast<std::uint32_t>(0.0f);
        press(h, c.held);
        h.pads[0].presence = 5;
        h.pads[0].stick = c.stick;
        GaragePool pool;
        h.newFrame();
        garageCamera(h.kit, pool, 240);
        EXPECT_EQ(std::bit_cast<float>(h.work.word(18)), c.a1) << c.held << ", stick " << int{c.stick};
        EXPECT_EQ(std::bit_cast<float>(h.work.word(19)), c.a2) << c.held << ", stick " << int{c.stick};
    }
}

// ---- the lists at their ends -----------------------------------------------------------------

// A career that owns every car and every item. The bytes just past the
// lists are set too (record byte 120 after the cars, the first byte after
// the second items; the second items follow the first), so a list read one
// place too far would count them.
void ownEverything(MenuHarness& h) {
    h.career.carState.fill(2);
    h.career.countdown = 2;
    h.career.marksA.fill(1);
    h.career.marksB.fill(1);
    h.career.controlBlocks[0] = 1;
    for (std::size_t j = 0; j < 32; ++j) {
        h.ext.halfRows[j][0] = static_cast<std::uint16_t>(100 + j);
        h.ext.halfRows[j][1] = static_cast<std::uint16_t>(200 + j);
    }
}

std::vector<std::uint32_t> carsOf(const std::array<std::uint32_t, 27>& cars, std::uint32_t n) {
    return {cars.begin(), cars.begin() + n};
}

TEST(GarageList, AFullCareerEndsOnCarTwentySixAndItemSeven) {
    MenuHarness h;
    ownEverything(h);
    struct Case {
        std::int32_t kind;
        std::vector<std::uint32_t> cars;
    };
    const std::vector<Case> cases = {
        {0, {0, 3, 6, 9, 12, 15}},
        {1, {1, 4, 7, 10, 13, 16}},
        {2, {18, 19, 20, 21, 22, 23, 24, 25, 26}},
    };
    for (const Case& c : cases) {
        const GarageList list = buildGarageList(h.career, c.kind);
        EXPECT_EQ(carsOf(list.kindCars, list.kindCount), c.cars) << "kind " << c.kind;
        ASSERT_EQ(list.ownedCount, 27u) << "every car, and not byte 120";
        EXPECT_EQ(list.ownedCars[26], 26u);
        EXPECT_EQ(list.kindsWithCars, 3u);
        EXPECT_EQ(list.firstCount, 8u) << "the second items are not first items";
        EXPECT_EQ(list.secondCount, 8u) << "nor is the byte after them";
        EXPECT_EQ(list.firstItems[7], 7u);
        EXPECT_EQ(list.secondItems[7], 7u);
    }
}

// All 27 cars load one picture each, the last one car 26's, then the viewer
// has 27 places: it stops on the last, steps back from it, and names it.
TEST(GarageLoads, AFullAllCarsLoadAsksEveryCarsPictureUpToTheLast) {
    MenuHarness h;
    ownEverything(h);
    h.work.word(1) = 2;
    constexpr std::uint32_t kPicture = 0x222258;
    h.services.standing[kPicture] = 1;
    for (int f = 0; f < 27; ++f) frame(h);
    const auto asked = h.services.of(kPicture);
    ASSERT_EQ(asked.size(), 27u);
    for (std::size_t j = 0; j < 27; ++j)
        EXPECT_EQ(asked[j].args, (std::vector<std::int32_t>{0, 742 + static_cast<std::int32_t>(j), 0}))
            << "car " << j << ": 542 + its row's value 1";
    EXPECT_EQ(poolWord(h, 2), 1u) << "the pictures are in after the 27th";
    EXPECT_EQ(poolWord(h, 1), 27u);
    EXPECT_EQ(poolWord(h, 0), 0u);
}

TEST(GarageViewer, TheLastPlaceHoldsTheLastCarOrItem) {
    struct Case {
        const char* what;
        std::uint32_t state, loaded, cursor;
        std::uint16_t button;
        std::uint32_t after;
        std::uint32_t prompt;
    };
    const std::vector<Case> cases = {
        {"all cars: the last stays", 16, 27, 26, kRight, 26, 26 + 35},
        {"all cars: back from the last", 16, 27, 26, kLeft, 25, 25 + 35},
        {"all cars: up to the last", 16, 27, 25, kRight, 26, 26 + 35},
        {"all cars: the first stays", 16, 27, 0, kLeft, 0, 0 + 35},
        {"kind 2: the last stays", 17, 9, 8, kRight, 8, 126 + 12},
        {"kind 2: up to the last", 17, 9, 7, kRight, 8, 126 + 12},
        {"first items: the last stays", 18, 8, 7, kRight, 7, 7 + 65},
        {"second items: up to the last", 19, 8, 6, kRight, 7, 7 + 89},
    };
    for (const Case& c : cases) {
        MenuHarness h;
        ownEverything(h);
        h.career.difficulty = 0;
        h.work.word(91) = 2;
        inViewer(h, c.state, c.loaded, c.cursor);
        h.work.word(8) = 50;
        frame(h, c.button);
        EXPECT_EQ(h.work.word(11), c.after) << c.what;
        EXPECT_EQ(h.work.word(15), c.prompt) << c.what;
        EXPECT_EQ(h.work.word(473), 13u) << c.what;
        // The frame counts one, and the item viewers' drawing one more.
        const std::uint32_t counted = c.state == 17 ? 1u : 2u;
        EXPECT_EQ(h.work.word(8), (c.after == c.cursor ? 50u : 0u) + counted)
            << c.what << ": a move restarts the count";
        const auto moves = h.recordsOf(kinds::moveCursor);
        ASSERT_EQ(moves.size(), 1u) << c.what;
        EXPECT_EQ(std::vector<std::int32_t>(moves[0].args, moves[0].args + 4),
                  (std::vector<std::int32_t>{static_cast<std::int32_t>(c.loaded), 3, 0, 3}))
            << c.what << ": horizontal, no wrap, cue 3";
    }
}

// Start on the last place chooses the last car of the list.
TEST(GarageViewer, StartOnTheLastPlaceChoosesTheLastCar) {
    struct Case {
        std::uint32_t state, loaded, cursor;
        std::uint16_t car;
    };
    for (const Case c : {Case{16, 27, 26, 26}, Case{17, 9, 8, 26}}) {
        MenuHarness h;
        ownEverything(h);
        h.work.word(91) = 2;
        inViewer(h, c.state, c.loaded, c.cursor);
        frame(h, kStart);
        EXPECT_EQ(h.career.lastCar, c.car) << "state " << c.state;
    }
}

// The kind's models load up to its last car: kind 2's nine, the ninth being
// car 26's, and the viewer opens on nine places.
TEST(GarageLoads, TheLastKindsModelsEndOnItsNinthCar) {
    MenuHarness h;
    ownEverything(h);
    h.work.word(1) = 6;
    h.work.word(91) = 2;
    constexpr std::uint32_t kGate = 0x274240;
    for (std::int32_t i = 1; i <= 9; ++i) h.services.queued[kGate].push_back(i);
    for (int f = 0; f < 9; ++f) frame(h);
    const auto asked = h.services.of(kGate);
    ASSERT_EQ(asked.size(), 9u);
    EXPECT_EQ(asked[8].args, (std::vector<std::int32_t>{126, -1, -1, 8})) << "car 26's row value 0, place 8";
    EXPECT_EQ(h.work.word(1), 17u);
    EXPECT_EQ(poolWord(h, 1), 9u);
}

// One item short of each full set, with the next byte set: the set ends on
// its seventh item, and the byte after it (the other set's first, or the
// byte after the second set) is not taken for an eighth.
TEST(GarageList, ASetOneShortEndsOnItsSeventhItem) {
    MenuHarness h;
    h.career.marksA.fill(1);
    h.career.marksA[7] = 0;
    h.career.marksB[0] = 1;
    const GarageList first = buildGarageList(h.career, 0);
    EXPECT_EQ(first.firstCount, 7u);
    EXPECT_EQ(first.firstItems[6], 6u);

    MenuHarness g;
    g.career.marksB.fill(1);
    g.career.marksB[7] = 0;
    g.career.controlBlocks[0] = 1;
    const GarageList second = buildGarageList(g.career, 0);
    EXPECT_EQ(second.secondCount, 7u);
    EXPECT_EQ(second.secondItems[6], 6u);
}

} // namespace garage_test
} // namespace varnel::ui::menu::screens
