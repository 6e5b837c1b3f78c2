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

} // namespace varnel::rhi
