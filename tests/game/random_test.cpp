// The random source and the non-repeating choice of the fill sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "paint/paint.h"

namespace {

// A seed whose first 15-bit draw gives v in lo..hi.
unsigned SeedFor(int v, int lo, int hi) {
    for (unsigned s = 1;; ++s) {
        srand(s);
        if (lo + (rand() & 32767) % (hi - lo + 1) == v) return s;
    }
}

class Choice : public ::testing::Test {
protected:
    void SetUp() override {
        memset(UsedSounds, 0, sizeof UsedSounds);
        Random.Reseed();
    }
};

TEST_F(Choice, EveryIdOnceACycleThenANewCycle) {
    std::set<int> ids;
    for (int i = 0; i < 34; ++i) ids.insert(PickNoRepeat(1, 34));
    EXPECT_EQ(ids.size(), 34u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 34);
    // The 35th call finds all taken: a new cycle whose first id differs
    // from the draw that found the range exhausted.
    unsigned s = SeedFor(17, 1, 34);
    srand(s);
    int id = PickNoRepeat(1, 34);
    EXPECT_NE(id, 17);
    int taken = 0;
    for (int i = 0; i <= 34; ++i) taken += UsedSounds[i];
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(UsedSounds[id], 1);
}

TEST_F(Choice, TakenDrawGivesTheNextFreeIdAboveWrappingRound) {
    UsedSounds[5] = UsedSounds[6] = UsedSounds[7] = 1;
    srand(SeedFor(5, 1, 34));
    EXPECT_EQ(PickNoRepeat(1, 34), 8);
    UsedSounds[34] = UsedSounds[1] = UsedSounds[2] = 1;
    srand(SeedFor(34, 1, 34));
    EXPECT_EQ(PickNoRepeat(1, 34), 3);
    srand(SeedFor(9, 1, 34));
    EXPECT_EQ(PickNoRepeat(1, 34), 9);
}

TEST_F(Choice, RangeDrawsOnceBelowTheLimitAndTwiceAbove) {
    srand(42);
    int a = rand() & 32767, b = rand() & 32767, c = rand() & 32767;
    srand(42);
    EXPECT_EQ(Random.Range(1, 34), 1 + a % 34);
    EXPECT_EQ(rand() & 32767, b);
    srand(42);
    EXPECT_EQ(Random.Range(0, 40000), ((a << 15) | b) % 40001);
    EXPECT_EQ(rand() & 32767, c);
    for (int i = 0; i < 2000; ++i) {
        int v = Random.Range(3, 9);
        ASSERT_GE(v, 3);
        ASSERT_LE(v, 9);
    }
}

TEST_F(Choice, ReseedBeforeEveryThousandAndFirstDraw) {
    for (int i = 0; i < 1000; ++i) Random.Range(1, 34);
    EXPECT_EQ(Random.DrawCount(), 1000);
    Random.Range(1, 34);
    EXPECT_EQ(Random.DrawCount(), 0);  // reseeded; that draw is not counted
    for (int i = 0; i < 1000; ++i) Random.Range(1, 34);
    EXPECT_EQ(Random.DrawCount(), 1000);
    Random.Range(1, 34);
    EXPECT_EQ(Random.DrawCount(), 0);
}

}  // namespace
