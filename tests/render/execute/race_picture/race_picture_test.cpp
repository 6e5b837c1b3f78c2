// The default race's tick 600 drawn through the scene drawer and the frame
// recorder on the CPU reference device, in the optimised builds only (whole
// pictures of a race stepped 600 ticks; ctest label race-end): its pinned
// digest (tests/pins/race_pins.txt), the same bits for 1, 2, 4, 8 and 16
// device threads and for the scene staged in 8 MiB steps and uploaded at once, the
// scene colour alone with anti-aliasing off, and the same tick graded, faded
// and blurred.
#include "race_picture.hpp"

#include "support/demo_disc_suite.hpp"
#include "support/process.hpp"
#include "support/race_pins.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/files.hpp"
#include "core/number_text.hpp"
#include "core/png.hpp"
#include "render/frame/depth_of_field.hpp"
#include "render/frame/stream_file.hpp"

namespace varnel::render {
namespace {

// The synthetic disc, written once for the suite, and the pins.
class RacePicture : public varnel::test::DemoDiscSuite {
protected:
    void SetUp() override {
        if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
        pins = varnel::test::readRacePins();
        ASSERT_FALSE(pins.empty());
        disc = dir_->path() / "disc";
    }
    std::filesystem::path disc;
    decltype(varnel::test::readRacePins()) pins;
};

TEST_F(RacePicture, Tick600GivesItsPinForOneToSixteenThreadsAndTheStagedUpload) {
    const auto one = tools::drawRacePicture(disc, 600, 1, false);
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.value.width, 640u);
    EXPECT_EQ(one.value.height, 448u);
    EXPECT_EQ(one.value.checks, "") << "the resolve inputs and the HUD target of every picture drawn";
    for (const unsigned threads : {2u, 4u, 8u, 16u}) {
        const auto again = tools::drawRacePicture(disc, 600, threads, false);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.value.digest, one.value.digest) << "1 and " << threads << " threads";
    }
    const auto staged = tools::drawRacePicture(disc, 600, 1, true);
    ASSERT_TRUE(staged.ok) << staged.error;
    EXPECT_EQ(staged.value.digest, one.value.digest) << "staged in steps and uploaded at once";
    std::printf("the default race's picture at tick 600: digest %s\n", core::hex16(one.value.digest).c_str());
    EXPECT_EQ(core::hex16(one.value.digest), pins.at("default.600.picture"));
}

// The stream files the build makes of tick 600 (tools/varnel-stream), in
// VARNEL_BINARY_DIR/streams.
std::filesystem::path tick600StreamFile(const char* name) {
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    return std::filesystem::path(binary != nullptr ? binary : ".") / "streams" / name;
}

// The file holds the race's own stream: the bytes of the stream the race
// draws at tick 600 when it is stepped there (the texture settings change
// the scene, not the stream: one file serves both).
TEST_F(RacePicture, Tick600StreamFileHoldsTheRacesOwnStream) {
    const auto file = core::readFileBytes(tick600StreamFile("tick600-640x448.vstream").string());
    ASSERT_TRUE(file.ok) << file.error;
    std::vector<std::uint8_t> own;
    const auto drawn = tools::drawRacePicture(disc, 600, 8, false, [&](CommandStream& s) { own = writeStreamFile(s); });
    ASSERT_TRUE(drawn.ok) << drawn.error;
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(own == file.value) << "the race's stream is " << own.size() << " bytes, the file " << file.value.size();
}

// Each stream file drawn as its picture (two pictures, the second with the
// first as its history) gives the same bits, scene colour included, on 1, 2,
// 8 and 16 device threads, over the scene with the command line's and with
// the player's texture settings (another picture). Tick 300's (the start's
// pack close ahead: most of its pixels are the cars' cut-out parts, tested
// after their kernel) is pinned too, with both settings, and tick 600's at
// the player's usual desktop, 1920 x 1080, with the player's settings.
// VARNEL_KEEP_PICTURES names a folder for the PNGs.
TEST_F(RacePicture, Tick600StreamFilesGiveTheSameBitsOnOneToSixteenThreads) {
    struct FileCase {
        const char* name;
        bool player;
        const char* pin; // or none
    };
    std::vector<std::uint64_t> digests;
    for (const FileCase& c :
         {FileCase{"tick600-640x448.vstream", false, nullptr}, FileCase{"tick600-640x448.vstream", true, nullptr},
          FileCase{"tick600-1280x720.vstream", false, nullptr},
          FileCase{"tick300-640x448.vstream", false, "default.300.stream-picture"},
          FileCase{"tick300-640x448.vstream", true, "default.300.stream-players-textures"},
          FileCase{"tick600-1920x1080.vstream", true, "default.600.1920x1080-stream-players-textures"}}) {
        SCOPED_TRACE(c.name);
        const auto one = tools::drawStreamPicture(disc, tick600StreamFile(c.name), 1, c.player);
        ASSERT_TRUE(one.ok) << one.error;
        for (const unsigned threads : {2u, 8u, 16u}) {
            const auto again = tools::drawStreamPicture(disc, tick600StreamFile(c.name), threads, c.player);
            ASSERT_TRUE(again.ok) << again.error;
            EXPECT_EQ(again.value.digest, one.value.digest) << "1 and " << threads << " threads";
            EXPECT_EQ(again.value.sceneDigest, one.value.sceneDigest) << "1 and " << threads << " threads";
        }
        std::printf("%s%s drawn: %ux%u, digest %s\n", c.name, c.player ? " (player's settings)" : "", one.value.width,
                    one.value.height, core::hex16(one.value.digest).c_str());
        if (c.pin != nullptr) {
            EXPECT_EQ(core::hex16(one.value.digest), pins.at(c.pin));
        }
        digests.push_back(one.value.digest);
        if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
            const auto png = std::filesystem::path(keep) / (std::string(c.name) + (c.player ? "-player" : "") + ".png");
            EXPECT_TRUE(core::writePng(png, one.value.width, one.value.height, one.value.rgba).ok);
        }
    }
    EXPECT_NE(digests[1], digests[0]) << "the player's texture settings change the picture";
}

// The scene pass's own picture: tick 600's scene colour as the device run
// draws it by default (the own TAA's pass with anti-aliasing off), before
// the passes after the scene; the same bits for 1 and 8 threads.
TEST_F(RacePicture, Tick600SceneColourWithAntiAliasingOff) {
    const auto one = tools::drawRacePicture(disc, 600, 1, false, {}, false);
    ASSERT_TRUE(one.ok) << one.error;
    const auto eight = tools::drawRacePicture(disc, 600, 8, false, {}, false);
    ASSERT_TRUE(eight.ok) << eight.error;
    ASSERT_EQ(one.value.sceneRgba.size(), std::size_t{640} * 448 * 4);
    EXPECT_EQ(eight.value.sceneDigest, one.value.sceneDigest) << "1 and 8 threads";
    std::printf("the default race's scene colour at tick 600, anti-aliasing off: digest %s\n",
                core::hex16(one.value.sceneDigest).c_str());
    EXPECT_EQ(core::hex16(one.value.sceneDigest), pins.at("default.600.scene"));
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const auto png = std::filesystem::path(keep) / "race600-scene.png";
        EXPECT_TRUE(core::writePng(png, 640, 448, one.value.sceneRgba).ok);
    }
}

// The same tick with a player's texture settings (16x anisotropic filtering
// over full chains, BC7 textures): the same bits for 1 and 8 threads,
// another picture than the command line's. VARNEL_KEEP_PICTURES names a
// folder to keep it in.
TEST_F(RacePicture, Tick600WithThePlayersTextureFilteringAndCompression) {
    const auto one = tools::drawRacePicture(disc, 600, 1, false, {}, true, true);
    ASSERT_TRUE(one.ok) << one.error;
    EXPECT_EQ(one.value.checks, "");
    const auto eight = tools::drawRacePicture(disc, 600, 8, false, {}, true, true);
    ASSERT_TRUE(eight.ok) << eight.error;
    EXPECT_EQ(eight.value.digest, one.value.digest) << "1 and 8 threads";
    std::printf("the default race's picture at tick 600 with the player's texture settings: digest %s\n",
                core::hex16(one.value.digest).c_str());
    EXPECT_NE(core::hex16(one.value.digest), pins.at("default.600.picture"));
    EXPECT_EQ(core::hex16(one.value.digest), pins.at("default.600.players-textures"));
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const auto png = std::filesystem::path(keep) / "race600-players-textures.png";
        EXPECT_TRUE(core::writePng(png, one.value.width, one.value.height, one.value.rgba).ok);
    }
}

// The same tick with a grade of saturation 0.5, a half black fade and a
// depth of field of two round trips: still checked sound, and another picture.
// VARNEL_KEEP_PICTURES names a folder to keep both PNGs in.
TEST_F(RacePicture, GradeFadeAndDepthOfFieldGoThroughTheRecorder) {
    const auto plain = tools::drawRacePicture(disc, 600, 8, false);
    ASSERT_TRUE(plain.ok) << plain.error;
    const auto finished = tools::drawRacePicture(disc, 600, 8, false, [](CommandStream& s) {
        GradeFacts facts;
        facts.on = 1;
        facts.redScale = facts.greenScale = facts.blueScale = 1.0f;
        facts.saturation = 0.5f;
        s.grade = colourGrade(facts);
        s.fadeColours[0] = {0.0f, 0.0f, 0.0f, 0.5f};
        s.depthOfField.on = 2;
        s.depthOfField.farCount = 1;
        s.depthOfField.farPlanes = {0.5f, 0, 0, 0};
        s.depthOfField.farAlphas = {0.75f, 0, 0, 0};
    });
    ASSERT_TRUE(finished.ok) << finished.error;
    EXPECT_EQ(finished.value.checks, "");
    EXPECT_NE(finished.value.digest, plain.value.digest);
    std::printf("the default race's picture at tick 600 graded: digest %s\n",
                core::hex16(finished.value.digest).c_str());
    EXPECT_EQ(core::hex16(finished.value.digest), pins.at("default.600.graded"));
    if (const char* keep = std::getenv("VARNEL_KEEP_PICTURES")) {
        const std::filesystem::path folder(keep);
        EXPECT_TRUE(core::writePng(folder / "race600.png", plain.value.width, plain.value.height, plain.value.rgba).ok);
        EXPECT_TRUE(core::writePng(folder / "race600-graded.png", finished.value.width, finished.value.height,
                                   finished.value.rgba)
                        .ok);
    }
}

} // namespace
} // namespace varnel::render
