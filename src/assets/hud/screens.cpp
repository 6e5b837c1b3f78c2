/*
 * Reads the screens' tables out of the executable and checks them before handing them on. The
 * loading screen is the involved one: its picture is decoded first, then ten pieces are checked
 * against it, and last come the curve and layer constants. The title and demo selector readers are
 * independent and can be called in any order. Reads go through an ExeCursor whose failure state is
 * checked after a batch, so values count only once that check has passed.
 */
#include "assets/hud/screens.hpp"

#include "assets/pictures/game_pictures.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {
namespace {

using core::Outcome;

// Keeps TEX0 beside the piece because it serves only to check the texture and is not part of the
// result.
struct PieceRecord {
    std::uint64_t tex0 = 0;
    LoadingPiece piece;
};

// Reads the first 26 bytes of a 32-byte record. The caller must check cursor.failed before using
// the result.
PieceRecord readPiece(ExeCursor& cursor, std::uint32_t at) {
    // The cast through 16 bits restores the sign: the word 0xFFF0 becomes -16, not 65520.
    const auto i16 = [&](std::uint32_t offset) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(cursor.readUnsigned(at + offset, 2)));
    };
    PieceRecord r;
    // The low word comes first. The high word is widened before the shift, since shifting a 32-bit
    // value by 32 is undefined.
    r.tex0 = cursor.readUnsigned(at, 4) | std::uint64_t{cursor.readUnsigned(at + 4, 4)} << 32;
    r.piece.u = i16(8);
    r.piece.v = i16(10);
    r.piece.width = i16(12);
    r.piece.height = i16(14);
    r.piece.originX = i16(16);
    r.piece.originY = i16(18);
    r.piece.screenX = static_cast<std::uint16_t>(cursor.readUnsigned(at + 20, 2));
    r.piece.screenY = static_cast<std::uint16_t>(cursor.readUnsigned(at + 22, 2));
    r.piece.start = i16(24);
    return r;
}

} // namespace

Outcome<LoadingScreen> readLoadingScreen(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<LoadingScreen>;
    auto run = readPacketRun(image, row.loadingScreenTable, "the loading screen's picture");
    if (!run.ok) return Result::passOn(run);
    // The size is tested first, so an empty run never reaches run.value[0].
    if (run.value.size() != 1 || !run.value[0].picture.indexed) {
        return Result::failure("the loading screen's picture: the run is not one indexed picture");
    }
    LoadingScreen screen;
    screen.picture = std::move(run.value[0]);
    const Picture& picture = screen.picture.picture;
    ExeCursor cursor(image);
    const auto piecesFailed = [&] { return Result::wrap("the loading screen's pieces", cursor.outcome()); };
    // The first piece is read ahead of the loop because its TEX0 is the one every piece must
    // repeat.
    PieceRecord record = readPiece(cursor, row.loadingScreenTable2);
    if (cursor.failed) return piecesFailed();
    const std::uint64_t runTex0 = record.tex0;
    for (std::uint32_t i = 0; i < 10; ++i) {
        const LoadingPiece& p = record.piece;
        // Sizes are in 1/16 texel, so the picture's are scaled by 16. For a picture 512 wide the
        // limit is 8192: u 8000 with width 192 just fits, width 193 fails.
        if (p.width <= 0 || p.height <= 0 || p.u < 0 || p.v < 0 ||
            std::int64_t{p.u} + p.width > 16 * std::int64_t{picture.width} ||
            std::int64_t{p.v} + p.height > 16 * std::int64_t{picture.height}) {
            return Result::failure("the loading screen's piece " + std::to_string(i) +
                                   " is empty or reads outside the picture");
        }
        // TBP0 is the low 14 bits of TEX0 and CBP the 14 bits from bit 37. Both must match the
        // blocks the picture and its palette were uploaded to.
        const std::uint32_t tbp0 = static_cast<std::uint32_t>(record.tex0 & 0x3FFF);
        const std::uint32_t cbp = static_cast<std::uint32_t>((record.tex0 >> 37) & 0x3FFF);
        if (record.tex0 != runTex0 || tbp0 != screen.picture.block || cbp != screen.picture.paletteBlock) {
            return Result::failure("the loading screen's piece " + std::to_string(i) +
                                   " names a texture that is not the run's picture");
        }
        screen.pieces[i] = p;
        // The tenth piece is the last, so no record beyond the table is read.
        if (i < 9) {
            record = readPiece(cursor, row.loadingScreenTable2 + 32 * (i + 1));
            if (cursor.failed) return piecesFailed();
        }
    }
    std::array<float, 16> curve{};
    for (std::uint32_t k = 0; k < 16; ++k) curve[k] = cursor.readFloat(row.loadingScreenCurve + 4 * k);
    // These three constants lie at offsets below the global pointer, hence the subtraction.
    screen.layerStep = cursor.readFloat(row.gp - row.loadingScreenOffsets[0]);
    screen.layerBase = cursor.readFloat(row.gp - row.loadingScreenOffsets[1]);
    screen.secondLayerStep = cursor.readFloat(row.gp - row.loadingScreenOffsets[2]);
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the loading screen's constants", read);
    // Comes before the rise check, which an infinite last key or span would pass.
    for (const float value : curve) {
        if (!std::isfinite(value))
            return Result::failure("the loading screen's curve holds a number that is not finite");
    }
    for (std::size_t k = 0; k < 4; ++k) {
        // Four floats make one key, so key 2 takes floats 8 to 11.
        screen.curve[k] = LoadingCurveKey{curve[4 * k], curve[4 * k + 1], curve[4 * k + 2], curve[4 * k + 3]};
    }
    // Starts at 1 because a segment needs a key before it; the first key's span is not checked.
    // Equal keys are refused as well.
    for (std::size_t k = 1; k < 4; ++k) {
        if (!(screen.curve[k].span > 0) || !(screen.curve[k].key > screen.curve[k - 1].key)) {
            return Result::failure("the loading screen's curve does not rise");
        }
    }
    for (const float value : {screen.layerStep, screen.layerBase, screen.secondLayerStep}) {
        if (!std::isfinite(value)) return Result::failure("a float of the loading screen's layers is not finite");
    }
    return screen;
}

// Reads twelve 8-byte TEX0 values and four signed 16-bit delays from two separate tables.
Outcome<TitleSprites> readTitleSpriteDelays(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<TitleSprites>;
    ExeCursor cursor(image);
    TitleSprites sprites;
    for (std::uint32_t i = 0; i < 12; ++i) {
        const std::uint32_t at = row.titleSpriteDelayTable + 8 * i;
        sprites.tex0[i] = cursor.readUnsigned(at, 4) | std::uint64_t{cursor.readUnsigned(at + 4, 4)} << 32;
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        sprites.delays[i] = static_cast<std::int16_t>(
            static_cast<std::uint16_t>(cursor.readUnsigned(row.titleSpriteDelayTable2 + 2 * i, 2)));
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::passOn(read);
    for (std::size_t i = 0; i < 4; ++i) {
        // Equal neighbours are allowed: 0, 5, 5, 9 passes, while 0, 5, 4, 9 fails at the third
        // delay.
        if (sprites.delays[i] < 0 || (i > 0 && sprites.delays[i] < sprites.delays[i - 1])) {
            return Result::failure("the title's sprite delays do not grow from one sprite to the next");
        }
    }
    return sprites;
}

// Hands on the packet run as read; the number of pictures is not checked here.
Outcome<std::vector<TransferPicture>> readTitlePictures(const ExecutableImage& image, const ReleaseRow& row) {
    return readPacketRun(image, row.titlePictureTable, "the title's pictures");
}

Outcome<DemoSelector> readDemoSelector(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = Outcome<DemoSelector>;
    // The array has room for exactly 8 x 3 = 24 words, so any other group count is refused before
    // reading.
    if (row.demoSelectorGroups != 8) return Result::failure("the demo selector's table is not 8 groups of 3 words");
    ExeCursor cursor(image);
    DemoSelector selector;
    // Words stay in table order: group 2, variant 1 is word 3 x 2 + 1 = 7, read 28 bytes in.
    for (std::uint32_t k = 0; k < 24; ++k) selector.words[k] = cursor.readUnsigned(row.demoSelectorTable + 4 * k, 4);
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the demo selector's table", read);
    return selector;
}

} // namespace varnel::assets
