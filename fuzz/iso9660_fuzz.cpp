// Mounts the input as an ISO 9660 image and walks and reads everything in it.
// The input starts at sector 16 (the primary volume descriptor): the sixteen
// sectors before it are empty, which keeps the inputs small.

#include "assets/disc/iso9660.hpp"
#include "core/files.hpp"
#include "support/memory_sector_reader.hpp"

#include <cstdlib>

namespace {

using varnel::assets::FileSystem;

// One budget for the whole walk, passed down by reference; once it is spent, later files are still
// listed and looked up but no longer read.
constexpr std::size_t kReadBudget = 1 << 20;

void check(bool condition) {
    if (!condition) std::abort();
}

void visit(FileSystem& fs, const std::string& path, std::size_t& readBudget) {
    auto listing = fs.list(path);
    check(listing.ok);
    for (std::size_t i = 0; i < listing.value.size(); ++i) {
        const auto& entry = listing.value[i];
        // Strictly less, so two names that differ only in case abort as well as names out of
        // order.
        if (i > 0) check(varnel::core::lowerAscii(listing.value[i - 1].name) < varnel::core::lowerAscii(entry.name));
        const std::string child = path.empty() ? entry.name : path + "/" + entry.name;
        auto stat = fs.stat(varnel::core::lowerAscii(child));
        check(stat.ok && stat.value && stat.value->isDirectory == entry.isDirectory && stat.value->size == entry.size);
        if (entry.isDirectory) {
            visit(fs, child, readBudget);
            continue;
        }
        std::vector<std::uint8_t> out(5000);
        // Starting at 100 puts reads off the 2048-byte sector grid: a full first read covers bytes
        // 100 to 5099, parts of three sectors.
        std::uint64_t offset = entry.size > 100 ? 100 : 0;
        while (readBudget > 0) {
            auto got = fs.read(child, offset, out);
            check(got.ok);
            if (got.value == 0) break;
            offset += got.value;
            // The last read may exceed what is left (after 209 full reads 3576 remain, less than
            // 5000), so the min stops the unsigned budget wrapping.
            readBudget -= std::min(readBudget, got.value);
        }
        // A read at the exact end may succeed with 0 bytes, but one byte further must fail.
        check(!fs.read(child, entry.size + 1, out).ok);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto reader = std::make_unique<varnel::test::MemorySectorReader>(std::vector<std::uint8_t>(data, data + size), 16);
    reader->recordCalls = false;
    auto fs = varnel::assets::openIso9660(std::move(reader));
    // Failing to open is an ordinary result; once an image opens, a listing that fails aborts.
    if (!fs.ok) return 0;
    std::size_t readBudget = kReadBudget;
    visit(*fs.value, "", readBudget);
    return 0;
}
