#pragma once
// A small CHD (version 5) writer for tests: the codecs the CHD tool cannot
// make here (zstd and cdzs), plus images with chosen metadata, sizes and
// damage. Every hunk uses the one codec given; hunks equal to an earlier one
// are written as references to it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varnel::test {

struct ChdSpec {
    std::vector<std::uint8_t> data; // the logical bytes; the last hunk is padded with zeros
    std::uint32_t hunkBytes = 8 * 2448;
    std::uint32_t unitBytes = 2448;
    std::string codec = "cdzs";                                // "zstd" or "cdzs"
    bool storeAll = false;                                     // every hunk stored as it is (with its check) instead
    std::vector<std::pair<std::string, std::string>> metadata; // tag and text, stored with a final zero byte
    bool parent = false;                                       // marks the image as needing a parent
};

struct ChdBytes {
    std::vector<std::uint8_t> bytes;
    std::uint64_t mapOffset = 0; // the map's 16-byte header
    std::uint64_t metadataOffset = 0;
    std::vector<std::uint64_t> hunkOffsets; // where each stored hunk's bytes begin (0 for a reference)
};

ChdBytes writeChd(const ChdSpec& spec);

// The frames of a MODE1 (2048-byte) track made from an ISO image: each
// sector's bytes followed by zeros up to 2448 bytes.
std::vector<std::uint8_t> cookedFrames(const std::vector<std::uint8_t>& iso);

// CHT2 metadata text of a one-track CD.
std::string cdTrackMetadata(const std::string& type, std::uint32_t frames, std::uint32_t pregap = 0,
                            const std::string& pregapType = "MODE1");

} // namespace varnel::test

#include "support/process.hpp"
