// varnel-sha256 FILE: prints the file's SHA-256 as "<hex>  <FILE>", as
// sha256sum does.

#include "core/sha256.hpp"
#include "core/text.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Large reads into a page-aligned buffer: the kernel's copy out of the page
// cache is markedly slower into a destination that does not start on a page.
constexpr std::size_t kReadSize = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;

struct FreeBuffer {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

int hashFile(const char* name) {
    const std::unique_ptr<std::uint8_t, FreeBuffer> buffer(
        static_cast<std::uint8_t*>(std::aligned_alloc(kPage, kReadSize)));
    if (!buffer) {
        std::fprintf(stderr, "varnel-sha256: out of memory\n");
        return 1;
    }
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "varnel-sha256: %s: %s\n", varnel::core::shownText(name, std::string::npos).c_str(),
                     std::strerror(errno));
        return 1;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    varnel::core::Sha256 sha;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.get(), kReadSize);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "varnel-sha256: %s: %s\n", varnel::core::shownText(name, std::string::npos).c_str(),
                         std::strerror(errno));
            ::close(fd);
            return 1;
        }
        sha.update(buffer.get(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    std::printf("%s  %s\n", varnel::core::sha256Hex(sha.final()).c_str(), name);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnel-sha256 FILE\n");
        return 2;
    }
    return hashFile(argv[1]);
}
