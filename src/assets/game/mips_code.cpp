/*
 * Recovers constants from MIPS instruction words by matching opcode and register fields.
 * `MipsConstantReader` accepts fixed load sequences and keeps the first mismatch in `failure`.
 * `readFrameLabels` instead follows register values through a function's straight-line start,
 * tracks which are known, collects the bytes stored relative to `sp` and splits them into texts at
 * zeros and gaps. Both rest on the same field extractors, and a value that cannot be worked out is
 * dropped rather than guessed.
 */
#include "assets/game/mips_code.hpp"

#include "core/bytes.hpp"

#include <array>
#include <map>
#include <vector>

namespace varnel::assets {

namespace {

unsigned opcodeOf(std::uint32_t w) { return w >> 26; }
unsigned rsOf(std::uint32_t w) { return (w >> 21) & 31; }
unsigned rtOf(std::uint32_t w) { return (w >> 16) & 31; }
unsigned rdOf(std::uint32_t w) { return (w >> 11) & 31; }
unsigned saOf(std::uint32_t w) { return (w >> 6) & 31; }
unsigned functOf(std::uint32_t w) { return w & 63; }
std::uint32_t immediateOf(std::uint32_t w) { return w & 0xFFFF; }
std::int64_t signedImmediateOf(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xFFFF); }
// Matches how 32-bit operations leave their result in a 64-bit register: bit 31 is copied upward,
// so 0x80000000 becomes 0xFFFFFFFF80000000.
std::uint64_t signExtend32(std::uint64_t v) {
    return static_cast<std::uint64_t>(
        static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v))));
}

} // namespace

// Returns 0 so a reader can hand the result straight back; `failure` has to be checked to tell
// that 0 from a constant that really is zero.
std::uint32_t MipsConstantReader::fail(std::uint32_t address, std::string_view what) {
    if (failure.empty()) failure = "the word at " + hexText(address) + " is not " + std::string(what);
    return 0;
}

std::uint32_t MipsConstantReader::read32(ConstantSite site) {
    if (!failure.empty()) return 0;
    const std::uint32_t w = cursor->readUnsigned(site.first, 4);
    // Pair form: both instructions must work on one register, or the halves belong to different
    // values. `lui` 0x0012 and `ori` 0x3456 give 0x00123456.
    if (site.last != 0) {
        const std::uint32_t o = cursor->readUnsigned(site.last, 4);
        if (opcodeOf(w) == 15 && opcodeOf(o) == 13 && rsOf(o) == rtOf(w) && rtOf(o) == rtOf(w)) {
            return (immediateOf(w) << 16) | immediateOf(o);
        }
        return fail(site.first, "a `lui` and its `ori`");
    }
    // `addiu` sign-extends its immediate and `ori` does not: 0xFFFF gives 0xFFFFFFFF here but
    // 0x0000FFFF below.
    if (opcodeOf(w) == 9) return static_cast<std::uint32_t>(signedImmediateOf(w));
    if (opcodeOf(w) == 13) return immediateOf(w);
    return fail(site.first, "an `addiu` or `ori`");
}

// Expects six consecutive words on one register: `lui`, `ori`, `dsll 16`, `ori`, `dsll 16`, `ori`.
// Immediates 1, 2, 3, 4 in that order give 0x0001000200030004.
std::uint64_t MipsConstantReader::read64(ConstantSite site) {
    if (!failure.empty()) return 0;
    if (site.last != site.first + 20)
        return fail(site.first, "a 64-bit constant's `lui` 20 bytes before its last `ori`");
    const std::uint32_t w = cursor->readUnsigned(site.first, 4);
    if (opcodeOf(w) != 15 || rsOf(w) != 0) return fail(site.first, "a `lui`");
    const unsigned r = rtOf(w);
    // The real `lui` sign-extends, but the two later shifts push those upper 32 bits out, so this
    // plain shift ends in the same value.
    std::uint64_t value = std::uint64_t{immediateOf(w)} << 16;
    for (std::uint32_t k = 1; k <= 5; ++k) {
        const std::uint32_t address = site.first + 4 * k;
        const std::uint32_t x = cursor->readUnsigned(address, 4);
        if (k % 2 == 1) {
            if (opcodeOf(x) != 13 || rsOf(x) != r || rtOf(x) != r) {
                return fail(address, "the 64-bit constant's `ori` on its register");
            }
            value |= immediateOf(x);
        } else {
            if (opcodeOf(x) != 0 || rsOf(x) != 0 || rtOf(x) != r || rdOf(x) != r || saOf(x) != 16 ||
                functOf(x) != 0x38) {
                return fail(address, "the 64-bit constant's `dsll 16` on its register");
            }
            value <<= 16;
        }
    }
    return value;
}

namespace {

struct Register {
    std::uint64_t value = 0;
    bool known = false;
};

// Tells where straight-line decoding must stop: opcodes 1 to 7 and 20 to 23 are jumps and
// conditional branches, functions 8 and 9 are `jr` and `jalr`, and rs 8 under opcodes 16 to 18 is
// a coprocessor branch.
bool isBranch(std::uint32_t w) {
    const unsigned op = opcodeOf(w);
    if (op >= 1 && op <= 7) return true;
    if (op >= 20 && op <= 23) return true;
    if (op == 0 && (functOf(w) == 8 || functOf(w) == 9)) return true;
    if (op >= 16 && op <= 18 && rsOf(w) == 8) return true;
    return false;
}

// A load of `size` bytes at `address`, sign-extended from `size` bytes when asked.
Register load(const ExecutableImage& image, std::uint32_t address, unsigned size, bool signExtend) {
    const auto bytes = image.span(address, size);
    if (bytes.empty()) return {};
    std::uint64_t v = core::loadLeN(bytes.data(), size);
    if (signExtend && size < 8) {
        // Moves the value's top bit to bit 63 and shifts back arithmetically: for one byte, 0x80
        // shifted by 56 returns as 0xFFFFFFFFFFFFFF80.
        const unsigned shift = 64 - 8 * size;
        v = static_cast<std::uint64_t>(static_cast<std::int64_t>(v << shift) >> shift);
    }
    return {v, true};
}

} // namespace

core::Outcome<std::string> readFrameLabels(const ExecutableImage& image, std::uint32_t function, int label) {
    using Result = core::Outcome<std::string>;
    if (label == 0) return Result::failure("slot 0 is the unwritten slot before the first: it names no text");
    std::array<Register, 32> regs{};
    regs[0] = {0, true};
    // Stored bytes by signed offset from `sp`. The map sorts them, so labels are numbered by their
    // place in the frame, not by the order of the stores.
    std::map<std::int64_t, std::uint8_t> frame;
    ExeCursor walk(image);

    auto set = [&](unsigned r, Register v) {
        if (r != 0) regs[r] = v;
    };
    // The cap ends the walk in code without a branch; what was stored up to then still counts.
    for (std::uint32_t i = 0; i < 4096; ++i) {
        const std::uint32_t w = walk.readUnsigned(function + 4 * i, 4);
        if (auto read = walk.outcome(); !read.ok) return Result::wrap("the function at " + hexText(function), read);
        if (isBranch(w)) break;
        const unsigned op = opcodeOf(w);
        const Register rs = regs[rsOf(w)];
        const Register rt = regs[rtOf(w)];
        const unsigned t = rtOf(w);
        const std::int64_t imm = signedImmediateOf(w);
        if (op == 0) {
            const unsigned d = rdOf(w);
            const unsigned sa = saOf(w);
            switch (functOf(w)) {
                case 0:
                    set(d, {signExtend32(rt.value << sa), rt.known});
                    break;
                case 33:
                    set(d, {signExtend32(rs.value + rt.value), rs.known && rt.known});
                    break;
                case 37:
                    set(d, {rs.value | rt.value, rs.known && rt.known});
                    break;
                case 45:
                    set(d, {rs.value + rt.value, rs.known && rt.known});
                    break;
                case 56:
                    set(d, {rt.value << sa, rt.known});
                    break;
                // `dsll32` adds 32 to its 5-bit shift amount, so sa 0 shifts by 32.
                case 60:
                    set(d, {rt.value << (sa + 32), rt.known});
                    break;
                // The result is not worked out, so the target becomes unknown; keeping its old
                // constant would put stale bytes into a later store.
                default:
                    set(d, {});
                    break;
            }
            continue;
        }
        const std::uint32_t address = static_cast<std::uint32_t>(rs.value + static_cast<std::uint64_t>(imm));
        switch (op) {
            case 8:
            case 9:
                set(t, {signExtend32(rs.value + static_cast<std::uint64_t>(imm)), rs.known});
                break;
            case 13:
                set(t, {rs.value | immediateOf(w), rs.known});
                break;
            case 15:
                set(t, {signExtend32(std::uint64_t{immediateOf(w)} << 16), true});
                break;
            case 25:
                set(t, {rs.value + static_cast<std::uint64_t>(imm), rs.known});
                break;
            case 32:
                set(t, rs.known ? load(image, address, 1, true) : Register{});
                break;
            case 36:
                set(t, rs.known ? load(image, address, 1, false) : Register{});
                break;
            case 33:
                set(t, rs.known ? load(image, address, 2, true) : Register{});
                break;
            case 37:
                set(t, rs.known ? load(image, address, 2, false) : Register{});
                break;
            case 35:
            case 38:
                set(t, rs.known ? load(image, address, 4, true) : Register{});
                break;
            // `lwl` addresses the word's highest byte, so the word starts 3 bytes lower. In the
            // usual pair `lwl 3(b)`, `lwr 0(b)`, both halves load the whole word at b.
            case 34:
                set(t, rs.known ? load(image, address - 3, 4, true) : Register{});
                break;
            case 55:
            case 27:
                set(t, rs.known ? load(image, address, 8, false) : Register{});
                break;
            case 26:
                set(t, rs.known ? load(image, address - 7, 8, false) : Register{});
                break;
            case 10: // slti
            case 11: // sltiu
            case 12: // andi
            case 14: // xori
            case 24: // daddi
            case 30:
            case 39: // lwu
                set(t, {});
                break;
            case 40:
            case 41:
            case 42:
            case 43:
            case 44:
            case 45:
            case 46:
            case 63: {
                // Only known values stored relative to register 29, `sp`, count. The immediate
                // alone is the key, so the value of `sp` need not be known.
                if (rsOf(w) != 29 || !rt.known) break;
                std::int64_t at = imm;
                unsigned size = 0;
                switch (op) {
                    case 40:
                        size = 1;
                        break;
                    case 41:
                        size = 2;
                        break;
                    case 43:
                        size = 4;
                        break;
                    case 63:
                        size = 8;
                        break;
                    // `swl` and `sdl` name the last byte of their span: for `swl`, offset 19 means
                    // bytes 16 to 19.
                    case 42:
                        size = 4;
                        at -= 3;
                        break;
                    case 46:
                        size = 4;
                        break;
                    case 44:
                        size = 8;
                        at -= 7;
                        break;
                    case 45:
                        size = 8;
                        break;
                }
                // Lowest byte first, a later store replacing an earlier one: the word 0x00434241
                // at 16 leaves A, B, C and a zero.
                for (unsigned j = 0; j < size; ++j) frame[at + j] = static_cast<std::uint8_t>(rt.value >> (8 * j));
                break;
            }
            default:
                break;
        }
    }
    if (frame.empty()) {
        return Result::failure("the function at " + hexText(function) + " stores no constant into its stack frame");
    }
    std::vector<std::string> labels;
    bool inLabel = false;
    std::int64_t previous = 0;
    for (const auto& [offset, byte] : frame) {
        // A zero or a hole in the offsets ends a text. Bytes A, B, 0, C at 16 to 19 give the
        // labels AB and C; repeated zeros add no empty label.
        if (inLabel && (byte == 0 || offset != previous + 1)) inLabel = false;
        if (byte != 0) {
            if (!inLabel) labels.emplace_back();
            labels.back().push_back(static_cast<char>(byte));
            inLabel = true;
        }
        previous = offset;
    }
    // Negative numbers are refused before the cast, which would turn them into huge indexes.
    if (label < 0 || static_cast<std::size_t>(label) > labels.size()) {
        return Result::failure("slot " + std::to_string(label) + " of the function at " + hexText(function) +
                               " is past its " + std::to_string(labels.size()) + " labels");
    }
    return labels[static_cast<std::size_t>(label) - 1];
}

} // namespace varnel::assets
