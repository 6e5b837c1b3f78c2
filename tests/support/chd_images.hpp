#pragma once
// CHD images of a many-hunk disc for the tests of the read-ahead and the
// unpack: a tree of files that compress in different ways, made into an ISO
// image and then into CHD images with each codec (by the CHD tool, and by
// the test writer for the codecs the tool cannot make here).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::test {

// Files of about totalBytes in all: 4-bit symbols, text, noise, zeros (whose
// hunks repeat, so the image refers back to earlier hunks) and a few small
// and empty files, in two folders.
void writeMixedTree(const std::filesystem::path& root, std::size_t totalBytes);

// The image of a codec name: "chdman" (the tool's defaults), the tool's CD
// codecs ("cdzl", "cdlz", "cdfl"), its data codecs on MODE1 frames ("zlib",
// "lzma", "huff", "flac") or the writer's ("zstd", "cdzs"). The ISO image
// is the tree's; work is a folder for the tool's files. Throws when a tool
// fails.
std::vector<std::uint8_t> chdImageOf(const std::string& codec, const std::filesystem::path& iso,
                                     const std::filesystem::path& work);

// Every codec chdImageOf makes.
std::vector<std::string> everyChdCodec();

} // namespace varnel::test
