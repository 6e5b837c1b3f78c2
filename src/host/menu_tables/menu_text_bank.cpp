/*
 * Loads the message banks and reads single characters out of whichever bank is current. The bank
 * is chosen anew on each read, so a change of the message word or the forced bank takes effect at
 * once.
 */
#include "host/menu_tables/menu_text_bank.hpp"

#include "assets/game/archive.hpp"
#include "assets/menu/readers/menu_tables.hpp"

namespace varnel::host {

core::Outcome<MenuTextBank> MenuTextBank::make(const assets::GameFiles& game) {
    using Result = core::Outcome<MenuTextBank>;
    auto layout = assets::readMenuLayoutEntries(game);
    if (!layout.ok) return Result::passOn(layout);
    std::vector<Bank> modes;
    const assets::ReleaseRow& row = *game.release;
    for (std::uint32_t k = 0; k < row.menuModeBankCount; ++k) {
        auto bank = game.archive->readUnpacked(row.menuModeBankFirst + k);
        // An unreadable bank still takes its place, so that the later banks keep their index.
        modes.push_back(bank.ok ? std::move(bank.value) : Bank{});
    }
    return MenuTextBank(std::move(layout.value.sections), std::move(modes));
}

std::span<const std::uint8_t> MenuTextBank::current() const {
    if (forcedBank != kNoForcedBank) {
        if (forcedBank < modeBanks.size()) return modeBanks[forcedBank];
        return {};
    }
    const auto w = static_cast<std::uint32_t>(messageWord ? *messageWord : 0);
    // Zero selects the first bank, and 0x4C415902 selects bank 2. A word below the base wraps to a
    // huge index and fails the range check.
    const std::uint32_t index = w == 0 ? 0 : w - kMessageBase;
    if (index < layoutBanks.size()) return layoutBanks[index];
    return {};
}

std::int32_t MenuTextBank::entryCount() const {
    const std::span<const std::uint8_t> b = current();
    if (b.size() < 2) return 0;
    return b[0] | b[1] << 8;
}

// Entry offsets are 4-byte words from byte 4 on. Entry 2 has its offset at byte 12; if that is
// 0x40, character 3 is at 0x46.
std::int32_t MenuTextBank::charAt(std::uint32_t entry, std::uint32_t index) const {
    const std::span<const std::uint8_t> b = current();
    const std::uint64_t n = b.size();
    const std::uint64_t k = entry;
    if (n < 4 * k + 8) return 0;
    const std::uint64_t at = 4 * k + 4;
    const std::uint64_t off = std::uint64_t{b[at]} | std::uint64_t{b[at + 1]} << 8 | std::uint64_t{b[at + 2]} << 16 |
                              std::uint64_t{b[at + 3]} << 24;
    const std::uint64_t pos = off + 2 * std::uint64_t{index};
    if (pos + 2 > n) return 0;
    return b[pos] | b[pos + 1] << 8;
}

} // namespace varnel::host
