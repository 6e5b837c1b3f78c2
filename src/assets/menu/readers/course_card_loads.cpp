#include "assets/menu/readers/course_card_loads.hpp"

#include "assets/game/game_files.hpp"

#include <bit>
#include <cstdio>

namespace varnel::assets {
namespace {

template <class Vertex> void addStrips(const std::vector<std::vector<Vertex>>& strips, std::vector<Vertex>& vertices,
                                       std::vector<std::uint32_t>& starts) {
    for (const auto& strip : strips) {
        starts.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.insert(vertices.end(), strip.begin(), strip.end());
    }
}

} // namespace

CourseCardMesh makeCourseCardMesh(const CourseCardScene& scene) {
    CourseCardMesh m;
    for (const CoursePack::Node& node : scene.track.nodes)
        m.pathPoints.push_back({std::bit_cast<float>(node.place[0]), std::bit_cast<float>(node.place[1]),
                                std::bit_cast<float>(node.place[2])});
    m.pointsPerRow = scene.pointsPerRow;
    m.visibilityRows = scene.visibilityRows;
    for (const auto* model : {&scene.baseModel, &scene.partsModel}) {
        auto& ranges = model == &scene.baseModel ? m.baseParts : m.partParts;
        for (const auto& part : model->parts) {
            const auto first = static_cast<std::uint32_t>(m.stripStarts.size());
            addStrips(part, m.vertices, m.stripStarts);
            ranges.emplace_back(first, static_cast<std::uint32_t>(m.stripStarts.size()));
        }
    }
    m.stripStarts.push_back(static_cast<std::uint32_t>(m.vertices.size()));
    if (!scene.route.parts.empty()) {
        addStrips(scene.route.parts[0], m.routeVertices, m.routeStripStarts);
        m.routeStripStarts.push_back(static_cast<std::uint32_t>(m.routeVertices.size()));
    }
    return m;
}

CourseCardLoad loadCourseCards(const GameFiles& game, const ExecutableImage& image, const float* projection,
                               bool flag) {
    CourseCardLoad load;
    auto cards = std::make_unique<CourseCards>();
    cards->meshes.resize(kCourseCards);
    for (std::uint32_t i = 0; i < kCourseCards; ++i) {
        auto scene = readCourseCardScene(game, image, i);
        if (!scene.ok) {
            std::fprintf(stderr, "menus: no course card scene %u (%s)\n", i, scene.error.c_str());
            continue;
        }
        load.nodeCounts[i] = static_cast<std::uint32_t>(scene.value.track.nodes.size());
        load.visibility[i].pointsPerRow = scene.value.pointsPerRow;
        for (const auto& row : scene.value.visibilityRows)
            load.visibility[i].rowMasks.push_back(static_cast<std::uint16_t>(row[0] | row[1] << 8));
        cards->meshes[i] = makeCourseCardMesh(scene.value);
    }
    auto places = readNameLetterPlaces(game);
    if (places.ok) {
        cards->nameLetterPlaces = std::move(places.value);
    } else {
        std::fprintf(stderr, "menus: the course card's name letters are not drawn (%s)\n", places.error.c_str());
    }
    ExeCursor c(image);
    for (std::size_t k = 0; k < 3; ++k) cards->viewConstants[k] = c.readFloat(game.release->courseCardViewWords[k]);
    const auto read = c.outcome();
    if (projection == nullptr || !read.ok) {
        std::fprintf(stderr, "menus: the course card's view is not drawn (%s)\n",
                     projection == nullptr ? "no projection" : read.error.c_str());
        return load;
    }
    for (std::size_t k = 0; k < 9; ++k) cards->projection[k] = projection[k];
    cards->projection[0] = 512.0f;
    cards->projectionFlag = flag ? 1 : 0;
    load.cards = std::move(cards);
    return load;
}

} // namespace varnel::assets
