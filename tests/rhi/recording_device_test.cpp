// The recording device of the render tests: calls and descriptions logged,
// upload memory mapped, features as the test sets them.

#include "support/recording_device.hpp"

#include <gtest/gtest.h>

namespace varnel::test {
namespace {

TEST(RecordingDevice, LogsCallsMapsUploadsAndTakesFeatures) {
    RecordingDevice device;
    device.featureSet.rayTracing = true;
    EXPECT_TRUE(device.features().rayTracing);
    rhi::BufferDesc bd;
    bd.size = 8;
    bd.memory = rhi::MemoryKind::Upload;
    bd.name = "staging";
    const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    auto buffer = device.createBuffer(bd, bytes, 8);
    ASSERT_NE(buffer->mapped(), nullptr);
    EXPECT_EQ(buffer->mapped()[7], 8);
    rhi::TextureDesc td;
    td.format = rhi::Format::RGBA8;
    td.width = 4;
    td.height = 2;
    td.name = "tile";
    auto texture = device.createTexture(td);
    rhi::CommandList* list = device.createCommandList();
    list->use(*texture, rhi::UseCopyDest, -1);
    list->copyBufferToTexture(*texture, 0, *buffer, device.copyLayout(rhi::Format::RGBA8, 4, 2, 0), 0, 0);
    const std::uint32_t words[2] = {1, 0xABCDEF};
    list->setConstants(0, words, 2, 0);
    list->draw(3, 0, 1, 0);
    EXPECT_EQ(device.submit(list), 1u);
    EXPECT_EQ(device.calls("createBuffer"),
              std::vector<std::string>{"createBuffer {size=8 memory=1 usage=0x0 initial=0x0 name=staging} data=8"});
    EXPECT_EQ(device.calls("list."),
              (std::vector<std::string>{
                  "list.use tile 0x100 -1", "list.copyBufferToTexture tile mip=0 staging offset=0 pitch=256 4x2 at 0 0",
                  "list.setConstants b0 count=2 offset=0 00000001 00abcdef", "list.draw 3 0 1 0"}));
    EXPECT_EQ(device.log.back(), "submit 1");
}

} // namespace
} // namespace varnel::test
