// The character skin pass on the CPU reference device (one picture of 4,096
// skinned and lit vertices, submitted and read back) beside its floor, the
// processor's skinning and lighting of the same vertices: the goal is at
// most three times the floor.

#include "render/execute/character_skin.hpp"
#include "support/cpu_device.hpp"
#include "ui/character_skinning.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

namespace {

using namespace varnel;
using namespace varnel::render;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kVertices = 4096;

void BM_SkinPassAgainstProcessor(benchmark::State& state) {
    std::vector<std::array<std::int16_t, 3>> positions(kVertices), normals(kVertices);
    std::vector<std::array<float, 3>> unitNormals(kVertices);
    std::vector<std::array<std::uint8_t, 4>> weights(kVertices);
    std::uint32_t seed = 7;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (std::uint32_t v = 0; v < kVertices; ++v) {
        for (std::size_t c = 0; c < 3; ++c) {
            positions[v][c] = static_cast<std::int16_t>(next() % 2000) - 1000;
            normals[v][c] = static_cast<std::int16_t>(next() % 8192) - 4096;
            unitNormals[v][c] = normals[v][c] * 0.00024414063f;
        }
        const auto a = static_cast<std::uint8_t>(next() % 256);
        weights[v] = {a, static_cast<std::uint8_t>(255 - a), 0, 0};
    }
    const std::vector<ui::SkinGroupRecord> groups = {{{1, 2, -1, -1}, kVertices}};
    std::vector<ui::Matrix4> bones(64, ui::Matrix4{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1});
    const ui::Matrix4 colours = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.1f, 0.1f, 0.1f, 0.1f};

    CharacterSkinData data;
    data.positions = positions;
    data.normals = normals;
    for (const auto& w : weights) {
        std::uint32_t word;
        std::memcpy(&word, w.data(), 4);
        data.weights.push_back(word);
    }
    data.runs = {{0, kVertices, {1, 2, 0, 0}, 1, 1}};
    data.parts[0] = {kVertices, 0, 0, 0, kVertices, 0, 1};
    data.slotCount = kVertices;
    auto device = varnel::test::cpuDevice({}, 1);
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
    state.counters["passOverProcessor"] = passSeconds / floorSeconds;
}
BENCHMARK(BM_SkinPassAgainstProcessor)->Unit(benchmark::kMicrosecond);

} // namespace
