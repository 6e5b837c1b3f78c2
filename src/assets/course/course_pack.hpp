#pragma once
// The course pack: nodes and segments, start lines, lane tables, direction
// pairs, class rows, the car colour table and the nodes' flag words.

#include "assets/model/colour_entry.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::assets {

struct CoursePack {
    struct Node {
        std::array<std::uint32_t, 4> place{};
        std::array<std::int16_t, 24> groups{};
    };
    struct Segment {
        std::int32_t lengthWord = 0;
        std::array<float, 8> floats{};
        std::uint32_t further = 0;
    };
    struct StartLine {
        std::array<std::uint32_t, 4> words{}; // word 0: the first node
        std::array<std::uint32_t, 2> pairWords{};
        std::array<std::uint16_t, 18> halves{};
        std::array<std::array<std::uint32_t, 4>, 18> slots{};
    };
    struct Lane {
        std::array<std::int16_t, 3> offsets{};
        std::uint16_t fourth = 0;
        std::array<float, 6> floats{};
    };
    struct ClassRow {
        std::array<std::uint32_t, 4> words{};
        friend bool operator==(const ClassRow&, const ClassRow&) = default;
    };
    using ColourEntry = assets::ColourEntry;

    std::uint32_t headerWord = 0;
    std::vector<Node> nodes;
    std::vector<Segment> segments;
    std::array<StartLine, 2> startLines{};
    std::array<std::vector<Lane>, 2> laneTables;
    std::array<std::array<std::array<std::uint32_t, 2>, 4>, 2> directionPairs{};
    std::array<ClassRow, 54> classRows{};
    std::vector<std::uint8_t> section5;
    ColourTable colourTable{};
    std::uint32_t courseWord = 0;
    std::vector<std::uint32_t> flagWords;
};

struct CourseTrack {
    std::uint32_t headerWord = 0;
    std::vector<CoursePack::Node> nodes;
    std::vector<CoursePack::Segment> segments;
};

struct CoursePackSections {
    std::array<std::span<const std::uint8_t>, 8> sections;
};

core::Outcome<CoursePack> readCoursePack(std::span<const std::uint8_t> pack, int group);
core::Outcome<CourseTrack> readCourseTrack(std::span<const std::uint8_t> section0);
core::Outcome<CoursePack::ClassRow> classRowsOf(const CoursePack& pack, std::uint64_t direction, int row);

core::Outcome<CoursePackSections> splitCoursePack(std::span<const std::uint8_t> pack);
core::Outcome<core::Done> readNodesAndSegments(std::span<const std::uint8_t> section, CoursePack& pack);
core::Outcome<core::Done> readStartLines(std::span<const std::uint8_t> section, CoursePack& pack);
core::Outcome<core::Done> readLaneTables(std::span<const std::uint8_t> section, std::uint32_t nodes, CoursePack& pack);
core::Outcome<core::Done> readDirectionPairs(std::span<const std::uint8_t> section, CoursePack& pack);
core::Outcome<core::Done> readClassRowTable(std::span<const std::uint8_t> section, CoursePack& pack);
core::Outcome<core::Done> readColourTable(std::span<const std::uint8_t> section, CoursePack& pack);
core::Outcome<core::Done> readFlagWords(std::span<const std::uint8_t> section, std::uint32_t nodes, int group,
                                        CoursePack& pack);
core::Outcome<core::Done> readCourseSections(const CoursePackSections& sections, int group, CoursePack& pack);

std::string coursePackSectionPrefix(std::uint32_t section);
std::string withCourseGroup(int group, const std::string& text);

} // namespace varnel::assets
