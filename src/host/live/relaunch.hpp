#pragma once
// Starting the program again with the same arguments.

#include <string>
#include <vector>

namespace varnel::host::live {

// The new process's argument vector: the program's path, then the arguments.
std::vector<std::string> restartArgv(const std::string& programPath, const std::vector<std::string>& arguments);

// Starts this program again as a new process with the arguments (passed as
// they are, no shell involved); true when it was started. No descriptor
// above standard error is handed on. Does not wait for the new process.
bool relaunchSelf(const std::vector<std::string>& arguments);

} // namespace varnel::host::live
