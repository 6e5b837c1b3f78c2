#pragma once
// Things other than a regular file under a name a reader is given (a FIFO
// that would wait for a writer, a device that never ends, a folder, a link
// to each), a regular file one byte past the reader's limit, and what the
// reader's refusal says after the path. The cases make their fixture at the
// path; the oversized file is sparse, so small on the disk.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varnel::test {

struct UnusualFile {
    std::string name;
    std::function<void(const std::filesystem::path&)> make;
    std::string says; // the refusal's text after the quoted path
};

// `fileKind` as the reader's limit names it ("a career file").
inline std::vector<UnusualFile> unusualFiles(std::uint64_t mostBytes, const std::string& fileKind) {
    namespace fs = std::filesystem;
    const auto fifo = [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); };
    const auto folder = [](const fs::path& p) { fs::create_directory(p); };
    const auto linkTo = [](std::function<void(const fs::path&)> make) {
        return [make](const fs::path& p) {
            fs::path target = p;
            target += ".target";
            make(target);
            fs::create_symlink(target, p);
        };
    };
    const std::string oversized = " has " + std::to_string(mostBytes + 1) + " bytes, more than " + fileKind +
                                  " can have (" + std::to_string(mostBytes) + ")";
    const auto big = [mostBytes](const fs::path& p) {
        if (std::FILE* f = std::fopen(p.c_str(), "wb"); f != nullptr) std::fclose(f);
        fs::resize_file(p, mostBytes + 1);
    };
    return {
        {"fifo", fifo, " is a FIFO, not a regular file"},
        {"link to a character device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         " is a character device, not a regular file"},
        {"folder", folder, " is a folder, not a regular file"},
        {"link to a fifo", linkTo(fifo), " is a FIFO, not a regular file"},
        {"link to a folder", linkTo(folder), " is a folder, not a regular file"},
        {"oversized", big, oversized},
        {"link to an oversized file", linkTo(big), oversized},
    };
}

} // namespace varnel::test
