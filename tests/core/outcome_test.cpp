/*
 * Checks how results and errors travel through Outcome: a failure is built from a text and a kind,
 * passed on to another value type, wrapped with a prefix, or made from a caught exception. The
 * kind is what callers branch on, so the tests follow it beside the text. The last test runs a
 * contract violation in a child process, because it ends the process.
 */
#include "core/contract.hpp"
#include "core/outcome.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace varnel::core {
namespace {

TEST(Outcome, FailureHoldsEmptyValueAndTakesTheText) {
    std::string text = "x";
    auto failed = Outcome<std::vector<std::uint8_t>>::failure(std::move(text), 0);
    EXPECT_TRUE(failed.value.empty());
    EXPECT_EQ(failed.error, "x");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.kind, 0);
    EXPECT_TRUE(text.empty()); // NOLINT(bugprone-use-after-move): the text is moved in

    Outcome<Done> done = Done{};
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.error.empty());
    EXPECT_EQ(done.kind, 0);

    // A move-only value type compiles here, so failure must build its empty value in place of
    // copying one.
    auto pointer = Outcome<std::unique_ptr<int>>::failure("gone");
    EXPECT_EQ(pointer.value, nullptr);
}

TEST(Outcome, PassingOnKeepsTheKindAndWrappingMakesItPlain) {
    auto load = Outcome<int>::failure("out of memory: it ran out", kOutOfMemory);
    auto passed = Outcome<std::string>::passOn(load);
    EXPECT_EQ(passed.kind, kOutOfMemory);
    EXPECT_EQ(passed.error, load.error);
    auto wrapped = Outcome<Done>::wrap("the race", load);
    EXPECT_EQ(wrapped.kind, kPlainFailure);
    EXPECT_EQ(wrapped.error, "the race: out of memory: it ran out");
}

// E is deduced, so throw e keeps the concrete type; a std::exception parameter would slice it and
// lose the kind.
template <class E> Outcome<int> loadThatThrows(E e) {
    try {
        throw e;
    } catch (const std::exception&) {
        return failureFromCurrentException<int>();
    }
}

TEST(Outcome, CaughtExceptionsBecomeFailuresOfTheRightKind) {
    auto badAlloc = loadThatThrows(std::bad_alloc());
    EXPECT_EQ(badAlloc.error, "out of memory: the system memory ran out while the race was loaded");
    EXPECT_EQ(badAlloc.kind, 1);
    auto own = loadThatThrows(OutOfMemoryError("x"));
    EXPECT_EQ(own.error, "x");
    EXPECT_EQ(own.kind, 1);
    auto plain = loadThatThrows(std::runtime_error("x"));
    EXPECT_EQ(plain.error, "x");
    EXPECT_EQ(plain.kind, 0);
    // This one must leave loadThatThrows as an exception, not come back as an Outcome.
    EXPECT_THROW(loadThatThrows(DeviceLostError("lost", "hung")), DeviceLostError);
}

TEST(OutcomeDeathTest, ContractViolatedPrintsItsLineAndAborts) {
    EXPECT_DEATH(contractViolated("a props group is 0 or 1"), "^contract violated: a props group is 0 or 1\n$");
}

} // namespace
} // namespace varnel::core
