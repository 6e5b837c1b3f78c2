// The post passes in pixels on the CPU reference device: grade, fade,
// overlay, menu over and compose; their refusals record nothing.
#include "core/hash.hpp"
#include "render/hud_pass/hud_pass.hpp"
#include "render/post/compose_pass.hpp"
#include "render/post/dof_pass.hpp"
#include "render/post/fade_pass.hpp"
#include "render/post/grade_pass.hpp"
#include "render/post/menu_over_pass.hpp"
#include "render/post/overlay_pass.hpp"
#include "render/post/taa_pass.hpp"
#include "rhi/cpu/lanes.hpp"

#include "../pass_fixtures.hpp"
#include "support/pipeline_blends.hpp"
#include "support/recording_device.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace varnel::render {
namespace {

using Pixels = std::vector<std::array<float, 4>>;
using ::testing::StartsWith;

// Copies the float's four bytes unchanged into an integer, because the grade's mode and
// modeArgument hold a float's bit pattern and not its rounded value: 1.0f gives 0x3F800000, where
// a plain conversion would give 1. The memcpy avoids reading a float through an integer pointer,
// which the language leaves undefined.
std::uint32_t bits(float v) {
    std::uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
}

// Turns a constructor's refusal into a string, so that a test can match the start of its message.
// A call that throws nothing gives "nothing raised", which fails the match with a readable text.
// Exceptions that are not an rhi::Error pass through to the test framework.
std::string raised(const auto& call) {
    try {
        call();
    } catch (const rhi::Error& e) {
        return e.what();
    }
    return "nothing raised";
}

// Scene targets of 4 x 1 with chosen colours on the CPU device.
struct PostScene {
    // The device stands before the targets because members are initialised in the order they are
    // declared and destroyed in reverse: the targets are made from the device and released before
    // it.
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
    SceneTargets targets = makeSceneTargets(*device, 4, 1);

    void colour(const Pixels& p) { fixtures::writeColour(*device, *targets.colour, p); }
    // Takes a callable that records one pass on a fresh list and returns its result, then submits
    // and reads the scene colour back. The wait has to come before the read, since the picture is
    // complete only once the submitted list has run. Targets keep their contents between runs, so
    // a test sets its colours first with colour().
    Pixels run(const auto& record) {
        rhi::CommandList* list = device->createCommandList();
        const auto done = record(*list);
        EXPECT_TRUE(done.ok) << done.error;
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        return fixtures::readColour(*device, *targets.colour);
    }
};

// A grade that is on but changes nothing beyond rounding to 8-bit levels: the rows pass red, green
// and blue straight through, and offset and lift are both zero. Tests start from it and alter one
// part, so a difference in the picture comes from that part.
ColourGrade identityGrade() {
    ColourGrade g;
    g.on = 1;
    g.matrixRows = {Float4{1, 0, 0, 0}, Float4{0, 1, 0, 0}, Float4{0, 0, 1, 0}};
    g.mode = bits(0.0f);
    g.modeArgument = bits(0.0f);
    return g;
}

TEST(GradePass, QuantisesCurvesAndMixes) {
    PostScene s;
    GradePass pass(*s.device, s.targets);
    s.colour({{0.5f, 1.5f, -0.25f, 0.75f}, {128.0f / 255.0f, 0.2f, 0.0f, 1.0f}, {0, 0, 0, 1}, {1, 1, 1, 1}});
    Pixels out = s.run([&](rhi::CommandList& l) { return pass.record(l, identityGrade()); });
    // 0.5 x 255 is 127.5, which rounds up to 128. The tolerance leaves room for the half float the
    // target stores (steps of about 0.0005 here) and is far below one level, 0.0039, so a
    // neighbouring level would fail.
    EXPECT_NEAR(out[0][0], 128.0f / 255.0f, 0.0005f); // 0.5 is level 128
    EXPECT_EQ(out[0][1], 1.0f);                       // clamped
    EXPECT_EQ(out[0][2], 0.0f);
    EXPECT_EQ(out[0][3], 0.75f); // alpha kept

    // The curve with p0 = p1 = 0 maps level 128 to 32.
    ColourGrade curve = identityGrade();
    // With both curve values at 0 the expected result agrees with a cube: (128 / 255)^3 is 0.1265,
    // and times 255 that is 32.25, so level 32. An input of 1 must stay 1, which the green channel
    // checks.
    curve.levelsOn = 1;
    curve.levelScale = 0.0f;
    curve.levelOffset = 0.0f;
    s.colour({{128.0f / 255.0f, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    out = s.run([&](rhi::CommandList& l) { return pass.record(l, curve); });
    EXPECT_NEAR(out[0][0], 32.0f / 255.0f, 0.0003f);
    EXPECT_EQ(out[0][1], 1.0f);

    // Rows that swap red and blue, an offset and a lift.
    ColourGrade mix = identityGrade();
    mix.matrixRows = {Float4{0, 0, 1, 0}, Float4{0, 1, 0, 0}, Float4{1, 0, 0, 0}};
    // The mode's float is added to the channel, then modeArgument moves the sum that fraction of
    // the way to 1: 0.25 + (1 - 0.25) x 0.5 = 0.625.
    mix.mode = bits(0.25f);
    mix.modeArgument = bits(0.5f);
    s.colour({{0.0f, 0.25f, 0.5f, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    out = s.run([&](rhi::CommandList& l) { return pass.record(l, mix); });
    // red 0 -> 0.25 -> 0.625 (level 159); blue 0.5 -> 0.75 -> 0.875 (level 223).
    EXPECT_NEAR(out[0][2], 159.0f / 255.0f, 0.0005f);
    // 0.875 x 255 is 223.125, so level 223. Red holds what came in as blue, which shows that the
    // rows are applied as well as the offset and the lift.
    EXPECT_NEAR(out[0][0], 223.0f / 255.0f, 0.0005f);
}

// Uneven colours (with NaNs, infinities and values past [0, 1]) on rows
// that end in part batches: the grade's bits, with and without the curve,
// stay those it gave when it computed every level lane by lane (the hash
// of the three pictures taken then).
TEST(GradePass, KeepsItsBitsOnUnevenInputs) {
    // A width of 37 leaves 5 pixels over after groups of eight and 1 after groups of four, so the
    // code for row ends runs as well as the code for whole groups.
    constexpr std::uint32_t w = 37, h = 3;
    std::unique_ptr<rhi::Device> device = fixtures::cpuDevice();
    SceneTargets targets = makeSceneTargets(*device, w, h);
    GradePass pass(*device, targets);
    std::uint32_t state = 4242;
    // A linear congruential generator that relies on unsigned wrap-around. The shift keeps the top
    // 24 bits, which a float holds exactly, so dividing by 2^24 gives a value from 0 up to but
    // never reaching 1. The fixed seed gives the same inputs on each run, which the hash below
    // needs.
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    };
    // About 3 in 100 values are NaN, 1 in 100 plus infinity and 1 in 100 minus infinity; the rest
    // lie from -0.3 up to 1.5. A special value uses up one number and an ordinary one two, so
    // changing a threshold here shifts the inputs that follow and with them the hash.
    const auto component = [&] {
        const float pick = next();
        if (pick < 0.03f) return std::numeric_limits<float>::quiet_NaN();
        if (pick < 0.05f) return pick < 0.04f ? INFINITY : -INFINITY;
        return next() * 1.8f - 0.3f;
    };
    ColourGrade curve = identityGrade();
    curve.levelsOn = 1;
    curve.levelScale = 0.7f;
    curve.levelOffset = 1.3f;
    // The rows add up to 1.05, 1.1 and 1.2, so bright colours pass 1 after the mix and the upper
    // clamp gets work too.
    curve.matrixRows = {Float4{0.8f, 0.15f, 0.1f, 0}, Float4{0.1f, 0.7f, 0.3f, 0}, Float4{0.2f, 0.1f, 0.9f, 0}};
    // Keeps the uneven rows of the curve's grade but turns the curve off, and adds a negative
    // offset with a lift, so the path without the curve is also run on something other than the
    // identity.
    ColourGrade lifted = curve;
    lifted.levelsOn = 0;
    lifted.mode = bits(-0.1f);
    lifted.modeArgument = bits(0.3f);
    std::uint64_t hash = core::kFnv1a64Basis;
    for (const ColourGrade& grade : {identityGrade(), curve, lifted}) {
        Pixels colours(w * h);
        // A braced list is evaluated from left to right, so the draws go red, green, blue, alpha
        // in a fixed order. Alpha comes straight from the generator and is therefore finite and in
        // range.
        for (auto& p : colours) p = {component(), component(), component(), next()};
        fixtures::writeColour(*device, *targets.colour, colours);
        rhi::CommandList* list = device->createCommandList();
        ASSERT_TRUE(pass.record(*list, grade).ok);
        device->waitIdle(device->submit(list));
        const std::vector<std::uint8_t> bytes = fixtures::readBytes(*device, *targets.colour);
        // The hash so far is the start value for the next picture, so one number covers the three
        // results and their order.
        hash = core::fnv1a64(bytes.data(), bytes.size(), hash);
    }
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    // This compares stored bytes and has no tolerance: a last-bit change in one channel of one
    // pixel is enough to fail it.
    EXPECT_EQ(hash, 0x4f6bece5fc0dca76ull);
}

TEST(PostPasses, RefusalsAndOffSettingsRecordNothing) {
    ::varnel::test::RecordingDevice device;
    SceneTargets targets = makeSceneTargets(device, 8, 4);
    GradePass grade(device, targets);
    FadePass fade(device, targets);
    rhi::CommandList* list = device.createCommandList();
    // Making the targets, the passes and the list can itself be logged, so the log is emptied here
    // and what follows counts only what the passes record.
    device.log.clear();

    // A default grade is off, and its settings are then not checked: the NaNs are accepted where
    // the same kind of value is refused in a grade that is on.
    ColourGrade off;
    off.levelScale = NAN;
    off.mode = bits(NAN);
    EXPECT_TRUE(grade.record(*list, off).ok);
    ColourGrade infinite = identityGrade();
    infinite.modeArgument = bits(INFINITY);
    EXPECT_EQ(grade.record(*list, infinite).error, "the colour grade has a number that is not finite");
    ColourGrade nanRow = identityGrade();
    nanRow.matrixRows[2][1] = NAN;
    EXPECT_EQ(grade.record(*list, nanRow).error, "the colour grade has a number that is not finite");
    // Putting the zero back leaves the NaN in the fourth column as the one value that is not
    // finite, so acceptance shows that this column is outside the check.
    nanRow.matrixRows[2][1] = 0.0f;
    nanRow.matrixRows[2][3] = NAN; // the fourth value is not read
    EXPECT_TRUE(grade.record(*list, nanRow).ok);
    const std::size_t graded = device.log.size();
    // An accepted grade must leave something in the log. Without this the checks for an empty log
    // could pass on a device that logged nothing at all.
    EXPECT_GT(graded, 0u);
    device.log.clear();

    const char* outside = "a screen fade has a colour or an alpha outside 0 to 1";
    // Two fades of alpha 0 are a success that records nothing, even though the first has a white
    // colour.
    EXPECT_TRUE(fade.record(*list, {Float4{1, 1, 1, 0}, Float4{0, 0, 0, 0}}).ok);
    EXPECT_EQ(fade.record(*list, {Float4{1.0001f, 0, 0, 0.5f}, Float4{}}).error, outside);
    // Both fades are checked before either is recorded: here the first is valid and the second is
    // not. A NaN compares false with any bound, so a range check must be written to refuse it, not
    // just to look for values below 0 or above 1.
    EXPECT_EQ(fade.record(*list, {Float4{}, Float4{0, 0, 0, NAN}}).error, outside);
    // The alpha is 0, so this fade would be skipped, yet its negative green is refused: the range
    // check comes before the skip.
    EXPECT_EQ(fade.record(*list, {Float4{}, Float4{0, -0.1f, 0, 0}}).error, outside);
    EXPECT_TRUE(device.log.empty());

    // One row short of the 8 x 4 scene, with the right format, so the size alone is what the
    // overlay refuses.
    auto small = makeHudTarget(device, 8, 3);
    EXPECT_THAT(raised([&] { OverlayPass(device, targets, small); }),
                StartsWith("overlay: the picture is not RGBA8 of the scene's size"));
    // Works on a copy, so dropping the mask leaves the first set of targets complete.
    SceneTargets broken = targets;
    broken.reactive = nullptr;
    EXPECT_THAT(raised([&] { FadePass(device, broken); }), StartsWith("the reactive mask is missing"));
    auto wide = fixtures::makeTexture(device, rhi::Format::RGBA16F, 8, 4, rhi::UseRenderTarget, "wide");
    EXPECT_THAT(raised([&] { MenuOverPass(device, wide, true); }), StartsWith("menu over: the picture is not RGBA8"));
}

// Each full-screen pass's pipelines against their table: blending, factors
// and the channels written.
TEST(PostPasses, PipelinesBlendAndWriteAsTheirTableSays) {
    ::varnel::test::RecordingDevice device;
    SceneTargets targets = makeSceneTargets(device, 8, 4);
    auto picture = makeHudTarget(device, 8, 4);
    const auto history = [&](const char* name) {
        return fixtures::makeTexture(device, rhi::Format::RGBA16F, 8, 4, rhi::UseRenderTarget | rhi::UseShaderRead,
                                     name);
    };
    // Constructing the passes is enough here: their pipelines are created then and the recording
    // device keeps the descriptions. Nothing is drawn.
    OverlayPass overlay(device, targets, picture);
    GradePass grade(device, targets);
    FadePass fade(device, targets);
    MenuOverPass over(device, picture, true);
    ComposePass compose(device, {history("taa history 0"), history("taa history 1")}, picture);
    DofPass dof(device, targets);
    TaaPass taa(device, targets);
    using F = rhi::BlendFactor;
    using ::varnel::test::blendOff;
    constexpr auto add = rhi::BlendOp::Add;
    const char* vs = "fullscreen-vs";
    // Mask 0x7 writes red, green and blue and leaves the target's alpha alone, whatever the alpha
    // factors say. One with InvSrcAlpha suits premultiplied pictures; the fade's colour is not
    // premultiplied, so it uses SrcAlpha. The depth of field's last draw gives source + target x
    // source alpha and, with 0xF, also stores that alpha.
    EXPECT_EQ(
        ::varnel::test::blendMismatches(device,
                                        {
                                            {vs, "overlay-ps", 1, F::One, F::InvSrcAlpha, F::One, F::Zero, add, 0x7},
                                            blendOff(vs, "grade-ps"),
                                            blendOff(vs, "grade-copy-ps", 0x7),
                                            {vs, "fade-ps", 1, F::SrcAlpha, F::InvSrcAlpha, F::One, F::Zero, add, 0x7},
                                            {vs, "menu-over-ps", 1, F::One, F::InvSrcAlpha, F::One, F::Zero, add, 0x7},
                                            blendOff(vs, "compose-ps"),
                                            blendOff(vs, "dof-fold-down-ps"),
                                            blendOff(vs, "dof-fold-blur-ps"),
                                            blendOff(vs, "dof-fold-ps"),
                                            blendOff(vs, "dof-fold-band-ps"),
                                            {vs, "dof-fold-up-ps", 1, F::One, F::SrcAlpha, F::One, F::Zero, add, 0xF},
                                            blendOff(vs, "taa-ps"),
                                        }),
        "");
    // Finds the first pipeline with this pixel shader and gives its first target format. The names
    // are C strings, so strcmp compares their text where == would compare addresses. A pipeline
    // that was not created gives None, which fails the checks below too.
    const auto format = [&](const char* ps) {
        for (const auto& d : device.pipelines)
            if (std::strcmp(d.ps.name, ps) == 0) return d.colourFormats[0];
        return rhi::Format::None;
    };
    for (const char* ps : {"overlay-ps", "grade-ps", "grade-copy-ps", "fade-ps", "dof-fold-up-ps", "taa-ps"})
        EXPECT_EQ(format(ps), rhi::Format::RGBA16F) << ps;
    for (const char* ps : {"menu-over-ps", "compose-ps"}) EXPECT_EQ(format(ps), rhi::Format::RGBA8) << ps;
}

TEST(FadePass, ReplacesColourKeepsAlphaAndHalves) {
    PostScene s;
    FadePass pass(*s.device, s.targets);
    s.colour({{0.2f, 0.4f, 0.6f, 0.5f}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.25f}});
    // At alpha 1 the blend is fade x 1 + scene x 0, so the scene's colour drops out entirely. The
    // fade's 0.25, 0.5 and 1 are exact in half floats, which is why the checks can ask for
    // equality.
    Pixels out = s.run([&](rhi::CommandList& l) {
        return pass.record(l, {Float4{0.25f, 0.5f, 1.0f, 1.0f}, Float4{}});
    });
    for (const auto& p : out) {
        EXPECT_EQ(p[0], 0.25f);
        EXPECT_EQ(p[1], 0.5f);
        EXPECT_EQ(p[2], 1.0f);
    }
    EXPECT_EQ(out[0][3], 0.5f);
    EXPECT_EQ(out[3][3], 0.25f);
    // A half black fade, then a second fade of alpha 0 that is skipped.
    s.colour({{0.8f, 0.4f, 0.2f, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}});
    // 0.8 x 0.5 = 0.4 and 1 x 0.5 = 0.5. The second fade is white, so it would lift these values
    // if its alpha of 0 were not respected.
    out = s.run([&](rhi::CommandList& l) { return pass.record(l, {Float4{0, 0, 0, 0.5f}, Float4{1, 1, 1, 0}}); });
    EXPECT_NEAR(out[0][0], 0.4f, 0.0005f);
    EXPECT_NEAR(out[1][2], 0.5f, 0.0005f);
}

TEST(OverlayPass, LaysThePremultipliedPictureOverTheScene) {
    PostScene s;
    auto picture = makeHudTarget(*s.device, 4, 1);
    // (0.5, 0, 0, 0.5) premultiplied, then nothing, opaque green, and transparent.
    fixtures::writeTexture(*s.device, *picture, {128, 0, 0, 128, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0});
    OverlayPass pass(*s.device, s.targets, picture);
    s.colour({{0.5f, 0.5f, 0.5f, 0.75f}, {0.25f, 0.25f, 0.25f, 1}, {1, 0, 1, 1}, {0.1f, 0.2f, 0.3f, 1}});
    const Pixels out = s.run([&](rhi::CommandList& l) { return pass.record(l); });
    // Alpha 128 / 255 leaves 127 / 255 of the scene: red is 0.502 + 0.5 x 0.498 = 0.751, and
    // green, which the picture lacks, is 0.249.
    EXPECT_NEAR(out[0][0], 128.0f / 255.0f + 0.5f * (127.0f / 255.0f), 0.002f);
    EXPECT_NEAR(out[0][1], 0.5f * (127.0f / 255.0f), 0.002f);
    EXPECT_EQ(out[0][3], 0.75f); // alpha kept
    // A texel of zeros adds nothing and keeps the scene times 1, so the value comes back exactly;
    // 0.25 is also exact in a half float.
    EXPECT_EQ(out[1][0], 0.25f);
    EXPECT_EQ(out[2][0], 0.0f);
    EXPECT_EQ(out[2][1], 1.0f);
    EXPECT_NEAR(out[3][2], 0.3f, 0.0005f);
}

TEST(MenuOverPass, CrossFadesOrLaysOver) {
    auto device = fixtures::cpuDevice();
    auto picture = makeHudTarget(*device, 2, 1);
    fixtures::writeTexture(*device, *picture, {255, 0, 0, 255, 0, 128, 0, 128}); // opaque red, half green premultiplied
    auto output = makeHudTarget(*device, 2, 1);
    // For the half green pixel over blue at alpha 0.5: opaque gives green 128 x 0.5 = 64 and blue
    // 255 x 0.5 = 127.5. Not opaque, the cover is only 128 / 255 x 0.5, about 0.25, so blue stays
    // at 191. The output's alpha stays 255 because the pass does not write it.
    struct Case {
        bool opaque;
        float alpha;
        std::array<std::uint8_t, 8> expected;
    };
    // The output starts (0, 0, 255, 255) in both pixels.
    const Case cases[] = {
        {true, 1.0f, {255, 0, 0, 255, 0, 128, 0, 255}},
        {true, 0.5f, {128, 0, 128, 255, 0, 64, 128, 255}},
        {false, 1.0f, {255, 0, 0, 255, 0, 128, 127, 255}},
        {false, 0.5f, {128, 0, 128, 255, 0, 64, 191, 255}},
    };
    for (const Case& c : cases) {
        // The pass blends over what the output holds, so each case has to start again from blue.
        fixtures::writeTexture(*device, *output, {0, 0, 255, 255, 0, 0, 255, 255});
        // Whether the picture counts as opaque is fixed when the pass is made, so each case needs
        // its own pass, while alpha is given at each recording.
        MenuOverPass pass(*device, picture, c.opaque);
        rhi::CommandList* list = device->createCommandList();
        ASSERT_TRUE(pass.record(*list, *output, c.alpha).ok);
        device->waitIdle(device->submit(list));
        const auto got = fixtures::readBytes(*device, *output);
        for (std::size_t i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1) << "opaque " << c.opaque << " alpha " << c.alpha << " byte " << i;
    }
    ::varnel::test::RecordingDevice rec;
    auto recPicture = makeHudTarget(rec, 2, 1);
    MenuOverPass pass(rec, recPicture, true);
    // Each refusal below has a single cause: this target has the right format but the wrong size,
    // the next one the right size but the wrong format, and the alpha case uses a fitting target.
    auto other = makeHudTarget(rec, 3, 1);
    auto floats = fixtures::makeTexture(rec, rhi::Format::RGBA16F, 2, 1, rhi::UseRenderTarget, "floats");
    rhi::CommandList* list = rec.createCommandList();
    rec.log.clear();
    EXPECT_EQ(pass.record(*list, *recPicture, 1.5f).error, "menu over: the alpha is outside 0 to 1");
    EXPECT_EQ(pass.record(*list, *floats, 1.0f).error, "menu over: the output is not RGBA8");
    EXPECT_EQ(pass.record(*list, *other, 1.0f).error, "menu over: the output is 3x1 and the picture is 2x1");
    EXPECT_TRUE(rec.log.empty());
}

TEST(ComposePass, LaysTheHudOverTheClampedSceneAndMirrorsOnlyTheScene) {
    auto device = fixtures::cpuDevice();
    const auto history = [&](const char* name) {
        return fixtures::makeTexture(*device, rhi::Format::RGBA16F, 3, 1, rhi::UseRenderTarget | rhi::UseShaderRead,
                                     name);
    };
    std::array<std::shared_ptr<rhi::Texture>, 2> pictures = {history("taa history 0"), history("taa history 1")};
    auto hud = makeHudTarget(*device, 3, 1);
    // Scene pixel 1 goes past both ends of the range, 2 and -1, to show the clamp. The compose may
    // read either picture it was made with; this test uses the second.
    fixtures::writeColour(*device, *pictures[1], {{0.2f, 0.4f, 0.6f, 0.3f}, {2.0f, -1.0f, 0.5f, 1}, {1, 1, 1, 1}});
    fixtures::writeTexture(*device, *hud, {128, 0, 0, 128, 0, 0, 0, 0, 0, 0, 255, 255});
    ComposePass pass(*device, pictures, hud);
    auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, 5, 2, rhi::UseRenderTarget, "output");
    // Filling the 5 x 2 output with 7 shows which pixels the compose leaves alone: the 3 x 1
    // picture at offset 1,1 covers only columns 1 to 3 of row 1.
    fixtures::writeTexture(*device, *output, std::vector<std::uint8_t>(5 * 2 * 4, 7));
    rhi::CommandList* list = device->createCommandList();
    ASSERT_TRUE(pass.record(*list, *pictures[1], *output, 1, 1, false).ok);
    device->waitIdle(device->submit(list));
    auto got = fixtures::readBytes(*device, *output);
    // The row length of 5 is the output's width, not the picture's. The bytes are widened to int
    // so that a failure prints numbers and not characters.
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * 5 + x) * 4;
        return std::array<int, 4>{got[i], got[i + 1], got[i + 2], got[i + 3]};
    };
    // Half the scene plus the HUD's 0.5 red, alpha 1.
    EXPECT_EQ(at(1, 1), (std::array<int, 4>{153, 51, 76, 255}));
    // 2 becomes 255, -1 becomes 0, and 0.5 x 255 = 127.5 rounds up to 128.
    EXPECT_EQ(at(2, 1), (std::array<int, 4>{255, 0, 128, 255})); // clamped scene, no HUD
    EXPECT_EQ(at(3, 1), (std::array<int, 4>{0, 0, 255, 255}));   // opaque HUD
    EXPECT_EQ(at(0, 1), (std::array<int, 4>{7, 7, 7, 7}));       // outside the rectangle
    EXPECT_EQ(at(1, 0), (std::array<int, 4>{7, 7, 7, 7}));

    auto view = fixtures::makeTexture(*device, rhi::Format::RGBA8, 3, 1, rhi::UseRenderTarget, "view");
    list = device->createCommandList();
    // Mirrored, output column x takes scene column 2 - x but HUD column x, so text in the HUD
    // stays readable.
    ASSERT_TRUE(pass.record(*list, *pictures[1], *view, 0, 0, true).ok);
    device->waitIdle(device->submit(list));
    got = fixtures::readBytes(*device, *view);
    // Column 0: scene column 2 (white) under the HUD's column 0.
    EXPECT_EQ(got[0], 255);
    // White under a cover of 128 / 255 leaves 127, and the HUD adds no green. Red gets the same
    // 127 plus the HUD's 128, which makes 255.
    EXPECT_EQ(got[1], 127);
    EXPECT_EQ(got[4 * 1 + 0], 255); // column 1 keeps scene column 1, clamped
    EXPECT_EQ(got[4 * 2 + 0], 0);   // column 2: the opaque blue HUD hides the scene
    EXPECT_EQ(got[4 * 2 + 2], 255);
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

TEST(ComposePass, AMirroredSceneIsTheSceneReversed) {
    // Under a clear HUD, each output column of a mirrored compose is the
    // plain compose's column from the other end: rows of 37 pixels, whole
    // batches, groups of four and a tail.
    auto device = fixtures::cpuDevice();
    constexpr std::uint32_t kWide = 37, kHigh = 2;
    std::array<std::shared_ptr<rhi::Texture>, 2> pictures;
    for (auto& p : pictures)
        p = fixtures::makeTexture(*device, rhi::Format::RGBA16F, kWide, kHigh,
                                  rhi::UseRenderTarget | rhi::UseShaderRead, "taa history");
    std::vector<std::array<float, 4>> colours;
    // Blue rises by 1 / 80 from pixel to pixel, about 3 levels of 255, so no two pixels look alike
    // and a column fetched one place off would show. Red runs from -0.2 to about 1.23 and so is
    // clamped at both ends.
    for (std::uint32_t i = 0; i < kWide * kHigh; ++i)
        colours.push_back({static_cast<float>(i % 11) / 7.0f - 0.2f, static_cast<float>(i % 5) / 4.0f,
                           static_cast<float>(i) / 80.0f, 1.0f});
    fixtures::writeColour(*device, *pictures[0], colours);
    auto hud = makeHudTarget(*device, kWide, kHigh);
    // The HUD must be clear because it is not mirrored with the scene; drawn texels would break
    // the comparison of reversed rows.
    fixtures::writeTexture(*device, *hud, std::vector<std::uint8_t>(kWide * kHigh * 4, 0));
    ComposePass pass(*device, pictures, hud);
    std::vector<std::uint8_t> got[2];
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        auto view = fixtures::makeTexture(*device, rhi::Format::RGBA8, kWide, kHigh, rhi::UseRenderTarget, "view");
        rhi::CommandList* list = device->createCommandList();
        ASSERT_TRUE(pass.record(*list, *pictures[0], *view, 0, 0, mirrored != 0).ok);
        device->waitIdle(device->submit(list));
        got[mirrored] = fixtures::readBytes(*device, *view);
    }
    // With 37 columns, mirrored column 0 is compared with plain column 36 and column 18 with
    // itself. Rows are not swapped.
    for (std::uint32_t y = 0; y < kHigh; ++y)
        for (std::uint32_t x = 0; x < kWide; ++x)
            for (std::uint32_t c = 0; c < 4; ++c)
                ASSERT_EQ(got[1][(y * kWide + x) * 4 + c], got[0][(y * kWide + (kWide - 1 - x)) * 4 + c])
                    << x << ", " << y << ", " << c;
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
}

// Scenes with NaNs, infinities and values past [0, 1] under HUDs of clear
// and drawn texels mixed, in rows of 37 (whole batches, groups of four and
// a tail), placed at an offset and mirrored: the bits stay those the
// compose gave when it loaded both rows as planes (the hash of the two
// outputs taken then).
void composeUnevenInputs();

TEST(ComposePass, KeepsItsBitsOnUnevenInputs) {
    // Eight lanes at a time where the processor has AVX2 and F16C, four elsewhere.
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "AVX2 on" : "AVX2 off");
        // The switch outlives this test, so it is set back to true after each round.
        rhi::cpu::lanes::setProcessorAvx2(wide);
        // The work sits in its own function because a failing ASSERT only returns from the
        // function it is in: the line that restores the switch still runs.
        composeUnevenInputs();
        rhi::cpu::lanes::setProcessorAvx2(true);
    }
}

// The halves at the edges of the numbers under clear and covering HUD
// texels: every NaN (signalling or quiet, either sign) writes 0, as does
// minus infinity; plus infinity and anything past 1 write 255; a subnormal
// half writes 0. The same bytes with and without AVX2.
TEST(ComposePass, NaNsInfinitiesAndSubnormalsOnEveryLane) {
    // 21 pixels run through the ten halves twice and one more, so a value turns up at x and x +
    // 10, in different places within a group of four or eight. Each value meets a clear HUD texel
    // at least once.
    constexpr std::uint32_t kWide = 21;
    const std::uint16_t halves[] = {0x7C01, 0xFC01, 0x7E00, 0xFE00, 0x7C00, 0xFC00, 0x0001, 0x8001, 0x3C00, 0x7BFF};
    // Entry by entry the byte expected for the half at the same index under a clear HUD, so the
    // two lists must keep the same length and order.
    const std::uint8_t want[] = {0, 0, 0, 0, 255, 0, 0, 0, 255, 255};
    std::vector<std::uint8_t> picture(kWide * 8), layer(kWide * 4, 0);
    for (std::uint32_t x = 0; x < kWide; ++x) {
        const std::uint16_t h = halves[x % std::size(halves)];
        // The halves are written as integers and copied as bytes: a trip through float could turn
        // a signalling NaN into a quiet one. Red and blue carry the tested value, and the constant
        // green shows whether it disturbs its neighbour.
        const std::uint16_t texel[4] = {h, 0x3800, h, 0x3C00}; // green 0.5
        std::memcpy(&picture[x * 8], texel, 8);
        // Every third HUD texel covers the scene by 128 / 255, with red 16.
        if (x % 3 == 2) layer[x * 4] = 16, layer[x * 4 + 3] = 128;
    }
    std::vector<std::vector<std::uint8_t>> outputs;
    for (const bool wide : {true, false}) {
        rhi::cpu::lanes::setProcessorAvx2(wide);
        // The device, the textures and the pass are made anew after the switch is set, so the two
        // rounds share nothing but the input bytes.
        auto device = fixtures::cpuDevice();
        std::array<std::shared_ptr<rhi::Texture>, 2> pictures;
        for (auto& p : pictures)
            p = fixtures::makeTexture(*device, rhi::Format::RGBA16F, kWide, 1,
                                      rhi::UseRenderTarget | rhi::UseShaderRead, "taa history");
        fixtures::writeTexture(*device, *pictures[0], picture);
        auto hud = makeHudTarget(*device, kWide, 1);
        fixtures::writeTexture(*device, *hud, layer);
        ComposePass pass(*device, pictures, hud);
        auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, kWide, 1, rhi::UseRenderTarget, "output");
        rhi::CommandList* list = device->createCommandList();
        ASSERT_TRUE(pass.recordView(*list, *pictures[0], *output).ok);
        device->waitIdle(device->submit(list));
        EXPECT_EQ(fixtures::deviceErrors(*device), "");
        outputs.push_back(fixtures::readBytes(*device, *output));
        rhi::cpu::lanes::setProcessorAvx2(true);
    }
    // Once both rounds are known to be equal, the checks below need to look at only the first.
    EXPECT_EQ(outputs[0], outputs[1]) << "with and without AVX2";
    for (std::uint32_t x = 0; x < kWide; ++x) {
        SCOPED_TRACE(x);
        const std::uint8_t* at = &outputs[0][x * 4];
        if (x % 3 == 2) {
            // The scene's clamped red times 127 / 255 plus 16 / 255; a NaN stays NaN.
            const std::uint8_t red = want[x % std::size(want)] == 255 ? 143 : (x % std::size(halves) < 4 ? 0 : 16);
            // A scene red clamped to 1 gives 127 + 16 = 143 and one clamped to 0 gives 16. The
            // first four halves are the NaNs: they survive the multiply and the add, so even the
            // HUD's 16 is lost and 0 is written.
            EXPECT_EQ(at[0], red);
        } else {
            EXPECT_EQ(at[0], want[x % std::size(want)]);
            EXPECT_EQ(at[1], 128); // 0.5 x 255 + 0.5
            EXPECT_EQ(at[2], at[0]);
        }
        // The output is opaque whatever the HUD covers.
        EXPECT_EQ(at[3], 255);
    }
}

// Runs one set of inputs through a plain and a mirrored compose and checks a single hash. The
// caller runs it under both lane settings against the same constant, so the two must agree bit for
// bit. The order of the draws from the generator is part of what the hash fixes.
void composeUnevenInputs() {
    auto device = fixtures::cpuDevice();
    constexpr std::uint32_t kWide = 37, kHigh = 3;
    std::uint32_t state = 777;
    const auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    // A pick of 0 to 2 gives NaN, 3 plus infinity and 4 minus infinity; the rest run from -0.4 to
    // 1.598 in steps of 0.002, so both clamps are reached.
    const auto component = [&] {
        const std::uint32_t pick = next() % 100;
        if (pick < 3) return std::numeric_limits<float>::quiet_NaN();
        if (pick < 5) return pick < 4 ? INFINITY : -INFINITY;
        return static_cast<float>(next() % 1000) / 500.0f - 0.4f;
    };
    std::array<std::shared_ptr<rhi::Texture>, 2> pictures;
    for (auto& p : pictures)
        p = fixtures::makeTexture(*device, rhi::Format::RGBA16F, kWide, kHigh,
                                  rhi::UseRenderTarget | rhi::UseShaderRead, "taa history");
    Pixels colours(kWide * kHigh);
    for (auto& p : colours) p = {component(), component(), component(), component()};
    fixtures::writeColour(*device, *pictures[1], colours);
    std::vector<std::uint8_t> layer(kWide * kHigh * 4, 0);
    // About two texels in five are drawn and the rest stay zero, which mixes clear and drawn
    // texels within a group. The four bytes are independent, so a colour can exceed its alpha and
    // the sum can pass 1.
    for (std::size_t i = 0; i < layer.size(); i += 4)
        if (next() % 5 < 2)
            for (std::size_t c = 0; c < 4; ++c) layer[i + c] = static_cast<std::uint8_t>(next());
    auto hud = makeHudTarget(*device, kWide, kHigh);
    fixtures::writeTexture(*device, *hud, layer);
    ComposePass pass(*device, pictures, hud);
    std::uint64_t hash = core::kFnv1a64Basis;
    for (const bool mirrored : {false, true}) {
        // The plain output is 41 x 5 with the picture at 2,1; the mirrored one is exactly 37 x 3
        // at 0,0. The whole output is read back, so the border around the plain picture enters the
        // hash too.
        const std::uint32_t x = mirrored ? 0 : 2, y = mirrored ? 0 : 1;
        auto output = fixtures::makeTexture(*device, rhi::Format::RGBA8, kWide + 2 * x, kHigh + 2 * y,
                                            rhi::UseRenderTarget, "output");
        rhi::CommandList* list = device->createCommandList();
        ASSERT_TRUE(pass.record(*list, *pictures[1], *output, x, y, mirrored).ok);
        device->waitIdle(device->submit(list));
        const std::vector<std::uint8_t> bytes = fixtures::readBytes(*device, *output);
        hash = core::fnv1a64(bytes.data(), bytes.size(), hash);
    }
    EXPECT_EQ(fixtures::deviceErrors(*device), "");
    EXPECT_EQ(hash, 0xecbcb60b3c7a2407ull);
}

TEST(ComposePass, RefusesWhatItWasNotMadeFor) {
    ::varnel::test::RecordingDevice device;
    // Width and format vary while height and use stay the same, so each refusal in the constructor
    // below has one cause.
    const auto picture = [&](std::uint32_t w, rhi::Format f) {
        return fixtures::makeTexture(device, f, w, 1080, rhi::UseRenderTarget | rhi::UseShaderRead, "picture");
    };
    auto hud = makeHudTarget(device, 1920, 1080);
    std::array<std::shared_ptr<rhi::Texture>, 2> pictures = {picture(1920, rhi::Format::RGBA16F),
                                                             picture(1920, rhi::Format::RGBA16F)};
    EXPECT_THAT(raised([&] {
                    ComposePass(device, {pictures[0], nullptr}, hud);
                }),
                StartsWith("compose: a picture or the HUD target is missing"));
    EXPECT_THAT(raised([&] {
                    ComposePass(device, {pictures[0], picture(1920, rhi::Format::RGBA8)}, hud);
                }),
                StartsWith("compose: a picture is not RGBA16F"));
    EXPECT_THAT(raised([&] {
                    ComposePass(device, {pictures[0], picture(1921, rhi::Format::RGBA16F)}, hud);
                }),
                StartsWith("compose: a picture and the HUD target differ in size"));
    // A scene picture of the right size stands in the HUD's place, so its format is what is
    // refused.
    EXPECT_THAT(raised([&] { ComposePass(device, pictures, pictures[0]); }),
                StartsWith("compose: the HUD target is not RGBA8"));
    ComposePass pass(device, pictures, hud);
    // Same size and format as the pictures the pass was given, yet refused: the pass goes by which
    // texture it is, not by its shape.
    auto stranger = picture(1920, rhi::Format::RGBA16F);
    auto target = makeHudTarget(device, 1920, 1080);
    auto viewTarget = makeHudTarget(device, 961, 1080);
    rhi::CommandList* list = device.createCommandList();
    device.log.clear();
    EXPECT_EQ(pass.record(*list, *stranger, *target, 0, 0, false).error,
              "compose: the picture is not one this pass was made with");
    // The picture would need 1 + 1920 columns and the target has 1920. An offset is fine only
    // where the target has room for it, as in the 5 x 2 output above.
    EXPECT_EQ(pass.record(*list, *pictures[0], *target, 1, 0, false).error,
              "compose: the pictures are 1920x1080 at 1,0 and the target is 1920x1080");
    EXPECT_EQ(pass.record(*list, *pictures[0], *pictures[1], 0, 0, false).error, "compose: the target is not RGBA8");
    EXPECT_EQ(pass.recordView(*list, *pictures[0], *viewTarget).error,
              "compose: the target is 961x1080 and the pictures are 1920x1080");
    EXPECT_TRUE(device.log.empty());
    // The refusals leave the pass usable, and the second of its pictures is accepted as well as
    // the first.
    EXPECT_TRUE(pass.recordView(*list, *pictures[1], *target).ok);
}

} // namespace
} // namespace varnel::render
