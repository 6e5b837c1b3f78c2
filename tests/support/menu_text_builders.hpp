#pragma once
// Builders of the menus' texts and of the fresh career's routine, all of our
// own making: the layout banks and the eight mode banks the menus type their
// lines from, and a new-record routine whose constants, names and texts read.

#include "support/synthetic_disc.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::test::menu {

// A text bank: the entry count, the entries' offsets, then each entry's
// characters as 16-bit words (no terminator: an entry ends where the next
// begins).
std::vector<std::uint8_t> textBank(const std::vector<std::string>& entries);

// The layout banks of the synthetic disc, in pack order. Every entry starts
// with its bank and entry number ("2.5 ...") so that a picture names it;
// "%d" stands where the screens pass a number.
std::vector<std::vector<std::string>> syntheticLayoutTexts();
// The mode bank of race mode word `mode` (0 to 7), each entry naming the mode.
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
