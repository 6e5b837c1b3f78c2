/*
 * Prepares lighting inputs from scene data: grids of lamps, sun and sky colours, mean texture
 * colours and tunnel weights for vertices. The functions share no state beyond their arguments.
 * Street lamps and light strips both end in lampGrid, which sorts lamps by cell so that a cell's
 * lamps form one run of itemIndices. The texture averages read plain texels and throw on
 * compressed pictures, so they must run before compression. tunnelWeightsOf files node points in a
 * cell map of its own and passes the values of tunnelShares on to nearby vertices.
 */
#include "render/rtdata/lighting_bake.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

namespace varnel::render {

namespace {

bool finite(const Lamp& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// Clamps before the cast, because converting a negative or too large float to an unsigned integer
// is undefined. Rounding at the upper edge is caught as well: cell 4 of a count of 4 becomes 3.
std::uint32_t cellOn(float coordinate, float origin, float cellSize, std::uint32_t count) {
    const float cell = std::floor((coordinate - origin) / cellSize);
    return static_cast<std::uint32_t>(std::clamp(cell, 0.0f, static_cast<float>(count - 1)));
}

} // namespace

// A counting sort: cell c owns itemIndices from cellStarts[c] up to, but not including,
// cellStarts[c + 1]. The indices refer to grid.items, from which non-finite lamps are gone, so
// they can differ from positions in the input.
LampGrid lampGrid(std::span<const Lamp> points, float cellSize) {
    LampGrid grid;
    grid.cellSize = cellSize;
    for (const Lamp& p : points)
        if (finite(p)) grid.items.push_back(p);
    if (grid.items.empty()) {
        // Two equal starts read as a single cell with nothing in it.
        grid.cellStarts = {0, 0};
        return grid;
    }
    std::array<float, 3> lo{grid.items[0].x, grid.items[0].y, grid.items[0].z};
    std::array<float, 3> hi = lo;
    for (const Lamp& p : grid.items) {
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    grid.origin = lo;
    // Data spread wider than 512 cells takes larger cells rather than stopping the program.
    for (int a = 0; a < 3; ++a)
        while (std::floor((static_cast<double>(hi[a]) - static_cast<double>(lo[a])) / grid.cellSize) + 1 > 512.0)
            grid.cellSize *= 2.0f;
    // The cell size is final from here on. One wide axis coarsens all three: a spread of 1,000,000
    // at size 700 needs 1429 cells, at 1400 it needs 715, and at 2800 it fits with 358.
    for (int a = 0; a < 3; ++a) {
        const float cells = std::floor((hi[a] - lo[a]) / grid.cellSize) + 1.0f;
        grid.cellCounts[a] = static_cast<std::uint32_t>(std::clamp(cells, 1.0f, 512.0f));
    }
    const std::size_t cellTotal = std::size_t{grid.cellCounts[0]} * grid.cellCounts[1] * grid.cellCounts[2];
    grid.cellStarts.assign(cellTotal + 1, 0);
    std::vector<std::uint32_t> cellOf(grid.items.size());
    for (std::size_t i = 0; i < grid.items.size(); ++i) {
        const Lamp& p = grid.items[i];
        const std::uint32_t x = cellOn(p.x, lo[0], grid.cellSize, grid.cellCounts[0]);
        const std::uint32_t y = cellOn(p.y, lo[1], grid.cellSize, grid.cellCounts[1]);
        const std::uint32_t z = cellOn(p.z, lo[2], grid.cellSize, grid.cellCounts[2]);
        // x runs fastest, then y, then z; a reader of cellStarts has to use the same formula.
        cellOf[i] = x + grid.cellCounts[0] * (y + grid.cellCounts[1] * z);
        // Counted one place late, so that the running sum turns counts into starts: cells holding
        // 2, 0 and 1 lamps give {0, 2, 0, 1}, then {0, 2, 2, 3}.
        ++grid.cellStarts[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < cellTotal; ++c) grid.cellStarts[c + 1] += grid.cellStarts[c];
    grid.itemIndices.resize(grid.items.size());
    // A copy of the starts serves as the write position of each cell, which leaves cellStarts
    // intact. Lamps of one cell keep their input order.
    std::vector<std::uint32_t> next(grid.cellStarts.begin(), grid.cellStarts.end() - 1);
    for (std::size_t i = 0; i < grid.items.size(); ++i)
        grid.itemIndices[next[cellOf[i]]++] = static_cast<std::uint32_t>(i);
    return grid;
}

// Limits how steeply the sun falls to about 45 degrees while keeping its compass heading. The
// default light, about (0.303, -0.808, 0.505), becomes about (0.364, -0.707, 0.606). The input is
// taken to have unit length.
std::array<float, 4> sunDirectionOf(const std::array<float, 4>& light) {
    if (!(light[1] < -0.707f)) return {light[0], light[1], light[2], 0.0f};
    const float h = std::sqrt(light[0] * light[0] + light[2] * light[2]);
    // A light pointing straight down has no heading, so this fixed unit one is used instead of
    // dividing by almost zero.
    float x = 0.6f;
    float z = 0.8f;
    if (h >= 0.0001f) {
        x = light[0] / h;
        z = light[2] / h;
    }
    return {0.707f * x, -0.707f, 0.707f * z, 0.0f};
}

// Pulls each channel 70% of the way to the luminance, scales by 2.6, then raises red and lowers
// blue. Grey 0.6 has luminance 0.6 and gives about (1.747, 1.56, 1.310).
Rgb sunColourOf(const Rgb& c) {
    const float l = 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2];
    return {((l - c[0]) * 0.7f + c[0]) * 2.6f * 1.12f, ((l - c[1]) * 0.7f + c[1]) * 2.6f,
            ((l - c[2]) * 0.7f + c[2]) * 2.6f * 0.84f};
}

// Halves each channel's distance from the mean, multiplies by 5 and applies a minimum per channel.
// (0.2, 0.4, 0.6) has mean 0.4 and becomes (1.5, 2.0, 2.5); black becomes the minimum itself.
Rgb skyAmbientOf(const Rgb& s) {
    const float m = (s[0] + s[1] + s[2]) / 3.0f;
    const float floor[3] = {0.08f, 0.085f, 0.12f};
    Rgb out;
    for (int c = 0; c < 3; ++c) out[c] = std::max(std::max(0.0f, (s[c] - m) * 0.5f + m) * 5.0f, floor[c]);
    return out;
}

// Averages the first level with alpha as weight, so colour stored under transparent texels does
// not count. Pictures without usable texels, or wholly transparent, give mid grey.
Rgb meanColourOf(const SceneTexture& picture) {
    if (picture.compressed)
        throw std::logic_error(
            "meanColourOf: a compressed texture (the scene is compressed after its lighting is planned)");
    const Rgb grey{0.5f, 0.5f, 0.5f};
    if (picture.levels.empty()) return grey;
    const SceneTextureLevel& level = picture.levels[0];
    if (level.width == 0 || level.height == 0 || level.texels.size() < std::size_t{level.width} * level.height)
        return grey;
    // Limits the work to at most 127 samples along an axis: a width of 256 steps by 4 and takes
    // 64, a width of 100 steps by 1 and takes 100.
    const std::uint32_t stepX = level.width < 64 ? 1 : level.width / 64;
    const std::uint32_t stepY = level.height < 64 ? 1 : level.height / 64;
    double sum[3] = {0, 0, 0};
    double weights = 0;
    for (std::uint32_t y = 0; y < level.height; y += stepY)
        for (std::uint32_t x = 0; x < level.width; x += stepX) {
            // Channel 0 sits in the lowest byte and alpha in the highest.
            const std::uint32_t t = level.texels[std::size_t{y} * level.width + x];
            const double w = static_cast<double>(t >> 24) / 255.0;
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>((t >> (8 * c)) & 0xFFu) * w;
            weights += w;
        }
    if (weights == 0) return grey;
    return {static_cast<float>(sum[0] / weights / 255.0), static_cast<float>(sum[1] / weights / 255.0),
            static_cast<float>(sum[2] / weights / 255.0)};
}

// Averages the first half of the picture's rows, reading each texel there and ignoring alpha,
// unlike meanColourOf. An index outside the pictures gives grey.
Rgb skyAverageOf(std::span<const SceneTexture> pictures, std::uint32_t index) {
    const Rgb grey{0.5f, 0.5f, 0.5f};
    if (index >= pictures.size() || pictures[index].levels.empty()) return grey;
    const SceneTexture& picture = pictures[index];
    if (picture.compressed)
        throw std::logic_error(
            "skyAverageOf: a compressed texture (the scene is compressed after its lighting is planned)");
    const SceneTextureLevel& level = picture.levels[0];
    if (level.width == 0 || level.height == 0 || level.texels.size() < std::size_t{level.width} * level.height)
        return grey;
    // For a cropped picture the half is measured on the whole one. With wholeHeight 512 and cropY
    // 200 the half is 256, so stored rows 0 to 55 count; a crop starting at row 256 or later
    // leaves none and gives grey.
    const std::uint32_t top = picture.wholeWidth != 0 ? picture.cropY : 0;
    const std::uint32_t wholeHeight = picture.wholeWidth != 0 ? picture.wholeHeight : level.height;
    // At least one row, so a picture one row high still has an average.
    const std::uint32_t half = std::max(1u, wholeHeight / 2);
    double sum[3] = {0, 0, 0};
    std::uint64_t count = 0;
    for (std::uint32_t r = 0; r < level.height && top + r < half; ++r)
        for (std::uint32_t x = 0; x < level.width; ++x) {
            const std::uint32_t t = level.texels[std::size_t{r} * level.width + x];
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<double>((t >> (8 * c)) & 0xFFu);
            ++count;
        }
    if (count == 0) return grey;
    const double n = static_cast<double>(count);
    return {static_cast<float>(sum[0] / n / 255.0), static_cast<float>(sum[1] / n / 255.0),
            static_cast<float>(sum[2] / n / 255.0)};
}

StreetLamps streetLampsOf(std::span<const GlowPoint> glows) {
    StreetLamps out;
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>> taken;
    std::vector<Lamp> lamps;
    for (const GlowPoint& g : glows) {
        // Counted before repeats are removed, so listed can exceed the number of lamps in the
        // grid.
        ++out.listed;
        // Compares bit patterns, which gives the set a proper order even for values that are not
        // numbers. Glows at one position with different colours both stay.
        const auto key =
            std::make_tuple(std::bit_cast<std::uint32_t>(g.position[0]), std::bit_cast<std::uint32_t>(g.position[1]),
                            std::bit_cast<std::uint32_t>(g.position[2]), g.colour);
        if (!taken.insert(key).second) continue;
        const auto channel = [&](int c) { return static_cast<float>((g.colour >> (8 * c)) & 0xFFu) / 255.0f * 1.08f; };
        lamps.push_back({g.position[0], g.position[1], g.position[2], channel(0), channel(1), channel(2)});
    }
    out.grid = lampGrid(lamps, 1040.0f);
    return out;
}

// Makes one lamp at the centre of each usable strip triangle, plus sixteen floats describing that
// triangle, with both in the same order.
StripEmitters stripEmitters(std::span<const StripInput> strips) {
    std::vector<Lamp> points;
    std::vector<std::array<float, 16>> triangles;
    for (const StripInput& strip : strips) {
        const Rgb colour = {strip.colour[0] * 1.6f, strip.colour[1] * 1.6f, strip.colour[2] * 1.6f};
        // One or two indices left over at the end are ignored.
        for (std::size_t k = 0; k + 2 < strip.indices.size(); k += 3) {
            const std::uint32_t i[3] = {strip.indices[k], strip.indices[k + 1], strip.indices[k + 2]};
            if (i[0] >= strip.positions.size() || i[1] >= strip.positions.size() || i[2] >= strip.positions.size())
                continue;
            Lamp point{0, 0, 0, colour[0], colour[1], colour[2]};
            std::array<float, 16> tri{};
            float centre[3] = {0, 0, 0};
            for (int v = 0; v < 3; ++v)
                for (int c = 0; c < 3; ++c) {
                    tri[v * 4 + c] = strip.positions[i[v]][c];
                    centre[c] += strip.positions[i[v]][c];
                }
            point.x = centre[0] / 3.0f;
            point.y = centre[1] / 3.0f;
            point.z = centre[2] / 3.0f;
            // The skip also keeps indices matched: lampGrid drops non-finite lamps, and its item
            // indices would then no longer fit the triangles list.
            if (!finite(point)) continue; // it would light nothing
            // Floats 12 to 14 hold the colour, after three vertices of four floats each; the
            // unused fourth values stay 0.
            for (int c = 0; c < 3; ++c) tri[12 + c] = colour[c];
            points.push_back(point);
            triangles.push_back(tri);
        }
    }
    // This grid serves just to find the cell order. Lamps and triangles are then laid out in it,
    // and the second grid, over the same points, has the same cells, so lamp k of out.grid matches
    // the k-th block of sixteen floats.
    const LampGrid first = lampGrid(points, 700.0f);
    std::vector<Lamp> ordered;
    StripEmitters out;
    for (std::uint32_t i : first.itemIndices) {
        ordered.push_back(points[i]);
        out.emitterTriangles.insert(out.emitterTriangles.end(), triangles[i].begin(), triangles[i].end());
    }
    out.grid = lampGrid(ordered, 700.0f);
    return out;
}

// Gives each point the share of tunnel points among the 13 centred on it. At the end of a long
// tunnel, the last inside point sees itself and six more: 7 / 13, about 0.54.
std::vector<float> tunnelShares(std::span<const NodePoint> points) {
    const auto n = static_cast<std::int64_t>(points.size());
    std::vector<float> shares(points.size(), 0.0f);
    for (std::int64_t m = 0; m < n; ++m) {
        int count = 0;
        // The points are treated as a closed loop: with 100 points, m = 2 and k = -4 reads point
        // 96. Signed integers are needed for this, and adding n makes the negative remainder
        // positive.
        for (std::int64_t k = m - 6; k <= m + 6; ++k)
            count += points[static_cast<std::size_t>(((k % n) + n) % n)].inTunnel;
        shares[static_cast<std::size_t>(m)] = static_cast<float>(count) / 13.0f;
    }
    return shares;
}

// Gives a vertex the share of its nearest node point within 900 units. With no tunnel point at
// all, the result is an empty list rather than lists of zeros, so callers must not index it by
// mesh unchecked.
std::vector<std::vector<float>> tunnelWeightsOf(std::span<const std::span<const std::array<float, 3>>> meshes,
                                                std::span<const NodePoint> points) {
    if (std::none_of(points.begin(), points.end(), [](const NodePoint& p) { return p.inTunnel; })) return {};
    const std::vector<float> shares = tunnelShares(points);
    using Cell = std::array<std::int64_t, 3>;
    const auto cellOf = [](const std::array<float, 3>& p) {
        return Cell{static_cast<std::int64_t>(std::floor(p[0] / 900.0f)),
                    static_cast<std::int64_t>(std::floor(p[1] / 900.0f)),
                    static_cast<std::int64_t>(std::floor(p[2] / 900.0f))};
    };
    // The limit of 1e15 keeps cell numbers near 1.1e12, well within 64 bits; casting a far larger
    // float would be undefined.
    const auto inRange = [](const std::array<float, 3>& p) {
        // Points (and vertices) whose cell is not a number are filed nowhere.
        for (float c : p)
            if (!std::isfinite(c) || std::fabs(c) > 1e15f) return false;
        return true;
    };
    // Stores indices into points, which are also the indices into shares.
    std::map<Cell, std::vector<std::uint32_t>> filed;
    for (std::uint32_t i = 0; i < points.size(); ++i)
        if (inRange(points[i].position)) filed[cellOf(points[i].position)].push_back(i);
    std::vector<std::vector<float>> weights;
    for (const auto& positions : meshes) {
        std::vector<float> w(positions.size(), 0.0f);
        for (std::size_t v = 0; v < positions.size(); ++v) {
            if (!inRange(positions[v])) continue;
            const Cell home = cellOf(positions[v]);
            // 810000 is 900 squared. As the cells are 900 wide too, the 27 cells around a vertex
            // cover that whole reach.
            float best = 810000.0f;
            std::int64_t found = -1;
            for (std::int64_t dz = -1; dz <= 1; ++dz)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dx = -1; dx <= 1; ++dx) {
                        const auto it = filed.find(Cell{home[0] + dx, home[1] + dy, home[2] + dz});
                        if (it == filed.end()) continue;
                        for (std::uint32_t i : it->second) {
                            float d2 = 0;
                            for (int c = 0; c < 3; ++c) {
                                const float d = points[i].position[c] - positions[v][c];
                                d2 += d * d;
                            }
                            // Equal distances go to the lowest index, so the order in which cells
                            // are visited does not matter. While nothing is found, a point at
                            // exactly 900 is accepted as well.
                            if (d2 < best || (d2 == best && (found < 0 || i < found))) {
                                best = d2;
                                found = i;
                            }
                        }
                    }
            // Without a point in reach the weight stays 0.
            if (found >= 0) w[v] = shares[static_cast<std::size_t>(found)];
        }
        weights.push_back(std::move(w));
    }
    return weights;
}

} // namespace varnel::render
