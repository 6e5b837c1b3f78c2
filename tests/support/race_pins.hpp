#pragma once
// The race pins (tests/pins/race_pins.txt): one pin a line, its name and its
// value; lines starting with '#' are comments.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace varnel::test {

// The pins by name; empty when the file cannot be found or read (the
// program was not started by ctest, which names the build folder).
inline std::map<std::string, std::string> readRacePins() {
    std::map<std::string, std::string> pins;
    const char* binary = std::getenv("VARNEL_BINARY_DIR");
    if (binary == nullptr) return pins;
    std::ifstream file(std::filesystem::path(binary) / "../../tests/pins/race_pins.txt");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string name;
        std::string value;
        if (!(words >> name >> value) || name[0] == '#') continue;
        pins[name] = value;
    }
    return pins;
}

} // namespace varnel::test
