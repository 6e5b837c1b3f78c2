#pragma once
// One menus frame's call trace: a record of every kit primitive the
// handlers called, the commands they gave, and the text bytes they named.
// It is the only channel from the ported menus to drawing: the menu layer
// builds the 2D layer from it, the menus' 3D scene reads its commands, and
// the shot runs hash it. The records are the protocol with those readers, so
// their fields and order are fixed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::ui::menu::kit {

// One primitive's call. `sequence` counts the earlier records of the frame
// with the same kind and site, so (kind, site, sequence) names a drawn
// element from frame to frame. Kind 130 (a game routine) keeps the routine's
// address in args 0 and up to four floats in args 8..11; several primitives
// write results or positions into args 16..19 after recording.
struct CallRecord {
    std::uint8_t kind = 0;
    std::uint8_t reserved = 0;
    std::uint8_t intArgCount = 0;
    std::uint8_t floatArgCount = 0;
    std::uint16_t zero16 = 0; // its low byte is the record's fifth byte, always 0
    std::uint16_t sequence = 0;
    std::uint32_t site = 0;
    std::int32_t args[20] = {};
};
static_assert(sizeof(CallRecord) == 92);

// One command a handler gave: its code and value, its own index among the
// frame's commands, eight words (ints or float bits) and the number of call
// records made before it, which places it among the calls.
struct CommandRecord {
    std::uint16_t code = 0;
    std::int32_t value = 0;
    std::uint16_t index = 0;
    std::int32_t words[8] = {};
    std::uint32_t callIndex = 0;
};
static_assert(sizeof(CommandRecord) == 48 && offsetof(CommandRecord, index) == 8 &&
              offsetof(CommandRecord, words) == 12 && offsetof(CommandRecord, callIndex) == 44);

// The record kinds, by the primitive that records them.
namespace kinds {
inline constexpr std::uint8_t readWord = 0;
inline constexpr std::uint8_t ease = 1;
inline constexpr std::uint8_t drawText = 2;
inline constexpr std::uint8_t fadeWord = 3;
inline constexpr std::uint8_t drawSprite = 4;
inline constexpr std::uint8_t textWidth = 5;
inline constexpr std::uint8_t saveWord = 6;
inline constexpr std::uint8_t restoreWord = 7;
inline constexpr std::uint8_t drawLine = 8;
inline constexpr std::uint8_t drawTextTwice = 9;
inline constexpr std::uint8_t drawFadedText = 10;
inline constexpr std::uint8_t envelope = 11;
inline constexpr std::uint8_t fadeOutStep = 12;
inline constexpr std::uint8_t startMessage = 13;
inline constexpr std::uint8_t drawQuad = 14;
inline constexpr std::uint8_t drawLetters = 15;
inline constexpr std::uint8_t fadeInStep = 16;
inline constexpr std::uint8_t drawSpriteVariant = 17;
inline constexpr std::uint8_t drawArrow = 18;
inline constexpr std::uint8_t noteTime = 19;
inline constexpr std::uint8_t setPrompt = 20;
inline constexpr std::uint8_t selectHintStrip = 21;
inline constexpr std::uint8_t setScreen = 22;
inline constexpr std::uint8_t decidePressed = 23;
inline constexpr std::uint8_t cancelPressed = 24;
inline constexpr std::uint8_t moveCursor = 25;
inline constexpr std::uint8_t queryAndRecord = 26;
inline constexpr std::uint8_t showMessage = 27;
inline constexpr std::uint8_t typedCharacter = 28;
inline constexpr std::uint8_t marker = 128;
inline constexpr std::uint8_t drawLineFront = 129;
inline constexpr std::uint8_t gameCall = 130;
inline constexpr std::uint8_t markScene = 131;
inline constexpr std::uint8_t drawLettersAt = 132;
} // namespace kinds

// Command codes and their readers. The menu layer reads 0x100, 0x102, 0x103,
// 0x200, 0x201, 0x400, 0x401, 0x501, 0x800, 0x801, 0x803 and 0xA00..0xA02;
// the menus' 3D scene 0x300, 0x301, 0x700..0x708, 0x802, 0x900..0x904, 0xB00
// and 0xB01; 0x101, 0x402, 0x500 and 0x600 have no reader and stay in the
// trace without effect.

// Text values. A primitive that takes a text takes one 32-bit value: a
// string of the executable by its address (below 0x40000000), a handle of a
// text entry in the trace, a tagged string reference, a label of a game
// routine, or (in the slice primitives only) a slice.
inline constexpr std::uint32_t kTextHandle = 0x40000000u;
inline constexpr std::uint32_t kStringReference = 0x80000000u;
inline constexpr std::uint32_t kRoutineLabel = 0xC0000000u;
inline constexpr std::uint32_t kSlice = 0x70000000u;

// The executable's string at the 22-bit address, with the screens' own tag
// (which does not change the text).
constexpr std::uint32_t stringReference(std::uint32_t tag, std::uint32_t address) {
    return kStringReference | (tag & 0xFFu) << 22 | (address & 0x3FFFFFu);
}
// Text label n (0..255) of the game routine at the address: the n-th text
// address the routine stores into its stack frame.
constexpr std::uint32_t routineLabel(std::uint32_t n, std::uint32_t routine) {
    return (n - 256u) << 22 | (routine & 0x3FFFFFu);
}
constexpr std::uint32_t textHandle(std::uint32_t offset) { return kTextHandle | (offset & 0x3FFFFFFFu); }

// Text entries, told by their first byte: plain characters ending in 0, or
// one of these records.
inline constexpr std::uint8_t kFormatEntry = 1;     // 1, format (4 bytes), count, then per argument a tag and 4 bytes
inline constexpr std::uint8_t kConcatEntry = 2;     // 2, count n, n text values of 4 bytes
inline constexpr std::uint8_t kTruncationEntry = 3; // 3, length n, one text value: its first n characters

// One argument of a format record: its tag is 's' for a text, else 'f' for
// float bits, else 'd'.
struct FormatArgument {
    std::uint8_t isText = 0;
    std::uint32_t value = 0;
    std::uint8_t isFloat = 0;
};
static_assert(sizeof(FormatArgument) == 12);

struct CallTrace {
    std::vector<CallRecord> calls;
    std::vector<CommandRecord> commands;
    std::vector<std::uint8_t> text;

    // Empties the three lists, keeping their storage.
    void clear() {
        calls.clear();
        commands.clear();
        text.clear();
    }
    // The characters and a terminating 0; the handle of their entry.
    std::uint32_t appendText(std::span<const char> chars);
    std::uint32_t appendFormat(std::uint32_t format, std::span<const FormatArgument> arguments);
    std::uint32_t appendConcat(std::span<const std::uint32_t> texts);
};

// A command after the frame's calls so far, its words 0.
CommandRecord& beginCommand(CallTrace& trace, std::uint16_t code, std::int32_t value);
// The same with the first eight of the words (the rest are dropped).
CommandRecord& commandFloats(CallTrace& trace, std::uint16_t code, std::int32_t value,
                             std::span<const std::int32_t> words);
CommandRecord& commandPair(CallTrace& trace, std::uint16_t code, std::int32_t value, std::int32_t a, std::int32_t b);

} // namespace varnel::ui::menu::kit
