// Every allocation an instance makes while it is created may fail: the entry point then answers
// null and nothing leaks, and a sample-rate change that cannot allocate keeps the ring it had.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "core/chorus_effect.h"
#include "core/create_instance.h"
#include "tests/support/replaced_allocation.h"

namespace {

// Counts the allocations made while armed and fails the one numbered failAt (1-based).
struct AllocationProbe {
    bool armed = false;
    long failAt = 0;
    long count = 0;
    long live = 0;
} probe;

}  // namespace

void* testAllocate(std::size_t size) {
    if (probe.armed) {
        if (++probe.count == probe.failAt) return nullptr;
        ++probe.live;
    }
    return std::malloc(size ? size : 1);
}

void testRelease(void* p) {
    if (!p) return;
    if (probe.armed) --probe.live;
    std::free(p);
}

namespace {

VstIntPtr host(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}

}  // namespace

TEST(AllocationFailure, EachFailedAllocationGivesNoInstanceAndNoLeak) {
    // Count the allocations of one successful creation first.
    probe = {true, 0, 0, 0};
    AEffect* effect = createEffectInstance(host);
    ASSERT_NE(effect, nullptr);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    const long total = probe.count;
    EXPECT_EQ(probe.live, 0);
    probe.armed = false;
    ASSERT_GT(total, 0);

    for (long failAt = 1; failAt <= total; ++failAt) {
        probe = {true, failAt, 0, 0};
        AEffect* partial = createEffectInstance(host);
        if (partial) partial->dispatcher(partial, effClose, 0, 0, nullptr, 0.0f);
        const long live = probe.live;
        probe.armed = false;
        EXPECT_EQ(partial, nullptr) << "allocation " << failAt << " of " << total;
        EXPECT_EQ(live, 0) << "allocation " << failAt << " of " << total;
    }
}

TEST(AllocationFailure, SampleRateChangeThatCannotAllocateKeepsTheRing) {
    ChorusEffect effect(host);
    for (long failAt : {1, 2}) {
        const float* ring = effect.getRingChannel(0);
        probe = {true, failAt, 0, 0};
        effect.setSampleRate(48000.0f);
        const long live = probe.live;
        probe.armed = false;
        EXPECT_EQ(live, 0);
        EXPECT_EQ(effect.getRingLength(), 44100);
        EXPECT_EQ(effect.getRingChannel(0), ring);
        EXPECT_EQ(effect.getWritePosition(), 1323);
    }
}

TEST(AllocationFailure, EditorThatCannotOpenBuildsNothingAndLeaksNothing) {
    ChorusEffect effect(host);
    AEffEditor* editor = effect.getEditor();
    ASSERT_NE(editor, nullptr);
    probe = {true, 0, 0, 0};
    ASSERT_EQ(editor->open(nullptr), 1);  // in memory, no display needed
    editor->close();
    const long total = probe.count;
    EXPECT_EQ(probe.live, 0);
    probe.armed = false;
    ASSERT_GT(total, 20);

    for (long failAt = 1; failAt <= total; ++failAt) {
        probe = {true, failAt, 0, 0};
        const VstInt32 opened = editor->open(nullptr);
        editor->close();
        const long live = probe.live;
        probe.armed = false;
        EXPECT_EQ(opened, 0) << "allocation " << failAt << " of " << total;
        EXPECT_EQ(live, 0) << "allocation " << failAt << " of " << total;
    }
    EXPECT_EQ(editor->open(nullptr), 1);
    editor->close();
}
