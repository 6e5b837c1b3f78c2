// The race data's readers of outside bytes. Every input is read as a car
// body file, a class table (records and head), a line-up table, a player's
// car sheet, a time limits entry (offset and count from its first
// bytes) and a course pack whose ring is then built for the group and
// direction of its first byte; a class table's line-up is built from it with
// start words made of its first bytes.
#include "assets/course/course_pack.hpp"
#include "load/car_bodies.hpp"
#include "load/car_specs.hpp"
#include "load/class_table.hpp"
#include "load/course_ring.hpp"
#include "load/line_up.hpp"

#include <cstdlib>

using namespace varnel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    auto body = load::readCarBodyFile(bytes);
    if (body.ok && size < 112) std::abort();

    auto records = load::readClassRecords(bytes);
    if (records.ok) {
        for (const sim::CarSpec& spec : records.value)
            if (spec.engine[29] < 1 || spec.engine[29] > 8 || spec.head[6] == 0) std::abort();
    }
    (void)load::readClassTableHead(bytes);
    (void)load::readLineUpTable(bytes);
    auto player = load::readPlayerSpec(bytes);
    if (player.ok && (player.value.head[13] != 0 || player.value.head[14] != 0)) std::abort();

    if (size >= 4) {
        const std::int64_t offset = static_cast<std::int16_t>(data[0] | data[1] << 8);
        const std::uint32_t count = data[2] | data[3] << 8;
        auto extensions = load::readTimeExtensions(bytes, offset, count);
        if (extensions.ok && extensions.value.size() != count) std::abort();
        (void)load::readTimeLimit(bytes, offset);
    }

    const int group = size > 0 ? data[0] % 8 : 0;
    auto pack = assets::readCoursePack(bytes, group);
    if (pack.ok) {
        const assets::ExecutableImage image;
        auto course = load::buildCourse(pack.value, group, size > 1 ? data[1] : 0, image);
        if (course.ok) {
            const std::size_t n = course.value.nodes.size();
            if (n < 41 || course.value.segments.size() != n || course.value.lanes.size() != n ||
                course.value.nodeFlags.size() != n || course.value.ringLength <= 0)
                std::abort();
        }
    }

    if (size >= 6) {
        host::RaceStart words;
        words.selection.mode = data[0] % 9;
        words.selection.classWord = data[1] % 6;
        words.selection.playerCount = data[2] % 3;
        words.selection.computerCars = data[3] % 14;
        words.selection.carCount = data[4] % 15;
        words.selection.group = data[5] % 7;
        words.players[0].carClass = data[5];
        auto lineUp = load::buildLineUp(words, bytes);
        if (lineUp.ok) (void)load::carModelFacts(lineUp.value);
    }
    return 0;
}
