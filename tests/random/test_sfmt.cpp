// The random generator: the standard SFMT-19937 sequence word for word, across regenerations.
#include <gtest/gtest.h>

#include "random/sfmt.h"

namespace {

// One expected output: after SfmtSeed(seed), the word drawn at zero-based position index must
// equal value.
struct KnownWord {
    uint32_t seed;
    int index;  // 0-based position in the output sequence
    uint32_t value;
};

// Index 623/624 straddle the first regeneration, 1247/1248 the second.
const KnownWord knownWords[] = {
    {1234, 0, 3440181298U},      {1234, 1, 1564997079U},    {1234, 2, 1510669302U},
    {1234, 3, 2930277156U},      {1234, 4, 1452439940U},    {1234, 623, 2570786021U},
    {1234, 624, 3899704621U},    {1234, 625, 1633861986U},  {1234, 1247, 2107554388U},
    {1234, 1248, 3886048969U},   {1234, 5000, 503510432U},  {1234, 99999, 2079119783U},
    {1234, 100000, 2433686723U}, {4321, 0, 4079384732U},    {4321, 4, 2527854230U},
    {4321, 624, 3397184939U},    {4321, 1248, 3782797853U}, {4321, 100000, 1480810325U},
};

// Each entry reseeds and then draws index + 1 words, so the comparison is against the last one
// drawn; for index 1247 that is 1248 draws.
TEST(Sfmt, MatchesTheStandardSequence) {
    for (const KnownWord& k : knownWords) {
        SfmtSeed(k.seed);
        uint32_t word = 0;
        for (int i = 0; i <= k.index; i++) word = SfmtNextUint32();
        EXPECT_EQ(word, k.value) << "seed " << k.seed << " index " << k.index;
    }
}

// 700 words are more than one 624-word block, so reseeding must also restart the sequence across a
// regeneration.
TEST(Sfmt, ReseedingRestartsTheSequence) {
    SfmtSeed(99);
    uint32_t first[700];
    for (uint32_t& w : first) w = SfmtNextUint32();
    SfmtSeed(99);
    for (int i = 0; i < 700; i++) ASSERT_EQ(SfmtNextUint32(), first[i]) << i;
}

// The mapping is closed at both ends: 0 gives 0.0 and 4294967295 gives 1.0, and 2^31 lands just
// above one half.
TEST(Sfmt, UnitRealCoversBothEnds) {
    EXPECT_EQ(UnitRealFromUint32(0), 0.0);
    EXPECT_EQ(UnitRealFromUint32(4294967295U), 1.0);
    EXPECT_GT(UnitRealFromUint32(2147483648U), 0.5);
    EXPECT_LT(UnitRealFromUint32(2147483648U), 0.5000001);
}

// Each call takes one word, so these are the first two words for seed 1234 divided by 4294967295.
TEST(Sfmt, RandomUnitIsTheNextWordScaled) {
    SfmtSeed(1234);
    EXPECT_DOUBLE_EQ(RandomUnit(), 3440181298.0 / 4294967295.0);
    EXPECT_DOUBLE_EQ(RandomUnit(), 1564997079.0 / 4294967295.0);
}

// The threadsafe style runs the statement in a fresh process, where nothing has seeded the
// generator.
TEST(SfmtDeathTest, DrawingBeforeSeedingFailsTheAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: never seeded
    EXPECT_DEATH(SfmtNextUint32(), "Assertion failed: initialized, file SFMT, line [0-9]+");
}

}  // namespace
