// The CPU device's ray queries and builds, each figure beside a floor timed
// in the same run:
// - BM_TraceCoherent/N, BM_TraceIncoherent/N: rays a second on N threads
//   (1 and 8) over a course-like world (a 256 x 256 height field, 131,072
//   triangles, with 64 boxes of 12 triangles standing on it): shadow rays
//   from a grid of ground points toward one sun (coherent, first hit) and
//   random rays through the world (incoherent, closest hit). The floor is
//   the same number of ray-box tests of one box; where Embree 3 is found at
//   configure time, its own rate on the same rays and triangles (baseline
//   SSE2 kernels, one scene of the same instances) is the peer.
// - BM_BuildBottomLevel: the height field's bottom level against a memcpy
//   of its vertex bytes; BM_BuildTopLevel1024: a top level of 1,024
//   instances rebuilt from their records in its kept room, as the device
//   rebuilds a frame's, against a memcpy of the records.

#include "rhi/cpu/accel_bvh.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#if VARNEL_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

using namespace varnel::rhi::cpu;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kGrid = 256;
constexpr std::uint32_t kRays = 1u << 18;

struct World {
    std::vector<float> ground;                 // x, y, z
    std::vector<std::uint32_t> groundIndices;  // 2 a cell
    std::vector<float> box;                    // 12 triangles, unindexed
    std::vector<std::array<float, 12>> places; // the boxes' transforms
    std::shared_ptr<const BottomLevelData> groundLevel, boxLevel;
    std::shared_ptr<const TopLevelData> top;
    std::vector<RayDesc> coherent, incoherent;
};

float heightAt(float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f); }

std::shared_ptr<const BottomLevelData> groundOf(const World& w) {
    BvhGeometryInput g;
    g.vertices = reinterpret_cast<const std::uint8_t*>(w.ground.data());
    g.vertexCount = static_cast<std::uint32_t>(w.ground.size() / 3);
    g.vertexStride = 12;
    g.indices = w.groundIndices.data();
    g.indexCount = static_cast<std::uint32_t>(w.groundIndices.size());
    return buildBottomLevel(&g, 1);
}

std::vector<TopLevelInstance> instancesOf(const World& w) {
    std::vector<TopLevelInstance> list;
    TopLevelInstance ground;
    const float unit[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::memcpy(ground.objectToWorld, unit, 48);
    ground.mask = 1;
    ground.bottom = w.groundLevel;
    list.push_back(ground);
    for (std::size_t i = 0; i < w.places.size(); ++i) {
        TopLevelInstance b;
        std::memcpy(b.objectToWorld, w.places[i].data(), 48);
        b.mask = 2;
        b.index = static_cast<std::uint32_t>(i + 1);
        b.bottom = w.boxLevel;
        list.push_back(b);
    }
    return list;
}

const World& world() {
    static const World w = [] {
        World m;
        for (std::uint32_t z = 0; z <= kGrid; ++z)
            for (std::uint32_t x = 0; x <= kGrid; ++x) {
                const float fx = static_cast<float>(x), fz = static_cast<float>(z);
                m.ground.insert(m.ground.end(), {fx, heightAt(fx, fz), fz});
            }
        for (std::uint32_t z = 0; z < kGrid; ++z)
            for (std::uint32_t x = 0; x < kGrid; ++x) {
                const std::uint32_t a = z * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
                m.groundIndices.insert(m.groundIndices.end(), {a, c, b, b, c, d});
            }
        const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
        const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                  {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : faces)
            for (int v : f) m.box.insert(m.box.end(), corner[v], corner[v] + 3);
        std::mt19937 g(5);
        std::uniform_real_distribution<float> at(8.0f, 248.0f), size(2.0f, 8.0f);
        for (int i = 0; i < 64; ++i) {
            const float x = at(g), z = at(g), s = size(g);
            m.places.push_back({s, 0, 0, x, 0, s * 2, 0, heightAt(x, z) - 0.5f, 0, 0, s, z});
        }
        m.groundLevel = groundOf(m);
        BvhGeometryInput b;
        b.vertices = reinterpret_cast<const std::uint8_t*>(m.box.data());
        b.vertexCount = 36;
        b.vertexStride = 12;
        m.boxLevel = buildBottomLevel(&b, 1);
        m.top = buildTopLevel(instancesOf(m), static_cast<std::uint32_t>(m.places.size() + 1));
        // Shadow rays: a 512 x 512 grid of ground points, row by row, toward
        // one sun; random rays from above the ground in every direction.
        const float sun[3] = {0.4f, 0.8f, 0.3f};
        for (std::uint32_t i = 0; i < kRays; ++i) {
            const float x = 4.0f + static_cast<float>(i % 512) * 0.484f,
                        z = 4.0f + static_cast<float>(i / 512) * 0.484f;
            RayDesc r;
            r.origin[0] = x;
            r.origin[1] = heightAt(x, z) + 0.01f;
            r.origin[2] = z;
            std::memcpy(r.direction, sun, sizeof sun);
            r.tMin = 0.0f;
            r.tMax = 1000.0f;
            m.coherent.push_back(r);
        }
        std::uniform_real_distribution<float> pos(0.0f, 256.0f), dir(-1.0f, 1.0f), up(1.0f, 12.0f);
        for (std::uint32_t i = 0; i < kRays; ++i) {
            RayDesc r;
            r.origin[0] = pos(g);
            r.origin[1] = up(g);
            r.origin[2] = pos(g);
            r.direction[0] = dir(g);
            r.direction[1] = dir(g);
            r.direction[2] = dir(g);
            r.tMin = 0.0f;
            r.tMax = 1000.0f;
            m.incoherent.push_back(r);
        }
        return m;
    }();
    return w;
}

// Runs work(begin, end) over [0, count) on `threads` threads; seconds.
template <typename Work> double onThreads(unsigned threads, std::uint32_t count, const Work& work) {
    const auto t0 = Clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back([&, t] { work(count * t / threads, count * (t + 1) / threads); });
    work(0, count / threads);
    for (auto& p : pool) p.join();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The floor: one ray-box slab test a ray, the same rays.
double boxFloor(unsigned threads, const std::vector<RayDesc>& rays) {
    std::atomic<std::uint32_t> kept{0};
    return onThreads(threads, static_cast<std::uint32_t>(rays.size()), [&](std::uint32_t b, std::uint32_t e) {
        std::uint32_t in = 0;
        const float lo[3] = {0, -3, 0}, hi[3] = {256, 20, 256};
        for (std::uint32_t i = b; i < e; ++i) {
            const RayDesc& r = rays[i];
            float tn = r.tMin, tf = r.tMax;
            for (int a = 0; a < 3; ++a) {
                const float inv = 1.0f / r.direction[a];
                float t0 = (lo[a] - r.origin[a]) * inv, t1 = (hi[a] - r.origin[a]) * inv;
                if (t0 > t1) std::swap(t0, t1);
                tn = std::max(tn, t0);
                tf = std::min(tf, t1);
            }
            in += tn <= tf ? 1 : 0;
        }
        kept += in;
    });
}

#if VARNEL_HAVE_EMBREE
struct EmbreeWorld {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;
    EmbreeWorld() {
        const World& w = world();
        device = rtcNewDevice("isa=sse2,threads=1");
        const auto mesh = [&](const float* positions, std::uint32_t vertices, const std::uint32_t* indices,
                              std::uint32_t triangles) {
            RTCScene s = rtcNewScene(device);
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            auto* v = static_cast<float*>(
                rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, vertices));
            std::memcpy(v, positions, 12ull * vertices);
            auto* i = static_cast<std::uint32_t*>(
                rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, triangles));
            if (indices != nullptr)
                std::memcpy(i, indices, 12ull * triangles);
            else
                for (std::uint32_t k = 0; k < 3 * triangles; ++k) i[k] = k;
            rtcCommitGeometry(g);
            rtcAttachGeometry(s, g);
            rtcReleaseGeometry(g);
            rtcCommitScene(s);
            return s;
        };
        RTCScene ground = mesh(w.ground.data(), static_cast<std::uint32_t>(w.ground.size() / 3), w.groundIndices.data(),
                               static_cast<std::uint32_t>(w.groundIndices.size() / 3));
        RTCScene box = mesh(w.box.data(), 36, nullptr, 12);
        scene = rtcNewScene(device);
        const auto place = [&](RTCScene child, const float* m) {
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
            rtcSetGeometryInstancedScene(g, child);
            rtcSetGeometryTransform(g, 0, RTC_FORMAT_FLOAT3X4_ROW_MAJOR, m);
            rtcCommitGeometry(g);
            rtcAttachGeometry(scene, g);
            rtcReleaseGeometry(g);
        };
        const float unit[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        place(ground, unit);
        for (const auto& p : w.places) place(box, p.data());
        rtcCommitScene(scene);
    }
    double trace(unsigned threads, const std::vector<RayDesc>& rays, bool occluded) const {
        return onThreads(threads, static_cast<std::uint32_t>(rays.size()), [&](std::uint32_t b, std::uint32_t e) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            for (std::uint32_t i = b; i < e; ++i) {
                const RayDesc& r = rays[i];
                RTCRayHit h{};
                h.ray.org_x = r.origin[0];
                h.ray.org_y = r.origin[1];
                h.ray.org_z = r.origin[2];
                h.ray.dir_x = r.direction[0];
                h.ray.dir_y = r.direction[1];
                h.ray.dir_z = r.direction[2];
                h.ray.tnear = r.tMin;
                h.ray.tfar = r.tMax;
                h.ray.mask = 0xFFFFFFFFu;
                h.hit.geomID = RTC_INVALID_GEOMETRY_ID;
                if (occluded)
                    rtcOccluded1(scene, &context, &h.ray);
                else
                    rtcIntersect1(scene, &context, &h);
                benchmark::DoNotOptimize(h);
            }
        });
    }
};

const EmbreeWorld& embree() {
    static const EmbreeWorld e;
    return e;
}
#endif

void traceBench(benchmark::State& state, bool coherent) {
    const World& w = world();
    const auto threads = static_cast<unsigned>(state.range(0));
    const std::vector<RayDesc>& rays = coherent ? w.coherent : w.incoherent;
    const std::uint32_t flags = coherent ? RayAcceptFirstHit : 0u;
    double ours = 1e9, floor = 1e9, peer = 0;
    std::atomic<std::uint32_t> hits{0};
    for (auto _ : state) {
        ours = std::min(ours, onThreads(threads, kRays, [&](std::uint32_t b, std::uint32_t e) {
                            std::uint32_t n = 0;
                            for (std::uint32_t i = b; i < e; ++i)
                                n += traceRay(w.top.get(), rays[i], flags, 0xFF).hit ? 1 : 0;
                            hits += n;
                        }));
        floor = std::min(floor, boxFloor(threads, rays));
#if VARNEL_HAVE_EMBREE
        const double e = embree().trace(threads, rays, coherent);
        peer = peer == 0 ? e : std::min(peer, e);
#endif
    }
    state.counters["Mrays_per_s"] = kRays / ours / 1e6;
    state.counters["x_box_floor"] = ours / floor;
    state.counters["hit_share"] = static_cast<double>(hits.load()) / (static_cast<double>(kRays) * state.iterations());
    if (peer > 0) {
        state.counters["embree_Mrays_per_s"] = kRays / peer / 1e6;
        state.counters["x_embree"] = ours / peer;
    }
}

void BM_TraceCoherent(benchmark::State& state) { traceBench(state, true); }
void BM_TraceIncoherent(benchmark::State& state) { traceBench(state, false); }
BENCHMARK(BM_TraceCoherent)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceIncoherent)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

double copyFloor(const void* from, std::size_t bytes) {
    std::vector<std::uint8_t> to(bytes);
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from, bytes);
    benchmark::DoNotOptimize(to.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_BuildBottomLevel(benchmark::State& state) {
    const World& w = world();
    double build = 1e9, floor = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto level = groundOf(w);
        benchmark::DoNotOptimize(level);
        build = std::min(build, std::chrono::duration<double>(Clock::now() - t0).count());
        floor = std::min(floor, copyFloor(w.ground.data(), 4 * w.ground.size()) +
                                    copyFloor(w.groundIndices.data(), 4 * w.groundIndices.size()));
    }
    state.counters["triangles"] = static_cast<double>(w.groundIndices.size() / 3);
    state.counters["x_memcpy"] = build / floor;
}
BENCHMARK(BM_BuildBottomLevel)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTopLevel1024(benchmark::State& state) {
    const World& w = world();
    std::mt19937 g(9);
    std::uniform_real_distribution<float> at(0.0f, 2000.0f);
    std::vector<std::uint8_t> records(1024 * 64);
    for (std::uint32_t i = 0; i < 1024; ++i) {
        const float m[12] = {1, 0, 0, at(g), 0, 1, 0, at(g) * 0.01f, 0, 0, 1, at(g)};
        std::memcpy(records.data() + 64 * i, m, 48);
        const std::uint32_t idMask = i | 0xFF000000u;
        std::memcpy(records.data() + 64 * i + 48, &idMask, 4);
    }
    // A frame's rebuild, as the device runs it: the records read into the
    // structure's kept room, then the hierarchy rebuilt in place.
    TopLevelData top;
    TopLevelScratch scratch;
    double build = 1e9, floor = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        std::vector<TopLevelInstance>& list = scratch.input;
        list.clear();
        for (std::uint32_t i = 0; i < 1024; ++i) {
            const InstanceRecord r = readInstanceRecord(records.data() + 64 * i);
            TopLevelInstance& t = list.emplace_back();
            std::memcpy(t.objectToWorld, r.transform, sizeof t.objectToWorld);
            t.instanceId = r.id;
            t.mask = r.mask;
            t.flags = r.flags;
            t.index = i;
            t.bottom = w.boxLevel;
        }
        rebuildTopLevel(top, 1024, scratch);
        benchmark::DoNotOptimize(top.nodes.data());
        build = std::min(build, std::chrono::duration<double>(Clock::now() - t0).count());
        floor = std::min(floor, copyFloor(records.data(), records.size()));
    }
    state.counters["us"] = build * 1e6;
    state.counters["x_memcpy"] = build / floor;
}
BENCHMARK(BM_BuildTopLevel1024)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
