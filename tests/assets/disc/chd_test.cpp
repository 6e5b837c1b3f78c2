// The CHD sector reader against images made by the CHD tool and by the test
// writer, from ISO images of small trees written here.

#include "assets/disc/chd.hpp"
#include "assets/disc/chd_codecs.hpp"
#include "core/bytes.hpp"
#include "support/byte_writer.hpp"
#include "support/chd_writer.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <fstream>
#include <thread>

namespace varnel::assets {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Builds one ISO image from a small generated tree, wraps it as CHD images with chdman or with the
// test writer, and checks that the sector reader returns the ISO's 2048-byte sectors unchanged.
// Tests that compare against the ISO call REQUIRE_TOOLS before fixture(), since making the shared
// image runs xorriso. In-memory byte sources stand in for files where a test counts reads, makes
// them fail or damages bytes. The remaining tests cover track metadata, the rebuilding of sync and
// parity, refused images with their exact messages, and several threads sharing one reader.
std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    const std::string text = test::readFile(path);
    return {text.begin(), text.end()};
}

// A tree of counters, words and pseudo-random bytes, with one file that
// spans many hunks.
void writeTree(const fs::path& root) {
    // 9000 lines come to 160890 bytes, about 79 sectors of 2048 bytes. With eight sectors to a
    // hunk that is nearly ten hunks of text that compresses well.
    std::string counters;
    for (int i = 0; i < 9000; ++i) {
        counters += "counter line " + std::to_string(i) + "\n";
    }
    test::writeFile(root / "COUNT.TXT", counters);
    std::vector<std::uint8_t> noise(70000);
    // The fixed seed gives the same noise on each run. The top byte of the state is taken because
    // the low bits of a generator modulo a power of two repeat after short periods. The result
    // hardly compresses, unlike the counter text.
    std::uint32_t state = 12345;
    for (auto& b : noise) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(state >> 24);
    }
    test::writeFile(root / "DATA" / "NOISE.BIN", noise);
    // A file of length zero, so that the tree also holds an entry with no data.
    test::writeFile(root / "DATA" / "EMPTY.BIN", std::string());
    std::string square;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Tiles of 20 by 20 bytes alternate: x=0, y=0 gives 0x00, x=20, y=0 gives 0xFF, and
            // x=20, y=20 gives 0x00 again. The 40000 bytes are long runs of equal values.
            square += (x / 20 + y / 20) % 2 ? '\xff' : '\x00';
        }
    }
    test::writeFile(root / "SHAPES" / "SQUARE.RAW", square);
}

// One ISO image for the whole program, made on first use.
struct Fixture {
    // Runs xorriso on the finished tree and then loads the whole image into memory, so tests can
    // compare sectors without touching the file again. It throws when the tool fails, because a
    // constructor has no result to return and an empty image would make later comparisons
    // meaningless.
    Fixture() {
        writeTree(dir / "tree");
        isoPath = dir / "disc.iso";
        if (!test::runQuietly("xorriso -as mkisofs -quiet -o " + test::shellQuoted(isoPath) + " " +
                              test::shellQuoted(dir / "tree"))) {
            throw std::runtime_error("xorriso failed");
        }
        iso = bytesOf(isoPath);
    }
    TempDir dir;
    fs::path isoPath;
    std::vector<std::uint8_t> iso;
};

// A function-local static is made at the first call, so tests that skip before calling this never
// run xorriso. Should the constructor throw, the static stays unmade and the next call tries
// again. Callers get a const reference and must copy what they want to change.
const Fixture& fixture() {
    static const Fixture made;
    return made;
}

// This has to be a macro: GTEST_SKIP returns from the function it is written in, so inside a
// helper it would leave only the helper. The do-while makes it one statement that takes a
// semicolon.
#define REQUIRE_TOOLS()                                                                                                \
    do {                                                                                                               \
        if (!test::haveTool("xorriso") || !test::haveTool("chdman")) {                                                 \
            GTEST_SKIP() << "xorriso or chdman is not installed (tools/packages.txt)";                                 \
        }                                                                                                              \
    } while (false)

// Every sector of the reader equals the ISO's sector of the same number.
void expectSameAsIso(SectorReader& reader, const std::vector<std::uint8_t>& iso, std::uint32_t firstIsoSector = 0) {
    // The count is compared first, so a reader that reports too few sectors fails here and the
    // loop below cannot run past the end of the ISO. ASSERT leaves only this helper; the calling
    // test goes on, for example with its next codec.
    ASSERT_EQ(reader.sectorCount(), iso.size() / 2048 - firstIsoSector);
    std::vector<std::uint8_t> sector(2048);
    for (std::uint32_t s = 0; s < reader.sectorCount(); ++s) {
        const auto read = reader.readSector(s, sector);
        ASSERT_TRUE(read.ok) << read.error;
        // The sector number is widened to size_t before the multiplication, so the byte offset is
        // not computed in 32 bits.
        ASSERT_EQ(0, std::memcmp(sector.data(), iso.data() + std::size_t{s + firstIsoSector} * 2048, 2048))
            << "sector " << s;
    }
}

// Uses EXPECT because ASSERT needs a function returning void. A failed open is recorded here with
// its message, and callers still have to check the returned pointer before they use it.
std::unique_ptr<SectorReader> openOrFail(const fs::path& path) {
    auto opened = openChd(path);
    EXPECT_TRUE(opened.ok) << opened.error;
    return std::move(opened.value);
}

// The -f switch lets chdman overwrite an existing output, so a loop over codecs can reuse one file
// name. The codec argument goes to -c as it stands and may be a comma-separated list. A failed run
// is recorded, and the path is returned all the same.
fs::path chdmanCd(const fs::path& input, const std::string& codec, const fs::path& out) {
    EXPECT_TRUE(test::runQuietly("chdman createcd -f -i " + test::shellQuoted(input) + " -o " + test::shellQuoted(out) +
                                 " -c " + codec))
        << codec;
    return out;
}

// A data image of cooked frames with CHT2 metadata, then copied with a
// codec of the plain (not CD) kind.
fs::path chdmanRaw(const TempDir& dir, const std::string& codec) {
    // Works in three steps: createraw wraps the frames uncompressed, addmeta adds the track entry
    // that createraw does not write, and copy recompresses the result. The entry must be in place
    // before the copy, since the reader refuses an image without CHT2 and the copy is what gets
    // opened.
    const auto& f = fixture();
    const fs::path bin = dir / "frames.bin";
    const fs::path raw = dir / "raw.chd";
    const fs::path out = dir / (codec + ".chd");
    test::writeFile(bin, test::cookedFrames(f.iso));
    // The frame count is the ISO's sector count, one frame for each 2048-byte sector. A count
    // larger than what the image holds would be refused on opening.
    const std::string meta = test::cdTrackMetadata("MODE1", static_cast<std::uint32_t>(f.iso.size() / 2048));
    // A unit is one CD frame, 2352 sector bytes plus 96 subcode bytes, which makes 2448. A hunk is
    // eight of them: 8 * 2448 = 19584.
    EXPECT_TRUE(test::runQuietly("chdman createraw -f -i " + test::shellQuoted(bin) + " -o " + test::shellQuoted(raw) +
                                 " -hs 19584 -us 2448 -c none"));
    // The metadata contains spaces, so it is put in single quotes to reach chdman as one argument.
    EXPECT_TRUE(test::runQuietly("chdman addmeta -i " + test::shellQuoted(raw) + " -t CHT2 -vt '" + meta + "'"));
    EXPECT_TRUE(test::runQuietly("chdman copy -f -i " + test::shellQuoted(raw) + " -o " + test::shellQuoted(out) +
                                 " -c " + codec))
        << codec;
    return out;
}

// Describes the fixture's ISO as a single MODE1 track for the test writer, leaving the other
// settings at their defaults. It calls fixture(), so tests using it need xorriso even though
// chdman takes no part in making the image.
test::ChdSpec writerSpec(const std::string& codec) {
    const auto& f = fixture();
    test::ChdSpec spec;
    spec.codec = codec;
    spec.data = test::cookedFrames(f.iso);
    spec.metadata = {{"CHT2", test::cdTrackMetadata("MODE1", static_cast<std::uint32_t>(f.iso.size() / 2048))}};
    return spec;
}

TEST(ChdReader, ChdmanCdImagesReadBackTheIso) {
    REQUIRE_TOOLS();
    const auto& f = fixture();
    TempDir dir;
    // "none" covers hunks that are not compressed, and the last entry offers three codecs at once,
    // so that hunks of one image may differ in codec.
    for (const std::string codec : {"none", "cdzl", "cdlz", "cdfl", "cdlz,cdzl,cdfl"}) {
        SCOPED_TRACE(codec);
        auto reader = openOrFail(chdmanCd(f.isoPath, codec, dir / "cd.chd"));
        ASSERT_TRUE(reader);
        // The reader lives only for this pass of the loop, so the file is closed before chdman
        // overwrites cd.chd for the next codec.
        expectSameAsIso(*reader, f.iso);
    }
}

TEST(ChdReader, ChdmanDataCodecImagesReadBackTheIso) {
    REQUIRE_TOOLS();
    TempDir dir;
    for (const std::string codec : {"zlib", "lzma", "huff", "flac"}) {
        SCOPED_TRACE(codec);
        auto reader = openOrFail(chdmanRaw(dir, codec));
        ASSERT_TRUE(reader);
        expectSameAsIso(*reader, fixture().iso);
    }
}

TEST(ChdReader, ZstdImagesReadBackTheIso) {
    REQUIRE_TOOLS();
    TempDir dir;
    for (const std::string codec : {"zstd", "cdzs"}) {
        SCOPED_TRACE(codec);
        // Each codec is run twice, once with storeAll off and once with it on, so that both
        // compressed and stored hunks go through the reader.
        for (const bool storeAll : {false, true}) {
            test::ChdSpec spec = writerSpec(codec);
            spec.storeAll = storeAll;
            test::writeFile(dir / "w.chd", test::writeChd(spec).bytes);
            auto reader = openOrFail(dir / "w.chd");
            ASSERT_TRUE(reader);
            expectSameAsIso(*reader, fixture().iso);
        }
    }
}

// Counts the reads of an image held in memory and can be told to fail them.
class CountingSource final : public chd::ByteSource {
public:
    // Takes the image by value and owns it, so the source does not depend on the caller's buffer.
    explicit CountingSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Counted before the checks, so a read that fails counts too. A test that wants only the
        // later reads has to take its starting value after the failure.
        ++reads;
        if (failing || offset + out.size() > bytes_.size()) {
            return false;
        }
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }
    // Atomic and public, so a test can look at the count and switch failures on and off while the
    // reader owns the source.
    std::atomic<int> reads{0};
    std::atomic<bool> failing{false};

private:
    std::vector<std::uint8_t> bytes_;
};

TEST(ChdReader, ConsecutiveSectorsDecodeEachHunkOnce) {
    REQUIRE_TOOLS();
    auto owned = std::make_unique<CountingSource>(test::writeChd(writerSpec("cdzs")).bytes);
    // The reference is taken before the pointer is moved into the reader. It stays usable because
    // the opened reader keeps the source alive to the end of the test.
    CountingSource& source = *owned;
    auto opened = chd::openChdSource(std::move(owned), "image.chd");
    ASSERT_TRUE(opened.ok) << opened.error;
    SectorReader& reader = *opened.value;
    std::vector<std::uint8_t> sector(2048);

    // Opening the image has already read from the source, so the tests below count only what is
    // added after this point.
    const int before = source.reads;
    for (std::uint32_t s = 16; s < 32; ++s) { // hunks 2 and 3, eight frames each
        ASSERT_TRUE(reader.readSector(s, sector).ok);
    }
    // Sixteen sectors cost two reads, one for each hunk: 16 / 8 = 2 and 31 / 8 = 3. More would
    // mean that a hunk is read again for sectors it has already delivered.
    EXPECT_EQ(source.reads - before, 2);
    ASSERT_TRUE(reader.readSector(40, sector).ok); // hunk 5
    ASSERT_TRUE(reader.readSector(31, sector).ok); // hunk 3 again: not cached any more
    // Two earlier reads, one for hunk 5 and one for hunk 3 again, make four. Loading hunk 5
    // displaced hunk 3, so this number depends on the reader keeping just one decoded hunk.
    EXPECT_EQ(source.reads - before, 4);

    // A failed hunk read leaves nothing cached; the next read tries again.
    source.failing = true;
    const auto failed = reader.readSector(48, sector);
    EXPECT_FALSE(failed.ok);
    // The message names both numbers: sector 48 lies in hunk 48 / 8 = 6, and the reason from the
    // source follows.
    EXPECT_EQ(failed.error, "hunk 6 of the CHD (sector 48): cannot read the file");
    source.failing = false;
    const int afterFailure = source.reads;
    // Sector 49 is in the same hunk 6 whose read just failed. Exactly one new read shows that the
    // failure was not remembered as an answer, and the comparison below shows that no stale data
    // was served.
    ASSERT_TRUE(reader.readSector(49, sector).ok);
    EXPECT_EQ(source.reads - afterFailure, 1);
    EXPECT_EQ(0, std::memcmp(sector.data(), fixture().iso.data() + 49 * 2048, 2048));
}

TEST(ChdReader, TrackMetadataDecidesTheSectors) {
    // Frames whose user bytes at 0, 8, 16 and 24 name the frame, so that the
    // first sector and the data offset show in what is read.
    constexpr std::uint32_t kFrames = 1000;
    std::vector<std::uint8_t> frames(kFrames * 2448, 0);
    for (std::uint32_t f = 0; f < kFrames; ++f) {
        // Each marker takes five bytes, the frame number in four and its own offset in the fifth,
        // so the markers eight bytes apart do not overlap. A sector read from frame 150 at data
        // offset 24 starts with 150 and then 24.
        for (const std::uint32_t at : {0u, 8u, 16u, 24u}) {
            test::storeLe(&frames[f * 2448 + at], f, 4);
            frames[f * 2448 + at + 4] = static_cast<std::uint8_t>(at);
        }
    }
    struct Case {
        std::string metadata;
        std::string error; // empty: opens
        std::uint32_t sectors = 0;
        std::uint32_t firstFrame = 0;
        std::uint32_t dataOffset = 0;
    };
    const std::string noFrames = "the first track's metadata has no frame count";
    const std::string noPregap = "the first track's metadata has a stored pregap with no length";
    // A PGTYPE that begins with V marks a pregap stored in the track, which the reader skips: 1000
    // frames less 150 leave 850 sectors starting at frame 150. Without the V nothing is skipped. A
    // pregap as long as the track opens with no sectors, and one frame more is refused. 4294967295
    // still parses as a count and fails against the image size, while 4294967296 does not fit in
    // 32 bits and counts as no frame count.
    const Case cases[] = {
        {"TRACK:1 TYPE:MODE1 SUBTYPE:NONE FRAMES:1000 PREGAP:0 PGTYPE:MODE1 PGSUB:NONE POSTGAP:0", "", 1000, 0, 0},
        {"TYPE:MODE2_FORM1 FRAMES:1000", "", 1000, 0, 0},
        {"TYPE:MODE2 FRAMES:1000", "", 1000, 0, 8},
        {"TYPE:MODE2_FORM_MIX FRAMES:1000", "", 1000, 0, 8},
        {"TYPE:MODE1_RAW FRAMES:1000", "", 1000, 0, 16},
        {"TYPE:MODE2_RAW FRAMES:1000 PREGAP:150 PGTYPE:VMODE2_RAW", "", 850, 150, 24},
        {"TYPE:MODE2_RAW FRAMES:1000 PREGAP:150 PGTYPE:MODE2_RAW", "", 1000, 0, 24},
        {"TYPE:MODE1 FRAMES:1000 PGTYPE:V", noPregap},
        {"TYPE:MODE1 FRAMES:1000 PREGAP:-1 PGTYPE:V", noPregap},
        {"TYPE:MODE1 FRAMES:1000 PREGAP:1000 PGTYPE:V", "", 0, 1000, 0},
        {"TYPE:MODE1 FRAMES:1000 PREGAP:1001 PGTYPE:V", "the first track's stored pregap is longer than the track"},
        {"TYPE:MODE1 FRAMES:", noFrames},
        {"TYPE:MODE1 FRAMES:12a", noFrames},
        {"TYPE:MODE1 FRAMES:+5", noFrames},
        {"TYPE:MODE1 FRAMES:4294967296", noFrames},
        {"TYPE:MODE1 FRAMES:4294967295", "image.chd: the first track has 4294967295 frames but the image holds 1000"},
        {"TYPE:MODE1 FRAMES:1001", "image.chd: the first track has 1001 frames but the image holds 1000"},
        {"TYPE:mode1 FRAMES:1000", "the first track of the CHD is 'mode1', not a data track this reads"},
        {"TYPE:AUDIO FRAMES:1000", "the first track of the CHD is 'AUDIO', not a data track this reads"},
        {"TYPE:MODE2_FORM2 FRAMES:1000", "the first track of the CHD is 'MODE2_FORM2', not a data track this reads"},
        {"FRAMES:1000", "the first track of the CHD is '', not a data track this reads"},
        // The image's text is written out, not sent to the terminal.
        {"TYPE:\x1B]0;X\x07\xFF FRAMES:1000",
         "the first track of the CHD is '\\x1B]0;X\\x07\\xFF', not a data track this reads"},
        {"TYPE:MODE1  FRAMES:7 FRAMES:1000 junk", "", 1000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metadata);
        test::ChdSpec spec;
        spec.data = frames;
        // The case sits between two decoys: an older CHTR entry before it and a second CHT2 entry
        // after it. Results match the table only when the first CHT2 entry is the one used.
        spec.metadata = {{"CHTR", "TYPE:MODE1 FRAMES:1"}, {"CHT2", c.metadata}, {"CHT2", "TYPE:AUDIO FRAMES:5"}};
        auto opened = chd::openChdSource(chd::memorySource(test::writeChd(spec).bytes), "image.chd");
        if (!c.error.empty()) {
            ASSERT_FALSE(opened.ok);
            // Table entries that already start with the image's name are compared as they are; the
            // others get the prefix here. The rfind call with position 0 tests only the start of
            // the string.
            const std::string expected = c.error.rfind("image.chd", 0) == 0 ? c.error : "image.chd: " + c.error;
            EXPECT_EQ(opened.error, expected);
            EXPECT_EQ(opened.kind, 0);
            continue;
        }
        ASSERT_TRUE(opened.ok) << opened.error;
        SectorReader& reader = *opened.value;
        ASSERT_EQ(reader.sectorCount(), c.sectors);
        std::vector<std::uint8_t> sector(2048);
        // Reads the first, middle and last sector. With no sectors, c.sectors - 1 wraps to
        // 4294967295, and the check below skips all three. With one case's 850 sectors after a
        // pregap of 150, the last one read is 849 and must come from frame 999.
        for (const std::uint32_t s : {0u, c.sectors / 2, c.sectors - 1}) {
            if (s >= c.sectors) {
                continue;
            }
            ASSERT_TRUE(reader.readSector(s, sector).ok);
            EXPECT_EQ(core::loadLe32(sector.data()), c.firstFrame + s);
            EXPECT_EQ(sector[4], c.dataOffset);
        }
    }
}

TEST(ChdReader, ParsesDecimalsAndMetadataTokens) {
    std::uint32_t value = 7;
    EXPECT_TRUE(chd::parseDecimal("0", value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(chd::parseDecimal("4294967295", value));
    EXPECT_EQ(value, 4294967295u);
    // Signs, spaces and a hex prefix are refused, and so are values too large: 4294967296 is the
    // first that does not fit in 32 bits, and the one with twenty digits does not fit in 64 bits
    // either.
    for (const char* bad : {"", " 1", "1 ", "-1", "+1", "0x10", "99999999999999999999", "4294967296"}) {
        EXPECT_FALSE(chd::parseDecimal(bad, value)) << bad;
    }
    // A later token replaces an earlier one of the same name, so A is 2. A token splits at its
    // first colon, so B keeps "x:y". C has no colon and gives no field, while D has an empty value
    // and is still present.
    const auto fields = chd::parseTrackMetadata("A:1 B:x:y  C D: A:2");
    EXPECT_EQ(chd::trackField(fields, "A"), "2");
    EXPECT_EQ(chd::trackField(fields, "B"), "x:y");
    EXPECT_EQ(chd::trackField(fields, "D"), "");
    EXPECT_EQ(fields.count("C"), 0u);
    EXPECT_EQ(fields.count("D"), 1u);
}

// ---- raw tracks from a cue sheet ---------------------------------------------

std::uint8_t bcd(unsigned value) { return static_cast<std::uint8_t>((value / 10) << 4 | (value % 10)); }

// CD-ROM error detection code: CRC-32 with the polynomial x^32+x^31+x^16+x^15+x^4+x^3+x+1, reflected.
std::uint32_t edc(const std::uint8_t* data, std::size_t size) {
    // Starts from zero and has no final inversion, so zlib's crc32 could not take its place, quite
    // apart from the polynomial.
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
        }
    }
    return crc;
}

// A raw sector at the address (in frames from the disc's start, 150 before
// the first track's data) with the user bytes given.
std::vector<std::uint8_t> rawSector(int mode, std::uint32_t address, const std::uint8_t* user) {
    std::vector<std::uint8_t> sector(2352, 0);
    // Minutes, seconds and frames at 75 frames a second. Address 150 gives 00:02:00, and address
    // 4321 gives 00:57:46, stored as the bytes 0x00, 0x57 and 0x46.
    sector[12] = bcd(address / 75 / 60);
    sector[13] = bcd(address / 75 % 60);
    sector[14] = bcd(address % 75);
    sector[15] = static_cast<std::uint8_t>(mode);
    if (mode == 1) {
        std::memcpy(&sector[16], user, 2048);
        // The check value must be stored before the parity is made, because the parity covers
        // bytes 2064 to 2067 as well. Changing the sector after the rebuild would leave parity
        // that no longer fits.
        const std::uint32_t check = edc(sector.data(), 2064);
        test::storeLe(&sector[2064], check, 4);
        chd::rebuildSectorEcc(std::span<std::uint8_t, 2352>(sector.data(), 2352));
    } else {
        // Sync is written by hand in this branch: ten 0xFF bytes between two zeros. The parity
        // area stays zero, and the user data starts at 24, after eight bytes of subheader.
        std::memset(&sector[1], 0xFF, 10);
        sector[18] = sector[22] = 0x08; // subheader: data, form 1
        std::memcpy(&sector[24], user, 2048);
        // In this mode the check starts at the subheader and leaves out sync and header: 8 + 2048
        // = 2056 bytes, stored right behind them at 16 + 2056 = 2072.
        const std::uint32_t check = edc(sector.data() + 16, 2056);
        test::storeLe(&sector[2072], check, 4);
    }
    return sector;
}

TEST(ChdReader, RawTracksFromACueSheet) {
    REQUIRE_TOOLS();
    const auto& f = fixture();
    const std::uint32_t sectors = static_cast<std::uint32_t>(f.iso.size() / 2048);
    TempDir dir;
    const std::vector<std::uint8_t> zeros(2048, 0);

    // MODE1/2352 with correct sync and parity: the CD codecs drop them and
    // the reader rebuilds them (checked on the hunk below).
    std::vector<std::uint8_t> mode1;
    for (std::uint32_t s = 0; s < sectors; ++s) {
        // The track's data starts two seconds into the disc, so ISO sector 0 carries address 150
        // in its header.
        const auto sector = rawSector(1, s + 150, f.iso.data() + std::size_t{s} * 2048);
        mode1.insert(mode1.end(), sector.begin(), sector.end());
    }
    test::writeFile(dir / "mode1.bin", mode1);
    test::writeFile(dir / "mode1.cue", "FILE \"mode1.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");

    // MODE2/2352 with a two-second pregap stored in the image.
    std::vector<std::uint8_t> mode2;
    for (std::uint32_t s = 0; s < 150 + sectors; ++s) {
        // The first 150 sectors are the pregap, filled with zeros. ISO sector 0 therefore sits at
        // position 150, which is INDEX 01 at 00:02:00 in the cue sheet, and the reader has to skip
        // the pregap for the comparison below to hold.
        const auto sector = rawSector(2, s, s < 150 ? zeros.data() : f.iso.data() + std::size_t{s - 150} * 2048);
        mode2.insert(mode2.end(), sector.begin(), sector.end());
    }
    test::writeFile(dir / "mode2.bin", mode2);
    test::writeFile(dir / "mode2.cue", "FILE \"mode2.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 00 00:00:00\n"
                                       "    INDEX 01 00:02:00\n");

    for (const std::string codec : {"cdzl", "cdlz"}) {
        SCOPED_TRACE(codec);
        auto one = openOrFail(chdmanCd(dir / "mode1.cue", codec, dir / "mode1.chd"));
        ASSERT_TRUE(one);
        expectSameAsIso(*one, f.iso);
        auto two = openOrFail(chdmanCd(dir / "mode2.cue", codec, dir / "mode2.chd"));
        ASSERT_TRUE(two);
        expectSameAsIso(*two, f.iso);

        // The tool dropped every sector's sync and parity (it does so only
        // when they are what it would make itself): the first hunk's flag
        // byte, at the map's first hunk offset, has all eight frames set.
        const auto file = bytesOf(dir / "mode1.chd");
        const std::uint64_t mapOffset = core::loadBe64(&file.at(40));
        // The compressed map starts with its own length in four bytes, followed by the offset of
        // the first hunk in six, both big-endian. Hence the + 4.
        const std::uint64_t firstHunk = core::loadBe48(&file.at(mapOffset + 4));
        EXPECT_EQ(file[firstHunk], 0xFF);

        // The whole raw sectors come back, sync and parity included.
        auto image = chd::ChdImage::open(chd::memorySource(file));
        ASSERT_TRUE(image.ok) << image.error;
        auto meta = image.value->metadata(chd::fourCc('C', 'H', 'T', '2'));
        // Asking for metadata can succeed and still find no entry, so both the result and the
        // value in it are checked before the text is used.
        ASSERT_TRUE(meta.ok && meta.value);
        EXPECT_NE(meta.value->find("TYPE:MODE1_RAW"), std::string::npos) << *meta.value;
        std::vector<std::uint8_t> hunk(image.value->hunkBytes());
        // Three hunks of eight frames make 24 sectors. In a hunk frames are 2448 bytes apart, in
        // the source file 2352, and only the 2352 sector bytes are compared, without the subcode.
        for (std::uint32_t h = 0; h < 3; ++h) {
            ASSERT_TRUE(image.value->readHunk(h, hunk).ok);
            for (std::uint32_t frame = 0; frame < 8; ++frame) {
                ASSERT_EQ(0, std::memcmp(&hunk[frame * 2448], &mode1[(h * 8 + frame) * 2352], 2352))
                    << "frame " << h * 8 + frame;
            }
        }
        auto image2 = chd::ChdImage::open(chd::memorySource(bytesOf(dir / "mode2.chd")));
        ASSERT_TRUE(image2.ok);
        auto meta2 = image2.value->metadata(chd::fourCc('C', 'H', 'T', '2'));
        ASSERT_TRUE(meta2.ok && meta2.value);
        // The frame count includes the stored pregap, so it is 150 more than the ISO's sectors,
        // and the V in PGTYPE marks the pregap as part of the image.
        EXPECT_NE(meta2.value->find("TYPE:MODE2_RAW SUBTYPE:NONE FRAMES:" + std::to_string(150 + sectors) +
                                    " PREGAP:150 PGTYPE:VMODE2_RAW"),
                  std::string::npos)
            << *meta2.value;
    }
}

TEST(ChdReader, CdCodecRebuildsFlaggedSyncAndParity) {
    // One frame whose sector had its sync and parity cleared and flagged.
    std::vector<std::uint8_t> user(2048);
    for (std::size_t i = 0; i < user.size(); ++i) {
        user[i] = static_cast<std::uint8_t>(i * 7);
    }
    // The reference sector, with the sync and parity that the codec has to produce again from the
    // cleared copy.
    const auto whole = rawSector(1, 4321, user.data());
    std::vector<std::uint8_t> cleared = whole;
    // Clears the 12 sync bytes and the 276 parity bytes from 2076 to the end. Header, user data
    // and check value stay, as the parity is computed from them.
    std::memset(cleared.data(), 0, 12);
    std::memset(cleared.data() + 2076, 0, 2352 - 2076);
    std::vector<std::uint8_t> subcode(96, 0x11);

    auto deflated = [](const std::vector<std::uint8_t>& in) {
        z_stream z{};
        // The negative window size asks for a raw deflate stream, with neither zlib header nor
        // checksum. deflateBound gives a buffer large enough for the single deflate call with
        // Z_FINISH to end the stream.
        deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> out(deflateBound(&z, in.size()));
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    };
    const auto base = deflated(cleared);
    const auto sub = deflated(subcode);
    for (const std::uint8_t flags : {std::uint8_t{1}, std::uint8_t{0}}) {
        // The hunk starts with one flag byte, as there is just one frame, and the length of the
        // compressed sector data in two big-endian bytes. The subcode has no length of its own and
        // takes the rest.
        std::vector<std::uint8_t> hunkData{flags, std::uint8_t(base.size() >> 8), std::uint8_t(base.size())};
        hunkData.insert(hunkData.end(), base.begin(), base.end());
        hunkData.insert(hunkData.end(), sub.begin(), sub.end());
        auto codec = chd::makeHunkCodec(chd::kCodecCdZlib, 2448);
        std::vector<std::uint8_t> out(2448);
        ASSERT_TRUE(codec->decode(hunkData, out));
        // With bit 0 set the sync and parity are rebuilt. With it clear the frame must come back
        // exactly as packed, zeros included, so the codec may not repair sectors that are not
        // flagged.
        EXPECT_EQ(0, std::memcmp(out.data(), (flags ? whole : cleared).data(), 2352)) << int(flags);
        EXPECT_EQ(0, std::memcmp(out.data() + 2352, subcode.data(), 96));
    }
}

// ---- damage and refusals ------------------------------------------------------

// Opens the bytes and reads every sector: each read either fails or gives
// the ISO's bytes. Returns false when something read differs.
bool readsNothingWrong(std::vector<std::uint8_t> bytes, const std::vector<std::uint8_t>& iso) {
    auto opened = chd::openChdSource(chd::memorySource(std::move(bytes)), "damaged.chd");
    // A refused image counts as a pass: damage may cost the whole image, but must not give wrong
    // bytes.
    if (!opened.ok) {
        return true;
    }
    std::vector<std::uint8_t> sector(2048);
    for (std::uint32_t s = 0; s < opened.value->sectorCount(); ++s) {
        // The range test comes first, so a sector past the end of the ISO is never compared
        // outside the buffer. Reading such a sector with success counts as wrong data.
        if (opened.value->readSector(s, sector).ok &&
            (std::size_t{s + 1} * 2048 > iso.size() || std::memcmp(sector.data(), &iso[s * 2048], 2048) != 0)) {
            return false;
        }
    }
    return true;
}

// Each image in turn: made by the CHD tool (two codec mixes) and by the writer.
class ChdDamage : public ::testing::TestWithParam<std::string> {};

TEST_P(ChdDamage, FlippedAndTruncatedBytesGiveFailures) {
    REQUIRE_TOOLS();
    const auto& f = fixture();
    TempDir dir;
    const std::string codec = GetParam();
    // The writer makes the cdzs image in memory; the other parameters name codecs for chdman,
    // whose file is loaded whole. Each damaged copy below starts from these bytes.
    const std::vector<std::uint8_t> image = codec == "cdzs" ? test::writeChd(writerSpec("cdzs")).bytes
                                                            : bytesOf(chdmanCd(f.isoPath, codec, dir / "cd.chd"));
    ASSERT_TRUE(readsNothingWrong(image, f.iso));
    // Moves one byte at a time through the first 256 bytes and wherever fewer than 160 remain, and
    // 401 bytes at a time in between, since each position costs two full opens and reads of the
    // image.
    for (std::size_t at = 0; at < image.size(); at += (at < 256 || at + 160 > image.size()) ? 1 : 401) {
        for (const std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0xFF}}) {
            // A fresh copy each time keeps damage from adding up. 0x01 changes one bit of the byte
            // and 0xFF changes all eight.
            std::vector<std::uint8_t> damaged = image;
            damaged[at] ^= flip;
            ASSERT_TRUE(readsNothingWrong(std::move(damaged), f.iso)) << "byte " << at << " flipped";
        }
    }
    // Tries each length from 0 to 127, the empty file included, and then every 1009 bytes. The
    // full length is never reached, so each copy really is cut.
    for (std::size_t size = 0; size < image.size(); size += size < 128 ? 1 : 1009) {
        std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_TRUE(readsNothingWrong(std::move(cut), f.iso)) << "cut at " << size;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, ChdDamage, ::testing::Values("cdzl", "cdlz,cdfl", "cdzs"), [](const auto& param) {
    std::string name = param.param;
    // GoogleTest accepts only letters, digits and underscores in parameter names, so "cdlz,cdfl"
    // becomes "cdlz_cdfl".
    std::replace(name.begin(), name.end(), ',', '_');
    return name;
});

TEST(ChdReader, ImagesNeedingAParentAreRefused) {
    REQUIRE_TOOLS();
    const auto& f = fixture();
    TempDir dir;
    chdmanCd(f.isoPath, "cdzl", dir / "parent.chd");
    // The -op switch names the parent, so the child may refer to hunks that only the parent file
    // holds.
    ASSERT_TRUE(test::runQuietly("chdman createcd -f -i " + test::shellQuoted(f.isoPath) + " -o " +
                                 test::shellQuoted(dir / "child.chd") + " -op " +
                                 test::shellQuoted(dir / "parent.chd") + " -c cdzl"));
    const std::string expected = "(it needs a parent CHD image, and no parent is read)";
    auto child = openChd(dir / "child.chd");
    ASSERT_FALSE(child.ok);
    // Dropping the opening quote and taking as many characters as the path has gives the bare
    // path, provided that quoting adds nothing inside it.
    EXPECT_EQ(child.error, test::shellQuoted(dir / "child.chd").substr(1, (dir / "child.chd").string().size()) +
                               ": not a CHD this can read " + expected);

    test::ChdSpec spec = writerSpec("zstd");
    // The same refusal is expected for an image from the writer that is only marked as having a
    // parent, with no parent file anywhere.
    spec.parent = true;
    auto marked = chd::openChdSource(chd::memorySource(test::writeChd(spec).bytes), "x.chd");
    ASSERT_FALSE(marked.ok);
    EXPECT_EQ(marked.error, "x.chd: not a CHD this can read " + expected);
}

// Bytes in memory behind a file that claims to be far larger: the rest reads
// as zeros, as a sparse file would. Records the largest read asked for.
class SparseSource final : public chd::ByteSource {
public:
    // The largest read goes into a variable of the caller, because the reader takes ownership of
    // the source and a refused open leaves the test no way to ask it. That variable must outlive
    // the source.
    SparseSource(std::vector<std::uint8_t> bytes, std::uint64_t size, std::uint64_t& largest)
        : largestRead(largest), bytes_(std::move(bytes)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // Recorded before the range check, so an oversized request shows up even when it is
        // refused.
        largestRead = std::max<std::uint64_t>(largestRead, out.size());
        // Written as a subtraction after the first comparison, so no sum of offset and length can
        // overflow.
        if (offset > size_ || out.size() > size_ - offset) return false;
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        // Zeros are already in place, so only the part that overlaps the real bytes is copied. A
        // read starting past them keeps its zeros.
        if (offset < bytes_.size())
            std::memcpy(out.data(), bytes_.data() + offset,
                        std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
        return true;
    }
    std::uint64_t& largestRead;

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t size_;
};

TEST(ChdReader, TheMapLengthIsBoundByTheHunkCount) {
    // A small image whose compressed map claims 0xFFFFFF00 bytes, in a file
    // large enough to hold them: the map cannot need more than a few bytes a
    // hunk, so the image is refused before anything of that size is read.
    test::ChdSpec spec;
    spec.codec = "zstd";
    spec.data.assign(8 * 2448 * 3, 1);
    test::ChdBytes chd = test::writeChd(spec);
    // Overwrites the big-endian length at the start of the map, giving 4294967040 bytes for an
    // image of three hunks. The claimed file size of 5 GiB is larger, so the length cannot be
    // refused merely for passing the end of the file.
    for (int i = 0; i < 4; ++i) chd.bytes[chd.mapOffset + i] = std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x00}[i];
    std::uint64_t largest = 0;
    auto opened =
        chd::openChdSource(std::make_unique<SparseSource>(chd.bytes, std::uint64_t{5} << 30, largest), "sparse.chd");
    ASSERT_FALSE(opened.ok);
    EXPECT_EQ(opened.error, "sparse.chd: not a CHD this can read (the hunk map is damaged)");
    // The message alone would not show when the refusal came. This bound shows that no read of
    // 4096 bytes or more was asked for on the way.
    EXPECT_LT(largest, 4096u);
}

TEST(ChdReader, OpenFailuresNameThePathAndTheFault) {
    // Needs no REQUIRE_TOOLS: the images come from the writer with constant data, and the
    // fixture's ISO is not used.
    TempDir dir;
    const std::string base = (dir / "x").string();
    auto missing = openChd(dir / "missing.chd");
    EXPECT_EQ(missing.error, (dir / "missing.chd").string() + ": cannot open");

    test::writeFile(dir / "text.chd", std::string("just some text, no image at all"));
    EXPECT_EQ(openChd(dir / "text.chd").error,
              (dir / "text.chd").string() + ": not a CHD this can read (not a CHD file)");

    struct Case {
        test::ChdSpec spec;
        std::string error;
    };
    auto withMeta = [](std::vector<std::pair<std::string, std::string>> meta) {
        test::ChdSpec spec;
        spec.codec = "zstd";
        // Three hunks of eight frames, so the image holds 24 frames. A track of 24 fits exactly
        // and one of 25 is refused.
        spec.data.assign(8 * 2448 * 3, 1);
        spec.metadata = std::move(meta);
        return spec;
    };
    Case cases[] = {
        {withMeta({{"CHTR", "TRACK:1 TYPE:MODE1 FRAMES:24"}}),
         "x.chd: the CHD has no CHT2 track metadata (a DVD or hard-disk image, or an old CD image with CHTR "
         "metadata: not read)"},
        {withMeta({{"CHT2", "TYPE:MODE1 FRAMES:25"}}), "x.chd: the first track has 25 frames but the image holds 24"},
        {withMeta({{"CHT2", "TYPE:MODE1 FRAMES:24"}}), ""},
    };
    cases[0].spec.unitBytes = 2448;
    for (const Case& c : cases) {
        auto opened = chd::openChdSource(chd::memorySource(test::writeChd(c.spec).bytes), "x.chd");
        // Success and refusal share this one comparison, because an image that opens is expected
        // to leave the error empty.
        EXPECT_EQ(opened.error, c.error);
    }
    // A DVD-like image: 2048-byte units.
    test::ChdSpec dvd = withMeta({{"CHT2", "TYPE:MODE1 FRAMES:24"}});
    dvd.unitBytes = 2048;
    EXPECT_EQ(chd::openChdSource(chd::memorySource(test::writeChd(dvd).bytes), "x.chd").error,
              "x.chd: the CHD is not a CD image (units of 2048 bytes)");
    dvd.unitBytes = 2448;
    // The unit size is that of a CD frame again, but 4096 is not a multiple of 2448, so frames
    // would straddle hunks. The image is refused with the same message, now naming 2448.
    dvd.hunkBytes = 4096;
    EXPECT_EQ(chd::openChdSource(chd::memorySource(test::writeChd(dvd).bytes), "x.chd").error,
              "x.chd: the CHD is not a CD image (units of 2448 bytes)");
    // An older version of the format.
    auto old = test::writeChd(withMeta({{"CHT2", "TYPE:MODE1 FRAMES:24"}})).bytes;
    // The version is a big-endian 32-bit number in bytes 12 to 15 of the header, so changing its
    // last byte turns 5 into 4.
    old[15] = 4;
    EXPECT_EQ(chd::openChdSource(chd::memorySource(old), "x.chd").error,
              "x.chd: not a CHD this can read (CHD version 4, only version 5 is read)");
    // A codec this does not know.
    auto unknown = test::writeChd(withMeta({{"CHT2", "TYPE:MODE1 FRAMES:24"}})).bytes;
    // The header's list of codec names starts at byte 16, four characters each. Only the first is
    // replaced.
    std::memcpy(&unknown[16], "avhu", 4);
    EXPECT_EQ(chd::openChdSource(chd::memorySource(unknown), "x.chd").error,
              "x.chd: not a CHD this can read (it uses the codec 'avhu', which is not read)");
}

TEST(ChdReader, SectorReadsCheckTheSpanAndTheRange) {
    test::ChdSpec spec;
    spec.codec = "cdzs";
    spec.data.assign(8 * 2448 * 2, 3);
    // The first hunk is filled with 3 and the second with 4, so the value read tells which hunk a
    // sector came from.
    std::fill(spec.data.begin() + 8 * 2448, spec.data.end(), std::uint8_t{4});
    spec.metadata = {{"CHT2", "TYPE:MODE1 FRAMES:16"}};
    auto opened = chd::openChdSource(chd::memorySource(test::writeChd(spec).bytes), "x.chd");
    ASSERT_TRUE(opened.ok) << opened.error;
    SectorReader& reader = *opened.value;
    std::vector<std::uint8_t> small(2047);
    std::vector<std::uint8_t> big(2049);
    std::vector<std::uint8_t> exact(2048);
    // Sector 99 is out of range as well, yet the message is about the span: the buffer size is
    // checked before the sector number.
    EXPECT_EQ(reader.readSector(99, small).error, "a sector is read into exactly 2048 bytes");
    EXPECT_EQ(reader.readSector(0, big).error, "a sector is read into exactly 2048 bytes");
    EXPECT_EQ(reader.readSector(16, exact).error, "sector 16 is outside the image (16 sectors)");
    // The last valid sector, 15, lies in hunk 1 and so must read as all fours.
    ASSERT_TRUE(reader.readSector(15, exact).ok);
    EXPECT_EQ(exact, std::vector<std::uint8_t>(2048, 4));

    // A stored hunk whose bytes changed fails its check, and keeps failing.
    auto written = test::writeChd([&] {
        // Works on a copy, so the spec used above keeps its settings.
        test::ChdSpec stored = spec;
        stored.storeAll = true;
        return stored;
    }());
    written.bytes[written.hunkOffsets[0] + 100] ^= 0x40;
    auto damaged = chd::openChdSource(chd::memorySource(written.bytes), "x.chd");
    // Opening succeeds, because the damage is in a hunk's data and that is checked only when the
    // hunk is read.
    ASSERT_TRUE(damaged.ok) << damaged.error;
    // The second attempt must fail like the first. Had the reader kept the bad hunk in its cache,
    // this read would succeed with damaged data.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(damaged.value->readSector(3, exact).error,
                  "hunk 0 of the CHD (sector 3): the hunk's check (CRC) does not match its data");
    }
    // Sector 8 belongs to hunk 1, which was not touched: one damaged hunk does not block the
    // others.
    EXPECT_TRUE(damaged.value->readSector(8, exact).ok);
}

TEST(ChdReader, ThreadsShareOneReader) {
    REQUIRE_TOOLS();
    const auto& f = fixture();
    auto opened = chd::openChdSource(chd::memorySource(test::writeChd(writerSpec("cdzs")).bytes), "x.chd");
    ASSERT_TRUE(opened.ok) << opened.error;
    SectorReader& reader = *opened.value;
    const std::uint32_t count = reader.sectorCount();
    // The threads only add to this atomic counter, and the test thread judges it after joining
    // them. Each thread has its own sector buffer, so the reader is all they share that changes.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> sector(2048);
            for (std::uint32_t i = 0; i < count * 2; ++i) {
                // Each thread walks the disc with its own stride, so hunks change all the time.
                const std::uint32_t s = (i * (2 * t + 3) + t * 17) % count;
                if (!reader.readSector(s, sector).ok ||
                    std::memcmp(sector.data(), f.iso.data() + std::size_t{s} * 2048, 2048) != 0) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace varnel::assets
