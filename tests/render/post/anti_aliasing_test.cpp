// The resolve plan, the TAA pass in pixels, the upscaler pass on a fake
// upscaler, the factory and the camera range of a projection.
#include "render/post/taa_pass.hpp"
#include "render/post/upscaler_pass.hpp"

#include "../pass_fixtures.hpp"
#include "core/hash.hpp"
#include "rhi/cpu/lanes.hpp"
#include "support/recording_device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace varnel::render {
namespace {

using Pixels = std::vector<std::array<float, 4>>;

CommandStream streamOf(std::uint32_t w, std::uint32_t h, std::uint32_t frame, bool continues) {
    CommandStream s;
    s.camera.outputWidth = w;
    s.camera.outputHeight = h;
    s.camera.frameNumber = frame;
    s.camera.historyValid = continues ? 1 : 0;
    s.camera.jitter = {0.25f, -0.5f};
    return s;
}

TEST(ResolvePlan, UsesTheHistoryOnlyForTheNextFrameOfTheSameSize) {
    const TaaHistory previous{1, 16, 8, 41, 1};
    struct Case {
        const char* what;
        TaaHistory history;
        CommandStream stream;
        std::uint32_t use, read;
    };
    const Case cases[] = {
        {"default history", TaaHistory{}, streamOf(16, 8, 42, true), 0, 0},
        {"the next frame", previous, streamOf(16, 8, 42, true), 1, 1},
        {"a skipped frame", previous, streamOf(16, 8, 43, true), 0, 1},
        {"another size", previous, streamOf(16, 9, 42, true), 0, 1},
        {"no history flag", previous, streamOf(16, 8, 42, false), 0, 1},
        {"index 0", TaaHistory{1, 16, 8, 41, 0}, streamOf(16, 8, 42, true), 1, 0},
        {"index 2", TaaHistory{1, 16, 8, 41, 2}, streamOf(16, 8, 42, true), 0, 0},
    };
    for (const Case& c : cases) {
        const ResolvePlan p = makeResolvePlan(c.stream, c.history, {0.9f, 1.25f});
        EXPECT_EQ(p.useHistory, c.use) << c.what;
        EXPECT_EQ(p.readIndex, c.read) << c.what;
        EXPECT_EQ(p.next.index, 1 - c.read) << c.what;
        EXPECT_EQ(p.next.frameNumber, 42u + (c.stream.camera.frameNumber - 42)) << c.what;
        EXPECT_EQ(p.next.valid, 1u);
        EXPECT_EQ(p.jitterX, static_cast<float>(p.width) * 0.5f * 0.25f);
        EXPECT_EQ(p.jitterY, static_cast<float>(p.height) * -0.5f * -0.5f);
        EXPECT_EQ(p.historyWeight, 0.9f);
        EXPECT_EQ(p.clipScale, 1.25f);
    }
}

struct Taa {
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
    SceneTargets targets = makeSceneTargets(*device, 8, 2);
    TaaPass pass{*device, targets};

    Taa() {
        fixtures::writeDepth(*device, *targets.depth, std::vector<float>(16, 0.5f));
        fixtures::writeColour(*device, *targets.motion, Pixels(16, {0, 0, 0, 0}));
        fixtures::writeTexture(*device, *targets.reactive, std::vector<std::uint8_t>(16, 0));
    }
    ResolvePlan plan(std::uint32_t use, std::uint32_t read) {
        ResolvePlan p;
        p.width = 8;
        p.height = 2;
        p.useHistory = use;
        p.readIndex = read;
        p.historyWeight = 0.9f;
        p.clipScale = 1.25f;
        p.next = {1, 8, 2, 0, 1 - read};
        return p;
    }
    Pixels resolve(const ResolvePlan& p) {
        rhi::CommandList* list = device->createCommandList();
        const auto done = pass.resolve(*list, ResolveInputs{p, 0.0f, {}, 1.0f, false});
        EXPECT_TRUE(done.ok) << done.error;
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        return fixtures::readColour(*device, *pass.output(p));
    }
};

Pixels checker(float a, float b) {
    Pixels p(16);
    for (std::size_t i = 0; i < 16; ++i) {
        const float v = (i + i / 8) % 2 == 0 ? a : b;
        p[i] = {v, v, v, 0.5f};
    }
    return p;
}

TEST(TaaPass, FirstPictureThenHistoryReactiveAndOutside) {
    Taa t;
    // The first picture: the scene colour itself in history 1, alpha 1.
    fixtures::writeColour(*t.device, *t.targets.colour, Pixels(16, {0.5f, 0.5f, 0.5f, 0.25f}));
    const ResolvePlan first = t.plan(0, 0);
    EXPECT_EQ(t.pass.output(first), t.pass.outputs()[1]);
    Pixels out = t.resolve(first);
    for (const auto& p : out) EXPECT_EQ(p, (std::array<float, 4>{0.5f, 0.5f, 0.5f, 1.0f}));

    // A checkerboard of 0.4 and 0.6 now, the 0.5 history inside its box: the
    // history weighs 0.9 except where a reactive 1 is within one pixel.
    fixtures::writeColour(*t.device, *t.targets.colour, checker(0.4f, 0.6f));
    std::vector<std::uint8_t> reactive(16, 0);
    reactive[0] = 255;
    fixtures::writeTexture(*t.device, *t.targets.reactive, reactive);
    out = t.resolve(t.plan(1, 1));
    // Far from the reactive pixel: mostly history.
    EXPECT_NEAR(out[6][0], 0.5f, 0.02f);
    EXPECT_NEAR(out[8 + 6][0], 0.5f, 0.02f);
    // Next to it: the current colour alone (the Gaussian mean about the centre, not the history).
    const float current1 = out[1][0];
    EXPECT_GT(std::fabs(current1 - 0.5f), 0.03f);

    // Moved outside the picture: weight 0 everywhere, the same current colours.
    fixtures::writeTexture(*t.device, *t.targets.reactive, std::vector<std::uint8_t>(16, 0));
    fixtures::writeColour(*t.device, *t.targets.motion, Pixels(16, {-2.0f, 0, 0, 0}));
    const Pixels moved = t.resolve(t.plan(1, 0));
    EXPECT_EQ(moved[1][0], current1);
    EXPECT_GT(std::fabs(moved[6][0] - 0.5f), 0.03f);
}

TEST(TaaPass, RefusesPlansItCannotResolve) {
    ::varnel::test::RecordingDevice device;
    SceneTargets targets = makeSceneTargets(device, 1280, 720);
    TaaPass pass(device, targets);
    rhi::CommandList* list = device.createCommandList();
    ResolvePlan p;
    p.width = 1920;
    p.height = 1080;
    device.log.clear();
    EXPECT_EQ(pass.resolve(*list, {p}).error, "the plan was made for 1920x1080 and the resolve is for 1280x720");
    p.width = 1280;
    p.height = 720;
    p.readIndex = 2;
    EXPECT_EQ(pass.resolve(*list, {p}).error, "the plan reads history texture 2, and there are two");
    p.readIndex = 0;
    p.useHistory = 1;
    EXPECT_EQ(pass.resolve(*list, {p}).error,
              "the plan blends a history this resolve has not written: start from a default TaaHistory");
    EXPECT_TRUE(device.log.empty());
    p.useHistory = 0;
    EXPECT_TRUE(pass.resolve(*list, {p}).ok);
    p.useHistory = 1;
    EXPECT_TRUE(pass.resolve(*list, {p}).ok);
}

// Uneven inputs on a size whose rows end in part batches: a resolve's bits
// stay those the pass gave when it went one pixel at a time (the hash of the
// three pictures, the first and the two that blend it, taken then). The
// motions move each pixel's history read anywhere, by the same amount
// everywhere (whole batches read one run of history texels), across only
// (batches share their history rows, not their columns) and far outside in
// places (coordinates the history's own read does not take).
TEST(TaaPass, KeepsItsBitsOnUnevenInputs) {
    constexpr std::uint32_t w = 37, h = 9, n = w * h;
    struct Case {
        const char* name;
        int motion; // 0 uneven, 1 the same, 2 across only, 3 far in places
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"uneven motion", 0, 0xe0e6f6e54032457eull},
        {"the same motion everywhere", 1, 0xa21538bcb617817eull},
        {"motion across only", 2, 0x8d6682f1c2650d8aull},
        {"far motion in places", 3, 0xbc4ce0a107d838f3ull},
    };
    // Eight lanes at a time where the processor has AVX2, four elsewhere.
    for (const bool wide : {true, false})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(wide ? "AVX2 on" : "AVX2 off");
            rhi::cpu::lanes::setProcessorAvx2(wide);
            std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
            SceneTargets targets = makeSceneTargets(*device, w, h);
            TaaPass pass(*device, targets);
            std::uint32_t state = 12345;
            const auto next = [&] {
                state = state * 1664525u + 1013904223u;
                return static_cast<float>(state >> 8) / 16777216.0f;
            };
            const auto fill = [&](float scale, float shift) {
                Pixels p(n);
                for (auto& t : p) t = {next() * scale + shift, next() * scale + shift, next() * scale + shift, 1.0f};
                return p;
            };
            std::vector<float> depth(n);
            for (float& d : depth) d = next() < 0.3f ? 0.5f : next();
            std::vector<std::uint8_t> reactive(n);
            for (auto& r : reactive) r = next() < 0.8f ? 0 : static_cast<std::uint8_t>(next() * 255.0f);
            fixtures::writeDepth(*device, *targets.depth, depth);
            fixtures::writeTexture(*device, *targets.reactive, reactive);
            Pixels motion = c.motion == 1 ? Pixels(n, {0.02f, -0.03f, 0.0f, 1.0f}) : fill(0.1f, -0.05f);
            for (std::size_t i = 0; i < n; ++i) {
                if (c.motion == 2) motion[i][1] = 0.0f;
                if (c.motion == 3)
                    motion[i] = i % 7 == 3 ? std::array<float, 4>{3.0f, -0.5f, 0, 1} : std::array<float, 4>{};
            }
            fixtures::writeColour(*device, *targets.motion, motion);
            std::uint64_t hash = core::kFnv1a64Basis;
            const auto resolve = [&](std::uint32_t use, std::uint32_t read, float jx, float jy) {
                fixtures::writeColour(*device, *targets.colour, fill(1.5f, 0.0f));
                ResolvePlan p;
                p.width = w;
                p.height = h;
                p.useHistory = use;
                p.readIndex = read;
                p.jitterX = jx;
                p.jitterY = jy;
                p.historyWeight = 0.9f;
                p.clipScale = 1.25f;
                p.next = {1, w, h, 0, 1 - read};
                rhi::CommandList* list = device->createCommandList();
                ASSERT_TRUE(pass.resolve(*list, ResolveInputs{p, 0.0f, {}, 1.0f, false}).ok);
                device->waitIdle(device->submit(list));
                const std::vector<std::uint8_t> bytes = fixtures::readBytes(*device, *pass.output(p));
                hash = core::fnv1a64(bytes.data(), bytes.size(), hash);
            };
            resolve(0, 0, 0.0f, 0.0f);
            resolve(1, 1, 0.3f, -0.2f);
            resolve(1, 0, -0.45f, 0.1f);
            rhi::cpu::lanes::setProcessorAvx2(true);
            EXPECT_EQ(fixtures::deviceErrors(*device), "");
            EXPECT_EQ(hash, c.hash) << std::hex << hash;
        }
}

// The lanes' bits are the four lanes' and the single pixels' at the edges
// of the numbers: colours, depths and motions with NaNs, infinities and
// values past the halves' range, reactive pixels of 0 and 1, a blend that
// weighs the history 0 and one that weighs it 1, and rows whose history
// reads jump between neighbouring rows and far outside. Four pictures in a
// row (each the next one's history), with and without AVX2, on a width
// whose rows end in part batches and on one of whole batches. A NaN is a
// NaN: where two meet in an addition, which one's sign comes out is the
// compiler's choice of the operands' order (the picture writes every NaN
// as 0, and the next resolve holds a history's NaN back).
TEST(TaaPass, EightLanesGiveTheBitsOfFourAndOneAtTheEdges) {
    const auto run = [](bool wide, std::uint32_t w) {
        rhi::cpu::lanes::setProcessorAvx2(wide);
        constexpr std::uint32_t h = 7;
        const std::uint32_t n = w * h;
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
        SceneTargets targets = makeSceneTargets(*device, w, h);
        TaaPass pass(*device, targets);
        std::uint32_t state = 99;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        const auto special = [&](float usual) {
            const float pick = next();
            if (pick < 0.03f) return std::nanf("");
            if (pick < 0.05f) return INFINITY;
            if (pick < 0.07f) return -INFINITY;
            if (pick < 0.09f) return 1.0e6f; // past the largest half
            if (pick < 0.11f) return -0.0f;
            return usual;
        };
        std::vector<float> depth(n);
        for (float& d : depth) d = special(next());
        std::vector<std::uint8_t> reactive(n);
        for (auto& r : reactive) r = next() < 0.85f ? 0 : (next() < 0.5f ? 255 : 128);
        Pixels motion(n);
        for (auto& m : motion) {
            const float far = next() < 0.1f ? 4.0f : 1.0f;
            m = {special((next() * 0.1f - 0.05f) * far), special((next() * 0.6f - 0.3f) * far), 0.0f, 1.0f};
        }
        fixtures::writeDepth(*device, *targets.depth, depth);
        fixtures::writeTexture(*device, *targets.reactive, reactive);
        fixtures::writeColour(*device, *targets.motion, motion);
        std::vector<std::vector<std::uint8_t>> pictures;
        const float weights[4] = {0.9f, 0.0f, 1.0f, 0.9f};
        for (std::uint32_t i = 0; i < 4; ++i) {
            Pixels colour(n);
            for (auto& c : colour) c = {special(next() * 2.0f), special(next()), special(next() * 0.5f), 1.0f};
            fixtures::writeColour(*device, *targets.colour, colour);
            ResolvePlan p;
            p.width = w;
            p.height = h;
            p.useHistory = i == 0 ? 0 : 1;
            p.readIndex = i % 2;
            p.jitterX = 0.375f - 0.25f * static_cast<float>(i);
            p.jitterY = 0.125f * static_cast<float>(i) - 0.25f;
            p.historyWeight = weights[i];
            p.clipScale = i == 3 ? 0.0f : 1.25f;
            p.next = {1, w, h, 0, 1 - p.readIndex};
            rhi::CommandList* list = device->createCommandList();
            EXPECT_TRUE(pass.resolve(*list, ResolveInputs{p, 0.0f, {}, 1.0f, false}).ok);
            device->waitIdle(device->submit(list));
            pictures.push_back(fixtures::readBytes(*device, *pass.output(p)));
        }
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        rhi::cpu::lanes::setProcessorAvx2(true);
        return pictures;
    };
    for (const std::uint32_t w : {45u, 64u}) {
        SCOPED_TRACE(w);
        const auto four = run(false, w), eight = run(true, w);
        ASSERT_EQ(four.size(), eight.size());
        for (std::size_t i = 0; i < four.size(); ++i) {
            std::size_t differ = 0, nans = 0;
            for (std::size_t k = 0; k < four[i].size(); k += 2) {
                std::uint16_t a, b;
                std::memcpy(&a, &four[i][k], 2);
                std::memcpy(&b, &eight[i][k], 2);
                const bool nan = (a & 0x7FFF) > 0x7C00 && (b & 0x7FFF) > 0x7C00;
                nans += nan ? 1u : 0u;
                differ += a != b && !nan ? 1u : 0u;
            }
            EXPECT_EQ(differ, 0u) << "picture " << i;
            EXPECT_GT(nans, 0u) << "picture " << i << " holds no NaN";
        }
        EXPECT_NE(four[1], four[2]) << "a picture that does not follow its colour";
    }
}

// Rows of many batches, which a worker reads in place across its batches of
// a row while the device keeps them, and motion that sends the history's
// reads all over the picture: three pictures in a row give the same bits on
// 1, 2 and 8 threads, and each picture follows its own colour.
TEST(TaaPass, WideRowsGiveTheSameBitsOnAnyCountOfThreads) {
    constexpr std::uint32_t w = 203, h = 21, n = w * h;
    const auto run = [&](unsigned threads) {
        std::unique_ptr<rhi::Device> device = fixtures::cpuDevice(threads);
        SceneTargets targets = makeSceneTargets(*device, w, h);
        TaaPass pass(*device, targets);
        std::uint32_t state = 777;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return static_cast<float>(state >> 8) / 16777216.0f;
        };
        std::vector<float> depth(n);
        for (float& d : depth) d = next();
        std::vector<std::uint8_t> reactive(n);
        for (auto& r : reactive) r = next() < 0.9f ? 0 : static_cast<std::uint8_t>(next() * 255.0f);
        Pixels motion(n);
        // Far up and down: each pixel's history from rows of its own.
        for (auto& m : motion) m = {next() * 0.2f - 0.1f, next() - 0.5f, 0.0f, 1.0f};
        fixtures::writeDepth(*device, *targets.depth, depth);
        fixtures::writeTexture(*device, *targets.reactive, reactive);
        fixtures::writeColour(*device, *targets.motion, motion);
        std::vector<Pixels> pictures;
        for (std::uint32_t i = 0; i < 3; ++i) {
            Pixels colour(n);
            for (auto& c : colour) c = {next() * 1.5f, next(), next() * 0.5f, 1.0f};
            fixtures::writeColour(*device, *targets.colour, colour);
            ResolvePlan p;
            p.width = w;
            p.height = h;
            p.useHistory = i == 0 ? 0 : 1;
            p.readIndex = i % 2;
            p.jitterX = 0.125f * static_cast<float>(i);
            p.jitterY = -0.25f;
            p.historyWeight = 0.9f;
            p.clipScale = 1.25f;
            p.next = {1, w, h, 0, 1 - p.readIndex};
            rhi::CommandList* list = device->createCommandList();
            EXPECT_TRUE(pass.resolve(*list, ResolveInputs{p, 0.0f, {}, 1.0f, false}).ok);
            device->waitIdle(device->submit(list));
            pictures.push_back(fixtures::readColour(*device, *pass.output(p)));
        }
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        return pictures;
    };
    const std::vector<Pixels> one = run(1);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_NE(one[1], one[2]) << "a picture that does not follow its colour";
    for (const unsigned threads : {2u, 8u}) {
        const std::vector<Pixels> many = run(threads);
        for (std::size_t i = 0; i < one.size(); ++i) {
            std::size_t differ = 0;
            for (std::size_t k = 0; k < n; ++k) differ += std::memcmp(&one[i][k], &many[i][k], 16) != 0 ? 1u : 0u;
            EXPECT_EQ(differ, 0u) << threads << " threads, picture " << i;
        }
    }
}

// Inputs that once stuck: a picture whose motion is NaN (the previous
// camera's matrix held NaNs) or infinite (a motion past the RG16F range), or
// a history holding a NaN (a scene colour that held one). A NaN or an
// infinity read from the history passed through the blend's weight, even 0,
// into the next history, and the linear reads of that one spread it until
// the whole picture was black for good. The picture with such inputs shows
// the scene colour where the history gives no number, and the next picture
// is the one a run with clean inputs gives, bit for bit. On a size whose
// rows end in part batches, so that every way through the kernel is taken.
struct StuckRun {
    Pixels second, third;
};

StuckRun runOfThree(float motion, bool nanInColour) {
    constexpr std::uint32_t w = 37, h = 3, n = w * h;
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
    SceneTargets targets = makeSceneTargets(*device, w, h);
    TaaPass pass(*device, targets);
    fixtures::writeDepth(*device, *targets.depth, std::vector<float>(n, 0.5f));
    fixtures::writeTexture(*device, *targets.reactive, std::vector<std::uint8_t>(n, 0));
    const auto resolve = [&](std::uint32_t use, std::uint32_t read, const Pixels& colour, float move) {
        fixtures::writeColour(*device, *targets.colour, colour);
        fixtures::writeColour(*device, *targets.motion, Pixels(n, {move, move, 0, 0}));
        ResolvePlan p;
        p.width = w;
        p.height = h;
        p.useHistory = use;
        p.readIndex = read;
        p.jitterX = 0.25f;
        p.jitterY = -0.125f;
        p.historyWeight = 0.9f;
        p.clipScale = 1.25f;
        p.next = {1, w, h, 0, 1 - read};
        rhi::CommandList* list = device->createCommandList();
        EXPECT_TRUE(pass.resolve(*list, ResolveInputs{p, 0.0f, {}, 1.0f, false}).ok);
        device->waitIdle(device->submit(list));
        return fixtures::readColour(*device, *pass.output(p));
    };
    Pixels first(n, {0.5f, 0.25f, 0.125f, 1.0f});
    if (nanInColour) first[w + 17] = {std::nanf(""), std::nanf(""), std::nanf(""), 1.0f};
    resolve(0, 0, first, 0.0f);
    StuckRun run;
    run.second = resolve(1, 1, Pixels(n, {0.5f, 0.25f, 0.125f, 1.0f}), motion);
    Pixels third(n);
    for (std::size_t i = 0; i < n; ++i) third[i] = {0.25f + 0.01f * static_cast<float>(i % 7), 0.3f, 0.125f, 1.0f};
    run.third = resolve(1, 0, third, 0.0f);
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    return run;
}

TEST(TaaPass, ANonFiniteMotionOrHistoryLeavesAtOnce) {
    struct Case {
        const char* name;
        float motion;     // of the second picture, everywhere
        bool nanInColour; // the first picture's colour has a NaN in one pixel
    };
    const Case cases[] = {
        {"NaN motion", std::nanf(""), false},
        {"infinite motion", INFINITY, false},
        {"minus infinite motion", -INFINITY, false},
        {"a NaN in the history", 0.0f, true},
    };
    const StuckRun clean = runOfThree(0.0f, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StuckRun run = runOfThree(c.motion, c.nanInColour);
        for (std::size_t i = 0; i < run.second.size(); ++i) {
            EXPECT_EQ(run.second[i], (std::array<float, 4>{0.5f, 0.25f, 0.125f, 1.0f}))
                << "second picture, pixel " << i;
            EXPECT_EQ(run.third[i], clean.third[i]) << "third picture, pixel " << i;
        }
    }
}

TEST(TaaExp, FollowsTheLibrarysExp) {
    for (float x = -12.0f; x <= 0.0f; x += 0.0137f) {
        const float want = std::exp(x);
        EXPECT_NEAR(taaExp(x), want, want * 3e-7f) << x;
    }
    EXPECT_EQ(taaExp(0.0f), 1.0f);
    EXPECT_EQ(taaExp(-200.0f), 0.0f);
}

TEST(CameraRange, OfReversedPerspectivesOnly) {
    const float n = 0.5f, f = 1000.0f;
    Matrix16 m{};
    m[0] = 1.2f;
    m[5] = 1.0f / std::tan(0.4f);
    m[10] = n / (n - f);
    m[11] = 1.0f;
    m[14] = n * f / (f - n);
    CameraRange r = cameraFromProjection(m);
    ASSERT_TRUE(r.valid);
    EXPECT_NEAR(r.near, n, 1e-5f);
    EXPECT_NEAR(r.far, f, 0.01f);
    EXPECT_FALSE(r.infiniteFar);
    EXPECT_NEAR(r.verticalFov, 0.8f, 1e-5f);
    Matrix16 infinite = m;
    infinite[10] = 0.0f;
    infinite[14] = n;
    r = cameraFromProjection(infinite);
    ASSERT_TRUE(r.valid);
    EXPECT_TRUE(r.infiniteFar);
    EXPECT_NEAR(r.near, n, 1e-6f);
    struct Bad {
        const char* what;
        void (*change)(Matrix16&);
    };
    const Bad bad[] = {
        {"orthographic", [](Matrix16& a) { a[11] = 0.0f; }},
        {"m14 and m15 zero", [](Matrix16& a) { a[14] = 0.0f; }},
        {"depth along x too", [](Matrix16& a) { a[2] = 0.5f; }},
        {"no y axis", [](Matrix16& a) { a[5] = 0.0f; }},
        {"forward depth",
         [](Matrix16& a) {
             a[10] = 1.0005f;
             a[14] = -0.5f;
         }},
    };
    for (const Bad& b : bad) {
        Matrix16 a = m;
        b.change(a);
        EXPECT_FALSE(cameraFromProjection(a).valid) << b.what;
    }
}

// A temporal upscaler that records its calls and throws when told.
class FakeUpscaler final : public rhi::TemporalUpscaler {
public:
    bool serves = true;
    bool throwOnRecord = false;
    bool deviceLoss = false;
    std::vector<std::string> calls;
    std::vector<rhi::upscale::UpscaleInputs> recorded;
    std::vector<std::uint32_t> prepared;

    bool prepare(std::uint32_t w, std::uint32_t h, std::uint32_t view, std::string& note) override {
        calls.push_back("prepare " + std::to_string(w) + "x" + std::to_string(h));
        if (!serves) {
            note = "FSR 2: a view of " + std::to_string(w) + " x " + std::to_string(h) + " is not served";
            return false;
        }
        (void)view;
        return true;
    }
    void releaseView(std::uint32_t view) override { calls.push_back("release " + std::to_string(view)); }
    void record(rhi::upscale::UpscaleList& list, std::uint32_t view, const rhi::upscale::UpscaleInputs& in) override {
        calls.push_back("record");
        if (throwOnRecord) throw rhi::Error(rhi::kFail, "the fake's record", "fake", 1, deviceLoss, nullptr);
        list.use(*in.output, rhi::upscale::UpscaleUse::Storage);
        recorded.push_back(in);
        prepared.push_back(view);
    }
    bool isPrepared(std::uint32_t view) const override {
        return std::find(prepared.begin(), prepared.end(), view) != prepared.end();
    }
    void setIdleLimit(double) override {}
    std::uint64_t viewCount() const override { return 0; }
    std::uint64_t preparedViewCount() const override { return prepared.size(); }
    void applyReleases() override {}
};

TEST(UpscalerPass, FailsOnceToBlackAndPassesDeviceLossUp) {
    auto device = fixtures::cpuDevice();
    SceneTargets targets = makeSceneTargets(*device, 4, 2);
    FakeUpscaler fake;
    fake.throwOnRecord = true;
    auto made = makeAntiAliasingPass(*device, targets, AntiAliasing::fsr, &fake);
    auto* pass = dynamic_cast<UpscalerPass*>(made.get());
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->needsPreparation());
    ResolvePlan plan;
    plan.width = 4;
    plan.height = 2;
    rhi::CommandList* list = device->createCommandList();
    ASSERT_TRUE(pass->resolve(*list, {plan}).ok);
    device->waitIdle(device->submit(list));
    EXPECT_TRUE(pass->failed());
    EXPECT_THAT(pass->failure(), ::testing::StartsWith("the fake's record failed: 0x80004005"));
    EXPECT_FALSE(pass->needsPreparation());
    for (const auto& p : fixtures::readColour(*device, *pass->output(plan)))
        EXPECT_EQ(p, (std::array<float, 4>{0, 0, 0, 1}));
    list = device->createCommandList();
    EXPECT_TRUE(pass->resolve(*list, {plan}).ok); // failed: records nothing more
    device->waitIdle(device->submit(list));
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "record"), 1);

    // A working pass: the inputs it hands over, then a device loss passes up.
    FakeUpscaler good;
    UpscalerPass working(*device, targets, good);
    EXPECT_NE(working.viewId(), pass->viewId());
    plan.useHistory = 1;
    plan.jitterX = 0.25f;
    ResolveInputs inputs{plan, 0.016f, {}, 2.0f, true};
    list = device->createCommandList();
    working.prepare(*list);
    ASSERT_TRUE(working.resolve(*list, inputs).ok);
    device->waitIdle(device->submit(list));
    ASSERT_EQ(good.recorded.size(), 2u);
    EXPECT_EQ(good.recorded[0].warmUp, 1);
    EXPECT_EQ(good.recorded[0].reset, 1);
    EXPECT_EQ(good.recorded[1].reset, 0);
    EXPECT_EQ(good.recorded[1].jitterX, 0.25f);
    EXPECT_EQ(good.recorded[1].cameraFar, 100000.0f); // no valid projection
    EXPECT_EQ(good.recorded[1].preExposure, 2.0f);
    EXPECT_EQ(good.recorded[1].motionScaleX, 4.0f);
    good.throwOnRecord = true;
    good.deviceLoss = true;
    list = device->createCommandList();
    EXPECT_THROW((void)working.resolve(*list, inputs), rhi::Error);
    device->waitIdle(device->submit(list));
    EXPECT_FALSE(working.failed());

    // Not served: the constructor raises the note; without an upscaler the factory makes a TaaPass.
    FakeUpscaler refusing;
    refusing.serves = false;
    EXPECT_THROW(UpscalerPass(*device, targets, refusing), rhi::Error);
    EXPECT_NE(dynamic_cast<TaaPass*>(makeAntiAliasingPass(*device, targets, AntiAliasing::dlaa, nullptr).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TaaPass*>(makeAntiAliasingPass(*device, targets, AntiAliasing::taa, &good).get()), nullptr);
}

} // namespace
} // namespace varnel::render
