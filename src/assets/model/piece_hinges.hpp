#pragma once
// The hinges of the cars' extra pieces (two lamp pairs among them) and the
// wheels' facing points: small executable tables whose mirror images must be
// exact.

#include "core/outcome.hpp"

#include <array>
#include <cstdint>

namespace varnel::assets {

struct ExecutableImage;
struct ReleaseRow;

struct PieceHinge {
    std::int32_t model = 0;
    std::uint8_t piece = 0;
    std::uint8_t flags = 0;
    std::array<float, 3> pivot{};
    bool hasAngle = false;
    float angle = 0.0f;
};

using PieceHinges = std::array<PieceHinge, 7>;

struct WheelFacingPoints {
    std::array<std::array<float, 3>, 6> points{};
};

core::Outcome<PieceHinges> readPieceHinges(const ExecutableImage& image, const ReleaseRow& row);
core::Outcome<WheelFacingPoints> readWheelFacingPoints(const ExecutableImage& image, const ReleaseRow& row);
// How many rows of the hinge table name the model.
std::uint32_t pieceHingeCount(std::int32_t model);

} // namespace varnel::assets
