#pragma once
// Whole sheets a menus frame asks the host to put in place of the renderer's
// sheet textures: the mode band, a picture of the current race mode chosen
// by a mark among the frame's commands, and the ending's pictures, asked for
// by calls of one game routine and read only when a slot's picture changes.

#include "assets/gs/picture.hpp"
#include "core/outcome.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

class GameFiles;

// The mode band's mark of one frame: the first command 0x200's item and
// frame; `swapped` when any command 0x201 was given.
struct ModeBandMark {
    std::uint32_t item = 0;
    std::uint32_t frame = 0;
    bool swapped = false;
    bool present = false;
};
ModeBandMark menuShotMarks(const ui::menu::kit::CallTrace& trace);

// The mode pictures' pack and the menus' sheet its band fills.
struct ModePicturePack {
    std::vector<std::uint8_t> bytes;
    std::uint32_t sheet = 0;
    // The mark's picture, the palette's two low bytes exchanged when swapped.
    core::Outcome<RgbaSheet> picture(const ModeBandMark& mark) const;
};
core::Outcome<ModePicturePack> modePictures(const GameFiles& game, std::uint32_t sheet);
// The band's blank sheet: 640 x 160, every byte zero.
RgbaSheet blankModeBand();

// The ending's pages: its pack, the pages' size and the first of the three
// sheets its pictures go into.
struct EndingPages {
    std::vector<std::uint8_t> pack;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t firstTexture = 0;
    // Picture `number` in the top-left corner of a blank page; what lies
    // beyond the page is dropped.
    core::Outcome<RgbaSheet> picture(std::uint32_t number) const;
    RgbaSheet blankPicture() const;
};

inline constexpr std::uint32_t kEndingPictureRoutine = 0x238578;

struct EndingSheetSlots {
    struct Slot {
        std::uint32_t picture = 0;
        bool shown = false;
    };
    const EndingPages* pages = nullptr;
    std::array<Slot, 3> slots{};
    std::uint64_t asked = 0;  // pictures asked for, once per change
    std::uint64_t failed = 0; // of them, those that did not read
};

struct SheetUpdate {
    std::uint32_t sheet = 0;
    RgbaSheet picture;
};

// The sheets a frame's calls change. A picture that does not read is counted,
// printed as "ending: ..." and replaced by a blank page.
std::vector<SheetUpdate> endingSheetUpdates(EndingSheetSlots& slots, std::span<const ui::menu::kit::CallRecord> calls);

} // namespace varnel::assets
