#pragma once
// The loaded sound data of one mixer: the decoded bank samples, the streams
// it can open (clips held in memory and the disc's entries) and the
// release's reverb modes.

#include "audio/reverb_tables.hpp"
#include "audio/sources.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace varnel::audio {

// Bank samples by id: the bank number in the low 16 bits, the sample's index
// in the bank in the high 16 bits.
class BankSamples final : public SampleSource {
public:
    const BankSample* sample(std::uint32_t id) const override;
    // Inserts the bank, or replaces the samples of a bank already present.
    void addBank(std::uint32_t bank, std::vector<BankSample> samples);

private:
    std::map<std::uint32_t, std::vector<BankSample>> banks_;
};

inline constexpr std::uint32_t kClipStreamBase = 0x80000000u;
inline constexpr std::uint32_t kRangeStreamBase = 0x40000000u;

// The streams a mixer can open: 0x80000000 + i is clip i held in memory; ids
// below 0x40000000 name whole archive entries and 0x40000000 to 0x7FFFFFFF
// ranges of the range entry, read through `reader`.
class MixerStreams final : public StreamSource {
public:
    std::unique_ptr<StreamFeed> openStream(std::uint32_t id, std::uint32_t channels) const override;
    // A spent feed of the kind the id needs (a clip's, or an entry's with a
    // range reader of its own for a range) becomes the new feed.
    std::unique_ptr<StreamFeed> reopenStream(std::unique_ptr<StreamFeed> spent, std::uint32_t id,
                                             std::uint32_t channels) const override;
    // Keeps the bytes in a shared buffer nobody changes again; replaces a clip
    // already under the id.
    void addClip(std::uint32_t id, std::vector<std::uint8_t> bytes);

    std::map<std::uint32_t, std::shared_ptr<const std::vector<std::uint8_t>>> clips;
    std::shared_ptr<StreamEntryReader> reader; // null when the game was not opened from a disc path
    std::uint32_t rangeEntry = 0;
    bool hasRangeEntry = false;
};

// Moved, never copied.
struct SoundSamples {
    BankSamples samples;
    MixerStreams streams;
    std::vector<ReverbMode> reverbModes; // empty: the mixer gets no reverb modes

    SoundSamples() = default;
    SoundSamples(SoundSamples&&) = default;
    SoundSamples& operator=(SoundSamples&&) = default;
    SoundSamples(const SoundSamples&) = delete;
    SoundSamples& operator=(const SoundSamples&) = delete;
};

} // namespace varnel::audio
