#include "host/live/window/rumble.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace varnel::host::live {
namespace {

// Writes down every word sent; a send can be made to wait until let go.
class CountingMotors final : public RumbleDevice {
public:
    void setMotors(std::uint8_t small, std::uint8_t large) override {
        std::unique_lock lock(mutex_);
        sends_.emplace_back(small, large);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_; });
    }
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sends() {
        std::lock_guard lock(mutex_);
        return sends_;
    }
    // Waits until `count` sends were made (up to two seconds).
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(2), [&] { return sends_.size() >= count; });
    }
    void hold(bool on) {
        std::lock_guard lock(mutex_);
        holding_ = on;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> sends_;
    bool holding_ = false;
};

using Sends = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

TEST(RumbleWorker, SendsEachChangedWordOnceAndZeroAtStop) {
    CountingMotors motors;
    RumbleWorker worker;
    worker.start(motors);
    // The same word every tick is one send.
    for (int tick = 0; tick < 50; ++tick) worker.set(0x8001);
    ASSERT_TRUE(motors.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(motors.sends(), (Sends{{0x01, 0x80}}));
    // Closing while the pad rumbles sends 0 before the thread ends; a second stop does nothing.
    worker.stop();
    worker.stop();
    EXPECT_EQ(motors.sends(), (Sends{{0x01, 0x80}, {0x00, 0x00}}));
    // Nothing reaches the pad after the stop.
    worker.set(0x0101);
    EXPECT_EQ(motors.sends().size(), 2u);
}

TEST(RumbleWorker, AStopWithThePadStillSendsNothing) {
    CountingMotors motors;
    RumbleWorker worker;
    worker.start(motors);
    worker.stop();
    EXPECT_TRUE(motors.sends().empty());
}

TEST(RumbleWorker, AResendDuringASendSendsTheWordAgain) {
    CountingMotors motors;
    RumbleWorker worker;
    worker.start(motors);
    motors.hold(true);
    worker.set(0xFF00);
    ASSERT_TRUE(motors.waitFor(1));
    // The pad changed while the first send was under way: that send counts for
    // nothing and the word goes out again.
    worker.resend();
    motors.hold(false);
    ASSERT_TRUE(motors.waitFor(2));
    worker.stop();
    EXPECT_EQ(motors.sends(), (Sends{{0x00, 0xFF}, {0x00, 0xFF}, {0x00, 0x00}}));
}

TEST(RumbleWorker, AResendAfterTheSendReachesANewPad) {
    CountingMotors motors;
    RumbleWorker worker;
    worker.start(motors);
    worker.set(0x4000);
    ASSERT_TRUE(motors.waitFor(1));
    worker.resend();
    ASSERT_TRUE(motors.waitFor(2));
    worker.stop();
    EXPECT_EQ(motors.sends(), (Sends{{0x00, 0x40}, {0x00, 0x40}, {0x00, 0x00}}));
}

class Collect final : public RumbleSink {
public:
    void rumble(std::uint16_t motors) override { words.push_back(motors); }
    std::vector<std::uint16_t> words;
};

TEST(RumbleRelay, DropsWordsUntilItHasATarget) {
    RumbleRelay relay;
    relay.rumble(0x1234);
    Collect target;
    relay.pointAt(&target);
    relay.rumble(0x0001);
    relay.rumble(0x0000);
    EXPECT_EQ(target.words, (std::vector<std::uint16_t>{0x0001, 0x0000}));
}

} // namespace
} // namespace varnel::host::live
