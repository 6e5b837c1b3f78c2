#pragma once
// The menus' course cards: each card's scene (a camera path over a base
// model, the parts that show and hide as the camera passes, the route) is an
// archive entry of five sections named by a table of the executable; the
// name letters' places are one further entry shared by all cards.

#include "assets/course/course_pack.hpp"
#include "assets/game/executable.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace varnel::assets {

class GameFiles;

inline constexpr std::uint32_t kCourseCards = 14;

struct ModelVertex {
    std::array<std::uint32_t, 3> position{}; // carried bit for bit
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t zero = 0;
};

struct RouteVertex {
    std::array<std::int16_t, 3> position{};
};

// Parts of strips of vertices, in file order.
template <class Vertex> struct StripModelOf {
    std::vector<std::vector<std::vector<Vertex>>> parts;
};
using StripModel = StripModelOf<ModelVertex>;
using RouteModel = StripModelOf<RouteVertex>;

struct CourseCardScene {
    std::uint32_t entry = 0;
    CourseTrack track;
    std::uint32_t pointsPerRow = 0;
    std::vector<std::array<std::uint8_t, 16>> visibilityRows;
    RouteModel route;
    StripModel baseModel;
    StripModel partsModel;
};

struct NameLetterPlace {
    std::array<std::array<float, 3>, 16> rows{};
};

core::Outcome<std::uint32_t> courseCardEntry(const GameFiles& game, const ExecutableImage& image, std::uint32_t card);
core::Outcome<CourseCardScene> readCourseCardScene(const GameFiles& game, const ExecutableImage& image,
                                                   std::uint32_t card);
core::Outcome<CourseCardScene> parseCourseCardScene(std::span<const std::uint8_t> bytes);
core::Outcome<StripModel> readStripModel(std::span<const std::uint8_t> bytes, std::string_view context,
                                         std::uint32_t stride);
core::Outcome<RouteModel> readShortStripModel(std::span<const std::uint8_t> bytes, std::string_view context,
                                              std::uint32_t stride);
core::Outcome<std::vector<NameLetterPlace>> readNameLetterPlaces(const GameFiles& game);
core::Outcome<std::vector<NameLetterPlace>> parseNameLetterPlaces(std::span<const std::uint8_t> bytes);

} // namespace varnel::assets
