/*
 * Each run builder appends its data to the writer as unpacks at fixed addresses and ends with the
 * call of one fixed or given program, so the data precede the program that reads them. The corner
 * and description builders only unpack; a caller writes them before the run that draws with them.
 * All of these builders return the writer for chaining. In several of them an empty vector asks
 * for generated values.
 */
#include "support/lifter_emit.hpp"

#include <cstring>

namespace varnel::test::lifter {

// Copies the bytes, since reading a float through an integer pointer is undefined: 1.0f gives
// 0x3F800000.
std::uint32_t floatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

Bytes tags(const std::vector<std::uint32_t>& lengths, std::uint32_t prim, bool pre) {
    Bytes out;
    // Only the last tag gets EOP, so lengths {3, 4} give two tags with EOP on the second; no
    // lengths give no bytes at all.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        gs::append(out, gs::stripTag(lengths[i], prim, i + 1 == lengths.size(), pre));
    return out;
}

std::vector<std::int16_t> positions(std::uint32_t count) {
    std::vector<std::int16_t> out;
    for (std::uint32_t k = 0; k < count; ++k) {
        out.push_back(static_cast<std::int16_t>(16 * k));
        // k is unsigned, so it becomes an int before the minus sign applies. x is the first to
        // leave the 16-bit range, at k = 2048 (32768).
        out.push_back(static_cast<std::int16_t>(-16 * static_cast<int>(k)));
        out.push_back(8);
    }
    return out;
}

Bytes writesPacket(std::initializer_list<gs::RegisterWrite> writes) {
    return gs::packedWrites(std::vector<gs::RegisterWrite>(writes));
}

VifWriter& addStripRun(VifWriter& w, const StripRun& run) {
    std::uint32_t count = 0;
    // The vertex total sizes the defaults: lengths 3 and 4 give 7 positions, 21 colour bytes and 7
    // texture pairs. Vectors the caller gives must match it themselves.
    for (std::uint32_t n : run.lengths) count += n;
    const Bytes t = tags(run.lengths, run.prim);
    w.unpack(kV4_32, 0, static_cast<std::uint32_t>(run.lengths.size()), t);
    w.unpack16(kV3_16, 1, run.points.empty() ? positions(count) : run.points, 3);
    if (run.colours) {
        const std::vector<std::uint8_t> colours = run.rgb.empty() ? std::vector<std::uint8_t>(count * 3, 64) : run.rgb;
        w.unpack8(kV3_8, 100, colours, 3);
    } else {
        // Strengths take the colours' address, so a run carries one or the other, and there is one
        // per strip, not per vertex.
        const std::vector<std::int16_t> strengths =
            run.strengths.empty() ? std::vector<std::int16_t>(run.lengths.size(), 32) : run.strengths;
        w.unpack16(kS16, 100, strengths, 1);
    }
    if (run.texCoords) {
        std::vector<std::int16_t> uv = run.uv;
        if (uv.empty()) {
            for (std::uint32_t k = 0; k < count; ++k) {
                // A quarter of the texture per vertex, with v fixed at half; u passes the 16-bit
                // range at k = 32.
                uv.push_back(static_cast<std::int16_t>(1024 * k));
                uv.push_back(2048);
            }
        }
        w.unpack16(kV2_16, 200, uv, 2);
    }
    return w.mscal(run.program);
}

VifWriter& billboardCorners(VifWriter& w, const std::array<std::int16_t, 12>& corners,
                            const std::array<std::int16_t, 8>& uv) {
    w.unpack16(kV3_16, 1, corners, 3);
    return w.unpack16(kV2_16, 7, uv, 2);
}

VifWriter& billboardRun(VifWriter& w, std::uint32_t quads, std::uint32_t anchors, bool colourA, bool colourB,
                        const std::vector<std::int16_t>& points) {
    // The tag counts quads, while positions and colours are counted by anchors, so a caller can
    // make the two differ.
    w.unpack(kV4_32, 0, 1, gs::stripTag(quads, 0x74, true));
    w.unpack16(kV3_16, 9, points.empty() ? positions(anchors) : points, 3);
    if (colourA) w.unpack8(kV3_8, 36, std::vector<std::uint8_t>(anchors * 3, 128), 3);
    if (colourB) w.unpack8(kV3_8, 63, std::vector<std::uint8_t>(anchors * 3, 32), 3);
    return w.mscal(24);
}

VifWriter& glowRun(VifWriter& w, std::uint8_t halo, const std::array<std::uint8_t, 4>& colour,
                   const std::vector<std::int16_t>& points) {
    const std::uint8_t haloByte[] = {halo};
    w.unpack8(kS8, 952, haloByte, 1).unpack8(kV4_8, 947, colour, 4);
    return w.unpack16(kV3_16, 0, points, 3).mscal(12);
}

VifWriter& redrawRun(VifWriter& w, std::uint32_t coords, const std::vector<std::int16_t>& uv) {
    const std::uint32_t position[] = {1, 2, 3};
    w.unpack32(kV3_32, 12, position, 3);
    std::vector<std::int16_t> pairs = uv;
    if (pairs.empty()) {
        for (std::uint32_t k = 0; k < coords; ++k) {
            // One whole texture per pair: k = 7 gives 28672, and k = 8 no longer fits 16 bits.
            pairs.push_back(static_cast<std::int16_t>(k * 4096));
            pairs.push_back(-4096);
        }
    }
    w.unpack16(kV2_16, 82, pairs, 2);
    return w.mscal(20);
}

VifWriter& spriteDescription(VifWriter& w, std::uint32_t prim, const std::array<std::int16_t, 6>& corners,
                             const std::array<std::int16_t, 4>& words, const std::array<std::int16_t, 2>& blink) {
    Bytes tag = gs::stripTag(1, prim, true);
    w.unpack(kV4_32, 0, 1, tag);
    w.unpack16(kV3_16, 1, corners, 3);
    // The four words travel as two pairs, by default (1024, 0) and (512, 256).
    w.unpack16(kV2_16, 3, words, 2);
    return w.unpack16(kV2_16, 5, blink, 2);
}

VifWriter& spriteRun(VifWriter& w, const std::vector<std::int16_t>& points) {
    return w.unpack16(kV3_16, 6, points, 3).mscal(14);
}

} // namespace varnel::test::lifter
