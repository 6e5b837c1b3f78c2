#pragma once
// The readable error for a missing or too old graphics library, raised when
// a library loaded on first use fails.

#include <cstdint>
#include <string_view>

namespace varnel::host::live {

// Notifications of a failed first-use load.
inline constexpr int kLibraryLoadFailed = 3;
inline constexpr int kEntryPointMissing = 4;

// Called when a library loaded on first use, or one of its entry points,
// cannot be found. For the renderer's libraries it throws the graphics
// error (varnel::rhi::Error) with the readable text and `errorCode`; for
// anything else it returns and the caller fails its own way. `entryPoint`
// is empty when the entry point is taken by number.
void delayLoadFailureHook(int notification, std::string_view library, std::string_view entryPoint,
                          std::int32_t errorCode);

// The renderer's own loader on this platform: its library or an entry point
// of it could not be loaded. Always throws the graphics error with the same
// readable text.
[[noreturn]] void raiseRendererLibraryFailure(std::string_view library, std::string_view entryPoint,
                                              std::int32_t errorCode);

} // namespace varnel::host::live
