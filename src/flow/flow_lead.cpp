/*
 * Builds the screens of the game's flow from the parts a run supplies and wires them together.
 * Construction makes the screens whose parts are present, enters them in a table indexed by screen
 * kind and hands that table to the flow, with null for an absent screen. The menus come later: the
 * menu entry screen holds a callback that builds the real menu screen and then attaches the
 * ending, the music player and the race side to it. Much of the wiring is plain pointers and
 * references into the lead object, so it must stay at its address while they are in use.
 */
#include "flow/flow_lead.hpp"

#include <utility>

namespace varnel::host {

namespace {
constexpr std::size_t at(ScreenKind kind) { return static_cast<std::size_t>(kind); }

// The cinematic's source, when the run has the cinematic's screen.
CinematicSource* cinematicOf(const FlowParts& parts) { return parts.cinematicRun ? parts.cinematicSource : nullptr; }

// Without a demo the title gets no attraction; with one, the cinematic's source in it may still be
// null.
std::optional<Attraction> attractionOf(const FlowParts& parts) {
    if (parts.demo == nullptr) return std::nullopt;
    return Attraction{parts.demo, cinematicOf(parts)};
}
} // namespace

// Only the screens are set up here; what depends on the menus is filled in by attach.
RaceSide::RaceSide(PlayerRaces& races, FlowControls& controls, std::int32_t* musicWord, std::string* failure,
                   bool quiet)
    : race(races, controls, failure, pause, quiet), replay(races, controls, failure), resultsRace(races), races_(races),
      musicWord_(musicWord), failure_(failure), quiet_(quiet) {}

// Called from FlowLead::menusArrived, once the menu screen exists.
void RaceSide::attach(MenuFlowScreen& menus) {
    auto results = std::make_unique<GameResults>(menus, races_, resultsRace, menus.artSet(), failure_, true, quiet_);
    // The local variable hides the member of the same name, hence this->. The raw pointer is taken
    // before the move, because the local is null afterwards; the object itself stays where it is.
    this->results.attach(results.get());
    gameResults = std::move(results);

    GamePause::Parts parts;
    parts.tables = &menus.kitTables();
    // When the menu screen has no menus, this is null and the colours, career and sound below keep
    // their defaults.
    parts.menuTables = menus.menus() != nullptr ? menus.menus()->tables : nullptr;
    parts.art = menus.pauseArtSet();
    if (const MenuParts* arrived = menus.menus()) {
        parts.colourWords = arrived->colours;
        // Points at the record inside the arrived menus instead of copying it, so those menus must
        // outlive its use.
        parts.career = &arrived->record;
        // The pause's cues play through the menus' sound, into the pause's
        // own output that the race adds to its sound.
        parts.sound = arrived->sound;
    }
    parts.musicWord = musicWord_;
    parts.quiet = quiet_;
    // Captures the menu screen by reference, so the screen must still exist whenever this is
    // called.
    parts.quit = [&menus](const QuitLeave& leave) { menus.applyQuitLeave(leave); };
    auto paused = std::make_unique<GamePause>(std::move(parts));
    pause.attach(paused.get());
    gamePause = std::move(paused);
    replayOffer = std::make_unique<ReplayOffer>(menus, menus.artSet());
    replay.setOffer(replayOffer.get());
    race.setRecord(&menus.careerRecord());
}

std::unique_ptr<MenuEntryFlowScreen> FlowLead::menuEntryFor(const FlowParts& parts) {
    // Without menus the entry stays null, and so does its place in the screen and picture tables.
    if (parts.menus == nullptr) return nullptr;
    PlayerRaces* races = parts.playerRaces;
    DemoSource* demoSource = parts.demo;
    // The callback keeps this, to be called after the constructor's work on the other screens.
    MenuEntryFlowScreen::Maker arrived = [this, races, demoSource](const MenuParts& menus) {
        return menusArrived(menus, races, demoSource);
    };
    std::optional<LoadingData> words;
    // Depends on the constructor having already decided whether there is a loading screen;
    // otherwise the words would be left out.
    if (loading) words = loadingWords;
    return std::make_unique<MenuEntryFlowScreen>(*parts.menus, std::move(arrived), std::move(words), parts.screenSound,
                                                 parts.pollMenus, &flowError);
}

core::Outcome<MenuEntryFlowScreen::Menus> FlowLead::menusArrived(const MenuParts& menus, PlayerRaces* races,
                                                                 DemoSource* demoSource) {
    MenuFlowScreen::Parts parts;
    parts.menus = &menus;
    parts.races = races;
    parts.demo = demoSource;
    parts.controls = &controls;
    parts.loadingWords = loading ? &loadingWords : nullptr;
    parts.raceRefusal = &raceRefusal;
    parts.quiet = quiet_;
    // Has to come first, since each attachment below takes this screen. An absent part is skipped.
    menuScreen = std::make_shared<MenuFlowScreen>(std::move(parts));
    if (ending) ending->attach(*menuScreen, menuScreen->artSet());
    if (musicPlayer) musicPlayer->attach(*menuScreen, menuScreen->artSet());
    if (raceSide) raceSide->attach(*menuScreen);
    // Both members refer to the same screen: one shares its ownership, the other is a plain
    // pointer to it.
    return MenuEntryFlowScreen::Menus{menuScreen, menuScreen.get()};
}

std::array<flow::Screen*, kScreenKinds> FlowLead::screens(FlowLead& lead) {
    // The braces set every entry to null. Parts held by unique_ptr can then be entered with get(),
    // which gives null when empty, while the optional ones need a test before they are
    // dereferenced.
    std::array<flow::Screen*, kScreenKinds> s{};
    s[at(ScreenKind::logo)] = &lead.logo;
    s[at(ScreenKind::title)] = &lead.title;
    s[at(ScreenKind::cinematic)] = lead.cinematic.get();
    if (lead.loading) s[at(ScreenKind::loadingWait)] = &*lead.loading;
    if (lead.demo) s[at(ScreenKind::demo)] = &*lead.demo;
    if (lead.raceSide) {
        s[at(ScreenKind::results)] = &lead.raceSide->results;
        s[at(ScreenKind::race)] = &lead.raceSide->race;
        s[at(ScreenKind::replay)] = &lead.raceSide->replay;
    }
    s[at(ScreenKind::menus)] = lead.menuEntry.get();
    s[at(ScreenKind::ending)] = lead.ending.get();
    s[at(ScreenKind::musicPlayer)] = lead.musicPlayer.get();
    return s;
}

// The logo's points and constants and the title's data are dereferenced unconditionally, so these
// pointers must not be null. The flow starts with an empty table, because the other screens do not
// exist yet.
FlowLead::FlowLead(const FlowParts& parts)
    : logo(*parts.logoPoints, *parts.logoConstants, parts.screenSound, cinematicOf(parts), parts.quiet),
      title(*parts.title, parts.screenSound, attractionOf(parts)),
      loadingWords(parts.loadingWords.value_or(LoadingData{})), flow({}, parts.randomSeed), quiet_(parts.quiet) {
    // Needs both the run maker and the source; with only one of them there is no cinematic screen.
    if (cinematicOf(parts) != nullptr)
        cinematic = std::make_unique<CinematicFlowScreen>(parts.cinematicRun, parts.cinematicMusic);
    if (parts.demo != nullptr) demo.emplace(*parts.demo);
    // Loading needs its words as well as a demo. It gets the place for a race refusal only when
    // there are menus.
    if (parts.loadingWords && parts.demo != nullptr)
        loading.emplace(*parts.loadingWords, *parts.demo, parts.playerRaces, &flowError, cinematicOf(parts),
                        parts.problems, parts.menus != nullptr ? &raceRefusal : nullptr);
    if (parts.playerRaces != nullptr && parts.musicWord != nullptr)
        raceSide = std::make_unique<RaceSide>(*parts.playerRaces, controls, parts.musicWord, &flowError, parts.quiet);
    if (parts.menus != nullptr) ending = std::make_unique<GameEnding>(parts.quiet);
    if (parts.menus != nullptr && parts.demo != nullptr)
        musicPlayer = std::make_unique<GameMusicPlayer>(*parts.demo, parts.quiet);
    menuEntry = menuEntryFor(parts);
    // Replaces the empty flow, with the same seed, now that every optional screen has been made or
    // left out. Taken any earlier, the table would hold null for screens made afterwards.
    flow = flow::ScreenFlow(screens(*this), parts.randomSeed);

    leadIn.flow = &flow;
    leadIn.pressStartAt = parts.pressStartAt;
    // Each screen kind is entered in one of two picture tables: the demo, race, replay and music
    // player in racePictures, the rest in screenPictures.
    leadIn.screenPictures[at(ScreenKind::logo)] = &logo;
    leadIn.screenPictures[at(ScreenKind::title)] = &title;
    leadIn.screenPictures[at(ScreenKind::cinematic)] = cinematic.get();
    if (loading) leadIn.screenPictures[at(ScreenKind::loadingWait)] = &*loading;
    if (raceSide) leadIn.screenPictures[at(ScreenKind::results)] = &raceSide->results;
    leadIn.screenPictures[at(ScreenKind::menus)] = menuEntry.get();
    leadIn.screenPictures[at(ScreenKind::ending)] = ending.get();
    if (demo) leadIn.racePictures[at(ScreenKind::demo)] = &*demo;
    if (raceSide) leadIn.racePictures[at(ScreenKind::race)] = &raceSide->race;
    if (raceSide) leadIn.racePictures[at(ScreenKind::replay)] = &raceSide->replay;
    leadIn.racePictures[at(ScreenKind::musicPlayer)] = musicPlayer.get();
    leadIn.script = parts.presses;
    leadIn.stopText = &flowError;
    leadIn.ownSound[at(ScreenKind::logo)] = parts.screenSound != nullptr;
    leadIn.ownSound[at(ScreenKind::title)] = parts.screenSound != nullptr;
    // The test of demo comes first because parts.demo is null exactly when demo is empty.
    leadIn.ownSound[at(ScreenKind::demo)] = demo && parts.demo->alwaysTrue();
    leadIn.ownSound[at(ScreenKind::results)] = raceSide != nullptr;
    leadIn.ownSound[at(ScreenKind::replay)] = raceSide != nullptr;
    leadIn.ownSound[at(ScreenKind::menus)] = menuEntry != nullptr;
    // The menu entry and the ending are both made exactly when parts.menus is set, so testing the
    // entry serves for both.
    leadIn.ownSound[at(ScreenKind::ending)] = menuEntry != nullptr;
    leadIn.ownSound[at(ScreenKind::musicPlayer)] = musicPlayer != nullptr;
    leadIn.played = parts.playedTrack;
    leadIn.recording = parts.recordedTrack;
    // The race side was given these controls by reference earlier, so the link set here reaches it
    // too.
    controls.leadIn = &leadIn;
}

// Either pointer may be null. The recording is told first, whatever the new value and even when
// there is no stage; the result says only whether a stage was there to take the setting.
bool changeExtraChaseCamera(bool on, std::uint64_t flowTicks, FlowRecording* recording, PlayerStage* stage) {
    if (recording != nullptr)
        recording->noteUnreproducible("the settings menu changed the extra chase camera at flow tick " +
                                      std::to_string(flowTicks) +
                                      ": the races it loads are not those of the recording's start");
    if (stage == nullptr) return false;
    stage->setExtraChaseCamera(on);
    return true;
}

} // namespace varnel::host
