/*
 * Checks how a card of three career slots becomes bytes and comes back, and how two stores, one on
 * disk and one in memory, answer for such a card. Files are made by the writer, or by hand from
 * header, payload and withChecksum, where the sum must come last because it covers the finished
 * payload. The store tests go through the states no file, readable file and unreadable file, and
 * check what each call answers, what it writes and what it leaves in the backup.
 */
#include "career/career_file.hpp"

#include "core/hash.hpp"
#include "support/byte_writer.hpp"
#include "support/temp_dir.hpp"
#include "support/unusual_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::career {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The letter decides both name and distance, so 'A' gives 1065 and 'B' 1066. The cast keeps a
// negative char from being sign-extended into the unsigned sum. The mark in spare[53] is the last
// byte of the 9024-byte image, so a copy that stops early shows when images are compared.
CareerRecord named(char first, std::int8_t progress = 0) {
    CareerRecord r{};
    r.name[0] = first;
    r.progress = progress;
    r.distance = 1000u + static_cast<std::uint8_t>(first);
    r.spare[53] = 0xEE;
    return r;
}

// A file's bytes with the checksum made right for whatever payload follows.
Bytes withChecksum(Bytes file) {
    // The sum covers byte 16 to the end and is stored in bytes 8 to 15, outside its own range. The
    // file must hold at least the 16 header bytes, or subspan has no valid start. The parameter is
    // a copy, so the caller's bytes stay as they were.
    const std::uint64_t sum = core::fnv1a64(std::span<const std::uint8_t>(file).subspan(16), core::kFnv1a64Basis);
    test::set64(file, 8, sum);
    return file;
}
Bytes bytesIn(const std::filesystem::path& path) {
    const std::string text = test::readFile(path);
    return Bytes(text.begin(), text.end());
}
Bytes header() { return {'V', 'C', 'A', 'R', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; }

TEST(CareerFile, AnEmptyCardIs21Bytes) {
    // 16 header bytes, the slot count, the extra byte and one presence byte for each of the three
    // slots make 21; an empty slot has no image.
    const Bytes file = writeCareerFile(CareerSlots{});
    ASSERT_EQ(file.size(), 21u);
    EXPECT_EQ(file, withChecksum([] {
                  Bytes b = header();
                  b.insert(b.end(), {3, 0, 0, 0, 0});
                  return b;
              }()));
    const auto read = readCareerFile(file);
    ASSERT_TRUE(read.ok) << read.error;
    for (const auto& slot : read.value.slots) EXPECT_FALSE(slot.used);
}

TEST(CareerFile, SlotsSurviveAWriteAndARead) {
    CareerSlots card{};
    card.extraByte = 2;
    // Slot 1 stays empty between two used ones, so the reader has to step over a lone presence
    // byte to find the next image. The size is 21 + 2 x 9024 = 18069.
    card.slots[0] = {named('A'), true};
    card.slots[2] = {named('C'), true};
    const Bytes file = writeCareerFile(card);
    EXPECT_EQ(file.size(), 18069u);
    const auto read = readCareerFile(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.extraByte, 2);
    EXPECT_FALSE(read.value.slots[1].used);
    EXPECT_EQ(encodeCareerRecord(read.value.slots[2].record), encodeCareerRecord(card.slots[2].record));
}

// A file laid out by hand: slot count 3, extra byte 7, slots 0 and 1 empty,
// slot 2 used with an image whose name begins 'Z' and whose distance is
// 0x01020304 (bytes 32 to 35).
TEST(CareerFile, AHandMadeFileWithItsLastSlotUsed) {
    Bytes b = header();
    // Each presence byte stands right before its own image. With only the last slot used, the
    // three presence bytes come together and the image ends the file: 16 + 5 + 9024 = 9045.
    b.insert(b.end(), {3, 7, 0, 0, 1});
    Bytes image(9024, 0);
    image[0] = 'Z';
    image[32] = 0x04;
    image[33] = 0x03;
    image[34] = 0x02;
    image[35] = 0x01;
    image[9023] = 0x5A;
    b.insert(b.end(), image.begin(), image.end());
    const Bytes file = withChecksum(b);
    ASSERT_EQ(file.size(), 9045u);
    const auto read = readCareerFile(file);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value.extraByte, 7);
    EXPECT_FALSE(read.value.slots[0].used);
    EXPECT_FALSE(read.value.slots[1].used);
    ASSERT_TRUE(read.value.slots[2].used);
    EXPECT_EQ(read.value.slots[2].record.name[0], 'Z');
    EXPECT_EQ(read.value.slots[2].record.distance, 0x01020304u);
    EXPECT_EQ(read.value.slots[2].record.spare[53], 0x5A);
    EXPECT_EQ(writeCareerFile(read.value), file);
}

TEST(CareerFile, EachDamageHasItsText) {
    // Slot 1 is the used one, so its presence byte is at 19 and its image starts at 20. The
    // damaged byte 40 is then image byte 20, the first of the short name.
    const Bytes good = writeCareerFile([] {
        CareerSlots card{};
        card.slots[1] = {named('B'), true};
        return card;
    }());
    const struct {
        const char* what;
        Bytes bytes;
        const char* failure;
    } cases[] = {
        {"16 bytes", Bytes(good.begin(), good.begin() + 16), "career file is too short"},
        {"magic",
         [&] {
             Bytes b = good;
             b[0] = 'X';
             return b;
         }(),
         "career file has the wrong magic"},
        {"version",
         [&] {
             // The sum starts at byte 16, so changed header bytes leave it right, and the magic
             // and the version need checks of their own.
             Bytes b = good;
             b[4] = 2;
             return b;
         }(),
         "career file version 2 is not known"},
        {"one bit of the checksum",
         [&] {
             Bytes b = good;
             b[8] ^= 1;
             return b;
         }(),
         "career file checksum differs"},
        {"a payload byte",
         [&] {
             Bytes b = good;
             b[40] ^= 1;
             return b;
         }(),
         "career file checksum differs"},
        {"slot count 2", withChecksum([] {
             // A payload of this one byte is also too short, yet the answer is about the count:
             // the count is judged before the length.
             Bytes b = header();
             b.push_back(2);
             return b;
         }()),
         "career file has a different slot count"},
        {"only the slot count", withChecksum([] {
             Bytes b = header();
             b.push_back(3);
             return b;
         }()),
         "career file has the wrong length"},
        {"a presence byte missing", withChecksum([] {
             Bytes b = header();
             b.insert(b.end(), {3, 0, 0, 0});
             return b;
         }()),
         "career file has the wrong length"},
        {"a byte after the last slot", withChecksum([] {
             Bytes b = header();
             b.insert(b.end(), {3, 0, 0, 0, 0, 9});
             return b;
         }()),
         "career file has the wrong length"},
        {"presence 2", withChecksum([] {
             Bytes b = header();
             b.insert(b.end(), {3, 0, 2, 0, 0});
             return b;
         }()),
         "career file has a bad presence flag"},
        {"cut short", withChecksum([] {
             Bytes b = header();
             b.insert(b.end(), {3, 0, 1});
             b.resize(b.size() + 9023);
             return b;
         }()),
         "career file is cut short"},
        {"used with no name", withChecksum([] {
             // Everything fits by length here, 16 + 3 + 9024 + 2 = 9045. But the image is all
             // zero, and a zero first name byte is the sign of an empty slot, which contradicts
             // presence 1.
             Bytes b = header();
             b.insert(b.end(), {3, 0, 1});
             b.resize(b.size() + 9024);
             b.insert(b.end(), {0, 0});
             return b;
         }()),
         "career file has a used entry with no name"},
    };
    for (const auto& c : cases) {
        const auto read = readCareerFile(c.bytes);
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(read.error, c.failure) << c.what;
    }
}

// GoogleTest builds a new fixture for each test, so a test starts without the files of the one
// before. Members are initialised in the order they are declared: path needs dir and store needs
// path, so the order must stay.
class FileSaveStoreTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string path = (dir / "career.vcar").string();
    host::FileSaveStore store{path};
};

TEST_F(FileSaveStoreTest, NoFileIsAnEmptyCard) {
    for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(store.slotState(slot), 0);
    EXPECT_FALSE(store.cannotRead());
    EXPECT_EQ(store.storeByte(), 0);
    EXPECT_EQ(store.load(0).error, "slot is empty");
    EXPECT_EQ(store.load(3).error, "slot out of range");
    ASSERT_TRUE(store.keepFolder().ok);
    EXPECT_EQ(std::filesystem::file_size(path), 21u);
    EXPECT_FALSE(std::filesystem::exists(store.backupPath()));
    // Whatever its name suggests, cannotRead is true once a file is there, also a readable one
    // such as the 21-byte card just written; it was false while there was none.
    EXPECT_TRUE(store.cannotRead()) << "a file is there now";
}

TEST_F(FileSaveStoreTest, StoringKeepsThePreviousFileInBak) {
    ASSERT_TRUE(store.store(1, named('A')).ok);
    EXPECT_FALSE(std::filesystem::exists(store.backupPath())) << "nothing existed to keep";
    const std::string first = test::readFile(path);
    ASSERT_TRUE(store.store(2, named('B')).ok);
    EXPECT_EQ(test::readFile(store.backupPath()), first);
    EXPECT_EQ(store.slotState(0), 0);
    EXPECT_EQ(store.slotState(1), 1);
    EXPECT_EQ(store.slotState(2), 1);
    const auto loaded = store.load(2);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(encodeCareerRecord(loaded.value), encodeCareerRecord(named('B')));
}

TEST_F(FileSaveStoreTest, RefusalsComeBeforeTheFileIsRead) {
    // Garbage at the path would give a reading error, so getting these texts instead shows that
    // the slot and the name are checked first.
    test::writeFile(path, std::string("garbage"));
    EXPECT_EQ(store.store(3, named('A')).error, "slot out of range");
    EXPECT_EQ(store.store(0, CareerRecord{}).error,
              "a record with no first name byte would read back as an empty slot");
}

TEST_F(FileSaveStoreTest, AnUnreadableFileIsNeverOverwritten) {
    test::writeFile(path, std::string("garbage"));
    // State 2 stands for a file that is there but cannot be read, and all three slots share it.
    // Slot 3 still lists as 0, because being out of range counts before the state of the file.
    for (std::uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(store.slotState(slot), 2);
    EXPECT_EQ(store.slotState(3), 0);
    EXPECT_TRUE(store.cannotRead());
    EXPECT_EQ(store.storeByte(), 0);
    EXPECT_EQ(store.load(0).error, "career file is too short");
    EXPECT_EQ(store.store(0, named('A')).error,
              "the career file cannot be read, so it is not overwritten: career file is too short");
    EXPECT_EQ(store.keepFolder().error,
              "the career file cannot be read, so the folder is not made: career file is too short");
    EXPECT_EQ(test::readFile(path), "garbage");
    EXPECT_FALSE(std::filesystem::exists(store.backupPath()));
}

TEST_F(FileSaveStoreTest, TheExtraByteFollowsProgressFive) {
    // A byte of 0 or 1 becomes 1 when the saved progress is 5 and 0 when it is 4, so a 1 can go
    // back to 0. A 2 is kept with either progress.
    const struct {
        std::uint8_t before;
        std::int8_t progress;
        std::uint8_t after;
    } cases[] = {{0, 5, 1}, {0, 4, 0}, {1, 4, 0}, {1, 5, 1}, {2, 5, 2}, {2, 4, 2}};
    for (const auto& c : cases) {
        CareerSlots card{};
        card.extraByte = c.before;
        test::writeFile(path, writeCareerFile(card));
        ASSERT_TRUE(store.store(0, named('A', c.progress)).ok);
        EXPECT_EQ(store.storeByte(), c.after) << int(c.before) << " " << int(c.progress);
    }
}

// The card in memory answers as the career file does, step for step.
TEST_F(FileSaveStoreTest, ACardInMemoryAnswersAsTheFileDoes) {
    MemorySaveStore memory;
    // Asks both stores the same questions, slot 3 included, so that the texts for a slot out of
    // range are compared too. Records are compared only when both loads succeed, since a failed
    // load has no record to compare.
    const auto same = [&](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_EQ(memory.cannotRead(), store.cannotRead());
        EXPECT_EQ(memory.storeByte(), store.storeByte());
        for (std::uint32_t slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(memory.slotState(slot), store.slotState(slot)) << slot;
            const auto a = memory.load(slot);
            const auto b = store.load(slot);
            EXPECT_EQ(a.ok, b.ok) << slot;
            EXPECT_EQ(a.error, b.error) << slot;
            if (a.ok && b.ok) {
                EXPECT_EQ(encodeCareerRecord(a.value), encodeCareerRecord(b.value));
            }
        }
    };
    same("nothing");
    ASSERT_TRUE(memory.keepFolder().ok);
    ASSERT_TRUE(store.keepFolder().ok);
    same("the folder kept");
    // Slot 1 is stored twice, so the second record replaces the first; slot 3 and the record with
    // no name are refused. After a refusal the two stores must still agree in every answer.
    for (const auto& [slot, record] :
         {std::pair{1u, named('A', 5)}, std::pair{1u, named('B', 2)}, std::pair{0u, named('C', 7)},
          std::pair{3u, named('D')}, std::pair{2u, CareerRecord{}}}) {
        const auto a = memory.store(slot, record);
        const auto b = store.store(slot, record);
        EXPECT_EQ(a.ok, b.ok);
        EXPECT_EQ(a.error, b.error);
        same("a store");
    }
    const Bytes written = writeCareerFile(memory.slots());
    EXPECT_EQ(std::string(written.begin(), written.end()), test::readFile(path));
    // Seeded, it is a card whose file is there.
    MemorySaveStore seeded(store.readState().slots);
    EXPECT_TRUE(seeded.cannotRead());
    EXPECT_EQ(seeded.slotState(0), 1);
}

// The last slot is a slot like the others in the file and in memory: stored,
// listed and loaded; the one past it is refused and lists as empty.
TEST_F(FileSaveStoreTest, TheLastSlotIsASlotLikeTheOthers) {
    MemorySaveStore memory;
    for (SaveStore* card : {static_cast<SaveStore*>(&store), static_cast<SaveStore*>(&memory)}) {
        ASSERT_TRUE(card->store(2, named('L')).ok);
        EXPECT_EQ(card->store(3, named('M')).error, "slot out of range");
        const std::uint8_t expected[] = {0, 0, 1, 0};
        for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(card->slotState(slot), expected[slot]) << slot;
        const auto loaded = card->load(2);
        ASSERT_TRUE(loaded.ok);
        EXPECT_EQ(encodeCareerRecord(loaded.value), encodeCareerRecord(named('L')));
        EXPECT_EQ(card->load(3).error, "slot out of range");
    }
    CareerSlots full{};
    for (auto& slot : full.slots) slot = {named('F'), true};
    MemorySaveStore seeded(full);
    for (std::uint32_t slot = 0; slot < 4; ++slot) EXPECT_EQ(seeded.slotState(slot), slot < 3 ? 1 : 0) << slot;
}

TEST_F(FileSaveStoreTest, AFailedKeepIsReportedOnceAndReturnedEachTime) {
    // A regular file stands where the folder should be, so the folder cannot be made. Both calls
    // run inside one capture, because the message belongs to the first and the second must add
    // nothing to it.
    test::writeFile(dir / "plain", std::string("x"));
    host::FileSaveStore through((dir / "plain" / "career.vcar").string());
    testing::internal::CaptureStderr();
    const auto first = through.keepFolder();
    const auto second = through.keepFolder();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(first.ok);
    EXPECT_FALSE(second.ok);
    EXPECT_EQ(printed.rfind("career: the empty folder is not kept (", 0), 0u) << printed;
    EXPECT_EQ(printed.find("career:", 1), std::string::npos) << "printed once";
}

TEST_F(FileSaveStoreTest, APathThroughAFileCountsAsNoFile) {
    // A path through a regular file cannot be looked at as a folder.
    test::writeFile(dir / "plain", std::string("x"));
    host::FileSaveStore through((dir / "plain" / "career.vcar").string());
    // ENOTDIR counts as "not found" for the standard library's status query.
    EXPECT_EQ(through.slotState(0), 0);
    EXPECT_FALSE(through.cannotRead());
}

// A career file and its backup that are symbolic links stay links: a save
// updates the files they name, so the next run through the links reads it;
// a dangling link gets its file made.
TEST_F(FileSaveStoreTest, ASaveThroughALinkUpdatesTheLinkedFile) {
    std::filesystem::create_directories(dir / "kept");
    // A rename over the path would replace the link itself and leave the linked file old. Two
    // stores are needed: the first makes the file behind the dangling link, the second gives the
    // backup link something to keep.
    std::filesystem::create_symlink(dir / "kept/real.vcar", path); // dangling at first
    std::filesystem::create_symlink(dir / "kept/real.vcar.bak", store.backupPath());
    ASSERT_TRUE(store.store(0, named('A')).ok);
    ASSERT_TRUE(store.store(1, named('B')).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_symlink(store.backupPath()));
    const auto saved = readCareerFile(bytesIn(dir / "kept/real.vcar"));
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_TRUE(saved.value.slots[0].used && saved.value.slots[1].used);
    const auto kept = readCareerFile(bytesIn(dir / "kept/real.vcar.bak"));
    ASSERT_TRUE(kept.ok) << kept.error;
    EXPECT_TRUE(kept.value.slots[0].used);
    EXPECT_FALSE(kept.value.slots[1].used) << "the backup is the save before";
    EXPECT_EQ(host::FileSaveStore(path).slotState(1), 1);
}

// Under the career file's name, what is not a regular file of a career
// file's size is a file that cannot be read: its reason names the path and
// what is there, nothing is written over it and no backup is made; an empty
// file is a career file too short.
TEST_F(FileSaveStoreTest, OnlyARegularFileOfACareersSizeIsRead) {
    // The limit is exactly the size of a full card: 21 + 3 x 9024 = 27093 bytes.
    EXPECT_EQ(kMostCareerFileBytes, writeCareerFile([] {
                                        CareerSlots full{};
                                        for (auto& slot : full.slots) slot = {named('F'), true};
                                        return full;
                                    }())
                                        .size());
    auto cases = test::unusualFiles(kMostCareerFileBytes, "a career file");
    cases.push_back({"empty", [](const std::filesystem::path& p) { test::writeFile(p, ""); }, ""});
    for (const test::UnusualFile& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        const std::string file = (folder / "career.vcar").string();
        c.make(file);
        // symlink_status looks at the entry itself and not at what a link points to, so a link
        // swapped for a regular file is noticed. Below, it also makes a dangling link under the
        // backup's name count as existing.
        const auto before = std::filesystem::symlink_status(file).type();
        host::FileSaveStore odd(file);
        const std::string reason = c.says.empty() ? "career file is too short" : file + c.says;
        for (std::uint32_t slot = 0; slot < 3; ++slot) EXPECT_EQ(odd.slotState(slot), 2);
        EXPECT_TRUE(odd.cannotRead());
        EXPECT_EQ(odd.load(0).error, reason);
        EXPECT_EQ(odd.store(0, named('A')).error,
                  "the career file cannot be read, so it is not overwritten: " + reason);
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), before);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(odd.backupPath())));
    }
}

} // namespace
} // namespace varnel::career
