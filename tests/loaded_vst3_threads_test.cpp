// The VST 3 instance's thread rules under load, also run in the ThreadSanitizer build: the audio
// thread processes blocks with parameter queues while the UI thread saves and loads state, sets
// and reads values and texts, as a host does during playback.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/test_random.h"
#include "tests/support/vst3_fixture.h"

using namespace vst3_test;

TEST(Vst3Concurrency, AudioThreadQueuesAgainstUiThreadStateAndValues) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance.start(48000.0, 256));
    std::vector<ParamID> ids;
    for (const ::ParameterInfo& row : kParameterTable) ids.push_back(p.instance.id(row.name));

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        TestRandom random(3);
        std::vector<float> left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        for (int block = 0; block < 1500; ++block) {
            ParameterChanges changes;
            for (int e = 0; e < 3; ++e)
                changes.add(ids[static_cast<std::size_t>(random.below(9))], random.below(256), random.unit());
            for (float& sample : left) sample = random.signal();
            right = left;
            p.instance.process(channels, channels, 256, &changes);
        }
        stop = true;
    });

    std::vector<std::uint8_t> state = p.instance.save();
    int loads = 0;
    while (!stop) {
        state[8] = static_cast<std::uint8_t>(loads % 16);  // another program each time
        EXPECT_EQ(p.instance.load(state), kResultOk);
        ++loads;
        EXPECT_EQ(p.instance.save().size(), 48u);
        p.instance.controller->setParamNormalized(ids[kSpread], (loads % 10) / 10.0);
        for (const ::ParameterInfo& row : kParameterTable) {
            const double value = p.instance.value(row.name);
            EXPECT_GE(value, 0.0);
            EXPECT_NE(p.instance.text(row.name, value), "(refused)");
        }
    }
    audio.join();
    EXPECT_GT(loads, 0);
}
