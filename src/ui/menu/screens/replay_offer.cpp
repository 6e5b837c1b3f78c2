/*
 * Draws one frame of the replay overlay: two bands open from the top and bottom edges over 24
 * frames, then the captions appear between fixed bands. The frame number lives in slot 0 of the
 * row's pool, so each call draws the current frame and then moves it on. The captions read the
 * race facts from the shared work words, and replayLapShown settles which lap number they print.
 */
#include "ui/menu/screens/replay_offer.hpp"

#include "ui/menu/screens/screen_helpers.hpp"

#include <algorithm>
#include <array>

namespace varnel::ui::menu::screens {

namespace {

constexpr std::uint32_t kOfferSite = 0x2C3A10;
constexpr std::uint32_t kOfferBandSite = 0x2C3B28;
constexpr std::uint32_t kOfferTextSite = 0x2C3C40;
constexpr std::uint32_t kOfferEndSite = 0x2C3E98;
constexpr std::int32_t kOfferBandFrames = 24;
constexpr std::uint32_t kOfferLastFrame = 80;
constexpr std::uint32_t kOfferGrey = 0x80808080u;

std::int32_t offerFact(const MenuWork& work, std::size_t k) {
    return static_cast<std::int32_t>(work.word(MenuWork::kRaceFacts + k));
}

// Numbers vary in width, so the text is measured first and placed to end at `right`.
void offerRightAligned(kit::Kit& kit, std::int32_t font, std::int32_t right, std::int32_t y, std::uint32_t text,
                       std::int32_t colourWord) {
    const std::int32_t w = kit.textWidth(kOfferTextSite, font, text);
    kit.drawText(kOfferTextSite, font, wrapSub(right, w), y, text, colourOf(kit, colourWord));
}

void offerCaptions(kit::Kit& kit, std::int32_t b) {
    const MenuWork& work = *kit.work;
    const std::uint32_t mode = work.word(106);
    const std::int32_t lap = replayLapShown(work, mode);
    // Mode 4 prints the lap alone; the other modes also print fact 0, the same value that caps the
    // lap.
    if (mode == 4) {
        kit.drawText(kOfferTextSite, 14, 478, 30, 0x333E48, colourOf(kit, 235));
        offerRightAligned(kit, 14, 576, 30, formatWithNumber(kit, 0x333E50, lap), 232);
    } else {
        kit.drawText(kOfferTextSite, 14, 472, 30, 0x32C090, colourOf(kit, 235));
        offerRightAligned(kit, 14, 576, 30, formatWithNumber(kit, 0x333E58, lap), 232);
        kit.drawText(kOfferTextSite, 14, 594, 30, formatWithNumber(kit, 0x333E60, offerFact(work, 0)),
                     colourOf(kit, 235));
    }
    kit.drawPictureCall(kOfferTextSite, 0x1E30AEC, 0);
    // The title grows by one step every two frames: the length is 0 at frame 24, 3 at frame 30 and
    // 28 at frame 80, where the counter stops.
    const std::uint32_t title = truncatedText(kit, formatAlone(kit, 0x32C0A0), (b - kOfferBandFrames) / 2);
    kit.drawText(kOfferTextSite, 17, 16, 32, title, colourOf(kit, 235));
    // Fact 85 counts from 0, so 1 is added for display: a stored 0 is shown as 1.
    if (mode == 0 || mode == 1 || mode == 4 || mode == 5) {
        kit.drawText(kOfferTextSite, 19, 373, 33, 0x333E68, colourOf(kit, 146));
        offerRightAligned(kit, 19, 460, 33, formatWithNumber(kit, 0x333E60, wrapAdd(offerFact(work, 85), 1)), 146);
    }
    kit.drawText(kOfferTextSite, 18, 18, 416, 0x333E70, colourOf(kit, 235));
    kit.drawText(kOfferTextSite, 18, 27, 417, formatAlone(kit, 0x32C0F8), colourOf(kit, 235));
    // The fact is read unsigned: a negative one takes the last entry.
    const std::uint32_t entry = std::min<std::uint32_t>(work.word(MenuWork::kRaceFacts + 87), 3);
    const std::uint32_t choice = formatWithText(kit, 0x333DB0, kit::kStringReference | (0x32C0B8 + 16 * entry));
    const std::int32_t w = kit.textWidth(kOfferTextSite, 18, choice);
    kit.drawText(kOfferTextSite, 18, centredOn(186, w), 417, choice, colourOf(kit, 235));
    kit.drawText(kOfferTextSite, 18, 242, 416, 0x333E78, colourOf(kit, 235));
    kit.drawPictureCall(kOfferTextSite, 0x1E30AF4, 0);
}

} // namespace

// Mode 6 takes its lap from fact 2 or fact 86, depending on fact 78, instead of fact 1. A lap of 0
// is shown as 1, and others are capped at fact 0: lap 4 with fact 0 at 3 gives 3.
std::int32_t replayLapShown(const MenuWork& work, std::uint32_t mode) {
    std::int32_t n = offerFact(work, 1);
    if (mode == 6) n = offerFact(work, 78) == 0 ? offerFact(work, 2) : offerFact(work, 86);
    return n == 0 ? 1 : std::min(offerFact(work, 0), n);
}

MenuResult replayOffer(kit::Kit& kit, std::size_t row) {
    const int r = static_cast<int>(row);
    const std::uint32_t b = kit.work->pool(r, 0);
    // The counter is kept unsigned for the colour and the stop test, and signed for the positions.
    const auto frame = static_cast<std::int32_t>(b);
    kit.recordGameCall(kOfferSite, 0x258220, std::array<std::int32_t, 7>{0, 0, 1, 1, 0, 0, 0});
    kit.recordMarker(kOfferSite, {1, 6, 64, 1, 0, 0, 1, 2});
    std::int32_t h = 48;
    if (frame < kOfferBandFrames) {
        // The height grows by 2 a frame, from 0 to 46 at frame 23, and so meets the fixed 48 at
        // frame 24 without a jump.
        h = wrapMul(2, frame);
        // The colour's top byte rises by 5 a frame: frame 10 gives 50, or 0x32808080. At frame 23
        // it is 115, which still fits the byte, and the settled colour then uses 0x80.
        const std::array<std::int32_t, 2> ints = {4, asInt(static_cast<std::uint32_t>(5 * b) << 24 | 0x808080u)};
        const std::array<float, 1> floats = {static_cast<float>(frame) / 24.0f};
        kit.recordGameCall(kOfferBandSite, 0x25B028, ints, floats);
        kit.drawPictureCall(kOfferBandSite, 0x1E30B00, 0);
        kit.drawLine(kOfferBandSite, 0, h, 640, h, kOfferGrey, kOfferGrey, kMask);
        kit.drawLine(kOfferBandSite, 0, wrapSub(446, h), 640, wrapSub(446, h), kOfferGrey, kOfferGrey, kMask);
    } else {
        const std::array<std::int32_t, 2> ints = {4, asInt(kOfferGrey)};
        const std::array<float, 1> floats = {1.0f};
        kit.recordGameCall(kOfferBandSite, 0x25B028, ints, floats);
        kit.drawPictureCall(kOfferBandSite, 0x1E30B00, 0);
        kit.drawLine(kOfferBandSite, 0, 48, 640, 48, kOfferGrey, kOfferGrey, kMask);
        kit.drawLine(kOfferBandSite, 0, 398, 640, 398, kOfferGrey, kOfferGrey, kMask);
        offerCaptions(kit, frame);
    }
    // Both bands use h, so they follow the opening and then stay at 48. The lower one starts at
    // 448 - h, two below its grey line at 446 - h.
    kit.drawQuad(kOfferBandSite, 0x1FFFE30, 0, 0, 640, h, 0x4D000000u, kMask, 1);
    kit.drawQuad(kOfferBandSite, 0x1FFFE40, 0, wrapSub(448, h), 640, h, 0x4D000000u, kMask, 1);
    kit.recordGameCallWords(kOfferEndSite, 0x8004, {0, 0, 0, 0});
    // The counter stops at 80, so later calls keep drawing the finished overlay.
    if (b < kOfferLastFrame) kit.work->pool(r, 0) = b + 1;
    return {};
}

} // namespace varnel::ui::menu::screens
