#include "rhi/error.hpp"

#include <cstdio>

namespace varnel::rhi {

Error::Error(std::int32_t code, const char* call, const char* file, int line, bool deviceLostFlag,
             std::shared_ptr<const std::string> deviceReport, std::uint64_t failedBytes)
    : hr(code), deviceLost(deviceLostFlag), bytes(failedBytes), report(std::move(deviceReport)) {
    std::snprintf(message_, sizeof message_, "%s failed: 0x%08lX (%s:%d)", call != nullptr ? call : "?",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(code)), file != nullptr ? file : "?", line);
}

const char* Error::what() const noexcept { return message_; }

void raiseRhiError(std::int32_t code, const char* call, const char* file, int line, bool deviceLost,
                   std::shared_ptr<const std::string> report) {
    throw Error(code, call, file, line, deviceLost, std::move(report));
}

} // namespace varnel::rhi
