/*
 * Turns a car body's measure words into a box: a centre and one block of 26 floats for each of
 * four corners. measureModelBox reads the words through CarBody::at, puts the corner points in
 * order, then fills each block from its point and the words for its side and end. No state is kept
 * between calls.
 */
#include "host/measure/car_body_measures.hpp"

#include <bit>
#include <cmath>

namespace varnel::host {

float CarBody::at(std::size_t word) const { return std::bit_cast<float>(words[word]); }

CarBoxMeasures measureModelBox(const CarBody& body, const BoxConstants& constants, std::int32_t tag) {
    struct Point {
        float x, y, z, w;
    };
    auto point = [&](std::size_t first) {
        return Point{body.at(first), body.at(first + 1), body.at(first + 2), body.at(first + 3)};
    };
    const Point p0 = point(6), p1 = point(10), p2 = point(14), p3 = point(18);
    // The pair with the larger z becomes corners 0 and 1: p0.z = -2 and p2.z = 2 give the order
    // p2, p3, p0, p1. Equal z keeps the file's order.
    const bool swapped = p2.z > p0.z;
    const std::array<Point, 4> ordered =
        swapped ? std::array<Point, 4>{p2, p3, p0, p1} : std::array<Point, 4>{p0, p1, p2, p3};
    const float m = body.at(24) < body.at(25) ? body.at(24) : body.at(25);

    CarBoxMeasures box{};
    box.tag = tag;
    box.scale = 16.0f;
    const float deeper = swapped ? p2.z : p0.z;
    const std::array<float, 4> c = {0.0f, constants.centreHeight, 0.5f * deeper, 1.0f};
    box.centre = c;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point& v = ordered[i];
        std::array<float, 26>& b = box.corners[i];
        float xSide = v.x;
        // A point too near the middle is put a full unit out on its own side: with a threshold of
        // 0.1, x = -0.05 gives -1 and x = 0 gives 1.
        if (std::fabs(v.x) < constants.sideThreshold) xSide = v.x < 0.0f ? -1.0f : 1.0f;
        const float sx = body.at(i % 2 == 0 ? 0 : 1);
        const float g = body.at(i < 2 ? 5 : 4);
        const float gInset = i < 2 ? g : g - constants.rearInset;
        const float lowered = v.y - m;
        const float anchorY = body.at(3) - c[1];
        // Slot positions matter: carBodyEntryOf reads slots 0 to 3 and 17 by index.
        b = {16.0f * v.x,
             16.0f * v.y,
             16.0f * v.z,
             1.0f,
             v.x - c[0],
             lowered - c[1],
             v.z - c[2],
             1.0f,
             m,
             v.x - c[0],
             (lowered - c[1]) + m,
             v.z - c[2],
             1.0f,
             xSide - c[0],
             v.y - c[1],
             v.z - c[2],
             v.w - c[3],
             body.at(i < 2 ? 22 : 23),
             sx - c[0],
             anchorY,
             g - c[2],
             1.0f,
             sx - c[0],
             anchorY,
             gInset - c[2],
             1.0f};
    }
    return box;
}

} // namespace varnel::host
