#include "host/menu_scene/car_requests.hpp"

namespace varnel::host::live {

std::uint32_t carTableAddress(const assets::ReleaseRow& row) { return row.menuTables[11]; }

core::Outcome<std::vector<CarRequest>> menuCarRequests(const MenuCarPlan& plan, const assets::ExecutableImage& image,
                                                       const assets::ReleaseRow& row) {
    using Result = core::Outcome<std::vector<CarRequest>>;
    assets::ExeCursor cursor(image);
    std::vector<CarRequest> requests;
    requests.reserve(plan.cars.size());
    for (std::size_t k = 0; k < plan.cars.size(); ++k) {
        CarRequest r;
        r.model = cursor.readUnsigned(carTableAddress(row) + kCarTableRowBytes * plan.cars[k], 2);
        // A car page's numbers are the car table's model numbers of its
        // second list; one above 2 names no body variant of the car, which
        // then stands in its first rather than failing the page's whole set.
        const std::uint32_t variant = k < plan.variants.size() ? plan.variants[k] : 0u;
        r.variant = variant <= kLastBodyVariant ? variant : 0u;
        r.paint = plan.paint;
        requests.push_back(r);
    }
    if (auto read = cursor.outcome(); !read.ok) return Result::wrap("the car table", read);
    return requests;
}

assets::LineUpEntry lineUpEntryOf(const CarRequest& request) {
    assets::LineUpEntry entry;
    entry.model = static_cast<std::int32_t>(request.model);
    entry.variant = static_cast<std::int32_t>(request.variant);
    entry.colour = request.colour;
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 3; ++j) entry.ownColours.colours[i][j] = request.paint[3 * i + j];
    entry.number = request.number;
    entry.hasNumber = false;
    return entry;
}

} // namespace varnel::host::live
