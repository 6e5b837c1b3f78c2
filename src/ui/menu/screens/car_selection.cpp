/*
 * Runs the choice of a car as a state machine, one frame per call of selectCar, with work word 2
 * as the step. A call copies the row's pool into a Selection, rebuilds the car lists, runs the
 * handler of the step and copies the pool back. Steps 0 to 6 fade in and load, 7 to 10 are the
 * car, version, gearbox and confirmation pages, and 11 marks a confirmed car. List A holds the
 * cars on offer, list B those whose models are loaded, and carListPosition leads from one to the
 * other.
 */
#include "ui/menu/screens/car_selection.hpp"

#include "ui/menu/screens/runner_menus.hpp"
#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <bit>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kSelClassValue = 0x1E2D14A;
constexpr std::uint32_t kSelVariantValue = 0x1E2D14C;
constexpr std::uint32_t kSelCourseWords = 0x305368;
constexpr std::uint32_t kSelCameraWord = 0x33363C;
constexpr std::uint32_t kSelPitchWord = 0x333640;
constexpr std::uint32_t kSelMusicNow = 0x2A1008;
constexpr std::uint32_t kSelMusicStart = 0x2A1118;
constexpr std::uint32_t kSelLetMusicGo = 0x2A1360;
constexpr std::uint32_t kSelStopVoices = 0x2A0558;
constexpr std::int32_t kSelFramesEnd = 0x7FFFFFFF;

// The selection's own sites.
constexpr std::uint32_t kSelCallSite = 0x27E400;
constexpr std::uint32_t kSelFadeSite = 0x27E420;
constexpr std::uint32_t kSelMessageSite = 0x27E440;
constexpr std::uint32_t kSelQuerySite = 0x27E460;
constexpr std::uint32_t kSelQueryReadySite = 0x27E480;
constexpr std::uint32_t kSelPromptSite = 0x27E4A0;
constexpr std::uint32_t kSelCursorSite = 0x27E4C0;
constexpr std::uint32_t kSelDecideSite = 0x27E4E0;
constexpr std::uint32_t kSelCancelSite = 0x27E500;
constexpr std::uint32_t kSelStripSite = 0x27E520;
constexpr std::uint32_t kSelSpriteSite = 0x27E540;

// Rows are 12 bytes long, so car 7 starts at kCarTable + 84. The half-words at 0 and 2 are the
// group and the model, those at 8 and 10 the colour kind and the version value. Nothing checks the
// range here.
std::uint32_t carRow(std::int32_t car) { return kCarTable + 12u * static_cast<std::uint32_t>(car); }

// One frame's view of the choice. The pool is a private copy, while work is the live block, so a
// changed word is seen at once by the kit. The record may be null, and code that reads it has to
// supply a fallback.
struct Selection {
    kit::Kit& kit;
    MenuWork& work;
    career::CareerRecord* record;
    std::array<std::uint32_t, car_pool::used> pool{};
    CarLists lists;

    std::int32_t word(std::size_t i) const { return asInt(work.word(i)); }
    void setWord(std::size_t i, std::int32_t v) { work.word(i) = static_cast<std::uint32_t>(v); }
    std::int32_t p(std::size_t i) const { return asInt(pool[i]); }
    void setP(std::size_t i, std::int32_t v) { pool[i] = static_cast<std::uint32_t>(v); }
    std::int32_t group(std::int32_t car) { return static_cast<std::int32_t>(kit.exeHalf(carRow(car))); }
    std::int32_t model(std::int32_t car) { return static_cast<std::int32_t>(kit.exeHalf(carRow(car) + 2)); }
    // A place outside 0..26 gives car 0 instead of a read past the array. A place between the
    // list's count and 26 is not caught here.
    std::int32_t carAt(const std::array<std::int32_t, 27>& list, std::int32_t i) const {
        return i >= 0 && i < 27 ? list[static_cast<std::size_t>(i)] : 0;
    }
    std::int32_t status(std::int32_t car) const {
        return record != nullptr && car >= 0 && car < 27 ? record->carState[static_cast<std::size_t>(car)] : 0;
    }

    // Asks which track is playing first, so asking again for the same track does not restart it.
    void startTrack(std::int32_t track, std::int32_t how) {
        if (kit.callGame(kSelCallSite, kSelMusicNow) != track) kit.callGame(kSelCallSite, kSelMusicStart, {track, how});
    }

    // One request of a model load; true once done. A request an earlier car
    // made already is not sent again.
    bool modelRequest(std::size_t recordAt, std::int32_t request, bool skipRepeat) {
        // The number of cars finished is also this car's place in the request record. Only places
        // below it are searched, so the entry written here on an earlier frame cannot match itself
        // while its load is still running.
        const std::int32_t r = p(car_pool::modelsLoaded);
        if (skipRepeat) {
            for (std::int32_t j = 0; j < r; ++j)
                if (recordAt + static_cast<std::size_t>(j) < pool.size() &&
                    p(recordAt + static_cast<std::size_t>(j)) == request)
                    return true;
            if (recordAt + static_cast<std::size_t>(r) < pool.size())
                setP(recordAt + static_cast<std::size_t>(r), request);
        }
        // The pool words themselves go to the kit, so a poll unfinished on this frame is carried
        // on by the next. The course and both lists share this one pair, so their loads must run
        // one after another.
        std::int32_t& counter = reinterpret_cast<std::int32_t&>(pool[car_pool::pollCounter]);
        std::int32_t& pending = reinterpret_cast<std::int32_t&>(pool[car_pool::pollRequest]);
        return !kit.pollGameCall(counter, pending, request);
    }

    // Takes one car through four requests, one sub-step at a time, and answers true on a further
    // frame that counts the car and rewinds the sub-step. With g 3, a 1 and b 2 the requests are
    // 299, 301, 304 and 308.
    bool modelLoadStep(std::int32_t g, std::int32_t a, std::int32_t b) {
        const std::int32_t sub = p(car_pool::modelSubStep);
        bool done = true;
        switch (sub) {
            case 0:
                done = modelRequest(car_pool::firstRequests, 10 * g + 269, true);
                break;
            case 1:
                done = modelRequest(car_pool::secondRequests, 10 * g + 270 + a, true);
                break;
            case 2:
                done = modelRequest(0, 10 * g + 273 + a, false);
                break;
            case 3:
                done = modelRequest(car_pool::fourthRequests, 10 * g + 276 + b, true);
                break;
            default:
                // Raising the count only after the last request keeps this car's entries at the
                // same place in the three records.
                setP(car_pool::modelsLoaded, p(car_pool::modelsLoaded) + 1);
                setP(car_pool::modelSubStep, 0);
                return true;
        }
        if (done) setP(car_pool::modelSubStep, sub + 1);
        return false;
    }

    // Moves through a list one place a frame; the step after it once at its end.
    void nextInList(std::int32_t count, std::int32_t nextStep) {
        setP(car_pool::listPosition, p(car_pool::listPosition) + 1);
        if (p(car_pool::listPosition) >= count) {
            setP(car_pool::listPosition, 0);
            setWord(2, nextStep);
        }
    }

    void setUp();
    void loading(std::int32_t step);
    void carStep();
    void versionStep();
    void gearboxStep();
    void confirmation();
    void frameCount();
};

// Runs on the first frame of a visit. The flag set here holds it off until cancel on the car page
// or the end of the confirmation clears it.
void Selection::setUp() {
    const std::int32_t d = static_cast<std::int16_t>(kit.readHalfAt(kSelClassValue));
    std::int32_t k = d;
    // From progress 5 on, classes 1 to 3 read row 6 instead of their own: class 2 takes the word
    // at kSelCourseWords + 96 rather than + 32. Other classes keep their row.
    if (record != nullptr && record->progress >= 5 && d >= 1 && d <= 3) k = 6;
    setP(car_pool::setUp, 1);
    // Row 6 is the grand prix's random class row, which the work image holds
    // while it is in use.
    setP(car_pool::course, asInt(gameWord(kit, kSelCourseWords + 16u * static_cast<std::uint32_t>(k))));
    // Tests the class and not the row, so class 3 still sets this when row 6 was taken.
    setP(car_pool::second, d == 3 ? 1 : 0);
    if (work.word(96) != 0) {
        // The places are not in rising order: word 97 goes to 34, word 98 to 36 and word 99 to 35.
        constexpr std::array<std::size_t, 8> kInto = {34, 36, 35, 37, 38, 39, 40, 41};
        for (std::size_t i = 0; i < kInto.size(); ++i) pool[kInto[i]] = work.word(97 + i);
    } else {
        pool[car_pool::cameraX] = std::bit_cast<std::uint32_t>(-1800.0f);
        pool[car_pool::followX] = std::bit_cast<std::uint32_t>(-1800.0f);
    }
}

// Does nothing for a step above 6, which covers a call made after the choice has ended in step 11.
// Only step 2 runs on into the next step; other changes of word 2 take effect on the next frame.
void Selection::loading(std::int32_t step) {
    switch (step) {
        case 0:
            setWord(3, 0);
            if (work.word(10) != 0) return;
            switch (kit.fadeInStep(kSelFadeSite)) {
                case 2:
                    setWord(8, 0);
                    kit.callGame(kSelCallSite, 0x2A13A0);
                    kit.callGame(kSelCallSite, 0x2A0898);
                    kit.callGame(kSelCallSite, 0x2A0460, {650, 700, 0xFFFF, 0xFFFF, 2});
                    break;
                case 1:
                    kit.startMessage(kSelMessageSite, word(70));
                    setWord(2, 1);
                    setWord(10, 1);
                    setWord(11, 0);
                    setWord(12, 0);
                    setP(car_pool::listPosition, 0);
                    break;
                default:
                    break;
            }
            return;
        case 1: {
            // The load's progress lives in the pool between frames. It is lent to the kit in this
            // struct, and the three values must be copied back or the progress of this frame is
            // lost.
            kit::CourseLoad load{p(car_pool::loadStep), p(car_pool::pollCounter), p(car_pool::pollRequest), nullptr};
            const bool done = kit.courseLoadStep(load, p(car_pool::type), p(car_pool::course), p(car_pool::second));
            setP(car_pool::loadStep, load.step);
            setP(car_pool::pollCounter, load.counter);
            setP(car_pool::pollRequest, load.request);
            if (done) setWord(2, 2);
            return;
        }
        case 2:
            setWord(11, 0);
            setWord(7, 0);
            setWord(21, 0);
            pool[car_pool::cameraX] = std::bit_cast<std::uint32_t>(-1800.0f);
            pool[car_pool::cameraTurn] = kit.exeWord(kSelCameraWord);
            setP(car_pool::chosenPosition, 0);
            setP(car_pool::chosenVersion, 0);
            work.word(18) = kit.exeWord(kSelPitchWord);
            work.word(19) = kit.exeWord(kSelCameraWord);
            // The end of the fill is exclusive, so the cameraX value set above survives.
            std::fill(pool.begin() + car_pool::modelSubStep, pool.begin() + car_pool::cameraX, 0u);
            setWord(2, 3);
            [[fallthrough]];
        case 3: {
            // No car to load: nothing holds the step.
            if (p(car_pool::listPosition) >= lists.countA) {
                setP(car_pool::listPosition, 0);
                setWord(2, 4);
                return;
            }
            std::int32_t g = group(carAt(lists.a, p(car_pool::listPosition)));
            // Groups above 16 share the models of number 17, so group 20 asks for 439 first.
            if (g > 16) g = 17;
            // Only groups below 12 follow the career's settings; the others, and play without a
            // career, use offset 0.
            const std::int32_t a = g < 12 && record != nullptr ? record->colourMode : 0;
            const std::int32_t b = g < 12 && record != nullptr ? record->miscB : 0;
            if (modelLoadStep(g, a, b)) nextInList(lists.countA, 4);
            return;
        }
        case 4: {
            if (p(car_pool::listPosition) >= lists.countB) {
                setP(car_pool::listPosition, 0);
                setWord(2, 5);
                return;
            }
            std::int32_t& counter = reinterpret_cast<std::int32_t&>(pool[car_pool::pollCounter]);
            std::int32_t& pending = reinterpret_cast<std::int32_t&>(pool[car_pool::pollRequest]);
            // The poll answers true while the call is still running, so the place moves on only
            // when the model is in. Model 7 is request 549.
            if (!kit.pollGameCall(counter, pending, 542 + model(carAt(lists.b, p(car_pool::listPosition)))))
                nextInList(lists.countB, 5);
            return;
        }
        case 5:
            if (kit.queryAndRecord(kSelQuerySite, 744, 2, 2) == 1) setWord(2, 6);
            return;
        case 6:
            if (kit.queryAndRecord(kSelQueryReadySite, 756, 1, 2) != 1) return;
            setWord(3, 2);
            setWord(2, 7);
            kit.setPrompt(kSelPromptSite, 63);
            setWord(10, -2);
            setWord(11, 0);
            startTrack(5, 1);
            return;
        default:
            return;
    }
}

// Shows the cars of list A and takes the choice. Decide is tested before cancel and wins when both
// are pressed. Cancel also needs word 10 at 1, so it is refused while the page is still opening.
void Selection::carStep() {
    const std::int32_t n = lists.countA;
    const std::int32_t i = word(11);
    const std::int32_t car = carAt(lists.a, i);
    kit.selectHintStrip(kSelStripSite, n == 1 ? 12 : 1);
    if (word(10) == -2) {
        // The value falls from 127 at word 7 = 0 through 63 at 30 to 0 at 60, where this state
        // ends.
        drawGamePanel(kit, (60 - word(7)) * 127 / 60);
        if (word(7) >= 60) setWord(10, -1);
    }
    // Kept in the pool because word 11 becomes the version cursor after decide, while the later
    // pages still need the car's place.
    setP(car_pool::chosenPosition, i);
    if (word(7) > 269) {
        kit.setPrompt(kSelPromptSite, group(car) + 1);
        kit.moveCursor(kSelCursorSite, n, 3, 0, 3);
        if (kit.decidePressed(kSelDecideSite, 0) != 0) {
            const std::int32_t kind = static_cast<std::int32_t>(kit.exeHalf(carRow(car) + 8));
            setP(car_pool::colourKind, kind);
            // Kinds below 6 copy their colours from the career and are marked with -1. Other
            // kinds, or no career, are marked with 0 and leave the colour words as they are.
            if (kind < 6 && record != nullptr) {
                setP(car_pool::careerB, record->miscB);
                setP(car_pool::careerA, record->colourMode);
                const std::size_t s = static_cast<std::uint8_t>(record->colourSet) % 3u;
                // Four colours of three parts lie four words apart, so part 1 of colour 2 goes to
                // colours + 9. The fourth word of a colour is not written.
                for (std::size_t k = 0; k < 4; ++k)
                    for (std::size_t c = 0; c < 3; ++c)
                        setP(car_pool::colours + 4 * k + c, record->colourSets[s][k][c]);
                setP(car_pool::careerColours, -1);
            } else {
                setP(car_pool::careerColours, 0);
            }
            setWord(11, p(car_pool::chosenVersion));
            setWord(2, 8);
            setWord(10, 0);
        } else if (word(10) == 1 && kit.cancelPressed(kSelCancelSite, 0) != 0) {
            setWord(1, wrapSub(word(1), 1));
            // Word 2 at 0 and the cleared set-up flag make the next visit start from the
            // beginning; with the flag left set, setUp would be skipped.
            for (const std::size_t w : {8u, 2u, 10u, 11u, 13u, 7u}) setWord(w, 0);
            setP(car_pool::setUp, 0);
            if (p(car_pool::type) >= 0 && p(car_pool::type) <= 5) kit.startMessage(kSelMessageSite, word(71));
            setWord(3, 4);
            kit.callGame(kSelCallSite, kSelStopVoices);
            startTrack(4, 0);
        }
    }
    std::int32_t g = group(car);
    carPageStep(kit, pool.data(), lists, static_cast<std::int32_t>(kit.exeByte(carGroupRow(g) + 11)), g, model(car), n,
                CarPageForm::car);
}

// Offers the versions of the chosen car. Here chosen is the car number that goes into the career,
// and shown is the entry of list B that the page and the prompt use.
void Selection::versionStep() {
    const std::int32_t i = p(car_pool::chosenPosition);
    setP(car_pool::chosenVersion, word(11));
    const CarListPlace place = carListPosition(kit, lists, i);
    kit.selectHintStrip(kSelStripSite, place.versions == 1 ? 12 : 1);
    kit.moveCursor(kSelCursorSite, place.versions, 3, 0, 3);
    const std::int32_t version = p(car_pool::chosenVersion);
    // Versions have consecutive car numbers, so car 7 with the cursor at 1 is car 8.
    const std::int32_t chosen = carAt(lists.a, i) + version;
    if (kit.decidePressed(kSelDecideSite, 0) != 0) {
        setWord(2, 9);
        setWord(12, record != nullptr ? record->miscA : 0);
        setP(car_pool::versionValue, static_cast<std::int32_t>(kit.exeHalf(carRow(chosen) + 10)));
    }
    const std::int32_t shown = carAt(lists.b, place.position + version);
    const std::int32_t m = model(shown);
    carPageStep(kit, pool.data(), lists, static_cast<std::int32_t>(kit.exeByte(carModelRow(m) + 10)),
                place.position + version, m, place.versions, CarPageForm::version);
    // Written on every frame of this page, so the career follows the cursor even before decide is
    // pressed.
    if (record != nullptr) {
        record->lastCar = static_cast<std::uint16_t>(chosen);
        record->carWon = status(carAt(lists.a, i + version)) >= 2 ? 0xFF : 0;
    }
    kit.setPrompt(kSelPromptSite, shown + 22);
    if (kit.cancelPressed(kSelCancelSite, 0) != 0) {
        // Hands word 11 back to the car page, which reads it as a place in list A.
        setWord(11, p(car_pool::chosenPosition));
        setWord(2, 7);
        setWord(10, 0);
    }
}

// Word 10 is the state of the page: -1 fades in, 1 takes input, and 2 goes on with the fade after
// decide. The gearbox enters the career only when that fade has ended, so cancel leaves the
// career's value alone.
void Selection::gearboxStep() {
    kit.selectHintStrip(kSelStripSite, 2);
    if (word(10) == -1 && kit.fadeInStep(kSelFadeSite) == 1) setWord(10, 1);
    setP(car_pool::gearbox, word(12));
    if (word(10) == 2 || (word(10) == 1 && kit.decidePressed(kSelDecideSite, 0) != 0)) {
        if (fadedOut(kit, kSelFadeSite, 2)) {
            // The confirmation page counts its closing frames in word 6 and needs it to start at
            // 0.
            setWord(6, 0);
            setWord(2, 10);
            if (record != nullptr) record->miscA = static_cast<std::uint8_t>(word(12));
            setWord(10, 0);
        }
    } else if (word(10) == 1) {
        if (kit.cancelPressed(kSelCancelSite, 0) != 0) {
            setWord(2, 8);
            setWord(11, p(car_pool::chosenVersion));
        }
        kit.moveCursor(kSelCursorSite, 2, 0, 0, 0);
    }
    const CarListPlace place = carListPosition(kit, lists, p(car_pool::chosenPosition));
    const std::int32_t shown = carAt(lists.b, place.position + p(car_pool::chosenVersion));
    const std::int32_t m = model(shown);
    kit.drawSprite(kSelSpriteSite, 110, 389, 112 + 68 * word(12), kMask, 1, colourOf(kit, 251));
    carPageStep(kit, pool.data(), lists, static_cast<std::int32_t>(kit.exeByte(carModelRow(m) + 10)),
                place.position + p(car_pool::chosenVersion), m, place.versions, CarPageForm::gearbox);
    // The byte at 35 of the model's row selects a pair of prompts, and the gearbox one of the two:
    // byte 1 with gearbox 1 gives 52.
    kit.setPrompt(kSelPromptSite,
                  49 + p(car_pool::gearbox) + 2 * static_cast<std::int32_t>(kit.exeByte(carModelRow(m) + 35)));
}

// Word 10 is 0 while fading in, 1 while waiting for input, 2 during the close and 3 on the way
// back. States 2 and 3 carry on without another press.
void Selection::confirmation() {
    kit.selectHintStrip(kSelStripSite, 12);
    if (word(10) == 0 && kit.fadeInStep(kSelFadeSite) == 1) setWord(10, 1);
    if (word(10) == 2 || (word(10) == 1 && kit.decidePressed(kSelDecideSite, 0) != 0)) {
        const std::int32_t t = word(6);
        // The value climbs to 127 at frame 60, passing 63 at frame 30, and is then held at 128
        // until frame 80 ends the choice.
        drawGamePanel(kit, t > 60 ? 128 : t * 127 / 60);
        if (t == 80) {
            setWord(2, static_cast<std::int32_t>(kCarChosen));
            setP(car_pool::setUp, 0);
            setWord(1, wrapAdd(word(1), 1));
            // Word 2 must stay out of this list, since its 11 is how the runner sees that a car
            // was chosen.
            for (const std::size_t w : {3u, 11u, 12u, 7u, 10u}) setWord(w, 0);
        } else {
            setWord(10, 2);
        }
        setWord(6, wrapAdd(t, 1));
    } else if (word(10) == 3 || (word(10) == 1 && kit.cancelPressed(kSelCancelSite, 0) != 0)) {
        if (fadedOut(kit, kSelFadeSite, 3)) {
            // The gearbox page fades in only from -1, so 0 would leave it without input.
            setWord(10, -1);
            setWord(2, 9);
        }
    }
    const std::int32_t i = p(car_pool::chosenPosition);
    const std::int32_t car = carAt(lists.a, i) + p(car_pool::chosenVersion);
    drawCarConfirmation(kit, pool.data(), i, group(car), model(car), record != nullptr ? record->miscA : 0);
    kit.setPrompt(kSelPromptSite, 65);
}

// Runs after the handler and so sees the step as just changed. At count 984 the pages 7 to 10 make
// the music call at once, while steps 0 and 6 only leave a mark in word 21. The count stops at its
// maximum instead of overflowing.
void Selection::frameCount() {
    if (word(8) != kSelFramesEnd) setWord(8, word(8) + 1);
    const std::int32_t step = word(2);
    if (word(8) == 984 && (step == 0 || step >= 6)) {
        if (step == 0 || step == 6) setWord(21, 1);
        if (step >= 7 && step <= 10) kit.callGame(kSelCallSite, kSelLetMusicGo);
    }
    // The mark is spent once, on the first frame whose step is past 6.
    if (step > 6 && word(21) == 1) {
        setWord(21, 0);
        startTrack(5, 0);
    }
}

} // namespace

// Fills the lists in rising car order. Below 18 the cars come in threes, 3k with its versions 3k +
// 1 and 3k + 2. Without a career every state is 0, so only type 0 with variant 0, and type 5,
// yield cars.
CarLists buildCarLists(kit::Kit& kit, std::int32_t type) {
    CarLists lists;
    const career::CareerRecord* record = kit.services != nullptr ? kit.services->career : nullptr;
    const auto status = [&](std::int32_t car) {
        return record != nullptr ? static_cast<std::int32_t>(record->carState[static_cast<std::size_t>(car)]) : 0;
    };
    const auto both = [&](std::int32_t car) {
        lists.a[static_cast<std::size_t>(lists.countA++)] = car;
        lists.b[static_cast<std::size_t>(lists.countB++)] = car;
    };
    const std::int32_t c = static_cast<std::int16_t>(kit.readHalfAt(kSelVariantValue));
    const std::int32_t d = static_cast<std::int16_t>(kit.readHalfAt(kSelClassValue));
    const std::int32_t owned = type == 0 ? 1 : 2;
    if (c == 0) {
        for (std::int32_t k = 0; k < 6; ++k)
            if (type == 0 || status(3 * k) > 1) both(3 * k);
    } else if (c == 1) {
        for (std::int32_t k = 0; k < 6; ++k) {
            for (std::int32_t version = 1; version <= 2; ++version) {
                const std::int32_t car = 3 * k + version;
                if (status(car) < owned) continue;
                // List A takes one version of a car: the second for type 0 with class 4, otherwise
                // the first.
                const bool wanted = type == 0 && d == 4 ? version == 2 : version == 1;
                if (type == 0 || type == 1 || type == 4) {
                    if (wanted) both(car);
                } else {
                    // The second version gets its model without being listed as a car of its own.
                    // With cars 7 and 8 at state 2, list A gets 7 and list B gets 7 and 8.
                    if (wanted) lists.a[static_cast<std::size_t>(lists.countA++)] = car;
                    lists.b[static_cast<std::size_t>(lists.countB++)] = car;
                }
            }
        }
    } else if (c == 2) {
        for (std::int32_t car = 18; car < 27; ++car)
            if (status(car) > 1) both(car);
    }
    // Type 5 has the fixed car 22, whatever the variant and the career say.
    if (type == 5) {
        lists = CarLists{};
        both(22);
    }
    return lists;
}

// With A {4, 7} and B {4, 5, 7, 8} in variant 1, cursor 1 gives position 2 and two versions.
// Adding the version to the position then reaches car 7 or 8.
CarListPlace carListPosition(kit::Kit& kit, const CarLists& lists, std::int32_t cursor) {
    CarListPlace place;
    if (lists.countB == 0) return place;
    const std::int32_t car = cursor >= 0 && cursor < 27 ? lists.a[static_cast<std::size_t>(cursor)] : 0;
    const std::int32_t c = static_cast<std::int16_t>(kit.readHalfAt(kSelVariantValue));
    for (std::int32_t i = 0; i < lists.countB; ++i) {
        const std::int32_t b = lists.b[static_cast<std::size_t>(i)];
        if (b == car) place.position = i;
        // The variant is tested because variant 2 also lists neighbouring numbers, which count as
        // separate cars.
        if (c == 1 && b == car + 1) place.versions = 2;
    }
    return place;
}

MenuResult selectCar(kit::Kit& kit, std::size_t row) {
    Selection s{kit, *kit.work, kit.services != nullptr ? kit.services->career : nullptr, {}, {}};
    const int r = static_cast<int>(row);
    for (std::size_t i = 0; i < car_pool::used; ++i) s.pool[i] = s.work.pool(r, i);
    if (s.pool[car_pool::setUp] == 0) s.setUp();
    s.lists = buildCarLists(kit, s.p(car_pool::type));
    // Read once before the handler runs, so a handler that changes the step does not start the
    // next one on this frame.
    const std::int32_t step = s.word(2);
    if (step >= 2 && step <= 7) {
        std::array<std::int32_t, 27> models{};
        for (std::int32_t i = 0; i < s.lists.countB; ++i)
            models[static_cast<std::size_t>(i)] = s.model(s.lists.b[static_cast<std::size_t>(i)]);
        carListCommands(kit, s.pool.data(), s.lists, models);
    }
    switch (step) {
        case 7:
            s.carStep();
            break;
        case 8:
            s.versionStep();
            break;
        case 9:
            s.gearboxStep();
            break;
        case 10:
            s.confirmation();
            break;
        default:
            s.loading(step);
            break;
    }
    s.frameCount();
    // Values set through setP are lost with the Selection unless they are copied back here.
    for (std::size_t i = 0; i < car_pool::used; ++i) s.work.pool(r, i) = s.pool[i];
    return {};
}

} // namespace varnel::ui::menu::screens
