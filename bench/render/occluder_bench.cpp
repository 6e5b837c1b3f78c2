// The course occluder's query on a 10,000-triangle grid course against a
// test of every triangle (goal: at most 1/20 of it), with the allocations
// per query (goal: none).

#include "../assets/counting_allocator.hpp"
#include "render/rtdata/course_occluder.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;
using Vec = std::array<float, 3>;

struct Segment {
    // The direction is not unit length: the benchmark below fills it with a y of exactly 1 or -1
    // and random x and z.
    Vec origin;
    Vec direction;
    float limit;
};

void BM_OccluderQueryAgainstEveryTriangle(benchmark::State& state) {
    std::vector<render::CourseTriangle> triangles;
    for (int z = 0; z < 50; ++z) // 50 x 100 cells of two triangles: 10,000
        for (int x = 0; x < 100; ++x) {
            // The height depends only on the grid corner, so neighbouring cells meet without gaps,
            // and it stays within -0.5 to 0.5.
            const auto h = [](int a, int b) { return 0.5f * std::sin(a * 0.7f) * std::cos(b * 0.45f); };
            const float x0 = float(x), x1 = float(x + 1), z0 = float(z), z1 = float(z + 1);
            triangles.push_back({x0, h(x, z), z0, x1, h(x + 1, z), z0, x0, h(x, z + 1), z1});
            triangles.push_back({x1, h(x + 1, z), z0, x1, h(x + 1, z + 1), z1, x0, h(x, z + 1), z1});
        }
    const auto tree = render::RtCourseOccluder::build(triangles);
    // The brute-force side tests the tree's own triangles, so both sides work on the same data in
    // the same form.
    std::vector<render::OccluderTriangle> all(tree->triangles);
    // The fixed seed repeats the same segments from run to run, which keeps ratios comparable.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(0.0f, 50.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Segment> segments;
    // These start at a height of 1 to 2 and rise, above the surface's 0.5, so they hit nothing and
    // the brute-force loop goes through the whole list for each.
    for (int i = 0; i < 256; ++i) // toward a sun high over the course
        segments.push_back({{across(random) * 2, 1.0f + std::fabs(unit(random)), across(random)},
                            {0.3f * unit(random), 1.0f, 0.3f * unit(random)},
                            40.0f});
    // These fall from height 2 towards the surface; one near the border can drift off the grid
    // before reaching it.
    for (int i = 0; i < 256; ++i)
        segments.push_back({{across(random) * 2, 2.0f, across(random)}, {unit(random), -1.0f, unit(random)}, 4.0f});
    double treeSeconds = 0;
    double bruteSeconds = 0;
    std::uint64_t allocations = 0;
    std::uint64_t queries = 0;
    for (auto _ : state) {
        // The tree's hits add and the brute-force hits subtract, so equal counts end at 0.
        int hits = 0;
        // Read outside the timed span, and again before the brute-force loop, so only the tree's
        // queries are charged.
        const std::uint64_t before = bench::allocationCount();
        const auto start = Clock::now();
        for (const Segment& s : segments) hits += tree->query(s.origin, s.direction, s.limit) ? 1 : 0;
        const auto middle = Clock::now();
        allocations += bench::allocationCount() - before;
        for (const Segment& s : segments) {
            bool hit = false;
            for (const render::OccluderTriangle& t : all)
                if (render::segmentHitsTriangle(t, s.origin, s.direction, s.limit)) {
                    hit = true;
                    // One hit settles the answer, so only a miss pays for the full list.
                    break;
                }
            hits -= hit ? 1 : 0;
        }
        const auto end = Clock::now();
        if (hits != 0) state.SkipWithError("the tree and the test of every triangle disagree");
        treeSeconds += std::chrono::duration<double>(middle - start).count();
        bruteSeconds += std::chrono::duration<double>(end - middle).count();
        queries += segments.size();
    }
    state.counters["queryOverBrute"] = treeSeconds / bruteSeconds;
    // A round makes 512 queries, so a single allocation per round would show as about 0.002.
    state.counters["allocationsPerQuery"] = double(allocations) / double(queries);
}
BENCHMARK(BM_OccluderQueryAgainstEveryTriangle)->Unit(benchmark::kMillisecond);

} // namespace
