/*
 * Runs the menus as one screen of the game's flow: tick() runs at most one menu frame, turns its
 * result into an exit code and leaves the recorded calls to be shown as the picture. The words in
 * work_ are the shared state: words 0 and 4 name the group and screen, and the screens, the host
 * words and the race hand-over all meet there. The trace, the record copy and the pad set-ups are
 * lent to the screens through beginFrame. The step methods run single registry rows on that same
 * state through runHostRow. A loader at the end builds the menus' parts on a worker thread and
 * hands them out by polling or waiting.
 */
#include "flow/menu_screen.hpp"

#include "career/career_rules.hpp"
#include "flow/game_results.hpp"
#include "flow/menu_race_request.hpp"
#include "host/menu_sound/menu_sound.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "host/race/demo_stage.hpp"
#include "sim/state/sim_fault.hpp"
#include "ui/menu/screens/screen_registry.hpp"

#include "host/race/setup/race_start_words.hpp"
#include "replay/controls_block.hpp"
#include "sim/drivers/controller_set_up.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace varnel::host {

namespace {

// How long a notice stays on screen; statusLine takes one off per tick.
constexpr std::uint32_t kNotPortedTicks = 180;
constexpr std::int32_t kBackCountdown = 92;
// restartMenus writes at most 256 colour words from here, so the last one it can reach is work
// word 393.
constexpr std::size_t kMenuColourWordsAt = 138;
constexpr std::size_t kHostColourWords = 256;
// The browser's keys F1 to F5 in the flow's controls.
constexpr std::size_t kBrowserKeys = 20;
constexpr std::uint32_t kOverlaySite = 0xF00000;
constexpr std::uint32_t kDefaultTurntableFrames = 0x4B0;
// The game's routine that draws the "Now Loading" wait; a frame that records
// it gives the wait's picture number as its first extra word.
constexpr std::uint32_t kLoadingWaitRoutine = 0x245A88;
// The entry words of the music room's and the race side's rows.
constexpr std::uint32_t kMusicRoomWord = 0x20005;
constexpr std::uint32_t kRaceSideWord = 0x20002;
// The race's facts fill the work image's last 88 words.
constexpr std::size_t kRaceFactsAt = 21059;

// The game's default controller set-ups of both pads in the career record's
// 92-byte form.
std::array<std::uint8_t, 184> defaultPadSetUps() {
    const auto setUps = defaultControls();
    std::array<std::uint8_t, 184> bytes{};
    for (std::size_t player = 0; player < 2; ++player) {
        // The copy is cut at 92 bytes and a shorter form leaves zeros behind it, so the second
        // pad's block begins at byte 92 whatever the size.
        const auto one = sim::bytesOf(setUps[player]);
        std::copy_n(one.begin(), std::min<std::size_t>(one.size(), 92), bytes.begin() + 92 * player);
    }
    return bytes;
}

// A text call record of the status overlay, its text appended to the trace.
void appendOverlayText(ui::menu::kit::CallTrace& trace, std::int32_t x, std::int32_t y, const std::string& text,
                       std::uint16_t sequence) {
    // Taken before the text is appended, so it is where the new string starts. With 10 bytes
    // already in the trace, "AB" gets offset 10 and the terminator brings the size to 13.
    const auto offset = static_cast<std::uint32_t>(trace.text.size());
    trace.text.insert(trace.text.end(), text.begin(), text.end());
    trace.text.push_back(0);
    ui::menu::kit::CallRecord r{};
    r.kind = 2;
    r.intArgCount = 5;
    r.sequence = sequence;
    r.site = kOverlaySite;
    r.args[0] = 3;
    r.args[1] = x;
    r.args[2] = y;
    // The offset sits in the low 30 bits under a fixed mark: offset 10 is stored as 0x4000000A.
    r.args[3] = static_cast<std::int32_t>(0x40000000u | (offset & 0x3FFFFFFFu));
    r.args[4] = static_cast<std::int32_t>(0x80FFFFFFu);
    trace.calls.push_back(r);
}

// The answer of the steps whose rows are not ported yet.
ui::menu::MenuResult notPorted() {
    // handleResult answers kind 3 with the NOT PORTED notice. runHostRow starts from this result
    // and returns it when a row has no handler.
    ui::menu::MenuResult result;
    result.kind = 3;
    return result;
}

// The overlay is appended to the copy, so the screens' own trace keeps only what they recorded.
void copyTrace(ui::menu::kit::CallTrace& to, const ui::menu::kit::CallTrace& from) {
    to.calls.assign(from.calls.begin(), from.calls.end());
    to.commands.assign(from.commands.begin(), from.commands.end());
    to.text.assign(from.text.begin(), from.text.end());
}

} // namespace

// Only the first pad is reported as present: it gets presence 4 for kind 0 and 6 for any other
// kind. The second pad gets -1 and set-up word 0 whatever its kind, though its button words are
// still passed on.
flow::PadWords kitPadOf(const flow::PadWords& pad, std::size_t player) {
    flow::PadWords k{};
    k.now = pad.now;
    k.previous = pad.previous;
    k.pressed = pad.pressed;
    k.released = pad.released;
    k.repeat = pad.repeat;
    k.repeatCounter = pad.repeatCounter;
    k.decide = pad.decide;
    k.cancel = pad.cancel;
    k.cross = pad.cross;
    k.cancelAgain = pad.cancelAgain;
    k.kind = pad.kind;
    const bool first = player == 0;
    k.presence = !first ? -1 : (pad.kind == 0 ? 4 : 6);
    k.setUpWord = first ? 110 : 0;
    return k;
}

// ---- the screen browser ---------------------------------------------------------------

ScreenBrowser ScreenBrowser::build() {
    ScreenBrowser b;
    // The list holds indices into the registry's table, not the rows themselves, and index is a
    // position in that list. A registry row is therefore reached as rows[index], which is what the
    // callers hand to jumpToRow.
    const auto rows = ui::menu::screenRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == 0 && rows[i].group != 255 && rows[i].screen != 255)
            b.rows.push_back(static_cast<std::uint32_t>(i));
    return b;
}

// The first match in the list wins. A name that is not found leaves index as it was, which is how
// the tick knows there is no screen to start on.
bool ScreenBrowser::find(std::string_view name) {
    const auto table = ui::menu::screenRows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (name == table[rows[i]].name) {
            index = static_cast<std::int32_t>(i);
            return true;
        }
    return false;
}

// Keys 0 and 1 go back and forward, 2 toggles the hold, 3 runs one frame while held, and 4 starts
// the current screen again.
ScreenBrowser::Step ScreenBrowser::step(const std::array<std::uint8_t, 5>& keys) {
    // A key counts only on the step where it goes down, so holding it does not race through the
    // screens.
    auto pressed = [&](std::size_t k) { return keys[k] != 0 && previous[k] == 0; };
    const auto n = static_cast<std::int32_t>(rows.size());
    Step s;
    s.jump = false;
    if (n > 0) {
        if (pressed(1)) {
            // A negative index means no screen has been chosen yet, so the first press lands on
            // the first row. With 5 rows, forward from 4 gives 5 % 5 = 0.
            index = index < 0 ? 0 : (index + 1) % n;
            s.jump = true;
        } else if (pressed(0)) {
            // Adding n - 1 instead of taking 1 off keeps the dividend from going negative: with 5
            // rows, back from 0 gives 4 % 5 = 4.
            index = index < 0 ? n - 1 : (index + n - 1) % n;
            s.jump = true;
        }
    }
    if (!s.jump && pressed(4) && index >= 0) s.jump = true;
    if (pressed(2)) held = !held;
    // While held, each press of key 3 lets one frame through.
    s.run = !held || pressed(3);
    // A jump runs its frame even while held, otherwise the picture would still show the screen
    // that was left.
    if (s.jump) s.run = true;
    // Stored last, because pressed() compares against the keys of the step before.
    previous = keys;
    return s;
}

// ---- the menus' flow screen ----------------------------------------------------------

MenuFlowScreen::MenuFlowScreen(Parts parts) : parts_(std::move(parts)), work_(std::make_unique<ui::menu::MenuWork>()) {
    // The menus' parts may be absent; the screen then works with an empty record, no tables and no
    // sound.
    const MenuParts* m = parts_.menus;
    if (m != nullptr) {
        // The screens change this copy, not the record in the parts.
        recordCopy_ = m->record;
        sound_ = m->sound;
    }
    services_.sound = sound_;
    services_.quiet = parts_.quiet;
    if (parts_.demo != nullptr) {
        // The preview takes sound_, so sound_ has to be set before this point.
        preview_ = {parts_.demo, sound_, false, false, false, {}};
        hasPreview_ = true;
        // The hook captures this object, so it must stay at its address for as long as the
        // services can call the hook.
        services_.raceLoaderHook = [this] { return musicPlayerStep(); };
    }
    if (m != nullptr) {
        services_.keptRequest = keptPictureRequestOf(m->serviceWords);
        services_.carGate = m->gate;
    }
    const std::string screen = m != nullptr ? m->screen : std::string();
    std::string name = screen;
    // An ending is not looked up in the browser's list. The name is cleared and the first tick
    // leaves with exit 10 instead.
    if (!name.empty() && ui::menu::isEndingScreen(name)) {
        jumpToEnding_ = true;
        name.clear();
    }
    // The browser is also built for a plain start name, just to look it up. Its keys work only
    // when browse is set, which tick checks separately.
    if ((m != nullptr && m->browse) || !name.empty()) {
        browser_ = ScreenBrowser::build();
        if (!name.empty() && !browser_->find(name))
            logLine("--screen " + name + ": no screen of that name is reached by the dispatcher; the main menu starts");
    }
    // The picture reads the trace through a pointer, which statusLine moves between the plain
    // trace and the copy with the overlay.
    picture_ = {&trace_, artSet(), false};
    padSetUps_ = defaultPadSetUps();
    // The host-called rows are the registry's, at the registry's indices.
    ui::menu::addRegistryRows(tables_);
    // The bank types its messages from the message id the screens keep in work word 488.
    if (m != nullptr && m->textBank != nullptr)
        m->textBank->messageWord = reinterpret_cast<const std::int32_t*>(&work_->word(488));
}

MenuFlowScreen::~MenuFlowScreen() {
    // The bank holds a pointer into work_, which ends with this object, so the pointer is taken
    // back first. A bank forced by stepRaceSide is let go as well.
    if (parts_.menus != nullptr && parts_.menus->textBank != nullptr) {
        parts_.menus->textBank->messageWord = nullptr;
        parts_.menus->textBank->forcedBank = MenuTextBank::kNoForcedBank;
    }
}

void MenuFlowScreen::logLine(const std::string& text) {
    if (parts_.quiet) return;
    std::fprintf(stderr, "menus: %s\n", text.c_str());
    std::fflush(stderr);
}

ScreenPicture MenuFlowScreen::picture(const LeadIn&) {
    // tick clears the flag at its start, so the loading picture shows only for ticks whose trace
    // records the wait.
    if (loadingShown_) return {&frame_, flow::kLoadingPicture};
    return {&picture_, flow::kMenuScenePicture};
}

void MenuFlowScreen::restartMenus() {
    // The start-up values go in first and the colours after them, so the host's colours are the
    // ones that stay.
    ui::menu::initMenuWork(*work_);
    if (parts_.menus != nullptr) {
        const auto& colours = parts_.menus->colours;
        const std::size_t n = std::min(colours.size(), kHostColourWords);
        for (std::size_t i = 0; i < n; ++i) work_->word(kMenuColourWordsAt + i) = colours[i];
    }
    services_.clearPictureRequests();
}

void MenuFlowScreen::jumpToRow(std::int32_t row) {
    // A negative row is ignored. Other values must be valid registry indices, as those from the
    // browser's list are.
    if (row < 0) return;
    restartMenus();
    const ui::menu::ScreenRow& r = ui::menu::screenRows()[static_cast<std::size_t>(row)];
    work_->word(0) = r.group;
    work_->word(4) = r.screen;
    work_->word(1) = 0;
    // Bits 16 to 23 of the extra word: 0x00120034 gives 0x12.
    work_->word(3) = (r.extra >> 16) & 0xFFu;
    // A notice left by the screen before would otherwise stay over the new one.
    notPortedText_.clear();
    notPortedTimer_ = 0;
}

std::uint8_t MenuFlowScreen::tick(const FlowTickInput& input, flow::ScreenContext& context) {
    loadingShown_ = false;
    // Flow ticks that follow on mean the menus were running the tick before. A gap means another
    // screen ran in between: after tick 41, tick 42 carries on and tick 50 counts as a new entry.
    if (entered_ && context.flowTick == lastFlowTick_ + 1) {
        lastFlowTick_ = context.flowTick;
    } else {
        lastFlowTick_ = context.flowTick;
        const std::uint8_t last = context.lastExitWord;
        // Needs entered_ from before this entry, so it must be worked out before the block below
        // sets it. handleResult uses it to catch a race answer given straight after a race.
        fromRace_ = entered_ && (last == 4 || last == 5 || last == 6 || last == 7 || last == 11);
        if (last == 12) stopPreview();
        // Only the first entry and a last exit word of 1 start the menus afresh. Other entries
        // keep the work words, so the menus go on from the state they were left in or were preset
        // to.
        if (!entered_ || last == 1) {
            restartMenus();
            entered_ = true;
            browserStarted_ = false;
        }
        if (sound_ != nullptr) {
            sound_->setUp();
            sound_->setReverbDepth(0, 8191, 8191, -1);
            sound_->setReverbDepth(1, 8191, 8191, -1);
        }
        if (parts_.raceRefusal != nullptr && !parts_.raceRefusal->empty()) {
            // Emptying the shared string as it is read makes a refusal show once, not at every
            // later entry.
            const std::string refusal = std::exchange(*parts_.raceRefusal, std::string());
            raceNotAvailable(refusal);
        }
    }
    if (jumpToEnding_) {
        jumpToEnding_ = false;
        // Leaves before any menu frame has run. The flag is already down, so a later entry runs
        // the menus as usual.
        exit_ = 10;
        return 1;
    }
    if (browser_ && !browserStarted_) {
        browserStarted_ = true;
        // The index is still negative when no start screen was given or its name was not found;
        // the menus then begin where restartMenus put them.
        if (browser_->index >= 0) jumpToRow(static_cast<std::int32_t>(browser_->rows[browser_->index]));
    }
    bool run = true;
    if (parts_.menus != nullptr && parts_.menus->browse && browser_ && parts_.controls != nullptr) {
        if (const auto& controls = parts_.controls->controls()) {
            std::array<std::uint8_t, 5> keys{};
            std::copy_n(controls->fields.begin() + kBrowserKeys, keys.size(), keys.begin());
            const ScreenBrowser::Step step = browser_->step(keys);
            run = step.run;
            // A jump implies a valid index, since step() sets one only after choosing a row or
            // with one already chosen.
            if (step.jump) jumpToRow(static_cast<std::int32_t>(browser_->rows[browser_->index]));
        }
    }
    if (sound_ != nullptr) {
        // The flow's random state is lent to the sound for this tick and taken back below, so no
        // pointer to it outlives the call.
        sound_->randomWord = context.randomState;
        sound_->flushTick();
    }
    // When the browser holds, no frame runs and trace_ keeps the last one, which is shown again.
    const bool done = run && menuFrame(input, context);
    if (sound_ != nullptr) {
        if (done) {
            // On leaving, the events still queued are dropped before the tick is closed, then the
            // sound's tick is waited for. An ordinary tick closes without either step.
            sound_->clearTickEvents();
            sound_->endTick();
            sound_->waitTick();
        } else {
            sound_->endTick();
        }
        sound_->randomWord = nullptr;
    }
    // Both calls read the trace, so they come after the frame. loadingWait goes through trace_
    // itself, not the copy with the overlay.
    statusLine();
    loadingWait();
    return done ? 1 : 0;
}

void MenuFlowScreen::loadingWait() {
    // Without the loading words the wait cannot be laid out, and the menus' own picture stays.
    if (parts_.loadingWords == nullptr) return;
    for (const ui::menu::kit::CallRecord& r : trace_.calls) {
        if (r.kind != ui::menu::kit::kinds::gameCall || static_cast<std::uint32_t>(r.args[0]) != kLoadingWaitRoutine)
            continue;
        const auto picture = static_cast<std::uint32_t>(r.args[16]);
        // The reset takes a number one lower than the layout does: picture 3 resets with 2.
        // Pictures 0 and 1 both give 0, which keeps the unsigned subtraction from wrapping.
        LoadingPicture::reset(frame_, picture == 0 ? 0 : picture - 1);
        LoadingPicture::layout(frame_, *parts_.loadingWords, picture);
        loadingShown_ = true;
        // The first wait in the trace decides; later ones are not looked at.
        return;
    }
}

void MenuFlowScreen::writeHostWords() {
    ui::menu::MenuWork& w = *work_;
    // The usual entry word of a menu frame. runHostRow's callers put their own value over it
    // afterwards.
    w.word(64) = 0x50001;
    const std::uint64_t n = frameCount_;
    // Depends on the frame count alone, so a run with the same frames gets the same values. Frame
    // 1 gives 0x4B0000 + 0x9E377 = 0x54E377; the sum wraps at 32 bits.
    w.word(66) = static_cast<std::uint32_t>(n * 0x4B0000u) + static_cast<std::uint32_t>((n * 0x9E3779B1ull) >> 12);
    std::uint32_t frames = kDefaultTurntableFrames;
    // Decides both the column of the car's row and the list the frame count is read from, so the
    // two must agree.
    const bool engine = w.word(2) == 2;
    // The mask keeps the row index within 0 to 31 whatever the record holds.
    const std::uint32_t car = recordCopy_.lastCar & 0x1Fu;
    bool found = false;
    std::uint32_t index = 0;
    if (parts_.menus != nullptr && parts_.menus->tables != nullptr) {
        const auto& row = parts_.menus->tables->data().halfRows[car];
        index = engine ? row[1] : row[0];
        if (const assets::TurntableCounts* counts = parts_.menus->turntableCounts) {
            const auto& list = engine ? counts->enginePathFrames : counts->carPathFrames;
            // An index past the end of the list, like missing counts, leaves the default of 0x4B0
            // frames.
            if (index < list.size()) {
                frames = list[index];
                found = true;
            }
        }
    }
    if (!found && !turntableWarned_ && !parts_.quiet) {
        turntableWarned_ = true;
        std::fprintf(stderr, "menus: no turntable frame count for %s %u: the status report runs to 0x4B0\n",
                     engine ? "engine" : "car model", index);
        std::fflush(stderr);
    }
    w.word(67) = frames;
    w.word(68) = 0x4C41590A;
    w.word(69) = 0x4C415900;
    w.word(70) = 0x4C415909;
    w.word(71) = 0x4C415901;
    w.word(105) = 0x4C41590D;
    w.word(110) = 0x4C415908;
    w.word(111) = 0x4C41590B;
    w.word(112) = 0x4C41590E;
    w.word(113) = 0x4C41590C;
    // Words 114 to 118 get 0x4C415902 to 0x4C415906.
    for (std::uint32_t k = 0; k < 5; ++k) w.word(114 + k) = 0x4C415902 + k;
    w.word(137) = 0x4C415907;
}

// Lends the flow's random state and the trace's text for one frame. Both callers must set seed and
// the tables' frame text back to null afterwards. The result points at members of this object, so
// it is of use only while the frame runs.
ui::menu::kit::KitServices MenuFlowScreen::beginFrame(flow::ScreenContext& context) {
    services_.seed = context.randomState;
    services_.callsThisFrame = 0;
    MenuTables* tables = parts_.menus != nullptr ? parts_.menus->tables : nullptr;
    if (tables != nullptr) tables->setFrameText(&trace_.text);
    career::SaveStore* store = parts_.menus != nullptr ? parts_.menus->store : nullptr;
    return {&trace_,     &services_, tables != nullptr ? &tables->kit() : nullptr, &counters_, &recordCopy_, store,
            &padSetUps_, store};
}

bool MenuFlowScreen::menuFrame(const FlowTickInput& input, flow::ScreenContext& context) {
    exit_ = 0;
    const ui::menu::kit::Pads pads{kitPadOf(input.padFrame[0], 0), kitPadOf(input.padFrame[1], 1)};
    writeHostWords();
    ui::menu::kit::KitServices kitServices = beginFrame(context);
    kitServices.keysLast = input.keysLast;
    MenuTables* tables = parts_.menus != nullptr ? parts_.menus->tables : nullptr;
    // Read before the frame, because the screen may change words 0 and 4 while it runs and the
    // layer belongs to the screen that drew it. Group 3, screen 5 gives 0x00030005.
    const std::uint32_t layerKey = (work_->word(0) << 16) | work_->word(4);
    const bool boot = work_->word(0) == 0;
    std::optional<career::CareerRecord> kept;
    // The boot frame gets recordCopy_ to work on, so a record from a save is set aside here and
    // put back after it.
    if (boot && parts_.menus != nullptr && parts_.menus->recordFromSave) kept = recordCopy_;
    const ui::menu::MenuResult result = ui::menu::runMenuFrame(*work_, pads, kitServices);
    // Only the boot frame of a record from the card hands the record's pad
    // set-ups and sound options on: setting the levels every frame would
    // undo every fade of the menus' music.
    if (kept) {
        recordCopy_ = *kept;
        // A block of nothing but zeros counts as no set-ups, and the default ones from the
        // constructor stay.
        if (std::any_of(recordCopy_.controlBlocks.begin(), recordCopy_.controlBlocks.end(),
                        [](std::uint8_t b) { return b != 0; }))
            padSetUps_ = recordCopy_.controlBlocks;
        if (sound_ != nullptr) {
            const std::array<std::uint8_t, 3> levels = optionBytesFromFacts(&recordCopy_);
            for (std::int32_t ramp = 0; ramp < 3; ++ramp)
                sound_->setOptionLevel(ramp, levels[static_cast<std::size_t>(ramp)]);
            sound_->setStereoWord(career::raceFactsFromCareer(recordCopy_).flagWord);
        }
    }
    // The music player's preview races with the record's option bytes as they stand now.
    if (parts_.demo != nullptr) parts_.demo->setVolumeSteps(optionBytesFromFacts(&recordCopy_));
    // Ends the loans made by beginFrame.
    if (tables != nullptr) tables->setFrameText(nullptr);
    services_.seed = nullptr;
    if (MenuArtSet* art = artSet()) {
        // The picture choice comes first, since the layer is built from the art set that this call
        // prepares.
        art->selectPictures(services_.pictureList(), services_.pictureListChanges());
        art->buildScreenLayer(trace_, layerKey);
    }
    ++frameCount_;
    if (parts_.menus != nullptr && parts_.menus->menusStates) {
        const ui::menu::MenuWork& w = *work_;
        const std::array<std::int64_t, 6> now{w.word(0), w.word(4), w.word(1), w.word(10), w.word(11), w.word(12)};
        // Logs only when one of the six words has changed, so a screen at rest does not fill the
        // log.
        if (now != lastLogged_) {
            lastLogged_ = now;
            // The frame count was raised above, so one less names the frame just run.
            std::fprintf(
                stderr, "menus: tick %llu (flow %llu): %s group %u screen %u state %u sub %d selection %d,%d\n",
                static_cast<unsigned long long>(frameCount_ - 1), static_cast<unsigned long long>(context.flowTick),
                ui::menu::screenNameOf(w.word(0), w.word(4)), w.word(0), w.word(4), w.word(1),
                static_cast<int>(w.word(10)), static_cast<int>(w.word(11)), static_cast<int>(w.word(12)));
            std::fflush(stderr);
        }
    }
    const bool done = handleResult(result);
    // The mark from a race covers a single menu frame. A race answer in later frames is a fresh
    // choice and goes to raceChosen.
    fromRace_ = false;
    return done;
}

// Returns true only when the menus are to be left, with exit_ set by then. Kind 3 is a step that
// is not ported, 2 an exit code, 1 a chosen race; any other kind lets the menus go on.
bool MenuFlowScreen::handleResult(const ui::menu::MenuResult& result) {
    switch (result.kind) {
        case 3: {
            const std::uint32_t group = result.word(1), screen = result.word(2), prelude = result.word(3);
            char text[160];
            std::snprintf(text, sizeof text, "NOT PORTED: %s (group %u, screen %u%s)",
                          ui::menu::screenNameOf(group, screen), group, screen,
                          prelude != 0 ? ", prelude word set" : "");
            notPortedText_ = text;
            notPortedTimer_ = kNotPortedTicks;
            const bool browse = parts_.menus != nullptr && parts_.menus->browse;
            // insert reports true only for a new entry, so each mix of group, screen and prelude
            // is logged once while the notice on screen comes up every time.
            if (notPortedSaid_.insert({group, screen, prelude}).second)
                logLine(browse ? notPortedText_ : notPortedText_ + "; back to the main menu");
            // In browse mode the work words stay put, so the browser can move on from this row.
            if (!browse) restartMenus();
            return false;
        }
        case 2: {
            const std::uint32_t code = result.word(1);
            // Code 0 leaves with exit 8 and code 1 with exit 10.
            if (code == 0 || code == 1) {
                exit_ = code == 0 ? 8 : 10;
                return true;
            }
            if (code == 2 && hasPreview_) {
                // Code 2 leaves for the music player only if the preview was taken. Otherwise the
                // preview is undone and the menus carry on.
                if (preview_.taken) {
                    exit_ = 12;
                    return true;
                }
                stopPreview();
                return false;
            }
            if (exitCodesSaid_.insert(code).second)
                logLine(code == 2 ? std::string("the music player is not running in this run; back to the options menu")
                                  : "the menus' exit code " + std::to_string(code) +
                                        " is not one the host knows; the menus go on");
            return false;
        }
        case 1:
            if (fromRace_) {
                fromRace_ = false;
                logLine("the race is over; the Grand Prix's standings and next round are not ported: back to the main "
                        "menu");
                restartMenus();
                return false;
            }
            return raceChosen(result);
        default:
            return false;
    }
}

static MenuRaceChoice menuRaceChoiceOf(const ui::menu::MenuResult& result) {
    MenuRaceChoice choice;
    // The order differs from the result's: words 2 to 9 fill 0 to 7, then word 12 comes ahead of
    // words 10 and 11.
    for (std::size_t k = 0; k < 8; ++k) choice.words[k] = result.word(2 + k);
    choice.words[8] = result.word(12);
    choice.words[9] = result.word(10);
    choice.words[10] = result.word(11);
    return choice;
}

bool MenuFlowScreen::raceChosen(const ui::menu::MenuResult& result) {
    const MenuRaceChoice choice = menuRaceChoiceOf(result);
    // Begins as a failure, so without tables the code below refuses the race with this text.
    core::Outcome<RaceStart> start = failedRaceStart("the menus' tables are not loaded");
    if (parts_.menus != nullptr && parts_.menus->tables != nullptr) {
        const MenuCarRows& cars = parts_.menus->tables->data().halfRows;
        if (choice.mode() == 6) {
            // The two-player race: both players' choices are in the VS pool.
            const core::Outcome<VsRaceWords> words = vsPoolRace(*work_, cars);
            // Failed VS words pass their own error on, so the notice names the real cause.
            start =
                words.ok ? twoPlayerRaceStart(words.value, recordCopy_, choice.music()) : failedRaceStart(words.error);
        } else {
            start = raceStartFromMenus(choice, recordCopy_, cars);
        }
    }
    if (!start.ok) {
        raceNotAvailable(start.error);
        return false;
    }
    if (parts_.races == nullptr) {
        // Keeps the first choice of the run; later ones do not replace it.
        if (!chosen_) chosen_ = ChosenRace{choice, start.value};
        if (!noRacesSaid_)
            logLine("a race was chosen (" + describeRace(choice) + "); this run has no races to load, the menus go on");
        noRacesSaid_ = true;
        return false;
    }
    logLine("race chosen: " + describeRace(choice));
    ui::menu::MenuWork& w = *work_;
    // Sets the low half to 3 and keeps the high half: 0x00020001 becomes 0x00020003. With state 11
    // and sub-state 0 these are the values presetResults writes too.
    w.word(88) = (w.word(88) & 0xFFFF0000u) | 3u;
    w.word(1) = 11;
    w.word(10) = 0;
    // The controls and the volume steps are handed over before start(), so the race is started
    // with them in place.
    parts_.races->setControlsBlock(padSetUps_);
    const std::array<std::uint8_t, 3> options = optionBytesFromFacts(&recordCopy_);
    // The first two levels share one word, the second in the high byte: levels 5 and 7 give
    // 0x0705. The third goes on its own.
    parts_.races->setVolumeSteps(static_cast<std::uint16_t>(options[0] | options[1] << 8), options[2]);
    parts_.races->start(start.value);
    exit_ = 9;
    return true;
}

// Back from the music player, or its screens left before the preview was
// taken: the preview is undone and the menus' countdown runs again.
void MenuFlowScreen::stopPreview() {
    if (hasPreview_) preview_.stop();
    // Lets the next visit to the music player log its failure again.
    musicPlayerSaid_ = false;
    services_.countdown = kBackCountdown;
}

// The services' race loader hook. It answers 0 only while the preview is pending; a finished
// preview, a failed one, a missing row or a request for another race all give 1.
int MenuFlowScreen::musicPlayerStep() {
    const unsigned player = ui::menu::findScreenRowByName("music_player");
    const unsigned room = ui::menu::findScreenRowByName("music_room");
    if (player == ui::menu::kNoScreenRow || room == ui::menu::kNoScreenRow) return 1;
    const int playerRow = static_cast<int>(player);
    const std::uint32_t variant = work_->pool(playerRow, 0);
    const std::uint32_t mode = work_->pool(playerRow, 1);
    const std::uint32_t kind = work_->pool(playerRow, 2);
    // The player's row keeps variant, mode and kind in its pool words 0 to 2. Only mode 8 with
    // kind 1 is a preview this step can load.
    if (sim::raceModeOf(mode) == 8 && kind == 1) {
        switch (musicPlayerPreview(preview_, previewGroup_, variant)) {
            case kPreviewPending:
                return 0;
            case kPreviewDone:
                // The music room is set up again once the preview is ready; without tables that
                // step is left out.
                if (MenuTables* tables = parts_.menus != nullptr ? parts_.menus->tables : nullptr)
                    ui::menu::restartMusicRoom(*work_, static_cast<int>(room), tables->reader());
                return 1;
            default:
                if (!musicPlayerSaid_) logLine(preview_.failure + "; back to the options menu");
                musicPlayerSaid_ = true;
                return 1;
        }
    }
    if (!musicPlayerSaid_)
        logLine("the race loader was asked for mode " + std::to_string(mode) + " class " + std::to_string(kind) +
                ", not the music player's preview; back to the options menu");
    musicPlayerSaid_ = true;
    return 1;
}

void MenuFlowScreen::raceNotAvailable(const std::string& text) {
    notPortedText_ = "RACE NOT AVAILABLE: " + text;
    // restartMenus does not touch the notice or its timer, so the text stays up over the main
    // menu.
    notPortedTimer_ = kNotPortedTicks;
    // The same reason is logged once per run but shown on screen each time.
    if (refusalsSaid_.insert(text).second) logLine(notPortedText_ + "; back to the main menu");
    restartMenus();
}

void MenuFlowScreen::statusLine() {
    overlayText_.clear();
    // Read before the count goes down, so a notice set to 180 is drawn on 180 ticks, the last with
    // a count of 1.
    const std::uint32_t shown = notPortedTimer_;
    if (notPortedTimer_ > 0) --notPortedTimer_;
    const bool browse = parts_.menus != nullptr && parts_.menus->browse;
    // With nothing to lay over the menus, the picture reads the trace directly and the copy is
    // saved.
    if (!browse && shown == 0) {
        picture_.trace = &trace_;
        return;
    }
    // The overlay goes on a fresh copy each tick. Appended to trace_ itself, it would pile up
    // while the browser holds and no new frame replaces the trace.
    copyTrace(displayTrace_, trace_);
    if (browse) {
        const ui::menu::MenuWork& w = *work_;
        char text[200];
        std::snprintf(text, sizeof text, "%s  g%u s%u st%u  calls %zu  sound %llu  scenes %zu%s",
                      ui::menu::screenNameOf(w.word(0), w.word(4)), w.word(0), w.word(4), w.word(1),
                      trace_.calls.size(), static_cast<unsigned long long>(services_.callsThisFrame),
                      trace_.commands.size(), browser_ && browser_->held ? "  PAUSED" : "");
        overlayText_ = text;
        appendOverlayText(displayTrace_, 4, 4, overlayText_, 0);
    }
    // In browse mode the notice moves down to y 20, below the status text at y 4, and takes the
    // next sequence number.
    if (shown != 0) appendOverlayText(displayTrace_, 4, browse ? 20 : 4, notPortedText_, browse ? 1 : 0);
    picture_.trace = &displayTrace_;
}

ui::menu::MenuResult MenuFlowScreen::runHostRow(int row, const Pads& pads, flow::ScreenContext& context,
                                                MenuSound* sound, const std::function<void()>& setUp) {
    // Runs one registry row outside the menus' own frame. A null sound leaves the sound's tick
    // alone, for callers that pass none.
    if (sound != nullptr) {
        sound->randomWord = context.randomState;
        sound->flushTick();
    }
    const ui::menu::kit::Pads kitPads{kitPadOf(pads[0], 0), kitPadOf(pads[1], 1)};
    writeHostWords();
    // Has to follow writeHostWords, which fills word 64; the callers' set-ups put their own entry
    // word there.
    setUp();
    // Cleared by hand here, so the trace holds only this row's calls.
    trace_.clear();
    counters_.clear();
    ui::menu::kit::KitServices kitServices = beginFrame(context);
    kitServices.keysLast = context.keysLast;
    MenuTables* tables = parts_.menus != nullptr ? parts_.menus->tables : nullptr;
    ui::menu::kit::Kit kit{work_.get(), &kitPads, &kitServices, 0};
    // The host-called rows record through tables_.trace. The old pointer is put back after the
    // call, so the loan does not last beyond it.
    ui::menu::kit::CallTrace* tracedBefore = std::exchange(tables_.trace, &trace_);
    ui::menu::MenuResult out = notPorted();
    const auto index = static_cast<std::size_t>(row);
    // A row that is negative, past the table or without a handler leaves the not-ported answer in
    // out.
    if (row >= 0 && index < tables_.rows.size() && tables_.rows[index].handler)
        tables_.rows[index].handler(out, kit, row);
    tables_.trace = tracedBefore;
    if (tables != nullptr) tables->setFrameText(nullptr);
    services_.seed = nullptr;
    if (sound != nullptr) {
        sound->endTick();
        sound->randomWord = nullptr;
    }
    // Points straight at the trace, so no status overlay is drawn over a host-called row.
    picture_.trace = &trace_;
    return out;
}

ui::menu::MenuResult MenuFlowScreen::stepHandler(int row, const Pads& pads, std::uint32_t word,
                                                 flow::ScreenContext& context) {
    return runHostRow(row, pads, context, sound_, [&] { work_->word(64) = word; });
}

ui::menu::MenuResult MenuFlowScreen::stepMusicRoom(int row, const Pads& pads, bool stopMusic,
                                                   flow::ScreenContext& context) {
    // The music stops before runHostRow flushes the sound's tick.
    if (stopMusic && sound_ != nullptr) sound_->stopMusic();
    return runHostRow(row, pads, context, sound_, [&] { work_->word(64) = kMusicRoomWord; });
}

ui::menu::MenuResult MenuFlowScreen::stepRaceSide(int row, const Pads& pads, std::uint32_t mode,
                                                  const ui::menu::RaceFacts& facts, flow::ScreenContext& context,
                                                  std::uint8_t raceSideSound) {
    // A nonzero raceSideSound passes no sound on, so this step neither flushes nor ends a sound
    // tick.
    return runHostRow(row, pads, context, raceSideSound == 0 ? sound_ : nullptr, [&] {
        ui::menu::MenuWork& w = *work_;
        w.word(64) = kRaceSideWord;
        w.word(106) = mode;
        w.word(107) = 0;
        w.word(108) = 0;
        w.word(109) = 1;
        std::copy(facts.words.begin(), facts.words.end(), w.data() + kRaceFactsAt);
        // Mode 8 leaves the group from the last other mode in place; musicPlayerStep hands it to
        // the preview.
        if (mode != 8) previewGroup_ = facts.words[4];
        // The forced bank stays in force after this step until leaveRaceSide or the destructor
        // lifts it.
        if (parts_.menus != nullptr && parts_.menus->textBank != nullptr) parts_.menus->textBank->forcedBank = mode;
    });
}

void MenuFlowScreen::applyQuitLeave(const QuitLeave& leave) {
    work_->word(1) = leave.word1;
    work_->word(10) = leave.word10;
    work_->word(28) = leave.word28;
}

void MenuFlowScreen::enterRaceSide() {
    // State 11 with sub-state 0, the same pair raceChosen leaves behind.
    work_->word(1) = 11;
    work_->word(10) = 0;
    if (sound_ != nullptr) sound_->setUp();
}

namespace {

void setHalf(std::uint32_t& word, bool high, std::uint32_t value) {
    // Replaces one 16-bit half and keeps the other; value is cut to 16 bits. From 0x00010002, a 3
    // gives 0x00030002 in the high half and 0x00010003 in the low one.
    word = high ? (word & 0xFFFFu) | (value & 0xFFFFu) << 16 : (word & 0xFFFF0000u) | (value & 0xFFFFu);
}

} // namespace

void MenuFlowScreen::presetStandings() {
    // Changes the record copy itself, so every later frame sees these values, not just the
    // standings.
    recordCopy_.difficulty = 1;
    recordCopy_.progress = 0;
    recordCopy_.stagesReached = 2;
    ui::menu::MenuWork& w = *work_;
    setHalf(w.word(90), true, 0);
    setHalf(w.word(91), false, 0);
    setHalf(w.word(91), true, 3);
    w.word(92) = 0;
    w.word(93) = 0;
    setHalf(w.word(88), false, 3);
    w.word(1) = 11;
    w.word(10) = 0;
}

void MenuFlowScreen::setResultsOpponent(std::uint32_t n) { setHalf(work_->word(90), true, n); }

void MenuFlowScreen::presetResults() {
    // Sets the same state words as presetStandings but leaves the record and words 90 to 93 alone.
    setHalf(work_->word(88), false, 3);
    work_->word(1) = 11;
    work_->word(10) = 0;
}

void MenuFlowScreen::presetFadeIn() {
    work_->word(469) = 128;
    work_->word(470) = 0;
}

void MenuFlowScreen::leaveRaceSide() {
    // Drops the queued sound events and gives the text bank back its own choice, undoing the bank
    // forced by stepRaceSide.
    if (sound_ != nullptr) sound_->clearTickEvents();
    if (parts_.menus != nullptr && parts_.menus->textBank != nullptr)
        parts_.menus->textBank->forcedBank = MenuTextBank::kNoForcedBank;
}

// ---- the menus' background loader ---------------------------------------------------

MenuLoader::MenuLoader(const RaceOptions& options, std::string discPath, std::string careerPath, MenuSound* sound,
                       GateMaker makeGate, Load load)
    : options_(options), discPath_(std::move(discPath)), careerPath_(std::move(careerPath)), sound_(sound),
      makeGate_(std::move(makeGate)), load_(std::move(load)) {}

MenuLoader::~MenuLoader() {
    // Asks the load to stop before waiting, so a load that heeds the token ends early. The wait
    // keeps the worker from running on after the loader is gone.
    stopSource_.request_stop();
    if (future_.valid()) future_.wait();
}

void MenuLoader::begin() {
    // Later calls do nothing, so the work is started once even though ask() calls this each time.
    if (begun_) return;
    begun_ = true;
    // The task holds copies only: the worker never touches the loader.
    future_ = std::async(std::launch::async, [options = options_, disc = discPath_, career = careerPath_, load = load_,
                                              stop = stopSource_.get_token()]() mutable {
        const auto t0 = Clock::now();
        // Starts as a failure, so there is a valid outcome to report whatever load does.
        Worked worked{core::Outcome<std::unique_ptr<MenuSetup>>::failure("the menus' setup: no load"), 0.0};
        try {
            // An exception derived from std::exception becomes a failed outcome here. Any other
            // type is kept by the future and thrown again by get() in take().
            worked.setup = load(options, disc, career, std::move(stop));
        } catch (const std::exception& e) {
            worked.setup =
                core::Outcome<std::unique_ptr<MenuSetup>>::failure(std::string("the menus' setup: ") + e.what());
        }
        worked.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        return worked;
    });
}

void MenuLoader::ask() {
    begin();
    if (!asked_) {
        // Marks the first request only, so the waiting time counts from when the menus were
        // wanted. If begin() ran 2 seconds earlier and the load takes 3, about 1 second is
        // reported.
        askedAt_ = Clock::now();
        asked_ = true;
    }
}

// Has three answers: a failure, a null pointer while the work still runs, and the parts once they
// are ready. Callers must tell the null from a failure.
core::Outcome<const MenuParts*> MenuLoader::poll() {
    using Result = core::Outcome<const MenuParts*>;
    ask();
    // A failure is kept and given again on every later call; the load is not tried a second time.
    if (!failure_.empty()) return Result::failure(std::string(failure_));
    if (parts_) return Result(&*parts_);
    // Calling wait_for on a future without a state is undefined, so that case is turned into an
    // exception first.
    if (!future_.valid()) throw std::future_error(std::future_errc::no_state);
    if (future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return Result(nullptr);
    return take();
}

// Gives the same answers as poll() except the null one, since take() blocks until the worker is
// done.
core::Outcome<const MenuParts*> MenuLoader::wait() {
    using Result = core::Outcome<const MenuParts*>;
    ask();
    if (!failure_.empty()) return Result::failure(std::string(failure_));
    if (parts_) return Result(&*parts_);
    return take();
}

// The parts hold plain pointers into setup, so setup must outlive them; the colours and the record
// are copied. Without assets the art, table and text pointers keep their defaults.
MenuParts menuPartsOf(const MenuSetup& setup, const RaceOptions& options, MenuSound* sound, const MenuCarGate* gate) {
    MenuParts p;
    if (MenuAssets* a = setup.assets.get()) {
        p.tables = a->tables.get();
        p.art = a->art.get();
        p.pauseArt = a->pauseArt.get();
        p.colours = a->pictures.colours;
        p.textBank = a->textBank.get();
        p.turntableCounts = a->turntableCounts.get();
        if (a->game) p.serviceWords = a->game->release->menuFlowWords;
    }
    p.record = setup.record;
    p.recordFromSave = setup.recordFromSave;
    p.store = setup.store.get();
    p.browse = options.browse;
    p.screen = options.screen;
    p.menusStates = options.menusStates;
    p.sound = sound;
    p.gate = gate;
    return p;
}

core::Outcome<const MenuParts*> MenuLoader::take() {
    using Result = core::Outcome<const MenuParts*>;
    // Moving the future out leaves future_ empty, so the result can be collected only once. Later
    // calls are answered from failure_ or parts_ before they get here.
    std::future<Worked> future = std::move(future_);
    if (!future.valid()) throw std::future_error(std::future_errc::no_state);
    Worked worked = future.get();
    workSeconds_ = worked.seconds;
    waitSeconds_ = std::chrono::duration<double>(Clock::now() - askedAt_).count();
    if (!worked.setup.ok) {
        failure_ = worked.setup.error;
        return Result::failure(std::string(failure_));
    }
    // Stored before the gate is made and the parts are filled, because both work from the setup in
    // its final place.
    setup_ = std::move(worked.setup.value);
    core::Outcome<const MenuCarGate*> gate =
        makeGate_ ? makeGate_(*setup_) : core::Outcome<const MenuCarGate*>(nullptr);
    if (!gate.ok) {
        failure_ = gate.error;
        return Result::failure(std::string(failure_));
    }
    parts_ = menuPartsOf(*setup_, options_, sound_, gate.value);
    // Points into the loader, so the parts can be used only as long as the loader lives.
    return Result(&*parts_);
}

} // namespace varnel::host
