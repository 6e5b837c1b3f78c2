#pragma once
// A load that runs on an asynchronous task while the loop keeps drawing. The
// loop polls it without blocking, takes its result, or abandons it without
// waiting; abandoned loads and results the loop drops are destroyed on tasks
// of their own, away from the loop.
//
// Only the owner's thread calls the members. The job and the freeing tasks
// share nothing with it but the cancel flag and the futures' states, so the
// results and the values given to freeLater must be destructible on another
// thread.

#include "core/outcome.hpp"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace varnel::host {

template <class T> class BackgroundLoad {
public:
    using Job = std::function<core::Outcome<T>(const std::atomic<bool>&)>;

    BackgroundLoad() = default;
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

    // Blocks until the abandoned load and every freeing task have ended.
    ~BackgroundLoad() {
        try {
            abandon();
        } catch (...) {
            // No task could be started for the abandoned load: destroying its
            // future below waits for it here instead.
        }
        for (auto& task : freeing_) task.wait();
        freeing_.clear();
        cancel_.reset();
        load_ = {};
    }

    // Abandons the current load, then starts the job on a task of its own with
    // a new cancel flag, which the job reads between its steps.
    void launch(Job job) {
        abandon();
        auto flag = std::make_shared<std::atomic<bool>>(false);
        cancel_ = flag;
        assign(std::async(std::launch::async, [job = std::move(job), flag]() { return job(*flag); }));
    }

    // True while a load is held (launched and not yet taken or abandoned).
    bool hasLoad() const { return load_.valid(); }

    // Collects the finished freeing tasks, then tells whether the load has
    // finished, without waiting. With no load it throws std::future_error.
    bool ready() {
        collectFreed();
        requireLoad();
        return load_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }

    // Moves the load's result out, waiting for it when it has not finished;
    // afterwards no load is held. An exception that escaped the job is
    // rethrown here. With no load it throws std::future_error.
    core::Outcome<T> take() {
        requireLoad();
        std::future<core::Outcome<T>> finished = std::move(load_);
        return finished.get();
    }

    // Sets the cancel flag; a load whose result was not taken lives on in a
    // task that waits for it and destroys its result. The caller never waits.
    void abandon() {
        if (cancel_) cancel_->exchange(true);
        if (load_.valid()) {
            std::future<core::Outcome<T>> dropped = std::move(load_);
            freeing_.push_back(std::async(std::launch::async, [dropped = std::move(dropped)]() mutable {
                try {
                    core::Outcome<T> result = dropped.get();
                } catch (...) {
                    // Nobody wants this load any more, its failure included.
                }
            }));
        }
        collectFreed();
    }

    // Destroys the value on a task of its own.
    template <class U> void freeLater(U value) {
        auto owned = std::make_unique<U>(std::move(value));
        freeing_.push_back(std::async(std::launch::async, [owned = std::move(owned)]() mutable { owned.reset(); }));
        collectFreed();
    }

    // Drops the freeing tasks that have ended, keeping the order of the rest.
    void collectFreed() {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < freeing_.size(); ++i) {
            if (freeing_[i].wait_for(std::chrono::seconds(0)) == std::future_status::ready) continue;
            if (kept != i) freeing_[kept] = std::move(freeing_[i]);
            ++kept;
        }
        freeing_.resize(kept);
    }

    // The number of freeing tasks not yet collected.
    std::size_t freeingCount() const { return freeing_.size(); }

private:
    void assign(std::future<core::Outcome<T>>&& load) { load_ = std::move(load); }

    void requireLoad() const {
        if (!load_.valid()) throw std::future_error(std::future_errc::no_state);
    }

    std::future<core::Outcome<T>> load_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::vector<std::future<void>> freeing_;
};

} // namespace varnel::host
