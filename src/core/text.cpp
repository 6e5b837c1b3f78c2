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

std::string shownText(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // A UTF-8 continuation byte stays with the sequence it ends.
        if (out.size() >= limit && (b & 0xC0) != 0x80) {
            out += "... (" + std::to_string(text.size()) + " bytes)";
            return out;
        }
        out += escapeControls(text.substr(i, 1));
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
