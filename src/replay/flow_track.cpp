#include "replay/flow_track.hpp"

#include "core/bytes.hpp"
#include "core/hash.hpp"

#include <cstring>
#include <limits>

namespace varnel::host {

using core::Outcome;

namespace {
constexpr std::uint32_t kFlowTrackVersion = 1;
constexpr std::size_t kHeaderSize = 16;
constexpr std::uint64_t kMaxTick = std::numeric_limits<std::uint64_t>::max();
} // namespace

std::vector<std::uint8_t> writeFlowTrack(const FlowTrack& track) {
    core::ByteWriter body;
    body.putText(track.version);
    body.putLe(track.endTick, 8);
    body.putByte(track.extraChaseCamera ? 1 : 0);
    body.putByte((track.hadCareer ? 2 : 0) | (track.careerIncluded ? 1 : 0));
    body.putLe(track.career.size(), 4);
    body.putBytes(track.career);
    body.putText(track.unreproducible);
    body.putLe(track.controls.size(), 4);
    std::uint64_t previous = 0;
    for (const auto& control : track.controls) {
        body.putVarint(control.tick - previous);
        previous = control.tick;
        putControlRecord(body, control.controls);
    }
    body.putLe(track.checkpoints.size(), 4);
    previous = 0;
    for (const auto& checkpoint : track.checkpoints) {
        body.putVarint(checkpoint.tick - previous);
        previous = checkpoint.tick;
        body.putByte(checkpoint.mode);
        body.putLe(checkpoint.randomWord, 4);
    }
    core::ByteWriter file;
    file.putBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("VFLW"), 4));
    file.putLe(kFlowTrackVersion, 4);
    file.putLe(core::fnv1a64(body.bytes, core::kFnv1a64Basis), 8);
    file.putBytes(body.bytes);
    return std::move(file.bytes);
}

Outcome<FlowTrack> readFlowTrack(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<FlowTrack>;
    if (bytes.size() < kHeaderSize) return Result::failure("the flow track is too short");
    if (std::memcmp(bytes.data(), "VFLW", 4) != 0)
        return Result::failure("the flow track has the wrong magic: it is not a --record-flow file");
    const std::uint32_t version = core::loadLe32(bytes.data() + 4);
    if (version != kFlowTrackVersion)
        return Result::failure("the flow track's version " + std::to_string(version) +
                               " is not known (this program reads 1)");
    const auto body = bytes.subspan(kHeaderSize);
    if (core::fnv1a64(body, core::kFnv1a64Basis) != core::loadLe64(bytes.data() + 8))
        return Result::failure("the flow track's checksum differs: the file is damaged");

    core::ByteReader reader(body);
    FlowTrack track{};
    track.version = core::readText(reader);
    track.endTick = reader.u64();
    if (!reader.failed() && track.endTick > kMostFlowTicks)
        return Result::failure("the flow track's end tick " + std::to_string(track.endTick) +
                               " is past the last a recorded flow may have (" + std::to_string(kMostFlowTicks) +
                               ", a week of play)");
    const std::uint8_t camera = reader.u8();
    const std::uint8_t careerFlags = reader.u8();
    if (camera > 1 || careerFlags > 3 || careerFlags == 1) return Result::failure("the flow track has a bad flag");
    track.extraChaseCamera = camera != 0;
    track.careerIncluded = (careerFlags & 1) != 0;
    track.hadCareer = (careerFlags & 2) != 0;
    const std::uint32_t careerSize = reader.u32();
    if (careerSize > reader.remaining()) return Result::failure("the flow track is cut short");
    const auto career = reader.bytes(careerSize);
    track.career.assign(career.begin(), career.end());
    track.unreproducible = core::readText(reader);

    const std::uint32_t controls = reader.u32();
    std::uint64_t tick = 0;
    for (std::uint32_t k = 0; k < controls; ++k) {
        std::uint64_t delta = 0;
        ControlState state{};
        if (!core::readVarint(reader, delta) || !readControlRecord(reader, state))
            return Result::failure("the flow track's controls are cut short or damaged");
        if (k > 0 && delta == 0) return Result::failure("the flow track's controls are out of order");
        if (delta > kMaxTick - tick) return Result::failure("the flow track's control ticks overflow");
        tick += delta;
        if (tick > track.endTick) return Result::failure("the flow track has controls past its end");
        track.controls.push_back({tick, state});
    }

    if (!reader.failed() && reader.remaining() >= 4) {
        const std::uint32_t checkpoints = reader.u32();
        tick = 0;
        for (std::uint32_t k = 0; k < checkpoints; ++k) {
            std::uint64_t delta = 0;
            if (!core::readVarint(reader, delta)) return Result::failure("the flow track's checkpoints are cut short");
            if (k > 0 && delta == 0) return Result::failure("the flow track's checkpoints are out of order");
            if (delta > kMaxTick - tick) return Result::failure("the flow track's checkpoint ticks overflow");
            tick += delta;
            if (tick > track.endTick) return Result::failure("the flow track has checkpoints past its end");
            FlowCheckpoint checkpoint{tick, reader.u8(), 0};
            checkpoint.randomWord = reader.u32();
            track.checkpoints.push_back(checkpoint);
        }
    }
    if (reader.failed() || reader.remaining() != 0) return Result::failure("the flow track has the wrong length");
    return track;
}

} // namespace varnel::host
