#pragma once
// The interfaces through which the mixer reaches what it plays: bank samples
// (decoded to PCM when they load) and streams (decoded block by block while
// they play). The mixer works against these before any sound data is loaded.

#include "core/outcome.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace varnel::audio {

// One decoded bank sample.
struct BankSample {
    std::vector<std::int16_t> pcm; // mono, 28 values per block up to the block that ends the sample
    std::uint32_t loopStart = 0;   // where the loop begins (a multiple of 28)
    bool loops = false;
};

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // The sample under `id`, or null. The pointer stays valid as long as the
    // source lives; a source does not change once a mixer has it.
    virtual const BankSample* sample(std::uint32_t id) const = 0;
};

// The next blocks of every channel of a stream.
struct DecodedBlocks {
    std::vector<std::vector<std::int16_t>> pcm;   // per channel, 28 values per block
    std::vector<std::vector<std::uint8_t>> flags; // per channel, each block's whole flag byte
};

class StreamFeed {
public:
    virtual ~StreamFeed() = default;
    virtual std::uint32_t channelCount() const = 0;
    // The next `count` blocks of every channel; fewer near the end, none at it.
    virtual core::Outcome<DecodedBlocks> block(std::uint32_t count) = 0;
    // The same blocks written over `out`, whose buffers are used again: a
    // feed that decodes into them allocates nothing once they have grown to
    // a refill's size. `out` is unspecified after a failure.
    virtual core::Outcome<core::Done> blockInto(std::uint32_t count, DecodedBlocks& out);
};

class StreamSource {
public:
    virtual ~StreamSource() = default;
    // A new feed for the stream `id` cut into `channels` channels, or null.
    virtual std::unique_ptr<StreamFeed> openStream(std::uint32_t id, std::uint32_t channels) const = 0;
    // The same feed for a stream player whose last feed is `spent` (null
    // when it had none): a source may make the new feed in the spent one's
    // storage, so that a slot that has played a stream of that kind starts
    // the next one without allocating. This one drops `spent` and opens.
    virtual std::unique_ptr<StreamFeed> reopenStream(std::unique_ptr<StreamFeed> spent, std::uint32_t id,
                                                     std::uint32_t channels) const;
};

// The bytes of archive entries, for feeds that stream from the disc.
class StreamEntryReader {
public:
    virtual ~StreamEntryReader() = default;
    virtual core::Outcome<std::uint32_t> entrySize(std::uint32_t entry) = 0;
    // Fills the whole view with the entry's bytes from `offset`.
    virtual core::Outcome<core::Done> readRange(std::uint32_t entry, std::uint64_t offset,
                                                std::span<std::uint8_t> bytes) = 0;
};

} // namespace varnel::audio
