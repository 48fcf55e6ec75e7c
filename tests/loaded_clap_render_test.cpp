// Renders through PektChorus.clap against the VST 2 edition's renders, bit for bit: for a table of
// settings, sample rates, block lengths, in-place and separate buffers, and parameter events
// anywhere inside blocks, which must equal a VST 2 render whose blocks were cut at those frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/clap_reference_render.h"
#include "tests/support/plugin_host.h"
#include "tests/support/test_random.h"

namespace {

struct Change {
    std::uint32_t frame;
    ParameterIndex index;
    float value;
};

struct RenderCase {
    const char* what;
    double sampleRate;
    std::vector<std::uint32_t> blocks;  // repeated until the input ends
    bool inPlace;
    std::vector<Change> changes;  // in frame order
    // Also sends the CLAP instance events it must skip: a gesture, a modulation, an unknown id.
    bool strayEvents = false;
};

constexpr std::uint32_t kFrames = 9000;

std::vector<Change> settings(std::uint32_t frame, float stereo, float voices) {
    return {{frame, kMix, 0.6f},    {frame, kSpread, 0.8f}, {frame, kDelay, 0.2f}, {frame, kRate1, 0.4f},
            {frame, kRate2, 0.65f}, {frame, kDepth, 0.7f},  {frame, kVoices, voices},
            {frame, kStereoVoices, stereo}};
}

std::vector<Change> joined(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::stable_sort(a.begin(), a.end(), [](const Change& x, const Change& y) { return x.frame < y.frame; });
    return a;
}

void makeInput(std::vector<float>& left, std::vector<float>& right) {
    TestRandom random(21);
    left.resize(kFrames);
    right.resize(kFrames);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        left[i] = random.signal() * 0.5f + static_cast<float>(i % 150) / 300.0f;
        right[i] = random.signal() * 0.5f;
    }
}

// Every host block's [start, end), the lengths repeating.
template <typename Block>
void forEachBlock(const std::vector<std::uint32_t>& lengths, Block block) {
    std::size_t n = 0;
    for (std::uint32_t start = 0; start < kFrames; ++n) {
        const std::uint32_t end = std::min(kFrames, start + lengths[n % lengths.size()]);
        block(start, end);
        start = end;
    }
}

// The reference: the VST 2 library, each change set just before the frame it belongs to, the
// host's blocks cut there.
std::vector<float> renderVst2(const RenderCase& c) {
    PluginInstance vst2;
    EXPECT_TRUE(vst2);
    vst2.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(c.sampleRate));
    vst2.dispatch(effSetBlockSize, 0, 4096);
    vst2.dispatch(effMainsChanged, 0, 1);
    std::vector<float> inLeft, inRight;
    makeInput(inLeft, inRight);
    std::vector<float> outLeft(kFrames), outRight(kFrames);
    std::size_t next = 0;
    forEachBlock(c.blocks, [&](std::uint32_t start, std::uint32_t end) {
        while (start < end) {
            while (next < c.changes.size() && c.changes[next].frame <= start) {
                vst2.setParameter(c.changes[next].index, c.changes[next].value);
                ++next;
            }
            std::uint32_t cut = end;
            if (next < c.changes.size() && c.changes[next].frame < end) cut = c.changes[next].frame;
            float* in[2] = {inLeft.data() + start, inRight.data() + start};
            float* out[2] = {outLeft.data() + start, outRight.data() + start};
            vst2.effect()->processReplacing(vst2.effect(), in, out, static_cast<VstInt32>(cut - start));
            start = cut;
        }
    });
    outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
    return outLeft;
}

// The CLAP instance, the changes as parameter events at their offsets inside the host's blocks.
std::vector<float> renderClap(const RenderCase& c) {
    ClapPlugin p;
    EXPECT_TRUE(p.instance);
    EXPECT_TRUE(p.instance.activate(c.sampleRate, 4096));
    std::vector<float> inLeft, inRight;
    makeInput(inLeft, inRight);
    std::vector<float> outLeft(kFrames), outRight(kFrames);
    if (c.inPlace) {
        outLeft = inLeft;
        outRight = inRight;
    }
    std::size_t next = 0;
    forEachBlock(c.blocks, [&](std::uint32_t start, std::uint32_t end) {
        ClapEventList events;
        for (; next < c.changes.size() && c.changes[next].frame < end; ++next) {
            const Change& change = c.changes[next];
            const std::uint32_t time = change.frame - start;
            if (c.strayEvents) {
                events.other(time, clap::kEventParamGestureBegin, change.index);
                events.other(time, clap::kEventParamMod, change.index);
                events.value(time, 1000 + change.index, 1.0);
            }
            events.value(time, p.instance.paramId(parameterInfo(change.index).name), change.value);
        }
        float* in[2] = {(c.inPlace ? outLeft : inLeft).data() + start, (c.inPlace ? outRight : inRight).data() + start};
        float* out[2] = {outLeft.data() + start, outRight.data() + start};
        EXPECT_EQ(p.instance.process(in, out, end - start, &events), clap::kProcessContinue);
    });
    outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
    return outLeft;
}

void expectSameBits(const std::vector<float>& clapRender, const std::vector<float>& vst2Render, const char* what) {
    ASSERT_EQ(clapRender.size(), vst2Render.size()) << what;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < clapRender.size(); ++i) differ += std::memcmp(&clapRender[i], &vst2Render[i], 4) != 0;
    EXPECT_EQ(differ, 0u) << what;
}

}  // namespace

TEST(ClapRender, EqualsTheVst2RenderBitForBit) {
    const std::vector<Change> stereo4 = settings(0, 1.0f, 1.0f);
    const std::vector<Change> mono2 = settings(0, 0.0f, 0.0f);
    // Changes on block boundaries only (blocks of 512), and the same ones inside blocks.
    const std::vector<Change> onBoundaries{
        {1024, kDelay, 0.9f}, {2048, kMix, 0.1f}, {3072, kVoices, 0.0f}, {4096, kBypass, 1.0f},
        {5120, kBypass, 0.0f}, {6144, kStereoVoices, 0.0f}, {7168, kDepth, 1.0f}};
    std::vector<Change> inside = onBoundaries;
    const std::uint32_t offsets[] = {1, 100, 511, 37, 300, 256, 5};
    for (std::size_t i = 0; i < inside.size(); ++i) inside[i].frame += offsets[i];
    const std::vector<Change> sameFrame{
        {700, kMix, 0.9f}, {700, kMix, 0.2f}, {700, kDelay, 0.0f}, {701, kDelay, 1.0f}, {4000, kRate1, 1.0f}};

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
        {"events it must skip", 44100.0, {512}, false, joined(stereo4, inside), true},
    };
    for (const RenderCase& c : cases) expectSameBits(renderClap(c), renderVst2(c), c.what);
}

// A host may set values while the instance is inactive, through params.flush; they hold from the
// first block on, as values set before a VST 2 host switches the effect on.
TEST(ClapRender, ValuesFlushedBeforeActivationHoldFromTheFirstBlock) {
    const RenderCase reference{"flushed", 44100.0, {512}, false, settings(0, 1.0f, 0.0f)};
    ClapPlugin p;
    ClapEventList events;
    for (const Change& change : reference.changes)
        events.value(0, p.instance.paramId(parameterInfo(change.index).name), change.value);
    p.instance.flush(&events, nullptr);
    EXPECT_EQ(p.instance.value("Depth"), static_cast<double>(0.7f));
    ASSERT_TRUE(p.instance.activate(44100.0));
    std::vector<float> inLeft, inRight;
    makeInput(inLeft, inRight);
    std::vector<float> outLeft(kFrames), outRight(kFrames);
    forEachBlock(reference.blocks, [&](std::uint32_t start, std::uint32_t end) {
        float* in[2] = {inLeft.data() + start, inRight.data() + start};
        float* out[2] = {outLeft.data() + start, outRight.data() + start};
        p.instance.process(in, out, end - start);
    });
    outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
    expectSameBits(outLeft, renderVst2(reference), "flushed");
}

TEST(ClapRender, RefusesWhatItCannotRun) {
    ClapPlugin p;
    ASSERT_TRUE(p.instance);
    for (double rate : {0.0, 999.0, 4000001.0, -48000.0}) EXPECT_FALSE(p.instance.activate(rate)) << rate;
    ASSERT_TRUE(p.instance.activate(44100.0));
    // Mono buffers, or no buffers: an error, nothing written.
    float left[16] = {}, right[16] = {};
    float* channels[2] = {left, right};
    clap::AudioBuffer mono{channels, nullptr, 1, 0, 0};
    clap::Process process{};
    process.framesCount = 16;
    process.audioInputs = &mono;
    process.audioOutputs = &mono;
    process.audioInputsCount = 1;
    process.audioOutputsCount = 1;
    EXPECT_EQ(p.instance.get()->process(p.instance.get(), &process), clap::kProcessError);
    process.audioInputsCount = 0;
    EXPECT_EQ(p.instance.get()->process(p.instance.get(), &process), clap::kProcessError);
    // No frames but events: the values change all the same.
    ClapEventList events;
    events.value(0, p.instance.paramId("Mix"), 0.75);
    EXPECT_EQ(p.instance.process(channels, channels, 0, &events), clap::kProcessContinue);
    EXPECT_EQ(p.instance.value("Mix"), 0.75);
}

// A block of no frames is a block to the effect, as a VST 2 host's processReplacing of 0 frames:
// the changes sent in it, then the empty block, render as they do through VST 2.
TEST(ClapRender, EmptyBlocksCountAsTheyDoInTheVst2Edition) {
    struct Step {
        std::vector<std::pair<ParameterIndex, float>> changes;  // at the step's first frame
        std::uint32_t frames;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const std::vector<std::pair<ParameterIndex, float>> stereoTwo = {
        {kMix, 0.7f},   {kSpread, 0.2f}, {kDelay, 0.9f},  {kRate1, 0.55f},
        {kRate2, 0.1f}, {kDepth, 0.8f},  {kVoices, 0.0f}, {kStereoVoices, 1.0f}};
    const Case cases[] = {
        {"a Delay jump, then an empty block", {{stereoTwo, 300}, {{{kDelay, 0.001f}}, 0}, {{}, 900}}},
        {"stereo voices off, then an empty block", {{stereoTwo, 300}, {{{kStereoVoices, 0.0f}}, 0}, {{}, 900}}},
        {"an empty first block and several in a row",
         {{stereoTwo, 0}, {{}, 41}, {{{kDepth, 1.0f}, {kDelay, 0.001f}}, 0}, {{}, 0}, {{{kStereoVoices, 0.0f}}, 0},
          {{}, 700}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PluginInstance vst2;
        ASSERT_TRUE(vst2);
        vst2.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
        vst2.dispatch(effSetBlockSize, 0, 4096);
        vst2.dispatch(effMainsChanged, 0, 1);
        ClapPlugin p;
        ASSERT_TRUE(p.instance.activate(44100.0, 4096));
        std::vector<float> inLeft, inRight;
        makeInput(inLeft, inRight);
        std::vector<float> vst2Left(kFrames), vst2Right(kFrames), clapLeft(kFrames), clapRight(kFrames);
        std::uint32_t start = 0;
        for (const Step& step : c.steps) {
            ClapEventList events;
            for (const auto& [index, value] : step.changes) {
                vst2.setParameter(index, value);
                events.value(0, p.instance.paramId(parameterInfo(index).name), value);
            }
            float* in[2] = {inLeft.data() + start, inRight.data() + start};
            float* vst2Out[2] = {vst2Left.data() + start, vst2Right.data() + start};
            float* clapOut[2] = {clapLeft.data() + start, clapRight.data() + start};
            vst2.effect()->processReplacing(vst2.effect(), in, vst2Out, static_cast<VstInt32>(step.frames));
            EXPECT_EQ(p.instance.process(in, clapOut, step.frames, &events), clap::kProcessContinue);
            start += step.frames;
        }
        clapLeft.insert(clapLeft.end(), clapRight.begin(), clapRight.end());
        vst2Left.insert(vst2Left.end(), vst2Right.begin(), vst2Right.end());
        expectSameBits(clapLeft, vst2Left, c.what);
    }
}

// The fixed scenarios the Windows build is compared with: through CLAP they give the VST 2
// render's bits here, and (with PEKTCHORUS_WINDOWS_CLAP_RENDER naming the folder the Windows
// CLAP host wrote under wine, as scripts/windows does) the Windows .clap gives them too.
TEST(ClapWindowsRender, ScenariosEqualTheVst2RendersHereAndOnWindows) {
    const char* windowsFolder = std::getenv("PEKTCHORUS_WINDOWS_CLAP_RENDER");
    for (const RenderScenario& scenario : kRenderScenarios) {
        SCOPED_TRACE(scenario.name);
        PluginInstance vst2;
        ASSERT_TRUE(vst2);
        const std::vector<float> reference = renderScenario(vst2.effect(), scenario);
        ClapPlugin p;
        ASSERT_TRUE(p.instance);
        expectSameBits(renderClapScenario(p.instance, scenario), reference, scenario.name);
        if (!windowsFolder || !*windowsFolder) continue;
        std::ifstream file(std::string(windowsFolder) + "/" + scenario.name + ".f32", std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        std::vector<float> windowsRender(bytes.size() / sizeof(float));
        std::memcpy(windowsRender.data(), bytes.data(), windowsRender.size() * sizeof(float));
        expectSameBits(windowsRender, reference, "Windows .clap");
    }
}
