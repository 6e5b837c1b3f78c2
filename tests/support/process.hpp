#pragma once
// Running the command-line tools the tests make their fixtures with
// (xorriso, chdman, the build's mkdisc).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::test {

// True when the command is on the search path.
bool haveTool(const std::string& name);
// The tests run many windows of one program side by side on its one
// player's folder, which a run played by hand refuses while another holds
// it: every program a test starts is told the folder is shared
// (VARNEL_SHARED_PLAYER_FILES=1, unless the test set it otherwise).
inline void sharePlayerFiles() { ::setenv("VARNEL_SHARED_PLAYER_FILES", "1", 0); }
// Runs a program (looked up on the search path) with its output on
// /dev/null; throws std::runtime_error when it cannot start or fails.
void runProgram(const std::vector<std::string>& arguments);
// Runs a shell command quietly; true when it exits with 0.
bool runQuietly(const std::string& command);
// Writes the disc of the demo description (tools/demo/disc.txt) into
// `folder` with the build's mkdisc; false when the build folder is unknown
// (ctest names it in VARNEL_BINARY_DIR). Throws as runProgram does. The
// lines of `more` follow the description's (a copy of it beside `folder`),
// so that they can replace what it writes; they name files by full paths.
bool writeDemoDisc(const std::filesystem::path& folder, const std::string& more = {});
// The settings file beside `program` (its player's files when the folder can
// be written) says the settings menu was shown, so that a run played by hand
// does not open it by itself as at a first start.
void markSettingsShown(const std::filesystem::path& program);
// The path in single quotes for a shell command line.
std::string shellQuoted(const std::filesystem::path& path);

} // namespace varnel::test
