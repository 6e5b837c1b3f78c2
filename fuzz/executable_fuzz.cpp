// Parses the input as the boot executable, then reads every segment's edges,
// a string and a function's frame labels at the first segment.
#include "assets/game/executable.hpp"
#include "assets/game/mips_code.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto image = varnel::assets::parseExecutable(std::vector<std::uint8_t>(data, data + size));
    if (!image.ok) return 0;
    const auto& segments = image.value.segments;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        if (segments[i].address < std::uint64_t{segments[i - 1].address} + segments[i - 1].memorySize) std::abort();
    }
    varnel::assets::ExeCursor cursor(image.value);
    for (const auto& s : segments) {
        cursor.readUnsigned(s.address, 4);
        cursor.readUnsigned(s.address + s.fileSize - 1, 1);
        if (!image.value.span(s.address + s.fileSize - 1, 2).empty() &&
            image.value.span(s.address + s.fileSize, 1).empty()) {
            std::abort(); // a read across a segment's end must miss
        }
    }
    (void)cursor.outcome();
    const std::uint32_t start = segments.front().address;
    varnel::assets::ExeCursor strings(image.value);
    (void)varnel::assets::readExeString(strings, start, 64);
    varnel::assets::ExeCursor code(image.value);
    varnel::assets::MipsConstantReader reader(code);
    (void)reader.read32({start, start + 4});
    (void)reader.read64({start, start + 20});
    (void)varnel::assets::readFrameLabels(image.value, start, 1);
    return 0;
}
