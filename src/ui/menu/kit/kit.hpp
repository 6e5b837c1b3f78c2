#pragma once
// The kit every ported screen handler works through. A handler never draws,
// plays or calls anything itself: each primitive appends a record to the
// frame's call trace, reads or writes the menus' work image, or asks the
// host through `MenuServices`. Every primitive that records or calls takes
// the game's call site, a game code address, first: with the record's kind
// it is the record's identity.

#include "ui/menu/kit/call_counters.hpp"
#include "ui/menu/kit/call_trace.hpp"
#include "ui/menu/kit/kit_tables.hpp"
#include "ui/menu/kit/menu_result.hpp"
#include "ui/menu/kit/menu_work.hpp"
#include "ui/menu/kit/pad_words.hpp"

#include "career/career_record.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace varnel::career {
class SaveStore;
}

namespace varnel::ui::menu {

// The host's answers to the game routines the menus name by address.
class MenuServices {
public:
    virtual ~MenuServices() = default;
    // Carries the routine out now (sounds, music, settings); `site` is for
    // messages only.
    virtual std::int32_t callRoutine(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> args) = 0;
    // The game's random generator.
    virtual std::int32_t nextRandom() = 0;
    // Answers a routine the screens wait on (card, loader and countdown states).
    virtual std::int32_t queryRoutine(std::uint32_t site, std::uint32_t routine,
                                      std::span<const std::int32_t> args) = 0;
};

} // namespace varnel::ui::menu

namespace varnel::ui::menu::kit {

// What the host hands a frame: the trace it records into, the host's
// services, the menus' tables, the frame's call counters, the current career
// record, the two save stores (either may be absent) and the host's two
// 92-byte controller layouts (or none).
struct KitServices {
    CallTrace* trace = nullptr;
    MenuServices* services = nullptr;
    const KitTables* tables = nullptr;
    CallCounters* counters = nullptr;
    career::CareerRecord* career = nullptr;
    career::SaveStore* saveStore = nullptr;
    std::array<std::uint8_t, 184>* controllerLayouts = nullptr;
    career::SaveStore* secondSaveStore = nullptr;
    // The player's last press came from the keyboard: the hint strip names
    // its keys where the pad's button signs and Start would go.
    bool keysLast = false;
};

using Pads = std::array<flow::PadWords, 2>;

// The game's value animator: a value that runs from its origin by a step each
// frame within a range, stopping at the edge, or, reversed, coming back once.
// Six words in this order wherever a screen keeps one.
struct Animator {
    static constexpr std::uint32_t kArmed = 1;
    static constexpr std::uint32_t kRunning = 2;
    static constexpr std::uint32_t kFinished = 4;
    static constexpr std::uint32_t kReversed = 8;

    std::uint32_t flags = 0;
    std::int32_t value = 0;
    std::int32_t origin = 0;
    std::int32_t step = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;

    // The six words from `words` on.
    static Animator at(const std::uint32_t* words);
    void storeAt(std::uint32_t* words) const;
    void copyTo(Animator& to) const { to = *this; }
    // One frame of the run.
    void advance();
    bool operator==(const Animator&) const = default;
};
inline void copyAnimator(Animator& to, const Animator& from) { to = from; }

// The course data loader's progress: its step, the two words of its poll,
// and the flag it raises when the data is in (none when null).
struct CourseLoad {
    std::int32_t step = 0;
    std::int32_t counter = 0;
    std::int32_t request = 0;
    std::int32_t* done = nullptr;
};

// The typed message's state, 16-bit fields in work words 569..575.
struct MessageState {
    std::uint32_t typingAddress = 0; // the next character's game address
    std::uint16_t progress = 0;      // 16 x the characters shown
    std::uint16_t shownId = 0;
    std::uint16_t stage = 0; // 0 restart pending, 1 typing
    std::uint16_t speed = 0;
    std::uint16_t page = 0;
    std::uint16_t morePages = 0;
    std::uint16_t currentId = 0;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t pageLastSeen = 0;
    std::uint32_t colour = 0;

    static MessageState at(const MenuWork& work);
    void storeAt(MenuWork& work) const;
};

struct Kit {
    MenuWork* work = nullptr;
    const Pads* pads = nullptr;
    KitServices* services = nullptr;
    std::uint8_t overlayDrawn = 0;

    // ---- the call trace
    // Records the call: its sequence is the count of earlier records of the
    // frame with the same kind and site; at most 20 ints. The record stays
    // valid until the next one is appended.
    CallRecord* recordCall(std::uint8_t kind, std::uint32_t site, std::span<const std::int32_t> ints);
    CallRecord* recordCall(std::uint8_t kind, std::uint32_t site, std::initializer_list<std::int32_t> ints) {
        return recordCall(kind, site, std::span<const std::int32_t>(ints.begin(), ints.size()));
    }
    // A marker (kind 128) with its eight raw words.
    void recordMarker(std::uint32_t site, const std::array<std::int32_t, 8>& words);
    CommandRecord& beginCommand(std::uint16_t code, std::int32_t value);
    CommandRecord& commandFloats(std::uint16_t code, std::int32_t value, std::span<const std::int32_t> words);
    CommandRecord& commandPair(std::uint16_t code, std::int32_t value, std::int32_t a, std::int32_t b);
    CallTrace& trace() { return *services->trace; }

    // ---- colour words, screen changes, fades and the game's memory
    // Colour word w: 0..255 are work words 138 + w, 256..319 work words
    // 149 + w; any other index names no word (null).
    std::uint32_t* colourWord(std::int32_t w);
    std::uint32_t readWord(std::uint32_t site, std::int32_t w);
    // Lowers the word's alpha by the step (a negative step raises it, to at
    // most 255; a step of 0 keeps the word).
    void fadeWord(std::uint32_t site, std::int32_t w, std::int32_t step);
    void saveWord(std::uint32_t site, std::int32_t slot, std::int32_t w);
    void restoreWord(std::uint32_t site, std::int32_t slot, std::int32_t w);
    // Work word 4 := screen, word 0 := group unless it is -1; reset 1 clears
    // the state, the screen-local words, the phase and both selections.
    void setScreen(std::uint32_t site, std::int32_t screen, std::int32_t group, std::int32_t reset);
    // One step of the fade from black: 2 on the first step, 1 on the last, else 0.
    std::int32_t fadeInStep(std::uint32_t site);
    // One step of the fade to black: true on the last.
    bool fadeOutStep(std::uint32_t site);
    // The game's random number from the seed in work word 65: bits 16..31 of
    // the new seed.
    std::uint32_t nextRandom();
    // The window onto the game's memory at 0x1E2D100..0x1E2D207.
    std::uint32_t readWordAt(std::uint32_t address);
    std::uint32_t readHalfAt(std::uint32_t address);
    void writeHalfAt(std::uint32_t address, std::uint32_t value);
    // The current career record as its save image (all zero without a
    // record), and one of its bytes by its game address (0x1E2D160 on).
    career::SaveImage careerImage() const;
    std::uint8_t careerByte(std::uint32_t address) const;

    // ---- input, easing and times
    // The player's decide (cue 2) and cancel (cue 1) edges.
    std::uint16_t decidePressed(std::uint32_t site, std::int32_t player);
    std::uint16_t cancelPressed(std::uint32_t site, std::int32_t player);
    // Moves the selection over n items: flags bit 0 the horizontal one
    // (words 11/13), else the vertical one (12/14); bit 1 forbids wrapping.
    // Plays the cue after a move unless it is -1.
    bool moveCursor(std::uint32_t site, std::int32_t n, std::int32_t flags, std::int32_t player, std::int32_t cue);
    // The ease curve's value at t of T, scaled by S.
    float ease(std::uint32_t site, std::int32_t t, std::int32_t duration, std::int32_t scale);
    // Rise until a, hold until b, fall until e.
    float envelope(std::uint32_t site, std::int32_t t, std::int32_t riseEnd, std::int32_t fallStart, std::int32_t end,
                   std::int32_t scale);
    void noteTime(std::uint32_t site, std::int32_t milliseconds);
    // The time as minutes, seconds and milliseconds in the game's format text.
    std::uint32_t splitTime(std::uint32_t site, std::int32_t milliseconds);

    // ---- drawing (each appends records the menu layer draws in order)
    // Kind 14; the position and size go into args 16..19.
    void drawQuad(std::uint32_t site, std::int32_t picture, std::int32_t x, std::int32_t y, std::int32_t w,
                  std::int32_t h, std::uint32_t colour, std::int32_t mask, std::int32_t blend);
    void drawSprite(std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y, std::int32_t mask,
                    std::int32_t blend, std::uint32_t colour);
    // Kind 17 at the site, then the sprite itself (kind 4) at the variant's own site.
    void drawSpriteVariant(std::uint32_t site, std::int32_t sprite, std::int32_t x, std::int32_t y,
                           std::int32_t variant, std::uint32_t colour);
    void drawText(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text,
                  std::uint32_t colour);
    // Kind 9, then the text in colour A, then in colour B two pixels right and down.
    void drawTextTwice(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t text,
                       std::uint32_t colourA, std::uint32_t colourB);
    // The text's width in the font; 0 without metrics.
    std::int32_t textWidth(std::uint32_t site, std::int32_t font, std::uint32_t text);
    void drawArrow(std::uint32_t site, std::int32_t x, std::int32_t y, std::int32_t size, std::int32_t direction,
                   std::uint32_t colour);
    void drawLine(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask);
    // A line drawn over the main menu's scene (kind 129).
    void drawLineFront(std::uint32_t site, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t colour0, std::uint32_t colour1, std::int32_t mask);
    // Text in the 3D letter meshes; position and size as float bits in args 16..18.
    void drawLetters(std::uint32_t site, std::uint32_t text, std::int32_t flags, float x, float y, float size,
                     std::int32_t mode);
    void drawLettersAt(std::uint32_t site, std::uint32_t text, std::int32_t flags, float x, float y, float size);
    // The line from character k of the source cut to its first n characters.
    void drawTextSlice(std::uint32_t site, std::int32_t font, std::int32_t x, std::int32_t y, std::uint32_t source,
                       std::int32_t n, std::uint32_t colour, std::int32_t k);
    // Recorded only: always 0.
    std::int32_t textSliceWidth(std::uint32_t site, std::int32_t font, std::uint32_t source, std::int32_t n,
                                std::int32_t k);
    void markScene(std::uint32_t site);
    // The game's picture routine with a picture block and a frame.
    void drawPictureCall(std::uint32_t site, std::int32_t block, std::int32_t frame);
    // A numbered page's caption and its one-character number: sites for the
    // colour, the caption and the two letter records; labels the caption text
    // and the addresses of the letters' size and the digit's x.
    void drawCaptionDigit(const std::array<std::uint32_t, 4>& sites, const std::array<std::uint32_t, 3>& labels,
                          std::int32_t colourWord, char character);
    // The text in font 8 centred on the 640-wide screen, in colour word 251.
    void drawCentredText(std::uint32_t text, std::int32_t y, std::uint32_t widthSite, std::uint32_t colourSite,
                         std::uint32_t textSite);
    // The rule at y 128 growing from the centre over 18 frames of the counter.
    void drawGrowingLine(std::int32_t& counter, std::uint32_t easeSite, std::uint32_t colourSiteA,
                         std::uint32_t colourSiteB, std::uint32_t lineSite);
    // The mode lists' backdrop: two rules, the veil, the scan lines, a second
    // veil and the field of tiles turning every two frames.
    void drawCarouselBackdrop();

    // ---- messages, prompts, the hint strip and the prelude
    // One frame of typing message `id` at the foot of the screen.
    void showMessage(std::uint32_t site, std::int32_t id);
    void startMessage(std::uint32_t site, std::int32_t id);
    // Moves to the message's next page when it has one.
    bool nextMessagePage();
    void resetMessageLine();
    void setPrompt(std::uint32_t site, std::int32_t id);
    // Asks the hint strip for another layout; it slides over to it.
    void selectHintStrip(std::uint32_t site, std::int32_t layout);
    // The phase the hint strip takes next (work word 475).
    void resetHintPhase(std::int32_t phase) { work->word(475) = static_cast<std::uint32_t>(phase); }
    // prompt1 for the counter's first 121 frames while word 11 is set, then
    // promptBase + word 11.
    void setPromptTimed(std::int32_t& counter, std::uint32_t site1, std::int32_t prompt1, std::uint32_t site2,
                        std::int32_t promptBase);
    bool preludeActive() const;
    // The hint strip at the foot of the screen: its slide, colours and layout.
    void hintStripStep();
    void drawPreludeOverlay();
    // The current career's name, count, car colours and figure at the top.
    void drawPreludeHeader();
    // The prelude of work word 3's mode; modes 0 and 5 (and any other) draw nothing.
    void runPrelude();

    // ---- game routines and the executable
    std::int32_t callGame(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> ints = {});
    std::int32_t callGame(std::uint32_t site, std::uint32_t routine, std::initializer_list<std::int32_t> ints) {
        return callGame(site, routine, std::span<const std::int32_t>(ints.begin(), ints.size()));
    }
    std::int32_t queryGame(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> ints = {});
    std::int32_t queryGame(std::uint32_t site, std::uint32_t routine, std::initializer_list<std::int32_t> ints) {
        return queryGame(site, routine, std::span<const std::int32_t>(ints.begin(), ints.size()));
    }
    // Records the routine with up to seven ints and four floats.
    CallRecord* recordGameCall(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> ints,
                               std::span<const float> floats = {});
    CallRecord* recordGameCallWords(std::uint32_t site, std::uint32_t routine,
                                    const std::array<std::int32_t, 4>& words);
    // Records (a, b, c), then asks the picture loader whether the item is ready (1).
    std::int32_t queryAndRecord(std::uint32_t site, std::int32_t a, std::int32_t b, std::int32_t c);
    // One poll of a game request: true while it is still running.
    bool pollGameCall(std::int32_t& counter, std::int32_t& request, std::int32_t value);
    std::uint32_t exeByte(std::uint32_t address);
    std::uint32_t exeHalf(std::uint32_t address);
    std::uint32_t exeWord(std::uint32_t address);
    float exeFloat(std::uint32_t address);
    // The title picture of the current race mode.
    std::uint32_t modeTitleIndex();

    // ---- shared game steps
    void prepareMusicPlayer();
    bool releaseMusicBanks();
    void ensureMenuMusic(std::uint32_t siteQuery, std::uint32_t siteStart);
    void introVoice(const std::array<std::uint32_t, 2>& sites, std::int32_t cue, std::uint32_t frame,
                    std::uint32_t stateLimit);
    std::int32_t careerTypeCount();
    // After a runner's car choice: the message of work word 64 + n, back to
    // the runner's first state.
    void afterCarChoice(std::uint32_t site, std::int32_t n);
    // The car choice's set-up, written into the pool of its row before its
    // first frame: the caller's type, course group and reverse flag, the
    // camera's two start angles of -1800.0 and the rest of its 70 words 0.
    void setUpCarChoice(std::size_t row, const std::array<std::int32_t, 3>& words);
    // One step of the course data loader; true when the whole load is done.
    bool courseLoadStep(CourseLoad& state, std::int32_t type, std::int32_t a, std::int32_t b);

    // ---- animators (each recorded as a call of the game's routine)
    std::int32_t animatorSetup(std::uint32_t site, std::int32_t number, Animator& animator, std::int32_t origin,
                               std::int32_t min, std::int32_t max, std::int32_t step);
    std::int32_t animatorRestart(std::uint32_t site, std::int32_t number, Animator& animator);
    std::int32_t animatorForward(std::uint32_t site, std::int32_t number, Animator& animator);
    std::int32_t animatorReverse(std::uint32_t site, std::int32_t number, Animator& animator);
    void animatorStop(std::uint32_t site, std::int32_t number, Animator& animator);
    std::int32_t animatorState(std::uint32_t site, std::int32_t number, const Animator& animator);
    std::int32_t animatorValue(std::uint32_t site, std::int32_t number, const Animator& animator);
    std::int32_t animatorRelease(std::uint32_t site, std::int32_t number, Animator& animator);
    std::int32_t animatorClear(std::uint32_t site, Animator& animator);
    // Advances the animator, then the hint strip's slide.
    void animatorTick(std::uint32_t site, Animator& animator);
};

// Fills the message line from the shown entry's page, its placeholders
// filled from the career and the game's words.
void expandMessageLine(Kit& kit, const TextBank& bank, MessageState& state);
// Character i of the message line (0 past its 160).
std::uint16_t messageLineChar(const MenuWork& work, std::size_t i);
// Minus half the letter meshes' width of the text (its first character not
// counted, the terminator's advance counted).
float letterStringHalfWidth(const KitTables& tables, std::span<const std::uint8_t> text, std::uint8_t terminator,
                            float size);
// Byte (address - 0x1E2D160) of the image, 0 past its end.
std::uint8_t careerImageByte(const career::SaveImage& image, std::uint32_t address);
// The title picture of a race mode from explicit values.
std::uint32_t modeTitleIndexOf(std::uint32_t mode, std::uint32_t a, std::uint32_t b);
// The race-chosen result from a runner's eight choice words.
MenuResult buildRaceChoice(const Kit& kit, const std::array<std::uint32_t, 8>& words);

} // namespace varnel::ui::menu::kit
