/*
 * Tests the life of a job held by BackgroundLoad: launch starts it with a cancel flag, ready polls
 * it, take hands over its outcome and empties the holder, and abandon or a second launch lets go
 * of it without waiting. A job let go runs on in a freeing task, which freeingCount counts and
 * collectFreed removes once it has ended. Where the order of events matters, a promise set by the
 * test thread holds the job back, so the result does not rest on timing.
 */
#include "core/background_load.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

namespace varnel::host {
namespace {

using core::Outcome;

// A result that reports the thread its destructor ran on.
struct Tracked {
    int value = 0;
    std::shared_ptr<std::promise<std::thread::id>> destroyed;

    Tracked() = default;
    Tracked(int v, std::shared_ptr<std::promise<std::thread::id>> d) : value(v), destroyed(std::move(d)) {}
    // A move empties the source's pointer, so of the objects a result passes through just the last
    // one signals. A second set_value on the same promise would throw out of the destructor and
    // end the program.
    Tracked(Tracked&& other) noexcept = default;
    Tracked& operator=(Tracked&& other) noexcept = default;
    ~Tracked() {
        if (destroyed) destroyed->set_value(std::this_thread::get_id());
    }
};

void waitForFlag(const std::atomic<bool>& flag) {
    while (!flag.load()) std::this_thread::yield();
}

TEST(BackgroundLoad, TakeReturnsTheJobsOutcomeAndThenHoldsNothing) {
    BackgroundLoad<int> load;
    EXPECT_FALSE(load.hasLoad());
    EXPECT_THROW(load.take(), std::future_error);
    EXPECT_THROW(load.ready(), std::future_error);

    // A result of -1 would mean that a fresh load started with its cancel flag set.
    load.launch([](const std::atomic<bool>& cancel) { return Outcome<int>(cancel ? -1 : 42); });
    EXPECT_TRUE(load.hasLoad());
    const Outcome<int> result = load.take();
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.value, 42);
    EXPECT_FALSE(load.hasLoad());
    EXPECT_THROW(load.take(), std::future_error);

    // A failure passes through unchanged; an escaping exception comes back from take.
    load.launch([](const std::atomic<bool>&) { return Outcome<int>::failure("the course pack: too short", 1); });
    while (!load.ready()) std::this_thread::yield();
    const Outcome<int> failed = load.take();
    EXPECT_EQ(failed.error, "the course pack: too short");
    EXPECT_EQ(failed.kind, 1);
    load.launch([](const std::atomic<bool>&) -> Outcome<int> { throw std::runtime_error("broken"); });
    EXPECT_THROW(load.take(), std::runtime_error);
}

TEST(BackgroundLoad, LaunchingAgainCancelsTheFirstLoadAndKeepsItsTask) {
    BackgroundLoad<int> load;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> firstSawCancel{false};
    // This job ends in two steps: the cancel flag, set by the second launch, lets it pass the
    // first wait, and release lets it return. In between it is known to be still running.
    load.launch([&](const std::atomic<bool>& cancel) {
        waitForFlag(cancel);
        firstSawCancel = true;
        released.wait();
        return Outcome<int>::failure("dropped");
    });
    load.launch([](const std::atomic<bool>& cancel) { return Outcome<int>(cancel ? -1 : 2); });
    EXPECT_EQ(load.freeingCount(), 1u); // the first load lives on in a freeing task
    const Outcome<int> second = load.take();
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.value, 2);
    // From here the job has seen the cancel but can't end before release is set, so the count of 1
    // below is certain and not a race.
    waitForFlag(firstSawCancel);
    load.collectFreed();
    EXPECT_EQ(load.freeingCount(), 1u); // still running: not collected
    release.set_value();
    // The job uses locals of this test by reference, so the test waits until its task is gone.
    while (load.freeingCount() > 0) {
        std::this_thread::yield();
        load.collectFreed();
    }
}

TEST(BackgroundLoad, AbandonNeverWaitsAndTakeAfterwardsThrows) {
    BackgroundLoad<int> load;
    load.abandon(); // nothing held: nothing happens
    EXPECT_EQ(load.freeingCount(), 0u);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    load.launch([released](const std::atomic<bool>&) {
        released.wait();
        return Outcome<int>(1);
    });
    load.abandon(); // returns although the job is still blocked
    EXPECT_FALSE(load.hasLoad());
    EXPECT_THROW(load.take(), std::future_error);
    release.set_value();
}

TEST(BackgroundLoad, AnAbandonedResultIsDestroyedOnATaskAndDestructionWaitsForIt) {
    auto destroyed = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> destroyedOn = destroyed->get_future();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> destroyedBeforeTheLoadWasGone{false};

    auto load = std::make_unique<BackgroundLoad<Tracked>>();
    load->launch([released, destroyed](const std::atomic<bool>&) {
        released.wait();
        return Outcome<Tracked>(Tracked(7, destroyed));
    });
    load->abandon();
    // The reset blocks, so it gets a thread of its own while this one sets release. The wait of
    // zero seconds right after it asks whether the result is already destroyed, without giving it
    // more time.
    std::thread owner([&] {
        load.reset(); // blocks until the abandoned load ended and its result is gone
        destroyedBeforeTheLoadWasGone = destroyedOn.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    release.set_value();
    owner.join();
    EXPECT_TRUE(destroyedBeforeTheLoadWasGone);
    const std::thread::id on = destroyedOn.get();
    EXPECT_NE(on, owner.get_id());
    EXPECT_NE(on, std::this_thread::get_id());
}

TEST(BackgroundLoad, FreeLaterDestroysTheValueOnAnotherThread) {
    BackgroundLoad<int> load;
    auto destroyed = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> destroyedOn = destroyed->get_future();
    // The value's type need not be the load's: a BackgroundLoad<int> frees a Tracked here.
    load.freeLater(std::make_unique<Tracked>(3, destroyed));
    destroyed.reset();
    EXPECT_NE(destroyedOn.get(), std::this_thread::get_id());
    while (load.freeingCount() > 0) {
        std::this_thread::yield();
        load.collectFreed();
    }
}

} // namespace
} // namespace varnel::host
