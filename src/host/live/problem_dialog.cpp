/*
 * Turns problem reports and the system's memory figures into message boxes. After a run has ended,
 * showProblemDialog takes the report, builds the text through problemDialogFor and returns a code
 * that tells the caller whether a restart was asked for; it starts nothing itself. Problems a run
 * recovers from go through DialogProblemSink instead, which also writes to standard error. Both
 * paths read /proc/meminfo afresh at the time of the message and leave the memory line out of the
 * box when it is empty.
 */
#include "host/live/problem_dialog.hpp"

#include "host/message_box/message_box.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace varnel::host::live {

// Rounds down: 1572864 bytes, one and a half mebibytes, gives "1 MiB".
std::string mebibytesText(std::uint64_t bytes) { return std::to_string(bytes / 1048576) + " MiB"; }

std::string firstLines(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    std::size_t from = 0;
    for (std::size_t line = 0; line < count; ++line) {
        const std::size_t end = text.find('\n', from);
        if (end == std::string_view::npos) return std::string(text);
        // The line end itself is left out: for "a\nb\nc\nd" and count 3 the third line end is at
        // 5, and the result is "a\nb\nc".
        if (line + 1 == count) return std::string(text.substr(0, end));
        from = end + 1;
    }
    return std::string(text);
}

std::optional<ProblemDialog> problemDialogFor(const ProblemReport& report, const std::string& logPath,
                                              const std::string& memoryText) {
    if (report.kind == ProblemReport::kDeviceLost) {
        ProblemDialog dialog{"Varnel: the graphics device was lost", {}, true};
        dialog.text = "The graphics card or its driver stopped answering (a driver crash, a reset or a timeout), so "
                      "Varnel cannot go on.\n\n";
        // The detail may be long, so the box takes only its first three lines and points to the
        // log for the rest.
        dialog.text += report.detail.empty() ? report.text : firstLines(report.detail, 3);
        dialog.text += "\n\nThe details are in the log:\n" + logPath + "\n\nStart Varnel again?";
        return dialog;
    }
    if (report.kind == ProblemReport::kOutOfMemory) {
        ProblemDialog dialog{"Varnel: out of memory", {}, false};
        dialog.text = "Varnel ran out of memory and cannot go on.\n\n" + report.text + "\n";
        if (!memoryText.empty()) dialog.text += memoryText + "\n";
        dialog.text += "\nClosing other programs, or a smaller window or lower settings in varnel.ini, may help.\n"
                       "The whole log: " +
                       logPath;
        return dialog;
    }
    return std::nullopt;
}

int showProblemDialog(const std::optional<ProblemReport>& report, bool dialogsAllowed, const std::string& logPath) {
    if (!report || !dialogsAllowed) return kNothingShown;
    const std::optional<ProblemDialog> dialog = problemDialogFor(*report, logPath, memoryReport());
    if (!dialog) return kNothingShown;
    // Only the lost-device box offers a restart, so kRestartWanted can come from no other problem.
    if (dialog->offerRestart) return core::askYesNoWarning(dialog->title, dialog->text) ? kRestartWanted : kDialogShown;
    core::showNotice(dialog->title, dialog->text, true);
    return kDialogShown;
}

std::string memoryReportFrom(std::string_view meminfo) {
    // Values in kB: MemAvailable, MemTotal, CommitLimit, Committed_AS.
    std::uint64_t available = 0, total = 0, limit = 0, committed = 0;
    // One bit for each value seen: 1, 2, 4 and 8 add up to 15. If any of the four is missing the
    // result is empty, so a value never read is not shown as 0.
    int found = 0;
    std::istringstream lines{std::string(meminfo)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kib = 0;
        // Lines that are not a word followed by a number are skipped; other keys parse but match
        // nothing below.
        if (!(fields >> key >> kib)) continue;
        if (key == "MemAvailable:")
            available = kib, found |= 1;
        else if (key == "MemTotal:")
            total = kib, found |= 2;
        else if (key == "CommitLimit:")
            limit = kib, found |= 4;
        else if (key == "Committed_AS:")
            committed = kib, found |= 8;
    }
    if (found != 15) return {};
    // Linux can commit more than the limit, and the unsigned subtraction would then wrap to a huge
    // number. With a limit of 4096 kB and 1024 kB committed, 3072 kB are left, shown as "3 MiB of
    // 4 MiB".
    const std::uint64_t commitFree = committed < limit ? limit - committed : 0;
    return mebibytesText(available * 1024) + " of " + mebibytesText(total * 1024) + " of the memory is free, " +
           mebibytesText(commitFree * 1024) + " of " + mebibytesText(limit * 1024) + " of the commit limit.";
}

std::string memoryReport() {
    std::ifstream in("/proc/meminfo");
    if (!in) return {};
    std::ostringstream text;
    // Files under /proc report a size of 0, so the text is read to its end rather than by size.
    text << in.rdbuf();
    return memoryReportFrom(text.str());
}

void DialogProblemSink::report(const std::string& text, const std::string& detail) {
    // Counting and the line on standard error come before the dialogs check, so they happen with
    // dialogs off too.
    ++reported;
    const std::string memory = memoryReport();
    std::fprintf(stderr, "varnel: %s %s %s\n", text.c_str(), detail.c_str(), memory.c_str());
    if (!dialogs) return;
    std::string box = text + "\n\n" + detail + "\n";
    if (!memory.empty()) box += memory + "\n";
    box += "\nThe game goes back to its menus. Closing other programs, or lower settings in varnel.ini, may help.";
    core::showNotice("Varnel: out of memory", box, true);
}

} // namespace varnel::host::live
