/*
 * Reads a course file by checking its header, then the model section, then the sky's draw
 * programs; the texture chain is only located, not decoded. Sky records, like the model's blocks,
 * go through readReferenceTag, which joins a tag's codes and data into one program for
 * gs::liftProgram. Each reader works on a fresh view, takes several values and then tests for
 * failure, so values read before that test are provisional.
 */
#include "assets/course/course_file.hpp"

#include "assets/course/course_model.hpp"
#include "core/text.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

// Replaces program with the 8 code bytes at tagOffset + 8 followed by the referenced data. On
// failure program keeps its old content, as it is assigned only after the last check.
bool FileView::readReferenceTag(std::uint64_t tagOffset, std::uint64_t origin, std::vector<std::uint8_t>& program) {
    const auto word = static_cast<std::uint32_t>(readUnsigned(tagOffset, 4));
    if (failed()) return false;
    // The kind sits in bits 28 to 30 and the data length in the low 16 bits, in units of 16 bytes.
    // A word of 0x30000005 is kind 3 with 80 bytes of data.
    const std::uint32_t id = (word >> 28) & 7;
    if (id != 3) {
        fail(core::formatText("the tag at offset 0x%zX is of kind %u, not a reference tag",
                              static_cast<std::size_t>(tagOffset), id));
        return false;
    }
    const std::span<const std::uint8_t> codes = range(tagOffset + 8, 8);
    const std::uint64_t qwc = word & 0xFFFF;
    std::span<const std::uint8_t> data;
    // A tag without data may hold any address, since the pointer is not read; the program is then
    // the codes alone.
    if (qwc != 0) {
        const std::uint64_t address = readPointer(tagOffset + 4, origin);
        data = range(address, qwc * 16);
    }
    if (failed()) return false;
    program.assign(codes.begin(), codes.end());
    program.insert(program.end(), data.begin(), data.end());
    return true;
}

Outcome<gs::LiftedProgram> readSkyRecord(const FileView& view, std::uint64_t skyOffset, std::uint64_t j) {
    using Result = Outcome<gs::LiftedProgram>;
    FileView copy = view.fresh();
    const std::string context = "sky record " + std::to_string(j) + ": ";
    std::vector<std::uint8_t> program;
    // The first 16 bytes at skyOffset begin with the record count, so record 0 has its tag at
    // skyOffset + 16. Data pointers are resolved against skyOffset too.
    if (!copy.readReferenceTag(skyOffset + 16 * (j + 1), skyOffset, program))
        return Result::failure(context + copy.error);
    auto lifted = gs::liftProgram(program, true);
    if (!lifted.ok) return Result::failure(context + lifted.error);
    return lifted;
}

Outcome<std::vector<gs::LiftedProgram>> readSkyRecords(const FileView& view, std::uint64_t skyOffset) {
    using Result = Outcome<std::vector<gs::LiftedProgram>>;
    FileView copy = view.fresh();
    const std::uint64_t count = copy.readUnsigned(skyOffset, 4);
    if (copy.failed()) return Result::failure(std::move(copy.error));
    std::vector<gs::LiftedProgram> records;
    for (std::uint64_t j = 0; j < count; ++j) {
        auto record = readSkyRecord(view, skyOffset, j);
        if (!record.ok) return Result::passOn(record);
        records.push_back(std::move(record.value));
    }
    return records;
}

Outcome<CourseFile> readCourseFile(const FileView& view, std::uint32_t threads) {
    using Result = Outcome<CourseFile>;
    FileView copy = view.fresh();
    const std::uint64_t version = copy.readUnsigned(0, 4);
    if (version != 3) {
        // A failed read is reported as such, rather than as a wrong version number.
        if (copy.failed()) return Result::failure(std::move(copy.error));
        return Result::failure("the course file's version is " + std::to_string(version) + ", not 3");
    }
    const std::uint64_t modelOffset = copy.readUnsigned(4, 4);
    const std::uint64_t skyOffset = copy.readUnsigned(8, 4);
    const std::uint64_t chainOffset = copy.readUnsigned(12, 4);
    const std::uint64_t end = copy.readUnsigned(16, 4);
    if (copy.failed()) return Result::failure(std::move(copy.error));
    // The sections must lie in the order model, sky, chain. The chain may be empty, but the model
    // and sky offsets must strictly rise, and this also keeps end - chainOffset from going
    // negative.
    if (end > view.bytes.size() || end < chainOffset || skyOffset <= modelOffset || chainOffset <= skyOffset) {
        return Result::failure("the course file's header names sections that do not fit its size");
    }
    auto model = readCourseModel(view, modelOffset, threads);
    if (!model.ok) return model;
    model.value.textureChainOffset = chainOffset;
    model.value.textureChainSize = end - chainOffset;
    auto sky = readSkyRecords(view, skyOffset);
    if (!sky.ok) return Result::passOn(sky);
    model.value.skyRecords = std::move(sky.value);
    return model;
}

} // namespace varnel::assets
