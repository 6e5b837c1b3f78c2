// What a player who starts the program the wrong way reads last: each
// refusal ends on the line that says what was wrong and the way out. The
// program runs from a folder of its own (a hard link), so its player's files
// are that folder's, with no display and no disc in the environment.

#include "host/live/child_process.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace varnel::host::live {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;

std::string lastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const std::size_t feed = trimmed.rfind('\n');
    return feed == std::string::npos ? trimmed : trimmed.substr(feed + 1);
}

class PlayerMessages : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "program");
        fs::create_hard_link(VARNEL_PROGRAM, dir / "program" / "varnel");
        fs::create_directories(dir / "notgame");
        std::ofstream(dir / "notgame" / "README.TXT") << "holiday pictures\n";
        std::ofstream(dir / "image.iso") << "an ISO image\n";
        std::ofstream(dir / "notes.txt") << "not a disc\n";
        std::ofstream(dir / "fake.chd") << "not a CHD either\n";
    }
    ProgramRun run(std::vector<std::string> arguments,
                   const std::vector<std::pair<std::string, std::string>>& extra = {}) const {
        arguments.insert(arguments.begin(), (dir / "program" / "varnel").string());
        std::vector<std::pair<std::string, std::string>> environment = {{"DISPLAY", ""},
                                                                        {"WAYLAND_DISPLAY", ""},
                                                                        {"VARNEL_DISC_FOLDER", ""},
                                                                        {"VARNEL_DISC_CHD", ""},
                                                                        {"VARNEL_NO_UPDATE_CHECK", "1"},
                                                                        {"SDL_VIDEODRIVER", "dummy"},
                                                                        {"SDL_AUDIODRIVER", "dummy"}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return test::runCaptured(arguments, environment);
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    test::TempDir dir;
};

struct MessageCase {
    std::vector<std::string> arguments; // "@name" is the path of that file or folder of the fixture
    std::string lastLine;               // "@name" likewise
    bool writesSettings;                // varnel.ini is made before the refusal
};

std::string withPaths(std::string text, const fs::path& dir) {
    for (const char* name : {"notgame", "image.iso", "short.chd", "image", "notes.txt", "fake.chd"}) {
        const std::string marker = std::string("@") + name;
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
            text.replace(at, marker.size(), (dir / name).string());
    }
    return text;
}

TEST_F(PlayerMessages, EachRefusalEndsOnWhatWasWrongAndTheWayOut) {
    const std::vector<MessageCase> cases = {
        {{},
         "varnel: the disc is not set up: no disc was chosen; name the disc with --disc <CHD or folder>, "
         "VARNEL_DISC_FOLDER or VARNEL_DISC_CHD",
         true},
        {{"--disc", "@notgame"},
         "varnel: @notgame is not the game's disc: a folder of the disc's files has SYSTEM.CNF at its top, and this "
         "one has none; name the folder the disc's files were copied into, or the disc's CHD",
         true},
        {{"--race", "--headless", "--ticks", "5", "--disc", "@notgame"},
         "varnel: @notgame is not the game's disc: a folder of the disc's files has SYSTEM.CNF at its top, and this "
         "one has none; name the folder the disc's files were copied into, or the disc's CHD",
         false},
        {{"@notgame"},
         "varnel: @notgame is a folder, not a replay: a folder of the game's files is the disc, named with --disc "
         "(varnel --disc @notgame)",
         false},
        {{"--race", "@notgame"},
         "varnel: @notgame is a folder, not a replay: a folder of the game's files is the disc, named with --disc "
         "(varnel --disc @notgame)",
         false},
        {{"@image.iso"},
         "varnel: @image.iso is an ISO image, which Varnel does not read: make a CHD of it (chdman createcd -i "
         "@image.iso -o @image.chd, then varnel @image.chd) or copy the disc's files into a folder (varnel --disc "
         "FOLDER)",
         false},
        {{"@short.chd"},
         "varnel: the disc is not set up: the disc image is damaged or incomplete (@short.chd: not a CHD this can "
         "read (the hunk map is damaged (outside the file))): make or copy it again",
         true},
        // A file given as the disc that is no disc image is named as such, before any reader of the game needs it.
        {{"--disc", "@fake.chd"},
         "varnel: @fake.chd cannot be read as the game's disc (@fake.chd: not a CHD this can read (not a CHD file)): "
         "name a CHD image of the game's disc, or the folder its files were copied into",
         true},
        // A lone file that is neither a CHD nor a replay of --race.
        {{"@notes.txt"},
         "varnel: @notes.txt is not a disc image: a CHD image of the disc, its name ending in .chd, starts the game "
         "(varnel DISC.chd), a folder of the disc's files is named with --disc, and a replay plays with varnel --race "
         "REPLAY.vrpl",
         false},
        // Errors of the command line come last, no list of options after them.
        {{"--bogus"}, "varnel: unknown argument --bogus (varnel --help lists the options)", false},
        {{"--headless"},
         "varnel: --headless, --deterministic, --shot, --expect and a replay are options of --race (--shot and "
         "--deterministic also of --menus); without it varnel starts at the logo in a window and shows the menus "
         "after the title",
         false},
        // Flow shots that cannot be written refuse before anything is written.
        {{"--hidden", "--press-start-at", "1", "--flow-shots", "9,5", "--out", "/proc/shot.png"},
         "varnel: --flow-shots: cannot write /proc/shot-5.png: no file can be made in /proc (No such file or "
         "directory)",
         false},
        // --save is the menus' (the flow's): a race refuses it.
        {{"--race", "--save", "career.vcar"},
         "varnel: --browse, --screen, --jump, --save and --menus-states are options of the game's menus (the flow, "
         "and --menus --shot): not of --race",
         false},
    };

    // A CHD cut short inside its hunk map, as a download that stopped early.
    {
        const char* binary = std::getenv("VARNEL_BINARY_DIR");
        ASSERT_NE(binary, nullptr) << "run through ctest, which names the build folder";
        const fs::path build(binary);
        test::runProgram(
            {(build / "mkdisc").string(), (build / "../../tools/demo/disc.txt").string(), "--chd", path("whole.chd")});
        std::ifstream whole(path("whole.chd"), std::ios::binary);
        std::string bytes(200, '\0');
        whole.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_EQ(whole.gcount(), 200);
        std::ofstream(path("short.chd"), std::ios::binary) << bytes;
    }

    for (const MessageCase& c : cases) {
        std::vector<std::string> arguments;
        std::string shown;
        for (const std::string& argument : c.arguments) {
            arguments.push_back(withPaths(argument, dir.path()));
            shown += argument + " ";
        }
        fs::remove(dir / "program" / "varnel.ini");
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << shown << result.err;
        EXPECT_EQ(lastLine(result.err), withPaths(c.lastLine, dir.path())) << shown << result.err;
        EXPECT_EQ(fs::exists(dir / "program" / "varnel.ini"), c.writesSettings) << shown;
        // No refusal unpacks anything, nor leaves a half-made unpack.
        EXPECT_FALSE(fs::exists(dir / "program" / "disc")) << shown;
        EXPECT_FALSE(fs::exists(dir / "program" / "disc.part")) << shown;
    }
}

// The synthetic disc made by mkdisc into `folder`.
void makeDemoDisc(const fs::path& folder) {
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    ASSERT_NE(binary, nullptr) << "run through ctest, which names the build folder";
    const fs::path build(binary);
    test::runProgram({(build / "mkdisc").string(), (build / "../../tools/demo/disc.txt").string(), folder.string()});
    ASSERT_TRUE(fs::exists(folder / "SYSTEM.CNF"));
}

// A copy of the disc whose archive entry has every word that reads as a
// float of a plausible size (a biased exponent of 101 to 159) set to 1e30,
// as a disc damaged in its numbers. The entry is stored unpacked.
void damageFloats(const fs::path& disc, const fs::path& copy, std::uint32_t entry) {
    fs::copy(disc, copy, fs::copy_options::recursive);
    const std::string executable = test::readFile(copy / "SXPR_275.14");
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, executable.data() + at, 4);
        return value;
    };
    const std::size_t row = 0x10D258 + 16 * std::size_t{entry};
    ASSERT_LE(row + 16, executable.size());
    const std::size_t start = std::size_t{word(row)} * 2048;
    const std::size_t stored = word(row + 8);
    ASSERT_EQ(stored, word(row + 12)) << "entry " << entry << " is packed";
    std::string archive = test::readFile(copy / "T7.ALL");
    ASSERT_LE(start + stored, archive.size());
    const float huge = 1e30f;
    std::size_t changed = 0;
    for (std::size_t at = start; at + 4 <= start + stored; at += 4) {
        std::uint32_t value = 0;
        std::memcpy(&value, archive.data() + at, 4);
        const std::uint32_t exponent = (value >> 23) & 0xFF;
        if (exponent <= 100 || exponent >= 160) continue;
        std::memcpy(archive.data() + at, &huge, 4);
        ++changed;
    }
    ASSERT_GT(changed, 0u);
    std::ofstream(copy / "T7.ALL", std::ios::binary | std::ios::trunc) << archive;
}

struct RunCase {
    std::vector<std::string> arguments; // "@name" is the path of that file or folder of the fixture
    std::vector<std::pair<std::string, std::string>> environment;
    int exitCode;
    std::string lastLine; // "@name" likewise
    bool loads;           // the race is loaded before the refusal
};

std::string withFixture(std::string text, const fs::path& dir) {
    for (const char* name : {"course", "camera", "disc", "folder"}) {
        const std::string marker = std::string("@") + name;
        for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
            text.replace(at, marker.size(), (dir / name).string());
    }
    return text;
}

// One fault, one exit code, whatever the run: a routine of the race refusing
// damaged data stops the race early (1) and names the data; a frame that
// cannot be drawn is an error (2). Output files and the environment are
// refused before the disc is opened, naming the file and the reason.
TEST_F(PlayerMessages, EachRunKindGivesAFaultOneExitCodeAndNamesWhatIsWrong) {
    ASSERT_NO_FATAL_FAILURE(makeDemoDisc(dir / "disc"));
    ASSERT_NO_FATAL_FAILURE(damageFloats(dir / "disc", dir / "course", 255)); // group 2's course pack
    ASSERT_NO_FATAL_FAILURE(damageFloats(dir / "disc", dir / "camera", 470)); // its camera path
    fs::create_directories(dir / "folder");

    const std::string course = "a function refused at tick 0: courseLookUp: the point is in no segment; the data "
                               "at fault: the course data (the course pack of group 2, sub 0) is damaged or not the "
                               "game's";
    const std::string camera = "varnel: frame 0: the camera has no projection (planes or field of view out of "
                               "range); the data at fault: the camera path of group 2, sub 0 (the race-start "
                               "flyover's shots) is damaged or not the game's";
    const std::string threads = "varnel: VARNEL_DEVICE_THREADS is '%', not a number of drawing threads from 1 to "
                                "16: set it to one, or unset it to draw on every processor (up to 16)";
    const auto threadsText = [&threads](const std::string& value) {
        std::string text = threads;
        text.replace(text.find('%'), 1, value);
        return text;
    };
    const std::vector<std::string> small = {"--size", "160x112"};
    const auto with = [&small](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), small.begin(), small.end());
        return arguments;
    };
    const std::vector<RunCase> cases = {
        {{"--race", "--headless", "--disc", "@course"}, {}, 1, "varnel: the race stopped early: " + course, true},
        {with({"--race", "--disc", "@course", "--shot", "100", "--out", "@folder/shot.png"}),
         {},
         1,
         "varnel: --shot 100: the race stopped first: " + course,
         true},
        {with({"--race", "--disc", "@course", "--shot-range", "0-100", "--out", "@folder/range"}),
         {},
         1,
         "varnel: --shot-range 0-100: the race stopped first: " + course,
         true},
        {with({"--race", "--disc", "@course", "--deterministic", "--ticks", "100"}),
         {},
         1,
         "varnel: the race stopped early: " + course,
         true},
        {{"--race", "--headless", "--disc", "@camera"}, {}, 2, camera, true},
        {with({"--race", "--disc", "@camera", "--shot", "100", "--out", "@folder/shot.png"}), {}, 2, camera, true},
        {with({"--race", "--disc", "@camera", "--deterministic", "--ticks", "100"}), {}, 2, camera, true},
        // A race with no replay runs 3,600 ticks, however many --ticks asks.
        {{"--race", "--headless", "--disc", "@disc", "--ticks", "5000", "--race-press", "view@4000"},
         {},
         2,
         "varnel: --race-press view@4000 is past the run's last tick (the run steps 3600 ticks, 0 to 3599)",
         true},
        // Output files that cannot be written: before the load.
        {{"--race", "--disc", "@disc", "--shot", "5", "--out", "@folder"},
         {},
         2,
         "varnel: --shot: cannot write @folder: it is a folder, not a file",
         false},
        {{"--race", "--disc", "@disc", "--shot", "5", "--out", "/proc/version"},
         {},
         2,
         "varnel: --shot: cannot write /proc/version: no file can be made in /proc (No such file or directory)",
         false},
        {{"--race", "--disc", "@disc", "--shot-range", "0-5", "--out", "/proc/race"},
         {},
         2,
         "varnel: --shot-range: cannot write /proc/race-000000.png: no file can be made in /proc (No such file or "
         "directory)",
         false},
        {{"--race", "--disc", "@disc", "--shot", "5", "--out", "@folder/shot.png", "--sound-out", "@folder"},
         {},
         2,
         "varnel: --sound-out: cannot write @folder: it is a folder, not a file",
         false},
        // The menus shot's picture, and the first of its --shots.
        {{"--menus", "--disc", "@disc", "--shot", "5", "--out", "@folder"},
         {},
         2,
         "varnel: --shot: cannot write @folder: it is a folder, not a file",
         false},
        {{"--menus", "--disc", "@disc", "--shot", "5", "--shots", "3,1", "--out", "/proc/menu"},
         {},
         2,
         "varnel: --shots: cannot write /proc/menu-3.png: no file can be made in /proc (No such file or directory)",
         false},
        // A bad device thread count: before the load, in every run.
        {{"--race", "--disc", "@disc", "--shot", "5", "--out", "@folder/shot.png"},
         {{"VARNEL_DEVICE_THREADS", "abc"}},
         2,
         threadsText("abc"),
         false},
        {{"--race", "--disc", "@disc", "--shot", "5", "--out", "@folder/shot.png"},
         {{"VARNEL_DEVICE_THREADS", "17"}},
         2,
         threadsText("17"),
         false},
        {{"--race", "--disc", "@disc", "--shot", "5", "--out", "@folder/shot.png"},
         {{"VARNEL_DEVICE_THREADS", "0"}},
         2,
         threadsText("0"),
         false},
        {{"--race", "--headless", "--disc", "@disc", "--ticks", "5"},
         {{"VARNEL_DEVICE_THREADS", "-3"}},
         2,
         threadsText("-3"),
         false},
        {{"--race", "--headless", "--disc", "@disc", "--ticks", "5"},
         {{"VARNEL_DEVICE_THREADS", "4\x1b[31m"}},
         2,
         threadsText("4\\x1B[31m"),
         false},
    };
    for (const RunCase& c : cases) {
        std::vector<std::string> arguments;
        std::string shown;
        for (const std::string& argument : c.arguments) {
            arguments.push_back(withFixture(argument, dir.path()));
            shown += argument + " ";
        }
        const ProgramRun result = run(arguments, c.environment);
        EXPECT_EQ(result.exitCode, c.exitCode) << shown << result.err;
        EXPECT_EQ(lastLine(result.err), withFixture(c.lastLine, dir.path())) << shown << result.err;
        EXPECT_EQ(result.out.find("\nload: ") != std::string::npos, c.loads) << shown << result.out;
    }
    // No refusal before the load left a file where the run would write.
    EXPECT_FALSE(fs::exists(dir / "folder" / "shot.png"));
}

TEST_F(PlayerMessages, WithoutADisplayTheFirstStartAsksNothingItCannotAsk) {
    const ProgramRun result = run({});
    EXPECT_EQ(result.exitCode, 2);
    // No box text tells the player to press a button that is not there.
    EXPECT_EQ(result.err.find("Press OK"), std::string::npos) << result.err;
}

} // namespace
} // namespace varnel::host::live
