/*
 * Checks what the file systems have in common: checkPath splits a path into components or refuses
 * it with a message, joinComponents puts components back together, and openFile has a fallback
 * that reads by path. The path checks are tables of inputs with the exact result expected, and the
 * fallback runs on an in-memory file system that counts its reads and can be told to fail.
 */
#include "assets/disc/file_system.hpp"

#include "support/memory_file_system.hpp"

#include <gtest/gtest.h>

namespace varnel::assets {
namespace {

using Components = std::vector<std::string>;

// A file system with no handles of its own opens a file that reads by path.
TEST(OpenFile, WithoutHandlesAFileReadsThroughItsPath) {
    test::MemoryFileSystem files;
    files.addFile("DATA/FILE.BIN", "0123456789");
    auto opened = files.openFile("DATA/FILE.BIN");
    ASSERT_TRUE(opened.ok) << opened.error;
    std::vector<std::uint8_t> out(4);
    auto got = opened.value->read(3, out);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(std::string(out.begin(), out.end()), "3456");
    // One read through the handle is one read by path; opening the file added none to the count.
    EXPECT_EQ(files.readCalls(), 1u);
    EXPECT_EQ(files.openFile("DATA").error, "'DATA' is a directory");
    EXPECT_EQ(files.openFile("NONE").error, "'NONE' is not there");
    // The failure is set after opening and the handle still meets it, since each of its reads goes
    // back to the path.
    files.failPath("DATA/FILE.BIN", "the disc broke");
    EXPECT_EQ(opened.value->read(0, out).error, "the disc broke");
}

TEST(CheckPath, SplitsAcceptedPaths) {
    // One leading separator of either kind is dropped, so "/" and "\" mean the root, as "" does.
    // Dots are refused only when they are the whole component: "..." and "x." pass.
    const struct {
        std::string path;
        Components components;
    } cases[] = {
        {"", {}},
        {"/", {}},
        {"\\", {}},
        {"DATA", {"DATA"}},
        {"/DATA/FILE.BIN", {"DATA", "FILE.BIN"}},
        {"DATA/FILE.BIN", {"DATA", "FILE.BIN"}},
        {"\\DATA\\FILE.BIN", {"DATA", "FILE.BIN"}},
        {"a\\b/c", {"a", "b", "c"}},
        {"...", {"..."}},
        {".hidden/x.", {".hidden", "x."}},
        {"caf\xC3\xA9 with space", {"caf\xC3\xA9 with space"}},
    };
    for (const auto& c : cases) {
        const auto result = checkPath(c.path);
        ASSERT_TRUE(result.ok) << c.path << ": " << result.error;
        EXPECT_EQ(result.value, c.components) << c.path;
    }
}

TEST(CheckPath, RefusesWithThePathQuotedAsGiven) {
    // Only one leading separator is dropped, so "//A" still starts with an empty component, and
    // "A/" ends with one. Backslashes appear in the message as they were given; control bytes are
    // written as escapes.
    const struct {
        std::string path;
        std::string error;
    } cases[] = {
        {"A//B", "path 'A//B' has an empty component"},
        {"A/", "path 'A/' has an empty component"},
        {"//A", "path '//A' has an empty component"},
        {"\\/A", "path '\\/A' has an empty component"},
        {"A\\\\B", "path 'A\\\\B' has an empty component"},
        {".", "path '.' has a '.' or '..' component"},
        {"A/../B", "path 'A/../B' has a '.' or '..' component"},
        {"A\\.", "path 'A\\.' has a '.' or '..' component"},
        {":A", "path ':A' has a ':' in a component"},
        {"C:/A", "path 'C:/A' has a ':' in a component"},
        {"A/B:", "path 'A/B:' has a ':' in a component"},
        {"FILE.BIN:stream", "path 'FILE.BIN:stream' has a ':' in a component"},
        // A NUL would cut a host path short; other control bytes are refused alike,
        // and the message writes them out.
        {std::string("A\0B", 3), "path 'A\\0B' has a control character in a component"},
        {"A/B\n", "path 'A/B\\n' has a control character in a component"},
        {"\x1F", "path '\\x1F' has a control character in a component"},
        {"A\x7F", "path 'A\\x7F' has a control character in a component"},
        // The first fault met decides.
        {"A:/./", "path 'A:/./' has a ':' in a component"},
        {"./A:", "path './A:' has a '.' or '..' component"},
    };
    for (const auto& c : cases) {
        const auto result = checkPath(c.path);
        ASSERT_FALSE(result.ok) << c.path;
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.kind, core::kPlainFailure);
    }
}

TEST(JoinComponents, PutsOneSlashBetween) {
    EXPECT_EQ(joinComponents({}), "");
    EXPECT_EQ(joinComponents({"A"}), "A");
    EXPECT_EQ(joinComponents({"A", "b", "C.D"}), "A/b/C.D");
    // Splitting and joining brings a path into one form: the leading backslash goes and the other
    // becomes a slash.
    EXPECT_EQ(joinComponents(checkPath("\\x\\y/z").value), "x/y/z");
}

} // namespace
} // namespace varnel::assets
