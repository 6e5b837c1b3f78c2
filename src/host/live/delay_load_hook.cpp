// The readable error for a missing or too old graphics library.
#include "host/live/delay_load_hook.hpp"

#include "host/live/dll_search.hpp"
#include "rhi/error.hpp"

#include <string>

namespace varnel::host::live {

void raiseRendererLibraryFailure(std::string_view library, std::string_view entryPoint, std::int32_t errorCode) {
    const std::string message = direct3D12FailureText(library, entryPoint);
    rhi::raiseRhiError(errorCode, message.c_str(), "/src/host/live/delay_load_hook", __LINE__, false, nullptr);
}

void delayLoadFailureHook(int notification, std::string_view library, std::string_view entryPoint,
                          std::int32_t errorCode) {
    if (notification != kLibraryLoadFailed && notification != kEntryPointMissing) return;
    if (library.empty() || !isDirect3D12Library(library)) return;
    // A library that did not load has no entry point to name: the empty view makes
    // direct3D12FailureText choose its "could not be loaded" wording, whatever the caller passed.
    // A missing entry point taken by number gets the same wording, as its name is empty.
    raiseRendererLibraryFailure(library, notification == kEntryPointMissing ? entryPoint : std::string_view(),
                                errorCode);
}

} // namespace varnel::host::live
