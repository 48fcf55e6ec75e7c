// The VST 3 instance's audio-thread calls allocate nothing and take no lock: process with
// parameter points anywhere in the block (a Delay jump, the switches, many queues) and flushes
// without audio. Where allocation happens (setupProcessing), a failure is refused, not run with.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/realtime_watch.h"
#include "tests/support/vst3_fixture.h"

using namespace vst3_test;

TEST(Vst3RealTime, ProcessAndFlushAllocateNothingAndTakeNoLock) {
#ifdef PEKT_SANITIZER_OWNS_MALLOC
    GTEST_SKIP() << "the sanitizer runtime owns malloc in this build";
#endif
    Vst3Plugin p;
    ASSERT_TRUE(p.instance.start(48000.0, 2048));
    std::vector<ParamID> ids;
    for (const ::ParameterInfo& row : kParameterTable) ids.push_back(p.instance.id(row.name));
    std::vector<float> left(2048, 0.25f), right(2048, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    // Everything a block needs is made before the watch starts.
    std::vector<ParameterChanges> blocks(64);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        blocks[b].add(ids[kDelay], 0, (b % 7) / 7.0);
        blocks[b].add(ids[kVoices], 17, b % 2);
        blocks[b].add(ids[kStereoVoices], 300, (b / 2) % 2);
        blocks[b].add(ids[kBypass], 1000, b % 5 == 0);
        blocks[b].add(ids[kMix], 1500, (b % 3) / 3.0);
        for (int32 frame = 0; frame < 2048; frame += 64) blocks[b].add(ids[kRate1], frame, frame / 2048.0);
        // More queues than there are parameters: a host's queue per id, repeated.
        for (ParamID extra = 0; extra < 40; ++extra) blocks[b].queues.push_back(std::make_unique<ParamValueQueue>(extra % 12));
        blocks[b].queues.back()->points.emplace_back(5, 0.5);
    }
    ParameterChanges flushed;
    flushed.add(ids[kDepth], 0, 0.9);

    realtime_watch::watched = true;
    for (ParameterChanges& changes : blocks)
        p.instance.process(channels, channels, static_cast<int32>(left.size()), &changes);
    p.instance.process(channels, channels, 0, &flushed);
    realtime_watch::watched = false;

    EXPECT_EQ(realtime_watch::allocations.load(), 0);
    EXPECT_EQ(realtime_watch::locks.load(), 0);
    EXPECT_EQ(p.instance.value("Depth"), static_cast<double>(0.9f));  // the calls did their work

    // The watch sees the plug-in's own allocations: setting up the processing allocates.
    realtime_watch::watched = true;
    {
        Vst3Plugin other;
        EXPECT_TRUE(other.instance.start(96000.0));
    }
    realtime_watch::watched = false;
    EXPECT_GT(realtime_watch::allocations.load(), 0);
}

// A sample rate whose delay ring cannot be allocated is refused, and the instance will not be
// switched on with a ring made for another rate; a rate that takes afterwards brings it back.
TEST(Vst3RealTime, ARateWhoseRingCannotBeMadeIsRefused) {
#ifdef PEKT_SANITIZER_OWNS_MALLOC
    GTEST_SKIP() << "the sanitizer runtime owns malloc in this build";
#endif
    Vst3Plugin p;
    ASSERT_TRUE(p.instance);
    realtime_watch::failFrom = 8u << 20;  // the ring's channels at the highest rates only
    const tresult large = p.instance.setup(4000000.0);
    realtime_watch::failFrom = 0;
    EXPECT_NE(large, kResultOk);
    EXPECT_NE(p.instance.component->setActive(1), kResultOk);
    EXPECT_EQ(p.instance.setup(4000001.0), kResultFalse);  // out of range: nothing changes
    EXPECT_NE(p.instance.component->setActive(1), kResultOk);
    EXPECT_TRUE(p.instance.start(48000.0));
    float left[64] = {}, right[64] = {};
    float* channels[2] = {left, right};
    EXPECT_EQ(p.instance.process(channels, channels, 64), kResultOk);
}
