/*
 * Defines the settings file's rows and turns each row's text into fields of PlayerSettings. A row
 * joins a section and key to its parser, the comment text for the file and a default. A caller
 * finds a row with findSettingRow and runs its parser, which returns whether the text was
 * accepted. A refused value leaves the settings as they were. The parsers share the readers for
 * booleans, sizes and rates, which are also open to other callers.
 */
#include "config/settings_table.hpp"

#include "config/command_line_parts.hpp"
#include "core/files.hpp"

namespace varnel::host {
namespace {

// Reads one side of a size. The range is checked on the 64-bit number before the cast, so the
// narrowing cannot lose anything, and side is written only on success.
bool readSide(std::string_view text, std::int32_t& side) {
    std::uint64_t number = 0;
    if (!readCount(text, number) || number < 1 || number > 16384) return false;
    side = static_cast<std::int32_t>(number);
    return true;
}

// The field is a template argument, so one body serves every on/off setting and each instance
// still writes directly to its own member.
template <bool PlayerSettings::*Field>
bool boolRow(std::string_view value, PlayerSettings& settings, std::string& message, std::string_view refusal) {
    // The refusal is stored before the value is read, here and in the other parsers that have one.
    // The message therefore holds text after a success too and means something only when the
    // result is false.
    message.assign(refusal);
    return parseBool(value, settings.*Field);
}

// Gives each on/off setting a plain function with the same signature as the handwritten parsers,
// so that both kinds fit the table's parser column.
#define VARNEL_BOOL_ROW(name, field, refusal)                                                                          \
    bool name(std::string_view value, PlayerSettings& settings, std::string& message) {                                \
        return boolRow<&PlayerSettings::field>(value, settings, message, refusal);                                     \
    }

// The refusals say "true or false" or "off or on" to suit the row, but parseBool takes the same
// eight words for all of them.
VARNEL_BOOL_ROW(parseFullscreen, fullscreen, "fullscreen is true or false")
VARNEL_BOOL_ROW(parseVrr, vrr, "vrr is true or false")
VARNEL_BOOL_ROW(parseExtraChaseCamera, extraChaseCamera, "extra_chase_camera is true or false")
VARNEL_BOOL_ROW(parseTextureFiltering, textureFiltering, "texture_filtering is off or on")
VARNEL_BOOL_ROW(parseTextureCompression, textureCompression, "texture_compression is off or on")
VARNEL_BOOL_ROW(parseRayShadows, rayShadows, "ray_shadows is off or on")
VARNEL_BOOL_ROW(parseRayReflections, rayReflections, "ray_reflections is off or on")
VARNEL_BOOL_ROW(parseSound, sound, "sound is true or false")
VARNEL_BOOL_ROW(parseRumble, rumble, "rumble is true or false")
VARNEL_BOOL_ROW(parseLogFile, logFile, "log_file is true or false")
VARNEL_BOOL_ROW(parseSettingsShown, settingsShown, "settings_shown is true or false")
VARNEL_BOOL_ROW(parseCheckUpdates, checkUpdates, "check_updates is true or false")
#undef VARNEL_BOOL_ROW

bool parseDisc(std::string_view value, PlayerSettings& settings, std::string&) {
    // Any text is accepted, empty included, since empty means that no disc is set up yet. The text
    // is kept as written; nothing here checks that it exists or makes it absolute.
    settings.disc.assign(value);
    return true;
}

bool parseCareer(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("the career file needs a name");
    // An empty name is refused before the assignment, so the career already in the settings
    // survives.
    if (value.empty()) return false;
    settings.career.assign(value);
    return true;
}

bool parseFullscreenResolution(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("fullscreen_resolution is desktop or WIDTHxHEIGHT, each 1 to 16384 (for example 1920x1080)");
    if (core::lowerAscii(value) == "desktop") {
        // 0 by 0 stands for the desktop's resolution. It cannot be mistaken for a typed size,
        // because readSide refuses 0 for either side.
        settings.fullscreenWidth = 0;
        settings.fullscreenHeight = 0;
        return true;
    }
    return parseSize(value, settings.fullscreenWidth, settings.fullscreenHeight);
}

bool parseWindowSize(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("window_size is WIDTHxHEIGHT, each 1 to 16384 (for example 1280x720)");
    // There is no special word here: the window needs a real size, and "desktop" fails in
    // parseSize for want of an x.
    return parseSize(value, settings.windowWidth, settings.windowHeight);
}

bool parseRateRow(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("rate is 0 (the display's), a rate from 60 to 1000, or uncapped");
    // Mode and rate are set together by parseRate, and the merge copies them together. The rate
    // alone is ambiguous, being 0 for both the display's refresh and uncapped.
    return parseRate(value, settings.rateMode, settings.rate);
}

bool parseAdapter(std::string_view value, PlayerSettings& settings, std::string&) {
    // Number, part of a name or empty: the text is stored without being matched to a card, so a
    // name that fits no adapter is not refused here.
    settings.adapter.assign(value);
    return true;
}

bool parseFrameLatency(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("frame_latency is auto, 1 or 2");
    // Only these whole words match, so "01" or "3" is refused. Auto is stored as 0, the value at
    // which mergeSettingsIntoOptions leaves the options' latency alone.
    const std::string word = core::lowerAscii(value);
    if (word == "auto")
        settings.frameLatency = 0;
    else if (word == "1")
        settings.frameLatency = 1;
    else if (word == "2")
        settings.frameLatency = 2;
    else
        return false;
    return true;
}

bool parseDrawDistance(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("draw_distance is 0 (the game's) to 16");
    std::uint64_t number = 0;
    // 0 is a valid answer here, so only the upper bound is tested: 16 passes and 17 is refused.
    if (!readCount(value, number) || number > 16) return false;
    settings.drawDistance = static_cast<std::uint32_t>(number);
    return true;
}

bool parseLighting(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("lighting is game or rt");
    // The field is a bool, yet the row takes names and not parseBool's words: "on" is refused.
    // Only rtLighting changes; rayShadows keeps what its own row gave it.
    const std::string word = core::lowerAscii(value);
    if (word == "game")
        settings.rtLighting = false;
    else if (word == "rt")
        settings.rtLighting = true;
    else
        return false;
    return true;
}

bool parseAntiAliasing(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("anti_aliasing is off, taa, dlaa or fsr");
    const std::string word = core::lowerAscii(value);
    if (word == "off") {
        // Off and taa both store kind 0, so antiAliasing is what tells them apart. Code that reads
        // the kind must look at the flag first.
        settings.antiAliasing = false;
        settings.antiAliasingKind = 0;
        return true;
    }
    // The kind is gathered in a local so that an unknown word returns before either field is
    // touched; otherwise a refused value could switch anti-aliasing on.
    std::uint8_t kind = 0;
    if (word == "taa")
        kind = 0;
    else if (word == "dlaa")
        kind = 1;
    else if (word == "fsr")
        kind = 2;
    else
        return false;
    settings.antiAliasing = true;
    settings.antiAliasingKind = kind;
    return true;
}

bool parsePadLayout(std::string_view value, PlayerSettings& settings, std::string& message) {
    // The numbers stored below are what the merge casts to an unsigned option, so a new layout
    // needs a value that is not negative.
    message.assign("pad_layout is game or analog");
    if (value == "game")
        settings.padLayout = 0;
    else if (value == "analog")
        settings.padLayout = 1;
    else
        return false;
    return true;
}

bool parseThreads(std::string_view value, PlayerSettings& settings, std::string& message) {
    message.assign("threads is auto or a count from 1 to 64");
    if (core::lowerAscii(value) == "auto") {
        // 0 is kept for auto. A typed 0 is refused below, so a zero in this field can only mean
        // auto, which the merge replaces with a count for this machine.
        settings.threads = 0;
        return true;
    }
    std::uint64_t number = 0;
    if (!readCount(value, number) || number < 1 || number > 64) return false;
    settings.threads = static_cast<std::uint32_t>(number);
    return true;
}

bool parseUpdateNotified(std::string_view value, PlayerSettings& settings, std::string&) {
    // Kept as plain text with no check of its form; empty means no release has been asked about.
    settings.updateNotified.assign(value);
    return true;
}

// In these comment texts each line starts with a semicolon, also after a \n inside a string, and
// none ends in a newline. Keep to that when rewording or splitting a text, or a line of prose
// would stand unmarked among the settings.
constexpr std::string_view kDiscComment =
    "; The game's files: a folder of your disc's files or a CHD. Empty: not set up yet; the first start asks for your\n"
    "; Corvessa (USA) CHD, unpacks it into the folder \"disc\" beside this file and writes disc = disc here.\n"
    "; A relative path is from this file's folder. VARNEL_DISC_FOLDER, VARNEL_DISC_CHD and --disc win over it.";
constexpr std::string_view kCareerComment =
    "; Your career (the saves), relative to this file's folder unless a full path is given.";
// That --size wins over this row comes from mergeSettingsIntoOptions, which returns before it
// copies fullscreen when a window size was given.
constexpr std::string_view kFullscreenComment = "; true: the game covers the display (borderless); false: a window of "
                                                "window_size. Alt+Enter or F11 switches while it runs.\n"
                                                "; --fullscreen, --windowed and --size win over it.";
constexpr std::string_view kFullscreenResolutionComment =
    "; desktop: full screen covers the display at the desktop's resolution, as Windows has it (nothing is switched). "
    "WIDTHxHEIGHT (for example 1920x1080): the display is\n"
    "; switched to that resolution while the game is full screen, at the desktop's refresh rate (the nearest mode the "
    "display has, the same size or the next larger; the log names it).";
constexpr std::string_view kWindowSizeComment = "; The window's size when fullscreen is false (--size wins over it).";
// The bounds 60 and 1000 appear in this text, in the refusal of parseRateRow and in the check in
// parseRate. Change them together.
constexpr std::string_view kRateComment =
    "; Pictures a second: 0 follows the display's refresh; 60 to 1000 is that many on Varnel's own clock; uncapped "
    "draws as fast as the computer goes, with tearing (it needs a system that allows\n"
    "; tearing, else the display's refresh is used). The game runs at 60 ticks a second whatever you choose. --rate "
    "wins over it; --rate 0 sets it back.";
constexpr std::string_view kVrrComment =
    "; true for a variable-refresh (G-Sync, FreeSync) display: pictures come as fast as the machine draws them, capped "
    "at 97 % of the display's top rate so that it stays in its variable-refresh range (--vrr and --no-vrr win over "
    "it).";
constexpr std::string_view kAdapterComment =
    "; The graphics adapter, by its number or part of its name; empty: the best graphics card that can run Varnel, as "
    "Windows ranks them; `adapter = Intel` (or its number) picks a specific card, for example the integrated one to "
    "save battery (--adapter wins over it; --adapter \"\" is the empty value).";
constexpr std::string_view kFrameLatencyComment =
    "; How many pictures the computer may prepare ahead of the display. auto: 2 under Proton or Wine (the Steam Deck), "
    "1 on Windows. 1: the lowest input latency, the processor waits for the graphics card.\n"
    "; 2: smoother on the Steam Deck, whose graphics clock idles between pictures, at up to one picture more input "
    "latency (--frame-latency wins over it).";
// The limit of 16 is also in parseDrawDistance, in its refusal and its check.
constexpr std::string_view kDrawDistanceComment =
    "; How far the course is drawn, so that its buildings and trees do not appear as you come to them. 0: the game's "
    "own (it draws what it listed for the section you are in). 1 to 16: the lists of that many sections on each side "
    "of yours are drawn too; more costs more time to draw (--draw-distance N wins over it).";
constexpr std::string_view kExtraChaseCameraComment =
    "; true: the race's view button has a third camera, the chase camera from farther back: view from the car, chase "
    "camera, far chase camera, view from the car. false: the game's two (changes at the next race;\n"
    "; --extra-chase-camera and --no-extra-chase-camera win over it).";
constexpr std::string_view kTextureFilteringComment =
    "; on: the world's textures (the course, the sky and the cars) are read with 16x anisotropic filtering over full "
    "mipmaps, so that they stay sharp at a distance and along the road (changes at the next race; the HUD and the "
    "menus are not touched).\n"
    "; Off: the game's own texture filtering. (--texture-filtering on and --texture-filtering off win over it.)";
constexpr std::string_view kTextureCompressionComment =
    "; on: the textures of the races, the menus' 3D scenes and the opening are held compressed on the graphics card "
    "(BC7, with their transparency kept exact), about half the video memory;\n"
    "; they are compressed on the graphics card at each load, which makes it up to a second longer (changes at the "
    "next race). Off: as the game's files have them.\n"
    "; (--texture-compression on and --texture-compression off win over it.)";
constexpr std::string_view kRayShadowsComment =
    "; on: ray-traced sun shadows (needs a graphics card with ray queries; changes at the next race). Off: the game's "
    "own shadows alone. (--ray-shadows and --no-ray-shadows win over it.)";
constexpr std::string_view kRayReflectionsComment =
    "; on: ray-traced reflections on the cars and the scenery (needs a graphics card with ray queries; changes at the "
    "next race). Off: the game's own reflections alone. (--ray-reflections and --no-ray-reflections win over it.)";
constexpr std::string_view kLightingComment =
    "; game: the game's own lighting. rt: the ray-traced look (needs a graphics card with ray queries, else game is "
    "used; it turns the ray-traced sun shadows on; changes at the next race) (--rt-lighting and --no-rt-lighting win "
    "over it).";
// When the vendor's anti-aliasing is not available, a dlaa or fsr chosen here runs as taa, because
// the merge resets the kind and keeps the flag.
constexpr std::string_view kAntiAliasingComment =
    "; off: none (the sharpest picture, with jagged edges; the ray-traced effects may look noisier); taa: Varnel's own "
    "temporal anti-aliasing; dlaa (NVIDIA RTX cards) or fsr (any card): the vendor's,\n"
    "; at the picture's own size (--anti-aliasing, --taa and --no-taa win over it).";
constexpr std::string_view kSoundComment = "; false: no sound device is opened (--sound and --no-sound win over it).";
constexpr std::string_view kRumbleComment =
    "; false: the controller never vibrates (--rumble and --no-rumble win over it).";
constexpr std::string_view kPadLayoutComment =
    "; game: a gamepad as the game's DualShock (Cross and Square the pedals, L2 and R2 look back, Triangle the view in "
    "a race and back in the menus); analog: the triggers are analog pedals (R2 the throttle, L2 the brake) and Circle "
    "looks back (--pad-layout wins over it).";
// The limit of 8 for auto is applied in mergeSettingsIntoOptions, while 1 to 64 is checked in
// parseThreads.
constexpr std::string_view kThreadsComment =
    "; The threads that load a race and the menus. auto: as many as this computer's processor runs at once, at most 8; "
    "or a count from 1 to 64 (--threads wins over it).";
constexpr std::string_view kLogFileComment = "; true: Varnel started with no terminal writes what it says to "
                                             "varnel.log beside this file (the last run's is varnel.prev.log).";
constexpr std::string_view kSettingsShownComment =
    "; true once the settings menu (Select, or F1) has been shown at the first start; set it to false to see it again "
    "at the next start.";
// The release check asks the GitHub releases API.
constexpr std::string_view kCheckUpdatesComment =
    "; true: at the start Varnel asks GitHub for the number of the latest release and, when it is newer than this one, "
    "asks once whether to open the download page (nothing is downloaded or installed).\n"
    "; false: no connection is made. The environment variable VARNEL_NO_UPDATE_CHECK (any text) also turns it off.";
constexpr std::string_view kUpdateNotifiedComment = "; The release you were last asked about (written by Varnel); you "
                                                    "are asked again only for a later one. Empty: none.";

} // namespace

// Takes four words for each answer in any letter case. Other text, the empty one included, returns
// false and leaves value alone, so a caller's earlier value survives.
bool parseBool(std::string_view text, bool& value) {
    const std::string word = core::lowerAscii(text);
    if (word == "true" || word == "yes" || word == "on" || word == "1") {
        value = true;
        return true;
    }
    if (word == "false" || word == "no" || word == "off" || word == "0") {
        value = false;
        return true;
    }
    return false;
}

bool parseSize(std::string_view text, std::int32_t& width, std::int32_t& height) {
    // The x is looked for in a lowered copy, so "1920X1080" works too. Its index, 4 here, is then
    // used on the original text, which relies on lowering keeping every byte in its place.
    const std::size_t x = core::lowerAscii(text).find('x');
    if (x == std::string::npos) return false;
    // Both sides are read into locals first: with "1920x0" the width is fine but the height is
    // refused, and neither output may change.
    std::int32_t w = 0;
    std::int32_t h = 0;
    if (!readSide(text.substr(0, x), w) || !readSide(text.substr(x + 1), h)) return false;
    width = w;
    height = h;
    return true;
}

bool parseRate(std::string_view text, RateMode& mode, std::uint32_t& rate) {
    if (core::lowerAscii(text) == "uncapped") {
        mode = RateMode::Uncapped;
        rate = 0;
        return true;
    }
    // At most four digits keeps the number at 9999 or below, so the sum in the loop cannot
    // overflow. Leading zeros count towards the length: "0060" is 60, but "00060" is refused.
    if (text.empty() || text.size() > 4) return false;
    std::uint32_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        // "144" builds up as 1, 14, 144. A sign, a space or a decimal point has already been
        // refused above, so the subtraction gives 0 to 9.
        number = number * 10 + static_cast<std::uint32_t>(c - '0');
    }
    // Zero has to be caught before the range check, which would refuse it as less than 60.
    if (number == 0) {
        mode = RateMode::Display;
        rate = 0;
        return true;
    }
    if (number < 60 || number > 1000) return false;
    mode = RateMode::Fixed;
    rate = number;
    return true;
}

// The table is built at the first call and never changes afterwards, so references to it and
// pointers to its rows stay good for the rest of the run. Each row gives section, key, parser,
// comment and default. A default must be text that the row's own parser accepts, and rows of one
// section stand together. A new setting needs its field, its parser and a row here, and a line in
// the merge if it feeds an option.
const std::vector<SettingRow>& settingsTable() {
    static const std::vector<SettingRow> rows{
        {"game", "disc", parseDisc, kDiscComment, ""},
        {"game", "career", parseCareer, kCareerComment, "career.vcar"},
        {"display", "fullscreen", parseFullscreen, kFullscreenComment, "true"},
        {"display", "fullscreen_resolution", parseFullscreenResolution, kFullscreenResolutionComment, "desktop"},
        {"display", "window_size", parseWindowSize, kWindowSizeComment, "1280x720"},
        {"display", "rate", parseRateRow, kRateComment, "0"},
        {"display", "vrr", parseVrr, kVrrComment, "false"},
        {"display", "adapter", parseAdapter, kAdapterComment, ""},
        {"display", "frame_latency", parseFrameLatency, kFrameLatencyComment, "auto"},
        {"display", "draw_distance", parseDrawDistance, kDrawDistanceComment, "0"},
        {"display", "extra_chase_camera", parseExtraChaseCamera, kExtraChaseCameraComment, "false"},
        {"graphics", "texture_filtering", parseTextureFiltering, kTextureFilteringComment, "on"},
        {"graphics", "texture_compression", parseTextureCompression, kTextureCompressionComment, "on"},
        {"graphics", "ray_shadows", parseRayShadows, kRayShadowsComment, "off"},
        {"graphics", "ray_reflections", parseRayReflections, kRayReflectionsComment, "off"},
        {"graphics", "lighting", parseLighting, kLightingComment, "game"},
        {"graphics", "anti_aliasing", parseAntiAliasing, kAntiAliasingComment, "taa"},
        {"sound", "sound", parseSound, kSoundComment, "true"},
        {"controls", "rumble", parseRumble, kRumbleComment, "true"},
        {"controls", "pad_layout", parsePadLayout, kPadLayoutComment, "game"},
        {"performance", "threads", parseThreads, kThreadsComment, "auto"},
        {"log", "log_file", parseLogFile, kLogFileComment, "true"},
        {"varnel", "settings_shown", parseSettingsShown, kSettingsShownComment, "false"},
        {"varnel", "check_updates", parseCheckUpdates, kCheckUpdatesComment, "true"},
        {"varnel", "update_notified", parseUpdateNotified, kUpdateNotifiedComment, ""},
    };
    return rows;
}

// Gives section, key and default text alone, in the table's order, for callers that need neither
// parsers nor comments.
std::vector<SettingDefault> settingRows() {
    std::vector<SettingDefault> defaults;
    defaults.reserve(settingsTable().size());
    for (const SettingRow& row : settingsTable()) defaults.push_back({row.section, row.key, row.defaultText});
    return defaults;
}

// Section and key must both match exactly, letter case included; "sound" is the name of a section
// and of a key in it. An unknown pair gives nullptr, so test the result before using it.
const SettingRow* findSettingRow(std::string_view section, std::string_view key) {
    for (const SettingRow& row : settingsTable())
        if (row.section == section && row.key == key) return &row;
    return nullptr;
}

std::filesystem::path resolveAgainst(const std::filesystem::path& folder, std::string_view text) {
    // Without this an empty text would be joined to the folder and name the folder itself, and
    // "not set" would look like a real place.
    if (text.empty()) return {};
    // Paths are bytes here, so every text names a path as written.
    std::filesystem::path path{std::string(text)};
    if (path.is_absolute()) return path;
    // With the folder /games/varnel, "disc" gives /games/varnel/disc. The join works on the text
    // alone: it does not look at the disk, and any ".." stays in the path.
    return folder / path;
}

} // namespace varnel::host
