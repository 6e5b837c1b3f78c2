#include "replay/last_race.hpp"

#include "core/files.hpp"

namespace varnel::host {

namespace {

// The write's failure text, or empty.
std::string save(const std::string& path, const core::Outcome<std::vector<std::uint8_t>>& recording) {
    if (!recording.ok) return recording.error;
    const auto written = core::writeBytesAtomically(path, recording.value);
    return written.ok ? std::string() : written.error;
}

} // namespace

std::string numberedRecordingPath(const std::string& path, std::uint32_t n) {
    if (path.empty() || n <= 1) return path;
    const std::size_t slash = path.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = path.substr(0, nameAt);
    const std::string name = path.substr(nameAt);
    std::size_t dot = name.rfind('.');
    if (name == "." || name == ".." || dot == 0) dot = std::string::npos;
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return folder + stem + "." + std::to_string(n) + extension;
}

RecordingReport recordingResult(const std::string& recordPath, const std::string& lastRacePath,
                                std::uint32_t raceNumber, const core::Outcome<std::vector<std::uint8_t>>& recording) {
    RecordingReport report;
    if (!recordPath.empty()) {
        const std::string target = numberedRecordingPath(recordPath, raceNumber);
        const std::string failure = save(target, recording);
        if (failure.empty())
            report.written.push_back(target);
        else
            report.recordError = failure;
    }
    if (!lastRacePath.empty()) {
        const std::string failure = save(lastRacePath, recording);
        if (failure.empty())
            report.written.push_back(lastRacePath);
        else
            report.warnings.push_back("the last race could not be recorded: " + failure);
    }
    return report;
}

} // namespace varnel::host
