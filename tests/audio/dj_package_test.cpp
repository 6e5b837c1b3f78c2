#include "audio/dj_package.hpp"

#include "assets/game/game_files.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"

#include <gtest/gtest.h>

namespace varnel::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
std::uint32_t word(const Bytes& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

TEST(DjPackage, HeadOfSeventyClips) {
    const Bytes package = test::djPackage();
    const auto clips = parseDjHead(package, package.size());
    ASSERT_TRUE(clips.ok) << clips.error;
    ASSERT_EQ(clips.value.size(), 70u);
    EXPECT_EQ(clips.value[0].start, 288u);
    EXPECT_EQ(clips.value[2].length, 768u);
    EXPECT_EQ(clips.value[69].start + clips.value[69].length, package.size());
}

TEST(DjPackage, HeadRefusals) {
    const Bytes good = test::djPackage();
    const struct {
        const char* name;
        std::function<void(Bytes&, std::uint64_t&)> change;
        const char* error;
    } cases[] = {
        {"words 6 and 7 equal", [](Bytes& b, std::uint64_t&) { put32(b, 4 * 7, word(b, 4 * 6)); },
         "the DJ package's clip 5 ends before it starts"},
        {"0x1F0 bytes", [](Bytes& b, std::uint64_t&) { put32(b, 8, word(b, 4) + 0x1F0); },
         "the DJ package's clip 0 is not whole runs of 0x100 bytes"},
        {"0x200 bytes", [](Bytes& b, std::uint64_t&) { put32(b, 8, word(b, 4) + 0x200); }, ""},
        {"one byte past the entry", [](Bytes&, std::uint64_t& size) { --size; },
         "the DJ package's clip 69 ends past the entry"},
        {"287 bytes", [](Bytes& b, std::uint64_t&) { b.resize(287); }, "the DJ package's head is 287 bytes, not 288"},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        std::uint64_t size = b.size();
        c.change(b, size);
        const auto clips =
            parseDjHead(std::span<const std::uint8_t>(b).first(std::min<std::size_t>(b.size(), 288)), size);
        EXPECT_EQ(clips.error, c.error) << c.name;
    }
}

TEST(DjPackage, ReadFromTheDisc) {
    const auto open = [](test::SyntheticDisc& disc) {
        auto files = disc.fileSystem();
        auto game = assets::GameFiles::create(std::move(files), disc.row());
        if (!game.ok) throw std::runtime_error(game.error);
        return std::move(game.value);
    };
    test::SyntheticDisc disc;
    disc.put32(kDjPackageWordAddress, 1130);
    disc.setEntry(1130, test::djPackage());
    auto image = assets::parseExecutable(disc.executableBytes());
    ASSERT_TRUE(image.ok) << image.error;
    auto game = open(disc);
    const auto package = readDjPackage(image.value, *game->archive);
    ASSERT_TRUE(package.ok) << package.error;
    EXPECT_EQ(package.value.entry, 1130u);
    EXPECT_EQ(package.value.clips.size(), 70u);

    disc.setEntry(1130, Bytes(287, 0));
    game = open(disc);
    EXPECT_EQ(readDjPackage(image.value, *game->archive).error,
              "the DJ package (entry 1130): the entry is shorter than its head");
    disc.setPackedEntry(1130, test::djPackage());
    game = open(disc);
    EXPECT_EQ(readDjPackage(image.value, *game->archive).error, "the DJ package (entry 1130): the entry is compressed");
    const assets::ExecutableImage empty;
    EXPECT_EQ(readDjPackage(empty, *game->archive).error,
              "the DJ package's entry: executable: a read of 4 bytes at 0x312500 is not in the bytes the file holds");
}

} // namespace
} // namespace varnel::audio
