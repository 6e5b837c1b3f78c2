// The tick's event lists: clearing and the hash, against byte strings
// assembled by hand from the lists' layouts.

#include "core/hash.hpp"
#include "sim/events/events.hpp"
#include "support/byte_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace varnel::sim {
namespace {

class Bytes {
public:
    std::vector<std::uint8_t> v;
    Bytes& le(std::uint64_t value, int width) {
        test::putLe(v, value, static_cast<unsigned>(width));
        return *this;
    }
    std::uint64_t hash() const { return core::fnv1a64(v.data(), v.size(), core::kFnv1a64Basis); }
};

TEST(Events, EmptyListsHashAsSixZeroCounts) {
    Events e;
    Bytes b;
    for (int i = 0; i < 6; ++i) b.le(0, 8);
    EXPECT_EQ(Events::hash(e), b.hash());
}

TEST(Events, SoundCommandsHashWithTheirKindWordsAndEnvelopeOrder) {
    Events e;
    VoiceParams p;
    p.voice = -2;
    p.hasLeft = 1, p.hasRight = 2, p.hasNote = 3, p.hasCentre = 4, p.hasSample = 5, p.hasEnvelope1 = 6,
    p.hasEnvelope2 = 7;
    p.left = 0x1122, p.right = 0x3344, p.noteWord = 0x5566, p.centreWord = 0x7788, p.sampleId = 0xA1B2C3D4;
    p.envelope1 = {0x01, 0x02, 0x03, 0x04};
    p.envelope2 = {0x05, 0x06, 0x07, 0x08};
    p.releaseRate = 0x09;
    e.sounds.push_back(p);
    e.sounds.push_back(PlayRange{1, 0x40, 3});
    e.sounds.push_back(StopSlot{2});
    e.sounds.push_back(PrepareMusic{0x80000000u, 2, 1});
    e.sounds.push_back(StartMusic{});
    e.sounds.push_back(SelectMusicPair{1});
    e.sounds.push_back(StopMusic{});
    e.sounds.push_back(MasterVolume{1, 0x1003, 0x100, 0x200});

    Bytes b;
    b.le(0, 8).le(8, 8);
    b.le(0, 4).le(0xFFFFFFFE, 4);
    for (int f = 1; f <= 7; ++f) b.le(f, 1);
    b.le(0x1122, 2).le(0x3344, 2).le(0x5566, 2).le(0x7788, 2).le(0xC3D4, 2).le(0xA1B2, 2);
    for (int x : {1, 5, 8, 6, 2, 3, 4, 7, 9}) b.le(x, 1);
    b.le(12, 4).le(1, 4).le(0x40, 4).le(3, 4); // PlayRange hashes as kind 12
    b.le(7, 4).le(2, 4);
    b.le(8, 4).le(0x80000000u, 4).le(2, 4).le(1, 1);
    b.le(9, 4);
    b.le(10, 4).le(1, 4);
    b.le(11, 4);
    b.le(5, 4).le(1, 4).le(0x1003, 4).le(0x100, 2).le(0x200, 2);
    for (int i = 0; i < 4; ++i) b.le(0, 8);
    EXPECT_EQ(Events::hash(e), b.hash());
}

TEST(Events, OtherListsHashFieldByField) {
    Events e;
    e.padWords.push_back({1, -3, 0xBEEF});
    e.simRecords.push_back({0x12345678, 1});
    e.hud.push_back({7, 1, 2, 3, 4, 1}); // type 1 uses the player and w1 only
    e.hud.push_back({9, 8, 7, 6, 5, 0});
    e.sparks.push_back({4, {1.0f, 2.0f, 3.0f, 4.0f}, {0.5f, -0.5f, 0.25f, 0.0f}, 0xCAFEF00D});
    e.leadIn.push_back({3, -1});

    Bytes b;
    b.le(1, 8).le(1, 4).le(0xFFFFFFFD, 4).le(0xBEEF, 2);
    b.le(0, 8);
    b.le(1, 8).le(0x12345678, 4).le(1, 4);
    b.le(2, 8);
    b.le(1, 1).le(7, 4).le(1, 4).le(0, 4).le(0, 4).le(0, 4);
    b.le(0, 1).le(9, 4).le(8, 4).le(7, 4).le(6, 4).le(5, 4);
    b.le(1, 8).le(4, 4).le(0xCAFEF00D, 4);
    for (std::uint32_t bits :
         {0x3F800000u, 0x40000000u, 0x40400000u, 0x40800000u, 0x3F000000u, 0xBF000000u, 0x3E800000u, 0x00000000u}) {
        b.le(bits, 4);
    }
    b.le(1, 8).le(3, 4).le(0xFFFFFFFF, 4);
    EXPECT_EQ(Events::hash(e), b.hash());
}

TEST(Events, ClearEmptiesEveryListAndKeepsItsRoom) {
    Events e;
    e.padWords.resize(3);
    e.sounds.resize(5);
    e.simRecords.resize(2);
    e.hud.resize(4);
    e.sparks.resize(1);
    e.leadIn.resize(6);
    const auto soundRoom = e.sounds.capacity();
    Events copy = e;
    e.clear();
    EXPECT_EQ(Events::hash(e), Events::hash(Events{}));
    EXPECT_EQ(e.sounds.capacity(), soundRoom);
    EXPECT_EQ(copy.leadIn.size(), 6u);
    Events moved = std::move(copy);
    EXPECT_EQ(moved.sounds.size(), 5u);
}

} // namespace
} // namespace varnel::sim
