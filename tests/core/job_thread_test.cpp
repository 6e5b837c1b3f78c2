/*
 * Checks how a JobThread starts its worker, runs posted jobs one at a time and hands a job's
 * exception to the next post or waitIdle. Jobs record into locals captured by reference, so the
 * tests wait, stop or destroy the JobThread before they read the results. Promises hold a job open
 * so that a post or stop from another thread can meet it unfinished.
 */
#include "core/job_thread.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <thread>

namespace varnel::core {
namespace {

// Linux lists one entry per live thread of the process there, so threads of other owners count
// too; only a difference between two calls means something.
std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

// Posts a job and tells whether it ran.
bool runsAJob(JobThread& jobs) {
    bool ran = false;
    jobs.post([&] { ran = true; });
    jobs.waitIdle();
    return ran;
}

// An exception that remembers where it was made, to tell the thrown object
// from a copy of it.
struct Marked : std::runtime_error {
    // A copy goes through the implicit copy constructor, which leaves *where alone, so the stored
    // address stays that of the first object.
    explicit Marked(const Marked** where) : std::runtime_error("the job failed") { *where = this; }
};

TEST(JobThread, WaitIdleWithoutAJobReturnsAtOnceAndStartsNoThread) {
    const std::size_t before = threadCount();
    JobThread jobs;
    jobs.waitIdle();
    jobs.waitIdle();
    EXPECT_EQ(threadCount(), before);
    jobs.stop();
}

TEST(JobThread, RunsJobsOneAtATimeOnItsOwnThread) {
    JobThread jobs;
    std::thread::id ranOn;
    int value = 0;
    jobs.post([&] {
        ranOn = std::this_thread::get_id();
        value = 1;
    });
    jobs.waitIdle();
    EXPECT_EQ(value, 1);
    EXPECT_NE(ranOn, std::this_thread::get_id());

    // A second post waits until the first job has finished.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstDone{false}, secondSawFirstDone{false}, postReturnedAfterFirst{false};
    jobs.post([&] {
        released.wait();
        firstDone = true;
    });
    // The second post blocks until the first job ends, and that job needs release; posting from
    // this thread before set_value would deadlock.
    std::thread poster([&] {
        jobs.post([&] { secondSawFirstDone = firstDone.load(); });
        postReturnedAfterFirst = firstDone.load();
    });
    release.set_value();
    poster.join();
    jobs.waitIdle();
    EXPECT_TRUE(postReturnedAfterFirst);
    EXPECT_TRUE(secondSawFirstDone);
}

TEST(JobThread, AJobsExceptionIsRethrownOnceToTheNextWait) {
    JobThread jobs;
    const Marked* thrown = nullptr;
    jobs.post([&] { throw Marked(&thrown); });
    try {
        jobs.waitIdle();
        ADD_FAILURE() << "waitIdle did not rethrow";
    } catch (const Marked& e) {
        EXPECT_EQ(&e, thrown); // the same object, not a copy
    }
    EXPECT_NO_THROW(jobs.waitIdle());

    EXPECT_TRUE(runsAJob(jobs)); // the worker lives on
}

TEST(JobThread, PostAfterAFailureRethrowsAndDropsTheNewJob) {
    JobThread jobs;
    jobs.post([] { throw std::runtime_error("mixing failed"); });
    bool newJobRan = false;
    try {
        jobs.post([&] { newJobRan = true; });
        ADD_FAILURE() << "post did not rethrow";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "mixing failed");
    }
    // Does not throw, as post already handed the failure over; it also gives a wrongly kept job
    // time to run before the check.
    jobs.waitIdle();
    EXPECT_FALSE(newJobRan);

    jobs.post([&] { newJobRan = true; });
    jobs.waitIdle();
    EXPECT_TRUE(newJobRan);
}

TEST(JobThread, StopWaitsForTheRunningJobAndDropsItsFailure) {
    JobThread jobs;
    std::promise<void> started, release;
    std::atomic<bool> finished{false}, finishedWhenStopReturned{false};
    jobs.post([&] {
        started.set_value();
        release.get_future().wait();
        finished = true;
        throw std::runtime_error("dropped by stop");
    });
    // Makes sure that stop meets a job already running, not one still waiting to start.
    started.get_future().wait();
    std::thread stopper([&] {
        EXPECT_NO_THROW(jobs.stop());
        finishedWhenStopReturned = finished.load();
    });
    release.set_value();
    stopper.join();
    EXPECT_TRUE(finishedWhenStopReturned);
    EXPECT_NO_THROW(jobs.waitIdle());

    EXPECT_TRUE(runsAJob(jobs)); // a stopped JobThread starts a new worker
}

TEST(JobThreadDeathTest, AJobThatWaitsForItsOwnThreadIsABrokenRule) {
    // This style runs the test binary afresh for the child instead of continuing from a bare fork,
    // which matters once threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            JobThread jobs;
            jobs.post([&] { jobs.waitIdle(); });
            jobs.waitIdle();
        },
        "contract violated: a job waited for its own JobThread");
}

TEST(JobThread, DestructionRunsThePostedJobFirst) {
    std::atomic<int> runs{0};
    {
        JobThread jobs;
        jobs.post([&] { ++runs; });
    }
    EXPECT_EQ(runs.load(), 1);
}

} // namespace
} // namespace varnel::core
