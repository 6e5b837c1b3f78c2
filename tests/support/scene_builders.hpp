#pragma once
// In-memory renderer assets for the scene build's tests: texture keys and
// pictures, lifted programs, draw-list parts, a car model, and a small view
// that builds (one course texture, one block, twenty props parts).

#include "assets/course/course_view.hpp"

#include <cstdint>

namespace varnel::test::scene {

namespace gs = assets::gs;

// A PSMT8 key at the block, 2^w by 2^h texels.
assets::TextureKey courseKey(std::uint16_t block, std::uint8_t w, std::uint8_t h);
// An indexed picture whose every texel uses entry 1, with the palette's alpha.
assets::Picture indexedPicture(std::uint32_t width, std::uint32_t height, std::uint32_t alpha = 0x80);
// An RGBA picture as the assets hold one: opaque texels numbered in order.
assets::MipTexture rgbaPicture(std::uint32_t width, std::uint32_t height, std::uint32_t levels = 1);

gs::DrawState untexturedState();
gs::DrawState texturedState(const assets::TextureKey& key);
gs::DrawState blendedState(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);

// Appends a quad (two triangles, four vertices at x) as one strip range
// with its batch-order entry (program tag given), texture coordinates from
// (u0, v0) to (u1, v1) and the vertices' alpha.
void addQuad(gs::LiftedProgram& program, const gs::DrawState& state, float x, float u0, float v0, float u1, float v1,
             std::uint16_t tag = 0, float alpha = 1.0f);
// A part of one triangle (or none) per range given by its state and block type.
assets::ModelPart trianglePart(const std::vector<std::pair<gs::DrawState, std::uint8_t>>& ranges);
// A car file of `parts` body and wheel parts of one untextured triangle each,
// a shadow piece of four points and one light trail.
assets::CarFile simpleCarFile(std::uint32_t parts);

// The small view: course texture 0 of 64 x 64 (one level), block 0 whose
// pass 0 draws one quad of its top-left corner, twenty untextured props parts
// and one placement of kind 0.
assets::CourseView smallView();
// The small view with a race car of model 0 (simpleCarFile(24)) and the
// cars' level-of-detail tables.
assets::CourseView carView();

} // namespace varnel::test::scene

namespace varnel::test::scene {

// The benchmark's race: `blocks` blocks whose passes 0 and 1 draw 32 quads
// each on the course textures in turn, `textures` course textures of 256 x
// 256 (one level), the small view's props, and `cars` race cars of two models.
assets::CourseView enlargedView(std::uint32_t blocks, std::uint32_t textures, std::uint32_t cars);

} // namespace varnel::test::scene
