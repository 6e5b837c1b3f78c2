// The command translator: command lists against the mixer commands and the
// counts they give, and the report built from the mixer's state.

#include "audio/command_translator.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::audio {
namespace {

using namespace varnel::sim;

std::string pitchText(const Pitch& p) {
    if (const auto* raw = std::get_if<RawStep>(&p)) return "step " + std::to_string(raw->step);
    const auto& n = std::get<NotePitch>(p);
    return "note " + std::to_string(n.note) + "." + std::to_string(n.fine) + "/" + std::to_string(n.centre) + "." +
           std::to_string(n.centreFine);
}

// One line per mixer command, with every field.
std::string describe(const MixerCommand& command) {
    return std::visit(
        [](const auto& c) -> std::string {
            using T = std::decay_t<decltype(c)>;
            const auto n = [](auto v) { return std::to_string(v); };
            if constexpr (std::is_same_v<T, MixVoiceStart>) {
                std::string env;
                for (auto b : c.envelope) env += " " + n(b);
                return "start " + n(c.voice) + " sample " + n(c.sampleId) + " " + pitchText(c.pitch) + " levels " +
                       n(c.left) + " " + n(c.right) + " env" + env + " send " + n(c.send);
            } else if constexpr (std::is_same_v<T, MixVoiceChange>) {
                return "change " + n(c.voice) + (c.pitch ? " " + pitchText(*c.pitch) : "") +
                       (c.left ? " left " + n(*c.left) : "") + (c.right ? " right " + n(*c.right) : "");
            } else if constexpr (std::is_same_v<T, MixVoiceRelease>) {
                return "release " + n(c.voice);
            } else if constexpr (std::is_same_v<T, MixVoiceStop>) {
                return "stop " + n(c.voice);
            } else if constexpr (std::is_same_v<T, MixMaster>) {
                return "master " + n(c.left) + " " + n(c.right);
            } else if constexpr (std::is_same_v<T, MixVoiceSend>) {
                return "send " + n(c.voice) + " " + n(c.on);
            } else if constexpr (std::is_same_v<T, MixReverb>) {
                return "reverb half " + n(c.half) + (c.hasMode ? " mode " + n(c.mode) : "") + " depths " + n(c.left) +
                       " " + n(c.right);
            } else if constexpr (std::is_same_v<T, MixStreamStart>) {
                return "stream start " + n(c.slot) + " id " + n(c.streamId) + " channels " + n(c.channelCount) +
                       " pair " + n(c.pair) + " " + pitchText(c.pitch) + " levels " + n(c.left) + " " + n(c.right) +
                       " send " + n(c.send);
            } else if constexpr (std::is_same_v<T, MixStreamStop>) {
                return "stream stop " + n(c.slot);
            } else if constexpr (std::is_same_v<T, MixStreamLevel>) {
                return "stream level " + n(c.slot) + " " + n(c.left) + " " + n(c.right);
            } else {
                return "stream pair " + n(c.slot) + " " + n(c.pair);
            }
        },
        command);
}

std::vector<std::string> run(CommandTranslator& t, const std::vector<SoundCommand>& commands) {
    std::vector<std::string> out;
    for (const auto& c : t.translate(commands)) out.push_back(describe(c));
    return out;
}

VoiceParams allFields(std::int32_t voice) {
    VoiceParams p;
    p.voice = voice;
    p.hasLeft = p.hasRight = p.hasNote = p.hasCentre = p.hasSample = p.hasEnvelope1 = p.hasEnvelope2 = 1;
    p.left = 1000, p.right = 2000, p.noteWord = 0x3C05, p.centreWord = 0x3A7F, p.sampleId = 933;
    p.envelope1 = {1, 2, 3, 4};
    p.envelope2 = {5, 6, 7, 8};
    p.releaseRate = 9;
    return p;
}

using Counts = std::array<std::uint64_t, kTranslatorProblemCount>;

struct Case {
    const char* name;
    std::vector<SoundCommand> commands;
    std::vector<std::string> expected;
    Counts counts;
};

TEST(CommandTranslator, VoiceCommands) {
    VoiceParams levels;
    levels.voice = 3;
    levels.hasLeft = 1;
    levels.left = 0xFFFF;
    VoiceParams sampleOnly;
    sampleOnly.voice = 3;
    sampleOnly.hasSample = 1;
    sampleOnly.sampleId = 5;
    const std::string start3 = "start 3 sample 933 note 60.5/58.127 levels 1000 2000 env 1 2 3 4 5 6 7 8 9 send 0";
    const std::vector<Case> cases = {
        {"params then key", {allFields(3), VoiceKey{3, 1}}, {start3}, {}},
        {"key then params",
         {VoiceKey{3, 1}, allFields(3)},
         {"start 3 sample 0 note 0.0/0.0 levels 0 0 env 0 0 0 0 0 0 0 0 0 send 0",
          "change 3 note 60.5/58.127 left 1000 right 2000"},
         {0, 0, 0, 0, 1, 1}},
        {"params, a later key and params again",
         {allFields(3), VoiceKey{3, 1}, levels, sampleOnly},
         {start3, "change 3 left -1"},
         {0, 0, 0, 0, 1, 0}},
        {"key off", {VoiceKey{3, 0}}, {"release 3"}, {}},
        {"a key on voice 46 and params for a stream voice", {VoiceKey{46, 1}, VoiceKey{46, 0}}, {}, {}},
        {"bad voices", {VoiceKey{48, 1}, VoiceKey{-1, 0}, allFields(48), VoiceReverb{100, 1}}, {}, {0, 0, 4, 0, 0, 0}},
        {"voice reverb", {VoiceReverb{7, 1}, VoiceReverb{45, 1}}, {"send 7 1"}, {}},
        {"reverb, depth and master",
         {SetReverbDepth{1, 0x10, 0xFFF0}, SetReverbMode{1, 0x103, 0, 0}, SetReverbMode{1, -1, 0, 0},
          SetReverbMode{2, 1, 0, 0}, SetReverbDepth{-1, 1, 1}, MasterVolume{0, 1, 500, 600},
          MasterVolume{1, 0x1002, 700, 800}},
         {"reverb half 1 depths 16 -16", "reverb half 1 mode 3 depths 16 -16", "reverb half 1 depths 16 -16",
          "master 500 16383", "master 500 800"},
         {0, 0, 0, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        CommandTranslator t;
        EXPECT_EQ(run(t, c.commands), c.expected) << c.name;
        EXPECT_EQ(t.problems(), c.counts) << c.name;
    }

    // A start without its fields: the voice record as it is, counted once per key on.
    CommandTranslator t;
    VoiceParams some = allFields(4);
    some.hasEnvelope2 = 0;
    EXPECT_EQ(run(t, {some, VoiceKey{4, 1}, VoiceKey{4, 1}}).size(), 2u);
    EXPECT_EQ(t.problems()[kStartWithoutFields], 2u);
}

TEST(CommandTranslator, StreamsAndRanges) {
    VoiceParams channel0;
    channel0.voice = 47;
    channel0.hasLeft = channel0.hasRight = 1;
    channel0.left = 300, channel0.right = 301;
    VoiceParams channel1 = channel0;
    channel1.voice = 46;
    channel1.left = 400, channel1.right = 401;
    const std::vector<Case> cases = {
        {"a clip on slot 2 takes channel record 2",
         {VoiceReverb{45, 1}, PlayClip{2, 7, 99}},
         {"stream start 2 id 2147483655 channels 1 pair 0 step 3763 levels 0 0 send 1"},
         {}},
        {"levels of a playing slot's record",
         {PlayClip{0, 0, 0}, channel0, channel1},
         {"stream start 0 id 2147483648 channels 1 pair 0 step 3763 levels 0 0 send 0", "stream level 0 300 301"},
         {}},
        {"a range while ranges are not allowed stops the slot",
         {PlayClip{1, 0, 0}, PlayRange{1, 64, 3}, PlayRange{1, 64, 3}},
         {"stream start 1 id 2147483648 channels 1 pair 0 step 3763 levels 0 0 send 0", "stream stop 1"},
         {2, 0, 0, 0, 0, 0}},
        {"bad slots", {PlayClip{3, 0, 0}, StopSlot{7}, PlayRange{3, 64, 3}}, {}, {1, 3, 0, 0, 0, 0}},
        {"the music pair prepared, a pair chosen, started and changed",
         {channel0, channel1, PrepareMusic{1234, 4, 0}, SelectMusicPair{1}, StartMusic{}, SelectMusicPair{0},
          StartMusic{}},
         {"stream start 0 id 1234 channels 4 pair 1 step 3763 levels 300 401 send 0", "stream pair 0 0"},
         {}},
        {"music started at once and stopped",
         {PrepareMusic{55, 2, 1}, PrepareMusic{56, 2, 1}, StopMusic{}, StopMusic{}},
         {"stream start 0 id 55 channels 2 pair 0 step 3763 levels 0 0 send 0", "stream stop 0",
          "stream start 0 id 56 channels 2 pair 0 step 3763 levels 0 0 send 0", "stream stop 0"},
         {}},
        {"a clip on slot 0 ends the music pair",
         {PrepareMusic{55, 2, 1}, PlayClip{0, 1, 0}, SelectMusicPair{1}},
         {"stream start 0 id 55 channels 2 pair 0 step 3763 levels 0 0 send 0",
          "stream start 0 id 2147483649 channels 1 pair 0 step 3763 levels 0 0 send 0"},
         {}},
    };
    for (const auto& c : cases) {
        CommandTranslator t;
        EXPECT_EQ(run(t, c.commands), c.expected) << c.name;
        EXPECT_EQ(t.problems(), c.counts) << c.name;
    }

    // Allowed ranges: the address and the sectors form the id; the limits refuse with the id's slot stopped.
    CommandTranslator t;
    t.allowRanges();
    EXPECT_EQ(run(t, {PlayRange{1, 0x123 * 32, 5}}),
              std::vector<std::string>{"stream start 1 id " + std::to_string(0x40000000 | (0x123 << 8) | 5) +
                                       " channels 1 pair 0 step 3763 levels 0 0 send 0"});
    EXPECT_EQ(run(t, {PlayRange{1, 33, 5}, PlayRange{1, 0x8000000, 1}, PlayRange{2, 0, 0}, PlayRange{2, 0, 256},
                      PlayRange{4, 0, 1}}),
              std::vector<std::string>{"stream stop 1"});
    EXPECT_EQ(t.problems()[kMemoryClips], 4u);
    EXPECT_EQ(t.problems()[kBadStreamSlot], 1u);
    // A reset keeps the counts and the owner's permission.
    t.reset();
    EXPECT_EQ(t.problems()[kMemoryClips], 4u);
    EXPECT_EQ(run(t, {PlayRange{0, 0, 1}}).size(), 1u);
}

std::array<StreamStatus, 3> statusOf(std::uint8_t s0, std::uint64_t b0 = 0) {
    return {StreamStatus{s0, b0}, StreamStatus{}, StreamStatus{}};
}

TEST(CommandTranslator, TheReportIsOneTickLate) {
    CommandTranslator t;
    std::array<std::uint8_t, 48> activity{};
    auto report = t.makeMixerReport(activity, statusOf(0));
    for (int v = 0; v < 48; ++v) EXPECT_EQ(report.voiceStates[v], v >= 45 ? 1 : 0) << v;

    run(t, {allFields(0), VoiceKey{0, 1}, allFields(1), VoiceKey{1, 1}, allFields(2), VoiceKey{2, 1}});
    activity[0] = 1; // sounding
    activity[2] = 2; // also sounding; voice 1's sample is over
    activity[9] = 1; // sounding though never keyed
    report = t.makeMixerReport(activity, statusOf(0));
    EXPECT_EQ(report.voiceStates[0], 0); // the states of the report before
    run(t, {VoiceKey{2, 0}});
    report = t.makeMixerReport(activity, statusOf(0));
    EXPECT_EQ(report.voiceStates[0], 1);
    EXPECT_EQ(report.voiceStates[1], 3);
    EXPECT_EQ(report.voiceStates[2], 1);
    EXPECT_EQ(report.voiceStates[9], 2);
    EXPECT_EQ(report.voiceStates[47], 1);
    report = t.makeMixerReport(activity, statusOf(0));
    EXPECT_EQ(report.voiceStates[2], 2); // keyed off, still sounding
}

TEST(CommandTranslator, PagesOfIdleAndPlayingSlots) {
    CommandTranslator t;
    std::array<std::uint8_t, 48> activity{};
    std::vector<int> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(t.makeMixerReport(activity, statusOf(0)).pages[0]);
    EXPECT_EQ(idle, (std::vector<int>{1, 2, 1, 2, 2, 1, 2, 2}));

    CommandTranslator music;
    run(music, {PrepareMusic{9, 2, 1}});
    auto r = music.makeMixerReport(activity, statusOf(1, 40)); // 40 blocks: 2 pages
    EXPECT_EQ(r.pages[0], 2);
    EXPECT_EQ(r.pages[1], 2);
    EXPECT_EQ(r.pages[3], 0);
    r = music.makeMixerReport(activity, statusOf(1, 47));
    EXPECT_EQ(r.pages[0], 0);
    EXPECT_EQ(r.pages[1], 0);
    r = music.makeMixerReport(activity, statusOf(1, 48));
    EXPECT_EQ(r.pages[0], 1);
    // The stream ends: the slot stops and the music pair starts again with the next translation.
    music.makeMixerReport(activity, statusOf(2, 60));
    EXPECT_EQ(run(music, {SelectMusicPair{0}}),
              (std::vector<std::string>{"stream start 0 id 9 channels 2 pair 0 step 3763 levels 0 0 send 0",
                                        "stream pair 0 0"}));
    EXPECT_EQ(run(music, {}), std::vector<std::string>{});
}

} // namespace
} // namespace varnel::audio
