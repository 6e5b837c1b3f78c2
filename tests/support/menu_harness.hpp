#pragma once
// A menus frame's surroundings for testing the kit and the screens: the work
// image, the trace and its counters, a career record, host services that note
// every call and answer from a script, the menus' tables over a sparse
// executable, a text bank and a save store of the test's own.

#include "career/career_file.hpp"
#include "ui/menu/kit/kit.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace varnel::test::menu {

// An executable of a few bytes set by address; every other address reads 0
// and is counted as a miss.
class SparseExe final : public ui::menu::kit::ext::exe::ExeReader {
public:
    void setByte(std::uint32_t address, std::uint8_t value) { bytes_[address] = value; }
    void setWord(std::uint32_t address, std::uint32_t value);
    void setFloat(std::uint32_t address, float value);

    std::uint32_t byteAt(std::uint32_t address) override;
    std::uint32_t halfAt(std::uint32_t address) override;
    std::uint32_t wordAt(std::uint32_t address) override;
    float floatAt(std::uint32_t address) override;

    std::uint32_t misses = 0;

private:
    std::map<std::uint32_t, std::uint8_t> bytes_;
};

// Host services that note each call and query in order. A routine answers
// its queued answers first, then its standing answer; without either a call
// answers 0 and a query 1.
class FakeMenuServices final : public ui::menu::MenuServices {
public:
    struct Call {
        bool query = false;
        std::uint32_t site = 0;
        std::uint32_t routine = 0;
        std::vector<std::int32_t> args;
    };

    std::int32_t callRoutine(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> args) override;
    std::int32_t nextRandom() override { return random; }
    std::int32_t queryRoutine(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> args) override;

    // The calls and queries of one routine, in order.
    std::vector<Call> of(std::uint32_t routine) const;

    std::vector<Call> calls;
    std::map<std::uint32_t, std::deque<std::int32_t>> queued;
    std::map<std::uint32_t, std::int32_t> standing;
    std::int32_t random = 0;

private:
    std::int32_t answer(std::uint32_t routine, std::int32_t otherwise);
};

class FakeTextBank final : public ui::menu::TextBank {
public:
    std::int32_t entryCount() const override { return static_cast<std::int32_t>(entries.size()); }
    std::int32_t charAt(std::uint32_t entry, std::uint32_t index) const override;
    std::vector<std::u16string> entries;
};

// Text widths by (font, text value); every other text is `otherwise` wide.
class FakeTextMetrics final : public ui::menu::TextMetrics {
public:
    std::int32_t textWidth(std::uint32_t font, std::uint32_t handle) override;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::int32_t> widths;
    std::int32_t otherwise = 0;
};

// A card of three slots held in memory; `present` is whether its folder is there.
class FakeSaveStore final : public career::SaveStore {
public:
    std::uint8_t slotState(std::uint32_t slot) override;
    core::Outcome<career::CareerRecord> load(std::uint32_t slot) override;
    core::Outcome<core::Done> store(std::uint32_t slot, const career::CareerRecord& record) override;
    std::uint8_t storeByte() override { return extraByte; }
    bool cannotRead() override { return present; }
    core::Outcome<core::Done> keepFolder() override;

    std::array<std::optional<career::CareerRecord>, 3> slots;
    bool present = false;
    std::uint8_t extraByte = 0;
};

struct MenuHarness {
    ui::menu::MenuWork work;
    ui::menu::kit::Pads pads{};
    ui::menu::kit::CallTrace trace;
    ui::menu::CallCounters counters;
    career::CareerRecord career{};
    FakeMenuServices services;
    SparseExe exe;
    FakeTextBank textBank;
    FakeTextMetrics metrics;
    FakeSaveStore store;
    ui::menu::kit::ext::ExtTables ext;
    ui::menu::kit::KitTables tables;
    ui::menu::kit::KitServices kitServices;
    ui::menu::kit::Kit kit;

    MenuHarness();
    MenuHarness(const MenuHarness&) = delete;
    MenuHarness& operator=(const MenuHarness&) = delete;

    // The start of a frame: the trace and the counters emptied, no overlay.
    void newFrame();
    // The executable and its tables go: every read gives 0.
    void withoutExecutable() { ext.reader = nullptr; }
    // The ease curve's twenty steps and its divisor.
    void setEaseCurve(const std::array<std::int32_t, 20>& steps, float divisor);
    // An even ease: its steps 0..200 in nineteen equal parts over 20000.
    void setEvenEaseCurve();
    // The frame's commands of one code, in order.
    std::vector<ui::menu::kit::CommandRecord> commandsOf(std::uint16_t code) const;
    // The frame's records of one kind, in order.
    std::vector<ui::menu::kit::CallRecord> recordsOf(std::uint8_t kind) const;
    // The frame's game routine records (kind 130) of one routine.
    std::vector<ui::menu::kit::CallRecord> gameCallsOf(std::uint32_t routine) const;
    // The format entry a text handle names: its format and its argument
    // values in order; none when the handle names no format entry.
    struct FormatText {
        std::uint32_t format = 0;
        std::vector<std::uint32_t> values;
    };
    std::optional<FormatText> formatOf(std::uint32_t handle) const;
    // A text value as the trace printer shows it: an executable address, a
    // format with its values, or a truncation with its length and text.
    std::string textName(std::uint32_t handle) const;
    // Colour word w of the image.
    std::uint32_t& colour(std::size_t w) { return work.word(w < 256 ? 138 + w : 149 + w); }
};

} // namespace varnel::test::menu
