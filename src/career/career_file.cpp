/*
 * Turns three save slots and one extra byte into a checksummed file image and back, and serves
 * them from a store in memory and a store on disk. For a valid slot the disk store takes a fresh
 * look at the file, and it writes only if that look found a readable file or none. A store call
 * then changes a copy of the slots, backs up the old bytes, replaces the file and reads it back.
 * Both stores change slots through one shared routine, so they refuse the same records.
 */
#include "career/career_file.hpp"

#include "career/career_rules.hpp"

#include "core/byte_writer.hpp"
#include "core/files.hpp"
#include "core/hash.hpp"
#include "core/text.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace varnel::career {

using core::Done;
using core::Outcome;

namespace {

constexpr const char* kNoFirstName = "a record with no first name byte would read back as an empty slot";
constexpr std::uint32_t kVersion = 1;
// Magic 4 bytes, version 4, checksum 8; the payload starts at offset 16.
constexpr std::size_t kHeaderSize = 16;
} // namespace

// An unused slot takes a single zero byte, a used one a 1 and its whole record image, so the
// length varies: an empty card gives 16 + 2 + 3 = 21 bytes.
std::vector<std::uint8_t> writeCareerFile(const CareerSlots& card) {
    core::ByteWriter payload;
    payload.putByte(3);
    payload.putByte(card.extraByte);
    for (const auto& slot : card.slots) {
        payload.putByte(slot.used ? 1 : 0);
        if (slot.used) payload.putBytes(encodeCareerRecord(slot.record));
    }
    core::ByteWriter file;
    file.putBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("VCAR"), 4));
    file.putLe(kVersion, 4);
    // The checksum covers the payload alone, not the magic or the version; the reader has to hash
    // the same range.
    file.putLe(core::fnv1a64(payload.bytes, core::kFnv1a64Basis), 8);
    file.putBytes(payload.bytes);
    return std::move(file.bytes);
}

Outcome<CareerSlots> readCareerFile(std::span<const std::uint8_t> bytes) {
    using Result = Outcome<CareerSlots>;
    // The one byte past the header makes the read of payload[0] below valid.
    if (bytes.size() < kHeaderSize + 1) return Result::failure("career file is too short");
    if (std::memcmp(bytes.data(), "VCAR", 4) != 0) return Result::failure("career file has the wrong magic");
    const std::uint32_t version = core::loadLe32(bytes.data() + 4);
    if (version != kVersion) return Result::failure("career file version " + std::to_string(version) + " is not known");
    const auto payload = bytes.subspan(kHeaderSize);
    if (core::fnv1a64(payload, core::kFnv1a64Basis) != core::loadLe64(bytes.data() + 8))
        return Result::failure("career file checksum differs");
    if (payload[0] != 3) return Result::failure("career file has a different slot count");

    core::ByteReader reader(payload, 1);
    CareerSlots card{};
    card.extraByte = reader.u8();
    for (auto& slot : card.slots) {
        const std::uint8_t presence = reader.u8();
        if (presence > 1) return Result::failure("career file has a bad presence flag");
        if (presence == 0) continue;
        // Checked before the image is taken, since the fixed-size span below needs all of its
        // bytes.
        if (reader.remaining() < kSaveImageSize) return Result::failure("career file is cut short");
        const auto image = reader.bytes(kSaveImageSize);
        if (image[0] == 0) return Result::failure("career file has a used entry with no name");
        slot.record = decodeCareerRecord(std::span<const std::uint8_t, kSaveImageSize>(image.data(), kSaveImageSize));
        slot.used = true;
    }
    // Short reads of the single bytes show up here, and bytes left over after the third slot are
    // refused as well.
    if (reader.failed() || reader.remaining() != 0) return Result::failure("career file has the wrong length");
    return card;
}

Outcome<Done> storeInSlots(CareerSlots& slots, std::uint32_t slot, const CareerRecord& record) {
    if (slot > 2) return Outcome<Done>::failure("slot out of range");
    if (record.name[0] == 0) return Outcome<Done>::failure(kNoFirstName);
    slots.slots[slot] = {record, true};
    // Only 0 and 1 are switched: progress 5 turns 0 into 1 and progress 4 turns 1 into 0, while an
    // extra byte of 2 or more stays as it is.
    if (record.progress >= 5 && slots.extraByte == 0)
        slots.extraByte = 1;
    else if (record.progress < 5 && slots.extraByte == 1)
        slots.extraByte = 0;
    return Done{};
}

std::uint8_t MemorySaveStore::slotState(std::uint32_t slot) { return slot <= 2 && slots_.slots[slot].used ? 1 : 0; }

Outcome<CareerRecord> MemorySaveStore::load(std::uint32_t slot) {
    if (slot > 2) return Outcome<CareerRecord>::failure("slot out of range");
    if (!slots_.slots[slot].used) return Outcome<CareerRecord>::failure("slot is empty");
    // The record is checked when it is loaded, not when it is stored, so a store can succeed and a
    // later load of that slot still fail.
    if (auto possible = checkRecordPossible(slots_.slots[slot].record); !possible.ok)
        return Outcome<CareerRecord>::failure(std::move(possible.error));
    return slots_.slots[slot].record;
}

Outcome<Done> MemorySaveStore::store(std::uint32_t slot, const CareerRecord& record) {
    auto put = storeInSlots(slots_, slot, record);
    if (put.ok) present_ = true;
    return put;
}

Outcome<Done> MemorySaveStore::keepFolder() {
    present_ = true;
    return Done{};
}

} // namespace varnel::career

namespace varnel::host {

using career::CareerFileState;
using career::CareerRecord;
using career::CareerSlots;
using core::Done;
using core::Outcome;

namespace {
constexpr core::ReadLimit kCareerFileLimit{career::kMostCareerFileBytes, "a career file"};
} // namespace

CareerFileState FileSaveStore::readState() const {
    CareerFileState state{};
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(path_), error);
    // A missing file may set the error code too, so not_found is let through and counts as an
    // empty card, not as a failure.
    if (error && status.type() != std::filesystem::file_type::not_found) {
        state.cannotRead = true;
        state.text = "cannot tell whether " + core::shownText(path_, std::string::npos) + " exists: " + error.message();
        return state;
    }
    if (status.type() == std::filesystem::file_type::not_found) return state;
    auto bytes = core::readFileBytes(path_, kCareerFileLimit);
    if (!bytes.ok) {
        state.cannotRead = true;
        state.text = std::move(bytes.error);
        return state;
    }
    auto card = career::readCareerFile(bytes.value);
    if (!card.ok) {
        state.cannotRead = true;
        state.text = std::move(card.error);
        return state;
    }
    // Set only once the parse has succeeded, so exists implies readable.
    state.exists = true;
    state.bytes = std::move(bytes.value);
    state.slots = card.value;
    return state;
}

// The order protects the old save: if the backup fails, the career file is still untouched, and if
// a later step fails, the backup already holds the earlier bytes. Those bytes come from the state
// and not from the disk, so the state has to be a fresh one.
Outcome<Done> FileSaveStore::writeCareerSafely(const CareerFileState& before, const CareerSlots& slots) const {
    const auto bytes = career::writeCareerFile(slots);
    if (before.exists) {
        auto kept = core::writeBytesAtomically(backupPath(), before.bytes);
        if (!kept.ok) return Outcome<Done>::failure("the previous save could not be kept: " + kept.error);
    }
    auto written = core::writeBytesAtomically(path_, bytes);
    if (!written.ok) return written;
    const auto back = core::readFileBytes(path_, kCareerFileLimit);
    if (!back.ok || back.value != bytes)
        return Outcome<Done>::failure("the career file did not read back as written: " +
                                      core::shownText(path_, std::string::npos));
    return Done{};
}

std::uint8_t FileSaveStore::slotState(std::uint32_t slot) {
    if (slot > 2) return 0;
    const auto state = readState();
    // One unreadable file makes all three slots report 2.
    if (state.cannotRead) return 2;
    return state.slots.slots[slot].used ? 1 : 0;
}

Outcome<CareerRecord> FileSaveStore::load(std::uint32_t slot) {
    using Result = Outcome<CareerRecord>;
    if (slot > 2) return Result::failure("slot out of range");
    auto state = readState();
    if (state.cannotRead) return Result::failure(std::move(state.text));
    if (!state.slots.slots[slot].used) return Result::failure("slot is empty");
    if (auto possible = career::checkRecordPossible(state.slots.slots[slot].record); !possible.ok)
        return Result::failure(std::move(possible.error));
    return state.slots.slots[slot].record;
}

Outcome<Done> FileSaveStore::store(std::uint32_t slot, const CareerRecord& record) {
    // The refusals of storeInSlots are made here first, so a bad call ends without reading the
    // disk.
    if (slot > 2) return Outcome<Done>::failure("slot out of range");
    if (record.name[0] == 0) return Outcome<Done>::failure(career::kNoFirstName);
    const auto state = readState();
    if (state.cannotRead)
        return Outcome<Done>::failure("the career file cannot be read, so it is not overwritten: " + state.text);
    // With no file yet this is the empty card, and the first store creates the file without a
    // backup.
    CareerSlots slots = state.slots;
    if (auto put = career::storeInSlots(slots, slot, record); !put.ok) return put;
    return writeCareerSafely(state, slots);
}

std::uint8_t FileSaveStore::storeByte() {
    const auto state = readState();
    return state.exists ? state.slots.extraByte : 0;
}

bool FileSaveStore::cannotRead() {
    const auto state = readState();
    return state.cannotRead || state.exists;
}

Outcome<Done> FileSaveStore::keepFolder() {
    const auto state = readState();
    if (state.cannotRead)
        return Outcome<Done>::failure("the career file cannot be read, so the folder is not made: " + state.text);
    if (state.exists) return Done{};
    // An empty card is written as a real file, so later looks find one that exists with no slot
    // used.
    auto written = writeCareerSafely(state, CareerSlots{});
    // The message is printed once per store object, but each failure is still returned.
    if (!written.ok && !warned_) {
        warned_ = true;
        std::fprintf(stderr, "career: the empty folder is not kept (%s); the memory card's menu goes on without it\n",
                     written.error.c_str());
    }
    return written;
}

} // namespace varnel::host
