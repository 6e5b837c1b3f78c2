#pragma once
// The text of the exception being handled, for a worker thread that must
// store it as its item's failure instead of letting it escape.

#include <string>

namespace varnel::assets {

// Call inside a catch block only.
std::string currentExceptionText() noexcept;

} // namespace varnel::assets
