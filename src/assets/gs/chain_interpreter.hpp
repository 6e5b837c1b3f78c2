#pragma once
// Replays upload chains into a graphics memory image: host-to-local image
// transfers and untextured sprite fills, and nothing else.

#include "assets/gs/gif_stream.hpp"
#include "assets/gs/image_memory.hpp"

#include <array>

namespace varnel::assets::gs {

// The fields of BITBLTBUF, TRXPOS and TRXREG that a transfer uses.
struct TransferSetup {
    std::uint32_t DBP = 0;
    std::uint32_t DBW = 0;
    std::uint32_t DPSM = 0;
    std::uint32_t DSAX = 0;
    std::uint32_t DSAY = 0;
    std::uint32_t RRW = 0;
    std::uint32_t RRH = 0;
};

// Where an accepted transfer writes.
struct TransferTarget {
    BufferLayout layout;
    std::uint32_t DSAX = 0;
    std::uint32_t DSAY = 0;
    std::uint32_t RRW = 0;
    std::uint32_t RRH = 0;
};

// Decodes and checks the three transfer registers (everything but the format).
core::Outcome<TransferSetup> decodeTransfer(std::uint64_t bitbltbuf, std::uint64_t trxpos, std::uint64_t trxreg);

class ImageTransfer {
public:
    explicit ImageTransfer(ImageMemory& memory) : memory_(memory) {}

    // Checks the destination's format and buffer width.
    static core::Outcome<TransferTarget> begin(const TransferSetup& setup);

    core::Outcome<core::Done> writeRegister(std::uint32_t reg, std::uint64_t value);
    core::Outcome<core::Done> imageData(std::span<const std::uint8_t> bytes);
    bool open() const { return expected_ != 0 || padding_ != 0; }

private:
    core::Outcome<core::Done> start();
    void push(std::uint32_t pixel);
    void flush();

    ImageMemory& memory_;
    std::uint64_t BITBLTBUF_ = 0;
    std::uint64_t TRXPOS_ = 0;
    std::uint64_t TRXREG_ = 0;
    BufferLayout layout_;
    std::uint32_t DSAX_ = 0;
    std::uint32_t DSAY_ = 0;
    std::uint32_t RRW_ = 0;
    std::uint32_t x_ = 0;
    std::uint32_t row_ = 0;
    std::array<std::uint32_t, 256> buffer_{};
    std::uint64_t buffered_ = 0;
    std::uint64_t expected_ = 0;
    std::uint64_t padding_ = 0;
};

// Whether a register belongs to the sprite fill.
bool isSpriteFillRegister(std::uint32_t reg);

class SpriteFill {
public:
    explicit SpriteFill(ImageMemory& memory) : memory_(memory) {}
    core::Outcome<core::Done> writeRegister(std::uint32_t reg, std::uint64_t value);

private:
    core::Outcome<core::Done> draw(std::uint64_t vertex);

    ImageMemory& memory_;
    std::uint64_t PRIM_ = 0;
    std::uint64_t RGBAQ_ = 0;
    std::uint64_t held_ = 0;
    bool vertexHeld_ = false;
    std::uint64_t XYOFFSET_2_ = 0;
    std::uint64_t PRMODECONT_ = 0;
    std::uint64_t SCISSOR_2_ = 0;
    std::uint64_t TEST_2_ = 0;
    std::uint64_t FRAME_2_ = 0;
};

class ChainInterpreter final : public GifSink {
public:
    explicit ChainInterpreter(ImageMemory& memory) : transfer_(memory), sprite_(memory) {}

    // Replays one chain's GIF data; state carries over to the next run.
    core::Outcome<core::Done> run(std::span<const std::uint8_t> gifData);

    core::Outcome<core::Done> writeRegister(std::uint32_t reg, std::uint64_t value) override;
    core::Outcome<core::Done> imageData(std::span<const std::uint8_t> bytes) override;

private:
    ImageTransfer transfer_;
    SpriteFill sprite_;
};

} // namespace varnel::assets::gs
