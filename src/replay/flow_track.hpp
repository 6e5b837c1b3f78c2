#pragma once
// A recorded flow (".vflw", "VFLW" version 1): the program version, the
// extra chase camera choice, the career file the run started from, every
// change of the controls with its flow tick, and a checkpoint at each change
// of the flow's screen, all under an FNV-1a 64 of the body.

#include "core/outcome.hpp"
#include "replay/control_state.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

// The largest recorded flow read: 256 MiB, more than a day of play with the
// controls changing at every tick (the format itself would allow far more).
inline constexpr std::uint64_t kMostFlowTrackBytes = 256u << 20;

// The last end tick a recorded flow may have: a week of play at 60 ticks a
// second (a played flow runs to its end tick, so it must have one).
inline constexpr std::uint64_t kMostFlowTicks = 7ull * 24 * 60 * 60 * 60;

struct FlowControl {
    std::uint64_t tick = 0; // the flow tick from which these controls hold
    ControlState controls{};
    bool operator==(const FlowControl&) const = default;
};

struct FlowCheckpoint {
    std::uint64_t tick = 0;
    std::uint8_t mode = 0; // the flow screen kind it changed to
    std::uint32_t randomWord = 0;
    bool operator==(const FlowCheckpoint&) const = default;
};

struct FlowTrack {
    std::string version;
    std::uint64_t endTick = 0;
    bool extraChaseCamera = false;
    bool hadCareer = false;
    bool careerIncluded = false; // never without hadCareer
    std::vector<std::uint8_t> career;
    std::string unreproducible;              // empty, or the first reason the run cannot be played again
    std::vector<FlowControl> controls;       // strictly rising ticks
    std::vector<FlowCheckpoint> checkpoints; // strictly rising ticks
    bool operator==(const FlowTrack&) const = default;
};

std::vector<std::uint8_t> writeFlowTrack(const FlowTrack& track);
core::Outcome<FlowTrack> readFlowTrack(std::span<const std::uint8_t> bytes);

} // namespace varnel::host
