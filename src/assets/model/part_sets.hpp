#pragma once
// Model parts: a part set's table of part sources, each decoded into
// floating-point vertices, a triangle index list and one draw per vertex block.

#include "assets/game/file_view.hpp"
#include "assets/gs/register_converter.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::assets {

struct PartVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 4> colour{1, 1, 1, 1};
    std::array<float, 2> uv{};
    friend bool operator==(const PartVertex&, const PartVertex&) = default;
};
static_assert(sizeof(PartVertex) == 48, "the renderer takes a vertex as twelve floats");

struct PartDraw {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
    gs::DrawState state;
    std::uint8_t blockType = 0;
    friend bool operator==(const PartDraw&, const PartDraw&) = default;
};

struct ModelPart {
    std::vector<PartVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<PartDraw> draws;
    std::uint32_t chunkCount = 0;
    std::uint64_t length = 0;
    std::uint8_t environment = 0;
    friend bool operator==(const ModelPart&, const ModelPart&) = default;
};

struct PartSet {
    std::vector<ModelPart> parts;
};

core::Outcome<PartSet> readPartSet(const FileView& view, std::uint64_t offset);

} // namespace varnel::assets
