/*
 * Puts the loader's failure texts together, around an archive read or in front of a known cause.
 */
#include "load/entry_reads.hpp"

#include <utility>

namespace varnel::load {

using core::Done;
using core::Outcome;

Outcome<std::vector<unsigned char>> readNamedEntry(const EntryReader& reader, unsigned int entry,
                                                   std::string_view name) {
    Outcome<std::vector<unsigned char>> read = reader(entry);
    // A successful read goes back unchanged. A failed read of entry 215 gives "the class table
    // (entry 215): " and the cause.
    if (read.ok) return read;
    std::string text(name);
    text.append(" (entry ").append(std::to_string(entry)).append("): ").append(read.error);
    return Outcome<std::vector<unsigned char>>::failure(std::move(text));
}

Outcome<Done> prefixFailure(std::string_view context, std::string_view cause) {
    std::string text(context);
    text.append(": ").append(cause);
    return Outcome<Done>::failure(std::move(text));
}

} // namespace varnel::load
