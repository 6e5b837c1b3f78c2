// The character skin pass on the CPU reference device (one picture of 4,096
// skinned and lit vertices, submitted and read back) beside its floor, the
// processor's batched skinning and lighting of the same vertices: the goal
// is at most three times the floor. And the processor's batches beside the
// one-vertex form over the same vertices: at most half its time, with the
// same bits. And the poser's tick of a character of 44 tubes (4,224 body
// vertices) beside the processor's skinning of the same vertices: at most
// one and a half times its time, with no allocation after the warm-up.

#include "counting_allocator.hpp"
#include "render/execute/character_skin.hpp"
#include "render/scene/character_stage.hpp"
#include "support/cpu_device.hpp"
#include "support/scene_characters.hpp"
#include "support/skinning_reference.hpp"
#include "ui/character/character_skinning.hpp"
#include "ui/character_poser.hpp"
#include "ui/character_skin_choice.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

using namespace varnel;
using namespace varnel::render;
using Clock = std::chrono::steady_clock;

// The first two benchmarks size their arrays by this, and the second also spreads it over sixteen
// groups of 256 (16 * 256 = 4,096), so a change here needs a matching change to that group table.
constexpr std::uint32_t kVertices = 4096;

// One set of generated vertices is laid out twice, as CharacterSkinData for the device pass and as
// a PartSkinInput for the processor. Weights and bone matrices must stay equal on both sides, or
// the two timings stop describing the same work.
void BM_SkinPassAgainstProcessor(benchmark::State& state) {
    std::vector<std::array<std::int16_t, 3>> positions(kVertices), normals(kVertices);
    std::vector<std::array<float, 3>> unitNormals(kVertices);
    std::vector<std::array<std::uint8_t, 4>> weights(kVertices);
    std::uint32_t seed = 7;
    // A linear congruential generator on unsigned 32-bit arithmetic, where overflow wraps by
    // definition. The fixed seed gives the same vertices on each run, so ratios can be compared
    // between runs.
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::uint32_t v = 0; v < kVertices; ++v) {
        for (std::size_t c = 0; c < 3; ++c) {
            // The cast to a signed type comes before the subtraction: a remainder of 0 gives -1000
            // and 1999 gives 999, where an unsigned subtraction would wrap to a huge value.
            positions[v][c] = static_cast<std::int16_t>(next() % 2000) - 1000;
            normals[v][c] = static_cast<std::int16_t>(next() % 8192) - 4096;
            // The pass takes integer normals and the processor takes floats, so the same normal is
            // scaled by about 1/4096: -4096 becomes -1.0 and 2048 becomes 0.5.
            unitNormals[v][c] = normals[v][c] * 0.00024414063f;
        }
        const auto a = static_cast<std::uint8_t>(next() % 256);
        // The two weights add up to 255 for any draw, for example 200 and 55, and the last two
        // slots carry no weight.
        weights[v] = {a, static_cast<std::uint8_t>(255 - a), 0, 0};
    }
    const std::vector<ui::SkinGroupRecord> groups = {{{1, 2, -1, -1}, kVertices}};
    // The 64 bones are the identity with a translation of 5, 6, 7 in the last row. The character's
    // matrix lists below repeat these values and must follow any change.
    std::vector<ui::Matrix4> bones(64, ui::Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    const ui::Matrix4 colours = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.1f, 0.1f, 0.1f, 0.1f};

    CharacterSkinData data;
    data.positions = positions;
    data.normals = normals;
    for (const auto& w : weights) {
        std::uint32_t word;
        // Packs the four weight bytes into one word in their memory order; on a little-endian
        // machine the first weight is the low byte.
        std::memcpy(&word, w.data(), 4);
        data.weights.push_back(word);
    }
    // The run names bones 1 and 2 like the processor's group above, but fills the two unused slots
    // with 0 instead of -1. The run, the part and the slot count each cover kVertices.
    data.runs = {{0, kVertices, {1, 2, 0, 0}, 1, 1}};
    data.parts[0] = {kVertices, 0, 0, 0, kVertices, 0, 1};
    data.slotCount = kVertices;
    auto device = varnel::test::cpuDevice({}, 1);
    // The pass takes over the data, so nothing may read `data` after this. It is declared after
    // the device it works on and is therefore destroyed first.
    CharacterSkinPass pass(*device, std::move(data), 1, false);
    StreamCharacter character;
    CharacterSkinPart part;
    part.factors = {1.0f, 0.0f, 1.0f};
    part.lit = 1;
    character.skinParts.push_back(encodeSkinPart(part));
    for (auto& list : character.matrices) list.assign(64, Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});

    ui::PartSkinInput input;
    input.positionsA = positions;
    input.normalsA = unitNormals;
    input.skinGroups = groups;
    input.weights = weights;
    // The outputs live outside the loop so that later iterations can reuse their storage instead
    // of charging allocation to the floor.
    std::vector<std::array<float, 4>> skinned;
    std::vector<std::array<std::int32_t, 4>> lit;
    double passSeconds = 0, floorSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto rows = pass.readBack(character);
        benchmark::DoNotOptimize(rows.value.data());
        const auto t1 = Clock::now();
        ui::skinPositions(input, bones, skinned);
        ui::lightVertices(input, bones, colours, lit);
        benchmark::DoNotOptimize(skinned.data());
        benchmark::DoNotOptimize(lit.data());
        const auto t2 = Clock::now();
        passSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // The time the library reports per iteration covers both sides together, so this ratio of the
    // summed clock readings is the figure to judge.
    state.counters["passOverProcessor"] = passSeconds / floorSeconds;
}
BENCHMARK(BM_SkinPassAgainstProcessor)->Unit(benchmark::kMicrosecond);

// Unlike the benchmark above, the input has two poses to blend, a scale and differing bones, and
// reflection coordinates are computed too, so the comparison of bits reaches more of the
// arithmetic.
void BM_BatchesAgainstOneVertex(benchmark::State& state) {
    std::vector<std::array<std::int16_t, 3>> positions(kVertices), others(kVertices);
    std::vector<std::array<float, 3>> normals(kVertices), otherNormals(kVertices);
    std::vector<std::array<std::uint8_t, 4>> weights(kVertices);
    std::uint32_t seed = 11;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::uint32_t v = 0; v < kVertices; ++v) {
        for (std::size_t c = 0; c < 3; ++c) {
            positions[v][c] = static_cast<std::int16_t>(next() % 2000) - 1000;
            others[v][c] = static_cast<std::int16_t>(next() % 2000) - 1000;
            // The remainder turns signed before 4096 is taken off, so 0 ends as -1.0 and 8191 as
            // just under 1.0.
            normals[v][c] = static_cast<float>(static_cast<std::int32_t>(next() % 8192) - 4096) * 0.00024414063f;
            otherNormals[v][c] = static_cast<float>(static_cast<std::int32_t>(next() % 8192) - 4096) * 0.00024414063f;
        }
        const auto a = static_cast<std::uint8_t>(next() % 256);
        weights[v] = {a, static_cast<std::uint8_t>(255 - a), 0, 0};
    }
    // Sixteen groups of 256 with three distinct bones each, as a body part's.
    std::vector<ui::SkinGroupRecord> groups;
    // Neighbouring groups overlap in their bones: group 0 names 0, 1 and 2, group 15 names 15, 16
    // and 17, well inside the 64 bones. The third bone's weight byte is zero on each vertex.
    for (std::int16_t g = 0; g < 16; ++g)
        groups.push_back({{g, static_cast<std::int16_t>(g + 1), static_cast<std::int16_t>(g + 2), -1}, 256});
    std::vector<ui::Matrix4> bones(64);
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const float t = static_cast<float>(b);
        // The rotation part is the same for all bones and the translation differs, bone 5 having
        // 5, 10, -5, so a mixed-up bone shows in the positions.
        bones[b] = {0.8f, 0.1f, -0.2f, 0, -0.1f, 0.9f, 0.3f, 0, 0.2f, -0.3f, 0.85f, 0, t, 2 * t, -t, 1};
    }
    const ui::Matrix4 colours = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.1f, 0.1f, 0.1f, 0.1f};
    ui::PartSkinInput input;
    input.positionsA = positions;
    input.positionsB = others;
    input.normalsA = normals;
    input.normalsB = otherNormals;
    input.weightA = 0.25f;
    input.weightB = 0.75f;
    input.scale = 1.5f;
    input.skinGroups = groups;
    input.weights = weights;
    std::vector<std::array<float, 4>> skinned, skinnedOne;
    std::vector<std::array<std::int32_t, 4>> lit, litOne;
    std::vector<std::array<float, 2>> uv, uvOne;
    double batchSeconds = 0, oneSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ui::skinPositions(input, bones, skinned);
        ui::lightVertices(input, bones, colours, lit);
        ui::reflectionCoordinates(input, bones, 64.0f, 32.0f, uv);
        benchmark::DoNotOptimize(skinned.data());
        benchmark::DoNotOptimize(lit.data());
        benchmark::DoNotOptimize(uv.data());
        const auto t1 = Clock::now();
        test::one_vertex::skinPositions(input, bones, skinnedOne);
        test::one_vertex::lightVertices(input, bones, colours, litOne);
        test::one_vertex::reflectionCoordinates(input, bones, 64.0f, 32.0f, uvOne);
        benchmark::DoNotOptimize(skinnedOne.data());
        benchmark::DoNotOptimize(litOne.data());
        benchmark::DoNotOptimize(uvOne.data());
        const auto t2 = Clock::now();
        batchSeconds += std::chrono::duration<double>(t1 - t0).count();
        oneSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    // Comparing the last iteration's results is enough because the inputs do not change between
    // iterations. memcmp compares bits, so 0.0 and -0.0 count as different, and it needs at least
    // kVertices elements in each output.
    const bool same = std::memcmp(skinned.data(), skinnedOne.data(), kVertices * sizeof(skinned[0])) == 0 &&
                      std::memcmp(lit.data(), litOne.data(), kVertices * sizeof(lit[0])) == 0 &&
                      std::memcmp(uv.data(), uvOne.data(), kVertices * sizeof(uv[0])) == 0;
    if (!same) state.SkipWithError("the batches differ from the one-vertex form");
    state.counters["batchesOverOneVertex"] = batchSeconds / oneSeconds;
}
BENCHMARK(BM_BatchesAgainstOneVertex)->Unit(benchmark::kMicrosecond);

void BM_PoseAgainstProcessorSkinning(benchmark::State& state) {
    const test::scene::DiscCharacter& tubes = test::scene::discCharacter();
    if (tubes.pack == nullptr) {
        state.SkipWithError("the disc's character does not read");
        return;
    }
    SceneBuild build;
    // The geometry goes into build.scene, which the character check below reads, so this has to
    // succeed first.
    if (!characterGeometry(build, *tubes.data, tubes.pack.get()).ok) {
        state.SkipWithError("the disc's character's geometry does not build");
        return;
    }
    // Copies of the pack and the textures are handed over, which leaves the shared character
    // intact for the floor's inputs below.
    auto made = ui::checkSceneCharacter(assets::CharacterPack(*tubes.pack), assets::CharacterTextures(*tubes.data),
                                        ui::sceneCharacterOf(build.scene));
    if (!made.ok) {
        state.SkipWithError(made.error.c_str());
        return;
    }
    ui::CharacterPoser& poser = *made.value;
    // A drawn tick: every part and the shadow shown, part 23 blending its
    // vertex animation, reflective parts reflecting.
    const ui::CinematicFrame frame = ui::makeSkinCheckFrames()[1];

    // The floor: the same vertices skinned, lit and (where the part reflects)
    // given reflection coordinates by the processor, the shadow skinned.
    const assets::CharacterPack& pack = *tubes.pack;
    std::array<std::vector<ui::SkinGroupRecord>, 45> groups;
    std::array<ui::PartSkinInput, 45> inputs;
    std::array<bool, 45> reflects{};
    std::uint64_t vertices = 0;
    // Slots 0 to 43 are the body parts and slot 44 is the shadow, which has its own scale and
    // default bone.
    for (std::size_t p = 0; p < 45; ++p) {
        const assets::SkinnedPart& part = p < 44 ? pack.bodyParts[p] : pack.shadowParts[0];
        for (const auto& g : part.skinGroups)
            groups[p].push_back({{static_cast<std::int16_t>(g.bones[0]), static_cast<std::int16_t>(g.bones[1]),
                                  static_cast<std::int16_t>(g.bones[2]), static_cast<std::int16_t>(g.bones[3])},
                                 g.vertexCount});
        ui::PartSkinInput& in = inputs[p];
        in.positionsA = part.positions;
        in.normalsA = part.normals;
        in.scale = p < 44 ? pack.bodyScale : pack.shadowScale;
        in.skinGroups = groups[p];
        in.weights = part.weights;
        in.defaultBone = p < 44 ? 3 : 0;
        // The test on p comes first so that the shadow's index 44 is not used on the parts'
        // records.
        reflects[p] = p < 44 && tubes.data->parts[p].records[0].present;
        // The shadow's vertices are counted too, so the reported figure is larger than the body's
        // alone.
        vertices += part.positions.size();
    }
    // These bones are made up and not taken from the posed frame; the floor needs the same amount
    // of work, not the same picture.
    std::vector<ui::Matrix4> bones(64);
    for (std::size_t b = 0; b < bones.size(); ++b) {
        const float t = static_cast<float>(b);
        bones[b] = {0.8f, 0.1f, -0.2f, 0, -0.1f, 0.9f, 0.3f, 0, 0.2f, -0.3f, 0.85f, 0, t, 2 * t, -t, 1};
    }
    ui::Matrix4 colours;
    std::memcpy(colours.data(), frame.light.lightColours.data(), sizeof colours);
    std::vector<std::array<float, 4>> skinned;
    std::vector<std::array<std::int32_t, 4>> lit;
    std::vector<std::array<float, 2>> uv;

    CharacterTick tick;
    // The warm-up poses the same frame into the same tick as the timed loop, so storage that grows
    // on first use is in place before allocations are counted. It also ends the run early if the
    // frame cannot be posed.
    for (int warm = 0; warm < 3; ++warm) {
        if (!poser.poseFrame(frame, tick, ui::kPoseCpu).ok) {
            state.SkipWithError("the frame does not pose");
            return;
        }
    }
    double poseSeconds = 0, floorSeconds = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // The allocation count is read outside the two clock readings and its difference is taken
        // before the floor runs, so the floor's own allocations stay out of it.
        const std::uint64_t before = bench::allocationCount();
        const auto t0 = Clock::now();
        const auto posed = poser.poseFrame(frame, tick, ui::kPoseCpu);
        benchmark::DoNotOptimize(tick.table.data());
        const auto t1 = Clock::now();
        allocations += bench::allocationCount() - before;
        if (!posed.ok) state.SkipWithError(posed.error.c_str());
        for (std::size_t p = 0; p < 45; ++p) {
            ui::skinPositions(inputs[p], bones, skinned);
            benchmark::DoNotOptimize(skinned.data());
            // The shadow is skinned but not lit, and it has no reflection coordinates.
            if (p == 44) continue;
            ui::lightVertices(inputs[p], bones, colours, lit);
            benchmark::DoNotOptimize(lit.data());
            if (!reflects[p]) continue;
            ui::reflectionCoordinates(inputs[p], bones, 32.0f, 32.0f, uv);
            benchmark::DoNotOptimize(uv.data());
        }
        const auto t2 = Clock::now();
        poseSeconds += std::chrono::duration<double>(t1 - t0).count();
        floorSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["poseOverSkinning"] = poseSeconds / floorSeconds;
    // A total over all iterations, not an average, so a single allocation in any of them shows.
    state.counters["allocationsAfterWarmUp"] = static_cast<double>(allocations);
    state.counters["vertices"] = static_cast<double>(vertices);
}
BENCHMARK(BM_PoseAgainstProcessorSkinning)->Unit(benchmark::kMicrosecond);

} // namespace
