/*
 * Turns the exception being handled into text, with a fixed sentence if that itself throws.
 */
#include "assets/game/worker_failure.hpp"

#include "core/outcome.hpp"

namespace varnel::assets {

std::string currentExceptionText() noexcept {
    try {
        return core::failureFromCurrentException<core::Done>().error;
    } catch (...) {
        return "a worker thread failed without a text";
    }
}

} // namespace varnel::assets
