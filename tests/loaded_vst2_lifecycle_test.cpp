// Entry point and instance life, through the loaded plug-in as a host drives it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/support/plugin_host.h"

namespace {

// Answers true only when every sample of both ring channels is zero. It reads getRingLength()
// floats through each channel pointer, so both channels must be at least that long.
bool ringIsSilent(const ChorusEffect& effect) {
    for (int channel = 0; channel < 2; ++channel) {
        const float* ring = effect.getRingChannel(channel);
        for (std::int32_t i = 0; i < effect.getRingLength(); ++i) {
            if (ring[i] != 0.0f) return false;
        }
    }
    return true;
}

}  // namespace

TEST(Lifecycle, BothEntryPointsMakeAnInstance) {
    // A host may look up either exported name, and each must give its own working instance
    // carrying the VST magic number.
    for (const char* symbol : {"main", "VSTPluginMain"}) {
        PluginInstance plugin(nullptr, symbol);
        ASSERT_TRUE(plugin) << symbol;
        EXPECT_EQ(plugin.effect()->magic, kEffectMagic);
    }
}

TEST(Lifecycle, HostAnsweringVersionZeroGetsNoInstance) {
    TestHost oldHost;
    // A host that answers 0 to the version query must be refused an instance.
    oldHost.versionAnswer = 0;
    PluginInstance plugin(&oldHost);
    EXPECT_FALSE(plugin);
    // The version query is expected as the plug-in's very first call to the host, so the refusal
    // comes before anything else is asked.
    ASSERT_FALSE(oldHost.calls().empty());
    EXPECT_EQ(oldHost.calls()[0].opcode, audioMasterVersion);
}

TEST(Lifecycle, FreshInstanceFacts) {
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    const AEffect& e = *plugin.effect();
    EXPECT_EQ(e.numPrograms, 16);
    EXPECT_EQ(e.numParams, 9);
    EXPECT_EQ(e.numInputs, 2);
    EXPECT_EQ(e.numOutputs, 2);
    EXPECT_EQ(e.flags, effFlagsHasEditor | effFlagsHasVu | effFlagsCanMono | effFlagsCanReplacing);
    // Checking the number 29 as well pins the combined value a host reads, not just the constants
    // used to build it.
    EXPECT_EQ(e.flags, 29);
    EXPECT_EQ(e.uniqueID, fourCharCode('P', 'k', 'C', 'h'));
    EXPECT_EQ(e.version, 1);
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_EQ(e.ioRatio, 1.0f);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_NE(e.process, nullptr);
    for (char c : e.future) EXPECT_EQ(c, 0);

    const ChorusEffect& state = plugin.state();
    // The ring holds 44100 samples per channel, one second at the default rate. Write starts 1323
    // samples ahead of read, which is 30 ms at 44100 Hz, the Delay display for the default 0.5.
    EXPECT_EQ(state.getRingLength(), 44100);
    EXPECT_TRUE(ringIsSilent(state));
    EXPECT_EQ(state.getReadPosition(), 0);
    EXPECT_EQ(state.getWritePosition(), 1323);
    EXPECT_EQ(state.getFadeLength(), 1024);
    // The fade table starts at 1 and falls to one half at its midpoint, index 512 of 1024.
    EXPECT_EQ(state.getFadeTable()[0], 1.0f);
    EXPECT_EQ(state.getFadeTable()[512], 0.5f);
    EXPECT_EQ(plugin.dispatch(effGetVstVersion), 2300);
    EXPECT_EQ(plugin.dispatch(effGetProgram), 0);
    EXPECT_EQ(plugin.dispatch(effCanDo, 0, 0, const_cast<char*>("receiveVstMidiEvent")), 0);
}

TEST(Lifecycle, HostSampleRateAnswerDoesNotResizeTheRing) {
    TestHost host;
    // The host's rate is asked for exactly once while the instance is built, yet the ring keeps
    // its 44100 length; only effSetSampleRate resizes it.
    host.sampleRateAnswer = 96000;
    PluginInstance plugin(&host);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin.state().getRingLength(), 44100);
    EXPECT_EQ(host.callsWith(audioMasterGetSampleRate).size(), 1u);
}

TEST(Lifecycle, SampleRateChangesResizeAndPlaceTheWritePosition) {
    struct Case {
        float rate;
        std::int32_t ringLength;
        std::int32_t writePosition;
    };
    // The ring length is the rate in whole samples, so 44100.9 gives 44100. The write position is
    // 30 ms of it, e.g. 48000 × 0.030 = 1440 and 8000 × 0.030 = 240.
    const Case cases[] = {{48000.0f, 48000, 1440}, {44100.9f, 44100, 1323},
                          {96000.0f, 96000, 2880}, {8000.0f, 8000, 240},
                          {384000.0f, 384000, 11520}};
    PluginInstance plugin;
    for (const Case& c : cases) {
        // Move the positions away from their start first.
        std::vector<float> in(700, 0.5f), outL, outR;
        // Processing 700 samples first moves both positions, so the checks below show that the
        // rate change resets read to 0 and rebuilds write.
        plugin.processReplacing(in, in, outL, outR);
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, c.rate);
        const ChorusEffect& state = plugin.state();
        EXPECT_EQ(state.getRingLength(), c.ringLength) << c.rate;
        EXPECT_EQ(state.getReadPosition(), 0) << c.rate;
        EXPECT_EQ(state.getWritePosition(), c.writePosition) << c.rate;
        EXPECT_TRUE(ringIsSilent(state)) << c.rate;
    }
}

TEST(Lifecycle, UnusableSampleRatesKeepTheRingAndPositions) {
    // Each of these is refused, with ring and positions untouched. 999 and 1e12 are refused here,
    // while 8000 and 384000 are accepted in the test above.
    const float rates[] = {0.0f, -44100.0f, 500.0f, 999.0f, 1e12f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    PluginInstance plugin;
    // Starting at 48000 Hz gives a ring length that differs from the default, so a refused rate
    // that fell back to defaults would show.
    plugin.start(48000.0f);
    std::vector<float> in(300, 0.25f), outL, outR;
    plugin.processReplacing(in, in, outL, outR);
    const std::int32_t read = plugin.state().getReadPosition();
    const std::int32_t write = plugin.state().getWritePosition();
    const float* ring = plugin.state().getRingChannel(0);
    for (float rate : rates) {
        plugin.dispatch(effSetSampleRate, 0, 0, nullptr, rate);
        EXPECT_EQ(plugin.state().getRingLength(), 48000) << rate;
        // Comparing the channel pointer shows the ring was not reallocated, not merely kept at the
        // same length.
        EXPECT_EQ(plugin.state().getRingChannel(0), ring) << rate;
        EXPECT_EQ(plugin.state().getReadPosition(), read) << rate;
        EXPECT_EQ(plugin.state().getWritePosition(), write) << rate;
    }
    // Still processes normally afterwards.
    plugin.processReplacing(in, in, outL, outR);
    // Read advances by exactly the block of 300 samples from where it stood before the refused
    // rates.
    EXPECT_EQ(plugin.state().getReadPosition(), read + 300);
}

TEST(Lifecycle, ResumeSilencesTheRingAndKeepsThePositions) {
    PluginInstance plugin;
    plugin.start();
    std::vector<float> in(2000, 0.5f), outL, outR;
    plugin.processReplacing(in, in, outL, outR);
    ASSERT_FALSE(ringIsSilent(plugin.state()));
    const std::int32_t read = plugin.state().getReadPosition();
    const std::int32_t write = plugin.state().getWritePosition();
    plugin.dispatch(effMainsChanged, 0, 0);  // suspend does nothing
    ASSERT_FALSE(ringIsSilent(plugin.state()));
    // Resume (value 1) zeroes both ring channels but leaves read and write where processing left
    // them.
    plugin.dispatch(effMainsChanged, 0, 1);
    EXPECT_TRUE(ringIsSilent(plugin.state()));
    EXPECT_EQ(plugin.state().getReadPosition(), read);
    EXPECT_EQ(plugin.state().getWritePosition(), write);
}

TEST(Lifecycle, ManyInstancesOpenAndCloseIndependently) {
    std::vector<std::unique_ptr<PluginInstance>> instances;
    // Fifty instances live at once. Changing Delay on one moves only that instance's write
    // position (1984 for 45 ms), so instances share no state.
    for (int i = 0; i < 50; ++i) {
        instances.push_back(std::make_unique<PluginInstance>());
        ASSERT_TRUE(*instances.back());
    }
    instances[3]->setParameter("Delay", 1.0f);
    EXPECT_EQ(instances[3]->state().getWritePosition(), 1984);
    EXPECT_EQ(instances[4]->state().getWritePosition(), 1323);
    instances.clear();
    // Repeated build-and-destroy cycles must keep producing working instances.
    for (int i = 0; i < 200; ++i) {
        PluginInstance plugin;
        ASSERT_TRUE(plugin);
    }
}
