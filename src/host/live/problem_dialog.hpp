#pragma once
// The boxes after a run that ended on a lost graphics device or on running
// out of memory, the notice for problems a run recovers from, and the
// memory line they show.

#include "host/problem_report.hpp"
#include "host/race/problem_sink.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::host::live {

struct ProblemDialog {
    std::string title;
    std::string text;
    bool offerRestart = false;
};

// The box for a report; none for a problem of kind 0.
std::optional<ProblemDialog> problemDialogFor(const ProblemReport& report, const std::string& logPath,
                                              const std::string& memoryText);

// Results of showProblemDialog.
inline constexpr int kNothingShown = 0;
inline constexpr int kDialogShown = 1;
inline constexpr int kRestartWanted = 2;
int showProblemDialog(const std::optional<ProblemReport>& report, bool dialogsAllowed, const std::string& logPath);

// One line on free memory, or empty when the system does not say.
std::string memoryReport();
// The same line made from the text of /proc/meminfo.
std::string memoryReportFrom(std::string_view meminfo);
// Whole mebibytes and " MiB".
std::string mebibytesText(std::uint64_t bytes);
// The text up to the line end that ends its count-th line (all of it when it has fewer).
std::string firstLines(std::string_view text, std::size_t count);

// Shows each recovered problem in a notice when dialogs are allowed.
class DialogProblemSink final : public ProblemSink {
public:
    explicit DialogProblemSink(bool dialogsAllowed) : dialogs(dialogsAllowed) {}
    void report(const std::string& text, const std::string& detail) override;

    bool dialogs = false;
    std::int32_t reported = 0;
};

} // namespace varnel::host::live
