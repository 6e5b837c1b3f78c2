#include "host/menu_tables/menu_text_bank.hpp"

#include "assets/game/game_files.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_text_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A bank of `count` one-letter entries.
Bytes numbered(std::uint16_t count) { return test::menu::textBank(std::vector<std::string>(count, "x")); }

TEST(MenuTextBank, TheCurrentBankFollowsTheMessageWordOrTheForcedBank) {
    std::vector<Bytes> layout, modes;
    for (std::uint16_t k = 0; k < 5; ++k) layout.push_back(numbered(10 + k));
    for (std::uint16_t k = 0; k < 8; ++k) modes.push_back(numbered(20 + k));
    MenuTextBank bank(layout, modes);
    std::int32_t word = 0;
    EXPECT_EQ(bank.entryCount(), 10); // no message word: bank 0
    bank.messageWord = &word;
    struct Case {
        std::uint32_t word;
        std::uint32_t forced;
        std::int32_t count;
    };
    const Case cases[] = {
        {0, MenuTextBank::kNoForcedBank, 10},
        {0x4C415900u + 3, MenuTextBank::kNoForcedBank, 13},
        {0x4C415900u, MenuTextBank::kNoForcedBank, 10},
        {0x4C415900u - 1, MenuTextBank::kNoForcedBank, 0}, // wraps to 0xFFFFFFFF: the empty bank
        {0x4C415900u + 5, MenuTextBank::kNoForcedBank, 0},
        {7, MenuTextBank::kNoForcedBank, 0},
        {0x4C415900u + 3, 2, 22}, // the forced bank wins over the word
        {0, 7, 27},
        {0, 9, 0}, // past the eight
    };
    for (const Case& c : cases) {
        word = static_cast<std::int32_t>(c.word);
        bank.forcedBank = c.forced;
        EXPECT_EQ(bank.entryCount(), c.count) << std::hex << c.word << " " << c.forced;
        if (c.count == 0) {
            EXPECT_EQ(bank.charAt(0, 0), 0);
        }
    }
}

TEST(MenuTextBank, ShortBanksAndCharactersAtTheEnd) {
    // A bank of 12 bytes: two offset words; entry 1's lies at bytes 8 to 11
    // and points at bytes 4 and 5 (entry 0's offset, 12).
    const Bytes twelve = {2, 0, 0, 0, 12, 0, 0, 0, 4, 0, 0, 0};
    Bytes entry = twelve;
    entry.insert(entry.end(), {'H', 0, 'i', 0}); // entry 0 at 12 (16 bytes in all)
    struct Case {
        Bytes bank;
        std::int32_t count;
        std::uint32_t entry, index;
        std::int32_t ch;
    };
    const Case cases[] = {
        {Bytes{5}, 0, 0, 0, 0},
        {Bytes{5, 0}, 5, 0, 0, 0},
        {Bytes{5, 0}, 5, 4, 3, 0},
        {twelve, 2, 1, 0, 12},
        {twelve, 2, 0, 0, 0}, // entry 0 starts at the bank's end
        {twelve, 2, 2, 0, 0}, // entry 2's offset word is past the bank
        {entry, 2, 0, 0, 'H'},
        {entry, 2, 0, 1, 'i'}, // its two bytes end exactly at the bank's end
        {entry, 2, 0, 2, 0},   // one further: nothing
        {entry, 2, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {entry, 2, 1, 0x7FFFFFFFu, 0}, // no wrap in 64 bits
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        MenuTextBank bank({c.bank}, {});
        EXPECT_EQ(bank.entryCount(), c.count) << k;
        EXPECT_EQ(bank.charAt(c.entry, c.index), c.ch) << k;
    }
}

TEST(MenuTextBank, MakeReadsTheSyntheticBanks) {
    test::SyntheticDisc disc;
    test::menu::addSyntheticMenuTextBanks(disc);
    // Mode bank 3 does not read: it is empty.
    disc.setEntry(disc.row().menuModeBankFirst + 3, {});
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(game.ok) << game.error;
    auto made = MenuTextBank::make(*game.value);
    ASSERT_TRUE(made.ok) << made.error;
    MenuTextBank& bank = made.value;
    const auto texts = test::menu::syntheticLayoutTexts();
    ASSERT_EQ(bank.layoutBanks.size(), texts.size());
    ASSERT_EQ(bank.modeBanks.size(), 8u);
    // The entries hold message codes, which read back as the texts.
    auto entryText = [&](std::uint32_t k) {
        std::vector<std::uint16_t> codes;
        for (std::uint32_t i = 0; bank.charAt(k, i) != 0 && i < 200; ++i)
            codes.push_back(static_cast<std::uint16_t>(bank.charAt(k, i)));
        return test::menu::messageText(codes);
    };
    EXPECT_EQ(bank.entryCount(), static_cast<std::int32_t>(texts[0].size()));
    EXPECT_EQ(entryText(0), "Choose a race mode");
    EXPECT_EQ(bank.charAt(0, 0), 'C' + 32) << "a glyph code, not the character";
    std::int32_t word = static_cast<std::int32_t>(MenuTextBank::kMessageBase + 2);
    bank.messageWord = &word;
    EXPECT_EQ(entryText(0), "The race is won%Well driven");
    bank.forcedBank = 6;
    EXPECT_NE(entryText(0).find("Two players"), std::string::npos);
    bank.forcedBank = 3;
    EXPECT_EQ(bank.entryCount(), 0);

    disc.setEntry(disc.row().menuLayoutEntry, Bytes{1, 2, 3});
    auto regame = assets::GameFiles::create(disc.fileSystem(), disc.row());
    ASSERT_TRUE(regame.ok);
    auto failed = MenuTextBank::make(*regame.value);
    ASSERT_FALSE(failed.ok);
    EXPECT_EQ(failed.error.rfind("the menus' layout entry 526: ", 0), 0u) << failed.error;
}

} // namespace
} // namespace varnel::host
