/*
 * Decodes fixed-layout camera data into plain structs: rows of two float triples from the
 * executable, and shot lists with an optional switch track from archive entries.
 * readTurntableShots unpacks an entry and hands its bytes to parseTurntablePath, which needs no
 * game files. Reads go through a cursor or view that remembers a failure, so the code reads in
 * bulk and checks afterwards, before a result is returned.
 */
#include "assets/menu/readers/turntable.hpp"

#include "assets/game/archive.hpp"
#include "assets/game/game_files.hpp"

#include <cmath>
#include <string>

namespace varnel::assets {
namespace {

// One shot's stride: two words at 0 and 4, then 25 floats (100 bytes) at 16 and another 25 at 128.
constexpr std::uint64_t kShotBytes = 240;

} // namespace

// The pointer refers into rows, so it lasts only until that vector is changed or destroyed.
const VsCarCameraRow* ShotRows::row(std::uint32_t index) const {
    if (rows.empty()) return nullptr;
    return index < rows.size() ? &rows[index] : &rows.back();
}

std::uint32_t TurntablePath::frameCount() const {
    std::uint32_t sum = 0;
    for (const TurntableShot& s : shots) sum += s.advance;
    return sum;
}

std::uint32_t TurntablePath::shotFrameCount() const {
    std::uint32_t sum = 0;
    for (const TurntableShot& s : shots) sum += s.frames;
    return sum;
}

core::Outcome<ShotRows> readVsCarCameraRows(const ExecutableImage& image, const ReleaseRow& row) {
    using Result = core::Outcome<ShotRows>;
    ExeCursor cursor(image);
    ShotRows out;
    for (std::uint32_t i = 0; i < row.vsCarCameraRowCount; ++i) {
        VsCarCameraRow r;
        // Rows are 32 bytes apart: row 2 starts 64 bytes into the table, with its second triple at
        // byte 80. Words 3 and 7 are not read.
        r.address = row.vsCarCameraRowTable + 32 * i;
        for (std::uint32_t k = 0; k < 3; ++k) {
            r.first[k] = cursor.readFloat(r.address + 4 * k);
            r.second[k] = cursor.readFloat(r.address + 16 + 4 * k);
        }
        out.rows.push_back(r);
    }
    // Checked before the values are judged, so a failed read is reported as such and not as a row
    // that is not finite.
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the VS car page's camera rows", read);
    for (const VsCarCameraRow& r : out.rows) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            if (!std::isfinite(r.first[k]) || !std::isfinite(r.second[k]))
                return Result::failure("the VS car page's camera row at " + std::to_string(r.address) +
                                       " is not finite");
        }
    }
    return out;
}

core::Outcome<TurntablePath> failTurntablePath(std::string text) {
    return core::Outcome<TurntablePath>::failure("a turntable path: " + text);
}

// Does not report a failed read itself; the caller must check the view afterwards.
TurntableCameraState readTurntableCameraState(FileView& view, std::uint64_t offset) {
    TurntableCameraState state{};
    for (std::uint64_t k = 0; k < state.size(); ++k) state[k] = view.readFloat(offset + 4 * k);
    return state;
}

core::Outcome<TurntablePath> parseTurntablePath(std::span<const std::uint8_t> bytes, bool withSwitchTrack) {
    FileView view(bytes);
    // The count sits at byte 8, inside the first shot's own 240 bytes. Read as signed, a word of
    // 0x80000000 or above turns negative and is refused below.
    const auto count = static_cast<std::int32_t>(view.readUnsigned(8, 4));
    if (view.failed()) return failTurntablePath(view.error);
    // 64 bits: a count of 0x7FFFFFFF shots must not wrap past the size check.
    if (count <= 0 || static_cast<std::uint64_t>(count) * kShotBytes > bytes.size())
        return failTurntablePath(std::to_string(count) + " shots in a file of " + std::to_string(bytes.size()) +
                                 " bytes");
    TurntablePath path;
    // Allocated only after the size check, so a corrupt count cannot ask for more shots than the
    // file has room for.
    path.shots.resize(static_cast<std::size_t>(count));
    for (std::uint64_t k = 0; k < path.shots.size(); ++k) {
        TurntableShot& s = path.shots[k];
        const std::uint64_t at = k * kShotBytes;
        s.frames = static_cast<std::uint32_t>(view.readUnsigned(at, 4));
        s.advance = static_cast<std::uint32_t>(view.readUnsigned(at + 4, 4));
        s.from = readTurntableCameraState(view, at + 16);
        s.to = readTurntableCameraState(view, at + 128);
    }
    if (withSwitchTrack) {
        // The track follows the last shot. With 2 shots it starts at byte 480: the event count
        // there, the three initial switches at 481 to 483, and 4-byte events from 484.
        const std::uint64_t d = static_cast<std::uint64_t>(count) * kShotBytes;
        const auto n = static_cast<std::uint32_t>(view.readUnsigned(d, 1));
        for (std::uint64_t k = 0; k < 3; ++k)
            path.initialSwitches[k] = static_cast<std::uint8_t>(view.readUnsigned(d + 1 + k, 1));
        // The count is one byte, so at most 255 events; the loop stops at the first failed read,
        // and the check below then discards the path.
        for (std::uint64_t j = 0; j < n && !view.failed(); ++j) {
            TurntableSwitchEvent e;
            e.frame = static_cast<std::uint16_t>(view.readUnsigned(d + 4 + 4 * j, 2));
            e.switchIndex = static_cast<std::uint8_t>(view.readUnsigned(d + 6 + 4 * j, 1));
            e.value = static_cast<std::uint8_t>(view.readUnsigned(d + 7 + 4 * j, 1));
            path.events.push_back(e);
        }
    }
    if (view.failed()) return failTurntablePath(view.error);
    return path;
}

core::Outcome<TurntablePath> readTurntableShots(const GameFiles& game, std::uint32_t entry, bool withSwitchTrack) {
    using Result = core::Outcome<TurntablePath>;
    auto bytes = game.archive->readUnpacked(entry);
    if (!bytes.ok) return failTurntablePath("entry " + std::to_string(entry) + ": " + bytes.error);
    auto path = parseTurntablePath(bytes.value, withSwitchTrack);
    if (!path.ok) return Result::failure(path.error + " (entry " + std::to_string(entry) + ")");
    return path;
}

} // namespace varnel::assets
