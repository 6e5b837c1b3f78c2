#include "support/course_view_disc.hpp"

#include "assets/game/release_row.hpp"
#include "support/car_builders.hpp"
#include "support/course_builders.hpp"
#include "support/disc_course.hpp"
#include "support/gs_emit.hpp"
#include "support/mips_words.hpp"
#include "support/synthetic_disc.hpp"

namespace varnel::test::courseview {

namespace emit = test::gs;

namespace {

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

} // namespace

std::uint64_t redrawTex0() { return emit::tex0(0x300, 2, emit::kPSMT8, 4, 4, 0x400); }

Bytes reflectionGif() {
    // The mode-3 strips' region (4-bit, high nibbles) with all its 256 rows written, and its palette.
    std::vector<std::uint32_t> texels(256 * 256);
    for (std::uint32_t y = 0; y < 256; ++y) {
        for (std::uint32_t x = 0; x < 256; ++x) texels[y * 256 + x] = y < 128 ? 2 : 5;
    }
    Bytes gif = emit::imageTransfer(0x1080, 4, emit::kPSMT4HL, 0, 0, 256, 256, texels);
    append(gif, emit::paletteTransfer(0x2399, std::vector<std::uint32_t>(16, 0x80402010)));
    return gif;
}

Bytes smokeGif() {
    std::vector<std::uint32_t> texels(32 * 128);
    for (std::uint32_t y = 0; y < 128; ++y) {
        for (std::uint32_t x = 0; x < 32; ++x) texels[y * 32 + x] = y / 32;
    }
    Bytes gif = emit::imageTransfer(0x1a80, 2, emit::kPSMT4, 0, 0, 32, 128, texels);
    std::vector<std::uint32_t> layers(256, 0x80000002);
    std::fill(layers.begin(), layers.begin() + 16, 0x80000001);
    append(gif, emit::paletteTransfer(0x1ee0, std::vector<std::uint32_t>(16, 0x80000003)));
    append(gif, emit::paletteTransfer(0x1ee1, layers));
    return gif;
}

Bytes redrawInstructions() {
    namespace mips = test::mips;
    const std::uint64_t value = redrawTex0();
    const std::uint32_t words[] = {mips::lui(8, static_cast<std::uint32_t>(value >> 48)),
                                   mips::ori(8, 8, static_cast<std::uint32_t>(value >> 32) & 0xFFFF),
                                   mips::dsll(8, 8, 16),
                                   mips::ori(8, 8, static_cast<std::uint32_t>(value >> 16) & 0xFFFF),
                                   mips::dsll(8, 8, 16),
                                   mips::ori(8, 8, static_cast<std::uint32_t>(value) & 0xFFFF)};
    Bytes bytes;
    for (std::uint32_t word : words) course::put32(bytes, word);
    return bytes;
}

void putCourseViewFiles(SyntheticDisc& disc, int group, std::uint32_t course) {
    const assets::ReleaseRow& row = disc.row();
    const auto g = static_cast<std::uint32_t>(group);
    // The props: twenty parts (boards on the road texture), no animated texture chains.
    disc.setEntry(row.propsFirstEntry + course, course::propsFile({}, disccourse::propsPartSet()));
    // The reflection file of the course's key: every key names the base entry.
    const std::uint32_t key = row.courseFiles[course] - row.courseBaseEntry;
    disc.put8(row.reflectionKeyTable + key, 0);
    disc.setEntry(row.reflectionBaseEntry, cars::bundleOf({cars::carChain(reflectionGif())}));
    disc.setEntry(row.smokeEntry, emit::dmaChain(smokeGif()));
    disc.putFileBytes(row.redrawCodeOffset, redrawInstructions());
    // The effects' constants, as the sparks read them: spread and lift
    // divisors (a draw of 0 to 32767 over them gives a spread of -0.25 to
    // 0.25 and a lift of -1 to 0 world units a tick, times up to 8), the
    // lift's bias, gravity a tick (world y grows downward), the children's
    // rise limit and the reference focal length.
    const float effects[6] = {65536.0f, 32768.0f, 1.0f, 0.05f, -1.0f, 320.0f};
    for (std::size_t k = 0; k < 6; ++k) disc.putFloat(row.gp - row.effectsConstantOffsets[k], effects[k]);
    // The group's placement list (records 1 and 0, then the end) behind the list table.
    const std::uint32_t list = row.propPlacementLists + 4 * row.propPlacementGroups + 8 * g;
    disc.put32(row.propPlacementLists + 4 * g, list);
    disc.put16(list, 1);
    disc.put16(list + 2, 0);
    disc.put16(list + 4, 0xFFFF);
    for (std::uint32_t r = 0; r < 2; ++r) {
        const std::uint32_t record = row.propPlacementRecords + r * row.propPlacementRecordSize;
        disc.put32(record, r);
        disc.putFloat(record + 4, 0.5f * float(r));
        disc.putFloat(record + 8, 10.0f + float(g));
        disc.putFloat(record + 12, 0.0f);
        disc.putFloat(record + 16, -4.0f * float(r));
    }
}

Bytes courseTextureChain() {
    Bytes gif = emit::imageTransfer(0x300, 2, emit::kPSMT8, 0, 0, 16, 16, std::vector<std::uint32_t>(256, 3));
    append(gif, emit::paletteTransfer(0x400, std::vector<std::uint32_t>(256, 0x80102030)));
    return emit::dmaChain(gif);
}

void putCourseAndPack(SyntheticDisc& disc, int group, std::uint32_t course) {
    const assets::ReleaseRow& row = disc.row();
    disc.setEntry(row.courseFiles[course],
                  course::courseFile(course::stripCourseModel(2), {course::nopProgram(1)}, courseTextureChain()));
    disc.setEntry(row.coursePackFirstEntry + static_cast<std::uint32_t>(group),
                  course::coursePack(4, static_cast<std::uint32_t>(group)));
}

} // namespace varnel::test::courseview
