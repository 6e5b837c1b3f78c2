/*
 * Works on a car texture file's bytes in place. carColourEntry finds which row of the course
 * pack's colours a car takes; paintCarTextures then checks the file's header, fetches the ramp
 * order from the executable, has paintRamps rewrite the palettes and, for a numbered car, has
 * writeNumberPackets rewrite part of three chains. Both writers rely on the section offsets that
 * readCarTextureHeader has checked. A failure in a later step leaves the earlier writes in the
 * file.
 */
#include "assets/model/car_paint.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/bytes.hpp"
#include "core/text.hpp"

#include <string>

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

constexpr std::uint32_t kRampRows = 5;
constexpr std::uint32_t kRamps = 6;
// Each pair names the start and end colour of a ramp among the car's four colours; the six pairs
// join every two of the four once.
constexpr std::array<std::array<std::uint8_t, 2>, kRamps> kRampPairs = {
    {{0, 2}, {2, 1}, {1, 3}, {3, 0}, {0, 1}, {2, 3}}};

// Writes the low byte first whatever the host's byte order. There is no bounds check here, so the
// caller must have made sure that four bytes fit at the offset.
void store32(std::span<std::uint8_t> file, std::uint64_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) file[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

} // namespace

// Models 0 to 11 own 18 entries each, three colours for every variant; from model 12 on a model
// owns six and the variant no longer counts. The 144 makes the two runs meet: model 12 starts at
// 12 * 6 + 144 = 216, which is 12 * 18. Model 2, variant 1, colour 2 gives 36 + 3 + 2 = 41.
Outcome<std::uint64_t> carColourEntry(std::int32_t model, std::int32_t variant, std::int32_t colour) {
    using Result = Outcome<std::uint64_t>;
    // Negative values must go before the unsigned arithmetic below, where they would turn into
    // huge numbers.
    if (model < 0 || variant < 0 || colour < 0) {
        return Result::failure(
            core::formatText("a car colour entry for model %d, variant %d, colour %d", model, variant, colour));
    }
    const std::uint64_t index = model < 12 ? std::uint64_t(model) * 18 + std::uint64_t(variant) * 3 + colour
                                           : std::uint64_t(model) * 6 + 144 + colour;
    if (index >= kCourseColourEntries) {
        return Result::failure("the colour entry " + std::to_string(index) + " is past the 252 of the course pack");
    }
    return index;
}

Outcome<Done> paintCarTextures(std::span<std::uint8_t> file, const CarPaint& paint, const ExecutableImage& executable,
                               const ReleaseRow& row) {
    using Result = Outcome<Done>;
    auto header = readCarTextureHeader(file);
    if (!header.ok) return Result::passOn(header);
    const auto order = executable.span(row.paintRampOrder, kRampRows * kRamps);
    // paintRamps indexes all 30 bytes without checking the span's length, so a short span has to
    // end here.
    if (order.size() != kRampRows * kRamps) {
        return Result::failure("the executable does not hold the paint's ramp order at " +
                               addressText(row.paintRampOrder));
    }
    auto ramps = paintRamps(file, header.value, paint.colours, order);
    if (!ramps.ok) return ramps;
    if (paint.hasNumber) return writeNumberPackets(file, header.value, paint.number, executable, row);
    return Done{};
}

Outcome<Done> paintRamps(std::span<std::uint8_t> file, const CarTextureHeader& header, const CarColours& colours,
                         std::span<const std::uint8_t> rampOrder) {
    using Result = Outcome<Done>;
    // Sections 0 and 1 share their pass with sections 4 and 5, so the four passes paint all six
    // palettes. The header check keeps 1088 bytes of each section inside the file, which covers
    // the palette's 1024 bytes at offset 64.
    for (std::uint32_t section = 0; section < 4; ++section) {
        std::vector<std::uint64_t> palettes{header.offsets[section] + kCarSectionPalette};
        if (section < 2) palettes.push_back(header.offsets[section + 4] + kCarSectionPalette);
        for (std::uint32_t r = 0; r < kRampRows; ++r) {
            // Every row repeats the same six colour pairs with a lower alpha: 128, 96, 64, 32 and
            // 0.
            const auto alpha = static_cast<std::uint8_t>(128 - 32 * r);
            for (std::uint64_t palette : palettes) {
                for (std::uint32_t j = 0; j < kRamps; ++j) {
                    const std::uint32_t c = rampOrder[kRamps * r + j];
                    // A ramp fills eight entries of four bytes, so the highest start that fits the
                    // 256 entries is 248.
                    if (c * 4 + 32 > 1024) {
                        return Result::failure("a ramp of the paint leaves its palette (offset " +
                                               std::to_string(c * 4) + ")");
                    }
                    const auto& from = colours.colours[kRampPairs[j][0]];
                    const auto& to = colours.colours[kRampPairs[j][1]];
                    for (std::uint32_t k = 0; k < 8; ++k) {
                        std::uint8_t* entry = file.data() + palette + 4 * (c + k);
                        for (int channel = 0; channel < 3; ++channel) {
                            // The first entry is exactly the start colour and the last is one step
                            // short of the end colour. The two shares are rounded down separately:
                            // from 200 to 100 at k = 2 gives 150 + 25 = 175, while 255 to 255 at k
                            // = 1 gives 223 + 31 = 254.
                            entry[channel] =
                                static_cast<std::uint8_t>(((from[channel] * (8 - k)) >> 3) + ((to[channel] * k) >> 3));
                        }
                        entry[3] = alpha;
                    }
                }
            }
        }
    }
    return Done{};
}

Outcome<Done> writeNumberPackets(std::span<std::uint8_t> file, const CarTextureHeader& header, std::uint32_t number,
                                 const ExecutableImage& executable, const ReleaseRow& row) {
    using Result = Outcome<Done>;
    ExeCursor cursor(executable);
    // Units come first, then tens: 47 gives {7, 4}. A single digit gets a leading 0, and hundreds
    // are dropped.
    const std::array<std::uint32_t, 2> digits = {number % 10, (number / 10) % 10};
    for (std::uint32_t m = 0; m < 3; ++m) {
        const std::uint32_t base = cursor.readUnsigned(row.numberGlyphBases + 4 * m, 4);
        const std::uint32_t q = cursor.readUnsigned(row.numberGlyphStrides + m, 1);
        if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the number's glyph tables", read);
        // The packets go where the run of 64-byte blocks opening with 0x10000002 ends; the size
        // test in the loop also stops it at the end of the file.
        std::uint64_t p = header.offsets[m] + kCarSectionChainStart;
        while (p + 4 <= file.size() && core::loadLe32(file.data() + p) == 0x10000002u) p += 64;
        if (p + 512 > file.size()) {
            return Result::failure("section " + std::to_string(m) + " has no room for the number's packets");
        }
        // Four packets of 128 bytes take the 512 bytes checked above and alternate units and tens.
        // Only the words stored here change; bytes 16 to 95 and 100 to 111 of each packet keep
        // what the file held.
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint64_t packet = p + 128 * k;
            const std::uint32_t digit = digits[k % 2];
            store32(file, packet, 0x10000006u);
            store32(file, packet + 4, 0);
            store32(file, packet + 8, 0);
            store32(file, packet + 12, 0);
            store32(file, packet + 96, q | 0x8000u);
            store32(file, packet + 112, q | 0x30000000u);
            // Glyphs of one section lie q * 16 bytes apart: with q = 8, digit 7 is 896 bytes past
            // the base.
            store32(file, packet + 116, base + digit * q * 16);
            store32(file, packet + 120, 0);
            store32(file, packet + 124, 0);
        }
    }
    return Done{};
}

} // namespace varnel::assets
