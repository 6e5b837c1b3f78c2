/*
 * Turns one posed frame into flat screen triangles. The pose and the figure's root position give
 * one set of bone matrices. Each skin group is then skinned with them, projected to screen points
 * and flagged visible or not, and its index triples are turned into triangles. The vectors in the
 * scratch are overwritten for each group, so a group's triangles must be emitted before the next
 * group is skinned.
 */
#include "ui/character/figure_animation.hpp"

#include "ui/character/shot_poses.hpp"

namespace varnel::ui {

bool animateFigure(const FigureSkeleton& figure, const TrackFrame& pose, const FigureCamera& camera,
                   std::vector<FigureTriangle>& triangles, FigureScratch& scratch) {
    triangles.clear();
    boneMatricesInto(figure.skeleton, pose, translationMatrix({camera.root[0], camera.root[1], camera.root[2]}),
                     scratch.bones);
    if (scratch.bones.empty()) return false;
    // The last two projection words are zero because rowCamera only copies their bits into fields
    // that are not read here.
    const ShotCamera view = rowCamera(camera.row, {camera.scaleX, camera.scaleY, 0.0f, 0.0f});
    const Matrix4& m = view.cameraToWorld;
    const float s = camera.row.focalLength;
    const float horizontal = s * camera.scaleX;
    const float vertical = s * camera.scaleY;
    const auto dot = [](const float* axis, const std::array<float, 3>& d) {
        return (axis[1] * d[1] + axis[0] * d[0]) + axis[2] * d[2];
    };
    for (const FigureSkinGroup& group : figure.skinGroups) {
        PartSkinInput input;
        input.positionsA = group.positions;
        input.scale = figure.positionScale;
        input.skinGroups = group.bones;
        input.weights = group.weights;
        input.defaultBone = figure.defaultBone;
        skinPositions(input, scratch.bones, scratch.positions);
        const std::size_t n = scratch.positions.size();
        scratch.screen.resize(n);
        scratch.visible.resize(n);
        for (std::size_t v = 0; v < n; ++v) {
            // A skinned vertex comes out of the blend scaled by the sum of its
            // raw weights (its w); the place is the weighted average.
            const auto& skinned = scratch.positions[v];
            const float inverse = 1.0f / skinned[3];
            const std::array<float, 3> p = {skinned[0] * inverse, skinned[1] * inverse, skinned[2] * inverse};
            const std::array<float, 3> d = {p[0] - m[12], p[1] - m[13], p[2] - m[14]};
            const float depth = dot(&m[8], d);
            // The depth limit keeps the divisions below away from zero and from points behind the
            // eye. A point on the view axis lands at (320, 224): x is 0 + 320, and y is (0 + 112)
            // * 2, worked out for 224 lines and then doubled.
            if (depth >= 1.0f) {
                scratch.screen[v] = {dot(&m[0], d) * horizontal / depth + 320.0f,
                                     (dot(&m[4], d) * vertical / depth + 112.0f) * 2.0f};
                scratch.visible[v] = 1;
            } else {
                scratch.screen[v] = {0.0f, 0.0f};
                scratch.visible[v] = 0;
            }
        }
        for (const auto& t : group.triangles) {
            // Indices past the group's vertices drop the triangle before they can index the flags.
            // A triangle with one hidden corner is dropped whole, not clipped.
            if (t[0] >= n || t[1] >= n || t[2] >= n) continue;
            if (scratch.visible[t[0]] == 0 || scratch.visible[t[1]] == 0 || scratch.visible[t[2]] == 0) continue;
            const auto& a = scratch.screen[t[0]];
            const auto& b = scratch.screen[t[1]];
            const auto& c = scratch.screen[t[2]];
            triangles.push_back({a[0], a[1], b[0], b[1], c[0], c[1]});
        }
    }
    return true;
}

} // namespace varnel::ui
