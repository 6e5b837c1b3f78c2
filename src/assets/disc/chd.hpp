#pragma once
// The CHD image behind openChd, open to tests and the fuzzer: the byte source
// an image is read from, the container itself and the track metadata rules.

#include "assets/disc/sector_reader.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::assets::chd {

// Random access to the bytes of an image file. readAt may be called from
// several threads at once (the read-ahead's workers read hunks side by side).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills out from the offset; false when the bytes cannot all be read.
    virtual bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class HunkCodec;

// The codec state and scratch bytes one thread decodes hunks with.
struct HunkDecoder {
    HunkDecoder();
    ~HunkDecoder();
    HunkDecoder(const HunkDecoder&) = delete;
    HunkDecoder& operator=(const HunkDecoder&) = delete;
    std::array<std::unique_ptr<HunkCodec>, 4> codecs;
    std::vector<std::uint8_t> compressed;
};

// The kinds of hunk in the map. Codec0 to Codec3 name the header's codecs.
enum class HunkKind : std::uint8_t { Codec0 = 0, Codec1, Codec2, Codec3, Stored, Zero, StoredUnchecked };

struct HunkEntry {
    std::uint64_t offset = 0;
    std::uint32_t length = 0;
    std::uint16_t crc = 0;
    HunkKind kind = HunkKind::Zero;
};

// A CHD image: its header and hunk map, read and checked at the open.
class ChdImage {
public:
    // Reads and checks the header and the hunk map. The text of a failure
    // goes inside "not a CHD this can read (...)".
    static core::Outcome<std::unique_ptr<ChdImage>> open(std::unique_ptr<ByteSource> source);

    std::uint32_t hunkBytes() const { return hunkBytes_; }
    std::uint32_t unitBytes() const { return unitBytes_; }
    std::uint64_t hunkCount() const { return entries_.size(); }
    ~ChdImage();
    ChdImage(const ChdImage&) = delete;
    ChdImage& operator=(const ChdImage&) = delete;

    // The text of the first metadata entry of the tag (at most 255 bytes, up
    // to its first zero byte); nothing when there is none.
    core::Outcome<std::optional<std::string>> metadata(std::uint32_t tag);

    // Decodes one hunk into out (hunkBytes long) and checks it.
    core::Outcome<core::Done> readHunk(std::uint32_t hunk, std::span<std::uint8_t> out);

    // The same with a decoder of the caller's: threads that each hold their
    // own decoder may decode hunks of one image at once.
    std::unique_ptr<HunkDecoder> makeDecoder() const;
    core::Outcome<core::Done> readHunk(std::uint32_t hunk, std::span<std::uint8_t> out, HunkDecoder& decoder) const;

private:
    explicit ChdImage(std::unique_ptr<ByteSource> source);
    core::Outcome<core::Done> readPlainMap(std::uint64_t mapOffset);
    core::Outcome<core::Done> readCompressedMap(std::uint64_t mapOffset);
    core::Outcome<core::Done> decodeWith(std::uint32_t hunk, std::span<std::uint8_t> out,
                                         std::array<std::unique_ptr<HunkCodec>, 4>& codecs,
                                         std::vector<std::uint8_t>& compressed) const;
    bool fits(std::uint64_t offset, std::uint64_t length) const {
        return offset <= fileSize_ && length <= fileSize_ - offset;
    }

    std::unique_ptr<ByteSource> source_;
    std::uint64_t fileSize_ = 0;
    std::array<std::uint32_t, 4> codecTags_{};
    std::array<std::unique_ptr<HunkCodec>, 4> codecs_;
    std::uint64_t metadataOffset_ = 0;
    std::uint32_t hunkBytes_ = 0;
    std::uint32_t unitBytes_ = 0;
    std::vector<HunkEntry> entries_;
    std::vector<std::uint8_t> compressed_;
};

// A source over bytes held in memory.
std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes);

// Where the first track's sectors lie among the image's frames.
struct ChdTrack {
    std::uint32_t firstFrame = 0;
    std::uint32_t sectorCount = 0;
    std::uint32_t dataOffset = 0;
};

// The KEY:VALUE pairs of a CD track's metadata text, split at spaces.
std::map<std::string, std::string> parseTrackMetadata(std::string_view text);
// The value of key, or empty text when the key is absent.
std::string trackField(const std::map<std::string, std::string>& fields, const std::string& key);
// True, with value set, when the whole text is an unsigned decimal number
// that fits 32 bits.
bool parseDecimal(std::string_view text, std::uint32_t& value);
// The first track's place from its CHT2 metadata text.
core::Outcome<ChdTrack> trackFromMetadata(std::string_view text);

// The first track's place from the image's first CHT2 metadata entry.
core::Outcome<ChdTrack> readFirstTrack(ChdImage& image);

// Opens a CHD image from a byte source; failure texts begin with name. With
// readAheadWorkers above 0, sequential reads are served by that many threads
// decoding the hunks ahead (see HunkReadAhead); with 0 every hunk is decoded
// on the reading thread when it is needed.
core::Outcome<std::unique_ptr<SectorReader>> openChdSource(std::unique_ptr<ByteSource> source, const std::string& name,
                                                           unsigned readAheadWorkers = 0);

} // namespace varnel::assets::chd
