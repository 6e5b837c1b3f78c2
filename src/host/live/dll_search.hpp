#pragma once
// Where the program looks for libraries it loads on first use, and the
// readable text for a graphics library that is missing or too old.

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::host::live {

// Narrows the library search to the system's folders (nothing to narrow on
// this platform: the program's folder is not searched anyway).
void restrictDllSearch();

// Adds the folder of the upscaler's libraries to the library search. An
// empty path does nothing; a relative or missing folder is named on
// standard error (the libraries are loaded by full path all the same).
void addDllFolder(const std::string& folder);

// True for the renderer's system libraries, compared with A to Z lowered.
bool isDirect3D12Library(std::string_view name);

// "<library> has no <entry> (this system's Direct3D 12 is too old)", or
// without an entry point "<library> could not be loaded (this system has no
// Direct3D 12)".
std::string direct3D12FailureText(std::string_view library, std::string_view entryPoint);

} // namespace varnel::host::live
