#include "core/job_thread.hpp"

#include "core/contract.hpp"
#include "core/outcome.hpp"

#include <utility>

namespace varnel::core {

JobThread::~JobThread() { stop(); }

void JobThread::checkNotOnWorker(const char* rule) const {
    // A job that waits for its own thread would wait for itself for ever.
    if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) contractViolated(rule);
}

void JobThread::post(std::function<void()> job) {
    checkNotOnWorker("a job posted to its own JobThread");
    waitIdle();
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!thread_.joinable()) thread_ = std::thread(&JobThread::run, this);
        job_ = std::move(job);
        pending_ = true;
    }
    wake_.notify_one();
}

void JobThread::waitIdle() {
    checkNotOnWorker("a job waited for its own JobThread");
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> guard(lock_);
        idle_.wait(guard, [this] { return !pending_ && !running_; });
        failure = std::exchange(error_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

void JobThread::stop() {
    checkNotOnWorker("a job stopped its own JobThread");
    {
        std::unique_lock<std::mutex> guard(lock_);
        idle_.wait(guard, [this] { return !pending_ && !running_; });
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread();
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = false;
    error_ = nullptr;
    job_ = nullptr;
}

void JobThread::run() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        while (!pending_) {
            if (stopping_) return;
            wake_.wait(guard);
        }
        std::function<void()> job = std::move(job_);
        job_ = nullptr;
        pending_ = false;
        running_ = true;
        guard.unlock();

        std::exception_ptr failure;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }

        guard.lock();
        running_ = false;
        if (failure) error_ = std::move(failure);
        idle_.notify_all();
        job = nullptr; // the job's captures go while the lock is held
    }
}

} // namespace varnel::core
