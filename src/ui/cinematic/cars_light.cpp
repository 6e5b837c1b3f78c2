#include "ui/cinematic/cars_light.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "core/maths.hpp"
#include "load/race_constants.hpp"
#include "load/view_reads.hpp"
#include "sim/state/race_records.hpp"
#include "sim/view/light_lookups.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <utility>

namespace varnel::host {

using core::Outcome;

namespace {

// The light file of the city is the one of course key 6.
constexpr std::uint32_t kCityCourseKey = 6;

float squaredDistance(const RingNode& node, float qx, float qz) {
    const float dz = node.z - qz;
    const float dx = node.x - qx;
    return dz * dz + dx * dx;
}

std::int32_t wrapIndex(std::int32_t i, std::int32_t n) {
    const std::int32_t r = i % n;
    return r < 0 ? r + n : r;
}

float scaled(std::int32_t edge, float m) { return static_cast<float>(edge) * m; }

// Both cross-sections of the segment from `cur` hold q: its own at node cur
// and the next node's, each as the signed area of q against the line of
// the section's two edge points.
bool segmentHolds(const std::vector<RingNode>& ring, std::int32_t cur, std::int32_t n, float qx, float qz,
                  RingEdges edges) {
    const RingNode& p = ring[static_cast<std::size_t>(cur)];
    const RingNode& next = ring[static_cast<std::size_t>(wrapIndex(cur + 1, n))];
    const float m = edges.scale;
    const float ax = scaled(p.edgeA[0], m);
    const float az = scaled(p.edgeA[2], m);
    const float bx = scaled(p.edgeB[0], m);
    const float bz = scaled(p.edgeB[2], m);
    const float ex = next.x - p.x;
    const float ez = next.z - p.z;
    const float px = qx - p.x;
    const float pz = qz - p.z;
    const float s1 = (az - bz) * (px - ax) - (ax - bx) * (pz - az);
    const float nbx = scaled(next.edgeB[0], m) + ex;
    const float nbz = scaled(next.edgeB[2], m) + ez;
    const float nax = scaled(next.edgeA[0], m) + ex;
    const float naz = scaled(next.edgeA[2], m) + ez;
    const float s2 = (nbz - naz) * (px - nbx) - (nbx - nax) * (pz - nbz);
    return -s2 >= edges.tolerance && -s1 >= edges.tolerance;
}

} // namespace

std::vector<RingNode> ringOf(const assets::CourseTrack& track) {
    std::vector<RingNode> ring;
    ring.reserve(track.nodes.size());
    for (std::size_t i = 0; i < track.nodes.size() && i < track.segments.size(); ++i) {
        const auto& node = track.nodes[i];
        const auto& segment = track.segments[i];
        RingNode r;
        r.x = std::bit_cast<float>(node.place[0]);
        r.y = std::bit_cast<float>(node.place[1]);
        r.z = std::bit_cast<float>(node.place[2]);
        r.w = std::bit_cast<float>(node.place[3]);
        // Bytes 16 to 21 and 56 to 61 of the node: its two edge points.
        for (std::size_t k = 0; k < 3; ++k) {
            r.edgeA[k] = node.groups[k];
            r.edgeB[k] = node.groups[20 + k];
        }
        r.heading = segment.floats[0];
        r.lengthWord = segment.lengthWord;
        r.widthBelow = segment.floats[1];
        r.widthAbove = segment.floats[2];
        ring.push_back(r);
    }
    return ring;
}

Outcome<std::unique_ptr<CarsLight>> readCarsLight(assets::GameFiles& game, const assets::ExecutableImage& executable,
                                                  assets::CourseTrack&& track) {
    using Result = Outcome<std::unique_ptr<CarsLight>>;
    const assets::CourseTrack city = std::move(track);
    const assets::ReleaseRow& row = *game.release;
    const auto entry = load::lightFileTable(row, executable, kCityCourseKey);
    if (!entry.ok) return Result::wrap("the cars' light", entry);
    const auto bytes = game.archive->readUnpacked(entry.value);
    if (!bytes.ok) return Result::wrap("the cars' light file", bytes);
    auto light = load::readLightFile(bytes.value, executable, row);
    if (!light.ok) return Result::wrap("the cars' light", light);

    const std::size_t nodes = city.nodes.size();
    if (nodes == 0 || city.segments.size() != nodes) {
        return Result::failure("the city has " + std::to_string(nodes) + " nodes and " +
                               std::to_string(city.segments.size()) + " segments");
    }
    if (light.value.nodeCount != nodes) {
        return Result::failure("the light file covers " + std::to_string(light.value.nodeCount) +
                               " nodes and the city has " + std::to_string(nodes));
    }
    const auto constants = load::readRaceConstants(
        executable, load::ConstantsBlock{row.gp, row.sceneryDataGpOffset, row.sceneryDataScale});
    if (!constants.ok) return Result::wrap("the cars' light", constants);

    auto out = std::make_unique<CarsLight>();
    out->ring = ringOf(city);
    // A width of -0.0 is a width of 0 too.
    const bool bad = out->ring.size() < 31 || std::any_of(out->ring.begin(), out->ring.end(), [](const RingNode& r) {
                         return r.lengthWord == 0 || r.widthBelow == 0.0f || r.widthAbove == 0.0f;
                     });
    if (bad) {
        return Result::failure(
            "the city's ring has too few nodes for the search or a segment with a length word or a width of 0");
    }
    const auto word = [&](std::size_t w) { return std::bit_cast<float>(constants.value[w]); };
    out->light = std::move(light.value);
    out->searchBound = word(sim::constants::groundSearchReach);
    out->edgeScale = word(sim::constants::groundRingScale);
    out->edgeTolerance = word(sim::constants::groundRingTolerance);
    return Result(std::move(out));
}

std::int32_t findRingSegment(float qx, float qz, std::int32_t n, float searchBound, RingEdges edges,
                             const std::vector<RingNode>& ring) {
    const auto d = [&](std::int32_t i) { return squaredDistance(ring[static_cast<std::size_t>(i)], qx, qz); };
    const std::int32_t step = n / 64;
    const std::int32_t half = step / 2;
    float best = searchBound;
    std::int32_t index = 0;
    for (std::int32_t k = 0; k < 64; ++k) {
        const std::int32_t i = half + k * step;
        const float di = d(i);
        if (di < best) {
            best = di;
            index = i;
        }
    }
    std::int32_t lo = (index - half) % n;
    std::int32_t hi = (index + half) % n;
    if (lo < 0) lo = 0;
    if (hi < 0) hi = 0;
    std::int32_t candidate = 0;
    do {
        const std::int32_t q4 = (hi - lo) >> 2;
        const std::int32_t mid = (lo + hi) >> 1;
        const std::int32_t a = lo + q4;
        const std::int32_t c = hi - q4;
        const float dc = d(c);
        const float da = d(a);
        if (dc < da || std::isnan(dc) || std::isnan(da)) {
            candidate = c;
            lo = mid;
        } else {
            candidate = a;
            hi = mid;
        }
    } while (hi - lo >= 20);

    std::int32_t cur = candidate;
    for (std::int32_t i = 1; i <= 31; ++i) {
        if (segmentHolds(ring, cur, n, qx, qz, edges)) return cur;
        cur = wrapIndex(cur + ((i & 1) != 0 ? i : -i) + n, n);
    }
    return candidate;
}

RingPlace locateOnRing(const CarsLight& light, float x, float z) {
    const float qx = x * 0.0625f;
    const float qz = z * 0.0625f;
    const std::int32_t s = findRingSegment(qx, qz, static_cast<std::int32_t>(light.ring.size()), light.searchBound,
                                           {light.edgeScale, light.edgeTolerance}, light.ring);
    const RingNode& r = light.ring[static_cast<std::size_t>(s)];
    const core::SineCosine sc = core::sinCos(r.heading);
    const float S = sc.sine;
    const float C = sc.cosine;
    const float dx = qx - r.x;
    const float dz = qz - r.z;
    const float ny = 0.0f - r.y;
    const float Z = 0.0f;
    // The game's rotation of the offset into the segment's frame, every
    // product and sum kept (a zero term still turns -0.0 and NaN).
    const float a0 = ((C + Z) + S * Z) + Z;
    const float a1 = ((C * Z + Z) + S * Z) + Z;
    const float a2 = ((C * Z + Z) + S) + Z;
    const float l0 = (((0.0f - S) + Z) + C * Z) + Z;
    const float l1 = (C * Z + ((0.0f - S) * Z + Z)) + Z;
    const float l2 = (C + ((0.0f - S) * Z + Z)) + Z;
    RingPlace place;
    place.segment = s;
    place.along = (((a0 * dx + ny * a1) + a2 * dz) + a1 * Z) / (static_cast<float>(r.lengthWord) * 0.01f);
    const float lateral = ((l0 * dx + ny * l1) + l2 * dz) + l1 * Z;
    place.lateral = lateral >= 0.0f ? lateral / r.widthAbove : lateral / r.widthBelow;
    place.light = sim::lightTable(light.light, static_cast<std::uint32_t>(s), place.lateral, place.along);
    return place;
}

std::array<sim::LightRecord, 2> carsLightAt(const CarsLight& light, float x, float z) {
    const RingPlace place = locateOnRing(light, x, z);
    return {place.light.direction, place.light.second};
}

} // namespace varnel::host
