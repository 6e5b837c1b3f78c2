// What a player who starts the program the wrong way reads last: each
// refusal ends on the line that says what was wrong and the way out. The
// program runs from a folder of its own (a hard link), so its player's files
// are that folder's, with no display and no disc in the environment.

#include "host/live/child_process.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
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
    }
    ProgramRun run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), (dir / "program" / "varnel").string());
        return test::runCaptured(arguments, {{"DISPLAY", ""},
                                             {"WAYLAND_DISPLAY", ""},
                                             {"VARNEL_DISC_FOLDER", ""},
                                             {"VARNEL_DISC_CHD", ""},
                                             {"VARNEL_NO_UPDATE_CHECK", "1"},
                                             {"SDL_VIDEODRIVER", "dummy"},
                                             {"SDL_AUDIODRIVER", "dummy"}});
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
    for (const char* name : {"notgame", "image.iso", "short.chd", "image"}) {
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
        // Errors of the command line come last, no list of options after them.
        {{"--bogus"}, "varnel: unknown argument --bogus (varnel --help lists the options)", false},
        {{"--headless"},
         "varnel: --headless, --deterministic, --shot, --expect and a replay are options of --race (--shot and "
         "--deterministic also of --menus); without it varnel starts at the logo in a window and runs the default "
         "race after the title",
         false},
        // Options whose runs are not built refuse before anything is written.
        {{"--hidden", "--press-start-at", "1", "--flow-shots", "5"},
         "varnel: --flow-shots (the window's pictures of a hidden flow's ticks) is not built yet",
         false},
        // --save is the menus' (the flow's): a race refuses it.
        {{"--race", "--save", "career.vcar"},
         "varnel: --browse, --screen, --jump, --save and --menus-states are options of the game's menus (the flow, "
         "and --menus --shot): not of --race",
         false},
        {{"--screen", "title"}, "varnel: --screen (the menus' screen a run starts in) is not built yet", false},
        {{"--menus-states"},
         "varnel: --menus-states (a line at each change of the menus' screen or state) is not built yet",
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

TEST_F(PlayerMessages, WithoutADisplayTheFirstStartAsksNothingItCannotAsk) {
    const ProgramRun result = run({});
    EXPECT_EQ(result.exitCode, 2);
    // No box text tells the player to press a button that is not there.
    EXPECT_EQ(result.err.find("Press OK"), std::string::npos) << result.err;
}

} // namespace
} // namespace varnel::host::live
