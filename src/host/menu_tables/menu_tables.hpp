#pragma once
// The host object through which the ported menus read the game's text and
// tables: a copy of the menu tables read from the executable, a reader that
// answers the kit's reads by game address, and the kit's read-only table
// record. It turns text handles (the words the menus pass wherever the game
// passed a text pointer) into strings, measures texts in the game's fonts
// and makes a frame's drawn texts plain. No read fails outward: a miss gives
// 0 or the empty text and is counted, the first one kept as a text.

#include "assets/game/executable.hpp"
#include "assets/game/release_row.hpp"
#include "assets/menu/readers/menu_tables.hpp"
#include "core/outcome.hpp"
#include "ui/menu/kit/call_trace.hpp"
#include "ui/menu/kit/kit_tables.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace varnel::host {

// The kit's reads of the executable: 0 for a read outside the file's bytes,
// counted, the first such address kept.
class ImageExeReader final : public ui::menu::kit::ext::exe::ExeReader {
public:
    explicit ImageExeReader(const assets::ExecutableImage& image) : image_(&image) {}
    std::uint32_t byteAt(std::uint32_t address) override { return read(address, 1) & 0xFF; }
    std::uint32_t halfAt(std::uint32_t address) override { return read(address, 2) & 0xFFFF; }
    std::uint32_t wordAt(std::uint32_t address) override { return read(address, 4); }
    float floatAt(std::uint32_t address) override;

    std::int32_t misses() const { return misses_; }
    std::uint32_t firstMissAddress() const { return firstMissAddress_; }

private:
    std::uint32_t read(std::uint32_t address, std::uint32_t count);
    void missed(std::uint32_t address);

    const assets::ExecutableImage* image_;
    std::int32_t misses_ = 0;
    std::uint32_t firstMissAddress_ = 0;
};

class MenuTables final : public ui::menu::TextMetrics {
public:
    // Reads the tables and fills the kit's and the extension's records; fails
    // with the tables' reader's text unchanged.
    static core::Outcome<std::unique_ptr<MenuTables>> make(const assets::ExecutableImage& image,
                                                           const assets::ReleaseRow& row);
    // The kit and extension records start zeroed; `make` fills them.
    MenuTables(const assets::ExecutableImage& image, const assets::MenuTablesData& data);
    MenuTables(const MenuTables&) = delete;
    MenuTables& operator=(const MenuTables&) = delete;

    std::int32_t textWidth(std::uint32_t font, std::uint32_t handle) override;
    // The text of a handle, its records read from `text`.
    std::string resolveText(std::uint32_t handle, std::span<const std::uint8_t> text);
    // Resolves a handle with no text bytes: executable strings and labels
    // resolve, records give the empty text. The tables must outlive it.
    std::function<std::string(unsigned int)> lookup() const;
    // A copy of the trace whose drawn texts are all plain strings.
    ui::menu::kit::CallTrace collectTexts(const ui::menu::kit::CallTrace& trace);
    // The same into `copy`, which keeps its lists' storage from frame to frame.
    void collectTextsInto(const ui::menu::kit::CallTrace& trace, ui::menu::kit::CallTrace& copy);

    // The frame's text bytes while a menus frame runs, else null.
    void setFrameText(const std::vector<std::uint8_t>* text) { frameText_ = text; }

    const assets::MenuTablesData& data() const { return data_; }
    ImageExeReader& reader() { return reader_; }
    const ImageExeReader& reader() const { return reader_; }
    ui::menu::kit::KitTables& kit() { return kit_; }
    const ui::menu::kit::KitTables& kit() const { return kit_; }
    ui::menu::kit::ext::ExtTables& ext() { return ext_; }
    std::int32_t misses() const { return misses_; }
    const std::string& firstFailure() const { return firstFailure_; }
    // The first unanswered read of the tables or their reader as a text;
    // empty when every read was answered.
    std::string firstUnansweredRead() const;

private:
    void resolveInto(std::string& out, std::uint32_t handle, std::span<const std::uint8_t> text);
    void recordInto(std::string& out, std::uint32_t offset, std::span<const std::uint8_t> text);
    void formatInto(std::string& out, std::uint32_t offset, std::span<const std::uint8_t> text);
    // The string at a game address; false (a miss) when it does not read.
    bool stringInto(std::string& out, std::uint32_t address);
    void miss(std::string text);
    std::string collected_; // one text of collectTexts, kept for its storage

    const assets::ExecutableImage* image_;
    assets::MenuTablesData data_;
    ImageExeReader reader_;
    ui::menu::kit::ext::ExtTables ext_;
    ui::menu::kit::KitTables kit_;
    const std::vector<std::uint8_t>* frameText_ = nullptr;
    std::int32_t misses_ = 0;
    std::string firstFailure_;
    std::int32_t depth_ = 0;
    std::string scratch_; // textWidth's text, kept between calls
    // A format's text, what it builds and one conversion, one set for each
    // depth of nested records (kept for their storage).
    struct FormatScratch {
        std::string format;
        std::string built;
        std::string spec;
    };
    std::array<FormatScratch, 10> formatScratch_;
};

} // namespace varnel::host
