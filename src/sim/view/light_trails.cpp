/*
 * Each update writes one segment in the ring of every car the draw hands over: the car's body
 * matrix as the camera sees it goes into the bank, and three fade bytes go into the race state's
 * trail table. The work is done on copies of the bank and of the view's fades, which are stored
 * with the ring's counter at the very end, so a fault halfway leaves all three untouched. The
 * counter lives in the hub and is shared by the cars; a restart sets it to 1, and nothing here
 * advances it.
 */
#include "sim/view/light_trails.hpp"

#include "core/maths.hpp"
#include "sim/events/fault.hpp"

#include <cstring>

namespace varnel::sim {
namespace {

constexpr const char* kTrails = "light trails";

std::size_t viewBlock(std::int32_t view) {
    // The index scales a byte offset, so any other view would reach outside the table. View 1's
    // block starts at byte 432, after 16 records of 27 bytes.
    if (view != 0 && view != 1) raiseSimFault(kTrails, "a view with no bank");
    return static_cast<std::size_t>(view) * sizeof(ViewTrailFades);
}

// A fade value as a byte: below 0 is 0, above 127 is 127, else truncated.
std::uint8_t fadeByte(float value) {
    if (value < 0.0f) return 0;
    if (value > 127.0f) return 127;
    return static_cast<std::uint8_t>(core::consoleWord(value));
}

// The number of leading status records in use (status index not negative).
std::uint32_t listedSlots(const RaceState& state) {
    std::uint32_t n = 0;
    while (n < state.statusSlots.size() && state.statusSlots[n].ceiling >= 0) ++n;
    return n;
}

std::uint32_t statusSlotOf(const SimData& simData, std::int32_t car) {
    // Only the car index is checked. The slot number comes back as stored, so the callers compare
    // it with the view or with the number of listed slots before they index by it.
    if (car < 0 || car > 13) raiseSimFault(kTrails, "a car the draw hands over has no listed status slot");
    return simData.bodies[static_cast<std::size_t>(car)].player;
}

} // namespace

ViewTrailFades viewTrailFades(const RaceState& state, std::int32_t view) {
    ViewTrailFades fades;
    std::memcpy(&fades, reinterpret_cast<const unsigned char*>(&state.trailTable) + viewBlock(view), sizeof fades);
    return fades;
}

void storeViewTrailFades(RaceState& state, std::int32_t view, const ViewTrailFades& fades) {
    std::memcpy(reinterpret_cast<unsigned char*>(&state.trailTable) + viewBlock(view), &fades, sizeof fades);
}

void updateLightTrails(LightTrailBank& bank, RaceState& state, const SimData& simData, const CarDrawFrames& frames,
                       const DrawData& drawData, const DrawSelect& select, const ViewCamera& camera, bool cut,
                       std::int32_t view) {
    if (view != 0 && view != 1) raiseSimFault(kTrails, "a view with no bank");
    LightTrailBank work = bank;
    ViewTrailFades fades = viewTrailFades(state, view);

    std::uint32_t g = state.hub[hub::trailCounter];
    const std::uint32_t n = listedSlots(state);
    if (cut) {
        for (std::uint32_t o = 0; o < n; ++o) work.slots[o].restart = 1;
    }
    const std::int32_t v = select.viewCar;
    // When the viewer's own car is among those drawn, its slot is marked for a restart on each
    // update, so its fades are zeroed instead of building up.
    if (select.viewFlag != 0 && v >= 0 && v < 14 && select.handedOver[static_cast<std::size_t>(v)] != 0) {
        if (statusSlotOf(simData, v) != static_cast<std::uint32_t>(view))
            raiseSimFault(kTrails, "the viewer's status slot is not the view's, which the draw's refresh names");
        work.slots[static_cast<std::size_t>(view)].restart = 1;
    }

    const float s = camera.viewScale;
    const float f = camera.factor;
    const float e = camera.projection;
    const float l = ((s * f) * (drawData.scalars[3] - 1.0f)) / (s - f);
    const float p = l / (drawData.scalars[4] * e + l);

    for (auto& mark : work.carMarks) mark = {};
    const bool placed = camera.placed != 0;
    for (std::int32_t k = 0; k < select.handOverCount && k < static_cast<std::int32_t>(select.handOverList.size());
         ++k) {
        const std::int32_t m = select.handOverList[static_cast<std::size_t>(k)];
        const std::uint32_t o = statusSlotOf(simData, m);
        if (o >= n) raiseSimFault(kTrails, "a car the draw hands over has no listed status slot");
        TrailSlot& slot = work.slots[o];
        TrailFadeRecord& fade = fades[o];
        float w = placed ? select.level[static_cast<std::size_t>(m)].distance : 1.0f;
        // A restart empties the slot's fades and moves the counter to 1, so this car and the later
        // ones in the list write segment 0. Setting w to 1 also keeps the new segment's fades at
        // zero.
        if (slot.restart != 0) {
            fade.alpha.fill(0);
            fade.levelA.fill(0);
            fade.levelB.fill(0);
            slot.restart = 0;
            g = 1;
            w = 1.0f;
        } else if (g > 15) {
            raiseSimFault(kTrails, "the ring's counter is outside 0 to 15");
        }

        // Two counts share one segment: 6 and 7 both give segment 3, and the second overwrites the
        // first. The limit of 15 keeps the index within the eight segments.
        const std::uint32_t segment = g / 2;
        std::uint8_t alpha = 0, levelA = 0, levelB = 0;
        if (placed) {
            const Mat4& body = frames.cars[static_cast<std::size_t>(m)].body;
            Mat4& out = slot.segments[segment];
            float depth = 0.0f;
            for (std::size_t r = 0; r < 4; ++r) {
                const Vec4 row{body[4 * r], body[4 * r + 1], body[4 * r + 2], body[4 * r + 3]};
                const Vec4 seen = core::transformPoint(camera.viewMatrix, row);
                if (r == 2) depth = seen[2];
                out[4 * r] = seen[0] * p;
                out[4 * r + 1] = seen[1] * p;
                out[4 * r + 2] = seen[2] * p;
                out[4 * r + 3] = seen[3];
            }
            slot.mask = static_cast<std::uint8_t>(slot.mask | (1u << segment));
            // Fades need a distance from 0 up to but not including 1, and grow as it shrinks. With
            // fadeA 100, depth -1 and w 0.5, a is 100 x 0.5 x 1 x 0.5 = 25; a positive depth makes
            // it negative, which is stored as 0.
            if (w >= 0.0f && w < 1.0f) {
                const StatusSlot& status = state.statusSlots[o];
                const float strength = static_cast<float>(status.fadeA);
                const float near = 1.0f - w;
                const float a = ((strength * 0.5f) * -depth) * near;
                const float scale = ((depth * near) * strength) / 255.0f;
                // Doubled as unsigned, so a large value wraps instead of overflowing a signed
                // integer.
                const auto doubled = static_cast<std::int32_t>(static_cast<std::uint32_t>(status.fadeC) * 2u);
                const float b = static_cast<float>(doubled) * scale;
                const float c = static_cast<float>(status.fadeD / 2) * scale;
                alpha = fadeByte(a);
                levelA = fadeByte(b);
                levelB = fadeByte(c);
            }
        }
        fade.alpha[segment] = alpha;
        fade.levelA[segment] = levelA;
        fade.levelB[segment] = levelB;
        // The mark drops to 0 once all three flags are set, though the segment above is still
        // written.
        const bool allFlags = fade.flags[0] != 0 && fade.flags[1] != 0 && fade.flags[2] != 0;
        work.carMarks[static_cast<std::size_t>(m)] = {static_cast<std::uint8_t>(placed && !allFlags ? 1 : 0),
                                                      static_cast<std::uint8_t>(segment)};
    }

    bank = work;
    storeViewTrailFades(state, view, fades);
    state.hub[hub::trailCounter] = g;
}

void resetLightTrails(LightTrailBank& bank) { bank = LightTrailBank{}; }

} // namespace varnel::sim
