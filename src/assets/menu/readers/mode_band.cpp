/*
 * Picks the picture changes out of a frame's recorded menu commands and calls, and builds the
 * whole sheets for them. For the mode band, menuShotMarks reduces the commands to one mark, which
 * ModePicturePack::picture decodes afresh from the pack it holds. For the ending,
 * endingSheetUpdates compares the calls with the state kept in EndingSheetSlots, so the same slots
 * object must be passed from frame to frame.
 */
#include "assets/menu/readers/mode_band.hpp"

#include "assets/menu/readers/mode_pictures.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace varnel::assets {

ModeBandMark menuShotMarks(const ui::menu::kit::CallTrace& trace) {
    ModeBandMark mark;
    bool swapped = false;
    for (const ui::menu::kit::CommandRecord& c : trace.commands) {
        if (c.code == 0x200 && !mark.present) {
            mark.item = c.words[0];
            mark.frame = c.words[1];
            mark.present = true;
        }
        if (c.code == 0x201) swapped = true;
    }
    // The two commands may come in either order, so the exchange is settled after the loop;
    // without a 0x200 it is dropped.
    mark.swapped = mark.present && swapped;
    return mark;
}

core::Outcome<RgbaSheet> ModePicturePack::picture(const ModeBandMark& mark) const {
    auto decoded = readModePictures(bytes, mark.item, mark.frame);
    if (!decoded.ok) return core::Outcome<RgbaSheet>::passOn(decoded);
    return expandModePicturePalette(decoded.value, mark.swapped);
}

core::Outcome<ModePicturePack> modePictures(const GameFiles& game, std::uint32_t sheet) {
    auto pack = readModePicturePack(game);
    if (!pack.ok) return core::Outcome<ModePicturePack>::wrap("the mode pictures", pack);
    return ModePicturePack{std::move(pack.value), sheet};
}

RgbaSheet blankModeBand() {
    return {kModePictureWidth, kModePictureHeight,
            std::vector<std::uint8_t>(std::size_t{kModePictureWidth} * kModePictureHeight * 4, 0)};
}

RgbaSheet EndingPages::blankPicture() const {
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

core::Outcome<RgbaSheet> EndingPages::picture(std::uint32_t number) const {
    auto read = readEndingPicture(pack, number);
    if (!read.ok) return core::Outcome<RgbaSheet>::passOn(read);
    const RgbaSheet& from = read.value.canvas;
    RgbaSheet page = blankPicture();
    const std::uint32_t rows = std::min(from.height, height);
    const std::size_t rowBytes = std::size_t{std::min(from.width, width)} * 4;
    // Source and page rows can differ in length, so each row is copied on its own: a 512-wide
    // picture on a 640-wide page copies 2048 bytes a row and leaves the other 512 zero.
    for (std::uint32_t y = 0; y < rows; ++y)
        std::memcpy(page.rgba.data() + std::size_t{y} * width * 4, from.rgba.data() + std::size_t{y} * from.width * 4,
                    rowBytes);
    return page;
}

std::vector<SheetUpdate> endingSheetUpdates(EndingSheetSlots& slots, std::span<const ui::menu::kit::CallRecord> calls) {
    std::vector<SheetUpdate> updates;
    for (const ui::menu::kit::CallRecord& call : calls) {
        if (call.kind != 130 || static_cast<std::uint32_t>(call.args[0]) != kEndingPictureRoutine) continue;
        if ((static_cast<std::uint32_t>(call.args[1]) & 0xFF) == 0) continue;
        const auto slot = static_cast<std::uint32_t>(call.args[17]);
        // The slot was cast to unsigned, so a negative one is skipped here as well.
        if (slot >= 3) continue;
        const auto number = static_cast<std::uint32_t>(call.args[16]);
        EndingSheetSlots::Slot& s = slots.slots[slot];
        // Picture 0 is also a slot's starting value, so `shown` is needed to let a first request
        // for it through.
        if (s.shown && s.picture == number) continue;
        // Stored before the read, so a picture that fails is not read again when later frames
        // repeat the request.
        s = {number, true};
        ++slots.asked;
        auto page = slots.pages->picture(number);
        RgbaSheet picture;
        if (page.ok) {
            picture = std::move(page.value);
        } else {
            ++slots.failed;
            std::fprintf(stderr, "ending: %s\n", page.error.c_str());
            picture = slots.pages->blankPicture();
        }
        updates.push_back({slots.pages->firstTexture + slot, std::move(picture)});
    }
    return updates;
}

} // namespace varnel::assets
