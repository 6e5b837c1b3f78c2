#include "assets/menu/readers/course_cards.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"

#include <bit>
#include <cstring>
#include <string>

namespace varnel::assets {
namespace {

constexpr std::uint32_t kSceneSections = 5;
constexpr std::size_t kBaseParts = 3;
constexpr std::size_t kFlaggedParts = 14;
constexpr std::uint64_t kPlaceBytes = 0x100;

std::string n(std::uint64_t v) { return std::to_string(v); }

std::uint32_t u32At(std::span<const std::uint8_t> b, std::uint64_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t u16At(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A vertex from its bytes at `at` (checked to lie inside). On a little-endian
// host a vertex's fields are the bytes as they stand: one copy.
void readVertex(const std::uint8_t* at, ModelVertex& v) {
    if constexpr (std::endian::native == std::endian::little && sizeof(v.position) == 12) {
        std::memcpy(v.position.data(), at, 12);
        std::memcpy(v.colour.data(), at + 12, 3);
    } else {
        for (std::uint64_t k = 0; k < 3; ++k) {
            v.position[k] = std::uint32_t{at[4 * k]} | std::uint32_t{at[4 * k + 1]} << 8 |
                            std::uint32_t{at[4 * k + 2]} << 16 | std::uint32_t{at[4 * k + 3]} << 24;
            v.colour[k] = at[12 + k];
        }
    }
}
void readVertex(const std::uint8_t* at, RouteVertex& v) {
    if constexpr (std::endian::native == std::endian::little && sizeof(v.position) == 6) {
        std::memcpy(v.position.data(), at, 6);
    } else {
        for (std::uint64_t k = 0; k < 3; ++k) v.position[k] = static_cast<std::int16_t>(at[2 * k] | at[2 * k + 1] << 8);
    }
}

// Every size and end in 64 bits: a vertex count near 2^32 must fail its
// check, not wrap past it and read outside the section.
template <class Vertex> core::Outcome<StripModelOf<Vertex>> readModel(std::span<const std::uint8_t> b,
                                                                      std::string_view context, std::uint64_t stride) {
    using Result = core::Outcome<StripModelOf<Vertex>>;
    auto fail = [&](const std::string& text) { return Result::failure(std::string(context) + ": " + text); };
    const std::uint64_t size = b.size();
    if (size < 4) return fail("shorter than its count");
    const std::uint64_t count = u32At(b, 0);
    if (count == 0 || size < 4 + 4 * count)
        return fail("a part count of " + n(count) + " does not fit its " + n(size) + " bytes");
    StripModelOf<Vertex> model;
    model.parts.resize(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t o = u32At(b, 4 + 4 * i);
        if (o + 4 > size) return fail("part " + n(i) + " starts past the model");
        const std::uint32_t strips = u16At(b, o);
        std::uint64_t p = o + 4;
        auto& part = model.parts[i];
        part.resize(strips);
        for (std::uint32_t s = 0; s < strips; ++s) {
            if (p + 4 > size) return fail("part " + n(i) + " runs past the model");
            const std::uint64_t v = u32At(b, p);
            if (p + 4 + v * stride > size)
                return fail("a strip of " + n(v) + " vertices in part " + n(i) + " runs past the model");
            part[s].resize(v);
            const std::uint8_t* at = b.data() + p + 4;
            for (Vertex& vertex : part[s]) {
                readVertex(at, vertex);
                at += stride;
            }
            p += 4 + v * stride;
        }
    }
    return model;
}

} // namespace

core::Outcome<StripModel> readStripModel(std::span<const std::uint8_t> bytes, std::string_view context,
                                         std::uint32_t stride) {
    return readModel<ModelVertex>(bytes, context, stride);
}

core::Outcome<RouteModel> readShortStripModel(std::span<const std::uint8_t> bytes, std::string_view context,
                                              std::uint32_t stride) {
    return readModel<RouteVertex>(bytes, context, stride);
}

core::Outcome<std::uint32_t> courseCardEntry(const GameFiles& game, const ExecutableImage& image, std::uint32_t card) {
    using Result = core::Outcome<std::uint32_t>;
    if (card >= kCourseCards) return Result::failure("scene " + n(card) + " is past the table's " + n(kCourseCards));
    ExeCursor cursor(image);
    const std::uint32_t entry = cursor.readUnsigned(game.release->courseCardTable + 8 * card, 4);
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the course card table", read);
    return entry;
}

core::Outcome<CourseCardScene> parseCourseCardScene(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<CourseCardScene>;
    auto count = packCount(bytes);
    if (!count.ok) return Result::passOn(count);
    if (count.value != kSceneSections)
        return Result::failure("a pack of " + n(count.value) + " sections, not " + n(kSceneSections));
    std::array<std::span<const std::uint8_t>, kSceneSections> sections;
    for (std::uint32_t i = 0; i < kSceneSections; ++i) {
        auto section = packSection(bytes, i);
        if (!section.ok) return Result::wrap("section " + n(i), section);
        sections[i] = section.value;
    }
    CourseCardScene scene;
    auto track = readCourseTrack(sections[0]);
    if (!track.ok) return Result::wrap("section 0 (the camera path)", track);
    scene.track = std::move(track.value);
    const std::uint64_t nodes = scene.track.nodes.size();

    const std::span<const std::uint8_t> vis = sections[2];
    if (vis.size() < 8) return Result::failure("section 2 (the visibility) is shorter than its header");
    const std::uint64_t rows = u32At(vis, 0), points = u32At(vis, 4);
    if (8 + 16 * rows > vis.size())
        return Result::failure("section 2: " + n(rows) + " rows do not fit its " + n(vis.size()) + " bytes");
    if (points == 0 || rows * points < nodes)
        return Result::failure("section 2: " + n(rows) + " rows of " + n(points) + " points do not cover the path's " +
                               n(nodes));
    scene.pointsPerRow = static_cast<std::uint32_t>(points);
    scene.visibilityRows.resize(rows);
    for (std::uint64_t r = 0; r < rows; ++r)
        for (std::uint64_t k = 0; k < 16; ++k) scene.visibilityRows[r][k] = vis[8 + 16 * r + k];

    auto route = readShortStripModel(sections[1], "section 1 (the route)", 8);
    if (!route.ok) return Result::passOn(route);
    scene.route = std::move(route.value);
    auto base = readStripModel(sections[3], "section 3 (the base model)", 16);
    if (!base.ok) return Result::passOn(base);
    if (base.value.parts.size() < kBaseParts)
        return Result::failure("section 3 has " + n(base.value.parts.size()) + " parts, fewer than the " +
                               n(kBaseParts) + " the card draws");
    scene.baseModel = std::move(base.value);
    auto parts = readStripModel(sections[4], "section 4 (the parts model)", 16);
    if (!parts.ok) return Result::passOn(parts);
    if (parts.value.parts.size() < kFlaggedParts)
        return Result::failure("section 4 has " + n(parts.value.parts.size()) + " parts, fewer than the " +
                               n(kFlaggedParts) + " a visibility row flags");
    scene.partsModel = std::move(parts.value);
    return scene;
}

core::Outcome<CourseCardScene> readCourseCardScene(const GameFiles& game, const ExecutableImage& image,
                                                   std::uint32_t card) {
    using Result = core::Outcome<CourseCardScene>;
    auto entry = courseCardEntry(game, image, card);
    if (!entry.ok) return Result::passOn(entry);
    const std::string context = "entry " + n(entry.value);
    auto bytes = game.archive->readUnpacked(entry.value);
    if (!bytes.ok) return Result::wrap(context, bytes);
    auto scene = parseCourseCardScene(bytes.value);
    if (!scene.ok) return Result::wrap(context, scene);
    scene.value.entry = entry.value;
    return scene;
}

core::Outcome<std::vector<NameLetterPlace>> parseNameLetterPlaces(std::span<const std::uint8_t> bytes) {
    using Result = core::Outcome<std::vector<NameLetterPlace>>;
    if (bytes.empty() || bytes.size() % kPlaceBytes != 0)
        return Result::failure("the name letters' places: " + n(bytes.size()) +
                               " bytes are not whole records of 0x100");
    std::vector<NameLetterPlace> places(bytes.size() / kPlaceBytes);
    for (std::uint64_t p = 0; p < places.size(); ++p)
        for (std::uint64_t r = 0; r < 16; ++r)
            for (std::uint64_t k = 0; k < 3; ++k)
                places[p].rows[r][k] = std::bit_cast<float>(u32At(bytes, p * kPlaceBytes + 16 * r + 4 * k));
    return places;
}

core::Outcome<std::vector<NameLetterPlace>> readNameLetterPlaces(const GameFiles& game) {
    using Result = core::Outcome<std::vector<NameLetterPlace>>;
    const std::uint32_t entry = game.release->nameLetterPlacesEntry;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return Result::wrap("entry " + n(entry), bytes);
    auto places = parseNameLetterPlaces(bytes.value);
    if (!places.ok) return Result::wrap("entry " + n(entry), places);
    return places;
}

} // namespace varnel::assets
