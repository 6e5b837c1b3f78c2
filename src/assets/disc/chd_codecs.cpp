/*
 * Turns the compressed bytes of one hunk back into raw bytes, and computes the checksum and CD
 * sector parity that go with them. makeHunkCodec picks a decoder by tag, and decode is then called
 * once for each hunk, starting afresh each time on state that the constructor set up. The CD
 * decoder wraps the plain ones: it unpacks sectors and subcode into a scratch buffer, then weaves
 * them into frames. Decoders change their own state while they run, so one instance must not serve
 * two threads at once. Damaged input comes back as false, while a library that cannot be set up
 * makes the constructor throw.
 */
#include "assets/disc/chd_codecs.hpp"

#include "assets/disc/chd_huffman.hpp"

#include <FLAC/stream_decoder.h>
#include <LzmaDec.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace varnel::assets::chd {

// Letters are taken from the top byte down, so 0x7A6C6962 reads as zlib. A single unprintable byte
// drops the letters gathered so far, and the whole tag comes back as eight hex digits.
std::string codecName(std::uint32_t tag) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        if (c < 0x20 || c > 0x7E) {
            static const char digits[] = "0123456789abcdef";
            std::string hex = "0x";
            for (int s = 28; s >= 0; s -= 4) {
                hex.push_back(digits[(tag >> s) & 0xF]);
            }
            return hex;
        }
        name.push_back(c);
    }
    return name;
}

// ---- checks ----------------------------------------------------------------

namespace {

// Table k gives what a byte adds to the CRC when k more bytes follow it, so
// that eight bytes are taken in one step.
using Crc16Tables = std::array<std::array<std::uint16_t, 256>, 8>;
// Table 0 runs each byte through the bitwise CRC from a start of 0; table k follows from table k -
// 1 by feeding one more zero byte. For byte 1, table 0 holds 0x1021 and table 1 holds 0x2100 ^
// tables[0][0x10] = 0x2100 ^ 0x1231 = 0x3331.
constexpr Crc16Tables makeCrc16Tables() {
    Crc16Tables tables{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint16_t prior = tables[k - 1][byte];
            tables[k][byte] = static_cast<std::uint16_t>((prior << 8) ^ tables[0][prior >> 8]);
        }
    }
    return tables;
}
constexpr Crc16Tables kCrc16 = makeCrc16Tables();

// Multiplication by 2 in GF(2^8) with the field polynomial x^8+x^4+x^3+x^2+1,
// and the inverse of multiplication by 3 (x ^ 2x).
struct GaloisTables {
    std::array<std::uint8_t, 256> times2{};
    std::array<std::uint8_t, 256> divide3{};
    constexpr GaloisTables() {
        for (unsigned x = 0; x < 256; ++x) {
            // XOR with 0x11D clears the bit that doubling pushes out of the byte: 0x80 becomes
            // 0x100 ^ 0x11D = 0x1D. As 3 times x is x ^ doubled, 0x80 is then stored at
            // divide3[0x9D]. No two bytes share a product with 3, so the loop fills the whole of
            // divide3.
            const unsigned doubled = (x << 1) ^ ((x & 0x80) ? 0x11D : 0);
            times2[x] = static_cast<std::uint8_t>(doubled);
            divide3[(x ^ doubled) & 0xFF] = static_cast<std::uint8_t>(x);
        }
    }
};
constexpr GaloisTables kGalois;

// One family of Reed-Solomon parity vectors over the sector's bytes from 12
// on, seen as two interleaved planes (even and odd bytes).
void parityVectors(std::uint8_t* sector, unsigned vectors, unsigned length, unsigned vectorStep, unsigned byteStep,
                   std::uint8_t* out) {
    const std::uint8_t* data = sector + 12;
    const unsigned span = vectors * length;
    for (unsigned vector = 0; vector < vectors; ++vector) {
        // Bit 0 of the vector number picks the plane, and the walk stays in it because byteStep
        // and span are both even. Q vector 51 starts at 25 * 86 + 1 = 2151, and its next index,
        // 2239, wraps at 2236 to 3.
        unsigned index = (vector >> 1) * vectorStep + (vector & 1);
        unsigned a = 0;
        unsigned b = 0;
        for (unsigned i = 0; i < length; ++i) {
            const unsigned value = data[index];
            index += byteStep;
            if (index >= span) {
                index -= span;
            }
            a ^= value;
            b ^= value;
            a = kGalois.times2[a];
        }
        // Solves for the two parity bytes: their XOR has to equal b, and 2 * first ^ second has to
        // equal 2 * a, which leaves 3 * first = 2 * a ^ b. The second byte is stored one full row
        // of vectors after the first.
        a = kGalois.divide3[kGalois.times2[a] ^ b];
        out[vector] = static_cast<std::uint8_t>(a);
        out[vector + vectors] = static_cast<std::uint8_t>(a ^ b);
    }
}

} // namespace

// The running CRC is 16 bits wide, so it mixes into only the first two bytes of each group of
// eight; every byte uses the table for the number of bytes behind it in the group. The nine ASCII
// digits 123456789 take one step of each loop and give 0x29B1, and empty input gives 0xFFFF.
std::uint16_t crc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0xFFFF;
    const std::uint8_t* p = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, p += 8) {
        crc = static_cast<std::uint16_t>(kCrc16[7][p[0] ^ (crc >> 8)] ^ kCrc16[6][p[1] ^ (crc & 0xFF)] ^
                                         kCrc16[5][p[2]] ^ kCrc16[4][p[3]] ^ kCrc16[3][p[4]] ^ kCrc16[2][p[5]] ^
                                         kCrc16[1][p[6]] ^ kCrc16[0][p[7]]);
    }
    for (; left > 0; --left, ++p) {
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16[0][((crc >> 8) ^ *p) & 0xFF]);
    }
    return crc;
}

void rebuildSectorEcc(std::span<std::uint8_t, kCdSectorBytes> sector) {
    static constexpr std::uint8_t kSync[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::memcpy(sector.data(), kSync, sizeof kSync);
    // P must come first. It covers 86 * 24 = 2064 bytes from offset 12, up to 2076, while Q covers
    // 52 * 43 = 2236 and so also reads the 172 P bytes just written. The sector's header at bytes
    // 12 to 15 is part of both and has to be in place before the call.
    parityVectors(sector.data(), 86, 24, 2, 86, sector.data() + 2076);  // P
    parityVectors(sector.data(), 52, 43, 86, 88, sector.data() + 2248); // Q
}

namespace {

// ---- base codecs -----------------------------------------------------------

class DeflateCodec final : public HunkCodec {
public:
    DeflateCodec() {
        // A negative window size tells zlib to expect raw deflate data, with no zlib header and no
        // checksum at the end.
        if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~DeflateCodec() override { inflateEnd(&stream_); }
    DeflateCodec(const DeflateCodec&) = delete;
    DeflateCodec& operator=(const DeflateCodec&) = delete;

    bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
        // zlib counts in uInt, so longer spans are turned down before the casts below. The reset
        // lets one allocated stream serve hunk after hunk, whatever state the last one ended in.
        if (in.size() > 0xFFFFFFFFu || out.size() > 0xFFFFFFFFu || inflateReset(&stream_) != Z_OK) {
            return false;
        }
        stream_.next_in = const_cast<Bytef*>(in.data());
        stream_.avail_in = static_cast<uInt>(in.size());
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        const int result = inflate(&stream_, Z_FINISH);
        // A full output buffer decides success, not the end marker: inflate may stop with Z_OK or
        // Z_BUF_ERROR when the buffer fills before the marker is read. Input that ends too early
        // can give Z_BUF_ERROR as well, but it leaves avail_out above 0 and fails on the return
        // line.
        if (result != Z_STREAM_END && result != Z_OK && result != Z_BUF_ERROR) {
            return false;
        }
        return stream_.avail_out == 0;
    }

private:
    z_stream stream_{};
};

class LzmaCodec final : public HunkCodec {
public:
    explicit LzmaCodec(std::uint32_t hunkBytes) {
        // The stream carries no properties: they are those of the encoder's
        // settings, lc 3, lp 0, pb 2, with a dictionary that spans the hunk.
        const std::uint32_t dictionary = std::max<std::uint32_t>(hunkBytes, 4096);
        // 0x5D packs the three settings as (pb * 5 + lp) * 9 + lc = (2 * 5 + 0) * 9 + 3 = 93. The
        // dictionary size follows, low byte first.
        const std::uint8_t props[LZMA_PROPS_SIZE] = {0x5D, std::uint8_t(dictionary), std::uint8_t(dictionary >> 8),
                                                     std::uint8_t(dictionary >> 16), std::uint8_t(dictionary >> 24)};
        LzmaDec_Construct(&state_);
        if (LzmaDec_AllocateProbs(&state_, props, LZMA_PROPS_SIZE, &kAlloc) != SZ_OK) {
            throw std::bad_alloc();
        }
    }
    ~LzmaCodec() override { LzmaDec_FreeProbs(&state_, &kAlloc); }
    LzmaCodec(const LzmaCodec&) = delete;
    LzmaCodec& operator=(const LzmaCodec&) = delete;

    bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
        // The output span itself serves as the dictionary: matches are copied from bytes already
        // written there, so the constructor allocates only the probability tables. LzmaDec_Init
        // puts dicPos back to 0 for each hunk.
        state_.dic = out.data();
        state_.dicBufSize = out.size();
        LzmaDec_Init(&state_);
        SizeT inSize = in.size();
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToDic(&state_, out.size(), in.data(), &inSize, LZMA_FINISH_END, &status);
        // Input that runs dry still returns SZ_OK, with dicPos short of the end, so both have to
        // be tested.
        const bool whole = result == SZ_OK && state_.dicPos == out.size();
        state_.dic = nullptr;
        return whole;
    }

private:
    static void* allocate(void*, size_t size) { return std::malloc(size); }
    static void release(void*, void* address) { std::free(address); }
    static inline ISzAlloc kAlloc{&LzmaCodec::allocate, &LzmaCodec::release};
    CLzmaDec state_{};
};

class ZstdCodec final : public HunkCodec {
public:
    ZstdCodec() : context_(ZSTD_createDCtx()) {
        if (context_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~ZstdCodec() override { ZSTD_freeDCtx(context_); }
    ZstdCodec(const ZstdCodec&) = delete;
    ZstdCodec& operator=(const ZstdCodec&) = delete;

    bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
        // One call straight into the hunk: no window buffer, whatever size
        // the frame header declares.
        const size_t result = ZSTD_decompressDCtx(context_, out.data(), out.size(), in.data(), in.size());
        // A valid frame shorter than the hunk returns its size without an error, so the size is
        // compared too. One that is longer fails inside zstd for lack of room.
        return !ZSTD_isError(result) && result == out.size();
    }

private:
    ZSTD_DCtx* context_;
};

class HuffCodec final : public HunkCodec {
public:
    bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
        BitReader bits(in);
        if (!decoder_.readHuffmanTree(bits)) {
            return false;
        }
        for (std::uint8_t& byte : out) {
            byte = static_cast<std::uint8_t>(decoder_.decode(bits));
        }
        // Damage is looked for once, after the loop, so the decoder and the bit reader have to
        // keep a failure noted until then.
        return !decoder_.sawInvalidCode() && !bits.overrun();
    }

private:
    HuffmanDecoder decoder_{256, 16};
};

// FLAC frames of 16-bit stereo samples at 44100 Hz, preceded in the stream by
// a STREAMINFO block that this decoder makes up (the hunk holds only frames).
class FlacDecoder {
public:
    FlacDecoder() : decoder_(FLAC__stream_decoder_new()) {
        if (decoder_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~FlacDecoder() { FLAC__stream_decoder_delete(decoder_); }
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    // Decodes out.size() / 4 stereo samples; returns the count of input bytes
    // the frames took, or -1 when the input is damaged.
    std::int64_t decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, bool bigEndian,
                        std::uint32_t blockSize) {
        makeHeader(blockSize);
        in_ = in;
        readPos_ = 0;
        out_ = out;
        written_ = 0;
        bigEndian_ = bigEndian;
        failed_ = false;
        if (FLAC__stream_decoder_init_stream(decoder_, &FlacDecoder::readBytes, nullptr, &FlacDecoder::tell, nullptr,
                                             nullptr, &FlacDecoder::writeFrame, nullptr, &FlacDecoder::noteError,
                                             this) != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            return -1;
        }
        bool ok = FLAC__stream_decoder_process_until_end_of_metadata(decoder_) != 0;
        // Stops as soon as the output is full: in a CD hunk the subcode data follows the last
        // frame and must not be parsed as audio.
        while (ok && !failed_ && written_ < out_.size()) {
            if (!FLAC__stream_decoder_process_single(decoder_)) {
                ok = false;
                break;
            }
            const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED) {
                break;
            }
        }
        FLAC__uint64 position = 0;
        // The decoder reads ahead, so readPos_ may lie past the last frame; the decode position
        // leaves out bytes that were buffered but not used. It has to be asked for before finish,
        // which ends the stream. With 42 header bytes, a position of 1042 means that 1000 input
        // bytes were used.
        const bool known = FLAC__stream_decoder_get_decode_position(decoder_, &position) != 0;
        FLAC__stream_decoder_finish(decoder_);
        if (!ok || failed_ || written_ != out_.size() || !known || position < header_.size() ||
            position - header_.size() > in_.size()) {
            return -1;
        }
        return static_cast<std::int64_t>(position - header_.size());
    }

private:
    void makeHeader(std::uint32_t blockSize) {
        // 0x80 marks the last metadata block, of type 0 (STREAMINFO), and 0x22 is its length of 34
        // bytes.
        header_.assign({'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22});
        // The block size stands as both minimum and maximum and has to fit 16 bits, which the
        // callers' limit of 2048 ensures. Zero frame sizes mean unknown, and the 16 bytes left
        // unlisted at the end are an MD5 sum of zero, which means none.
        const std::uint8_t info[34] = {
            std::uint8_t(blockSize >> 8), std::uint8_t(blockSize), std::uint8_t(blockSize >> 8),
            std::uint8_t(blockSize), 0, 0, 0, 0, 0, 0,
            // 44100 Hz (20 bits), 2 channels (3 bits, less one), 16 bits (5 bits, less one), no sample count
            0x0A, 0xC4, 0x42, 0xF0, 0, 0, 0, 0};
        header_.insert(header_.end(), info, info + sizeof info);
    }

    // Serves the made-up header and the hunk's bytes as one stream, with readPos_ counting across
    // both, so a single request may straddle the join. On entry *bytes is the room in buffer, on
    // return the count supplied.
    static FLAC__StreamDecoderReadStatus readBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                                   void* self) {
        auto* me = static_cast<FlacDecoder*>(self);
        const std::size_t total = me->header_.size() + me->in_.size();
        std::size_t given = 0;
        while (given < *bytes && me->readPos_ < total) {
            if (me->readPos_ < me->header_.size()) {
                const std::size_t n = std::min(*bytes - given, me->header_.size() - me->readPos_);
                std::memcpy(buffer + given, me->header_.data() + me->readPos_, n);
                given += n;
                me->readPos_ += n;
            } else {
                const std::size_t at = me->readPos_ - me->header_.size();
                const std::size_t n = std::min(*bytes - given, me->in_.size() - at);
                std::memcpy(buffer + given, me->in_.data() + at, n);
                given += n;
                me->readPos_ += n;
            }
        }
        *bytes = given;
        return given == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self) {
        *offset = static_cast<FlacDecoder*>(self)->readPos_;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderWriteStatus writeFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                     const FLAC__int32* const buffer[], void* self) {
        auto* me = static_cast<FlacDecoder*>(self);
        const std::size_t samples = frame->header.blocksize;
        // written_ never exceeds out_.size(), so the subtraction cannot wrap. A frame that would
        // run past the end of the hunk is refused whole.
        if (frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            samples * 4 > me->out_.size() - me->written_) {
            me->failed_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        std::uint8_t* out = me->out_.data() + me->written_;
        for (std::size_t i = 0; i < samples; ++i) {
            for (int channel = 0; channel < 2; ++channel) {
                // The cast keeps the low 16 bits: a sample of -2 becomes 0xFFFE, stored as FF FE
                // in big-endian order and as FE FF otherwise.
                const auto value = static_cast<std::uint16_t>(buffer[channel][i]);
                if (me->bigEndian_) {
                    out[0] = std::uint8_t(value >> 8);
                    out[1] = std::uint8_t(value);
                } else {
                    out[0] = std::uint8_t(value);
                    out[1] = std::uint8_t(value >> 8);
                }
                out += 2;
            }
        }
        me->written_ += samples * 4;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // libFLAC can carry on after a bad frame by searching for the next one. The flag makes such an
    // error fail the whole hunk instead.
    static void noteError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self) {
        static_cast<FlacDecoder*>(self)->failed_ = true;
    }

    FLAC__StreamDecoder* decoder_;
    std::vector<std::uint8_t> header_;
    std::span<const std::uint8_t> in_;
    std::size_t readPos_ = 0;
    std::span<std::uint8_t> out_;
    std::size_t written_ = 0;
    bool bigEndian_ = false;
    bool failed_ = false;
};

// The FLAC block size the encoder used for a hunk of this many bytes.
std::uint32_t flacBlockSize(std::uint32_t bytes, std::uint32_t limit) {
    // Four bytes make one stereo sample. Eight CD sectors hold 18816 bytes or 4704 samples, which
    // a limit of 2048 halves to 2352 and then to 1176.
    std::uint32_t size = bytes / 4;
    while (size > limit) {
        size /= 2;
    }
    return size;
}

class FlacCodec final : public HunkCodec {
public:
    bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
        // The first byte names the byte order of the samples in the hunk.
        if (in.empty() || (in[0] != 'L' && in[0] != 'B') || out.size() % 4 != 0) {
            return false;
        }
        const auto size = static_cast<std::uint32_t>(out.size());
        return flac_.decode(in.subspan(1), out, in[0] == 'B', flacBlockSize(size, 2048)) >= 0;
    }

private:
    FlacDecoder flac_;
};

// ---- CD codecs ---------------------------------------------------------------

// A hunk of whole CD frames: sector bytes and subcode bytes compressed
// apart, then woven back into frames.
class CdCodec final : public HunkCodec {
public:
    CdCodec(std::uint32_t hunkBytes, std::uint32_t base)
        : frames_(hunkBytes / kCdFrameBytes), flacBase_(base == kCodecFlac), scratch_(hunkBytes) {
        const std::uint32_t sectorBytes = frames_ * kCdSectorBytes;
        if (base == kCodecZlib) {
            base_ = std::make_unique<DeflateCodec>();
        } else if (base == kCodecLzma) {
            // The dictionary is sized from the sector bytes alone, because the subcode is
            // compressed apart: 18816 for eight frames, not 19584.
            base_ = std::make_unique<LzmaCodec>(sectorBytes);
        } else if (base == kCodecZstd) {
            base_ = std::make_unique<ZstdCodec>();
        } else {
            // FLAC is kept out of base_ because decode must learn how many input bytes the frames
            // took, and HunkCodec answers only true or false.
            flac_ = std::make_unique<FlacDecoder>();
        }
        if (base == kCodecZstd) {
            subcode_ = std::make_unique<ZstdCodec>();
        } else {
            subcode_ = std::make_unique<DeflateCodec>();
        }
    }

    bool decode(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) override {
        // The constructor rounds the frame count down, so a hunk size that is not a multiple of
        // 2448 is caught here.
        if (out.size() != std::size_t{frames_} * kCdFrameBytes || frames_ == 0) {
            return false;
        }
        const std::span<std::uint8_t> sectors(scratch_.data(), std::size_t{frames_} * kCdSectorBytes);
        const std::span<std::uint8_t> subcode(scratch_.data() + sectors.size(), std::size_t{frames_} * kCdSubcodeBytes);
        std::span<const std::uint8_t> eccFlags;
        if (flacBase_) {
            // This layout stores no length: the subcode begins where the last FLAC frame ended. A
            // count that is not negative is at most in.size(), which keeps the subspan in range.
            // eccFlags stays empty on this path, so no sector is rebuilt.
            const std::int64_t used =
                flac_->decode(in, sectors, true, flacBlockSize(static_cast<std::uint32_t>(sectors.size()), 2048));
            if (used < 0 || !subcode_->decode(in.subspan(static_cast<std::size_t>(used)), subcode)) {
                return false;
            }
        } else {
            // The input holds one flag bit per frame, the big-endian length of the sector data,
            // that data and then the subcode. Eight frames make 19584 bytes, hence 1 flag byte and
            // 2 length bytes; 27 frames make 66096, hence 4 and 3.
            const std::size_t flagBytes = (frames_ + 7) / 8;
            const std::size_t lengthBytes = out.size() < 65536 ? 2 : 3;
            if (in.size() < flagBytes + lengthBytes) {
                return false;
            }
            std::size_t baseLength = 0;
            for (std::size_t i = 0; i < lengthBytes; ++i) {
                baseLength = (baseLength << 8) | in[flagBytes + i];
            }
            const std::span<const std::uint8_t> rest = in.subspan(flagBytes + lengthBytes);
            if (baseLength > rest.size()) {
                return false;
            }
            eccFlags = in.first(flagBytes);
            if (!base_->decode(rest.first(baseLength), sectors) ||
                !subcode_->decode(rest.subspan(baseLength), subcode)) {
                return false;
            }
        }
        for (std::uint32_t frame = 0; frame < frames_; ++frame) {
            std::uint8_t* target = out.data() + std::size_t{frame} * kCdFrameBytes;
            std::memcpy(target, sectors.data() + std::size_t{frame} * kCdSectorBytes, kCdSectorBytes);
            std::memcpy(target + kCdSectorBytes, subcode.data() + std::size_t{frame} * kCdSubcodeBytes,
                        kCdSubcodeBytes);
            // Flags run from the low bit up, so frame 10 is bit 2 of byte 1. The rebuild has to
            // follow the copy, as it computes the parity from the header and data in the output
            // frame.
            if (!eccFlags.empty() && (eccFlags[frame / 8] & (1u << (frame % 8))) != 0) {
                rebuildSectorEcc(std::span<std::uint8_t, kCdSectorBytes>(target, kCdSectorBytes));
            }
        }
        return true;
    }

private:
    std::uint32_t frames_;
    bool flacBase_;
    std::vector<std::uint8_t> scratch_;
    std::unique_ptr<HunkCodec> base_;
    std::unique_ptr<FlacDecoder> flac_;
    std::unique_ptr<HunkCodec> subcode_;
};

} // namespace

// Only the LZMA and CD decoders need the hunk size up front; the others go by the output span of
// each call.
std::unique_ptr<HunkCodec> makeHunkCodec(std::uint32_t tag, std::uint32_t hunkBytes) {
    switch (tag) {
        case kCodecZlib:
            return std::make_unique<DeflateCodec>();
        case kCodecLzma:
            return std::make_unique<LzmaCodec>(hunkBytes);
        case kCodecHuff:
            return std::make_unique<HuffCodec>();
        case kCodecFlac:
            return std::make_unique<FlacCodec>();
        case kCodecZstd:
            return std::make_unique<ZstdCodec>();
        case kCodecCdZlib:
            return std::make_unique<CdCodec>(hunkBytes, kCodecZlib);
        case kCodecCdLzma:
            return std::make_unique<CdCodec>(hunkBytes, kCodecLzma);
        case kCodecCdFlac:
            return std::make_unique<CdCodec>(hunkBytes, kCodecFlac);
        case kCodecCdZstd:
            return std::make_unique<CdCodec>(hunkBytes, kCodecZstd);
        default:
            return nullptr;
    }
}

} // namespace varnel::assets::chd
