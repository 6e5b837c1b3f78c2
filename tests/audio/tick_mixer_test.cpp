// The tick mixer: the anchor, the sound line, the report, the outputs, and a
// golden run over every command kind written as a WAV file.

#include "audio/tick_mixer.hpp"
#include "core/hash.hpp"
#include "core/number_text.hpp"
#include "host/live/runs/sound_out.hpp"
#include "support/process.hpp"
#include "support/sound_builders.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::audio {
namespace {

using namespace varnel::sim;

// What the run line says when no command was given and no problem counted. It holds for zero ticks
// as well as for a silent one.
const char* const kQuietStatistics =
    "commands: 0 voice starts, 0 changes, 0 releases, 0 stops, 0 master, 0 voice reverbs, 0 reverbs, 0 stream "
    "starts, 0 stream stops, 0 stream levels, 0 stream pairs; up to 0 voices at once, a stream playing in 0 blocks";

TEST(TickMixer, TheAnchorTick) {
    // One silent tick: FNV-1a 64 of 3,200 zero bytes.
    const std::vector<std::uint8_t> zeros(3200, 0);
    // A tick is 800 stereo frames of 16-bit samples, so 800 x 2 x 2 = 3,200 bytes. Checking the
    // hash function first keeps a fault in it from looking like a fault in the mixer.
    ASSERT_EQ(core::hex16(core::fnv1a64(zeros, core::kFnv1a64Basis)), "13f631ef6a6fdd25");
    TickMixer m(test::mixerFixture());
    m.runTick(Events{});
    EXPECT_EQ(m.runLine(), std::string("sound: 1 ticks, audio hash 13f631ef6a6fdd25\n") + kQuietStatistics);
    EXPECT_EQ(m.ticks(), 1u);

    // Three modes: mode 3 of the second half does not exist.
    auto three = test::mixerFixture();
    // Only modes 0 to 2 remain. The problem is counted while the mixer is constructed, as the line
    // shows it before a tick has run; the hash is still the FNV-1a starting value because no byte
    // has gone in.
    three.reverbModes.resize(3);
    TickMixer t(std::move(three));
    EXPECT_EQ(t.runLine(), std::string("sound: 0 ticks, audio hash cbf29ce484222325\n") + kQuietStatistics +
                               "; mixer ignored: unknown reverb mode 1");
    // No modes: nothing applied, nothing counted.
    TickMixer none(test::mixerFixture(false));
    EXPECT_EQ(none.mixer().problems()[kUnknownReverbMode], 0u);
    EXPECT_EQ(none.mixer().unit(0).size(), 1u);
}

TEST(TickMixer, TheLineListsProblemsAndTheDevice) {
    TickMixer m(test::mixerFixture());
    SampleRing ring(8192, 2400);
    m.sink = &ring;
    Events e;
    // Each event meets a different check. Voice 60 and slot 5 are out of range, the range counts
    // as a memory clip, and voice 2 is keyed without parameters, so it is counted twice: once for
    // its absent fields and once by the mixer for the sample it cannot find. The clip id was never
    // added, hence the missing stream.
    e.sounds = {VoiceKey{60, 1}, StopSlot{5}, PlayRange{0, 0, 1}, VoiceKey{2, 1},
                PrepareMusic{kClipStreamBase + 7, 2, 1}};
    m.runTick(e);
    const std::string line = m.runLine();
    EXPECT_NE(line.find("\ncommands: 1 voice starts, 0 changes, 0 releases, 0 stops, 0 master, 0 voice reverbs, 0 "
                        "reverbs, 1 stream starts, 0 stream stops,"),
              std::string::npos)
        << line;
    // The device part is there because a sink is set; the lines of mixers without one end before
    // it.
    const std::string tail =
        "; not handled: memory clips 1, bad stream slot 1, bad voice 1, start without its fields 1; "
        "mixer ignored: missing sample 1, missing stream 1; device: 0 underruns, 0 overruns";
    // Without this check a line shorter than the tail would make the subtraction below wrap round.
    ASSERT_GE(line.size(), tail.size());
    EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

TEST(TickMixer, TheReportFollowsOneTickBehind) {
    TickMixer m(test::mixerFixture());
    VoiceParams p;
    p.voice = 5;
    // The flags say which fields the event carries. A voice keyed on without them is counted as a
    // start without its fields.
    p.hasLeft = p.hasRight = p.hasNote = p.hasCentre = p.hasSample = p.hasEnvelope1 = p.hasEnvelope2 = 1;
    p.left = p.right = 0x3000, p.noteWord = p.centreWord = 0x3C00, p.sampleId = test::kLoopId;
    p.envelope1 = {0, 10, 4, 10};
    p.envelope2 = {0, 1, 40, 0};
    p.releaseRate = 10;
    Events e;
    // The parameters come before the key so that the voice has them when it starts.
    e.sounds = {p, VoiceKey{5, 1}};
    m.runTick(e);
    // The report still shows the state from before this tick's key-on. Voice 45, which nothing
    // here keys, reads 1 from the first report.
    EXPECT_EQ(m.report().voiceStates[5], 0);
    EXPECT_EQ(m.report().voiceStates[45], 1);
    m.runTick(Events{});
    EXPECT_EQ(m.report().voiceStates[5], 1);
    // stopAll silences without a tick: the voice still keyed reads 3 a report later.
    const auto hash = m.audioHash();
    m.stopAll();
    EXPECT_EQ(m.audioHash(), hash);
    EXPECT_EQ(m.ticks(), 2u);
    // The mixer's own activity drops at once, while the report needs the next tick to show it.
    EXPECT_EQ(m.mixer().voiceActivity()[5], 0);
    m.runTick(Events{});
    EXPECT_EQ(m.report().voiceStates[5], 3);
    // restart zeroes the report and keeps the hash.
    const auto before = m.audioHash();
    m.restart();
    EXPECT_EQ(m.audioHash(), before);
    EXPECT_EQ(m.report(), MixerReport{});
}

TEST(TickMixer, ExtraSoundIsClampedCutAndEmptied) {
    TickMixer m(test::mixerFixture());
    SampleRing ring(8192, 0);
    std::vector<std::int16_t> recorded;
    // 400 values more than the 1,600 of a tick, to show that the surplus is dropped and not kept
    // for the next tick. Full-scale values push the sum into the upper clamp, and the one minimum
    // at index 1 aims at the lower.
    std::vector<std::int16_t> extra(2000, 32767);
    extra[1] = -32768;
    m.sink = &ring;
    m.recorder = &recorded;
    m.extra = &extra;
    VoiceParams p;
    p.voice = 0;
    p.hasLeft = p.hasRight = p.hasNote = p.hasCentre = p.hasSample = p.hasEnvelope1 = p.hasEnvelope2 = 1;
    p.left = p.right = 0x3FFF, p.noteWord = p.centreWord = 0x3C00, p.sampleId = test::kOneShotId;
    p.envelope1 = {0, 0, 0, 15};
    Events e;
    e.sounds = {p, VoiceKey{0, 1}};
    m.runTick(e);
    EXPECT_TRUE(extra.empty());
    ASSERT_EQ(recorded.size(), 1600u);
    // There is room for 1,024 frames, so a read of 800 shows that the tick delivered no more than
    // that.
    std::vector<std::int16_t> delivered(2048);
    ASSERT_EQ(ring.read(delivered), 800u);
    for (std::size_t i = 0; i < 1600; ++i) {
        // The recorder gets the mix before the extra sound is added, so the device's samples can
        // be worked out from it. A recorded 100 gives 32,767 after the clamp, a recorded -5 gives
        // 32,762.
        const int add = i == 1 ? -32768 : 32767;
        EXPECT_EQ(delivered[i], std::clamp(recorded[i] + add, -32768, 32767)) << i;
    }
    // Without a negative sample nearly every sum would sit at the clamp, and the comparison above
    // would prove little about the addition.
    EXPECT_TRUE(std::any_of(recorded.begin(), recorded.end(), [](std::int16_t v) { return v < 0; }));
    // An odd count still writes the whole tick; an empty list adds nothing.
    extra = {1, 2, 3};
    m.runTick(Events{});
    ASSERT_EQ(ring.read(delivered), 800u);
    // The recorder appends, so this tick starts at 1600 and its third value is 1602. The fourth
    // value has no extra left and must match the recording.
    EXPECT_EQ(delivered[2], std::clamp(recorded[1602] + 3, -32768, 32767));
    EXPECT_EQ(delivered[3], recorded[1603]);
    m.runTick(Events{});
    ASSERT_EQ(ring.read(delivered), 800u);
    // The third tick starts at 2 x 1600 = 3200 in the recording.
    EXPECT_TRUE(std::equal(delivered.begin(), delivered.begin() + 1600, recorded.begin() + 3200));

    // Without a device it is emptied unheard: the recording and the hash are those without it.
    TickMixer alone(test::mixerFixture());
    TickMixer plain(test::mixerFixture());
    std::vector<std::int16_t> withExtra;
    std::vector<std::int16_t> without;
    alone.recorder = &withExtra;
    plain.recorder = &without;
    extra.assign(1600, 1000);
    alone.extra = &extra;
    // This mixer has no sink, only a recorder. The extra list must still be emptied, or it would
    // pile up while no device is open.
    alone.runTick(e);
    plain.runTick(e);
    EXPECT_TRUE(extra.empty());
    EXPECT_EQ(withExtra, without);
    EXPECT_EQ(alone.audioHash(), plain.audioHash());
}

// About four seconds that use every command kind: voices of both halves with
// and without reverb, the music pair from the stereo clip (looping as its
// stream ends), a clip on another slot, levels, pair changes, releases.
std::vector<Events> goldenScript() {
    // 240 ticks of 800 frames are 192,000 frames, four seconds at 48,000 Hz. Ticks not filled in
    // below stay empty and just let the sound run on.
    std::vector<Events> ticks(240);
    const auto params = [](std::int32_t voice, std::uint32_t sample, std::uint16_t note, std::uint16_t level,
                           std::array<std::uint8_t, 4> e1, std::array<std::uint8_t, 4> e2, std::uint8_t release) {
        VoiceParams p;
        p.voice = voice;
        // All fields are set, so one such event is enough to key the voice on afterwards.
        p.hasLeft = p.hasRight = p.hasNote = p.hasCentre = p.hasSample = p.hasEnvelope1 = p.hasEnvelope2 = 1;
        p.left = level, p.right = static_cast<std::uint16_t>(level / 2), p.noteWord = note, p.centreWord = 0x3C00;
        p.sampleId = sample, p.envelope1 = e1, p.envelope2 = e2, p.releaseRate = release;
        return p;
    };
    // Voices 47, 46 and 45 carry only levels here and are never keyed: they set how loud the
    // streams are.
    VoiceParams stream0;
    stream0.voice = 47, stream0.hasLeft = stream0.hasRight = 1, stream0.left = 0x2800, stream0.right = 0x2000;
    VoiceParams stream1 = stream0;
    stream1.voice = 46, stream1.left = 0x1800, stream1.right = 0x2C00;
    VoiceParams stream2 = stream0;
    stream2.voice = 45, stream2.left = 0x3000, stream2.right = 0x1000;
    ticks[0].sounds = {MasterVolume{0, 3, 0x3800, 0x3600},
                       SetReverbDepth{0, 0x2000, 0x1C00},
                       SetReverbDepth{1, 0x1800, 0x2400},
                       params(0, test::kOneShotId, 0x3C00, 0x3000, {0, 4, 6, 9}, {0, 1, 50, 0}, 12),
                       VoiceKey{0, 1},
                       params(1, test::kLoopId, 0x4310, 0x2800, {1, 20, 3, 12}, {1, 1, 70, 1}, 8),
                       VoiceReverb{1, 1},
                       VoiceKey{1, 1},
                       params(30, test::kLoopId, 0x3740, 0x2400, {0, 12, 2, 8}, {0, 0, 90, 0}, 14),
                       VoiceReverb{30, 1},
                       VoiceKey{30, 1},
                       stream0,
                       stream1,
                       VoiceReverb{47, 1},
                       PrepareMusic{kClipStreamBase, 2, 0}};
    ticks[10].sounds = {StartMusic{}};
    // Here the key comes before the parameters, so they reach a voice that is already playing.
    // That order is the source of the one "sample or envelope for a playing voice" in the expected
    // line.
    ticks[30].sounds = {VoiceKey{1, 1}, params(1, test::kLoopId, 0x4800, 0x3400, {0, 6, 5, 10}, {0, 1, 60, 0}, 6)};
    // Release, new note and key-on within one tick: the second start relies on the sample and
    // envelopes voice 0 was given in tick 0.
    ticks[45].sounds = {VoiceKey{0, 0}, VoiceParams{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x3E40}, VoiceKey{0, 1}};
    ticks[60].sounds = {SelectMusicPair{0}, stream2, PlayClip{2, 0, 3}};
    ticks[80].sounds = {VoiceKey{1, 0}, SetReverbMode{1, 0x107, 0, 0}, SetReverbDepth{1, 0x3000, 0x3000}};
    ticks[100].sounds = {PlayRange{1, 64, 2}, VoiceKey{30, 0}, stream0};
    ticks[120].sounds = {SetReverbMode{0, 9, 0, 0}, SetReverbDepth{0, 0x2800, 0x2800},
                         params(24, test::kOneShotId, 0x3000, 0x3800, {1, 2, 1, 14}, {1, 1, 30, 1}, 4),
                         VoiceReverb{24, 1}, VoiceKey{24, 1}};
    ticks[150].sounds = {StopSlot{2}, MasterVolume{1, 1, 0x2000, 0}};
    ticks[180].sounds = {StopMusic{}, VoiceKey{24, 0}};
    ticks[200].sounds = {PrepareMusic{kClipStreamBase, 2, 1}, SelectMusicPair{0}};
    ticks[230].sounds = {StopMusic{}, SetReverbMode{1, -1, 0, 0}};
    return ticks;
}

TEST(TickMixer, AGoldenRunWrittenAsAWavFile) {
    const auto script = goldenScript();
    std::vector<std::int16_t> recorded;
    recorded.reserve(240 * 1600);
    TickMixer first(test::mixerFixture());
    first.recorder = &recorded;
    for (const auto& e : script) first.runTick(e);
    // The second run has no recorder, so equal hashes show both that the mixer repeats itself and
    // that recording does not alter the sound.
    TickMixer second(test::mixerFixture());
    for (const auto& e : script) second.runTick(e);
    EXPECT_EQ(first.audioHash(), second.audioHash());
    EXPECT_EQ(first.runLine(), second.runLine());
    // A change to a single output sample changes this value, so a deliberate change to the sound
    // means renewing it here, in the line below and in the hash of the WAV file.
    EXPECT_EQ(core::hex16(first.audioHash()), "c06bd670abce6a89");
    // The counts can be checked against the script. Voice starts are three in tick 0 and one each
    // in ticks 30, 45 and 120; releases fall in ticks 45, 80, 100 and 180; the reverbs are two
    // each in ticks 0, 80 and 120 and one in tick 230. Stream starts far exceed the script's own
    // because the looping music starts again each time.
    EXPECT_EQ(first.runLine(),
              "sound: 240 ticks, audio hash c06bd670abce6a89\ncommands: 6 voice starts, 1 changes, 4 releases, 0 "
              "stops, 2 master, 3 voice reverbs, 7 reverbs, 43 stream starts, 2 stream stops, 1 stream levels, 2 "
              "stream pairs; up to 2 voices at once, a stream playing in 161 blocks; not handled: memory clips 1, "
              "sample or envelope for a playing voice 1");

    const auto wav = host::live::writeWav(recorded, 2, 48000);
    // A 44-byte header and 768,000 bytes of samples.
    ASSERT_EQ(wav.size(), 44u + 240 * 3200);
    EXPECT_EQ(core::hex16(core::fnv1a64(wav, core::kFnv1a64Basis)), "11f5aa283e63ee86");
    test::TempDir dir;
    test::writeFile(dir / "golden.wav", wav);
    // The skip comes after the hash checks, so a machine without Python still tests everything but
    // the outside reader.
    if (!test::haveTool("python3")) GTEST_SKIP() << "python3 is not there to read the file";
    // An outside reader: Python's wave module.
    EXPECT_TRUE(test::runQuietly("python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                                 "sys.exit(0 if (w.getnchannels(), w.getsampwidth(), w.getframerate(), "
                                 "w.getnframes()) == (2, 2, 48000, 192000) else 1)\" " +
                                 test::shellQuoted(dir / "golden.wav")));
}

} // namespace
} // namespace varnel::audio
