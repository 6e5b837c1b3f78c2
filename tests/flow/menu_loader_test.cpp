// The menus' background loader over loads of our own, and the menus' setup:
// the career's cases on temporary files, and the assets' sheets on the
// synthetic disc.
#include "assets/game/open_game.hpp"
#include "assets/menu/readers/ending_art.hpp"
#include "flow/menu_screen.hpp"
#include "flow/menu_setup.hpp"
#include "support/demo_disc_suite.hpp"
#include "support/menu_text_builders.hpp"
#include "support/synthetic_disc.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace varnel::host::menu_loader_test {
namespace {

using namespace std::chrono_literals;
using Setup = core::Outcome<std::unique_ptr<MenuSetup>>;

// A load of `batches` batches of `each` that listens to the stop between
// batches when `listens`, then runs `tail` more without listening.
struct FakeLoad {
    std::atomic<int> calls{0};
    std::atomic<int> batchesDone{0};
    std::atomic<bool> release{true};
    int batches = 1;
    std::chrono::milliseconds each{1};
    std::chrono::milliseconds tail{0};
    std::string failure;
    bool throws = false;

    MenuLoader::Load load() {
        return [this](const RaceOptions&, const std::string&, const std::string&, std::stop_token stop) -> Setup {
            ++calls;
            while (!release) std::this_thread::sleep_for(1ms);
            for (int b = 0; b < batches; ++b) {
                if (stop.stop_requested()) return Setup::failure("the menus' pictures: stopped");
                std::this_thread::sleep_for(each);
                ++batchesDone;
            }
            std::this_thread::sleep_for(tail);
            if (throws) throw std::runtime_error("no memory left");
            if (!failure.empty()) return Setup::failure(std::string(failure));
            auto setup = std::make_unique<MenuSetup>();
            setup->careerText = "a fresh record";
            return Setup(std::move(setup));
        };
    }
};

TEST(MenuLoader, PollWaitGateAndFailures) {
    struct Case {
        const char* name;
        std::string failure;
        bool throws;
        bool withGate;
        bool gateFails;
        std::string expected; // empty: the parts arrive
    };
    const Case cases[] = {
        {"arrives", "", false, true, false, ""},
        {"no gate maker", "", false, false, false, ""},
        {"the load fails", "the menus' disc: no such folder", false, true, false, "the menus' disc: no such folder"},
        {"the load throws", "", true, true, false, "the menus' setup: no memory left"},
        {"the gate fails", "", false, true, true, "the menus' scene: no painter"},
    };
    static const int gateWord = 7;
    const auto* gate = reinterpret_cast<const MenuCarGate*>(&gateWord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLoad fake;
        fake.failure = c.failure;
        fake.throws = c.throws;
        fake.release = false;
        int gateRuns = 0;
        MenuLoader::GateMaker maker;
        if (c.withGate) {
            maker = [&](MenuSetup& setup) -> core::Outcome<const MenuCarGate*> {
                ++gateRuns;
                EXPECT_EQ(setup.careerText, "a fresh record");
                if (c.gateFails) return core::Outcome<const MenuCarGate*>::failure("the menus' scene: no painter");
                return gate;
            };
        }
        RaceOptions options;
        options.browse = true;
        options.screen = "options";
        MenuLoader loader(options, "disc", "", nullptr, maker, fake.load());
        // A loader never begun: the first poll starts it and answers null.
        auto first = loader.poll();
        ASSERT_TRUE(first.ok);
        EXPECT_EQ(first.value, nullptr);
        fake.release = true;
        auto waited = loader.wait();
        EXPECT_EQ(fake.calls, 1);
        if (c.expected.empty()) {
            ASSERT_TRUE(waited.ok) << waited.error;
            ASSERT_NE(waited.value, nullptr);
            for (int k = 0; k < 3; ++k) {
                auto polled = loader.poll();
                auto again = loader.wait();
                ASSERT_TRUE(polled.ok && again.ok);
                EXPECT_EQ(polled.value, waited.value);
                EXPECT_EQ(again.value, waited.value);
            }
            EXPECT_EQ(gateRuns, c.withGate ? 1 : 0);
            EXPECT_EQ(waited.value->gate, c.withGate ? gate : nullptr);
            EXPECT_TRUE(waited.value->browse);
            EXPECT_EQ(waited.value->screen, "options");
        } else {
            for (int k = 0; k < 3; ++k) {
                auto polled = loader.poll();
                auto again = k == 0 ? std::move(waited) : loader.wait();
                EXPECT_FALSE(polled.ok);
                EXPECT_FALSE(again.ok);
                EXPECT_EQ(polled.error, c.expected);
                EXPECT_EQ(again.error, c.expected);
                EXPECT_EQ(polled.kind, 0);
            }
            EXPECT_EQ(gateRuns, c.gateFails ? 1 : 0);
            // A gate that failed leaves the loaded setup kept.
            EXPECT_EQ(loader.setup() != nullptr, c.gateFails);
        }
    }
}

TEST(MenuLoader, DestructionStopsTheReplayOrWaitsForTheLoad) {
    using Clock = std::chrono::steady_clock;
    // Never begun: at once, the load never called.
    {
        FakeLoad fake;
        const auto t0 = Clock::now();
        { MenuLoader loader(RaceOptions{}, "", "", nullptr, {}, fake.load()); }
        EXPECT_LT(Clock::now() - t0, 50ms);
        EXPECT_EQ(fake.calls, 0);
    }
    // During the replay: it notices the stop at its next batch.
    {
        FakeLoad fake;
        fake.batches = 1000;
        fake.each = 2ms;
        auto loader =
            std::make_unique<MenuLoader>(RaceOptions{}, "", "", nullptr, MenuLoader::GateMaker{}, fake.load());
        loader->begin();
        while (fake.batchesDone < 3) std::this_thread::sleep_for(1ms);
        loader.reset();
        EXPECT_LT(fake.batchesDone, 100);
    }
    // Past the replay: only when the whole load has ended.
    {
        FakeLoad fake;
        fake.tail = 150ms;
        auto loader =
            std::make_unique<MenuLoader>(RaceOptions{}, "", "", nullptr, MenuLoader::GateMaker{}, fake.load());
        loader->begin();
        while (fake.batchesDone < 1) std::this_thread::sleep_for(1ms);
        const auto t0 = Clock::now();
        loader.reset();
        EXPECT_GE(Clock::now() - t0, 100ms);
    }
}

TEST(MenuLoader, WaitSecondsCountFromTheFirstQuestion) {
    // A wait as the first question: about the worker's own time, not the time since construction.
    {
        FakeLoad fake;
        fake.tail = 40ms;
        MenuLoader loader(RaceOptions{}, "", "", nullptr, {}, fake.load());
        std::this_thread::sleep_for(150ms);
        ASSERT_TRUE(loader.wait().ok);
        EXPECT_GE(loader.workSeconds(), 0.035);
        EXPECT_LT(loader.waitSeconds(), 0.12);
        EXPECT_GE(loader.waitSeconds() + 0.01, loader.workSeconds());
    }
    // A poll that finds the result ready: the time since the first poll.
    {
        FakeLoad fake;
        MenuLoader loader(RaceOptions{}, "", "", nullptr, {}, fake.load());
        const auto first = loader.poll();
        ASSERT_TRUE(first.ok);
        std::this_thread::sleep_for(120ms);
        auto polled = loader.poll();
        ASSERT_TRUE(polled.ok);
        ASSERT_NE(polled.value, nullptr);
        EXPECT_GE(loader.waitSeconds(), 0.11);
        EXPECT_LT(loader.workSeconds(), 0.1);
    }
}

// ---- the career ------------------------------------------------------------------

// Assets light enough for the career: the executable with the new-record
// routine and the menus' tables, the game for its release row.
std::unique_ptr<MenuAssets> careerAssets() {
    test::SyntheticDisc disc;
    test::menu::addSyntheticNewRecord(disc);
    disc.putFloat(disc.row().menuTables[1], 4.0f);
    auto a = std::make_unique<MenuAssets>();
    auto game = assets::GameFiles::create(disc.fileSystem(), disc.row());
    EXPECT_TRUE(game.ok) << game.error;
    a->game = std::move(game.value);
    a->exe = disc.executableImage();
    auto tables = MenuTables::make(a->exe, disc.row());
    EXPECT_TRUE(tables.ok) << tables.error;
    a->tables = std::move(tables.value);
    return a;
}

career::CareerRecord namedRecord(const char* name, std::int8_t difficulty) {
    career::CareerRecord r{};
    std::strncpy(r.name.data(), name, r.name.size() - 1);
    r.difficulty = difficulty;
    return r;
}

void writeSlots(const std::filesystem::path& path, std::initializer_list<int> used) {
    career::CareerSlots slots;
    for (int s : used) {
        slots.slots[static_cast<std::size_t>(s)].used = true;
        slots.slots[static_cast<std::size_t>(s)].record = namedRecord(s == 0 ? "FIRST" : "SECOND", 1);
    }
    test::writeFile(path, career::writeCareerFile(slots));
}

TEST(MenuCareer, TheStartingRecordAndItsText) {
    test::TempDir dir;
    const std::string second = (dir / "second.vcar").string();
    const std::string both = (dir / "both.vcar").string();
    const std::string damaged = (dir / "damaged.vcar").string();
    writeSlots(second, {1});
    writeSlots(both, {0, 1});
    test::writeFile(damaged, std::string("VCAR but not a career"));
    const std::string folder = (dir / "folder.vcar").string();
    std::filesystem::create_directory(folder);
    const std::string missing = (dir / "missing.vcar").string();
    const std::string dangling = (dir / "dangling.vcar").string();
    std::filesystem::create_symlink(missing, dangling);
    const std::string noFolder = (dir / "none" / "career.vcar").string();
    const std::string hostile = (dir / "a\x1B[2J\x07\xC2\x9B.vcar").string();
    struct Case {
        std::string save;
        std::string career;
        std::string text; // empty: the load fails with `failure`
        bool fromSave;
        std::string name;
        std::string failure;
    };
    const Case cases[] = {
        {"", "", "a fresh record", false, "", ""},
        {"", (dir / "none.vcar").string(), "a fresh record", false, "", ""},
        {"", second, second + " (entry 2)", true, "SECOND", ""},
        // Unreadable: every slot answers 2, and the text says why.
        {"", damaged,
         "a fresh record (the career file " + damaged +
             " cannot be read (career file version 1953849888 is not known): the menus start with a fresh record, the "
             "file is "
             "kept as it is and the memory card does not save over it)",
         false, "", ""},
        {"", folder,
         "a fresh record (the career file " + folder + " cannot be read (" + folder +
             " is a folder, not a regular file): the menus start with a fresh record, the file is kept as it is and "
             "the memory card does not save over it)",
         false, "", ""},
        {both, second, both, true, "FIRST", ""},
        {second, "", "", false, "", "--save " + second + ": slot is empty"},
        {missing, "", "", false, "", "--save " + missing + ": the file is missing"},
        {dangling, "", "", false, "",
         "--save " + dangling + ": it is a symbolic link to " + missing + ", which is missing"},
        {noFolder, "", "", false, "",
         "--save " + noFolder + ": the file is missing: there is no folder " + dir.path().string() + "/none"},
        {hostile, "", "", false, "",
         "--save " + dir.path().string() + "/a\\x1B[2J\\x07\\xC2\\x9B.vcar: the file is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save + " | " + c.career);
        RaceOptions options;
        options.save = c.save;
        ::testing::internal::CaptureStderr();
        auto setup = setUpCareer(careerAssets(), options, c.career);
        const std::string err = ::testing::internal::GetCapturedStderr();
        if (c.text.empty()) {
            ASSERT_FALSE(setup.ok);
            EXPECT_EQ(setup.error, c.failure);
            continue;
        }
        ASSERT_TRUE(setup.ok) << setup.error;
        const MenuSetup& s = *setup.value;
        EXPECT_EQ(s.careerText, c.text);
        EXPECT_EQ(s.recordFromSave, c.fromSave);
        EXPECT_EQ(std::string(s.record.name.data()), c.name);
        EXPECT_EQ(s.store != nullptr, !c.save.empty() || !c.career.empty());
        // The shape line comes once per load.
        const std::string line = "menus: the new-record initialiser at 0x27A3E8 was checked by its shape";
        EXPECT_EQ(err.find(line), 0u) << err;
        EXPECT_EQ(err.find(line, 1), std::string::npos) << err;
        // A file that cannot be read is said on its own line too, for the terminal and the log.
        const bool unreadable = c.text.find("cannot be read") != std::string::npos;
        EXPECT_EQ(err.find("\ncareer: the career file " + c.career + " cannot be read (") != std::string::npos,
                  unreadable)
            << err;
        const auto& defaults = s.assets->tables->ext().careerDefaults;
        ASSERT_NE(defaults, nullptr);
        for (std::int8_t d = 0; d < 3; ++d) {
            const career::CareerRecord& r = defaults->records[static_cast<std::size_t>(d)];
            EXPECT_EQ(r.difficulty, d);
            // With --save the defaults are that record three times.
            EXPECT_EQ(std::string(r.name.data()), c.save.empty() ? "DRIVER" : c.name);
        }
    }
}

// A career file holding a record the game could never have written (won
// cars that are all second versions, which the VS car page never shows) is
// read like a slot that does not load: through --save its slot 0 fails the
// load, naming the file and the reason; as the run's own file it gives a
// fresh record whose text names the entry and the reason, and the store
// stays for the menus to save into. Such a record in a later slot is no
// bar to the first: the store refuses that slot when it is read, whether
// the card is the file or held in memory.
TEST(MenuCareer, ACareerFileTheGameCouldNotHaveWrittenIsReadLikeASlotThatDoesNotLoad) {
    test::TempDir dir;
    const std::string odd = (dir / "odd.vcar").string();
    const std::string oddFirst = (dir / "odd-first.vcar").string();
    const std::string good = (dir / "good.vcar").string();
    career::CareerSlots slots;
    for (std::size_t s : {0u, 1u}) {
        slots.slots[s].used = true;
        slots.slots[s].record = namedRecord(s == 0 ? "FIRST" : "SECOND", 1);
    }
    slots.slots[1].record.carState[2] = 2;
    slots.slots[1].record.carState[5] = 2;
    test::writeFile(odd, career::writeCareerFile(slots));
    career::CareerSlots swapped = slots;
    std::swap(swapped.slots[0], swapped.slots[1]);
    test::writeFile(oddFirst, career::writeCareerFile(swapped));
    slots.slots[1].record.carState[3] = 2; // a first version beside them: possible
    test::writeFile(good, career::writeCareerFile(slots));
    const std::string reason = "it owns only second versions of cars, which no car page can show";
    struct Case {
        std::string save;
        std::string career;
        std::string failure; // empty: loaded
        std::string text;    // the career's text when loaded
        bool fromSave;
    };
    const Case cases[] = {
        {odd, "", "", odd, true},
        {"", odd, "", odd + " (entry 1)", true},
        {oddFirst, "", "--save " + oddFirst + ": " + reason, "", false},
        {"", oddFirst, "", "a fresh record (" + oddFirst + ", entry 1: " + reason + ")", false},
        {good, "", "", good, true},
        {"", good, "", good + " (entry 1)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.save + " | " + c.career);
        RaceOptions options;
        options.save = c.save;
        ::testing::internal::CaptureStderr();
        auto setup = setUpCareer(careerAssets(), options, c.career);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(setup.ok, c.failure.empty());
        EXPECT_EQ(setup.error, c.failure);
        if (!setup.ok) continue;
        EXPECT_EQ(setup.value->careerText, c.text);
        EXPECT_EQ(setup.value->recordFromSave, c.fromSave);
        EXPECT_EQ(std::string(setup.value->record.name.data()), c.fromSave ? "FIRST" : "");
        EXPECT_NE(setup.value->store, nullptr) << "the menus can still save into the file";
    }
    FileSaveStore file(odd);
    career::MemorySaveStore memory(career::readCareerFile(career::writeCareerFile(slots)).value);
    slots.slots[1].record.carState[3] = 0;
    career::MemorySaveStore oddMemory(slots);
    for (career::SaveStore* store :
         {static_cast<career::SaveStore*>(&file), static_cast<career::SaveStore*>(&oddMemory)}) {
        EXPECT_EQ(store->slotState(1), 1) << "the slot is used";
        const auto loaded = store->load(1);
        EXPECT_FALSE(loaded.ok);
        EXPECT_EQ(loaded.error, reason);
        EXPECT_TRUE(store->load(0).ok) << "the other slot loads";
    }
    EXPECT_TRUE(memory.load(1).ok);
}

// A run nobody plays saves into a card in memory: seeded from its --save
// file, or empty without one, and the file is never written.
TEST(MenuCareer, RunsNobodyPlaysKeepTheCareerInMemory) {
    test::TempDir dir;
    const std::string both = (dir / "both.vcar").string();
    writeSlots(both, {0, 1});
    const std::string before = test::readFile(both);
    for (const std::string& save : {both, std::string()}) {
        SCOPED_TRACE(save);
        RaceOptions options;
        options.save = save;
        ::testing::internal::CaptureStderr();
        auto setup = setUpCareer(careerAssets(), options, "");
        ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(setup.ok) << setup.error;
        keepCareerInMemory(*setup.value);
        career::SaveStore& store = *setup.value->store;
        EXPECT_EQ(store.cannotRead(), !save.empty());
        EXPECT_EQ(store.slotState(0), save.empty() ? 0 : 1);
        EXPECT_EQ(store.slotState(1), save.empty() ? 0 : 1);
        ASSERT_TRUE(store.store(2, namedRecord("THIRD", 0)).ok);
        EXPECT_EQ(store.slotState(2), 1);
        EXPECT_TRUE(store.cannotRead());
        EXPECT_EQ(std::string(store.load(2).value.name.data()), "THIRD");
        if (!save.empty()) {
            EXPECT_EQ(std::string(store.load(0).value.name.data()), "FIRST");
        }
    }
    EXPECT_EQ(test::readFile(both), before) << "the --save file stays as it was";
    EXPECT_FALSE(std::filesystem::exists(both + ".bak"));
}

// A store whose used slot does not load.
struct DamagedStore final : career::SaveStore {
    std::uint8_t slotState(std::uint32_t slot) override { return slot == 1 ? 1 : 0; }
    core::Outcome<career::CareerRecord> load(std::uint32_t) override {
        return core::Outcome<career::CareerRecord>::failure("career file checksum differs");
    }
    core::Outcome<core::Done> store(std::uint32_t, const career::CareerRecord&) override { return core::Done{}; }
    std::uint8_t storeByte() override { return 0; }
    bool cannotRead() override { return false; }
    core::Outcome<core::Done> keepFolder() override { return core::Done{}; }
};

TEST(MenuCareer, FirstUsedEntryAndTheDefaultsRefusal) {
    DamagedStore damaged;
    const UsedEntry used = firstUsedEntry(damaged);
    EXPECT_FALSE(used.found);
    EXPECT_EQ(used.text, "entry 2: career file checksum differs");

    // A routine that does not pass its checks fails the defaults.
    test::SyntheticDisc disc;
    test::menu::addSyntheticNewRecord(disc);
    disc.put32(disc.row().newRecordRoutine + 4 * (disc.row().newRecordRoutineWords - 3), 0);
    auto defaults = makeRecordDefaults(disc.executableImage(), disc.row());
    ASSERT_FALSE(defaults.ok);
    EXPECT_EQ(defaults.error, "the new record's defaults: the new-record initialiser at 0x27A3E8 does not return "
                              "where its length says");
}

// ---- the assets on the synthetic disc -------------------------------------------

class MenuAssetsOnTheDisc : public test::DemoDiscSuite {};

TEST_F(MenuAssetsOnTheDisc, SheetOrderIndicesAndTheLatticeColour) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const MenuAssets& a = *loaded.value;
    // Every piece reads, the staff roll's fonts 18 and 19 with their grids.
    EXPECT_EQ(err, "");
    // The replay's sheets, the lattice, the blank band, the thirteen opening sheets.
    const auto& sheets = a.pictures.pictures;
    ASSERT_GE(a.latticeSheet, 1);
    EXPECT_EQ(a.modePack->sheet, static_cast<std::uint32_t>(a.latticeSheet) + 1);
    EXPECT_EQ(a.openingSheet, a.latticeSheet + 2);
    // Then the ending: three blank pages, the staff roll's fonts 18 and 19
    // (8 x 8 cells in 8 columns, 8 x 12 in 16), the picture run's four
    // cards and the grid, last.
    ASSERT_NE(a.endingPages, nullptr);
    const std::size_t pages = a.endingPages->firstTexture;
    EXPECT_EQ(pages, static_cast<std::size_t>(a.openingSheet) + 13);
    ASSERT_EQ(sheets.size(), pages + 3 + 2 + 4 + 1);
    EXPECT_EQ(sheets[pages + 3].width, 64u);
    EXPECT_EQ(sheets[pages + 3].height, 96u);
    EXPECT_EQ(sheets[pages + 4].width, 128u);
    EXPECT_EQ(sheets[pages + 4].height, 72u);

    // The art set names exactly those sheets.
    ASSERT_NE(a.art, nullptr);
    ASSERT_NE(a.pauseArt, nullptr);
    const MenuArt& art = a.art->art();
    auto ref = [](std::size_t index) { return pictureReference(static_cast<std::int32_t>(index)); };
    EXPECT_EQ(art.opening.firstSheet, ref(static_cast<std::size_t>(a.openingSheet)));
    EXPECT_EQ(art.lattice.picture, static_cast<std::uint32_t>(ref(static_cast<std::size_t>(a.latticeSheet))));
    EXPECT_EQ(art.lattice.width, assets::kLatticeWidth);
    EXPECT_TRUE(a.art->latticeLoaded());
    // The lattice's block: the 23 drawing floats and the colour word, byte for byte.
    auto latticeWords = readLatticeWords(a.exe, a.pictures.colours);
    ASSERT_TRUE(latticeWords.ok) << latticeWords.error;
    const LatticeBlock& block = a.art->lattice();
    EXPECT_EQ(std::memcmp(block.bytes.data(), latticeWords.value.values.data(), 92), 0);
    std::uint32_t colour = 0;
    std::memcpy(&colour, block.bytes.data() + 92, 4);
    EXPECT_EQ(colour, latticeWords.value.colour);
    EXPECT_EQ(block.word, latticeWords.value.flag ? 1u : 0u);
    ASSERT_EQ(art.modeBand.first.size(), 840u);
    EXPECT_EQ(art.modeBand.first[0], ref(a.modePack->sheet));
    EXPECT_EQ(art.modeBand.band, 42u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(art.endingTitle[k].picture, static_cast<std::uint32_t>(ref(pages + k))) << k;
    ASSERT_EQ(art.staffRollFonts.size(), 2u);
    EXPECT_EQ(art.staffRollFonts.at(18).picture, ref(pages + 3));
    EXPECT_EQ(art.staffRollFonts.at(19).picture, ref(pages + 4));
    ASSERT_EQ(art.ending.cards.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(art.ending.cards[k].picture, ref(pages + 5 + k)) << k;
    EXPECT_EQ(art.ending.backdrop, ref(pages + 9));
    EXPECT_EQ(art.ending.boxTableBase, 0x304218u);
    EXPECT_EQ(art.fonts.size(), kArtFonts);
    EXPECT_EQ(art.sprites.size(), a.pictures.menuSprites.size());
    EXPECT_EQ(art.variants.size(), a.pictures.menuSprites.size());
    EXPECT_EQ(art.courseCards, a.courseCards.get());
    EXPECT_EQ(art.letterScale, 0.75f);
    EXPECT_FALSE(art.roundModels.models.empty());
    // The figure, its pose counts in the kit's tables, the art set pointed at it.
    ASSERT_NE(a.figure, nullptr);
    EXPECT_EQ(a.tables->kit().figurePoseCounts, a.figure->setPoseCounts);
    EXPECT_NE(a.figure->setPoseCounts[0], 0u);
    EXPECT_EQ(a.art->figure(), a.figure.get());
    // The pause's set has the letters and the music player's art.
    EXPECT_EQ(a.pauseArt->art().letterScale, 0.75f);
    EXPECT_EQ(a.pauseArt->art().hud.present, 1);
    EXPECT_EQ(a.pauseArt->art().hud.fontAlternatives.size(), kArtFonts);
    // Both sets' pause sprite: the race side's box row with the 24 title
    // plates the disc uploads; the pause's window over the seven course
    // pictures from sprite 34, and the panel pictures of set 525.
    for (const MenuArtSet* set : {a.art.get(), a.pauseArt.get()}) {
        const HudSpriteSection& hud = set->art().hud;
        EXPECT_EQ(hud.pauseSprite.width, 398);
        EXPECT_EQ(hud.pauseSprite.height, 24);
        ASSERT_EQ(hud.references.size(), 24u);
        for (std::size_t k = 0; k < 24; ++k)
            EXPECT_EQ(hud.references[k], ref(static_cast<std::size_t>(a.pictures.titlePlatePictures[k]))) << k;
    }
    const HudSpriteSection& pauseHud = a.pauseArt->art().hud;
    EXPECT_EQ(pauseHud.windowRow, 34u);
    ASSERT_EQ(pauseHud.windowPictures.size(), 7u);
    for (std::size_t k = 0; k < 7; ++k) {
        ASSERT_GE(a.pictures.courseFilePictures[k], 0) << k;
        EXPECT_EQ(pauseHud.windowPictures[k], ref(static_cast<std::size_t>(a.pictures.courseFilePictures[k]))) << k;
    }
    ASSERT_EQ(pauseHud.panelPictures.size(), a.pictures.menuSprites.size());
    // Sprite 1 lies on the menus' texture (sprite 0 is the typed messages'
    // glyph sheet on the main menu's page).
    std::int32_t panel = -1;
    for (const assets::PictureUse& use : a.pictures.menuSprites[1].cellUses)
        if (assets::sourceEntry(a.pictures.sources[static_cast<std::size_t>(use.source)]) == 525u)
            panel = static_cast<std::int32_t>(ref(static_cast<std::size_t>(use.picture)));
    EXPECT_NE(panel, -1) << "chain 525 writes the menus' texture";
    EXPECT_EQ(pauseHud.panelPictures[1], panel);
    EXPECT_EQ(pauseHud.panelPictures[10], -1) << "sprite 10 is the second texture's, which 525 does not write";
    EXPECT_EQ(art.hud.windowRow, 0xFFFFFFFFu) << "the menus' set takes the pause sprite's words only";
    for (std::size_t k = pages; k < pages + 3; ++k) {
        EXPECT_EQ(sheets[k].width, a.endingPages->width);
        EXPECT_EQ(sheets[k].rgba, a.endingPages->blankPicture().rgba);
    }
    EXPECT_EQ(sheets.back().width, assets::kEndingGridWidth);
    EXPECT_EQ(sheets.back().height, assets::kEndingGridHeight);
    // The course cards with their view, and their counts in the kit's tables.
    ASSERT_NE(a.courseCards, nullptr);
    EXPECT_EQ(a.courseCards->projection[0], 512.0f);
    EXPECT_EQ(a.tables->kit().cardWords[0], 6u);
    EXPECT_EQ(a.tables->kit().cardSlots[13].list.size(), 3u);
    auto latticeTexture = assets::readLatticeTexture(*a.game, a.exe);
    ASSERT_TRUE(latticeTexture.ok) << latticeTexture.error;
    EXPECT_EQ(sheets[static_cast<std::size_t>(a.latticeSheet)].rgba, latticeTexture.value.rgba);
    const auto& band = sheets[a.modePack->sheet];
    EXPECT_EQ(band.width, 640u);
    EXPECT_EQ(band.height, 160u);
    EXPECT_EQ(band.rgba, std::vector<std::uint8_t>(640 * 160 * 4, 0));
    ASSERT_NE(a.textBank, nullptr);
    EXPECT_EQ(a.tables->kit().textBank, a.textBank.get());
    ASSERT_NE(a.turntableCounts, nullptr);
    EXPECT_EQ(a.turntableCounts->carPathFrames.size(), 21u);

    // The disc that does not hold the game.
    auto none = loadMenuAssets((dir_->path() / "nothing").string(), 1, {});
    ASSERT_FALSE(none.ok);
    EXPECT_EQ(none.error.rfind("the menus' disc: ", 0), 0u) << none.error;
}

// The synthetic disc copied, with one optional piece taken out of its
// executable: an archive entry emptied (its row keeps its sectors, so the
// table still reads), an entry that does not read (its unpacked size one
// more than it stores: a packing its bytes are not) or a word of code zeroed.
struct DiscPatch {
    enum Kind { Entry, Unreadable, Word } kind;
    std::uint32_t value; // the entry, or the word's address
};

std::filesystem::path patchedDisc(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const DiscPatch& patch) {
    std::filesystem::create_directories(to);
    for (const auto& file : std::filesystem::directory_iterator(from))
        std::filesystem::copy_file(file.path(), to / file.path().filename());
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    const std::filesystem::path exePath = to / std::string(row.bootFile);
    std::fstream exe(exePath, std::ios::in | std::ios::out | std::ios::binary);
    std::uint64_t offset = 0;
    std::vector<char> bytes(4, 0);
    if (patch.kind == DiscPatch::Entry) {
        offset = row.archiveTableOffset + 16ull * patch.value + 8; // stored and unpacked sizes
        bytes.assign(8, 0);
    } else if (patch.kind == DiscPatch::Unreadable) {
        offset = row.archiveTableOffset + 16ull * patch.value + 8;
        std::uint32_t stored = 0;
        exe.seekg(static_cast<std::streamoff>(offset));
        exe.read(reinterpret_cast<char*>(&stored), 4);
        stored += 1;
        std::memcpy(bytes.data(), &stored, 4);
        offset += 4;
    } else {
        std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(exe)), std::istreambuf_iterator<char>());
        auto image = assets::parseExecutable(std::move(file));
        EXPECT_TRUE(image.ok) << image.error;
        for (const auto& segment : image.value.segments)
            if (patch.value >= segment.address && patch.value + 4 <= segment.address + segment.fileSize)
                offset = segment.fileOffset + (patch.value - segment.address);
        EXPECT_NE(offset, 0u) << "the word lies in the executable's bytes";
    }
    exe.clear();
    exe.seekp(static_cast<std::streamoff>(offset));
    exe.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(exe.good());
    return to;
}

// Each optional piece taken out in turn: its one line, the load goes on,
// and the sheets after it move up.
// The mode band of the disc: the band sprite lays out a 640 x 160 band, and
// each of the fourteen items is a banner of its own that opens from the
// middle: transparent at the edges at frame 0, opaque throughout from frame
// 12 to 59.
TEST_F(MenuAssetsOnTheDisc, EveryModeBandItemIsABannerThatOpensFromTheMiddle) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    ::testing::internal::CaptureStderr();
    auto loaded = loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    const MenuAssets& a = *loaded.value;
    ASSERT_NE(a.modePack, nullptr);
    const MenuArt& art = a.art->art();
    ASSERT_GT(art.sprites.size(), art.modeBand.band);
    const ArtSprite& band = art.sprites[art.modeBand.band];
    EXPECT_EQ((std::array<std::int32_t, 4>{band.r0, band.r1, band.r2, band.r3}),
              (std::array<std::int32_t, 4>{1, 1, 640, 160}));
    const auto alpha = [](const assets::RgbaSheet& p, std::uint32_t x, std::uint32_t y) {
        return p.rgba[(std::size_t{y} * p.width + x) * 4 + 3];
    };
    std::vector<std::vector<std::uint8_t>> shown;
    for (std::uint32_t item = 0; item < 14; ++item) {
        for (const std::uint32_t frame : {12u, 59u}) {
            auto whole = a.modePack->picture({item, frame, false, true});
            ASSERT_TRUE(whole.ok) << whole.error;
            ASSERT_EQ(whole.value.rgba.size(), 640u * 160 * 4);
            bool opaque = true;
            for (std::size_t i = 3; i < whole.value.rgba.size(); i += 4) opaque = opaque && whole.value.rgba[i] == 255;
            EXPECT_TRUE(opaque) << item << " at " << frame;
            if (frame == 59) shown.push_back(std::move(whole.value.rgba));
        }
        auto opening = a.modePack->picture({item, 0, false, true});
        ASSERT_TRUE(opening.ok) << opening.error;
        EXPECT_EQ(alpha(opening.value, 0, 80), 0) << item;
        EXPECT_EQ(alpha(opening.value, 639, 80), 0) << item;
        EXPECT_EQ(alpha(opening.value, 320, 80), 255) << item;
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
        for (std::size_t j = i + 1; j < shown.size(); ++j) EXPECT_NE(shown[i], shown[j]) << i << " and " << j;
}

TEST_F(MenuAssetsOnTheDisc, EachOptionalPieceTakenOutPrintsItsLineAndShiftsTheLaterSheets) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    auto whole = loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ASSERT_TRUE(whole.ok) << whole.error;
    const MenuAssets& w = *whole.value;
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    struct Case {
        const char* name;
        DiscPatch patch;
        const char* line; // the start of the one line on standard error
        std::int32_t lattice, band, opening, pages;
        void (*also)(const MenuAssets&) = nullptr;
    };
    const std::int32_t l = w.latticeSheet;
    const std::int32_t pages = static_cast<std::int32_t>(w.endingPages->firstTexture);
    const Case cases[] = {
        {"information line",
         {DiscPatch::Entry, row.menuLayoutEntry},
         "menus: no information line (",
         l,
         l + 1,
         l + 2,
         pages},
        {"lattice", {DiscPatch::Word, row.latticeRegisterBuild}, "menus: no dot lattice (", -1, l, l + 1, pages - 1},
        {"mode band", {DiscPatch::Unreadable, row.modePictureEntry}, "menus: no mode band (", l, -1, l + 1, pages - 1},
        {"opening",
         {DiscPatch::Entry, row.openingPictureEntry},
         "menus: no opening pictures (",
         l,
         l + 1,
         -1,
         pages - 13},
        {"opening sprites",
         {DiscPatch::Word, row.openingSpriteTables[0] + 4},
         "menus: no opening sprites (",
         l,
         l + 1,
         l + 2,
         pages,
         [](const MenuAssets& a) {
             EXPECT_FALSE(a.art->art().opening.sprites.has_value()) << "the opening without its sprite tables";
         }},
        {"letters",
         {DiscPatch::Entry, row.letterFirstEntry},
         "menus: no 3D letters (",
         l,
         l + 1,
         l + 2,
         pages,
         [](const MenuAssets& a) {
             for (const MenuArtSet* set : {a.art.get(), a.pauseArt.get()}) {
                 EXPECT_TRUE(set->art().letterSets[0].letters.empty()) << "no letters in either set";
                 EXPECT_EQ(set->art().letterScale, 1.0f);
             }
         }},
        {"turntable counts",
         {DiscPatch::Entry, row.turntableCarPathFirst},
         "menus: no turntable frame counts (",
         l,
         l + 1,
         l + 2,
         pages},
        {"figure", {DiscPatch::Entry, row.menuFigureEntry}, "menus: no silhouette (", l, l + 1, l + 2, pages},
        {"round models",
         {DiscPatch::Entry, row.modelsSqueezeEntry},
         "menus: no round models (",
         l,
         l + 1,
         l + 2,
         pages},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto disc =
            patchedDisc(dir_->path() / "disc", dir_->path() / ("patched-" + std::to_string(n++)), c.patch);
        ::testing::internal::CaptureStderr();
        auto loaded = loadMenuAssets(disc.string(), 2, {});
        const std::string err = ::testing::internal::GetCapturedStderr();
        std::filesystem::remove_all(disc);
        ASSERT_TRUE(loaded.ok) << loaded.error;
        const MenuAssets& a = *loaded.value;
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(a.latticeSheet, c.lattice);
        EXPECT_EQ(a.modePack ? static_cast<std::int32_t>(a.modePack->sheet) : -1, c.band);
        EXPECT_EQ(a.openingSheet, c.opening);
        ASSERT_NE(a.endingPages, nullptr);
        EXPECT_EQ(static_cast<std::int32_t>(a.endingPages->firstTexture), c.pages);
        // The art set names the sheets where they now are.
        EXPECT_EQ(a.art->art().opening.firstSheet, pictureReference(c.opening));
        EXPECT_EQ(a.art->art().endingTitle[0].picture, static_cast<std::uint32_t>(pictureReference(c.pages)));
        EXPECT_EQ(a.art->latticeLoaded(), c.lattice >= 0);
        if (c.band >= 0) {
            EXPECT_EQ(a.art->art().modeBand.first[0], pictureReference(c.band));
        } else {
            EXPECT_TRUE(a.art->art().modeBand.first.empty());
        }
        if (c.also != nullptr) c.also(a);
    }
}

// The lattice's texel rows span the factor of its texture that the
// executable's word after the texture holds: 0.6 on the disc, 0 once that
// word is cleared (nothing else of the lattice changes).
TEST_F(MenuAssetsOnTheDisc, TheLatticesFactorIsTheExecutablesWordAfterItsTexture) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const assets::ReleaseRow& row = assets::kReleaseTable[0];
    auto whole = loadMenuAssets((dir_->path() / "disc").string(), 2, {});
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.value->art->art().lattice.factor, 0.6f);
    const auto disc =
        patchedDisc(dir_->path() / "disc", dir_->path() / "patched-factor", {DiscPatch::Word, row.latticeWord});
    auto cleared = loadMenuAssets(disc.string(), 2, {});
    std::filesystem::remove_all(disc);
    ASSERT_TRUE(cleared.ok) << cleared.error;
    EXPECT_TRUE(cleared.value->art->latticeLoaded());
    EXPECT_EQ(cleared.value->art->art().lattice.factor, 0.0f);
}

// Without the race-side tables: their one line, the pause without the
// music player's art (its letters still there), and the load goes on.
TEST_F(MenuAssetsOnTheDisc, WithoutTheRaceSideTablesThePauseHasNoMusicPlayersArt) {
    if (dir_ == nullptr) GTEST_SKIP() << "run through ctest, which names the build folder";
    const std::string disc = (dir_->path() / "disc").string();
    auto game = assets::openGame(disc, {});
    ASSERT_TRUE(game.ok) << game.error;
    const assets::ReleaseRow& row = *game.value->release;
    auto boot = assets::readGameFile(*game.value->files, row.bootFile);
    ASSERT_TRUE(boot.ok) << boot.error;
    auto exe = assets::parseExecutable(std::move(boot.value));
    ASSERT_TRUE(exe.ok) << exe.error;
    // The segment that holds the tables' first word, cut in two around it.
    std::vector<assets::ExecutableImage::Segment> segments;
    for (const auto& s : exe.value.segments) {
        const std::uint32_t at = row.raceSideWords;
        if (at < s.address || at + 4 > s.address + s.fileSize) {
            segments.push_back(s);
            continue;
        }
        const std::uint32_t before = at - s.address;
        if (before > 0) segments.push_back({s.address, s.fileOffset, before, before});
        if (s.fileSize > before + 4)
            segments.push_back({at + 4, s.fileOffset + before + 4, s.fileSize - before - 4, s.memorySize - before - 4});
    }
    exe.value.segments = std::move(segments);
    ::testing::internal::CaptureStderr();
    auto loaded = makeMenuAssets(disc, std::move(game.value), std::move(exe.value), 2, {});
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(err.rfind("menus: the race's pause helpers have no tables (the race-side tables: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const HudSpriteSection& hud = loaded.value->pauseArt->art().hud;
    EXPECT_EQ(hud.present, 0);
    EXPECT_TRUE(hud.musicRows.empty());
    EXPECT_FALSE(loaded.value->pauseArt->art().letterSets[0].letters.empty()) << "the letters still read";
}

TEST(MenuAssets, TheLatticeWordsColour125) {
    test::SyntheticDisc disc;
    const assets::ExecutableImage image = disc.executableImage();
    std::vector<std::uint32_t> colours(125, 0xAB);
    auto words = readLatticeWords(image, colours);
    ASSERT_TRUE(words.ok) << words.error;
    EXPECT_EQ(words.value.colour, 0u);
    colours.push_back(0x12345678u);
    EXPECT_EQ(readLatticeWords(image, colours).value.colour, 0x12345678u);
    EXPECT_EQ(words.value.values[22], -1800.0f);
    EXPECT_FALSE(words.value.flag);
}

} // namespace
} // namespace varnel::host::menu_loader_test
