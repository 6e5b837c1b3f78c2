/*
 * Replays upload chains into image memories, taking each chain either from one section of a pack
 * or from a whole archive entry. Pack sections get a new interpreter each, while whole entries go
 * through an interpreter the caller supplies, so its state can carry over from one file to the
 * next. An error gains the section or file name at each level it passes through. A replay that
 * fails midway may already have changed the image.
 */
#include "assets/hud/hud_files.hpp"

#include "assets/game/file_view.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/gs/texture_decode.hpp"

#include <string>

namespace varnel::assets {
namespace {

using core::Done;
using core::Outcome;
using std::to_string;

// Parses the chain before running it, so a chain that does not parse never reaches the interpreter
// or the image behind it.
Outcome<Done> runChain(std::span<const std::uint8_t> chain, gs::ChainInterpreter& interpreter) {
    auto data = gs::parseDmaChain(chain, true);
    if (!data.ok) return Outcome<Done>::passOn(data);
    return interpreter.run(data.value);
}

} // namespace

Outcome<Done> replayPackSection(std::span<const std::uint8_t> pack, std::uint32_t section, gs::ImageMemory& image) {
    const std::string context = "section " + to_string(section);
    auto bytes = packSection(pack, section);
    if (!bytes.ok) return Outcome<Done>::wrap(context, bytes);
    // The interpreter lives for this one section; state set by an earlier section cannot leak in,
    // but the image contents do persist between calls.
    gs::ChainInterpreter interpreter(image);
    auto ran = runChain(bytes.value, interpreter);
    if (!ran.ok) return Outcome<Done>::wrap(context, ran);
    return Done{};
}

Outcome<Done> replayHudCommonSection(const Archive& archive, const ReleaseRow& row, std::uint32_t section,
                                     gs::ImageMemory& image) {
    const std::string name = "HUD common file " + to_string(row.hudCommonEntry);
    auto bytes = archive.readUnpacked(row.hudCommonEntry);
    if (!bytes.ok) return Outcome<Done>::wrap(name, bytes);
    auto replayed = replayPackSection(bytes.value, section, image);
    if (!replayed.ok) return Outcome<Done>::wrap(name, replayed);
    return Done{};
}

Outcome<Done> replayHudCommonSprites(const Archive& archive, const ReleaseRow& row, gs::ImageMemory& image) {
    // The sprite section's index equals the file count: with a count of 20 it would be section 20,
    // the one right after sections 0 to 19.
    return replayHudCommonSection(archive, row, row.hudFileCount, image);
}

Outcome<Done> replayHudFile(const Archive& archive, std::uint32_t entry, gs::ChainInterpreter& interpreter) {
    const std::string name = "HUD file " + to_string(entry);
    auto bytes = archive.readUnpacked(entry);
    if (!bytes.ok) return Outcome<Done>::wrap(name, bytes);
    auto ran = runChain(bytes.value, interpreter);
    if (!ran.ok) return Outcome<Done>::wrap(name, ran);
    return Done{};
}

Outcome<Done> replayHudKindFiles(const Archive& archive, const HudKindFiles& files, gs::ImageMemory& first,
                                 gs::ImageMemory& second, std::uint8_t orderFlag) {
    // For class 0 the gauge file number is filled in too, but it is not replayed here, and the
    // first image stays untouched.
    if (files.kindClass == 1) {
        gs::ChainInterpreter gauge(first);
        auto ran = replayHudFile(archive, static_cast<std::uint32_t>(files.gaugeFile), gauge);
        if (!ran.ok) return ran;
    }
    // Both panel files share this interpreter and image, so their order matters: the later file
    // starts from the state the earlier one left, and its uploads land on top where the two
    // overlap.
    gs::ChainInterpreter panels(second);
    const bool firstPanelFirst = orderFlag == 1;
    const std::int32_t earlier = firstPanelFirst ? files.firstPanelFile : files.secondPanelFile;
    const std::int32_t later = firstPanelFirst ? files.secondPanelFile : files.firstPanelFile;
    for (const std::int32_t entry : {earlier, later}) {
        auto ran = replayHudFile(archive, static_cast<std::uint32_t>(entry), panels);
        if (!ran.ok) return ran;
    }
    return Done{};
}

Outcome<Done> replayCourseMap(const Archive& archive, const ReleaseRow& row, std::uint32_t course,
                              gs::ImageMemory& image) {
    // Checked before the addition below, as a course past the count would name an archive entry
    // that is not a map.
    if (course >= row.hudCourseMapCount) {
        return Outcome<Done>::failure("HUD course map: course " + to_string(course) + " is not one of the " +
                                      to_string(row.hudCourseMapCount) + " that have a map");
    }
    const std::uint32_t entry = row.hudCourseMapEntry + course;
    const std::string name = "HUD course map file " + to_string(entry);
    auto bytes = archive.readUnpacked(entry);
    if (!bytes.ok) return Outcome<Done>::wrap(name, bytes);
    // The section index is the same for every course; the course selects the file alone.
    auto replayed = replayPackSection(bytes.value, row.hudCourseMapCount2, image);
    if (!replayed.ok) return Outcome<Done>::wrap(name, replayed);
    return Done{};
}

Outcome<Picture> pictureOfTex0(const gs::ImageMemory& image, std::uint64_t tex0) {
    return gs::textureFromMemory(image, gs::decodeTex0(tex0), gs::TextureArea{});
}

} // namespace varnel::assets
