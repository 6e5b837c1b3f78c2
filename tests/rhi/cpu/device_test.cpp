// The CPU reference device's answers, resources, copies, fences, compute,
// record-time refusals and run-time validation; the factory.

#include "fixture.hpp"
#include "rhi/formats.hpp"
#include "rhi/shader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace varnel::rhi::cpu::test {
namespace {

// Asks a fresh device for its fixed answers: backend, adapter name, features, format support and
// upscalers. Most of these are constants other code branches on, so a changed answer here changes
// which path a caller takes. The stencil reference feature is the one that follows the options, so
// further devices are made at the end to see it switch.
TEST(CpuDevice, Answers) {
    Fixture f;
    Device& d = *f.device;
    EXPECT_EQ(d.backend(), Backend::Cpu);
    EXPECT_EQ(d.adapterName(), "Varnel CPU reference device");
    EXPECT_TRUE(d.features().rayTracing);
    EXPECT_FALSE(d.features().stencilRefFromShader);
    // One tick is one nanosecond: a frequency of 1,000,000,000 per second lets timestamp
    // differences be read as nanoseconds without scaling.
    EXPECT_EQ(d.features().timestampFrequency, 1000000000u);
    EXPECT_FALSE(d.memoryInfo().valid);
    // The four uses are asked for together, so a colour format passes only if it supports every
    // one of them; lacking a single bit would make supportsFormat answer false.
    const std::uint32_t all = FormatSampled | FormatRenderTarget | FormatStorageWrite | FormatBlend;
    for (Format fmt : {Format::R8, Format::R32F, Format::RG16F, Format::RGBA8, Format::RGBA16F})
        EXPECT_TRUE(d.supportsFormat(fmt, all)) << static_cast<int>(fmt);
    // The depth formats are sampled but are no colour targets. Both questions are put to each
    // format, since a device that refused depth formats altogether would pass the second check
    // alone.
    for (Format fmt : {Format::D32, Format::D32S8}) {
        EXPECT_TRUE(d.supportsFormat(fmt, FormatSampled));
        EXPECT_FALSE(d.supportsFormat(fmt, FormatRenderTarget));
    }
    for (Format fmt : {Format::BC1, Format::BC4, Format::BC7}) EXPECT_FALSE(d.supportsFormat(fmt, FormatSampled));
    std::string note;
    // The first argument picks the upscaler asked for: true gives the DLSS note, false the FSR 2
    // one. Neither call throws; a null result with the note filled in is the whole answer, and the
    // second call replaces the note of the first.
    EXPECT_EQ(d.createUpscaler(true, note), nullptr);
    EXPECT_EQ(note, "DLSS: none on the CPU reference device (the own TAA is used)");
    EXPECT_EQ(d.createUpscaler(false, note), nullptr);
    EXPECT_EQ(note, "FSR 2: none on the CPU reference device (the own TAA is used)");
    // The feature is tried with the mode set to On and then with default options. Only On reports
    // it, and KernelTagsAndPipelineRefusals relies on that default when it expects a
    // stencil-writing pixel kernel to be refused.
    DeviceOptions on;
    on.stencilRefMode = StencilRefMode::On;
    EXPECT_TRUE(makeDevice(on, 1)->features().stencilRefFromShader);
    DeviceOptions autoMode;
    EXPECT_FALSE(makeDevice(autoMode, 1)->features().stencilRefFromShader);
}

// Walks one description through its refusals, changing a field or two at a time. The description
// keeps what earlier steps left in it, so the order matters: the mip checks count on the 4 x 4
// size set before them, and the D32S8 check on the name being cleared.
TEST(CpuDevice, ResourceRefusals) {
    Fixture f;
    Device& d = *f.device;
    // Gives the error's code, or 0 when the call went through. An accepted call therefore fails
    // the comparison with kInvalidArg instead of passing unnoticed. Only Error is caught; another
    // exception type would end the test.
    auto code = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const Error& e) {
            return e.hr;
        }
        return 0;
    };
    TextureDesc t;
    t.format = Format::RGBA8;
    t.width = 0;
    t.height = 4;
    t.name = "sky";
    EXPECT_EQ(refusal([&] { d.createTexture(t); }), "createTexture 'sky': a side of 0 or over 16,384 (0 x 4)");
    EXPECT_EQ(code([&] { d.createTexture(t); }), kInvalidArg);
    // One past the largest side of 16,384, with a height that is in range, so the width alone
    // causes the refusal.
    t.width = 16385;
    EXPECT_EQ(code([&] { d.createTexture(t); }), kInvalidArg);
    t.width = 4;
    // A 4 x 4 texture halves to 2 x 2 and 1 x 1, a chain of 3, so 4 is the smallest count that is
    // too many.
    t.mips = 4;
    EXPECT_EQ(refusal([&] { d.createTexture(t); }), "createTexture 'sky': 4 mips are past the chain of 3");
    t.mips = 0;
    EXPECT_EQ(d.createTexture(t)->desc().mips, 0u);
    t.format = Format::D32S8;
    t.mips = 2;
    // With no name the message shows '?' in its place, so a null name must not reach the text
    // formatting as a string.
    t.name = nullptr;
    EXPECT_EQ(refusal([&] { d.createTexture(t); }), "createTexture '?': a D32S8 texture has one mip, 2 asked");
    BufferDesc b;
    b.name = "empty";
    EXPECT_EQ(refusal([&] { d.createBuffer(b, nullptr, 0); }), "createBuffer 'empty': a buffer of 0 bytes");
    // 2^50 bytes divided by the 2^20 of a MiB is 2^30, the 1073741824.0 in the message. The size
    // passes the check for 0 bytes and fails at the allocation, which is why the code is
    // kOutOfMemory and the error carries the byte count asked for.
    b.size = std::uint64_t{1} << 50;
    b.name = "huge";
    try {
        d.createBuffer(b, nullptr, 0);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.hr, kOutOfMemory);
        EXPECT_EQ(e.bytes, std::uint64_t{1} << 50);
        EXPECT_EQ(std::string(e.what()).substr(0, 46), "out of memory allocating huge (1073741824.0 Mi");
    }
    // Upload data is cut at the buffer's size; a Gpu buffer keeps none and is not mapped.
    const std::uint8_t data[64] = {1, 2, 3};
    // Starts from an empty description again, so neither the huge size nor the name of the refused
    // buffer carries over.
    b = {};
    b.size = 16;
    b.memory = MemoryKind::Upload;
    // 64 bytes are offered to a buffer of 16. The third byte shows the start of the data arrived;
    // the other 48 bytes must not be written, as they would land past the end of the buffer.
    auto up = d.createBuffer(b, data, 64);
    EXPECT_EQ(up->mapped()[2], 3);
    b.memory = MemoryKind::Gpu;
    EXPECT_EQ(d.createBuffer(b, data, 64)->mapped(), nullptr);
    auto set = d.createDescriptorSet(4, "s");
    const std::int8_t mip = 0;
    EXPECT_EQ(refusal([&] { set->set(4, nullptr, mip, false); }),
              "DescriptorSet::set: index 4 is past the 4 entries of the set");
    // Index 3 is the last of the 4 entries, the other side of the bound refused just above. A null
    // buffer is accepted here, so clearing an entry is not an error.
    EXPECT_NO_THROW(set->setBuffer(3, nullptr, 0, 0, false));
}

// Sends a three-mip chain from an upload buffer into a texture and back into a second buffer by
// the same footprints, then compares the texels. Both directions share the layouts in chain, so
// offset, row pitch and row count of each mip have to be read the same way by both copies.
TEST(CpuDevice, CopiesRoundTripByFootprint) {
    Fixture f;
    Device& d = *f.device;
    TextureDesc t;
    t.format = Format::RGBA8;
    t.width = 100;
    t.height = 60;
    t.mips = 3;
    t.usage = UseCopyDest | UseCopySource;
    t.initialUse = UseCopyDest;
    t.name = "chain";
    auto tex = d.createTexture(t);
    CopyLayout chain[3];
    d.copyLayoutChain(Format::RGBA8, 100, 60, 3, 0, chain);
    // The last mip's offset plus its size is the end of the chain, as the mips lie one after
    // another from offset 0. All buffers in this test take their size from here.
    std::vector<std::uint8_t> bytes(chain[2].offset + chain[2].bytes);
    // i * 7 alone repeats every 256 bytes, so rows at a pitch that is a multiple of 256 would all
    // look alike and a swapped row would go unseen. The i >> 9 term moves the pattern on by one
    // every 512 bytes: byte 0 holds 0, byte 512 holds 1, byte 1024 holds 2.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
    auto up = f.upload(bytes.data(), bytes.size(), "chain upload");
    BufferDesc rd;
    rd.size = bytes.size();
    rd.memory = MemoryKind::Readback;
    auto back = d.createBuffer(rd, nullptr, 0);
    CommandList* list = d.createCommandList();
    // No transition comes before these copies because the texture starts in UseCopyDest. The use
    // below moves all mips (-1) to the copy source state, which has to happen between the last
    // write and the first read.
    for (std::uint32_t m = 0; m < 3; ++m) list->copyBufferToTexture(*tex, m, *up, chain[m], 0, 0);
    list->use(*tex, UseCopySource, -1);
    for (std::uint32_t m = 0; m < 3; ++m) list->copyTextureToBuffer(*back, chain[m], *tex, m);
    EXPECT_EQ(d.submit(list), 1u);
    // Compares row by row and only width * 4 bytes of each. For mip 0 that is 400 bytes; what lies
    // between the end of a row and the next pitch is padding no copy promises to carry, so a
    // comparison of the whole buffers could fail on it.
    for (std::uint32_t m = 0; m < 3; ++m)
        for (std::uint32_t y = 0; y < chain[m].rows; ++y)
            ASSERT_EQ(std::memcmp(back->mapped() + chain[m].offset + y * chain[m].rowPitch,
                                  bytes.data() + chain[m].offset + y * chain[m].rowPitch, chain[m].width * 4),
                      0)
                << m << " " << y;
    EXPECT_TRUE(d.debugMessages().empty());
}

// Blocks of destroyed resources are kept and taken again, large ones (a
// 256 x 256 level) and small ones (64 x 64): whatever the last owner wrote,
// a new resource reads zero.
TEST(CpuDevice, StorageTakenAgainReadsZero) {
    for (const std::uint32_t side : {256u, 64u}) {
        SCOPED_TRACE(side);
        Fixture f;
        Device& d = *f.device;
        const std::uint64_t bytes = std::uint64_t{side} * side * 4;
        BufferDesc b;
        b.size = bytes;
        b.memory = MemoryKind::Upload;
        auto first = d.createBuffer(b, nullptr, 0);
        // Kept only to compare addresses after the buffer is gone; it is never read through once
        // first is reset.
        const std::uint8_t* was = first->mapped();
        std::memset(first->mapped(), 0xAB, bytes);
        // The block has to be given back before the second buffer is made. With first still alive
        // the device would need another block, and the address check below could not hold.
        first.reset();
        auto second = d.createBuffer(b, nullptr, 0);
        EXPECT_EQ(second->mapped(), was) << "the destroyed buffer's block is taken again";
        const std::vector<std::uint8_t> zeros(bytes, 0);
        EXPECT_EQ(std::memcmp(second->mapped(), zeros.data(), bytes), 0);

        TextureDesc t;
        t.format = Format::RGBA8;
        t.width = t.height = side;
        t.usage = UseCopyDest | UseCopySource;
        t.initialUse = UseCopyDest;
        auto written = d.createTexture(t);
        // Fills the texture with 0xCD so that the block it leaves behind is not already zero.
        // Without this write a device that skipped the zeroing could still pass the read-back
        // below.
        CommandList* list = d.createCommandList();
        list->copyBufferToTexture(*written, 0, *f.upload(std::vector<std::uint8_t>(bytes, 0xCD).data(), bytes, "cd"),
                                  d.copyLayout(Format::RGBA8, side, side, 0), 0, 0);
        d.waitIdle(d.submit(list));
        // The list that wrote the texture was waited for first, so the storage is given up after
        // its last write.
        written.reset();
        auto fresh = d.createTexture(t);
        BufferDesc rd;
        rd.size = bytes;
        rd.memory = MemoryKind::Readback;
        auto back = d.createBuffer(rd, nullptr, 0);
        list = d.createCommandList();
        // The new texture is read with no write before it, so whatever arrives in the read-back
        // comes from the zeroing alone.
        list->use(*fresh, UseCopySource, -1);
        list->copyTextureToBuffer(*back, d.copyLayout(Format::RGBA8, side, side, 0), *fresh, 0);
        d.waitIdle(d.submit(list));
        EXPECT_EQ(std::memcmp(back->mapped(), zeros.data(), bytes), 0);
        EXPECT_TRUE(d.debugMessages().empty());
    }
}

// Device memory is handed out unzeroed and zeroed before its first read,
// unless a copy writing it whole runs first. Over blocks taken again from
// destroyed resources (bytes 0xCD): a buffer copied into in part reads zero
// around the copy; of a texture whose mip 0 is copied whole, mip 1 reads
// zero around a block copied into it; a read-back recorded after a whole copy but submitted before it
// reads zero and one after it the copy; an upload buffer given its first
// bytes reads zero past them, and one asked unzeroed passes on what was
// written into it.
TEST(CpuDevice, DeviceMemoryReadsZeroUntilWritten) {
    Fixture f;
    Device& d = *f.device;
    constexpr std::uint32_t kSide = 256;
    constexpr std::uint64_t kBytes = kSide * kSide * 4;
    const std::vector<std::uint8_t> stale(kBytes, 0xCD), zeros(kBytes, 0);
    BufferDesc gpu;
    gpu.size = kBytes;
    gpu.usage = UseCopyDest | UseCopySource;
    gpu.initialUse = UseCopyDest;
    TextureDesc td;
    td.format = Format::RGBA8;
    td.width = td.height = kSide;
    td.mips = 2;
    td.usage = UseCopyDest | UseCopySource;
    td.initialUse = UseCopyDest;
    CopyLayout mips[2];
    d.copyLayoutChain(Format::RGBA8, kSide, kSide, 2, 0, mips);
    // Leaves blocks full of 0xCD behind: a buffer and a two-mip texture of the same descriptions
    // as the ones tested are filled, the list is waited for, and both go when the lambda returns.
    // It is called before each case with device memory, so that the next resources can take dirty
    // blocks and a missing zeroing shows as 0xCD.
    const auto staleStorage = [&] {
        auto buffer = d.createBuffer(gpu, nullptr, 0);
        auto texture = d.createTexture(td);
        auto from = f.upload(stale.data(), kBytes, "stale");
        CommandList* list = d.createCommandList();
        list->copyBuffer(*buffer, 0, *from, 0, kBytes);
        for (std::uint32_t m = 0; m < 2; ++m)
            list->copyBufferToTexture(*texture, m, *from, d.copyLayout(Format::RGBA8, kSide >> m, kSide >> m, 0), 0, 0);
        d.waitIdle(d.submit(list));
    };
    BufferDesc rd;
    rd.size = kBytes;
    rd.memory = MemoryKind::Readback;
    // Moves the mip into a buffer of its own and returns its texels. Each side halves per mip, so
    // the size falls by four: 262,144 bytes for mip 0 and 262,144 >> 2 = 65,536 for mip 1. The
    // texture is left in the copy source state, so a later call records a transition from there.
    const auto readBack = [&](Texture& texture, std::uint32_t mip) {
        auto back = d.createBuffer(rd, nullptr, 0);
        CommandList* list = d.createCommandList();
        list->use(texture, UseCopySource, -1);
        list->copyTextureToBuffer(*back, d.copyLayout(Format::RGBA8, kSide >> mip, kSide >> mip, 0), texture, mip);
        d.waitIdle(d.submit(list));
        return std::vector<std::uint8_t>(back->mapped(), back->mapped() + (kBytes >> (2 * mip)));
    };

    staleStorage();
    {
        // A copy that covers 16 of 262,144 bytes cannot stand in for the zeroing. The bytes before
        // 100 and from 116 on must come back as zero, while the 16 between keep 0xEE, so the
        // zeroing has to run before the copy and not after it.
        auto buffer = d.createBuffer(gpu, nullptr, 0);
        const std::vector<std::uint8_t> part(16, 0xEE);
        auto back = d.createBuffer(rd, nullptr, 0);
        CommandList* list = d.createCommandList();
        list->copyBuffer(*buffer, 100, *f.upload(part.data(), part.size(), "part"), 0, part.size());
        d.waitIdle(d.submit(list));
        // The read goes into a second list, after the first has run. The buffer's transition to
        // copy source is recorded here, between the write and the read.
        list = d.createCommandList();
        list->useBuffer(*buffer, UseCopySource);
        list->copyBuffer(*back, 0, *buffer, 0, kBytes);
        d.waitIdle(d.submit(list));
        std::vector<std::uint8_t> expected(kBytes, 0);
        std::fill_n(expected.begin() + 100, part.size(), std::uint8_t{0xEE});
        EXPECT_EQ(std::memcmp(back->mapped(), expected.data(), kBytes), 0);
    }

    staleStorage();
    {
        auto texture = d.createTexture(td);
        const std::vector<std::uint8_t> whole(kBytes, 0xEE);
        CommandList* list = d.createCommandList();
        auto from = f.upload(whole.data(), kBytes, "whole");
        // Mip 0 is written whole and mip 1 only in a 16 x 16 block at (16, 16), in one list. The
        // two mips need different treatment: the copy covers all of the first, while the second
        // must be zeroed before its block lands, so one answer for the whole texture would not do.
        list->copyBufferToTexture(*texture, 0, *from, mips[0], 0, 0);
        list->copyBufferToTexture(*texture, 1, *from, d.copyLayout(Format::RGBA8, 16, 16, 0), 16, 16);
        d.waitIdle(d.submit(list));
        EXPECT_EQ(readBack(*texture, 0), whole);
        std::vector<std::uint8_t> block(kBytes / 4, 0);
        // Builds the expected mip 1, 128 texels wide: rows 16 to 31 hold 16 texels of 0xEE from
        // column 16. Row 16 begins its block at byte (16 * 128 + 16) * 4 = 8256.
        for (std::uint32_t y = 16; y < 32; ++y) std::fill_n(block.begin() + (y * 128 + 16) * 4, 16 * 4, 0xEE);
        EXPECT_EQ(readBack(*texture, 1), block);
    }

    staleStorage();
    {
        td.mips = 1;
        auto texture = d.createTexture(td);
        const std::vector<std::uint8_t> whole(kBytes, 0xEE);
        // This list is recorded first and submitted second. The decision to skip the zeroing
        // therefore cannot be made when the whole copy is recorded: the read that runs before it
        // would then see the 0xCD left in the block.
        CommandList* copy = d.createCommandList();
        copy->copyBufferToTexture(*texture, 0, *f.upload(whole.data(), kBytes, "whole"), mips[0], 0, 0);
        auto early = d.createBuffer(rd, nullptr, 0);
        CommandList* read = d.createCommandList();
        read->use(*texture, UseCopySource, -1);
        read->copyTextureToBuffer(*early, mips[0], *texture, 0);
        // Puts the texture back into the state the copy list expects. That list was recorded while
        // the texture was a copy destination and holds no transition of its own, so without this
        // line the reversed order would report a state mismatch.
        read->use(*texture, UseCopyDest, -1);
        d.waitIdle(d.submit(read));
        d.waitIdle(d.submit(copy));
        EXPECT_EQ(std::memcmp(early->mapped(), zeros.data(), kBytes), 0);
        EXPECT_EQ(readBack(*texture, 0), whole);
    }

    BufferDesc up;
    up.size = kBytes;
    up.memory = MemoryKind::Upload;
    { auto written = d.createBuffer(up, stale.data(), kBytes); }
    const std::uint8_t head[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The block may hold 0xCD from the buffer made and dropped on the line above. Ten bytes are
    // given, so the remaining 262,134 have to be zeroed at creation: the memory is mapped and the
    // caller can read it at once.
    auto given = d.createBuffer(up, head, sizeof head);
    EXPECT_EQ(std::memcmp(given->mapped(), head, sizeof head), 0);
    EXPECT_EQ(std::memcmp(given->mapped() + sizeof head, zeros.data(), kBytes - sizeof head), 0);
    up.unzeroed = true;
    auto unzeroed = d.createBuffer(up, nullptr, 0);
    // Every byte is written before anything reads the buffer. A buffer asked for unzeroed promises
    // nothing about its first contents, so the test may only check what it put there itself.
    std::memset(unzeroed->mapped(), 0x3C, kBytes);
    auto buffer = d.createBuffer(gpu, nullptr, 0);
    auto back = d.createBuffer(rd, nullptr, 0);
    CommandList* list = d.createCommandList();
    // Upload to device memory to read-back within one list. The copy fills the device buffer
    // whole, and the transition between the two copies makes its contents readable by the second.
    list->copyBuffer(*buffer, 0, *unzeroed, 0, kBytes);
    list->useBuffer(*buffer, UseCopySource);
    list->copyBuffer(*back, 0, *buffer, 0, kBytes);
    d.waitIdle(d.submit(list));
    EXPECT_EQ(std::memcmp(back->mapped(), std::vector<std::uint8_t>(kBytes, 0x3C).data(), kBytes), 0);
    EXPECT_TRUE(d.debugMessages().empty());
}

// Gives each recording call arguments just past a limit or large enough to wrap an integer, and
// compares the refusal texts. The calls are refused as they are made, so one list can be used for
// all of them; its state matters only around setLayout and beginScope.
TEST(CpuDevice, RecordTimeRangeRefusals) {
    Fixture f;
    Device& d = *f.device;
    BufferDesc bd;
    bd.size = 64;
    bd.name = "small";
    auto a = d.createBuffer(bd, nullptr, 0);
    auto b = d.createBuffer(bd, nullptr, 0);
    TextureDesc td;
    td.format = Format::RGBA8;
    td.width = 8;
    td.height = 8;
    td.name = "tile";
    auto tex = d.createTexture(td);
    auto stamps = d.createTimestamps(4);
    CommandList* list = d.createCommandList();
    // This is 2^64 - 9. Adding the 16 bytes of the copy wraps to 7, which is below 64, so a check
    // of offset + size against the buffer would let it through. The bound has to be tested without
    // that sum.
    const std::uint64_t huge = ~std::uint64_t{0} - 8;
    EXPECT_EQ(refusal([&] { list->copyBuffer(*a, huge, *b, 0, 16); }),
              "copyBuffer: 16 bytes at 18446744073709551607 are past the 64 bytes of buffer 'small'");
    EXPECT_EQ(refusal([&] { list->copyBuffer(*a, 0, *b, 60, 8); }),
              "copyBuffer: 8 bytes at 60 are past the 64 bytes of buffer 'small'");
    // The footprint of 8 x 8 RGBA8 texels is 1824 bytes: seven rows at a pitch of 256 and a last
    // row of 32 bytes without padding. It is refused against a 64-byte buffer first; the calls
    // after it fail on the mip or the region before the buffer's size is reported.
    const CopyLayout layout = d.copyLayout(Format::RGBA8, 8, 8, 0);
    EXPECT_EQ(refusal([&] { list->copyBufferToTexture(*tex, 0, *a, layout, 0, 0); }),
              "copyBufferToTexture: the footprint of 1824 bytes at 0 is past the 64 bytes of buffer 'small'");
    EXPECT_EQ(refusal([&] { list->copyBufferToTexture(*tex, 1, *a, layout, 0, 0); }),
              "copyBufferToTexture: mip 1 is past the 1 of texture 'tile'");
    // In 32 bits 4294967295 + 8 wraps to 7, which would look like a region inside the 8 texels of
    // the mip.
    EXPECT_EQ(refusal([&] { list->copyBufferToTexture(*tex, 0, *a, layout, 0xFFFFFFFFu, 0); }),
              "copyBufferToTexture: a 8 x 8 region at (4294967295, 0) is outside mip 0 (8 x 8) of texture 'tile'");
    // The rectangle is given by its corners, the right and bottom ones exclusive: 8 would fit the
    // 8 x 8 texture and 9 is one too many.
    const CopyRect rect{0, 0, 9, 8};
    EXPECT_EQ(refusal([&] { list->copyTexture(*tex, 0, 0, *tex, &rect); }),
              "copyTexture: the rectangle (0, 0) to (9, 8) is outside texture 'tile' (8 x 8)");
    EXPECT_EQ(refusal([&] { list->writeTimestamp(*stamps, 4); }), "writeTimestamp: query 4 is past the 4 of the set");
    // First 2 and count 4294967295 end at 4294967297, the number the message shows. In 32 bits the
    // sum would be 1 and pass as lying within the 4 queries.
    EXPECT_EQ(refusal([&] { list->resolveTimestamps(*stamps, 2, 0xFFFFFFFFu); }),
              "resolveTimestamps: queries 2 to 4294967297 are past the 4 of the set");
    std::uint64_t out[4];
    EXPECT_EQ(refusal([&] { d.readTimestamps(*stamps, 3, 2, out); }),
              "readTimestamps: queries 3 to 5 are past the 4 of the set");
    // Three bindings from slot 6 would need slots 6, 7 and 8, and the last slot of eight is 7. The
    // array is null, so the range has to be refused before any binding is read.
    EXPECT_EQ(refusal([&] { list->setVertexBuffers(6, nullptr, 3); }), "setVertexBuffers: at most 8 vertex buffers");
    EXPECT_EQ(refusal([&] { list->setConstants(0, out == nullptr ? nullptr : nullptr, 1, 0); }),
              "setConstants: register 0 is not in layout '(none bound)'");
    // From here on the list has a layout, so setConstants can find register 0 and gets as far as
    // checking the range. Before this call the same register is refused as not being in a layout.
    list->setLayout(f.layout);
    const std::uint32_t words[8] = {};
    EXPECT_EQ(refusal([&] { list->setConstants(0, words, 5, 0); }),
              "setConstants: 5 values at offset 0 are past the 4 of register 0 in layout 'test'");
    // Offset 4294967295 plus one value wraps to 0 in 32 bits, which a check of the sum against 4
    // would accept.
    EXPECT_EQ(refusal([&] { list->setConstants(0, words, 1, 0xFFFFFFFFu); }),
              "setConstants: 1 values at offset 4294967295 are past the 4 of register 0 in layout 'test'");
    EXPECT_EQ(refusal([&] { list->dispatch(65536, 1, 1); }),
              "dispatch: 65536 x 1 x 1 groups; at most 65,535 in each direction");
    // Three kinds of bad viewport: a width that is not a number, one far too large, and a far
    // depth of 2 where depths end at 1. Only the first 12 characters are compared, the name of the
    // call, so the wording after it is free.
    EXPECT_EQ(refusal([&] { list->setViewport(0, 0, std::nanf(""), 4, 0, 1); }).substr(0, 12), "setViewport:");
    EXPECT_EQ(refusal([&] { list->setViewport(0, 0, 1e30f, 4, 0, 1); }).substr(0, 12), "setViewport:");
    EXPECT_EQ(refusal([&] { list->setViewport(0, 0, 4, 4, 0, 2); }).substr(0, 12), "setViewport:");
    // An acceleration structure of a foreign type. The device has to recognise its own structures
    // before casting them; treating this one as its own would read members it does not have. The
    // three recording calls refuse it with an error, while createCompactedBlas answers null.
    struct NoStructure final : AccelStruct {
        std::uint64_t gpuAddress() const override { return 0; }
        std::uint64_t resultBytes() const override { return 0; }
        std::uint64_t scratchBytes() const override { return 0; }
        std::uint64_t compactedSize() const override { return 0; }
    } none;
    EXPECT_EQ(refusal([&] { list->buildAccel(none, false); }),
              "buildAccel: the structure was not made by the CPU device");
    EXPECT_EQ(refusal([&] { list->compactAccel(none, none); }),
              "compactAccel: the structure was not made by the CPU device");
    EXPECT_EQ(refusal([&] { list->queryCompactedSize(none); }),
              "queryCompactedSize: the structure was not made by the CPU device");
    EXPECT_EQ(d.createCompactedBlas(none), nullptr);
    // The scope is opened and never closed, so submit has to refuse the list. The refusal takes no
    // fence value, which the last check shows: the next submit still returns 1.
    list->beginScope("open");
    EXPECT_EQ(refusal([&] { d.submit(list); }),
              "submit: a scope is still open (every beginScope needs its endScope); the list was not submitted");
    EXPECT_EQ(d.createCommandList(), list); // the refused list is handed out again, reset
    EXPECT_EQ(d.submit(list), 1u);
}

// Follows one list through its fence and scope times, then removes the device and checks that
// later calls fail in one way. Removal has to come last, as nothing can be submitted or waited for
// after it.
TEST(CpuDevice, FencesScopesAndDeviceLoss) {
    Fixture f;
    Device& d = *f.device;
    CommandList* list = d.createCommandList();
    list->beginScope("outer");
    list->beginScope("inner");
    list->endScope();
    list->endScope();
    const std::uint64_t v = d.submit(list);
    // This device runs the list inside submit, so its fence is complete on return. The wait below
    // then has nothing to wait for and reports exactly 0.0.
    EXPECT_EQ(d.completedValue(), v);
    EXPECT_EQ(d.signal(), v + 1);
    EXPECT_EQ(d.waitIdle(v + 1), 0.0);
    std::vector<ScopeTime> times;
    d.collectScopeTimes(times);
    // Two scopes, listed in the order they began: the outer one comes first although the inner one
    // ended before it. ASSERT is needed because the lines below index the vector.
    ASSERT_EQ(times.size(), 2u);
    EXPECT_STREQ(times[0].name, "outer");
    EXPECT_EQ(times[1].fenceValue, v);
    for (const ScopeTime& t : times) EXPECT_EQ(t.cpuEndNanoseconds, t.endNanoseconds); // one clock for both
    EXPECT_TRUE(d.removeDevice());
    EXPECT_EQ(d.removedReason(), kDeviceRemoved);
    // After the removal each of these has to throw an Error that says the device is lost. In the
    // third entry both making the list and submitting it lie inside the call, so the entry passes
    // whichever of the two throws.
    for (const auto& call : std::vector<std::function<void()>>{[&] { d.waitIdle(0); }, [&] { d.signal(); },
                                                               [&] { d.submit(d.createCommandList()); }}) {
        try {
            call();
            // Records a failure without returning, so the remaining calls are still tried when one
            // does not throw.
            ADD_FAILURE() << "no throw";
        } catch (const Error& e) {
            EXPECT_TRUE(e.deviceLost);
            EXPECT_EQ(e.hr, kDeviceRemoved);
            // The report is optional and is dereferenced on the next line, so a missing one ends
            // the test here.
            ASSERT_TRUE(e.report);
            EXPECT_EQ(*e.report, "the device was lost: DXGI_ERROR_DEVICE_REMOVED (0x887A0005)\nDRED: not available on "
                                 "this system\n");
        }
    }
}

// Checks the form of the tags that stand in for bytecode, then changes one field at a time in a
// description known to work. Each refusal can thus be put down to that one field; the first
// pipeline is built to show the base is accepted.
TEST(CpuDevice, KernelTagsAndPipelineRefusals) {
    Fixture f;
    Device& d = *f.device;
    const ShaderCode tag = kernelCode("t-vs");
    ASSERT_EQ(tag.size, 16u);
    std::uint32_t words[4];
    // Copied into words first because the bytecode is a plain block of bytes with no promise of
    // alignment for 32-bit reads. The size check above must hold before 16 bytes are copied.
    std::memcpy(words, tag.bytecode, 16);
    EXPECT_EQ(std::memcmp(words, "VKRN", 4), 0);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 1u);
    GraphicsPipelineDesc good = f.pipeline("t-ps", Format::RGBA8);
    EXPECT_NO_THROW(d.graphicsPipeline(good));
    // A tag can be made for a name no kernel is registered under; it is the pipeline that refuses
    // it. The kernel is therefore looked up when the pipeline is created and not when the tag is.
    GraphicsPipelineDesc unregistered = good;
    unregistered.ps = kernelCode("no-such-kernel");
    EXPECT_EQ(refusal([&] { d.graphicsPipeline(unregistered); }),
              "graphicsPipeline ps: shader 'no-such-kernel' has no pixel kernel on the CPU reference device");
    // The kernel exists but belongs to the pixel stage. The lookup goes by name and stage
    // together, so this reads the same as an unknown name.
    GraphicsPipelineDesc swapped = good;
    swapped.vs = kernelCode("t-ps");
    EXPECT_EQ(refusal([&] { d.graphicsPipeline(swapped); }),
              "graphicsPipeline vs: shader 't-ps' has no vertex kernel on the CPU reference device");
    // 14 characters and the terminator, padded to 16 bytes: the size of a tag with other contents.
    // Size alone must not be enough to take foreign bytecode for a tag.
    const char foreign[16] = "DXBC container";
    GraphicsPipelineDesc dxbc = good;
    dxbc.vs = {"fullscreen-vs", 0, foreign, 16};
    EXPECT_EQ(refusal([&] { d.graphicsPipeline(dxbc); }),
              "graphicsPipeline vs: shader 'fullscreen-vs' has no vertex kernel on the CPU reference device");
    EXPECT_EQ(refusal([&] { d.computePipeline(f.layout, kernelCode("t-vs")); }),
              "computePipeline: shader 't-vs' has no compute kernel on the CPU reference device");
    GraphicsPipelineDesc bias = good;
    bias.depthBias = 2;
    EXPECT_EQ(refusal([&] { d.graphicsPipeline(bias); }),
              "graphicsPipeline: depth bias is not drawn by the CPU reference device");
    // This fixture's device has the default stencil mode, under which the feature is off. The
    // pipeline is refused as soon as it is made, before any draw could write a reference.
    GraphicsPipelineDesc stencil = f.pipeline("t-stencil-ps", Format::RGBA8, Format::D32S8);
    EXPECT_EQ(refusal([&] { d.graphicsPipeline(stencil); }),
              "graphicsPipeline: pixel kernel 't-stencil-ps' writes the stencil reference, which this device does "
              "not allow (stencilRefMode On allows it)");
    VertexAttribute odd[2] = {{"POSITION", 0, static_cast<AttributeFormat>(9), 0, 0, 0}};
    // The attribute's format is a number cast into the enum, to stand for a value without a known
    // format. attributeCount is 1, so the second, empty element of the array is not looked at.
    GraphicsPipelineDesc noFormat = good;
    noFormat.attributes = odd;
    noFormat.attributeCount = 1;
    EXPECT_EQ(refusal([&] { d.graphicsPipeline(noFormat); }), "graphicsPipeline: attribute 'POSITION' 0 has no format");
}

TEST(CpuDevice, ShadersByNameFindTheKernelOfTheSlotsStage) {
    Fixture f;
    Device& d = *f.device;
    // A named pipeline draws as its tag form does.
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0.25f, 0.5f, 0.75f, 1},
                                     {3, -1, 0, 1, 0.25f, 0.5f, 0.75f, 1},
                                     {-1, 3, 0, 1, 0.25f, 0.5f, 0.75f, 1}};
    // Copied from the tag form with only the two shaders replaced, so a difference between the two
    // pictures can come only from how the kernels were found.
    GraphicsPipelineDesc named = f.pipeline("t-ps", Format::RGBA8);
    named.vs = shaderByName("t-vs");
    named.ps = shaderByName("t-ps");
    auto byTag = f.target(Format::RGBA8, 4, 4, "by tag");
    auto byName = f.target(Format::RGBA8, 4, 4, "by name");
    f.draw(byTag.get(), nullptr, f.pipeline("t-ps", Format::RGBA8), tri);
    f.draw(byName.get(), nullptr, named, tri);
    EXPECT_EQ(f.read(*byName), f.read(*byTag));
    // Green is 0.5, and 0.5 * 255 = 127.5 rounds to 128. This ties the comparison to a real
    // colour: two targets left undrawn would be equal as well.
    EXPECT_EQ(f.read(*byName)[1], 128);
    EXPECT_NO_THROW(d.computePipeline(f.layout, shaderByName("t-fill-cs")));

    // A name without a kernel of the slot's stage is refused, naming the
    // shader and the stage.
    struct Case {
        const char* vs;
        const char* ps;
        const char* message;
    };
    const Case cases[] = {
        {"t-vs", "no-such-kernel", "graphicsPipeline: the CPU device has no pixel kernel 'no-such-kernel'"},
        {"t-ps", "t-ps", "graphicsPipeline: the CPU device has no vertex kernel 't-ps'"},
        {"t-vs", "t-vs", "graphicsPipeline: the CPU device has no pixel kernel 't-vs'"},
        {"t-vs", "t-fill-cs", "graphicsPipeline: the CPU device has no pixel kernel 't-fill-cs'"},
        {"t-vs", "", "graphicsPipeline ps: a shader by name has no name"},
    };
    // Each case changes both shaders of an otherwise good description. A kernel of another stage
    // is refused in the same words as a name nobody registered, and an empty name has a message of
    // its own, so the slot's stage has to be part of the lookup.
    for (const Case& c : cases) {
        GraphicsPipelineDesc desc = named;
        desc.vs = shaderByName(c.vs);
        desc.ps = shaderByName(c.ps);
        EXPECT_EQ(refusal([&] { d.graphicsPipeline(desc); }), c.message) << c.vs << " " << c.ps;
    }
    EXPECT_EQ(refusal([&] { d.computePipeline(f.layout, shaderByName("t-ps")); }),
              "computePipeline: the CPU device has no compute kernel 't-ps'");
    // A second name without a compute kernel, refused with the same words as the pixel kernel's
    // name above: the compute path names its own stage in the message.
    EXPECT_EQ(refusal([&] { d.computePipeline(f.layout, shaderByName("taa-ps")); }),
              "computePipeline: the CPU device has no compute kernel 'taa-ps'");
    // A name given without shaderByName is a label: the code still has no
    // bytecode.
    const ShaderCode nameless{"t-ps", 1, nullptr, 0};
    EXPECT_EQ(refusal([&] { d.computePipeline(f.layout, nameless); }),
              "computePipeline: shader 't-ps' has no bytecode");
}

TEST(CpuDevice, ConstantsReadAtOnceStopAtTheRegistersEnd) {
    Fixture f;
    auto target = f.target(Format::RGBA8, 4, 4);
    // The register holds four values. The picture shows the last three of them, 0.25, 0.5 and
    // 0.75, as 64, 128 and 191, and a fourth channel of 0: the read starts at the second value and
    // its end lies past the register. The 9.0 would saturate a channel to 255 if the read began
    // one value too early.
    const float values[4] = {9.0f, 0.25f, 0.5f, 0.75f};
    std::uint32_t words[4];
    std::memcpy(words, values, sizeof words);
    // One triangle that covers the whole target: its long edge runs from (3, -1) to (-1, 3) and
    // passes through the corner (1, 1). Several tests here use the same shape, so every texel is
    // expected to be drawn.
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    f.draw(target.get(), nullptr, f.pipeline("t-consts-ps", Format::RGBA8), tri,
           [&](CommandList& l) { l.setConstants(0, words, 4, 0); });
    const std::vector<std::uint8_t> texels = f.read(*target);
    ASSERT_EQ(texels.size(), 64u);
    for (std::size_t i = 0; i < 64; i += 4)
        EXPECT_EQ((std::vector<int>{texels[i], texels[i + 1], texels[i + 2], texels[i + 3]}),
                  (std::vector<int>{64, 128, 191, 0}))
            << i / 4;
    EXPECT_TRUE(f.device->debugMessages().empty());
}

// The viewport and scissor of a 4 x 4 target, the vertex buffer of that
// many Vertex records and the index buffer of that many bytes.
void drawOnto4x4(CommandList& list, Buffer& vertices, std::size_t vertexCount, Buffer& indices,
                 std::uint32_t indexBytes) {
    list.setViewport(0, 0, 4, 4, 0, 1);
    list.setScissor(0, 0, 4, 4);
    // The size in bytes covers just the vertices named by the caller, so a draw that indexes past
    // them would be reported as a fault instead of reading on.
    const VertexBufferBinding binding{&vertices, 0, static_cast<std::uint32_t>(vertexCount * sizeof(Vertex)),
                                      sizeof(Vertex)};
    list.setVertexBuffers(0, &binding, 1);
    list.setIndexBuffer(indices, 0, indexBytes);
}

// Each texel of a 4 x 4 RGBA8 picture: its first channels are colour's.
void expectEveryTexel(const std::vector<std::uint8_t>& picture, const std::vector<int>& colour) {
    // 4 x 4 texels of 4 bytes. A failing ASSERT returns from this helper alone; the calling test
    // goes on.
    ASSERT_EQ(picture.size(), 64u);
    // Compares as many channels as colour has entries, from red on. Three entries leave alpha out,
    // four include it; more than four would read into the next texel and past the end at the last
    // one.
    for (std::size_t i = 0; i < 64; i += 4)
        EXPECT_EQ(std::vector<int>(picture.begin() + static_cast<std::ptrdiff_t>(i),
                                   picture.begin() + static_cast<std::ptrdiff_t>(i + colour.size())),
                  colour)
            << i / 4;
}

// drawIndexedWith records what setPipeline, setStencilRef, setConstants and
// drawIndexed record: two draws through one index buffer (the second at its
// own first index and base vertex, keeping the first's pipeline) give the
// picture the separate calls give. A refused one records nothing, not even
// its pipeline.
TEST(CpuDevice, DrawIndexedWithDrawsAsTheCallsItStandsFor) {
    Fixture f;
    const GraphicsPipelineDesc desc = f.pipeline("t-consts-ps", Format::RGBA8);
    auto pso = f.device->graphicsPipeline(desc);
    const std::vector<Vertex> corners = {{-1, -1, 0, 1, 0, 0, 0, 0}, {0, -1, 0, 1, 0, 0, 0, 0},
                                         {-1, 3, 0, 1, 0, 0, 0, 0},  {0, -1, 0, 1, 0, 0, 0, 0},
                                         {3, -1, 0, 1, 0, 0, 0, 0},  {3, 3, 0, 1, 0, 0, 0, 0}};
    const std::uint32_t indices[6] = {0, 1, 2, 0, 1, 2};
    auto vb = f.upload(corners.data(), corners.size() * sizeof(Vertex));
    auto ib = f.upload(indices, sizeof indices, "indices");
    const float left[4] = {0.0f, 0.25f, 0.5f, 0.75f}, right[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    // The constants are raw 32-bit words, so the floats are copied in bit for bit. A plain
    // conversion would turn 0.25 into the integer 0.
    std::uint32_t words[2][4];
    std::memcpy(words[0], left, sizeof left);
    std::memcpy(words[1], right, sizeof right);
    std::vector<std::uint8_t> pictures[2];
    // The same scene is drawn twice, with the separate calls first and the fused call second, each
    // into a new target. Everything but the recording is shared, so the pictures can be compared
    // byte for byte.
    for (int fused = 0; fused < 2; ++fused) {
        auto target = f.target(Format::RGBA8, 4, 4);
        CommandList* list = f.device->createCommandList();
        Targets t;
        t.colour[0].texture = target.get();
        list->setTargets(t);
        drawOnto4x4(*list, *vb, corners.size(), *ib, sizeof indices);
        for (std::uint32_t k = 0; k < 2; ++k) {
            // For k = 1 the draw reads indices 3 to 5, which hold 0, 1, 2, and adds the base
            // vertex 3, giving vertices 3, 4 and 5, the right-hand triangle. Either offset left
            // out would read other indices or draw the first triangle again. The null pipeline and
            // the reference -1 mean: keep what is set.
            IndexedDrawWith d;
            d.pipeline = k == 0 ? pso.get() : nullptr;
            d.stencilRef = k == 0 ? 7 : -1;
            d.constants = words[k];
            d.constantCount = 4;
            d.indexCount = 3;
            d.firstIndex = 3 * k;
            d.baseVertex = static_cast<std::int32_t>(3 * k);
            if (fused == 1) {
                list->drawIndexedWith(d);
                continue;
            }
            // Spells out what the fused call has to do, in the order pipeline, stencil reference,
            // constants, draw. The pipeline must come first, because setConstants looks its
            // register up in the layout the pipeline brings.
            if (d.pipeline != nullptr) list->setPipeline(*d.pipeline);
            if (d.stencilRef >= 0) list->setStencilRef(static_cast<std::uint8_t>(d.stencilRef));
            list->setConstants(0, d.constants, 4, 0);
            list->drawIndexed(3, d.firstIndex, d.baseVertex, 1, 0);
        }
        f.device->waitIdle(f.device->submit(list));
        pictures[fused] = f.read(*target);
    }
    EXPECT_EQ(pictures[0], pictures[1]);
    // Counts the texels that have exactly this colour. Both counts must be above 0, or two
    // pictures that are equal because nothing was drawn would pass. The left constants give 64,
    // 128, 191, 0 and the right ones 255, 0, 128, 0.
    const auto texels = [&](std::vector<int> colour) {
        int n = 0;
        for (std::size_t i = 0; i < pictures[1].size(); i += 4)
            n += std::vector<int>{pictures[1][i], pictures[1][i + 1], pictures[1][i + 2], pictures[1][i + 3]} == colour;
        return n;
    };
    EXPECT_GT(texels({64, 128, 191, 0}), 0);
    EXPECT_GT(texels({255, 0, 128, 0}), 0);
    EXPECT_TRUE(f.device->debugMessages().empty());

    CommandList* list = f.device->createCommandList();
    IndexedDrawWith tooMany;
    tooMany.pipeline = pso.get();
    tooMany.constants = words[0];
    // Five values for a register of four. The refusal comes from the constants, yet the pipeline
    // given alongside must not be recorded either, so all checks have to be made before the first
    // thing is stored.
    tooMany.constantCount = 5;
    EXPECT_EQ(refusal([&] { list->drawIndexedWith(tooMany); }),
              "setConstants: 5 values at offset 0 are past the 4 of register 0 in layout 'test'");
    // Shows that the refused call left nothing behind: had its pipeline been set, register 0 would
    // be found in that pipeline's layout and this call would be accepted.
    EXPECT_EQ(refusal([&] { list->setConstants(0, words[0], 1, 0); }),
              "setConstants: register 0 is not in layout '(none bound)'");
    f.device->waitIdle(f.device->submit(list));
}

// drawIndexedPasses records what its drawIndexedWith calls record: passes
// of two pipelines (one adding colour, one drawing only where the stencil
// holds its reference), each setting its stencil reference where it says
// so and its own word of the draw's constants. It joins a run of draws,
// joins it again with the same passes and then with passes that differ
// from those only in a word, and after a viewport (no run to join) it
// starts one; colour and stencil come out as those of the calls.
TEST(CpuDevice, DrawIndexedPassesDrawsAsItsCalls) {
    Fixture f;
    // Adds to what is there and, where the stencil test passes, replaces the stencil value with
    // the reference. The second pipeline is a copy that keeps the stencil and draws only where it
    // equals the reference, so a wrong reference or a wrong pipeline in any pass shows up in the
    // colours.
    GraphicsPipelineDesc add = f.pipeline("t-consts-ps", Format::RGBA8, Format::D32S8);
    add.blend[0].enable = 1;
    add.blend[0].dstColour = BlendFactor::One;
    add.blend[0].dstAlpha = BlendFactor::One;
    add.stencilTest = 1;
    add.stencilPassOp = StencilOp::Replace;
    GraphicsPipelineDesc equal = add;
    equal.stencilPassOp = StencilOp::Keep;
    equal.stencilCompare = CompareOp::Equal;
    auto adding = f.device->graphicsPipeline(add);
    auto onEqual = f.device->graphicsPipeline(equal);
    const std::vector<Vertex> corners = {
        {-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    const std::uint32_t indices[3] = {0, 1, 2};
    auto vb = f.upload(corners.data(), corners.size() * sizeof(Vertex));
    auto ib = f.upload(indices, sizeof indices, "indices");
    const auto bits = [](float v) {
        std::uint32_t w;
        std::memcpy(&w, &v, 4);
        return w;
    };
    // The first word is not shown by the kernel; the other three become red, green and blue. The
    // passes replace the word at index 2, green, which is why the green sum tells the passes apart
    // while red and blue only count draws.
    const std::uint32_t words[4] = {0, bits(0.125f), bits(0.0f), bits(0.03125f)};
    // Pass 1 keeps the pipeline, pass 2 draws where the stencil holds 9
    // (which pass 1 wrote), pass 3 adds again and writes 5.
    const DrawPass passes[3] = {{nullptr, 9, bits(0.0625f)}, {onEqual.get(), -1, bits(0.125f)}, {adding.get(), 5, 0}};
    // Differs from passes in the word of its first pass alone. A run that compared only pipelines
    // and references, and took this for a repeat of the passes before, would add 0.0625 of green
    // too much.
    const DrawPass variant[3] = {{nullptr, 9, 0}, {onEqual.get(), -1, bits(0.125f)}, {adding.get(), 5, 0}};
    std::vector<std::uint8_t> colours[2];
    for (int fused = 0; fused < 2; ++fused) {
        auto target = f.target(Format::RGBA8, 4, 4);
        auto depth = f.target(Format::D32S8, 4, 4, "depth");
        CommandList* list = f.device->createCommandList();
        Targets t;
        t.colour[0].texture = target.get();
        t.colour[0].load = 1;
        t.depth.texture = depth.get();
        t.depth.load = 1;
        list->setTargets(t);
        drawOnto4x4(*list, *vb, corners.size(), *ib, sizeof indices);
        IndexedDrawWith d;
        d.pipeline = adding.get();
        d.stencilRef = 3;
        d.constants = words;
        d.constantCount = 4;
        d.indexCount = 3;
        list->drawIndexedWith(d); // starts the run the first passes join
        // The four rounds give four situations: join the run of the single draw, repeat the same
        // passes, repeat them with another word, and start anew after the viewport call has ended
        // the run.
        for (int time = 0; time < 4; ++time) {
            if (time == 3) list->setViewport(0, 0, 4, 4, 0, 1);
            const DrawPass* these = time == 2 ? variant : passes;
            if (fused == 1) {
                list->drawIndexedPasses(d, 2, these, 3);
                continue;
            }
            std::uint32_t own[4];
            // Each pass gets the draw's constants with one word replaced. The copy is made afresh
            // in every round, and own[2] is overwritten for each pass, so no word of an earlier
            // pass stays behind.
            std::memcpy(own, words, sizeof own);
            for (const DrawPass& p : std::span(these, 3)) {
                // The pass's pipeline and reference replace the draw's own even when they are null
                // and -1. Pass 1 so keeps the pipeline bound last, which is the adding one both
                // after the first draw and after pass 3 of the round before. Pass 2 sets no
                // reference and tests against the 9 of pass 1.
                IndexedDrawWith one = d;
                one.pipeline = p.pipeline;
                one.stencilRef = p.stencilRef;
                own[2] = p.word;
                one.constants = own;
                list->drawIndexedWith(one);
            }
        }
        // The stencil holds 5 (the last pass's): a draw where it does adds
        // the red that fills the channel.
        const std::uint32_t probe[4] = {0, bits(0.125f), 0, 0};
        IndexedDrawWith last = d;
        last.pipeline = onEqual.get();
        last.stencilRef = 5;
        last.constants = probe;
        list->drawIndexedWith(last);
        // Ends the use of the targets before the list is submitted, so the picture can be read
        // back afterwards.
        list->endTargets();
        f.device->waitIdle(f.device->submit(list));
        colours[fused] = f.read(*target);
    }
    EXPECT_EQ(colours[0], colours[1]);
    // Red 0.125 from each of the fourteen draws; green 0.0625 (pass 1,
    // 15.9 of 255) and 0.125 (pass 2, 31.9) in each call but the variant,
    // whose pass 1 adds none, each sum stored rounded: 16, 48, 64, 96, 96,
    // 128, 144, 176; blue 0.03125 (8.0) from each of the thirteen before the
    // probe.
    expectEveryTexel(colours[1], {255, 176, 104, 0});
    EXPECT_TRUE(f.device->debugMessages().empty());
}

// Draw records name their pipelines through a table the list keeps beside
// the objects it holds. Two hundred pipelines, more than that table has
// slots, so that later ones take the slots of earlier ones: each draw
// (through drawIndexedWith and drawIndexedPasses in turn, each setting its
// own pipeline) adds 1/255 to the channels its pipeline's write mask keeps,
// and every channel counts the draws whose mask keeps it, as when each
// pipeline is set by setPipeline.
TEST(CpuDevice, EachDrawSetsItsOwnPipelinePastTheHeldTable) {
    Fixture f;
    constexpr int kPipelines = 200;
    std::vector<std::shared_ptr<Pipeline>> pipelines;
    int expected[3] = {0, 0, 0};
    // The masks run through 1 + (k * 5) % 7: 1, 6, 4, 2, 7, 5, 3 and round again, so neighbouring
    // draws never share a mask and alpha is never written. In 200 draws that makes 113 for red and
    // 114 each for green and blue, all under 255, so no channel saturates and hides a miscount.
    for (int k = 0; k < kPipelines; ++k) {
        GraphicsPipelineDesc desc = f.pipeline("t-consts-ps", Format::RGBA8);
        desc.blend[0].enable = 1;
        desc.blend[0].dstColour = BlendFactor::One;
        desc.blend[0].writeMask = static_cast<std::uint8_t>(1 + k * 5 % 7);
        for (int c = 0; c < 3; ++c) expected[c] += desc.blend[0].writeMask >> c & 1;
        // The vector holds every pipeline until both pictures are read, so each of the 200 stays a
        // separate living object and no address is used twice.
        pipelines.push_back(f.device->graphicsPipeline(desc));
    }
    const std::vector<Vertex> corners = {
        {-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    const std::uint32_t indices[3] = {0, 1, 2};
    auto vb = f.upload(corners.data(), corners.size() * sizeof(Vertex));
    auto ib = f.upload(indices, sizeof indices, "indices");
    // One step of an 8-bit channel. Each draw raises a written channel by exactly 1, so the final
    // value is the number of draws whose mask let it through, and a draw made with another's
    // pipeline shifts the counts.
    const float step = 1.0f / 255.0f;
    std::uint32_t words[4] = {0, 0, 0, 0};
    for (int c = 1; c < 4; ++c) std::memcpy(&words[c], &step, 4);
    std::vector<std::uint8_t> colours[2];
    for (int fused = 0; fused < 2; ++fused) {
        auto target = f.target(Format::RGBA8, 4, 4);
        CommandList* list = f.device->createCommandList();
        Targets t;
        t.colour[0].texture = target.get();
        t.colour[0].load = 1;
        list->setTargets(t);
        drawOnto4x4(*list, *vb, corners.size(), *ib, sizeof indices);
        for (int k = 0; k < kPipelines; ++k) {
            IndexedDrawWith d;
            d.constants = words;
            d.constantCount = 4;
            d.indexCount = 3;
            if (fused == 0) {
                list->setPipeline(*pipelines[static_cast<std::size_t>(k)]);
                list->setConstants(0, words, 4, 0);
                list->drawIndexed(3, 0, 0, 1, 0);
            } else if (k % 2 == 0) {
                d.pipeline = pipelines[static_cast<std::size_t>(k)].get();
                list->drawIndexedWith(d);
            } else {
                // The pass brings its pipeline and the word for index 2. That word is the value
                // the constants already hold there, so odd draws add the same as even ones and
                // only the way the pipeline is passed differs.
                const DrawPass pass{pipelines[static_cast<std::size_t>(k)].get(), -1, words[2]};
                list->drawIndexedPasses(d, 2, &pass, 1);
            }
        }
        list->endTargets();
        f.device->waitIdle(f.device->submit(list));
        colours[fused] = f.read(*target);
    }
    EXPECT_EQ(colours[0], colours[1]);
    expectEveryTexel(colours[1], {expected[0], expected[1], expected[2]});
    EXPECT_TRUE(f.device->debugMessages().empty());
}

// Runs 8 x 8 x 2 = 128 groups that each leave a value in a storage buffer, on one worker and on
// three, then copies the buffer out to read it. The expected contents are the same for both,
// whichever worker ran a group.
TEST(CpuDevice, ComputeGroupsWriteStorage) {
    for (unsigned threads : {1u, 3u}) {
        Fixture f(threads);
        Device& d = *f.device;
        LayoutDesc layout;
        layout.name = "fill";
        layout.count = 1;
        layout.entries[0] = {LayoutEntryKind::StorageBuffer, 0, 0, 0};
        auto pso = d.computePipeline(layout, kernelCode("t-fill-cs"));
        BufferDesc bd;
        // One 32-bit word for each group: 128 words, 512 bytes.
        bd.size = 8 * 8 * 2 * 4;
        bd.usage = UseStorage;
        bd.initialUse = UseStorage;
        bd.name = "groups";
        auto buffer = d.createBuffer(bd, nullptr, 0);
        BufferDesc rd = bd;
        rd.memory = MemoryKind::Readback;
        auto back = d.createBuffer(rd, nullptr, 0);
        CommandList* list = d.createCommandList();
        list->setPipeline(*pso);
        list->setBuffer(0, buffer.get(), 0, 1);
        list->dispatch(8, 8, 2);
        // The groups write the buffer as storage; it has to be moved to the copy source state
        // before the copy reads it, and the transition stands between the two in the list.
        list->useBuffer(*buffer, UseCopySource);
        list->copyBuffer(*back, 0, *buffer, 0, bd.size);
        d.submit(list);
        std::uint32_t words[128];
        std::memcpy(words, back->mapped(), sizeof words);
        // Word i holds i + 1 and not i, so the first word can be told from one that was never
        // written and still reads zero.
        for (std::uint32_t i = 0; i < 128; ++i) ASSERT_EQ(words[i], i + 1) << i;
        EXPECT_TRUE(d.debugMessages().empty());
    }
}

// Faults found while a list runs: each named, the list runs to its end, and
// submit throws after the fence unless errors are only reported.
TEST(CpuDeviceValidation, OutOfOrderListsTargetReadsAndDestroyedEntries) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(1, reportOnly);
    Device& d = *f.device;
    auto colour = f.target(Format::RGBA8, 8, 8, "picture");
    // Two lists recorded in one order and submitted in the other.
    CommandList* first = d.createCommandList();
    // While recording, the texture goes from render target (0x4) to shader read (0xC0) here and on
    // to copy source (0x800) in the second list. Run the other way round, the second finds 0x4
    // where it expects 0xC0 and still leaves 0x800, so the first then finds 0x800 where it expects
    // 0x4. Hence two messages.
    first->use(*colour, UseShaderRead, -1);
    CommandList* second = d.createCommandList();
    second->beginScope("post");
    second->use(*colour, UseCopySource, -1);
    second->endScope();
    d.submit(second);
    d.submit(first);
    // Reading the messages also empties the store: every later count in this test covers what has
    // happened since the call before it.
    auto messages = d.debugMessages();
    ASSERT_EQ(messages.size(), 2u);
    // The number is the command's place in its own list. Here the beginScope is command 0, so the
    // use is #1; in the other list the use comes first and is #0.
    EXPECT_EQ(messages[0].text, "use #1 in scope 'post': texture 'picture' mip 0 is in state 0x4, not the 0xC0 its "
                                "transition starts from (lists submitted out of order?)");
    EXPECT_EQ(messages[1].text, "use #0 in scope '(none)': texture 'picture' mip 0 is in state 0x800, not the 0x4 "
                                "its transition starts from (lists submitted out of order?)");
    EXPECT_TRUE(messages[0].isError);
    // The debug layer's numbers of the same faults.
    EXPECT_EQ(messages[0].id, 527); // the barrier's before and after do not match
    EXPECT_EQ(messages[1].id, 527);

    // A texture read while it is a render target.
    auto target = f.target(Format::RGBA8, 8, 8, "target");
    auto source = f.target(Format::RGBA8, 8, 8, "still drawn");
    auto set = d.createDescriptorSet(2, "views");
    const std::int8_t all = -1;
    set->set(0, source.get(), all, false);
    GraphicsPipelineDesc read = f.pipeline("t-read-ps", Format::RGBA8);
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 0, 0, 0, 0}, {3, -1, 0, 1, 0, 0, 0, 0}, {-1, 3, 0, 1, 0, 0, 0, 0}};
    // Shaders index one heap, so an entry's index is the set's base plus its slot. It is handed to
    // the kernel as the first constant; slot 1 below is base + 1.
    const std::uint32_t index = set->baseIndex();
    f.draw(target.get(), nullptr, read, tri, [&](CommandList& l) { l.setConstants(0, &index, 1, 0); });
    messages = d.debugMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "draw #6 in scope '(none)': texture 'still drawn' is read through a shader-read view "
                                "while mip 0 is in state 0x4");
    EXPECT_EQ(messages[0].id, 538); // a subresource in the wrong state

    // A heap entry whose texture is gone.
    {
        // The texture's last owner ends with this block while the set's entry stays. The entry
        // must therefore not keep the texture alive, and a read through it has to notice that it
        // is gone.
        auto gone = f.target(Format::RGBA8, 8, 8, "gone");
        set->set(1, gone.get(), all, false);
    }
    const std::uint32_t goneIndex = set->baseIndex() + 1;
    f.draw(target.get(), nullptr, read, tri, [&](CommandList& l) { l.setConstants(0, &goneIndex, 1, 0); });
    messages = d.debugMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              "draw #6 in scope '(none)': heap index " + std::to_string(goneIndex) + " names a destroyed resource");
    EXPECT_EQ(messages[0].id, 958);   // an invalid resource
    EXPECT_EQ(f.read(*target)[3], 0); // the fault read 0

    // Without report-only the submit throws the debug layer's text after the fence.
    Fixture strict;
    auto t2 = strict.target(Format::RGBA8, 8, 8, "t2");
    CommandList* l1 = strict.device->createCommandList();
    l1->use(*t2, UseShaderRead, -1);
    CommandList* l2 = strict.device->createCommandList();
    l2->use(*t2, UseCopySource, -1);
    try {
        strict.device->submit(l2);
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.hr, kAbort);
        EXPECT_EQ(std::string(e.what()).substr(0, 80),
                  "the debug layer: 1 error(s), the first is use #0 in scope '(none)': texture 't2'");
    }
    // The value has moved on although submit threw: code that catches the error can still wait for
    // this fence without hanging. The fault also leaves the device usable, as the next submit
    // finds its own error.
    EXPECT_EQ(strict.device->completedValue(), 1u); // the list ran to its end and was fenced
    EXPECT_EQ(refusal([&] { strict.device->submit(l1); }).substr(0, 30), "the debug layer: 1 error(s), t");
}

// Adds one piece of state between draws, so each draw gets one check further than the one before.
// A draw reports the first thing it lacks and stops: draw #0 also has no viewport or scissor, and
// names only the pipeline.
TEST(CpuDeviceValidation, DrawsWithoutStateOrWithOtherFormats) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(1, reportOnly);
    Device& d = *f.device;
    auto colour = f.target(Format::RGBA16F, 4, 4, "hdr");
    CommandList* list = d.createCommandList();
    // Commands of every kind are counted, which gives the numbers in the messages: draw 0,
    // setPipeline 1, draw 2, setViewport 3, draw 4, setScissor 5, setTargets 6, draw 7.
    list->draw(3, 0, 1, 0);
    auto pso = d.graphicsPipeline(f.pipeline("t-ps", Format::RGBA8));
    list->setPipeline(*pso);
    list->draw(3, 0, 1, 0);
    list->setViewport(0, 0, 4, 4, 0, 1);
    list->draw(3, 0, 1, 0);
    list->setScissor(0, 0, 4, 4);
    Targets t;
    t.colour[0].texture = colour.get();
    list->setTargets(t);
    // Everything is set by now, but the target is RGBA16F and the pipeline was made for RGBA8.
    list->draw(3, 0, 1, 0);
    d.submit(list);
    const auto messages = d.debugMessages();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].text, "draw #0 in scope '(none)': no graphics pipeline is set");
    EXPECT_EQ(messages[1].text, "draw #2 in scope '(none)': no viewport is set");
    EXPECT_EQ(messages[2].text, "draw #4 in scope '(none)': no scissor is set");
    EXPECT_EQ(messages[3].text, "draw #7 in scope '(none)': the bound targets' formats are not the pipeline's");
    // The pipeline state not set, none for the viewport and the scissor (that
    // layer draws nothing without them and says nothing), the format mismatch.
    const std::int32_t ids[] = {1045, 0, 0, 613};
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(messages[k].id, ids[k]) << k;

    // drawIndexedWith calls one after another are recorded together, and
    // each draw is still a command of its own in the reports: the second
    // and third share the fault's text and keep their own numbers, and the
    // command after them counts them both.
    list = d.createCommandList();
    // The list before had pipeline, viewport, scissor and targets set, and still the first draw
    // here has no pipeline: state ends with its list.
    IndexedDrawWith draw;
    draw.indexCount = 3;
    list->drawIndexedWith(draw);
    draw.pipeline = pso.get();
    list->drawIndexedWith(draw);
    draw.pipeline = nullptr;
    list->drawIndexedWith(draw);
    list->setViewport(0, 0, 4, 4, 0, 1);
    list->drawIndexedWith(draw);
    d.submit(list);
    const auto texts = [&] {
        std::vector<std::string> out;
        for (const DebugMessage& m : d.debugMessages()) out.push_back(m.text);
        return out;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"drawIndexed #0 in scope '(none)': no graphics pipeline is set",
                                                 "drawIndexed #1 in scope '(none)': no viewport is set",
                                                 "drawIndexed #2 in scope '(none)': no viewport is set",
                                                 "drawIndexed #4 in scope '(none)': no scissor is set"}));

    // drawIndexedPasses joins them in one record and each of its passes is
    // a command of its own.
    list = d.createCommandList();
    const std::uint32_t four[4] = {};
    draw.pipeline = pso.get();
    draw.constants = four;
    draw.constantCount = 4;
    list->drawIndexedWith(draw);
    const DrawPass twice[2] = {{nullptr, -1, 0}, {pso.get(), 1, 0}};
    // The draw handed in is a template for the two passes and is no command itself. The first draw
    // is #0, the passes #1 and #2, the viewport #3, and the last draw #4.
    list->drawIndexedPasses(draw, 0, twice, 2);
    list->setViewport(0, 0, 4, 4, 0, 1);
    list->drawIndexedWith(draw);
    d.submit(list);
    EXPECT_EQ(texts(), (std::vector<std::string>{"drawIndexed #0 in scope '(none)': no viewport is set",
                                                 "drawIndexed #1 in scope '(none)': no viewport is set",
                                                 "drawIndexed #2 in scope '(none)': no viewport is set",
                                                 "drawIndexed #4 in scope '(none)': no scissor is set"}));
}

// A pass may bind a target some of its draws do not write: a pipeline of
// fewer targets draws into the first bound ones and leaves the rest; the
// formats it names must still be the bound ones, and a pipeline of more
// targets than are bound is refused.
TEST(CpuDeviceValidation, APipelineDrawsIntoTheFirstOfMoreBoundTargets) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 1, 0, 0, 1}, {3, -1, 0, 1, 1, 0, 0, 1}, {-1, 3, 0, 1, 1, 0, 0, 1}};
    const struct {
        std::uint32_t formats;
        Format format;
        std::uint32_t bound;
        bool drawn;
    } cases[] = {{1, Format::RGBA8, 2, true},
                 {1, Format::RGBA8, 1, true},
                 {1, Format::RGBA16F, 2, false},
                 {2, Format::RGBA8, 1, false}};
    // Each case gets its own device, so messages and targets of one cannot reach the next. The two
    // refused cases are a format that differs from the bound one and a second format with nothing
    // bound for it.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.formats << " formats, " << c.bound << " bound");
        Fixture f(1, reportOnly);
        Device& d = *f.device;
        auto first = f.target(Format::RGBA8, 4, 4, "first");
        auto second = f.target(Format::RGBA8, 4, 4, "second");
        f.clear(*first, 0, 0, 0, 0);
        // The second target is cleared to blue and the triangle is red. Any write of the pipeline
        // into the second target would thus change both channels checked at the end.
        f.clear(*second, 0, 0, 1, 1);
        auto vb = f.upload(tri.data(), tri.size() * sizeof(Vertex));
        const VertexBufferBinding binding{vb.get(), 0, static_cast<std::uint32_t>(tri.size() * sizeof(Vertex)),
                                          sizeof(Vertex)};
        GraphicsPipelineDesc desc = f.pipeline("t-ps", c.format);
        if (c.formats == 2) desc.colourFormats[1] = Format::RGBA8;
        auto pso = d.graphicsPipeline(desc);
        CommandList* list = d.createCommandList();
        Targets t;
        t.colour[0].texture = first.get();
        if (c.bound == 2) t.colour[1].texture = second.get();
        list->setTargets(t);
        list->setViewport(0, 0, 4, 4, 0, 1);
        list->setScissor(0, 0, 4, 4);
        list->setPipeline(*pso);
        list->setVertexBuffers(0, &binding, 1);
        list->draw(3, 0, 1, 0);
        d.waitIdle(d.submit(list));
        const auto messages = d.debugMessages();
        if (c.drawn) {
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, "draw #5 in scope '(none)': the bound targets' formats are not the pipeline's");
        }
        const auto a = f.read(*first), b = f.read(*second);
        // The first target turns red only in the drawn cases and otherwise keeps its clear of 0,
        // so a refused draw is seen to write nothing. The second is checked in all cases, bound or
        // not.
        for (std::size_t i = 0; i < a.size(); i += 4) {
            EXPECT_EQ(a[i], c.drawn ? 255 : 0);
            EXPECT_EQ(b[i + 2], 255); // the second target keeps its clear
            EXPECT_EQ(b[i], 0);
        }
    }
}

TEST(CpuDeviceValidation, VertexReadsPastTheBufferReadZero) {
    DeviceOptions reportOnly;
    reportOnly.debugReportOnly = true;
    Fixture f(1, reportOnly);
    auto colour = f.target(Format::RGBA8, 4, 4, "c");
    f.clear(*colour, 0, 0, 0, 0);
    const std::vector<Vertex> tri = {{-1, -1, 0, 1, 1, 1, 1, 1}, {3, -1, 0, 1, 1, 1, 1, 1}, {-1, 3, 0, 1, 1, 1, 1, 1}};
    GraphicsPipelineDesc p = f.pipeline("t-ps", Format::RGBA8);
    // The callback is given the list after the draw's own setup, so the buffer bound in it
    // replaces the full one. The new buffer does hold three vertices; the binding covers two, and
    // it is the binding's size that bounds the read of the third.
    f.draw(colour.get(), nullptr, p, tri, [&](CommandList& l) {
        // a binding one vertex short
        auto vb = f.upload(tri.data(), sizeof(Vertex) * 3, "short");
        const VertexBufferBinding b{vb.get(), 0, sizeof(Vertex) * 2, sizeof(Vertex)};
        l.setVertexBuffers(0, &b, 1);
    });
    const auto messages = f.device->debugMessages();
    // More than one message may come from the draw, so only the first is looked at, and only once
    // there is one.
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].text.substr(0, 60), "draw #6 in scope '(none)': buffer 'short' is read past its e");
    EXPECT_EQ(messages[0].id, 210); // the vertex buffer is too small
}

// Takes a swap chain through its refusals and one shown picture. On this device a picture is shown
// by calling the sink, so the counter it raises tells whether a present went through.
TEST(CpuSwapchain, SinkAndRefusals) {
    Fixture f;
    Device& d = *f.device;
    SwapchainDesc sd;
    sd.width = 4;
    sd.height = 2;
    EXPECT_EQ(refusal([&] { makeSwapchain(d, sd); }),
              "Swapchain::create: the CPU reference device shows pictures through a sink; the description has none");
    std::uint64_t pictures = 0;
    sd.sink = [&](std::uint64_t n, std::uint32_t w, std::uint32_t h, std::uint32_t pitch, const std::uint8_t* bytes) {
        // Pictures are numbered from 0 in the order shown, which is what the counter holds before
        // it is raised. The pitch is 4 texels of 4 bytes with no padding.
        EXPECT_EQ(n, pictures);
        EXPECT_EQ(w, 4u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(pitch, 16u);
        EXPECT_EQ(bytes[0], 255);
        ++pictures;
    };
    sd.bufferCount = 5;
    EXPECT_EQ(refusal([&] { makeSwapchain(d, sd); }), "Swapchain::create: bufferCount is 2 to 4");
    sd.bufferCount = 2;
    sd.maxLatency = 2;
    auto chain = makeSwapchain(d, sd);
    EXPECT_TRUE(chain->tearingAvailable());
    EXPECT_TRUE(chain->waitFrameLatency(0));
    Texture* back = chain->backBuffer();
    EXPECT_TRUE(back->isBorrowed());
    CommandList* list = d.createCommandList();
    list->use(*back, UseRenderTarget, -1);
    const float red[4] = {1, 0, 0, 1};
    list->clearColour(*back, red);
    d.submit(list);
    // The list left the back buffer as a render target. The present is refused and shows nothing:
    // the counter is still 0 when the good present below brings it to 1.
    EXPECT_EQ(refusal([&] { chain->present(PresentMode::VSync); }),
              "Swapchain::present: the back buffer is not in the present state (use(UsePresent) is its last use)");
    list = d.createCommandList();
    list->use(*back, UsePresent, -1);
    d.submit(list);
    EXPECT_FALSE(chain->present(PresentMode::Tearing));
    EXPECT_EQ(pictures, 1u);
    // After a present the chain hands out another buffer. A pointer from backBuffer() is for one
    // frame and has to be fetched again for the next.
    EXPECT_NE(chain->backBuffer(), back);
    EXPECT_EQ(chain->frameStats(0).state, 0);
    EXPECT_FALSE(chain->displayTiming().valid);
    // A shared owner of the buffer makes the resize fail, as the old buffers are to be released by
    // it. The plain pointer taken earlier does not count as an owner, and resetting the held one
    // is enough for the resize below to succeed.
    auto held = chain->backBuffer()->shared_from_this();
    EXPECT_EQ(refusal([&] { chain->resize(8, 8); }),
              "Swapchain::resize: a back buffer is still held or retired elsewhere (the buffers are the swap chain's "
              "own)");
    held.reset();
    EXPECT_EQ(refusal([&] { chain->resize(0, 8); }), "Swapchain::resize: the size is 0");
    chain->resize(8, 6);
    EXPECT_EQ(chain->width(), 8u);
}

// A device that runs its lists on its own thread: they run in the order
// submitted, a wait returns once its fence's list has run, a fault found as
// a list runs is thrown from the next wait, and the pictures are the bytes
// the lists give on a device that runs them at submit.
TEST(CpuDevice, QueuedListsRunInOrderBehindTheCaller) {
    std::vector<std::uint8_t> pictures[2];
    // Runs the same 24 clears on a device that works inside submit and on one with its own thread.
    // Each clear overwrites the last, so the picture shows which list ran last: 23 / 32 of red is
    // 183 of 255, and any other list at the end would leave another value.
    for (const bool queued : {false, true}) {
        DeviceOptions options;
        options.queued = queued;
        Fixture f(4, options);
        Device& d = *f.device;
        auto colour = f.target(Format::RGBA8, 1024, 1024, "picture");
        std::uint64_t last = 0;
        for (int i = 0; i < 24; ++i) {
            CommandList* list = d.createCommandList();
            list->use(*colour, UseRenderTarget, -1);
            const float c[4] = {static_cast<float>(i) / 32.0f, 1.0f - static_cast<float>(i) / 32.0f, 0.5f, 1.0f};
            list->clearColour(*colour, c);
            // Returns the texture to its first state, so each list begins where the one before it
            // ended. This holds only if the lists run in the order they were submitted.
            list->use(*colour, colour->desc().initialUse, -1);
            const std::uint64_t v = d.submit(list);
            EXPECT_EQ(v, last + 1);
            last = v;
        }
        // A signal takes a fence value of its own, one past the last list's, and completes after
        // all lists queued before it.
        const std::uint64_t signalled = d.signal();
        EXPECT_EQ(signalled, last + 1);
        d.waitIdle(signalled);
        EXPECT_EQ(d.completedValue(), signalled);
        pictures[queued ? 1 : 0] = f.read(*colour);
    }
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    EXPECT_EQ(pictures[1][0], pictures[0][0]) << "the last list's colour";
    EXPECT_TRUE(pictures[1] == pictures[0]);

    DeviceOptions queued;
    queued.queued = true;
    Fixture strict(1, queued);
    auto t = strict.target(Format::RGBA8, 8, 8, "t");
    CommandList* l1 = strict.device->createCommandList();
    l1->use(*t, UseShaderRead, -1);
    CommandList* l2 = strict.device->createCommandList();
    l2->use(*t, UseCopySource, -1);
    // This submit returns before the fault can be thrown from it, so the error belongs to the
    // wait. Once that wait has thrown, the error is used up, and the submit of the first list
    // below goes through.
    const std::uint64_t v = strict.device->submit(l2); // the fault is found as it runs
    EXPECT_EQ(refusal([&] { strict.device->waitIdle(v); }).substr(0, 30), "the debug layer: 1 error(s), t");
    EXPECT_EQ(strict.device->completedValue(), v) << "the list ran to its end and was fenced";
    const std::uint64_t w = strict.device->submit(l1); // the first list's fault, again
    EXPECT_EQ(refusal([&] { strict.device->waitIdle(w); }).substr(0, 30), "the debug layer: 1 error(s), t");
}

// A fault a queued list meets as it runs, once that list is done, is thrown
// from the next submit (which still queues its list), once.
TEST(CpuDevice, AQueuedListsFaultIsThrownFromTheNextSubmit) {
    DeviceOptions queued;
    queued.queued = true;
    Fixture f(1, queued);
    auto t = f.target(Format::RGBA8, 8, 8, "t");
    // Recorded in one order and submitted in the other: the second list's
    // transition starts from a state the first leaves.
    CommandList* first = f.device->createCommandList();
    first->use(*t, UseShaderRead, -1);
    CommandList* second = f.device->createCommandList();
    second->use(*t, UseCopySource, -1);
    const std::uint64_t v = f.device->submit(second);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls the completed value rather than calling waitIdle, because the wait would throw the
    // fault itself and leave nothing for the next submit. The ten-second limit ends the loop if
    // the list never finishes; the ASSERT after it then stops the test.
    while (f.device->completedValue() < v && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(f.device->completedValue(), v);
    CommandList* next = f.device->createCommandList();
    EXPECT_EQ(refusal([&] { f.device->submit(next); }).substr(0, 30), "the debug layer: 1 error(s), t");
    // The first list took v, the list of the throwing submit v + 1, and this signal v + 2. Had the
    // submit dropped its list, the signal would be v + 1.
    const std::uint64_t after = f.device->signal();
    EXPECT_EQ(after, v + 2) << "the list of the submit that threw was queued all the same";
    EXPECT_NO_THROW(f.device->waitIdle(after)) << "the fault was thrown once";
    const std::uint64_t w = f.device->submit(first); // its own fault, from its wait
    EXPECT_EQ(refusal([&] { f.device->waitIdle(w); }).substr(0, 30), "the debug layer: 1 error(s), t");
}

// On a device that runs its lists behind the caller a presented picture is
// shown once its drawing is done: at showFinished (without a wait only when
// the drawing is done), at the next present, at a resize or when the swap
// chain goes, each once and in order.
TEST(CpuSwapchain, QueuedPresentsShowFinishedPicturesInOrder) {
    DeviceOptions queued;
    queued.queued = true;
    Fixture f(2, queued);
    Device& d = *f.device;
    std::vector<std::uint8_t> shownRed;
    SwapchainDesc sd;
    sd.width = 64;
    sd.height = 64;
    sd.bufferCount = 3;
    sd.sink = [&](std::uint64_t n, std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t* bytes) {
        EXPECT_EQ(n, shownRed.size());
        shownRed.push_back(bytes[0]);
    };
    auto chain = makeSwapchain(d, sd);
    // Draws and presents one picture filled with a single red value, which the sink later reads
    // from the first byte. The back buffer is fetched anew on each call, so the lambda also works
    // after a present or a resize.
    const auto draw = [&](float red) {
        Texture& back = *chain->backBuffer();
        CommandList* list = d.createCommandList();
        list->use(back, UseRenderTarget, -1);
        const float c[4] = {red, 0, 0, 1};
        list->clearColour(back, c);
        list->use(back, UsePresent, -1);
        d.submit(list);
        chain->present(PresentMode::Immediate);
    };
    draw(1.0f);
    EXPECT_TRUE(shownRed.empty()) << "not shown at its present";
    chain->showFinished(true);
    EXPECT_EQ(shownRed, std::vector<std::uint8_t>{255});
    chain->showFinished(true);
    EXPECT_EQ(shownRed.size(), 1u) << "shown once";
    draw(0.5f);
    // Waiting completes the drawing and shows nothing. The call with false below then finds the
    // picture finished and may show it without waiting.
    d.waitIdle(d.signal());
    chain->showFinished(false);
    EXPECT_EQ(shownRed, (std::vector<std::uint8_t>{255, 128})) << "drawn: shown without a wait";
    // Two presents with no showFinished between them: the second brings out the first picture, 0,
    // and leaves its own, 64, waiting. The resize then has to show that one before it replaces the
    // buffers.
    draw(0.0f);
    draw(64.0f / 255.0f);
    EXPECT_EQ(shownRed, (std::vector<std::uint8_t>{255, 128, 0})) << "the next present shows the last first";
    chain->resize(32, 32);
    EXPECT_EQ(shownRed, (std::vector<std::uint8_t>{255, 128, 0, 64})) << "a resize shows the waiting picture first";
    draw(1.0f);
    // Destroying the chain calls the sink once more. The vector the sink writes to is declared
    // before the chain, so it is still there even when the chain goes at the end of the scope.
    chain.reset();
    EXPECT_EQ(shownRed, (std::vector<std::uint8_t>{255, 128, 0, 64, 255}))
        << "the swap chain shows its last as it goes";
}

// A compute kernel that holds the list it runs in until the test opens its
// gate (or ten seconds pass, so that a fault cannot hang the tests): the
// list is then certainly still running.
std::atomic<bool> gateEntered{false}, gateOpen{false};

// Raises one flag to say it is running and then sleeps in short steps until the other is set. It
// runs on a device thread while the test reads and writes the flags, which is why both are atomic.
void gateKernel(const KernelContext&, std::uint32_t, std::uint32_t, std::uint32_t) {
    gateEntered = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gateOpen && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Returns whether the kernel was reached within ten seconds; false on a timeout, which the caller
// turns into a failure.
bool waitForGate() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!gateEntered && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return gateEntered;
}

// While a queued list is held in its middle: its fence is not complete, a
// present of the picture it draws is not shown without a wait, and a signal
// behind it waits for it. Opened while the caller waits for its fence, the
// wait returns once it has run; waits for values equal to the completed one
// return at once, and the picture is shown without a wait once drawn.
TEST(CpuSwapchain, APictureIsShownOnlyOnceTheListDrawingItHasRun) {
    // Static, so the table outlives the test body, whatever the registry keeps of it.
    static const KernelInfo gate[1] = {{"t-gate-cs", Stage::Compute, nullptr, nullptr, gateKernel, 0, 0}};
    registerKernels(gate);
    // The flags are shared by the whole program, so they are put back before use. A gate left open
    // would let the list run through, and the checks on a held list would fail or pass by chance.
    gateEntered = false;
    gateOpen = false;
    DeviceOptions queued;
    queued.queued = true;
    Fixture f(2, queued);
    Device& d = *f.device;
    LayoutDesc layout;
    layout.name = "gate";
    auto pso = d.computePipeline(layout, kernelCode("t-gate-cs"));
    std::vector<std::uint8_t> shownRed;
    SwapchainDesc sd;
    sd.width = 16;
    sd.height = 16;
    sd.bufferCount = 2;
    sd.sink = [&](std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t* bytes) {
        shownRed.push_back(bytes[0]);
    };
    auto chain = makeSwapchain(d, sd);
    // Gives the test a known completed value to compare with while the list is held.
    const std::uint64_t before = d.signal();
    d.waitIdle(before);
    ASSERT_EQ(d.completedValue(), before);

    Texture& back = *chain->backBuffer();
    CommandList* list = d.createCommandList();
    list->setPipeline(*pso);
    // The gate stands before the clear in the same list, so while it is shut the picture cannot
    // have been drawn yet. The present is called after the submit and does not wait for it.
    list->dispatch(1, 1, 1);
    list->use(back, UseRenderTarget, -1);
    const float red[4] = {1, 0, 0, 1};
    list->clearColour(back, red);
    list->use(back, UsePresent, -1);
    const std::uint64_t drawn = d.submit(list);
    EXPECT_EQ(drawn, before + 1);
    chain->present(PresentMode::Immediate);
    // Without this the checks below could run before the list has started, and would then say
    // nothing about a list held halfway.
    ASSERT_TRUE(waitForGate());
    EXPECT_EQ(d.completedValue(), before) << "the list is held: its fence is not complete";
    chain->showFinished(false);
    EXPECT_TRUE(shownRed.empty()) << "not drawn yet: not shown without a wait";
    const std::uint64_t after = d.signal();
    EXPECT_EQ(after, drawn + 1);
    EXPECT_EQ(d.completedValue(), before) << "a signal behind the held list";

    // Opens the gate from another thread a little later, as this thread is about to block in
    // waitIdle. Opening it here first would let the list finish before the wait began.
    std::thread opener([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        gateOpen = true;
    });
    d.waitIdle(drawn); // returns once the list has run, opened while it waits
    opener.join();
    // At least, not exactly: the signal queued behind the list may have completed too by the time
    // the value is read.
    EXPECT_GE(d.completedValue(), drawn);
    d.waitIdle(after);
    EXPECT_EQ(d.completedValue(), after);
    d.waitIdle(after); // a value equal to the completed one
    d.waitIdle(drawn);
    EXPECT_TRUE(shownRed.empty()) << "waits show nothing";
    chain->showFinished(false);
    EXPECT_EQ(shownRed, std::vector<std::uint8_t>{255}) << "drawn: shown without a wait";
    chain->showFinished(false);
    chain->showFinished(true);
    EXPECT_EQ(shownRed.size(), 1u) << "shown once";

    // A picture whose fence is exactly the completed value is drawn.
    Texture& next = *chain->backBuffer();
    CommandList* second = d.createCommandList();
    second->use(next, UseRenderTarget, -1);
    const float grey[4] = {0.5f, 0, 0, 1};
    second->clearColour(next, grey);
    second->use(next, UsePresent, -1);
    // No gate is in this list. The wait brings the completed value to exactly this fence, so
    // showFinished(false) must count a picture as drawn when its fence equals the completed value,
    // not only when it is below it.
    const std::uint64_t last = d.submit(second);
    chain->present(PresentMode::Immediate);
    d.waitIdle(last);
    ASSERT_EQ(d.completedValue(), last);
    chain->showFinished(false);
    EXPECT_EQ(shownRed, (std::vector<std::uint8_t>{255, 128})) << "its fence complete: shown without a wait";
}

// Checks what a program sees through the factory when only the CPU backend is built in: the
// adapters listed, the refusals of other backends, the adapter choice and the thread count taken
// from the environment.
TEST(RhiFactory, BuiltInBackendAndThreads) {
    EXPECT_EQ(builtInBackend(), Backend::Cpu);
    EXPECT_EQ(listAdapters(), std::vector<std::string>{"Varnel CPU reference device"});
    EXPECT_EQ(refusal([] { Device::create(Backend::D3D12, {}); }),
              "Device::create: the Direct3D 12 backend is not built into this program");
    try {
        Device::create(Backend::Metal, {});
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.hr, kUnsupported);
        // The text of an error carries the source path and line it was thrown from. Only the end
        // of the path is searched for, so the folder the sources lie in does not matter.
        EXPECT_NE(std::string(e.what()).find("/src/rhi/factory/factory.cpp:"), std::string::npos) << e.what();
    }
    DeviceOptions options;
    options.adapter = "cpu";
    EXPECT_EQ(Device::create(Backend::Cpu, options)->backend(), Backend::Cpu);
    options.adapter = "1";
    EXPECT_EQ(refusal([&] { Device::create(Backend::Cpu, options); }), "adapter '1': no hardware adapter matches");
    const char* old = std::getenv("VARNEL_DEVICE_THREADS");
    // Copied before the first setenv, which may change or release the text getenv pointed to.
    // Afterwards old is only compared with null.
    const std::string kept = old != nullptr ? old : "";
    ::setenv("VARNEL_DEVICE_THREADS", "17", 1);
    // One past the largest count of 16. The variable is read when a device is created, so setting
    // it between two creates is enough to change the outcome.
    EXPECT_EQ(refusal([] { Device::create(Backend::Cpu, {}); }),
              "Device::create: VARNEL_DEVICE_THREADS is '17'; it is a count of 1 to 16");
    ::setenv("VARNEL_DEVICE_THREADS", "3", 1);
    EXPECT_NO_THROW(Device::create(Backend::Cpu, {}));
    // The environment belongs to the whole process, so later tests would otherwise run with three
    // threads. A variable that was not set is removed again rather than left as an empty text,
    // which is a different state.
    if (old != nullptr)
        ::setenv("VARNEL_DEVICE_THREADS", kept.c_str(), 1);
    else
        ::unsetenv("VARNEL_DEVICE_THREADS");
    Fixture f;
    SwapchainDesc sd;
    sd.width = 2;
    sd.height = 2;
    sd.sink = [](std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t*) {};
    // The factory's own create accepts the CPU device and hands back a swap chain; the other tests
    // make theirs with makeSwapchain.
    EXPECT_NE(Swapchain::create(*f.device, sd), nullptr);
}

} // namespace
} // namespace varnel::rhi::cpu::test
