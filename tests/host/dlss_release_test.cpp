#include "host/dlss_release.hpp"

#include "dlss_fixtures.hpp"
#include "rhi/types.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_spans.hpp"

#include <gtest/gtest.h>

#include <numeric>

namespace varnel::host::dlss {
namespace {

namespace fs = std::filesystem;
using varnel::test::makeZipSpan;
using varnel::test::ZipSpan;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

ReleaseFile entryFor(const std::string& fileName, const ZipSpan& span) {
    return {fileName, "bin/x64/" + fileName, 0, span.bytes.size(), span.storedSize, span.unpackedSize, span.digest};
}

TEST(DlssRelease, TheDigestIsSha256) {
    // Worked examples of the published standard.
    EXPECT_EQ(sha256Hex(bytesOf("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(isDigestText(sha256Hex({})));
    EXPECT_FALSE(isDigestText("E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"));
    EXPECT_FALSE(isDigestText(""));
}

TEST(DlssRelease, TheRightEntryInflatesToItsFile) {
    const auto content = varnel::test::fileLikeBytes(70000, 9);
    const ZipSpan span = makeZipSpan("bin/x64/sl.common.dll", content);
    std::string error;
    EXPECT_EQ(checkZipEntry(span.bytes, entryFor("sl.common.dll", span), error), content) << error;
    EXPECT_EQ(error, "");
}

TEST(DlssRelease, EntriesThatAreNotThePinnedOnesAreRefused) {
    const auto content = varnel::test::fileLikeBytes(5000, 3);
    const ZipSpan good = makeZipSpan("bin/x64/sl.common.dll", content);
    const ReleaseFile file = entryFor("sl.common.dll", good);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> span;
        ReleaseFile file;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back({"a byte short of the span",
                     {good.bytes.begin(), good.bytes.end() - 1},
                     file,
                     "sl.common.dll: not a zip entry"});
    cases.push_back({"a span of another length", good.bytes,
                     [&] {
                         ReleaseFile f = file;
                         f.span += 1;
                         return f;
                     }(),
                     "sl.common.dll: not a zip entry"});
    {
        auto span = good.bytes;
        span[0] = 0x51;
        cases.push_back({"another signature", span, file, "sl.common.dll: not a zip entry"});
    }
    {
        varnel::test::ZipSpanOptions options;
        options.headerPath = "bin/x64/sl.dlss.dll";
        const ZipSpan other = makeZipSpan("bin/x64/sl.common.dll", content, options);
        ReleaseFile f = file;
        f.span = other.bytes.size();
        cases.push_back({"another file's name", other.bytes, f, "sl.common.dll: the zip entry is not the pinned one"});
    }
    {
        varnel::test::ZipSpanOptions options;
        options.method = 0;
        const ZipSpan stored = makeZipSpan("bin/x64/sl.common.dll", content, options);
        ReleaseFile f = entryFor("sl.common.dll", stored);
        cases.push_back({"a stored entry", stored.bytes, f, "sl.common.dll: the zip entry is not the pinned one"});
    }
    {
        varnel::test::ZipSpanOptions options;
        options.extra = {1, 0, 0, 0};
        // The table's span leaves no room for an extra field.
        const ZipSpan extra = makeZipSpan("bin/x64/sl.common.dll", content, options);
        cases.push_back({"an extra field",
                         {extra.bytes.begin(), extra.bytes.begin() + good.bytes.size()},
                         file,
                         "sl.common.dll: the zip entry is not the pinned one"});
    }
    {
        ReleaseFile f = file;
        f.unpackedSize += 1;
        cases.push_back({"data that ends a byte early", good.bytes, f,
                         "sl.common.dll: the data does not inflate to the pinned size"});
        f.unpackedSize -= 2;
        cases.push_back({"data that would give a byte more", good.bytes, f,
                         "sl.common.dll: the data does not inflate to the pinned size"});
    }
    {
        auto span = good.bytes;
        span[span.size() - 3] ^= 0xFF; // damage inside the deflate stream
        cases.push_back(
            {"damaged deflate data", span, file, "sl.common.dll: the data does not inflate to the pinned size"});
    }
    {
        auto other = content;
        other[1234] ^= 1;
        const ZipSpan changed = makeZipSpan("bin/x64/sl.common.dll", other);
        ReleaseFile f = entryFor("sl.common.dll", changed);
        f.digest = good.digest;
        cases.push_back(
            {"one byte of the file differs", changed.bytes, f, "sl.common.dll: SHA-256 differs from the pinned one"});
    }
    for (const char* digest : {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"}) {
        ReleaseFile f = file;
        f.digest = digest;
        cases.push_back({"no usable digest", good.bytes, f, "sl.common.dll: the release table has no SHA-256 for it"});
    }
    cases.push_back({"nothing at all", {}, file, "sl.common.dll: not a zip entry"});

    for (const Case& c : cases) {
        std::string error;
        EXPECT_TRUE(checkZipEntry(c.span, c.file, error).empty()) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

TEST(DlssRelease, ThePinnedReleaseHasNoDigestsAndNeverMatches) {
    const Release& release = pinnedRelease();
    EXPECT_EQ(release.name, "Streamline 2.14.16 (DLSS 310)");
    EXPECT_EQ(release.archiveUrl,
              "https://github.com/NVIDIA-RTX/Streamline/releases/download/v2.14.16/streamline-sdk-v2.14.16.zip");
    ASSERT_EQ(release.files.size(), 4u);
    std::uint64_t spans = 0;
    for (const ReleaseFile& file : release.files) {
        EXPECT_EQ(file.span, 30 + file.entryPath.size() + file.storedSize) << file.fileName;
        EXPECT_EQ(file.digest, "") << file.fileName;
        spans += file.span;
    }
    EXPECT_EQ(spans, 31993665u);
    EXPECT_TRUE(release.checkSigners);
}

TEST(DlssRelease, AFolderMatchesOnlyWithEveryFileWholeAndRight) {
    const auto archive = test::makeTestArchive(9000);
    varnel::test::TempDir dir;
    for (std::size_t i = 0; i < archive.release.files.size(); ++i)
        varnel::test::writeFile(dir / archive.release.files[i].fileName, archive.contents[i]);
    EXPECT_TRUE(sizesMatch(dir.path(), archive.release));
    EXPECT_TRUE(installedFilesMatch(dir.path(), archive.release));

    // One byte changed: the sizes hold, the digest does not.
    auto changed = archive.contents[2];
    changed[0] ^= 1;
    varnel::test::writeFile(dir / "sl.dlss.dll", changed);
    EXPECT_TRUE(sizesMatch(dir.path(), archive.release));
    EXPECT_FALSE(installedFilesMatch(dir.path(), archive.release));

    varnel::test::writeFile(dir / "sl.dlss.dll", archive.contents[2]);
    fs::resize_file(dir / "nvngx_dlss.dll", archive.contents[3].size() - 1);
    EXPECT_FALSE(sizesMatch(dir.path(), archive.release));
    EXPECT_FALSE(installedFilesMatch(dir.path(), archive.release));

    fs::remove(dir / "sl.common.dll");
    EXPECT_FALSE(sizesMatch(dir.path(), archive.release));
}

TEST(DlssRelease, ThisSystemChecksNoSignatureAndFindsNoAdapter) {
    varnel::test::TempDir dir;
    varnel::test::writeFile(dir / "sl.interposer.dll", "MZ");
    std::string error;
    EXPECT_FALSE(checkSigner(dir / "sl.interposer.dll", error));
    EXPECT_EQ(error, "sl.interposer.dll: no signature check on this system");
    EXPECT_FALSE(hasNvidiaAdapter());
}

TEST(DlssRelease, TheDeviceOptionsCarryThisSystemsSignerCheck) {
    rhi::DeviceOptions options;
    EXPECT_FALSE(options.dlssSignerCheck); // a device without the host's check loads nothing
    addSignerCheck(options);
    ASSERT_TRUE(options.dlssSignerCheck);
    varnel::test::TempDir dir;
    varnel::test::writeFile(dir / "sl.interposer.dll", "MZ");
    std::string error;
    EXPECT_FALSE(options.dlssSignerCheck(dir / "sl.interposer.dll", error));
    EXPECT_EQ(error, "sl.interposer.dll: no signature check on this system");
}

TEST(DlssRelease, MessagesQuoteAPathsBytesInAscii) {
    EXPECT_EQ(asciiText(fs::path("/home/j\xc3\xb6rg/dlss")), "/home/j??rg/dlss");
    EXPECT_EQ(asciiText(std::string_view("plain \x7f")), "plain \x7f");
}

} // namespace
} // namespace varnel::host::dlss
