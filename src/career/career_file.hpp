#pragma once
// The career file, `career.vcar`: the memory card's three save slots and the
// store's one extra byte in one file ("VCAR", version 1, an FNV-1a 64 of the
// body), and the save store through which the menus list, load and store
// slots. The store keeps no copy: every call reads the file anew, a damaged
// file is never overwritten, and every write of a readable file first keeps
// the old bytes in the ".bak" beside it.
//
// `FileSaveStore` keeps the host's namespace, `varnel::host`, though it lives
// with the career's files.

#include "career/career_record.hpp"
#include "core/outcome.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::career {

struct CareerSlot {
    CareerRecord record{};
    bool used = false;
};

// A value-initialised card is empty: no slot used, extra byte 0.
struct CareerSlots {
    std::array<CareerSlot, 3> slots{};
    std::uint8_t extraByte = 0;
};

// What one look at the file found. Neither flag: there is no file.
struct CareerFileState {
    bool cannotRead = false;
    std::string text;
    bool exists = false;
    std::vector<std::uint8_t> bytes;
    CareerSlots slots{};
};

// The largest career file: the header, the slot count and the extra byte, and
// three used slots with their presence bytes.
inline constexpr std::size_t kMostCareerFileBytes = 16 + 2 + 3 * (1 + kSaveImageSize);

std::vector<std::uint8_t> writeCareerFile(const CareerSlots& slots);
core::Outcome<CareerSlots> readCareerFile(std::span<const std::uint8_t> bytes);

// The memory card's save folder as the ported menus see it. One user at a
// time: the menus' load task first, then the loop thread; never both.
class SaveStore {
public:
    virtual ~SaveStore() = default;
    // 0 empty, 1 used, 2 the career file cannot be read; a slot above 2 is 0.
    virtual std::uint8_t slotState(std::uint32_t slot) = 0;
    virtual core::Outcome<CareerRecord> load(std::uint32_t slot) = 0;
    virtual core::Outcome<core::Done> store(std::uint32_t slot, const CareerRecord& record) = 0;
    virtual std::uint8_t storeByte() = 0;
    // True whenever a career file is there, readable or not, or cannot be told.
    virtual bool cannotRead() = 0;
    virtual core::Outcome<core::Done> keepFolder() = 0;
};

// Puts the record in the slot: refused for a slot above 2 and for a record
// without a first name (it would read back as an empty slot). The extra
// byte follows the record's progress: 1 from 5 on, else 0.
core::Outcome<core::Done> storeInSlots(CareerSlots& slots, std::uint32_t slot, const CareerRecord& record);

// A card held in memory, for runs nobody plays: they save as a player's run
// does and leave the player's files alone. Seeded with slots, it is a card
// whose career file is there.
class MemorySaveStore final : public SaveStore {
public:
    MemorySaveStore() = default;
    explicit MemorySaveStore(const CareerSlots& slots) : slots_(slots), present_(true) {}

    std::uint8_t slotState(std::uint32_t slot) override;
    core::Outcome<CareerRecord> load(std::uint32_t slot) override;
    core::Outcome<core::Done> store(std::uint32_t slot, const CareerRecord& record) override;
    std::uint8_t storeByte() override { return present_ ? slots_.extraByte : 0; }
    bool cannotRead() override { return present_; }
    core::Outcome<core::Done> keepFolder() override;

    const CareerSlots& slots() const { return slots_; }

private:
    CareerSlots slots_{};
    bool present_ = false;
};

} // namespace varnel::career

namespace varnel::host {

class FileSaveStore final : public career::SaveStore {
public:
    explicit FileSaveStore(std::string path) : path_(std::move(path)) {}

    career::CareerFileState readState() const;
    std::string backupPath() const { return path_ + ".bak"; }
    // Writes the slots, keeping the file the state found in ".bak" first and
    // reading the new file back.
    core::Outcome<core::Done> writeCareerSafely(const career::CareerFileState& before,
                                                const career::CareerSlots& slots) const;

    std::uint8_t slotState(std::uint32_t slot) override;
    core::Outcome<career::CareerRecord> load(std::uint32_t slot) override;
    core::Outcome<core::Done> store(std::uint32_t slot, const career::CareerRecord& record) override;
    std::uint8_t storeByte() override;
    bool cannotRead() override;
    core::Outcome<core::Done> keepFolder() override;

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool warned_ = false;
};

} // namespace varnel::host
