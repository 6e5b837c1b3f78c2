#pragma once
// The course card's trail as the game computes it: the chosen course's
// lines and path seen from a camera that runs along the course's path,
// projected into the console's screen as three strip lists (the highlighted
// lines, the other lines, the path). Command 0x401 asks for it; the menu
// layer turns the lists into the trail passes' triangles and its own. The
// computation is cached in a workspace and redone only when its inputs
// change.

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {
struct CourseCards;
} // namespace varnel::assets

namespace varnel::render::menu {

struct TrailVertex {
    float x = 0, y = 0; // layer units before widening
    std::int32_t depth = 0;
    std::uint32_t rgb = 0;
    std::uint8_t alpha = 0;
    std::uint8_t kick = 0; // 1: completes a triangle with the two vertices before it
    std::uint8_t zero[2] = {};
};

// Strips of vertices: `starts` begins with 0 and gains each strip's end.
struct StripSet {
    std::vector<TrailVertex> vertices;
    std::vector<std::uint32_t> starts{0};
    void clear() {
        vertices.clear();
        starts.assign(1, 0);
    }
    std::size_t strips() const { return starts.size() - 1; }
};

struct TrailParameters {
    std::int32_t course = 0;
    std::int32_t position = 0;
    std::int32_t backCount = 0;
    std::int32_t nearWord = 0;
    std::int32_t alphaWord = 0;
    friend bool operator==(const TrailParameters&, const TrailParameters&) = default;
};

struct TrailColours {
    std::uint32_t c0 = 0;
    std::uint32_t c1 = 0;
    friend bool operator==(const TrailColours&, const TrailColours&) = default;
};

// Line vertices the last computation refused, by reason.
struct TrailRefusals {
    std::uint64_t hidden = 0;  // behind the camera or not finite
    std::uint64_t outside = 0; // off the window
    std::uint64_t tooNear = 0;
    std::uint64_t tooFar = 0;
};

// The last computation: its inputs and its three strip sets.
struct TrailWorkspace {
    bool valid = false;
    const assets::CourseCards* cards = nullptr;
    TrailParameters parameters;
    TrailColours colours;
    StripSet a; // the highlighted lines
    StripSet b; // the course's other lines
    StripSet c; // the path
    TrailRefusals refused;
    std::uint64_t computations = 0;
};

// The workspace's sets, recomputed only when an input differs from the
// last call's.
const TrailWorkspace& courseCardTrail(TrailWorkspace& workspace, const assets::CourseCards& cards,
                                      const TrailParameters& parameters, const TrailColours& colours);

} // namespace varnel::render::menu
