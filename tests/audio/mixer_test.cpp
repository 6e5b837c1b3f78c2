// The mixer core: pitch, voices, envelopes, streams, the counted refusals and
// the output filter.

#include "audio/mixer.hpp"
#include "audio/sound_samples.hpp"
#include "support/sound_builders.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace varnel::audio {
namespace {

// Samples made in the test, by id.
class TestSamples final : public SampleSource {
public:
    std::map<std::uint32_t, BankSample> samples;
    const BankSample* sample(std::uint32_t id) const override {
        const auto found = samples.find(id);
        return found == samples.end() ? nullptr : &found->second;
    }
};

BankSample constant(std::size_t n, std::int16_t value, bool loops = false, std::uint32_t loopStart = 0) {
    BankSample s;
    s.pcm.assign(n, value);
    s.loops = loops;
    s.loopStart = loopStart;
    return s;
}

// Full level at once and held: attack in one step, sustain at the top.
constexpr EnvelopeParams kHold = {0, 0, 0, 15, 0, 0, 0, 0, 0};

MixVoiceStart start(std::uint32_t voice, std::uint32_t id, std::uint16_t step = 4096, std::int16_t left = 16383,
                    std::int16_t right = 16383) {
    MixVoiceStart s;
    s.voice = voice;
    s.sampleId = id;
    s.pitch = RawStep{step};
    s.left = left;
    s.right = right;
    s.envelope = kHold;
    return s;
}

std::vector<std::int16_t> renderCopy(Mixer& m, std::vector<MixerCommand> commands, std::uint32_t frames) {
    const auto out = m.render(commands, frames);
    return {out.begin(), out.end()};
}

TEST(MixerPitch, NotesAgainstTheirCentre) {
    struct Case {
        NotePitch pitch;
        std::uint16_t value;
    };
    for (const auto& c :
         {Case{{60, 0, 60, 0}, 4096}, Case{{72, 0, 60, 0}, 8192}, Case{{84, 0, 60, 0}, 16383},
          Case{{127, 0, 0, 0}, 16383}, Case{{59, 0, 60, 0}, 3866}, Case{{0, 0, 255, 0}, 0}, Case{{0, 0, 140, 0}, 1},
          Case{{0, 0, 160, 0}, 0}, Case{{60, 64, 60, 64}, 4340}, Case{{48, 0, 60, 0}, 2048}}) {
        EXPECT_EQ(pitchValue(c.pitch), c.value) << int(c.pitch.note) << " " << int(c.pitch.centre);
    }
    EXPECT_EQ(pitchValue(RawStep{3763}), 3763);
}

TEST(MixerPitch, TheTablesAgainstPowers) {
    // Note equal to the centre: ((32768 x B[f]) >> 16 + 2) >> 2; semitones up: ((A[r] x 32768) >> 16 + 2) >> 2.
    for (int f = 0; f < 128; ++f) {
        const auto b = static_cast<std::uint64_t>(std::floor(32768.0L * std::pow(2.0L, f / 1536.0L)));
        EXPECT_EQ(pitchValue(NotePitch{60, static_cast<std::uint8_t>(f), 60, 0}), ((b * 32768 >> 16) + 2) >> 2) << f;
    }
    for (int r = 0; r < 12; ++r) {
        const auto a = static_cast<std::uint64_t>(std::floor(32768.0L * std::pow(2.0L, r / 12.0L)));
        EXPECT_EQ(pitchValue(NotePitch{static_cast<std::uint8_t>(60 + r), 0, 60, 0}), ((a * 32768 >> 16) + 2) >> 2);
    }
}

TEST(MixerVoices, ASampleOfNSoundsExactlyNFrames) {
    TestSamples samples;
    samples.samples[1] = constant(100, 5000);
    Mixer m(&samples, nullptr, nullptr);
    m.render(std::vector<MixerCommand>{start(3, 1)}, 99);
    EXPECT_EQ(m.voiceActivity()[3], 1);
    m.render({}, 1);
    EXPECT_EQ(m.voiceActivity()[3], 0);
    // Half speed: 200 frames.
    m.render(std::vector<MixerCommand>{start(3, 1, 2048)}, 199);
    EXPECT_EQ(m.voiceActivity()[3], 1);
    m.render({}, 1);
    EXPECT_EQ(m.voiceActivity()[3], 0);
}

TEST(MixerVoices, ALoopReadsItsStartAsTheLastSamplesNeighbour) {
    TestSamples samples;
    BankSample s = constant(56, 0, true, 28);
    s.pcm[28] = 28000;
    samples.samples[1] = s;
    s.loops = false;
    samples.samples[2] = s;
    Mixer looped(&samples, nullptr, nullptr);
    Mixer plain(&samples, nullptr, nullptr);
    // At half speed frame 111 sits half way between sample 55 and its right neighbour.
    const auto a = renderCopy(looped, {start(0, 1, 2048)}, 112);
    const auto b = renderCopy(plain, {start(0, 2, 2048)}, 112);
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + 222, b.begin()));
    EXPECT_NE(a[222], b[222]);
    // The loop goes on over the samples from 28: the voice keeps sounding.
    looped.render({}, 800);
    EXPECT_EQ(looped.voiceActivity()[0], 1);
    EXPECT_EQ(plain.voiceActivity()[0], 0);
}

TEST(MixerEnvelope, EveryPhaseStraightAndCurved) {
    // Attack rate 8: 4 steps; decay rate 0 to sustain level 7 (32768): 4 steps; sustain falling at rate 0: 4 steps.
    Envelope straight;
    straight.params = {0, 8, 0, 7, 0, 1, 0, 0, 1};
    straight.enter(0);
    std::vector<std::uint32_t> levels;
    for (int i = 0; i < 14; ++i) levels.push_back(straight.next());
    EXPECT_EQ(levels, (std::vector<std::uint32_t>{16384, 32768, 49152, 65536,     // attack
                                                  51200, 40960, 34816, 32768,     // decay (always curved)
                                                  24576, 16384, 8192, 0, 0, 0})); // sustain falling
    EXPECT_EQ(straight.phase, 2);

    Envelope curved;
    curved.params = {1, 8, 0, 15, 1, 0, 0, 1, 1};
    curved.enter(0);
    levels.clear();
    for (int i = 0; i < 5; ++i) levels.push_back(curved.next());
    EXPECT_EQ(levels, (std::vector<std::uint32_t>{28672, 49152, 61440, 65536, 65536}));
    EXPECT_EQ(curved.phase, 2); // the decay to level 15 has nothing to do
    // Release rate 1 from the top: 65536 x 4 >> 16 = 4 steps, curved.
    curved.enter(3);
    levels.clear();
    for (int i = 0; i < 5; ++i) levels.push_back(curved.next());
    EXPECT_EQ(levels, (std::vector<std::uint32_t>{65536 - 28672, 65536 - 49152, 65536 - 61440, 0, 0}));
    EXPECT_EQ(curved.phase, 4);

    // Rates past the table's range take the longest phase.
    Envelope slow;
    slow.params = {0, 127, 15, 15, 0, 0, 127, 0, 31};
    slow.enter(0);
    EXPECT_EQ(slow.steps, 1073741824u);
    slow.level = 65536;
    slow.enter(3);
    EXPECT_EQ(slow.steps, (std::uint64_t{65536} * 1073741824u) >> 16);
}

TEST(MixerEnvelope, AReleaseAtLevelZeroSilencesAtOnce) {
    TestSamples samples;
    samples.samples[1] = constant(10000, 3000);
    Mixer m(&samples, nullptr, nullptr);
    MixVoiceStart s = start(5, 1);
    s.envelope = {0, 8, 0, 0, 0, 1, 0, 0, 0}; // falls to 0 in sustain
    m.render(std::vector<MixerCommand>{s}, 100);
    EXPECT_EQ(m.voice(5).envelope.level, 0u);
    EXPECT_EQ(m.voiceActivity()[5], 1);
    m.render(std::vector<MixerCommand>{MixVoiceRelease{5}}, 0);
    EXPECT_EQ(m.voiceActivity()[5], 0);

    m.render(std::vector<MixerCommand>{start(6, 1)}, 10);
    m.render(std::vector<MixerCommand>{MixVoiceRelease{6}}, 0);
    EXPECT_EQ(m.voiceActivity()[6], 2); // releasing until it reaches 0
    m.render({}, 100);
    EXPECT_EQ(m.voiceActivity()[6], 0);
}

TEST(MixerEnvelope, ABlockOfLevelsIsItsFramesOneByOne) {
    // Fast and slow ramps, straight and curved, sustains rising, falling and
    // held, releases that end inside a block and one that never does.
    const EnvelopeParams params[] = {
        {0, 8, 0, 7, 0, 1, 0, 0, 1},   {1, 40, 5, 10, 1, 0, 60, 1, 12},    {0, 55, 15, 3, 0, 1, 45, 0, 20},
        {1, 0, 0, 15, 0, 0, 0, 1, 31}, {0, 127, 15, 15, 0, 0, 127, 0, 31}, {1, 20, 9, 0, 1, 1, 30, 1, 5},
        {0, 3, 2, 12, 1, 0, 20, 0, 0},
    };
    const auto fields = [](const Envelope& e) {
        return std::vector<std::uint64_t>{e.phase, e.level, e.start, e.target, e.steps, e.count, e.curve};
    };
    for (const auto& p : params) {
        for (const std::uint32_t block : {1u, 3u, 160u, 1000u}) {
            Envelope one;
            Envelope many;
            one.params = many.params = p;
            one.enter(0);
            many.enter(0);
            std::vector<std::int32_t> out(block);
            for (std::uint32_t frame = 0; frame < 4000;) {
                if (frame >= 1200 && one.phase < 3) {
                    one.enter(3);
                    many.enter(3);
                }
                const std::uint32_t n = many.run(out.data(), block);
                for (std::uint32_t k = 0; k < n; ++k) {
                    ASSERT_EQ(static_cast<std::uint32_t>(out[k]), one.next()) << "frame " << frame + k;
                }
                ASSERT_EQ(fields(many), fields(one)) << "after frame " << frame + n;
                if (n < block) {
                    EXPECT_EQ(one.phase, 4); // it stops only where the envelope ends
                    break;
                }
                frame += n;
            }
        }
    }
}

TEST(MixerVoices, ARenderSoundsAsItsFramesOneByOneInAnyLanes) {
    TestSamples samples;
    samples.samples[1] = constant(28, 0, true, 0);
    for (std::size_t i = 0; i < 28; ++i) samples.samples[1].pcm[i] = static_cast<std::int16_t>(i % 2 ? 32767 : -32768);
    samples.samples[2] = constant(333, -32768);
    samples.samples[3] = constant(1000, 0, true, 500);
    for (std::size_t i = 0; i < 1000; ++i) samples.samples[3].pcm[i] = static_cast<std::int16_t>(i * 7919);
    auto sound = test::mixerFixture();
    // Full speed and above; full levels of both signs; loops of a block and
    // from half way; a sample that ends; sends into both units.
    std::vector<MixerCommand> starts = {MixReverb{4, 1, 0x3000, -0x2000, 0}, MixReverb{2, 1, 0x2800, 0x2800, 1}};
    for (std::uint32_t v = 0; v < kMixerVoices; ++v) {
        MixVoiceStart s = start(v, 1 + v % 3, static_cast<std::uint16_t>(v % 4 == 0 ? 16383 : 2000 + 997 * v),
                                static_cast<std::int16_t>(v % 2 ? 16383 : -16383), static_cast<std::int16_t>(300 * v));
        s.envelope = {static_cast<std::uint8_t>(v & 1),      static_cast<std::uint8_t>(v % 5 == 0 ? 0 : 4 * (v % 9)),
                      static_cast<std::uint8_t>(v % 16),     static_cast<std::uint8_t>(v % 16),
                      static_cast<std::uint8_t>(v % 3 == 0), static_cast<std::uint8_t>(v % 4 == 1),
                      static_cast<std::uint8_t>(20 + v),     static_cast<std::uint8_t>(v % 2),
                      static_cast<std::uint8_t>(v % 8)};
        s.send = static_cast<std::uint8_t>(v % 3 != 1);
        starts.emplace_back(s);
    }
    std::vector<MixerCommand> releases;
    for (std::uint32_t v = 0; v < kMixerVoices; v += 2) releases.emplace_back(MixVoiceRelease{v});

    // The whole render in the widest lanes the processor has, the pieces in
    // eight: the lanes must not change a sample either.
    Mixer whole(&samples, nullptr, &sound.reverbModes);
    Mixer pieces(&samples, nullptr, &sound.reverbModes);
    pieces.setLanes(MixLanes::eight);
    EXPECT_EQ(pieces.lanes(), MixLanes::eight);
    std::vector<std::int16_t> a = renderCopy(whole, starts, 700);
    std::vector<std::int16_t> b = renderCopy(pieces, starts, 0);
    const auto play = [&](std::uint32_t frames) {
        const std::uint32_t sizes[] = {1, 15, 16, 17, 159, 161, 7};
        for (std::uint32_t done = 0, i = 0; done < frames; ++i) {
            const std::uint32_t n = std::min(sizes[i % 7], frames - done);
            const auto out = pieces.render({}, n);
            b.insert(b.end(), out.begin(), out.end());
            done += n;
        }
    };
    play(700);
    const auto more = renderCopy(whole, releases, 2500);
    a.insert(a.end(), more.begin(), more.end());
    pieces.render(releases, 0);
    play(2500);
    EXPECT_EQ(a, b);
    EXPECT_EQ(whole.voiceActivity(), pieces.voiceActivity());
    int sounding = 0;
    for (std::size_t v = 0; v < kMixerVoices; ++v) {
        const auto& x = whole.voice(v);
        const auto& y = pieces.voice(v);
        EXPECT_EQ(x.position, y.position) << v;
        EXPECT_EQ(x.envelope.level, y.envelope.level) << v;
        EXPECT_EQ(x.envelope.count, y.envelope.count) << v;
        EXPECT_EQ(x.envelope.phase, y.envelope.phase) << v;
        sounding += x.active != 0;
    }
    // Some voices ended, by their sample or their release, and some sound on.
    EXPECT_GT(sounding, 0);
    EXPECT_LT(sounding, static_cast<int>(kMixerVoices));
}

TEST(MixerCommands, CountedRefusalsChangeNothing) {
    TestSamples samples;
    samples.samples[1] = constant(5000, 3000, true, 0);
    auto sound = test::mixerFixture();
    Mixer a(&samples, &sound.streams, &sound.reverbModes);
    Mixer b(&samples, &sound.streams, &sound.reverbModes);
    const std::vector<MixerCommand> setUp = {start(2, 1), start(30, 1), MixVoiceSend{30, 1},
                                             MixReverb{4, 1, 0x3000, 0x2000, 1},
                                             MixStreamStart{1, kClipStreamBase, 2, 0, RawStep{4096}, 8000, 8000, 1}};
    a.render(setUp, 100);
    b.render(setUp, 100);

    struct Bad {
        MixerCommand command;
        MixerProblem counter;
    };
    const std::vector<Bad> bad = {
        {start(48, 1), kBadVoice},
        {MixVoiceChange{48, RawStep{1}, std::int16_t{1}, std::int16_t{1}}, kBadVoice},
        {MixVoiceRelease{48}, kBadVoice},
        {MixVoiceStop{0xFFFFFFFF}, kBadVoice},
        {MixVoiceSend{48, 1}, kBadVoice},
        {start(2, 99), kMissingSample}, // silences voice 2 before it looks (see below)
        {MixReverb{0, 1, 0, 0, 2}, kBadHalf},
        {MixReverb{10, 1, 0x1000, 0x1000, 1}, kUnknownReverbMode},
        {MixStreamStart{3, kClipStreamBase, 2, 0, RawStep{4096}, 1, 1, 0}, kBadStream},
        {MixStreamStop{3}, kBadStream},
        {MixStreamLevel{7, 1, 1}, kBadStream},
        {MixStreamPair{3, 0}, kBadStream},
        {MixStreamPair{1, 1}, kBadStream}, // 2 x 1 + 1 is not below 2 channels
    };
    std::array<std::uint64_t, kMixerProblemCount> expected{};
    for (const auto& x : bad) {
        a.render(std::vector<MixerCommand>{x.command}, 0);
        ++expected[x.counter];
        EXPECT_EQ(a.problems(), expected);
    }
    b.render(std::vector<MixerCommand>{MixVoiceStop{2}}, 0);
    EXPECT_EQ(a.unit(1).depthLeft(), 0x3000);
    EXPECT_EQ(renderCopy(a, {}, 800), renderCopy(b, {}, 800));
}

TEST(MixerCommands, VolumesAreClampedTo16383EitherWay) {
    // A voice's start and change and the master volume: -16,384 and below
    // play as -16,383, and 16,384 and above as 16,383 (a level of -16,384
    // would be a step louder than full, and -32,768 a full step more).
    TestSamples samples;
    samples.samples[1] = constant(64, 12000, true, 0);
    struct Case {
        std::int16_t given;
        std::int32_t kept;
    };
    const Case cases[] = {{-32768, -16383}, {-16385, -16383}, {-16384, -16383}, {-16383, -16383},
                          {-16382, -16382}, {16383, 16383},   {16384, 16383},   {32767, 16383}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        Mixer started(&samples, nullptr, nullptr);
        const auto out = renderCopy(started, {start(0, 1, 4096, c.given, c.given)}, 8);
        EXPECT_EQ(started.voice(0).left, c.kept);
        EXPECT_EQ(started.voice(0).right, c.kept);
        Mixer kept(&samples, nullptr, nullptr);
        EXPECT_EQ(renderCopy(kept,
                             {start(0, 1, 4096, static_cast<std::int16_t>(c.kept), static_cast<std::int16_t>(c.kept))},
                             8),
                  out)
            << "the clamped level sounds as the kept one";

        Mixer changed(&samples, nullptr, nullptr);
        changed.render(std::vector<MixerCommand>{start(0, 1)}, 2);
        changed.render(std::vector<MixerCommand>{MixVoiceChange{0, std::nullopt, c.given, c.given}}, 2);
        EXPECT_EQ(changed.voice(0).left, c.kept);
        EXPECT_EQ(changed.voice(0).right, c.kept);

        Mixer master(&samples, nullptr, nullptr);
        master.render(std::vector<MixerCommand>{MixMaster{c.given, c.given}}, 1);
        EXPECT_EQ(master.masterLeft(), c.kept);
        EXPECT_EQ(master.masterRight(), c.kept);
    }
}

TEST(MixerCommands, ReverbWithoutModes) {
    Mixer m(nullptr, nullptr, nullptr);
    m.render(std::vector<MixerCommand>{MixReverb{0, 0, 0, 0, 0}, MixReverb{0, 0, 0, 0, 1}}, 0);
    EXPECT_EQ(m.problems()[kUnknownReverbMode], 0u);
    EXPECT_FALSE(m.unit(0).inUse());
    m.render(std::vector<MixerCommand>{MixReverb{0, 0, 1, 0, 0}, MixReverb{1, 1, 0, 0, 0}}, 0);
    EXPECT_EQ(m.problems()[kUnknownReverbMode], 2u);
    EXPECT_FALSE(m.unit(0).inUse());
    // A fresh mixer renders zeros.
    const auto out = renderCopy(m, {}, 800);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }));
}

TEST(MixerStreams, ARefusedStartStillStopsItsSlot) {
    auto sound = test::mixerFixture();
    Mixer m(nullptr, &sound.streams, nullptr);
    const MixStreamStart good{0, kClipStreamBase, 2, 0, RawStep{4096}, 8000, 8000, 0};
    struct Case {
        MixStreamStart start;
        MixerProblem counter;
    };
    for (const auto& c :
         {Case{{0, kClipStreamBase, 1, 1, RawStep{4096}, 1, 1, 0}, kBadStream},           // mono needs pair 0
          Case{{0, kClipStreamBase, 0, 0, RawStep{4096}, 1, 1, 0}, kBadStream},           // no channels
          Case{{0, kClipStreamBase, 3, 1, RawStep{4096}, 1, 1, 0}, kBadStream},           // 3 is not below 3
          Case{{0, kClipStreamBase, 2, 0x80000000u, RawStep{4096}, 1, 1, 0}, kBadStream}, // not channel 1
          Case{{0, kClipStreamBase + 1, 2, 0, RawStep{4096}, 1, 1, 0}, kMissingStream},   // no such clip
          Case{{0, kClipStreamBase, 6, 0, RawStep{4096}, 1, 1, 0}, kMissingStream}}) {    // not 6 channels
        m.render(std::vector<MixerCommand>{good}, 10);
        ASSERT_EQ(m.streamStatus()[0].state, 1);
        const auto before = m.problems()[c.counter];
        m.render(std::vector<MixerCommand>{c.start}, 0);
        EXPECT_EQ(m.problems()[c.counter], before + 1);
        EXPECT_EQ(m.streamStatus()[0].state, 0);
        EXPECT_EQ(m.player(0).feed, nullptr);
    }
    Mixer none(nullptr, nullptr, nullptr);
    none.render(std::vector<MixerCommand>{good}, 0);
    EXPECT_EQ(none.problems()[kMissingStream], 1u);
}

TEST(MixerStreams, RefillDropAndEnd) {
    auto sound = test::mixerFixture(); // the clip: 8 rows, 128 blocks of each channel, 3,584 samples
    Mixer m(nullptr, &sound.streams, nullptr);
    m.render(std::vector<MixerCommand>{MixStreamStart{2, kClipStreamBase, 2, 0, RawStep{4096}, 16383, 16383, 0}}, 800);
    EXPECT_EQ(m.player(2).left.size(), 2u * 448); // refilled 16 blocks at a time, one ahead of the position
    EXPECT_EQ(m.streamStatus()[2].blocksPlayed, 800u / 28);
    m.render({}, 800);
    EXPECT_EQ(m.player(2).dropped, 28u * 28); // what the first tick played, in whole blocks
    EXPECT_EQ(m.player(2).left.size(), m.player(2).right.size());
    m.render({}, 800);
    m.render({}, 800);
    EXPECT_EQ(m.streamStatus()[2].state, 1);
    m.render({}, 800);
    EXPECT_EQ(m.streamStatus()[2].state, 2);
    EXPECT_EQ(m.streamStatus()[2].blocksPlayed, 128u);
    EXPECT_EQ(m.problems()[kStreamFailed], 0u);
    EXPECT_EQ(m.player(2).failed, 1); // the empty answer at the end
}

TEST(MixerStreams, APairChangeKeepsTheBufferedSamples) {
    MixerStreams streams;
    streams.addClip(kClipStreamBase, test::streamRows(4, 4, [](std::uint32_t c, std::uint32_t) {
                        return test::adpcmFill(0, 12, 0, static_cast<int>(c) + 1);
                    }));
    Mixer m(nullptr, &streams, nullptr);
    m.render(std::vector<MixerCommand>{MixStreamStart{0, kClipStreamBase, 4, 0, RawStep{4096}, 16383, 16383, 0}}, 100);
    m.render({}, 0); // drops the three blocks played
    const auto buffered = m.player(0).left;
    EXPECT_EQ(buffered.front(), 1);
    m.render(std::vector<MixerCommand>{MixStreamPair{0, 1}, MixStreamPair{0, 2}}, 0);
    EXPECT_EQ(m.problems()[kBadStream], 1u); // 2 x 2 + 1 is not below 4
    EXPECT_EQ(m.player(0).firstChannel, 2u);
    EXPECT_EQ(m.player(0).left, buffered);
    m.render({}, 800);
    EXPECT_EQ(m.player(0).left.back(), 3); // new blocks from channels 2 and 3
    EXPECT_EQ(m.player(0).right.back(), 4);
}

TEST(MixerOutput, TheFiltersStepResponse) {
    TestSamples samples;
    samples.samples[1] = constant(28, 10000, true, 0);
    Mixer m(&samples, nullptr, nullptr);
    auto out = renderCopy(m, {}, 3);
    const auto more = renderCopy(m, {start(0, 1, 4096, 16383, -16383)}, 9);
    out.insert(out.end(), more.begin(), more.end());
    const std::vector<int> left = {0, 0, 0, 930, 9065, 9950, 9900, 9850, 9801, 9752, 9703, 9654};
    for (std::size_t j = 0; j < left.size(); ++j) {
        EXPECT_EQ(out[2 * j], left[j]) << j;
        EXPECT_EQ(out[2 * j + 1], -left[j]) << j;
    }
    // Primed by a first frame that is not zero, the step is already there.
    Mixer primed(&samples, nullptr, nullptr);
    const auto first = renderCopy(primed, {start(0, 1)}, 4);
    EXPECT_EQ(first, (std::vector<std::int16_t>{10000, 10000, 9950, 9950, 9900, 9900, 9850, 9850}));
}

} // namespace
} // namespace varnel::audio
