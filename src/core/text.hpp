#pragma once
// printf-style text, for failure messages.

#include <string>
#include <string_view>
#include <system_error>

namespace varnel::core {

// The text that std::snprintf makes of the format and arguments.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text with its control bytes written out ("\n", "\t", "\r", "\0",
// else "\x" and two hex digits), so a name quoted in a message can neither
// split the line nor cut it short.
std::string escapeControls(std::string_view text);

// A text of outside input (a disc, a settings file) as a message shows it:
// its control bytes written out as escapeControls does, and each byte that is
// not part of a well-formed UTF-8 character, or that encodes a C1 control
// (U+0080 to U+009F), written as "\x" and two hex digits, so that what
// reaches a terminal is plain text; cut where the shown text passes `limit`
// characters (never inside an escape or a UTF-8 sequence), the cut marked
// "... (N bytes)" with the input's whole size.
std::string shownText(std::string_view text, std::size_t limit = 80);

// The system's words for an error number; a lack of space adds
// " (is the disk full?)".
std::string systemErrorText(int errorNumber);
std::string systemErrorText(const std::error_code& error);

} // namespace varnel::core
