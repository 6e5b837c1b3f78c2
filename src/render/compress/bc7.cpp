/*
 * Compresses blocks of sixteen pixels to BC7 and decodes BC7 blocks. The encoder writes mode 6 or
 * mode 1, while the decoder reads all eight modes through one table. For mode 6 a single line of
 * colours is fitted to the whole block; for mode 1 a cheap estimate picks a partition and each
 * half gets its own line, and the lower weighted error wins. Each fit keeps its best candidate in
 * a Fit, which changes only on strict improvement. Mode 1 relies on gTables, so the encoder's
 * entry points call buildBc7Tables before anything else.
 */
#include "render/compress/bc7.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>

namespace varnel::render {

namespace bc7detail {

// Bit i gives the subset of pixel i, so 0xcccc puts pixels 2 and 3 of each row of four in subset
// 1. Every mask has bit 0 clear and some other bit set: pixel 0 is in subset 0, and neither subset
// is empty.
const std::array<std::uint16_t, 64> kTwoSubsetMasks = {
    0xcccc, 0x8888, 0xeeee, 0xecc8, 0xc880, 0xfeec, 0xfec8, 0xec80, 0xc800, 0xffec, 0xfe80, 0xe800, 0xffe8,
    0xff00, 0xfff0, 0xf000, 0xf710, 0x008e, 0x7100, 0x08ce, 0x008c, 0x7310, 0x3100, 0x8cce, 0x088c, 0x3110,
    0x6666, 0x366c, 0x17e8, 0x0ff0, 0x718e, 0x399c, 0xaaaa, 0xf0f0, 0x5a5a, 0x33cc, 0x3c3c, 0x55aa, 0x9696,
    0xa55a, 0x73ce, 0x13c8, 0x324c, 0x3bdc, 0x6996, 0xc33c, 0x9966, 0x0660, 0x0272, 0x04e4, 0x4e40, 0x2720,
    0xc936, 0x936c, 0x39c6, 0x639c, 0x9336, 0x9cc6, 0x817e, 0xe718, 0xccf0, 0x0fcc, 0x7744, 0xee22,
};

// The order in which partitions are tried; a limit of n takes the first n. The first fourteen act
// as probes, and the best of them is the key for the filter. Position 34 must hold partition 34,
// because the search tests the two as one.
const std::array<std::uint8_t, 64> kPartitionOrder = {
    0,  13, 1,  2,  15, 14, 10, 16, 3,  23, 26, 6,  7,  21, 19, 29, 8,  4,  9,  20, 5,  31,
    22, 17, 18, 11, 12, 30, 24, 25, 28, 27, 32, 33, 34, 45, 46, 51, 49, 50, 48, 38, 39, 37,
    53, 52, 54, 36, 57, 58, 55, 41, 40, 42, 43, 59, 44, 56, 47, 35, 60, 63, 62, 61,
};

namespace {

// Bit k + 1 is set for each best-of-the-first-fourteen partition k that lets
// the partition be tried; every bit for the partitions always tried.
constexpr std::uint32_t keys(std::initializer_list<unsigned> list) {
    std::uint32_t mask = 0;
    // Key k sets bit k + 1, so the list 0, 1, 7 gives 0x106. The largest key listed is 26, which
    // stays inside 32 bits.
    for (unsigned key : list) mask |= 1u << (key + 1);
    return mask;
}

constexpr std::array<std::uint32_t, 36> makeFilter() {
    std::array<std::uint32_t, 36> filter{};
    // Partitions without a list below keep all bits set and so pass for every key.
    for (auto& mask : filter) mask = 0xFFFFFFFFu;
    filter[19] = keys({13, 15, 21});
    filter[9] = keys({1, 7, 15});
    filter[20] = keys({13, 16, 23});
    filter[5] = keys({0, 1, 7});
    filter[18] = keys({13, 14});
    filter[12] = keys({7, 13, 15});
    filter[30] = keys({13, 14, 15, 16});
    filter[25] = keys({0, 1, 14, 16, 23});
    filter[33] = keys({0, 1, 2, 3, 23, 26});
    filter[34] = keys({10, 13, 14, 15, 16, 26});
    return filter;
}

constexpr std::array<std::uint32_t, 36> kPartitionFilter = makeFilter();

} // namespace

// Partitions from 36 up have no row and are allowed. The key has to be one of the fourteen probes,
// at most 26, which keeps the shift below 32.
bool filterAllows(unsigned partition, unsigned key) {
    if (partition >= kPartitionFilter.size()) return true;
    return ((kPartitionFilter[partition] >> (key + 1)) & 1u) != 0;
}

} // namespace bc7detail

namespace {

using bc7detail::kPartitionOrder;
using bc7detail::kTwoSubsetMasks;

// Larger than any real error, so the first candidate scored always replaces it.
constexpr std::uint64_t kNoError = std::numeric_limits<std::uint64_t>::max();

// Shares of the second endpoint in 64ths. Each table is symmetric: entry k and its mirror add up
// to 64. That is why swapping the endpoints and mirroring the indices leaves the colours
// unchanged, which both writers depend on.
constexpr std::array<int, 4> kWeights2 = {0, 21, 43, 64};
constexpr std::array<int, 8> kWeights3 = {0, 9, 18, 27, 37, 46, 55, 64};
constexpr std::array<int, 16> kWeights4 = {0, 4, 9, 13, 17, 21, 26, 30, 34, 38, 43, 47, 51, 55, 60, 64};

// The pixel of subset 1 whose index is stored without its top bit; for subset 0 that is pixel 0.
constexpr std::array<std::uint8_t, 64> kAnchorTwo = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 2,  8, 2,  2, 8,
    8,  15, 2,  8,  2,  2,  8,  8,  2,  2,  15, 15, 6,  8,  2,  8,  15, 15, 2, 8,  2, 2,
    2,  15, 15, 6,  6,  2,  6,  8,  15, 15, 2,  2,  15, 15, 15, 15, 15, 2,  2, 15,
};

// Two bits per pixel, pixel 0 lowest, giving subsets 0 to 2.
constexpr std::array<std::uint32_t, 64> kThreeSubsetMasks = {
    0xaa685050, 0x6a5a5040, 0x5a5a4200, 0x5450a0a8, 0xa5a50000, 0xa0a05050, 0x5555a0a0, 0x5a5a5050,
    0xaa550000, 0xaa555500, 0xaaaa5500, 0x90909090, 0x94949494, 0xa4a4a4a4, 0xa9a59450, 0x2a0a4250,
    0xa5945040, 0x0a425054, 0xa5a5a500, 0x55a0a0a0, 0xa8a85454, 0x6a6a4040, 0xa4a45000, 0x1a1a0500,
    0x0050a4a4, 0xaaa59090, 0x14696914, 0x69691400, 0xa08585a0, 0xaa821414, 0x50a4a450, 0x6a5a0200,
    0xa9a58000, 0x5090a0a8, 0xa8a09050, 0x24242424, 0x00aa5500, 0x24924924, 0x24499224, 0x50a50a50,
    0x500aa550, 0xaaaa4444, 0x66660000, 0xa5a0a5a0, 0x50a050a0, 0x69286928, 0x44aaaa44, 0x66666600,
    0xaa444444, 0x54a854a8, 0x95809580, 0x96969600, 0xa85454a8, 0x80959580, 0xaa141414, 0x96960000,
    0xaaaa1414, 0xa05050a0, 0xa0a5a5a0, 0x96000000, 0x40804080, 0xa9a8a9a8, 0xaaaaaa44, 0x2a4a5254,
};

// The two pixels besides pixel 0 that drop their index's top bit in a three-subset block.
constexpr std::array<std::array<std::uint8_t, 64>, 2> kAnchorThree = {{
    {3,  3,  15, 15, 8, 3,  15, 15, 8,  8,  6, 6,  6, 5,  3, 3,  3,  3,  8,  15, 3,  3,
     6,  10, 5,  8,  8, 6,  8,  5,  15, 15, 8, 15, 3, 5,  6, 10, 8,  15, 15, 3,  15, 5,
     15, 15, 15, 15, 3, 15, 5,  5,  5,  8,  5, 10, 5, 10, 8, 13, 15, 12, 3,  3},
    {15, 8, 8, 3,  15, 15, 3,  8,  15, 15, 15, 15, 15, 15, 15, 8,  15, 8,  15, 3,  15, 8,
     15, 8, 3, 15, 6,  10, 15, 15, 10, 8,  15, 3,  15, 10, 10, 8,  9,  10, 6,  15, 8,  15,
     3,  6, 6, 8,  15, 3,  15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 3,  15, 15, 8},
}};

// ---- Tables built once ----

struct SingleColour {
    // Six-bit endpoints without the p-bit, and the squared error left when index 2 blends them.
    std::uint8_t a = 0;
    std::uint8_t b = 0;
    std::uint16_t error = 0;
};

struct Tables {
    // Indexed by six-bit value and p-bit, in units of 0 to 1: above the threshold, the next value
    // up is nearer.
    float mode1Thresholds[64][2];
    SingleColour mode1SingleColour[256][2];
};

Tables gTables;
// Guards the single filling of gTables, which is not written again afterwards.
std::once_flag gTablesOnce;

// A mode-1 endpoint channel (6 bits and the p-bit) taken to 8 bits.
constexpr int expandMode1(int value7) { return (value7 << 1) | (value7 >> 6); }

void buildTablesNow() {
    for (int v = 0; v < 64; ++v)
        for (int p = 0; p < 2; ++p) {
            // The top value has no neighbour above. A threshold of 1 with a strict comparison
            // means it is never rounded up.
            if (v == 63) {
                gTables.mode1Thresholds[v][p] = 1.0f;
                continue;
            }
            const float low = static_cast<float>(expandMode1(2 * v + p)) / 255.0f;
            const float high = static_cast<float>(expandMode1(2 * std::min(v + 1, 63) + p)) / 255.0f;
            // The midpoint between two neighbouring values after expansion. For v = 0 and p = 0
            // they expand to 0 and 4, so the threshold is 2/255.
            gTables.mode1Thresholds[v][p] = (low + high) * 0.5f;
        }
    for (int c = 0; c < 256; ++c)
        for (int p = 0; p < 2; ++p) {
            int best = std::numeric_limits<int>::max();
            SingleColour found;
            for (int a = 0; a < 64 && best != 0; ++a) {
                const int ea = expandMode1(2 * a + p);
                for (int b = 0; b < 64; ++b) {
                    const int eb = expandMode1(2 * b + p);
                    // The blend at index 2, whose weight is 18, leaving 46 for the first endpoint.
                    // For c = 1 and p = 0, a = 0 and b = 1 expand to 0 and 4, and (72 + 32) >> 6
                    // is exactly 1.
                    const int diff = ((ea * 46 + eb * 18 + 32) >> 6) - c;
                    if (diff * diff < best) {
                        best = diff * diff;
                        found = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                 static_cast<std::uint16_t>(best)};
                        // Leaves the inner loop; the outer loop's own test of best then ends the
                        // search for this colour.
                        if (best == 0) break;
                    }
                }
            }
            gTables.mode1SingleColour[c][p] = found;
        }
}

// ---- The encoder's search ----

struct Px {
    int c[4];
};

// One candidate for a subset. The endpoints are stored without their p-bits, and the indices
// follow the subset's own pixel order, not the block's.
struct Solution {
    std::uint64_t error = kNoError;
    bool valid = false;
    std::array<int, 4> first{};
    std::array<int, 4> second{};
    int pFirst = 0;
    int pSecond = 0;
    std::array<std::uint8_t, 16> indices{};
};

struct Fit {
    int mode;  // 1 or 6
    int count; // N: the palette's size
    const int* weights;
    // Borrowed from the caller, like the options, so the pixels must outlive the Fit.
    const Px* px;
    int n;
    const Bc7BlockOptions& options;
    Solution best;
};

// Weighted squared distance over the three colour channels. With weights of 1, differences of 3, 0
// and -2 give 13.
int pixelError(const Fit& fit, const int* colour, const Px& p) {
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = colour[c] - p.c[c];
        total += static_cast<int>(fit.options.channelWeights[c]) * d * d;
    }
    return total;
}

// Builds the palette exactly as a decoder would, gives each pixel its better neighbour on the line
// and keeps the result if it beats the best so far. It returns the best error known, which need
// not be that of these endpoints.
std::uint64_t scoreEndpoints(Fit& fit, const std::array<int, 4>& first, const std::array<int, 4>& second, int pFirst,
                             int pSecond) {
    int e0[3];
    int e1[3];
    for (int c = 0; c < 3; ++c) {
        // The p-bit becomes the lowest bit. In mode 6 that already makes eight bits; mode 1 has
        // seven and needs expanding.
        const int a = (first[c] << 1) | pFirst;
        const int b = (second[c] << 1) | pSecond;
        e0[c] = fit.mode == 6 ? a : expandMode1(a);
        e1[c] = fit.mode == 6 ? b : expandMode1(b);
    }
    int palette[16][3];
    for (int k = 0; k < fit.count; ++k)
        for (int c = 0; c < 3; ++c) palette[k][c] = (e0[c] * (64 - fit.weights[k]) + e1[c] * fit.weights[k] + 32) >> 6;
    const int d[3] = {e1[0] - e0[0], e1[1] - e0[1], e1[2] - e0[2]};
    const int dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // The small addend matters when the endpoints coincide: dd and dot are then 0, and the
    // division gives 0 instead of an invalid number.
    const float denominator = static_cast<float>(dd) + 1.25e-6f;
    const float count = static_cast<float>(fit.count);
    std::uint64_t total = 0;
    std::array<std::uint8_t, 16> indices{};
    for (int i = 0; i < fit.n; ++i) {
        const Px& p = fit.px[i];
        const int dot = (p.c[0] - e0[0]) * d[0] + (p.c[1] - e0[1]) * d[1] + (p.c[2] - e0[2]) * d[2];
        // Projects the pixel onto the line and takes the upper of the two entries around it.
        // Halfway along a palette of 8 gives 4.5, so t is 4 and entries 4 and 3, with weights 37
        // and 27, are compared.
        const float scaled = static_cast<float>(dot) * count / denominator + 0.5f;
        // The clamp comes before the cast because converting a float outside the range of int is
        // undefined.
        int t = static_cast<int>(std::clamp(scaled, -1.0f, 64.0f));
        // The lower limit is 1, not 0, so that entry t - 1 exists.
        t = std::clamp(t, 1, fit.count - 1);
        const int here = pixelError(fit, palette[t], p);
        const int below = pixelError(fit, palette[t - 1], p);
        if (here <= below) {
            indices[i] = static_cast<std::uint8_t>(t);
            total += static_cast<std::uint64_t>(here);
        } else {
            indices[i] = static_cast<std::uint8_t>(t - 1);
            total += static_cast<std::uint64_t>(below);
        }
        // An equal total also stops here, so of two equal candidates the earlier one stays.
        if (total >= fit.best.error) return fit.best.error; // can no longer win
    }
    fit.best.error = total;
    fit.best.valid = true;
    fit.best.first = first;
    fit.best.second = second;
    fit.best.pFirst = pFirst;
    fit.best.pSecond = pSecond;
    fit.best.indices = indices;
    return total;
}

// Takes endpoints in units of 0 to 1, rounds them to what the mode can store, p-bits included, and
// scores the result.
std::uint64_t quantizeAndScore(Fit& fit, std::array<float, 4> first, std::array<float, 4> second) {
    for (int c = 0; c < 4; ++c) {
        first[c] = std::clamp(first[c], 0.0f, 1.0f);
        second[c] = std::clamp(second[c], 0.0f, 1.0f);
    }
    std::array<int, 4> q0{};
    std::array<int, 4> q1{};
    int p0 = 0;
    int p1 = 0;
    const float oneWeight = fit.options.pbitOneWeight;
    if (fit.mode == 6) {
        const auto quantize = [&](const std::array<float, 4>& e, std::array<int, 4>& stored, int& pbit) {
            int q[2][4];
            float error[2] = {0.0f, 0.0f};
            for (int p = 0; p < 2; ++p) {
                for (int c = 0; c < 4; ++c) {
                    const float v = 255.0f * e[c];
                    // Finds the nearest value whose lowest bit is p. For v = 100.4 the candidates
                    // are 100 with p = 0 and 101 with p = 1, and the first has the smaller error.
                    const int value = p + 2 * static_cast<int>((v - static_cast<float>(p)) * 0.5f + 0.5f);
                    // The limits keep the lowest bit equal to p: 0 to 254 for a clear bit, 1 to
                    // 255 for a set one.
                    q[p][c] = std::clamp(value, p, 254 + p);
                    if (c < 3) {
                        const float diff = static_cast<float>(q[p][c]) - v;
                        error[p] += diff * diff;
                    }
                }
                // A weight below 1 favours the set p-bit, and one above 1 the clear one.
                if (p == 1) error[p] *= oneWeight;
            }
            pbit = error[1] < error[0] ? 1 : 0;
            for (int c = 0; c < 4; ++c) stored[c] = q[pbit][c] >> 1;
        };
        quantize(first, q0, p0);
        quantize(second, q1, p1);
    } else {
        // Mode 1 has one p-bit for both endpoints, so the error is summed over the two before the
        // choice. In mode 6 each endpoint chooses its own.
        int q[2][2][3];
        float error[2] = {0.0f, 0.0f};
        const std::array<float, 4>* ends[2] = {&first, &second};
        for (int p = 0; p < 2; ++p) {
            for (int e = 0; e < 2; ++e)
                for (int c = 0; c < 3; ++c) {
                    const float v = (*ends[e])[c];
                    // Rounds down first, then lets the threshold decide on the next step. As v is
                    // at most 1, k stays within the table's 64 rows.
                    int k = static_cast<int>(63.0f * v);
                    if (v > gTables.mode1Thresholds[k][p]) ++k;
                    q[p][e][c] = std::clamp(2 * k + p, p, 126 + p);
                    const float diff = static_cast<float>(expandMode1(q[p][e][c])) / 255.0f - v;
                    error[p] += diff * diff;
                }
            if (p == 1) error[p] *= oneWeight;
        }
        const int p = error[1] < error[0] ? 1 : 0;
        p0 = p1 = p;
        for (int c = 0; c < 3; ++c) {
            q0[c] = q[p][0][c] >> 1;
            q1[c] = q[p][1][c] >> 1;
            // Different endpoints that round to the same value would flatten this channel's
            // palette, so one moves a step: a shared 40 becomes 39 and 40, a shared 10 becomes 10
            // and 11.
            if (q0[c] == q1[c] && first[c] != second[c]) {
                if (q0[c] > 31)
                    --q0[c];
                else if (q1[c] < 63)
                    ++q1[c];
                else if (q0[c] > 0)
                    --q0[c];
            }
        }
    }
    const Solution& best = fit.best;
    // Different inputs often round to the same endpoints. Scoring them again could not improve
    // anything, so the known error is returned.
    if (best.valid && best.first == q0 && best.second == q1 && best.pFirst == p0 && best.pSecond == p1)
        return best.error;
    return scoreEndpoints(fit, q0, q1, p0, p1);
}

// The least-squares endpoints for the given indices, in 0 to 255 units; the
// first is the end weight 64 reaches.
void refitEndpoints(const Fit& fit, const std::array<std::uint8_t, 16>& indices, std::array<float, 4>& first,
                    std::array<float, 4>& second) {
    // The sums of a two-by-two least-squares system: z00, z10 and z11 from the weights, q the
    // pixels weighted by w, and t their plain sum, so t - q is the part weighted by 1 - w.
    float z00 = 0.0f;
    float z10 = 0.0f;
    float z11 = 0.0f;
    float q[3] = {0.0f, 0.0f, 0.0f};
    float t[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < fit.n; ++i) {
        const float w = static_cast<float>(fit.weights[indices[i]]) / 64.0f;
        z00 += w * w;
        z10 += w * (1.0f - w);
        z11 += (1.0f - w) * (1.0f - w);
        for (int c = 0; c < 3; ++c) {
            q[c] += w * static_cast<float>(fit.px[i].c[c]);
            t[c] += static_cast<float>(fit.px[i].c[c]);
        }
    }
    const float det = z00 * z11 - z10 * z10;
    // When all pixels share one index the system has no single solution. An inverse of 0 then puts
    // both ends at 0, a candidate like any other that has to beat the best to be kept.
    const float inverse = det != 0.0f ? 1.0f / det : 0.0f;
    for (int c = 0; c < 3; ++c) {
        // With one pixel of 200 at weight 64 and one of 100 at weight 0, z00 and z11 are 1 and z10
        // is 0, giving 200 and 100.
        first[c] = (z11 * q[c] - z10 * (t[c] - q[c])) * inverse;
        second[c] = (z00 * (t[c] - q[c]) - z10 * q[c]) * inverse;
        // An end out of range in a channel with one constant value is replaced by that value. In a
        // varying channel it is left for quantizeAndScore to clamp.
        if (first[c] < 0.0f || second[c] > 255.0f) {
            bool same = true;
            for (int i = 1; i < fit.n; ++i) same = same && fit.px[i].c[c] == fit.px[0].c[c];
            if (same) first[c] = second[c] = static_cast<float>(fit.px[0].c[c]);
        }
    }
    first[3] = second[3] = 255.0f;
}

// The refit's first end belongs to weight 64, while scoreEndpoints gives its first end weight 0.
// The line therefore runs the other way, which does not matter because the indices are chosen
// afresh.
std::uint64_t refitAndScore(Fit& fit, const std::array<std::uint8_t, 16>& indices) {
    std::array<float, 4> first{};
    std::array<float, 4> second{};
    refitEndpoints(fit, indices, first, second);
    for (int c = 0; c < 4; ++c) {
        first[c] /= 255.0f;
        second[c] /= 255.0f;
    }
    return quantizeAndScore(fit, first, second);
}

// Gives the whole subset one colour from the table. The p-bit is shared by the channels, so the
// table errors are added up for each p-bit and the smaller sum wins, a tie going to 0.
Solution singleColourSubset(const Fit& fit, int r, int g, int b) {
    const int colour[3] = {r, g, b};
    int chosen = 0;
    int chosenError = std::numeric_limits<int>::max();
    for (int p = 0; p < 2; ++p) {
        int error = 0;
        for (int c = 0; c < 3; ++c) error += gTables.mode1SingleColour[colour[c]][p].error;
        if (error < chosenError) {
            chosenError = error;
            chosen = p;
            if (error == 0) break;
        }
    }
    Solution s;
    s.valid = true;
    s.pFirst = s.pSecond = chosen;
    int palette[3];
    for (int c = 0; c < 3; ++c) {
        const SingleColour& entry = gTables.mode1SingleColour[colour[c]][chosen];
        s.first[c] = entry.a;
        s.second[c] = entry.b;
        palette[c] = (expandMode1(2 * entry.a + chosen) * 46 + expandMode1(2 * entry.b + chosen) * 18 + 32) >> 6;
    }
    // The table's endpoint pairs were found for index 2, so no other index reproduces the colour.
    s.indices.fill(2);
    std::uint64_t error = 0;
    // Measured against the actual pixels, because the colour passed in may be their mean and not a
    // colour they all have.
    for (int i = 0; i < fit.n; ++i) error += static_cast<std::uint64_t>(pixelError(fit, palette, fit.px[i]));
    s.error = error;
    return s;
}

// Finds the best endpoints and indices for one subset. It starts from the principal axis of the
// colours, refits to the resulting indices, then tries altered indices as the effort allows. An
// error of 0 ends the search at once. The subset must hold at least one pixel, as n is a divisor.
std::uint64_t fitSubset(Fit& fit) {
    const int n = fit.n;
    const Px* px = fit.px;
    // A subset of one colour is solved straight from the table, with no line to fit.
    if (fit.mode == 1) {
        bool same = true;
        for (int i = 1; i < n && same; ++i)
            for (int c = 0; c < 3; ++c) same = same && px[i].c[c] == px[0].c[c];
        if (same) {
            fit.best = singleColourSubset(fit, px[0].c[0], px[0].c[1], px[0].c[2]);
            return fit.best.error;
        }
    }
    float mean[4];
    float meanN[4];
    // The mean is kept twice: in units of 0 to 255 for the covariance, and in units of 0 to 1 for
    // the endpoints.
    for (int c = 0; c < 4; ++c) {
        int sum = 0;
        for (int i = 0; i < n; ++i) sum += px[i].c[c];
        mean[c] = static_cast<float>(sum) / static_cast<float>(n);
        meanN[c] = std::clamp(static_cast<float>(sum) / static_cast<float>(n * 255), 0.0f, 1.0f);
    }
    float cov[3][3] = {};
    for (int i = 0; i < n; ++i) {
        const float d[3] = {static_cast<float>(px[i].c[0]) - mean[0], static_cast<float>(px[i].c[1]) - mean[1],
                            static_cast<float>(px[i].c[2]) - mean[2]};
        for (int a = 0; a < 3; ++a)
            for (int b = a; b < 3; ++b) cov[a][b] += d[a] * d[b];
    }
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b) {
            cov[a][b] /= static_cast<float>(n);
            cov[b][a] = cov[a][b];
        }
    float v[3] = {0.9f, 1.0f, 0.7f};
    // Three rounds of power iteration turn v towards the direction of greatest spread. Dividing by
    // the largest component keeps the numbers in range; with no spread at all v becomes zero.
    for (int step = 0; step < 3; ++step) {
        float next[3];
        for (int a = 0; a < 3; ++a) next[a] = cov[a][0] * v[0] + cov[a][1] * v[1] + cov[a][2] * v[2];
        const float largest = std::max({std::fabs(next[0]), std::fabs(next[1]), std::fabs(next[2])});
        if (largest > 1e-10f)
            for (float& x : next) x /= largest;
        std::copy(next, next + 3, v);
    }
    float axis[3] = {0.0f, 0.0f, 0.0f};
    const float length2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (length2 >= 1e-10f) {
        const float length = std::sqrt(length2);
        for (int a = 0; a < 3; ++a) axis[a] = v[a] / length;
    }
    // The axis is either of unit length or zero, so 0.5 separates the two. The zero case falls
    // back to the grey diagonal.
    if (axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2] < 0.5f) {
        const float third = 1.0f / std::sqrt(3.0f);
        axis[0] = axis[1] = axis[2] = third;
    }
    float tMin = 1e9f;
    float tMax = -1e9f;
    for (int i = 0; i < n; ++i) {
        float t = 0.0f;
        for (int c = 0; c < 3; ++c) t += (static_cast<float>(px[i].c[c]) - mean[c]) * axis[c];
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
    }
    std::array<float, 4> e0{};
    std::array<float, 4> e1{};
    for (int c = 0; c < 3; ++c) {
        // The distances are in units of 0 to 255, hence the division. Equal numbers of grey pixels
        // at 100 and 200 have mean 150 and distances of about 86.6 either way, and 86.6 times
        // 0.577 leads back to 100 and 200.
        e0[c] = std::clamp(meanN[c] + (tMin / 255.0f) * axis[c], 0.0f, 1.0f);
        e1[c] = std::clamp(meanN[c] + (tMax / 255.0f) * axis[c], 0.0f, 1.0f);
    }
    e0[3] = e1[3] = meanN[3];
    const float sum0 = e0[0] + e0[1] + e0[2] + e0[3];
    const float sum1 = e1[0] + e1[1] + e1[2] + e1[3];
    // Starts with the darker end first, judged by the sum of its channels.
    if ((sum0 <= sum1 ? quantizeAndScore(fit, e0, e1) : quantizeAndScore(fit, e1, e0)) == 0) return 0;
    // The best solution's own indices can be passed by reference, since the refit has finished
    // reading them before a better score overwrites them.
    if (fit.options.refit && refitAndScore(fit, fit.best.indices) == 0) return 0;
    const int top = fit.count - 1;
    if (fit.options.effort >= 1) {
        // A copy, because the trials below may replace fit.best and all of them must start from
        // the same indices.
        const std::array<std::uint8_t, 16> s = fit.best.indices;
        int sMin = top;
        int sMax = 0;
        for (int i = 0; i < n; ++i) {
            sMin = std::min<int>(sMin, s[i]);
            sMax = std::max<int>(sMax, s[i]);
        }
        // Pulls in the extremes: variant 0 raises the lowest index, variant 1 lowers the highest,
        // variant 2 does both. Indices 0, 3, 7 become 1, 3, 7, then 0, 3, 6, then 1, 3, 6.
        for (int variant = 0; variant < 3; ++variant) {
            std::array<std::uint8_t, 16> changed = s;
            for (int i = 0; i < n; ++i) {
                const int x = s[i];
                const bool raise = variant != 1 && x == sMin && x < top;
                const bool lower = variant != 0 && !raise && x == sMax && x > 0;
                changed[i] = static_cast<std::uint8_t>(raise ? x + 1 : lower ? x - 1 : x);
            }
            if (refitAndScore(fit, changed) == 0) return 0;
        }
        // The wider search is skipped for errors that are already small: up to 56 for sixteen
        // pixels, 17 for five.
        if (fit.options.effort >= 2 && fit.best.error > static_cast<std::uint64_t>((n * 56) >> 4)) {
            const int r = fit.options.effort < 4 ? 1 : static_cast<int>(fit.options.effort) - 2;
            // Treats lo to hi as the range the indices covered and stretches it to 0 to top. With
            // top = 7, lo = 1 and hi = 6, index 1 becomes 0, 3 stays 3 and 6 becomes 7. The reach
            // r is 1 for efforts 2 and 3 and 2 for effort 4.
            for (int lo = -r; lo <= 1; ++lo)
                for (int hi = top - 1; hi <= top + r; ++hi) {
                    // This pair would map each index to itself.
                    if (lo == 0 && hi == top) continue;
                    std::array<std::uint8_t, 16> remapped{};
                    for (int i = 0; i < n; ++i) {
                        const float x =
                            static_cast<float>(s[i] - lo) * static_cast<float>(top) / static_cast<float>(hi - lo) +
                            0.5f;
                        remapped[i] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::floor(x)), 0, top));
                    }
                    if (refitAndScore(fit, remapped) == 0) return 0;
                }
        }
    }
    // For nearly flat subsets the mean as a single colour can beat the fitted line, so it is tried
    // last and kept if strictly better.
    if (fit.mode == 1) {
        int colour[3];
        for (int c = 0; c < 3; ++c) colour[c] = static_cast<int>(meanN[c] * 255.0f + 0.5f);
        Solution single = singleColourSubset(fit, colour[0], colour[1], colour[2]);
        if (single.error < fit.best.error) fit.best = single;
    }
    return fit.best.error;
}

std::uint64_t estimateSubset(const Px* px, int n, const Bc7BlockOptions& options, std::uint64_t bound) {
    int lo[3] = {255, 255, 255};
    int hi[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], px[i].c[c]);
            hi[c] = std::max(hi[c], px[i].c[c]);
        }
    int palette[8][3];
    int projection[8];
    const int d[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
    for (int k = 0; k < 8; ++k) {
        for (int c = 0; c < 3; ++c) palette[k][c] = (lo[c] * (64 - kWeights3[k]) + hi[c] * kWeights3[k] + 32) >> 6;
        projection[k] = palette[k][0] * d[0] + palette[k][1] * d[1] + palette[k][2] * d[2];
    }
    int thresholds[7];
    // Midpoints between neighbouring entries. No component of d is negative, so the projections
    // never fall as k grows, and counting the thresholds passed gives the entry.
    for (int k = 0; k < 7; ++k) thresholds[k] = (projection[k] + projection[k + 1] + 1) >> 1;
    std::uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const int t = px[i].c[0] * d[0] + px[i].c[1] * d[1] + px[i].c[2] * d[2];
        int k = 0;
        while (k < 7 && t >= thresholds[k]) ++k;
        for (int c = 0; c < 3; ++c) {
            const int diff = palette[k][c] - px[i].c[c];
            total += static_cast<std::uint64_t>(options.channelWeights[c]) * static_cast<std::uint64_t>(diff * diff);
        }
        if (total > bound) break;
    }
    return total;
}

// Keeps the pixels of each subset in block order; writeMode1 depends on that to put the indices
// back in place.
void splitByPartition(const Px* all, unsigned partition, Px (&subsets)[2][16], int (&counts)[2]) {
    counts[0] = counts[1] = 0;
    const unsigned mask = kTwoSubsetMasks[partition];
    for (int i = 0; i < 16; ++i) {
        const int s = static_cast<int>((mask >> i) & 1u);
        subsets[s][counts[s]++] = all[i];
    }
}

unsigned choosePartitionOf(const Px* all, const Bc7BlockOptions& options) {
    const unsigned n = std::min<std::uint32_t>(options.partitions, 64);
    // With a limit of 0 or 1 there is nothing to compare, and partition 0 is returned.
    if (n <= 1) return 0;
    unsigned best = 0;
    std::uint64_t bestError = kNoError;
    unsigned key = 0;
    Px subsets[2][16];
    int counts[2];
    for (unsigned i = 0; i < n && bestError != 0; ++i) {
        const unsigned p = kPartitionOrder[i];
        bool tried = true;
        // The filter covers positions 14 to 34, once the fourteen probes have settled the key.
        if (options.partitionFilter && i >= 14 && i <= 34 && !bc7detail::filterAllows(p, key)) {
            // Position 34 decides about the remainder: if its partition is filtered out here, or
            // is tried below without taking the lead, the later partitions are not tried.
            if (i == 34) break;
            tried = false;
        }
        if (tried) {
            splitByPartition(all, p, subsets, counts);
            std::uint64_t error = 0;
            // The second subset is skipped when the first alone is no better than the best
            // partition.
            for (int s = 0; s < 2 && error < bestError; ++s)
                error += estimateSubset(subsets[s], counts[s], options, bestError);
            // Scales the estimate for partitions 0 to 15, so a weight below 1 favours them; the
            // added half rounds to nearest.
            if (p < 16)
                error = static_cast<std::uint64_t>(
                    static_cast<double>(options.lowPartitionWeight) * static_cast<double>(error) + 0.5);
            if (error < bestError) {
                bestError = error;
                best = p;
            }
            if (p == 34 && best != 34) break;
        }
        if (i == 13) key = best;
    }
    return best;
}

// ---- Bits ----

class BitWriter {
public:
    // Writes the lowest bit first. Bits are only ever set, which relies on the block starting out
    // as zeros.
    void put(std::uint32_t value, int bits) {
        for (int b = 0; b < bits; ++b, ++position_)
            if ((value >> b) & 1u) block_[position_ >> 3] |= static_cast<std::uint8_t>(1u << (position_ & 7));
    }
    const Bc7Block& block() const { return block_; }

private:
    Bc7Block block_{};
    int position_ = 0;
};

class BitReader {
public:
    explicit BitReader(const Bc7Block& block) : block_(block) {}
    // Mirrors put. A width of 0 returns 0 and does not move, so the decoder can ask for fields its
    // mode lacks.
    std::uint32_t get(int bits) {
        std::uint32_t value = 0;
        for (int b = 0; b < bits; ++b, ++position_)
            value |= static_cast<std::uint32_t>((block_[position_ >> 3] >> (position_ & 7)) & 1u) << b;
        return value;
    }

private:
    const Bc7Block& block_;
    int position_ = 0;
};

Bc7Block writeMode6(Solution s) {
    // Pixel 0 is stored in three bits with its top bit taken as 0. If that bit is set, the indices
    // are mirrored, 9 becoming 6, and the endpoints and their p-bits change places, which keeps
    // every colour.
    if (s.indices[0] & 8) {
        for (auto& index : s.indices) index = static_cast<std::uint8_t>(15 - index);
        std::swap(s.first, s.second);
        std::swap(s.pFirst, s.pSecond);
    }
    BitWriter w;
    // Six zero bits and a one mark mode 6. With 56 endpoint bits, 2 p-bits and 63 index bits the
    // block comes to 128.
    w.put(1u << 6, 7);
    for (int c = 0; c < 4; ++c) {
        w.put(static_cast<std::uint32_t>(s.first[c]), 7);
        w.put(static_cast<std::uint32_t>(s.second[c]), 7);
    }
    w.put(static_cast<std::uint32_t>(s.pFirst), 1);
    w.put(static_cast<std::uint32_t>(s.pSecond), 1);
    for (int i = 0; i < 16; ++i) w.put(s.indices[i], i == 0 ? 3 : 4);
    return w.block();
}

Bc7Block writeMode1(unsigned partition, Solution subsets[2]) {
    const unsigned mask = kTwoSubsetMasks[partition];
    const int anchors[2] = {0, kAnchorTwo[partition]};
    // Each subset's indices in pixel order, then the anchor flips.
    int position[2] = {0, 0};
    int indexOf[16];
    int subsetOf[16];
    for (int i = 0; i < 16; ++i) {
        const int s = static_cast<int>((mask >> i) & 1u);
        subsetOf[i] = s;
        // Each subset's indices are consumed in turn, undoing the split made by splitByPartition.
        indexOf[i] = subsets[s].indices[position[s]++];
    }
    // The same flip as in mode 6, done for each subset on its own. The p-bit needs no swap, as
    // both endpoints share it.
    for (int s = 0; s < 2; ++s)
        if (indexOf[anchors[s]] & 4) {
            for (int i = 0; i < 16; ++i)
                if (subsetOf[i] == s) indexOf[i] = 7 - indexOf[i];
            std::swap(subsets[s].first, subsets[s].second);
        }
    BitWriter w;
    // Bit 1 set and bit 0 clear marks mode 1.
    w.put(2, 2);
    w.put(partition, 6);
    // Endpoints are grouped by channel, then by subset; decodeBc7Block reads them back in this
    // order.
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 2; ++s) {
            w.put(static_cast<std::uint32_t>(subsets[s].first[c]), 6);
            w.put(static_cast<std::uint32_t>(subsets[s].second[c]), 6);
        }
    w.put(static_cast<std::uint32_t>(subsets[0].pFirst), 1);
    w.put(static_cast<std::uint32_t>(subsets[1].pFirst), 1);
    for (int i = 0; i < 16; ++i) w.put(static_cast<std::uint32_t>(indexOf[i]), i == anchors[1] || i == 0 ? 2 : 3);
    return w.block();
}

// ---- The decoder's mode table ----

struct ModeInfo {
    int subsets;
    int partitionBits;
    int rotationBits;
    int selectionBits;
    int colourBits;
    int alphaBits;
    int endpointPBits; // one per endpoint
    int sharedPBits;   // one per subset
    int indexBits;
    int secondIndexBits;
};

// The row number is the mode. Each row must add up to 128 bits: mode 1 has 2 marker, 6 partition,
// 72 colour, 2 p and 46 index bits, two of its sixteen 3-bit indices being a bit short.
constexpr ModeInfo kModes[8] = {
    {3, 4, 0, 0, 4, 0, 1, 0, 3, 0}, {2, 6, 0, 0, 6, 0, 0, 1, 3, 0}, {3, 6, 0, 0, 5, 0, 0, 0, 2, 0},
    {2, 6, 0, 0, 7, 0, 1, 0, 2, 0}, {1, 0, 2, 1, 5, 6, 0, 0, 2, 3}, {1, 0, 2, 0, 7, 8, 0, 0, 2, 2},
    {1, 0, 0, 0, 7, 7, 1, 0, 4, 0}, {2, 6, 0, 0, 5, 5, 1, 0, 2, 0},
};

const int* weightsOf(int bits) {
    return bits == 2 ? kWeights2.data() : bits == 3 ? kWeights3.data() : kWeights4.data();
}

int unquantize(int value, int bits) {
    // Shifts the value to the top of eight bits and fills the gap with its own high bits, so full
    // scale stays full scale: a five-bit 31 gives 248 | 7, which is 255.
    value <<= 8 - bits;
    return value | (value >> bits);
}

} // namespace

Bc7BlockOptions textureBlockOptions(std::uint32_t effort, bool mode1Only) {
    Bc7BlockOptions options;
    options.modes = mode1Only ? (1u << 1) : 0xFFu;
    options.partitions = 64;
    options.channelWeights = {1, 1, 1, 1};
    // Effort above 4 is treated as 4, the level with the widest remapping in fitSubset.
    options.effort = std::min<std::uint32_t>(effort, 4);
    options.refit = true;
    options.partitionFilter = true;
    return options;
}

// Can be called repeatedly and from several threads: the first call builds, and the others wait
// until it is done.
void buildBc7Tables() { std::call_once(gTablesOnce, buildTablesNow); }

namespace bc7detail {
unsigned choosePartition(const Bc7Pixels& pixels, const Bc7BlockOptions& options) {
    buildBc7Tables();
    Px all[16];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) all[i].c[c] = static_cast<int>((pixels[i] >> (8 * c)) & 0xFFu);
    return choosePartitionOf(all, options);
}
} // namespace bc7detail

Bc7Block encodeBc7Block(const Bc7Pixels& pixels, const Bc7BlockOptions& options) {
    buildBc7Tables();
    Px all[16];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 4; ++c) all[i].c[c] = static_cast<int>((pixels[i] >> (8 * c)) & 0xFFu);

    // Its pixel pointer refers to the local array, and its result is needed down to the last line.
    Fit fit6{6, 16, kWeights4.data(), all, 16, options, {}};
    std::uint64_t e6 = kNoError;
    const bool mode6 = (options.modes & (1u << 6)) != 0;
    if (mode6) {
        const std::uint64_t error = fitSubset(fit6);
        e6 = static_cast<std::uint64_t>(static_cast<float>(error) * options.mode6Weight + 0.5f);
        // An error that rounds to 0 cannot be beaten, so mode 1 is not tried.
        if (e6 == 0) return writeMode6(fit6.best);
    }
    if (options.partitions != 0 && (options.modes & (1u << 1)) != 0) {
        const unsigned partition = choosePartitionOf(all, options);
        Px subsets[2][16];
        int counts[2];
        splitByPartition(all, partition, subsets, counts);
        Solution solved[2];
        std::uint64_t sum = 0;
        std::uint64_t e1 = 0;
        bool complete = true;
        for (int s = 0; s < 2; ++s) {
            Fit fit1{1, 8, kWeights3.data(), subsets[s], counts[s], options, {}};
            sum += fitSubset(fit1);
            solved[s] = fit1.best;
            // The weight is applied to the sum so far, so the second subset is skipped when the
            // first alone is already worse than mode 6. Without mode 6 the limit is kNoError.
            e1 = static_cast<std::uint64_t>(static_cast<float>(sum) * options.mode1Weight + 0.5f);
            if (e1 > e6) {
                complete = false;
                break;
            }
        }
        // Mode 1 has to be strictly better; a tie goes to mode 6.
        if (complete && e1 < e6) return writeMode1(partition, solved);
    }
    // Reached when mode 1 was not written. If the options left out mode 6 it has not been fitted
    // yet, so that is done now and there is always a block to return.
    if (!mode6) fitSubset(fit6);
    return writeMode6(fit6.best);
}

unsigned bc7BlockMode(const Bc7Block& block) {
    // The mode is the position of the lowest set bit, so 0x40 gives 6. A first byte of 0 gives 8,
    // which names no mode.
    for (unsigned m = 0; m < 8; ++m)
        if ((block[0] >> m) & 1u) return m;
    return 8;
}

Bc7Decoded decodeBc7Block(const Bc7Block& block) {
    Bc7Decoded out;
    const unsigned mode = bc7BlockMode(block);
    if (mode == 8) return out;
    out.namedMode = true;
    const ModeInfo& m = kModes[mode];
    BitReader r(block);
    // Skips the marker: as many zeros as the mode's number, and the one that ends them.
    r.get(static_cast<int>(mode) + 1);
    const unsigned partition = r.get(m.partitionBits);
    const unsigned rotation = r.get(m.rotationBits);
    const unsigned selection = r.get(m.selectionBits);
    int ends[3][2][4] = {}; // subset, endpoint, channel
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e) ends[s][e][c] = static_cast<int>(r.get(m.colourBits));
    if (m.alphaBits != 0)
        for (int s = 0; s < m.subsets; ++s)
            for (int e = 0; e < 2; ++e) ends[s][e][3] = static_cast<int>(r.get(m.alphaBits));
    int pbits[3][2] = {};
    // The p-bits follow all the endpoints, so they are gathered first and joined to the values
    // afterwards.
    for (int s = 0; s < m.subsets; ++s) {
        if (m.endpointPBits != 0) {
            pbits[s][0] = static_cast<int>(r.get(1));
            pbits[s][1] = static_cast<int>(r.get(1));
        } else if (m.sharedPBits != 0) {
            pbits[s][0] = pbits[s][1] = static_cast<int>(r.get(1));
        }
    }
    // A p-bit adds one bit of precision, so mode 1's six-bit colours are expanded from seven.
    const int havePBit = m.endpointPBits + m.sharedPBits != 0 ? 1 : 0;
    for (int s = 0; s < m.subsets; ++s)
        for (int e = 0; e < 2; ++e) {
            for (int c = 0; c < 3; ++c)
                ends[s][e][c] =
                    unquantize(havePBit ? (ends[s][e][c] << 1) | pbits[s][e] : ends[s][e][c], m.colourBits + havePBit);
            ends[s][e][3] = m.alphaBits == 0 ? 255
                                             : unquantize(havePBit ? (ends[s][e][3] << 1) | pbits[s][e] : ends[s][e][3],
                                                          m.alphaBits + havePBit);
        }
    int subsetOf[16] = {};
    bool anchor[16] = {};
    anchor[0] = true;
    if (m.subsets == 2) {
        for (int i = 0; i < 16; ++i) subsetOf[i] = static_cast<int>((kTwoSubsetMasks[partition] >> i) & 1u);
        anchor[kAnchorTwo[partition]] = true;
    } else if (m.subsets == 3) {
        for (int i = 0; i < 16; ++i) subsetOf[i] = static_cast<int>((kThreeSubsetMasks[partition] >> (2 * i)) & 3u);
        anchor[kAnchorThree[0][partition]] = true;
        anchor[kAnchorThree[1][partition]] = true;
    }
    int first[16];
    int second[16] = {};
    // Anchor pixels are stored one bit short; the missing top bit reads as 0.
    for (int i = 0; i < 16; ++i) first[i] = static_cast<int>(r.get(m.indexBits - (anchor[i] ? 1 : 0)));
    if (m.secondIndexBits != 0)
        for (int i = 0; i < 16; ++i) second[i] = static_cast<int>(r.get(m.secondIndexBits - (i == 0 ? 1 : 0)));
    const int* colourWeights = weightsOf(m.indexBits);
    const int* alphaWeights = m.secondIndexBits != 0 ? weightsOf(m.secondIndexBits) : colourWeights;
    for (int i = 0; i < 16; ++i) {
        const int s = subsetOf[i];
        int wc = colourWeights[first[i]];
        int wa = m.secondIndexBits != 0 ? alphaWeights[second[i]] : wc;
        // The selection bit exchanges the two index sets, so colour follows the second and alpha
        // the first.
        if (selection != 0) {
            wc = alphaWeights[second[i]];
            wa = colourWeights[first[i]];
        }
        int channel[4];
        for (int c = 0; c < 4; ++c) {
            const int w = c == 3 ? wa : wc;
            channel[c] = (ends[s][0][c] * (64 - w) + ends[s][1][c] * w + 32) >> 6;
        }
        // Rotation is undone after blending: a value of 1 to 3 swaps alpha with channel 0 to 2.
        if (rotation != 0) std::swap(channel[3], channel[rotation - 1]);
        out.pixels[i] = static_cast<std::uint32_t>(channel[0]) | static_cast<std::uint32_t>(channel[1]) << 8 |
                        static_cast<std::uint32_t>(channel[2]) << 16 | static_cast<std::uint32_t>(channel[3]) << 24;
    }
    return out;
}

} // namespace varnel::render
