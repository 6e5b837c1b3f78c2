/*
 * Reads a replay's bytes into a PadDriverReplay and then serves it tick by tick.
 * readReplayContents checks the forms, the start block, the controls, the seed and the bytes in
 * front of the pads once, at load; pad samples are checked by readPadSamples when their tick is
 * asked for. replayPauseInput and replayVolumeSteps read the front of the same record. The pause
 * and pad conversions come in pairs that the recorder relies on too, so a change to one direction
 * needs its match in the other.
 */
#include "replay/replay_contents.hpp"

#include "core/bytes.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string>

namespace varnel::host {

using core::Outcome;

namespace {

constexpr std::size_t kSampleSize = 20;

std::string versionText(std::uint32_t version) { return std::to_string(version); }

std::uint64_t recordCount(const ReplayFile& file) {
    const std::uint64_t length = file.recordLength();
    // A length of 0 counts as no records, which avoids a division by zero; bytes after the last
    // whole record are not counted.
    return length == 0 ? 0 : file.inputs.size() / length;
}

// The bytes of tick `tick`'s record, or an empty span past the last.
std::span<const std::uint8_t> recordOf(const PadDriverReplay& replay, std::uint64_t tick) {
    const std::uint64_t length = replay.file.recordLength();
    if (tick >= recordCount(replay.file)) return {};
    return std::span<const std::uint8_t>(replay.file.inputs)
        .subspan(static_cast<std::size_t>(tick * length), static_cast<std::size_t>(length));
}

} // namespace

// Bytes 0 to 4 are a choice without a value. Bytes 32 to 46 are choice 1 with a value 33 less, so
// 32 gives -1 and 46 gives 13. The bytes 5 to 31 and those above 46 are no input.
std::optional<sim::PauseInput> pauseInputFromByte(std::uint8_t byte) {
    if (byte <= 4) return sim::PauseInput::of(byte);
    if (byte >= 32 && byte <= 46) return sim::PauseInput::of(1, static_cast<std::int32_t>(byte) - 33);
    return std::nullopt;
}

// Undoes pauseInputFromByte for the inputs that one can give. Others are cut or lose their choice
// without notice: the value 300 makes 333, stored as 77. That is why recordTick reads the byte
// back. The sum is unsigned, so -1 wraps round to 32 and a large value cannot cause signed
// overflow.
std::uint8_t pauseByteOf(const sim::PauseInput& input) {
    if (input.hasValue()) return static_cast<std::uint8_t>(static_cast<std::uint32_t>(input.value()) + 33);
    return input.choice();
}

bool isPadSample(std::span<const std::uint8_t, 20> sample) {
    // A connected pad is judged by its kind alone; buttons, sticks and pressures may hold any
    // bytes.
    if (sample[0] == 1) return sample[1] <= 4;
    if (sample[0] != 0) return false;
    // A disconnected pad: bytes 1 to 19 all zero, read as three overlapping words.
    return (core::loadLe64(sample.data() + 1) | core::loadLe64(sample.data() + 9) |
            core::loadLe32(sample.data() + 16)) == 0;
}

std::array<std::uint8_t, 20> padSampleBytes(const sim::PadRecord& pad) {
    std::array<std::uint8_t, 20> bytes{};
    bytes[0] = pad.connected;
    bytes[1] = pad.kind;
    // Low byte first, by shifts, so the sample is the same whatever the machine's byte order.
    bytes[2] = static_cast<std::uint8_t>(pad.buttons);
    bytes[3] = static_cast<std::uint8_t>(pad.buttons >> 8);
    bytes[4] = pad.rightStick[0];
    bytes[5] = pad.rightStick[1];
    bytes[6] = pad.leftStick[0];
    bytes[7] = pad.leftStick[1];
    std::copy(pad.pressures.begin(), pad.pressures.end(), bytes.begin() + 8);
    return bytes;
}

// Undoes padSampleBytes, so both must keep the same offsets, with the right stick before the left.
sim::PadRecord padRecordFrom(std::span<const std::uint8_t, 20> sample) {
    sim::PadRecord pad;
    pad.connected = sample[0];
    pad.kind = sample[1];
    pad.buttons = core::loadLe16(sample.data() + 2);
    pad.rightStick = {sample[4], sample[5]};
    pad.leftStick = {sample[6], sample[7]};
    std::copy_n(sample.begin() + 8, 12, pad.pressures.begin());
    return pad;
}

namespace {

// The record in memory is the sample byte for byte on a little-endian
// machine; every tick's samples are copied in whole.
constexpr bool kSampleIsRecord = std::endian::native == std::endian::little && offsetof(sim::PadRecord, buttons) == 2 &&
                                 offsetof(sim::PadRecord, rightStick) == 4 &&
                                 offsetof(sim::PadRecord, leftStick) == 6 && offsetof(sim::PadRecord, pressures) == 8 &&
                                 sizeof(sim::PadRecord) == 20;

void copySample(sim::PadRecord& pad, const std::uint8_t* sample) {
    // Chosen at compile time: should the record's layout differ from the sample's, the fields are
    // copied one by one instead.
    if constexpr (kSampleIsRecord)
        std::memcpy(&pad, sample, kSampleSize);
    else
        pad = padRecordFrom(std::span<const std::uint8_t, 20>(sample, kSampleSize));
}

} // namespace

Outcome<PadDriverReplay> readReplayContents(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<PadDriverReplay>;
    auto read = readReplayFile(bytes);
    if (!read.ok) return Result::passOn(read);
    PadDriverReplay replay{};
    replay.file = std::move(read.value);
    const ReplayFile& file = replay.file;
    const std::string version = versionText(file.version);

    if (file.extra_size != 0 && file.extra_size != 1 && file.extra_size != 4)
        return Result::failure("replay: a tick's own record of " + std::to_string(file.extra_size) +
                               " bytes is not the pad driver's (none, 1: the pause menu's choice, or 4: the "
                               "choice and the volume steps)");
    // The versions are lower bounds: a version 5 file may use the shorter forms, but an older
    // version may not carry a newer form.
    if (file.extra_size == 4 && file.version < 4)
        return Result::failure("replay: a tick record with volume steps is version 4's, the file says version " +
                               version);
    if (file.race_start.size() == 284 && file.version < 4)
        return Result::failure("replay: a start block with volume steps is version 4's, the file says version " +
                               version);
    if (file.race_start.size() == 288 && file.version < 5)
        return Result::failure("replay: a start block with camera options is version 5's, the file says version " +
                               version);
    if (file.record_size != kSampleSize || file.port_count != 2)
        return Result::failure("replay: the records are not the pad driver's (" + std::to_string(file.port_count) +
                               " ports of " + std::to_string(file.record_size) + " bytes)");

    auto start = parseStartBlock(file.race_start);
    if (!start.ok) return Result::passOn(start);
    replay.start = start.value;
    const auto controls = controlsBlockFrom(file.controls);
    if (!controls) return Result::failure("replay: the controls block is not two setup records");
    replay.controls = *controls;
    // Compared at 64 bits, so a header seed above 65535 cannot match the 16-bit one by being cut.
    if (std::uint64_t{replay.start.seed} != file.seed)
        return Result::failure("replay: the header's seed is not the start block's");

    if (file.extra_size != 0) {
        const std::size_t length = static_cast<std::size_t>(file.recordLength());
        const std::size_t count = file.inputs.size() / length;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* record = file.inputs.data() + i * length;
            if (!pauseInputFromByte(record[0]))
                return Result::failure("replay: record " + std::to_string(i) + "'s pause choice " +
                                       std::to_string(record[0]) + " is not one");
            // With a 1-byte record of its own, the tick's next bytes are already the first pad's
            // and must not be judged as steps.
            if (file.extra_size != 4) continue;
            for (int k = 1; k <= 3; ++k)
                if (record[k] > 15)
                    return Result::failure("replay: record " + std::to_string(i) + "'s volume step " +
                                           std::to_string(record[k]) + " is beyond the 16 of the tables");
        }
    }
    return replay;
}

Outcome<sim::TickInput> readPadSamples(const PadDriverReplay& replay, std::uint64_t tick) {
    using Result = Outcome<sim::TickInput>;
    const ReplayFile& file = replay.file;
    const std::uint64_t length = file.recordLength();
    const std::uint64_t size = file.inputs.size();
    std::uint64_t at = 0;
    // Every tick is read while the race plays: no division on the way.
    if (length == 0 || tick >= size || __builtin_mul_overflow(tick, length, &at) || at + length > size)
        return Result::failure("replay: record " + std::to_string(tick) + " is past the file's " +
                               std::to_string(recordCount(file)));
    const std::uint8_t* record = file.inputs.data() + at;
    // Both samples are checked before either is copied. They lie at 1 and 21 behind a pause byte
    // alone, and at 4 and 24 when the steps are there too.
    for (std::size_t player = 0; player < 2; ++player) {
        const std::uint64_t offset = file.extra_size + player * std::uint64_t{file.record_size};
        if (offset + kSampleSize > length || !isPadSample(std::span<const std::uint8_t, 20>(record + offset, 20)))
            return Result::failure("replay: record " + std::to_string(tick) + " of player " + std::to_string(player) +
                                   " is not a pad sample");
    }
    sim::PadPair pads;
    for (std::size_t player = 0; player < 2; ++player)
        copySample(pads[player], record + file.extra_size + player * std::size_t{file.record_size});
    return sim::TickInput::make(replay.start.frameWordStart, pads, static_cast<std::uint32_t>(tick));
}

// Empty for a file without pause bytes and for a tick past the last; bytes that are no input were
// already refused by readReplayContents.
std::optional<sim::PauseInput> replayPauseInput(const PadDriverReplay& replay, std::uint64_t tick) {
    if (replay.file.extra_size == 0) return std::nullopt;
    const auto record = recordOf(replay, tick);
    if (record.empty()) return std::nullopt;
    return pauseInputFromByte(record[0]);
}

// Only the 4-byte form has steps in its records, at bytes 1 to 3. For the other forms nothing is
// returned, and recordTick takes that as the steps staying as they were.
std::optional<std::array<std::uint8_t, 3>> replayVolumeSteps(const PadDriverReplay& replay, std::uint64_t tick) {
    if (replay.file.extra_size != 4) return std::nullopt;
    const auto record = recordOf(replay, tick);
    if (record.empty()) return std::nullopt;
    return std::array<std::uint8_t, 3>{record[1], record[2], record[3]};
}

} // namespace varnel::host
