// Renders through PektChorus.clap against the VST 2 edition's renders, bit for bit: for a table of
// settings, sample rates, block lengths, in-place and separate buffers, and parameter events
// anywhere inside blocks, which must equal a VST 2 render whose blocks were cut at those frames.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/parameter_table.h"
#include "tests/support/clap_fixture.h"
#include "tests/support/clap_reference_render.h"
#include "tests/support/cut_render.h"

namespace {

struct RenderCase {
    const char* what;
    double sampleRate;
    std::vector<std::uint32_t> blocks;  // repeated until the input ends
    bool inPlace;
    std::vector<Change> changes;  // in frame order
    // Also sends the CLAP instance events it must skip: a gesture, a modulation, an unknown id.
    bool strayEvents = false;
};

// The CLAP instance, the changes as parameter events at their offsets inside the host's blocks.
std::vector<float> renderClap(const RenderCase& c) {
    ClapPlugin p;
    EXPECT_TRUE(p.instance);
    EXPECT_TRUE(p.instance.activate(c.sampleRate, 4096));
    std::vector<float> inLeft, inRight;
    makeCutRenderInput(inLeft, inRight);
    std::vector<float> outLeft(kCutRenderFrames), outRight(kCutRenderFrames);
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

}  // namespace

TEST(ClapRender, EqualsTheVst2RenderBitForBit) {
    const std::vector<Change> stereo4 = settings(0, 1.0f, 1.0f);
    const std::vector<Change> mono2 = settings(0, 0.0f, 0.0f);
    const auto [onBoundaries, inside, sameFrame] = changeSets();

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
    for (const RenderCase& c : cases) expectSameBits(renderClap(c), renderVst2Cut(c.sampleRate, c.blocks, c.changes), c.what);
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
    makeCutRenderInput(inLeft, inRight);
    std::vector<float> outLeft(kCutRenderFrames), outRight(kCutRenderFrames);
    forEachBlock(reference.blocks, [&](std::uint32_t start, std::uint32_t end) {
        float* in[2] = {inLeft.data() + start, inRight.data() + start};
        float* out[2] = {outLeft.data() + start, outRight.data() + start};
        p.instance.process(in, out, end - start);
    });
    outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
    expectSameBits(outLeft, renderVst2Cut(reference.sampleRate, reference.blocks, reference.changes), "flushed");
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
    for (const EmptyBlockCase& c : emptyBlockCases()) {
        SCOPED_TRACE(c.what);
        ClapPlugin p;
        ASSERT_TRUE(p.instance.activate(44100.0, 4096));
        expectEmptyBlocksAsVst2(c, [&](const auto& values, float** in, float** out, std::uint32_t frames) {
            ClapEventList events;
            for (const auto& [index, value] : values)
                events.value(0, p.instance.paramId(parameterInfo(index).name), value);
            EXPECT_EQ(p.instance.process(in, out, frames, &events), clap::kProcessContinue);
        });
    }
}

// The fixed scenarios the Windows build is compared with: through CLAP they give the VST 2
// render's bits here, and (with PEKTCHORUS_WINDOWS_CLAP_RENDER naming the folder the Windows
// CLAP host wrote under wine, as scripts/windows does) the Windows .clap gives them too.
TEST(ClapWindowsRender, ScenariosEqualTheVst2RendersHereAndOnWindows) {
    for (const RenderScenario& scenario : kRenderScenarios) {
        SCOPED_TRACE(scenario.name);
        PluginInstance vst2;
        ASSERT_TRUE(vst2);
        const std::vector<float> reference = renderScenario(vst2.effect(), scenario);
        ClapPlugin p;
        ASSERT_TRUE(p.instance);
        expectSameBits(renderClapScenario(p.instance, scenario), reference, scenario.name);
        expectWindowsRender("PEKTCHORUS_WINDOWS_CLAP_RENDER", scenario.name, reference, "Windows .clap");
    }
}
