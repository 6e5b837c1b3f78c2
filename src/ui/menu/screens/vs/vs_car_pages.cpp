/*
 * Runs three pages of the VS set-up for player p: the choice of car and colour set, the choice of
 * version, and the choice of gearbox. Each call handles input, draws and returns 0, or returns 1
 * without drawing once nextState is set. Choices live in shared pool words while a page is open
 * and reach the player's block on decide, so cancel leaves the block's choices as they were. A
 * page counter that stops at 108 reveals the parts in turn and holds back input until it has
 * passed 35.
 */
#include "ui/menu/screens/vs/vs_car_pages.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include "core/contract.hpp"

#include <array>
#include <bit>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kVsCarInputSite = 0x2C8300;
constexpr std::uint32_t kVsCarDecideSite = 0x2C8310;
constexpr std::uint32_t kVsCarCancelSite = 0x2C8320;
constexpr std::uint32_t kVsCarQuerySite = 0x2C8330;
constexpr std::uint32_t kVsCarMessageSite = 0x2C8340;
constexpr std::uint32_t kVsCarEaseSite = 0x2C8350;
constexpr std::uint32_t kVsCarWordSite = 0x2C8360;
constexpr std::uint32_t kVsCarTextSite = 0x2C8370;
constexpr std::uint32_t kVsCarLineSite = 0x2C8380;
constexpr std::uint32_t kVsCarSpriteSite = 0x2C8390;
constexpr std::uint32_t kVsCarCallSite = 0x2C83A0;
constexpr std::uint32_t kVsCarWidthSite = 0x2C83B0;
constexpr std::uint32_t kVsCarArrowSite = 0x2C83C0;
constexpr std::uint32_t kVsCarQuadSite = 0x2C83D0;
constexpr std::uint32_t kVsCarLettersSite = 0x2C83E0;

// These are indexes of 32-bit words, not byte offsets, so word 229 starts at byte 916. There is
// one set for both players, which is why a page reloads what it needs from the player's block in
// sub-state 0.
constexpr std::size_t kVsShownCar = 229;
constexpr std::size_t kVsShownSet = 230;
constexpr std::size_t kVsBarFrames = 231;
constexpr std::size_t kVsLoadState = 232;
constexpr std::size_t kVsSceneA = 233;
constexpr std::size_t kVsSceneB = 234;
constexpr std::size_t kVsLoadWait = 235;
constexpr std::size_t kVsAngle = 236;
constexpr std::size_t kVsKeptNumber = 237;
constexpr std::size_t kVsVariantWord = 238;
constexpr std::size_t kVsVariantKind = 239;
constexpr std::size_t kVsGearboxWord = 240;

// Indexed by car. The zeros fall on cars 2, 5, 8, 11, 14 and 17, which the carousel does not stop
// on.
constexpr std::array<std::uint8_t, 27> kVsCarPrompts = {1, 2,  0,  3, 4,  0,  5,  6,  0,  7,  8,  0,  9, 10,
                                                        0, 11, 12, 0, 13, 14, 15, 16, 17, 18, 19, 20, 21};
// One row per car and one column per gearbox; blockCar and checkedGearbox keep both indexes in
// range.
constexpr std::array<std::array<std::uint8_t, 2>, 27> kVsGearboxPrompts = {{
    {51, 52}, {51, 52}, {51, 52}, {49, 50}, {49, 50}, {49, 50}, {53, 54}, {53, 54}, {53, 54},
    {51, 52}, {53, 54}, {53, 54}, {53, 54}, {53, 54}, {53, 54}, {51, 52}, {53, 54}, {53, 54},
    {53, 54}, {55, 56}, {53, 54}, {53, 56}, {49, 50}, {49, 50}, {51, 52}, {59, 60}, {57, 58},
}};
constexpr std::array<std::uint32_t, 3> kVsVariantSuffixes = {0x32FDA0, 0x334660, 0x334668};

std::int32_t vsCarEase(kit::Kit& kit, std::int32_t t, std::int32_t d, std::int32_t s) {
    return whole(kit.ease(kVsCarEaseSite, t, d, s));
}
// The amount to take off a colour word t frames into a fade: 127 while the eased value is 0, and 0
// once it is 127.
std::int32_t vsCarFade(kit::Kit& kit, std::int32_t t) { return wrapSub(127, vsCarEase(kit, t, 18, 127)); }

std::int32_t checkedCar(std::uint32_t car) {
    // The comparison is unsigned, so a negative number stored in the word fails it too.
    if (car > 26) core::contractViolated("a VS player page holds a car outside the car table's 27 rows");
    return static_cast<std::int32_t>(car);
}
std::int32_t blockCar(VsBytes pool, std::int32_t p) { return checkedCar(pool.block(p, vs_block::car)); }

// Cars below 18 come in groups of three, and the third of each group is skipped: car 4 can be a
// stop, car 5 cannot. The car's byte in the block must also be at least 2.
bool stopsCarousel(VsBytes pool, std::int32_t p, std::int32_t car) {
    return pool.block(p, vs_block::cars + static_cast<std::size_t>(car)) >= 2 && (car >= 18 || car % 3 != 2);
}

std::int32_t carouselStep(VsBytes pool, std::int32_t p, std::int32_t car, std::int32_t step) {
    std::int32_t c = car;
    for (int i = 0; i < 27; ++i) {
        // Adding 27 keeps the remainder from going negative, so stepping back from car 0 gives 26.
        // The 27th try lands on the starting car, which is returned when it is the only stop.
        c = (c + step + 27) % 27;
        if (stopsCarousel(pool, p, c)) return c;
    }
    // No value is returned after this call, so it must not come back.
    core::contractViolated(
        "the VS car page's profile owns no car the carousel stops on (the original hangs in 0x2B4370)");
}

// Stores the low byte in the career's countdown field and does nothing without a career.
// careerNumberOf reads that byte back as unsigned, so a kept 255 is written as -1 and still reads
// as 255.
void setCareerNumber(kit::Kit& kit, std::uint32_t value) {
    if (kit.services != nullptr && kit.services->career != nullptr)
        kit.services->career->countdown = static_cast<std::int8_t>(value);
}
std::uint32_t careerNumberOf(kit::Kit& kit) {
    if (kit.services == nullptr || kit.services->career == nullptr) return 0;
    return static_cast<std::uint8_t>(kit.services->career->countdown);
}

std::uint32_t modelGroup(kit::Kit& kit, std::int32_t car) {
    // Rows are 12 bytes long and the group is the half word at the row's start, so car 2 is read
    // at 0x304A60.
    return kit.exeHalf(0x304A48 + 12 * static_cast<std::uint32_t>(car));
}
// Names lie 24 bytes apart and are indexed by group, not by car, so cars of the same group share a
// name.
std::uint32_t carName(kit::Kit& kit, std::int32_t car) { return 0x304B90 + 24 * modelGroup(kit, car); }

void drawVsCarCaption(kit::Kit& kit, VsBytes pool, std::int32_t car) {
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    kit.saveWord(kVsCarWordSite, 0, 248);
    // The callers draw this from counter 37, but the name's fade counts from 54 while the rule
    // below it counts from 36, so the rule leads by 18 frames.
    kit.fadeWord(kVsCarWordSite, 248, vsCarFade(kit, n - 54));
    // Cars below 18 take a suffix by their place in the group of three, and the rest share one.
    const std::uint32_t suffix = car < 18 ? kVsVariantSuffixes[static_cast<std::size_t>(car % 3)] : 0x334670;
    const std::array<kit::FormatArgument, 2> arguments = {kit::FormatArgument{1, carName(kit, car), 0},
                                                          kit::FormatArgument{1, suffix, 0}};
    kit.drawText(kVsCarTextSite, 2, 25, 70, kit.trace().appendFormat(0x334678, arguments), colourOf(kit, 248));
    kit.restoreWord(kVsCarWordSite, 0, 248);
    const std::uint32_t c243 = colourOf(kit, 243);
    kit.drawLine(kVsCarLineSite, 0, 89, vsCarEase(kit, n - 36, 18, 640), 89, c243, c243, kMask);
}

void drawVsCarGauges(kit::Kit& kit, std::int32_t car, std::int32_t picture) {
    kit.drawSprite(kVsCarSpriteSite, 29, -8, 9, kMask, 1, colourOf(kit, 251));
    for (std::int32_t i = 0; i < 3; ++i) {
        // Three signed bytes per car from rows of 46 bytes, drawn at 10 pixels a unit: a value of
        // 7 gives a quad 70 wide.
        const auto value = static_cast<std::int8_t>(
            kit.exeByte(0x304DB2 + 46 * static_cast<std::uint32_t>(car) + static_cast<std::uint32_t>(i)));
        kit.drawQuad(kVsCarQuadSite, picture, 112, 307 + 12 * i, 10 * value, 6, colourOf(kit, 84 + i), kMask, 1);
    }
}

void drawVsLabel(kit::Kit& kit, std::uint32_t text, std::int32_t x, std::int32_t y, std::int32_t sprite) {
    // x is the middle of the text, not its left edge; the sprite has no offset of its own and is
    // drawn at 0, 0.
    const std::int32_t width = kit.textWidth(kVsCarWidthSite, 5, text);
    kit.drawText(kVsCarTextSite, 5, x - width / 2, y, text, colourOf(kit, 251));
    kit.drawSprite(kVsCarSpriteSite, sprite, 0, 0, kMask, 1, colourOf(kit, 251));
    kit.recordGameCallWords(kVsCarCallSite, 0x258350, {20, 0, 0, 0});
}

void drawVsCarStrip(kit::Kit& kit, VsBytes pool, std::int32_t p, std::int32_t car) {
    const std::int32_t fade = vsCarFade(kit, pool.i16(vs_at::pageCounter) - 54);
    constexpr std::array<std::int32_t, 3> kWords = {240, 245, 251};
    // Slots 2 to 4 are used together, so each word needs its own, and the loop at the end gives
    // them back in reverse order.
    for (std::size_t i = 0; i < kWords.size(); ++i)
        kit.saveWord(kVsCarWordSite, 2 + static_cast<std::int32_t>(i), kWords[i]);
    for (const std::int32_t w : kWords) kit.fadeWord(kVsCarWordSite, w, fade);
    // Must be called after the fades above, because it reads the colour word at the moment of the
    // call. An arrow's byte above 0 selects word 240, otherwise 245.
    const auto lit = [&](std::size_t at) { return colourOf(kit, pool.byte(at) > 0 ? 240 : 245); };
    kit.drawArrow(kVsCarArrowSite, 45, 228, 10, 2, lit(vs_at::arrowLeft));
    kit.drawArrow(kVsCarArrowSite, 593, 228, 10, 3, lit(vs_at::arrowRight));
    if (car < 18) {
        kit.drawArrow(kVsCarArrowSite, 235, 342, 10, 0, lit(26));
        kit.drawArrow(kVsCarArrowSite, 405, 335, 10, 1, lit(27));
    }
    // Ageing comes after the arrows are drawn, so an arrow set by this frame's input is drawn with
    // its full count.
    ageVsArrows(pool);
    // The neighbours are found with the same search the input uses, so the names shown are the
    // cars a move would select.
    drawVsLabel(kit, carName(kit, nextCarouselCar(pool, p, car)), 535, 224, 208);
    drawVsLabel(kit, carName(kit, previousCarouselCar(pool, p, car)), 105, 224, 207);
    if (car < 18) drawVsLabel(kit, formatAlone(kit, 0x32FF48), 320, 334, 209);
    drawVsCarGauges(kit, car, 0x1FFFD80);
    for (std::size_t i = kWords.size(); i-- > 0;)
        kit.restoreWord(kVsCarWordSite, 2 + static_cast<std::int32_t>(i), kWords[i]);
}

void drawVsColourCaption(kit::Kit& kit, VsBytes pool) {
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    kit.saveWord(kVsCarWordSite, 5, 248);
    kit.fadeWord(kVsCarWordSite, 248, vsCarFade(kit, n - 90));
    kit.drawText(kVsCarTextSite, 8, 70, 120, 0x3347D8, colourOf(kit, 248));
    kit.restoreWord(kVsCarWordSite, 5, 248);
    // The bar runs on its own clock, which the input resets, so it grows again after a change of
    // car or colour while the text above keeps the page's clock.
    const auto bar = static_cast<std::int32_t>(pool.word(kVsBarFrames));
    kit.saveWord(kVsCarWordSite, 0, 251);
    kit.fadeWord(kVsCarWordSite, 251, vsCarFade(kit, bar));
    const std::int32_t e = vsCarEase(kit, bar, 18, kit.textWidth(kVsCarWidthSite, 8, 0x3347D8) / 2);
    kit.drawSpriteVariant(kVsCarSpriteSite, 84, 59, 118, wrapAdd(wrapMul(2, e), 14), colourOf(kit, 251));
    // The end piece overlaps the bar by 2 pixels: with an eased value of 50 the bar spans 59 to
    // 173 and the piece starts at 171.
    kit.drawSprite(kVsCarSpriteSite, 88, wrapAdd(wrapMul(2, e), 71), 118, kMask, 1, colourOf(kit, 251));
    kit.restoreWord(kVsCarWordSite, 0, 251);
    kit.drawSprite(kVsCarSpriteSite, 95, 40, 121, kMask, 1, colourOf(kit, 251));
}

void vsCarColourCommand(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    std::array<std::int32_t, 4> colours{};
    // A set is 64 bytes, four colours of 16 bytes each, and the remainder keeps the set number
    // within the three available.
    const std::size_t set = VsBytes::blockAt(p, vs_block::colours) + 64 * (pool.word(kVsShownSet) % 3);
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t at = (set + 16 * k) / 4;
        // Packs three words into one number with the first lowest: 255, 128 and 0 give 33023, or
        // 0x80FF. The fourth word of each colour is not read.
        colours[k] = asInt(pool.word(at) + 256 * pool.word(at + 1) + 65536 * pool.word(at + 2));
    }
    kit.commandFloats(0x707, 0, colours);
}

void vsTurntableStep(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    const std::int32_t car = checkedCar(pool.word(kVsShownCar));
    const std::uint32_t state = pool.word(kVsLoadState);
    // State 1 asks again on each call until the answer is 1, then resets the angle. Drawing
    // commands start on the following call, in state 0; in state 2 this function sends nothing, so
    // a car that is still being changed is not shown.
    if (state == 1) {
        const std::int32_t answer =
            kit.queryGame(kVsCarQuerySite, 0x274240,
                          {asInt(modelGroup(kit, car)), asInt(pool.word(kVsSceneB)), asInt(pool.word(kVsSceneA))});
        if (answer != 1) {
            pool.word(227) = 1;
        } else {
            pool.word(kVsLoadState) = 0;
            pool.word(kVsAngle) = std::bit_cast<std::uint32_t>(kit.exeFloat(0x333A3C));
        }
    } else if (state == 0) {
        // The angle is kept in the pool as the bits of a float. The step is added in double and
        // rounded once, so doing the sum in float could drift from the same sequence.
        float angle = static_cast<float>(static_cast<double>(std::bit_cast<float>(pool.word(kVsAngle))) + 0.01);
        if (angle > kit.exeFloat(0x333A40)) angle -= kit.exeFloat(0x333A44);
        pool.word(kVsAngle) = std::bit_cast<std::uint32_t>(angle);
        kit.commandFloats(0xB00, 0, std::array<std::int32_t, 3>{car, floatBits(angle), car < 18 ? 1 : 0});
        kit.commandFloats(0xB01, 0,
                          std::array<std::int32_t, 3>{car, asInt(pool.word(kVsSceneB)), asInt(pool.word(kVsSceneA))});
        // Only cars below 18 have colour sets to send, matching the input, which offers the choice
        // for them alone.
        if (car < 18) vsCarColourCommand(kit, pool, p);
    }
}

bool cancelled(kit::Kit& kit, std::int32_t p, std::uint32_t site) {
    // Input 0 can cancel for either player. The second test is skipped when p is 0, so the same
    // input is not asked twice.
    return kit.cancelPressed(site, 0) != 0 || (p != 0 && kit.cancelPressed(site, p) != 0);
}

// The car page's input: true when it asks for a state change.
bool vsCarInput(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    const std::int32_t car = checkedCar(pool.word(kVsShownCar));
    // The cursor is put in the middle of three places before each query, so 0 afterwards means a
    // move left and 2 a move right.
    kit.work->word(11) = 1;
    if (kit.moveCursor(kVsCarInputSite, 3, 1, p, 0)) {
        if (kit.work->word(11) == 0) {
            pool.word(kVsShownCar) = static_cast<std::uint32_t>(previousCarouselCar(pool, p, car));
            pool.setByte(vs_at::arrowLeft, 1);
            pool.setByte(vs_at::arrowRight, 0);
            pool.word(kVsBarFrames) = 0;
        } else if (kit.work->word(11) == 2) {
            pool.word(kVsShownCar) = static_cast<std::uint32_t>(nextCarouselCar(pool, p, car));
            pool.setByte(vs_at::arrowRight, 1);
            pool.word(kVsBarFrames) = 0;
        }
        // A move sends the loading back to state 2 and ends the input for this frame, so decide
        // cannot take effect together with a move.
        pool.word(kVsLoadState) = 2;
        return false;
    }
    if (pool.word(kVsLoadState) == 2) {
        const std::int32_t answer = kit.queryGame(kVsCarQuerySite, 0x297FE0);
        // An answer of 1 means keep waiting, but not for ever: the 121st such answer moves on to
        // state 1 as well.
        if (answer == 1) ++pool.word(kVsLoadWait);
        if (answer != 1 || pool.word(kVsLoadWait) > 120) {
            pool.word(kVsLoadState) = 1;
            pool.word(kVsLoadWait) = 0;
        }
    }
    if (car < 18) {
        // The other axis works the same way through word 12 and goes round the three sets: 0 steps
        // back to 2, and 2 steps on to 0.
        kit.work->word(12) = 1;
        if (kit.moveCursor(kVsCarInputSite, 3, 0, p, 0)) {
            std::uint32_t& set = pool.word(kVsShownSet);
            if (kit.work->word(12) == 0) {
                set = set == 0 ? 2 : set - 1;
                pool.setByte(26, 1);
            } else if (kit.work->word(12) == 2) {
                set = set >= 2 ? 0 : set + 1;
                pool.setByte(27, 1);
            }
            pool.word(kVsBarFrames) = 0;
            return false;
        }
    }
    if (kit.decidePressed(kVsCarDecideSite, p) != 0) {
        // The car and the colour set are written to the block together, and this is the one place
        // in the car page that does so.
        pool.setBlock(p, vs_block::car, static_cast<std::uint32_t>(car));
        pool.setBlock(p, vs_block::colourSet, pool.word(kVsShownSet));
        // The career's number was replaced when the page opened, so both this exit and the cancel
        // below must put it back.
        setCareerNumber(kit, pool.word(kVsKeptNumber));
        pool.setByte(vs_at::nextState, p == 0 ? 6 : 10);
        return true;
    }
    if (cancelled(kit, p, kVsCarCancelSite)) {
        setCareerNumber(kit, pool.word(kVsKeptNumber));
        pool.setByte(vs_at::nextState, p == 0 ? 4 : 8);
        return true;
    }
    return false;
}

std::int32_t nextPageCounter(VsBytes pool) {
    const std::int32_t n = pool.i16(vs_at::pageCounter) + 1;
    // The stored counter stops at 108, which is 18 frames past the last reveal at 90, while the
    // returned value can be 109. The pages call this after drawing, so a counter set to 0 is drawn
    // as 0.
    pool.setI16(vs_at::pageCounter, n > 108 ? 108 : n);
    return n;
}

} // namespace

std::int32_t nextCarouselCar(VsBytes pool, std::int32_t p, std::int32_t car) { return carouselStep(pool, p, car, 1); }
std::int32_t previousCarouselCar(VsBytes pool, std::int32_t p, std::int32_t car) {
    return carouselStep(pool, p, car, -1);
}

std::int32_t vsCarPage(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    // Until the counter reaches 91 the page shows prompt 66 and background 0; after that both
    // depend on the car shown.
    if (pool.i16(vs_at::pageCounter) < 91) {
        pool.setByte(vs_at::prompt, 66);
        pool.setByte(vs_at::background, 0);
    } else {
        const std::int32_t car = checkedCar(pool.word(kVsShownCar));
        pool.setByte(vs_at::prompt, kVsCarPrompts[static_cast<std::size_t>(car)]);
        pool.setByte(vs_at::background, car < 18 ? 10 : 1);
    }
    // Counted before the input runs, so a change of car or colour in this call is drawn with the
    // bar at 0.
    ++pool.word(kVsBarFrames);
    switch (pool.byte(vs_at::subState)) {
        case 0: {
            pool.word(kVsLoadWait) = 0;
            std::int32_t car = blockCar(pool, p);
            // The stored car may no longer qualify, in which case the page opens on the next stop.
            // This asks for the byte alone, so a stored third car of a group is kept if its byte
            // is at least 2.
            if (pool.block(p, vs_block::cars + static_cast<std::size_t>(car)) < 2) car = nextCarouselCar(pool, p, car);
            pool.word(kVsShownCar) = static_cast<std::uint32_t>(car);
            pool.word(kVsSceneA) = pool.block(p, 50);
            pool.word(kVsSceneB) = pool.block(p, 51);
            pool.word(kVsShownSet) = pool.block(p, vs_block::colourSet);
            // The career's number has to be kept before the next line replaces it with the
            // player's own.
            pool.word(kVsKeptNumber) = careerNumberOf(kit);
            setCareerNumber(kit, pool.block(p, vs_block::number));
            pool.word(kVsLoadState) = 2;
            kit.startMessage(kVsCarMessageSite, static_cast<std::int32_t>(kit.work->word(70)));
            pool.setByte(vs_at::background, 0);
            pool.setI16(vs_at::pageCounter, 0);
            if (p == 0) pool.word(0) = 1;
            pool.setByte(vs_at::subState, 1);
            break;
        }
        case 1:
            if (p == 0) {
                // Player 0 waits here until the query answers 1, and the counter then restarts so
                // the reveal begins from the start. The other player passes through in one call.
                if (kit.queryAndRecord(kVsCarQuerySite, 744, 1, 2) == 1) {
                    pool.setByte(vs_at::subState, 2);
                    pool.word(1) = 1;
                    pool.setI16(vs_at::pageCounter, 0);
                }
            } else {
                pool.setI16(vs_at::pageCounter, 0);
                pool.setByte(vs_at::subState, 2);
            }
            break;
        case 2:
            if (pool.i16(vs_at::pageCounter) > 35) pool.setByte(vs_at::subState, 3);
            break;
        case 3:
            // Leaving returns before the drawing and the counter, so nothing is drawn for this
            // page in its last call.
            if (vsCarInput(kit, pool, p)) return 1;
            break;
        default:
            break;
    }
    drawVsPageFrame(kit, pool, 0x3347C8, 251, 0x3347D0, 251);
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    // Read again after the switch, since set-up or input may have changed the car in this call.
    const std::int32_t car = checkedCar(pool.word(kVsShownCar));
    // The parts appear in stages: caption after 36, strip after 54, turntable after 72 and colour
    // caption after 90.
    if (n > 72) vsTurntableStep(kit, pool, p);
    if (n > 36) drawVsCarCaption(kit, pool, car);
    if (n > 54) drawVsCarStrip(kit, pool, p, car);
    if (n > 90) drawVsColourCaption(kit, pool);
    nextPageCounter(pool);
    return 0;
}

namespace {

void drawVsVersions(kit::Kit& kit, VsBytes pool, std::int32_t car) {
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    const std::uint32_t v = pool.word(kVsVariantWord);
    const std::array<std::int32_t, 2> xs = {asInt(kit.exeWord(0x334800)), asInt(kit.exeWord(0x334804))};
    if (n >= 73) {
        kit.saveWord(kVsCarWordSite, 2, 251);
        kit.fadeWord(kVsCarWordSite, 251, vsCarFade(kit, n - 72));
        // The highlight goes behind the chosen version: the first x for version 1, the second for
        // any other value.
        kit.drawSprite(kVsCarSpriteSite, 111, wrapSub(xs[v == 1 ? 0 : 1], 31), 128, kMask, 1, colourOf(kit, 251));
        kit.restoreWord(kVsCarWordSite, 2, 251);
        drawVsArrows(kit, pool, 315, 325, 200);
        drawVsCarGauges(kit, car, 0x1FFFD70);
    }
    if (n <= 90) return;
    constexpr std::array<std::int32_t, 4> kWords = {240, 251, 245, 247};
    // The first block has already released slot 2, and these four words use slots 3 to 6 so that
    // all of them can be faded at once.
    for (std::size_t i = 0; i < kWords.size(); ++i)
        kit.saveWord(kVsCarWordSite, 3 + static_cast<std::int32_t>(i), kWords[i]);
    for (const std::int32_t w : kWords) kit.fadeWord(kVsCarWordSite, w, vsCarFade(kit, n - 90));
    const float size = kit.exeFloat(0x333A48);
    for (std::uint32_t version = 1; version <= 2; ++version) {
        const bool chosen = version == v;
        const auto x = static_cast<float>(xs[version - 1]);
        kit.drawLetters(kVsCarLettersSite, version == 1 ? 0x334818 : 0x33481C, chosen ? 0xB000 : 0xB500, x, 180.0f,
                        size, 0);
        kit.drawLetters(kVsCarLettersSite, 0x3347F8, chosen ? 0xB000 : 0xB500, x, 210.0f, size, 0);
        // Version 2 reads the entry after the car's own: for car 4 the offsets are 8 and 10, so it
        // uses entry 5, the third car of the group that the carousel skips.
        const std::uint32_t number = kit.exeHalf(0x314630 + 2 * static_cast<std::uint32_t>(car) + 2 * (version - 1));
        kit.drawText(kVsCarTextSite, 1, wrapSub(xs[version - 1], 15), 226,
                     formatWithNumber(kit, 0x32FF70, asInt(number)), colourOf(kit, chosen ? 251 : 247));
    }
    for (std::size_t i = kWords.size(); i-- > 0;)
        kit.restoreWord(kVsCarWordSite, 3 + static_cast<std::int32_t>(i), kWords[i]);
}

// The panel for cars without a choice of version. It has the same two stages as drawVsVersions, at
// 72 and 90, but one fixed position and no arrows.
void drawVsSinglePanel(kit::Kit& kit, VsBytes pool, std::int32_t car, std::uint32_t text) {
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    if (n > 72) {
        kit.saveWord(kVsCarWordSite, 2, 251);
        kit.fadeWord(kVsCarWordSite, 251, vsCarFade(kit, n - 72));
        kit.drawSprite(kVsCarSpriteSite, 111, 213, 130, kMask, 1, colourOf(kit, 251));
        kit.restoreWord(kVsCarWordSite, 2, 251);
        drawVsCarGauges(kit, car, 0x1FFFD70);
    }
    if (n <= 90) return;
    kit.saveWord(kVsCarWordSite, 3, 248);
    kit.saveWord(kVsCarWordSite, 4, 251);
    kit.fadeWord(kVsCarWordSite, 248, vsCarFade(kit, n - 90));
    kit.fadeWord(kVsCarWordSite, 251, vsCarFade(kit, n - 90));
    kit.drawText(kVsCarTextSite, 2, 230, 170, text, colourOf(kit, 248));
    kit.drawText(kVsCarTextSite, 2, 230, 193, 0x3347F8, colourOf(kit, 248));
    const std::uint32_t number = kit.exeHalf(0x314630 + 2 * static_cast<std::uint32_t>(car));
    kit.drawText(kVsCarTextSite, 1, 230, 216, formatWithNumber(kit, 0x32FF70, asInt(number)), colourOf(kit, 251));
    kit.restoreWord(kVsCarWordSite, 4, 251);
    kit.restoreWord(kVsCarWordSite, 3, 248);
}

std::uint32_t checkedGearbox(std::uint32_t g) {
    // Guards a table index and the value stored in the block, so it has to run before either use.
    if (g > 1) core::contractViolated("the VS gearbox page holds a gearbox other than AT (0) or MT (1)");
    return g;
}

void drawVsGearboxLabels(kit::Kit& kit, VsBytes pool, std::uint32_t g) {
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    kit.saveWord(kVsCarWordSite, 2, 240);
    kit.saveWord(kVsCarWordSite, 3, 245);
    kit.fadeWord(kVsCarWordSite, 240, vsCarFade(kit, n - 90));
    kit.fadeWord(kVsCarWordSite, 245, vsCarFade(kit, n - 90));
    const float size = kit.exeFloat(0x333A4C);
    for (std::uint32_t label = 0; label < 2; ++label) {
        // The table holds the two x positions at its start and the two text addresses 40 bytes
        // further on.
        const std::uint32_t text = kit.exeWord(0x334830 + 40 + 4 * label);
        std::array<std::uint8_t, 16> bytes{};
        std::size_t count = 0;
        // The bound is tested before the write, so a text without a zero stops at 16 bytes. The
        // count leaves the zero out, as the span below needs.
        while (count < bytes.size() && (bytes[count] = static_cast<std::uint8_t>(kit.exeByte(text + count))) != 0)
            ++count;
        // Half the label's width is added to the table's x. Without the tables it is 0 and the x
        // is used as it stands.
        const float half = kit.services != nullptr && kit.services->tables != nullptr
                               ? kit::letterStringHalfWidth(*kit.services->tables,
                                                            std::span<const std::uint8_t>(bytes.data(), count), 0, size)
                               : 0.0f;
        const float x = static_cast<float>(asInt(kit.exeWord(0x334830 + 4 * label))) + half;
        kit.drawLetters(kVsCarLettersSite, text, label == g ? 0xB000 : 0xB500, x, 220.0f, size, 0);
    }
    kit.restoreWord(kVsCarWordSite, 3, 245);
    kit.restoreWord(kVsCarWordSite, 2, 240);
}

} // namespace

std::int32_t vsVariantPage(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    const std::int32_t car = blockCar(pool, p);
    if (pool.i16(vs_at::pageCounter) < 91) {
        pool.setByte(vs_at::prompt, 66);
        pool.setByte(vs_at::background, 0);
    } else {
        // Cars below 18 build the number from the first car of the group plus the version: car 4
        // with version 2 gives 3 + 2 = 5, so prompt 27.
        const std::uint32_t which = car < 18 ? 3 * static_cast<std::uint32_t>(car / 3) + pool.word(kVsVariantWord)
                                             : static_cast<std::uint32_t>(car);
        pool.setByte(vs_at::prompt, 22 + which);
        pool.setByte(vs_at::background, pool.word(kVsVariantKind) == 1 ? 1 : 12);
    }
    // These are plain tests rather than a switch, so a call that sets the page up goes straight on
    // to the counter test of sub-state 1.
    if (pool.byte(vs_at::subState) == 0) {
        pool.word(kVsVariantWord) = pool.block(p, vs_block::variant);
        // Kind 0 is the first car of a group and kind 2 a car from 18 up, both with version 0 and
        // nothing to choose. Kind 1 offers versions 1 and 2, so a stored 0 is raised to 1.
        if (car < 18 && car % 3 == 0) {
            pool.word(kVsVariantWord) = 0;
            pool.word(kVsVariantKind) = 0;
        } else if (car < 18) {
            pool.word(kVsVariantKind) = 1;
            if (pool.word(kVsVariantWord) < 1) pool.word(kVsVariantWord) = 1;
        } else {
            pool.word(kVsVariantWord) = 0;
            pool.word(kVsVariantKind) = 2;
        }
        pool.setByte(vs_at::subState, 1);
    }
    if (pool.byte(vs_at::subState) == 1) {
        if (pool.i16(vs_at::pageCounter) > 35) pool.setByte(vs_at::subState, 2);
    } else if (pool.byte(vs_at::subState) == 2) {
        bool moved = false;
        if (pool.word(kVsVariantKind) == 1) {
            // Versions 1 and 2 become cursor places 0 and 1 for the query, and the result is
            // turned back below.
            kit.work->word(11) = pool.word(kVsVariantWord) - 1;
            if (kit.moveCursor(kVsCarInputSite, 2, 3, p, 0)) {
                moved = true;
                if (kit.work->word(11) == 0) {
                    pool.word(kVsVariantWord) = 1;
                    pool.setByte(vs_at::arrowLeft, 1);
                } else {
                    pool.word(kVsVariantWord) = 2;
                    pool.setByte(vs_at::arrowRight, 1);
                }
            }
        }
        // A move uses up the frame; for kinds 0 and 2 no move is possible, so decide and cancel
        // are tested each time.
        if (!moved) {
            if (kit.decidePressed(kVsCarDecideSite, p) != 0) {
                pool.setBlock(p, vs_block::variant, pool.word(kVsVariantWord));
                pool.setByte(vs_at::nextState, p == 0 ? 7 : 11);
                return 1;
            }
            if (cancelled(kit, p, kVsCarCancelSite)) {
                pool.setByte(vs_at::nextState, p == 0 ? 5 : 9);
                return 1;
            }
        }
    }
    drawVsPageFrame(kit, pool, 0x3347E8, 251, 0x3347F0, 251);
    if (pool.i16(vs_at::pageCounter) > 36) drawVsCarCaption(kit, pool, car);
    switch (pool.word(kVsVariantKind)) {
        case 1:
            drawVsVersions(kit, pool, car);
            break;
        case 0:
            drawVsSinglePanel(kit, pool, car, 0x32FF60);
            break;
        default:
            drawVsSinglePanel(kit, pool, car, 0x334820);
            break;
    }
    nextPageCounter(pool);
    return 0;
}

std::int32_t vsGearboxPage(kit::Kit& kit, VsBytes pool, std::int32_t p) {
    const std::int32_t car = blockCar(pool, p);
    if (pool.i16(vs_at::pageCounter) > 90) {
        // The gearbox word is shared working state and is checked before it picks the column.
        const std::uint32_t g = checkedGearbox(pool.word(kVsGearboxWord));
        pool.setByte(vs_at::prompt, kVsGearboxPrompts[static_cast<std::size_t>(car)][g]);
        pool.setByte(vs_at::background, 1);
    } else {
        pool.setByte(vs_at::prompt, 66);
        pool.setByte(vs_at::background, 0);
    }
    switch (pool.byte(vs_at::subState)) {
        case 0:
            pool.setByte(vs_at::subState, 1);
            pool.word(kVsGearboxWord) = pool.block(p, vs_block::gearbox);
            pool.setI16(vs_at::pageCounter, 0);
            break;
        case 1:
            if (pool.i16(vs_at::pageCounter) > 35) {
                // Runs once, on the step into the input sub-state, as the next line leaves this
                // case.
                kit.resetHintPhase(p);
                pool.setByte(vs_at::subState, 2);
            }
            break;
        case 2:
            // The middle place serves as a neutral start again: left selects 0 and right selects 1
            // directly, so repeating a direction keeps the same gearbox.
            kit.work->word(11) = 1;
            if (kit.moveCursor(kVsCarInputSite, 3, 1, p, 0)) {
                if (kit.work->word(11) == 0) {
                    pool.word(kVsGearboxWord) = 0;
                    pool.setByte(vs_at::arrowLeft, 1);
                } else if (kit.work->word(11) == 2) {
                    pool.word(kVsGearboxWord) = 1;
                    pool.setByte(vs_at::arrowRight, 1);
                }
            } else if (kit.decidePressed(kVsCarDecideSite, p) != 0) {
                pool.setBlock(p, vs_block::gearbox, checkedGearbox(pool.word(kVsGearboxWord)));
                pool.setByte(vs_at::nextState, p == 0 ? 8 : 12);
                return 1;
            } else if (cancelled(kit, p, kVsCarCancelSite)) {
                pool.setByte(vs_at::nextState, p == 0 ? 6 : 10);
                return 1;
            }
            break;
        default:
            break;
    }
    drawVsPageFrame(kit, pool, 0x334838, 251, 0x334840, 251);
    const std::int32_t n = pool.i16(vs_at::pageCounter);
    if (n > 36) drawVsCarCaption(kit, pool, car);
    // Taken after the input, so a move made in this call already shows in the labels and the
    // highlight.
    const std::uint32_t g = checkedGearbox(pool.word(kVsGearboxWord));
    if (n > 90) drawVsGearboxLabels(kit, pool, g);
    if (n > 72) {
        drawVsArrows(kit, pool, 315, 325, 200);
        kit.saveWord(kVsCarWordSite, 4, 251);
        kit.fadeWord(kVsCarWordSite, 251, vsCarFade(kit, n - 72));
        // The highlight uses the same x table as the labels, 74 pixels to the left of the chosen
        // entry.
        kit.drawSprite(kVsCarSpriteSite, 110, wrapSub(asInt(kit.exeWord(0x334830 + 4 * g)), 74), 165, kMask, 1,
                       colourOf(kit, 251));
        kit.restoreWord(kVsCarWordSite, 4, 251);
        drawVsCarGauges(kit, car, 0x1FFFD60);
    }
    nextPageCounter(pool);
    return 0;
}

} // namespace varnel::ui::menu::screens
