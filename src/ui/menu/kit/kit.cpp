/*
 * Ties the handlers' primitives to the frame's trace and to the host. Recording and command
 * methods write to the trace, while callGame and queryGame pass straight to the host's services
 * and record nothing themselves. The pointers in services are followed without a null check, so
 * they must be set first.
 */
#include "ui/menu/kit/kit.hpp"

#include <algorithm>

namespace varnel::ui::menu::kit {

CallRecord* Kit::recordCall(std::uint8_t kind, std::uint32_t site, std::span<const std::int32_t> ints) {
    CallTrace& t = trace();
    CallRecord& record = t.calls.emplace_back();
    record.kind = kind;
    record.intArgCount = static_cast<std::uint8_t>(ints.size());
    record.site = site;
    // Taking the number also advances the counter, so it is done once per record: the first of a
    // kind and site gets 0, the next 1.
    record.sequence = services->counters->take(callKey(kind, site));
    std::copy_n(ints.begin(), std::min<std::size_t>(ints.size(), 20), record.args);
    return &record;
}

void Kit::recordMarker(std::uint32_t site, const std::array<std::int32_t, 8>& words) {
    recordCall(kinds::marker, site, words);
}

CommandRecord& Kit::beginCommand(std::uint16_t code, std::int32_t value) {
    // The kit:: prefix is needed because the member's own name hides the free function.
    return kit::beginCommand(trace(), code, value);
}

CommandRecord& Kit::commandFloats(std::uint16_t code, std::int32_t value, std::span<const std::int32_t> words) {
    return kit::commandFloats(trace(), code, value, words);
}

CommandRecord& Kit::commandPair(std::uint16_t code, std::int32_t value, std::int32_t a, std::int32_t b) {
    return kit::commandPair(trace(), code, value, a, b);
}

std::int32_t Kit::callGame(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> ints) {
    return services->services->callRoutine(site, routine, ints);
}

std::int32_t Kit::queryGame(std::uint32_t site, std::uint32_t routine, std::span<const std::int32_t> ints) {
    return services->services->queryRoutine(site, routine, ints);
}

} // namespace varnel::ui::menu::kit
