#pragma once
// The banks of 16-bit characters the ported menus type their messages from:
// the layout entry's banks and one bank for each race mode. The current bank
// follows the menus' message-id word, or a mode bank the host forces for the
// race-side screens. Reads never fail: what lies outside the bank is 0.

#include "assets/game/game_files.hpp"
#include "core/outcome.hpp"
#include "ui/menu/kit/text_services.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace varnel::host {

class MenuTextBank final : public ui::menu::TextBank {
public:
    using Bank = std::vector<std::uint8_t>;
    static constexpr std::uint32_t kNoForcedBank = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMessageBase = 0x4C415900u;

    // Reads the layout entry's banks and the release's mode banks (a mode
    // bank that does not read is empty); fails with the layout entry's text.
    static core::Outcome<MenuTextBank> make(const assets::GameFiles& game);
    MenuTextBank() = default;
    MenuTextBank(std::vector<Bank> layoutBanks, std::vector<Bank> modeBanks)
        : layoutBanks(std::move(layoutBanks)), modeBanks(std::move(modeBanks)) {}

    std::int32_t entryCount() const override;
    std::int32_t charAt(std::uint32_t entry, std::uint32_t index) const override;
    std::span<const std::uint8_t> current() const;

    std::vector<Bank> layoutBanks;
    std::vector<Bank> modeBanks;
    // The menu work image's message id, or null.
    const std::int32_t* messageWord = nullptr;
    std::uint32_t forcedBank = kNoForcedBank;
};

} // namespace varnel::host
