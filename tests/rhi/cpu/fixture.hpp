#pragma once
// Test kernels and a small drawing fixture for the CPU reference device.

#include "rhi/cpu/device.hpp"
#include "rhi/cpu/kernels.hpp"
#include "rhi/device.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varnel::rhi::cpu::test {

// The text before " failed: " of a thrown Error, or "no throw".
inline std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        const std::string what = e.what();
        return what.substr(0, what.find(" failed: "));
    }
    return "no throw";
}

// Kernels: "t-vs" takes attribute 0 as the clip position and attribute 1 as
// four varyings; "t-ps" writes varyings 0-3 as the colour; "t-const-ps"
// writes root constants b0[0..3]; "t-stencil-ps" writes the stencil reference
// 7; "t-consts-ps" writes b0[1..4] read at once (b0[4] is past the
// register: 0); "t-read-ps" samples heap index b0[0] (point); "t-fill-cs" stores each
// group's number at word x + y * 8 of root storage buffer u0; "t-prep-vs"
// takes the position as "t-vs" does and, as its four varyings, b0[0..3] read
// by its prepare once for the draw; "t-root-ps" writes word 0 of root
// buffer t3 as the red; "t-cut-ps" writes "t-ps"'s colour and discards the
// pixels whose alpha (varying 3) is under 0.5, and writes -1 for the pixels
// the device marks as failing their tests already (PixelBatch::kept).
void registerTestKernels();

// A clip-space triangle list drawn by "t-vs" + a pixel kernel.
struct Vertex {
    float x, y, z, w;
    float r, g, b, a;
};

class Fixture {
public:
    explicit Fixture(unsigned threads = 1, DeviceOptions options = {});
    std::unique_ptr<Device> device;
    LayoutDesc layout{};
    std::shared_ptr<Buffer> upload(const void* data, std::uint64_t bytes, const char* name = "vertices");
    std::shared_ptr<Texture> target(Format format, std::uint32_t w, std::uint32_t h, const char* name = "target");
    GraphicsPipelineDesc pipeline(const char* ps, Format colour, Format depth = Format::None);
    // Records: targets (no clears), viewport and scissor of the colour
    // target's size, the pipeline, the vertices; draws them and submits.
    void draw(Texture* colour, Texture* depth, const GraphicsPipelineDesc& desc, const std::vector<Vertex>& vertices,
              const std::function<void(CommandList&)>& before = {});
    // The same with up to four colour targets, target k at slot k; the
    // viewport and scissor of the first one's size.
    void draw(const std::vector<Texture*>& colours, Texture* depth, const GraphicsPipelineDesc& desc,
              const std::vector<Vertex>& vertices);
    // The texels of mip 0 read back as bytes (rows packed).
    std::vector<std::uint8_t> read(Texture& texture);
    std::vector<float> readFloats(Texture& texture);
    void clear(Texture& texture, float r, float g, float b, float a);

private:
    VertexAttribute attributes_[2];
};

} // namespace varnel::rhi::cpu::test
