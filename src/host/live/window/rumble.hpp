#pragma once
// The pad motors: the race's motor word of a tick reaches the first gamepad
// through a worker thread that sends each changed word once, so that a slow
// controller call never stalls the loop thread.

#include "host/race/rumble_sink.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct _SDL_GameController;

namespace varnel::host {

// Byte 0 the small motor (on when not 0), byte 1 the large motor's strength.
inline constexpr std::uint8_t smallMotor(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFFu); }
inline constexpr std::uint8_t largeMotor(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }

// The motors of a pad.
class RumbleDevice {
public:
    virtual ~RumbleDevice() = default;
    virtual void setMotors(std::uint8_t small, std::uint8_t large) = 0;
};

// Forwards the motor words to another sink once there is one; drops them before.
class RumbleRelay final : public RumbleSink {
public:
    void rumble(std::uint16_t motors) override {
        if (target_ != nullptr) target_->rumble(motors);
    }
    void pointAt(RumbleSink* target) { target_ = target; }

private:
    RumbleSink* target_ = nullptr;
};

namespace live {

// The motors of the gamepad in player 1's slot (none bound: nothing is sent).
class FirstGamepadMotors final : public RumbleDevice {
public:
    // Sends the low-frequency strength large x 257 and the high-frequency
    // strength 65535 or 0, for 65,535 ms.
    void setMotors(std::uint8_t small, std::uint8_t large) override;
    // Binds a pad or none; waits for a send under way.
    void bind(_SDL_GameController* pad);

private:
    std::mutex mutex_;
    _SDL_GameController* pad_ = nullptr;
};

class RumbleWorker {
public:
    RumbleWorker() = default;
    ~RumbleWorker() { stop(); }
    RumbleWorker(const RumbleWorker&) = delete;
    RumbleWorker& operator=(const RumbleWorker&) = delete;

    // Starts the thread over the device with every word 0 (a thread that
    // cannot start raises std::system_error).
    void start(RumbleDevice& device);
    // The word to have on the pad; a word equal to the wanted one does nothing.
    void set(std::uint16_t word);
    // Sends the wanted word again (the motors were bound to another pad).
    void resend();
    // Sends 0 when the pad was left running, then ends the thread; a second
    // stop does nothing.
    void stop();

private:
    void run();

    RumbleDevice* device_ = nullptr;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::uint16_t wanted_ = 0;
    std::uint16_t sent_ = 0;
    std::uint64_t generation_ = 0;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace live
} // namespace varnel::host
