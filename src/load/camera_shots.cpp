/*
 * Finds the camera path file a race needs and repacks its parsed shots into the records the
 * simulation's cameras use. loadCameraPath comes first, and its result feeds readIntroShots and
 * readDemoShots, which both pass each shot through convertShot. Floats that land in word fields
 * travel as bit patterns, so no value is rounded on the way. Failures come back as an Outcome that
 * says which entry or section was at fault.
 */
#include "load/camera_shots.hpp"

#include "core/byte_writer.hpp"

#include <algorithm>
#include <bit>
#include <string>

namespace varnel::load {

using core::Outcome;

namespace {

// The running index k fixes the layout: words 0 to 2 hold the three-vector, 3 to 6 the four-vector
// and 7 the scalar.
ShotGroup groupOf(const assets::CameraPoint& point) {
    ShotGroup group;
    group.a = point.kinds[0];
    group.b = point.kinds[1];
    std::size_t k = 0;
    for (float f : point.vector3) group.words[k++] = std::bit_cast<std::uint32_t>(f);
    for (float f : point.vector4) group.words[k++] = std::bit_cast<std::uint32_t>(f);
    group.words[k] = std::bit_cast<std::uint32_t>(point.scalar);
    return group;
}

// Unpacks the flag words by shift and mask; shifts bind tighter than &, so second >> 8 & 7 is
// (second >> 8) & 7. With second = 0x2503, bits 8 to 10 give 5, bit 0 is set, bit 4 is clear, bits
// 12 to 13 give 2 and bits 1 to 3 give 1.
ShotExtra extraOf(const assets::CameraShotExtra& block) {
    const std::uint32_t first = block.words[0];
    const std::uint32_t second = block.words[1];
    ShotExtra extra;
    extra.firstBit0 = (first & 1) != 0;
    extra.firstBit1 = (first >> 1 & 1) != 0;
    extra.firstBit2 = (first >> 2 & 1) != 0;
    extra.secondBits8to10 = second >> 8 & 7;
    extra.secondBit0 = (second & 1) != 0;
    extra.secondBit4 = (second >> 4 & 1) != 0;
    extra.firstBit8 = (first >> 8 & 1) != 0;
    extra.secondBits12to13 = second >> 12 & 3;
    extra.secondBits1to3 = second >> 1 & 7;
    extra.values = block.vector3;
    // Writing the floats through ByteWriter fixes the tail as little-endian bytes whatever the
    // host's order. Four floats make 16 bytes, so extra.tail may not be longer than that or the
    // copy would read past them.
    core::ByteWriter tail;
    for (float f : block.vector4) tail.putLe(std::bit_cast<std::uint32_t>(f), 4);
    std::copy_n(tail.bytes.begin(), extra.tail.size(), extra.tail.begin());
    return extra;
}

// Bit 0 marks a shot with two points and bit 1 one with an extra block: 0 is neither, 3 is both.
std::uint8_t kindOf(const assets::CameraShot& shot) {
    return static_cast<std::uint8_t>((shot.twoPoints ? 1 : 0) | (shot.extra ? 2 : 0));
}

} // namespace

CameraShot convertShot(const assets::CameraShot& shot) {
    CameraShot out;
    out.kind = kindOf(shot);
    out.groupA = groupOf(shot.pointA);
    // The second point is converted even for a shot that uses one; bit 0 of kind tells whether it
    // counts.
    out.groupB = groupOf(shot.pointB);
    out.words = {std::bit_cast<std::uint32_t>(shot.value0), shot.word, std::bit_cast<std::uint32_t>(shot.value1)};
    // Without an extra block out.extra keeps its default state, and bit 1 of kind is clear.
    if (shot.extra) out.extra = extraOf(*shot.extra);
    return out;
}

// A shot of kind 0 gives 0 whatever its value2 holds.
float shotValueOf(const assets::CameraShot& shot) { return kindOf(shot) != 0 ? shot.value2 : 0.0f; }

Outcome<assets::CameraPathFile> loadCameraPath(const assets::ReleaseRow& row, const assets::ExecutableImage& image,
                                               const host::RaceStart& words, const EntryReader& reader) {
    using Result = Outcome<assets::CameraPathFile>;
    const auto selector = assets::selectCameraPaths(image, row);
    if (!selector.ok) return Result::wrap("the camera path selector", selector);
    const std::uint32_t entry =
        selector.value.at(words.selection.group, words.selection.courseSub, words.selection.reverse);
    // Names the entry, so that a failed read and a failed parse both say which one it was.
    const std::string context = "the camera path (entry " + std::to_string(entry) + ")";
    const auto bytes = reader(entry);
    if (!bytes.ok) return Result::wrap(context, bytes);
    auto path = assets::readCameraPathFile(bytes.value);
    if (!path.ok) return Result::wrap(context, path);
    return path;
}

Outcome<std::vector<IntroShot>> readIntroShots(const assets::CameraPathFile& path) {
    using Result = Outcome<std::vector<IntroShot>>;
    if (path.introShots.empty())
        return Result::failure("the camera path has no intro shots (every file of the disc has five), so the race "
                               "would never leave its flyover");
    std::vector<IntroShot> shots;
    shots.reserve(path.introShots.size());
    for (const assets::CameraShot& shot : path.introShots)
        shots.push_back({shot.tableWord0, shot.tableWord1, convertShot(shot)});
    return shots;
}

Outcome<DemoShotLists> readDemoShots(const assets::CameraPathFile& path) {
    DemoShotLists lists;
    // Sections are counted from 1 as in the messages, while both arrays count from 0: section 3 is
    // otherShots[2] and lists[2]. One empty section fails the whole call, and the lists already
    // filled are dropped.
    for (std::size_t section = 1; section <= 3; ++section) {
        const std::vector<assets::CameraShot>& shots = path.otherShots[section - 1];
        if (shots.empty())
            return Outcome<DemoShotLists>::failure("the camera path's section " + std::to_string(section) +
                                                   " has no shots (every file of the disc has some), so the demo "
                                                   "camera has nothing to pick");
        auto& list = lists[section - 1];
        list.reserve(shots.size());
        for (const assets::CameraShot& shot : shots)
            list.push_back({shot.tableWord0, shot.tableWord1, convertShot(shot), shotValueOf(shot)});
    }
    return lists;
}

} // namespace varnel::load
