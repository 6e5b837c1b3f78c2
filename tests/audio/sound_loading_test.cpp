// The loading of a mixer's sound: the bank list made from the sound tables,
// the banks, clips and reverb modes read from the game, and the streams'
// disc reader with its range entry.

#include "assets/game/open_game.hpp"
#include "audio/archive_stream_reader.hpp"
#include "audio/sound_loading.hpp"
#include "audio/stream_feeds.hpp"
#include "support/sound_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace varnel::audio {
namespace {

using Read = test::EntryReaderMap::Read;

TEST(SoundBankList, TakesEachBankOnceInGroupOrderAndTheClips) {
    sim::SoundTables absent;
    absent.groups.resize(4);
    absent.groups[1].sample = 911;
    absent.clips = {{40, -1}};
    const SoundBankList none(absent);
    EXPECT_TRUE(none.banks.empty());
    EXPECT_TRUE(none.clips.empty());
    EXPECT_FALSE(none.checkReverbModes);
    EXPECT_EQ(none.rangeEntry, -1);

    sim::SoundTables tables;
    tables.present = 1;
    for (const std::uint32_t sample : {0u, 933u | (1u << 16), 911u, 933u, 1u << 16, 0u, 911u | (7u << 16), 925u})
        tables.groups.push_back(sim::GroupRecord{.sample = sample});
    tables.clips = {{1096, 0}, {1096, 3}, {1097, -1}};
    const SoundBankList list(tables);
    EXPECT_EQ(list.banks, (std::vector<std::uint32_t>{933, 911, 925}));
    ASSERT_EQ(list.clips.size(), 3u);
    EXPECT_EQ(list.clips[1].entry, 1096u);
    EXPECT_EQ(list.clips[1].section, 3);
    EXPECT_EQ(list.clips[2].section, -1);
    EXPECT_TRUE(list.checkReverbModes);
    EXPECT_EQ(list.rangeEntry, -1);
}

// A game of our own: the release's driver module, banks 911 (three tones)
// and 913 (two), clip entry 40 (a stereo stream) and 41 (a pack of three
// streams), held in memory or written to a folder.
struct SoundGame {
    test::SyntheticDisc disc;
    test::MemoryFileSystem* files = nullptr;

    SoundGame() {
        disc.setFile("TSPU2DRV.IRX", test::driverModule(test::fixtureReverbModes()));
        test::SoundEntries banks;
        banks.addBank(911, 0, 3);
        banks.addBank(913, 3, 2);
        for (auto& [entry, bytes] : banks.entries) disc.setEntry(entry, bytes);
        disc.setEntry(40, test::streamEntry(2, 2));
        disc.setEntry(41, test::soundPack({test::streamEntry(1, 1), test::streamEntry(2, 1), test::streamEntry(1, 3)}));
    }

    std::unique_ptr<assets::GameFiles> open() {
        auto fs = disc.fileSystem();
        files = fs.get();
        auto game = assets::GameFiles::create(std::move(fs), disc.row());
        if (!game.ok) throw std::runtime_error(game.error);
        return std::move(game.value);
    }
};

SoundBankList listOf(std::vector<std::uint32_t> banks, std::vector<sim::ClipRef> clips, bool modes = true) {
    SoundBankList list;
    list.banks = std::move(banks);
    list.clips = std::move(clips);
    list.checkReverbModes = modes;
    return list;
}

TEST(LoadSoundSamples, BanksClipsAndModesWithoutADiscPath) {
    SoundGame g;
    auto game = g.open();
    testing::internal::CaptureStderr();
    auto loaded = loadSoundSamples(*game, listOf({911, 913}, {{40, -1}, {41, 2}, {41, 0}, {40, -1}}));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(said.empty() || said == kNoDiscPathNotice) << said;
    ASSERT_TRUE(loaded.ok) << loaded.error;
    auto& sound = loaded.value;
    ASSERT_EQ(sound.reverbModes.size(), 10u);
    EXPECT_EQ(sound.reverbModes[3].workAreaSize, 2312u);

    // Sample i of a simple bank is two blocks of predictor i and scale 4 + i,
    // with nibbles i - 7 and i - 6: a value is nibble << 12 >> scale plus
    // the prediction (none for predictor 0).
    for (const std::uint32_t bank : {911u, 913u}) {
        for (std::uint32_t i = 0; i < (bank == 911 ? 3u : 2u); ++i) {
            const BankSample* s = sound.samples.sample(bank | (i << 16));
            ASSERT_NE(s, nullptr) << bank << " " << i;
            ASSERT_EQ(s->pcm.size(), 56u);
            EXPECT_EQ(s->pcm[0], ((static_cast<int>(i) - 7) * 4096) >> (4 + i)); // nothing to predict from yet
            if (i == 0) {
                EXPECT_EQ(s->pcm[28], -6 * 4096 >> 4);
            }
            EXPECT_FALSE(s->loops);
        }
    }
    EXPECT_EQ(sound.samples.sample(911 | (3u << 16)), nullptr);
    EXPECT_EQ(sound.samples.sample(912), nullptr);

    // The clips in list order, whole or one section; nothing from the disc.
    EXPECT_EQ(sound.streams.reader, nullptr);
    EXPECT_FALSE(sound.streams.hasRangeEntry);
    ASSERT_EQ(sound.streams.clips.size(), 4u);
    EXPECT_EQ(*sound.streams.clips.at(kClipStreamBase + 0), test::streamEntry(2, 2));
    EXPECT_EQ(*sound.streams.clips.at(kClipStreamBase + 1), test::streamEntry(1, 3));
    EXPECT_EQ(*sound.streams.clips.at(kClipStreamBase + 2), test::streamEntry(1, 1));
    auto clip3 = sound.streams.openStream(kClipStreamBase + 3, 2);
    ASSERT_NE(clip3, nullptr);
    auto blocks = clip3->block(20);
    ASSERT_TRUE(blocks.ok);
    EXPECT_EQ(test::streamPlace(std::span(blocks.value.pcm[1]).subspan(28 * 19, 28)), (test::StreamPlace{1, 19}));
    EXPECT_EQ(sound.streams.openStream(kClipStreamBase + 9, 2), nullptr);
    EXPECT_EQ(sound.streams.openStream(40, 2), nullptr);

    // Without the modes' check, the module is not read.
    auto plain = loadSoundSamples(*game, listOf({911}, {}, false));
    ASSERT_TRUE(plain.ok);
    EXPECT_TRUE(plain.value.reverbModes.empty());
}

TEST(LoadSoundSamples, TwoClipsOfOneEntryReadItOnce) {
    SoundGame g;
    auto game = g.open();
    testing::internal::CaptureStderr();
    const std::size_t before = g.files->readCalls();
    ASSERT_TRUE(loadSoundSamples(*game, listOf({}, {{41, 0}}, false)).ok);
    const std::size_t one = g.files->readCalls() - before;
    ASSERT_TRUE(loadSoundSamples(*game, listOf({}, {{41, 0}, {41, 1}, {41, -1}}, false)).ok);
    const std::size_t three = g.files->readCalls() - before - one;
    ASSERT_TRUE(loadSoundSamples(*game, listOf({}, {{41, 0}, {40, -1}}, false)).ok);
    const std::size_t two = g.files->readCalls() - before - one - three;
    testing::internal::GetCapturedStderr();
    EXPECT_GT(one, 0u);
    EXPECT_EQ(three, one);
    EXPECT_GT(two, one);
}

TEST(LoadSoundSamples, FailuresNameTheBankOrTheClipFirst) {
    SoundGame g;
    test::SoundEntries more;
    more.addBank(915, 0, 2);
    g.disc.setEntry(915, test::soundPack({test::bankHeader(test::simpleBank(2)), {}, {}}));
    auto longer = more.entries[915];
    longer.insert(longer.end(), 16, 0); // section 1 is 16 bytes longer than the sizes add up to
    g.disc.setEntry(917, longer);
    auto badMagic = more.entries[915];
    badMagic[12] ^= 0xFF; // section 0 starts at byte 12 of a two-section pack
    g.disc.setEntry(919, badMagic);
    auto game = g.open();
    struct Case {
        SoundBankList list;
        std::string text; // a prefix when it ends in ": "
    };
    const std::vector<Case> cases = {
        {listOf({911, 915}, {}), "sound bank 915: the entry has no samples"},
        {listOf({917}, {}), "sound bank 917: the entry has no samples"},
        {listOf({919}, {}), "sound bank 919: a bank header that does not start with pBAV"},
        {listOf({911, 100000}, {}), "sound bank 100000: entry 100000 is not in the table of "},
        {listOf({40}, {}), "sound bank 40: "},
        {listOf({911}, {{40, -1}, {41, 3}}),
         "sound clip 1 (entry 41): section 3: section 3 of a pack of 3: past the count"},
        {listOf({911}, {{100000, 0}}), "sound clip 0 (entry 100000): entry 100000 is not in the table of "},
        {listOf({911}, {{40, 0}}), "sound clip 0 (entry 40): section 0: "},
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        auto loaded = loadSoundSamples(*game, c.list);
        EXPECT_FALSE(loaded.ok) << c.text;
        EXPECT_EQ(loaded.kind, core::kPlainFailure);
        if (c.text.ends_with(": ")) {
            EXPECT_EQ(loaded.error.rfind(c.text, 0), 0u) << loaded.error;
        } else {
            EXPECT_EQ(loaded.error.substr(0, c.text.size()), c.text) << loaded.error;
        }
    }
    testing::internal::GetCapturedStderr();

    // The modes are checked before any bank is read.
    test::SyntheticDisc shortDriver;
    shortDriver.setFile("TSPU2DRV.IRX", std::vector<std::uint8_t>(16));
    auto plain = assets::GameFiles::create(shortDriver.fileSystem(), shortDriver.row());
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(loadSoundSamples(*plain.value, listOf({911}, {})).error,
              "the sound driver's reverb modes: TSPU2DRV.IRX: the file has 16 bytes, the release's driver has 136157");
}

// The notice needs a process of its own: the flag lives as long as the process.
TEST(LoadSoundSamplesDeathTest, TheNoDiscPathNoticeIsWrittenOnceAcrossLoads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SoundGame g;
            auto game = g.open();
            testing::internal::CaptureStderr();
            for (int i = 0; i < 3; ++i) {
                if (!loadSoundSamples(*game, listOf({911}, {{40, -1}}, false)).ok) std::_Exit(9);
            }
            const std::string said = testing::internal::GetCapturedStderr();
            std::_Exit(said == kNoDiscPathNotice ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(LoadSoundSamples, FromADiscPathTheStreamsReadTheDisc) {
    SoundGame g;
    g.disc.setEntry(50, test::streamEntry(2, 40));
    test::TempDir dir;
    g.disc.writeFolder(dir.path());
    auto game = assets::openGame(dir.path(), {});
    ASSERT_TRUE(game.ok) << game.error;
    ASSERT_TRUE(game.value->source.has_value());
    auto list = listOf({911}, {{41, 1}});
    list.rangeEntry = 50;
    testing::internal::CaptureStderr();
    auto loaded = loadSoundSamples(*game.value, list);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // the disc opens: no warning, no notice
    ASSERT_TRUE(loaded.ok) << loaded.error;
    auto& streams = loaded.value.streams;
    ASSERT_NE(streams.reader, nullptr);
    EXPECT_TRUE(streams.hasRangeEntry);
    EXPECT_EQ(streams.rangeEntry, 50u);

    auto whole = streams.openStream(50, 2);
    ASSERT_NE(whole, nullptr);
    auto blocks = whole->block(16 * 40);
    ASSERT_TRUE(blocks.ok) << blocks.error;
    EXPECT_EQ(test::streamPlace(std::span(blocks.value.pcm[1]).subspan(28 * 639, 28)), (test::StreamPlace{1, 639}));
    // A range of entry 50 from byte 32 x 64 = 2,048 (row 4), one sector long.
    auto range = streams.openStream(kRangeStreamBase | (64u << 8) | 1u, 2);
    ASSERT_NE(range, nullptr);
    auto ranged = range->block(100);
    ASSERT_TRUE(ranged.ok) << ranged.error;
    ASSERT_EQ(ranged.value.pcm[0].size(), 64u * 28); // four rows
    EXPECT_EQ(test::streamPlace(std::span(ranged.value.pcm[0]).first(28)), (test::StreamPlace{0, 64}));
    EXPECT_EQ(streams.openStream(41, 2), nullptr); // not whole stereo rows
    auto clip = streams.openStream(kClipStreamBase, 2);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channelCount(), 2u);
}

TEST(MixerStreams, RangeIdsNameAStartAndALengthInTheRangeEntry) {
    auto map = std::make_shared<test::EntryReaderMap>();
    map->entries[7] = test::streamEntry(2, 60);                     // 30,720 bytes
    map->entries[8] = std::vector<std::uint8_t>(9312 + 4096);       // ends 4,096 bytes past the base
    map->entries[9] = std::vector<std::uint8_t>(9312);              // ends at the base
    const std::uint32_t id = kRangeStreamBase | (0x123u << 8) | 5u; // 9,312 bytes on, 10,240 long
    struct Case {
        std::uint32_t entry;
        bool hasRangeEntry;
        std::int64_t size; // -1: nothing opens
    };
    for (const auto& c :
         {Case{7, true, 10240}, Case{8, true, 4096}, Case{9, true, -1}, Case{7, false, -1}, Case{10, true, -1}}) {
        SCOPED_TRACE(c.entry);
        MixerStreams streams;
        streams.reader = map;
        streams.rangeEntry = c.entry;
        streams.hasRangeEntry = c.hasRangeEntry;
        map->reads.clear();
        auto feed = streams.openStream(id, 2);
        if (c.size < 0) {
            EXPECT_EQ(feed, nullptr);
            continue;
        }
        ASSERT_NE(feed, nullptr);
        auto blocks = feed->block(1000);
        ASSERT_TRUE(blocks.ok) << blocks.error;
        EXPECT_EQ(blocks.value.pcm[0].size(), static_cast<std::size_t>(c.size) / 512 * 16 * 28);
        EXPECT_EQ(map->reads, (std::vector<Read>{{c.entry, 9312, static_cast<std::uint64_t>(c.size)}}));
    }
    // 9,312 bytes is byte 96 of row 18: the range's first block is the
    // entry's block 6 of that row of channel 0.
    MixerStreams streams;
    streams.reader = map;
    streams.rangeEntry = 7;
    streams.hasRangeEntry = true;
    auto feed = streams.openStream(id, 2);
    auto blocks = feed->block(1);
    ASSERT_TRUE(blocks.ok);
    EXPECT_EQ(test::streamPlace(blocks.value.pcm[0]), (test::StreamPlace{0, 18 * 16 + 6}));
    EXPECT_EQ(streams.openStream(kRangeStreamBase | (0x123u << 8), 2), nullptr); // no sector: an empty stream
    // Whole entries below the range ids.
    auto entry = streams.openStream(7, 2);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->block(1).ok);
    EXPECT_EQ(map->reads.back(), (Read{7, 0, 30720})); // the window cut at the entry's end
}

} // namespace
} // namespace varnel::audio
