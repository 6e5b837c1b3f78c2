/*
 * Measures how long menu pictures take to build and how much they allocate, on fixed input made in
 * memory. MenuFrame records draw calls into a trace once, and the layer benchmarks turn that trace
 * into quads and triangles again and again, either directly, through the menus' art set, or with a
 * course card's trail added. Other benchmarks pose the menu figure and repaint the settings page,
 * and BM_CopyMenuFrame gives a plain copy to compare with. The results and workspaces are kept
 * between builds and warmed up before counting, so the counters describe the steady state and not
 * the first build.
 */
#include "assets/menu/readers/course_card_loads.hpp"
#include "counting_allocator.hpp"
#include "flow/menu_figure.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/settings_menu.hpp"
#include "render/menu/menu_art_set.hpp"
#include "support/character_builders.hpp"
#include "support/figure_setup.hpp"
#include "support/synthetic_disc.hpp"
#include "ui/settings_page_painter.hpp"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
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
        // Must come before the reference below is taken, because a resize can move the fonts. Font
        // 3 is the only one filled in, and the texts name it in their first argument.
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
        // The format goes into the trace's text first, because appendFormat refers to it by the
        // returned handle. With the arguments 1, 23 and 456 the pattern reads 1:23.456.
        const std::uint32_t f = trace.appendText(std::span<const char>(format.data(), format.size()));
        ui::menu::kit::FormatArgument args[3];
        args[0].value = 1;
        args[1].value = 23;
        args[2].value = 456;
        const std::int32_t time = static_cast<std::int32_t>(trace.appendFormat(f, args));
        add(kinds::drawText, 0x70, {3, 500, 380, time, static_cast<std::int32_t>(0x80808080u)});
    }
    // Appends one record with its leading arguments filled in. The list must not be longer than
    // args, which is not checked, and the returned reference holds only until the next add, since
    // the vector may then move.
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
        // The site grows with the number of records, so each text gets its own: the first one
        // follows two quads and gets 0x22.
        add(kinds::drawText, 0x20 + static_cast<std::uint32_t>(trace.calls.size()),
            {3, x, y, handle, static_cast<std::int32_t>(0x80808080u)})
            .intArgCount = 5;
    }
    void quad(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        auto& c = add(kinds::drawQuad, 0x10 + static_cast<std::uint32_t>(trace.calls.size()),
                      {0, static_cast<std::int32_t>(0x80602010u), 0});
        // The rectangle sits in slots 16 to 19, far behind the leading arguments, so it is written
        // through the returned reference and not through the list.
        c.args[16] = x;
        c.args[17] = y;
        c.args[18] = w;
        c.args[19] = h;
    }
    // The same layer object receives every build, which lets its vectors keep their storage from
    // one build to the next.
    void build(float width) {
        render::menu::buildMenuLayer(layer, trace, art, {}, width, nullptr, nullptr, nullptr, nullptr);
    }
    // Describes the latest build, so build() has to run first or the layer's share is missing.
    // BM_CopyMenuFrame sizes its target with this sum and must copy the same five arrays.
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
    // Two builds before counting let the kept vectors grow to their size, so the counter shows
    // what a repeated build allocates.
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
        // The write position starts over on each iteration, and the copy lambda moves it on by the
        // bytes it has just written.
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

// The same frame through the menus' art set with the menu tables, as the
// menus' tick builds it: the texts collected into the set's kept trace, the
// layer at 640 and its carry for the next tick, then the picture's build at 853.
void BM_BuildScreenLayer(benchmark::State& state) {
    MenuFrame frame;
    test::SyntheticDisc disc;
    const assets::ExecutableImage image = disc.executableImage();
    host::MenuTables tables(image, {});
    // The set holds a pointer to tables, so tables is declared first and destroyed last.
    host::MenuArtSet set(nullptr, &tables);
    // The art is copied into the set, so frame keeps its own.
    set.art() = frame.art;
    render::menu::MenuLayerResult picture;
    // Each round runs both builds in the order of the timed loop, so the set's kept trace, its
    // carry and the picture have all been through a full tick before counting starts.
    for (int k = 0; k < 3; ++k) {
        set.buildScreenLayer(frame.trace, 7);
        set.buildLayer(picture, frame.trace, 853.0f);
    }
    const std::uint64_t before = bench::allocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        set.buildScreenLayer(frame.trace, 7);
        set.buildLayer(picture, frame.trace, 853.0f);
        benchmark::DoNotOptimize(picture.layer.quads.data());
        ++runs;
    }
    state.counters["allocations_per_tick"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(runs == 0 ? 1 : runs);
    state.counters["carried_spans"] = static_cast<double>(set.carry().spans.size());
}
BENCHMARK(BM_BuildScreenLayer);

// ---- the figure's pose -------------------------------------------------------------------------

std::unique_ptr<host::MenuFigure> benchFigure() {
    test::SyntheticDisc disc;
    // The figure's set-up is added before the executable image and the row are taken from the
    // disc.
    test::figure::addFigureSetUp(disc);
    auto pack = assets::readFigurePack(test::character::figurePack());
    auto figure = host::makeMenuFigure(std::move(pack.value), disc.executableImage(), disc.row());
    return std::move(figure.value);
}

// Makes a trace holding a single figure command; its first three words are the set, the pose and
// the frame, the values the figure benchmarks vary or repeat.
ui::menu::kit::CallTrace figureFrame(std::int32_t set, std::int32_t pose, std::int32_t frame) {
    ui::menu::kit::CallTrace trace;
    auto& c = ui::menu::kit::beginCommand(trace, host::kFigureCommand, 0);
    c.words[0] = set;
    c.words[1] = pose;
    c.words[2] = frame;
    return trace;
}

// A frame that repeats the last pose: one comparison of the key.
void BM_PoseFigureRepeated(benchmark::State& state) {
    auto figure = benchFigure();
    const ui::menu::kit::CallTrace trace = figureFrame(1, 1, 0);
    // The first call computes the pose, so the timed calls find it in place. The animations
    // counter is the growth of poses after this point and stays at 0 as long as no repeat is
    // animated again.
    figure->poseFor(trace);
    const std::uint64_t poses = figure->poses;
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) benchmark::DoNotOptimize(figure->poseFor(trace));
    state.counters["animations"] = static_cast<double>(figure->poses - poses);
    // A total over all iterations, not a figure per frame, so one stray allocation stays visible
    // instead of being averaged away.
    state.counters["allocations"] = static_cast<double>(bench::allocationCount() - before);
}
BENCHMARK(BM_PoseFigureRepeated);

// Every frame a new camera frame: the whole animation, into the kept lists.
void BM_PoseFigureNew(benchmark::State& state) {
    auto figure = benchFigure();
    const ui::menu::kit::CallTrace traces[2] = {figureFrame(1, 1, 0), figureFrame(1, 1, 1)};
    figure->poseFor(traces[0]);
    figure->poseFor(traces[1]);
    const std::uint64_t before = bench::allocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        // The warm-up ended on traces[1] and the loop starts on traces[0], so no call repeats the
        // frame of the one before it.
        benchmark::DoNotOptimize(figure->poseFor(traces[runs % 2]));
        ++runs;
    }
    state.counters["allocations_per_pose"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(runs == 0 ? 1 : runs);
    state.counters["triangles"] = static_cast<double>(figure->posed.points.size());
}
BENCHMARK(BM_PoseFigureNew);

// ---- the course card's trail ---------------------------------------------------------------------

// A course card of 24 line strips of 16 vertices (a ring of highlighted
// segments and the other lines) and a path of 8 strips of 40 vertices, all
// in front of a camera at the origin looking along +z.
assets::CourseCards benchCards() {
    assets::CourseCards cards;
    cards.meshes.resize(14);
    assets::CourseCardMesh& m = cards.meshes[0];
    m.pathPoints.assign(16, {0.0f, 0.0f, 0.0f});
    m.pointsPerRow = 1;
    std::array<std::uint8_t, 16> row{};
    row.fill(1);
    m.visibilityRows.assign(16, row);
    for (std::uint32_t s = 0; s < 24; ++s) {
        // Each strip begins where the vertices so far end, and the entry pushed after the loop
        // closes the last one. The starts are 0, 16, 32 and so on to 368, then 384, so strip s
        // always ends at entry s + 1.
        m.stripStarts.push_back(static_cast<std::uint32_t>(m.vertices.size()));
        for (std::uint32_t k = 0; k < 16; ++k) {
            const float x = (static_cast<float>(s) - 12.0f) * 1000.0f + static_cast<float>(k % 2) * 500.0f;
            const float y = (static_cast<float>(k) - 8.0f) * 1500.0f;
            assets::ModelVertex v;
            // Positions are stored as the bit patterns of floats, hence the bit_cast; a plain
            // conversion to an integer would store a different value.
            v.position = {std::bit_cast<std::uint32_t>(x), std::bit_cast<std::uint32_t>(y),
                          std::bit_cast<std::uint32_t>(150.0f)};
            // The red value reaches 10 * 23 = 230 at most, which still fits in a byte.
            v.colour = {static_cast<std::uint8_t>(10 * s), 200, 40};
            m.vertices.push_back(v);
        }
    }
    m.stripStarts.push_back(static_cast<std::uint32_t>(m.vertices.size()));
    for (std::uint32_t k = 0; k < 14; ++k) m.partParts.push_back({k, k + 1});
    for (std::uint32_t k = 14; k < 17; ++k) m.baseParts.push_back({k, k + 1});
    for (std::uint32_t s = 0; s < 8; ++s) {
        // The same scheme of starts with a closing entry: 8 strips of 40 give 0, 40 and so on to
        // 280, then 320.
        m.routeStripStarts.push_back(static_cast<std::uint32_t>(m.routeVertices.size()));
        for (std::uint32_t k = 0; k < 40; ++k)
            m.routeVertices.push_back({{static_cast<std::int16_t>(20 * s), static_cast<std::int16_t>(5 * k - 100),
                                        static_cast<std::int16_t>(150 + k % 2)}});
    }
    m.routeStripStarts.push_back(static_cast<std::uint32_t>(m.routeVertices.size()));
    cards.projection = {1.0f, 1.0f, 1.0f, 2048.0f, 2048.0f, 0.0f, 3000.0f, 100.0f, 200.0f};
    cards.viewConstants = {0.0f, 1500.0f, 1000.0f};
    return cards;
}

// The course card frame: the main-menu-like frame with the trail's command
// (state.range(0): 0 without it, 1 with an unchanged trail, 2 with a trail
// computed again every build).
void BM_CourseCardFrame(benchmark::State& state) {
    MenuFrame frame;
    const assets::CourseCards cards = benchCards();
    // The art only points at the cards, so they must live as long as frame is being built.
    frame.art.courseCards = &cards;
    if (state.range(0) != 0) {
        auto& c = ui::menu::kit::beginCommand(frame.trace, 0x401, 0);
        c.words[4] = 4 * 900;
        c.words[5] = 8;
    }
    // Kept across builds, because this is where an already computed trail is found again.
    render::menu::TrailWorkspace workspace;
    const auto build = [&]() {
        // Clearing the flag before the build makes it discard the kept trail, which is what
        // separates case 2 from case 1.
        if (state.range(0) == 2) workspace.valid = false;
        render::menu::buildMenuLayer(frame.layer, frame.trace, frame.art, {}, 853.0f, nullptr, nullptr, &workspace,
                                     nullptr);
    };
    build();
    build();
    const std::uint64_t computations = workspace.computations;
    const std::uint64_t before = bench::allocationCount();
    std::uint64_t runs = 0;
    for (auto _ : state) {
        build();
        benchmark::DoNotOptimize(frame.layer.layer.triangles.data());
        ++runs;
    }
    // The growth over the whole loop, not per frame, so it can be held against the number of
    // iterations.
    state.counters["trail_computations"] = static_cast<double>(workspace.computations - computations);
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::allocationCount() - before) / static_cast<double>(runs == 0 ? 1 : runs);
    state.counters["trail_triangles"] =
        static_cast<double>(frame.layer.trailTrianglesA.size() + frame.layer.trailTrianglesB.size());
}
BENCHMARK(BM_CourseCardFrame)->Arg(0)->Arg(1)->Arg(2);

// The settings page over the game (a held page, its revision unchanged, is
// not painted again at all): a repaint, the Display page's eight rows
// painted and its layer built, beside the main-menu-like frame's layer
// build, both timed in the same run; a repaint is meant to cost at most one
// menu frame.
void BM_SettingsPageRepaint(benchmark::State& state) {
    MenuFrame frame;
    // Fonts 0 and 7 are still empty in MenuFrame, so they get a copy of the one filled font.
    for (const std::size_t f : {0u, 7u}) frame.art.fonts[f] = frame.art.fonts[3];
    host::OverlayPage page;
    for (std::size_t f = 0; f < host::kOverlayCells; ++f) page.cells[f] = frame.art.fonts[3].advances;
    page.glyphs.advances.assign(96, 12);
    // Each character maps to the glyph of the same number, and all 96 glyphs are 12 wide.
    for (std::uint16_t c = 0; c < 96; ++c) page.glyphs.glyphOfCharacter[c] = c;
    host::SettingsMenu menu{host::SettingsMenuInputs{}};
    menu.open();
    ui::menu::kit::CallTrace trace;
    render::menu::MenuLayerResult layer;
    const auto repaint = [&] {
        // The painter appends to the trace, so without the clear each repaint would add to the
        // records of the last and take longer.
        trace.clear();
        host::SettingsPagePainter painter(trace);
        host::paintSettingsPage(painter, menu.view(), page);
        render::menu::buildMenuLayer(layer, trace, frame.art, {}, 640.0f, nullptr, nullptr, nullptr, nullptr);
    };
    // Returns the mean time of one call in microseconds. Reading the clock once around 200 calls
    // keeps its own cost small: a batch of 3000 microseconds returns 15.
    const auto timed = [](const auto& work) {
        constexpr int kRuns = 200;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kRuns; ++k) work();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / kRuns;
    };
    // Both kinds of work run once beforehand, so neither side of the comparison pays for
    // first-time growth of its storage.
    repaint();
    frame.build(640.0f);
    double repaintTime = 0.0;
    double frameTime = 0.0;
    for (auto _ : state) {
        // One iteration holds 200 repaints and 200 frame builds, so the time the library reports
        // covers both together; the separate costs are in the counters. Alternating the two
        // batches exposes both to the same conditions.
        repaintTime += timed(repaint);
        frameTime += timed([&] { frame.build(640.0f); });
        benchmark::DoNotOptimize(layer.layer.quads.data());
    }
    state.counters["repaint_us"] = repaintTime / static_cast<double>(state.iterations());
    state.counters["menu_frame_us"] = frameTime / static_cast<double>(state.iterations());
    // Both sums cover the same number of batches, so their ratio needs no division by the
    // iterations. A value of 1 means that a repaint costs as much as a menu frame.
    state.counters["repaint_over_menu_frame"] = repaintTime / frameTime;
    state.counters["page_records"] = static_cast<double>(trace.calls.size());
}
BENCHMARK(BM_SettingsPageRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
