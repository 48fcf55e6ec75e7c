// The CLAP instance's thread rules under load, also run in the ThreadSanitizer build: the audio
// thread processes blocks with parameter events while the main thread saves and loads state,
// reads values and texts, and takes its callbacks, as a host does during playback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/test_random.h"

TEST(ClapConcurrency, AudioThreadEventsAgainstMainThreadStateAndQueries) {
    ClapPlugin p;
    ASSERT_TRUE(p.instance.activate(48000.0, 256));
    std::vector<clap::Id> ids;
    for (const ParameterInfo& row : kParameterTable) ids.push_back(p.instance.paramId(row.name));

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        TestRandom random(3);
        std::vector<float> left(256), right(256);
        float* channels[2] = {left.data(), right.data()};
        for (int block = 0; block < 1500; ++block) {
            ClapEventList events;
            for (int e = 0; e < 3; ++e)
                events.value(static_cast<std::uint32_t>(random.below(256)), ids[static_cast<std::size_t>(random.below(9))], random.unit());
            std::sort(events.events.begin(), events.events.end(),
                      [](const auto& a, const auto& b) { return a.header.time < b.header.time; });
            for (float& sample : left) sample = random.signal();
            right = left;
            ClapEventSink sink;
            p.instance.process(channels, channels, 256, &events, &sink);
        }
        stop = true;
    });

    std::vector<std::uint8_t> state = p.instance.save();
    int loads = 0;
    while (!stop) {
        state[8] = static_cast<std::uint8_t>(loads % 16);  // another program each time
        EXPECT_TRUE(p.instance.load(state));
        ++loads;
        EXPECT_EQ(p.instance.save().size(), 48u);
        for (const ParameterInfo& row : kParameterTable) {
            const double value = p.instance.value(row.name);
            EXPECT_GE(value, 0.0);
            EXPECT_FALSE(p.instance.text(row.name, value).empty());
        }
        p.instance.get()->onMainThread(p.instance.get());
    }
    audio.join();
    EXPECT_GT(loads, 0);
}
