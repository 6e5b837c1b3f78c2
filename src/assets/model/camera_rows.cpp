/*
 * Checks and decodes camera sections, each a 16-byte header followed by rows of 64 bytes, into
 * vectors of floats. readCharacterCameras walks the pack's camera sections and hands each one to
 * readCameraRows, which sees a single section and does not know where it came from. The first
 * fault ends the whole read, and the outer function puts the section's number in front of the
 * inner one's message.
 */
#include "assets/model/camera_rows.hpp"

#include "assets/game/file_view.hpp"
#include "core/bytes.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {

core::Outcome<std::vector<CameraRow>> readCameraRows(std::span<const std::uint8_t> section) {
    using Result = core::Outcome<std::vector<CameraRow>>;
    if (section.size() < 6) return Result::failure("shorter than its header");
    const std::uint32_t a = core::loadLe16(section.data());
    const std::uint32_t b = core::loadLe16(section.data() + 4);
    if (a != 4 || b != 15) {
        return Result::failure("its header is " + std::to_string(a) + " and " + std::to_string(b) + ", not 4 and 15");
    }
    // Read as signed, so 0x8000 and above come out negative and stop here. Past the next test the
    // count is 1 to 32767 and can be widened to unsigned without wrapping.
    const std::int32_t count = core::loadLeI16(section.data() + 2);
    if (count <= 0) return Result::failure("holds " + std::to_string(count) + " rows");
    // The size must match exactly: 3 rows need 16 + 192 = 208 bytes. This also keeps every read of
    // the row loop inside the section.
    if (section.size() != 16 + 64 * std::uint64_t(count)) {
        return Result::failure("is " + std::to_string(section.size()) + " bytes, not 16 and " + std::to_string(count) +
                               " rows of 64");
    }
    std::vector<CameraRow> rows(static_cast<std::size_t>(count));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint8_t* p = section.data() + 16 + 64 * r;
        // The ten kept words: offsets 0 to 24, then 32 to 40.
        std::array<float, 10> kept{};
        for (std::size_t k = 0; k < 7; ++k) kept[k] = core::loadLeF32(p + 4 * k);
        for (std::size_t k = 0; k < 3; ++k) kept[7 + k] = core::loadLeF32(p + 32 + 4 * k);
        // The words at offsets 28 and 44 to 60 are never read, so a NaN there does not fail the
        // section.
        for (const float value : kept) {
            if (!std::isfinite(value)) return Result::failure("holds a word that is not finite");
        }
        rows[r] =
            CameraRow{{kept[0], kept[1], kept[2]}, kept[3], {kept[4], kept[5], kept[6]}, {kept[7], kept[8], kept[9]}};
    }
    return rows;
}

core::Outcome<CharacterCameras> readCharacterCameras(std::span<const std::uint8_t> pack) {
    using Result = core::Outcome<CharacterCameras>;
    const auto count = packCount(pack);
    if (!count.ok) return Result::wrap("the character pack", count);
    if (count.value != 148) {
        return Result::failure("the character pack holds " + std::to_string(count.value) + " sections, not 148");
    }
    CharacterCameras cameras;
    for (std::uint32_t i = 0; i < 32; ++i) {
        const std::string context = "the character pack, camera section " + std::to_string(108 + i);
        const auto section = packSection(pack, 108 + i);
        if (!section.ok) return Result::wrap(context, section);
        auto rows = readCameraRows(section.value);
        if (!rows.ok) return Result::wrap(context, rows);
        cameras.tracks[i] = std::move(rows.value);
    }
    return cameras;
}

} // namespace varnel::assets
