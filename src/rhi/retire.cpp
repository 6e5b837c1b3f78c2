/*
 * Keeps objects alive until their fence value completes, then drops its references. A drain moves
 * completed entries either to immediate release or to the paced list, which it empties as far as
 * time credit allows. Entries are read from the front and stop at the first uncompleted one, so
 * values should be pushed in ascending order. Draining destroys objects outside the mutex, which
 * is not recursive.
 */
#include "rhi/retire.hpp"

#include <algorithm>

namespace varnel::rhi {

RetireList::RetireList(double budgetMs, std::function<std::uint64_t()> nowNs)
    : budgetMs_(budgetMs), nowNs_(std::move(nowNs)) {}

RetireList::~RetireList() { clear(); }

void RetireList::push(std::shared_ptr<Object> object, std::uint64_t value) {
    std::lock_guard lock(mutex_);
    if (head_ == entries_.size()) {
        entries_.clear();
        head_ = 0;
    } else if (head_ != 0 && entries_.size() == entries_.capacity()) {
        // Only a full vector is compacted, reusing the drained front instead of growing.
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    entries_.emplace_back(value, std::move(object));
}

void RetireList::drain(std::uint64_t completed) {
    // Objects freed here leave the lock first; the vector's room is kept.
    std::vector<std::shared_ptr<Object>> release;
    {
        std::lock_guard lock(mutex_);
        // Nothing to free: the credit for the time since the last reading
        // comes whole to the next drain that frees something (it is capped
        // at the budget either way).
        const bool noneCompleted = head_ == entries_.size() || entries_[head_].first > completed;
        if (noneCompleted && paced_.empty() && havePrevious_) return;
        release.swap(spare_);
        std::size_t end = head_;
        while (end < entries_.size() && entries_[end].first <= completed) ++end;
        const bool large = end - head_ >= 64;
        for (; head_ < end; ++head_) {
            std::shared_ptr<Object> object = std::move(entries_[head_].second);
            if (!object) continue;
            const ObjectKind kind = object->kind();
            const bool pacedKind =
                kind == ObjectKind::Buffer || kind == ObjectKind::Texture || kind == ObjectKind::Pipeline;
            // Pacing applies only when this is the last reference; otherwise dropping it destroys
            // nothing and costs little.
            if ((large || pacedKind) && object.use_count() == 1 && !object->isBorrowed())
                paced_.push_back(std::move(object));
            else
                release.push_back(std::move(object));
        }
    }
    release.clear();
    double credit = 0.0;
    {
        std::lock_guard lock(mutex_);
        if (spare_.capacity() < release.capacity()) spare_.swap(release);
    }
    {
        std::lock_guard lock(mutex_);
        const std::uint64_t now = nowNs_();
        if (havePrevious_) {
            // With a budget of 0.5 ms, 8.3335 ms since the last reading earns 0.25 ms. The first
            // drain only records the time.
            const double gained = static_cast<double>(now - previousNs_) / 1e6 * budgetMs_ / 16.667;
            creditMs_ = std::min(creditMs_ + gained, budgetMs_);
        }
        previousNs_ = now;
        havePrevious_ = true;
        if (paced_.empty() || budgetMs_ <= 0.0 || creditMs_ <= 0.0) return;
        credit = creditMs_;
        ++counts_.pacedPasses;
    }
    const std::uint64_t start = nowNs_();
    double spent = 0.0;
    for (;;) {
        std::shared_ptr<Object> object;
        {
            std::lock_guard lock(mutex_);
            if (paced_.empty()) break;
            object = std::move(paced_.back());
            paced_.pop_back();
            ++counts_.freed;
        }
        object.reset();
        spent = static_cast<double>(nowNs_() - start) / 1e6;
        // Tested after freeing, so a pass frees at least one object. A 2 ms object on 0.5 ms of
        // credit leaves -1.5, and pacing pauses until later drains earn that back.
        if (spent >= credit) break;
    }
    std::lock_guard lock(mutex_);
    creditMs_ -= spent;
}

void RetireList::drainWhileWaiting(const std::function<bool()>& waiting) {
    // Each object is destroyed after the lock is released and before the next question. The credit
    // is untouched. Returning can also mean the paced list ran empty, so the caller may still have
    // to wait.
    while (waiting()) {
        std::shared_ptr<Object> object;
        {
            std::lock_guard lock(mutex_);
            if (paced_.empty()) return;
            object = std::move(paced_.back());
            paced_.pop_back();
            ++counts_.freed;
            ++counts_.freedWhileWaiting;
        }
    }
}

RetireStats RetireList::stats() const {
    std::lock_guard lock(mutex_);
    RetireStats s = counts_;
    s.pending = entries_.size() - head_;
    s.paced = paced_.size();
    return s;
}

// Fence values are ignored here, so the GPU must be done with the objects. The locals outlive the
// lock, so destruction happens after it is released.
void RetireList::clear() {
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Object>>> entries;
    std::vector<std::shared_ptr<Object>> paced;
    {
        std::lock_guard lock(mutex_);
        entries.swap(entries_);
        head_ = 0;
        paced.swap(paced_);
    }
}

} // namespace varnel::rhi
