/*
 * Packs opcodes, register numbers and immediates into 32-bit instruction words, usable in constant
 * expressions. Two packers lay out the fields, one for words with a 16-bit immediate and one for
 * register and shift words under opcode 0; the named functions, nop apart, supply the fixed
 * numbers and take their arguments in assembly order. Register numbers and shift amounts must be 0
 * to 31: these fields are not masked, and a larger value would spill into the field beside it.
 */
#pragma once
// MIPS instruction words, for putting code of our own into a synthetic
// executable.

#include <cstdint>

namespace varnel::test::mips {

// The mask keeps a negative immediate's sign bits out of the upper fields: addiu(29, 29, -16)
// gives 0x27BDFFF0.
constexpr std::uint32_t itype(unsigned op, unsigned rs, unsigned rt, std::uint32_t immediate) {
    return (op << 26) | (rs << 21) | (rt << 16) | (immediate & 0xFFFF);
}
constexpr std::uint32_t special(unsigned rs, unsigned rt, unsigned rd, unsigned sa, unsigned funct) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | funct;
}

inline constexpr unsigned kSp = 29;
inline constexpr unsigned kRa = 31;

// With an ori on the same register this builds a full constant, 0x3A0900 being lui 0x3A then ori
// 0x0900. ori zero-extends; addiu sign-extends, so a low half of 0x8000 or more would need the
// upper half raised by one.
constexpr std::uint32_t lui(unsigned rt, std::uint32_t immediate) { return itype(15, 0, rt, immediate); }
constexpr std::uint32_t ori(unsigned rt, unsigned rs, std::uint32_t immediate) { return itype(13, rs, rt, immediate); }
constexpr std::uint32_t addiu(unsigned rt, unsigned rs, std::int32_t immediate) {
    return itype(9, rs, rt, static_cast<std::uint32_t>(immediate));
}
constexpr std::uint32_t addi(unsigned rt, unsigned rs, std::int32_t immediate) {
    return itype(8, rs, rt, static_cast<std::uint32_t>(immediate));
}
constexpr std::uint32_t daddiu(unsigned rt, unsigned rs, std::int32_t immediate) {
    return itype(25, rs, rt, static_cast<std::uint32_t>(immediate));
}
constexpr std::uint32_t dsll(unsigned rd, unsigned rt, unsigned sa) { return special(0, rt, rd, sa, 56); }
// The processor adds 32 to sa, so a shift by 40 is written with sa 8.
constexpr std::uint32_t dsll32(unsigned rd, unsigned rt, unsigned sa) { return special(0, rt, rd, sa, 60); }
constexpr std::uint32_t sll(unsigned rd, unsigned rt, unsigned sa) { return special(0, rt, rd, sa, 0); }
constexpr std::uint32_t addu(unsigned rd, unsigned rs, unsigned rt) { return special(rs, rt, rd, 0, 33); }
constexpr std::uint32_t orr(unsigned rd, unsigned rs, unsigned rt) { return special(rs, rt, rd, 0, 37); }
// The word placed after a jump or branch is its delay slot and still executes.
constexpr std::uint32_t jr(unsigned rs) { return special(rs, 0, 0, 0, 8); }
// The offset counts words from the delay slot: 0 lands on the slot itself, -1 back on the branch.
constexpr std::uint32_t beq(unsigned rs, unsigned rt, std::int32_t offset) {
    return itype(4, rs, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t nop() { return 0; }

constexpr std::uint32_t lb(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(32, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t lbu(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(36, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t lw(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(35, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t ld(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(55, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t sb(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(40, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t sh(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(41, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t sw(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(43, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t sd(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(63, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t swl(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(42, base, rt, static_cast<std::uint32_t>(offset));
}
constexpr std::uint32_t swr(unsigned rt, std::int32_t offset, unsigned base) {
    return itype(46, base, rt, static_cast<std::uint32_t>(offset));
}

} // namespace varnel::test::mips
