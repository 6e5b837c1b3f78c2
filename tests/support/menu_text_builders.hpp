#pragma once
// Builders of the menus' texts and of the fresh career's routine, all of our
// own making: the layout banks and the eight mode banks the menus type their
// lines from, and a new-record routine whose constants, names and texts read.

#include "support/synthetic_disc.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test::menu {

// A text bank: the entry count, the entries' offsets, then each entry's
// characters as 16-bit words (no terminator: an entry ends where the next
// begins).
std::vector<std::uint8_t> textBank(const std::vector<std::string>& entries);
std::vector<std::uint8_t> textBank(const std::vector<std::vector<std::uint16_t>>& entries);

// The typed messages' codes of the synthetic disc: character c (32 to 127)
// is glyph c - 32 of the messages' glyph sheet, code c + 32; a '%' ends a
// page and a line feed breaks the line (codes 37 and 1); a 0 ends the
// entry, which the bank's next entry would otherwise continue. Other
// characters are refused.
inline constexpr std::uint16_t kMessageGlyphCode = 64; // the code of glyph 0
inline constexpr std::uint32_t kMessageGlyphs = 96;    // glyph g shows character 32 + g
std::vector<std::uint16_t> messageCodes(const std::string& text);
// The readable text of codes up to the first 0: glyphs as their
// characters, 37 as '%', 1 as a line feed, any other code as '?'.
std::string messageText(const std::vector<std::uint16_t>& codes);

// The layout banks of the synthetic disc (0 to 10), in pack order, readable:
// the bank holds their message codes. An entry with no words of its own is
// its bank and entry number ("8.5"); a '%' splits an entry into pages.
std::vector<std::vector<std::string>> syntheticLayoutTexts();
// The mode screens' prompts in the information line's bank (bank 0): the
// carousel's entries (32 to 38), a mode that needs a first car won (39), the
// race mode list's modes (40 to 46) and its back entry (47), and a mode that
// needs a second car won (49). Entries the bank lacks up to those are made
// empty (their number alone).
void addModeScreenPrompts(std::vector<std::string>& informationLine);
// The options' prompts in their own bank (bank 8, the options menu's
// message): the options menu's entries (1 to 7) and its leaving for the
// career (8), the controller set-up's pages (10 to 16, 21 to 43 and 48 to
// 65), the sound set-up's rows and outputs (120 to 124), the screen
// position (128), the brightness (129) and the music player (134, and its
// three orders 135 to 137). The others up to 137 are made empty.
inline constexpr std::size_t kOptionsBank = 8;
inline constexpr std::size_t kOptionsPromptCount = 138;
void addOptionsPrompts(std::vector<std::string>& options);
// The status report's news in their bank (bank 10, the report's message):
// its way out (0), its first prompt (1), the two lines before the news (2,
// 3), the entry a career with no news gets (58, a career event's kind is
// its entry) and the end of the news (61). The others up to 61 are made
// empty.
inline constexpr std::size_t kStatusReportBank = 10;
inline constexpr std::size_t kStatusReportPromptCount = 62;
void addStatusReportPrompts(std::vector<std::string>& report);
// The memory card's prompts in their bank (bank 13, the card screens'
// message, work word 105): the save's leave question (21 to 23), the load's
// no-career question and page (24 to 27), the save's folder question and
// page (28 to 31), an empty file (32), the save's file list (33), its
// overwrite question (35 to 37), its write and end (38, 39), the load's file
// list (48) and its loaded page (49), the card check (62) and the VS
// players' load prompts (71 to 80). The others up to 80 are made empty.
inline constexpr std::size_t kCardBank = 13;
inline constexpr std::size_t kCardPromptCount = 81;
void addCardPrompts(std::vector<std::string>& card);
// The mode bank of race mode word `mode` (0 to 7), each entry a help line
// that names the mode.
std::vector<std::string> syntheticModeTexts(std::uint32_t mode);

// The layout entry and the release row's mode banks. Refuses an entry
// another builder already set.
void addSyntheticMenuTextBanks(SyntheticDisc& disc);

// The constants of the synthetic new-record routine, in site order.
std::vector<std::uint32_t> syntheticNewRecordConstants();
// The new-record routine at the release row's address: nops, the return 12
// bytes before its end, at every site the instruction its constant is read
// from (an `addiu`, an `ori`, or a `lui` and its `ori` on one register), and
// the names, texts and tables it copies. Refuses to write over code or data
// another builder put there.
void addSyntheticNewRecord(SyntheticDisc& disc);

} // namespace varnel::test::menu
