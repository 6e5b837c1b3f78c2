#pragma once
// The course file: a header, the model section (blocks of four draw programs
// and the visibility lists), the sky's draw programs and the texture chain.

#include "assets/game/file_view.hpp"
#include "assets/gs/program_lifter.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

struct CourseBlock {
    std::array<gs::LiftedProgram, 4> passes;
};

struct VisibilityList {
    std::uint32_t length = 0;
    std::array<std::uint8_t, 4> counts{};
    std::vector<std::uint16_t> blocks;
};

struct VisibilityLists {
    std::uint16_t nodeBase = 0;
    std::vector<VisibilityList> lists;
};

struct CourseFile {
    std::vector<CourseBlock> blocks;
    std::vector<gs::LiftedProgram> skyRecords;
    std::uint16_t nodeBase = 0;
    std::vector<VisibilityList> visibilityLists;
    std::uint64_t textureChainOffset = 0;
    std::uint64_t textureChainSize = 0; // all ones: to the end of the file
};

core::Outcome<CourseFile> readCourseFile(const FileView& view, std::uint32_t threads);
core::Outcome<std::vector<gs::LiftedProgram>> readSkyRecords(const FileView& view, std::uint64_t skyOffset);
core::Outcome<gs::LiftedProgram> readSkyRecord(const FileView& view, std::uint64_t skyOffset, std::uint64_t j);

} // namespace varnel::assets
