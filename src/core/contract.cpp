/*
 * Reports a broken rule on standard error, then aborts without returning or unwinding.
 */
#include "core/contract.hpp"

#include <cstdio>
#include <cstdlib>

namespace varnel::core {

void contractViolated(const char* rule) noexcept {
    std::fprintf(stderr, "contract violated: %s\n", rule);
    std::fflush(stderr);
    std::abort();
}

} // namespace varnel::core
