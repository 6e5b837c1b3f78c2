/*
 * Tests readManifest on small folders written by hand: a manifest is a version line followed by
 * lines of digest, size and path, and each listed file must be present with the listed size. The
 * first test holds what is tolerated, the second pins the exact error for each kind of refusal.
 */
#include "host/disc_manifest.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::host {
namespace {

using test::TempDir;
using test::writeFile;

// Well formed at 64 hex digits but not the digest of any file here; it passes because reading the
// manifest does not hash the files.
const std::string kDigest(64, 'a');

TEST(Manifest, AcceptsPresentFilesOfTheListedSize) {
    TempDir dir;
    writeFile(dir / "SYSTEM.CNF", "12345");
    writeFile(dir / "DATA/MY FILE.BIN ", "xy"); // a trailing space is part of the name
    writeFile(dir / "varnel-unpack.lock", "");  // files not listed do not matter
    // The run of spaces around the size 2 is skipped, while the space before the line feed still
    // belongs to the path. Trimming the line's end would look for a file that does not exist.
    writeFile(dir / "varnel-disc.manifest",
              "varnel-disc 1\n" + kDigest + " 5 SYSTEM.CNF\n" + kDigest + "   2   DATA/MY FILE.BIN \n");
    const auto read = readManifest(dir.path());
    EXPECT_TRUE(read.ok) << read.error;
    // The last line may lack its line feed; contents are not compared.
    writeFile(dir / "varnel-disc.manifest", "varnel-disc 1\n" + std::string(64, 'f') + " 5 SYSTEM.CNF");
    EXPECT_TRUE(readManifest(dir.path()).ok);
}

TEST(Manifest, RefusalsNameWhatIsWrong) {
    struct Case {
        const char* name;
        std::string text;    // manifest text; empty: no manifest at all
        std::string failure; // after the folder's own text is put in for "@"
    };
    const std::string good = kDigest + " 5 SYSTEM.CNF\n";
    // The version line must match exactly, so a carriage return after the 1 is refused like
    // another version. A bad line is quoted whole after the colon, which is why the blank line's
    // message ends in a bare space.
    const std::vector<Case> cases = {
        {"missing", "", "@ has no varnel-disc.manifest"},
        {"carriage returns", "varnel-disc 1\r\n" + good, "@/varnel-disc.manifest is not a manifest of this version"},
        {"other version", "varnel-disc 2\n" + good, "@/varnel-disc.manifest is not a manifest of this version"},
        {"no file line", "varnel-disc 1\n", "the manifest in @ lists no file"},
        {"blank line at the end", "varnel-disc 1\n" + good + "\n", "the manifest in @ has a bad line: "},
        {"63-digit digest", "varnel-disc 1\n" + std::string(63, 'a') + " 5 SYSTEM.CNF\n",
         "the manifest in @ has a bad line: " + std::string(63, 'a') + " 5 SYSTEM.CNF"},
        {"no size", "varnel-disc 1\n" + kDigest + " SYSTEM.CNF\n",
         "the manifest in @ has a bad line: " + kDigest + " SYSTEM.CNF"},
        {"no path", "varnel-disc 1\n" + kDigest + " 5  \n", "the manifest in @ has a bad line: " + kDigest + " 5  "},
        {"missing file", "varnel-disc 1\n" + kDigest + " 5 GONE.BIN\n", "@/GONE.BIN is missing"},
        {"shorter file", "varnel-disc 1\n" + kDigest + " 6 SYSTEM.CNF\n",
         "@/SYSTEM.CNF has 5 bytes, the manifest says 6"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The same 5-byte file lies in each case's folder, so the manifest's text alone decides
        // the outcome; listing it with 6 bytes gives the size error.
        writeFile(dir / "SYSTEM.CNF", "12345");
        if (!c.text.empty()) writeFile(dir / "varnel-disc.manifest", c.text);
        // The folder's path is known only once the case runs, so the table carries "@" in its
        // place.
        std::string expected = c.failure;
        for (std::size_t at; (at = expected.find('@')) != std::string::npos;)
            expected.replace(at, 1, dir.path().string());
        const auto read = readManifest(dir.path());
        EXPECT_FALSE(read.ok) << c.name;
        EXPECT_EQ(read.error, expected) << c.name;
    }
}

} // namespace
} // namespace varnel::host
