/*
 * Splits a pack into section views, then parses those views with the course readers. The first
 * function stores spans into the caller's buffer, so that buffer must stay alive and unchanged
 * until the second has returned. Both stop at the first section that fails and return its error
 * instead of a partly filled result.
 */
#include "assets/hud/city_pack.hpp"

#include "assets/course/course_model.hpp"
#include "assets/game/file_view.hpp"

#include <string>

namespace varnel::assets {

core::Outcome<CityPackView> readCityPack(std::span<const std::uint8_t> pack) {
    using Result = core::Outcome<CityPackView>;
    const auto count = packCount(pack);
    if (!count.ok) return Result::wrap("the city pack", count);
    if (count.value != kCityPackSections) {
        return Result::failure("the city pack holds " + std::to_string(count.value) + " sections, not " +
                               std::to_string(kCityPackSections));
    }
    CityPackView view;
    const auto take = [&](std::uint32_t s) {
        auto section = packSection(pack, s);
        if (section.ok) view.sections[s] = section.value;
        return section;
    };
    // Sections 1 and 2 must be present even though no reader parses them later.
    for (std::uint32_t s = 0; s < 3; ++s) {
        if (auto section = take(s); !section.ok) return Result::wrap("the city pack", section);
    }
    for (std::uint32_t i = 0; i < kCitySections; ++i) {
        // Visits the sections as pairs, 3 and 13, then 4 and 14, up to 12 and 22. With several bad
        // sections, the first in this order is the one reported.
        for (const std::uint32_t s : {3 + i, 13 + i}) {
            if (auto section = take(s); !section.ok) return Result::wrap("the city pack", section);
        }
    }
    return view;
}

core::Outcome<CityPack> readCity(const CityPackView& view, std::uint32_t threads) {
    using Result = core::Outcome<CityPack>;
    const auto context = [](std::uint32_t s) { return "the city pack, section " + std::to_string(s); };
    CityPack city;
    auto track = readCourseTrack(view.sections[0]);
    if (!track.ok) return Result::wrap(context(0), track);
    city.track = std::move(track.value);
    for (std::uint32_t i = 0; i < kCitySections; ++i) {
        auto model = readCourseModel(FileView(view.sections[3 + i]), 0, threads);
        if (!model.ok) return Result::wrap(context(3 + i), model);
        auto sky = readSkyRecords(FileView(view.sections[13 + i]), 0);
        if (!sky.ok) return Result::wrap(context(13 + i), sky);
        city.sections[i].model = std::move(model.value);
        city.sections[i].skyRecords = std::move(sky.value);
    }
    return city;
}

} // namespace varnel::assets
