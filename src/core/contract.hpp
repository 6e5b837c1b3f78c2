#pragma once
// The contract check: the end of a run whose internal rules broke.

namespace varnel::core {

// Prints "contract violated: <rule>\n" to standard error, flushes and aborts.
// For broken internal rules only; bad input is always a failure result.
[[noreturn]] void contractViolated(const char* rule) noexcept;

} // namespace varnel::core
