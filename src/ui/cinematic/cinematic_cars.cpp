#include "ui/cinematic/cinematic_cars.hpp"

#include <utility>

namespace varnel::host {

namespace {

constexpr std::array<std::uint8_t, 2> kModels{8, 4};
// The bones that give the nine part matrices: the body, then the wheels
// pairwise swapped.
constexpr std::array<std::size_t, 9> kPartBones{0, 2, 1, 4, 3, 6, 5, 8, 7};
// The bones of the four wheel points in the wheels' order.
constexpr std::array<std::size_t, 4> kWheelBones{6, 5, 8, 7};

// A car of variant 0 in its own colours with its number painted.
assets::LineUpEntry ownColoursRequest(std::int32_t model, std::uint32_t number,
                                      const std::array<std::array<std::uint8_t, 3>, 4>& colours) {
    assets::LineUpEntry request;
    request.model = model;
    request.variant = 0;
    request.colour = -1;
    request.ownColours.colours = colours;
    request.number = number;
    request.hasNumber = true;
    return request;
}

} // namespace

std::array<assets::LineUpEntry, 2> cinematicCarRequests() {
    return {
        ownColoursRequest(8, 8, {{{0xA3, 0x30, 0x30}, {0x87, 0x87, 0x87}, {0xC8, 0xC8, 0xC8}, {0x14, 0x14, 0x14}}}),
        ownColoursRequest(4, 15, {{{0x3F, 0x50, 0x9D}, {0xC8, 0xC8, 0xC8}, {0xC8, 0xC8, 0xC8}, {0xC8, 0xC8, 0xC8}}})};
}

core::Outcome<std::unique_ptr<CarsLight>>
loadCarsLight(assets::GameFiles& game, const assets::ExecutableImage& executable, assets::CourseTrack&& track) {
    return readCarsLight(game, executable, std::move(track));
}

sim::Vec4 wheelPoint(const sim::Mat4& m, const sim::Mat4& x) {
    const float dx = x[12] - m[12];
    const float dy = x[13] - m[13];
    const float dz = x[14] - m[14];
    return {(dx * m[0] + dy * m[1]) + dz * m[2], (dx * m[4] + dy * m[5]) + dz * m[6],
            (dx * m[8] + dy * m[9]) + dz * m[10], 1.0f};
}

void fillCinematicCarFacts(const CarsLight& light, const ui::CinematicFrame& frame, sim::ViewFacts& facts) {
    facts.carCount = 2;
    sim::initCarFacts(facts.cars.data(), 2);
    for (std::size_t f = 0; f < 2; ++f) {
        sim::CarFacts& car = facts.cars[f];
        car.model = kModels[f];
        const ui::FigurePose& figure = frame.figures[f];
        if (!figure.posed) continue;
        const sim::Mat4& m = figure.bones[0];
        car.drawn = 1;
        car.beside = 1;
        car.body = m;
        for (std::size_t k = 0; k < kPartBones.size(); ++k) car.otherMatrices[k] = figure.bones[kPartBones[k]];
        for (std::size_t w = 0; w < 4; ++w) car.wheels[w].point = wheelPoint(m, figure.bones[kWheelBones[w]]);
        const auto records = carsLightAt(light, m[12], m[14]);
        sim::initViewFacts(car.carLight, records[0], records[1]);
        car.tints.fill(0x80000000u);
        car.tints[5] = 0x00FFFFFFu;
        car.reflection.mode = 3; // the city's reflection sky
        car.jumps = frame.shot;
    }
}

} // namespace varnel::host
