#pragma once
// The replay file (".vrpl"): everything needed to run one race again tick for
// tick. A fixed header ("VRPL", version 3 to 5, the seed, the fingerprint of
// the build that wrote it, the tick record's shape), three texts, the race
// start block and the controls block, the tick records back to back, and an
// FNV-1a 64 of every byte before it. Reading and writing work on bytes in
// memory; the callers read the file whole and write it atomically.

#include "core/byte_writer.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

struct ReplayFile {
    std::uint32_t version = 3;
    std::uint64_t seed = 0;
    std::uint64_t fingerprint = 0;
    std::array<std::uint64_t, 3> reserved{};
    std::uint8_t port_count = 1;
    std::uint16_t record_size = 1;
    std::uint8_t extra_size = 0;
    std::string build_id;
    std::string gpu_name;
    std::string driver_name;
    std::vector<std::uint8_t> race_start;
    std::vector<std::uint8_t> controls;
    std::vector<std::uint8_t> inputs;

    // Bytes of one tick: its own bytes, then one sample per port.
    std::uint64_t recordLength() const { return std::uint64_t{extra_size} + std::uint64_t{port_count} * record_size; }
};

// The largest replay file read: 256 MiB, some 28 hours of race at two pads'
// 44 bytes a tick (the format itself would allow far more).
inline constexpr std::uint64_t kMostReplayBytes = 256u << 20;

core::Outcome<ReplayFile> readReplayFile(std::span<const std::uint8_t> bytes);
core::Outcome<std::vector<std::uint8_t>> writeReplayFile(const ReplayFile& file);
// The same with the tick records given apart; the header's own `inputs` are not read.
core::Outcome<std::vector<std::uint8_t>> writeReplayFile(const ReplayFile& header,
                                                         std::span<const std::uint8_t> inputs);
// Empty when the header may be written; else its first problem.
std::string checkReplayHeader(const ReplayFile& file);
// A u16 length and that many bytes; on a cut, the reader fails and the
// vector stays empty.
void readReplayText(core::ByteReader& reader, std::vector<std::uint8_t>& bytes);
// The floating-point determinism fingerprint of this build on this machine.
std::uint64_t floatFingerprint();

} // namespace varnel::host
