#include "assets/course/course_pack.hpp"

#include "assets/game/little_endian.hpp"
#include "core/text.hpp"

#include <cstring>

namespace varnel::assets {

using core::Done;
using core::formatText;
using core::Outcome;

namespace {

using Bytes = std::span<const std::uint8_t>;

std::uint64_t roundUp16(std::uint64_t value) { return (value + 15) & ~std::uint64_t{15}; }

float f32(const std::uint8_t* p) {
    const std::uint32_t bits = le32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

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
    const std::uint8_t* p = pack.data();
    const std::uint32_t count = le32(p);
    if (count != 8) return Result::failure(formatText("course pack: the header counts %u sections, not %u", count, 8u));
    std::array<std::uint32_t, 9> offsets{};
    for (std::size_t i = 0; i < 9; ++i) offsets[i] = le32(p + 4 + 4 * i);
    if (offsets[0] != 48) {
        return Result::failure(
            formatText("course pack: section 0 starts at %u, not at the end of the header, %u", offsets[0], 48u));
    }
    if (le32(p + 40) != 0 || le32(p + 44) != 0) {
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
    const std::uint8_t* p = section.data();
    const std::uint32_t n = le32(p);
    pack.headerWord = le32(p + 4);
    const std::uint32_t nodeTable = le32(p + 8);
    const std::uint32_t segmentTable = le32(p + 12);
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
    pack.nodes.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* q = p + 16 + 64 * std::size_t{i};
        CoursePack::Node& node = pack.nodes[i];
        for (std::size_t k = 0; k < 4; ++k) node.place[k] = le32(q + 4 * k);
        for (std::size_t k = 0; k < 24; ++k) node.groups[k] = static_cast<std::int16_t>(le16(q + 16 + 2 * k));
    }
    pack.segments.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t* q = p + segmentsAt + 40 * std::size_t{i};
        CoursePack::Segment& segment = pack.segments[i];
        segment.lengthWord = static_cast<std::int32_t>(le32(q));
        for (std::size_t k = 0; k < 8; ++k) segment.floats[k] = f32(q + 4 + 4 * k);
        segment.further = le32(q + 36);
    }
    return Done{};
}

Outcome<Done> readStartLines(Bytes section, CoursePack& pack) {
    if (section.size() != 736) {
        return sectionFailure(1, formatText("%zu bytes, not two start lines of %u", section.size(), 368u));
    }
    for (std::size_t line = 0; line < 2; ++line) {
        const std::uint8_t* q = section.data() + 368 * line;
        CoursePack::StartLine& start = pack.startLines[line];
        for (std::size_t k = 0; k < 4; ++k) start.words[k] = le32(q + 4 * k);
        for (std::size_t k = 0; k < 2; ++k) start.pairWords[k] = le32(q + 24 + 4 * k);
        for (std::size_t k = 0; k < 18; ++k) start.halves[k] = le16(q + 32 + 2 * k);
        for (std::size_t s = 0; s < 18; ++s) {
            for (std::size_t k = 0; k < 4; ++k) start.slots[s][k] = le32(q + 80 + 16 * s + 4 * k);
        }
    }
    return Done{};
}

Outcome<Done> readLaneTables(Bytes section, std::uint32_t nodes, CoursePack& pack) {
    const std::uint64_t size = 64 * std::uint64_t{nodes} + 16;
    if (section.size() != size) {
        return sectionFailure(2, formatText("%zu bytes, where a header and two lane tables of %u records take %zu",
                                            section.size(), nodes, static_cast<std::size_t>(size)));
    }
    const std::uint8_t* p = section.data();
    if (le32(p) != 0 || le32(p + 4) != 0) return sectionFailure(2, "the header's first two words are not zero");
    const std::uint64_t second = 32 * std::uint64_t{nodes} + 16;
    if (le32(p + 8) != 16 || le32(p + 12) != second) {
        return sectionFailure(2, formatText("the lane tables start at %u and %u, not at %u and %zu", le32(p + 8),
                                            le32(p + 12), 16u, static_cast<std::size_t>(second)));
    }
    for (std::size_t table = 0; table < 2; ++table) {
        pack.laneTables[table].resize(nodes);
        const std::uint8_t* base = p + (table == 0 ? 16 : second);
        for (std::uint32_t i = 0; i < nodes; ++i) {
            const std::uint8_t* q = base + 32 * std::size_t{i};
            CoursePack::Lane& lane = pack.laneTables[table][i];
            for (std::size_t k = 0; k < 3; ++k) lane.offsets[k] = static_cast<std::int16_t>(le16(q + 2 * k));
            lane.fourth = le16(q + 6);
            for (std::size_t k = 0; k < 6; ++k) lane.floats[k] = f32(q + 8 + 4 * k);
        }
    }
    return Done{};
}

Outcome<Done> readDirectionPairs(Bytes section, CoursePack& pack) {
    if (auto size = exactSize(3, section, 64); !size.ok) return size;
    std::size_t at = 0;
    for (auto& direction : pack.directionPairs) {
        for (auto& pair : direction) {
            for (auto& word : pair) word = le32(section.data() + 4 * at++);
        }
    }
    return Done{};
}

Outcome<Done> readClassRowTable(Bytes section, CoursePack& pack) {
    if (auto size = exactSize(4, section, 864); !size.ok) return size;
    for (std::size_t r = 0; r < 54; ++r) {
        for (std::size_t k = 0; k < 4; ++k) pack.classRows[r].words[k] = le32(section.data() + 16 * r + 4 * k);
    }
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
    const std::uint8_t* p = section.data();
    pack.courseWord = le32(p);
    if (pack.courseWord != static_cast<std::uint32_t>(group)) {
        return sectionFailure(7, formatText("its course word is %u, not the group %u", pack.courseWord,
                                            static_cast<std::uint32_t>(group)));
    }
    if (le32(p + 4) != nodes) {
        return sectionFailure(7, formatText("it counts %u nodes, section 0 has %u", le32(p + 4), nodes));
    }
    pack.flagWords.resize(nodes);
    for (std::uint32_t i = 0; i < nodes; ++i) pack.flagWords[i] = le32(p + 8 + 4 * std::size_t{i});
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
    CoursePack::ClassRow result;
    for (std::size_t k = 0; k < 4; ++k) result.words[k] = le32(pack.section5.data() + at + 4 * k);
    return result;
}

} // namespace varnel::assets
