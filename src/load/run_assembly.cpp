/*
 * Puts together the data of a race, or of the menus, by calling the steps of an AssemblySteps in
 * order on one opened disc game. The assemblies see only that interface; assembleRace and
 * assembleMenus supply DiscSteps, which forwards to the loaders. The race data comes first because
 * its line-up feeds the sound and the renderer's assets, and the sound tables in turn feed the
 * samples and the screens. A failing step ends the assembly and drops everything gathered so far.
 */
#include "load/run_assembly.hpp"

#include "load/game_operations.hpp"
#include "load/renderer_assets.hpp"

#include <string>
#include <string_view>

namespace varnel::load {

using core::Done;
using core::Outcome;

sim::RaceSoundRequest soundTablesQuery(const host::RaceStart& words, const CarsSoundRecords& cars) {
    sim::RaceSoundRequest query;
    query.mode = static_cast<std::int32_t>(words.selection.mode);
    query.courseSub = words.selection.courseSub;
    query.rampWord = words.config.rampWord;
    const std::uint32_t back = words.selection.mode == 8 ? 68 : 119;
    // A first frame word of 500 gives the seed 381, or 432 in mode 8. The subtraction is unsigned
    // and wraps, so a word of 100 outside mode 8 gives -19 after the cast.
    query.seed = static_cast<std::int32_t>(words.frameWordStart - back);
    query.cars = cars.records;
    query.difficulty = words.selection.difficulty;
    query.courseGroup = cars.group;
    return query;
}

Outcome<sim::SoundTables> assembleCarSound(const DiscGame& game, const host::RaceStart& words, const LineUp& lineUp) {
    using Result = Outcome<sim::SoundTables>;
    auto records = buildCarsSoundRecords(words, lineUp);
    if (!records.ok) return Result::passOn(records);
    auto tables = soundTables(game, soundTablesQuery(words, records.value));
    if (!tables.ok) return Result::wrap("the sound tables", tables);
    return std::move(tables.value);
}

std::uint32_t raceLibraryRandom(const host::RaceStart& words, bool replaying, bool fresh,
                                const sim::SoundTables& sound) {
    // All three conditions must hold. Tables whose present word is zero have no random word to
    // offer, and a replay has to start from its recorded word to run the same way again.
    if (!replaying && fresh && sound.present != 0) return sound.randomWord;
    return words.config.libraryRandom;
}

// ---- the disc's steps ----------------------------------------------------------

Outcome<std::unique_ptr<DiscGame>> DiscSteps::open(const std::filesystem::path& disc) { return openDiscGame(disc, {}); }

// Goes through loadPadData rather than loadRaceData, so the race data arrives with the pad tables
// in it.
Outcome<RaceLoad> DiscSteps::raceData(DiscGame& game, const host::RaceStart& words) { return loadPadData(game, words); }

Outcome<sim::SoundTables> DiscSteps::carSound(DiscGame& game, const host::RaceStart& words, const LineUp& lineUp) {
    return assembleCarSound(game, words, lineUp);
}

Outcome<sim::ViewData> DiscSteps::viewData(DiscGame& game, const host::RaceStart& words) {
    return game.viewData(words);
}

Outcome<assets::CourseView> DiscSteps::rendererAssets(DiscGame& game, const host::RaceStart& words,
                                                      const LineUp& lineUp, int threads) {
    // The load:: prefix is needed: without it the name would find this member function, which
    // takes the same arguments, and the call would recurse without end. hudArt below needs it for
    // the same reason.
    return load::rendererAssets(game, words, lineUp, threads);
}

Outcome<assets::RaceHud> DiscSteps::hudArt(DiscGame& game, const host::RaceStart& words, int kind) {
    return load::hudArt(game, words, kind);
}

Outcome<audio::SoundSamples> DiscSteps::soundSamples(DiscGame& game, const audio::SoundBankList& banks) {
    return audio::loadSoundSamples(*game.files, banks);
}

Outcome<Done> DiscSteps::screens(DiscGame& game, const sim::SoundTables& sound, bool music,
                                 std::optional<ScreensData>& screens,
                                 std::optional<CinematicMusicData>& cinematicMusic) {
    return assembleScreens(game, sound, music, screens, cinematicMusic);
}

// ---- the assemblies ------------------------------------------------------------

namespace {

// Each step's time is the clock's reading less the one before.
class StepTimer {
public:
    // Reads the clock once for both marks. Members are initialised in the order they are declared,
    // so start_ must stay declared before mark_.
    explicit StepTimer(const core::Clock& clock) : clock_(clock), start_(clock.now()), mark_(start_) {}
    // With a start at 100 and calls at 130 and 200, the fields get 30 and 70. Each call moves the
    // mark, so a step that left its call out would have its time added to the next one.
    void time(std::int64_t& field) {
        const std::int64_t now = clock_.now();
        field = now - mark_;
        mark_ = now;
    }
    // Takes a new reading and leaves the mark alone.
    std::int64_t sinceStart() const { return clock_.now() - start_; }

private:
    // Held by reference, so the clock has to outlive the timer.
    const core::Clock& clock_;
    std::int64_t start_;
    std::int64_t mark_;
};

// Every failure of an assembly is plain, whatever the step's kind was.
template <class T, class U> Outcome<T> failed(std::string_view prefix, const Outcome<U>& step) {
    // The prefix is joined on as it stands, so it brings its own colon and space. An empty prefix
    // passes on the text of a step that already names itself.
    std::string text(prefix);
    text.append(step.error);
    return Outcome<T>::failure(std::move(text));
}

} // namespace

Outcome<AssembledRace> assembleRaceWith(AssemblySteps& steps, const std::filesystem::path& disc,
                                        const host::RaceStart& words, int hudKind, int threads,
                                        const core::Clock& clock, AssembleOptions options) {
    // An empty progress function is allowed, and calling one would throw, hence the test.
    const auto report = [&options](float done) {
        if (options.progress) options.progress(done);
    };
    AssembledRace race;
    StepTimer timer(clock);

    auto opened = steps.open(disc);
    if (!opened.ok) return failed<AssembledRace>("the disc: ", opened);
    // The game belongs to this call and is closed when it returns, on success or failure; the
    // assembled race does not carry it.
    std::unique_ptr<DiscGame> game = std::move(opened.value);
    timer.time(race.times.open);
    report(0.01f);

    auto loaded = steps.raceData(*game, words);
    if (!loaded.ok) return failed<AssembledRace>("the loader: ", loaded);
    race.sim = std::move(loaded.value.simData);
    race.lineUp = loaded.value.lineUp;
    timer.time(race.times.raceData);
    report(0.01f);

    if (options.carSound) {
        auto sound = steps.carSound(*game, words, race.lineUp);
        if (!sound.ok) return failed<AssembledRace>("", sound);
        // Replaces the whole sound member, including the pan weights loadConstants stored there.
        // Without the carSound option the member stays as the loader left it.
        race.sim->sound = std::move(sound.value);
    }
    // Called even when the step was skipped. The field then holds next to nothing, and the mark
    // still moves on for the view data.
    timer.time(race.times.soundTables);
    report(0.01f);

    auto view = steps.viewData(*game, words);
    if (!view.ok) return failed<AssembledRace>("the view's data: ", view);
    race.view = std::move(view.value);
    timer.time(race.times.viewData);
    report(0.01f);

    auto course = steps.rendererAssets(*game, words, race.lineUp, threads);
    if (!course.ok) return failed<AssembledRace>("the renderer's assets: ", course);
    race.course = std::move(course.value);
    timer.time(race.times.renderAssets);
    // The fractions are fixed weights, not measurements. The four steps before this one stay at
    // 0.01, and the renderer's assets alone take the bar to 0.75.
    report(0.75f);

    auto hud = steps.hudArt(*game, words, hudKind);
    if (!hud.ok) return failed<AssembledRace>("the HUD's art: ", hud);
    race.hud = std::move(hud.value);
    timer.time(race.times.hudArt);
    report(0.95f);

    if (options.soundAssets) {
        // The bank list is made from the sound tables in the race data, so the carSound step must
        // have stored its result before this point.
        const audio::SoundBankList banks(race.sim->sound);
        auto samples = steps.soundSamples(*game, banks);
        if (!samples.ok) return failed<AssembledRace>("the sound: ", samples);
        race.samples = std::move(samples.value);
    }
    timer.time(race.times.soundAssets);
    report(0.97f);

    if (options.screens) {
        // The soundAssets option doubles as the music flag. The step writes straight into the
        // race's two optionals, and it needs the sound tables as they stand after the carSound
        // step.
        auto screens = steps.screens(*game, race.sim->sound, options.soundAssets, race.screens, race.cinematicMusic);
        if (!screens.ok) return failed<AssembledRace>("", screens);
        timer.time(race.times.screens);
        report(1.0f);
    }

    race.times.wholeAssembly = timer.sinceStart();
    // Ends the progress at 1 when no screens were asked for, where the last report was 0.97. With
    // screens, 1 is reported twice, so a progress function must accept a repeated value.
    report(1.0f);
    return race;
}

Outcome<AssembledRace> assembleRace(const std::filesystem::path& disc, const host::RaceStart& words, int hudKind,
                                    int threads, const core::Clock& clock, AssembleOptions options) {
    DiscSteps steps;
    return assembleRaceWith(steps, disc, words, hudKind, threads, clock, std::move(options));
}

Outcome<AssembledScreens> assembleMenusWith(AssemblySteps& steps, const std::filesystem::path& disc,
                                            const host::RaceStart& words, std::uint32_t hudKind,
                                            const core::Clock& clock, bool music) {
    const std::int64_t start = clock.now();
    auto opened = steps.open(disc);
    if (!opened.ok) return failed<AssembledScreens>("the disc: ", opened);
    std::unique_ptr<DiscGame> game = std::move(opened.value);
    auto loaded = steps.raceData(*game, words);
    if (!loaded.ok) return failed<AssembledScreens>("the loader: ", loaded);
    // The sound tables are built every time here, with no option to skip them, because the screens
    // step takes them. They in turn need the line-up, which is why the menus load a whole race's
    // data and then let it go.
    auto sound = steps.carSound(*game, words, loaded.value.lineUp);
    if (!sound.ok) return failed<AssembledScreens>("", sound);

    AssembledScreens result;
    auto hud = steps.hudArt(*game, words, static_cast<int>(hudKind));
    if (!hud.ok) return failed<AssembledScreens>("the HUD's art: ", hud);
    result.hud = std::move(hud.value);
    // The step fills an optional, while the result holds plain ScreensData. If the step succeeds
    // but leaves this empty, the result keeps its default screens.
    std::optional<ScreensData> screens;
    auto done = steps.screens(*game, sound.value, music, screens, result.cinematicMusic);
    if (!done.ok) return failed<AssembledScreens>("", done);
    if (screens) result.screens = std::move(*screens);
    // One duration covers everything from opening the disc on; the menus have no times per step.
    result.loadNanoseconds = clock.now() - start;
    return result;
}

Outcome<AssembledScreens> assembleMenus(const std::filesystem::path& disc, const host::RaceStart& words,
                                        std::uint32_t hudKind, const core::Clock& clock, bool music) {
    DiscSteps steps;
    return assembleMenusWith(steps, disc, words, hudKind, clock, music);
}

} // namespace varnel::load
