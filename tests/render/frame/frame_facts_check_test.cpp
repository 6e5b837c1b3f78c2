// The frame facts' check and digests: view counts, the lead view, the
// capacities, the one-scene rule, and digests that read only the fields in
// use.
#include "render/frame/frame_facts_check.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace varnel::render {
namespace {

// Builds small frames and checks what the facts check refuses, which fields its digest reads, and
// which bytes of a call trace are hashed. The frame tests start from frameOf, which fills both
// views alike (two cars, one object with one part) and makes view 0 the lead, even when the count
// names fewer views. A test then changes a field or two on that passing frame and looks at the
// verdict, the error text or the digest. The last test leaves frames aside and compares a
// hand-built trace with fixed digests.
std::unique_ptr<sim::FrameFacts> frameOf(std::uint8_t views) {
    auto frame = std::make_unique<sim::FrameFacts>();
    frame->viewCount = views;
    for (std::uint8_t j = 0; j < 2; ++j) frame->views[j].viewIndex = j;
    frame->views[0].drawsScene = 1;
    for (sim::ViewFacts& v : frame->views) {
        v.carCount = 2;
        v.objectCount = 1;
        v.objects[0].partCount = 1;
    }
    return frame;
}

TEST(FrameFactsCheck, RefusesViewCountsLeadsAndCapacities) {
    struct Case {
        const char* what;
        std::uint8_t views;
        // A plain function pointer, so a change can only be a lambda without captures and has to
        // do all its work through the frame it is given.
        void (*change)(sim::FrameFacts&);
        const char* error;
    };
    // The number in the text is the frame's view count, not the figure that broke the limit: 15
    // cars in a one-view frame still reads "(1 views)". Only the last case, where two valid views
    // disagree on an object's type, gets the message about one scene.
    const Case cases[] = {
        {"no view", 0, [](sim::FrameFacts&) {}, "the frame's facts are over their capacity (0 views)"},
        {"three views", 3, [](sim::FrameFacts&) {}, "the frame's facts are over their capacity (3 views)"},
        {"two leads", 2, [](sim::FrameFacts& f) { f.views[1].drawsScene = 1; },
         "the frame's facts are over their capacity (2 views)"},
        {"no lead", 1, [](sim::FrameFacts& f) { f.views[0].drawsScene = 0; },
         "the frame's facts are over their capacity (1 views)"},
        {"a view out of place", 2, [](sim::FrameFacts& f) { f.views[1].viewIndex = 0; },
         "the frame's facts are over their capacity (2 views)"},
        {"15 cars", 1, [](sim::FrameFacts& f) { f.views[0].carCount = 15; },
         "the frame's facts are over their capacity (1 views)"},
        {"1,025 blocks", 1, [](sim::FrameFacts& f) { f.views[0].blockCount = 1025; },
         "the frame's facts are over their capacity (1 views)"},
        {"five lights", 1, [](sim::FrameFacts& f) { f.views[0].light.kind = 5; },
         "the frame's facts are over their capacity (1 views)"},
        {"897 particles", 1, [](sim::FrameFacts& f) { f.views[0].particleCount = 897; },
         "the frame's facts are over their capacity (1 views)"},
        {"nine emitters", 1, [](sim::FrameFacts& f) { f.views[0].ringCount = 9; },
         "the frame's facts are over their capacity (1 views)"},
        {"65 objects", 1, [](sim::FrameFacts& f) { f.views[0].objectCount = 65; },
         "the frame's facts are over their capacity (1 views)"},
        {"six glows", 1, [](sim::FrameFacts& f) { f.views[0].objects[0].beaconCount = 6; },
         "the frame's facts are over their capacity (1 views)"},
        {"objects that differ", 2, [](sim::FrameFacts& f) { f.views[1].objects[0].type = 3; },
         "the frame's 2 views do not hold one scene"},
    };
    for (const Case& c : cases) {
        auto frame = frameOf(c.views);
        c.change(*frame);
        const auto checked = checkFrameFacts(*frame);
        // Many cases share one error text, so the case's name is streamed to tell which of them
        // failed.
        EXPECT_FALSE(checked.ok) << c.what;
        EXPECT_EQ(checked.error, c.error) << c.what;
    }
    // An object beyond the count may hold anything.
    auto frame = frameOf(1);
    // The frame counts one object, so entry 5 lies past those in use and its part count must not
    // be judged.
    frame->views[0].objects[5].partCount = 9;
    EXPECT_TRUE(checkFrameFacts(*frame).ok);
    // These four sit one below the refused values above: 1024 against 1025, 896 against 897, 8
    // against 9 and 14 against 15. They are set together on one frame, so the limits must hold
    // side by side and not share a budget.
    frame->views[0].blockCount = 1024;
    frame->views[0].particleCount = 896;
    frame->views[0].ringCount = 8;
    frame->views[0].carCount = 14;
    EXPECT_TRUE(checkFrameFacts(*frame).ok) << "every capacity exactly";
}

TEST(FrameFactsCheck, ViewsShareTheirSceneButNotTheirLooks) {
    // Two views are needed here, since the comparison has to have a second view to set against the
    // first.
    auto frame = frameOf(2);
    frame->views[1].cars[0].drawn = 1;
    frame->views[1].cars[1].carLight.kind = 3;
    frame->views[1].camera.fieldOfViewY = 0.5f;
    EXPECT_TRUE(viewsHoldOneScene(*frame)) << "cars differing in drawn and lights";
    EXPECT_TRUE(checkFrameFacts(*frame).ok);
    // Car 1 is within the count of two, so its model is part of the shared scene. One differing
    // model is enough to turn the earlier verdict round.
    frame->views[1].cars[1].model = 4;
    EXPECT_FALSE(viewsHoldOneScene(*frame));
}

TEST(FrameFactsCheck, DigestsReadOnlyTheFieldsInUse) {
    const auto frame = frameOf(1);
    const auto base = checkFrameFacts(*frame);
    ASSERT_TRUE(base.ok);
    EXPECT_EQ(checkFrameFacts(*frame).value, base.value);

    // Takes a fresh frame for each change, so changes never pile up, and tells whether the digest
    // moved from the base. The check must still pass, or the two values could not be compared.
    // EXPECT is used because ASSERT returns void, which a lambda returning bool cannot do.
    const auto changed = [&](void (*change)(sim::FrameFacts&)) {
        auto other = frameOf(1);
        change(*other);
        const auto checked = checkFrameFacts(*other);
        EXPECT_TRUE(checked.ok) << checked.error;
        return checked.value != base.value;
    };
    // Unused entries and spare bytes feed nothing.
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[0].cars[5].model = 9; }));
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[0].spare0[1] = 7; }));
    // The frame has one view, so view 1 is filled in but not in use.
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[1].carCount = 9; }));
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[0].blocks[3].block = 9; }));
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[0].cars[0].otherMatrices[2][0] = 1.0f; }))
        << "part matrices only when given";
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[0].otherWords[0] = 5; })) << "the grade only when on";
    // The light's kind also bounds its lights: it is 0 here, which leaves lights[0] out, while the
    // case further down sets it to 1 together with the same colour.
    EXPECT_FALSE(changed([](sim::FrameFacts& f) { f.views[0].light.lights[0].colour[0] = 1.0f; }))
        << "a light beyond the count";
    // Fields in use do.
    EXPECT_TRUE(changed([](sim::FrameFacts& f) { f.views[0].cars[1].model = 9; }));
    EXPECT_TRUE(changed([](sim::FrameFacts& f) { f.views[0].hud.startCount = 3; }));
    EXPECT_TRUE(changed([](sim::FrameFacts& f) { f.views[0].mirror = 1; }));
    EXPECT_TRUE(changed([](sim::FrameFacts& f) { f.views[0].raceWord = 1; }));
    EXPECT_TRUE(changed([](sim::FrameFacts& f) { f.views[0].otherByte = 1; }));
    EXPECT_TRUE(changed([](sim::FrameFacts& f) {
        f.views[0].light.kind = 1;
        f.views[0].light.lights[0].colour[0] = 1.0f;
    }));
    // The view's own digest starts from the tag, the frame's from the tag and the count.
    EXPECT_NE(hashViewFacts(frame->views[0]), hashViewScene(frame->views[0]));
}

// A trace's digest, worked byte by byte outside the program: counts as 64
// bits, a call's low zero byte, a command's fields with their own widths and
// none of the padding after its code and its index.
TEST(FrameFactsCheck, CallTraceDigestFeedsTheRecordsFieldByField) {
    ui::menu::kit::CallTrace trace;
    EXPECT_EQ(hashCallTrace(trace), 0x81d23fd7003c2305u) << "three zero counts";

    ui::menu::kit::CallRecord call;
    call.kind = 3;
    call.intArgCount = 2;
    call.floatArgCount = 1;
    call.sequence = 7;
    call.site = 0x12345678;
    // Gives the arguments 0, -3, -6 down to -57, twenty distinct values, so a skipped or swapped
    // argument shows in the digest.
    for (int i = 0; i < 20; ++i) call.args[i] = i * -3;
    trace.calls.push_back(call);
    ui::menu::kit::CommandRecord command;
    command.code = 0x21;
    command.value = -5;
    command.index = 4;
    for (std::int32_t i = 0; i < 8; ++i) command.words[i] = i + 1;
    command.callIndex = 0xDEADBEEF;
    trace.commands.push_back(command);
    trace.text = {'G', 'o'};
    EXPECT_EQ(hashCallTrace(trace), 0x34b0e413ae085b60u);

    // Not fed: the high byte of the call's 16-bit zero, the padding bytes.
    ui::menu::kit::CallTrace other = trace;
    other.calls[0].zero16 = 0xAB00;
    // The padding is written after the copy is made, because copying a record need not carry its
    // padding bytes over. The offsets count from the record's start, so a change to the order or
    // width of the command's fields means moving them.
    auto* raw = reinterpret_cast<unsigned char*>(&other.commands[0]);
    raw[2] = raw[3] = 0x5A;   // after the code
    raw[10] = raw[11] = 0xA5; // after the index
    EXPECT_EQ(hashCallTrace(other), 0x34b0e413ae085b60u);
    // Fed: the low byte of that zero, every argument, the index, the call
    // index, the text.
    const auto differs = [&](auto change) {
        // Each change works on its own copy, so the trace stays as the reference for the next one.
        ui::menu::kit::CallTrace changed = trace;
        change(changed);
        return hashCallTrace(changed) != hashCallTrace(trace);
    };
    EXPECT_TRUE(differs([](auto& t) { t.calls[0].zero16 = 1; }));
    // The call claims two integer arguments and one float, yet the last of the twenty slots still
    // counts: the digest takes the whole array, not just the part the counts cover.
    EXPECT_TRUE(differs([](auto& t) { t.calls[0].args[19] = 1; }));
    EXPECT_TRUE(differs([](auto& t) { t.commands[0].index = 5; }));
    EXPECT_TRUE(differs([](auto& t) { t.commands[0].callIndex = 0; }));
    EXPECT_TRUE(differs([](auto& t) { t.text.push_back('!'); }));
}

} // namespace
} // namespace varnel::render
