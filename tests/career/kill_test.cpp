// A process killed at any instant of its saves leaves every file readable,
// as the old or the new one, and the career's ".bak" as the one before.
#include "career/career_file.hpp"
#include "core/files.hpp"
#include "replay/flow_track.hpp"
#include "replay/last_race.hpp"
#include "replay/race_start.hpp"
#include "replay/replay_file.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kIterations = 6;

// What iteration i of the child saves: slot i % 3 holds a record named for i.
career::CareerRecord recordFor(int i) {
    career::CareerRecord r{};
    r.name[0] = static_cast<char>('A' + i);
    r.progress = static_cast<std::int8_t>(i % 7);
    r.distance = static_cast<std::uint32_t>(1000 * i);
    return r;
}
Bytes careerAfter(int i) {
    career::CareerSlots card{};
    for (int k = 0; k <= i; ++k) {
        card.slots[static_cast<std::size_t>(k % 3)] = {recordFor(k), true};
        const auto progress = recordFor(k).progress;
        if (progress >= 5 && card.extraByte == 0)
            card.extraByte = 1;
        else if (progress < 5 && card.extraByte == 1)
            card.extraByte = 0;
    }
    return career::writeCareerFile(card);
}
Bytes replayFor(int i) {
    host::ReplayFile f{};
    f.port_count = 2;
    f.record_size = 20;
    f.extra_size = 1;
    f.race_start = host::raceStartWords(host::RaceStart{});
    f.controls = Bytes(184, 0);
    f.inputs = Bytes(41 * static_cast<std::size_t>(200 * (i + 1)), static_cast<std::uint8_t>(i));
    return host::writeReplayFile(f).value;
}
Bytes flowFor(int i) {
    host::FlowTrack t{};
    t.version = "1.3.1";
    t.endTick = static_cast<std::uint64_t>(i);
    return host::writeFlowTrack(t);
}

// The child's loop: store a slot, record race i + 1 (to its numbered --record
// file and the last race's file), save a flow; a byte on the pipe after each
// iteration. With a seam, it kills itself at that stage of
// that write.
[[noreturn]] void childSaves(const std::filesystem::path& dir, int pipeOut, int killWrite, core::WriteStage killStage) {
    int writes = 0;
    if (killWrite >= 0) {
        core::setWriteStageSeam([&](core::WriteStage stage) {
            if (stage == killStage && writes == killWrite) ::raise(SIGKILL);
            if (stage == core::WriteStage::Renamed) ++writes;
            return true;
        });
    }
    host::FileSaveStore store((dir / "career.vcar").string());
    for (int i = 0; i < kIterations; ++i) {
        if (!store.store(static_cast<std::uint32_t>(i % 3), recordFor(i)).ok) ::_exit(3);
        const host::RecordingReport report =
            host::recordingResult((dir / "try.vrpl").string(), (dir / "last_race.vrpl").string(),
                                  static_cast<std::uint32_t>(i + 1), core::Outcome<Bytes>(replayFor(i)));
        if (!report.recordError.empty() || !report.warnings.empty()) ::_exit(4);
        if (!core::writeBytesAtomically((dir / "run.vflw").string(), flowFor(i)).ok) ::_exit(5);
        const char done = 1;
        if (::write(pipeOut, &done, 1) != 1) ::_exit(6);
    }
    ::_exit(0);
}

// Index of the bytes among the candidates, or -1.
template <typename Make> int whichOf(const Bytes& bytes, Make make) {
    for (int i = 0; i < kIterations; ++i)
        if (make(i) == bytes) return i;
    return -1;
}

void checkFiles(const std::filesystem::path& dir, const std::string& run) {
    SCOPED_TRACE(run);
    const auto career = core::readFileBytes((dir / "career.vcar").string());
    if (career.ok) {
        EXPECT_TRUE(career::readCareerFile(career.value).ok);
        const int now = whichOf(career.value, careerAfter);
        ASSERT_GE(now, 0) << "the career file is one that was saved";
        const auto bak = core::readFileBytes((dir / "career.vcar.bak").string());
        if (now == 0) {
            if (bak.ok) {
                EXPECT_EQ(whichOf(bak.value, careerAfter), 0) << "the second store was under way";
            }
        } else {
            ASSERT_TRUE(bak.ok);
            const int before = whichOf(bak.value, careerAfter);
            EXPECT_TRUE(before == now - 1 || before == now) << now << " " << before;
        }
    } else {
        EXPECT_FALSE(std::filesystem::exists(dir / "career.vcar.bak"));
    }
    if (const auto replay = core::readFileBytes((dir / "last_race.vrpl").string()); replay.ok) {
        EXPECT_TRUE(host::readReplayFile(replay.value).ok);
        EXPECT_GE(whichOf(replay.value, replayFor), 0);
    }
    // Each race's own --record file is there whole or not at all.
    for (int i = 0; i < kIterations; ++i) {
        const std::string path =
            host::numberedRecordingPath((dir / "try.vrpl").string(), static_cast<std::uint32_t>(i + 1));
        if (const auto numbered = core::readFileBytes(path); numbered.ok) {
            EXPECT_TRUE(host::readReplayFile(numbered.value).ok) << path;
            EXPECT_EQ(numbered.value, replayFor(i)) << path;
        }
    }
    if (const auto flow = core::readFileBytes((dir / "run.vflw").string()); flow.ok) {
        EXPECT_TRUE(host::readFlowTrack(flow.value).ok);
        EXPECT_GE(whichOf(flow.value, flowFor), 0);
    }
}

// Runs the child until it is killed (or ends), killing it itself after
// `iterations` finished iterations when no seam kills it first.
void runChild(const std::filesystem::path& dir, int iterations, int killWrite, core::WriteStage stage) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        childSaves(dir, pipeEnds[1], killWrite, stage);
    }
    ::close(pipeEnds[1]);
    char done = 0;
    for (int k = 0; k < iterations && ::read(pipeEnds[0], &done, 1) == 1; ++k) {}
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);
    EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
}

TEST(KilledSaves, AKillAtEachStageOfEachWriteLeavesReadableFiles) {
    // Each iteration makes five atomic writes: the ".bak", the career, the
    // numbered recording, the last race and the flow.
    for (int write = 0; write < 5 * 3; ++write) {
        for (const auto stage :
             {core::WriteStage::PartlyWritten, core::WriteStage::Flushed, core::WriteStage::Renamed}) {
            test::TempDir dir;
            runChild(dir.path(), kIterations, write, stage);
            checkFiles(dir.path(), "write " + std::to_string(write) + " stage " + std::to_string(int(stage)));
        }
    }
}

TEST(KilledSaves, AKillAtARandomMomentLeavesReadableFiles) {
    std::mt19937 random(20261216);
    for (int run = 0; run < 30; ++run) {
        test::TempDir dir;
        runChild(dir.path(), static_cast<int>(random() % kIterations), -1, core::WriteStage::PartlyWritten);
        checkFiles(dir.path(), "run " + std::to_string(run));
    }
}

} // namespace
} // namespace varnel
