#pragma once
// The scene's shaders on the CPU reference device, registered by name:
// "scene-vs"; the pixel shaders "scene-lean-ps", "scene-lean-nd-ps",
// "scene-world-ps", "scene-world-nd-ps", "scene-world-simple-ps",
// "scene-world-simple-nd-ps" (one body), "scene-sref-ps", "scene-halo-ps",
// "scene-glare-ps"; and "background-fill-vs", "background-fill-ps".
//
// What they compute, within the scene layout's twelve root constants ([0]
// the "scene" set's first heap index, [1] material, [2] transform, [3] row
// kind, [4-7] tint, [8] lit constants, [9] shader test, [10-11] uv shift),
// the set's entries and the 48-byte GPU material:
// - vertex: the position through the draw's world matrix and the camera's
//   clip matrix (the sky clip in the sky row); a billboard's corner (vertex
//   bytes 12 to 23, material word 1 bit 11) is added along the camera's
//   axes; the previous position through the previous world matrix and the
//   previous steady clip gives the motion vector; the texture coordinate
//   plus the uv shift; colour = vertex colour x tint (1.0 is the console's
//   128).
// - pixel: the texel by the material's wraps, regions and cut (words 2 to 5,
//   10, 11), at the level the coordinates' footprint picks up to word 6 when
//   the material samples levels (bit 7), bilinear when its filter byte for
//   that level says linear (bits 5 and 6); the alpha plane of a compressed
//   texture; texel x colour, alpha by word 9; the pass's shader test (1, 2,
//   flags 4 and 8) against word 8 discards; fog (word 1 bit 2) mixes toward
//   the fog colour between fogStart and fogEnd of view depth; lit rows
//   (kinds 2, 3 and 7) light the normal with the lit constants' lights and
//   ambient (when they have lights) and add the environment picture of
//   modes 1 to 5; the motion target gets the screen motion, the reactive
//   mask the alpha of blended draws (word 1 bit 10), else 0.
//   "scene-sref-ps" writes the mark as the stencil reference: 0x80 where the
//   alpha is 1.0 or more (in the console's steps of 1/128), else 0.
// - "scene-halo-ps": the colour times its alpha, fading from the quad's
//   middle to its rim; "scene-glare-ps": the texel times the colour and
//   alpha.
// - background fill: a full-screen triangle; the fog colour's bytes / 255
//   with the given alpha.

namespace varnel::render {

// Registers the twelve kernels once per process.
void registerSceneKernels();

} // namespace varnel::render
