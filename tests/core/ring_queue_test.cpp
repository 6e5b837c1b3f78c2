// The reused first-in first-out queue: order kept across a wrap and a
// growth taken while wrapped, storage kept by clear and freed by release.
#include "core/ring_queue.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::core {
namespace {

std::vector<int> contents(const RingQueue<int>& q) {
    std::vector<int> out;
    for (std::size_t i = 0; i < q.size(); ++i) out.push_back(q[i]);
    return out;
}

TEST(RingQueue, OrderAcrossAWrapAndAGrowthWhileWrapped) {
    RingQueue<int> q;
    for (int i = 0; i < 6; ++i) q.push_back(i);
    EXPECT_EQ(q.capacity(), 8u);
    for (int i = 0; i < 4; ++i) q.pop_front();   // the front is now slot 4
    for (int i = 6; i < 12; ++i) q.push_back(i); // wraps to slots 0 to 3
    EXPECT_EQ(q.capacity(), 8u);
    EXPECT_EQ(contents(q), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    q.push_back(12); // full while wrapped: grows, order kept
    EXPECT_EQ(q.capacity(), 16u);
    EXPECT_EQ(contents(q), (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(q.front(), 4);
    q.clear();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.capacity(), 16u);
    q.push_back(7);
    EXPECT_EQ(q.front(), 7);
    q.release();
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.capacity(), 0u);
}

TEST(RingQueue, TheFrontOfAnEmptyQueueIsAContractViolation) {
    RingQueue<int> q;
    EXPECT_DEATH(q.pop_front(), "contract violated: RingQueue::pop_front of an empty queue");
}

} // namespace
} // namespace varnel::core
