/*
 * Decodes a car file, whose table of five sections gives the places of its part sets, shadow
 * pieces and light trails. readCarFile reads the table and passes the bounds on to the section
 * readers: the shadow must end by the start of the trails, and the trails by the start of the
 * wheels. The shadow and trail readers check their records against that end. A failure in one
 * section fails the whole file, so a partly filled CarFile is never returned.
 */
#include "assets/model/car_file.hpp"

#include "core/text.hpp"

namespace varnel::assets {

using core::Outcome;

namespace {

constexpr float kSixteenth = 0.0625f;

// The two bytes are a signed count of sixteenths: 0xFFF8 is -8 and gives -0.5. Without the cast to
// int16 it would come out as 4095.5.
float fixed16(FileView& view, std::uint64_t offset) {
    return static_cast<float>(static_cast<std::int16_t>(view.readUnsigned(offset, 2))) * kSixteenth;
}

} // namespace

std::string appendOffset(const std::string& text, std::uint64_t offset) {
    return text + core::formatText(" at offset 0x%llX", static_cast<unsigned long long>(offset));
}

Outcome<CarFile> readCarFile(const FileView& source) {
    using Result = Outcome<CarFile>;
    FileView view = source.fresh();
    const std::uint64_t count = view.readUnsigned(0, 4);
    if (view.failed()) return Result::failure(std::string(view.error));
    if (count != 5) return Result::failure("the car file's section table does not have five sections");
    // The section pointers follow the count at offsets 4 to 20; the one at offset 4 is not used. A
    // single check after the four reads covers them all.
    const std::uint64_t body = view.readPointer(8, 0);
    const std::uint64_t wheels = view.readPointer(20, 0);
    const std::uint64_t shadow = view.readPointer(12, 0);
    const std::uint64_t trails = view.readPointer(16, 0);
    if (view.failed()) return Result::failure(std::string(view.error));

    CarFile file;
    auto bodyParts = readPartSet(source.fresh(), body);
    if (!bodyParts.ok) return Result::wrap("body parts", bodyParts);
    auto wheelParts = readPartSet(source.fresh(), wheels);
    if (!wheelParts.ok) return Result::wrap("wheel parts", wheelParts);
    auto pieces = readShadowPieces(source, shadow, trails);
    if (!pieces.ok) return Result::wrap("shadow", pieces);
    auto records = readTrailRecords(source, trails, wheels);
    if (!records.ok) return Result::wrap("trails", records);
    file.bodyParts = std::move(bodyParts.value);
    file.wheelParts = std::move(wheelParts.value);
    file.shadowPieces = std::move(pieces.value);
    file.trails = std::move(records.value);
    return file;
}

Outcome<std::vector<ShadowPiece>> readShadowPieces(const FileView& source, std::uint64_t start, std::uint64_t end) {
    using Result = Outcome<std::vector<ShadowPiece>>;
    FileView view = source.fresh();
    std::vector<ShadowPiece> pieces;
    std::uint64_t p = start;
    for (;;) {
        if (p + 4 > end) return Result::failure("the shadow's pieces are not ended by a piece with no points");
        const std::uint64_t n = view.readUnsigned(p + 2, 1);
        if (view.failed()) return Result::failure(std::string(view.error));
        // Only byte 2 marks the end; the kind byte of the closing piece is not looked at.
        if (n == 0) return pieces;
        if (view.readUnsigned(p + 3, 1) != 0x69) {
            // A read that failed can land here too, and is reported as such before the kind is
            // blamed.
            if (view.failed()) return Result::failure(std::string(view.error));
            return Result::failure(appendOffset("a shadow piece of a kind other than 0x69", p));
        }
        // Four header bytes and 6 for each point, rounded up to a multiple of 16: 3 points take 22
        // bytes, so the step is 32. With n from 1 to 255 the step is at least 16, so p keeps
        // moving towards end.
        const std::uint64_t next = p + ((6 * n + 19) & ~std::uint64_t{15});
        if (next > end) return Result::failure(appendOffset("a shadow piece that runs past its section", p));
        ShadowPiece piece;
        piece.address = static_cast<std::uint8_t>(view.readUnsigned(p, 1));
        piece.points.resize(n);
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t at = p + 4 + 6 * k;
            piece.points[k] = {fixed16(view, at), fixed16(view, at + 2), fixed16(view, at + 4)};
        }
        if (view.failed()) return Result::failure(std::string(view.error));
        pieces.push_back(std::move(piece));
        p = next;
    }
}

Outcome<std::vector<TrailRecord>> readTrailRecords(const FileView& source, std::uint64_t start, std::uint64_t end) {
    using Result = Outcome<std::vector<TrailRecord>>;
    FileView view = source.fresh();
    const std::uint64_t q = view.readUnsigned(start, 2);
    const std::uint64_t c = view.readUnsigned(start + 2, 2);
    if (view.failed()) return Result::failure(std::string(view.error));
    // end < start is tested first because the unsigned difference would wrap. The test also ties c
    // to the section's size before memory is reserved for the records.
    if (end < start || end - start < 20 * c + 4) {
        return Result::failure(appendOffset(std::to_string(c) + " trail records that do not fit their section", start));
    }
    // q is the size 4 + 20 * c rounded up to units of 16 bytes. Two records take 44 bytes, so q
    // must be 3.
    if (q != (20 * c + 19) >> 4) {
        return Result::failure(appendOffset("a trail section whose size in quadwords is not its records'", start));
    }
    std::vector<TrailRecord> records;
    records.reserve(c);
    for (std::uint64_t i = 0; i < c; ++i) {
        // A record is 20 bytes: the channel at 0, from at 2 to 7, to at 8 to 13, and six single
        // bytes at 14 to 19.
        const std::uint64_t r = start + 4 + 20 * i;
        const std::uint64_t channel = view.readUnsigned(r, 2);
        if (view.failed()) return Result::failure(std::string(view.error));
        if (channel >= 3) return Result::failure(appendOffset("a trail record of a channel above 2", r));
        TrailRecord record;
        record.channel = static_cast<std::uint8_t>(channel);
        for (int k = 0; k < 3; ++k) {
            record.from[k] = fixed16(view, r + 2 + 2 * k);
            record.to[k] = fixed16(view, r + 8 + 2 * k);
        }
        for (int k = 0; k < 6; ++k) record.bytes[k] = static_cast<std::uint8_t>(view.readUnsigned(r + 14 + k, 1));
        if (view.failed()) return Result::failure(std::string(view.error));
        records.push_back(record);
    }
    return records;
}

} // namespace varnel::assets
