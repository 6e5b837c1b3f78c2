#pragma once
// Everything the cinematic's script run reads, gathered once into one plain
// record: the script words, the 40 shots with their camera rows, the four
// views' records of each shot, the projection words, the shots' light
// records, the flare's words, the cards' words and tables, and the figures'
// skeleton and tracks. After it is filled nothing writes it.

#include "ui/character/bone_matrices.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace varnel::ui {

inline constexpr std::size_t kCinematicShotCount = 40;
inline constexpr std::size_t kCinematicViewCount = 4;
inline constexpr std::size_t kCinematicCardCount = 5;
inline constexpr std::size_t kHiddenPartBytes = 44;
inline constexpr std::uint16_t kNoCardPicture = 0xFFFF;

// One word of the script as the game stores it: 0 and 1 script events, 2 scene
// chunk, 3 shot flags, 4 shot, 5 wait, 6 End.
struct ScriptWord {
    std::uint8_t opcode = 0;
    std::uint8_t pad = 0; // neither set nor read
    std::uint16_t argument = 0;
};

// One row a tick of a camera shot. The up reference is a point: the camera's
// right vector is perpendicular to the plane through it, the eye and the
// target.
struct CameraRow {
    std::array<float, 3> eye{};
    float focalLength = 0.0f;
    std::array<float, 3> target{};
    std::array<float, 3> up{};
};

struct ShotRecord {
    std::uint8_t kind = 0; // 0 none, 1 camera shot, 2 card
    std::uint8_t card = 0; // 0..4 for a card
    std::uint8_t holdTicks = 0;
    std::uint8_t figureMask = 0;
    std::uint8_t flashStep = 0;
    std::vector<CameraRow> rows; // camera shots only
};

// A shot's depth-of-field and colour-grade record in one view.
struct ViewShotRecord {
    std::uint8_t present = 0;
    std::array<float, 4> rectangle{};
    std::int32_t roundTrips = 0;
    std::array<float, 6> grade{};
};

// k0 to k3 (scale x, scale y, 1.0 and the draw data's word), the four
// further projection words, the six particle words, 1.0 and a last word of
// the draw data.
using ProjectionWords = std::array<float, 16>;

struct ShotLightRecord {
    std::uint8_t present = 0;
    std::uint8_t track = 0;
    std::uint8_t vertexAnimation = 0xFF;
    std::uint8_t plain = 0;
    std::uint8_t shadowShown = 0;
    std::uint16_t switchTick = 0;
    std::int8_t figureTrack0 = -1;
    std::int8_t figureTrack1 = -1;
    std::array<std::uint8_t, kHiddenPartBytes> blockA{};
    std::array<std::uint8_t, kHiddenPartBytes> blockB{};
    std::array<float, 3> position{};
    std::uint8_t lightsPresent = 0;
    std::array<float, 21> lightWords{}; // three directions, then four colours of three
    std::uint8_t morphOn = 0;
    std::array<std::int32_t, 16> morphTable{}; // eight keys, then eight set ids
};

// The lens flare's sun direction and thirteen colours of three.
struct StrokeWords {
    std::array<float, 3> sunDirection{};
    std::array<std::uint16_t, 39> colours{};
};

using CardWords = std::array<float, 56>;

struct CardCell {
    std::uint16_t picture = 0;
    std::int16_t u = 0, v = 0, w = 0, h = 0;
    std::int16_t anchorX = 0, anchorY = 0;
    std::uint16_t placeX = 0, placeY = 0;
    std::int16_t startTick = 0;
};

struct CardTables {
    std::vector<CardCell> first;
    CardCell plane{kNoCardPicture};
    std::vector<CardCell> second;
    std::vector<CardCell> third;
};

struct FigureTrack {
    std::uint32_t boneCount = 0;
    std::uint32_t frameCount = 0;
    std::vector<RotationEntry> rotations; // frame k's entries start at k x boneCount
    std::uint32_t translationsPerFrame = 0;
    std::vector<TranslationEntry> translations;
};

// Default-constructed, the record holds the initial values.
struct CinematicState {
    std::vector<ScriptWord> script;
    std::array<ShotRecord, kCinematicShotCount> shots{};
    std::array<std::uint16_t, kCinematicCardCount> cardLengths{};
    std::array<std::array<ViewShotRecord, kCinematicShotCount>, kCinematicViewCount> views{}; // view-major
    ProjectionWords projection{};
    std::array<ShotLightRecord, kCinematicShotCount> shotLights{};
    StrokeWords strokeWords;
    std::array<std::uint16_t, 14> pictureNumbers{};
    std::uint16_t unnamed = 0; // never written
    std::uint16_t particlePicture = kNoCardPicture;
    CardWords cardWords{};
    std::array<CardTables, kCinematicCardCount> cards{};
    CharacterSkeleton figureSkeleton;
    std::vector<FigureTrack> figureTracks;
};

void initCinematicState(CinematicState& state);

} // namespace varnel::ui
