#pragma once
// Builders of the course's files: course pack, course file with its model
// section, camera paths, scenery pack, props file and part sets. Each makes
// well-formed bytes that a test then breaks where it wants a fault.

#include "support/byte_writer.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test::course {

using Bytes = std::vector<std::uint8_t>;

// Little-endian appends and patches (support/byte_writer.hpp).
using test::put16;
using test::put32;
using test::put64;
using test::put8;
using test::putF32;
using test::set16;
using test::set32;
using test::setF32;
void putFloats(Bytes& out, std::initializer_list<float> values);
void padTo(Bytes& out, std::size_t multiple);

// ---- course pack -------------------------------------------------------------

// The eight sections of a course pack of n nodes for a group, well formed:
// node i's place is (i, 2i, 3i, 1), segment length words are 1, class row r's
// words are r * 4 + k, section 5 is one 16-byte row of 0x55.
std::array<Bytes, 8> coursePackSections(std::uint32_t nodes, std::uint32_t group);
// The header and the sections back to back.
Bytes assembleCoursePack(const std::array<Bytes, 8>& sections);
inline Bytes coursePack(std::uint32_t nodes, std::uint32_t group) {
    return assembleCoursePack(coursePackSections(nodes, group));
}

// ---- camera paths ------------------------------------------------------------

// One shot body of the kind (0 to 3): point kinds 0, 1, 2, 3 (or 0, 1), every
// float base + its position in the body, the raw word 0xDEADBEEF, extra words 7, 8.
Bytes cameraShotBody(std::uint32_t kind, float base);
struct CameraShotSpec {
    std::uint32_t kind = 0;
    std::uint16_t word0 = 0;
    std::uint16_t word1 = 0;
    Bytes body; // the shot's body; empty: cameraShotBody(kind, 1000 x the record's index)
};
// One point of a flyover shot: its point kind (0 beside the car, 1 in the
// car's frame, 2 in the world, 3 on the course's lanes at node position x,
// 4 there counted from the car's node) and its three values; on the lanes x
// is the node position, y the height in world units (negative is up) and z
// the lateral reach.
struct FlyoverPoint {
    std::uint32_t kind = 2;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
// A moving two-point shot of the flyover: camera and target at its start
// (A) and end (B), the zoom (projection distance) at each end, the node
// the camera's lane search starts at and the two ease values (0 and 0 ease
// linearly, -1 and 1 start and stop gently).
struct FlyoverShot {
    FlyoverPoint cameraA, targetA, cameraB, targetB;
    float zoomA = 360.0f, zoomB = 360.0f;
    float startNode = 0.0f;
    float ease1 = -1.0f, ease2 = 1.0f;
};
// Its body of kind 1 (two points, no extra block), roll 0.
Bytes flyoverShotBody(const FlyoverShot& shot);
// A "CAm" section: header, records numbered in order, bodies back to back.
Bytes cameraPathSection(std::span<const CameraShotSpec> shots);
// The 20-byte header and the four sections back to back.
Bytes cameraPathFile(const std::array<Bytes, 4>& sections);

// ---- scenery pack ------------------------------------------------------------

// The entry table and the entries back to back, each at a multiple of 4.
Bytes sceneryPack(const std::vector<Bytes>& entries);
// A skeleton's hierarchy entry (parents and flags) and its rest-pose entry
// (bone k's floats k + 0.25 * c).
Bytes skeletonHierarchy(std::span<const std::int16_t> parents, std::span<const std::uint16_t> flags);
Bytes skeletonRest(std::uint32_t bones);
// Tracks whose values count 0, 1, 2, ...
Bytes rotationTrack(std::uint16_t channels, std::uint16_t frames);
Bytes translationTrack(std::uint16_t channels, std::uint16_t frames);

// ---- course file ---------------------------------------------------------------

// One draw program as a reference tag carries it: eight code bytes, then data
// of whole quadwords (VIF no-ops unless a test gives its own).
struct ProgramSpec {
    std::array<std::uint8_t, 8> codes{};
    Bytes data;
    std::uint32_t tagId = 3;
};
inline ProgramSpec nopProgram(std::uint32_t quadwords) {
    return ProgramSpec{{}, Bytes(16 * std::size_t{quadwords}, 0)};
}

struct CourseModelSpec {
    std::uint16_t nodeBase = 0;
    // 8 lists per section, in table order; each list's counts are {length, length, 0, 0}.
    std::vector<std::vector<std::uint16_t>> lists;
    std::vector<std::array<ProgramSpec, 4>> blocks;
};
// The model section as it lies at offset 0 of its own bytes: header, list
// table, lists back to back, block records, then the program data.
Bytes courseModelSection(const CourseModelSpec& spec);
// A model of the given blocks whose one section's eight lists each name every
// block; block b's passes carry b % 7 + p quadwords of no-ops.
CourseModelSpec simpleCourseModel(std::uint32_t blocks);
// A strip program as the lifter reads it: strip tags, 16-bit positions and
// 8-bit colours for strips of the given length, then the program start.
ProgramSpec stripProgram(std::uint32_t strips, std::uint32_t length);
// Like simpleCourseModel, with block b's passes drawing b % 5 + 1 strips of 4.
CourseModelSpec stripCourseModel(std::uint32_t blocks);
// A version-3 course file: header, model section, sky section, texture chain.
Bytes courseFile(const CourseModelSpec& model, const std::vector<ProgramSpec>& sky, const Bytes& textureChain);

// ---- part sets -----------------------------------------------------------------

struct RegisterValue {
    std::uint8_t reg = 0;
    std::uint64_t value = 0;
};
// A state block: a PACKED address+data GIF tag and one quadword per write.
Bytes partStateBlock(std::span<const RegisterValue> writes);
// A vertex block of the type (1 to 16) with the tag's PRIM value (PRE set)
// and the vertices' bytes as given (n vertices of the type's stride).
Bytes partVertexBlock(std::uint8_t type, std::uint32_t prim, std::uint32_t n, const Bytes& vertices);
// The type's stride in bytes.
std::uint32_t partVertexStride(std::uint8_t type);
// n vertices of the type: position (k, 2k, -k) * 16, every other 16-bit field
// 2048 (0.5), every colour and alpha byte 0x40.
Bytes partVertices(std::uint8_t type, std::uint32_t n);
// A chunk of the blocks: its length byte set in the first block, the last
// block's last-block bit set, padded to whole quadwords. Throws when the
// chunk is longer than its length byte can say (255 quadwords).
Bytes partChunk(const std::vector<Bytes>& blocks, bool markLast = true);
// The chunks, then the ending chunk.
Bytes partSource(const std::vector<Bytes>& chunks);
// One chunk: a TEX0 write, then a textured strip of n vertices of type 4.
Bytes simplePartSource(std::uint32_t n, std::uint64_t tex0);
// A part set at offset 0 (relative pointers): count, (pointer, word) pairs,
// then the sources; words[i] is part i's word.
Bytes partSet(const std::vector<Bytes>& sources, const std::vector<std::uint32_t>& words);

// ---- props file ------------------------------------------------------------------

// The section table, the chains, then the part set (placed at a multiple of 16).
Bytes propsFile(const std::vector<Bytes>& chains, const Bytes& partSetBytes);

} // namespace varnel::test::course
