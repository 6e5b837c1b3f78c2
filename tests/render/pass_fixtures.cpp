/*
 * Moves test pixels between plain vectors and textures of a render device, so that a test can fill
 * a pass's inputs and compare its outputs as numbers. Colour floats are packed into half floats
 * and go through the same staging copy as raw bytes and depth values; reading back undoes the
 * packing. Each write waits for the device to finish and leaves the texture in shader-read use, so
 * a pass can be recorded straight after it.
 */
#include "pass_fixtures.hpp"

#include "render/execute/read_back.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/formats.hpp"
#include "support/cpu_device.hpp"

#include <cmath>
#include <cstring>
#include <string>

namespace varnel::render::fixtures {

namespace {

// Half of a float rounded to nearest, ties to even (finite inputs in range).
std::uint16_t nearestHalf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t sign = (bits >> 16) & 0x8000u;
    const float magnitude = std::fabs(value);
    // NaN has to be caught first: it compares false with both limits below and would reach frexp.
    if (std::isnan(value)) return static_cast<std::uint16_t>(sign | 0x7E00u);
    // 65520 lies halfway between the largest finite half, 65504, and 65536; the tie goes to even,
    // which is infinity.
    if (magnitude >= 65520.0f) return static_cast<std::uint16_t>(sign | 0x7C00u);
    // Below 2^-14 a half has no hidden bit, so the count of 2^-24 steps is the bit pattern itself.
    // A count rounded up to 1024 gives 0x0400, which is the smallest normal half.
    if (magnitude < 6.103515625e-05f) {
        const float scaled = std::nearbyint(magnitude * 16777216.0f); // units of 2^-24
        return static_cast<std::uint16_t>(sign | static_cast<std::uint32_t>(scaled));
    }
    int exponent = 0;
    const float mantissa = std::frexp(magnitude, &exponent); // [0.5, 1)
    const float steps = std::nearbyint(mantissa * 2048.0f);  // 11 bits with the hidden one
    std::uint32_t m = static_cast<std::uint32_t>(steps);
    // Rounding can carry into the next power of two: 0.9999 gives 2048 steps, becomes 1024 with
    // the exponent one higher, and ends as 0x3C00, exactly 1.0.
    if (m == 2048) {
        m = 1024;
        ++exponent;
    }
    // The half's bias is 15, but frexp's mantissa starts at 0.5 and not 1, hence 14: 1.0 is 0.5 *
    // 2^1, so e is 15.
    const std::uint32_t e = static_cast<std::uint32_t>(exponent + 14);
    return static_cast<std::uint16_t>(sign | (e << 10) | (m - 1024));
}

// The source rows are tightly packed, and bytes must hold width * height * texelBytes; the size is
// not checked here.
void copyIn(rhi::Device& device, rhi::Texture& texture, const std::uint8_t* bytes, std::uint32_t texelBytes) {
    const rhi::TextureDesc& d = texture.desc();
    const std::uint32_t row = d.width * texelBytes;
    rhi::CopyLayout layout;
    // Rows in the buffer start at multiples of 256 bytes: 100 texels of 8 bytes are 800, padded to
    // 1024.
    layout.rowPitch = (row + 255u) / 256u * 256u;
    layout.rows = d.height;
    layout.width = d.width;
    layout.height = d.height;
    layout.bytes = std::uint64_t{layout.rowPitch} * d.height;
    rhi::BufferDesc bd;
    bd.size = layout.bytes;
    bd.memory = rhi::MemoryKind::Upload;
    bd.usage = rhi::UseCopySource;
    bd.initialUse = rhi::UseCopySource;
    bd.name = "test upload";
    auto buffer = device.createBuffer(bd, nullptr, 0);
    for (std::uint32_t y = 0; y < d.height; ++y)
        std::memcpy(buffer->mapped() + std::uint64_t{y} * layout.rowPitch, bytes + std::size_t{row} * y, row);
    rhi::CommandList* list = device.createCommandList();
    list->use(texture, rhi::UseCopyDest, -1);
    list->copyBufferToTexture(texture, 0, *buffer, layout, 0, 0);
    list->use(texture, rhi::UseShaderRead, -1);
    // The wait keeps the local upload buffer alive until the copy has read it.
    device.waitIdle(device.submit(list));
}

} // namespace

std::unique_ptr<rhi::Device> cpuDevice(unsigned threads) { return varnel::test::cpuDevice({}, threads); }

std::shared_ptr<rhi::Texture> makeTexture(rhi::Device& device, rhi::Format format, std::uint32_t width,
                                          std::uint32_t height, std::uint32_t usage, const char* name) {
    rhi::TextureDesc d;
    d.format = format;
    d.width = width;
    d.height = height;
    d.mips = 1;
    d.usage = usage;
    d.name = name;
    return device.createTexture(d);
}

void writeTexture(rhi::Device& device, rhi::Texture& texture, const std::vector<std::uint8_t>& bytes) {
    copyIn(device, texture, bytes.data(), rhi::formatBlock(texture.desc().format).bytes);
}

std::vector<std::uint8_t> halves(const std::vector<float>& values) {
    std::vector<std::uint8_t> out(values.size() * 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint16_t h = nearestHalf(values[i]);
        std::memcpy(&out[i * 2], &h, 2);
    }
    return out;
}

void writeColour(rhi::Device& device, rhi::Texture& texture, const std::vector<std::array<float, 4>>& pixels) {
    std::vector<float> flat;
    // RG16F takes the first two channels of each pixel; any other format is packed as four halves.
    const bool two = texture.desc().format == rhi::Format::RG16F;
    for (const auto& p : pixels)
        for (std::size_t c = 0; c < (two ? 2u : 4u); ++c) flat.push_back(p[c]);
    writeTexture(device, texture, halves(flat));
}

std::vector<std::array<float, 4>> readColour(rhi::Device& device, rhi::Texture& texture) {
    const std::vector<std::uint8_t> bytes = readBackTexture(device, texture);
    const rhi::TextureDesc& d = texture.desc();
    std::vector<std::array<float, 4>> out(std::size_t{d.width} * d.height);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (d.format == rhi::Format::RGBA8) {
            for (std::size_t c = 0; c < 4; ++c) out[i][c] = static_cast<float>(bytes[i * 4 + c]) / 255.0f;
            continue;
        }
        const std::size_t n = d.format == rhi::Format::RG16F ? 2 : 4;
        // Channels that RG16F lacks read as blue 0 and alpha 1.
        out[i] = {0, 0, 0, 1};
        for (std::size_t c = 0; c < n; ++c) {
            std::uint16_t h;
            std::memcpy(&h, &bytes[(i * n + c) * 2], 2);
            out[i][c] = rhi::cpu::floatFromHalf(h);
        }
    }
    return out;
}

std::vector<std::uint8_t> readBytes(rhi::Device& device, rhi::Texture& texture) {
    return readBackTexture(device, texture);
}

void writeDepth(rhi::Device& device, rhi::Texture& depth, const std::vector<float>& values) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    copyIn(device, depth, bytes.data(), 4);
}

// Empty when no error was reported, so a test can compare it with an empty string; messages that
// are not errors are left out.
std::string deviceErrors(rhi::Device& device) {
    std::string text;
    for (const rhi::DebugMessage& m : device.debugMessages())
        if (m.isError) text += m.text + "\n";
    return text;
}

} // namespace varnel::render::fixtures
