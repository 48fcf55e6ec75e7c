// A sample rate whose delay ring cannot be allocated is refused where a format can refuse it
// (LV2 instantiate makes the adapter, CLAP activate sets the rate): the effect never runs with a
// ring made for another rate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "formats/adapter/effect_adapter.h"
#include "tests/support/replaced_allocation.h"

namespace {

// While armed, every allocation of at least this many bytes fails: the ring's channels at the
// highest rates, nothing else the effect allocates.
constexpr std::size_t kFailFrom = 8u << 20;
bool armed = false;

}  // namespace

void* testAllocate(std::size_t size) {
    if (armed && size >= kFailFrom) return nullptr;
    return std::malloc(size ? size : 1);
}
void testRelease(void* p) { std::free(p); }

TEST(AllocationFailure, ARateWhoseRingCannotBeMadeIsRefused) {
    struct Case {
        double rate;
        bool made;
    };
    const Case cases[] = {{4000000.0, false}, {2100000.0, false}, {1000000.0, true}, {1000.0, true}};
    for (const Case& c : cases) {
        armed = true;
        const bool created = EffectAdapter::create(c.rate, nullptr) != nullptr;
        auto adapter = EffectAdapter::create(44100.0, nullptr);
        const bool changed = adapter && adapter->setSampleRate(c.rate);
        armed = false;
        EXPECT_EQ(created, c.made) << c.rate;
        EXPECT_EQ(changed, c.made) << c.rate;
        // A rate that did take afterwards is accepted again.
        ASSERT_NE(adapter, nullptr);
        EXPECT_TRUE(adapter->setSampleRate(96000.0)) << c.rate;
    }
}
