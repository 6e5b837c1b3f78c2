#pragma once
// The run options: the one record that says what a run does. The command
// line fills it, the settings fill what a run played by hand left open, and
// every run mode reads it.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnel::render {
struct Settings;
}

namespace varnel::host {

// How pictures are paced: the display's refresh, a fixed rate on the
// program's own clock, or as fast as the machine goes.
enum class RateMode : std::uint8_t { Display = 0, Fixed = 1, Uncapped = 2 };

// The buttons a --press or --race-press script can press; the names are the
// words the switches accept.
enum class PressButton : std::uint8_t {
    Start = 0,
    Confirm = 1,
    Back = 2,
    Escape = 3,
    Up = 4,
    Down = 5,
    Left = 6,
    Right = 7,
    Square = 8,
    View = 9,
    Circle = 10,
};

struct Press {
    std::uint8_t button = 0; // a PressButton code
    std::uint64_t tick = 0;
    bool operator==(const Press&) const = default;
};

struct TickRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0; // first is not after last
    bool operator==(const TickRange&) const = default;
};

struct ResizeAt {
    std::uint64_t pictures = 0;
    std::uint32_t width = 0; // 1 to 16384
    std::uint32_t height = 0;
    bool operator==(const ResizeAt&) const = default;
};

struct LiveRate {
    std::uint64_t pictures = 0;
    RateMode rateMode = RateMode::Display;
    std::uint32_t rate = 0;
    bool operator==(const LiveRate&) const = default;
};

struct SettingsHold {
    std::uint64_t tick = 0;
    std::uint64_t pictures = 0;
    bool operator==(const SettingsHold&) const = default;
};

struct SettingsMenuAt {
    std::uint64_t tick = 0;
    std::uint64_t pictures = 1; // at least 1
    std::uint32_t pages = 0;    // 0 to 8
    bool operator==(const SettingsMenuAt&) const = default;
};

// The in-game settings menu's state for a run played by hand.
struct SettingsMenuState {
    bool present = false;
    std::string settingsFile;                // the settings file's path as text
    bool firstShow = false;                  // the menu opens by itself at this start
    std::map<std::string, std::string> rows; // "section.key" -> the file's value text
    std::vector<std::string> overriddenKeys; // "section.key" of every setting a switch decides
    bool operator==(const SettingsMenuState&) const = default;
};

// --ticks left out.
inline constexpr std::uint64_t kTicksNotGiven = std::numeric_limits<std::uint64_t>::max();
// The ticks a menus' shot (--menus --shot, --shots) may run: an hour at 60 a second.
inline constexpr std::uint64_t kMostMenusShotTicks = 60 * 60 * 60;

struct RaceOptions {
    // Race and replay
    std::string replayFile;
    std::optional<std::size_t> mode; // row of the race mode table
    bool reverse = false;
    std::optional<std::int32_t> timeOfDay; // 0 day, 1 evening, 2 night
    std::optional<std::int32_t> laps;      // 1 to 99

    // Disc and the game's flow
    std::string disc;
    bool flow = false;
    std::optional<std::uint64_t> pressStartAt;
    std::vector<Press> presses;

    // Race runs and hashes
    bool headless = false;
    std::string expect; // 16 lower-case hexadecimal digits, or empty
    std::uint64_t ticks = kTicksNotGiven;
    std::uint32_t threads = 8;
    std::uint32_t width = 1280;
    std::uint32_t height = 720;

    // Deterministic run and pictures
    bool deterministic = false;
    std::optional<std::uint64_t> shot;
    std::string out;
    std::optional<TickRange> shotRange;
    std::string soundOut;
    bool autodrive = false;
    std::vector<std::uint64_t> viewPresses;
    bool antiAliasing = true;
    bool checkInputs = false;
    std::optional<std::uint32_t> picturesPerTick;

    // Window, pacing and device
    bool hidden = false;
    bool fullscreen = false;
    std::int32_t fullscreenWidth = 0;
    std::int32_t fullscreenHeight = 0;
    RateMode rateMode = RateMode::Display;
    std::uint32_t rate = 0;
    std::optional<ResizeAt> resizeAt;
    std::optional<std::uint64_t> removeDeviceAt;
    std::optional<LiveRate> liveRate;
    std::optional<SettingsHold> settingsHold;
    std::optional<SettingsMenuAt> settingsMenuAt;
    std::uint32_t scenePartWeight = 400;
    std::optional<std::uint32_t> sceneParts;
    std::uint8_t frameLatency = 0;       // 0 automatic, else 1 or 2
    std::uint8_t frameLatencySource = 0; // 0 nowhere, 1 the settings file, 2 --frame-latency
    std::uint32_t latency = 2;
    bool fastForward = false;
    bool vrr = false;
    bool noFocusWatch = false;
    std::string frameLog;
    std::string adapter;
    bool debug = false;
    bool debugReport = false;
    bool gpuCrashReport = false;
    bool gpuValidation = false;

    // Sound, controls and view
    bool sound = true;
    bool rumble = true;
    std::uint32_t padLayout = 0; // 0 game, 1 analog
    bool extraChaseCamera = false;

    // Graphics and developer switches
    bool rayShadows = false;
    bool rayReflections = false;
    bool textureFiltering = false;
    bool textureCompression = false;
    bool rtLighting = false;
    bool rtDebugMaterials = false;
    std::uint8_t antiAliasingKind = 0; // 0 taa (own), 1 dlaa, 2 fsr
    bool devAntiAliasing = false;
    std::optional<bool> devCarSplit;
    std::uint8_t devStencilRef = 0; // 0 auto, 1 off, 2 on
    std::uint32_t drawDistance = 0;
    bool rearMirror = false;

    // The game's menus and shots
    bool menus = false;
    bool browse = false;
    std::optional<std::uint8_t> jump;
    std::string screen;
    std::vector<std::uint64_t> shots;
    std::vector<std::uint64_t> flowShots;
    bool shotTimes = false;
    bool shotAsync = false;
    bool menusStates = false;
    std::optional<std::uint64_t> shotRace;
    std::vector<std::uint64_t> raceShots;
    std::vector<Press> racePresses;
    std::string save;

    // Recordings, environment and launch paths
    std::string record;
    std::string recordFlow;
    std::string playFlow;
    bool devWinKey = false;
    bool debugCameraCycle = false;
    std::uint32_t characterSkin = 0; // 0 auto, 1 cpu
    std::string careerFile;
    std::string lastRaceFile;
    std::string dlssFolder;
    SettingsMenuState settingsMenu;

    bool operator==(const RaceOptions&) const = default;

    // The anti-aliasing kind the run draws with: 0 own TAA, 1 DLAA, 2 FSR.
    std::uint8_t playedAntiAliasing() const;
    // Copies the five graphics toggles into the renderer's settings.
    void graphicsToggles(render::Settings& settings) const;
    // 0 texture filtering, 1 texture compression, 2 ray shadows, 3 ray
    // reflections, 4 ray-traced lighting; any other index changes nothing.
    void setGraphicsToggle(std::uint32_t index, bool on);
};

// A run someone plays: no --headless, --deterministic (or shot), --hidden or --expect.
bool playedByHand(const RaceOptions& options);
// A run with a window: neither --headless nor --deterministic.
bool windowed(const RaceOptions& options);

// Which settings a command-line switch decides, in this fixed order.
struct SettingOverrides {
    bool threads = false;
    bool windowSize = false;
    bool fullscreen = false;
    bool rate = false;
    bool vrr = false;
    bool adapter = false;
    bool sound = false;
    bool rumble = false;
    bool padLayout = false;
    bool extraChaseCamera = false;
    bool drawDistance = false;
    bool rayShadows = false;
    bool rayReflections = false;
    bool textureFiltering = false;
    bool textureCompression = false;
    bool rtLighting = false;
    bool antiAliasingKind = false;
    bool frameLatency = false;
    bool antiAliasing = false;
    bool operator==(const SettingOverrides&) const = default;
};

// The launch steps a run takes.
struct LaunchPolicy {
    bool writePlayerFiles = false;
    bool askToRepair = false;
    bool showDialogs = false;
    bool allowDiscSetUp = false;
    bool playedByHand = false;
    bool operator==(const LaunchPolicy&) const = default;
};

} // namespace varnel::host
