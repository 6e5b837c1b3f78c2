// The CPU device's ray queries and builds, each figure beside a floor and
// a peer timed in the same run:
// - BM_TraceCoherent/N, BM_TraceIncoherent/N: rays a second on N threads
//   (1 and 8) over a course-like world (a 256 x 256 height field, 131,072
//   triangles, with 64 boxes of 12 triangles standing on it): shadow rays
//   from a grid of ground points toward one sun (coherent, first hit) and
//   random rays through the world (incoherent, closest hit).
//   BM_TraceRandomScene/N: random rays (closest hit) through 250,000 random
//   triangles. The floor is the same number of ray-box tests of one box;
//   where Embree 3 is found at configure time, its rate on the same rays
//   and triangles (one scene of the same instances) is the peer, twice: at
//   the instruction set it picks itself (`x_embree`, the goal's figure) and
//   pinned to its baseline SSE2 kernels (`x_embree_sse2`).
//   Before the rounds every ray's answer is compared with Embree's (its
//   own instruction set): hit or miss, the primitive and the distance. A
//   different primitive is a tie when our triangle test hits Embree's at
//   our distance (our rule, the lower instance then primitive, must have
//   chosen ours) or an edge's choice when Embree's answer lies on an edge
//   that our watertight test gives to the neighbour; a hit of ours that
//   Embree lets through on an edge or vertex is a leak of its default
//   mode, counted apart. Anything else is a disagreement (`disagree`,
//   expected 0, each one printed).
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
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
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
constexpr std::uint32_t kRandomTriangles = 250000;

// Triangles of one geometry: positions and, when indexed, three indices a
// triangle.
struct Mesh {
    std::vector<float> positions; // x, y, z
    std::vector<std::uint32_t> indices;
    std::uint32_t triangles() const {
        return static_cast<std::uint32_t>((indices.empty() ? positions.size() / 3 : indices.size()) / 3);
    }
    void corners(std::uint32_t p, float (&v)[3][3]) const {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t at = indices.empty() ? 3 * p + k : indices[3 * p + k];
            std::memcpy(v[k], positions.data() + 3 * at, 12);
        }
    }
};

// Meshes placed as instances (instance i: places[i], index i), the
// device's structure over them and the rays.
struct Scene {
    std::vector<Mesh> meshes;
    struct Place {
        std::uint32_t mesh;
        std::array<float, 12> transform;
    };
    std::vector<Place> places;
    std::vector<std::shared_ptr<const BottomLevelData>> levels;
    std::shared_ptr<const TopLevelData> top;
    std::vector<const TopLevelInstance*> byIndex;
    std::vector<RayDesc> coherent, incoherent, edges;

    std::shared_ptr<const BottomLevelData> levelOf(const Mesh& m) const {
        BvhGeometryInput g;
        g.vertices = reinterpret_cast<const std::uint8_t*>(m.positions.data());
        g.vertexCount = static_cast<std::uint32_t>(m.positions.size() / 3);
        g.vertexStride = 12;
        g.indices = m.indices.empty() ? nullptr : m.indices.data();
        g.indexCount = static_cast<std::uint32_t>(m.indices.size());
        return buildBottomLevel(&g, 1);
    }
    std::vector<TopLevelInstance> instances() const {
        std::vector<TopLevelInstance> list;
        for (std::size_t i = 0; i < places.size(); ++i) {
            TopLevelInstance t;
            std::memcpy(t.objectToWorld, places[i].transform.data(), 48);
            t.mask = 1;
            t.index = static_cast<std::uint32_t>(i);
            t.bottom = levels[places[i].mesh];
            list.push_back(t);
        }
        return list;
    }
    void build() {
        for (const Mesh& m : meshes) levels.push_back(levelOf(m));
        top = buildTopLevel(instances(), static_cast<std::uint32_t>(places.size()));
        byIndex.assign(places.size(), nullptr);
        for (const TopLevelInstance& i : top->instances) byIndex[i.index] = &i;
    }
};

constexpr std::array<float, 12> kUnit = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

float heightAt(float x, float z) { return 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.07f); }

Mesh groundMesh() {
    Mesh m;
    for (std::uint32_t z = 0; z <= kGrid; ++z)
        for (std::uint32_t x = 0; x <= kGrid; ++x) {
            const float fx = static_cast<float>(x), fz = static_cast<float>(z);
            m.positions.insert(m.positions.end(), {fx, heightAt(fx, fz), fz});
        }
    for (std::uint32_t z = 0; z < kGrid; ++z)
        for (std::uint32_t x = 0; x < kGrid; ++x) {
            const std::uint32_t a = z * (kGrid + 1) + x, b = a + 1, c = a + kGrid + 1, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

const Scene& world() {
    static const Scene w = [] {
        Scene m;
        m.meshes.push_back(groundMesh());
        Mesh box;
        const float corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
        const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                  {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : faces)
            for (int v : f) box.positions.insert(box.positions.end(), corner[v], corner[v] + 3);
        m.meshes.push_back(box);
        m.places.push_back({0, kUnit});
        std::mt19937 g(5);
        std::uniform_real_distribution<float> at(8.0f, 248.0f), size(2.0f, 8.0f);
        for (int i = 0; i < 64; ++i) {
            const float x = at(g), z = at(g), s = size(g);
            m.places.push_back({1, {s, 0, 0, x, 0, s * 2, 0, heightAt(x, z) - 0.5f, 0, 0, s, z}});
        }
        m.build();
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
        // Rays through the ground's edges and vertices: a grid of half
        // units (every point on a cell's side, its diagonal or a corner),
        // straight down and, every other one, slanted toward the point.
        for (std::uint32_t i = 0; i < kRays; ++i) {
            const float x = 0.5f * static_cast<float>(i % 512), z = 0.5f * static_cast<float>(i / 512);
            const float slant[3] = {i % 2 == 0 ? 0.0f : 0.3f, -1.0f, i % 2 == 0 ? 0.0f : 0.2f};
            RayDesc r;
            r.origin[0] = x - 30.0f * slant[0];
            r.origin[1] = heightAt(x, z) + 30.0f;
            r.origin[2] = z - 30.0f * slant[2];
            std::memcpy(r.direction, slant, sizeof slant);
            r.tMin = 0.0f;
            r.tMax = 1000.0f;
            m.edges.push_back(r);
        }
        return m;
    }();
    return w;
}

// 250,000 triangles of up to 3 units scattered through a cube of 100, one
// instance; random rays from inside the cube.
const Scene& randomScene() {
    static const Scene w = [] {
        Scene m;
        std::mt19937 g(17);
        std::uniform_real_distribution<float> at(0.0f, 100.0f), off(-1.5f, 1.5f), dir(-1.0f, 1.0f);
        Mesh soup;
        for (std::uint32_t t = 0; t < kRandomTriangles; ++t) {
            const float c[3] = {at(g), at(g), at(g)};
            for (int v = 0; v < 3; ++v)
                for (int k = 0; k < 3; ++k) soup.positions.push_back(c[k] + off(g));
        }
        m.meshes.push_back(std::move(soup));
        m.places.push_back({0, kUnit});
        m.build();
        for (std::uint32_t i = 0; i < kRays; ++i) {
            RayDesc r;
            for (int k = 0; k < 3; ++k) r.origin[k] = at(g);
            for (int k = 0; k < 3; ++k) r.direction[k] = dir(g);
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
// Embree's answer to one ray.
struct PeerHit {
    bool hit = false;
    float t = 0, u = 0, v = 0;
    std::uint32_t instance = 0, primitive = 0;
};

RTCRayHit embreeRayOf(const RayDesc& r) {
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
    h.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    return h;
}

// One scene's meshes and instances on one Embree device.
struct EmbreeScene {
    RTCScene scene = nullptr;
    EmbreeScene(RTCDevice device, const Scene& w) {
        std::vector<RTCScene> meshes;
        for (const Mesh& m : w.meshes) {
            RTCScene s = rtcNewScene(device);
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            const auto vertices = static_cast<std::uint32_t>(m.positions.size() / 3);
            auto* v = static_cast<float*>(
                rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 12, vertices));
            std::memcpy(v, m.positions.data(), 12ull * vertices);
            auto* i = static_cast<std::uint32_t*>(
                rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 12, m.triangles()));
            if (!m.indices.empty())
                std::memcpy(i, m.indices.data(), 12ull * m.triangles());
            else
                for (std::uint32_t k = 0; k < 3 * m.triangles(); ++k) i[k] = k;
            rtcCommitGeometry(g);
            rtcAttachGeometry(s, g);
            rtcReleaseGeometry(g);
            rtcCommitScene(s);
            meshes.push_back(s);
        }
        scene = rtcNewScene(device);
        for (const Scene::Place& p : w.places) {
            RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_INSTANCE);
            rtcSetGeometryInstancedScene(g, meshes[p.mesh]);
            rtcSetGeometryTransform(g, 0, RTC_FORMAT_FLOAT3X4_ROW_MAJOR, p.transform.data());
            rtcCommitGeometry(g);
            rtcAttachGeometry(scene, g); // geometry ids 0, 1, ...: the instances' indices
            rtcReleaseGeometry(g);
        }
        rtcCommitScene(scene);
    }
    double trace(unsigned threads, const std::vector<RayDesc>& rays, bool occluded) const {
        return onThreads(threads, static_cast<std::uint32_t>(rays.size()), [&](std::uint32_t b, std::uint32_t e) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            for (std::uint32_t i = b; i < e; ++i) {
                RTCRayHit h = embreeRayOf(rays[i]);
                if (occluded)
                    rtcOccluded1(scene, &context, &h.ray);
                else
                    rtcIntersect1(scene, &context, &h);
                benchmark::DoNotOptimize(h);
            }
        });
    }
    PeerHit closest(const RayDesc& r) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit h = embreeRayOf(r);
        rtcIntersect1(scene, &context, &h);
        PeerHit p;
        p.hit = h.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        p.t = h.ray.tfar;
        p.u = h.hit.u;
        p.v = h.hit.v;
        p.instance = h.hit.instID[0];
        p.primitive = h.hit.primID;
        return p;
    }
    // Four rays a call through Embree's packets of four.
    double traceFours(unsigned threads, const std::vector<RayDesc>& rays) const {
        return onThreads(threads, static_cast<std::uint32_t>(rays.size()) / 4, [&](std::uint32_t b, std::uint32_t e) {
            RTCIntersectContext context;
            rtcInitIntersectContext(&context);
            for (std::uint32_t i = b; i < e; ++i) {
                RTCRay4 p{};
                alignas(16) int valid[4] = {-1, -1, -1, -1};
                for (std::uint32_t k = 0; k < 4; ++k) {
                    const RayDesc& r = rays[4 * i + k];
                    p.org_x[k] = r.origin[0];
                    p.org_y[k] = r.origin[1];
                    p.org_z[k] = r.origin[2];
                    p.dir_x[k] = r.direction[0];
                    p.dir_y[k] = r.direction[1];
                    p.dir_z[k] = r.direction[2];
                    p.tnear[k] = r.tMin;
                    p.tfar[k] = r.tMax;
                    p.mask[k] = 0xFFFFFFFFu;
                }
                rtcOccluded4(valid, scene, &context, &p);
                benchmark::DoNotOptimize(p);
            }
        });
    }
    bool occluded(const RayDesc& r) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit h = embreeRayOf(r);
        rtcOccluded1(scene, &context, &h.ray);
        return h.ray.tfar < 0.0f;
    }
};

// The peer at its own instruction set and pinned to SSE2, each with both
// scenes.
struct Embree {
    RTCDevice native = nullptr, sse2 = nullptr;
    EmbreeScene worldNative, worldSse2, randomNative, randomSse2;
    Embree()
        : native(rtcNewDevice("threads=1")), sse2(rtcNewDevice("isa=sse2,threads=1")), worldNative(native, world()),
          worldSse2(sse2, world()), randomNative(native, randomScene()), randomSse2(sse2, randomScene()) {}
};

const Embree& embree() {
    static const Embree e;
    return e;
}

// The tally of every ray's answer against Embree's.
struct Agreement {
    std::uint64_t agree = 0, ties = 0, edgeChoices = 0, nearTies = 0, leaks = 0, peerOnlyAtEdge = 0, disagree = 0;
    double worstDistance = 0; // the largest relative difference of t where both name one primitive
    void add(const Agreement& o) {
        agree += o.agree;
        ties += o.ties;
        edgeChoices += o.edgeChoices;
        nearTies += o.nearTies;
        leaks += o.leaks;
        peerOnlyAtEdge += o.peerOnlyAtEdge;
        disagree += o.disagree;
        worstDistance = std::max(worstDistance, o.worstDistance);
    }
};

bool nearAnEdge(float b1, float b2) { return std::min({b1, b2, 1.0f - b1 - b2}) < 1e-5f; }

bool closeDistances(float a, float b) { return std::fabs(a - b) <= 1e-5f * std::max(std::fabs(a), 1.0f); }

// Our triangle test on instance `instance`'s primitive `primitive`.
bool ourTestOf(const Scene& w, const RayDesc& r, std::uint32_t instance, std::uint32_t primitive, float& t) {
    if (instance >= w.places.size() || w.byIndex[instance] == nullptr) return false;
    const Mesh& m = w.meshes[w.places[instance].mesh];
    if (primitive >= m.triangles()) return false;
    float origin[3], direction[3];
    rayToObject(*w.byIndex[instance], r, origin, direction);
    ShearedRay s;
    if (!shearRay(origin, direction, r.tMin, r.tMax, s)) return false;
    float v[3][3], b1, b2;
    bool clockwise;
    m.corners(primitive, v);
    return hitTriangle(s, v, t, b1, b2, clockwise);
}

std::mutex printing;

void printDisagreement(const char* set, std::uint32_t ray, const RayHit& ours, const PeerHit& peer) {
    const std::lock_guard<std::mutex> lock(printing);
    std::fprintf(stderr,
                 "%s ray %u: ours hit %d t %.9g instance %u primitive %u; Embree hit %d t %.9g instance %u "
                 "primitive %u\n",
                 set, ray, ours.hit ? 1 : 0, ours.t, ours.instanceIndex, ours.primitiveIndex, peer.hit ? 1 : 0, peer.t,
                 peer.instance, peer.primitive);
}

// Every ray's closest hit against Embree's, and with `firstHit` the
// first-hit search's hit or miss against Embree's occlusion test.
Agreement compareAnswers(const char* set, const Scene& w, const EmbreeScene& peer, const std::vector<RayDesc>& rays,
                         bool firstHit) {
    Agreement total;
    std::mutex adding;
    onThreads(8, static_cast<std::uint32_t>(rays.size()), [&](std::uint32_t b, std::uint32_t e) {
        Agreement a;
        for (std::uint32_t i = b; i < e; ++i) {
            const RayDesc& r = rays[i];
            const RayHit ours = traceRay(w.top.get(), r, 0, 0xFF);
            const PeerHit theirs = peer.closest(r);
            if (firstHit) {
                const bool first = traceRay(w.top.get(), r, RayAcceptFirstHit | RaySkipClosestHit, 0xFF).hit;
                if (first != ours.hit || first != peer.occluded(r)) {
                    // Told apart below by the closest hits, unless the
                    // first-hit search itself disagrees with ours.
                    if (first != ours.hit) {
                        ++a.disagree;
                        printDisagreement(set, i, ours, theirs);
                        continue;
                    }
                }
            }
            if (!ours.hit && !theirs.hit) {
                ++a.agree;
            } else if (ours.hit && theirs.hit) {
                if (ours.instanceIndex == theirs.instance && ours.primitiveIndex == theirs.primitive) {
                    ++a.agree;
                    a.worstDistance = std::max(a.worstDistance, static_cast<double>(std::fabs(ours.t - theirs.t)) /
                                                                    std::max(std::fabs(ours.t), 1.0f));
                    continue;
                }
                float t = 0;
                const bool ourTest = ourTestOf(w, r, theirs.instance, theirs.primitive, t);
                const bool lower = theirs.instance < ours.instanceIndex ||
                                   (theirs.instance == ours.instanceIndex && theirs.primitive < ours.primitiveIndex);
                if (ourTest && t == ours.t && !lower) {
                    ++a.ties;
                } else if (!ourTest && nearAnEdge(theirs.u, theirs.v) && closeDistances(theirs.t, ours.t)) {
                    ++a.edgeChoices;
                } else if (ourTest && t > ours.t && closeDistances(t, ours.t)) {
                    ++a.nearTies; // two faces within rounding of one distance
                } else {
                    ++a.disagree;
                    printDisagreement(set, i, ours, theirs);
                }
            } else if (ours.hit) {
                if (nearAnEdge(ours.barycentrics[0], ours.barycentrics[1])) {
                    ++a.leaks;
                } else {
                    ++a.disagree;
                    printDisagreement(set, i, ours, theirs);
                }
            } else if (nearAnEdge(theirs.u, theirs.v)) {
                ++a.peerOnlyAtEdge;
            } else {
                ++a.disagree;
                printDisagreement(set, i, ours, theirs);
            }
        }
        const std::lock_guard<std::mutex> lock(adding);
        total.add(a);
    });
    return total;
}

// Each set's tally, made once.
const Agreement& agreementOf(const char* set, const Scene& w, const EmbreeScene& peer, const std::vector<RayDesc>& rays,
                             bool firstHit) {
    static std::map<const std::vector<RayDesc>*, Agreement> made;
    auto at = made.find(&rays);
    if (at == made.end()) at = made.emplace(&rays, compareAnswers(set, w, peer, rays, firstHit)).first;
    return at->second;
}
#endif

void traceBench(benchmark::State& state, const char* set, const Scene& w, const std::vector<RayDesc>& rays,
                bool coherent) {
    const auto threads = static_cast<unsigned>(state.range(0));
    const std::uint32_t flags = coherent ? RayAcceptFirstHit | RaySkipClosestHit : 0u;
    const auto count = static_cast<std::uint32_t>(rays.size());
#if VARNEL_HAVE_EMBREE
    const Embree& peers = embree();
    const bool random = &w == &randomScene();
    const EmbreeScene& native = random ? peers.randomNative : peers.worldNative;
    const EmbreeScene& sse2 = random ? peers.randomSse2 : peers.worldSse2;
    const Agreement& answers = agreementOf(set, w, native, rays, coherent);
#else
    (void)set;
#endif
    double ours = 1e9, floor = 1e9, peer = 1e9, peerSse2 = 1e9;
    std::atomic<std::uint32_t> hits{0};
    // The rounds alternate ours, the floor and the peers: the least of each.
    for (auto _ : state) {
        ours = std::min(ours, onThreads(threads, count, [&](std::uint32_t b, std::uint32_t e) {
                            std::uint32_t n = 0;
                            for (std::uint32_t i = b; i < e; ++i)
                                n += traceRay(w.top.get(), rays[i], flags, 0xFF).hit ? 1 : 0;
                            hits += n;
                        }));
        floor = std::min(floor, boxFloor(threads, rays));
#if VARNEL_HAVE_EMBREE
        peer = std::min(peer, native.trace(threads, rays, coherent));
        peerSse2 = std::min(peerSse2, sse2.trace(threads, rays, coherent));
#endif
    }
    state.counters["Mrays_per_s"] = count / ours / 1e6;
    state.counters["x_box_floor"] = ours / floor;
    state.counters["hit_share"] = static_cast<double>(hits.load()) / (static_cast<double>(count) * state.iterations());
#if VARNEL_HAVE_EMBREE
    state.counters["embree_Mrays_per_s"] = count / peer / 1e6;
    state.counters["x_embree"] = ours / peer;
    state.counters["x_embree_sse2"] = ours / peerSse2;
    state.counters["agree"] = static_cast<double>(answers.agree);
    state.counters["ties"] = static_cast<double>(answers.ties);
    state.counters["edge_choices"] = static_cast<double>(answers.edgeChoices);
    state.counters["near_ties"] = static_cast<double>(answers.nearTies);
    state.counters["leaks"] = static_cast<double>(answers.leaks);
    state.counters["embree_only_at_edge"] = static_cast<double>(answers.peerOnlyAtEdge);
    state.counters["disagree"] = static_cast<double>(answers.disagree);
    state.counters["worst_t_rel"] = answers.worstDistance;
#endif
}

// The shadow rays four or eight neighbours at a time (traceRaysHit, hit or
// miss alone), beside Embree's single rays and its packets of four, each
// ray's answer the same as its own first-hit search's.
void traceTogether(benchmark::State& state, std::uint32_t group) {
    const Scene& w = world();
    const auto threads = static_cast<unsigned>(state.range(0));
    const std::vector<RayDesc>& rays = w.coherent;
    const auto groups = static_cast<std::uint32_t>(rays.size() / group);
    const std::uint32_t flags = RayAcceptFirstHit | RaySkipClosestHit;
    std::atomic<std::uint32_t> differ{0};
    onThreads(8, groups, [&](std::uint32_t b, std::uint32_t e) {
        std::uint32_t n = 0;
        for (std::uint32_t i = b; i < e; ++i) {
            const std::uint32_t found = traceRaysHit(w.top.get(), rays.data() + group * i, group, flags, 0xFF);
            for (std::uint32_t k = 0; k < group; ++k)
                n += ((found >> k & 1u) != 0) != traceRay(w.top.get(), rays[group * i + k], flags, 0xFF).hit ? 1 : 0;
        }
        differ += n;
    });
    double ours = 1e9, peer = 1e9, peerFours = 1e9;
    for (auto _ : state) {
        ours = std::min(ours, onThreads(threads, groups, [&](std::uint32_t b, std::uint32_t e) {
                            for (std::uint32_t i = b; i < e; ++i)
                                benchmark::DoNotOptimize(
                                    traceRaysHit(w.top.get(), rays.data() + group * i, group, flags, 0xFF));
                        }));
#if VARNEL_HAVE_EMBREE
        peer = std::min(peer, embree().worldNative.trace(threads, rays, true));
        peerFours = std::min(peerFours, embree().worldNative.traceFours(threads, rays));
#endif
    }
    state.counters["Mrays_per_s"] = static_cast<double>(group) * groups / ours / 1e6;
    state.counters["differ_from_single"] = differ.load();
#if VARNEL_HAVE_EMBREE
    state.counters["x_embree"] = ours / peer;
    state.counters["x_embree_fours"] = ours / peerFours;
#else
    (void)peer;
    (void)peerFours;
#endif
}

void BM_TraceCoherentFourAtOnce(benchmark::State& state) { traceTogether(state, 4); }
void BM_TraceCoherentEightAtOnce(benchmark::State& state) { traceTogether(state, 8); }

void BM_TraceCoherent(benchmark::State& state) { traceBench(state, "coherent", world(), world().coherent, true); }
void BM_TraceIncoherent(benchmark::State& state) {
    traceBench(state, "incoherent", world(), world().incoherent, false);
}
void BM_TraceRandomScene(benchmark::State& state) {
    traceBench(state, "random", randomScene(), randomScene().incoherent, false);
}
void BM_TraceThroughEdges(benchmark::State& state) { traceBench(state, "edges", world(), world().edges, false); }
BENCHMARK(BM_TraceCoherent)->Arg(1)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceCoherentFourAtOnce)->Arg(1)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceCoherentEightAtOnce)->Arg(1)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceIncoherent)->Arg(1)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceRandomScene)->Arg(1)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TraceThroughEdges)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

double copyFloor(const void* from, std::size_t bytes) {
    std::vector<std::uint8_t> to(bytes);
    const auto t0 = Clock::now();
    std::memcpy(to.data(), from, bytes);
    benchmark::DoNotOptimize(to.data());
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_BuildBottomLevel(benchmark::State& state) {
    const Scene& w = world();
    const Mesh& ground = w.meshes[0];
    double build = 1e9, floor = 1e9;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto level = w.levelOf(ground);
        benchmark::DoNotOptimize(level);
        build = std::min(build, std::chrono::duration<double>(Clock::now() - t0).count());
        floor = std::min(floor, copyFloor(ground.positions.data(), 4 * ground.positions.size()) +
                                    copyFloor(ground.indices.data(), 4 * ground.indices.size()));
    }
    state.counters["triangles"] = static_cast<double>(ground.triangles());
    state.counters["x_memcpy"] = build / floor;
}
BENCHMARK(BM_BuildBottomLevel)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildTopLevel1024(benchmark::State& state) {
    const Scene& w = world();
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
            t.bottom = w.levels[1];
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
