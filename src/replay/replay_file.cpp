/*
 * Converts a replay between bytes in memory and a ReplayFile, and hashes a set series of float
 * operations into one number. Reading checks magic, version and checksum before it takes the other
 * header fields, then requires the tick bytes to fill the rest exactly; the first failure ends it
 * with a message. Writing lays the same fields down in the same order and appends the checksum
 * last, so a layout change has to be made in both functions. Both run checkReplayHeader, which
 * keeps the tick length above zero.
 */
#include "replay/replay_file.hpp"

#include "core/bytes.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"

#include <bit>
#include <cmath>
#include <cstring>

namespace varnel::host {

using core::Outcome;

namespace {

constexpr std::size_t kChecksumSize = 8;
constexpr std::uint64_t kMaxTicks = 0xFFFFFFFFull;
constexpr std::size_t kTextLimit = 256;
constexpr std::size_t kBlockLimit = 4096;

// Shared by reading and writing; the messages of both spell out 3, 4 and 5, so a new version means
// changing them too.
bool versionKnown(std::uint32_t version) { return version >= 3 && version <= 5; }

// ---- the determinism fingerprint ----

std::uint64_t foldWord(std::uint64_t hash, std::uint32_t word) {
    const std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                            static_cast<std::uint8_t>(word >> 16),
                                            static_cast<std::uint8_t>(word >> 24)};
    return core::fnv1a64(bytes, hash);
}
std::uint64_t foldFloat(std::uint64_t hash, float value) { return foldWord(hash, std::bit_cast<std::uint32_t>(value)); }

// Truncation toward zero, as the game's conversions take it.
std::int32_t truncateToInt(float value) {
    // Casting NaN or a value outside the int range is undefined in C++, so these cases are settled
    // first. The upper bound is 2147483648.0f because 2147483647 has no exact float;
    // -2147483648.0f does fit and reaches the cast.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return 2147483647;
    if (value < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

std::uint64_t fingerprintStep(std::uint64_t hash, float x, float y, float z) {
    const float scale = std::bit_cast<float>(0x35800000u); // 2^-20
    // The sums below reuse this rounded product; a fused multiply-add would skip that rounding and
    // change the bits. With x = 1 + 2^-23, y = 1 - 2^-23 and z = -1, p rounds to 1 and p + z is 0,
    // while the fused result would be -2^-46.
    const float p = x * y;
    hash = foldFloat(hash, x + y);
    hash = foldFloat(hash, x - y);
    hash = foldFloat(hash, p);
    hash = foldFloat(hash, x / y);
    hash = foldFloat(hash, p + z);
    hash = foldFloat(hash, p - z);
    hash = foldFloat(hash, z - p);
    const float xz = x * z;
    hash = foldFloat(hash, xz + p);
    hash = foldFloat(hash, std::sqrt(std::fabs(x)));
    const float a = x * scale;
    hash = foldWord(hash, static_cast<std::uint32_t>(truncateToInt(a * 1000.0f)));
    const float b = y * scale;
    hash = foldFloat(hash, static_cast<float>(truncateToInt(b * 4096.0f)));
    const std::uint32_t flags = (x < y ? 1u : 0u) | (x == y ? 2u : 0u) | (z >= x ? 4u : 0u);
    return foldWord(hash, flags);
}

struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t u = (state ^ (state >> 30)) * 0xBF58476D1CE4E5B9ull;
        u = (u ^ (u >> 27)) * 0x94D049BB133111EBull;
        return u ^ (u >> 31);
    }
};

// The top bit of u gives the sign, its upper half modulo 49 an exponent field of 103 to 151, and
// its low 23 bits the mantissa. Magnitudes run from 2^-24 to just under 2^25, never zero,
// subnormal, infinite or NaN; u = 0 gives 2^-24.
float fingerprintFloat(std::uint64_t u) {
    const auto sign = static_cast<std::uint32_t>(u >> 63) << 31;
    const auto exponent = static_cast<std::uint32_t>(103 + ((u >> 32) % 49)) << 23;
    const auto mantissa = static_cast<std::uint32_t>(u & 0x7FFFFF);
    return std::bit_cast<float>(sign | exponent | mantissa);
}

// The fingerprint's fixed seed; no reader compares fingerprints.
constexpr std::uint64_t kFingerprintSeed = 0x5641524E454C3031ull;

} // namespace

void readReplayText(core::ByteReader& reader, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    const std::uint16_t length = reader.u16();
    const auto run = reader.bytes(length);
    if (reader.failed()) return;
    bytes.assign(run.begin(), run.end());
}

std::string checkReplayHeader(const ReplayFile& file) {
    if (file.port_count == 0) return "port_count is 0";
    if (file.record_size == 0) return "record_size is 0";
    const std::pair<const char*, const std::string*> texts[] = {
        {"build_id", &file.build_id}, {"gpu_name", &file.gpu_name}, {"driver_name", &file.driver_name}};
    for (const auto& [name, text] : texts)
        if (text->size() > kTextLimit)
            return std::string(name) + " is " + std::to_string(text->size()) + " bytes, the limit is 256";
    if (!versionKnown(file.version))
        return "version " + std::to_string(file.version) + " is not one this build writes (3, 4 or 5)";
    if (file.race_start.size() > kBlockLimit)
        return "race_start is " + std::to_string(file.race_start.size()) + " bytes, the limit is 4096";
    if (file.controls.size() > kBlockLimit)
        return "controls is " + std::to_string(file.controls.size()) + " bytes, the limit is 4096";
    return {};
}

Outcome<ReplayFile> readReplayFile(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<ReplayFile>;
    // Magic, version and checksum alone take 16 bytes. This also keeps bodyEnd from wrapping and
    // at 8 or more, where the reader starts.
    if (bytes.size() < 16) return Result::failure("replay: file too short");
    if (std::memcmp(bytes.data(), "VRPL", 4) != 0) return Result::failure("replay: not a replay file (wrong magic)");
    // The version is judged ahead of the checksum, so a file of an unsupported version is reported
    // as that.
    const std::uint32_t version = core::loadLe32(bytes.data() + 4);
    if (!versionKnown(version))
        return Result::failure("replay: version " + std::to_string(version) +
                               " is not supported (this build reads versions 3, 4 and 5)");
    const std::size_t bodyEnd = bytes.size() - kChecksumSize;
    const std::uint64_t stored = core::loadLe64(bytes.data() + bodyEnd);
    const std::uint64_t computed = core::fnv1a64(bytes.first(bodyEnd), core::kFnv1a64Basis);
    if (stored != computed)
        return Result::failure("replay: checksum mismatch (stored " + core::hex16(stored) + ", computed " +
                               core::hex16(computed) + "); the file is damaged or truncated");

    ReplayFile file{};
    file.version = version;
    core::ByteReader reader(bytes.first(bodyEnd), 8);
    file.seed = reader.u64();
    file.fingerprint = reader.u64();
    for (auto& word : file.reserved) word = reader.u64();
    file.port_count = reader.u8();
    file.record_size = reader.u16();
    file.extra_size = reader.u8();
    const std::uint32_t ticks = reader.u32();
    file.build_id = core::readText(reader);
    file.gpu_name = core::readText(reader);
    file.driver_name = core::readText(reader);
    readReplayText(reader, file.race_start);
    readReplayText(reader, file.controls);
    // The reads above are not checked one by one; this single test covers them and must come
    // before the fields are used.
    if (reader.failed()) return Result::failure("replay: header is truncated");
    if (const std::string problem = checkReplayHeader(file); !problem.empty())
        return Result::failure("replay header: " + problem);
    // An exact match is required, so trailing bytes are refused as well as missing ones. Two ports
    // of 20 bytes and 4 own bytes make 44 a tick, so 3 ticks need 132. The product fits 64 bits: a
    // tick is under 2^24 bytes and the count under 2^32.
    const std::uint64_t expected = std::uint64_t{ticks} * file.recordLength();
    const std::uint64_t left = reader.remaining();
    if (left != expected)
        return Result::failure("replay: header promises " + std::to_string(ticks) + " ticks (" +
                               std::to_string(expected) + " bytes) but " + std::to_string(left) + " bytes follow");
    const auto inputs = reader.bytes(static_cast<std::size_t>(left));
    file.inputs.assign(inputs.begin(), inputs.end());
    return file;
}

Outcome<std::vector<std::uint8_t>> writeReplayFile(const ReplayFile& file) {
    return writeReplayFile(file, file.inputs);
}

Outcome<std::vector<std::uint8_t>> writeReplayFile(const ReplayFile& file, std::span<const std::uint8_t> inputs) {
    using Result = Outcome<std::vector<std::uint8_t>>;
    if (const std::string problem = checkReplayHeader(file); !problem.empty())
        return Result::failure("replay header: " + problem);
    const std::uint64_t length = file.recordLength();
    // checkReplayHeader has ruled out a length of 0, which would divide by zero here. Empty inputs
    // pass and give a file of 0 ticks.
    if (inputs.size() % length != 0)
        return Result::failure("replay inputs: " + std::to_string(inputs.size()) +
                               " bytes is not a whole number of ticks of " + std::to_string(length));
    const std::uint64_t ticks = inputs.size() / length;
    if (ticks > kMaxTicks)
        return Result::failure("replay has " + std::to_string(ticks) + " ticks, the limit is 4294967295");
    // In the sum below, 56 is 4 + 4 + 8 + 8 + 24 for magic, version, seed, fingerprint and
    // reserved words, then 1 + 2 + 1 + 4 for the tick's shape and the count; 10 is five two-byte
    // lengths.
    core::ByteWriter writer;
    // One allocation: the fixed header, five length-prefixed fields, the ticks, the checksum.
    writer.bytes.reserve(56 + 10 + file.build_id.size() + file.gpu_name.size() + file.driver_name.size() +
                         file.race_start.size() + file.controls.size() + inputs.size() + kChecksumSize);
    writer.putBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("VRPL"), 4));
    writer.putLe(file.version, 4);
    writer.putLe(file.seed, 8);
    writer.putLe(file.fingerprint, 8);
    for (const auto word : file.reserved) writer.putLe(word, 8);
    writer.putLe(file.port_count, 1);
    writer.putLe(file.record_size, 2);
    writer.putLe(file.extra_size, 1);
    writer.putLe(ticks, 4);
    writer.putText(file.build_id);
    writer.putText(file.gpu_name);
    writer.putText(file.driver_name);
    for (const auto* block : {&file.race_start, &file.controls}) {
        if (block->size() > 0xFFFF) {
            writer.ok = false;
            continue;
        }
        writer.putLe(block->size(), 2);
        writer.putBytes(*block);
    }
    writer.putBytes(inputs);
    if (!writer.ok) return Result::failure("replay: a text field does not fit the file");
    // The argument is evaluated before its bytes are appended, so the hash covers all but itself,
    // which is what readReplayFile recomputes up to bodyEnd.
    writer.putLe(core::fnv1a64(writer.bytes, core::kFnv1a64Basis), 8);
    return std::move(writer.bytes);
}

std::uint64_t floatFingerprint() {
    std::uint64_t hash = core::kFnv1a64Basis;
    // The last two triples hold subnormal inputs, which fingerprintFloat cannot produce; a
    // processor mode that flushes them to zero changes the hash.
    const std::array<std::array<std::uint32_t, 3>, 4> fixed{{{0x3F800001, 0x3F7FFFFE, 0xBF800000},
                                                             {0x3F800001, 0x3F800001, 0xBF800000},
                                                             {0x00800001, 0x3F000000, 0x00000003},
                                                             {0x00000007, 0x3F800000, 0x00800000}}};
    for (const auto& t : fixed)
        hash =
            fingerprintStep(hash, std::bit_cast<float>(t[0]), std::bit_cast<float>(t[1]), std::bit_cast<float>(t[2]));
    SplitMix64 random{kFingerprintSeed};
    for (int step = 0; step < 4096; ++step) {
        // Separate statements fix the order of the draws; as arguments of one call their order
        // would be unspecified, and the hash with it.
        const float x = fingerprintFloat(random.next());
        const float y = fingerprintFloat(random.next());
        const float z = fingerprintFloat(random.next());
        hash = fingerprintStep(hash, x, y, z);
    }
    return hash;
}

} // namespace varnel::host
