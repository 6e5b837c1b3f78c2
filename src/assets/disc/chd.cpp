// CHD images of CDs (version 5): the header, the hunk map, the metadata and
// the hunks, read from a file and checked before any of it is trusted.

#include "assets/disc/chd.hpp"

#include "assets/disc/chd_codecs.hpp"
#include "assets/disc/chd_huffman.hpp"
#include "assets/disc/chd_read_ahead.hpp"
#include "core/bytes.hpp"
#include "core/files.hpp"
#include "core/text.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace varnel::assets {
namespace chd {

using core::Done;
using core::Outcome;

namespace {

// ---- byte sources ------------------------------------------------------------

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // The length is compared with what is left after offset, because offset + out.size() could
        // wrap around for a huge offset and pass.
        if (offset > bytes_.size() || out.size() > bytes_.size() - offset) {
            return false;
        }
        if (out.empty()) {
            return true;
        }
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// Owns the descriptor from construction and closes it when destroyed; copying is deleted because a
// second owner would close it again.
class FileSource final : public ByteSource {
public:
    FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t size() const override { return size_; }
    bool readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            // pread takes its own offset and leaves the descriptor's position alone, so reads from
            // several threads do not move each other's place. It may return fewer bytes than
            // asked, hence the loop; 0 means the file ended too soon and counts as failure.
            const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// ---- the container -----------------------------------------------------------

constexpr std::size_t kHeaderBytes = 124;
// Hunks are at most 1 MiB, and an image of a CD never needs a million of
// them; both bounds keep a damaged header from asking for huge buffers.
constexpr std::uint32_t kMaxHunkBytes = 1u << 20;
constexpr std::uint64_t kMaxHunks = 1u << 20;
// A chain of metadata whose links form a loop would never end; metadata() gives up after this many
// entries.
constexpr unsigned kMaxMetadataEntries = 4096;

// Hunk types as the compressed map codes them.
enum MapCode : std::uint8_t {
    kMapCodec0 = 0,
    kMapCodec3 = 3,
    kMapStored = 4,
    kMapSelf = 5,
    kMapParent = 6,
    kMapRunSmall = 7,
    kMapRunLarge = 8,
    kMapSelf0 = 9,
    kMapSelf1 = 10,
    kMapParentSelf = 11,
    kMapParent0 = 12,
    kMapParent1 = 13,
};

template <class T> Outcome<T> damaged(const char* what) { return Outcome<T>::failure(std::string(what)); }

} // namespace

ChdImage::ChdImage(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}
ChdImage::~ChdImage() = default;

// Builds the image in a fixed order: header, codecs, entries_ sized to the hunk count, then the
// map. The map readers rely on hunkBytes_, codecTags_ and the size of entries_ being set. On a
// failure the half-built image is destroyed along with the source it took over.
Outcome<std::unique_ptr<ChdImage>> ChdImage::open(std::unique_ptr<ByteSource> source) {
    using Result = Outcome<std::unique_ptr<ChdImage>>;
    std::unique_ptr<ChdImage> image(new ChdImage(std::move(source)));
    image->fileSize_ = image->source_->size();

    std::array<std::uint8_t, kHeaderBytes> header{};
    // Only the first 16 bytes are read at first, enough for the signature, header length and
    // version, so a file of another version is reported as such rather than as a damaged header.
    if (image->fileSize_ < 16 || !image->source_->readAt(0, std::span(header).first(16))) {
        return damaged<std::unique_ptr<ChdImage>>("not a CHD file");
    }
    if (std::memcmp(header.data(), "MComprHD", 8) != 0) {
        return damaged<std::unique_ptr<ChdImage>>("not a CHD file");
    }
    const std::uint32_t version = core::loadBe32(&header[12]);
    if (version != 5) {
        return Result::failure("CHD version " + std::to_string(version) + ", only version 5 is read");
    }
    if (core::loadBe32(&header[8]) != kHeaderBytes || image->fileSize_ < kHeaderBytes ||
        !image->source_->readAt(0, header)) {
        return damaged<std::unique_ptr<ChdImage>>("the header is damaged");
    }
    bool hasParent = false;
    // These 20 bytes identify a parent image; one non-zero byte is enough to refuse the file, so
    // the map readers need no way to fetch hunks from elsewhere.
    for (std::size_t i = 104; i < 124; ++i) {
        hasParent = hasParent || header[i] != 0;
    }
    if (hasParent) {
        return damaged<std::unique_ptr<ChdImage>>("it needs a parent CHD image, and no parent is read");
    }
    const std::uint64_t logicalBytes = core::loadBe64(&header[32]);
    const std::uint64_t mapOffset = core::loadBe64(&header[40]);
    image->metadataOffset_ = core::loadBe64(&header[48]);
    image->hunkBytes_ = core::loadBe32(&header[56]);
    image->unitBytes_ = core::loadBe32(&header[60]);
    if (image->hunkBytes_ == 0 || image->hunkBytes_ > kMaxHunkBytes) {
        return damaged<std::unique_ptr<ChdImage>>("the header is damaged (hunk size)");
    }
    // Rounds up without adding first, which could overflow: 10000 bytes in hunks of 4096 give 2
    // whole hunks and a remainder, so 3 hunks. The division relies on the zero check above.
    const std::uint64_t hunks = logicalBytes / image->hunkBytes_ + (logicalBytes % image->hunkBytes_ != 0 ? 1 : 0);
    if (hunks > kMaxHunks) {
        return damaged<std::unique_ptr<ChdImage>>("the header is damaged (too many hunks)");
    }
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t tag = core::loadBe32(&header[16 + 4 * i]);
        image->codecTags_[i] = tag;
        if (tag == 0) {
            continue;
        }
        // A codec is made for every non-zero tag in the header, even one that no hunk uses, so an
        // unsupported image fails on opening and not halfway through reading.
        image->codecs_[i] = makeHunkCodec(tag, image->hunkBytes_);
        if (!image->codecs_[i]) {
            return Result::failure("it uses the codec '" + codecName(tag) + "', which is not read");
        }
    }
    image->entries_.resize(static_cast<std::size_t>(hunks));
    Outcome<Done> map =
        image->codecTags_[0] == 0 ? image->readPlainMap(mapOffset) : image->readCompressedMap(mapOffset);
    if (!map.ok) {
        return Result::passOn(map);
    }
    return Result(std::move(image));
}

// An image stored without compression: one 32-bit entry per hunk, the hunk's
// place in units of the hunk size, 0 for a hunk of zeros.
Outcome<Done> ChdImage::readPlainMap(std::uint64_t mapOffset) {
    const std::uint64_t mapBytes = entries_.size() * 4;
    if (!fits(mapOffset, mapBytes)) {
        return damaged<Done>("the hunk map is damaged (outside the file)");
    }
    std::vector<std::uint8_t> map(static_cast<std::size_t>(mapBytes));
    if (!source_->readAt(mapOffset, map)) {
        return damaged<Done>("cannot read the hunk map");
    }
    for (std::size_t hunk = 0; hunk < entries_.size(); ++hunk) {
        const std::uint64_t place = core::loadBe32(&map[hunk * 4]);
        HunkEntry& entry = entries_[hunk];
        if (place == 0) {
            entry.kind = HunkKind::Zero;
            continue;
        }
        entry.offset = place * hunkBytes_;
        entry.length = hunkBytes_;
        entry.kind = HunkKind::StoredUnchecked;
        if (!fits(entry.offset, entry.length)) {
            return damaged<Done>("the hunk map is damaged (a hunk outside the file)");
        }
    }
    return Done{};
}

// A compressed map: a 16-byte header, then a Huffman-coded hunk type for
// every hunk, then per hunk its length and check or the hunk it repeats.
Outcome<Done> ChdImage::readCompressedMap(std::uint64_t mapOffset) {
    std::array<std::uint8_t, 16> head{};
    if (!fits(mapOffset, head.size()) || !source_->readAt(mapOffset, head)) {
        return damaged<Done>("the hunk map is damaged (outside the file)");
    }
    const std::uint32_t mapBytes = core::loadBe32(&head[0]);
    // Compressed and stored hunks lie back to back from here, so the map gives lengths and the
    // offsets are summed up as it is walked.
    std::uint64_t nextOffset = core::loadBe48(&head[4]);
    const std::uint16_t mapCrc = core::loadBe16(&head[10]);
    const unsigned lengthBits = head[12];
    const unsigned selfBits = head[13];
    // The codes of a hunk's type take at most 8 bits (16 codes of up to 8
    // bits), its length and check or the hunk it repeats at most 48; the
    // tree that starts the map fits in 64 bytes. A longer map is damaged,
    // however large the file around it is.
    const std::uint64_t mostMapBytes = 64 + entries_.size() * 7;
    if (lengthBits > 32 || selfBits > 32 || mapBytes > mostMapBytes || !fits(mapOffset + 16, mapBytes)) {
        return damaged<Done>("the hunk map is damaged");
    }
    std::vector<std::uint8_t> coded(mapBytes);
    if (!source_->readAt(mapOffset + 16, coded)) {
        return damaged<Done>("cannot read the hunk map");
    }

    BitReader bits(coded);
    HuffmanDecoder types(16, 8);
    if (!types.readRunLengthTree(bits)) {
        return damaged<Done>("the hunk map is damaged (its code)");
    }
    std::vector<std::uint8_t> kinds(entries_.size());
    std::uint8_t last = 0;
    std::uint32_t repeat = 0;
    for (std::uint8_t& kind : kinds) {
        if (repeat > 0) {
            kind = last;
            --repeat;
            continue;
        }
        const unsigned code = types.decode(bits);
        if (code == kMapRunSmall) {
            kind = last;
            // The current hunk takes the type too: a run code followed by 3 covers this hunk and 2
            // + 3 more, 6 in all. A run that reaches past the last hunk is cut off by the loop.
            repeat = 2 + types.decode(bits);
        } else if (code == kMapRunLarge) {
            kind = last;
            // The two codes are the high and low four bits of the count, read in separate
            // statements because the order of two calls within one expression is not fixed. Codes
            // 1 and 2 give 2 + 16 + 16 + 2 = 36 further hunks.
            repeat = 2 + 16 + (types.decode(bits) << 4);
            repeat += types.decode(bits);
        } else {
            kind = last = static_cast<std::uint8_t>(code);
        }
    }
    if (types.sawInvalidCode() || bits.overrun()) {
        return damaged<Done>("the hunk map is damaged (hunk types)");
    }

    // The check covers every hunk as 12 bytes: type, 24-bit length, 48-bit
    // offset and 16-bit check, with repeats resolved to plain references.
    std::vector<std::uint8_t> checked(entries_.size() * 12);
    std::uint64_t lastSelf = 0;
    for (std::size_t hunk = 0; hunk < entries_.size(); ++hunk) {
        std::uint8_t type = kinds[hunk];
        std::uint64_t offset = nextOffset;
        std::uint32_t length = 0;
        std::uint16_t crc = 0;
        HunkEntry& entry = entries_[hunk];
        if (type <= kMapCodec3 || type == kMapStored) {
            if (type == kMapStored) {
                length = hunkBytes_;
                entry.kind = HunkKind::Stored;
            } else {
                length = bits.read(lengthBits);
                entry.kind = static_cast<HunkKind>(type);
                // No codec makes a hunk much longer than its data; a longer
                // one would only ask for a needless buffer.
                if (length > 2 * std::uint64_t{hunkBytes_} + 4096) {
                    return damaged<Done>("the hunk map is damaged (a hunk too long)");
                }
                // decodeWith uses the codec slot without a null check, so a hunk that names an
                // empty slot has to be refused here.
                if (codecTags_[type] == 0) {
                    return damaged<Done>("the hunk map is damaged (a hunk of a codec the header lacks)");
                }
            }
            crc = static_cast<std::uint16_t>(bits.read(16));
            if (!fits(offset, length)) {
                return damaged<Done>("the hunk map is damaged (a hunk outside the file)");
            }
            // Only hunks with data of their own move the running offset; repeats leave it alone.
            nextOffset = offset + length;
            entry.offset = offset;
            entry.length = length;
            entry.crc = crc;
        } else if (type == kMapSelf || type == kMapSelf0 || type == kMapSelf1) {
            if (type == kMapSelf) {
                lastSelf = bits.read(selfBits);
            } else if (type == kMapSelf1) {
                // Runs of this type step through consecutive hunks: after a reference to hunk 10,
                // three in a row mean hunks 11, 12 and 13.
                ++lastSelf;
            }
            type = kMapSelf;
            offset = lastSelf;
            // A repeat names an earlier hunk, whose entry it takes over.
            if (offset >= hunk) {
                return damaged<Done>("the hunk map is damaged (a hunk repeats a later one)");
            }
            // The earlier entry is already resolved, even if it was a repeat itself, so copying it
            // leaves no chains for decodeWith to follow. The check row below still records the
            // reference, with length and check 0.
            entry = entries_[static_cast<std::size_t>(offset)];
        } else if (type == kMapParent || type == kMapParentSelf || type == kMapParent0 || type == kMapParent1) {
            return damaged<Done>("it needs a parent CHD image, and no parent is read");
        } else {
            return damaged<Done>("the hunk map is damaged (an unknown hunk type)");
        }
        std::uint8_t* row = &checked[hunk * 12];
        row[0] = type;
        for (int i = 0; i < 3; ++i) {
            // Big-endian: length 0x012345 becomes 01 23 45. Three bytes are enough because hunks
            // are at most 1 MiB and coded lengths are capped at twice the hunk size plus 4096.
            row[1 + i] = static_cast<std::uint8_t>(length >> (16 - 8 * i));
        }
        for (int i = 0; i < 6; ++i) {
            row[4 + i] = static_cast<std::uint8_t>(offset >> (40 - 8 * i));
        }
        row[10] = static_cast<std::uint8_t>(crc >> 8);
        row[11] = static_cast<std::uint8_t>(crc);
    }
    if (bits.overrun()) {
        return damaged<Done>("the hunk map is damaged (it ends early)");
    }
    // Comes last because the check is over the decoded map, not its coded bytes, so entries_ is
    // already filled when a mismatch is found; open() then drops the image.
    if (crc16(checked) != mapCrc) {
        return damaged<Done>("the hunk map's check (CRC) does not match");
    }
    return Done{};
}

// Follows the linked list of entries, each naming the offset of the next with 0 as the end, and
// returns the first entry with this tag. No match is a success with an empty optional; failure
// means the list itself cannot be read.
Outcome<std::optional<std::string>> ChdImage::metadata(std::uint32_t tag) {
    using Result = Outcome<std::optional<std::string>>;
    std::uint64_t offset = metadataOffset_;
    for (unsigned walked = 0; offset != 0; ++walked) {
        std::array<std::uint8_t, 16> head{};
        if (walked == kMaxMetadataEntries || !fits(offset, head.size()) || !source_->readAt(offset, head)) {
            return Result::failure("the CHD's metadata is damaged");
        }
        const std::uint32_t length = core::loadBe32(&head[4]) & 0xFFFFFF;
        if (!fits(offset + head.size(), length)) {
            return Result::failure("the CHD's metadata is damaged");
        }
        if (core::loadBe32(&head[0]) == tag) {
            // Longer text is cut to 255 bytes, and the result stops at the first zero byte, so a
            // large length costs no large buffer.
            std::vector<std::uint8_t> text(std::min<std::uint32_t>(length, 255));
            if (!source_->readAt(offset + head.size(), text)) {
                return Result::failure("the CHD's metadata is damaged");
            }
            const auto end = std::find(text.begin(), text.end(), std::uint8_t{0});
            return Result(std::optional<std::string>(std::string(text.begin(), end)));
        }
        offset = core::loadBe64(&head[8]);
    }
    return Result(std::optional<std::string>());
}

HunkDecoder::HunkDecoder() = default;
HunkDecoder::~HunkDecoder() = default;

// Uses the image's own codecs and buffer, so two threads must not call it at once; the const
// overload keeps that changing state in the caller's decoder instead.
Outcome<Done> ChdImage::readHunk(std::uint32_t hunk, std::span<std::uint8_t> out) {
    return decodeWith(hunk, out, codecs_, compressed_);
}

Outcome<Done> ChdImage::readHunk(std::uint32_t hunk, std::span<std::uint8_t> out, HunkDecoder& decoder) const {
    return decodeWith(hunk, out, decoder.codecs, decoder.compressed);
}

// Each decoder gets codecs of its own, built from the tags and hunk size that open() accepted.
// Slots without a tag stay null, as in the image.
std::unique_ptr<HunkDecoder> ChdImage::makeDecoder() const {
    auto decoder = std::make_unique<HunkDecoder>();
    for (std::size_t i = 0; i < codecTags_.size(); ++i) {
        if (codecTags_[i] != 0) {
            decoder->codecs[i] = makeHunkCodec(codecTags_[i], hunkBytes_);
        }
    }
    return decoder;
}

// Shared by both readHunk overloads. out must be exactly one hunk long, also for the last hunk of
// the image. On failure out may already be overwritten, since the check runs on the decoded bytes.
Outcome<Done> ChdImage::decodeWith(std::uint32_t hunk, std::span<std::uint8_t> out,
                                   std::array<std::unique_ptr<HunkCodec>, 4>& codecs,
                                   std::vector<std::uint8_t>& compressed) const {
    if (hunk >= entries_.size() || out.size() != hunkBytes_) {
        return damaged<Done>("no such hunk");
    }
    const HunkEntry& entry = entries_[hunk];
    if (entry.kind == HunkKind::Zero) {
        std::fill(out.begin(), out.end(), std::uint8_t{0});
        return Done{};
    }
    if (entry.kind == HunkKind::Stored || entry.kind == HunkKind::StoredUnchecked) {
        if (!source_->readAt(entry.offset, out)) {
            return damaged<Done>("cannot read the file");
        }
    } else {
        // The buffer only grows, so it is reused between hunks; the span below is cut to this
        // entry's length so that the codec does not see leftovers of a longer one.
        if (compressed.size() < entry.length) {
            compressed.resize(entry.length);
        }
        const std::span<std::uint8_t> in(compressed.data(), entry.length);
        if (!source_->readAt(entry.offset, in)) {
            return damaged<Done>("cannot read the file");
        }
        // Kinds of compressed hunks double as the index of their codec slot, 0 to 3, as
        // readCompressedMap cast them from the map's types.
        const auto codec = static_cast<std::size_t>(entry.kind);
        if (!codecs[codec]->decode(in, out)) {
            return Outcome<Done>::failure("the hunk's " + codecName(codecTags_[codec]) + " data is damaged");
        }
    }
    // The check covers the decoded hunk, not the compressed data. Entries of a plain map carry no
    // check and skip it.
    if (entry.kind != HunkKind::StoredUnchecked && crc16(out) != entry.crc) {
        return damaged<Done>("the hunk's check (CRC) does not match its data");
    }
    return Done{};
}

namespace {

// ---- the sector reader ---------------------------------------------------------

class ChdSectorReader final : public SectorReader {
public:
    // Takes the sizes from chd_ and not from image, which is empty after the move; chd_ is
    // declared first, so it is set before the members that use it.
    ChdSectorReader(std::unique_ptr<ChdImage> image, const ChdTrack& track, std::uint32_t framesPerHunk,
                    unsigned readAheadWorkers)
        : chd_(std::move(image)), firstFrame_(track.firstFrame), frames_(track.sectorCount),
          dataOffset_(track.dataOffset), frameBytes_(chd_->unitBytes()), framesPerHunk_(framesPerHunk),
          hunk_(chd_->hunkBytes(), 0),
          readAhead_(readAheadWorkers > 0 ? std::make_unique<HunkReadAhead>(*chd_, readAheadWorkers) : nullptr) {}

    std::uint32_t sectorCount() override { return frames_; }

    // Maps a sector to a frame, the frame to a hunk, and copies 2048 bytes out of that hunk. With
    // 8 frames to a hunk and a first frame of 150, sector 3 is frame 153: hunk 19, the second
    // frame in it.
    Outcome<Done> readSector(std::uint32_t sector, std::span<std::uint8_t> out) override {
        if (out.size() != 2048) {
            return Outcome<Done>::failure("a sector is read into exactly 2048 bytes");
        }
        if (sector >= frames_) {
            return Outcome<Done>::failure("sector " + std::to_string(sector) + " is outside the image (" +
                                          std::to_string(frames_) + " sectors)");
        }
        // Cannot wrap: trackFromMetadata makes firstFrame_ + frames_ equal to the 32-bit FRAMES
        // value, and sector is below frames_.
        const std::uint32_t frame = firstFrame_ + sector;
        const std::uint32_t hunk = frame / framesPerHunk_;
        // Threads may share one reader; the cached hunk is its shared state.
        const std::lock_guard<std::mutex> hold(lock_);
        if (static_cast<std::int64_t>(hunk) != cachedHunk_) {
            // Cleared before loading, because a failed read may leave hunk_ half overwritten; the
            // old number would pass those bytes off as valid.
            cachedHunk_ = -1;
            Outcome<Done> read = loadHunk(hunk);
            if (!read.ok) {
                return Outcome<Done>::failure("hunk " + std::to_string(hunk) + " of the CHD (sector " +
                                              std::to_string(sector) + "): " + read.error);
            }
            cachedHunk_ = hunk;
        }
        const std::size_t at = std::size_t{frame % framesPerHunk_} * frameBytes_ + dataOffset_;
        // Copied while the lock is held, since another thread's loadHunk could point held_
        // elsewhere or overwrite hunk_.
        std::memcpy(out.data(), held_ + at, 2048);
        return Done{};
    }

private:
    // Points held_ at the hunk's bytes: decoded ahead, or decoded here.
    Outcome<Done> loadHunk(std::uint32_t hunk) {
        if (readAhead_) {
            Outcome<std::span<const std::uint8_t>> got = readAhead_->hunk(hunk);
            if (!got.ok) {
                return Outcome<Done>::passOn(got);
            }
            held_ = got.value.data();
            return Done{};
        }
        Outcome<Done> read = chd_->readHunk(hunk, hunk_);
        held_ = hunk_.data();
        return read;
    }

    std::unique_ptr<ChdImage> chd_;
    std::uint32_t firstFrame_;
    std::uint32_t frames_;
    std::uint32_t dataOffset_;
    std::uint32_t frameBytes_;
    std::uint32_t framesPerHunk_;
    std::vector<std::uint8_t> hunk_;
    std::int64_t cachedHunk_ = -1;
    std::mutex lock_;
    // Declared after chd_, so that its workers stop before the image goes.
    std::unique_ptr<HunkReadAhead> readAhead_;
    // Borrowed, never freed here: points into hunk_ or at bytes handed out by readAhead_. Used
    // only while cachedHunk_ is not -1.
    const std::uint8_t* held_ = nullptr;
};

struct TrackType {
    const char* name;
    // Where the 2048 user bytes begin in a stored frame: 16 for a raw mode 1 sector skips its sync
    // pattern and header, 24 for raw mode 2 also its subheader.
    std::uint32_t dataOffset;
};
constexpr TrackType kTrackTypes[] = {
    {"MODE1", 0}, {"MODE2_FORM1", 0}, {"MODE2", 8}, {"MODE2_FORM_MIX", 8}, {"MODE1_RAW", 16}, {"MODE2_RAW", 24},
};

} // namespace

std::unique_ptr<ByteSource> memorySource(std::vector<std::uint8_t> bytes) {
    return std::make_unique<MemorySource>(std::move(bytes));
}

// Splits text such as "TYPE:MODE1 FRAMES:300" at spaces and each token at its first colon. Tokens
// without a colon are skipped, and of a repeated key the last value stays.
std::map<std::string, std::string> parseTrackMetadata(std::string_view text) {
    std::map<std::string, std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t space = text.find(' ', start);
        const std::string_view token = text.substr(start, space == std::string_view::npos ? text.npos : space - start);
        const std::size_t colon = token.find(':');
        if (colon != std::string_view::npos) {
            fields[std::string(token.substr(0, colon))] = std::string(token.substr(colon + 1));
        }
        if (space == std::string_view::npos) {
            break;
        }
        start = space + 1;
    }
    return fields;
}

// An absent key and an empty value look the same to callers, both an empty string; parseDecimal
// refuses that, so a missing number is not read as 0.
std::string trackField(const std::map<std::string, std::string>& fields, const std::string& key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

// Accepts digits only, with no sign or blanks, and leaves value untouched on failure.
bool parseDecimal(std::string_view text, std::uint32_t& value) {
    if (text.empty()) {
        return false;
    }
    std::uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the 64-bit number cannot overflow however long the text:
        // 4294967295 passes, 4294967296 does not.
        if (number > 0xFFFFFFFFu) {
            return false;
        }
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

core::Outcome<ChdTrack> trackFromMetadata(std::string_view text) {
    using Result = Outcome<ChdTrack>;
    const auto fields = parseTrackMetadata(text);
    const std::string type = trackField(fields, "TYPE");
    ChdTrack track;
    bool known = false;
    for (const TrackType& candidate : kTrackTypes) {
        if (type == candidate.name) {
            track.dataOffset = candidate.dataOffset;
            known = true;
        }
    }
    if (!known) {
        return Result::failure("the first track of the CHD is '" + core::shownText(type) +
                               "', not a data track this reads");
    }
    std::uint32_t frames = 0;
    if (!parseDecimal(trackField(fields, "FRAMES"), frames)) {
        return Result::failure("the first track's metadata has no frame count");
    }
    const std::string pregapType = trackField(fields, "PGTYPE");
    // A PGTYPE starting with V means the pregap's frames are stored and counted in FRAMES, so the
    // data begins after them: FRAMES 1000 and PREGAP 150 give first frame 150 and 850 sectors.
    // Otherwise PREGAP is ignored.
    if (!pregapType.empty() && pregapType[0] == 'V') {
        std::uint32_t pregap = 0;
        if (!parseDecimal(trackField(fields, "PREGAP"), pregap)) {
            return Result::failure("the first track's metadata has a stored pregap with no length");
        }
        if (pregap > frames) {
            return Result::failure("the first track's stored pregap is longer than the track");
        }
        track.firstFrame = pregap;
        track.sectorCount = frames - pregap;
    } else {
        track.sectorCount = frames;
    }
    return track;
}

core::Outcome<ChdTrack> readFirstTrack(ChdImage& image) {
    Outcome<std::optional<std::string>> text = image.metadata(fourCc('C', 'H', 'T', '2'));
    if (!text.ok) {
        return Outcome<ChdTrack>::passOn(text);
    }
    if (!text.value) {
        return Outcome<ChdTrack>::failure("the CHD has no CHT2 track metadata (a DVD or hard-disk image, or an old CD "
                                          "image with CHTR metadata: not read)");
    }
    return trackFromMetadata(*text.value);
}

// Checks that the image holds CD frames and that the first track fits in it, then hands the image
// to a reader. Exceptions thrown on the way, such as a failed allocation, turn into failures that
// carry name.
core::Outcome<std::unique_ptr<SectorReader>> openChdSource(std::unique_ptr<ByteSource> source, const std::string& name,
                                                           unsigned readAheadWorkers) {
    using Result = Outcome<std::unique_ptr<SectorReader>>;
    try {
        Outcome<std::unique_ptr<ChdImage>> opened = ChdImage::open(std::move(source));
        if (!opened.ok) {
            return Result::failure(name + ": not a CHD this can read (" + opened.error + ")");
        }
        std::unique_ptr<ChdImage> image = std::move(opened.value);
        // Hunks must be a whole number of frames, so a frame never spans two hunks and readSector
        // needs just one; as the hunk size is not 0, framesPerHunk is at least 1.
        if (image->unitBytes() != kCdFrameBytes || image->hunkBytes() % kCdFrameBytes != 0) {
            return Result::failure(name + ": the CHD is not a CD image (units of " +
                                   std::to_string(image->unitBytes()) + " bytes)");
        }
        Outcome<ChdTrack> track = readFirstTrack(*image);
        if (!track.ok) {
            return Result::failure(name + ": " + track.error);
        }
        const std::uint32_t framesPerHunk = image->hunkBytes() / kCdFrameBytes;
        const std::uint64_t held = std::uint64_t{framesPerHunk} * image->hunkCount();
        const std::uint64_t needed = std::uint64_t{track.value.firstFrame} + track.value.sectorCount;
        // Checked here once, so that readSector's bound on sectors also keeps the hunk number
        // inside the map.
        if (needed > held) {
            return Result::failure(name + ": the first track has " + std::to_string(needed) +
                                   " frames but the image holds " + std::to_string(held));
        }
        return Result(
            std::make_unique<ChdSectorReader>(std::move(image), track.value, framesPerHunk, readAheadWorkers));
    } catch (...) {
        return Outcome<std::unique_ptr<SectorReader>>::wrap(name, core::failureFromCurrentException<Done>());
    }
}

} // namespace chd

// hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
// worker.
unsigned defaultReadAheadWorkers() { return std::clamp(std::thread::hardware_concurrency(), 1u, 8u); }

core::Outcome<std::unique_ptr<SectorReader>> openChd(const std::filesystem::path& path) {
    return openChd(path, defaultReadAheadWorkers());
}

// The descriptor is closed by hand until FileSource owns it; after that the source's destructor
// does it, also when openChdSource fails.
core::Outcome<std::unique_ptr<SectorReader>> openChd(const std::filesystem::path& path, unsigned readAheadWorkers) {
    using Result = core::Outcome<std::unique_ptr<SectorReader>>;
    const std::string name = core::pathText(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Result::failure(name + ": cannot open");
    }
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        ::close(fd);
        return Result::failure(name + ": cannot find the size of the file");
    }
    std::unique_ptr<chd::ByteSource> source;
    try {
        source = std::make_unique<chd::FileSource>(fd, static_cast<std::uint64_t>(end));
    } catch (...) {
        ::close(fd);
        throw;
    }
    return chd::openChdSource(std::move(source), name, readAheadWorkers);
}

} // namespace varnel::assets
