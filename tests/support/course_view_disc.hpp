#pragma once
// The course view's files on the synthetic disc: props, reflection and smoke
// files, the redraw texture's instructions, the effects' constants, the prop
// placements and the table words that find them; and, for tests, a course
// file and a course pack of our own.

#include <cstdint>
#include <vector>

namespace varnel::test {
class SyntheticDisc;
}

namespace varnel::test::courseview {

using Bytes = std::vector<std::uint8_t>;

// The TEX0 value the redraw instructions build.
std::uint64_t redrawTex0();
// The reflection file's chain data: the sky and the strips of every mode.
Bytes reflectionGif();
// The smoke file's chain data: mask and two layers.
Bytes smokeGif();
// The six instructions that build the redraw texture's TEX0 value.
Bytes redrawInstructions();
// Everything the view reads besides the course file, the course pack and
// the scenery pack.
void putCourseViewFiles(SyntheticDisc& disc, int group, std::uint32_t course);
// A course file's texture chain: it sends the texture the redraw
// instructions name, with its palette.
Bytes courseTextureChain();
// A course file of two blocks and one sky record whose chain sends the
// redraw texture, and a course pack of four nodes for the group.
void putCourseAndPack(SyntheticDisc& disc, int group, std::uint32_t course);

} // namespace varnel::test::courseview
