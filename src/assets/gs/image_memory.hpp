#pragma once
// The graphics chip's 4 MiB local memory, addressed through the chip's
// swizzled layouts for the six pixel storage modes the game's chains use.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnel::assets::gs {

// Valued by the chip's own pixel storage mode numbers.
enum class PixelFormat : std::uint8_t {
    PSMCT32 = 0,
    PSMT8 = 19,
    PSMT4 = 20,
    PSMT8H = 27,
    PSMT4HL = 36,
    PSMT4HH = 44,
};

// The enumerator for one of the six mode numbers; nothing for any other.
std::optional<PixelFormat> pixelFormatOf(std::uint32_t mode);

// Where a rectangle lies: base block (256 bytes), width in 64-pixel units, format.
struct BufferLayout {
    std::uint32_t base = 0;
    std::uint32_t width = 0;
    PixelFormat format = PixelFormat::PSMCT32;
};

// The addresses of one buffer row: pixel x of the row is at
// ((x >> xShift) * pageStride + xTable[x & xMask] + rowBase) & addressMask.
struct RowLocator {
    const std::uint32_t* xTable = nullptr;
    std::uint32_t rowBase = 0;
    std::uint32_t xMask = 0;
    std::uint32_t xShift = 0;
    std::uint32_t pageStride = 0;
    std::uint32_t addressMask = 0;

    std::uint32_t address(std::uint32_t x) const {
        return ((x >> xShift) * pageStride + xTable[x & xMask] + rowBase) & addressMask;
    }
};

// Threads: the const reads may come from several threads at once (the texture
// and props decoders share one memory that way); a write must not overlap
// any other use.
class ImageMemory {
public:
    static constexpr std::size_t kBytes = 0x400000;

    // The whole 4 MiB filled with zeros, the value a failed result carries.
    ImageMemory() : ImageMemory(0) {}
    explicit ImageMemory(std::uint8_t fill);

    // The element address (words, bytes or nibbles by format); 0 for an unknown format.
    static std::uint32_t wordAddress(const BufferLayout& layout, std::uint32_t x, std::uint32_t y);
    // The same addresses through tables, one row at a time.
    static RowLocator locate(const BufferLayout& layout, std::uint32_t y);

    // Reads a rectangle row by row; out must hold exactly width * height values.
    void readRect(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                  std::uint32_t height, std::span<std::uint8_t> out) const;
    void readRect(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                  std::uint32_t height, std::span<std::uint32_t> out) const;
    void fillRect(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                  std::uint32_t height, std::uint32_t value);
    // Writes values[k] to pixel (x + k, y); the run does not wrap to the next row.
    void writeRow(const BufferLayout& layout, std::uint32_t x, std::uint32_t y, std::span<const std::uint32_t> values);

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    std::span<std::uint8_t> bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// A memory image with every byte set to fill.
ImageMemory makeGsMemoryImage(std::uint8_t fill);

} // namespace varnel::assets::gs
