// The sound on the main job's synthetic disc, as mkdisc makes it from
// tools/demo/disc.txt: the sound tables of the default race (mode 0, 14
// cars), the free run (mode 3, one car) and the menus, read back with every
// bank, clip and stream they name, and their samples loaded.
#include "assets/game/executable.hpp"
#include "assets/game/file_view.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "audio/dj_package.hpp"
#include "audio/level_table.hpp"
#include "audio/reverb_tables.hpp"
#include "audio/sound_bank.hpp"
#include "audio/sound_loading.hpp"
#include "audio/sound_tables_reader.hpp"
#include "audio/stream_layout.hpp"
#include "support/demo_disc_game.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <set>

namespace varnel::audio {
namespace {

class SoundDisc : public test::DemoDiscGameSuite {
protected:
    static SoundEntryReader reader() {
        return [](std::uint32_t entry) { return game_->archive->readUnpacked(entry); };
    }
};

struct Race {
    const char* name;
    std::int32_t mode;
    std::uint32_t cars;
    std::uint32_t modeBank;
    std::size_t engines; // car d has model d, engine d mod 4
};

const Race kRaces[] = {{"the default race", 0, 14, 911, 4}, {"the free run", 3, 1, 917, 1}};

sim::RaceSoundRequest requestOf(const Race& race) {
    sim::RaceSoundRequest r;
    r.mode = race.mode;
    r.seed = -119; // frame word 0
    r.difficulty = 1;
    r.courseGroup = 2;
    for (std::uint32_t d = 0; d < race.cars; ++d)
        r.cars[d] = {1, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d % 3)};
    return r;
}

// The sectors of a stereo stream of 256 rows and of a clip of 16 mono rows.
constexpr std::uint32_t kStreamSectors = 256 * 512 / 2048;
constexpr std::uint32_t kClipSectors = 16 * 256 / 2048;

TEST_F(SoundDisc, BothRacesReadTheirSoundTables) {
    for (const Race& race : kRaces) {
        SCOPED_TRACE(race.name);
        const auto tables = readRaceSoundTables(*image_, requestOf(race), reader());
        ASSERT_TRUE(tables.ok) << tables.error;
        const sim::SoundTables& t = tables.value;

        // Groups 0 to 319: 64 each of 985, the mode's bank, 923, 925 and 927.
        const std::uint32_t banks[] = {985, race.modeBank, 923, 925, 927};
        for (std::uint32_t g = 0; g < 320; ++g) {
            ASSERT_EQ(t.groups[g].sample, banks[g / 64] | ((g % 64) << 16)) << "group " << g;
        }
        EXPECT_EQ(t.groups[320].sample, 0u);

        // Engines: one table for each engine a car uses, their banks in the
        // groups, each engine's level percent (word 601 + its number) one the
        // game's table holds, so that it sounds.
        constexpr std::uint32_t kEngineNumbers[] = {4, 6, 7, 9};
        EXPECT_EQ(t.engineTables.size(), race.engines);
        for (std::uint32_t e = 0; e < race.engines; ++e) {
            const std::uint32_t n = kEngineNumbers[e];
            ASSERT_GE(t.engineIndex[n], 0);
            EXPECT_GE(t.carConstants.words[601 + n], 40u) << "engine " << n;
            const std::uint32_t expectedFirst = 400 + 64 * e + (e == 1 ? 30 : 0); // car 1 uses the second engine
            EXPECT_EQ(t.engineTables[static_cast<std::size_t>(t.engineIndex[n])].firstGroup, expectedFirst);
            EXPECT_EQ(t.groups[expectedFirst].sample, 1003 + 2 * e);
        }

        // The fifteen clips: 1096's sections and whole entries, two sectors each.
        ASSERT_EQ(t.clips.size(), 15u);
        for (std::size_t k = 0; k < 15; ++k) {
            SCOPED_TRACE("sound " + std::to_string(k));
            const sim::ClipRef& clip = t.clips[k];
            EXPECT_TRUE(clip.entry == 1096 ? clip.section >= 0 && clip.section < 4
                                           : clip.entry >= 1097 && clip.entry <= 1126 && clip.section == -1);
            EXPECT_EQ(t.sounds[k].clipWord, static_cast<std::int32_t>(k));
            EXPECT_EQ(t.sounds[k].clipLength, static_cast<std::int32_t>(kClipSectors * 2048 / 256));
            EXPECT_GE(t.sounds[k].duration, 90);
        }

        // Levels: the race's steps are 13, on level tables of the base 16383;
        // ramp 3's sixteen levels are the base itself.
        const auto table = levelTable(16383);
        ASSERT_TRUE(table.ok);
        for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(t.rampLevels[r], table.value);
        for (const std::uint16_t level : t.rampLevels[3]) EXPECT_EQ(level, 16383);
        for (std::uint8_t step : t.volumeSteps) EXPECT_EQ(step, 13);
        EXPECT_EQ(t.stereo, 1u);
        EXPECT_TRUE(t.carConstants.loaded());
        // The stereo streams of the race's track (entry 5) and the replay (entry 19).
        EXPECT_EQ(t.streamExtents[5].sectorCount, kStreamSectors);
        EXPECT_EQ(t.streamExtents[19].sectorCount, kStreamSectors);
        EXPECT_EQ(t.streamExtents[19].startSector, t.streamExtents[5].startSector + kStreamSectors);
    }
}

TEST_F(SoundDisc, MenusReadTheirTablesTheirBanksAndTheDjPackage) {
    const auto tables = readMenuSoundTables(*image_, reader());
    ASSERT_TRUE(tables.ok) << tables.error;
    const sim::SoundTables& t = tables.value;
    EXPECT_EQ(t.groups[0].sample, 985u);
    EXPECT_EQ(t.groups[64].sample, 0u) << "the race's mode banks are not the menus'";
    EXPECT_EQ(t.groups[320].sample, 981u);
    EXPECT_EQ(t.groups[352 + 31].sample, 987u | (31u << 16));
    EXPECT_EQ(t.groups[384].sample, 989u);

    std::vector<std::uint32_t> banks{909, 931};
    for (std::uint32_t b = 933; b <= 979; b += 2) banks.push_back(b);
    for (std::uint32_t b = 991; b <= 1001; b += 2) banks.push_back(b);
    for (std::uint32_t bank : banks) {
        const auto groups = readBankGroups(bank, reader());
        ASSERT_TRUE(groups.ok) << bank << ": " << groups.error;
        ASSERT_EQ(groups.value.size(), 16u) << bank;
        EXPECT_EQ(groups.value[15].record.sample, bank | (15u << 16));
    }

    const auto package = readDjPackage(*image_, *game_->archive);
    ASSERT_TRUE(package.ok) << package.error;
    EXPECT_EQ(package.value.entry, 1127u);
    ASSERT_EQ(package.value.clips.size(), kDjClips);
    EXPECT_EQ(package.value.clips[0].start, kDjHeadBytes);
    EXPECT_EQ(package.value.clips[2].length, 3u * 256);

    const auto modes = checkReverbModes(*game_);
    ASSERT_TRUE(modes.ok) << modes.error;
    EXPECT_EQ(modes.value.size(), 10u);
}

// Every bank the tables name holds the samples its groups name, and every
// clip and stream decodes whole.
TEST_F(SoundDisc, EverySampleClipAndStreamTheTablesNameIsThere) {
    std::vector<sim::SoundTables> all;
    for (const Race& race : kRaces) {
        auto tables = readRaceSoundTables(*image_, requestOf(race), reader());
        ASSERT_TRUE(tables.ok) << tables.error;
        all.push_back(std::move(tables.value));
    }
    auto menus = readMenuSoundTables(*image_, reader());
    ASSERT_TRUE(menus.ok) << menus.error;
    all.push_back(std::move(menus.value));

    std::map<std::uint32_t, std::size_t> sampleCounts;
    const auto decodeAll = [](std::span<const std::uint8_t> bytes, std::uint32_t channels) {
        auto layout = makeStreamLayout(bytes.size(), channels);
        if (!layout.ok) return layout.error;
        auto blocks = layout.value.decode(layout.value.blockCount, bytes, 0);
        return blocks.ok ? std::string() : blocks.error;
    };
    for (const sim::SoundTables& t : all) {
        for (const sim::GroupRecord& g : t.groups) {
            const std::uint32_t bank = g.sample & 0xFFFF;
            if (bank == 0) continue;
            if (!sampleCounts.contains(bank)) {
                const auto pack = game_->archive->readUnpacked(bank);
                ASSERT_TRUE(pack.ok) << bank << ": " << pack.error;
                const auto read = readSoundBank(pack.value);
                ASSERT_TRUE(read.ok) << bank << ": " << read.error;
                ASSERT_EQ(read.value.samplesState, 0) << bank;
                sampleCounts[bank] = read.value.samples.size();
            }
            EXPECT_LT(g.sample >> 16, sampleCounts[bank]) << "bank " << bank;
        }
        for (const sim::ClipRef& clip : t.clips) {
            const auto entry = game_->archive->readUnpacked(clip.entry);
            ASSERT_TRUE(entry.ok) << clip.entry << ": " << entry.error;
            std::span<const std::uint8_t> bytes = entry.value;
            if (clip.section >= 0) {
                const auto section = assets::packSection(bytes, static_cast<std::uint32_t>(clip.section));
                ASSERT_TRUE(section.ok) << section.error;
                bytes = section.value;
            }
            EXPECT_EQ(decodeAll(bytes, 1), "") << "clip of entry " << clip.entry;
        }
    }
    // Engine banks 1003 to 1009 and the banks of every race and the menus.
    EXPECT_EQ(sampleCounts.size(), 5u + 1 + 4 + 3);
    for (std::uint32_t stream : {5u, 19u}) {
        const auto entry = game_->archive->readUnpacked(stream);
        ASSERT_TRUE(entry.ok) << entry.error;
        EXPECT_EQ(decodeAll(entry.value, 2), "") << "stream " << stream;
    }
}

// The menus' list of banks: 985, 981, 987, 989, the teams' voice banks, the
// screens' banks and the music player's, with the DJ package as the range entry.
SoundBankList menusBankList(std::uint32_t djEntry) {
    SoundBankList list;
    list.banks = {985, 981, 987, 989};
    for (std::uint32_t b = 933; b <= 979; b += 2) list.banks.push_back(b);
    list.banks.insert(list.banks.end(), {909, 931, 991, 993, 995, 997, 999, 1001});
    list.rangeEntry = static_cast<std::int32_t>(djEntry);
    list.checkReverbModes = true;
    return list;
}

TEST_F(SoundDisc, BothRacesAndTheMenusLoadTheirSamplesWithNoneMissing) {
    for (const Race& race : kRaces) {
        SCOPED_TRACE(race.name);
        const auto tables = readRaceSoundTables(*image_, requestOf(race), reader());
        ASSERT_TRUE(tables.ok) << tables.error;
        const SoundBankList list(tables.value);
        EXPECT_EQ(list.banks.size(), 5u + race.engines);
        auto loaded = loadSoundSamples(*game_, list);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        const SoundSamples& s = loaded.value;
        EXPECT_EQ(s.reverbModes.size(), 10u);
        for (std::size_t g = 0; g < tables.value.groups.size(); ++g) {
            const std::uint32_t id = tables.value.groups[g].sample;
            if ((id & 0xFFFF) != 0) {
                EXPECT_NE(s.samples.sample(id), nullptr) << "group " << g;
            }
        }
        for (std::uint32_t i = 0; i < tables.value.clips.size(); ++i)
            EXPECT_NE(s.streams.openStream(kClipStreamBase + i, 1), nullptr) << "clip " << i;
        EXPECT_EQ(s.streams.openStream(kClipStreamBase + 15, 1), nullptr);
        // The music from the disc: the race's track and the replay's, stereo.
        for (std::uint32_t entry : {5u, 19u}) {
            const auto feed = s.streams.openStream(entry, 2);
            ASSERT_NE(feed, nullptr) << "stream " << entry;
            const auto blocks = feed->block(16 * 256);
            ASSERT_TRUE(blocks.ok) << blocks.error;
            EXPECT_EQ(blocks.value.pcm[1].size(), 28u * 16 * 256);
        }
    }

    const auto menus = readMenuSoundTables(*image_, reader());
    ASSERT_TRUE(menus.ok) << menus.error;
    const auto package = readDjPackage(*image_, *game_->archive);
    ASSERT_TRUE(package.ok) << package.error;
    auto loaded = loadSoundSamples(*game_, menusBankList(package.value.entry));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const SoundSamples& s = loaded.value;
    for (std::uint32_t bank : menusBankList(package.value.entry).banks) {
        const std::uint32_t last = bank == 981 || bank == 987 || bank == 989 || bank == 985 ? 31 : 15;
        EXPECT_NE(s.samples.sample(bank | (last << 16)), nullptr) << "bank " << bank;
    }
    for (const sim::GroupRecord& g : menus.value.groups) {
        if ((g.sample & 0xFFFF) != 0) {
            EXPECT_NE(s.samples.sample(g.sample), nullptr);
        }
    }
    // Every DJ clip as a range of the package's entry: its start in units of
    // 32 bytes and its length in sectors.
    for (const DjClip& clip : package.value.clips) {
        const std::uint32_t sectors = ((clip.length - 1) >> 11) + 1;
        const auto feed = s.streams.openStream(kRangeStreamBase | (clip.start / 32) << 8 | sectors, 1);
        ASSERT_NE(feed, nullptr) << "the DJ clip at " << clip.start;
        EXPECT_TRUE(feed->block(16).ok);
    }
}

} // namespace
} // namespace varnel::audio
