/*
 * Checks the settings file code on text in memory and on real files in temporary folders,
 * comparing settings, messages and the exact bytes left behind. parseIni turns text into entries
 * and collects refused lines, applySettings turns entries into a PlayerSettings record, and
 * settingsTable() supplies the row order and default texts from which expected files are built.
 * readSettingsFile reports a problem and messages, while loadSettings adds the player's answer
 * about a repair, an outcome and warnings. saveSetting and saveSettings go the other way and put
 * single values into the file.
 */
#include "config/settings_file.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Every key at its default, in a file of the player's own layout.
std::string allDefaults() {
    // Rows of one section must stand together in the table, because a header is written only where
    // the section changes: sections a, a, b give two headers and three key lines.
    std::string text;
    std::string_view section;
    for (const SettingRow& row : settingsTable()) {
        if (row.section != section) {
            section = row.section;
            text += "[" + std::string(section) + "]\n";
        }
        text += std::string(row.key) + "=" + std::string(row.defaultText) + "\n";
    }
    return text;
}

// Gives the 1-based number of the first line equal to wanted, so an expected message can name a
// line without a hand count. In "a\nb\n" the search for b compares a, moves start to 2 and returns
// 2. The line feed is not part of the comparison, a carriage return is.
std::size_t lineOf(const std::string& text, std::string_view wanted) {
    std::size_t number = 1;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t feed = text.find('\n', start);
        if (std::string_view(text).substr(start, feed - start) == wanted) return number;
        ++number;
        start = feed + 1;
    }
    return 0;
}

// The writer's text must pass the parser without a refusal and equal a default-constructed record,
// so the default texts in the table and the member defaults of PlayerSettings have to change
// together.
TEST(SettingsFile, TheNewFileReadsAsTheDefaults) {
    const std::string text = writeSettingsFile();
    EXPECT_TRUE(text.starts_with("; Varnel's settings. The settings menu (Select, or F1) changes these too; edit them "
                                 "by hand while Varnel is closed. A line you delete takes its default again.\n; A "
                                 "command-line switch wins over the setting it names. Lines starting with ; are "
                                 "comments.\n\n[game]\n; The game's files:"));
    EXPECT_NE(text.find("\ndisc = \n"), std::string::npos);
    EXPECT_NE(text.find("\n; --fullscreen, --windowed and --size win over it.\nfullscreen = true\n"),
              std::string::npos);
    EXPECT_EQ(text.find("varnel.exe"), std::string::npos);
    std::vector<LineMessage> refused;
    const IniText ini = parseIni(text, refused);
    EXPECT_TRUE(refused.empty());
    const AppliedSettings applied = applySettings(ini);
    EXPECT_TRUE(applied.errors.empty());
    EXPECT_TRUE(applied.warnings.empty());
    EXPECT_EQ(applied.settings, PlayerSettings{});
    EXPECT_EQ(ini.entries().size(), 25u);
    // Two line feeds before the bracket mean a blank line above each header; for [game] it is the
    // one that closes the opening comment.
    for (const char* section :
         {"[game]", "[display]", "[graphics]", "[sound]", "[controls]", "[performance]", "[log]", "[varnel]"})
        EXPECT_NE(text.find(std::string("\n\n") + section + "\n"), std::string::npos) << section;

    // The same defaults without comments, blank lines or spaces around = must read the same.
    std::vector<LineMessage> none;
    const AppliedSettings own = applySettings(parseIni(allDefaults(), none));
    EXPECT_EQ(own.settings, PlayerSettings{});
}

TEST(SettingsFile, MissingFileIsMadeOnlyWhenAllowed) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    // With both flags false a missing file is neither created nor treated as a problem.
    const SettingsRead early = readSettingsFile(path, false, false);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(early.made);
    EXPECT_FALSE(early.problem);
    EXPECT_TRUE(early.messages.empty());

    // Making the file on a first run is normal, so the outcome is 0 with no warning.
    const SettingsLoad load = loadSettings(path, true);
    EXPECT_TRUE(load.made);
    EXPECT_EQ(load.outcome, 0);
    EXPECT_TRUE(load.warnings.empty());
    EXPECT_EQ(load.settings, PlayerSettings{});
    EXPECT_EQ(readFile(path), writeSettingsFile());
    EXPECT_FALSE(readSettingsFile(path, true, true).made); // there already
}

TEST(SettingsFile, AnEmptyFileGainsAllKeys) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    // A file of zero bytes still counts as existing: it gains the keys, but not the opening
    // comment that a newly made file gets.
    writeFile(path, "");
    const SettingsRead read = readSettingsFile(path, true, true);
    EXPECT_FALSE(read.problem);
    ASSERT_EQ(read.messages.size(), 1u);
    std::string names;
    // The separator goes in front of each name except the first, giving "a, b, c" in table order,
    // the order the message must use.
    for (const SettingRow& row : settingsTable()) names += (names.empty() ? "" : ", ") + std::string(row.key);
    EXPECT_EQ(read.messages[0], "varnel.ini: added the settings this version has at their defaults: " + names);
    const std::string written = readFile(path);
    // The blank line above a header is written even when nothing stands before it.
    EXPECT_TRUE(written.starts_with("\n[game]\n; The game's files")) << written.substr(0, 40);
    EXPECT_EQ(written.find("; Varnel's settings."), std::string::npos);
    std::vector<LineMessage> refused;
    const IniText ini = parseIni(written, refused);
    EXPECT_EQ(ini.entries().size(), 25u);
    EXPECT_EQ(applySettings(ini).settings, PlayerSettings{});
    // A second read finds nothing to add and leaves the bytes alone.
    EXPECT_TRUE(readSettingsFile(path, true, true).messages.empty());
    EXPECT_EQ(readFile(path), written);
}

TEST(SettingsFile, MissingKeysAreAddedInTheirSections) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    const auto& rows = settingsTable();
    // Builds the block the writer makes for one row: comment, line feed, key = default. If the two
    // forms ever differ, find returns npos and erase throws std::out_of_range, so the test cannot
    // go on with an unedited text.
    const auto keyText = [&](std::size_t i) {
        return std::string(rows[i].comment) + "\n" + std::string(rows[i].key) + " = " +
               std::string(rows[i].defaultText) + "\n";
    };
    // Three kinds of gap are cut: rumble from a section that keeps other keys, log_file so that
    // [log] is a bare header, and rows 22 to 24 together with their header, since erase without a
    // count runs to the end.
    std::string text = writeSettingsFile();
    for (const std::size_t row : {18u, 21u})
        text.erase(text.find(keyText(row)), keyText(row).size()); // rumble, log_file
    text.erase(text.find("\n[varnel]"));                          // the whole varnel section
    writeFile(path, text);
    const SettingsRead read = readSettingsFile(path, true, true);
    ASSERT_EQ(read.messages.size(), 1u);
    EXPECT_EQ(read.messages[0], "varnel.ini: added the settings this version has at their defaults: rumble, log_file, "
                                "settings_shown, check_updates, update_notified");
    EXPECT_EQ(read.settings, PlayerSettings{});
    const std::string written = readFile(path);
    // A key joins the end of its own section, before the blank line that parts it from the next
    // header, so rumble lands right after pad_layout.
    EXPECT_NE(written.find("pad_layout = game\n" + keyText(18) + "\n[performance]"), std::string::npos);
    EXPECT_NE(written.find("[log]\n" + keyText(21) + "\n[varnel]\n"), std::string::npos);
    EXPECT_TRUE(written.ends_with("\n\n[varnel]\n" + keyText(22) + keyText(23) + keyText(24)));
    std::vector<LineMessage> refused;
    EXPECT_EQ(parseIni(written, refused).entries().size(), 25u);
}

TEST(SettingsFile, ReadingEndingsAndByteOrderMark) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    // The texts cover a byte-order mark, mixed CRLF and LF endings, and a last line with no ending
    // at all.
    for (const std::string& text : {std::string("\xEF\xBB\xBF[display]\r\nvrr = true\r\n[sound]\r\nsound = off\r\n"),
                                    std::string("[display]\nvrr = true\r\n[sound]\r\nsound = off"),
                                    std::string("[display]\r\nvrr = true\n[sound]\nsound = off\r\n")}) {
        writeFile(path, text);
        const SettingsRead read = readSettingsFile(path, false, false);
        // The dereference after << runs only when the check fails, and then problem holds a value.
        EXPECT_FALSE(read.problem) << *read.problem;
        EXPECT_TRUE(read.settings.vrr);
        EXPECT_FALSE(read.settings.sound);
        EXPECT_EQ(readFile(path), text); // nothing written without the flags
    }
    // Keys are added in the file's own line ending, and the byte-order mark goes.
    writeFile(path, "\xEF\xBB\xBF[display]\r\nvrr = true\r\n");
    readSettingsFile(path, true, true);
    const std::string written = readFile(path);
    EXPECT_TRUE(written.starts_with("[display]\r\nvrr = true\r\n"));
    // A blank line in CRLF is \r\n\r\n, which has no two line feeds side by side, so a pair here
    // would mean that bare LF was added.
    EXPECT_EQ(written.find("\n\n"), std::string::npos);
}

TEST(SettingsFile, OneBadLineMeansDefaultsUntilARepairIsAccepted) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    std::string text = writeSettingsFile();
    // The counts are the lengths of the replaced texts: "vrr = false" has 11 characters, "sound =
    // true" 12. The changed sound value is valid; it tells the paths apart, being dropped when the
    // defaults are used and kept by a repair.
    text.replace(text.find("vrr = false"), 11, "vrr = sometimes");
    text.replace(text.find("sound = true"), 12, "sound = false");
    text += "these are plain words\n";
    writeFile(path, text);
    // The plain words are appended at the end, so the vrr line is the earlier of the two bad ones
    // and the one the problem names.
    const std::size_t vrrLine = lineOf(text, "vrr = sometimes");
    const std::string problem =
        "varnel.ini line " + std::to_string(vrrLine) + ": vrr is true or false, not \"sometimes\"";

    // Declined: the defaults, and the file untouched.
    std::string asked;
    // The callback receives the problem text and returns the player's answer. A refusal gives
    // outcome 1 and a note, where the other loads in these tests give 0.
    SettingsLoad declined = loadSettings(path, true, [&](const std::string& p) {
        asked = p;
        return false;
    });
    EXPECT_EQ(asked, problem);
    EXPECT_EQ(declined.outcome, 1);
    EXPECT_EQ(declined.note, "varnel.ini was left as it is: " + problem);
    EXPECT_EQ(declined.settings, PlayerSettings{});
    EXPECT_EQ(readFile(path), text);
    EXPECT_FALSE(fs::exists(dir / "varnel.ini.bad"));

    // Without a question, or without leave to write: warned, defaults, untouched.
    for (const SettingsLoad& quiet :
         {loadSettings(path, true), loadSettings(path, false, [](auto&) { return true; })}) {
        // Neither case is a refusal by the player, so the outcome stays 0 and a warning tells what
        // happened. In the second load the callback would accept, but the false flag still forbids
        // writing.
        EXPECT_EQ(quiet.outcome, 0);
        EXPECT_EQ(quiet.settings, PlayerSettings{});
        ASSERT_FALSE(quiet.warnings.empty());
        EXPECT_EQ(quiet.warnings.back(), problem + ": the defaults are used and the file is left as it is");
    }
    EXPECT_EQ(readFile(path), text);

    // Accepted: the bad value takes its default, the words become a comment,
    // and the old text stays beside the file.
    const SettingsLoad repaired = loadSettings(path, true, [](auto&) { return true; });
    EXPECT_EQ(repaired.outcome, 0);
    EXPECT_TRUE(repaired.repaired);
    EXPECT_FALSE(repaired.settings.sound);
    EXPECT_FALSE(repaired.settings.vrr);
    EXPECT_EQ(readFile(dir / "varnel.ini.bad"), text);
    // Deriving the expected text from the input with two replacements shows that the rest, sound =
    // false and all comments included, stays byte for byte.
    std::string expected = text;
    expected.replace(expected.find("vrr = sometimes"), 15, "vrr = false");
    expected.replace(expected.find("these are plain words"), 21, "; these are plain words");
    EXPECT_EQ(readFile(path), expected);
}

TEST(SettingsFile, RepairKeepsUnknownKeysAndReportsTheEarliestLine) {
    // "[odd" lacks its closing bracket, so it is no header and becomes a comment. The CRLF endings
    // must survive the repair as well.
    const IniText repaired = repairSettingsText("[display]\r\nvrr = x\r\n[odd\r\nmine = 1\r\n");
    EXPECT_EQ(repaired.text(), "[display]\r\nvrr = false\r\n; [odd\r\nmine = 1\r\n");

    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    writeFile(path, "[display]\nrate = 7\n[odd\n");
    const SettingsRead read = readSettingsFile(path, false, false);
    ASSERT_TRUE(read.problem);
    EXPECT_EQ(*read.problem,
              "varnel.ini line 2: rate is 0 (the display's), a rate from 60 to 1000, or uncapped, not \"7\"");
}

TEST(SettingsFile, AFileThatDoesNotReadIsLeftAlone) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    fs::create_directory(path);
    bool asked = false;
    // The callback both records the call and accepts, so a question asked by mistake would show in
    // asked.
    const SettingsLoad load = loadSettings(path, true, [&](auto&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(load.outcome, 0);
    EXPECT_EQ(load.settings, PlayerSettings{});
    ASSERT_EQ(load.warnings.size(), 1u);
    EXPECT_TRUE(load.warnings[0].ends_with(": the defaults are used and the file is left as it is"));
    EXPECT_TRUE(fs::is_directory(path));
    // Saving has to fail too and must not put a file in the directory's place.
    EXPECT_FALSE(saveSetting(path, "game", "disc", "disc").ok);
    EXPECT_TRUE(fs::is_directory(path));
}

// Things under the settings file's name that would hang the start or fill
// the memory if read to their end: each gives the defaults, one warning and
// no write.
TEST(SettingsFile, OnlyARegularFileOfASaneSizeIsRead) {
    struct Case {
        const char* name;
        // Returns void because ASSERT_EQ, used in the first case, contains a plain return.
        std::function<void(const fs::path&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, " is a FIFO, not a regular file"},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         " is a character device, not a regular file"},
        {"oversized",
         [](const fs::path& p) {
             writeFile(p, "[game]\n");
             // 5 << 20 is 5242880 bytes, above the limit of 4194304, which is 4 << 20.
             fs::resize_file(p, 5u << 20); // sparse: small on disk
         },
         " has 5242880 bytes, more than a settings file can have (4194304)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "varnel.ini";
        c.make(path);
        // symlink_status looks at the link itself and not at /dev/zero behind it, so the later
        // comparison fails if a save swaps the link for a regular file.
        const fs::file_type before = fs::symlink_status(path).type();
        bool asked = false;
        const SettingsLoad load = loadSettings(path, true, [&](auto&) { return asked = true; });
        EXPECT_FALSE(asked);
        EXPECT_EQ(load.outcome, 0);
        EXPECT_FALSE(load.made);
        EXPECT_EQ(load.settings, PlayerSettings{});
        ASSERT_EQ(load.warnings.size(), 1u);
        EXPECT_EQ(load.warnings[0], path.string() + c.says + ": the defaults are used and the file is left as it is");
        EXPECT_FALSE(saveSetting(path, "game", "disc", "disc").ok);
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        // readSettingsFile gives the bare problem; loadSettings adds the ending about the
        // defaults.
        EXPECT_EQ(readSettingsFile(path, false, false).problem.value_or(""), path.string() + c.says);
    }
}

TEST(SettingsFile, SavingValues) {
    TempDir dir;
    const fs::path path = dir / "varnel.ini";
    // Saving does not need a file free of errors: the broken line stays. The vrr line is rewritten
    // whole, so "; mine" goes, and missing sections are appended after a blank line.
    writeFile(path, "[display]\nvrr = true ; mine\nbroken line\n");
    ASSERT_TRUE(saveSetting(path, "game", "disc", "disc").ok);
    ASSERT_TRUE(saveSettings(path, {{"display", "vrr", "false"}, {"varnel", "settings_shown", "true"}}).ok);
    EXPECT_EQ(readFile(path), "[display]\nvrr = false\nbroken line\n\n[game]\ndisc = disc\n\n[varnel]\n"
                              "settings_shown = true\n");

    // Neither sub nor the file exists yet; the save makes both, and the new file starts with the
    // opening comment.
    const fs::path fresh = dir / "sub" / "varnel.ini";
    ASSERT_TRUE(saveSetting(fresh, "varnel", "update_notified", "1.4.0").ok);
    const SettingsRead read = readSettingsFile(fresh, false, false);
    EXPECT_FALSE(read.problem);
    EXPECT_EQ(read.settings.updateNotified, "1.4.0");
    EXPECT_TRUE(readFile(fresh).starts_with("; Varnel's settings."));
}

} // namespace
} // namespace varnel::host
