/*
 * Judges each texture by the draws that use it, and builds the lamp directions for object
 * lighting. materialSignals walks the scene's draw lists and has a SignalCounter add up, per
 * texture, how many draws gave each kind of evidence. Animation variants then take over their
 * base's counts, and classifySignals turns each set of counts into a class, a deciding kind and a
 * confidence. The lamp functions stand apart from this: rtObjectLamps makes a repeatable set of
 * directions with weights per axis, and expandLampCells lays them out in rows of 12 floats.
 */
#include "render/rtdata/material_signals.hpp"

#include "core/contract.hpp"
#include "core/maths.hpp"

#include <algorithm>
#include <cmath>

namespace varnel::render {

namespace {

// Indexed by kind. Kinds 2 and 3 share class 5, and kinds 5, 6 and 9 share class 12, so evidence
// of kinds with the same class can be mixed without a conflict in classifySignals.
constexpr std::uint8_t kKindClass[13] = {14, 13, 5, 5, 6, 12, 12, 3, 14, 12, 14, 14, 0};
constexpr float kKindConfidence[13] = {0.0f, 0.95f, 0.9f, 0.85f, 0.8f, 0.9f, 0.9f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.85f};

// The output step of the PCG hash.
std::uint32_t pcgOutput(std::uint32_t x) {
    // The top four bits choose the shift, which therefore runs from 4 to 19.
    const std::uint32_t w = (x ^ (x >> ((x >> 28) + 4))) * 277803737u;
    return w ^ (w >> 22);
}

// Keeps the top 24 bits, which a float holds exactly, so the result is at least 0 and stays below
// 1: the largest is 16777215/16777216.
float unitOf(std::uint32_t x) { return static_cast<float>(pcgOutput(x) >> 8) * (1.0f / 16777216.0f); }

} // namespace

float signalKindConfidence(std::uint8_t kind) { return kind <= 12 ? kKindConfidence[kind] : 0.0f; }

std::uint8_t signalKindClass(std::uint8_t kind) { return kind <= 12 ? kKindClass[kind] : 14; }

// Looks at level 0 only. A missing level, an empty one, or data whose size doesn't match the
// dimensions gives 3 before any alpha is read.
std::uint8_t textureAlphaClass(const SceneTexture& texture) {
    if (texture.levels.empty()) return 3;
    const SceneTextureLevel& level = texture.levels[0];
    const std::size_t texels = std::size_t{level.width} * level.height;
    if (texels == 0) return 3;
    bool zero = false;
    // Returns false for an alpha of 1 to 254, which settles the texture as class 2 and ends the
    // scan. Otherwise it remembers whether a 0 was met.
    const auto look = [&](std::uint32_t alpha) {
        if (alpha >= 1 && alpha <= 254) return false;
        zero = zero || alpha == 0;
        return true;
    };
    if (texture.compressed) {
        // Each 4x4 block takes 16 entries, with partial blocks rounded up: 10 x 6 texels make 3 x
        // 2 blocks, so 96 entries. The alpha itself is read from the separate plane, one value per
        // texel.
        const std::size_t blocks = std::size_t{(level.width + 3) / 4} * ((level.height + 3) / 4) * 16;
        if (level.alphaPlane.size() != texels || level.blocks.size() != blocks) return 3;
        for (std::uint8_t a : level.alphaPlane)
            if (!look(a)) return 2;
    } else {
        if (level.texels.size() != texels) return 3;
        for (std::uint32_t t : level.texels)
            if (!look(t >> 24)) return 2;
    }
    return zero ? 1 : 0;
}

MaterialSignal classifySignals(const SignalCounts& counts) {
    // Tries one range of kinds. The lowest kind with a count decides, and a later counted kind of
    // another class makes a conflict. Returns false, leaving out alone, when the range has no
    // counts.
    const auto over = [&](std::uint8_t lo, std::uint8_t hi, MaterialSignal& out) {
        int deciding = -1;
        bool conflict = false;
        std::uint64_t sum = 0;
        for (std::uint8_t kind = lo; kind <= hi; ++kind) {
            if (counts.kinds[kind] == 0) continue;
            if (deciding < 0)
                deciding = kind;
            else if (kKindClass[kind] != kKindClass[deciding])
                conflict = true;
            // Kind 7 is left out because underEnvironment adds it without raising the total;
            // including it could hide draws that gave no evidence.
            if (kind != 7) sum += counts.kinds[kind];
        }
        if (deciding < 0) return false;
        if (conflict) {
            // For example, kinds 1 and 4 on one texture point to classes 13 and 6, so the result
            // is the mixed class 14 with kind 11.
            out = {14, 11, 0.3f};
            return true;
        }
        float confidence = kKindConfidence[deciding];
        // Lowers the confidence when some counted draws fall outside this range's evidence: 3
        // draws of kind 2 in a total of 5 give 0.9 x 0.6 = 0.54.
        if (deciding != 7 && sum < counts.total) confidence *= 0.6f;
        out = {kKindClass[deciding], static_cast<std::uint8_t>(deciding), confidence};
        return true;
    };
    MaterialSignal signal;
    // The second range is tried only when the first has no counts at all; a conflict in the first
    // range is already an answer.
    if (over(1, 6, signal) || over(7, 10, signal)) return signal;
    return MaterialSignal{14, 0, 0.0f};
}

std::vector<ObjectLamp> rtObjectLamps(std::uint32_t count) {
    std::vector<ObjectLamp> lamps(count);
    // A fixed seed, so the same count gives the same lamps on each call.
    std::uint32_t s = 3639132858u;
    const float n = static_cast<float>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        // Each lamp has its own band of height, and the jitter stays within 0.15 to 0.85 of it.
        // With 4 lamps and a draw of 0.5, lamp 0 gets z = 1 - 2 x 0.5 / 4 = 0.75.
        const float z = std::clamp(1.0f - 2.0f * (fi + 0.15f + 0.7f * unitOf(s - 747796405u)) / n, -1.0f, 1.0f);
        const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
        // Turns by the golden angle per lamp, with a jitter of up to a quarter step either way.
        const float angle = (fi + 0.5f * (unitOf(s) - 0.5f)) * 2.3999631f;
        lamps[i].direction = {r * core::cosf(angle), r * core::sinf(angle), z};
        // Twice the offset subtracted for the height draw, so the two draws of each lamp continue
        // one evenly spaced sequence. Unsigned wrap-around is intended here.
        s += 1495592810u;
    }
    static constexpr float kAxes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int axis = 0; axis < 6; ++axis) {
        float sum = 0.0f;
        for (ObjectLamp& lamp : lamps) {
            const auto& d = lamp.direction;
            lamp.weights[axis] = std::max(0.0f, d[0] * kAxes[axis][0] + d[1] * kAxes[axis][1] + d[2] * kAxes[axis][2]);
            sum += lamp.weights[axis];
        }
        // Makes the weights of an axis sum to 1. An axis that no lamp faces keeps its zeros, which
        // also avoids dividing by 0.
        if (sum > 0.0f)
            for (ObjectLamp& lamp : lamps) lamp.weights[axis] /= sum;
    }
    return lamps;
}

std::vector<std::array<float, 12>> expandLampCells(const std::vector<ObjectLamp>& lamps) {
    std::vector<std::array<float, 12>> cells(lamps.size());
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        cells[i].fill(0.0f);
        for (int c = 0; c < 3; ++c) cells[i][c] = lamps[i].direction[c];
        for (int w = 0; w < 6; ++w) cells[i][4 + w] = lamps[i].weights[w];
    }
    return cells;
}

namespace {

// The counting of the scene's draws, texture by texture.
class SignalCounter {
public:
    // Keeps a reference to the scene, which must outlive the counter. Alpha classes are worked out
    // once per texture here, as cutOut asks for them draw by draw.
    explicit SignalCounter(const Scene& scene) : scene_(scene), counts_(scene.pictures.size()) {
        alphaClasses_.reserve(scene.pictures.size());
        for (const SceneTexture& t : scene.pictures) alphaClasses_.push_back(textureAlphaClass(t));
    }

    // The texture the draw state names, or kNone.
    std::uint32_t textureOf(std::uint32_t drawState) const {
        const std::uint32_t texture = scene_.drawStates.at(drawState).texture;
        if (texture == kNone) return kNone;
        if (texture >= counts_.size())
            core::contractViolated("material_signals: a material names a texture outside the scene's table");
        return texture;
    }

    // Kind 0 raises the total as well: a draw without evidence still counts against the
    // confidence. Untextured draws are not counted.
    void count(std::uint32_t drawState, std::uint8_t kind) {
        const std::uint32_t texture = textureOf(drawState);
        if (texture == kNone) return;
        ++counts_[texture].kinds[kind];
        ++counts_[texture].total;
    }

    static bool additive(const DrawState& s) {
        return s.blend != 0 && s.blendA == 0 && s.blendB == 2 && s.blendC == 0 && s.blendD == 1;
    }

    bool cutOut(const DrawState& s) const {
        return s.alphaTest != 0 && s.texture < alphaClasses_.size() && alphaClasses_[s.texture] == 1;
    }

    // Gives each draw exactly one kind, the first test that matches: window glass that is also a
    // billboard counts as kind 2, not 4.
    void course(const CoursePass& pass) {
        for (const PassDraw& d : pass.draws) {
            const DrawState& s = scene_.drawStates.at(d.drawState);
            std::uint8_t kind = 0;
            if (d.windowGlass != 0)
                kind = 2;
            else if (s.billboard != 0)
                kind = 4;
            else if (s.alphaWrite != 0)
                kind = 8;
            else if (additive(s))
                kind = 9;
            else if (cutOut(s))
                kind = 10;
            count(d.drawState, kind);
        }
    }

    void prop(const CoursePass& pass) {
        for (const PassDraw& d : pass.draws) {
            const DrawState& s = scene_.drawStates.at(d.drawState);
            count(d.drawState, additive(s) ? 9 : cutOut(s) ? 10 : 0);
        }
    }

    // Each draw of the pass under a low-type environment draw whose index
    // range meets its own gets one kind-7 count, the total unchanged.
    void underEnvironment(const CoursePass& pass, const CoursePass& environment) {
        for (const PassDraw& d : pass.draws) {
            // Half-open ranges in 64 bits, so the sum cannot wrap. Indices 0 to 30 and 30 to 60
            // only touch and do not overlap.
            const std::uint64_t first = d.firstIndex, end = first + d.indexCount;
            bool overlapped = false;
            for (const PassDraw& e : environment.draws) {
                if (scene_.drawStates.at(e.drawState).environmentLowType == 0) continue;
                const std::uint64_t eFirst = e.firstIndex, eEnd = eFirst + e.indexCount;
                if (first < eEnd && eFirst < end) {
                    // One match is enough: further environment draws over the same range add
                    // nothing.
                    overlapped = true;
                    break;
                }
            }
            if (!overlapped) continue;
            const std::uint32_t texture = textureOf(d.drawState);
            if (texture != kNone) ++counts_[texture].kinds[7];
        }
    }

    // Replaces a variant's counts with its base's instead of adding to them, so it has to run
    // after all other counting.
    void animations() {
        const SceneAnimation& animation = scene_.animation;
        for (const AnimationChain& chain : animation.chains) {
            const std::uint32_t base = textureOf(chain.drawState);
            if (base == kNone) continue;
            const std::uint32_t variants = chain.big ? 14 : 8;
            for (std::uint32_t v = 0; v < variants; ++v) {
                const std::uint32_t texture = textureOf(animation.variants.at(chain.first + v));
                if (texture != kNone && texture != base) counts_[texture] = counts_[base];
            }
        }
    }

    std::vector<MaterialSignal> signals() const {
        std::vector<MaterialSignal> out;
        out.reserve(counts_.size());
        for (const SignalCounts& c : counts_) out.push_back(classifySignals(c));
        return out;
    }

private:
    const Scene& scene_;
    std::vector<SignalCounts> counts_;
    std::vector<std::uint8_t> alphaClasses_;
};

} // namespace

std::vector<MaterialSignal> materialSignals(const Scene& scene) {
    SignalCounter counter(scene);
    for (const auto& passes : scene.blockPasses)
        for (const CoursePass& pass : passes) counter.course(pass);
    for (const CoursePass& pass : scene.skyPasses)
        for (const PassDraw& d : pass.draws) counter.count(d.drawState, 1);
    for (const CoursePass& pass : scene.propParts) counter.prop(pass);
    for (const BlockLamps& lamps : scene.blockLamps) {
        for (const CourseGlare& glare : lamps.glares) counter.count(glare.drawState, 5);
        for (const BlinkingStrip& strip : lamps.blinkingStrips) counter.count(strip.drawState, 6);
    }
    for (const CarSet& car : scene.carSets)
        for (const auto& level : car.levels)
            for (const CarDraw& draw : level) {
                // A draw without the flag is still counted, as kind 0.
                for (const PassDraw& d : draw.pass.draws) counter.count(d.drawState, draw.flag != 0 ? 3 : 0);
                counter.underEnvironment(draw.pass, draw.environment);
            }
    for (const SceneryType& type : scene.sceneryTypes)
        for (const PartDraws& part : type.draws) {
            for (const PassDraw& d : part.pass.draws) counter.count(d.drawState, 0);
            counter.underEnvironment(part.pass, part.environment);
        }
    counter.animations();
    return counter.signals();
}

} // namespace varnel::render
