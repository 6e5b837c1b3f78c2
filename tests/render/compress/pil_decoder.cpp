/*
 * Wraps BC7 blocks in a DDS file, has a Python process decode it with PIL into raw RGBA bytes, and
 * regroups those bytes into one 4 x 4 pixel array per block. The file and the script pass through
 * a temporary directory. Writing and reading back must use the same number of blocks to a row,
 * because the decoded bytes run in image rows and not block by block.
 */
#include "render/compress/pil_decoder.hpp"

#include "support/process.hpp"
#include "support/temp_dir.hpp"

#include <stdexcept>

namespace varnel::test {

namespace {

// Writes the low byte first whatever the host's byte order: 124 becomes 7C 00 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The conversion to RGBA fixes four bytes per pixel whatever mode the image opens in, and the
// output has no header, so the reader can index it directly.
constexpr const char* kScript = "import sys\n"
                                "from PIL import Image\n"
                                "image = Image.open(sys.argv[1])\n"
                                "image.load()\n"
                                "open(sys.argv[2], 'wb').write(image.convert('RGBA').tobytes())\n";

} // namespace

// Probes the DDS plugin itself, not just the interpreter, and returns the first candidate that
// imports it.
std::optional<std::string> pythonWithPil() {
    for (const char* candidate : {"/usr/bin/python3", "python3"})
        if (runQuietly(std::string(candidate) + " -c 'import PIL.DdsImagePlugin'")) return std::string(candidate);
    return std::nullopt;
}

std::vector<std::uint8_t> bc7Dds(const std::vector<render::Bc7Block>& blocks, std::uint32_t blocksWide) {
    // Rounds up to whole rows, so blocksWide must not be zero: 65 blocks at 64 to a row make 2
    // rows, an image 8 pixels high.
    const auto rows = static_cast<std::uint32_t>((blocks.size() + blocksWide - 1) / blocksWide);
    std::vector<std::uint8_t> out = {'D', 'D', 'S', ' '};
    // This size counts itself and the fields up to the last zero before the DXGI format: 31 values
    // of 4 bytes. A field added or dropped there would shift all that follows.
    put32(out, 124);
    put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    put32(out, rows * 4);
    put32(out, blocksWide * 4);
    put32(out, rows * blocksWide * 16);
    put32(out, 0); // depth
    put32(out, 1); // mip levels
    for (int i = 0; i < 11; ++i) put32(out, 0);
    put32(out, 32); // the pixel format: size, flags (a four-character code), code
    put32(out, 0x4);
    out.insert(out.end(), {'D', 'X', '1', '0'});
    for (int i = 0; i < 5; ++i) put32(out, 0);
    put32(out, 0x1000); // caps: a texture
    for (int i = 0; i < 4; ++i) put32(out, 0);
    put32(out, 98); // DXGI_FORMAT_BC7_UNORM
    put32(out, 3);  // a 2D texture
    put32(out, 0);
    put32(out, 1);
    put32(out, 0);
    // Zero blocks fill the last row, so the data matches the size declared above: 65 blocks are
    // written as 128.
    for (std::size_t i = 0; i < std::size_t{rows} * blocksWide; ++i) {
        const render::Bc7Block block = i < blocks.size() ? blocks[i] : render::Bc7Block{};
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<render::Bc7Pixels> decodeWithPil(const std::string& python, const std::vector<render::Bc7Block>& blocks) {
    const std::uint32_t wide = 64;
    TempDir dir;
    writeFile(dir / "blocks.dds", bc7Dds(blocks, wide));
    writeFile(dir / "decode.py", std::string_view(kScript));
    if (!runQuietly(python + " " + shellQuoted(dir / "decode.py") + " " + shellQuoted(dir / "blocks.dds") + " " +
                    shellQuoted(dir / "pixels.rgba")))
        throw std::runtime_error("PIL could not decode the DDS file");
    const std::string bytes = readFile(dir / "pixels.rgba");
    const std::size_t width = std::size_t{wide} * 4;
    std::vector<render::Bc7Pixels> out(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const std::size_t bx = b % wide;
        const std::size_t by = b / wide;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                // For block 65, bx and by are both 1; its pixel x = 2, y = 3 is image row 7,
                // column 6, at byte (7 * 256 + 6) * 4 = 7192. Padding blocks are never visited.
                const std::size_t at = ((by * 4 + y) * width + bx * 4 + x) * 4;
                if (at + 4 > bytes.size()) throw std::runtime_error("PIL gave too few pixels");
                std::uint32_t word = 0;
                // The step through uint8_t stops a signed char from extending its sign over the
                // higher channels. Red lands in the low byte and alpha in the top one.
                for (int c = 0; c < 4; ++c)
                    word |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + c])) << (8 * c);
                out[b][y * 4 + x] = word;
            }
    }
    return out;
}

} // namespace varnel::test
