#pragma once
// The retire list: objects wait for their fence value, then buffers,
// textures and pipelines (or every object of a drain of 64 or more) are
// freed a few at a time within a budget of milliseconds per 16.667 ms. The
// clock is given, so the pacing can be driven by a test's own clock.

#include "rhi/device.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace varnel::rhi {

class RetireList {
public:
    // `nowNs` gives the steady clock in nanoseconds.
    RetireList(double budgetMs, std::function<std::uint64_t()> nowNs);
    ~RetireList();

    void push(std::shared_ptr<Object> object, std::uint64_t value);
    void drain(std::uint64_t completed);
    // Frees paced objects while `waiting` answers true.
    void drainWhileWaiting(const std::function<bool()>& waiting);
    RetireStats stats() const;
    void clear();

private:
    mutable std::mutex mutex_;
    // Waiting objects in push order from `head_`; the vectors keep their
    // room, so a steady run of pushes and drains allocates nothing.
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Object>>> entries_;
    std::size_t head_ = 0;
    std::vector<std::shared_ptr<Object>> paced_;
    std::vector<std::shared_ptr<Object>> spare_;
    RetireStats counts_{};
    double budgetMs_;
    std::function<std::uint64_t()> nowNs_;
    std::uint64_t previousNs_ = 0;
    bool havePrevious_ = false;
    double creditMs_ = 0.0;
};

} // namespace varnel::rhi
