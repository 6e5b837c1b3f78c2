#pragma once
// Builders of the course's files: course pack, course file with its model
// section, camera paths, scenery pack, props file and part sets. Each makes
// well-formed bytes that a test then breaks where it wants a fault.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace varnel::test::course {

using Bytes = std::vector<std::uint8_t>;

// Little-endian appends and patches.
void put8(Bytes& out, std::uint8_t v);
void put16(Bytes& out, std::uint16_t v);
void put32(Bytes& out, std::uint32_t v);
void putFloat(Bytes& out, float v);
void putFloats(Bytes& out, std::initializer_list<float> values);
void padTo(Bytes& out, std::size_t multiple);
void set16(Bytes& out, std::size_t at, std::uint16_t v);
void set32(Bytes& out, std::size_t at, std::uint32_t v);
void setFloat(Bytes& out, std::size_t at, float v);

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

} // namespace varnel::test::course
