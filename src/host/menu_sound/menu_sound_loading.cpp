/*
 * Reads the sound tables, bank records and samples of the menus from a disc and builds a MenuSound
 * from them. loadMenuSound opens the disc and parses its executable, then passes both to
 * loadMenuSoundTables, which does the rest. A failure in the tables, the team or screen banks or
 * the samples ends the load with an error. A failure in the music player's banks or clips only
 * becomes a notice, and the sound is built without them.
 */
#include "host/menu_sound/menu_sound_loading.hpp"

#include "assets/game/open_game.hpp"
#include "audio/dj_package.hpp"
#include "audio/sound_loading.hpp"
#include "audio/sound_tables_reader.hpp"
#include "core/text.hpp"

#include <utility>

namespace varnel::host {

namespace {

using Result = core::Outcome<std::unique_ptr<MenuSound>>;

// Team banks take every second number: team 0 has 933 and team 23 has 979.
constexpr std::uint32_t kFirstTeamBank = 933;
constexpr std::uint32_t kTeams = 24;
constexpr std::uint32_t kScreenBanks[] = {909, 931};
constexpr std::uint32_t kMusicBanks[] = {991, 993, 995, 997, 999, 1001};
// Samples are loaded for these banks but no group records, so MenuSound::loadBank would fault on
// them.
constexpr std::uint32_t kSampleOnlyBanks[] = {985, 981, 987, 989};

} // namespace

core::Outcome<std::unique_ptr<MenuSound>> loadMenuSound(const std::filesystem::path& disc) {
    auto game = assets::openGame(disc, {});
    if (!game.ok) return Result::wrap("the menus' sound: the disc", game);
    auto boot = assets::readGameFile(*game.value->files, game.value->release->bootFile);
    if (!boot.ok) return Result::wrap("the menus' sound: the executable", boot);
    auto image = assets::parseExecutable(std::move(boot.value));
    if (!image.ok) return Result::wrap("the menus' sound: the executable", image);
    return loadMenuSoundTables(*game.value, image.value);
}

core::Outcome<std::unique_ptr<MenuSound>> loadMenuSoundTables(const assets::GameFiles& game,
                                                              const assets::ExecutableImage& executable) {
    // Holds the game files by reference, so the reader must not be used after they are gone.
    const audio::SoundEntryReader reader = [&game](std::uint32_t entry) { return game.archive->readUnpacked(entry); };
    auto tables = audio::readMenuSoundTables(executable, reader);
    if (!tables.ok) return Result::wrap("the menus' sound tables", tables);

    GivenBanks given;
    for (std::uint32_t t = 0; t < kTeams; ++t) {
        const std::uint32_t bank = kFirstTeamBank + 2 * t;
        auto groups = audio::readBankGroups(bank, reader);
        if (!groups.ok) return Result::wrap(core::formatText("the voice bank of team %u", t), groups);
        given[bank] = std::move(groups.value);
    }
    for (std::uint32_t bank : kScreenBanks) {
        auto groups = audio::readBankGroups(bank, reader);
        if (!groups.ok) return Result::wrap(core::formatText("the screens' bank %u", bank), groups);
        given[bank] = std::move(groups.value);
    }

    std::string notice;
    // Kept apart from the given banks until the whole music part has been read. If bank 997 fails,
    // 991 to 995 are not offered without their samples.
    GivenBanks music;
    for (std::uint32_t bank : kMusicBanks) {
        auto groups = audio::readBankGroups(bank, reader);
        if (!groups.ok) {
            notice = core::formatText("the music player's bank %u: ", bank) + groups.error;
            break;
        }
        music[bank] = std::move(groups.value);
    }
    auto package = audio::readDjPackage(executable, *game.archive);
    // A bank's failure, being the earlier one, keeps its place in the notice.
    if (notice.empty() && !package.ok) notice = "the music player's DJ clips: " + package.error;

    audio::SoundBankList list;
    list.banks.assign(std::begin(kSampleOnlyBanks), std::end(kSampleOnlyBanks));
    for (std::uint32_t t = 0; t < kTeams; ++t) list.banks.push_back(kFirstTeamBank + 2 * t);
    list.banks.insert(list.banks.end(), std::begin(kScreenBanks), std::end(kScreenBanks));
    list.checkReverbModes = true;
    // An empty notice means that the six music banks and the clip package were read, so
    // package.value can be used here and below.
    if (notice.empty()) {
        list.banks.insert(list.banks.end(), std::begin(kMusicBanks), std::end(kMusicBanks));
        for (auto& [bank, groups] : music) given[bank] = std::move(groups);
        list.rangeEntry = static_cast<std::int32_t>(package.value.entry);
    }

    // By now the music banks are in the list too, so a failure among their samples ends the load
    // and is no longer just a notice.
    auto samples = audio::loadSoundSamples(game, list);
    if (!samples.ok) return Result::wrap("the menus' sound assets", samples);
    std::unique_ptr<MenuSound> sound =
        makeMenuSound(std::move(tables.value), std::move(given), std::move(samples.value));
    if (!notice.empty())
        sound->setMusicPlayerNotice(std::move(notice));
    else
        sound->setDjClips(package.value.clips);
    return sound;
}

} // namespace varnel::host
