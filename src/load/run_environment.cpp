/*
 * Turns two environment variables into race options and refuses the option pairs that a recording
 * cannot reproduce. readEnvironmentOptions fetches each variable's text, has the skin text parsed
 * and writes the results into the caller's options. checkRecordOptions reads the debugCameraCycle
 * flag set there, so it tells the truth about the variable only when it runs afterwards.
 */
#include "load/run_environment.hpp"

#include <cstdlib>
#include <string>

namespace varnel::host {

using core::Done;
using core::Outcome;

namespace {

// An unset variable gives nullopt and one set to nothing gives an empty view. The view points into
// getenv's storage, so it must be used before the environment is changed.
std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

} // namespace

Outcome<std::uint32_t> parseCharacterSkin(std::optional<std::string_view> value) {
    if (!value || value->empty() || *value == "auto") return 0u;
    if (*value == "cpu") return 1u;
    return Outcome<std::uint32_t>::failure("VARNEL_CHARACTER_SKIN=" + std::string(*value) + " is neither auto nor cpu");
}

Outcome<Done> readEnvironmentOptions(RaceOptions& options) {
    auto skin = parseCharacterSkin(environment("VARNEL_CHARACTER_SKIN"));
    if (!skin.ok) return Outcome<Done>::passOn(skin);
    options.characterSkin = skin.value;
    // The skin is already stored here, so a camera variable such as "yes" fails with characterSkin
    // changed and this flag false.
    options.debugCameraCycle = false;
    const auto cycle = environment("VARNEL_DEBUG_CAMERA_CYCLE");
    if (cycle && !cycle->empty() && *cycle != "0") {
        if (*cycle != "1")
            return Outcome<Done>::failure("VARNEL_DEBUG_CAMERA_CYCLE=" + std::string(*cycle) + " is neither 1 nor 0");
        options.debugCameraCycle = true;
    }
    return Done{};
}

Outcome<Done> checkRecordOptions(const RaceOptions& options) {
    if (options.record.empty()) return Done{};
    if (options.debugCameraCycle)
        return Outcome<Done>::failure(
            "VARNEL_DEBUG_CAMERA_CYCLE=1 and --record: a race recorded with the camera cycle would not reproduce "
            "without it (the camera's mode reaches the state hash through the cars' particle permission); unset the "
            "variable or leave out --record");
    if (options.autodrive)
        return Outcome<Done>::failure(
            "--autodrive and --record: the autopilot's driving is not in the pad samples a recording holds, so the "
            "recorded race would not reproduce without it; leave out one of them");
    return Done{};
}

} // namespace varnel::host
