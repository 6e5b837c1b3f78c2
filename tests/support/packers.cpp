/*
 * Compresses bytes into two formats that share one LZ parser. The parser turns the input into
 * literal and match tokens; packEntry writes them as flag groups with 16-bit match words, while
 * packHuffmanStream splits them into blocks, counts symbols, derives code lengths and canonical
 * codes, and writes the tables ahead of the coded tokens. The tables carry code lengths and no
 * codes, so a reader must rebuild the codes by the same ranking. Matches may reach back across
 * block borders, because the parse runs over the whole input before it is split.
 */
#include "support/packers.hpp"

#include "support/byte_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <queue>
#include <stdexcept>

namespace varnel::test {

namespace {

// A match copies `length` bytes starting `distance` bytes back; `literal` counts only when the
// length is 0.
struct Token {
    std::uint32_t length = 0; // 0: a literal
    std::uint32_t distance = 0;
    std::uint8_t literal = 0;
};

// Greedy LZ parse with hash chains over three-byte prefixes. Matches may
// overlap their own output (distance below length).
std::vector<Token> parseMatches(std::span<const std::uint8_t> data, std::uint32_t maxDistance, std::uint32_t minLength,
                                std::uint32_t maxLength) {
    // Bounds the candidates tried at one position, so repetitive input cannot make the search
    // quadratic; a longer match further down the chain may be missed.
    constexpr std::size_t kChainLimit = 256;
    std::vector<Token> tokens;
    // `head` holds the newest position of each hash and `previous` links each position to the one
    // before it with the same hash; -1 ends a chain.
    std::vector<std::int64_t> head(1 << 16, -1);
    std::vector<std::int64_t> previous(data.size(), -1);
    auto hashAt = [&](std::size_t i) -> std::size_t {
        // The last two positions have no three-byte prefix, so the byte alone serves as hash. A
        // collision costs time but not correctness, as candidates are compared byte by byte.
        if (i + 2 >= data.size()) return data[i];
        return (data[i] * 0x9E37u ^ data[i + 1] * 0x7F4Bu ^ data[i + 2] * 0x3C6Fu) & 0xFFFF;
    };
    auto insert = [&](std::size_t i) {
        const std::size_t h = hashAt(i);
        previous[i] = head[h];
        head[h] = static_cast<std::int64_t>(i);
    };
    std::size_t i = 0;
    while (i < data.size()) {
        std::uint32_t bestLength = 0;
        std::uint32_t bestDistance = 0;
        // Caps a match at both the format's longest length and the bytes left, which also keeps
        // the comparisons inside the input.
        const std::uint32_t room = static_cast<std::uint32_t>(std::min<std::size_t>(maxLength, data.size() - i));
        // Short windows are searched whole so that short references are found too.
        if (minLength < 3) {
            for (std::size_t back = 1; back <= std::min<std::size_t>(i, maxDistance); ++back) {
                std::uint32_t n = 0;
                while (n < room && data[i - back + n] == data[i + n]) ++n;
                // Strictly greater, so among equal lengths the nearest one, met first, wins.
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = static_cast<std::uint32_t>(back);
                }
                // Ends the full search after 4097 distances even when the format's window is
                // larger.
                if (back > 4096) break;
            }
        } else {
            std::size_t steps = 0;
            for (std::int64_t j = head[hashAt(i)]; j >= 0 && steps < kChainLimit; j = previous[j], ++steps) {
                const std::size_t back = i - static_cast<std::size_t>(j);
                // A chain runs from newest to oldest, so every later candidate would be farther
                // away still.
                if (back > maxDistance) break;
                std::uint32_t n = 0;
                while (n < room && data[j + n] == data[i + n]) ++n;
                if (n > bestLength) {
                    bestLength = n;
                    bestDistance = static_cast<std::uint32_t>(back);
                }
                if (n == room) break;
            }
        }
        if (bestLength >= minLength) {
            tokens.push_back({bestLength, bestDistance, 0});
            // Positions inside the match are entered too, so that later matches can start in its
            // middle. Five equal bytes parse as one literal and a match of length 4 at distance 1.
            for (std::uint32_t k = 0; k < bestLength; ++k) insert(i + k);
            i += bestLength;
        } else {
            tokens.push_back({0, 0, data[i]});
            insert(i);
            ++i;
        }
    }
    return tokens;
}

} // namespace

// A match word holds the length in its upper bits and the distance in the lower `distanceBits`.
// With 12 bits, distances reach 4096 and lengths 16, and length 5 at distance 3 becomes 0x5003.
std::vector<std::uint8_t> packEntry(std::span<const std::uint8_t> data, unsigned distanceBits, unsigned flagBytes) {
    if (distanceBits < 1 || distanceBits > 15 || flagBytes < 1 || flagBytes > 8) {
        throw std::invalid_argument("packEntry: distance bits 1 to 15 and flag bytes 1 to 8");
    }
    const std::uint32_t maxDistance = 1u << distanceBits;
    const std::uint32_t maxLength = 1u << (16 - distanceBits);
    // With 15 distance bits the longest match is 2, so the minimum drops to 2 as well; otherwise
    // no match could be coded.
    const auto tokens = parseMatches(data, maxDistance, std::min<std::uint32_t>(3, maxLength), maxLength);

    std::vector<std::uint8_t> body;
    const std::size_t itemsPerGroup = 8 * flagBytes;
    for (std::size_t t = 0; t < tokens.size(); t += itemsPerGroup) {
        // The flag bytes come before their items but are known only afterwards, so they are
        // reserved as zeros and filled through an index, which stays valid when the vector grows.
        const std::size_t flagsAt = body.size();
        body.resize(body.size() + flagBytes, 0);
        for (std::size_t k = 0; k < itemsPerGroup && t + k < tokens.size(); ++k) {
            const Token& token = tokens[t + k];
            if (token.length == 0) {
                // A set flag marks a literal and a clear one a match, lowest bit first. Unused
                // flags of the last group stay clear and look like matches, so a reader has to
                // stop by the sizes in the header.
                body[flagsAt + k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
                body.push_back(token.literal);
            } else {
                // The maximum does not fit its field and is written as 0, which is free because
                // real lengths and distances start at 1.
                const std::uint32_t lengthField = token.length == maxLength ? 0 : token.length;
                const std::uint32_t distanceField = token.distance == maxDistance ? 0 : token.distance;
                const std::uint32_t word = (lengthField << distanceBits) | distanceField;
                putBe16(body, static_cast<std::uint16_t>(word));
            }
        }
    }
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(distanceBits), static_cast<std::uint8_t>(flagBytes)};
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Writes the low `count` bits (at most 32), highest first, filling each byte from its top: 5 in
// three bits on an empty writer gives 0xA0. Unfilled bits of the last byte remain 0.
void BitWriter::put(std::uint32_t value, unsigned count) {
    for (unsigned i = count; i-- > 0;) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if ((value >> i) & 1) bytes_.back() |= static_cast<std::uint8_t>(0x80u >> (bits_ % 8));
        ++bits_;
    }
}

void BitWriter::putOnes(unsigned count) {
    for (unsigned i = 0; i < count; ++i) put(1, 1);
}

namespace {

// Code lengths of at most `limit` bits for the frequencies (0: unused symbol).
std::vector<std::uint8_t> codeLengths(std::vector<std::uint64_t> freq, unsigned limit) {
    const std::size_t n = freq.size();
    std::vector<std::uint8_t> lengths(n, 0);
    for (;;) {
        struct Node {
            std::uint64_t weight;
            int left, right, symbol;
        };
        std::vector<Node> nodes;
        using Entry = std::pair<std::uint64_t, int>;
        // The smallest weight comes out first, and equal weights are ordered by node index, so the
        // same input gives the same lengths.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        for (std::size_t s = 0; s < n; ++s) {
            if (freq[s] == 0) continue;
            nodes.push_back({freq[s], -1, -1, static_cast<int>(s)});
            queue.push({freq[s], static_cast<int>(nodes.size() - 1)});
        }
        std::fill(lengths.begin(), lengths.end(), 0);
        if (nodes.empty()) return lengths;
        // A lone symbol would sit at the root with depth 0, which means unused; it gets length 1
        // instead.
        if (nodes.size() == 1) {
            lengths[nodes[0].symbol] = 1;
            return lengths;
        }
        while (queue.size() > 1) {
            const auto a = queue.top();
            queue.pop();
            const auto b = queue.top();
            queue.pop();
            nodes.push_back({a.first + b.first, a.second, b.second, -1});
            queue.push({a.first + b.first, static_cast<int>(nodes.size() - 1)});
        }
        unsigned longest = 0;
        std::vector<std::pair<int, unsigned>> stack{{queue.top().second, 0u}};
        while (!stack.empty()) {
            auto [index, depth] = stack.back();
            stack.pop_back();
            const Node& node = nodes[index];
            if (node.symbol >= 0) {
                lengths[node.symbol] = static_cast<std::uint8_t>(std::min(depth, 255u));
                longest = std::max(longest, depth);
            } else {
                stack.push_back({node.left, depth + 1});
                stack.push_back({node.right, depth + 1});
            }
        }
        if (longest <= limit) return lengths;
        // Too deep: halving flattens the weights for another try. Rounding up keeps used symbols
        // above 0, and once all weights are 1 the tree is balanced, at most 9 deep for 510
        // symbols.
        for (auto& f : freq) {
            if (f) f = (f + 1) / 2;
        }
    }
}

// Canonical codes, ranked by length and then symbol.
std::vector<std::uint32_t> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
    std::array<std::uint32_t, 18> count{};
    for (auto l : lengths) {
        if (l) ++count[l];
    }
    std::array<std::uint32_t, 18> next{};
    std::uint32_t code = 0;
    for (unsigned l = 1; l <= 16; ++l) {
        code = (code + count[l - 1]) * 2;
        next[l] = code;
    }
    std::vector<std::uint32_t> codes(lengths.size(), 0);
    for (std::size_t s = 0; s < lengths.size(); ++s) {
        if (lengths[s]) codes[s] = next[lengths[s]]++;
    }
    return codes;
}

std::size_t usedCount(const std::vector<std::uint64_t>& freq) {
    return static_cast<std::size_t>(std::count_if(freq.begin(), freq.end(), [](auto f) { return f != 0; }));
}

// Returns the vector's size when nothing is used, so callers check usedCount where that can
// happen.
std::size_t firstUsed(const std::vector<std::uint64_t>& freq) {
    return static_cast<std::size_t>(std::find_if(freq.begin(), freq.end(), [](auto f) { return f != 0; }) -
                                    freq.begin());
}

// Trailing unused symbols are left out of a table; the written count tells where it ends.
std::size_t tableLength(const std::vector<std::uint8_t>& lengths) {
    std::size_t n = lengths.size();
    while (n > 0 && lengths[n - 1] == 0) --n;
    return n;
}

// Lengths 0 to 6 take three bits; from 7 on, 111 is followed by one 1 for each step above 7 and a
// closing 0, so 9 is 111110.
void putSmallLength(BitWriter& bits, unsigned length) {
    if (length < 7) {
        bits.put(length, 3);
        return;
    }
    bits.put(7, 3);
    bits.putOnes(length - 7);
    bits.put(0, 1);
}

// The small-table rule: a count, lengths in three bits with a unary
// extension, and after `zeroRunIndex` lengths a two-bit run of zeros.
void putSmallTable(BitWriter& bits, const std::vector<std::uint8_t>& lengths, unsigned countWidth, int zeroRunIndex) {
    const std::size_t n = tableLength(lengths);
    bits.put(static_cast<std::uint32_t>(n), countWidth);
    std::size_t i = 0;
    while (i < n) {
        putSmallLength(bits, lengths[i++]);
        // Applies once, right after that many lengths, and the two bits are written even for a run
        // of 0 or at the table's end. A negative index turns the rule off.
        if (zeroRunIndex >= 0 && i == static_cast<std::size_t>(zeroRunIndex)) {
            unsigned zeros = 0;
            while (zeros < 3 && i + zeros < n && lengths[i + zeros] == 0) ++zeros;
            bits.put(zeros, 2);
            i += zeros;
        }
    }
}

// Symbol 0 is one unused length, 1 a run of 3 to 18, 2 a run of 20 or more, and 3 to 18 stand for
// code lengths 1 to 16. `extra` is the run less its minimum.
struct ClItem {
    unsigned symbol;
    unsigned extra = 0;
};

std::vector<ClItem> literalLengthItems(const std::vector<std::uint8_t>& lengths) {
    std::vector<ClItem> items;
    const std::size_t n = tableLength(lengths);
    std::size_t i = 0;
    while (i < n) {
        if (lengths[i] != 0) {
            items.push_back({lengths[i] + 2u});
            ++i;
            continue;
        }
        std::size_t run = 0;
        while (i + run < n && lengths[i + run] == 0) ++run;
        i += run;
        while (run > 0) {
            // A run of 19 fits neither run symbol and becomes 18 plus a single zero; a run of 2
            // becomes two single zeros.
            if (run >= 20) {
                const std::size_t m = std::min<std::size_t>(run - 20, 511);
                items.push_back({2, static_cast<unsigned>(m)});
                run -= m + 20;
            } else if (run >= 3) {
                const std::size_t m = std::min<std::size_t>(run - 3, 15);
                items.push_back({1, static_cast<unsigned>(m)});
                run -= m + 3;
            } else {
                items.push_back({0});
                run -= 1;
            }
        }
    }
    return items;
}

} // namespace

// Each block holds its token count, the table for the length codes, the literal and length table,
// the distance table, then the tokens. Empty input gives no blocks, just the count byte 0.
std::vector<std::uint8_t> packHuffmanStream(std::span<const std::uint8_t> data, std::size_t codesPerBlock) {
    // The token count of a block is written in 16 bits, and 0 would divide by zero below.
    if (codesPerBlock == 0 || codesPerBlock > 65535)
        throw std::invalid_argument("packHuffmanStream: 1 to 65535 codes a block");
    // A distance table's four-bit count reaches symbols 0 to 14 only, so the
    // encoder keeps distances within 16384 (symbol 15 exists in single form).
    const auto tokens = parseMatches(data, 16384, 3, 256);
    const std::size_t blocks = (tokens.size() + codesPerBlock - 1) / codesPerBlock;
    // The block count has to fit the stream's first byte.
    if (blocks > 255) throw std::invalid_argument("packHuffmanStream: more than 255 blocks");

    BitWriter bits;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t first = b * codesPerBlock;
        const std::size_t last = std::min(tokens.size(), first + codesPerBlock);
        // Literals take symbols 0 to 255 and match lengths 3 to 256 take 256 to 509.
        std::vector<std::uint64_t> literalFreq(510, 0);
        std::vector<std::uint64_t> distanceFreq(16, 0);
        for (std::size_t t = first; t < last; ++t) {
            const Token& token = tokens[t];
            if (token.length == 0) {
                ++literalFreq[token.literal];
            } else {
                ++literalFreq[256 + token.length - 3];
                // The symbol is the bit width of distance - 1: distances 1 and 2 give 0 and 1, 3
                // and 4 give 2, 5 to 8 give 3, and 16384 gives 14.
                ++distanceFreq[std::bit_width(token.distance - 1)];
            }
        }
        const bool singleLiteral = usedCount(literalFreq) == 1;
        const auto literalLengths = codeLengths(literalFreq, 16);
        const auto literalCodes = canonicalCodes(literalLengths);
        const auto items = singleLiteral ? std::vector<ClItem>{} : literalLengthItems(literalLengths);
        std::vector<std::uint64_t> clFreq(19, 0);
        for (const auto& item : items) ++clFreq[item.symbol];
        // Unlike the literals, of which a block has at least one, this table can be empty: a
        // single literal symbol needs no lengths. Blocks without matches leave the distances empty
        // in the same way.
        const bool singleCl = usedCount(clFreq) <= 1;
        const auto clLengths = codeLengths(clFreq, 16);
        const auto clCodes = canonicalCodes(clLengths);
        const bool singleDistance = usedCount(distanceFreq) <= 1;
        const auto distanceLengths = codeLengths(distanceFreq, 16);
        const auto distanceCodes = canonicalCodes(distanceLengths);

        bits.put(static_cast<std::uint32_t>(last - first), 16);
        if (singleCl) {
            // A count of 0 announces the single form: the symbol follows, and its later uses cost
            // no code bits. An empty table names symbol 0 as a filler.
            bits.put(0, 5);
            bits.put(static_cast<std::uint32_t>(usedCount(clFreq) ? firstUsed(clFreq) : 0), 5);
        } else {
            putSmallTable(bits, clLengths, 5, 3);
        }
        if (singleLiteral) {
            bits.put(0, 9);
            bits.put(static_cast<std::uint32_t>(firstUsed(literalFreq)), 9);
        } else {
            bits.put(static_cast<std::uint32_t>(tableLength(literalLengths)), 9);
            for (const auto& item : items) {
                if (!singleCl) bits.put(clCodes[item.symbol], clLengths[item.symbol]);
                // Run lengths are written even when the symbol itself is implied, since they still
                // differ from run to run.
                if (item.symbol == 1) bits.put(item.extra, 4);
                if (item.symbol == 2) bits.put(item.extra, 9);
            }
        }
        if (singleDistance) {
            bits.put(0, 4);
            bits.put(static_cast<std::uint32_t>(usedCount(distanceFreq) ? firstUsed(distanceFreq) : 0), 4);
        } else {
            putSmallTable(bits, distanceLengths, 4, -1);
        }
        for (std::size_t t = first; t < last; ++t) {
            const Token& token = tokens[t];
            const unsigned symbol = token.length == 0 ? token.literal : 256 + token.length - 3;
            if (!singleLiteral) bits.put(literalCodes[symbol], literalLengths[symbol]);
            if (token.length == 0) continue;
            const unsigned p = static_cast<unsigned>(std::bit_width(token.distance - 1));
            if (!singleDistance) bits.put(distanceCodes[p], distanceLengths[p]);
            // The symbol already gives the top bit of distance - 1, so just the bits below it
            // follow. Distance 7 has symbol 3 and the two bits 10 (6 - 4 = 2); symbols 0 and 1 are
            // exact.
            if (p >= 2) bits.put(token.distance - 1 - (1u << (p - 1)), p - 1);
        }
    }
    std::vector<std::uint8_t> out{static_cast<std::uint8_t>(blocks)};
    const auto body = bits.bytes();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

} // namespace varnel::test
