// Whole renders through the loaded plug-in, compared bit for bit with the plain model of the
// driver and both voice engines in tests/support/reference_chorus.h.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/plugin_host.h"
#include "tests/support/reference_chorus.h"
#include "tests/support/test_random.h"

namespace {

struct Step {
    enum Kind { Parameter, Block, SampleRate, Resume } kind;
    int index = 0;     // parameter index
    float value = 0;   // parameter value or sample rate
    int frames = 0;    // block length
};

Step param(int index, float value) { return {Step::Parameter, index, value, 0}; }
Step block(int frames) { return {Step::Block, 0, 0, frames}; }
Step sampleRate(float rate) { return {Step::SampleRate, 0, rate, 0}; }
Step resume() { return {Step::Resume, 0, 0, 0}; }

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs the steps on the plug-in and on the model; every output sample, both positions after every
// block and, at the end, the ring and both engines' state must agree exactly.
void renderAndCompare(const std::vector<Step>& steps, std::uint64_t seed = 1) {
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    plugin.start(44100.0f, 1024);
    reference::Chorus model;
    TestRandom input(seed);
    std::int64_t rendered = 0;

    for (std::size_t s = 0; s < steps.size(); ++s) {
        const Step& step = steps[s];
        switch (step.kind) {
            case Step::Parameter:
                plugin.setParameter(step.index, step.value);
                model.setParameter(step.index, step.value);
                break;
            case Step::SampleRate:
                plugin.dispatch(effSetSampleRate, 0, 0, nullptr, step.value);
                model.setSampleRate(step.value);
                break;
            case Step::Resume:
                plugin.dispatch(effMainsChanged, 0, 0);
                plugin.dispatch(effMainsChanged, 0, 1);
                model.resume();
                break;
            case Step::Block: {
                std::vector<float> inL(step.frames), inR(step.frames);
                for (int i = 0; i < step.frames; ++i) {
                    inL[i] = input.signal() * 0.5f;
                    inR[i] = input.signal() * 0.5f;
                }
                std::vector<float> outL, outR;
                plugin.processReplacing(inL, inR, outL, outR);
                std::vector<float> expL(step.frames), expR(step.frames);
                model.process(inL.data(), inR.data(), expL.data(), expR.data(), step.frames);
                for (int i = 0; i < step.frames; ++i) {
                    if (!sameBits(outL[i], expL[i]) || !sameBits(outR[i], expR[i])) {
                        FAIL() << "step " << s << ", frame " << rendered + i << ": plug-in "
                               << outL[i] << " " << outR[i] << ", model " << expL[i] << " "
                               << expR[i];
                    }
                }
                rendered += step.frames;
                const ChorusEffect& state = plugin.state();
                ASSERT_EQ(state.getReadPosition(), model.ring.readPosition) << "step " << s;
                ASSERT_EQ(state.getWritePosition(), model.ring.writePosition) << "step " << s;
                break;
            }
        }
    }

    const ChorusEffect& state = plugin.state();
    ASSERT_EQ(state.getRingLength(), model.ring.length);
    for (int channel = 0; channel < 2; ++channel) {
        const float* ring = state.getRingChannel(channel);
        const auto& expected = channel == 0 ? model.ring.left : model.ring.right;
        for (int i = 0; i < model.ring.length; ++i) {
            ASSERT_TRUE(sameBits(ring[i], expected[i])) << "ring " << channel << " cell " << i;
        }
    }
    const VoiceEngineState* engines[2] = {&state.getStereoEngineState(),
                                          &state.getMonoEngineState()};
    const reference::EngineState* models[2] = {&model.stereoState, &model.monoState};
    for (int e = 0; e < 2; ++e) {
        EXPECT_EQ(engines[e]->initialised, models[e]->initialised);
        if (!models[e]->initialised) continue;
        EXPECT_EQ(engines[e]->lastWritten, models[e]->lastWritten);
        EXPECT_EQ(engines[e]->lfoPhase1, models[e]->phase1);
        EXPECT_EQ(engines[e]->lfoPhase2, models[e]->phase2);
    }
}

std::vector<Step> steady(bool stereo, bool fourVoices, int frames, int blocks) {
    std::vector<Step> steps{param(8, stereo ? 1.0f : 0.0f), param(7, fourVoices ? 1.0f : 0.0f)};
    for (int b = 0; b < blocks; ++b) steps.push_back(block(frames));
    return steps;
}

struct RenderCase {
    std::string name;
    std::vector<Step> steps;
};

// The case's name stands for it in test listings instead of a dump of its bytes.
void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

std::vector<RenderCase> renderCases() {
    std::vector<RenderCase> cases;
    for (bool stereo : {true, false}) {
        for (bool four : {true, false}) {
            std::string name = std::string(stereo ? "stereo" : "mono") + (four ? "4" : "2");
            auto steps = steady(stereo, four, 512, 180);
            // Fastest sweep at full depth, then no depth, then an odd depth.
            steps.insert(steps.begin() + 2, {param(3, 1.0f), param(4, 1.0f), param(5, 1.0f)});
            steps.push_back(param(5, 0.0f));
            for (int b = 0; b < 10; ++b) steps.push_back(block(512));
            steps.push_back(param(5, 0.63f));
            for (int b = 0; b < 10; ++b) steps.push_back(block(512));
            cases.push_back({name, steps});
        }
    }

    // Mix, Rate1, Rate2 and Depth ramping between blocks, one at a time and together.
    {
        auto steps = steady(true, true, 300, 2);
        TestRandom r(7);
        for (int b = 0; b < 120; ++b) {
            const int which = b % 5;
            for (int index : {0, 3, 4, 5}) {
                if (which == 4 || index == (which == 0 ? 0 : which + 2)) {
                    steps.push_back(param(index, r.unit()));
                }
            }
            if (b == 60) steps.push_back(param(8, 0.0f));
            steps.push_back(block(300));
        }
        cases.push_back({"ramps", steps});
    }

    // Delay changes: the next block crossfades, the one after writes plainly.
    {
        auto steps = steady(true, true, 256, 4);
        for (float delay : {1.0f, 0.0f, 0.37f, 0.37f, 0.9f, 0.1f}) {
            steps.push_back(param(2, delay));
            for (int b = 0; b < 3; ++b) steps.push_back(block(256));
            steps.push_back(param(8, 0.0f));
            steps.push_back(param(2, 1.0f - delay));
            for (int b = 0; b < 3; ++b) steps.push_back(block(256));
            steps.push_back(param(8, 1.0f));
        }
        cases.push_back({"delayCrossfades", steps});
    }

    // StereoVoices switching mid-stream: each engine comes back with a stale lastWritten.
    {
        std::vector<Step> steps;
        for (int b = 0; b < 60; ++b) {
            if (b % 3 == 0) steps.push_back(param(8, (b / 3) % 2 ? 1.0f : 0.0f));
            if (b % 7 == 0) steps.push_back(param(7, (b / 7) % 2 ? 0.0f : 1.0f));
            if (b % 11 == 0) steps.push_back(param(4, 0.1f * (b % 10)));
            steps.push_back(block(b % 2 ? 1024 : 333));
        }
        cases.push_back({"stereoVoicesSwitching", steps});
    }

    // Bypass in between, with parameter and Delay changes made while bypassed.
    {
        auto steps = steady(false, true, 512, 5);
        steps.push_back(param(6, 1.0f));
        for (int b = 0; b < 4; ++b) steps.push_back(block(512));
        steps.push_back(param(0, 0.9f));
        steps.push_back(param(2, 0.8f));
        steps.push_back(param(5, 0.2f));
        steps.push_back(block(100));
        steps.push_back(param(6, 0.0f));
        for (int b = 0; b < 6; ++b) steps.push_back(block(512));
        steps.push_back(param(8, 1.0f));
        steps.push_back(param(6, 1.0f));
        steps.push_back(block(512));
        steps.push_back(param(6, 0.0f));
        for (int b = 0; b < 6; ++b) steps.push_back(block(512));
        cases.push_back({"bypassInBetween", steps});
    }

    // Every block size, including blocks the driver splits, and empty blocks.
    for (int frames : {1, 7, 64, 441, 512, 1024, 2048, 3000}) {
        std::vector<Step> steps{param(8, frames % 2 ? 1.0f : 0.0f)};
        const int blocks = frames == 1 ? 30000 : 60000 / frames + 4;
        TestRandom r(frames);
        for (int b = 0; b < blocks; ++b) {
            if (b % 97 == 5) steps.push_back(param(2, r.unit()));
            if (b % 13 == 3) steps.push_back(param(3 + r.below(3), r.unit()));
            if (b % 31 == 9) steps.push_back(block(0));
            steps.push_back(block(frames));
        }
        cases.push_back({"blocksOf" + std::to_string(frames), steps});
    }

    // Sample rates, with the ring reallocated mid-stream to shorter and longer lengths.
    for (float rate : {8000.0f, 48000.0f, 1000.0f}) {
        std::vector<Step> steps{sampleRate(rate)};
        for (float delay : {0.0f, 0.5f, 1.0f}) {
            steps.push_back(param(2, delay));
            for (bool stereo : {true, false}) {
                steps.push_back(param(8, stereo ? 1.0f : 0.0f));
                for (int b = 0; b < 12; ++b) steps.push_back(block(b % 3 == 0 ? 1024 : 250));
            }
        }
        cases.push_back({"sampleRate" + std::to_string(int(rate)), steps});
    }
    {
        std::vector<Step> steps{param(8, 1.0f), param(2, 1.0f)};
        for (float rate : {48000.0f, 8000.0f, 44100.0f, 1000.0f, 96000.0f, 1000.0f}) {
            for (int b = 0; b < 8; ++b) steps.push_back(block(700));
            steps.push_back(param(8, 0.0f));
            for (int b = 0; b < 8; ++b) steps.push_back(block(700));
            steps.push_back(param(8, 1.0f));
            steps.push_back(sampleRate(rate));
        }
        steps.push_back(block(700));
        steps.push_back(param(8, 0.0f));
        steps.push_back(block(700));
        steps.push_back(resume());
        steps.push_back(block(700));
        cases.push_back({"ringReallocated", steps});
    }

    // Depth ramping down to 0 (or below, or not a number) in a block whose last frame reads from
    // read position 0: the ramp can end a rounding step below 0, and the voices then reach the
    // ring's last cell. With Delay 0 the low rates' write position is too near for staged pieces.
    {
        // As a host did it: at 1000 Hz, 501 frames, Depth 0, 500 frames.
        cases.push_back({"depthToZeroAtRingStartAsSent",
                         {sampleRate(1000.0f), block(501), param(5, 0.0f), block(500)}});
        const float targets[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
        int caseNumber = 0;
        for (int rate : {1000, 1500, 2000, 44100}) {
            for (bool stereo : {true, false}) {
                for (bool four : {true, false}) {
                    std::vector<Step> steps{sampleRate(float(rate)), param(8, stereo ? 1.0f : 0.0f),
                                            param(7, four ? 1.0f : 0.0f),
                                            param(2, caseNumber % 2 ? 0.5f : 0.0f), param(5, 0.5f),
                                            block(rate - 500 + 1),
                                            param(5, targets[caseNumber % 3]), block(500),
                                            block(64)};
                    cases.push_back({"depthToZeroAtRingStart" + std::to_string(rate) +
                                         (stereo ? "stereo" : "mono") + (four ? "4" : "2"),
                                     steps});
                    ++caseNumber;
                }
            }
        }
    }

    // Values outside 0..1 that a host may send: rendered like the model, which uses rates, depth
    // and delay clamped into 0..1.
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        std::vector<Step> steps{param(8, 1.0f)};
        for (float v : {nan, inf, -inf, 1e30f, -1.0f, 2.0f, -0.0f, 1.5f}) {
            for (int index : {3, 4, 5, 2}) {
                steps.push_back(param(index, v));
                steps.push_back(block(400));
                steps.push_back(block(400));
            }
            steps.push_back(param(8, v == 2.0f ? 0.0f : 1.0f));
            steps.push_back(param(0, 0.5f));
            steps.push_back(param(1, 0.5f));
            for (int index : {3, 4, 5, 2}) steps.push_back(param(index, 0.5f));
            steps.push_back(block(400));
        }
        steps.push_back(param(1, 3.0f));
        steps.push_back(param(0, -2.0f));
        steps.push_back(block(400));
        cases.push_back({"outOfRangeValues", steps});
    }

    // A few seconds of random automation of every parameter, at random block sizes.
    {
        std::vector<Step> steps;
        TestRandom r(99);
        const int sizes[] = {1, 7, 64, 100, 512, 1024, 1500};
        std::int64_t frames = 0;
        while (frames < 44100 * 4) {
            const int changes = r.below(4);
            for (int c = 0; c < changes; ++c) {
                const int index = r.below(9);
                float v = r.unit();
                if (r.below(8) == 0) v = r.below(2) ? 1.0f : 0.0f;
                if (index == 6 && r.below(3)) v = 0.0f;  // bypass mostly off
                steps.push_back(param(index, v));
            }
            const int n = sizes[r.below(7)];
            steps.push_back(block(n));
            frames += n;
        }
        cases.push_back({"randomAutomation", steps});
    }
    return cases;
}

class RenderMatchesModel : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderMatchesModel, BitForBit) { renderAndCompare(GetParam().steps); }

INSTANTIATE_TEST_SUITE_P(Chorus, RenderMatchesModel, ::testing::ValuesIn(renderCases()),
                         [](const auto& info) { return info.param.name; });

// Blocks of 441 frames at 44100 Hz: the write position (1323 at Delay 0.5) lands on 0 at a block's
// end, so lastWritten is -1 and the next block must write plainly.
TEST(ChorusSound, WritePositionZeroAtABlockEndIsNoJump) {
    PluginInstance plugin;
    ASSERT_TRUE(plugin);
    plugin.start(44100.0f, 441);
    std::vector<float> in(441, 0.25f), outL, outR;
    bool sawMinusOne = false;
    for (int b = 0; b < 100; ++b) {
        plugin.processReplacing(in, in, outL, outR);
        if (plugin.state().getMonoEngineState().lastWritten == -1) sawMinusOne = true;
    }
    EXPECT_TRUE(sawMinusOne);
}

// Two instances in one process: a Delay change on one crossfades only that one; each renders
// exactly what its own model renders.
TEST(ChorusSound, InstancesAreIndependent) {
    PluginInstance first, second;
    ASSERT_TRUE(first && second);
    first.start(44100.0f, 256);
    second.start(44100.0f, 256);
    reference::Chorus firstModel, secondModel;
    for (auto* p : {&first, &second}) p->setParameter("StereoVoices", 1.0f);
    firstModel.setParameter(first.parameter("StereoVoices"), 1.0f);
    secondModel.setParameter(second.parameter("StereoVoices"), 1.0f);
    TestRandom input(5);
    for (int b = 0; b < 40; ++b) {
        if (b == 10 || b == 25) {
            first.setParameter("Delay", b == 10 ? 0.9f : 0.2f);
            firstModel.setParameter(first.parameter("Delay"), b == 10 ? 0.9f : 0.2f);
        }
        std::vector<float> inL(256), inR(256);
        for (int i = 0; i < 256; ++i) {
            inL[i] = input.signal();
            inR[i] = input.signal();
        }
        for (int which = 0; which < 2; ++which) {
            PluginInstance& plugin = which ? second : first;
            reference::Chorus& model = which ? secondModel : firstModel;
            std::vector<float> outL, outR, expL(256), expR(256);
            plugin.processReplacing(inL, inR, outL, outR);
            model.process(inL.data(), inR.data(), expL.data(), expR.data(), 256);
            for (int i = 0; i < 256; ++i) {
                ASSERT_TRUE(sameBits(outL[i], expL[i]) && sameBits(outR[i], expR[i]))
                    << "instance " << which << " block " << b << " frame " << i;
            }
        }
    }
}

// Depth 0 and Spread 0: every voice reads the cell one past the read position, so each side gets
// Mix x voices x its input delayed by the delay minus one sample.
TEST(ChorusSound, NoDepthNoSpreadIsAPlainDelay) {
    for (bool stereo : {true, false}) {
        for (bool four : {false, true}) {
            PluginInstance plugin;
            ASSERT_TRUE(plugin);
            plugin.start(44100.0f, 512);
            plugin.setParameter("StereoVoices", stereo ? 1.0f : 0.0f);
            plugin.setParameter("Voices", four ? 1.0f : 0.0f);
            plugin.setParameter("Depth", 0.0f);
            plugin.setParameter("Spread", 0.0f);
            plugin.setParameter("Mix", 1.0f);
            const int delay = plugin.state().getWritePosition() - plugin.state().getReadPosition();
            ASSERT_EQ(delay, 1323);
            const int frames = 4096;
            std::vector<float> inL(frames), inR(frames), outL, outR;
            for (int i = 0; i < frames; ++i) {
                inL[i] = (i % 37) * 0.01f;
                inR[i] = (i % 23) * -0.02f;
            }
            for (int at = 0; at < frames; at += 512) {
                std::vector<float> l(inL.begin() + at, inL.begin() + at + 512);
                std::vector<float> r(inR.begin() + at, inR.begin() + at + 512);
                std::vector<float> ol, orr;
                plugin.processReplacing(l, r, ol, orr);
                outL.insert(outL.end(), ol.begin(), ol.end());
                outR.insert(outR.end(), orr.begin(), orr.end());
            }
            const float voices = four ? 4.0f : 2.0f;
            for (int i = delay - 1; i < frames; ++i) {
                const int j = i - (delay - 1);
                const float wetL = stereo ? inL[j] : (inL[j] + inR[j]) / 2.0f;
                const float wetR = stereo ? inR[j] : (inL[j] + inR[j]) / 2.0f;
                ASSERT_NEAR(outL[i], inL[i] + voices * wetL, 1e-5) << i;
                ASSERT_NEAR(outR[i], inR[i] + voices * wetR, 1e-5) << i;
            }
        }
    }
}

}  // namespace
