// Reads the input as a career file; a file that reads must write back to the
// same bytes.
#include "career/career_file.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto card = varnel::career::readCareerFile(bytes);
    if (!card.ok) return 0;
    const auto again = varnel::career::writeCareerFile(card.value);
    if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    return 0;
}
