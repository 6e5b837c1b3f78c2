/*
 * Draws the car and model selection pages frame by frame, with the confirmation page and the car
 * list, as kit draws and numbered commands. carPageStep advances the page's frame count in work
 * word 7, draws the caption or the panels, then steps the camera. selectionCameraStep leaves the
 * camera's x and turn in the pool, where selectionTurntable and drawSelectionGrid read them to
 * choose what is in view, so the camera must come first. Work words 18 and 19 keep the camera's
 * pitch offset and orbit angle between frames, and word 10 tells which fade is running.
 */
#include "ui/menu/screens/car_pages.hpp"

#include "ui/menu/screens/screen_helpers.hpp"
#include "ui/menu/screens/vs_pool.hpp"

#include <bit>
#include <cstdlib>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::int32_t kCarPanelPicture = 0x1D6AC50;
constexpr std::int32_t kCarFlashPicture = 0x1D6ABF0;
constexpr std::uint32_t kCarGamePanel = 0x21E968;
constexpr std::uint32_t kCarIntroCaption = 0x32C4B0;
constexpr std::uint32_t kCarNextFormat = 0x333EE0;
constexpr std::uint32_t kCarNoNeighbourFormat = 0x333EE8;
constexpr std::array<std::uint32_t, 4> kCarInfoFormats = {0x32C4E0, 0x32C4F8, 0x32C510, 0x32C528};
constexpr std::array<std::int32_t, 7> kCarInfoThirdLine = {4, 5, 6, 7, 3, 1, 2};
constexpr std::array<std::uint32_t, 3> kCarClassHeadings = {0x32C540, 0x32C550, 0x32C560};
constexpr std::array<std::int32_t, 8> kCarOpens = {1, 6, 64, 1, 0, 0, 1, 2};

// The pages' own sites.
constexpr std::uint32_t kCarPageSite = 0x27E000;
constexpr std::uint32_t kCarCaptionSite = 0x27E020;
constexpr std::uint32_t kCarFrameSite = 0x27E040;
constexpr std::uint32_t kCarLinesSite = 0x27E060;
constexpr std::uint32_t kCarNeighbourSite = 0x27E080;
constexpr std::uint32_t kCarInfoSite = 0x27E0A0;
constexpr std::uint32_t kCarGaugeSite = 0x27E0C0;
constexpr std::uint32_t kCarModelSite = 0x27E0E0;
constexpr std::uint32_t kCarEaseSite = 0x27E100;
constexpr std::uint32_t kCarTurntableSite = 0x27E120;
constexpr std::uint32_t kCarFlashSite = 0x27E140;
constexpr std::uint32_t kCarGridSite = 0x27E160;
constexpr std::uint32_t kCarGearboxSite = 0x27E180;
constexpr std::uint32_t kCarConfirmSite = 0x27E1A0;
constexpr std::uint32_t kCarPanelSite = 0x27E1C0;

float carExeF(kit::Kit& kit, std::uint32_t address) { return kit.exeFloat(address); }
// Pool and work words hold a float's bits, not its converted value: 1.0f is stored as 0x3F800000.
// Reading such a word as an integer gives no usable number.
float carPoolFloat(const std::uint32_t* pool, std::size_t i) { return std::bit_cast<float>(pool[i]); }
void carSetPoolFloat(std::uint32_t* pool, std::size_t i, float v) { pool[i] = std::bit_cast<std::uint32_t>(v); }
float carWordFloat(const kit::Kit& kit, std::size_t i) { return std::bit_cast<float>(kit.work->word(i)); }
void carSetWordFloat(kit::Kit& kit, std::size_t i, float v) { kit.work->word(i) = std::bit_cast<std::uint32_t>(v); }
std::int32_t carEased(kit::Kit& kit, std::int32_t t, std::int32_t d, std::int32_t s) {
    return whole(kit.ease(kCarEaseSite, t, d, s));
}
// The camera's eases keep their fractions: its arithmetic is all in floats.
float carEasedF(kit::Kit& kit, std::int32_t t, std::int32_t d, std::int32_t s) {
    return kit.ease(kCarEaseSite, t, d, s);
}
std::uint32_t carFormatWithNumber(kit::Kit& kit, std::uint32_t format, std::int32_t value) {
    const kit::FormatArgument argument{0, static_cast<std::uint32_t>(value), 0};
    return kit.trace().appendFormat(format, std::span<const kit::FormatArgument>(&argument, 1));
}
std::int32_t carSignedHalf(kit::Kit& kit, std::uint32_t address) {
    // The cast restores the sign that the executable's unsigned half loses: 0xFFFF is shown as -1,
    // not 65535.
    return static_cast<std::int16_t>(kit.exeHalf(address));
}

void carDrawIntroCaption(kit::Kit& kit, std::uint32_t text, std::uint32_t sizeAt, float x, float y, std::int32_t t) {
    // fadeWord changes the shared colour word in place, so the word is saved first and restored
    // after the letters. Without the restore the next frame would fade an already faded colour.
    kit.saveWord(kCarCaptionSite, 0, 243);
    // The step is what the ease still lacks of 127: a value of 100 lowers the alpha by 27, a value
    // of 127 by nothing. The mask keeps the step in 0..255, so it cannot turn negative and raise
    // the alpha.
    kit.fadeWord(kCarCaptionSite, 243, wrapSub(127, carEased(kit, wrapSub(t, 270), 64, 127)) & 0xFF);
    kit.drawLetters(kCarCaptionSite, text, 0xB300, x, y, carExeF(kit, sizeAt), 0);
    kit.restoreWord(kCarCaptionSite, 0, 243);
}

void carDrawGauges(kit::Kit& kit, std::int32_t m) {
    for (std::int32_t k = 0; k < 3; ++k) {
        // Bytes 41 to 43 of the model's row are the three gauges, drawn 12 apart from y 300. Each
        // unit is 10 wide, so a byte of 7 gives a bar of 70.
        const auto gauge = static_cast<std::int32_t>(kit.exeByte(carModelRow(m) + 41u + static_cast<std::uint32_t>(k)));
        kit.drawQuad(kCarGaugeSite, kCarPanelPicture, 120, 300 + 12 * k, 10 * gauge, 6, colourOf(kit, 84 + k), kMask,
                     1);
    }
}

void carNeighbourTo(kit::Kit& kit, std::int32_t row, bool shown, std::uint32_t name) {
    if (shown) {
        // Row 0 is the following entry and row 1 the preceding one. The name is read only when the
        // neighbour is shown, so callers pass 0 otherwise.
        if (row == 0)
            kit.drawArrow(kCarNeighbourSite, 615, 28, 7, 3, colourOf(kit, 243));
        else
            kit.drawArrow(kCarNeighbourSite, 475, 48, 7, 2, colourOf(kit, 243));
        drawNeighbourLabel(kit, row, formatWithText(kit, kCarNextFormat, name));
    } else {
        drawNeighbourLabel(kit, row, formatAlone(kit, kCarNoNeighbourFormat));
    }
}

// The camera from its pitch offset, orbit angle, turn and follow x.
struct carCameraPlace {
    float x, y, z;
};
// The camera hangs at the offset (base + p, 8), first tilted by y and then swung by a around the
// followed point; its distance from that point depends on base + p alone. With both angles 0 and
// base + p = 100 it stands at x = follow + 100, y = 0, z = -8.
carCameraPlace carPlaceCamera(float p, float y, float a, float follow, float base) {
    const core::SineCosine sy = core::sinCos(y);
    const core::SineCosine sa = core::sinCos(a);
    const float f = base + p;
    const float r = sy.cosine * f - 8.0f * sy.sine;
    return {follow + r * sa.cosine, r * sa.sine, -(8.0f * sy.cosine + sy.sine * f)};
}

void carCameraCommand(kit::Kit& kit, float a, float y, const carCameraPlace& c, std::int32_t t) {
    // The command wants the position as y, z, x, not in the struct's order. The floats travel as
    // their bits, while the frame count stays a plain integer.
    const std::array<std::int32_t, 6> words = {floatBits(a),   floatBits(y),   floatBits(c.y),
                                               floatBits(c.z), floatBits(c.x), t};
    kit.commandFloats(0x700, 0, words);
}

// The turn from t = 270: a slow carSpin kept below its limit.
float carSpin(kit::Kit& kit, std::int32_t t, std::uint32_t start, std::uint32_t rate, std::uint32_t limit,
              std::uint32_t lap) {
    // The angle follows from the frame count alone, with nothing kept between frames: the start
    // word at 270, and start + 10 * rate at 300.
    float a = carExeF(kit, start) + static_cast<float>(t - 270) / 3.0f * carExeF(kit, rate);
    const float top = carExeF(kit, limit);
    const float turn = carExeF(kit, lap);
    // Laps taken off until the turn is below its limit; a turn the lap no
    // longer lowers (an infinite or vast turn, or a lap below its precision,
    // from the disc's words) stays as it is instead of looping for ever.
    if (turn > 0.0f)
        while (a > top) {
            const float lower = a - turn;
            if (!(lower < a)) break;
            a = lower;
        }
    return a;
}

// The player's camera adjustments of one column; true when any applied.
struct carAdjust {
    std::uint32_t limit, step;
};
void carTowards(float& v, bool up, kit::Kit& kit, const carAdjust& adjust) {
    const float limit = carExeF(kit, adjust.limit);
    // The limit is tested before the step and the result is not clamped, so the value can pass the
    // limit by less than one step: with limit 1.0 and step 0.25, 0.9 becomes 1.15 and then stays.
    if (up ? v < limit : v > limit) v = up ? v + carExeF(kit, adjust.step) : v - carExeF(kit, adjust.step);
}

void carAdjustCamera(kit::Kit& kit, float& p, float& y, bool automatic, bool analog, std::uint32_t held,
                     std::int32_t stick) {
    // An analogue pad moves the pitch offset by bits 4 and 8 and the orbit by the stick, with no
    // effect from 96 to 160. A digital pad uses bits 4 and 1 for the pitch offset, 2 and 8 for the
    // orbit. The automatic camera mostly has limits and steps of its own.
    if (analog) {
        if (held & 4)
            carTowards(p, true, kit, automatic ? carAdjust{0x333570, 0x333574} : carAdjust{0x3335A8, 0x3335AC});
        if (held & 8)
            carTowards(p, false, kit, automatic ? carAdjust{0x333578, 0x33357C} : carAdjust{0x3335B0, 0x3335B4});
        if (stick > 160)
            carTowards(y, true, kit, automatic ? carAdjust{0x333580, 0x333584} : carAdjust{0x3335B8, 0x3335BC});
        // This direction has one limit and step for both modes, like bit 2 of the digital pad
        // below.
        if (stick < 96) carTowards(y, false, kit, carAdjust{0x333588, 0x33358C});
        return;
    }
    if (held & 4) carTowards(p, true, kit, automatic ? carAdjust{0x333590, 0x333594} : carAdjust{0x3335C0, 0x3335C4});
    if (held & 8) carTowards(y, false, kit, automatic ? carAdjust{0x3335A0, 0x3335A4} : carAdjust{0x3335D0, 0x3335D4});
    if (held & 1) carTowards(p, false, kit, automatic ? carAdjust{0x333598, 0x33359C} : carAdjust{0x3335C8, 0x3335CC});
    if (held & 2) carTowards(y, true, kit, carAdjust{0x3335D8, 0x3335DC});
}

// The side of the turntable the camera looks at.
bool carFacing(float a, float camera, float x) {
    // A thing left of the camera passes when the turn is outside -1..1, one to the right when it
    // is within -2..2, and one at the camera's own x always. With the camera at 100 and x at 0, a
    // turn of 0.5 fails and 1.5 passes.
    return (camera <= x || a < -1.0f || a > 1.0f) && (x <= camera || (a >= -2.0f && a <= 2.0f));
}

} // namespace

void drawGamePanel(kit::Kit& kit, std::int32_t alpha) {
    kit.recordGameCallWords(kCarPanelSite, kCarGamePanel, {0, 0, 0, alpha});
}

void carPageStep(kit::Kit& kit, std::uint32_t* pool, const CarLists& lists, std::int32_t a, std::int32_t b,
                 std::int32_t c, std::int32_t count, CarPageForm form) {
    MenuWork& work = *kit.work;
    const std::int32_t t = asInt(work.word(7));
    const std::int32_t next = wrapAdd(t, 1);
    // Stored before any drawing: the caption's fade below still tests the old count t, while the
    // panels and the camera work with next.
    work.word(7) = static_cast<std::uint32_t>(next);
    const std::int32_t cursor = asInt(work.word(11));
    if (next < 270) {
        std::int32_t step = 0;
        // The caption fades in over the first 31 frames, the step falling from 123 at t = 0 to 3
        // at t = 30. In between it is 0. From t = 238 the masked sum climbs again by fours: 4 *
        // 256 gives 0, and at t = 268 4 * 286 = 1144 gives 120.
        if (t <= 30)
            step = 127 - 4 * next;
        else if (t >= 238)
            step = (4 * (next + 17)) & 0xFF;
        kit.saveWord(kCarCaptionSite, 0, 243);
        kit.fadeWord(kCarCaptionSite, 243, step);
        kit.drawLetters(kCarCaptionSite, kCarIntroCaption, 0xB300, 334.0f, 204.0f, carExeF(kit, 0x33354C), 1);
        kit.restoreWord(kCarCaptionSite, 0, 243);
    } else {
        std::uint32_t h = colourOf(kit, 251);
        // The sum is meant to wrap in the alpha byte, which makes it a subtraction. At 270 it adds
        // 2 * 320 = 640, the same as -128; at 333 it adds 766, the same as -2. An alpha of 128 so
        // rises from 0 to 126 and stands at its full value from 334.
        if (next <= 333) h += static_cast<std::uint32_t>(next + 50) * 0x2000000u;
        kit.drawSprite(kCarFrameSite, a + 17, -10, 6, kMask, 1, h);
        kit.drawSprite(kCarFrameSite, 29, 0, 0, kMask, 1, h);
        kit.drawLine(kCarLinesSite, 180, 56, 320, 56, colourOf(kit, 136), colourOf(kit, 137), kMask);
        // The second line fades out to the colour 0 itself, not a colour word.
        kit.drawLine(kCarLinesSite, 320, 56, 500, 56, colourOf(kit, 137), 0, kMask);
        if (form == CarPageForm::car) {
            drawCarInfoPanel(kit, h, next, b, c);
            if (count > 1) {
                // The list holds car numbers; each picks a 12-byte row of the car table, whose
                // first half is the group, and the group's row begins with the name that is drawn.
                const auto groupName = [&](std::int32_t i) {
                    return carGroupRow(static_cast<std::int32_t>(kit.exeHalf(
                        kCarTable + 12u * static_cast<std::uint32_t>(lists.a[static_cast<std::size_t>(i)]))));
                };
                // The test also guards the list: groupName is called only for a position inside
                // 0..count - 1, and the label without a neighbour gets 0.
                const bool hasNext = cursor < count - 1;
                carNeighbourTo(kit, 0, hasNext, hasNext ? groupName(cursor + 1) : 0);
                const bool hasPrevious = cursor > 0;
                carNeighbourTo(kit, 1, hasPrevious, hasPrevious ? groupName(cursor - 1) : 0);
            }
        } else {
            drawModelInfoPanel(kit, next, c, count);
        }
    }
    // The camera answers false before frame 90, so the turntable and its fades start only then,
    // while the caption is still up until 269.
    if (selectionCameraStep(kit, pool, next, b, form, cursor))
        selectionTurntable(kit, pool, lists, b, c, count, form, cursor);
}

void drawNeighbourLabel(kit::Kit& kit, std::int32_t row, std::uint32_t text) {
    const std::int32_t width = kit.textWidth(kCarNeighbourSite, 5, text);
    // The second row lies 20 lower. Only its outer quad also moves left, from x 480 to 460; the
    // text and the inner quad keep their x.
    kit.drawText(kCarNeighbourSite, 5, centredOn(548, width), 24 + 20 * row, text, colourOf(kit, 246));
    kit.drawQuad(kCarNeighbourSite, kCarPanelPicture, 482, 22 + 20 * row, 128, 14, colourOf(kit, 243), kMask, 1);
    kit.drawQuad(kCarNeighbourSite, kCarPanelPicture, 480 - 20 * row, 20 + 20 * row, 152, 18, colourOf(kit, 246), kMask,
                 1);
}

void drawCarInfoPanel(kit::Kit& kit, std::uint32_t colour, std::int32_t t, std::int32_t g, std::int32_t m) {
    carDrawIntroCaption(kit, carGroupRow(g), 0x333550, 200.0f, 50.0f, t);
    const std::uint32_t model = carModelRow(m);
    const std::uint32_t third = kit.exeByte(model + 35);
    // Values, formats and positions are matched by index, so a change of order must be made in all
    // three. The model's byte 35 picks the third value from a table of seven; a byte above 6 takes
    // the first entry, 4.
    const std::array<std::int32_t, 4> values = {
        carSignedHalf(kit, carGroupRow(g) + 16), carSignedHalf(kit, carGroupRow(g) + 18),
        kCarInfoThirdLine[third <= 6 ? third : 0], carSignedHalf(kit, model + 39)};
    constexpr std::array<std::array<std::int32_t, 2>, 4> kCarAt = {{{180, 60}, {189, 70}, {194, 80}, {233, 90}}};
    for (std::size_t i = 0; i < 4; ++i)
        kit.drawText(kCarInfoSite, 5, kCarAt[i][0], kCarAt[i][1],
                     carFormatWithNumber(kit, kCarInfoFormats[i], values[i]), colour);
    carDrawGauges(kit, m);
}

void drawModelInfoPanel(kit::Kit& kit, std::int32_t t, std::int32_t m, std::int32_t count) {
    carDrawIntroCaption(kit, carModelRow(m), 0x333554, 200.0f, 50.0f, t);
    carDrawGauges(kit, m);
    // Models come six to a class, so model 13 has the third heading, 13 / 6 = 2. Numbers outside
    // 0..17 get no heading.
    if (m >= 0 && m < 18)
        kit.drawText(kCarModelSite, 7, 180, 60, kCarClassHeadings[static_cast<std::size_t>(m / 6)], colourOf(kit, 252));
    if (count >= 2) {
        // The neighbour is the same place in the next or previous class, six models away, and just
        // one direction is offered: model 7 leads to 13 and model 13 back to 7.
        carNeighbourTo(kit, 0, m < 12, m < 12 ? carModelRow(m + 6) : 0);
        carNeighbourTo(kit, 1, m >= 12, m >= 12 ? carModelRow(m - 6) : 0);
    }
}

bool selectionCameraStep(kit::Kit& kit, std::uint32_t* pool, std::int32_t t, std::int32_t b, CarPageForm form,
                         std::int32_t cursor) {
    MenuWork& work = *kit.work;
    if (t < 90) {
        work.word(28) = 0;
        // Until the camera starts, the follow point takes the camera's last x, so the move begins
        // where the previous view stood. Clearing word 28 gives the view back to the automatic
        // camera.
        pool[car_pool::followX] = pool[car_pool::cameraX];
        return false;
    }
    float p = carWordFloat(kit, 18);
    float y = carWordFloat(kit, 19);
    float a = carPoolFloat(pool, car_pool::cameraTurn);
    const flow::PadWords& pad = (*kit.pads)[0];
    const std::uint32_t held = pad.now;
    const bool analog = pad.presence == 5;
    const std::int32_t stick = pad.stick;
    // Frames 180 to 269 match none of these branches: pitch offset, orbit and turn keep their last
    // values while the follow point still moves.
    if (t < 180) {
        // Each ease records a call: they are taken in the order written.
        p = carEasedF(kit, t - 90, 70, 86) - carExeF(kit, 0x333558);
        const float d = carExeF(kit, 0x33355C);
        const float rise = carEasedF(kit, t - 90, 70, 15650);
        // The dip counts from 160, the frame at which the rise has counted its 70 frames from 90.
        const float dip = carEasedF(kit, t - 160, 20, 300);
        y = rise / d - carExeF(kit, 0x333560) - dip / d;
        a = carExeF(kit, 0x333564);
    } else if (t >= 270 && t < 810 && work.word(28) == 0) {
        const float d = carExeF(kit, 0x333568);
        const float rise = carEasedF(kit, t - 90, 90, 15650);
        const float dip = carEasedF(kit, t - 160, 20, 300);
        const float drift = carEasedF(kit, t - 270, 540, 210);
        // The orbit is rebuilt from the frame count each time, so a nudge from the pad lasts one
        // frame here. The pitch offset comes from work word 18, and its nudges add up.
        y = rise / d - carExeF(kit, 0x33356C) - dip / d - drift / 1000.0f;
        carAdjustCamera(kit, p, y, true, analog, held, stick);
        // The stick takes the camera over only beyond 64 and 196, wider than the 96 and 160 that
        // nudge it. At 170 the orbit shifts but the automatic motion goes on; at 200 word 28 is
        // set and the next frame is the player's.
        const bool taken = analog ? (held & 12) != 0 || stick < 64 || stick > 196 : (held & 15) != 0;
        if (taken) work.word(28) = 1;
    } else if (t >= 270) {
        carAdjustCamera(kit, p, y, false, analog, held, stick);
    }
    // From 270 the turn is replaced outright; the pad has no part in it.
    if (t >= 270) a = carSpin(kit, t, 0x3335E4, 0x3335E0, 0x3335E8, 0x3335EC);
    carSetWordFloat(kit, 18, p);
    carSetWordFloat(kit, 19, y);
    // On the model pages the entries are shifted by b - 2 places. Places are 200 apart and place 9
    // is x = 0, so cursor 1 with b = 4 is place 3, at -1200.
    const std::int32_t slot = form == CarPageForm::car ? cursor : cursor + b - 2;
    const float target = static_cast<float>(200 * slot - 1800);
    const float s = carPoolFloat(pool, car_pool::followX);
    const float k = work.word(10) != 0 ? 8.0f : 20.0f;
    // Each frame covers one k-th of what is left, which slows the move as it nears the target.
    // With k = 8, going from 0 to 200 gives 25, then 46.875. While word 10 is 0, during the flash,
    // the divisor is 20 and the view lags more.
    const float follow = s + (target - s) / k;
    const carCameraPlace camera = carPlaceCamera(p, y, a, follow, carExeF(kit, 0x3335F0));
    carSetPoolFloat(pool, car_pool::followX, follow);
    // The camera's x includes the swing around the followed point, so it is kept apart from
    // followX; feeding it back as the follow point would pull the view off its target.
    carSetPoolFloat(pool, car_pool::cameraX, camera.x);
    carSetPoolFloat(pool, car_pool::cameraTurn, a);
    carCameraCommand(kit, a, y, camera, t);
    return true;
}

void selectionTurntable(kit::Kit& kit, std::uint32_t* pool, const CarLists& lists, std::int32_t b, std::int32_t c,
                        std::int32_t count, CarPageForm form, std::int32_t cursor) {
    MenuWork& work = *kit.work;
    // Word 10 at -1 means the screen's fade-in is running and 0 means the flash is; both end by
    // setting 1. The fade is stepped only at -1, since the test on the left is made first.
    if (asInt(work.word(10)) == -1 && kit.fadeInStep(kCarTurntableSite) == 1) work.word(10) = 1;
    const bool car = form == CarPageForm::car;
    const auto slotX = [&](std::int32_t i) { return 200 * (car ? i : i + b - 2) - 1800; };
    const auto near = [&](std::int32_t i, std::int32_t places) { return std::abs(i - cursor) <= places; };
    for (std::int32_t i = 0; i < count; ++i) {
        if (!near(i, 2)) continue;
        // The value is not used; the call is made for the record it leaves.
        kit.readWord(kCarTurntableSite, 117);
        const std::array<std::int32_t, 4> words = {i, floatBits(static_cast<float>(slotX(i))),
                                                   floatBits(carExeF(kit, 0x3335F4)), cursor};
        kit.commandFloats(0x702, 0, words);
    }
    if (work.word(10) == 0 && selectionFlashStep(kit, pool[car_pool::flashLevel], pool[car_pool::flashDirection]))
        work.word(10) = 1;
    const float a = carPoolFloat(pool, car_pool::cameraTurn);
    const float camera = carPoolFloat(pool, car_pool::cameraX);
    if (car) {
        // False for turns from 1 to 2 and from -2 to -1, where only the cursor's car is drawn.
        // Below 1 either way the cars at or right of the camera are added, beyond 2 those at or
        // left of it. The cursor's car skips the test.
        const bool looking = (a > -1.0f || a < -2.0f) && (a < 1.0f || a > 2.0f);
        for (std::int32_t i = 0; i < count; ++i) {
            const float x = static_cast<float>(slotX(i));
            if (i != cursor && !(looking && carFacing(a, camera, x))) continue;
            for (std::int32_t part = 0; part < 2; ++part) {
                // The second part has a shorter reach than the first: with the cursor at 5, part 0
                // is sent for cars 3 to 7 and part 1 for 4 to 6.
                if (!near(i, 2 - part)) continue;
                const std::array<std::int32_t, 7> words = {i,
                                                           floatBits(x),
                                                           i == cursor ? 0 : -1,
                                                           part,
                                                           floatBits(carExeF(kit, 0x3335F8)),
                                                           floatBits(carExeF(kit, 0x3335FC)),
                                                           lists.a[static_cast<std::size_t>(i)]};
                kit.commandFloats(0x703, 0, words);
            }
        }
    } else {
        if (form == CarPageForm::gearbox) drawGearboxLetters(kit, pool);
        for (std::int32_t i = 0; i < count; ++i) {
            // Entries are six models apart, and a pair must start from its lower model: c = 13
            // with two entries gives 7 and 13, the same pair as c = 7. With three entries c = 3
            // gives 3, 9 and 15.
            const std::int32_t model = count == 2 && c >= 12 ? c + 6 * i - 6 : c + 6 * i;
            const std::array<std::int32_t, 6> words = {i,
                                                       b,
                                                       c,
                                                       model,
                                                       static_cast<std::int32_t>(form),
                                                       floatBits(static_cast<float>(200 * (i + b - 2) - 1800))};
            kit.commandFloats(0x705, 0, words);
        }
    }
    drawSelectionGrid(kit, pool);
}

bool selectionFlashStep(kit::Kit& kit, std::uint32_t& level, std::uint32_t& direction) {
    std::int32_t l = asInt(level);
    // From level 0 a flash takes 12 calls: four up by 32 to 128, then eight down by 16 to 0, where
    // it answers true. The turning points are equalities, so the level must start on a value these
    // steps hit exactly.
    l = direction == 0 ? l + 32 : l - 16;
    kit.recordMarker(kCarFlashSite, kCarOpens);
    kit.drawQuad(kCarFlashSite, kCarFlashPicture, 0, 0, 640, 448, static_cast<std::uint32_t>(l) << 24, kMask, 1);
    kit.recordMarker(kCarFlashSite, {});
    if (l == 0) direction = 0;
    if (l == 128) direction = 1;
    level = static_cast<std::uint32_t>(l);
    return l == 0;
}

void drawSelectionGrid(kit::Kit& kit, const std::uint32_t* pool) {
    // Eleven words, as many as the kit has save slots. A twelfth would not be saved and would stay
    // faded after the grid.
    constexpr std::array<std::int32_t, 11> kCarWords = {12, 13, 14, 15, 32, 33, 34, 35, 36, 37, 38};
    const float x = carPoolFloat(pool, car_pool::cameraX);
    const float a = carPoolFloat(pool, car_pool::cameraTurn);
    const std::int32_t q = wrapSub(wrapMul(150, whole(x / 150.0f)), 1050);
    const float spread = kit.exeFloat(0x333610);
    kit.recordMarker(kCarGridSite, kCarOpens);
    for (std::int32_t i = 0; i < 15; ++i) {
        const float p = static_cast<float>(wrapAdd(q, 150 * i));
        // The same side test as carFacing, with the line's place for the car's.
        if (!((x <= p || a < -1.0f || a > 1.0f) && (x >= p || (a >= -2.0f && a <= 2.0f)))) continue;
        const std::int32_t fade = whole((p - x) / spread);
        // The wrapping negation leaves the lowest integer negative instead of overflowing, and the
        // next test then drops that line.
        const std::int32_t e = fade < 0 ? wrapSub(0, fade) : fade;
        if (e < 0 || e >= 128) continue; // a fade past every word is no line
        for (std::size_t s = 0; s < kCarWords.size(); ++s) {
            kit.saveWord(kCarGridSite, static_cast<std::int32_t>(s), kCarWords[s]);
            // Half the distance value is taken off the alpha, so e = 100 lowers it by 50 and
            // farther lines are fainter. The words are restored after each line, or the fades
            // would pile up from line to line.
            kit.fadeWord(kCarGridSite, kCarWords[s], e / 2);
        }
        const std::array<std::int32_t, 4> words = {i, floatBits(p), e / 2, 0};
        kit.commandFloats(0x701, 0, words);
        for (std::size_t s = 0; s < kCarWords.size(); ++s)
            kit.restoreWord(kCarGridSite, static_cast<std::int32_t>(s), kCarWords[s]);
    }
    kit.recordMarker(kCarGridSite, {});
}

void drawGearboxLetters(kit::Kit& kit, std::uint32_t* pool) {
    std::int32_t blend = asInt(pool[car_pool::gearboxBlend]);
    const std::int32_t gearbox = asInt(pool[car_pool::gearbox]);
    // The blend moves one step a frame towards the chosen gearbox, within 0..15, so a change
    // during the move turns back from where it is.
    if (gearbox == 1 && blend < 15) ++blend;
    if (gearbox == 0 && blend > 0) --blend;
    pool[car_pool::gearboxBlend] = static_cast<std::uint32_t>(blend);
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::int32_t w = i == gearbox ? 240 : 251;
        kit.saveWord(kCarGearboxSite, 0, w);
        // The two letters are eased in opposite directions: a blend of 0 asks the ease for 0 and
        // 16, a blend of 15 for 15 and 1.
        kit.fadeWord(kCarGearboxSite, w + 64, carEased(kit, i == 0 ? blend : 16 - blend, 16, 80) & 0xFF);
        const float x = i == 0 ? 434.0f : carExeF(kit, 0x333600);
        kit.drawLetters(kCarGearboxSite, formatAlone(kit, i == 0 ? 0x333EF8 : 0x333F00), w << 8, x,
                        i == 0 ? 167.0f : 233.0f, 1.25f, 0);
        kit.restoreWord(kCarGearboxSite, 0, w + 64);
    }
}

void drawCarConfirmation(kit::Kit& kit, std::uint32_t* pool, std::int32_t cursor, std::int32_t g, std::int32_t m,
                         std::int32_t gearbox) {
    const std::uint32_t name = carGroupRow(g);
    const float size = carExeF(kit, 0x333614);
    // The name is printed twice, the second time 2 to the right and 2 lower in another colour.
    kit.drawLetters(kCarConfirmSite, name, 0xB300, 40.0f, 63.0f, size, 0);
    kit.drawLetters(kCarConfirmSite, name, 0xB600, 42.0f, 65.0f, size, 0);
    // The width is measured on bytes in memory, not at a game address, so the name is copied
    // first, up to 23 characters; n leaves out the closing zero.
    std::array<std::uint8_t, 24> text{};
    std::size_t n = 0;
    while (n < 23 && (text[n] = static_cast<std::uint8_t>(kit.exeByte(name + n))) != 0) ++n;
    const std::int32_t l = whole(
        kit::letterStringHalfWidth(*kit.services->tables, std::span<const std::uint8_t>(text.data(), n), 0, size));
    kit.drawLine(kCarConfirmSite, 28, 65, 128 - 2 * l, 65, colourOf(kit, 243), colourOf(kit, 246), kMask);
    // Only the odd groups from 1 to 11 get this extra text; a negative group fails too, as its
    // remainder is never 1.
    if (g < 12 && g % 2 == 1)
        kit.drawTextTwice(kCarConfirmSite, 1, 10 - 2 * l, 70, 0x333F08, colourOf(kit, 252), colourOf(kit, 246));
    kit.drawTextTwice(kCarConfirmSite, 1, 40, 78, 0x333F10, colourOf(kit, 251), colourOf(kit, 246));
    constexpr std::array<std::array<std::uint32_t, 2>, 4> kCarClass = {
        {{0x32C620, 0x32C540}, {0x333F18, 0x32C550}, {0x333F20, 0x32C560}, {0x333F28, 0x32C630}}};
    // Six models to a class as on the model page, but here negative numbers and those from 18 on
    // take the fourth row, so the index stays inside the table.
    const auto& row = kCarClass[static_cast<std::size_t>(m < 0 ? 3 : std::min(m / 6, 3))];
    kit.drawText(kCarConfirmSite, 1, 32, 98, row[0], colourOf(kit, 248));
    kit.drawTextTwice(kCarConfirmSite, 1, 32, 98, row[1], colourOf(kit, 251), colourOf(kit, 246));
    kit.drawTextTwice(kCarConfirmSite, 0, 32, 134, 0x32C640, colourOf(kit, 251), colourOf(kit, 246));
    // The texts lie in pairs of 12-byte entries, a pair for each value of the model's byte 35 and
    // one entry for each gearbox. Byte 2 with gearbox 1 gives 0x32C590 + 48 + 12 = 0x32C5CC,
    // before the top bit is set.
    const std::uint32_t gearText =
        (0x32C590 + 24 * kit.exeByte(carModelRow(m) + 35) + 12 * static_cast<std::uint32_t>(gearbox)) | 0x80000000u;
    kit.drawTextTwice(kCarConfirmSite, 0, 222, 134, gearText, colourOf(kit, 250), colourOf(kit, 246));
    kit.drawSprite(kCarConfirmSite, 110, 435, 71, kMask, 1, colourOf(kit, 251));
    kit.drawLetters(kCarConfirmSite, formatAlone(kit, 0x333F30), 0xB000, 480.0f, 126.0f, 1.25f, 0);

    const std::int32_t t = asInt(kit.work->word(7));
    // Two counts are at work: word 6 drives the pitch offset and word 7 the turn. Neither is
    // advanced here.
    const float p = carEasedF(kit, asInt(kit.work->word(6)), 120, 150) - 32.0f;
    const float a = carSpin(kit, t, 0x33361C, 0x333618, 0x333620, 0x333628);
    const float y = carExeF(kit, 0x333624);
    // The follow point is fixed at -1800, the place of slot 0, whatever the cursor; only the turn
    // and the camera's x go back to the pool.
    const carCameraPlace camera = carPlaceCamera(p, y, a, -1800.0f, carExeF(kit, 0x33362C));
    carSetPoolFloat(pool, car_pool::cameraTurn, a);
    carSetPoolFloat(pool, car_pool::cameraX, camera.x);
    carCameraCommand(kit, a, y, camera, t);
    kit.readWord(kCarConfirmSite, 117);
    const std::array<std::int32_t, 4> slot = {cursor, floatBits(-1800.0f), floatBits(carExeF(kit, 0x333630)), cursor};
    kit.commandFloats(0x702, 0, slot);
    const std::array<std::int32_t, 6> shown = {g,
                                               m,
                                               t,
                                               floatBits(static_cast<float>(gearbox)),
                                               floatBits(carExeF(kit, 0x333634)),
                                               floatBits(carExeF(kit, 0x333638))};
    kit.commandFloats(0x706, 0, shown);
    kit.recordMarker(kCarConfirmSite, {});
}

void carListCommands(kit::Kit& kit, const std::uint32_t* pool, const CarLists& lists,
                     const std::array<std::int32_t, 27>& modelsB) {
    // The command has room for six cars after its count and the course; the places left over stay
    // 0, so the count tells which are real. Cars 4 and 9 give 2, course, 4, 9, 0, 0, 0, 0.
    const std::int32_t n = std::min(lists.countA, 6);
    std::array<std::int32_t, 8> shown{};
    shown[0] = n;
    shown[1] = asInt(pool[car_pool::course]);
    for (std::int32_t i = 0; i < n; ++i) shown[static_cast<std::size_t>(2 + i)] = lists.a[static_cast<std::size_t>(i)];
    kit.commandFloats(0x704, 0, shown);
    carColourCommand(kit, 0);
    // The count comes from the lists but the models from modelsB, so that array must be filled for
    // at least the first countB entries, up to six. This command carries no course, hence seven
    // words.
    const std::int32_t nb = std::min(lists.countB, 6);
    std::array<std::int32_t, 7> models{};
    models[0] = nb;
    for (std::int32_t i = 0; i < nb; ++i)
        models[static_cast<std::size_t>(1 + i)] = modelsB[static_cast<std::size_t>(i)];
    kit.commandFloats(0x708, 0, models);
}

} // namespace varnel::ui::menu::screens
