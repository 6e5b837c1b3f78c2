#pragma once
// The exception of a failed graphics call.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace varnel::rhi {

class Error : public std::exception {
public:
    // `call` and `file` may be null; they then read "?" in the message.
    Error(std::int32_t code, const char* call, const char* file, int line, bool deviceLostFlag,
          std::shared_ptr<const std::string> deviceReport, std::uint64_t failedBytes = 0);

    const char* what() const noexcept override;

    std::int32_t hr = 0;                       // the failing call's result code
    bool deviceLost = false;                   // the failure is a lost device
    std::uint64_t bytes = 0;                   // size of a failed allocation; 0 otherwise
    std::shared_ptr<const std::string> report; // the device-lost report, shared by copies

private:
    char message_[512]{}; // "%s failed: 0x%08lX (%s:%d)", formatted once
};

// Throws an Error with no allocation size.
[[noreturn]] void raiseRhiError(std::int32_t code, const char* call, const char* file, int line, bool deviceLost,
                                std::shared_ptr<const std::string> report);

// The four-argument form: no device loss, no report.
[[noreturn]] void raiseRhiError(std::int32_t code, const char* call, const char* file, int line);

// Throws the error of a GPU allocation that failed: the call text is
// "%sallocating %s (%.1f MiB)" with the prefix "out of memory " for
// E_OUTOFMEMORY, `what` ("?" when null) and the size; cut at 299 characters.
[[noreturn]] void raiseOutOfMemory(std::int32_t code, const char* what, std::uint64_t bytes, const char* file,
                                   int line);

// Throws a refusal of the interface (E_FAIL) with a printf-formatted text.
[[noreturn]] void refuse(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The same with another code.
[[noreturn]] void refuseWith(std::int32_t code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A source path from the source root ("/src/rhi/..."), for messages.
constexpr const char* sourcePath(const char* file) {
    const char* found = file;
    for (const char* p = file; *p != 0; ++p) {
        if (p[0] == '/' && p[1] == 's' && p[2] == 'r' && p[3] == 'c' && p[4] == '/') found = p;
    }
    return found;
}

#define VARNEL_RHI_HERE ::varnel::rhi::sourcePath(__FILE__), __LINE__

} // namespace varnel::rhi
