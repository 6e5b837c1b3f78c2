/*
 * Fills hinge and facing-point tables from the executable and refuses them unless the paired
 * entries mirror each other exactly. The hinge rows here fix which model and piece each entry
 * belongs to, while the pivots and angles come from the image. Both readers load the whole table
 * first, then test the cursor's outcome, and look at the values only after that.
 */
#include "assets/model/piece_hinges.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {

using core::Outcome;

namespace {

// The row's position selects its pivot in the executable; its angle is found separately through
// angleIndex, because not every row has one.
struct HingeRow {
    std::int32_t model;
    std::uint8_t piece;
    std::uint8_t flags;
    std::int8_t angleIndex; // negative: none
};

// Order matters twice: row i takes pivot i, and rows 0 and 1 and rows 2 and 3 are the pairs that
// readPieceHinges compares.
constexpr std::array<HingeRow, 7> kHingeRows = {{
    {4, 0, 0, 0},
    {4, 1, 0, 1},
    {5, 0, 0, 0},
    {5, 1, 0, 1},
    {8, 0, 0, -1},
    {16, 0, 1, 2},
    {17, 0, 1, 3},
}};

} // namespace

// Gives 2 for models 4 and 5, 1 for models 8, 16 and 17, and 0 for any other.
std::uint32_t pieceHingeCount(std::int32_t model) {
    std::uint32_t count = 0;
    for (const HingeRow& row : kHingeRows) count += row.model == model ? 1 : 0;
    return count;
}

Outcome<PieceHinges> readPieceHinges(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<PieceHinges>;
    ExeCursor cursor(image);
    PieceHinges hinges{};
    for (std::size_t i = 0; i < kHingeRows.size(); ++i) {
        const HingeRow& table = kHingeRows[i];
        PieceHinge& hinge = hinges[i];
        hinge.model = table.model;
        hinge.piece = table.piece;
        hinge.flags = table.flags;
        // Pivots are 16 bytes apart, of which three floats are read. Row 3 takes its pivot from
        // byte 48 and its angle from byte 4 of the second table.
        const std::uint32_t pivot = row.lampHingeTable + 16 * static_cast<std::uint32_t>(i);
        for (std::uint32_t k = 0; k < 3; ++k) hinge.pivot[k] = cursor.readFloat(pivot + 4 * k);
        if (table.angleIndex >= 0) {
            hinge.angle = cursor.readFloat(row.lampHingeTable2 + 4 * static_cast<std::uint32_t>(table.angleIndex));
            hinge.hasAngle = true;
        }
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // A row without an angle passes the angle test because its angle keeps the default 0.
    for (const PieceHinge& hinge : hinges) {
        if (!std::isfinite(hinge.pivot[0]) || !std::isfinite(hinge.pivot[1]) || !std::isfinite(hinge.pivot[2]) ||
            !std::isfinite(hinge.angle)) {
            return Result::failure("a hinge of model " + std::to_string(hinge.model) + " is not finite");
        }
    }
    // The numbers are the first rows of the two pairs. A pivot of (0.5, 1, 2) with angle 0.25
    // needs a partner at (-0.5, 1, 2) with angle -0.25, without any tolerance.
    for (std::size_t first : {0u, 2u}) {
        const PieceHinge& a = hinges[first];
        const PieceHinge& b = hinges[first + 1];
        if (!(b.pivot[0] == -a.pivot[0] && b.pivot[1] == a.pivot[1] && b.pivot[2] == a.pivot[2] &&
              b.angle == -a.angle)) {
            return Result::failure("the two lamp hinges of model " + std::to_string(a.model) +
                                   " are not mirror images across x");
        }
    }
    return hinges;
}

Outcome<WheelFacingPoints> readWheelFacingPoints(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<WheelFacingPoints>;
    ExeCursor cursor(image);
    WheelFacingPoints facing;
    for (std::uint32_t i = 0; i < 6; ++i) {
        for (std::uint32_t k = 0; k < 3; ++k) facing.points[i][k] = cursor.readFloat(row.carLampTable + 16 * i + 4 * k);
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    // Points 0 to 2 are one side and points 3 to 5 the other, so point 1 is compared with point 4.
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto& a = facing.points[i];
        const auto& b = facing.points[i + 3];
        // b[1] and b[2] need no finite test of their own, since they must equal values that are
        // finite.
        const bool finite = std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]) && std::isfinite(b[0]);
        if (!finite || b[0] != -a[0] || b[1] != a[1] || b[2] != a[2]) {
            return Result::failure("point " + std::to_string(i) + " of the two tables is not a mirror image across x");
        }
    }
    return facing;
}

} // namespace varnel::assets
