#pragma once
// What the menus' kit asks of its host about texts: how wide a text is in
// one of the game's fonts, and the characters of the message banks it types
// its lines from.

#include <cstdint>

namespace varnel::ui::menu {

// Text widths in the game's twelve fonts.
class TextMetrics {
public:
    virtual ~TextMetrics() = default;
    // The width of the handle's text in the font (taken modulo 12).
    virtual std::int32_t textWidth(std::uint32_t font, std::uint32_t handle) = 0;
};

// The message bank that is current: its entry count and its characters.
class TextBank {
public:
    virtual ~TextBank() = default;
    virtual std::int32_t entryCount() const = 0;
    // Character `index` of entry `entry`, 0 wherever the bank holds none.
    virtual std::int32_t charAt(std::uint32_t entry, std::uint32_t index) const = 0;
};

} // namespace varnel::ui::menu
