#pragma once
// One worker thread with one job slot and no queue. The owner posts a job and
// goes on; before it touches what the job uses it waits. A job that throws
// does not end the worker: the exception is rethrown, once, to the owner at
// its next wait or post.

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace varnel::core {

class JobThread {
public:
    JobThread() = default;
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Waits for the previous job (rethrowing its exception, in which case this
    // job is not posted), starts the worker on first use and hands it the job.
    // A worker that cannot be started throws std::system_error.
    void post(std::function<void()> job);
    // Returns when no job is pending or running; then rethrows the exception
    // the last job threw, if it was not reported yet.
    void waitIdle();
    // Waits for the job in hand, ends and joins the worker, and drops an
    // unreported exception. A later post starts a new worker.
    void stop();

private:
    void run();
    void checkNotOnWorker(const char* rule) const;

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::function<void()> job_;
    std::exception_ptr error_;
    bool pending_ = false;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace varnel::core
