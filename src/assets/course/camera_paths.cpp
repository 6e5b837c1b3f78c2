/*
 * Parses a camera-path file into four shot lists and loads the selector table from the executable
 * image. readCameraPathFile checks the four section offsets and hands each slice to
 * readCameraPathSection, which walks the record table and gives each shot body to a ShotReader of
 * its own. Faults inside a body stay in that reader's cursor until readShot ends, while the other
 * checks return at once with a text naming the section or record. selectCameraPaths is independent
 * of the file and checks each table word before CameraPathSelector::at can serve it.
 */
#include "assets/course/camera_paths.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "core/bytes.hpp"

#include <cmath>

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

std::string num(std::uint64_t v) { return std::to_string(v); }

Outcome<CameraPathFile> fileFailure(const std::string& cause) {
    return Outcome<CameraPathFile>::failure("camera path: " + cause);
}

} // namespace

std::uint32_t CameraPathSelector::at(std::uint32_t row, std::uint32_t column, bool secondHalf) const {
    if (row >= rows) row = 0;
    if (column >= columns) column = 0;
    // The second half follows rows * columns entries of the first. With 3 rows and 4 columns, row
    // 1, column 2 of the second half is 12 + 4 + 2 = entry 18.
    const std::uint64_t index =
        (secondHalf ? std::uint64_t{rows} * columns : 0) + std::uint64_t{row} * columns + column;
    // A selector that was never filled has no entries, so even index 0 must be tested; it answers
    // 0.
    return index < entries.size() ? entries[index] : 0;
}

std::uint16_t ShotReader::readU16() { return cursor.u16(); }

std::uint32_t ShotReader::readU32() { return cursor.u32(); }

float ShotReader::readFloat() {
    const float value = cursor.f32();
    // NaN and infinity become a cursor fault, but the value is still returned. Callers must look
    // at the cursor before using what they read.
    if (!std::isfinite(value)) cursor.fail("a float that is not finite");
    return value;
}

std::uint8_t ShotReader::readPointKind() {
    const std::uint32_t kind = readU32();
    // Kinds 0 to 4 pass. The check comes before the cast, which would otherwise turn 256 into a
    // valid-looking 0.
    if (kind > 4) cursor.fail("the point kind " + num(kind));
    return static_cast<std::uint8_t>(kind);
}

CameraShotExtra ShotReader::readExtra() {
    CameraShotExtra extra;
    extra.words[0] = readU16();
    extra.words[1] = readU16();
    for (float& f : extra.vector3) f = readFloat();
    for (float& f : extra.vector4) f = readFloat();
    return extra;
}

void ShotReader::readPoint(CameraPoint& point) {
    for (float& f : point.vector3) f = readFloat();
    for (float& f : point.vector4) f = readFloat();
    point.scalar = readFloat();
}

// Bit 0 of kind picks the two-point layout and bit 1 adds the extra block. Reads are not checked
// one by one, so after a false return the shot may be partly filled and must be dropped.
bool ShotReader::readShot(std::uint32_t kind, CameraShot& shot) {
    shot.twoPoints = (kind & 1) != 0;
    if (shot.twoPoints) {
        // The kinds of both points are stored ahead of either point's floats, two words for A and
        // then two for B.
        std::array<std::uint8_t, 4> kinds{};
        for (auto& k : kinds) k = readPointKind();
        readPoint(shot.pointA);
        readPoint(shot.pointB);
        shot.value0 = readFloat();
        shot.word = readU32();
        shot.value1 = readFloat();
        shot.value2 = readFloat();
        shot.pointA.kinds = {kinds[0], kinds[1]};
        shot.pointB.kinds = {kinds[2], kinds[3]};
    } else {
        CameraPoint point;
        point.kinds[0] = readPointKind();
        point.kinds[1] = readPointKind();
        shot.value0 = readFloat();
        shot.word = readU32();
        readPoint(point);
        // A one-point shot fills both ends with the same point, so users can read pointA and
        // pointB without testing twoPoints.
        shot.pointA = point;
        shot.pointB = point;
        shot.value1 = 0;
        shot.value2 = 0;
    }
    if ((kind & 2) != 0) shot.extra = readExtra();
    return !cursor.failed();
}

// Appends to the list that index selects: 0 is the intro, 1 to 3 the other lists, and nothing
// higher is allowed. A failure leaves the shots already read in file, so the caller has to discard
// it.
Outcome<Done> readCameraPathSection(std::uint32_t index, std::span<const std::uint8_t> section, CameraPathFile& file) {
    const std::string prefix = "camera path: section " + num(index) + ": ";
    auto failure = [&](const std::string& cause) { return Outcome<Done>::failure(prefix + cause); };
    const std::uint64_t length = section.size();
    if (length < 16) return failure("shorter than its header");
    core::ByteCursor header(section);
    if (header.u32() != 0x006D4143) return failure("the magic is not \"CAm\"");
    const std::uint32_t size = header.u32();
    if (size != length) return failure("its size says " + num(size) + " bytes and the file gives it " + num(length));
    const std::uint32_t count = header.u32();
    const std::uint32_t recordsAt = header.u32();
    if (recordsAt != 16) return failure("the records start at " + num(recordsAt) + ", not 16");
    // Dividing the room left avoids overflow from multiplying an untrusted count. A 48-byte
    // section has room for (48 - 16) / 16 = 2 records.
    if (count > (length - 16) / 16) return failure("its " + num(count) + " records run past the section");
    std::vector<CameraShot>& list = index == 0 ? file.introShots : file.otherShots[index - 1];
    for (std::uint32_t r = 0; r < count; ++r) {
        // The records follow the header: the cursor reads them in order.
        const std::uint16_t tableWord0 = header.u16();
        const std::uint16_t tableWord1 = header.u16();
        const std::uint32_t number = header.u32();
        if (number != r) return failure("record " + num(r) + " is numbered " + num(number));
        const std::uint32_t kind = header.u32();
        if (kind > 3) return failure("record " + num(r) + " has the shot kind " + num(kind));
        // These sizes must match what readShot consumes: 96 bytes for two points, 48 for one, and
        // 32 more for the extra block. Kind 3 therefore needs 128.
        const std::uint64_t body = ((kind & 1) != 0 ? 96 : 48) + ((kind & 2) != 0 ? 32 : 0);
        const std::uint64_t offset = header.u32();
        // Testing the offset first keeps length - offset from wrapping below zero.
        if (offset > length || length - offset < body) {
            return failure("the shot of record " + num(r) + " runs past the section");
        }
        CameraShot shot;
        shot.pointA.kinds = {2, 2};
        shot.pointB.kinds = {2, 2};
        shot.tableWord0 = tableWord0;
        shot.tableWord1 = tableWord1;
        // The offset counts from the section's start, and the reader sees just this body, so a
        // shot cannot run on into its neighbour.
        ShotReader reader(section.subspan(offset, body));
        if (!reader.readShot(kind, shot)) return failure("the shot of record " + num(r) + ": " + reader.cursor.error());
        list.push_back(std::move(shot));
    }
    return Done{};
}

Outcome<CameraPathFile> readCameraPathFile(std::span<const std::uint8_t> bytes) {
    const std::uint64_t size = bytes.size();
    if (size >= (std::uint64_t{1} << 32)) return fileFailure("the file is over 4 GB");
    core::ByteCursor table(bytes);
    const std::uint32_t count = table.u32At(0); // 0 when the file is shorter than its count
    if (size < 4 || count != 4) {
        return fileFailure("the file starts with a section count of " + num(count) + ", not 4");
    }
    if (size < 20) return fileFailure("the file is shorter than its section table");
    std::array<std::uint64_t, 4> offsets{};
    table.seek(4);
    for (auto& offset : offsets) offset = table.u32();
    CameraPathFile file;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint64_t start = offsets[i];
        // The table stores starts only: a section ends where the next begins, and the last one at
        // the end of the file.
        const std::uint64_t end = i == 3 ? size : offsets[i + 1];
        const std::string context =
            "section " + num(i) + " at offset " + num(start) + " of a file of " + num(size) + " bytes";
        // These checks must precede subspan, which does not check its bounds. Equal offsets pass
        // here, but the empty section is then refused for lacking a header.
        if (start < 20) return fileFailure(context + " starts inside the section table");
        if (start > size) return fileFailure(context + " starts past the end");
        if (end < start) return fileFailure(context + ": the section offsets do not rise");
        if (end > size) return fileFailure(context + " ends past the end of the file");
        if (auto read = readCameraPathSection(i, bytes.subspan(start, end - start), file); !read.ok) {
            return Outcome<CameraPathFile>::passOn(read);
        }
    }
    return file;
}

Outcome<CameraPathSelector> selectCameraPaths(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<CameraPathSelector>;
    // The factor 2 covers the two halves that CameraPathSelector::at chooses between.
    const std::uint32_t count = row.cameraPathRows * row.cameraPathColumns * 2;
    if (count == 0) return Result::failure("camera-path selector: the release row has no table");
    ExeCursor cursor(image);
    CameraPathSelector selector;
    selector.entries.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) selector.entries[i] = cursor.readUnsigned(row.cameraPathTable + 4 * i, 4);
    // One check after the loop covers the whole table, so no entry may be used before it.
    if (auto read = cursor.outcome(); !read.ok) return Result::failure("camera-path selector: " + read.error);
    const std::uint32_t first = row.cameraPathFirstEntry;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t word = selector.entries[i];
        // The lower bound is tested first so that the subtraction cannot wrap. With first 100 and
        // a count of 10, words 100 to 109 pass.
        if (word < first || word - first >= row.cameraPathEntryCount) {
            return Result::failure("camera-path selector: word " + num(i) + " is " + num(word) + ", not one of the " +
                                   num(row.cameraPathEntryCount) + " camera-path entries from " + num(first));
        }
    }
    selector.rows = row.cameraPathRows;
    selector.columns = row.cameraPathColumns;
    return selector;
}

} // namespace varnel::assets
