#pragma once
// Three effects of the cinematic's camera shots: the lens flare of shot 2,
// the falling particle layers of shot 37 and the spark showers of shots 13
// and 36. Screen values are the game's drawing words (12.4 with the drawing
// offset) turned into the 640 x 448 frame; the particles and sparks draw
// from the flow's shared random word.

#include "ui/character/bone_matrices.hpp"
#include "ui/character/cinematic_state.hpp"
#include "ui/character/shot_poses.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui {

struct FlareSprite {
    float x = 0.0f, y = 0.0f;
    float size = 0.0f, innerSize = 0.0f;
    std::uint32_t colour = 0; // R in the low byte
    std::uint16_t picture = 0;
    std::uint16_t zero = 0;
};

using ParticleRectangle = std::array<float, 4>; // x0, y0, x1, y1

struct ParticleLayer {
    std::uint8_t level = 0;
    std::uint8_t fade = 0;
    std::uint8_t alpha = 0;
    std::uint8_t alphaAgain = 0;
    std::array<std::array<ParticleRectangle, 4>, 32> particles{};
};

struct EmitterRecord {
    std::uint32_t shot = 0;
    std::int32_t row = 0;
    std::array<float, 3> emitter{};
    float focal = 0.0f;
    std::array<float, 3> eye{};
    float heading = 0.0f;
};

struct Spark {
    std::array<float, 3> position{};
    std::array<float, 3> trail1{};
    std::array<float, 3> trail2{};
    std::array<float, 3> velocity{};
    std::uint8_t brightness = 0;
    std::uint8_t state = 0; // 0 free, 1 live, 2 born this tick
};

struct SparkSet {
    std::uint8_t active = 0;
    std::uint8_t age = 0;
    std::uint8_t liveCount = 0;
    std::array<Spark, 96> sparks{};
};

struct SparkField {
    std::array<SparkSet, 8> sets{};
    std::array<float, 3> previousEmitter{};
};

struct SparkVertex {
    float x = 0.0f, y = 0.0f;
    std::int32_t depth = 0;
    std::uint32_t colour = 0;
};

struct SparkRecord {
    std::array<SparkVertex, 6> vertices{};
    std::array<float, 9> points{}; // position, trail point 1, trail point 2
    std::uint8_t brightness = 0;
};

struct ProjectedPoint {
    std::int32_t x = 0, y = 0, z = 0, w = 0; // x, y and w in sixteenths
};

// The shared generator: state = state x 1103515245 + 12345; a draw is the
// new state's low 31 bits.
std::uint32_t nextRandom(std::uint32_t& state);

Matrix4 gsPerspective(float s, float ax, float ay, float nearPlane, float farPlane, float one, float range);
ProjectedPoint projectPoint(const Matrix4& m, const std::array<float, 3>& p);

// The thirteen elements then the glow.
void addFlares(const StrokeWords& sun, const std::array<std::uint16_t, 14>& pictures, const ProjectionWords& projection,
               float focal, const ShotCamera& camera, std::vector<FlareSprite>& out);

// Nine layers for rows below 128, none from 128 on; the random word starts
// at 128 each time. Answers the fade byte.
std::uint8_t buildParticleLayers(std::int32_t row, const ProjectionWords& projection, std::uint32_t& random,
                                 std::vector<ParticleLayer>& out);

// The sets born, drawn and moved for one tick of shot 13 or 36.
void advanceSparks(SparkField& field, const EmitterRecord& emitter, const ProjectionWords& projection,
                   std::uint32_t& random, std::vector<SparkRecord>& out);

} // namespace varnel::ui
