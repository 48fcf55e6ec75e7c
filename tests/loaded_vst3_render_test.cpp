// Renders through PektChorus.vst3 against the VST 2 edition's renders, bit for bit: for a table of
// settings, sample rates, block lengths, in-place and separate buffers, and parameter changes at
// offsets inside blocks, which must equal a VST 2 render whose blocks were cut there. Also what
// the conformance suite asks of processing: flushes without audio, silence flags, suspend and
// resume, and a process thread of the host's own.
#include <gtest/gtest.h>

#include <thread>

#include "tests/support/cut_render.h"
#include "tests/support/vst3_fixture.h"
#include "tests/support/vst3_reference_render.h"

using namespace vst3_test;

namespace {

struct RenderCase {
    const char* what;
    double sampleRate;
    std::vector<std::uint32_t> blocks;  // repeated until the input ends
    bool inPlace;
    std::vector<Change> changes;  // in frame order
    // Also sends queues it must skip: an unknown id, and a known one without points.
    bool strayQueues = false;
};

// The VST 3 instance, the changes as queue points at their offsets inside the host's blocks.
std::vector<float> renderVst3(const RenderCase& c) {
    Vst3Plugin p;
    EXPECT_TRUE(p.instance.start(c.sampleRate, 4096));
    std::vector<float> inLeft, inRight;
    makeCutRenderInput(inLeft, inRight);
    std::vector<float> outLeft(kCutRenderFrames), outRight(kCutRenderFrames);
    if (c.inPlace) {
        outLeft = inLeft;
        outRight = inRight;
    }
    std::size_t next = 0;
    forEachBlock(c.blocks, [&](std::uint32_t start, std::uint32_t end) {
        ParameterChanges changes;
        if (c.strayQueues) {
            changes.add(1000, 0, 1.0);
            int32 index = 0;
            changes.addParameterData(p.instance.id("Mix"), index);
        }
        for (; next < c.changes.size() && c.changes[next].frame < end; ++next) {
            const Change& change = c.changes[next];
            changes.add(p.instance.id(parameterInfo(change.index).name), static_cast<int32>(change.frame - start),
                        change.value);
        }
        float* in[2] = {(c.inPlace ? outLeft : inLeft).data() + start, (c.inPlace ? outRight : inRight).data() + start};
        float* out[2] = {outLeft.data() + start, outRight.data() + start};
        EXPECT_EQ(p.instance.process(in, out, static_cast<int32>(end - start), &changes), kResultOk);
    });
    outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
    return outLeft;
}

void expectEqualsVst2(const RenderCase& c) { expectSameBits(renderVst3(c), renderVst2Cut(c.sampleRate, c.blocks, c.changes), c.what); }

// A change of each of `parameters` every `interval` frames, random values.
std::vector<Change> automation(std::uint32_t interval, const std::vector<ParameterIndex>& parameters, std::uint64_t seed) {
    TestRandom random(seed);
    std::vector<Change> changes;
    for (std::uint32_t frame = 0; frame < kCutRenderFrames; frame += interval)
        for (ParameterIndex index : parameters) changes.push_back({frame, index, random.unit()});
    return changes;
}

}  // namespace

TEST(Vst3Render, EqualsTheVst2RenderBitForBit) {
    const std::vector<Change> stereo4 = settings(0, 1.0f, 1.0f);
    const std::vector<Change> mono2 = settings(0, 0.0f, 0.0f);
    const auto [onBoundaries, inside, sameFrame] = changeSets();
    const std::vector<Change> interleaved{
        {10, kRate1, 0.9f}, {20, kDelay, 0.1f}, {30, kRate1, 0.2f}, {40, kDelay, 0.8f}, {50, kRate1, 0.6f}, {60, kDelay, 0.5f}};

    const RenderCase cases[] = {
        {"defaults, 512", 44100.0, {512}, false, {}},
        {"stereo 4 voices, 512, in place", 44100.0, {512}, true, stereo4},
        {"mono 2 voices, varying blocks", 44100.0, {1, 77, 1500, 256, 4096}, false, mono2},
        {"mono 2 voices, varying blocks, in place", 48000.0, {1, 77, 1500, 256, 4096}, true, mono2},
        {"changes on block boundaries", 44100.0, {512}, false, joined(stereo4, onBoundaries)},
        {"changes inside blocks", 44100.0, {512}, false, joined(stereo4, inside)},
        {"changes inside blocks, in place, long blocks", 96000.0, {3000}, true, joined(mono2, inside)},
        {"changes inside one-frame blocks", 22050.0, {1}, false, joined(mono2, inside)},
        {"several changes at one frame", 44100.0, {64, 1024}, false, joined(stereo4, sameFrame)},
        {"queues interleaved in time", 44100.0, {128}, false, joined(stereo4, interleaved)},
        {"queues it must skip", 44100.0, {512}, false, joined(stereo4, inside), true},
    };
    for (const RenderCase& c : cases) expectEqualsVst2(c);
}

// Changes every 1, 50 and 100 frames, for one parameter, several and all of them.
TEST(Vst3Render, DenseAutomationEqualsTheCutVst2Render) {
    const std::vector<ParameterIndex> one{kDelay};
    const std::vector<ParameterIndex> several{kMix, kRate1, kVoices};
    const std::vector<ParameterIndex> all{kMix, kSpread, kDelay, kRate1, kRate2, kDepth, kBypass, kVoices, kStereoVoices};
    struct Set {
        const char* name;
        const std::vector<ParameterIndex>* parameters;
    };
    for (std::uint32_t interval : {1u, 50u, 100u})
        for (const Set& set : {Set{"one", &one}, Set{"several", &several}, Set{"all", &all}}) {
            const std::string what = std::string(set.name) + " every " + std::to_string(interval);
            const RenderCase c{what.c_str(), 44100.0, {256, 1000}, false, automation(interval, *set.parameters, interval)};
            expectEqualsVst2(c);
        }
}

// A flush (no samples, no buffers or no channels) applies its points all the same; the next
// blocks render as though they had been set before them.
TEST(Vst3Render, FlushesWithoutAudioApplyTheirChanges) {
    const std::vector<Change> values = settings(0, 1.0f, 0.0f);
    enum Flush { kNoSamples, kNoBuffers, kNoChannels, kNullChannelPointers, kNoBuses };
    for (Flush flush : {kNoSamples, kNoBuffers, kNoChannels, kNullChannelPointers, kNoBuses}) {
        Vst3Plugin p;
        ASSERT_TRUE(p.instance.start(44100.0));
        ParameterChanges changes;
        for (const Change& change : values) changes.add(p.instance.id(parameterInfo(change.index).name), 0, change.value);
        float* none[2] = {nullptr, nullptr};
        AudioBusBuffers bus{};
        bus.numChannels = flush == kNoChannels ? 0 : 2;
        bus.channelBuffers32 = flush == kNullChannelPointers ? none : nullptr;
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.numSamples = flush == kNoSamples ? 0 : 64;
        data.numInputs = data.numOutputs = flush == kNoBuses ? 0 : 1;
        data.inputs = data.outputs = flush == kNoBuffers || flush == kNoBuses ? nullptr : &bus;
        data.inputParameterChanges = &changes;
        ASSERT_EQ(p.instance.process(data), kResultOk) << flush;
        EXPECT_EQ(p.instance.value("Depth"), static_cast<double>(0.7f)) << flush;

        std::vector<float> inLeft, inRight;
        makeCutRenderInput(inLeft, inRight);
        std::vector<float> outLeft(kCutRenderFrames), outRight(kCutRenderFrames);
        forEachBlock({512}, [&](std::uint32_t start, std::uint32_t end) {
            float* in[2] = {inLeft.data() + start, inRight.data() + start};
            float* out[2] = {outLeft.data() + start, outRight.data() + start};
            p.instance.process(in, out, static_cast<int32>(end - start));
        });
        outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
        expectSameBits(outLeft, renderVst2Cut(44100.0, {512}, values), "after a flush");
    }
}

// Silence flags say which output channels are all zeros, and only those: dry input always passes,
// so a silent output needs a silent input and a tail that has died away.
TEST(Vst3Render, SilenceFlagsAreHonest) {
    Vst3Plugin p;
    ASSERT_TRUE(p.instance.start(44100.0, 512));
    std::vector<float> left(512, 0.0f), right(512, 0.0f);
    float* channels[2] = {left.data(), right.data()};
    std::uint64_t silence = 0;
    ASSERT_EQ(p.instance.process(channels, channels, 512, nullptr, &silence), kResultOk);
    EXPECT_EQ(silence, 3u);  // a fresh delay line, silent input

    left.assign(512, 0.0f);
    right.assign(512, 0.0f);
    left[3] = 0.5f;
    ASSERT_EQ(p.instance.process(channels, channels, 512, nullptr, &silence), kResultOk);
    // The left input passes; the right stays silent until the voices (15 ms and more behind) sound.
    EXPECT_EQ(silence, 2u);
    EXPECT_TRUE(std::all_of(right.begin(), right.end(), [](float s) { return s == 0.0f; }));

    // Silent input again: the flags come back once the tail has passed, and no output flagged
    // silent holds anything else.
    std::uint32_t silentAfter = 0;
    for (std::uint32_t block = 0; block < 20 && silence != 3u; ++block) {
        left.assign(512, 0.0f);
        right.assign(512, 0.0f);
        ASSERT_EQ(p.instance.process(channels, channels, 512, nullptr, &silence), kResultOk);
        for (int channel = 0; channel < 2; ++channel) {
            if (silence & (1u << channel)) {
                EXPECT_TRUE(std::all_of(channels[channel], channels[channel] + 512, [](float s) { return s == 0.0f; }));
            }
        }
        silentAfter += 512;
    }
    EXPECT_EQ(silence, 3u);
    EXPECT_LE(silentAfter, p.instance.processor->getTailSamples() + 1024);
}

// Suspend and resume between blocks is the VST 2 edition switched off and on at the same frame.
TEST(Vst3Render, SuspendAndResumeEqualTheVst2SwitchingOffAndOn) {
    const std::vector<Change> values = settings(0, 1.0f, 1.0f);
    Vst3Plugin p;
    ASSERT_TRUE(p.instance.start(44100.0));
    PluginInstance vst2;
    vst2.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst2.dispatch(effMainsChanged, 0, 1);
    ParameterChanges changes;
    for (const Change& change : values) {
        changes.add(p.instance.id(parameterInfo(change.index).name), 0, change.value);
        vst2.setParameter(change.index, change.value);
    }
    std::vector<float> inLeft, inRight;
    makeCutRenderInput(inLeft, inRight);
    std::vector<float> a(2 * kCutRenderFrames), b(2 * kCutRenderFrames);
    std::size_t block = 0;
    forEachBlock({1000}, [&](std::uint32_t start, std::uint32_t end) {
        if (block++ == 4) {
            p.instance.processor->setProcessing(0);
            p.instance.component->setActive(0);
            p.instance.component->setActive(1);
            p.instance.processor->setProcessing(1);
            vst2.dispatch(effMainsChanged, 0, 0);
            vst2.dispatch(effMainsChanged, 0, 1);
        }
        float* in[2] = {inLeft.data() + start, inRight.data() + start};
        float* outA[2] = {a.data() + start, a.data() + kCutRenderFrames + start};
        float* outB[2] = {b.data() + start, b.data() + kCutRenderFrames + start};
        p.instance.process(in, outA, static_cast<int32>(end - start), block == 1 ? &changes : nullptr);
        vst2.effect()->processReplacing(vst2.effect(), in, outB, static_cast<VstInt32>(end - start));
    });
    expectSameBits(a, b, "suspend and resume");
}

// Hosts process on a thread of their own, not the one that made the instance.
TEST(Vst3Render, ProcessOnAnotherThread) {
    const RenderCase c{"on another thread", 48000.0, {333}, false, joined(settings(0, 0.0f, 1.0f), {{4000, kDelay, 1.0f}})};
    std::vector<float> render;
    std::thread audio([&] { render = renderVst3(c); });
    audio.join();
    expectSameBits(render, renderVst2Cut(c.sampleRate, c.blocks, c.changes), c.what);
}

// A block of no frames is a block to the effect, as a VST 2 host's processReplacing of 0 frames:
// the changes sent in it, then the empty block, render as they do through VST 2.
TEST(Vst3Render, EmptyBlocksCountAsTheyDoInTheVst2Edition) {
    for (const EmptyBlockCase& c : emptyBlockCases()) {
        SCOPED_TRACE(c.what);
        Vst3Plugin p;
        ASSERT_TRUE(p.instance.start(44100.0, 4096));
        expectEmptyBlocksAsVst2(c, [&](const auto& values, float** in, float** out, std::uint32_t frames) {
            ParameterChanges changes;
            for (const auto& [index, value] : values) changes.add(p.instance.id(parameterInfo(index).name), 0, value);
            EXPECT_EQ(p.instance.process(in, out, static_cast<int32>(frames), &changes), kResultOk);
        });
    }
}

// Blocks are refused before activation, flushes are not.
TEST(Vst3Render, AudioOnlyWhileActive) {
    Vst3Plugin p;
    ASSERT_EQ(p.instance.setup(44100.0), kResultOk);
    float left[16] = {1.0f}, right[16] = {};
    float* channels[2] = {left, right};
    EXPECT_NE(p.instance.process(channels, channels, 16), kResultOk);
    ParameterChanges changes;
    changes.add(p.instance.id("Mix"), 0, 0.75);
    EXPECT_EQ(p.instance.process(channels, channels, 0, &changes), kResultOk);
    EXPECT_EQ(p.instance.value("Mix"), 0.75);
}

// The fixed scenarios the Windows build is compared with: through VST 3 they give the VST 2
// render's bits here, and (with PEKTCHORUS_WINDOWS_VST3_RENDER naming the folder the Windows test
// host wrote under wine, as scripts/windows does) the Windows bundle gives them too.
TEST(Vst3WindowsRender, ScenariosEqualTheVst2RendersHereAndOnWindows) {
    for (const RenderScenario& scenario : kRenderScenarios) {
        SCOPED_TRACE(scenario.name);
        PluginInstance vst2;
        ASSERT_TRUE(vst2);
        const std::vector<float> reference = renderScenario(vst2.effect(), scenario);
        Vst3Plugin p;
        ASSERT_TRUE(p.instance);
        expectSameBits(renderVst3Scenario(p.instance, scenario), reference, scenario.name);
        expectWindowsRender("PEKTCHORUS_WINDOWS_VST3_RENDER", scenario.name, reference, "Windows .vst3");
    }
}
