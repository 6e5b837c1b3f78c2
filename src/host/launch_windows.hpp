#pragma once
// Two small windows of the program's own: the launch splash, which shows a
// smoothed progress bar on a thread of its own while the windowed run starts,
// and the progress window, a box with a text, a bar and a Cancel button that
// the calling thread pumps between pieces of long work.

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace varnel::host {

// What the windowed run's opening raises while it loads: the launch splash
// (a test puts a stand-in of its own in its place).
class SplashProgress {
public:
    virtual ~SplashProgress() = default;
    // Raises the progress (0 to 1) the owner has reached; the splash keeps
    // the largest value it was given. Returns the previous value.
    virtual float raise(float value) = 0;
    // The owner is about to open a window of its own on the window system:
    // from here on the splash leaves the window system's events to it.
    virtual void leaveEvents() {}
};

class LaunchSplash final : public SplashProgress {
public:
    // Null when the splash window cannot be made (no display, for one).
    // Returns once the splash thread has shown its window or given up.
    static std::unique_ptr<LaunchSplash> start();
    ~LaunchSplash() override; // closes the window and joins the splash thread

    float raise(float value) override;
    void leaveEvents() override;
    // Closes the window and joins its thread; called from the owning thread.
    static void close(std::unique_ptr<LaunchSplash> splash);

    LaunchSplash(const LaunchSplash&) = delete;
    LaunchSplash& operator=(const LaunchSplash&) = delete;

private:
    LaunchSplash() = default;
    void run(std::promise<bool>& shown);

    std::thread thread_;
    std::atomic<bool> closing_{false};
    std::atomic<float> target_{0.0f};
    // Held while the splash's thread takes the window system's events; set
    // once the owner opens a window of its own.
    std::mutex events_;
    bool eventsLeft_ = false;
};

class ProgressWindow {
public:
    // Never null; with no display nothing is shown and pump always goes on.
    static std::unique_ptr<ProgressWindow> open(const std::string& title, const std::string& text);
    ~ProgressWindow();

    // Shows done of total and handles the window's events; false once the
    // player asked to cancel.
    bool pump(std::uint64_t done, std::uint64_t total);
    static void close(std::unique_ptr<ProgressWindow> window);
    bool shown() const;

    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

private:
    ProgressWindow() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool cancelled_ = false;
};

} // namespace varnel::host
