#pragma once
// The short texts in which hashes and counts are printed.

#include <cstdint>
#include <string>

namespace varnel::core {

// Exactly 16 lower-case hexadecimal digits, zero-padded ("%016llx").
std::string hex16(std::uint64_t value);
// The shortest lower-case hexadecimal text, no prefix ("%llx"; "0" for zero).
std::string hex(std::uint64_t value);
// The decimal text of a signed value: a minus sign for negatives, no separators.
std::string formatSigned(std::int64_t value);

} // namespace varnel::core
