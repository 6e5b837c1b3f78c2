/*
 * Builds the graphics layer's exception and the helpers that throw it. Each helper ends in the
 * Error constructor, which formats the message into a buffer inside the object, so what() only
 * returns a pointer. Refusals and failed allocations format a text of their own, which takes the
 * place of the call's name.
 */
#include "rhi/error.hpp"

#include "rhi/types.hpp"

#include <cstdarg>
#include <cstdio>

namespace varnel::rhi {

Error::Error(std::int32_t code, const char* call, const char* file, int line, bool deviceLostFlag,
             std::shared_ptr<const std::string> deviceReport, std::uint64_t failedBytes)
    : hr(code), deviceLost(deviceLostFlag), bytes(failedBytes), report(std::move(deviceReport)) {
    // The cast through uint32_t stops a negative code from being sign-extended where long has 64
    // bits: -2147467259 prints as 0x80004005.
    std::snprintf(message_, sizeof message_, "%s failed: 0x%08lX (%s:%d)", call != nullptr ? call : "?",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)), file != nullptr ? file : "?", line);
}

const char* Error::what() const noexcept { return message_; }

void raiseRhiError(std::int32_t code, const char* call, const char* file, int line, bool deviceLost,
                   std::shared_ptr<const std::string> report) {
    throw Error(code, call, file, line, deviceLost, std::move(report));
}

void raiseRhiError(std::int32_t code, const char* call, const char* file, int line) {
    throw Error(code, call, file, line, false, nullptr);
}

void raiseOutOfMemory(std::int32_t code, const char* what, std::uint64_t bytes, const char* file, int line) {
    char text[300];
    // The size is divided as a double to keep the fraction: 1572864 bytes read "1.5 MiB".
    std::snprintf(text, sizeof text, "%sallocating %s (%.1f MiB)", code == kOutOfMemory ? "out of memory " : "",
                  what != nullptr ? what : "?", static_cast<double>(bytes) / 1048576.0);
    throw Error(code, text, file, line, false, nullptr, bytes);
}

void refuse(const char* file, int line, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The constructor copies the text into the Error, so the local array may end with this throw.
    throw Error(kFail, text, file, line, false, nullptr);
}

void refuseWith(std::int32_t code, const char* file, int line, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw Error(code, text, file, line, false, nullptr);
}

const char* backendName(Backend backend) {
    switch (backend) {
        case Backend::D3D12:
            return "Direct3D 12";
        case Backend::Metal:
            return "Metal";
        case Backend::Cpu:
            return "CPU reference";
    }
    // A value that no case names ends here, so the result is never null.
    return "?";
}

} // namespace varnel::rhi
