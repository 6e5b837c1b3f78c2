/*
 * Checks Sha256 against known digests on the portable engine and, where the processor has them, on
 * the SHA instructions. The engine is a process-wide setting, so a test switches it through an
 * EngineScope, which puts the former one back when it ends. Messages are fed in pieces of varying
 * size to exercise the buffering between update calls. A further test compares the two engines
 * with each other on lengths from 0 to 700.
 */
#include "core/sha256.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace varnel::core {
namespace {

// Puts the process on one engine for a test and back on the automatic choice after it.
class EngineScope {
public:
    // The members are initialised in the order of their declaration, so before_ must stay ahead of
    // ok_: it has to read the current engine before the switch. The destructor restores that
    // engine, so nested scopes unwind correctly.
    explicit EngineScope(Sha256Engine engine) : before_(sha256Engine()), ok_(useSha256Engine(engine)) {}
    ~EngineScope() { useSha256Engine(before_); }
    // False when the engine was refused; a test should assert this first, or it may be hashing on
    // another engine.
    bool ok() const { return ok_; }

private:
    Sha256Engine before_;
    bool ok_;
};

// Hashes the message in pieces whose sizes cycle through `pieces`.
std::string digestInPieces(std::string_view message, const std::vector<std::size_t>& pieces) {
    // pieces must not be empty, since its size is the divisor, and needs a size above 0, or the
    // loop would not end. The last piece is cut to what is left: 100 bytes with {3, 61, 64, 65, 7}
    // go in as 3, 61 and 36. An empty message makes no update call at all.
    Sha256 sha;
    std::size_t at = 0;
    for (std::size_t i = 0; at < message.size(); ++i) {
        const std::size_t size = std::min(pieces[i % pieces.size()], message.size() - at);
        sha.update(message.data() + at, size);
        at += size;
    }
    return sha256Hex(sha.final());
}

struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

std::vector<Vector> fipsVectors() {
    return {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
}

// Piece patterns: whole, byte by byte (short messages), and sizes that leave
// the buffer part-filled across 64-byte borders.
const std::vector<std::vector<std::size_t>> kPieces = {
    {1u << 30}, {1}, {3, 61, 64, 65, 7}, {63, 2, 127}, {55, 9, 129, 1, 200}};

void checkFipsVectors() {
    for (const Vector& v : fipsVectors())
        for (const auto& pieces : kPieces) {
            // Leaves out the byte-by-byte pattern for the million-byte message, which would take a
            // million update calls; the other patterns still cover it.
            if (pieces.size() == 1 && pieces[0] == 1 && v.message.size() > 10000) continue;
            EXPECT_EQ(digestInPieces(v.message, pieces), v.digest) << v.name << ", first piece " << pieces[0];
        }
}

TEST(Sha256, FipsVectorsOnThePortableEngine) {
    EngineScope scope(Sha256Engine::Portable);
    ASSERT_TRUE(scope.ok());
    EXPECT_EQ(sha256Engine(), Sha256Engine::Portable);
    checkFipsVectors();
}

TEST(Sha256, FipsVectorsOnTheShaInstructions) {
    if (!sha256ShaInstructionsAvailable()) GTEST_SKIP() << "the processor has no SHA instructions";
    EngineScope scope(Sha256Engine::ShaInstructions);
    ASSERT_TRUE(scope.ok());
    EXPECT_EQ(sha256Engine(), Sha256Engine::ShaInstructions);
    checkFipsVectors();
}

TEST(Sha256, TheProcessStartsOnTheFastestEngineItHas) {
    // Holds after other tests in the same process too, because their scopes have restored the
    // starting engine.
    EXPECT_EQ(sha256Engine(),
              sha256ShaInstructionsAvailable() ? Sha256Engine::ShaInstructions : Sha256Engine::Portable);
    if (!sha256ShaInstructionsAvailable()) {
        EXPECT_FALSE(useSha256Engine(Sha256Engine::ShaInstructions));
    }
}

TEST(Sha256, BothEnginesAgreeOnEveryLengthAroundTheBlockBorders) {
    if (!sha256ShaInstructionsAvailable()) GTEST_SKIP() << "the processor has no SHA instructions";
    std::string message(700, '\0');
    std::uint32_t x = 12345;
    // A fixed seed gives the same bytes in each run, so a failing length can be repeated. The
    // unsigned product wraps at 32 bits, and bits 16 to 23 become the character.
    for (char& c : message) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 16);
    for (std::size_t length = 0; length <= message.size(); ++length) {
        const std::string_view part(message.data(), length);
        std::string portable, instructions;
        {
            // The block ends this scope before the next one begins, so the two switches don't
            // overlap.
            EngineScope scope(Sha256Engine::Portable);
            // A piece of length + 1 passes the message in one update and stays above 0 when the
            // length is 0.
            portable = digestInPieces(part, {length + 1});
        }
        {
            EngineScope scope(Sha256Engine::ShaInstructions);
            instructions = digestInPieces(part, {length + 1});
        }
        ASSERT_EQ(portable, instructions) << "length " << length;
    }
}

TEST(Sha256, InitStartsAgainAfterFinal) {
    Sha256 sha;
    // These 14 bytes leave a part-filled block and a changed state, which init must discard for
    // the digest of abc to come out right.
    sha.update("something else", 14);
    (void)sha.final();
    sha.init();
    sha.update("abc", 3);
    EXPECT_EQ(sha256Hex(sha.final()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace varnel::core
