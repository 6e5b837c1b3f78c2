#include "flow/race_pause.hpp"

#include "host/menu_sound/menu_sound_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::host {
namespace {

using ui::menu::MenuResult;
using ui::menu::MenuWork;

// A registry whose "pause_game" row answers `result` and leaves `music` in
// its pool word 8; it notes the words it was run with.
struct PauseRegistry {
    MenuResult result;
    std::uint32_t music = 0;
    std::vector<std::uint32_t> seen;
    bool keys = false;
    ui::menu::KitTables tables;

    PauseRegistry() {
        tables.rows.push_back({"other", {}});
        tables.rows.push_back({"pause_game", [this](MenuResult& out, ui::menu::kit::Kit& kit, int row) {
                                   ui::menu::MenuWork& work = *kit.work;
                                   seen = {work.word(64),    work.word(106),        work.word(107),   work.word(109),
                                           work.word(21059), work.word(21059 + 87), work.pool(row, 8)};
                                   EXPECT_EQ(tables.trace, kit.services->trace);
                                   keys = kit.services->keysLast;
                                   work.pool(row, 8) = music;
                                   work.word(1) = 21;
                                   work.word(10) = 22;
                                   work.word(28) = 23;
                                   out = result;
                               }});
    }
};

TEST(GamePause, TurnsEachResultKindIntoTheRacesAnswerAndReportsAnUnknownOneOnce) {
    struct Case {
        MenuResult result;
        RacePauseResult expected;
        bool quits;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0, -1}, false}, {{0, 16}, {3, 16, -1}, false}, {{1, 0}, {0, 0, -1}, false},
        {{2, 0}, {1, 0, 7}, false},  {{2, 2}, {1, 2, -1}, false},   {{2, 4}, {1, 4, -1}, true},
        {{2, 9}, {0, 0, -1}, false}, {{3, 0}, {2, 0, -1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result.kind) + "/" + std::to_string(c.result.word(1)));
        PauseRegistry registry;
        registry.result = c.result;
        registry.music = 7;
        std::int32_t music = 3;
        std::vector<QuitLeave> quits;
        GamePause pause({&registry.tables, nullptr, {}, nullptr, &music, false, nullptr, [&](const QuitLeave& leave) {
                             quits.push_back(leave);
                         }});
        EXPECT_EQ(pause.layer(), nullptr);
        pause.open();
        PauseFacts facts{5, 6, {}};
        facts.block.words[0] = 0xA0;
        facts.block.words[87] = 0xA7;
        // Every other case is played with the keyboard.
        facts.keysLast = (&c - cases) % 2 == 1;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pause.runFrame(facts), c.expected);
        EXPECT_EQ(pause.runFrame(facts), c.expected);
        EXPECT_EQ(registry.keys, facts.keysLast) << "the keyboard's use reaches the pause's row";
        const std::string err = ::testing::internal::GetCapturedStderr();
        const bool unknown = c.result.kind == 1 || (c.result.kind == 2 && c.result.word(1) == 9);
        EXPECT_EQ(err, unknown ? "pause: the screen ended with a result the race does not know (" +
                                     std::to_string(c.result.word(1)) + "); the pause goes on\n"
                               : "");
        // The music word as the pause left it; the open put the game's in.
        EXPECT_EQ(registry.seen, (std::vector<std::uint32_t>{0x20001, 5, 6, 1, 0xA0, 0xA7, 7}));
        EXPECT_EQ(music, 7);
        ASSERT_EQ(quits.size(), c.quits ? 2u : 0u);
        if (c.quits) {
            EXPECT_EQ((std::vector<std::uint32_t>{quits[0].word1, quits[0].word10, quits[0].word28}),
                      (std::vector<std::uint32_t>{21, 22, 23}));
        }
        ASSERT_NE(pause.layer(), nullptr);
        EXPECT_TRUE(pause.layer()->pause);
        EXPECT_EQ(pause.workWord(8), MenuWork::poolStart(1) + 8);
    }
}

// The game's music word takes what the pause leaves when it is a track or
// none; a word outside -1 to 13 is taken as none, so a race restarted from
// it plays no music, while the answer keeps the word the page left.
TEST(GamePause, AMusicWordThatIsNoTrackIsTakenAsNone) {
    for (const auto& [left, taken] : {std::pair{13, 13}, std::pair{-1, -1}, std::pair{14, -1}, std::pair{-5, -1}}) {
        SCOPED_TRACE(left);
        PauseRegistry registry;
        registry.result = {2, 0};
        registry.music = static_cast<std::uint32_t>(left);
        std::int32_t music = 3;
        GamePause pause({&registry.tables, nullptr, {}, nullptr, &music, true, nullptr, {}});
        pause.open();
        EXPECT_EQ(pause.runFrame(PauseFacts{}), (RacePauseResult{1, 0, left}));
        EXPECT_EQ(music, taken);
    }
}

TEST(GamePause, WithoutItsRowEveryFrameIsNotPortedAndQuietKeepsTheUnknownSilent) {
    std::int32_t music = 4;
    ui::menu::KitTables none;
    GamePause pause({&none, nullptr, {}, nullptr, &music, false, nullptr, {}});
    pause.open();
    EXPECT_EQ(pause.runFrame({}), (RacePauseResult{2, 0, -1}));
    EXPECT_EQ(music, 4);
    EXPECT_NE(pause.layer(), nullptr);
    EXPECT_EQ(pause.soundOutput(), nullptr);

    PauseRegistry registry;
    registry.result = {2, 77};
    GamePause quiet({&registry.tables, nullptr, {}, nullptr, &music, true, nullptr, {}});
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(quiet.runFrame({}), (RacePauseResult{0, 0, -1}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(GamePause, EnterCarriesAtMost256ColourWordsAndHidesTheLayer) {
    std::vector<std::uint32_t> colours(300);
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = 0x1000 + static_cast<std::uint32_t>(i);
    std::int32_t music = -1;
    ui::menu::KitTables none;
    GamePause pause({&none, nullptr, colours, nullptr, &music, false, nullptr, {}});
    pause.runFrame({});
    pause.enter();
    EXPECT_EQ(pause.layer(), nullptr);
    EXPECT_EQ(pause.work().word(138), 0x1000u);
    EXPECT_EQ(pause.work().word(138 + 255), 0x1000u + 255);
    EXPECT_EQ(pause.work().word(138 + 256), 0u);
    EXPECT_EQ(pause.work().word(88), 3u);
    EXPECT_EQ(pause.work().word(469), 128u);
}

// A new pause holds the menus' work as its entry leaves it, before any call:
// the image's start values, the colour words and word 88 at 3; entering
// again starts from those once more.
TEST(GamePause, ANewPauseStartsFromTheEnteredWork) {
    std::int32_t music = -1;
    ui::menu::KitTables none;
    GamePause pause({&none, nullptr, {0x1234, 0x5678}, nullptr, &music, false, nullptr, {}});
    EXPECT_EQ(pause.work().word(469), 128u);
    EXPECT_EQ(pause.work().word(487), 8u);
    EXPECT_EQ(pause.work().word(138), 0x1234u);
    EXPECT_EQ(pause.work().word(139), 0x5678u);
    EXPECT_EQ(pause.work().word(88), 3u);

    // Entering again starts the work over: what a frame wrote is gone.
    ui::menu::KitTables tables;
    tables.rows.push_back({"pause_game", [](MenuResult&, ui::menu::kit::Kit& kit, int) {
                               kit.work->word(469) = 5;
                               kit.work->word(300) = 9;
                           }});
    GamePause again({&tables, nullptr, {}, nullptr, &music, false, nullptr, {}});
    again.runFrame({});
    ASSERT_EQ(again.work().word(300), 9u);
    again.enter();
    EXPECT_EQ(again.work().word(300), 0u);
    EXPECT_EQ(again.work().word(469), 128u);
}

// Each paused frame draws on a trace of its own: the frame's calls only,
// numbered from the start again, so a thing drawn on every frame keeps its
// record's sequence.
TEST(GamePause, EachFrameDrawsOnAFreshTrace) {
    ui::menu::KitTables tables;
    tables.rows.push_back({"pause_game", [](MenuResult&, ui::menu::kit::Kit& kit, int) {
                               kit.drawText(0x100, 0, 10, 20, 0x300000, 0x80FFFFFF);
                               kit.drawText(0x100, 0, 10, 40, 0x300000, 0x80FFFFFF);
                           }});
    std::int32_t music = -1;
    GamePause pause({&tables, nullptr, {}, nullptr, &music, false, nullptr, {}});
    pause.open();
    std::vector<std::vector<std::uint16_t>> sequences;
    for (int frame = 0; frame < 3; ++frame) {
        pause.runFrame({});
        ASSERT_NE(pause.layer(), nullptr);
        std::vector<std::uint16_t> frameSequences;
        for (const auto& call : pause.layer()->trace->calls) frameSequences.push_back(call.sequence);
        sequences.push_back(frameSequences);
    }
    EXPECT_EQ(sequences[0].size(), 2u);
    EXPECT_EQ(sequences[1], sequences[0]);
    EXPECT_EQ(sequences[2], sequences[0]);
}

TEST(GamePause, EscapeActsAsBackOnlyWhilePaused) {
    ControlState escape = ControlState::neutral();
    escape.fields[11] = 1;
    ControlState back = ControlState::neutral();
    back.fields[10] = 1;
    const auto padsOf = [](const ControlState& controls, bool paused) {
        std::int32_t music = -1;
        ui::menu::KitTables none;
        GamePause pause({&none, nullptr, {}, nullptr, &music, false, nullptr, {}});
        return pause.step(controls, paused);
    };
    EXPECT_EQ(padsOf(escape, true), padsOf(back, true));
    EXPECT_NE(padsOf(back, true)[0].pressed, 0);
    EXPECT_EQ(padsOf(escape, false), padsOf(ControlState::neutral(), false));
}

// The menus' sound is the pause's only while attached: its frames see it,
// it draws from the pause's random word during a tick, and its output goes
// into the pause's vector until the pause lets it go.
TEST(GamePause, TheMenusSoundIsThePausesOnlyWhileAttached) {
    auto sound = fixtureMenuSound();
    std::vector<MenuSound*> seen;
    ui::menu::KitTables tables;
    tables.rows.push_back({"pause_game", [&](MenuResult&, ui::menu::kit::Kit& kit, int) {
                               MenuSound* played = static_cast<HostMenuServices*>(kit.services->services)->sound;
                               seen.push_back(played);
                               if (played != nullptr) played->cue(10, 100, 0);
                           }});
    std::int32_t music = -1;
    GamePause pause({&tables, nullptr, {}, nullptr, &music, false, sound.get(), {}});
    std::vector<std::int16_t>* output = pause.soundOutput();
    ASSERT_NE(output, nullptr);
    pause.beginSoundTick();
    pause.runFrame({});
    pause.endSoundTick();
    EXPECT_TRUE(output->empty());

    pause.attachSound();
    for (int tick = 0; tick < 3; ++tick) {
        pause.beginSoundTick();
        EXPECT_NE(sound->randomWord, nullptr);
        pause.runFrame({});
        pause.endSoundTick();
        EXPECT_EQ(sound->randomWord, nullptr);
    }
    pause.beginSoundTick();
    EXPECT_FALSE(output->empty()) << "the mixed ticks went into the pause's vector";
    pause.endSoundTick();
    pause.detachSound();
    EXPECT_TRUE(output->empty());
    EXPECT_TRUE(sound->tickEvents().sounds.empty()) << "the pause's last requests go with it";
    // Let go, the sound's ticks no longer reach the pause's vector.
    sound->flushTick();
    sound->cue(10, 100, 0);
    sound->endTick();
    EXPECT_TRUE(output->empty());
    pause.runFrame({});
    EXPECT_EQ(seen, (std::vector<MenuSound*>{nullptr, sound.get(), sound.get(), sound.get(), nullptr}));
}

// The codes beside the ones the race knows are no answer: the kind-0 code 16
// alone asks for the pause's page, and of the exits only 0, 2 and 4 end the
// pause; the others are reported once and the pause goes on.
TEST(GamePause, ACodeBesideAKnownOneIsNoAnswer) {
    struct Case {
        MenuResult result;
        bool reported;
    };
    const Case cases[] = {{{0, 15}, false}, {{0, 17}, false}, {{2, 1}, true},
                          {{2, 3}, true},   {{2, 5}, true},   {{4, 0}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result.kind) + "/" + std::to_string(c.result.word(1)));
        PauseRegistry registry;
        registry.result = c.result;
        std::int32_t music = 3;
        int quits = 0;
        GamePause pause(
            {&registry.tables, nullptr, {}, nullptr, &music, false, nullptr, [&](const QuitLeave&) { ++quits; }});
        pause.open();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pause.runFrame(PauseFacts{}), (RacePauseResult{0, 0, -1}));
        EXPECT_EQ(!::testing::internal::GetCapturedStderr().empty(), c.reported);
        EXPECT_EQ(quits, 0);
    }
}

// Opening clears the first five words of the page's pool and no more, and
// puts the game's music word in word 8.
TEST(GamePause, OpenClearsTheFirstFivePoolWordsOnly) {
    PauseRegistry registry;
    registry.result = {0, 0};
    registry.music = 9;
    std::int32_t music = 6;
    GamePause pause({&registry.tables, nullptr, {}, nullptr, &music, true, nullptr, {}});
    // A frame of the page leaves words 0 to 7 set; the next open clears 0 to 4.
    registry.tables.rows[1].handler = [](MenuResult& out, ui::menu::kit::Kit& kit, int row) {
        for (std::size_t i = 0; i < 8; ++i) kit.work->pool(row, i) = 0x50 + static_cast<std::uint32_t>(i);
        out = {};
    };
    pause.open();
    pause.runFrame(PauseFacts{});
    music = 6;
    pause.open();
    const std::vector<std::uint32_t> expected = {0, 0, 0, 0, 0, 0x55, 0x56, 0x57, 6};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(pause.work().word(pause.workWord(i)), expected[i]) << "pool word " << i;
}

// A paused frame with nothing pressed presses nothing: only back or
// escape is back.
TEST(GamePause, ANeutralPausedFramePressesNothing) {
    std::int32_t music = -1;
    ui::menu::KitTables none;
    GamePause pause({&none, nullptr, {}, nullptr, &music, false, nullptr, {}});
    const GamePause::Pads pads = pause.step(ControlState::neutral(), true);
    EXPECT_EQ(pads[0].pressed, 0);
    EXPECT_EQ(pads[0].cancel, 0);
}

// The page's frame sees the pause's copy of the career when there is one
// and none without; the registry's trace is given back after the frame.
TEST(GamePause, TheFrameSeesTheCareerAndGivesTheTraceBack) {
    for (const bool withCareer : {true, false}) {
        PauseRegistry registry;
        registry.result = {0, 0};
        career::CareerRecord record{};
        record.name[0] = 'P';
        std::vector<const career::CareerRecord*> seen;
        registry.tables.rows[1].handler = [&](MenuResult& out, ui::menu::kit::Kit& kit, int) {
            seen.push_back(kit.services->career);
            out = {};
        };
        ui::menu::kit::CallTrace before;
        registry.tables.trace = &before;
        std::int32_t music = -1;
        GamePause pause({&registry.tables, nullptr, {}, withCareer ? &record : nullptr, &music, true, nullptr, {}});
        pause.open();
        pause.runFrame(PauseFacts{});
        ASSERT_EQ(seen.size(), 1u);
        if (withCareer) {
            ASSERT_NE(seen[0], nullptr);
            EXPECT_NE(seen[0], &record) << "the pause's own copy";
            EXPECT_EQ(seen[0]->name[0], 'P');
        } else {
            EXPECT_EQ(seen[0], nullptr);
        }
        EXPECT_EQ(registry.tables.trace, &before);
    }
}

// Attaching gives the pause a fresh set-up of the menus' sound: a failure
// the menus' sound kept (which silences it) and the bank groups it had
// loaded are gone, and the pause's own cue sounds into the pause's vector.
TEST(GamePause, AttachingSetsTheMenusSoundUpAfresh) {
    auto sound = fixtureMenuSound();
    sound->loadBankGroup(909, 3);
    ASSERT_FALSE(sound->bankGroups().empty());
    sound->cue(1387, 100, 0);
    ASSERT_FALSE(sound->firstFailure().empty()) << "the menus' sound is silent";
    ui::menu::KitTables tables;
    bool first = true;
    tables.rows.push_back({"pause_game", [&](MenuResult&, ui::menu::kit::Kit& kit, int) {
                               MenuSound* played = static_cast<HostMenuServices*>(kit.services->services)->sound;
                               if (first) played->loadBank(909);
                               played->cue(10, 100, 0);
                               first = false;
                           }});
    std::int32_t music = -1;
    GamePause pause({&tables, nullptr, {}, nullptr, &music, false, sound.get(), {}});
    pause.attachSound();
    EXPECT_EQ(sound->firstFailure(), "");
    EXPECT_TRUE(sound->bankGroups().empty());
    for (int tick = 0; tick < 4; ++tick) {
        pause.beginSoundTick();
        pause.runFrame({});
        pause.endSoundTick();
    }
    pause.beginSoundTick();
    std::size_t heard = 0;
    for (const std::int16_t s : *pause.soundOutput()) heard += s != 0 ? 1 : 0;
    EXPECT_GT(heard, 0u) << "the pause's cue sounds; " << pause.soundOutput()->size() << " samples";
    pause.endSoundTick();
    pause.detachSound();
}

TEST(LatePause, ForwardsToTheAttachedPauseAndWithoutOneBreaksTheRule) {
    LatePause late;
    EXPECT_DEATH(late.open(), "contract violated: the race has no pause: the menus' arrival attaches the game's "
                              "pause before any race is entered");
    std::int32_t music = -1;
    ui::menu::KitTables none;
    GamePause pause({&none, nullptr, {}, nullptr, &music, false, nullptr, {}});
    late.attach(&pause);
    EXPECT_EQ(late.layer(), nullptr);
    EXPECT_EQ(late.runFrame({}), (RacePauseResult{2, 0, -1}));
    EXPECT_EQ(late.layer(), pause.layer());
    EXPECT_EQ(pause.frames(), 1u);
}

} // namespace
} // namespace varnel::host
