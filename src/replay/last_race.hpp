#pragma once
// Saving a race's recording when the race is left: to the last race's file
// (overwritten by each race) and to the --record path, each race of the run
// under a file name of its own. A failed --record write is an error of the
// run; a failed last-race write is only a warning.

#include "core/outcome.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::host {

struct RecordingReport {
    std::vector<std::string> written; // every path written, in order
    std::string recordError;          // the --record write's failure, or empty
    std::vector<std::string> warnings;
};

// Writes the recording (or carries its failure) to the numbered --record
// path of race `raceNumber` and to the last race's path; an empty path is
// skipped. Nothing fails out of it: failures become the report's.
RecordingReport recordingResult(const std::string& recordPath, const std::string& lastRacePath,
                                std::uint32_t raceNumber, const core::Outcome<std::vector<std::uint8_t>>& recording);
// Race n's path: unchanged for n 0 or 1 or an empty path, else "stem.n.ext"
// in the same folder ("try.vrpl" -> "try.3.vrpl", "take" -> "take.3").
std::string numberedRecordingPath(const std::string& path, std::uint32_t n);

} // namespace varnel::host
