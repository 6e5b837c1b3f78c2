#pragma once
// The two small helpers of every loader step: an archive entry read that
// names the entry in its failure, and a context put in front of a failure.

#include "core/outcome.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::load {

// Reads one archive entry whole and unpacked, by number.
using EntryReader = std::function<core::Outcome<std::vector<unsigned char>>(unsigned int)>;

// The entry's bytes, or a failure (kind 0) "name (entry N): " and the
// reader's text. The reader is called once.
core::Outcome<std::vector<unsigned char>> readNamedEntry(const EntryReader& reader, unsigned int entry,
                                                         std::string_view name);
// A failure (kind 0): "context: cause".
core::Outcome<core::Done> prefixFailure(std::string_view context, std::string_view cause);

} // namespace varnel::load
