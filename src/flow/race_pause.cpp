/*
 * Runs the game's pause screen as one registry row over work words, pads and a random word of its
 * own. `step` turns the controls into pads, `open` readies the row, and `runFrame` passes in the
 * race's facts, calls the handler, builds the layer from the trace and translates the result for
 * the race. Sound is attached separately, and each sound tick is bracketed by `beginSoundTick` and
 * `endSoundTick`.
 */
#include "flow/race_pause.hpp"

#include "core/contract.hpp"
#include "host/menu_sound/menu_sound.hpp"
#include "host/menu_tables/menu_tables.hpp"

#include <algorithm>
#include <cstdio>

namespace varnel::host {

namespace {

constexpr std::uint32_t kPauseLayerKey = 0xFF0025;
constexpr std::size_t kColourWordsAt = 138;
constexpr std::size_t kMaxColourWords = 256;
constexpr std::size_t kFactsAt = 21059;
constexpr std::uint8_t kBack = 10;
constexpr std::uint8_t kEscape = 11;

} // namespace

GamePause::GamePause(Parts parts) : parts_(std::move(parts)) {
    // The screen works on a copy, so what it changes in the career does not reach the caller's
    // record.
    if (parts_.career != nullptr) career_ = *parts_.career;
    layer_ = MenuScenePicture{&trace_, parts_.art, true};
    row_ = parts_.tables != nullptr ? ui::menu::findScreenRowByName(*parts_.tables, "pause_game") : -1;
    hasRow_ = row_ >= 0;
    // Index 0 stands in for a missing row because the pool is still addressed by `row_`; `hasRow_`
    // keeps row 0's handler from being run in its place.
    if (!hasRow_) row_ = 0;
    enter();
}

GamePause::~GamePause() { detachSound(); }

void GamePause::enter() {
    ui::menu::initMenuWork(work_);
    // At most 256 colour words are taken, which fill work words 138 to 393; further ones are
    // dropped.
    const std::size_t n = std::min(parts_.colourWords.size(), kMaxColourWords);
    for (std::size_t i = 0; i < n; ++i) work_.word(kColourWordsAt + i) = parts_.colourWords[i];
    work_.word(88) = 3;
    layerShown_ = false;
}

GamePause::Pads GamePause::step(const std::optional<ControlState>& controls, bool paused) {
    if (controls && paused) {
        ControlState merged = *controls;
        // While paused, field 11 acts as field 10 too. The change is made on a copy, so the
        // caller's controls keep their values.
        if (merged.fields[kBack] != 0 || merged.fields[kEscape] != 0) merged.fields[kBack] = 1;
        pads_ = padFrameFromControls(padHistory_, merged, true);
    } else {
        // Frames outside the pause also go through the pad history, so it is up to date when the
        // pause opens.
        pads_ = padFrameFromControls(padHistory_, controls, true);
    }
    return pads_;
}

void GamePause::open() {
    for (std::size_t i = 0; i < 5; ++i) work_.pool(row_, i) = 0;
    // Pool word 8 carries the music choice: it is loaded here and written back to `musicWord`
    // after every frame.
    work_.pool(row_, 8) = static_cast<std::uint32_t>(*parts_.musicWord);
    work_.word(1) = 11;
    work_.word(10) = 0;
    layerShown_ = false;
}

RacePauseResult GamePause::runFrame(const PauseFacts& facts) {
    work_.word(64) = 0x20001;
    work_.word(106) = static_cast<std::uint32_t>(facts.first);
    work_.word(107) = static_cast<std::uint32_t>(facts.second);
    work_.word(108) = 0;
    work_.word(109) = 1;
    for (std::size_t i = 0; i < facts.block.words.size(); ++i) work_.word(kFactsAt + i) = facts.block.words[i];

    trace_.clear();
    counters_.clear();
    services_.seed = &random_;
    // The shared table's trace is borrowed for this frame only, and whatever it pointed to before
    // is put back after the handler.
    ui::menu::kit::CallTrace* tracedBefore = nullptr;
    if (parts_.tables != nullptr) {
        tracedBefore = parts_.tables->trace;
        parts_.tables->trace = &trace_;
    }

    ui::menu::MenuResult result;
    // `hasRow_` implies that `tables` is not null, since the row was found in it. Without a
    // handler the result becomes kind 3, which `resultOf` answers with {2, 0, -1}.
    if (hasRow_ && parts_.tables->rows[static_cast<std::size_t>(row_)].handler) {
        ui::menu::kit::KitServices kitServices;
        kitServices.trace = &trace_;
        kitServices.services = &services_;
        kitServices.counters = &counters_;
        kitServices.keysLast = facts.keysLast;
        kitServices.career = parts_.career != nullptr ? &career_ : nullptr;
        if (parts_.menuTables != nullptr) {
            kitServices.tables = &parts_.menuTables->kit();
            parts_.menuTables->setFrameText(&trace_.text);
        }
        ui::menu::kit::Kit kit{&work_, &pads_, &kitServices, 0};
        parts_.tables->rows[static_cast<std::size_t>(row_)].handler(result, kit, row_);
        if (parts_.menuTables != nullptr) parts_.menuTables->setFrameText(nullptr);
    } else {
        result.kind = 3;
    }

    if (parts_.tables != nullptr) parts_.tables->trace = tracedBefore;
    services_.seed = nullptr;
    if (parts_.art != nullptr) parts_.art->buildScreenLayer(trace_, kPauseLayerKey);
    frames_ += 1;
    layerShown_ = true;
    // A value that is not a game track goes back to the race as `kNoMusicWord`.
    const auto music = static_cast<std::int32_t>(work_.pool(row_, 8));
    *parts_.musicWord = isGameTrack(music) ? music : kNoMusicWord;
    return resultOf(result);
}

// Only kind 2 with word 1 at 0 returns the music word as the third value; the other answers carry
// -1. For example, kind 2 with word 1 at 4 first hands work words 1, 10 and 28 to `quit`, then
// gives {1, 4, -1}.
RacePauseResult GamePause::resultOf(const ui::menu::MenuResult& result) {
    if (result.kind == 0) return result.word(1) == 16 ? RacePauseResult{3, 16, -1} : RacePauseResult{0, 0, -1};
    if (result.kind == 2 && result.word(1) == 4) {
        if (parts_.quit) parts_.quit(QuitLeave{work_.word(1), work_.word(10), work_.word(28)});
        return {1, 4, -1};
    }
    if (result.kind == 2 && result.word(1) == 0) return {1, 0, static_cast<std::int32_t>(work_.pool(row_, 8))};
    if (result.kind == 2 && result.word(1) == 2) return {1, 2, -1};
    if (result.kind == 3) return {2, 0, -1};
    if (!reported_ && !parts_.quiet)
        std::fprintf(stderr, "pause: the screen ended with a result the race does not know (%u); the pause goes on\n",
                     static_cast<unsigned>(result.word(1)));
    reported_ = true;
    return {0, 0, -1};
}

void GamePause::attachSound() {
    if (parts_.sound == nullptr) return;
    pcm_.clear();
    parts_.sound->setUp();
    parts_.sound->redirectOutput(&pcm_);
    services_.sound = parts_.sound;
    soundAttached_ = true;
}

// Does nothing when no sound is attached, so the destructor can call it at any time. The output
// must be turned away from `pcm_` before this object goes.
void GamePause::detachSound() {
    if (!soundAttached_) return;
    soundAttached_ = false;
    services_.sound = nullptr;
    parts_.sound->clearTickEvents();
    parts_.sound->redirectOutput(nullptr);
    pcm_.clear();
}

void GamePause::beginSoundTick() {
    if (!soundAttached_) return;
    // The sound borrows the pause's random word from here until `endSoundTick` takes it back.
    parts_.sound->randomWord = &random_;
    parts_.sound->flushTick();
}

void GamePause::endSoundTick() {
    if (!soundAttached_) return;
    parts_.sound->endTick();
    parts_.sound->randomWord = nullptr;
}

GamePause& LatePause::pause() {
    if (pause_ == nullptr)
        core::contractViolated(
            "the race has no pause: the menus' arrival attaches the game's pause before any race is entered");
    return *pause_;
}

} // namespace varnel::host
