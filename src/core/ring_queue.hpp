#pragma once
// A first-in first-out queue kept in one reused array: it grows (doubling)
// only when full, so once it has held the most it will ever hold, pushing and
// popping allocate nothing. Popped slots keep their old values until pushed
// over.

#include "core/contract.hpp"

#include <cstddef>
#include <utility>
#include <vector>

namespace varnel::core {

template <class T> class RingQueue {
public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    std::size_t capacity() const { return slots_.size(); }

    void reserve(std::size_t n) {
        if (n > slots_.size()) regrow(n);
    }
    void push_back(const T& value) {
        if (count_ == slots_.size()) regrow(slots_.empty() ? 8 : 2 * slots_.size());
        slots_[(head_ + count_) % slots_.size()] = value;
        ++count_;
    }
    T& front() {
        if (count_ == 0) contractViolated("RingQueue::front of an empty queue");
        return slots_[head_];
    }
    void pop_front() {
        if (count_ == 0) contractViolated("RingQueue::pop_front of an empty queue");
        head_ = (head_ + 1) % slots_.size();
        --count_;
    }
    // Element i from the front (i below size()).
    T& operator[](std::size_t i) { return slots_[(head_ + i) % slots_.size()]; }
    const T& operator[](std::size_t i) const { return slots_[(head_ + i) % slots_.size()]; }
    // Empties the queue and keeps its storage.
    void clear() { head_ = count_ = 0; }
    // Empties the queue and frees its storage.
    void release() {
        std::vector<T>().swap(slots_);
        head_ = count_ = 0;
    }

private:
    void regrow(std::size_t n) {
        std::vector<T> next(n);
        for (std::size_t i = 0; i < count_; ++i) next[i] = std::move((*this)[i]);
        slots_.swap(next);
        head_ = 0;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

} // namespace varnel::core
