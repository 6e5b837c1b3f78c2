#include "core/files.hpp"
#include "core/text.hpp"
#include "support/temp_dir.hpp"
#include "support/unusual_files.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include <sys/wait.h>
#include <unistd.h>

namespace varnel::core {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicWrite, MakesFoldersAndReplacesTheTarget) {
    TempDir dir;
    const fs::path target = dir / "a/b/varnel.ini";
    ASSERT_TRUE(writeFileAtomically(target, bytesOf("first")).ok);
    ASSERT_TRUE(writeFileAtomically(target, bytesOf("second")).ok);
    EXPECT_EQ(test::readFile(target), "second");
    ASSERT_TRUE(writeBytesAtomically((dir / "empty").string(), {}).ok);
    EXPECT_EQ(fs::file_size(dir / "empty"), 0u);
    EXPECT_EQ(namesIn(dir / "a/b"), std::vector<std::string>{"varnel.ini"});
}

TEST(AtomicWrite, InterruptionAtAnyStageBeforeTheMoveKeepsTheOldTarget) {
    for (WriteStage stop : {WriteStage::PartlyWritten, WriteStage::Flushed}) {
        TempDir dir;
        const fs::path target = dir / "career.vcar";
        test::writeFile(target, "old");
        auto result = writeFileAtomically(target, bytesOf("new bytes"), [&](WriteStage s) { return s != stop; });
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error,
                  stop == WriteStage::Flushed ? "interrupted after Flushed" : "interrupted after PartlyWritten");
        EXPECT_EQ(test::readFile(target), "old");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"career.vcar"});
    }
}

// A target that is a symbolic link keeps being one: the bytes go to the file
// it names (absolute or relative, through a chain), the temporary beside that
// file; a dangling link makes its file; a loop of links is refused.
TEST(AtomicWrite, ASymbolicLinkIsWrittenThrough) {
    TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "links");
    test::writeFile(dir / "real/career.vcar", "old");
    fs::create_symlink(dir / "real/career.vcar", dir / "links/absolute");
    fs::create_symlink("../real/career.vcar", dir / "links/relative");
    fs::create_symlink("relative", dir / "links/chain");
    fs::create_symlink("../real/new.vcar", dir / "links/dangling");
    int n = 0;
    for (const char* name : {"absolute", "relative", "chain"}) {
        SCOPED_TRACE(name);
        const std::string text = "bytes " + std::to_string(++n);
        ASSERT_TRUE(
            writeBytesAtomically((dir / "links" / name).string(), std::vector<std::uint8_t>(text.begin(), text.end()))
                .ok);
        EXPECT_TRUE(fs::is_symlink(dir / "links" / name));
        EXPECT_EQ(test::readFile(dir / "real/career.vcar"), text);
    }
    ASSERT_TRUE(writeFileAtomically(dir / "links/dangling", bytesOf("fresh")).ok);
    EXPECT_TRUE(fs::is_symlink(dir / "links/dangling"));
    EXPECT_EQ(test::readFile(dir / "real/new.vcar"), "fresh");
    EXPECT_EQ(namesIn(dir / "real"), (std::vector<std::string>{"career.vcar", "new.vcar"}));
    EXPECT_EQ(namesIn(dir / "links"), (std::vector<std::string>{"absolute", "chain", "dangling", "relative"}));

    fs::create_symlink("loop-b", dir / "links/loop-a");
    fs::create_symlink("loop-a", dir / "links/loop-b");
    EXPECT_EQ(writeFileAtomically(dir / "links/loop-a", bytesOf("x")).error,
              "cannot write " + (dir / "links/loop-a").string() + ": Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(dir / "links/loop-a"));
}

TEST(AtomicWrite, TemporaryNamesAreRandomDecimalSiblings) {
    const fs::path temp = randomTempSibling("/x/varnel.ini");
    const std::string name = temp.filename().string();
    ASSERT_EQ(name.rfind("varnel.ini.tmp-", 0), 0u);
    const std::string digits = name.substr(15);
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
}

TEST(AtomicWrite, UnwritableFolderFailsWithItsText) {
    TempDir dir;
    test::writeFile(dir / "file", "x");
    auto result = writeFileAtomically(dir / "file/inner", bytesOf("y"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("cannot make the folder of " + (dir / "file/inner").string() + ": ", 0), 0u);
}

TEST(CreateFileIfAbsent, MakesOnceAndNeverOverwrites) {
    TempDir dir;
    const fs::path target = dir / "varnel.ini";
    auto first = createFileIfAbsent(target, bytesOf("one"));
    ASSERT_TRUE(first.ok);
    EXPECT_TRUE(first.value);
    auto second = createFileIfAbsent(target, bytesOf("two"));
    ASSERT_TRUE(second.ok);
    EXPECT_FALSE(second.value);
    EXPECT_EQ(test::readFile(target), "one");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"varnel.ini"});
}

TEST(ReadFiles, QuoteThePathAndKeepBytes) {
    TempDir dir;
    test::writeFile(dir / "crlf.txt", std::string("a\r\nb\0c", 6));
    auto text = readTextFile(dir / "crlf.txt");
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(text.value, std::string("a\r\nb\0c", 6));
    test::writeFile(dir / "empty", "");
    EXPECT_EQ(readTextFile(dir / "empty").value, "");
    const std::string missing = (dir / "missing").string();
    EXPECT_EQ(readFileBytes(missing).error, "cannot open " + missing);
    EXPECT_EQ(readTextFile(missing).error, "cannot open " + missing);
}

// What is not a regular file is refused at once, by what it is, and a file
// past the reader's limit by its size; an empty file and one of exactly the
// limit read whole.
TEST(ReadFiles, OnlyARegularFileWithinTheLimitIsRead) {
    const ReadLimit limit{100, "a test file"};
    for (const test::UnusualFile& c : test::unusualFiles(100, "a test file")) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "in";
        c.make(path);
        EXPECT_EQ(readFileBytes(path.string(), limit).error, path.string() + c.says);
        EXPECT_EQ(readTextFile(path, limit).error, path.string() + c.says);
    }
    EXPECT_EQ(readFileBytes("/dev/zero", limit).error, "/dev/zero is a character device, not a regular file");
    EXPECT_EQ(readFileBytes("/dev/null").error, "/dev/null is a character device, not a regular file");
    TempDir dir;
    test::writeFile(dir / "empty", "");
    const auto empty = readFileBytes((dir / "empty").string(), limit);
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_TRUE(empty.value.empty());
    test::writeFile(dir / "full", std::string(100, 'x'));
    EXPECT_EQ(readFileBytes((dir / "full").string(), limit).value.size(), 100u);
}

// A FIFO with no writer would hold the reader in its open for ever: the
// refusal comes at once. (A writer opened after a second lets a reader
// that waits go on, so that such a reader fails here instead of hanging.)
TEST(ReadFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const fs::path fifo = dir / "career.vcar";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
    const auto started = std::chrono::steady_clock::now();
    const auto read = readFileBytes(fifo.string());
    const auto waited = std::chrono::steady_clock::now() - started;
    writer.join();
    EXPECT_EQ(read.error, fifo.string() + " is a FIFO, not a regular file");
    EXPECT_LT(waited, std::chrono::milliseconds(500));
}

// The messages quote a path as a terminal may be sent it: controls, C1
// controls and bytes that are not UTF-8 written out.
TEST(ReadFiles, AQuotedPathHasItsControlsWrittenOut) {
    TempDir dir;
    const std::string name = "a\x1B[2J\x07\xC2\x9B\xFF\xC3\xA9";
    const std::string shown = "a\\x1B[2J\\x07\\xC2\\x9B\\xFF\xC3\xA9";
    EXPECT_EQ(readFileBytes((dir / name).string()).error, "cannot open " + dir.path().string() + "/" + shown);
    EXPECT_EQ(readTextFile(dir / name).error, "cannot open " + dir.path().string() + "/" + shown);
    ::mkfifo((dir / name).c_str(), 0644);
    EXPECT_EQ(readFileBytes((dir / name).string()).error,
              dir.path().string() + "/" + shown + " is a FIFO, not a regular file");
}

TEST(PathText, LowerAsciiTouchesOnlyAsciiCapitals) {
    EXPECT_EQ(lowerAscii("AbZ-9 \xC3\x89t\xC3\xA9"), "abz-9 \xC3\x89t\xC3\xA9");
    EXPECT_EQ(pathText(pathFromUtf8("disc/\xC3\xA9.bin")), "disc/\xC3\xA9.bin");
    // Text from outside that is not UTF-8 names its file byte for byte.
    EXPECT_EQ(pathFromUtf8("caf\xE9.vcar").native(), "caf\xE9.vcar");
    EXPECT_FALSE(narrowPathText(fs::path(std::string("a\xFF"))).has_value());
    EXPECT_EQ(narrowPathText("a/b"), std::optional<std::string>("a/b"));
}

TEST(PathText, ControlBytesAreWrittenOut) {
    // A line feed would split the message, a NUL would cut it short.
    EXPECT_EQ(pathText(fs::path("a\nb/c\td\x01\x7F")), "a\\nb/c\\td\\x01\\x7F");
    EXPECT_EQ(escapeControls(std::string("x\0y\r", 4)), "x\\0y\\r");
    EXPECT_EQ(pathText(fs::path("caf\xE9 \xC3\xA9")), "caf\xE9 \xC3\xA9");
}

TEST(ShownText, ControlBytesAreWrittenOutAndALongTextIsCutPast80Characters) {
    EXPECT_EQ(shownText("plain"), "plain");
    EXPECT_EQ(shownText("\x1B[2Jred\n"), "\\x1B[2Jred\\n");
    const std::string eighty(80, 'a');
    EXPECT_EQ(shownText(eighty), eighty) << "80 characters are shown whole";
    EXPECT_EQ(shownText(eighty + "b"), eighty + "... (81 bytes)");
    EXPECT_EQ(shownText(std::string(100000, 'x')), std::string(80, 'x') + "... (100000 bytes)");
    // An escape is never split: the cut comes after the one that passes 80.
    EXPECT_EQ(shownText(std::string(79, 'a') + "\x01zz"), std::string(79, 'a') + "\\x01... (82 bytes)");
    // Nor a UTF-8 sequence: its continuation bytes stay with it.
    EXPECT_EQ(shownText(std::string(79, 'a') + "\xC3\xA9z"), std::string(79, 'a') + "\xC3\xA9... (82 bytes)");
}

TEST(ShownText, BytesThatAreNotWellFormedUtf8AreWrittenOutAsHex) {
    struct Case {
        std::string in;
        std::string shown;
    };
    const Case cases[] = {
        // Well-formed characters of two, three and four bytes stay as they are.
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8F\x81"},
        {"\xC2\xA0\xED\x9F\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xC2\xA0\xED\x9F\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
        // A Latin-1 byte, a stray continuation byte, bytes that start nothing.
        {"caf\xE9", "caf\\xE9"},
        {"a\x80z", "a\\x80z"},
        {"\xFF\xFE\xF5\xC0\xC1", "\\xFF\\xFE\\xF5\\xC0\\xC1"},
        // A sequence cut short, at the end or by an ASCII byte.
        {"a\xC3", "a\\xC3"},
        {"\xE2\x82z", "\\xE2\\x82z"},
        {"\xF0\x9F\x8F", "\\xF0\\x9F\\x8F"},
        // Overlong forms (of '/' and of NUL), a surrogate, a value past U+10FFFF.
        {"\xC0\xAF\xE0\x80\xAF", "\\xC0\\xAF\\xE0\\x80\\xAF"},
        {"\xC0\x80", "\\xC0\\x80"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        // C1 controls, which some terminals obey: U+009B is a one-byte CSI.
        {"\xC2\x9B"
         "31m\xC2\x80",
         "\\xC2\\x9B31m\\xC2\\x80"},
        // Mixed with control bytes, whose escapes stay as escapeControls writes them.
        {std::string("\x1B\xE9\0\x07", 4), "\\x1B\\xE9\\0\\x07"},
    };
    for (const Case& c : cases) EXPECT_EQ(shownText(c.in), c.shown) << ::testing::PrintToString(c.in);
    // An escaped byte is one unit for the cut, as a character is.
    EXPECT_EQ(shownText(std::string(79, 'a') + "\xFF\xFFz"), std::string(79, 'a') + "\\xFF... (82 bytes)");
}

TEST(FileErrors, NameTheSystemsErrorInWords) {
    TempDir dir;
    fs::create_directory(dir / "taken");
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    // Renaming over a folder: the words, not "error 21".
    const auto overFolder = writeFileAtomically(dir / "taken", bytes);
    ASSERT_FALSE(overFolder.ok);
    EXPECT_EQ(overFolder.error, "cannot replace " + (dir / "taken").string() + ": Is a directory");
    EXPECT_EQ(fileErrorText("cannot write", dir / "x", ENOSPC),
              "cannot write " + (dir / "x").string() + ": No space left on device (is the disk full?)");
    EXPECT_EQ(systemErrorText(EDQUOT), "Disk quota exceeded (is the disk full?)");
    EXPECT_EQ(systemErrorText(std::make_error_code(std::errc::permission_denied)), "Permission denied");
}

TEST(Folders, ProbesLeaveNothingBehind) {
    TempDir dir;
    EXPECT_TRUE(canWriteFolder(dir.path()));
    EXPECT_FALSE(canWriteFolder(dir / "missing"));
    EXPECT_FALSE(canWriteFolder({}));
    EXPECT_TRUE(probeWritable((dir / "out/shot.png").string()).ok);
    EXPECT_TRUE(namesIn(dir / "out").empty());
    EXPECT_TRUE(namesIn(dir.path()) == std::vector<std::string>{"out"});
}

// A run's output refused before the run names the file it would write and
// why; a file that is there is left as it was.
TEST(Folders, AProbeNamesTheFileAndTheReason) {
    TempDir dir;
    fs::create_directories(dir / "folder");
    test::writeFile(dir / "kept.png", "old picture");
    struct Case {
        std::string path;
        std::string error; // empty: writable
    };
    const std::vector<Case> cases = {
        {(dir / "kept.png").string(), ""},
        {(dir / "new.png").string(), ""},
        {(dir / "folder").string(), "cannot write " + (dir / "folder").string() + ": it is a folder, not a file"},
        {(dir / "folder").string() + "/",
         "cannot write " + (dir / "folder").string() + "/: it is a folder, not a file"},
        {"/proc/version", "cannot write /proc/version: no file can be made in /proc (No such file or directory)"},
        {"/proc/shot.png", "cannot write /proc/shot.png: no file can be made in /proc (No such file or directory)"},
    };
    for (const Case& c : cases) {
        const auto probed = probeWritable(c.path);
        EXPECT_EQ(probed.ok, c.error.empty()) << c.path;
        EXPECT_EQ(probed.ok ? std::string() : probed.error, c.error) << c.path;
    }
    EXPECT_EQ(test::readFile(dir / "kept.png"), "old picture");
    EXPECT_TRUE(namesIn(dir.path()) == (std::vector<std::string>{"folder", "kept.png"}));
}

// Runs body in a child process and returns its exit code.
template <class Body> int inChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LockFiles, AHeldLockReadsAsBusyToAnotherProcess) {
    TempDir dir;
    const fs::path path = dir / "varnel-unpack.lock";
    {
        LockFile lock = openLockFile(path);
        ASSERT_EQ(lock.state(), LockFile::Held);
        EXPECT_EQ(inChild([&] { return static_cast<int>(openLockFile(path).state()); }), LockFile::Busy);
        EXPECT_EQ(inChild([&] { return static_cast<int>(deleteFileUnlessInUse(path).state); }), DeleteResult::InUse);
        EXPECT_TRUE(fs::exists(path));
    }
    // Released: another process may take it and delete it.
    EXPECT_EQ(inChild([&] { return static_cast<int>(openLockFile(path).state()); }), LockFile::Held);
    EXPECT_EQ(deleteFileUnlessInUse(path).state, DeleteResult::Deleted);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(deleteFileUnlessInUse(path).state, DeleteResult::Deleted);
}

} // namespace
} // namespace varnel::core
