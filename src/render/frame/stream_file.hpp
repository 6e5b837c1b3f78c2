#pragma once
// A command stream kept in a file: one picture's complete drawing, so that a
// benchmark or a test can draw a race's tick again without stepping the race
// to it. The stream names the scene by index, so the file is drawn over the
// scene of the same disc and settings it was recorded from.
//
// The file: the eight bytes "VSTREAM" 0x1A, a 32-bit version, then every
// field of the stream in its order in CommandStream (fixed records as their
// bytes, each list as a 32-bit count and its records), and last the FNV-1a 64
// of all bytes before it. Every number is little-endian.

#include "core/outcome.hpp"
#include "render/frame/command_stream.hpp"

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace varnel::render {

inline constexpr std::uint32_t kStreamFileVersion = 1;

// The file's bytes for the stream.
std::vector<std::uint8_t> writeStreamFile(const CommandStream& stream);

// The stream the bytes hold, or a failure that names what is wrong and where:
// another file, another version, a checksum that does not match, a list
// longer than the bytes left, the bytes ending inside a field, bytes after the
// end. A file that reads writes back to the same bytes.
core::Outcome<CommandStream> readStreamFile(std::span<const std::uint8_t> bytes);

// The same through a file, written atomically; the failures name the path.
core::Outcome<core::Done> saveStreamFile(const std::filesystem::path& path, const CommandStream& stream);
core::Outcome<CommandStream> loadStreamFile(const std::filesystem::path& path);

} // namespace varnel::render
