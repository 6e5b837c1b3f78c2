/*
 * Turns a picture's recorded menu commands into what the renderer draws: camera and car facts for
 * the car pages, model draws for engines and awards, and the turntable's views. A page function
 * picks its commands from the trace, leaves early when there is nothing to show, wipes the view
 * facts, sets the camera and then has carFacts fill the cars; the wipe has to come first because
 * it erases the whole structure. The turntable first finds the shot that covers the frame and
 * interpolates its values, from which the camera, the place of the car or engine and the view
 * override are derived. Nothing is remembered between calls: results go into structures the caller
 * owns.
 */
#include "host/menu_scene/scene_facts.hpp"

#include "assets/menu/readers/turntable_switches.hpp"
#include "host/menu_scene/scene_maths.hpp"
#include "host/menu_scene/trace_commands.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace varnel::host::live {

using ui::menu::kit::CallTrace;
using ui::menu::kit::CommandRecord;

// Row-major product in the row-vector sense: a vector multiplied by the result is turned by `a`
// first and by `b` second. The sum starts from the first product and adds the others from left to
// right; another grouping could round differently. The result is built in a local, so either input
// may also be the target of the assignment.
core::Matrix4 fullProduct(const core::Matrix4& a, const core::Matrix4& b) {
    core::Matrix4 out{};
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            float sum = a[4 * i] * b[j];
            for (std::size_t k = 1; k < 4; ++k) sum = sum + a[4 * i + k] * b[4 * k + j];
            out[4 * i + j] = sum;
        }
    }
    return out;
}

namespace {

// Reinterprets the bits of a command word instead of converting its number: the word 0x3F800000
// gives 1.0, not 1065353216.0.
float floatOf(std::int32_t word) { return std::bit_cast<float>(word); }

ModelTransform rowsOf(const core::Matrix4& m) {
    ModelTransform t{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) t[i][j] = m[4 * i + j];
    return t;
}

// The id's place in the loaded list, or none.
std::optional<std::uint32_t> placeOf(const std::vector<std::uint32_t>& loaded, std::int32_t id) {
    // Compared as unsigned, so a negative id matches only an entry with the same bits. If an id is
    // listed twice, its first place is returned.
    const auto at = std::find(loaded.begin(), loaded.end(), static_cast<std::uint32_t>(id));
    if (at == loaded.end()) return std::nullopt;
    return static_cast<std::uint32_t>(at - loaded.begin());
}

// Scales the three rotation rows and then overwrites row 3, so the place itself is never scaled.
ModelTransform scaledTurn(float angle, float scale, float x, float y, float z) {
    ModelTransform t = rowsOf(core::rotationY(angle));
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 4; ++j) t[i][j] = t[i][j] * scale;
    t[3] = {x, y, z, 1.0f};
    return t;
}

} // namespace

ModelTransform modelTransform(float angle, float scale, const std::array<float, 3>& p) {
    return scaledTurn(angle, scale, p[0], p[1], p[2]);
}

// Each factor is a row-major, row-vector rotation, so the turn about Z acts first, then Y, then X.
// Swapping the factors gives another orientation as soon as two angles are nonzero.
core::Matrix4 rotationZYX(float x, float y, float z) {
    const core::SineCosine ax = core::sinCos(x), ay = core::sinCos(y), az = core::sinCos(z);
    const float sx = ax.sine, cx = ax.cosine, sy = ay.sine, cy = ay.cosine, sz = az.sine, cz = az.cosine;
    const core::Matrix4 rz{cz, sz, 0.0f, 0.0f, -sz, cz, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const core::Matrix4 ry{cy, 0.0f, -sy, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, sy, 0.0f, cy, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const core::Matrix4 rx{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, cx, sx, 0.0f, 0.0f, -sx, cx, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return fullProduct(fullProduct(rz, ry), rx);
}

// Exactly -kPi and kPi stay as they are, and 4.0 becomes about -2.283. A NaN fails both
// comparisons and passes through unchanged.
std::array<float, 4> wrapAngles(std::array<float, 4> angles) {
    constexpr float kPi = 3.1415927f;
    constexpr float kTurn = 6.2831855f;
    for (std::size_t i = 0; i < 3; ++i) {
        float& a = angles[i];
        // An angle a turn no longer moves (infinite, or too large for a turn
        // to count) is left as it is, instead of looping for ever.
        while (a < -kPi) {
            const float next = a + kTurn;
            if (next == a) break;
            a = next;
        }
        while (a > kPi) {
            const float next = a - kTurn;
            if (next == a) break;
            a = next;
        }
    }
    return angles;
}

// Blends from `from` to `to` by t / frames. `frames` must not be zero, and `t` should not be
// negative because only the upper end is clamped. With 10 frames the last one has t = 9, so u is
// 0.9 and the shot ends just short of `to`.
ShotState interpolateShot(const assets::TurntableShot& shot, std::int32_t t, std::uint32_t index) {
    float u = static_cast<float>(t) / static_cast<float>(static_cast<std::int32_t>(shot.frames));
    if (u > 1.0f) u = 1.0f;
    ShotState state;
    state.index = index;
    for (std::size_t k = 0; k < state.values.size(); ++k) state.values[k] = (1.0f - u) * shot.from[k] + u * shot.to[k];
    return state;
}

// Worked example: shot A has 30 frames and an advance of 20, shot B follows, and the frame is 24.
// A still shows (24 < 30) at t = 24; B started at 20, so it becomes `second` at t = 4. The overlap
// lasts 30 - 20 = 10 frames, 4 of them gone, so the weight is (10 - 4) * 128 / 10 = 76.
std::optional<ShotAt> turntableShotAt(const assets::TurntablePath& path, std::int32_t frame) {
    // The sign is tested before the cast, which would turn a negative frame into a huge unsigned
    // one.
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= path.frameCount()) return std::nullopt;
    // Lengths are read as signed 32-bit values and widened to 64 bits, so adding up many shots
    // cannot overflow.
    const auto framesOf = [](const assets::TurntableShot& s) {
        return std::int64_t{static_cast<std::int32_t>(s.frames)};
    };
    const auto advanceOf = [](const assets::TurntableShot& s) {
        return std::int64_t{static_cast<std::int32_t>(s.advance)};
    };
    // The first shot from `first` on that shows the frame when shots start at
    // `start`, each passed shot adding its advance.
    const auto find = [&](std::size_t first, std::int64_t& start) -> std::optional<std::size_t> {
        for (std::size_t i = first; i < path.shots.size(); ++i) {
            const assets::TurntableShot& s = path.shots[i];
            // A shot without frames is passed over and its advance is not added either, so it does
            // not shift the shots after it. This also keeps a zero divisor out of interpolateShot.
            if (s.frames == 0) continue;
            if (frame < start + framesOf(s)) return i;
            // `start` belongs to the caller: when a shot is found it holds that shot's first
            // frame, which the caller subtracts to get the time within the shot.
            start += advanceOf(s);
        }
        return std::nullopt;
    };
    std::int64_t start = 0;
    const std::optional<std::size_t> shown = find(0, start);
    if (!shown) return std::nullopt;
    const assets::TurntableShot& shot = path.shots[*shown];
    ShotAt at;
    at.first = interpolateShot(shot, static_cast<std::int32_t>(frame - start), static_cast<std::uint32_t>(*shown));
    // The next shot begins one advance after this one, which may be before this one's frames run
    // out. Only from that frame on is a second shot looked for.
    std::int64_t next = start + advanceOf(shot);
    if (frame >= next) {
        if (const std::optional<std::size_t> j = find(*shown + 1, next)) {
            at.second = interpolateShot(path.shots[*j], static_cast<std::int32_t>(frame - next),
                                        static_cast<std::uint32_t>(*j));
        }
    }
    // Equal frames and advance mean no overlap: the weight keeps its default of 128, and the
    // division below never sees a zero `d`.
    if (shot.frames != shot.advance) {
        const std::int32_t d = static_cast<std::int32_t>(shot.frames - shot.advance);
        // Frames already spent in the overlap, held at 0 before it begins, so the weight stays at
        // 128 until the next shot starts.
        const auto x = static_cast<std::int32_t>(std::max<std::int64_t>(0, frame - start - advanceOf(shot)));
        // In 32 bits as the game computes it: the product wraps, the division truncates.
        const auto product =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(d) - static_cast<std::uint32_t>(x)) * 128u);
        at.weight = static_cast<std::int32_t>(std::int64_t{product} / d);
    }
    return at;
}

// The memset is valid only while ViewFacts is trivially copyable, hence the assertion. The car and
// object defaults are written after it, since it would wipe them.
void resetMenuViewFacts(sim::ViewFacts& facts) {
    static_assert(std::is_trivially_copyable_v<sim::ViewFacts>);
    std::memset(static_cast<void*>(&facts), 0, sizeof facts);
    sim::initCarFacts(facts.cars.data(), facts.cars.size());
    sim::initObjectFacts(facts.objects.data(), facts.objects.size());
    facts.viewport[2] = 1.0f;
    facts.viewport[3] = 1.0f;
}

// The first three lights are copied field by field. The fourth goes over as raw bytes, its four
// direction floats followed by its three colour floats, so the order of SceneLight's members
// matters here; the assertion guards only the size.
sim::LightFacts lightFactsOf(const LightSet& set) {
    sim::LightFacts light;
    light.kind = set.count;
    for (std::size_t i = 0; i < 3; ++i) {
        light.lights[i].direction = set.light[i].direction;
        light.lights[i].colour = set.light[i].colour;
    }
    static_assert(sizeof light.words == sizeof(SceneLight));
    std::memcpy(light.words.data(), &set.light[3], sizeof light.words);
    light.ambient = set.ambient;
    return light;
}

// The matrix is the rotation about X by `b` times the rotation about Y by `a`, written out, with
// the position in the last row. With both angles 0 it is the identity moved to `p`.
sim::CameraFacts cameraFacts(float a, float b, const std::array<float, 3>& p, const MenuSceneConstants& constants,
                             std::int32_t cutTag) {
    const core::SineCosine ta = core::sinCos(a), tb = core::sinCos(b);
    const float sa = ta.sine, ca = ta.cosine, sb = tb.sine, cb = tb.cosine;
    sim::CameraFacts camera;
    camera.matrix = {ca,      0.0f, -sa,     0.0f, sb * sa, cb,   sb * ca, 0.0f,
                     cb * sa, -sb,  cb * ca, 0.0f, p[0],    p[1], p[2],    1.0f};
    camera.fieldOfViewY = constants.viewAngleA;
    camera.fieldOfViewX = constants.viewAngleB;
    // The near and far clip distances travel in `factor` and `viewScale`, and the cut tag in
    // `placeCount`.
    camera.factor = constants.nearClip;
    camera.viewScale = constants.farClip;
    camera.mode = 0;
    camera.placeCount = static_cast<std::uint32_t>(cutTag);
    return camera;
}

// Writes only the fields named here, so the rest of `car` keeps what resetMenuViewFacts or an
// earlier call left. The caller should reset the view before placing the first car.
void carFacts(float angle, const std::array<float, 4>& p, const CarBodyEntry& body, const LightSet& lights,
              std::int32_t cutTag, sim::CarFacts& car) {
    const core::SineCosine t = core::sinCos(-angle);
    const float s = t.sine, k = t.cosine;
    // The body's centre, scaled by 16 and negated, is rotated with the car and added to `p`, which
    // makes the car turn about its centre and not its origin. With angle 0, centre {0, 0, 100} and
    // p at zero, the last row is {0, 0, -1600, 1}.
    const float ox = -16.0f * body.centre[0], oy = -16.0f * body.centre[1], oz = -16.0f * body.centre[2];
    car.body = {k,
                0.0f,
                -s,
                0.0f,
                0.0f,
                1.0f,
                0.0f,
                0.0f,
                s,
                0.0f,
                k,
                0.0f,
                (((ox * k + oy * 0.0f) + oz * s) + 0.0f) + p[0],
                (((ox * 0.0f + oy) + oz * 0.0f) + 0.0f) + p[1],
                (((ox * -s + oy * 0.0f) + oz * k) + 0.0f) + p[2],
                ((ox * 0.0f + oy * 0.0f) + oz * 0.0f) + 1.0f};
    for (std::size_t i = 0; i < 4; ++i) car.wheels[i].point = body.corners[i];
    car.model = body.model;
    car.drawn = 1;
    car.beside = 0;
    // The cut tag of the car goes into `jumps`, the same value the camera carries in `placeCount`.
    car.jumps = static_cast<std::uint32_t>(cutTag);
    car.carLight = lightFactsOf(lights);
    car.reflection.mode = 4; // the menus' reflection map
    // Default tints. A caller with its own paint has to set it after this call, as
    // turntableCarView does.
    car.tints.fill(0x80000000u);
    car.tints[5] = 0x00FFFFFFu;
}

namespace {

// A car's place at a height above the floor, the body's rear value added.
float seatedHeight(std::int32_t heightWord, const CarBodyEntry& body) {
    // A greater height gives a more negative y: height 1.0 with a rear value of 0.5 gives -24.0.
    return -(floatOf(heightWord) + body.rearValue) * 16.0f;
}

} // namespace

// Cars are placed in several passes over the trace, and each pass calls carFacts on the slot it
// places, so a later pass overrides an earlier one. A slot is both the index into `bodies` and the
// index into `facts.cars`.
bool vsCarPageFacts(const CallTrace& trace, const MenuSceneConstants& constants,
                    const std::vector<CarBodyEntry>& bodies, std::int32_t cutTag, sim::ViewFacts& facts) {
    const CommandRecord* own = lastCommand(trace, 0x700);
    const CommandRecord* rowCommand = lastCommand(trace, 0xB00);
    const assets::VsCarCameraRow* row = nullptr;
    if (rowCommand != nullptr && !constants.vsCarCameras.empty()) {
        // The row number is held to the last row. With 8 rows, 12 selects row 7, and so does -1,
        // which is a huge number once unsigned.
        const std::size_t index =
            std::min<std::size_t>(static_cast<std::uint32_t>(rowCommand->words[0]), constants.vsCarCameras.size() - 1);
        row = &constants.vsCarCameras[index];
    }
    // This exit has to stay ahead of the reset, as a false result promises untouched facts. It
    // also guarantees a non-null `row` in the else branch below.
    if (own == nullptr && row == nullptr) return false;

    resetMenuViewFacts(facts);
    // The page's own camera takes precedence over the camera row, even when the trace has both.
    if (own != nullptr) {
        facts.camera =
            cameraFacts(floatOf(own->words[0]), floatOf(own->words[1]),
                        {floatOf(own->words[2]), floatOf(own->words[3]), floatOf(own->words[4])}, constants, cutTag);
    } else {
        // The row stores its two angles the other way round from cameraFacts' parameters: first[1]
        // is passed as `a` and first[0] as `b`.
        facts.camera = cameraFacts(row->first[1], row->first[0], row->second, constants, cutTag);
    }
    const std::size_t count = std::min<std::size_t>(bodies.size(), kMaxCarRows);
    facts.carCount = static_cast<std::uint8_t>(count);
    // Each body is listed with its model but not drawn; carFacts sets `drawn` to 1 for the slots a
    // command places.
    for (std::size_t i = 0; i < count; ++i) {
        facts.cars[i].model = bodies[i].model;
        facts.cars[i].drawn = 0;
    }
    // Negative slot words become large unsigned numbers and fail the same range test as slots past
    // the end, so one comparison covers both.
    const auto slotOf = [&](std::int32_t word) -> std::optional<std::size_t> {
        const auto slot = static_cast<std::uint32_t>(word);
        if (slot >= count) return std::nullopt;
        return slot;
    };
    const LightSet& pageLights = constants.lightSet(0);
    // The platforms' cars first, then the race-side cars over them: a car
    // both place is the race side's, wherever its commands lie in the trace.
    for (const CommandRecord& c : trace.commands) {
        if (c.code == 0x703 && c.words[3] == 0) {
            if (const auto slot = slotOf(c.words[0])) {
                const CarBodyEntry& body = bodies[*slot];
                carFacts(floatOf(c.words[5]), {0.0f, seatedHeight(c.words[4], body), floatOf(c.words[1]), 1.0f}, body,
                         pageLights, cutTag, facts.cars[*slot]);
                // Set after carFacts, which puts `beside` back to 0.
                facts.cars[*slot].beside = c.words[2] < 0 ? 1 : 0;
            }
        }
    }
    // A car placed here again also loses the `beside` mark from the first pass, because carFacts
    // clears it.
    for (const CommandRecord& c : trace.commands) {
        if (c.code == 0x900 && c.words[2] == 0) {
            if (const auto slot = slotOf(c.words[0])) {
                const CarBodyEntry& body = bodies[*slot];
                carFacts(floatOf(c.words[5]),
                         {floatOf(c.words[3]), seatedHeight(c.words[4], body), floatOf(c.words[6]), 1.0f}, body,
                         pageLights, cutTag, facts.cars[*slot]);
            }
        }
    }
    // The first 0x903 command puts body 0 at a fixed place under light set 4, whatever the passes
    // above did with slot 0.
    if (const CommandRecord* lone = firstCommand(trace, 0x903); lone != nullptr && count > 0)
        carFacts(floatOf(lone->words[1]), {0.0f, -10.0f, -2000.0f, 1.0f}, bodies[0], constants.lightSet(4), cutTag,
                 facts.cars[0]);
    // Runs whenever a 0xB00 command exists, even if the camera came from 0x700 or no rows were
    // read. It places body 0 at the origin, replacing the 0x903 car.
    if (rowCommand != nullptr && count > 0)
        carFacts(floatOf(rowCommand->words[1]), {0.0f, 0.0f, 0.0f, 1.0f}, bodies[0], pageLights, cutTag, facts.cars[0]);
    // The first 0x702 command names the slot and the last 0x706 command the model expected there.
    // The car is placed only if that slot's body has this model, while its angle and height come
    // from the first 0x706 command.
    const CommandRecord* seat = firstCommand(trace, 0x702);
    const CommandRecord* seatedModel = lastCommand(trace, 0x706);
    if (seat != nullptr && seatedModel != nullptr) {
        const auto slot = static_cast<std::uint32_t>(seat->words[0]);
        if (slot < bodies.size() && slot < kMaxCarRows &&
            bodies[slot].model == static_cast<std::uint32_t>(seatedModel->words[0])) {
            const CommandRecord* first = firstCommand(trace, 0x706);
            const CarBodyEntry& body = bodies[slot];
            carFacts(floatOf(first->words[5]), {0.0f, seatedHeight(first->words[4], body), -1800.0f, 1.0f}, body,
                     pageLights, cutTag, facts.cars[slot]);
        }
    }
    return true;
}

// A single 0x700 command anywhere in the trace settles the answer, even one after the 0xB00.
// Otherwise the last 0xB00 counts, and its row number is returned as requested, without the clamp
// vsCarPageFacts applies.
std::optional<std::uint32_t> missingCameraRow(const CallTrace& trace, const MenuSceneConstants& constants) {
    const CommandRecord* row = nullptr;
    for (const CommandRecord& c : trace.commands) {
        if (c.code == 0x700) return std::nullopt;
        if (c.code == 0xB00) row = &c;
    }
    if (row == nullptr || !constants.vsCarCameras.empty()) return std::nullopt;
    return static_cast<std::uint32_t>(row->words[0]);
}

// Clears the model draws before adding, so it has to run before addAwardDraws, which only appends;
// in the other order the awards would be lost.
void addEngineDraws(const CallTrace& trace, const MenuSceneConstants& constants,
                    const std::vector<std::uint32_t>& engines, MenuSceneDraws& draws) {
    draws.models.clear();
    // The scale depends on how many engine commands the trace holds, so they are counted before
    // the first draw is made. Commands for engines that are not loaded count too.
    std::size_t engineCommands = 0;
    for (const CommandRecord& c : trace.commands)
        if (c.code == 0x705) ++engineCommands;
    for (const CommandRecord& c : trace.commands) {
        if (c.code != 0x705) continue;
        const std::optional<std::uint32_t> model = placeOf(engines, c.words[3]);
        if (!model) continue;
        // With two engine commands, slot 12 takes scales[0] and slot 11 takes scales[1]. With one
        // command, or three, each slot takes scales[1].
        const float scale = engineCommands == 2 && c.words[2] > 11 ? constants.scales[0] : constants.scales[1];
        draws.models.push_back(
            {*model, scaledTurn(-1.57079f, scale, 0.0f, -17.0f, floatOf(c.words[5])), constants.lightSet(2), 0});
    }
    // The 0x902 commands of kind 16 draw engines as well, but bring their own angle and place and
    // use scales[2].
    for (const CommandRecord& c : trace.commands) {
        if (c.code != 0x902 || c.words[0] != 16) continue;
        const std::optional<std::uint32_t> model = placeOf(engines, c.words[2]);
        if (!model) continue;
        draws.models.push_back({*model,
                                modelTransform(floatOf(c.words[6]), constants.scales[2],
                                               {floatOf(c.words[3]), floatOf(c.words[4]), floatOf(c.words[5])}),
                                constants.lightSet(2), 0});
    }
}

// Award models are numbered from `firstAwardModel` in the order of the loaded list: with a first
// model of 10, the third loaded award is model 12. An award that is not in the list is skipped.
void addAwardDraws(const CallTrace& trace, const MenuSceneConstants& constants,
                   const std::vector<std::uint32_t>& awards, std::uint32_t firstAwardModel, MenuSceneDraws& draws) {
    for (const CommandRecord& c : trace.commands) {
        // A 0x802 command carries its scale in a word, whereas the 0x902 kinds 18 and 19 take
        // theirs from the constants.
        if (c.code == 0x802) {
            const std::optional<std::uint32_t> place = placeOf(awards, c.words[0]);
            if (!place) continue;
            draws.models.push_back({firstAwardModel + *place,
                                    modelTransform(floatOf(c.words[4]), floatOf(c.words[5]),
                                                   {floatOf(c.words[1]), floatOf(c.words[2]), floatOf(c.words[3])}),
                                    constants.lightSet(5), 1});
        } else if (c.code == 0x902 && (c.words[0] == 18 || c.words[0] == 19)) {
            const std::optional<std::uint32_t> place = placeOf(awards, c.words[2]);
            if (!place) continue;
            const float scale = c.words[0] == 18 ? constants.scales[3] : constants.scales[4];
            draws.models.push_back({firstAwardModel + *place,
                                    modelTransform(floatOf(c.words[6]), scale,
                                                   {floatOf(c.words[3]), floatOf(c.words[4]), floatOf(c.words[5])}),
                                    constants.lightSet(5), 1});
        }
    }
}

namespace {

// The turntable's cut tag: the painter's shifted past the shot's index.
std::int32_t turntableTag(std::int32_t cutTag, std::uint32_t extra, std::uint32_t index) {
    // Index in bits 0 to 5, `extra` in bit 6, the cut tag above: tag 3, extra 0x40 and index 5
    // give 384 + 64 + 5 = 453. The extra bit keeps an engine shot's tag apart from the car shot's
    // with the same index. The shift is done unsigned, so high bits of a large tag just drop off.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(cutTag) << 7) | extra | (index & 0x3Fu));
}

// The turntable car's view at a shot state, in its paint of the frame.
void turntableCarView(const ShotState& state, const MenuSceneConstants& constants, const CarBodyEntry& body,
                      const std::array<std::uint32_t, 7>& paint, std::int32_t cutTag, sim::ViewFacts& facts) {
    resetMenuViewFacts(facts);
    const std::int32_t tag = turntableTag(cutTag, 0, state.index);
    facts.camera = orbitCamera(state, constants, tag);
    facts.carCount = 1;
    const auto& v = state.values;
    // Values 8 to 10 are the car's place and value 13 its angle; the engine reads the same places,
    // with 12 to 14 as its three angles.
    carFacts(v[13], {v[8], v[9], v[10], 1.0f}, body, constants.lightSet(3), tag, facts.cars[0]);
    facts.cars[0].tints = paint;
}

} // namespace

// Turns the offset in values 0 to 2 by the same rotation cameraFacts builds from these angles, so
// changing the angles swings the camera round the origin at a constant distance. Offset {0, 0,
// 500} stays there at zero angles and moves to about {500, 0, 0} when value 5 is a quarter turn.
sim::CameraFacts orbitCamera(const ShotState& state, const MenuSceneConstants& constants, std::int32_t cutTag) {
    const auto& v = state.values;
    const core::SineCosine ta = core::sinCos(v[5]), tb = core::sinCos(v[4]);
    const float sa = ta.sine, ca = ta.cosine, sb = tb.sine, cb = tb.cosine;
    const std::array<float, 3> r0{ca, 0.0f, -sa};
    const std::array<float, 3> r1{sb * sa, cb, sb * ca};
    const std::array<float, 3> r2{cb * sa, -sb, cb * ca};
    const float x = ((v[1] * r1[0] + v[0] * r0[0]) + v[2] * r2[0]) + 0.0f;
    const float y = ((v[1] * r1[1] + v[0] * r0[1]) + v[2] * r2[1]) + 0.0f;
    const float z = ((v[0] * r0[2] + v[1] * r1[2]) + v[2] * r2[2]) + 0.0f;
    return cameraFacts(v[5], v[4], {x, y, z}, constants, cutTag);
}

// Values 16 to 19 replace the whole last row, including its fourth element, before the scaling, so
// they are divided along with the rotation. Value 24 must not be zero; a value of 2 halves each
// element.
core::Matrix4 shotTransform(const ShotState& state) {
    const auto& v = state.values;
    const std::array<float, 4> angles = wrapAngles({v[20], v[21], v[22], v[23]});
    core::Matrix4 m = rotationZYX(angles[0], angles[1], angles[2]);
    m[12] = v[16];
    m[13] = v[17];
    m[14] = v[18];
    m[15] = v[19];
    const float divisor = 1.0f / v[24];
    for (float& e : m) e = e * divisor;
    return m;
}

// Each exit without a picture comes before `a` or `draws` is written, so a result that is not ok
// leaves both as they were. `b` is written only when the result says `blending`.
TurntableResult turntableFacts(const CallTrace& trace, const MenuSceneConstants& constants,
                               const assets::TurntablePath& carShots, const assets::TurntablePath& engineShots,
                               std::uint32_t turntableModel, const std::vector<CarBodyEntry>& bodies,
                               std::int32_t cutTag, sim::ViewFacts& a, MenuSceneDraws& draws, sim::ViewFacts* b) {
    TurntableResult result;
    const CommandRecord* chosen = nullptr;
    // Commands of other modes are ignored, so one that follows the car's or engine's command does
    // not hide it.
    for (const CommandRecord& c : trace.commands)
        if (c.code == 0x300 && (c.words[0] == 1 || c.words[0] == 2)) chosen = &c;
    if (chosen == nullptr) return result;
    const std::int32_t frame = chosen->words[1];

    if (chosen->words[0] == 1) {
        if (bodies.empty()) return result;
        const std::optional<ShotAt> at = turntableShotAt(carShots, frame);
        if (!at) return result;
        draws.clear();
        // The car's paint follows the path's switch track up to the frame.
        const std::array<std::uint32_t, 7> paint =
            assets::turntableSwitchColours(carShots, frame, constants.paintParameter);
        // During an overlap the entering shot is the main picture in `a`; the leaving one goes to
        // `b` and fades out over it.
        const ShotState& shown = at->second ? *at->second : at->first;
        turntableCarView(shown, constants, bodies[0], paint, cutTag, a);
        result.firstView = shotTransform(shown);
        result.firstViewSet = true;
        // Without `b`, or once the weight has reached 0, the entering shot is shown alone and
        // `blend` stays 0.
        if (at->second && b != nullptr && at->weight > 0) {
            turntableCarView(at->first, constants, bodies[0], paint, cutTag, *b);
            // 0.0078125 is 1/128, so a weight of 76 gives an alpha of 0.59375.
            result.blend = static_cast<float>(at->weight) * 0.0078125f;
            result.blending = true;
            result.secondView = shotTransform(at->first);
            result.secondViewSet = true;
        }
        result.ok = true;
        return result;
    }

    // The engine: its shots follow one another, each for its frames.
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= engineShots.shotFrameCount()) return result;
    // Only `frames` counts here, not `advance`, so engine shots never overlap. With shots of 40
    // and 60 frames, frame 55 falls in the second at t = 15. A shot of zero frames is never
    // chosen.
    std::int64_t sum = 0;
    std::optional<ShotState> state;
    for (std::size_t i = 0; i < engineShots.shots.size(); ++i) {
        const std::int64_t frames = static_cast<std::int32_t>(engineShots.shots[i].frames);
        if (frame < sum + frames) {
            state = interpolateShot(engineShots.shots[i], static_cast<std::int32_t>(frame - sum),
                                    static_cast<std::uint32_t>(i));
            break;
        }
        sum += frames;
    }
    if (!state) return result;
    resetMenuViewFacts(a);
    draws.clear();
    const std::int32_t tag = turntableTag(cutTag, 0x40, state->index);
    a.camera = orbitCamera(*state, constants, tag);
    const std::size_t count = std::min<std::size_t>(bodies.size(), kMaxCarRows);
    a.carCount = static_cast<std::uint8_t>(count);
    // The cars stay listed with their models but none is drawn; the engine is the only model in
    // the picture.
    for (std::size_t i = 0; i < count; ++i) {
        a.cars[i].model = bodies[i].model;
        a.cars[i].drawn = 0;
    }
    const auto& v = state->values;
    MenuModelDraw engine;
    engine.model = turntableModel;
    // These angles are used as interpolated, without the wrapping shotTransform applies, and the
    // rotation rows are copied unscaled.
    const core::Matrix4 turn = rotationZYX(v[12], v[13], v[14]);
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) engine.transform[r][c] = turn[r * 4 + c];
    engine.transform[3] = {v[8], v[9], v[10], 1.0f};
    engine.lights = constants.lightSet(3);
    engine.flag = 0;
    draws.models.push_back(engine);
    result.firstView = shotTransform(*state);
    result.firstViewSet = true;
    result.ok = true;
    return result;
}

} // namespace varnel::host::live
