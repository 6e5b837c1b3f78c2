#pragma once
// What starts a race: the menus' selection (read by the race loader), the two
// players' car choices, the simulation's race configuration, the seed, the
// countdown's start tick, the first frame word, the volume steps and the
// camera options; and its serial form, the race start words: a word count,
// then 32-bit little-endian words each known by a key. The start block of a
// replay file is made of them, and two races are the same race when their
// blocks are equal byte for byte.
//
// `RaceStart` keeps the host's namespace, `varnel::host`, though it lives
// with the replay file, below the host.

#include "core/byte_writer.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

struct RaceSelection {
    std::uint32_t mode = 0;
    std::uint32_t difficulty = 0;
    std::uint32_t classWord = 0;
    bool reverse = false;
    std::uint32_t group = 0;
    std::uint32_t courseSub = 0;
    std::uint32_t carCount = 0;
    std::uint32_t playerCount = 0;
    std::uint32_t computerCars = 0;
    std::uint32_t menuClass = 0;
    std::uint32_t menuRound = 0;

    bool operator==(const RaceSelection&) const = default;
};

struct PlayerCarChoice {
    std::uint32_t carClass = 0;
    std::uint32_t variant = 0;
    std::uint32_t bodyVariant = 0;
    std::uint32_t partSet = 0;
    std::uint32_t colour = 0;
    std::uint32_t number = 0;
    std::uint32_t manual = 0;
    std::array<std::array<std::uint32_t, 3>, 4> ownColours{};

    bool operator==(const PlayerCarChoice&) const = default;
};

// The race's configuration for the simulation.
struct RaceStartConfig {
    std::uint32_t mode = 0;
    std::uint32_t difficulty = 0;
    std::uint32_t classWord = 0;
    std::uint32_t reverse = 0;
    std::uint32_t surfaceWord = 0;
    std::uint32_t courseSub = 0;
    std::uint32_t lapThreshold = 0;
    std::uint32_t carCount = 0;
    std::uint32_t rampWord = 0;
    std::uint32_t rubberBandSwitch = 0;
    std::uint32_t checkpointRace = 0;
    std::array<std::uint32_t, 3> bestSections{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    std::uint32_t bestLap = 0;
    std::uint32_t trackChoice = 0; // the music: -1 none, 0 to 13 a track
    std::uint32_t libraryRandom = 0;

    bool operator==(const RaceStartConfig&) const = default;
};

struct RaceStart {
    RaceSelection selection{};
    std::array<PlayerCarChoice, 2> players{};
    RaceStartConfig config{};
    std::uint16_t seed = 0;
    std::uint32_t introTicks = 0;     // ticks recorded up to the one whose countdown began
    std::uint32_t frameWordStart = 0; // the frame word of the race's first tick
    std::array<std::uint8_t, 3> volumeSteps{13, 13, 13};
    std::uint8_t cameraOptions = 0; // 0 none, 1 the extra chase camera

    bool operator==(const RaceStart&) const = default;
};

// A race mode a menu or the demo starts: 0 to 6, or 8.
constexpr bool isRaceMode(std::uint32_t mode) { return mode <= 6 || mode == 8; }

// The cursor the words are read with, and the first problem they showed.
struct RaceStartReader {
    core::ByteReader reader;
    std::string problem;
};

std::vector<std::uint8_t> raceStartWords(const RaceStart& start);
core::Outcome<RaceStart> parseStartBlock(std::span<const std::uint8_t> bytes);
void writeRaceStart(const RaceStart& start, core::ByteWriter& writer);
void readRaceStart(RaceStart& start, RaceStartReader& reader);

} // namespace varnel::host
