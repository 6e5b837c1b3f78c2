// The menus' data readers against floors measured in the same run:
// - marking the written blocks of two 4 MiB images against a memcmp of them
//   (at most 1.5x), making the twin memory against a memset of 8 MiB (1.2x);
// - the menus' pictures of the synthetic disc against one plain replay of the
//   same chains (3x), and with 2 threads against 1 (0.7x);
// - a mode frame's decode against a memset of 103,424 bytes (3x), a course
//   card's parse against a memcpy of the entry (3x).
// - the menus' whole load (loadMenusCareer) against its readers called one
//   after another in the same run (at most 1.2x), with 1 and 8 threads;
// - a plain string's text and width through the menu tables, which allocate
//   nothing after the first call (the allocations are counted).
// Compare the pairs' times printed by one run.

#include "assets/game/executable.hpp"
#include "assets/game/game_files.hpp"
#include "assets/game/open_game.hpp"
#include "assets/gs/chain_interpreter.hpp"
#include "assets/gs/gif_stream.hpp"
#include "assets/menu/readers/course_cards.hpp"
#include "assets/menu/readers/lattice.hpp"
#include "assets/menu/readers/letters.hpp"
#include "assets/menu/readers/menu_pictures.hpp"
#include "assets/menu/readers/mode_pictures.hpp"
#include "assets/menu/readers/new_record.hpp"
#include "assets/menu/readers/opening.hpp"
#include "assets/menu/readers/turntable_switches.hpp"
#include "assets/menu/readers/twin_replay.hpp"
#include "counting_allocator.hpp"
#include "flow/menu_setup.hpp"
#include "host/menu_tables/menu_tables.hpp"
#include "host/menu_tables/menu_text_bank.hpp"
#include "support/byte_writer.hpp"
#include "support/course_builders.hpp"
#include "support/hud_builders.hpp"
#include "support/menu_builders.hpp"
#include "support/menu_text_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace varnel;
using Bytes = std::vector<std::uint8_t>;

// Like BM_MarkWrittenBlocks, this uses a plainly constructed TwinMemory and not one from
// makeTwinMemory, so both work on the same contents. The images are made before the loop, which
// keeps their construction out of the time. memcmp may stop at the first difference, so it covers
// the full 4 MiB only while the two images are equal.
void BM_FloorMemcmpTwoImages(benchmark::State& state) {
    assets::TwinMemory twin;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            std::memcmp(twin.zeroImage.bytes().data(), twin.onesImage.bytes().data(), twin.zeroImage.bytes().size()));
    }
}
BENCHMARK(BM_FloorMemcmpTwoImages)->Unit(benchmark::kMicrosecond);

void BM_MarkWrittenBlocks(benchmark::State& state) {
    assets::TwinMemory twin;
    for (auto _ : state) {
        // The same twin is marked again in later passes, so the time holds the scan and the
        // writing of the bits but no setup.
        assets::markWrittenBlocks(twin);
        benchmark::DoNotOptimize(twin.writtenBits.data());
    }
}
BENCHMARK(BM_MarkWrittenBlocks)->Unit(benchmark::kMicrosecond);

void BM_FloorMemset8MiB(benchmark::State& state) {
    // Both 4 MiB buffers are allocated and touched here, before timing, so the floor is the bare
    // cost of writing 8 MiB.
    std::vector<std::uint8_t> a(0x400000), b(0x400000);
    for (auto _ : state) {
        std::memset(a.data(), 0, a.size());
        std::memset(b.data(), 0xFF, b.size());
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_FloorMemset8MiB)->Unit(benchmark::kMicrosecond);

void BM_MakeTwinMemory(benchmark::State& state) {
    // The temporary is destroyed at the end of the statement, so the time includes releasing it as
    // well as making it.
    for (auto _ : state) benchmark::DoNotOptimize(assets::makeTwinMemory());
}
BENCHMARK(BM_MakeTwinMemory)->Unit(benchmark::kMicrosecond);

// Keeps the synthetic game for readMenuPictures and, apart from it, the raw chains for the plain
// replay, so that both benchmarks work on the same disc.
struct MenusInput {
    std::unique_ptr<assets::GameFiles> game;
    assets::ExecutableImage exe;
    std::vector<Bytes> chains;

    MenusInput() {
        test::SyntheticDisc disc;
        test::hud::addSyntheticHud(disc);
        test::menu::addSyntheticMenus(disc);
        game = std::move(assets::GameFiles::create(disc.fileSystem(), disc.row()).value);
        exe = std::move(assets::parseExecutable(disc.executableBytes()).value);
        assets::MenuPictures p;
        (void)assets::readSpriteTables(*game, exe, disc.row(), p);
        // The sprite tables have to be read first, since that call fills p.sources, the list
        // resolved here.
        auto bytes = assets::resolveChainSources(*game->archive, p.sources);
        // The spans are copied into vectors of their own because `bytes` ends with this
        // constructor, while the chains are replayed much later.
        for (auto span : bytes.value.spans) chains.emplace_back(span.begin(), span.end());
    }
};

// Built on the first call and then shared. The benchmarks call it before their loops, so building
// the disc is not timed.
MenusInput& menus() {
    static MenusInput input;
    return input;
}

// The floor: each chain replayed once into one fresh memory.
void BM_FloorPlainReplay(benchmark::State& state) {
    MenusInput& in = menus();
    for (auto _ : state) {
        // The memory is made inside the loop, so the floor pays for one fresh image per chain as
        // well as for the parse and the replay.
        for (const Bytes& chain : in.chains) {
            assets::gs::ImageMemory memory(0);
            auto gif = assets::gs::parseDmaChain(chain, true);
            assets::gs::ChainInterpreter interpreter(memory);
            if (gif.ok) benchmark::DoNotOptimize(interpreter.run(gif.value).ok);
        }
    }
}
BENCHMARK(BM_FloorPlainReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMenuPictures(benchmark::State& state) {
    MenusInput& in = menus();
    for (auto _ : state) {
        auto read = assets::readMenuPictures(*in.game, in.exe, static_cast<std::uint32_t>(state.range(0)), {});
        if (!read.ok) state.SkipWithError(read.error.c_str());
        benchmark::DoNotOptimize(read.value.pictures.data());
    }
}
// Real time is needed to compare 1 thread with 2: the main thread's CPU time could fall just
// because the work moved to another thread.
BENCHMARK(BM_ReadMenuPictures)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FloorMemsetModeFrame(benchmark::State& state) {
    // 103,424 is the unpacked size of the frame that modePack builds: 102,400 bytes and then
    // 1,024.
    std::vector<std::uint8_t> out(103424);
    for (auto _ : state) {
        std::memset(out.data(), 9, out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FloorMemsetModeFrame);

// Builds a pack whose fourth section holds one run-packed frame. A pair is a value and a length
// less one, so (9, 255) stands for 256 bytes of 9. 400 such pairs give 102,400 bytes and the four
// pairs of 0x40 give 1,024 more, so 808 packed bytes unpack to 103,424.
Bytes modePack() {
    Bytes frame;
    for (std::uint64_t k = 0; k < 102400 / 256; ++k) {
        frame.push_back(9);
        frame.push_back(255);
    }
    for (std::uint64_t k = 0; k < 4; ++k) {
        frame.push_back(0x40);
        frame.push_back(255);
    }
    std::vector<Bytes> sections(4, Bytes(8, 0));
    Bytes item(4 + 4 * 60, 0);
    // The item is still only its header here, 4 + 4 * 60 = 244 bytes, so its size is the offset at
    // which the frame will start. Setting it after the insert would point past the frame.
    test::set32(item, 4, static_cast<std::uint32_t>(item.size()));
    item.insert(item.end(), frame.begin(), frame.end());
    sections[3] = item;
    return test::hud::pack(sections);
}

void BM_ModeFrameDecode(benchmark::State& state) {
    const Bytes pack = modePack();
    for (auto _ : state) {
        auto picture = assets::readModePictures(pack, 0, 0);
        if (!picture.ok) state.SkipWithError(picture.error.c_str());
        benchmark::DoNotOptimize(picture.value.indices.data());
    }
}
BENCHMARK(BM_ModeFrameDecode);

// Builds a model of the given number of parts: a count, a table of offsets, then the parts. A part
// is a 16-bit 4, a 16-bit 0 and four strips, and a strip is the word 12 followed by 12 records of
// `stride` bytes. With 2 parts and stride 8 a part takes 4 + 4 * (4 + 96) = 404 bytes, so the
// offsets are 12 and 416 and the whole is 820 bytes.
Bytes strips(std::uint32_t parts, std::uint32_t stride) {
    Bytes out;
    test::put32(out, parts);
    out.resize(4 + 4 * parts, 0);
    for (std::uint32_t i = 0; i < parts; ++i) {
        // The part's offset is the size so far, so it must be stored before any of the part's
        // bytes are appended.
        test::set32(out, 4 + 4 * i, static_cast<std::uint32_t>(out.size()));
        test::put16(out, 4);
        test::put16(out, 0);
        for (int s = 0; s < 4; ++s) {
            test::put32(out, 12);
            out.resize(out.size() + 12 * stride, static_cast<std::uint8_t>(i));
        }
    }
    return out;
}

// Builds the entry that both the memcpy floor and the parse use, so they handle the same number of
// bytes. The order of the five sections is part of the format. The third is two words, 40 and 4,
// and 16 bytes for each of 40, which makes 648 bytes.
Bytes cardEntry() {
    Bytes vis;
    test::put32(vis, 40);
    test::put32(vis, 4);
    vis.resize(8 + 16 * 40, 1);
    return test::hud::pack(
        {test::course::coursePackSections(160, 0)[0], strips(2, 8), vis, strips(3, 16), strips(14, 16)});
}

void BM_FloorMemcpyCardEntry(benchmark::State& state) {
    const Bytes entry = cardEntry();
    Bytes copy(entry.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), entry.data(), entry.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_FloorMemcpyCardEntry);

void BM_CourseCardParse(benchmark::State& state) {
    const Bytes entry = cardEntry();
    for (auto _ : state) {
        auto scene = assets::parseCourseCardScene(entry);
        if (!scene.ok) state.SkipWithError(scene.error.c_str());
        benchmark::DoNotOptimize(scene.value.partsModel.parts.data());
    }
}
BENCHMARK(BM_CourseCardParse);

// ---- the menus' whole load --------------------------------------------------------

// The menus' data of the synthetic disc, as a folder: the HUD, the menus'
// pictures, texts, new-record routine and art.
struct MenusDisc {
    // Held as a member and not as a local of the constructor, so the directory object lives as
    // long as `path` is in use.
    test::TempDir dir;
    std::string path;
    MenusDisc() {
        test::SyntheticDisc disc;
        test::hud::addSyntheticHud(disc);
        test::menu::addSyntheticMenus(disc);
        test::menu::addSyntheticMenuTextBanks(disc);
        test::menu::addSyntheticNewRecord(disc);
        test::menu::addSyntheticMenuArt(disc);
        path = (dir.path() / "disc").string();
        // Written out as real files because loadMenusCareer and openGame take a path. Reading from
        // the file system is therefore part of both times.
        disc.writeFolder(path);
    }
};

// Made on the first call, before any timing, and kept until the program exits, so the load and its
// floor read the same folder.
MenusDisc& menusDisc() {
    static MenusDisc disc;
    return disc;
}

void BM_LoadMenusCareer(benchmark::State& state) {
    const std::string& disc = menusDisc().path;
    host::RaceOptions options;
    options.threads = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        // The setup is made and dropped within the pass, so a pass starts from the path alone and
        // the time includes freeing the result.
        auto setup = host::loadMenusCareer(options, disc, "", {});
        if (!setup.ok) state.SkipWithError(setup.error.c_str());
        benchmark::DoNotOptimize(setup.value.get());
    }
}
BENCHMARK(BM_LoadMenusCareer)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same readers, one after another, results dropped.
void BM_FloorMenusReadersOneByOne(benchmark::State& state) {
    const std::string& disc = menusDisc().path;
    // Only readMenuPictures is given the thread count here; the other readers are called with
    // none.
    const auto threads = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        // The game is opened again in each pass because loadMenusCareer also starts from a path.
        // The references below point into it, so `game` has to stay alive until the end of the
        // pass.
        auto game = assets::openGame(disc, {});
        if (!game.ok) {
            state.SkipWithError(game.error.c_str());
            break;
        }
        const assets::GameFiles& g = *game.value;
        const assets::ReleaseRow& row = *g.release;
        auto boot = assets::readGameFile(*g.files, row.bootFile);
        auto exe = assets::parseExecutable(std::move(boot.value));
        const assets::ExecutableImage& image = exe.value;
        auto pictures = assets::readMenuPictures(g, image, threads, {});
        auto tables = host::MenuTables::make(image, row);
        auto bank = host::MenuTextBank::make(g);
        auto lattice = assets::readLatticeTexture(g, image);
        // Needs the colours read with the pictures, so it cannot move above readMenuPictures. In
        // the same way the sprite tables follow the opening pictures and the new career record
        // follows its constants.
        auto words = host::readLatticeWords(image, pictures.value.colours);
        auto letters = assets::readLetterTables(g, image);
        auto mode = assets::readModePicturePack(g);
        auto opening = assets::readOpeningPictures(g);
        auto sprites = assets::readOpeningSpriteTables(image, row, opening.value);
        auto counts = assets::loadTurntableCounts(g);
        auto models = assets::readModelsSqueeze(g, image);
        auto side = assets::readRaceSideTables(image, row);
        auto constants = assets::readNewRecordDefaults(image, row);
        auto defaults = career::newCareerRecord(constants.value);
        benchmark::DoNotOptimize(pictures.value.pictures.data());
        benchmark::DoNotOptimize(defaults.value.records.data());
    }
}
BENCHMARK(BM_FloorMenusReadersOneByOne)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain string's text and width: the allocations after the first call are counted.
void BM_MenuTablesPlainText(benchmark::State& state) {
    test::SyntheticDisc disc;
    disc.putFloat(disc.row().menuTables[1], 4.0f);
    // The number is the string's address in the image, and the calls below pass it to name the
    // text. Both puts come before executableImage, so the image contains them.
    disc.putString(0x2F1000, "Lap 3");
    const assets::ExecutableImage image = disc.executableImage();
    auto tables = host::MenuTables::make(image, disc.row());
    if (!tables.ok) {
        state.SkipWithError(tables.error.c_str());
        return;
    }
    host::MenuTables& t = *tables.value;
    // This call takes any one-time allocation before the count starts.
    benchmark::DoNotOptimize(t.textWidth(0, 0x2F1000));
    const std::uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        // Five characters fit inside the std::string itself in the common standard libraries. A
        // text too long for that would allocate here and fail the benchmark.
        std::string text = t.resolveText(0x2F1000, {});
        benchmark::DoNotOptimize(text.data());
        benchmark::DoNotOptimize(t.textWidth(3, 0x2F1000));
    }
    // The difference is taken before the counters are touched, since adding an entry to
    // state.counters can itself allocate.
    const std::uint64_t allocations = bench::allocationCount() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    // The count covers all passes together, so a single allocation in any one of them fails the
    // run.
    if (allocations != 0) state.SkipWithError("a plain string's text or width allocated");
}
BENCHMARK(BM_MenuTablesPlainText);

} // namespace
