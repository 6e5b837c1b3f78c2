#include "host/live/window/rumble.hpp"

#include <SDL.h>

#include <system_error>

namespace varnel::host::live {

void FirstGamepadMotors::setMotors(std::uint8_t small, std::uint8_t large) {
    std::lock_guard lock(mutex_);
    if (pad_ == nullptr) return;
    const auto low = static_cast<Uint16>(large * 257u);
    const Uint16 high = small != 0 ? 65535 : 0;
    SDL_GameControllerRumble(pad_, low, high, 65535);
}

void FirstGamepadMotors::bind(SDL_GameController* pad) {
    std::lock_guard lock(mutex_);
    pad_ = pad;
}

void RumbleWorker::start(RumbleDevice& device) {
    device_ = &device;
    {
        std::lock_guard lock(mutex_);
        wanted_ = 0;
        sent_ = 0;
        generation_ = 0;
        busy_ = false;
        stopping_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void RumbleWorker::set(std::uint16_t word) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || word == wanted_) return;
        wanted_ = word;
    }
    wake_.notify_one();
}

void RumbleWorker::resend() {
    {
        std::lock_guard lock(mutex_);
        ++generation_;
        sent_ = 0;
    }
    wake_.notify_one();
}

void RumbleWorker::stop() {
    {
        std::unique_lock lock(mutex_);
        if (stopping_ || !thread_.joinable()) return;
        stopping_ = true;
        wanted_ = 0;
    }
    wake_.notify_one();
    if (thread_.get_id() == std::this_thread::get_id())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    thread_.join();
}

void RumbleWorker::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || wanted_ != sent_; });
        if (wanted_ == sent_) return; // stopping, and the pad has what it should
        const std::uint16_t word = wanted_;
        const std::uint64_t generation = generation_;
        busy_ = true;
        lock.unlock();
        device_->setMotors(smallMotor(word), largeMotor(word));
        lock.lock();
        busy_ = false;
        if (generation_ == generation) sent_ = word;
        done_.notify_all();
    }
}

} // namespace varnel::host::live
