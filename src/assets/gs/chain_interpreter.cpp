/*
 * Applies a GIF stream's register writes and image data to graphics memory. ChainInterpreter gives
 * itself to the parser as the sink and routes each register write to ImageTransfer or SpriteFill,
 * which share one ImageMemory. Both hold register values until a trigger: a direction write to
 * 0x53 opens a transfer that the image data then fills, and the second of two vertex writes to
 * 0x05 draws a rectangle. Held values stay in force from one run to the next. An error from either
 * part stops the stream, with earlier writes left in memory.
 */
#include "assets/gs/chain_interpreter.hpp"

#include "assets/gs/bits.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <string>

namespace varnel::assets::gs {
namespace {

using core::Done;
using core::Outcome;

Outcome<Done> fail(std::string text) { return Outcome<Done>::failure(std::move(text)); }

// The default covers the 4-bit formats, so a wider format added to the enumeration needs its own
// case here, or start() computes too little padding.
std::uint32_t bitsPerPixel(PixelFormat format) {
    switch (format) {
        case PixelFormat::PSMCT32:
            return 32;
        case PixelFormat::PSMT8:
        case PixelFormat::PSMT8H:
            return 8;
        default:
            return 4;
    }
}

} // namespace

// Only destination fields are read, since the pixels come from the stream and not from graphics
// memory. The format number is passed through unchecked for begin() to judge.
Outcome<TransferSetup> decodeTransfer(std::uint64_t bitbltbuf, std::uint64_t trxpos, std::uint64_t trxreg) {
    TransferSetup s;
    s.DBP = field32(bitbltbuf, 32, 14);
    s.DBW = field32(bitbltbuf, 48, 6);
    s.DPSM = field32(bitbltbuf, 56, 6);
    s.DSAX = field32(trxpos, 32, 11);
    s.DSAY = field32(trxpos, 48, 11);
    s.RRW = field32(trxreg, 0, 12);
    s.RRH = field32(trxreg, 32, 12);
    if (s.DBW == 0) return Outcome<TransferSetup>::failure("image transfer: a destination buffer of width 0");
    const std::uint32_t dir = field32(trxpos, 59, 2);
    if (dir != 0)
        return Outcome<TransferSetup>::failure("image transfer: pixel order " + std::to_string(dir) +
                                               " (only left to right, top to bottom is supported)");
    if (s.RRW == 0 || s.RRH == 0) return Outcome<TransferSetup>::failure("image transfer: an empty rectangle");
    // DBW counts units of 64 pixels. With DBW 2 a row has 128 pixels, so DSAX 100 allows a width
    // of 28 but not 29.
    if (s.DSAX + s.RRW > s.DBW * 64)
        return Outcome<TransferSetup>::failure(
            "image transfer: the rectangle reaches past the width of its destination buffer");
    return s;
}

Outcome<TransferTarget> ImageTransfer::begin(const TransferSetup& setup) {
    const auto format = pixelFormatOf(setup.DPSM);
    if (!format)
        return Outcome<TransferTarget>::failure("image transfer: pixel storage mode " + std::to_string(setup.DPSM) +
                                                " is not one the chains use (0, 19, 20, 27, 36, 44)");
    // Pages of these two formats are 128 pixels wide while DBW counts 64, so an odd width would
    // end in half a page.
    if ((*format == PixelFormat::PSMT8 || *format == PixelFormat::PSMT4) && (setup.DBW & 1))
        return Outcome<TransferTarget>::failure("image transfer: an indexed destination with an odd buffer width");
    TransferTarget t;
    t.layout = BufferLayout{setup.DBP, setup.DBW, *format};
    t.DSAX = setup.DSAX;
    t.DSAY = setup.DSAY;
    t.RRW = setup.RRW;
    t.RRH = setup.RRH;
    return t;
}

// The first three registers are only stored and are not checked until a transfer starts. Any other
// number is taken as the direction register, so the caller must pass nothing outside 0x50 to 0x53.
Outcome<Done> ImageTransfer::writeRegister(std::uint32_t reg, std::uint64_t value) {
    switch (reg) {
        case 0x50:
            BITBLTBUF_ = value;
            return Done{};
        case 0x51:
            TRXPOS_ = value;
            return Done{};
        case 0x52:
            TRXREG_ = value;
            return Done{};
        default:
            break;
    }
    const std::uint32_t xdir = static_cast<std::uint32_t>(value & 3);
    if (xdir == 0) return start();
    // Direction 3 means no transfer. It is accepted without effect and does not close one that is
    // open.
    if (xdir == 3) return Done{};
    return fail("image transfer: direction " + std::to_string(xdir) + " (only host to local is supported)");
}

// Takes the register values as they stand now, so later writes to them do not disturb the open
// transfer. Registers not rewritten since the last transfer are used again.
Outcome<Done> ImageTransfer::start() {
    if (open()) return fail("image transfer: a new transfer starts before the last one received all its data");
    auto setup = decodeTransfer(BITBLTBUF_, TRXPOS_, TRXREG_);
    if (!setup.ok) return Outcome<Done>::passOn(setup);
    auto target = begin(setup.value);
    if (!target.ok) return Outcome<Done>::passOn(target);
    layout_ = target.value.layout;
    DSAX_ = target.value.DSAX;
    DSAY_ = target.value.DSAY;
    RRW_ = target.value.RRW;
    x_ = 0;
    row_ = 0;
    buffered_ = 0;
    expected_ = static_cast<std::uint64_t>(target.value.RRW) * target.value.RRH;
    // GIF image data comes in units of 16 bytes, so the bytes that fill up the last unit must be
    // expected too. A 5 by 5 rectangle at 4 bits is 100 bits, hence 13 bytes of pixels and 3 of
    // padding.
    const std::uint64_t bytes = (expected_ * bitsPerPixel(layout_.format) + 7) / 8;
    padding_ = (bytes + 15) / 16 * 16 - bytes;
    return Done{};
}

// By now x_ has moved past the buffered pixels, so their first column is x_ minus their count.
// This must therefore run before x_ goes back to 0.
void ImageTransfer::flush() {
    if (buffered_ == 0) return;
    memory_.writeRow(layout_, DSAX_ + x_ - static_cast<std::uint32_t>(buffered_), DSAY_ + row_,
                     std::span<const std::uint32_t>(buffer_.data(), static_cast<std::size_t>(buffered_)));
    buffered_ = 0;
}

// The buffer never holds pixels of two rows, because it is flushed at each row end as well as when
// full. A row of 300 pixels is written as 256 from column 0 and then 44 from column 256.
void ImageTransfer::push(std::uint32_t pixel) {
    buffer_[static_cast<std::size_t>(buffered_++)] = pixel;
    --expected_;
    ++x_;
    if (x_ == RRW_ || buffered_ == buffer_.size()) {
        flush();
        if (x_ == RRW_) {
            ++row_;
            x_ = 0;
        }
    }
}

// One transfer may be fed by several calls, with the position and the counts still due kept
// between them. The buffer is flushed before returning, so memory is up to date after each call
// that took pixels.
Outcome<Done> ImageTransfer::imageData(std::span<const std::uint8_t> bytes) {
    if (!open()) return fail("image transfer: image data with no transfer open");
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    switch (layout_.format) {
        case PixelFormat::PSMCT32:
            while (expected_ != 0 && i < n) {
                // A pixel is not carried over to the next call, so each call must bring whole
                // 32-bit pixels.
                if (n - i < 4) {
                    flush();
                    return fail("image transfer: data ends inside a pixel");
                }
                push(core::loadLe32(bytes.data() + i));
                i += 4;
            }
            break;
        case PixelFormat::PSMT8:
        case PixelFormat::PSMT8H:
            while (expected_ != 0 && i < n) push(bytes[i++]);
            break;
        default:
            while (expected_ != 0 && i < n) {
                const std::uint8_t b = bytes[i++];
                push(b & 15u);
                // The low half of a byte is the earlier pixel. When the rectangle has an odd
                // number of pixels, the high half of its last byte is dropped.
                if (expected_ != 0) push(b >> 4);
            }
            break;
    }
    flush();
    // Bytes can be left only when all pixels have arrived, and they may only use up the padding.
    // Until the padding is used up too, open() stays true and a new transfer is refused.
    const std::size_t left = n - i;
    if (left > padding_)
        return fail("image transfer: " + std::to_string(left) + " bytes of image data past the rectangle");
    padding_ -= left;
    return Done{};
}

// Must list each register that SpriteFill handles, as the interpreter refuses the others. Register
// 0x3F is listed so that a write to it is accepted, though it changes nothing.
bool isSpriteFillRegister(std::uint32_t reg) {
    switch (reg) {
        case 0x00:
        case 0x01:
        case 0x05:
        case 0x19:
        case 0x1A:
        case 0x3F:
        case 0x41:
        case 0x48:
        case 0x4D:
            return true;
        default:
            return false;
    }
}

Outcome<Done> SpriteFill::writeRegister(std::uint32_t reg, std::uint64_t value) {
    switch (reg) {
        case 0x00:
            PRIM_ = value;
            // A new primitive starts a new vertex pair, so a corner held from before must not join
            // the next one.
            vertexHeld_ = false;
            break;
        case 0x01:
            RGBAQ_ = value;
            break;
        case 0x05:
            // The first vertex is only held and the second draws, using the other registers as
            // they are at that moment.
            if (!vertexHeld_) {
                held_ = value;
                vertexHeld_ = true;
                break;
            }
            vertexHeld_ = false;
            return draw(value);
        case 0x19:
            XYOFFSET_2_ = value;
            break;
        case 0x1A:
            PRMODECONT_ = value;
            break;
        case 0x3F:
            break;
        case 0x41:
            SCISSOR_2_ = value;
            break;
        case 0x48:
            TEST_2_ = value;
            break;
        case 0x4D:
            FRAME_2_ = value;
            break;
        default:
            break;
    }
    return Done{};
}

// Refuses state that would make the result more than a flat fill, then reduces the two corners to
// a clipped rectangle of whole pixels. Nothing is written before all checks have passed.
Outcome<Done> SpriteFill::draw(std::uint64_t vertex) {
    const std::uint32_t type = field32(PRIM_, 0, 3);
    if (type != 6) return fail("sprite fill: primitive type " + std::to_string(type) + " is not a sprite");
    if (field32(PRIM_, 4, 4) != 0) return fail("sprite fill: PRIM asks for a texture, fog, blending or anti-aliasing");
    if (field32(PRIM_, 9, 1) == 0)
        return fail("sprite fill: PRIM selects context 1, whose registers the chains never set");
    if ((PRMODECONT_ & 1) == 0) return fail("sprite fill: PRMODECONT does not take the attributes from PRIM");
    if (TEST_2_ != 0) return fail("sprite fill: TEST_2 enables an alpha, destination-alpha or depth test");
    if (field32(FRAME_2_, 24, 6) != 0) return fail("sprite fill: the frame is not 32-bit colour");
    if (field32(FRAME_2_, 32, 32) != 0) return fail("sprite fill: FRAME_2 masks bits of the frame");
    const std::uint32_t fbw = field32(FRAME_2_, 16, 6);
    if (fbw == 0) return fail("sprite fill: a frame of width 0");
    const std::uint32_t ofx = field32(XYOFFSET_2_, 0, 16);
    const std::uint32_t ofy = field32(XYOFFSET_2_, 32, 16);
    const std::uint64_t corners[2] = {held_, vertex};
    for (std::uint64_t c : corners) {
        const std::uint32_t cx = field32(c, 0, 16);
        const std::uint32_t cy = field32(c, 16, 16);
        // The values are unsigned, so a corner below the offset would wrap to a huge coordinate in
        // the subtractions that follow.
        if (cx < ofx || cy < ofy) return fail("sprite fill: a corner left of or above the drawing offset");
        if ((cx - ofx) % 16 != 0 || (cy - ofy) % 16 != 0)
            return fail("sprite fill: a corner that is not on a pixel edge");
    }
    const std::uint32_t x0 = field32(held_, 0, 16), x1 = field32(vertex, 0, 16);
    const std::uint32_t y0 = field32(held_, 16, 16), y1 = field32(vertex, 16, 16);
    // Coordinates are in sixteenths of a pixel, and min and max let the corners come in either
    // order. With an offset of 1024, corners at 1024 and 2048 give left 0 and rightEnd 64, so the
    // last column filled is 63.
    std::int64_t left = (std::min(x0, x1) - ofx) / 16;
    std::int64_t rightEnd = (std::max(x0, x1) - ofx) / 16;
    std::int64_t top = (std::min(y0, y1) - ofy) / 16;
    std::int64_t bottomEnd = (std::max(y0, y1) - ofy) / 16;
    if (left >= rightEnd || top >= bottomEnd) return Done{};
    left = std::max<std::int64_t>(left, field32(SCISSOR_2_, 0, 11));
    // The sprite's right and bottom edges are exclusive but the scissor's are inclusive, hence the
    // 1 taken off before comparing.
    const std::int64_t right = std::min<std::int64_t>(rightEnd - 1, field32(SCISSOR_2_, 16, 11));
    top = std::max<std::int64_t>(top, field32(SCISSOR_2_, 32, 11));
    const std::int64_t bottom = std::min<std::int64_t>(bottomEnd - 1, field32(SCISSOR_2_, 48, 11));
    if (left > right || top > bottom) return Done{};
    // Checked after clipping, so a sprite wider than the frame is fine when the scissor keeps it
    // inside.
    if (right >= static_cast<std::int64_t>(fbw) * 64)
        return fail("sprite fill: the rectangle reaches past the frame's width");
    // The frame's base counts pages of 32 blocks, while the layout wants blocks: base 3 becomes
    // block 96.
    const BufferLayout frame{field32(FRAME_2_, 0, 9) * 32, fbw, PixelFormat::PSMCT32};
    memory_.fillRect(frame, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                     static_cast<std::uint32_t>(right - left + 1), static_cast<std::uint32_t>(bottom - top + 1),
                     static_cast<std::uint32_t>(RGBAQ_));
    return Done{};
}

Outcome<Done> ChainInterpreter::run(std::span<const std::uint8_t> gifData) {
    auto result = parseGifStream(gifData, *this);
    if (!result.ok) return result;
    // The parser cannot notice this, as it knows only whether each tag's own data is whole, not
    // how much the rectangle needs.
    if (transfer_.open()) return fail("chain: it ends before its image transfer received all its data");
    return Done{};
}

// Register numbers that neither part knows are errors rather than ignored, so a chain that relies
// on more than this replay supports does not pass unnoticed.
Outcome<Done> ChainInterpreter::writeRegister(std::uint32_t reg, std::uint64_t value) {
    if (reg >= 0x50 && reg <= 0x53) return transfer_.writeRegister(reg, value);
    if (isSpriteFillRegister(reg)) return sprite_.writeRegister(reg, value);
    return fail(core::formatText("chain: a write to register 0x%x, which no chain has been seen to use", reg));
}

Outcome<Done> ChainInterpreter::imageData(std::span<const std::uint8_t> bytes) { return transfer_.imageData(bytes); }

} // namespace varnel::assets::gs
