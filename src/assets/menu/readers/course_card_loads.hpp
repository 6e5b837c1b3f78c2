#pragma once
// The 14 course cards as the menus keep them: each card's scene made into
// one drawable mesh, the view the cards share, the name letters' places, and
// for the menu tables each card's node count and visibility masks. A card
// that does not read is left empty; a missing view drops the cards but not
// their counts.

#include "assets/game/executable.hpp"
#include "assets/menu/readers/course_cards.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::assets {

class GameFiles;

struct CourseCardMesh {
    std::vector<std::array<float, 3>> pathPoints;
    std::uint32_t pointsPerRow = 0;
    std::vector<std::array<std::uint8_t, 16>> visibilityRows;
    std::vector<ModelVertex> vertices; // the base model's, then the parts model's
    // Each strip's first vertex, then the number of vertices.
    std::vector<std::uint32_t> stripStarts;
    // Per part: its strips [first, end) in stripStarts.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> baseParts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> partParts;
    std::vector<RouteVertex> routeVertices; // the route's first part only
    std::vector<std::uint32_t> routeStripStarts;
};

struct CourseCards {
    std::vector<CourseCardMesh> meshes; // exactly 14
    std::array<float, 9> projection{};  // the first float 512
    std::uint8_t projectionFlag = 0;
    std::array<float, 3> viewConstants{};
    std::vector<NameLetterPlace> nameLetterPlaces;
};

struct CourseCardVisibility {
    std::uint32_t pointsPerRow = 0;
    std::vector<std::uint16_t> rowMasks; // bytes 0 and 1 of each row
};

struct CourseCardLoad {
    std::unique_ptr<CourseCards> cards; // null without the cards' view
    std::array<std::uint32_t, 14> nodeCounts{};
    std::array<CourseCardVisibility, 14> visibility{};
};

CourseCardMesh makeCourseCardMesh(const CourseCardScene& scene);

// `projection` is nine floats (the menus' projection record) or null. Every
// card that does not read is one "menus: ..." line; this never fails.
CourseCardLoad loadCourseCards(const GameFiles& game, const ExecutableImage& image, const float* projection, bool flag);

} // namespace varnel::assets
