/*
 * Appends entries to the trace's text bytes and records to its command list. Each text writer
 * notes the list's size before it writes and answers that offset as a handle, so the handle
 * outlasts a reallocation of the bytes but not a clear of the trace. The command helpers share one
 * routine that numbers the command and places it among the calls, then fill in its words.
 */
#include "ui/menu/kit/call_trace.hpp"

#include <algorithm>

namespace varnel::ui::menu::kit {

namespace {

// Lowest byte first: 0x12345678 is stored as 78 56 34 12.
void putTextWord(std::vector<std::uint8_t>& text, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) text.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

} // namespace

std::uint32_t CallTrace::appendText(std::span<const char> chars) {
    const auto offset = static_cast<std::uint32_t>(text.size());
    for (const char c : chars) text.push_back(static_cast<std::uint8_t>(c));
    text.push_back(0);
    return textHandle(offset);
}

std::uint32_t CallTrace::appendFormat(std::uint32_t format, std::span<const FormatArgument> arguments) {
    const auto offset = static_cast<std::uint32_t>(text.size());
    text.push_back(kFormatEntry);
    putTextWord(text, format);
    // The count is one byte, so an entry can describe at most 255 arguments. With two arguments it
    // takes 1 + 4 + 1 + 2 x 5 = 16 bytes.
    text.push_back(static_cast<std::uint8_t>(arguments.size()));
    for (const FormatArgument& argument : arguments) {
        text.push_back(argument.isText != 0 ? 's' : argument.isFloat != 0 ? 'f' : 'd');
        putTextWord(text, argument.value);
    }
    return textHandle(offset);
}

std::uint32_t CallTrace::appendConcat(std::span<const std::uint32_t> texts) {
    const auto offset = static_cast<std::uint32_t>(text.size());
    text.push_back(kConcatEntry);
    text.push_back(static_cast<std::uint8_t>(texts.size()));
    for (const std::uint32_t value : texts) putTextWord(text, value);
    return textHandle(offset);
}

// The reference points into the vector, so it must not be used after another command is added.
CommandRecord& beginCommand(CallTrace& trace, std::uint16_t code, std::int32_t value) {
    CommandRecord& command = trace.commands.emplace_back();
    command.code = code;
    command.value = value;
    command.index = static_cast<std::uint16_t>(trace.commands.size() - 1);
    // After five calls this is 5, placing the command before the sixth.
    command.callIndex = static_cast<std::uint32_t>(trace.calls.size());
    return command;
}

CommandRecord& commandFloats(CallTrace& trace, std::uint16_t code, std::int32_t value,
                             std::span<const std::int32_t> words) {
    CommandRecord& command = beginCommand(trace, code, value);
    std::copy_n(words.begin(), std::min<std::size_t>(words.size(), 8), command.words);
    return command;
}

CommandRecord& commandPair(CallTrace& trace, std::uint16_t code, std::int32_t value, std::int32_t a, std::int32_t b) {
    CommandRecord& command = beginCommand(trace, code, value);
    command.words[0] = a;
    command.words[1] = b;
    return command;
}

} // namespace varnel::ui::menu::kit
