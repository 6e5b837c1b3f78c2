/*
 * Checks where a finished race's recording is written: to a path asked for, numbered from the
 * second race on, and to a fixed last-race path. recordingResult takes both paths, the race number
 * and either the bytes or a failure, and reports the files written, an error for the asked path
 * and warnings for the last-race one. The tests compare that report with what is on disk.
 */
#include "replay/last_race.hpp"

#include "core/files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::host {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Recording = core::Outcome<Bytes>;

TEST(LastRace, NumberedRecordingPaths) {
    struct Case {
        const char* path;
        std::uint32_t n;
        const char* numbered;
    };
    // Numbers 0 and 1 leave the path alone. Otherwise the number goes before the last extension of
    // the file name; a dot in a folder name or at the start of the name begins no extension, so
    // there it goes at the end. An empty path stays empty, and bytes that are not UTF-8 pass
    // through unchanged.
    const Case cases[] = {
        {"out/try.vrpl", 0, "out/try.vrpl"},
        {"out/try.vrpl", 1, "out/try.vrpl"},
        {"out/try.vrpl", 3, "out/try.3.vrpl"},
        {"take", 3, "take.3"},
        {"a.b/c", 4, "a.b/c.4"},
        {"/x/.vrpl", 4, "/x/.vrpl.4"},
        {"x/a.tar.gz", 2, "x/a.tar.2.gz"},
        {"..", 2, "...2"},
        {"x/.", 2, "x/..2"},
        {"", 5, ""},
        {"d\xff\xfe/r\x80.vrpl", 12, "d\xff\xfe/r\x80.12.vrpl"},
    };
    for (const Case& c : cases) EXPECT_EQ(numberedRecordingPath(c.path, c.n), c.numbered) << c.path << " " << c.n;
}

TEST(LastRace, WhereARecordingGoes) {
    const Bytes bytes{'V', 'R', 'P', 'L', 1, 2, 3};
    const Recording good(bytes);
    const Recording refused = Recording::failure("the stage does not record its race");

    test::TempDir dir;
    const std::string last = (dir.path() / "last_race.vrpl").string();
    const std::string record = (dir.path() / "try.vrpl").string();
    const std::string numbered = (dir.path() / "try.2.vrpl").string();

    RecordingReport onlyLast = recordingResult("", last, 1, good);
    EXPECT_EQ(onlyLast.written, std::vector<std::string>{last});
    EXPECT_TRUE(onlyLast.recordError.empty());
    EXPECT_TRUE(onlyLast.warnings.empty());
    EXPECT_EQ(core::readFileBytes(last).value, bytes);

    // The asked path is written first and numbered; the last-race path keeps its name and is
    // replaced.
    RecordingReport both = recordingResult(record, last, 2, good);
    EXPECT_EQ(both.written, (std::vector<std::string>{numbered, last}));
    EXPECT_EQ(core::readFileBytes(numbered).value, bytes);
    EXPECT_FALSE(std::filesystem::exists(record)) << "race 2 has a name of its own";

    // One failure is reported twice, as the error for the asked path and as a warning for the last
    // race.
    RecordingReport failed = recordingResult(record, last, 3, refused);
    EXPECT_TRUE(failed.written.empty());
    EXPECT_EQ(failed.recordError, "the stage does not record its race");
    EXPECT_EQ(failed.warnings,
              std::vector<std::string>{"the last race could not be recorded: the stage does not record its race"});
    EXPECT_EQ(core::readFileBytes(last).value, bytes) << "a failed recording leaves the last race as it was";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "try.3.vrpl"));

    // An empty path means that nothing is wanted there, so with both empty there is nothing to
    // report.
    RecordingReport none = recordingResult("", "", 1, good);
    EXPECT_TRUE(none.written.empty() && none.recordError.empty() && none.warnings.empty());
}

TEST(LastRace, AFailedWriteIsAnErrorOnlyForTheRecordPath) {
    test::TempDir dir;
    const Bytes bytes{1, 2, 3};
    // A folder that is a file cannot hold a recording.
    ASSERT_TRUE(core::writeBytesAtomically((dir.path() / "plain").string(), bytes).ok);
    const std::string blocked = (dir.path() / "plain" / "r.vrpl").string();
    const std::string last = (dir.path() / "last_race.vrpl").string();

    // A failure at the asked path does not keep the last race from being written.
    RecordingReport recordBlocked = recordingResult(blocked, last, 1, Recording(bytes));
    EXPECT_FALSE(recordBlocked.recordError.empty());
    EXPECT_EQ(recordBlocked.written, std::vector<std::string>{last});
    EXPECT_TRUE(recordBlocked.warnings.empty());

    // The same blocked path in the other role gives a warning only.
    RecordingReport lastBlocked = recordingResult("", blocked, 1, Recording(bytes));
    EXPECT_TRUE(lastBlocked.recordError.empty());
    ASSERT_EQ(lastBlocked.warnings.size(), 1u);
    EXPECT_EQ(lastBlocked.warnings[0].rfind("the last race could not be recorded: ", 0), 0u) << lastBlocked.warnings[0];
}

} // namespace
} // namespace varnel::host
