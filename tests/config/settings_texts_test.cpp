/*
 * Compares the rows of varnel.ini and of the settings menu with copies written out here by hand.
 * The ini comments come from settingsTable(), the sections, keys and defaults from settingRows(),
 * and the menu from settingsMenuRows(). The ini comments are looked up by key, while the other
 * three tests compare by position, so a moved row fails there. Menu rows differ in shape, so
 * describe() first turns each into one line of text. A change to a text, a default, a choice or
 * the order needs the same change here.
 */
#include "config/settings_menu_model.hpp"
#include "config/settings_table.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The texts the player reads in varnel.ini and in the settings menu, word for
// word: a slip in any of them shows up here, not in a player's file.

namespace varnel::host {
namespace {

// A key and the text expected for it. In the test of the menu descriptions, comment holds the
// row's description instead of its ini comment.
struct RowText {
    std::string_view key;
    std::string_view comment;
};

// Finds the text for a row by its key, so the order of the rows plays no part here;
// SectionsKeysAndDefaultsInFileOrder covers that. check_updates is handled apart, because its text
// is compared in pieces.
TEST(SettingsTexts, EveryCommentWordForWord) {
    // The disc comment names the player's files folder in place of the
    // program's own; the release check's comment names its service below.
    const std::vector<RowText> expected{
        {"disc",
         "; The game's files: a folder of your disc's files or a CHD. Empty: not set up yet; the first start asks for "
         "your\n"
         "; Corvessa (USA) CHD, unpacks it into the folder \"disc\" beside this file and writes disc = disc here.\n"
         "; A relative path is from this file's folder. VARNEL_DISC_FOLDER, VARNEL_DISC_CHD and --disc win over it."},
        {"career", "; Your career (the saves), relative to this file's folder unless a full path is given."},
        {"fullscreen", "; true: the game covers the display (borderless); false: a window of window_size. Alt+Enter or "
                       "F11 switches while it runs.\n"
                       "; --fullscreen, --windowed and --size win over it."},
        {"fullscreen_resolution",
         "; desktop: full screen covers the display at the desktop's resolution, as Windows has it (nothing is "
         "switched). WIDTHxHEIGHT (for example 1920x1080): the display is\n"
         "; switched to that resolution while the game is full screen, at the desktop's refresh rate (the nearest mode "
         "the display has, the same size or the next larger; the log names it)."},
        {"window_size", "; The window's size when fullscreen is false (--size wins over it)."},
        {"rate", "; Pictures a second: 0 follows the display's refresh; 60 to 1000 is that many on Varnel's own clock; "
                 "uncapped draws as fast as the computer goes, with tearing (it needs a system that allows\n"
                 "; tearing, else the display's refresh is used). The game runs at 60 ticks a second whatever you "
                 "choose. --rate wins over it; --rate 0 sets it back."},
        {"vrr", "; true for a variable-refresh (G-Sync, FreeSync) display: pictures come as fast as the machine draws "
                "them, capped at 97 % of the display's top rate so that it stays in its variable-refresh range (--vrr "
                "and --no-vrr win over it)."},
        {"adapter",
         "; The graphics adapter, by its number or part of its name; empty: the best graphics card that can run "
         "Varnel, as Windows ranks them; `adapter = Intel` (or its number) picks a specific card, for example the "
         "integrated one to save battery (--adapter wins over it; --adapter \"\" is the empty value)."},
        {"frame_latency",
         "; How many pictures the computer may prepare ahead of the display. auto: 2 under Proton or Wine (the Steam "
         "Deck), 1 on Windows. 1: the lowest input latency, the processor waits for the graphics card.\n"
         "; 2: smoother on the Steam Deck, whose graphics clock idles between pictures, at up to one picture more "
         "input latency (--frame-latency wins over it)."},
        {"draw_distance",
         "; How far the course is drawn, so that its buildings and trees do not appear as you come to them. 0: the "
         "game's own (it draws what it listed for the section you are in). 1 to 16: the lists of that many sections on "
         "each side of yours are drawn too; more costs more time to draw (--draw-distance N wins over it)."},
        {"extra_chase_camera",
         "; true: the race's view button has a third camera, the chase camera from farther back: view from the car, "
         "chase camera, far chase camera, view from the car. false: the game's two (changes at the next race;\n"
         "; --extra-chase-camera and --no-extra-chase-camera win over it)."},
        {"texture_filtering",
         "; on: the world's textures (the course, the sky and the cars) are read with 16x anisotropic filtering over "
         "full mipmaps, so that they stay sharp at a distance and along the road (changes at the next race; the HUD "
         "and the menus are not touched).\n"
         "; Off: the game's own texture filtering. (--texture-filtering on and --texture-filtering off win over it.)"},
        {"texture_compression",
         "; on: the textures of the races, the menus' 3D scenes and the opening are held compressed on the graphics "
         "card (BC7, with their transparency kept exact), about half the video memory;\n"
         "; they are compressed on the graphics card at each load, which makes it up to a second longer (changes at "
         "the next race). Off: as the game's files have them.\n"
         "; (--texture-compression on and --texture-compression off win over it.)"},
        {"ray_shadows", "; on: ray-traced sun shadows (needs a graphics card with ray queries; changes at the next "
                        "race). Off: the game's own shadows alone. (--ray-shadows and --no-ray-shadows win over it.)"},
        {"ray_reflections", "; on: ray-traced reflections on the cars and the scenery (needs a graphics card with ray "
                            "queries; changes at the next race). Off: the game's own reflections alone. "
                            "(--ray-reflections and --no-ray-reflections win over it.)"},
        {"lighting", "; game: the game's own lighting. rt: the ray-traced look (needs a graphics card with ray "
                     "queries, else game is used; it turns the ray-traced sun shadows on; changes at the next race) "
                     "(--rt-lighting and --no-rt-lighting win over it)."},
        {"anti_aliasing",
         "; off: none (the sharpest picture, with jagged edges; the ray-traced effects may look noisier); taa: "
         "Varnel's own temporal anti-aliasing; dlaa (NVIDIA RTX cards) or fsr (any card): the vendor's,\n"
         "; at the picture's own size (--anti-aliasing, --taa and --no-taa win over it)."},
        {"sound", "; false: no sound device is opened (--sound and --no-sound win over it)."},
        {"rumble", "; false: the controller never vibrates (--rumble and --no-rumble win over it)."},
        {"pad_layout", "; game: a gamepad as the game's DualShock (Cross and Square the pedals, L2 and R2 look back, "
                       "Triangle the view in a race and back in the menus); analog: the triggers are analog pedals (R2 "
                       "the throttle, L2 the brake) and Circle looks back (--pad-layout wins over it)."},
        {"threads", "; The threads that load a race and the menus. auto: as many as this computer's processor runs at "
                    "once, at most 8; or a count from 1 to 64 (--threads wins over it)."},
        {"log_file", "; true: Varnel started with no terminal writes what it says to varnel.log beside this file (the "
                     "last run's is varnel.prev.log)."},
        {"settings_shown", "; true once the settings menu (Select, or F1) has been shown at the first start; set it to "
                           "false to see it again at the next start."},
        {"update_notified", "; The release you were last asked about (written by Varnel); you are asked again only for "
                            "a later one. Empty: none."},
    };
    const auto& rows = settingsTable();
    // The 24 keys listed above plus check_updates. ASSERT ends the test here, so a table that grew
    // or shrank is reported by its size first.
    ASSERT_EQ(rows.size(), 25u);
    // Counts the rows that found their key above. Without it a row with an unlisted key would
    // match nothing in the inner loop and pass unseen.
    std::size_t checked = 0;
    for (const SettingRow& row : rows) {
        if (row.key == "check_updates") {
            const std::size_t feed = row.comment.find('\n');
            // Needed before the substr calls: with no line break feed would be npos, first would
            // be the whole comment, and feed + 1 would wrap to 0.
            ASSERT_NE(feed, std::string_view::npos);
            const std::string_view first = row.comment.substr(0, feed);
            // The words between this start and the end checked below, where the service is named,
            // are left open: another name there still passes. The line is printed on a failure,
            // since starts_with gives just true or false.
            EXPECT_TRUE(first.starts_with("; true: at the start Varnel asks ")) << first;
            EXPECT_TRUE(first.ends_with(" for the number of the latest release and, when it is newer than this one, "
                                        "asks once whether to open the download page (nothing is downloaded or "
                                        "installed)."))
                << first;
            EXPECT_EQ(row.comment.substr(feed + 1), "; false: no connection is made. The environment variable "
                                                    "VARNEL_NO_UPDATE_CHECK (any text) also turns it off.");
            continue;
        }
        for (const RowText& text : expected) {
            if (text.key != row.key) continue;
            // EXPECT and not ASSERT, so one run reports each row whose text differs.
            EXPECT_EQ(row.comment, text.comment) << row.key;
            ++checked;
        }
    }
    // 25 rows less check_updates, which leaves the loop before the count. A renamed key, say rate
    // turned into fps, finds no text, fails no comparison above and shows up as 23 here.
    EXPECT_EQ(checked, 24u);
}

// Compares row i with entry i, so the order of the sections and of the keys inside them is tested
// too. Swapping vrr and adapter, for instance, fails at indexes 6 and 7 although both rows are
// still there.
TEST(SettingsTexts, SectionsKeysAndDefaultsInFileOrder) {
    // The default is text even for numbers and switches, so 0 and true are compared as strings.
    struct Default {
        std::string_view section, key, text;
    };
    // An empty text is a default in its own right: disc, adapter and update_notified start out
    // empty. Switches have two spellings, true and false for rows such as fullscreen, on and off
    // for rows such as ray_shadows, and a default in the other spelling fails.
    const std::vector<Default> expected{
        {"game", "disc", ""},
        {"game", "career", "career.vcar"},
        {"display", "fullscreen", "true"},
        {"display", "fullscreen_resolution", "desktop"},
        {"display", "window_size", "1280x720"},
        {"display", "rate", "0"},
        {"display", "vrr", "false"},
        {"display", "adapter", ""},
        {"display", "frame_latency", "auto"},
        {"display", "draw_distance", "0"},
        {"display", "extra_chase_camera", "false"},
        {"graphics", "texture_filtering", "on"},
        {"graphics", "texture_compression", "on"},
        {"graphics", "ray_shadows", "off"},
        {"graphics", "ray_reflections", "off"},
        {"graphics", "lighting", "game"},
        {"graphics", "anti_aliasing", "taa"},
        {"sound", "sound", "true"},
        {"controls", "rumble", "true"},
        {"controls", "pad_layout", "game"},
        {"performance", "threads", "auto"},
        {"log", "log_file", "true"},
        {"varnel", "settings_shown", "false"},
        {"varnel", "check_updates", "true"},
        {"varnel", "update_notified", ""},
    };
    const std::vector<SettingDefault> rows = settingRows();
    // Must come before the loop, which runs to the size of rows: a longer table would read past
    // the end of expected.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].section, expected[i].section) << i;
        EXPECT_EQ(rows[i].key, expected[i].key) << i;
        EXPECT_EQ(rows[i].defaultText, expected[i].text) << i;
    }
}

// A menu row in a few words: its page, section.key and label, then what it
// offers: value=label pairs (a value alone when the label is the same), a
// range, or the system's list.
std::string describe(const SettingsMenuRow& row) {
    // The part the kinds share, ending in a colon and a space so that the switch just appends. The
    // page is given as its number, and rq marks a row with needsRayQueries set, so a lost or added
    // flag changes the compared text.
    std::string text = std::to_string(row.category) + " " + std::string(row.section) + "." + std::string(row.key) +
                       " \"" + std::string(row.label) + "\"" + (row.needsRayQueries ? " rq" : "") + ": ";
    // kind decides which fields are read: 0 the choices, 1 the range and its two texts, 2 the
    // number of the system's list.
    switch (row.kind) {
        case 0:
            // The bar goes before a choice unless it is the first, so none trails. For
            // frame_latency this gives auto=Auto|1|2: the last two have a label equal to the
            // value, which is written once.
            for (std::size_t i = 0; i < row.choices.size(); ++i) {
                const SettingChoice& choice = row.choices[i];
                text += (i > 0 ? "|" : "") + choice.value + (choice.label == choice.value ? "" : "=" + choice.label);
            }
            return text;
        case 1:
            // The two texts stand in quotes so that an empty one can still be seen. draw_distance
            // has the minimum label Game's and no special value; threads has no minimum label and
            // the special value auto.
            return text + std::to_string(row.minimum) + ".." + std::to_string(row.maximum) + " minimum \"" +
                   std::string(row.minimumLabel) + "\" special \"" + std::string(row.specialValue) + "\"";
        case 2:
            return text + "system " + std::to_string(row.source);
        default:
            // An unknown kind still gives a text, but one that matches no expected line, so a new
            // kind fails the menu test until it gets a case here.
            return text + "kind " + std::to_string(row.kind);
    }
}

// The menu has 20 of the 25 settings: disc, career, settings_shown, check_updates and
// update_notified are in the file alone. Its choices can be narrower than what the ini comment
// allows: threads goes to 8 here and to 64 there, and the refresh list stops at 240 where the file
// takes up to 1000.
TEST(SettingsTexts, TheMenuRowsTheirPagesLabelsAndChoices) {
    // The number in front is the menu page, which need not follow the section: adapter is in the
    // display section but on page 1, and sound, performance and log share page 3. Raw strings
    // spare the escapes for the quotes describe() writes.
    const std::vector<std::string_view> expected{
        R"(0 display.fullscreen "Screen": true=Full screen|false=Window)",
        R"(0 display.fullscreen_resolution "Resolution": system 1)",
        R"(0 display.window_size "Window size": 1280x720|1600x900|1920x1080|2560x1440|3840x2160)",
        R"(0 display.rate "Refresh": 0=Follow display|60|90|120|144|165|240|uncapped=Uncapped)",
        R"(0 display.vrr "VRR": true=On|false=Off)",
        R"(0 display.frame_latency "Frame latency": auto=Auto|1|2)",
        R"(0 display.draw_distance "Draw distance": 0..16 minimum "Game's" special "")",
        R"(0 display.extra_chase_camera "Far chase camera": true=On|false=Off)",
        R"(1 graphics.anti_aliasing "Anti-aliasing": off=Off|taa=TAA|dlaa=DLAA|fsr=FSR)",
        R"(1 graphics.texture_filtering "Texture filtering": on=On|off=Off)",
        R"(1 graphics.texture_compression "Texture compression": on=On|off=Off)",
        R"(1 graphics.lighting "Lighting" rq: game=Original|rt=Ray traced)",
        R"(1 graphics.ray_shadows "Ray-traced shadows" rq: on=On|off=Off)",
        R"(1 graphics.ray_reflections "Ray-traced reflections" rq: on=On|off=Off)",
        R"(1 display.adapter "Graphics card": system 2)",
        R"(2 controls.rumble "Rumble": true=On|false=Off)",
        R"(2 controls.pad_layout "Pad layout": game=Game|analog=Analog)",
        R"(3 sound.sound "Sound": true=On|false=Off)",
        R"(3 performance.threads "Load threads": 1..8 minimum "" special "auto")",
        R"(3 log.log_file "Log file": true=On|false=Off)",
    };
    const auto& rows = settingsMenuRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(describe(rows[i]), expected[i]) << i;
    // The names in page order, 0 to 3, as numbered in the lines above. The outer parentheses are
    // needed because the macro would otherwise split its arguments at the commas inside the
    // template list and the braces.
    EXPECT_EQ(settingsCategoryNames, (std::array<std::string_view, 4>{"Display", "Graphics", "Controls", "Other"}));
}

// The descriptions are worded apart from the ini comments of the same keys, so a change in what a
// setting does may need both texts changed, and both lists here.
TEST(SettingsTexts, TheMenuDescriptions) {
    // In the order of the menu, not of the file: anti_aliasing comes first on its page here but
    // last of the graphics rows there, and adapter follows the ray tracing rows.
    const std::vector<RowText> expected{
        {"fullscreen", "Full screen covers the display; Window is a window of the size below."},
        {"fullscreen_resolution",
         "The display's resolution while the game is full screen. Desktop keeps the desktop's own."},
        {"window_size", "The size of the window when the game is not full screen."},
        {"rate", "Pictures a second. Follow display uses the display's refresh; Uncapped draws as fast as the computer "
                 "goes and may tear."},
        {"vrr", "For a G-Sync or FreeSync display: pictures come as fast as the computer draws them, below the "
                "display's top rate."},
        {"frame_latency", "How many pictures the computer may prepare ahead. Auto picks 2 on the Steam Deck and on the "
                          "Mac, and 1 on Windows."},
        {"draw_distance", "How far the course is drawn. 0 is the game's own; more sections show buildings and trees "
                          "sooner and cost more time."},
        {"extra_chase_camera",
         "On adds a chase camera from farther back to the view button: car, chase, far chase, car."},
        {"anti_aliasing", "Off is the sharpest, with jagged edges. TAA is Varnel's own. DLAA needs an NVIDIA RTX card; "
                          "FSR runs on any card."},
        {"texture_filtering", "On sharpens the course's textures at a distance (16x anisotropic filtering, full "
                              "mipmaps). Off is the game's own filtering."},
        {"texture_compression", "On holds the textures compressed, using about half the video memory; each load takes "
                                "about a second longer. Off keeps them as they are."},
        {"lighting", "Original is the game's own lighting. Ray traced is a new look and needs a graphics card with ray "
                     "queries."},
        {"ray_shadows", "Ray-traced sun shadows. Needs a graphics card with ray queries."},
        {"ray_reflections",
         "Ray-traced reflections on the cars and the scenery. Needs a graphics card with ray queries."},
        {"adapter", "The graphics card Varnel draws with. Automatic picks the best one that can run it."},
        {"rumble", "Whether the controller vibrates."},
        {"pad_layout", "Game is the game's own pad layout. Analog puts the pedals on the triggers and the look back on "
                       "Circle."},
        {"sound", "Whether Varnel opens a sound device."},
        {"threads", "The threads that load a race and the menus. Auto uses the processor's own count, at most 8."},
        {"log_file", "Whether Varnel writes what it says to varnel.log beside the settings file."},
    };
    const auto& rows = settingsMenuRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With the key checked too, two swapped rows show up as wrong keys and not just as wrong
        // descriptions.
        EXPECT_EQ(rows[i].key, expected[i].key) << i;
        EXPECT_EQ(rows[i].description, expected[i].comment) << expected[i].key;
    }
}

} // namespace
} // namespace varnel::host
