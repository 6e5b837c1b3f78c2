#pragma once
// The cinematic's city: a pack of 23 sections holding a course track, ten
// course models and ten sky-record lists, read with the course readers.

#include "assets/course/course_file.hpp"
#include "assets/course/course_pack.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::assets {

inline constexpr std::uint32_t kCityPackSections = 23;
inline constexpr std::uint32_t kCitySections = 10;

// The pack's sections as views into the caller's bytes, which must outlive it.
struct CityPackView {
    std::array<std::span<const std::uint8_t>, kCityPackSections> sections{};
};

struct CityPackSection {
    CourseFile model;                          // the course model of pack section 3 + i
    std::vector<gs::LiftedProgram> skyRecords; // pack section 13 + i
};

struct CityPack {
    CourseTrack track;
    std::array<CityPackSection, kCitySections> sections{};
};

core::Outcome<CityPackView> readCityPack(std::span<const std::uint8_t> pack);
// Sections 1 and 2 are not read.
core::Outcome<CityPack> readCity(const CityPackView& view, std::uint32_t threads);

} // namespace varnel::assets
