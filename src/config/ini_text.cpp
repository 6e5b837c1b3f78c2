/*
 * Settings text becomes one record per line, holding the raw text beside the section, key and
 * value read from it, so an edit touches single records and the others keep their wording.
 * parseIni builds the records, lookup and entries read them, the editing methods change them, and
 * text joins them again. Line numbers are the record's index plus one; set may insert records, so
 * numbers taken before it can be stale after it. applySettings passes the entries through the
 * settings table and sorts what fails into errors and warnings.
 */
#include "config/ini_text.hpp"

#include "core/files.hpp"
#include "core/text.hpp"

namespace varnel::host {
namespace {

// Carriage returns are left out on purpose: trim drops them at the end of a text only.
bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlankByte(text.front())) text.remove_prefix(1);
    while (!text.empty() && (isBlankByte(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool isBlankLine(const IniLine& line) { return trim(line.text).empty(); }

// The value part up to an inline comment: a ';' or '#' after a space or tab.
std::string_view cutInlineComment(std::string_view part) {
    // The scan starts at 1 because a mark needs a blank before it. "key=#fff" keeps "#fff", while
    // "key = #fff" has the part " #fff", is cut to one space and ends as an empty value.
    for (std::size_t i = 1; i < part.size(); ++i)
        if ((part[i] == ';' || part[i] == '#') && isBlankByte(part[i - 1])) return part.substr(0, i);
    return part;
}

// The caller passes section and lowKey already in lower case, since lookups compare them exactly;
// key keeps the caller's spelling in the text.
IniLine keyLine(std::string_view key, std::string_view value, std::string section, std::string lowKey) {
    IniLine line;
    line.text.append(key).append(" = ").append(value);
    line.section = std::move(section);
    line.key = std::move(lowKey);
    line.value.assign(value);
    return line;
}

} // namespace

// A refused line is still stored, with an empty key, so record indexes and line numbers stay in
// step.
IniText parseIni(std::string_view text, std::vector<LineMessage>& messages) {
    IniText ini;
    std::string section;
    bool crlfDecided = false;
    std::size_t start = 0;
    std::uint64_t number = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        const bool hasFeed = feed != std::string_view::npos;
        std::string_view piece = text.substr(start, hasFeed ? feed - start : std::string_view::npos);
        // A final newline adds no extra line: "a\n" gives one record. Empty text still gives one
        // blank record, because number is 0 then.
        if (!hasFeed && piece.empty() && number > 0) break;
        ++number;
        const bool endedInReturn = !piece.empty() && piece.back() == '\r';
        if (endedInReturn) piece.remove_suffix(1);
        // The first line that ends in a newline decides the ending for the whole text; without any
        // newline crlf stays false.
        if (hasFeed && !crlfDecided) {
            ini.crlf = endedInReturn;
            crlfDecided = true;
        }
        if (number == 1 && piece.size() >= 3 && piece.substr(0, 3) == "\xEF\xBB\xBF") piece.remove_prefix(3);

        IniLine line;
        line.text.assign(piece);
        const std::string_view trimmed = trim(piece);
        std::string refusal;
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
            // blank or comment
        } else if (trimmed.front() == '[') {
            // "[ Video ]" names the section "video". "[]" and "[video" give an empty name and are
            // refused, and the keys below them stay in the section before.
            const std::string_view name = trimmed.size() >= 2 && trimmed.back() == ']'
                                              ? trim(trimmed.substr(1, trimmed.size() - 2))
                                              : std::string_view{};
            if (name.empty())
                refusal = "a section line is [name]: " + core::shownText(trimmed);
            else
                section = core::lowerAscii(name);
        } else {
            // The first equals sign splits the line, so a value may contain others: "a=b=c" sets a
            // to "b=c".
            const std::size_t equals = trimmed.find('=');
            const std::string_view key =
                equals == std::string_view::npos ? std::string_view{} : trim(trimmed.substr(0, equals));
            if (key.empty()) {
                refusal = "not a setting (key = value), a [section] or a comment: " + core::shownText(trimmed);
            } else {
                line.key = core::lowerAscii(key);
                // The comment is cut before trimming, so the blanks in front of it go too.
                line.value.assign(trim(cutInlineComment(trimmed.substr(equals + 1))));
            }
        }
        // A header line carries its own section name, which lets set find a section that has no
        // keys yet.
        line.section = section;
        if (!refusal.empty()) messages.push_back({number, std::move(refusal)});
        ini.lines.push_back(std::move(line));
        if (!hasFeed) break;
        start = feed + 1;
    }
    return ini;
}

// The last duplicate wins. A key set to nothing gives an empty string, a key that is absent gives
// no value.
std::optional<std::string> IniText::lookup(std::string_view section, std::string_view key) const {
    const std::string lowSection = core::lowerAscii(section);
    const std::string lowKey = core::lowerAscii(key);
    std::optional<std::string> found;
    for (const IniLine& line : lines)
        if (!line.key.empty() && line.section == lowSection && line.key == lowKey) found = line.value;
    return found;
}

// Duplicates are all listed, in file order.
std::vector<SettingEntry> IniText::entries() const {
    std::vector<SettingEntry> result;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].key.empty()) result.push_back({lines[i].section, lines[i].key, lines[i].value, i + 1});
    return result;
}

// An existing key is replaced where it stands, along with any inline comment on its line, and the
// comment argument is then unused. The comment goes in as given, so the caller supplies its mark.
void IniText::set(std::string_view section, std::string_view key, std::string_view value, std::string_view comment) {
    const std::string lowSection = core::lowerAscii(section);
    const std::string lowKey = core::lowerAscii(key);
    std::optional<std::size_t> sectionLast;
    std::optional<std::size_t> match;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].section != lowSection) continue;
        sectionLast = i;
        // The last match is kept, the same line whose value lookup returns.
        if (!lines[i].key.empty() && lines[i].key == lowKey) match = i;
    }
    if (match) {
        lines[*match] = keyLine(key, value, lowSection, lowKey);
        return;
    }
    std::vector<IniLine> added;
    if (!comment.empty()) added.push_back(IniLine{std::string(comment), lowSection, {}, {}});
    added.push_back(keyLine(key, value, lowSection, lowKey));
    if (sectionLast) {
        // Blank lines that end the section are stepped over, so the new key follows the section's
        // last written line and the gap before the next header remains.
        std::size_t at = *sectionLast;
        while (at > 0 && isBlankLine(lines[at])) --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at + 1), added.begin(), added.end());
        return;
    }
    // A blank line sets the new section apart; it is counted to the section above it.
    if (!lines.empty() && !isBlankLine(lines.back())) lines.push_back(IniLine{{}, lines.back().section, {}, {}});
    lines.push_back(IniLine{"[" + lowSection + "]", lowSection, {}, {}});
    lines.insert(lines.end(), added.begin(), added.end());
}

// Numbers out of range and lines without a key are ignored. The line is rewritten with the
// lower-case key and loses its inline comment.
void IniText::setValueAtLine(std::uint64_t line, std::string_view value) {
    if (line == 0 || line > lines.size()) return;
    IniLine& target = lines[line - 1];
    if (target.key.empty()) return;
    target.text = target.key + " = " + std::string(value);
    target.value.assign(value);
}

// The line stays in place, so other line numbers hold; with its key cleared, lookup and entries
// pass over it.
void IniText::commentOut(std::uint64_t line) {
    if (line == 0 || line > lines.size()) return;
    IniLine& target = lines[line - 1];
    target.text = "; " + target.text;
    target.key.clear();
    target.value.clear();
}

// Each line gets the same ending, the last one included, even if the text read had mixed endings
// or no final newline.
std::string IniText::text() const {
    const std::string_view ending = crlf ? "\r\n" : "\n";
    std::string out;
    for (const IniLine& line : lines) out.append(line.text).append(ending);
    return out;
}

std::string lineMessage(const std::filesystem::path& path, const LineMessage& message) {
    return core::pathText(path.filename()) + " line " + std::to_string(message.line) + ": " + message.text;
}

// One bad entry does not stop the rest. An unknown key is a warning and a refused value an error,
// each with its line number.
AppliedSettings applySettings(const IniText& ini) {
    AppliedSettings applied;
    for (const SettingEntry& entry : ini.entries()) {
        const SettingRow* row = findSettingRow(entry.section, entry.key);
        if (row == nullptr) {
            applied.warnings.push_back({entry.line, "no setting [" + core::shownText(entry.section) + "] " +
                                                        core::shownText(entry.key) + ": it is ignored"});
            continue;
        }
        std::string message;
        if (!row->parse(entry.value, applied.settings, message))
            applied.errors.push_back({entry.line, message + ", not \"" + core::shownText(entry.value) + "\""});
    }
    return applied;
}

// The single-setting form of applySettings: an unknown key is a failure here, and the row's own
// message is passed on without the value.
bool applySetting(std::string_view section, std::string_view key, std::string_view value, PlayerSettings& settings,
                  std::string& message) {
    const SettingRow* row = findSettingRow(section, key);
    if (row == nullptr) {
        message = "no setting [" + core::shownText(section) + "] " + core::shownText(key);
        return false;
    }
    return row->parse(value, settings, message);
}

} // namespace varnel::host
