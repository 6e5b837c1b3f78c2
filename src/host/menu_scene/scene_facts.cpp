#include "host/menu_scene/scene_facts.hpp"

#include "host/menu_scene/scene_maths.hpp"
#include "ui/menu/kit/call_trace.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace varnel::host::live {

using ui::menu::kit::CallTrace;
using ui::menu::kit::CommandRecord;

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

float floatOf(std::int32_t word) { return std::bit_cast<float>(word); }

ModelTransform rowsOf(const core::Matrix4& m) {
    ModelTransform t{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j) t[i][j] = m[4 * i + j];
    return t;
}

// The id's place in the loaded list, or none.
std::optional<std::uint32_t> placeOf(const std::vector<std::uint32_t>& loaded, std::int32_t id) {
    const auto at = std::find(loaded.begin(), loaded.end(), static_cast<std::uint32_t>(id));
    if (at == loaded.end()) return std::nullopt;
    return static_cast<std::uint32_t>(at - loaded.begin());
}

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

core::Matrix4 rotationZYX(float x, float y, float z) {
    const core::SineCosine ax = core::sinCos(x), ay = core::sinCos(y), az = core::sinCos(z);
    const float sx = ax.sine, cx = ax.cosine, sy = ay.sine, cy = ay.cosine, sz = az.sine, cz = az.cosine;
    const core::Matrix4 rz{cz, sz, 0.0f, 0.0f, -sz, cz, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const core::Matrix4 ry{cy, 0.0f, -sy, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, sy, 0.0f, cy, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    const core::Matrix4 rx{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, cx, sx, 0.0f, 0.0f, -sx, cx, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    return fullProduct(fullProduct(rz, ry), rx);
}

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

ShotState interpolateShot(const assets::TurntableShot& shot, std::int32_t t, std::uint32_t index) {
    float u = static_cast<float>(t) / static_cast<float>(static_cast<std::int32_t>(shot.frames));
    if (u > 1.0f) u = 1.0f;
    ShotState state;
    state.index = index;
    for (std::size_t k = 0; k < state.values.size(); ++k) state.values[k] = (1.0f - u) * shot.from[k] + u * shot.to[k];
    return state;
}

std::optional<ShotAt> turntableShotAt(const assets::TurntablePath& path, std::int32_t frame) {
    if (frame < 0 || static_cast<std::uint32_t>(frame) >= path.frameCount()) return std::nullopt;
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
            if (s.frames == 0) continue;
            if (frame < start + framesOf(s)) return i;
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
    std::int64_t next = start + advanceOf(shot);
    if (frame >= next) {
        if (const std::optional<std::size_t> j = find(*shown + 1, next)) {
            at.second = interpolateShot(path.shots[*j], static_cast<std::int32_t>(frame - next),
                                        static_cast<std::uint32_t>(*j));
        }
    }
    if (shot.frames != shot.advance) {
        const std::int32_t d = static_cast<std::int32_t>(shot.frames - shot.advance);
        const auto x = static_cast<std::int32_t>(std::max<std::int64_t>(0, frame - start - advanceOf(shot)));
        // In 32 bits as the game computes it: the product wraps, the division truncates.
        const auto product =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(d) - static_cast<std::uint32_t>(x)) * 128u);
        at.weight = static_cast<std::int32_t>(std::int64_t{product} / d);
    }
    return at;
}

std::optional<std::uint32_t> missingCameraRow(const CallTrace& trace, const MenuSceneConstants& constants) {
    const CommandRecord* row = nullptr;
    for (const CommandRecord& c : trace.commands) {
        if (c.code == 0x700) return std::nullopt;
        if (c.code == 0xB00) row = &c;
    }
    if (row == nullptr || !constants.vsCarCameras.empty()) return std::nullopt;
    return static_cast<std::uint32_t>(row->words[0]);
}

void addEngineDraws(const CallTrace& trace, const MenuSceneConstants& constants,
                    const std::vector<std::uint32_t>& engines, MenuSceneDraws& draws) {
    draws.models.clear();
    std::size_t engineCommands = 0;
    for (const CommandRecord& c : trace.commands)
        if (c.code == 0x705) ++engineCommands;
    for (const CommandRecord& c : trace.commands) {
        if (c.code != 0x705) continue;
        const std::optional<std::uint32_t> model = placeOf(engines, c.words[3]);
        if (!model) continue;
        const float scale = engineCommands == 2 && c.words[2] > 11 ? constants.scales[0] : constants.scales[1];
        draws.models.push_back(
            {*model, scaledTurn(-1.57079f, scale, 0.0f, -17.0f, floatOf(c.words[5])), constants.lightSet(2), 0});
    }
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

void addAwardDraws(const CallTrace& trace, const MenuSceneConstants& constants,
                   const std::vector<std::uint32_t>& awards, std::uint32_t firstAwardModel, MenuSceneDraws& draws) {
    for (const CommandRecord& c : trace.commands) {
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

} // namespace varnel::host::live
