/*
 * Checks the upscaler's folder without changing a search path, recognises the renderer's system
 * libraries by name and words their load failure.
 */
#include "host/live/dll_search.hpp"

#include "core/files.hpp"

#include <cstdio>
#include <filesystem>

namespace varnel::host::live {

void restrictDllSearch() {}

void addDllFolder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    const std::filesystem::path path(folder);
    // Only the warning depends on this test; the overload with `ec` reports a missing folder as
    // false instead of throwing.
    if (path.is_absolute() && std::filesystem::is_directory(path, ec)) return;
    std::fprintf(stderr,
                 "varnel: %s could not be added to the DLL search (the files are loaded by full path all the same)\n",
                 folder.c_str());
}

bool isDirect3D12Library(std::string_view name) {
    // Compared whole after lowering: "DXGI.dll" matches, a full path to it does not.
    const std::string lowered = core::lowerAscii(name);
    return lowered == "d3d12.dll" || lowered == "dxgi.dll";
}

std::string direct3D12FailureText(std::string_view library, std::string_view entryPoint) {
    std::string text(library);
    if (!entryPoint.empty())
        return text.append(" has no ").append(entryPoint).append(" (this system's Direct3D 12 is too old)");
    return text.append(" could not be loaded (this system has no Direct3D 12)");
}

} // namespace varnel::host::live
