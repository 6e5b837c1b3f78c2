/*
 * Checks the choices the settings menu offers against the settings table and the file they are
 * saved to. settingsMenuRows() lists the rows, findSettingRow links each one to its parser by
 * section and key, and choicesFor turns a row plus MenuChoiceFacts into pairs of value and label.
 * The value goes into the file and through the parser, while the label is only text to show, so
 * the two may differ.
 */
#include "config/settings_file.hpp"
#include "config/settings_menu_model.hpp"
#include "config/settings_table.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

// Searches by key alone and throws on a miss, which GoogleTest reports as a failure, so a misspelt
// key cannot pass unnoticed. The returned reference points into the list, which has to outlive the
// call.
const SettingsMenuRow& rowFor(std::string_view key) {
    for (const SettingsMenuRow& row : settingsMenuRows())
        if (row.key == key) return row;
    throw std::runtime_error("no row " + std::string(key));
}

std::vector<std::string> values(const std::vector<SettingChoice>& choices) {
    std::vector<std::string> out;
    for (const SettingChoice& c : choices) out.push_back(c.value);
    return out;
}

TEST(SettingsMenuModel, TwentyRowsOnFourPages) {
    const auto& rows = settingsMenuRows();
    ASSERT_EQ(rows.size(), 20u);
    int perPage[4] = {};
    for (const SettingsMenuRow& row : rows) {
        // This must be an ASSERT: a category of 4 or more would index past the end of perPage.
        ASSERT_LT(row.category, 4);
        ++perPage[row.category];
        EXPECT_NE(findSettingRow(row.section, row.key), nullptr) << row.key;
    }
    EXPECT_EQ(perPage[0], 8);
    EXPECT_EQ(perPage[1], 7);
    EXPECT_EQ(perPage[2], 2);
    EXPECT_EQ(perPage[3], 3);
    // Page and file section are separate things: adapter is stored under [display] but belongs to
    // the Graphics page.
    EXPECT_EQ(settingsCategoryNames[rowFor("adapter").category], "Graphics");
    EXPECT_EQ(rowFor("adapter").section, "display");
    EXPECT_TRUE(rowFor("lighting").needsRayQueries);
    EXPECT_FALSE(rowFor("anti_aliasing").needsRayQueries);
}

TEST(SettingsMenuModel, EveryOfferedValueIsAcceptedByItsKey) {
    MenuChoiceFacts facts;
    facts.tearing = true;
    facts.vendorAntiAliasing = true;
    // 16384 is the largest side a size may have, and several adapter names hold characters with a
    // meaning in an INI file.
    facts.displayModes = {{1920, 1080}, {640, 480}, {16384, 16384}};
    facts.adapterNames = {"Intel UHD", " padded", "Odd #2", "Name#3", ";first", "two\nlines"};
    for (const SettingsMenuRow& row : settingsMenuRows()) {
        const SettingRow* setting = findSettingRow(row.section, row.key);
        ASSERT_NE(setting, nullptr);
        for (const SettingChoice& choice : choicesFor(row, facts)) {
            PlayerSettings settings;
            std::string message;
            EXPECT_TRUE(setting->parse(choice.value, settings, message)) << row.key << " = " << choice.value;
        }
    }
}

TEST(SettingsMenuModel, ChoicesOnThisComputer) {
    // Facts left at their defaults give the shortest lists: vrr offers only false, and adapter
    // only its Automatic entry.
    MenuChoiceFacts none;
    EXPECT_EQ(values(choicesFor(rowFor("vrr"), none)), (std::vector<std::string>{"false"}));
    EXPECT_EQ(values(choicesFor(rowFor("rate"), none)),
              (std::vector<std::string>{"0", "60", "90", "120", "144", "165", "240"}));
    EXPECT_EQ(values(choicesFor(rowFor("anti_aliasing"), none)), (std::vector<std::string>{"off", "taa"}));
    EXPECT_EQ(values(choicesFor(rowFor("texture_filtering"), none)), (std::vector<std::string>{"on", "off"}));
    const auto resolutions = choicesFor(rowFor("fullscreen_resolution"), none);
    EXPECT_EQ(resolutions, (std::vector<SettingChoice>{{"desktop", "Desktop"}}));
    EXPECT_EQ(choicesFor(rowFor("adapter"), none), (std::vector<SettingChoice>{{"", "Automatic"}}));

    const auto distance = choicesFor(rowFor("draw_distance"), none);
    // The 17 entries run from 0, labelled "Game's", to 16. The size checks are ASSERTs because the
    // indexes after them rely on the length.
    ASSERT_EQ(distance.size(), 17u);
    EXPECT_EQ(distance[0], (SettingChoice{"0", "Game's"}));
    EXPECT_EQ(distance[16], (SettingChoice{"16", "16"}));
    const auto threads = choicesFor(rowFor("threads"), none);
    ASSERT_EQ(threads.size(), 9u);
    EXPECT_EQ(threads[0], (SettingChoice{"auto", "auto"}));
    EXPECT_EQ(threads[1], (SettingChoice{"1", "1"}));

    MenuChoiceFacts facts;
    // Equal display modes are not merged into one. "Card #2" is offered under its index 0 and
    // "Card#2" under its own name; the blank before # makes the difference.
    facts.displayModes = {{1920, 1080}, {1920, 1080}};
    facts.adapterNames = {"Card #2", "Card#2", "GPU"};
    EXPECT_EQ(values(choicesFor(rowFor("fullscreen_resolution"), facts)),
              (std::vector<std::string>{"desktop", "1920x1080", "1920x1080"}));
    EXPECT_EQ(choicesFor(rowFor("adapter"), facts),
              (std::vector<SettingChoice>{{"", "Automatic"}, {"0", "Card #2"}, {"Card#2", "Card#2"}, {"GPU", "GPU"}}));
    EXPECT_EQ(onOffChoices("On", "Off", true), (std::vector<SettingChoice>{{"true", "On"}, {"false", "Off"}}));
}

TEST(SettingsMenuModel, AnAdapterOfferedByNameComesBackFromTheFileUnchanged) {
    test::TempDir dir;
    const std::filesystem::path path = dir / "varnel.ini";
    MenuChoiceFacts facts;
    facts.adapterNames = {"Intel UHD", " padded",    "padded ", "Odd #2", "Odd\t;2", "Name#3",      ";first",
                          "#first",    "two\nlines", "cr\rin",  "a=b",    "[x]",     "tab\tinside", "x ;"};
    const auto choices = choicesFor(rowFor("adapter"), facts);
    ASSERT_EQ(choices.size(), facts.adapterNames.size() + 1);
    std::size_t byName = 0;
    // choices[0] is Automatic, so adapter i stands at i + 1. A name that the file could not give
    // back unchanged is offered by index: "Odd #2" has the value "3".
    for (std::size_t i = 0; i < facts.adapterNames.size(); ++i) {
        const SettingChoice& choice = choices[i + 1];
        EXPECT_EQ(choice.label, facts.adapterNames[i]);
        // Each pass replaces the adapter line that the previous pass left in the same file.
        ASSERT_TRUE(saveSetting(path, "display", "adapter", choice.value).ok);
        const SettingsRead read = readSettingsFile(path, false, false);
        ASSERT_FALSE(read.problem) << *read.problem;
        EXPECT_EQ(read.settings.adapter, choice.value) << ::testing::PrintToString(facts.adapterNames[i]);
        if (choice.value == facts.adapterNames[i])
            ++byName;
        else
            EXPECT_EQ(choice.value, std::to_string(i));
    }
    // The loop accepts either a name or an index, so this count is what stops a version that
    // offers an index for all 14 names.
    EXPECT_EQ(byName, 5u); // Intel UHD, Name#3, a=b, [x], tab\tinside
}

} // namespace
} // namespace varnel::host
