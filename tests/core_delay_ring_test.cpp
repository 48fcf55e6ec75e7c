// The delay ring on its own: where the write position lands, what a block commits when another
// thread moved the write position meanwhile, and which cells the driver clears.
#include <gtest/gtest.h>

#include "core/delay_ring.h"

namespace {

// Moves both positions as an engine does over a block of n frames.
void runBlock(DelayRing& ring, std::int32_t n) {
    const DelayRing::Positions before = ring.positions();
    DelayRingView view = ring.view(before);
    view.readPosition = (view.readPosition + n) % view.length;
    view.writePosition = (view.writePosition + n) % view.length;
    ring.commit(before, view, n);
}

}  // namespace

TEST(DelayRing, TheWritePositionLeadsTheReadPositionModuloTheLength) {
    DelayRing ring;
    ASSERT_TRUE(ring.resize(100));
    ring.placeWrite(30.9);  // truncated
    EXPECT_EQ(ring.positions().read, 0);
    EXPECT_EQ(ring.positions().write, 30);
    runBlock(ring, 60);
    runBlock(ring, 30);
    EXPECT_EQ(ring.positions().read, 90);
    EXPECT_EQ(ring.positions().write, 20);
    ring.placeWrite(10.0);
    EXPECT_EQ(ring.positions().write, 0);
    ring.placeWrite(45.0);
    EXPECT_EQ(ring.positions().write, 35);
}

TEST(DelayRing, ADelayPlacedDuringABlockIsKeptAndAdvancedByTheBlock) {
    struct Case {
        std::int32_t placedDelay;  // placed by another thread while the block runs
        std::int32_t write;        // after the commit
    };
    // Read 80, write 90 before a block of 15; the block advances them to 95 and 5.
    const Case cases[] = {
        {10, 5},   // the same delay placed again: nothing moved
        {40, 35},  // 80 + 40 = 120 -> 20, then + 15 -> 35
        {19, 14},  // 80 + 19 = 99, then + 15 wraps to 14
    };
    for (const Case& c : cases) {
        DelayRing ring;
        ASSERT_TRUE(ring.resize(100));
        runBlock(ring, 80);
        ring.placeWrite(10.0);
        const DelayRing::Positions before = ring.positions();
        DelayRingView view = ring.view(before);
        view.readPosition = 95;
        view.writePosition = 5;
        ring.placeWrite(c.placedDelay);
        ring.commit(before, view, 15);
        EXPECT_EQ(ring.positions().read, 95) << c.placedDelay;
        EXPECT_EQ(ring.positions().write, c.write) << c.placedDelay;
    }
}

TEST(DelayRing, ClearsExactlyTheCellsTheReadPositionPassed) {
    DelayRing ring;
    ASSERT_TRUE(ring.resize(10));
    runBlock(ring, 8);
    DelayRingView view = ring.view(ring.positions());
    for (std::int32_t i = 0; i < 10; ++i) view.left[i] = view.right[i] = 1.0f;
    runBlock(ring, 4);  // read 8 -> 2, across the end
    ring.clearBehindRead(4);
    const float expected[10] = {0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
    for (int channel = 0; channel < 2; ++channel) {
        for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(ring.channel(channel)[i], expected[i]) << channel << " " << i;
    }
    ring.clear();
    for (std::int32_t i = 0; i < 10; ++i) EXPECT_EQ(ring.channel(0)[i], 0.0f);
    EXPECT_EQ(ring.positions().read, 2);
}

TEST(DelayRing, ResizeGivesZeroedChannelsAndPositionsAtZero) {
    // The same length keeps the channels where they are; another length gets new ones.
    for (std::int32_t length : {10, 12}) {
        DelayRing ring;
        ASSERT_TRUE(ring.resize(10));
        runBlock(ring, 7);
        ring.placeWrite(3.0);
        DelayRingView view = ring.view(ring.positions());
        for (std::int32_t i = 0; i < 10; ++i) view.left[i] = view.right[i] = 1.0f;
        const float* before = ring.channel(0);
        ASSERT_TRUE(ring.resize(length));
        EXPECT_EQ(ring.length(), length);
        EXPECT_EQ(ring.channel(0) == before, length == 10) << length;
        EXPECT_EQ(ring.positions().read, 0);
        EXPECT_EQ(ring.positions().write, 0);
        for (int channel = 0; channel < 2; ++channel) {
            for (std::int32_t i = 0; i < length; ++i) {
                EXPECT_EQ(ring.channel(channel)[i], 0.0f) << length << " " << channel << " " << i;
            }
        }
    }
}

TEST(DelayRing, EveryClearAfterABlockZeroesWhatTheBlockWrote) {
    // A clear with no block since the last zeroing may leave the cells alone; one after a block
    // never may, however the cells were zeroed before it (allocation, same-length resize, clear).
    struct Case {
        const char* before;
        void (*zero)(DelayRing&);
    };
    const Case cases[] = {
        {"allocation", [](DelayRing&) {}},
        {"same-length resize", [](DelayRing& ring) { ASSERT_TRUE(ring.resize(10)); }},
        {"clear", [](DelayRing& ring) { ring.clear(); }},
        {"clear twice", [](DelayRing& ring) { ring.clear(); ring.clear(); }},
    };
    for (const Case& c : cases) {
        DelayRing ring;
        ASSERT_TRUE(ring.resize(10));
        for (int round = 0; round < 2; ++round) {
            c.zero(ring);
            DelayRingView view = ring.view(ring.positions());
            for (std::int32_t i = 0; i < 10; ++i) view.left[i] = view.right[i] = 1.0f;
            ring.clear();
            for (int channel = 0; channel < 2; ++channel) {
                for (std::int32_t i = 0; i < 10; ++i) {
                    EXPECT_EQ(ring.channel(channel)[i], 0.0f) << c.before << " round " << round << " " << channel << " " << i;
                }
            }
        }
    }
}
