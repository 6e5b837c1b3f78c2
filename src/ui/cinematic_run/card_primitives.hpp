#pragma once
// A card of the cinematic for one tick: a coloured gradient, a rippling
// picture plane seen in perspective, a veil, ghost copies of the scene
// picture and layers of picture cells that grow, slide and fade by the
// card's tick, as a list of primitives whose vertices are the game's drawing
// words turned into floats.

#include "ui/character/bone_matrices.hpp"
#include "ui/character/cinematic_state.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui {

struct CinematicVertex {
    float x = 0.0f; // 0..640
    float y = 0.0f; // 0..448, frame lines
    float u = 0.0f; // texels
    float v = 0.0f;
    std::uint8_t r = 0, g = 0, b = 0, a = 0; // 0x80 full intensity and alpha
    std::uint8_t draws = 0;                  // 0: a strip's triangle added, not drawn
};

struct CinematicPrimitive {
    std::uint8_t kind = 0;    // 0 triangle strip, 1 sprite (two opposite corners)
    std::uint8_t blend = 0;   // 0 none; 1 and 2 the two blends; 3 the ghost copies'
    std::uint8_t texture = 0; // 0 none, 1 a card picture, 2 the tick's scene picture
    std::uint16_t picture = kNoCardPicture;
    std::vector<CinematicVertex> vertices;
};

struct CardPose {
    std::array<float, 3> angles{}; // about x, y, z
    std::array<float, 3> position{};
};

// The console's conversion of the cards: truncation toward zero, NaN 0,
// magnitudes of 2^31 and more the limit of their sign.
std::int32_t cardWord(float x);
// A packed XY word (12.4 with the drawing offset) as frame coordinates.
std::array<float, 2> cardPoint(std::uint32_t xy);
// Two 12.4 texel values as a UV word, and back as texels.
std::uint32_t cardUvWord(std::int32_t u, std::int32_t v);
std::array<float, 2> cardTexel(std::uint32_t uv);

Matrix4 cardView(const CardPose& pose);
Matrix4 cardProjection(const CardWords& words);
// The plane's grid point rippled: (x, y) scaled, z by the distance from the
// centre and the tick, w 1.
std::array<float, 4> rippleVertex(const CardWords& words, float x, float y, float scale, float tick);

// The card's primitives at a tick; card numbers above 4 paint card 4. The
// list keeps its primitives' vectors from tick to tick.
void paintCard(const CardWords& words, const std::array<CardTables, kCinematicCardCount>& tables, std::uint32_t card,
               std::uint32_t tick, std::uint8_t parity, std::vector<CinematicPrimitive>& out);

} // namespace varnel::ui
