// The CLAP instance's audio-thread calls allocate nothing and take no lock: process with parameter
// events anywhere in the block (a Delay jump, the switches) and the events it sends back, and
// params.flush, counted by the shared watch (tests/support/realtime_watch.h).
#include <gtest/gtest.h>

#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/realtime_watch.h"

using realtime_watch::allocations;
using realtime_watch::locks;
using realtime_watch::watched;

TEST(ClapRealTime, ProcessAndFlushAllocateNothingAndTakeNoLock) {
#ifdef PEKT_SANITIZER_OWNS_MALLOC
    GTEST_SKIP() << "the sanitizer runtime owns malloc in this build";
#endif
    ClapPlugin p;
    ASSERT_TRUE(p.instance.activate(48000.0, 2048));
    std::vector<clap::Id> ids;
    for (const ParameterInfo& row : kParameterTable) ids.push_back(p.instance.paramId(row.name));
    std::vector<float> left(2048, 0.25f), right(2048, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    // Everything a block needs is made before the watch starts: the host's lists have room.
    std::vector<ClapEventList> blocks(64);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        blocks[b].events.reserve(16);
        blocks[b].value(0, ids[kDelay], (b % 7) / 7.0);
        blocks[b].value(17, ids[kVoices], b % 2);
        blocks[b].value(300, ids[kStereoVoices], (b / 2) % 2);
        blocks[b].value(1000, ids[kBypass], b % 5 == 0);
        blocks[b].value(1500, ids[kMix], (b % 3) / 3.0);
        blocks[b].list();
    }
    ClapEventSink sink;
    sink.sent.reserve(1024);
    ClapEventList flushed;
    flushed.value(0, ids[kDepth], 0.9);

    watched = true;
    for (ClapEventList& events : blocks)
        p.instance.process(channels, channels, static_cast<std::uint32_t>(left.size()), &events, &sink);
    p.instance.flush(&flushed, &sink);
    watched = false;

    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(locks.load(), 0);
    EXPECT_EQ(p.instance.value("Depth"), static_cast<double>(0.9f));  // the calls did their work

    // The watch sees the plug-in's own allocations: making an instance allocates.
    watched = true;
    {
        ClapPlugin other;
        EXPECT_TRUE(other.instance);
    }
    watched = false;
    EXPECT_GT(allocations.load(), 0);
}
