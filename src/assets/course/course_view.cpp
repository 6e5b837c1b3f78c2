#include "assets/course/course_view.hpp"

#include "assets/course/course_pack.hpp"
#include "assets/course/course_texture_requests.hpp"
#include "assets/course/reflection_textures.hpp"
#include "assets/course/scenery_entries.hpp"
#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/release_row.hpp"
#include "assets/model/model_texture_requests.hpp"
#include "core/text.hpp"

namespace varnel::assets {

using core::Done;
using core::Outcome;

namespace {

std::uint32_t workerCount(int workers) { return workers < 1 ? 1u : static_cast<std::uint32_t>(workers); }

// Every failure of the view is a plain one, whatever kind its reader gave.
template <class T, class U> Outcome<T> plain(const Outcome<U>& failed) {
    return Outcome<T>::failure(std::string(failed.error));
}

} // namespace

Outcome<Done> readCourseParts(GameFiles& game, std::uint64_t course, int workers, CourseView& view) {
    using Result = Outcome<Done>;
    const ReleaseRow& row = *game.release;
    const std::uint32_t threads = workerCount(workers);
    auto courseBytes = game.archive->readUnpacked(row.courseFiles[course]);
    if (!courseBytes.ok) return Result::wrap("the course file", courseBytes);
    auto file = readCourseFile(FileView(courseBytes.value, 0, 0), threads);
    if (!file.ok) return Result::wrap("the course geometry", file);
    view.course = std::move(file.value);

    auto propsBytes = game.archive->readUnpacked(row.propsFirstEntry + course);
    if (!propsBytes.ok) return Result::wrap("the props file", propsBytes);
    auto props = readPropsTable(FileView(propsBytes.value, 0, 0));
    if (!props.ok) return Result::wrap("the props", props);
    view.propsTable = std::move(props.value);

    // Its failures already begin "the redraw texture: ".
    auto redraw = readRedrawTexture(*game.files, row, false);
    if (!redraw.ok) return plain<Done>(redraw);
    auto requests = courseTextureRequests(view.course, view.propsTable.parts, redraw.value);
    if (!requests.ok) return plain<Done>(requests);
    view.redrawTexture = redraw.value;

    std::span<const std::uint8_t> chain;
    const std::uint64_t offset = view.course.textureChainOffset;
    const std::uint64_t size = view.course.textureChainSize;
    const std::span<const std::uint8_t> whole(courseBytes.value);
    const ChainRange range{offset, size};
    chain = rangeSpans(whole, std::span(&range, 1)).front();
    const std::span<const std::uint8_t> chains[] = {chain};
    auto memory = replayTextureChains(chains, 0, false);
    if (!memory.ok) return Result::wrap("the course's textures", memory);
    auto decoded = decodeTextureRequests(memory.value, requests.value, threads);
    if (!decoded.ok) return Result::wrap("the course's textures", decoded);
    const auto propsChains = rangeSpans(propsBytes.value, view.propsTable.chains);
    auto animated = readPropsFile(memory.value, propsChains, requests.value, threads);
    if (!animated.ok) return Result::wrap("the animated textures", animated);
    view.courseTextures = std::move(decoded.value);
    view.animatedTextures = std::move(animated.value);
    return Done{};
}

Outcome<Done> readCourseScenery(GameFiles& game, int group, std::span<const SceneryTypeSpec> sceneryTypes, int workers,
                                CourseView& view) {
    using Result = Outcome<Done>;
    if (sceneryTypes.empty()) return Done{};
    const ReleaseRow& row = *game.release;
    auto bytes = game.archive->readUnpacked(row.sceneryPackFirstEntry + static_cast<std::uint32_t>(group));
    if (!bytes.ok) return Result::wrap("the scenery pack", bytes);
    auto entries = readSceneryPackEntries(bytes.value);
    if (!entries.ok) return Result::wrap("the scenery pack", entries);
    auto pack = readSceneryPack(entries.value, sceneryTypes, workerCount(workers));
    if (!pack.ok) return plain<Done>(pack);
    view.cars.drawStates.addPartSet(pack.value.parts);
    view.sceneryPack = std::move(pack.value);
    return Done{};
}

Outcome<CourseView> readCourseView(GameFiles& game, const ExecutableImage& executable, std::uint64_t course, int group,
                                   std::span<const LineUpEntry> cars, int workers,
                                   std::span<const SceneryTypeSpec> sceneryTypes) {
    const ReleaseRow& row = *game.release;
    if (course >= row.courseFileCount) {
        return failWithContext<CourseView>("the course",
                                           core::formatText("the release has %zu courses, not %zu",
                                                            std::size_t(row.courseFileCount), std::size_t(course + 1)));
    }
    CourseView view;
    if (auto parts = readCourseParts(game, course, workers, view); !parts.ok) return plain<CourseView>(parts);

    DrawStateTable& states = view.cars.drawStates;
    for (const CourseBlock& block : view.course.blocks) {
        for (const gs::LiftedProgram& pass : block.passes) states.addLiftedProgram(pass);
    }
    for (const gs::LiftedProgram& sky : view.course.skyRecords) states.addLiftedProgram(sky);
    states.addParts(view.propsTable.parts);

    auto places = readPropPlacements(executable, row, static_cast<std::uint32_t>(group));
    if (!places.ok) return failWithContext<CourseView>("the props' places", places.error);
    view.propsPlaces = std::move(places.value);

    auto packBytes = game.archive->readUnpacked(row.coursePackFirstEntry + static_cast<std::uint32_t>(group));
    if (!packBytes.ok) return failWithContext<CourseView>("the course pack", packBytes.error);
    auto pack = readCoursePack(packBytes.value, group);
    if (!pack.ok) return failWithContext<CourseView>("the course pack", pack.error);

    auto reflection = readReflectionFile(game, executable, row.courseFiles[course] - row.courseBaseEntry);
    if (!reflection.ok) return failWithContext<CourseView>("the reflection pictures", reflection.error);
    ReflectionTextures reflections = reflectionTexturesOf(reflection.value);
    view.reflectionSky = std::move(reflections.main);
    view.reflectionStrips = std::move(reflections.more);
    view.mode3StripsWritten = reflections.flag != 0;

    auto smoke = readSmokeFile(game);
    if (!smoke.ok) return failWithContext<CourseView>("the smoke pictures", smoke.error);
    view.smokeMask = mipTextureOf(smoke.value.mask);
    view.smokeFirstLayer = mipTextureOf(smoke.value.firstLayer);
    view.smokeSecondLayer = mipTextureOf(smoke.value.secondLayer);

    auto effects = readEffectsConstants(executable, row);
    if (!effects.ok) return failWithContext<CourseView>("the effects' constants", effects.error);
    view.effectsConstants = effects.value;

    if (auto scenery = readCourseScenery(game, group, sceneryTypes, workers, view); !scenery.ok) {
        return plain<CourseView>(scenery);
    }
    auto models = readCarModels(game, executable, &pack.value.colourTable, cars, workers, view.cars);
    if (!models.ok) return plain<CourseView>(models);
    return view;
}

} // namespace varnel::assets
