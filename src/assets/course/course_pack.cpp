#include "assets/course/course_pack.hpp"

#include "core/bytes.hpp"
#include "core/text.hpp"

#include <bit>
#include <cstring>

namespace varnel::assets {

using core::Done;
using core::formatText;
using core::Outcome;

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint64_t roundUp16(std::uint64_t value) { return (value + 15) & ~std::uint64_t{15}; }

Outcome<Done> sectionFailure(std::uint32_t section, const std::string& text) {
    return Outcome<Done>::failure(coursePackSectionPrefix(section) + text);
}

Outcome<Done> exactSize(std::uint32_t section, Bytes bytes, std::uint32_t size) {
    if (bytes.size() == size) return Done{};
    return sectionFailure(section, formatText("%zu bytes, not %u", bytes.size(), size));
}

} // namespace

std::string coursePackSectionPrefix(std::uint32_t section) { return formatText("course pack, section %u: ", section); }

std::string withCourseGroup(int group, const std::string& text) {
    return formatText("course group %u: ", static_cast<std::uint32_t>(group)) + text;
}

Outcome<CoursePackSections> splitCoursePack(Bytes pack) {
    using Result = Outcome<CoursePackSections>;
    if (pack.size() < 48) {
        return Result::failure(formatText("course pack: %zu bytes, less than its %u-byte header", pack.size(), 48u));
    }
    core::ByteCursor header(pack);
    const std::uint32_t count = header.u32();
    if (count != 8) return Result::failure(formatText("course pack: the header counts %u sections, not %u", count, 8u));
    std::array<std::uint32_t, 9> offsets{};
    for (auto& offset : offsets) offset = header.u32();
    if (offsets[0] != 48) {
        return Result::failure(
            formatText("course pack: section 0 starts at %u, not at the end of the header, %u", offsets[0], 48u));
    }
    if (header.u32() != 0 || header.u32() != 0) {
        return Result::failure("course pack: the two words after the offsets are not zero");
    }
    for (std::size_t i = 0; i < 8; ++i) {
        if (offsets[i + 1] <= offsets[i]) {
            return Result::failure(
                formatText("course pack: section %zu starts at %u and the next at %u: the offsets do not rise", i,
                           offsets[i], offsets[i + 1]));
        }
    }
    if (offsets[8] != pack.size()) {
        return Result::failure(
            formatText("course pack: the last section ends at %u, the pack has %zu bytes", offsets[8], pack.size()));
    }
    CoursePackSections sections;
    for (std::size_t i = 0; i < 8; ++i) sections.sections[i] = pack.subspan(offsets[i], offsets[i + 1] - offsets[i]);
    return sections;
}

Outcome<Done> readNodesAndSegments(Bytes section, CoursePack& pack) {
    const std::size_t size = section.size();
    if (size < 16) return sectionFailure(0, formatText("only %zu bytes, less than its header", size));
    core::ByteCursor c(section);
    const std::uint32_t n = c.u32();
    pack.headerWord = c.u32();
    const std::uint32_t nodeTable = c.u32();
    const std::uint32_t segmentTable = c.u32();
    if (n == 0) return sectionFailure(0, "no nodes");
    if (nodeTable != 16) return sectionFailure(0, formatText("the node table starts at %u, not %u", nodeTable, 16u));
    const std::uint64_t segmentsAt = 64 * std::uint64_t{n} + 16;
    if (segmentTable != segmentsAt) {
        return sectionFailure(0, formatText("the segment table starts at %u, where %u nodes of 64 bytes end at %zu",
                                            segmentTable, n, static_cast<std::size_t>(segmentsAt)));
    }
    const std::uint64_t taken = 104 * std::uint64_t{n} + 16;
    if (size != roundUp16(taken)) {
        return sectionFailure(0,
                              formatText("%zu bytes, where %u nodes and segments take %zu (%zu padded)", size, n,
                                         static_cast<std::size_t>(taken), static_cast<std::size_t>(roundUp16(taken))));
    }
    // The sizes are checked: the node records follow the header and the
    // segment records follow the nodes.
    pack.nodes.resize(n);
    pack.segments.resize(n);
    // On a little-endian host the records are the file's bytes as they stand
    // (no padding in either): the tables are copied whole.
    if constexpr (std::endian::native == std::endian::little && sizeof(CoursePack::Node) == 64 &&
                  sizeof(CoursePack::Segment) == 40) {
        std::memcpy(pack.nodes.data(), section.data() + 16, std::size_t{n} * 64);
        std::memcpy(pack.segments.data(), section.data() + segmentsAt, std::size_t{n} * 40);
        return Done{};
    }
    for (CoursePack::Node& node : pack.nodes) {
        for (auto& word : node.place) word = c.u32();
        for (auto& group : node.groups) group = c.i16();
    }
    for (CoursePack::Segment& segment : pack.segments) {
        segment.lengthWord = c.i32();
        for (float& value : segment.floats) value = c.f32();
        segment.further = c.u32();
    }
    if (c.failed()) return sectionFailure(0, c.error());
    return Done{};
}

Outcome<Done> readStartLines(Bytes section, CoursePack& pack) {
    if (section.size() != 736) {
        return sectionFailure(1, formatText("%zu bytes, not two start lines of %u", section.size(), 368u));
    }
    for (std::size_t line = 0; line < 2; ++line) {
        core::ByteCursor c(section.subspan(368 * line, 368));
        CoursePack::StartLine& start = pack.startLines[line];
        for (auto& word : start.words) word = c.u32();
        c.seek(24);
        for (auto& word : start.pairWords) word = c.u32();
        for (auto& half : start.halves) half = c.u16();
        c.seek(80);
        for (auto& slot : start.slots) {
            for (auto& word : slot) word = c.u32();
        }
        if (c.failed()) return sectionFailure(1, c.error());
    }
    return Done{};
}

Outcome<Done> readLaneTables(Bytes section, std::uint32_t nodes, CoursePack& pack) {
    const std::uint64_t size = 64 * std::uint64_t{nodes} + 16;
    if (section.size() != size) {
        return sectionFailure(2, formatText("%zu bytes, where a header and two lane tables of %u records take %zu",
                                            section.size(), nodes, static_cast<std::size_t>(size)));
    }
    core::ByteCursor c(section);
    if (c.u32() != 0 || c.u32() != 0) return sectionFailure(2, "the header's first two words are not zero");
    const std::uint64_t second = 32 * std::uint64_t{nodes} + 16;
    const std::uint32_t firstAt = c.u32();
    const std::uint32_t secondAt = c.u32();
    if (firstAt != 16 || secondAt != second) {
        return sectionFailure(2, formatText("the lane tables start at %u and %u, not at %u and %zu", firstAt, secondAt,
                                            16u, static_cast<std::size_t>(second)));
    }
    // The second table follows the first: the records read in order.
    for (auto& table : pack.laneTables) {
        table.resize(nodes);
        for (CoursePack::Lane& lane : table) {
            for (auto& offset : lane.offsets) offset = c.i16();
            lane.fourth = c.u16();
            for (float& value : lane.floats) value = c.f32();
        }
    }
    if (c.failed()) return sectionFailure(2, c.error());
    return Done{};
}

Outcome<Done> readDirectionPairs(Bytes section, CoursePack& pack) {
    if (auto size = exactSize(3, section, 64); !size.ok) return size;
    core::ByteCursor c(section);
    for (auto& direction : pack.directionPairs) {
        for (auto& pair : direction) {
            for (auto& word : pair) word = c.u32();
        }
    }
    if (c.failed()) return sectionFailure(3, c.error());
    return Done{};
}

Outcome<Done> readClassRowTable(Bytes section, CoursePack& pack) {
    if (auto size = exactSize(4, section, 864); !size.ok) return size;
    core::ByteCursor c(section);
    for (auto& row : pack.classRows) {
        for (auto& word : row.words) word = c.u32();
    }
    if (c.failed()) return sectionFailure(4, c.error());
    return Done{};
}

Outcome<Done> readColourTable(Bytes section, CoursePack& pack) {
    if (auto size = exactSize(6, section, 3024); !size.ok) return size;
    for (std::size_t e = 0; e < 252; ++e) {
        for (std::size_t c = 0; c < 4; ++c) {
            for (std::size_t k = 0; k < 3; ++k) pack.colourTable[e].colours[c][k] = section[12 * e + 3 * c + k];
        }
    }
    return Done{};
}

Outcome<Done> readFlagWords(Bytes section, std::uint32_t nodes, int group, CoursePack& pack) {
    const std::uint64_t taken = 4 * std::uint64_t{nodes} + 8;
    if (section.size() != roundUp16(taken)) {
        return sectionFailure(7,
                              formatText("%zu bytes, where %u flag words take %zu (%zu padded)", section.size(), nodes,
                                         static_cast<std::size_t>(taken), static_cast<std::size_t>(roundUp16(taken))));
    }
    core::ByteCursor c(section);
    pack.courseWord = c.u32();
    if (pack.courseWord != static_cast<std::uint32_t>(group)) {
        return sectionFailure(7, formatText("its course word is %u, not the group %u", pack.courseWord,
                                            static_cast<std::uint32_t>(group)));
    }
    if (const std::uint32_t counted = c.u32(); counted != nodes) {
        return sectionFailure(7, formatText("it counts %u nodes, section 0 has %u", counted, nodes));
    }
    pack.flagWords.resize(nodes);
    for (auto& word : pack.flagWords) word = c.u32();
    if (c.failed()) return sectionFailure(7, c.error());
    return Done{};
}

Outcome<Done> readCourseSections(const CoursePackSections& sections, int group, CoursePack& pack) {
    const auto& s = sections.sections;
    if (auto r = readNodesAndSegments(s[0], pack); !r.ok) return r;
    const auto n = static_cast<std::uint32_t>(pack.nodes.size());
    if (auto r = readStartLines(s[1], pack); !r.ok) return r;
    if (auto r = readLaneTables(s[2], n, pack); !r.ok) return r;
    if (auto r = readDirectionPairs(s[3], pack); !r.ok) return r;
    if (auto r = readClassRowTable(s[4], pack); !r.ok) return r;
    pack.section5.assign(s[5].begin(), s[5].end());
    if (auto r = readColourTable(s[6], pack); !r.ok) return r;
    return readFlagWords(s[7], n, group, pack);
}

Outcome<CoursePack> readCoursePack(Bytes bytes, int group) {
    auto sections = splitCoursePack(bytes);
    if (!sections.ok) return Outcome<CoursePack>::failure(withCourseGroup(group, sections.error));
    CoursePack pack;
    if (auto read = readCourseSections(sections.value, group, pack); !read.ok) {
        return Outcome<CoursePack>::failure(withCourseGroup(group, read.error));
    }
    return pack;
}

Outcome<CourseTrack> readCourseTrack(Bytes section0) {
    CoursePack scratch;
    if (auto read = readNodesAndSegments(section0, scratch); !read.ok) return Outcome<CourseTrack>::passOn(read);
    CourseTrack track;
    track.headerWord = scratch.headerWord;
    track.nodes = std::move(scratch.nodes);
    track.segments = std::move(scratch.segments);
    return track;
}

Outcome<CoursePack::ClassRow> classRowsOf(const CoursePack& pack, std::uint64_t direction, int row) {
    using Result = Outcome<CoursePack::ClassRow>;
    if (direction >= 2 || row < 0) {
        return Result::failure(formatText("the class row %d of direction %zu is no address of the pack", row,
                                          static_cast<std::size_t>(direction)));
    }
    const std::uint64_t index = 27 * direction + static_cast<std::uint64_t>(row);
    if (index < 54) return pack.classRows[index];
    const std::uint64_t at = 16 * (index - 54);
    if (at + 16 > pack.section5.size()) {
        return Result::failure(formatText("the class row %d of direction %zu is past section 5 (%zu bytes)", row,
                                          static_cast<std::size_t>(direction), pack.section5.size()));
    }
    core::ByteCursor c(pack.section5, at);
    CoursePack::ClassRow result;
    for (auto& word : result.words) word = c.u32();
    if (c.failed()) return Result::failure(std::string(c.error()));
    return result;
}

} // namespace varnel::assets
