/*
 * Parses small INI texts held in memory and checks the lines kept, the messages given, the
 * settings read and the text written back. parseIni splits a text into lines and reports the
 * malformed ones; applySettings turns those lines into settings, with warnings for unknown names
 * and errors for bad values. The edits change the parsed lines in place, and text() joins them
 * again. Line numbers in messages and edits count from one, while the lines vector counts from
 * zero.
 */
#include "config/ini_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

// parseIni needs a vector to report into, so a local one stands in when the caller passes none.
// Its messages are lost on return: a test that expects a refusal has to pass its own.
IniText parsed(std::string_view text, std::vector<LineMessage>* messages = nullptr) {
    std::vector<LineMessage> local;
    return parseIni(text, messages != nullptr ? *messages : local);
}

TEST(IniText, LineEndingsByteOrderMarkAndFinalFeed) {
    struct Case {
        std::string in;
        std::string out;
        std::size_t lines;
    };
    // The first line's ending is used for the whole text, and a missing final feed is added. A
    // full byte order mark is dropped, but two of its three bytes stay as ordinary text. An empty
    // text still gives one line.
    const std::vector<Case> cases{
        {"[a]\r\nk = 1\r\n", "[a]\r\nk = 1\r\n", 2},
        {"[a]\nk = 1\r\nj = 2\r\n", "[a]\nk = 1\nj = 2\n", 3},
        {"[a]\r\nk = 1\nj = 2", "[a]\r\nk = 1\r\nj = 2\r\n", 3},
        {"\xEF\xBB\xBF[a]\nk = 1", "[a]\nk = 1\n", 2},
        {"\xEF\xBB", "\xEF\xBB\n", 1},
        {"", "\n", 1},
        {"\n", "\n", 1},
        {"k = 1\r", "k = 1\n", 1},
    };
    for (const Case& c : cases) {
        const IniText ini = parsed(c.in);
        EXPECT_EQ(ini.lines.size(), c.lines) << ::testing::PrintToString(c.in);
        EXPECT_EQ(ini.text(), c.out) << ::testing::PrintToString(c.in);
    }
    // A mark left in front of the bracket would spoil the section line, and the lookup would find
    // nothing.
    const IniText bom = parsed("\xEF\xBB\xBF[Display]\r\nvrr = true\r\n");
    EXPECT_EQ(bom.lookup("display", "vrr"), "true");
}

TEST(IniText, LinesAndTheirKeysValuesAndSections) {
    std::vector<LineMessage> messages;
    const IniText ini = parsed("orphan = 1\n"
                               "  [ Dis Play ]  \n"
                               "Fullscreen=TRUE\n"
                               "vrr = true ; a note\n"
                               "vrr2 = true; a note\n"
                               "adapter =;text\n"
                               "adapter2 = ;text\n"
                               "url = a=b#c\n"
                               "# comment\n"
                               "; comment\n"
                               "[]\n"
                               "[  ]\n"
                               "[x] ; note\n"
                               "= 5\n"
                               "plain words\n",
                               &messages);
    ASSERT_EQ(ini.lines.size(), 15u);
    EXPECT_EQ(ini.lines[0].section, "");
    EXPECT_EQ(ini.lines[0].key, "orphan");
    // Blanks around the name go and the one inside stays. Names are stored in lower case, while
    // values keep theirs, as TRUE below shows.
    EXPECT_EQ(ini.lines[1].section, "dis play");
    EXPECT_EQ(ini.lines[2].key, "fullscreen");
    EXPECT_EQ(ini.lines[2].value, "TRUE");
    EXPECT_EQ(ini.lines[3].value, "true");
    EXPECT_EQ(ini.lines[4].value, "true; a note");
    // Here the semicolon directly follows the equals sign, so it belongs to the value. In the next
    // line a blank comes first, which makes the rest a comment and the value empty.
    EXPECT_EQ(ini.lines[5].value, ";text");
    EXPECT_EQ(ini.lines[6].value, "");
    EXPECT_EQ(ini.lines[7].value, "a=b#c");
    EXPECT_TRUE(ini.lines[8].key.empty());
    EXPECT_EQ(ini.lines[14].section, "dis play"); // refused section lines change nothing
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].line, 11u);
    EXPECT_EQ(messages[0].text, "a section line is [name]: []");
    EXPECT_EQ(messages[1].text, "a section line is [name]: [  ]");
    EXPECT_EQ(messages[2].text, "a section line is [name]: [x] ; note");
    EXPECT_EQ(messages[3].line, 14u);
    EXPECT_EQ(messages[3].text, "not a setting (key = value), a [section] or a comment: = 5");
    EXPECT_EQ(messages[4].text, "not a setting (key = value), a [section] or a comment: plain words");
    EXPECT_EQ(ini.lines[14].text, "plain words");
}

TEST(IniText, ApplyingTheTable) {
    const IniText ini = parsed("k = 1\n[display]\nFullscreen=TRUE\nvrr = maybe\n[sound]\nsound = off\nsound = on\n");
    const AppliedSettings applied = applySettings(ini);
    ASSERT_EQ(applied.warnings.size(), 1u);
    EXPECT_EQ(applied.warnings[0].line, 1u);
    EXPECT_EQ(applied.warnings[0].text, "no setting [] k: it is ignored");
    ASSERT_EQ(applied.errors.size(), 1u);
    EXPECT_EQ(applied.errors[0].line, 4u);
    EXPECT_EQ(applied.errors[0].text, "vrr is true or false, not \"maybe\"");
    EXPECT_TRUE(applied.settings.sound); // the later line wins

    // A ';' counts as a comment only after a blank.
    const AppliedSettings noted = applySettings(parsed("[display]\nvrr = true ; note\nfullscreen = false; note\n"));
    EXPECT_TRUE(noted.settings.vrr);
    ASSERT_EQ(noted.errors.size(), 1u);
    EXPECT_EQ(noted.errors[0].text, "fullscreen is true or false, not \"false; note\"");
    // Only the file's name is shown, without its folders.
    EXPECT_EQ(lineMessage("/x/y/varnel.ini", applied.errors[0]),
              "varnel.ini line 4: vrr is true or false, not \"maybe\"");

    PlayerSettings settings;
    std::string message;
    EXPECT_TRUE(applySetting("display", "vrr", "true", settings, message));
    EXPECT_TRUE(settings.vrr);
    // Names are matched exactly here; it is the parser that puts them in lower case.
    EXPECT_FALSE(applySetting("Display", "vrr", "true", settings, message));
    EXPECT_EQ(message, "no setting [Display] vrr");
}

TEST(IniText, TheFilesTextIsShownEscapedAndCut) {
    // A terminal's escape bytes and a 100 KB line from the file reach the
    // messages written out and cut after 80 characters.
    const std::string longValue(100000, '7');
    // The semicolon in the last line has no blank before it, so it stays part of the key.
    const IniText ini = parsed("[display]\nvrr = \x1B[31mred\nrate = " + longValue + "\n\x1B]0;title\x07 = 1\n");
    const AppliedSettings applied = applySettings(ini);
    ASSERT_EQ(applied.errors.size(), 2u);
    EXPECT_EQ(applied.errors[0].text, "vrr is true or false, not \"\\x1B[31mred\"");
    EXPECT_NE(applied.errors[1].text.find(", not \"" + std::string(80, '7') + "... (100000 bytes)\""),
              std::string::npos)
        << applied.errors[1].text.substr(0, 200);
    // Rules out a second, uncut copy of the value elsewhere in the message.
    EXPECT_LT(applied.errors[1].text.size(), 400u);
    ASSERT_EQ(applied.warnings.size(), 1u);
    EXPECT_EQ(applied.warnings[0].text, "no setting [display] \\x1B]0;title\\x07: it is ignored");
    std::vector<LineMessage> messages;
    parsed("[\x1B[2J\n", &messages);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "a section line is [name]: [\\x1B[2J");
}

TEST(IniText, SetRewritesTheLastMatchOrInsertsInItsSection) {
    IniText ini = parsed("[display]\nvrr = false ; mine\nvrr = true\n\n[sound]\nsound = true\n");
    // The last match is rewritten because it is the one that counts when read. The key takes the
    // caller's spelling, and the comment is for new keys only.
    ini.set("Display", "VRR", "false", "; unused");
    EXPECT_EQ(ini.text(), "[display]\nvrr = false ; mine\nVRR = false\n\n[sound]\nsound = true\n");
    EXPECT_EQ(ini.lookup("display", "vrr"), "false");

    // A new key goes before the blank line that ends its section, below its comment.
    ini.set("display", "adapter", "x", "; first\n; second");
    EXPECT_EQ(ini.text(),
              "[display]\nvrr = false ; mine\nVRR = false\n; first\n; second\nadapter = x\n\n[sound]\nsound = true\n");

    ini.set("varnel", "settings_shown", "true", "");
    EXPECT_TRUE(ini.text().ends_with("sound = true\n\n[varnel]\nsettings_shown = true\n"));

    IniText blankEnd = parsed("[a]\nk = 1\n\n");
    // The text already ends in a blank line, so no second one is added before the new section.
    blankEnd.set("b", "j", "2", "");
    EXPECT_EQ(blankEnd.text(), "[a]\nk = 1\n\n[b]\nj = 2\n");
}

TEST(IniText, LineEdits) {
    IniText ini = parsed("[display]\nvrr = maybe ; note\nwords here\n");
    // Replacing the value also drops the note behind it.
    ini.setValueAtLine(2, "false");
    ini.commentOut(3);
    ini.setValueAtLine(1, "x"); // a section line has no key
    ini.setValueAtLine(0, "x");
    ini.commentOut(9);
    EXPECT_EQ(ini.text(), "[display]\nvrr = false\n; words here\n");
    EXPECT_EQ(ini.entries().size(), 1u);
    EXPECT_EQ(ini.entries()[0].line, 2u);
}

} // namespace
} // namespace varnel::host
