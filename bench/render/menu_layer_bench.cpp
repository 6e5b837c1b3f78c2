#include "counting_allocator.hpp"
#include "render/menu/menu_art_set.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace varnel;
namespace kinds = ui::menu::kit::kinds;

// A main-menu-like frame: a stretched bar with its title, a hint strip with
// a caption at each edge, a column of twenty scrolling lines of 40
// characters, five entries with the cursor's arrow and rule, colour-word
// fades and a formatted time, over a font of 16 x 20 cells.
struct MenuFrame {
    host::MenuArt art;
    ui::menu::kit::CallTrace trace;
    render::menu::MenuLayerResult layer;

    MenuFrame() {
        art.fonts.resize(host::kArtFonts);
        host::ArtFont& font = art.fonts[3];
        font.cellW = 16;
        font.cellH = 20;
        font.columns = 16;
        font.advances.fill(12);
        font.picture = render::sheetPicture(0);
        art.colours.assign(320, 0x80808080);
        quad(0, 20, 640, 50);
        quad(0, 400, 640, 2);
        text(40, 36, "MAIN MENU");
        text(540, 36, "VARNEL");
        text(40, 420, "BACK");
        text(540, 420, "SELECT");
        for (int k = 0; k < 20; ++k) text(20, 90 + 15 * k, "A LINE OF THE SCROLLING COLUMN OF TEXTS.");
        const char* entries[] = {"RACE", "GARAGE", "OPTIONS", "RECORDS", "MUSIC"};
        for (int k = 0; k < 5; ++k) {
            add(kinds::fadeWord, 0x50, {40 + k, 4});
            text(270, 160 + 40 * k, entries[k]);
        }
        add(kinds::drawArrow, 0x60, {256, 210, 12, 3, static_cast<std::int32_t>(0x8000C0FFu)});
        add(kinds::drawLine, 0x61,
            {270, 232, 370, 232, static_cast<std::int32_t>(0x800000FFu), static_cast<std::int32_t>(0x80FF0000u), 0});
        const std::string format = "%d:%02d.%03d";
        const std::uint32_t f = trace.appendText(std::span<const char>(format.data(), format.size()));
        ui::menu::kit::FormatArgument args[3];
        args[0].value = 1;
        args[1].value = 23;
        args[2].value = 456;
        const std::int32_t time = static_cast<std::int32_t>(trace.appendFormat(f, args));
        add(kinds::drawText, 0x70, {3, 500, 380, time, static_cast<std::int32_t>(0x80808080u)});
    }
    ui::menu::kit::CallRecord& add(std::uint8_t kind, std::uint32_t site, std::initializer_list<std::int32_t> args) {
        ui::menu::kit::CallRecord c;
        c.kind = kind;
        c.site = site;
        std::size_t k = 0;
        for (const std::int32_t a : args) c.args[k++] = a;
        trace.calls.push_back(c);
        return trace.calls.back();
    }
    void text(std::int32_t x, std::int32_t y, const char* s) {
        const auto handle = static_cast<std::int32_t>(trace.appendText(std::span<const char>(s, std::strlen(s))));
        add(kinds::drawText, 0x20 + static_cast<std::uint32_t>(trace.calls.size()),
            {3, x, y, handle, static_cast<std::int32_t>(0x80808080u)});
    }
    void quad(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        auto& c = add(kinds::drawQuad, 0x10 + static_cast<std::uint32_t>(trace.calls.size()),
                      {0, static_cast<std::int32_t>(0x80602010u), 0});
        c.args[16] = x;
        c.args[17] = y;
        c.args[18] = w;
        c.args[19] = h;
    }
    void build(float width) {
        render::menu::buildMenuLayer(layer, trace, art, {}, width, nullptr, nullptr, nullptr, nullptr);
    }
    std::size_t frameBytes() const {
        return trace.calls.size() * sizeof(ui::menu::kit::CallRecord) +
               trace.commands.size() * sizeof(ui::menu::kit::CommandRecord) + trace.text.size() +
               layer.layer.quads.size() * sizeof(render::HudQuad) +
               layer.layer.triangles.size() * sizeof(render::HudTriangle);
    }
};

void BM_BuildMenuLayer(benchmark::State& state) {
    const float width = static_cast<float>(state.range(0));
    MenuFrame frame;
    frame.build(width);
    frame.build(width);
    const std::uint64_t before = bench::allocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        frame.build(width);
        benchmark::DoNotOptimize(frame.layer.layer.quads.data());
        ++runs;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(runs == 0 ? 1 : runs);
    state.counters["calls"] = static_cast<double>(frame.trace.calls.size());
    state.counters["quads"] = static_cast<double>(frame.layer.layer.quads.size());
    state.counters["triangles"] = static_cast<double>(frame.layer.layer.triangles.size());
    state.counters["frame_bytes"] = static_cast<double>(frame.frameBytes());
}
BENCHMARK(BM_BuildMenuLayer)->Arg(640)->Arg(853);

// The floor: the frame's trace and the layer's quads and triangles copied as bytes.
void BM_CopyMenuFrame(benchmark::State& state) {
    MenuFrame frame;
    frame.build(static_cast<float>(state.range(0)));
    std::vector<unsigned char> target(frame.frameBytes());
    for (auto _ : state) {
        unsigned char* at = target.data();
        const auto copy = [&](const void* from, std::size_t bytes) {
            std::memcpy(at, from, bytes);
            at += bytes;
        };
        copy(frame.trace.calls.data(), frame.trace.calls.size() * sizeof(ui::menu::kit::CallRecord));
        copy(frame.trace.commands.data(), frame.trace.commands.size() * sizeof(ui::menu::kit::CommandRecord));
        copy(frame.trace.text.data(), frame.trace.text.size());
        copy(frame.layer.layer.quads.data(), frame.layer.layer.quads.size() * sizeof(render::HudQuad));
        copy(frame.layer.layer.triangles.data(), frame.layer.layer.triangles.size() * sizeof(render::HudTriangle));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.frameBytes());
}
BENCHMARK(BM_CopyMenuFrame)->Arg(640)->Arg(853);

} // namespace
