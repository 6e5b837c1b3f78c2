/*
 * Gathers from the disc what the screens show before a race, in stages that each stop at the first
 * failure. The two counting functions take the same path for each of seven groups: a class table
 * query gives an archive entry, the reader gives that entry's bytes, and the head of the table
 * gives the car count. They differ in strictness, since the demo needs a usable count for each
 * group while the preview accepts gaps. assembleScreens runs both after the logo, title and
 * loading screen are in place, and loads the music last.
 */
#include "load/screens_assets.hpp"

#include "assets/hud/screens.hpp"
#include "audio/sound_loading.hpp"

#include <string>

namespace varnel::load {

using core::Done;
using core::Outcome;

namespace {

// The demo's mode and the class words of the demo and the preview.
constexpr std::int32_t kDemoMode = 8;
constexpr std::int32_t kDemoClassWord = 0;
constexpr std::int32_t kPreviewClassWord = 1;
constexpr std::int32_t kScreenGroups = 7;

// The returned function holds a reference to the game, so it must not outlive it; chooseDemo and
// musicPreview use it up within one call.
ClassTableLookup lookupOf(const DiscGame& game) {
    return [&game](const ClassTableQuery& query) { return classTableEntry(game.image, query); };
}

std::string classEntryText(const std::string& name, std::uint32_t entry, const std::string& cause) {
    return name + ": the class table (entry " + std::to_string(entry) + "): " + cause;
}

} // namespace

Outcome<GroupCarCounts> chooseDemoFrom(const ClassTableLookup& lookup, const EntryReader& reader) {
    using Result = Outcome<GroupCarCounts>;
    // Zeroed at the start because the loop writes indices 0 to 6 only, which leaves index 7 at 0.
    GroupCarCounts counts{};
    for (std::int32_t g = 0; g < kScreenGroups; ++g) {
        const std::string name = "the demo of group " + std::to_string(g);
        auto entry = lookup(ClassTableQuery{kDemoMode, 0, kDemoClassWord, g});
        if (!entry.ok) return Result::failure(name + ": " + entry.error);
        if (!entry.value) return Result::failure(name + " has no class table");
        auto bytes = reader(*entry.value);
        if (!bytes.ok) return Result::failure(classEntryText(name, *entry.value, bytes.error));
        auto head = readClassTableHead(bytes.value);
        if (!head.ok) return Result::failure(name + ": " + head.error);
        const auto count = static_cast<std::int32_t>(head.value);
        // The count is compared as a signed number against the two accepted values, so a table
        // with 8 cars fails the whole call and no partial counts are returned.
        if (count != 10 && count != 12) {
            return Result::failure(name + ": no measured wait for " + std::to_string(count) +
                                   " cars (the loads measured have 10 or 12)");
        }
        counts[static_cast<std::size_t>(g)] = count;
    }
    return counts;
}

Outcome<GroupCarCounts> musicPreviewFrom(const ClassTableLookup& lookup, const EntryReader& reader) {
    using Result = Outcome<GroupCarCounts>;
    GroupCarCounts counts{};
    for (std::int32_t g = 0; g < kScreenGroups; ++g) {
        const std::string name = "the music player's preview of group " + std::to_string(g);
        auto entry = lookup(ClassTableQuery{kDemoMode, 0, kPreviewClassWord, g});
        if (!entry.ok) return Result::failure(name + ": " + entry.error);
        // Having no table is normal for a preview: the group keeps its 0 and the loop goes on,
        // where chooseDemoFrom would fail.
        if (!entry.value) continue;
        auto bytes = reader(*entry.value);
        if (!bytes.ok) return Result::failure(classEntryText(name, *entry.value, bytes.error));
        auto head = readClassTableHead(bytes.value);
        // A head that cannot be parsed, or a count that is not positive as a signed number, leaves
        // 0 for the group. An entry that the reader cannot deliver has already failed the whole
        // call above.
        if (head.ok && static_cast<std::int32_t>(head.value) > 0)
            counts[static_cast<std::size_t>(g)] = static_cast<std::int32_t>(head.value);
    }
    return counts;
}

Outcome<GroupCarCounts> chooseDemo(const DiscGame& game) {
    return chooseDemoFrom(lookupOf(game), archiveEntryReader(*game.files));
}

Outcome<GroupCarCounts> musicPreview(const DiscGame& game) {
    return musicPreviewFrom(lookupOf(game), archiveEntryReader(*game.files));
}

Outcome<Done> assembleScreens(DiscGame& game, const sim::SoundTables& sound, bool wantMusic,
                              std::optional<ScreensData>& screens, std::optional<CinematicMusicData>& music) {
    using Result = Outcome<Done>;
    auto logoRead = logo(game);
    if (!logoRead.ok) return Result::wrap("the logo", logoRead);
    auto titleRead = title(game);
    if (!titleRead.ok) return Result::wrap("the title", titleRead);
    auto screenRead = loadingScreen(game);
    if (!screenRead.ok) return Result::wrap("the loading screen", screenRead);
    ScreensData data;
    data.logo = std::move(logoRead.value);
    data.title = std::move(titleRead.value);
    data.loadingScreen = std::move(screenRead.value);
    // The three parts are moved in together only after all of them have been read, so an earlier
    // failure leaves the caller's screens untouched. From here on screens holds a value, which the
    // writes through the arrow below depend on.
    screens = std::move(data);

    auto selector = assets::readDemoSelector(game.image, *game.files->release);
    if (!selector.ok) return Result::wrap("the demo selector", selector);
    screens->demoSelector = selector.value.words;
    auto demo = chooseDemo(game);
    if (!demo.ok) return Result::wrap("the demo selector", demo);
    screens->demoCarCounts = demo.value;
    auto preview = musicPreview(game);
    if (!preview.ok) return Result::wrap("the music player's preview", preview);
    screens->previewCarCounts = preview.value;

    if (wantMusic) {
        auto samples = audio::loadSoundSamples(*game.files, audio::SoundBankList{});
        if (!samples.ok) return Result::wrap("the cinematic's music", samples);
        // The level is worked out before music is assigned, so if this throws, music keeps its
        // former content.
        const audio::MusicSettings level = audio::streamLevelFromOptions(sound);
        music = CinematicMusicData{std::move(samples.value), level};
    }
    return Done{};
}

} // namespace varnel::load
