/*
 * Tests which disc chooseDisc settles on: one named in the request, one the settings name, a
 * finished unpack, or a CHD image that was dropped or picked. A Fixture holds the request, a
 * temporary folder for the player's files and a FakeUi, and choose() passes them on with
 * fakeOpener, so no real CHD image or dialog is needed. The unpacking itself is real: showProgress
 * runs the job it is given, which writes the folder "disc" that the tests then read. FakeUi's list
 * of calls grows over repeated choose() calls on one fixture, so comparing it checks what was
 * asked and in what order.
 */
#include "host/disc_choice.hpp"

#include "host/disc_manifest.hpp"
#include "support/memory_file_system.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

namespace fs = std::filesystem;
using core::Outcome;
using test::TempDir;

// Records what the set-up asked and told; answers as a test says.
class FakeUi : public DiscSetupUi {
public:
    bool confirm = true;
    // Empty stands for a chooser closed without a pick.
    std::optional<fs::path> chd;
    std::vector<std::string> calls;

    bool confirmFirstStart(const fs::path& folder) override {
        // Just the last part of the path is recorded, as the temporary folder differs from run to
        // run; a first start into player / "disc" gives "confirm disc".
        calls.push_back("confirm " + folder.filename().string());
        return confirm;
    }
    std::optional<fs::path> chooseChd() override {
        calls.push_back("choose");
        return chd;
    }
    void tell(const std::string& title, const std::string&, bool isError) override {
        // The message body is left out of the record; the tests check the wording through
        // DiscChoice::failure instead.
        calls.push_back(std::string(isError ? "error " : "notice ") + title);
    }
    DiscExtraction showProgress(const ExtractionJob& job) override {
        calls.push_back("progress");
        // Runs the job at once on the calling thread with an empty progress callback, so the
        // unpack has ended when this returns and nothing can cancel it.
        return job({});
    }
};

// SYSTEM.CNF has 27 bytes with its line feed and A.BIN has 3, which gives the "2 files, 30 bytes"
// the first-start test expects. A change to either text changes that report and the sizes in the
// manifest.
std::unique_ptr<test::MemoryFileSystem> smallDisc() {
    auto disc = std::make_unique<test::MemoryFileSystem>();
    disc->addFile("SYSTEM.CNF", "BOOT2 = cdrom0:\\GAME.ELF;1\n");
    disc->addFile("DATA/A.BIN", "abc");
    return disc;
}

// Opens "good.chd" as the small disc and refuses anything else.
Outcome<std::unique_ptr<assets::FileSystem>> fakeOpener(const fs::path& path) {
    using Result = Outcome<std::unique_ptr<assets::FileSystem>>;
    // The length 52 is passed because the text holds a NUL: built from the pointer alone, the
    // string would end after "B". It counts the characters without the closing NUL and must follow
    // any change of the text.
    if (path.filename() == "feed.chd")
        return Result::failure(std::string("the root directory: 'A\nB\0C' is not a name this reads", 52));
    // A refusal worded as an unreadable CHD must come out as a damaged image, while the plain
    // refusal below must come out as a wrong disc.
    if (path.filename() == "short.chd")
        return Result::failure("short.chd: not a CHD this can read (the hunk map is damaged (outside the file))");
    // Just the file name is compared, so the tests can hand over paths at which no file was ever
    // written.
    if (path.filename() != "good.chd") return Result::failure("'SYSTEM.CNF' is not on the disc");
    return Result(std::unique_ptr<assets::FileSystem>(smallDisc()));
}

// Starts from the most permissive request, with set-up and asking both allowed and no disc named;
// each test narrows it from there.
struct Fixture {
    TempDir player;
    FakeUi ui;
    DiscRequest request;

    Fixture() {
        request.setUpAllowed = true;
        request.mayAsk = true;
        request.playerFiles = player.path();
    }
    DiscChoice choose() { return chooseDisc(request, ui, fakeOpener); }
    // A finished unpack in the folder "disc".
    void unpackOnce() {
        auto disc = smallDisc();
        // A failed ASSERT leaves this helper but not the test that called it, which then runs on
        // without the unpacked folder.
        ASSERT_EQ(unpackDisc(*disc, player / "disc", {}).kind, DiscExtraction::Done);
    }
};

// A named disc is taken as it stands: the path need not exist here, nothing is asked, and no
// setting is handed back to be stored.
TEST(DiscChoice, ANamedDiscWinsAndADroppedImageIsReported) {
    Fixture f;
    f.request.namedDisc = "/games/corvessa";
    f.request.droppedChd = "/downloads/good.chd";
    const DiscChoice choice = f.choose();
    EXPECT_EQ(choice.path, "/games/corvessa");
    EXPECT_FALSE(choice.failed);
    EXPECT_FALSE(choice.setting.has_value());
    EXPECT_EQ(choice.report, std::vector<std::string>{"the disc image dropped on varnel is not used: a disc is set "
                                                      "up already (/games/corvessa)"});
    EXPECT_TRUE(f.ui.calls.empty());
}

// Ending with no disc is not a failure when the run may not set one up or may not ask; the caller
// sees an empty path with failed still false.
TEST(DiscChoice, WithoutSetUpOrAskingNothingIsChosen) {
    Fixture f;
    f.request.setUpAllowed = false;
    DiscChoice noSetUp = f.choose();
    EXPECT_TRUE(noSetUp.path.empty());
    EXPECT_FALSE(noSetUp.failed);
    f.request.droppedChd = f.player / "good.chd"; // a run that sets up nothing says so
    EXPECT_EQ(f.choose().report, std::vector<std::string>{"the disc image dropped on varnel is not used: this run "
                                                          "sets up no disc"});
    f.request.droppedChd.clear();
    f.request.setUpAllowed = true;
    f.request.mayAsk = false;
    DiscChoice noAsking = f.choose();
    EXPECT_TRUE(noAsking.path.empty());
    EXPECT_FALSE(noAsking.failed);
    EXPECT_TRUE(f.ui.calls.empty());
}

TEST(DiscChoice, TheSettingsDiscIsUsedWhileItHolds) {
    Fixture f;
    test::writeFile(f.player / "mine.chd", "not checked here");
    f.request.settingsDisc = "mine.chd"; // relative to the player's files
    EXPECT_EQ(f.choose().path, f.player / "mine.chd");

    // A folder whose manifest no longer holds: reported, then the search goes on.
    f.unpackOnce();
    // Moved away because a finished unpack left in "disc" would be found by the search that
    // follows, and the choice would succeed instead of ending without a disc.
    fs::rename(f.player / "disc", f.player / "elsewhere");
    // Cuts the file from the 3 bytes the manifest lists to 2, so the size check alone is what
    // refuses the folder.
    test::writeFile(f.player / "elsewhere/DATA/A.BIN", "ab");
    f.request.settingsDisc = (f.player / "elsewhere").string();
    // Declining the first question ends the search there. It stays declined for the "gone" case
    // below.
    f.ui.confirm = false;
    const DiscChoice broken = f.choose();
    ASSERT_EQ(broken.report.size(), 1u);
    EXPECT_EQ(broken.report[0], "the disc varnel.ini names cannot be used: " +
                                    (f.player / "elsewhere/DATA/A.BIN").string() + " has 2 bytes, the manifest says 3");
    EXPECT_EQ(broken.failure, "no disc was chosen");

    f.request.settingsDisc = "gone";
    const DiscChoice missing = f.choose();
    EXPECT_EQ(missing.report[0], "the disc varnel.ini names cannot be used: " + (f.player / "gone").string() +
                                     " has no varnel-disc.manifest");
}

// The setting comes back as "disc" and not as a full path, matching how a relative settings disc
// is looked up below the player's files.
TEST(DiscChoice, AFinishedUnpackIsUsedAndTheSettingsLearnIt) {
    Fixture f;
    f.unpackOnce();
    const DiscChoice choice = f.choose();
    EXPECT_EQ(choice.path, f.player / "disc");
    EXPECT_EQ(choice.setting, std::optional<std::string>("disc"));
    EXPECT_TRUE(f.ui.calls.empty());
}

TEST(DiscChoice, FirstStartFromADroppedOrChosenImage) {
    {
        Fixture f;
        // Dropping the image counts as consent: the calls hold "progress" alone, with neither the
        // confirmation nor the chooser before it.
        f.request.droppedChd = f.player / "good.chd";
        const DiscChoice choice = f.choose();
        ASSERT_FALSE(choice.failed) << choice.failure;
        EXPECT_EQ(choice.path, f.player / "disc");
        EXPECT_EQ(choice.setting, std::optional<std::string>("disc"));
        EXPECT_EQ(f.ui.calls, std::vector<std::string>{"progress"});
        ASSERT_EQ(choice.report.size(), 2u);
        EXPECT_EQ(choice.report[0], "setting up the disc from " + (f.player / "good.chd").string());
        // rfind from position 0 gives 0 just when the text starts with this prefix, which leaves
        // out the folder's path that differs per run. The manifest also lies in the folder but is
        // not among the 2 files counted.
        EXPECT_EQ(choice.report[1].rfind("unpacked the disc: 2 files, 30 bytes, into ", 0), 0u) << choice.report[1];
        EXPECT_TRUE(readManifest(f.player / "disc").ok);
    }
    {
        Fixture f;
        f.ui.chd = f.player / "good.chd";
        const DiscChoice choice = f.choose();
        EXPECT_FALSE(choice.failed);
        EXPECT_EQ(f.ui.calls, (std::vector<std::string>{"confirm disc", "choose", "progress"}));
    }
}

// Each way a first start can end without a disc, with the exact failure text and the questions
// asked up to that point. No case reaches "progress", because the opener refuses the image before
// any unpack begins.
TEST(DiscChoice, RefusalsAndCancels) {
    struct Case {
        const char* name;
        bool confirm;
        std::optional<fs::path> chd;
        std::string failure;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"declined", false, std::nullopt, "no disc was chosen", {"confirm disc"}},
        {"chooser closed", true, std::nullopt, "no disc was chosen", {"confirm disc", "choose"}},
        {"not the game",
         true,
         "other.chd",
         "not a disc image Varnel can use: 'SYSTEM.CNF' is not on the disc",
         {"confirm disc", "choose", "error Varnel: not the game's disc"}},
        // An image cut short is named so, and is not taken for another game's.
        {"cut short",
         true,
         "short.chd",
         "the disc image is damaged or incomplete (short.chd: not a CHD this can read (the hunk map is damaged "
         "(outside the file))): make or copy it again",
         {"confirm disc", "choose", "error Varnel: the disc image is damaged"}},
        // A name from the disc with a line feed and a NUL stays one whole line.
        {"a name with a line feed",
         true,
         "feed.chd",
         "not a disc image Varnel can use: the root directory: 'A\\nB\\0C' is not a name this reads",
         {"confirm disc", "choose", "error Varnel: not the game's disc"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.ui.confirm = c.confirm;
        f.ui.chd = c.chd;
        const DiscChoice choice = f.choose();
        EXPECT_TRUE(choice.failed) << c.name;
        EXPECT_EQ(choice.failure, c.failure) << c.name;
        EXPECT_EQ(f.ui.calls, c.calls) << c.name;
        // A refusal must leave no folder behind, or a later start could meet it where a finished
        // unpack is looked for.
        EXPECT_FALSE(fs::exists(f.player / "disc")) << c.name;
    }
}

// A folder that exists and a path that does not are refused with the same text, before any reading
// as a CHD.
TEST(DiscChoice, CheckedOpenerRefusesWhatIsNotAFile) {
    TempDir dir;
    EXPECT_EQ(openCheckedDisc(dir.path()).error, "not a file");
    EXPECT_EQ(openCheckedDisc(dir / "missing.chd").error, "not a file");
}

} // namespace
} // namespace varnel::host
