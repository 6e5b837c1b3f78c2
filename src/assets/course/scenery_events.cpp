/*
 * Reads one event table from the executable, picked by course group, direction and demo, and fails
 * as a whole if a read fails or the count or an event's type is out of range.
 */
#include "assets/course/scenery_events.hpp"

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"

#include <string>

namespace varnel::assets {

using core::Outcome;

Outcome<std::vector<SceneryEvent>> readSceneryEvents(const ExecutableImage& image, const ReleaseRow& row,
                                                     std::uint32_t group, bool reversed, bool demo) {
    using Result = Outcome<std::vector<SceneryEvent>>;
    auto failure = [](const std::string& cause) { return Result::failure("scenery events: " + cause); };
    if (group >= 7) return failure("course group " + std::to_string(group) + ", and the release has 7");
    // There are four tables per group: group 3, reversed, in a demo is element 12 + 2 + 1 = 15.
    const std::uint32_t table = row.sceneryEventTables[group * 4 + (reversed ? 2 : 0) + (demo ? 1 : 0)];
    ExeCursor cursor(image);
    const auto count = static_cast<std::int16_t>(cursor.readUnsigned(table, 2));
    if (auto read = cursor.outcome(); !read.ok) return failure(read.error);
    if (count < 0 || count > 64) {
        return failure("the table of group " + std::to_string(group) + " holds " + std::to_string(count) +
                       " events, and at most 64 have a flag");
    }
    std::vector<SceneryEvent> events;
    events.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        // Records of 30 bytes follow the 16-bit count: 14 words, then the flag at byte 28. Event 2
        // starts at table + 62.
        const std::uint32_t at = table + 2 + 30 * static_cast<std::uint32_t>(i);
        SceneryEvent event;
        for (std::uint32_t w = 0; w < 14; ++w)
            event.words[w] = static_cast<std::uint16_t>(cursor.readUnsigned(at + 2 * w, 2));
        const auto flag = cursor.readUnsigned(at + 28, 2);
        if (auto read = cursor.outcome(); !read.ok) return failure(read.error);
        const auto type = static_cast<std::int16_t>(event.words[9]);
        // The unsigned compare also refuses negative types; the signed copy is for the message,
        // where 0xFFFF reads as -1.
        if (event.words[9] > 19) {
            return failure("event " + std::to_string(i) + " of group " + std::to_string(group) + " has type " +
                           std::to_string(type));
        }
        event.flag = flag != 0;
        events.push_back(event);
    }
    return events;
}

} // namespace varnel::assets
