#pragma once
// The result of every fallible step: a value or a failure text.
//
// Expected failures travel as values, never as exceptions. A failure text
// reads from the outermost step down to the byte that was wrong: each step
// that passes a failure up puts its own context and ": " in front.

#include "core/contract.hpp"

#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::core {

// The empty value of a step that yields nothing but success or failure.
struct Done {};

// Memory ran out in one of the program's own allocations.
class OutOfMemoryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The graphics device was lost. Never folded into a result.
class DeviceLostError : public std::runtime_error {
public:
    DeviceLostError(const std::string& message, std::string detailText)
        : std::runtime_error(message), detail(std::move(detailText)) {}
    std::string detail; // the device-removed reason as the graphics layer gave it
};

// Failure kinds: plain, and caused by memory running out.
inline constexpr std::int32_t kPlainFailure = 0;
inline constexpr std::int32_t kOutOfMemory = 1;

// [[nodiscard]]: a result nobody looks at is a failure nobody hears of.
template <class T> class [[nodiscard]] Outcome {
public:
    T value{};
    std::string error;
    bool ok = true;
    std::int32_t kind = kPlainFailure;

    Outcome(T v) : value(std::move(v)) {} // NOLINT(google-explicit-constructor): success
    // A success whose value is made in place from the arguments (no move of
    // a large value into the result).
    template <class... A> explicit Outcome(std::in_place_t, A&&... args) : value(std::forward<A>(args)...) {}

    // A failure: the value is value-initialised and the text moved in.
    static Outcome failure(std::string&& text, std::int32_t failureKind = kPlainFailure) {
        return Outcome(FailureTag{}, std::move(text), failureKind);
    }
    // Passes a failure of another result type on unchanged (same text, same kind).
    template <class U> static Outcome passOn(const Outcome<U>& failed) {
        return failure(std::string(failed.error), failed.kind);
    }
    // Wraps a failure with this step's context: "context: inner", kind 0.
    template <class U> static Outcome wrap(std::string_view context, const Outcome<U>& failed) {
        std::string text;
        text.reserve(context.size() + 2 + failed.error.size());
        text.append(context).append(": ").append(failed.error);
        return failure(std::move(text), kPlainFailure);
    }

private:
    struct FailureTag {};
    Outcome(FailureTag, std::string&& text, std::int32_t failureKind)
        : value{}, error(std::move(text)), ok(false), kind(failureKind) {}
};

// Turns the exception being handled into a failure of a load's result type.
// Call inside a catch block. A DeviceLostError is rethrown unchanged; a
// std::bad_alloc gives the fixed out-of-memory text with kind 1; an
// OutOfMemoryError keeps its text with kind 1; any other std::exception keeps
// its text with kind 0.
template <class T> Outcome<T> failureFromCurrentException() {
    try {
        throw;
    } catch (const DeviceLostError&) {
        throw;
    } catch (const std::bad_alloc&) {
        return Outcome<T>::failure("out of memory: the system memory ran out while the race was loaded", kOutOfMemory);
    } catch (const OutOfMemoryError& e) {
        return Outcome<T>::failure(std::string(e.what()), kOutOfMemory);
    } catch (const std::exception& e) {
        return Outcome<T>::failure(std::string(e.what()), kPlainFailure);
    }
}

} // namespace varnel::core
