#include "core/text.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>

namespace varnel::core {

std::string formatText(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (size > 0) {
        text.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(size));
    }
    va_end(again);
    return text;
}

std::string escapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F) {
            out.push_back(c);
            continue;
        }
        switch (b) {
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case 0:
                out += "\\0";
                break;
            default:
                out += formatText("\\x%02X", b);
                break;
        }
    }
    return out;
}

namespace {

// The length of the UTF-8 sequence of a character at `at` that a terminal
// may be sent as it stands: 1 to 4, or 0 for a byte that starts no whole,
// shortest-form sequence of a character (a stray continuation byte, a cut
// sequence, an overlong form, a surrogate, a value past U+10FFFF) or that
// starts a C1 control (U+0080 to U+009F), which some terminals obey.
std::size_t printableSequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(at);
    std::size_t length = 0;
    unsigned low = 0x80; // the range of the second byte
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2) low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
    return length;
}

} // namespace

std::string shownText(std::string_view text, std::size_t limit) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        // The cut falls between characters, never inside an escape or a
        // UTF-8 sequence.
        if (out.size() >= limit) {
            out += "... (" + std::to_string(text.size()) + " bytes)";
            return out;
        }
        const auto b = static_cast<unsigned char>(text[at]);
        if (b < 0x80) {
            out += escapeControls(text.substr(at, 1));
            ++at;
            continue;
        }
        const std::size_t length = printableSequenceLength(text, at);
        if (length == 0) {
            out += formatText("\\x%02X", b);
            ++at;
            continue;
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string systemErrorText(int errorNumber) {
    std::string text = std::generic_category().message(errorNumber);
    if (errorNumber == ENOSPC || errorNumber == EDQUOT) text += " (is the disk full?)";
    return text;
}

std::string systemErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return systemErrorText(error.value());
    return error.message();
}

} // namespace varnel::core
