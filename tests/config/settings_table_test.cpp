/*
 * Checks the table that defines every setting: its order, comments, defaults and the parser held
 * by each row. findSettingRow picks a row by section and key, and the row's parse function either
 * writes into a PlayerSettings record and returns true, or returns false with a message. The file
 * reader and the menu rely on the same parsers, so what is accepted here decides what both may
 * hold. The last test covers how a path from the settings is joined to the settings folder.
 */
#include "config/ini_text.hpp"
#include "config/settings_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace varnel::host {
namespace {

// An unknown key is reported as a test failure and then returns false; the null check comes first
// in the return so that parse is not called through a null row.
bool parseRow(std::string_view section, std::string_view key, std::string_view value, PlayerSettings& settings,
              std::string& message) {
    const SettingRow* row = findSettingRow(section, key);
    EXPECT_NE(row, nullptr) << section << "." << key;
    return row != nullptr && row->parse(value, settings, message);
}

TEST(SettingsTable, TwentyFiveRowsInSectionOrderWithWellFormedComments) {
    const auto& rows = settingsTable();
    ASSERT_EQ(rows.size(), 25u);
    std::vector<std::string_view> sections;
    std::set<std::string> keys;
    for (const SettingRow& row : rows) {
        // A section is noted only where it differs from the row before, so a section split into
        // two groups would appear twice and fail the comparison below.
        if (sections.empty() || sections.back() != row.section) sections.push_back(row.section);
        // insert returns false in second for a name already present, which catches a duplicate key
        // within a section.
        EXPECT_TRUE(keys.insert(std::string(row.section) + "." + std::string(row.key)).second);
        EXPECT_TRUE(row.comment.starts_with("; ")) << row.key;
        // The comment has no final line feed, because the line feed before the key is added when
        // the row is written. Each inner line needs its own "; ", or the file would read it as a
        // setting.
        EXPECT_FALSE(row.comment.ends_with("\n")) << row.key;
        for (std::size_t feed = row.comment.find('\n'); feed != std::string_view::npos;
             feed = row.comment.find('\n', feed + 1))
            EXPECT_EQ(row.comment.substr(feed + 1, 2), "; ") << row.key;
    }
    EXPECT_EQ(sections, (std::vector<std::string_view>{"game", "display", "graphics", "sound", "controls",
                                                       "performance", "log", "varnel"}));
    EXPECT_EQ(settingRows().size(), 25u);
    EXPECT_EQ(settingRows()[4].defaultText, "1280x720");
}

TEST(SettingsTable, DefaultTextsGiveTheDefaultRecord) {
    PlayerSettings settings;
    // These fields are moved away from their defaults first; otherwise a parser that stored
    // nothing would pass the comparison at the end.
    settings.career = "other";
    settings.fullscreen = false;
    settings.textureFiltering = false;
    settings.threads = 5;
    settings.antiAliasing = false;
    settings.windowWidth = 3;
    for (const SettingRow& row : settingsTable()) {
        std::string message;
        EXPECT_TRUE(row.parse(row.defaultText, settings, message)) << row.key << ": " << message;
    }
    EXPECT_EQ(settings, PlayerSettings{});
}

struct ValueCase {
    const char* section;
    const char* key;
    const char* value;
    bool accepted;
};

TEST(SettingsTable, ValueGrammars) {
    // Letter case is ignored for words such as Yes, AUTO and DLAA, but not for pad_layout, where
    // Analog is refused. Blanks may follow the x of a size but not split a number. Numbers are
    // unsigned digits: 0060 is read as 60, while 01000 is refused although its value would be in
    // range. The twenty-digit width does not fit in 64 bits and has to be refused, not wrapped.
    // The limits are tried from both sides, for example rate 1000 and 1001.
    const std::vector<ValueCase> cases{
        {"display", "fullscreen", "Yes", true},
        {"display", "vrr", "ON", true},
        {"sound", "sound", "0", true},
        {"display", "fullscreen", "y", false},
        {"display", "vrr", "2", false},
        {"display", "window_size", "800X600", true},
        {"display", "window_size", "0x600", false},
        {"display", "window_size", "16385x600", false},
        {"display", "window_size", "-800x600", false},
        {"display", "window_size", "800x", false},
        {"display", "window_size", "800x600x2", false},
        {"display", "window_size", "8 00x600", false},
        {"display", "window_size", "800x 600", true},
        {"display", "window_size", "99999999999999999999x600", false},
        {"display", "fullscreen_resolution", "Desktop", true},
        {"display", "fullscreen_resolution", "1920x1080", true},
        {"display", "rate", "59", false},
        {"display", "rate", "1001", false},
        {"display", "rate", "0060", true},
        {"display", "rate", "UNCAPPED", true},
        {"display", "rate", "+60", false},
        {"display", "rate", "01000", false},
        {"display", "rate", "1000", true},
        {"display", "draw_distance", "16", true},
        {"display", "draw_distance", "17", false},
        {"performance", "threads", "0", false},
        {"performance", "threads", "65", false},
        {"performance", "threads", "AUTO", true},
        {"performance", "threads", "64", true},
        {"controls", "pad_layout", "Analog", false},
        {"controls", "pad_layout", "analog", true},
        {"graphics", "anti_aliasing", "DLAA", true},
        {"graphics", "anti_aliasing", "msaa", false},
        {"graphics", "lighting", "RT", true},
        {"display", "frame_latency", "3", false},
        {"game", "career", "", false},
        {"game", "disc", "", true},
        {"display", "adapter", "anything ; at all", true},
    };
    for (const ValueCase& c : cases) {
        // A new record and message for each case keep one result from leaking into the next.
        PlayerSettings settings;
        std::string message;
        EXPECT_EQ(parseRow(c.section, c.key, c.value, settings, message), c.accepted)
            << c.section << "." << c.key << " = " << c.value;
    }
}

TEST(SettingsTable, ParsersStoreTheirFieldsAndRefusalTexts) {
    // One record is carried through the whole test on purpose, so each step also shows what a
    // parser does to earlier values.
    PlayerSettings s;
    std::string message;
    ASSERT_TRUE(parseRow("display", "rate", "0060", s, message));
    EXPECT_EQ(s.rateMode, RateMode::Fixed);
    EXPECT_EQ(s.rate, 60u);
    ASSERT_TRUE(parseRow("display", "rate", "uncapped", s, message));
    EXPECT_EQ(s.rateMode, RateMode::Uncapped);
    // The 60 from the step before must be cleared, not left behind under the new mode.
    EXPECT_EQ(s.rate, 0u);
    ASSERT_TRUE(parseRow("graphics", "anti_aliasing", "off", s, message));
    EXPECT_FALSE(s.antiAliasing);
    EXPECT_EQ(s.antiAliasingKind, 0);
    ASSERT_TRUE(parseRow("graphics", "anti_aliasing", "fsr", s, message));
    EXPECT_TRUE(s.antiAliasing);
    EXPECT_EQ(s.antiAliasingKind, 2);
    ASSERT_TRUE(parseRow("display", "window_size", "800X600", s, message));
    EXPECT_EQ(s.windowWidth, 800);
    EXPECT_EQ(s.windowHeight, 600);
    // The width 1 is valid and the height 0 is not. Both have to be checked before either is
    // stored, or the width would become 1 here.
    EXPECT_FALSE(parseRow("display", "window_size", "1x0", s, message));
    EXPECT_EQ(s.windowWidth, 800); // a refusal leaves the fields
    EXPECT_EQ(message, "window_size is WIDTHxHEIGHT, each 1 to 16384 (for example 1280x720)");
    EXPECT_FALSE(parseRow("performance", "threads", "65", s, message));
    EXPECT_EQ(message, "threads is auto or a count from 1 to 64");
    EXPECT_FALSE(parseRow("display", "vrr", "maybe", s, message));
    // The message has neither file name, line number nor refused value; the file reader puts those
    // around it.
    EXPECT_EQ(message, "vrr is true or false");
    EXPECT_FALSE(parseRow("graphics", "ray_shadows", "maybe", s, message));
    // Both rows are switches, but each names its own words: off or on here, true or false for vrr.
    EXPECT_EQ(message, "ray_shadows is off or on");
}

TEST(SettingsTable, ResolveAgainstTheSettingsFolder) {
    const std::filesystem::path folder = "/home/player/.local/share/Varnel/Varnel";
    // An empty text stays an empty path; joining it would give the folder itself and look like a
    // chosen file.
    EXPECT_EQ(resolveAgainst(folder, ""), std::filesystem::path());
    EXPECT_EQ(resolveAgainst(folder, "career.vcar"), folder / "career.vcar");
    EXPECT_EQ(resolveAgainst(folder, "disc"), folder / "disc");
    // An absolute path is used as it stands, without the folder.
    EXPECT_EQ(resolveAgainst(folder, "/srv/games/disc.chd"), std::filesystem::path("/srv/games/disc.chd"));
    // Drive letters mean nothing here: such a text is a relative name.
    EXPECT_EQ(resolveAgainst(folder, "C:\\games\\disc.chd"), folder / "C:\\games\\disc.chd");
    // Bytes that are not UTF-8 still name a path.
    EXPECT_EQ(resolveAgainst(folder, "\xff.chd"), folder / "\xff.chd");
}

} // namespace
} // namespace varnel::host
