// Renders for comparing a format's instance with the VST 2 edition bit for bit when parameter
// changes fall inside the host's blocks: the reference is the VST 2 library with each change set
// just before the frame it belongs to, the host's blocks cut there. Also blocks of no frames,
// which count for the effect as a VST 2 host's processReplacing of 0 frames does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/parameter_table.h"
#include "tests/support/plugin_host.h"
#include "tests/support/test_random.h"

struct Change {
    std::uint32_t frame;
    ParameterIndex index;
    float value;
};

inline constexpr std::uint32_t kCutRenderFrames = 9000;

// Every setting away from its default, at one frame.
inline std::vector<Change> settings(std::uint32_t frame, float stereo, float voices) {
    return {{frame, kMix, 0.6f},    {frame, kSpread, 0.8f}, {frame, kDelay, 0.2f}, {frame, kRate1, 0.4f},
            {frame, kRate2, 0.65f}, {frame, kDepth, 0.7f},  {frame, kVoices, voices},
            {frame, kStereoVoices, stereo}};
}

// Both lists in one, in frame order (a change keeps its place among those at its frame).
inline std::vector<Change> joined(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::stable_sort(a.begin(), a.end(), [](const Change& x, const Change& y) { return x.frame < y.frame; });
    return a;
}

// The changes the render tables share: some on the boundaries of 512-frame blocks, the same
// ones inside blocks, and several at one frame (two of one parameter).
struct ChangeSets {
    std::vector<Change> onBoundaries;
    std::vector<Change> inside;
    std::vector<Change> sameFrame;
};
inline ChangeSets changeSets() {
    ChangeSets sets;
    sets.onBoundaries = {{1024, kDelay, 0.9f}, {2048, kMix, 0.1f},          {3072, kVoices, 0.0f}, {4096, kBypass, 1.0f},
                         {5120, kBypass, 0.0f}, {6144, kStereoVoices, 0.0f}, {7168, kDepth, 1.0f}};
    sets.inside = sets.onBoundaries;
    const std::uint32_t offsets[] = {1, 100, 511, 37, 300, 256, 5};
    for (std::size_t i = 0; i < sets.inside.size(); ++i) sets.inside[i].frame += offsets[i];
    sets.sameFrame = {{700, kMix, 0.9f}, {700, kMix, 0.2f}, {700, kDelay, 0.0f}, {701, kDelay, 1.0f}, {4000, kRate1, 1.0f}};
    return sets;
}

inline void makeCutRenderInput(std::vector<float>& left, std::vector<float>& right) {
    TestRandom random(21);
    left.resize(kCutRenderFrames);
    right.resize(kCutRenderFrames);
    for (std::uint32_t i = 0; i < kCutRenderFrames; ++i) {
        left[i] = random.signal() * 0.5f + static_cast<float>(i % 150) / 300.0f;
        right[i] = random.signal() * 0.5f;
    }
}

// Every host block's [start, end), the lengths repeating.
template <typename Block>
void forEachBlock(const std::vector<std::uint32_t>& lengths, Block block) {
    std::size_t n = 0;
    for (std::uint32_t start = 0; start < kCutRenderFrames; ++n) {
        const std::uint32_t end = std::min(kCutRenderFrames, start + lengths[n % lengths.size()]);
        block(start, end);
        start = end;
    }
}

// The reference render, left then right.
inline std::vector<float> renderVst2Cut(double sampleRate, const std::vector<std::uint32_t>& blocks,
                                        const std::vector<Change>& changes) {
    PluginInstance vst2;
    EXPECT_TRUE(vst2);
    vst2.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    vst2.dispatch(effSetBlockSize, 0, 4096);
    vst2.dispatch(effMainsChanged, 0, 1);
    std::vector<float> inLeft, inRight;
    makeCutRenderInput(inLeft, inRight);
    std::vector<float> outLeft(kCutRenderFrames), outRight(kCutRenderFrames);
    std::size_t next = 0;
    forEachBlock(blocks, [&](std::uint32_t start, std::uint32_t end) {
        while (start < end) {
            while (next < changes.size() && changes[next].frame <= start) {
                vst2.setParameter(changes[next].index, changes[next].value);
                ++next;
            }
            std::uint32_t cut = end;
            if (next < changes.size() && changes[next].frame < end) cut = changes[next].frame;
            float* in[2] = {inLeft.data() + start, inRight.data() + start};
            float* out[2] = {outLeft.data() + start, outRight.data() + start};
            vst2.effect()->processReplacing(vst2.effect(), in, out, static_cast<VstInt32>(cut - start));
            start = cut;
        }
    });
    outLeft.insert(outLeft.end(), outRight.begin(), outRight.end());
    return outLeft;
}

inline void expectSameBits(const std::vector<float>& render, const std::vector<float>& reference, const char* what) {
    ASSERT_EQ(render.size(), reference.size()) << what;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < render.size(); ++i) differ += std::memcmp(&render[i], &reference[i], 4) != 0;
    EXPECT_EQ(differ, 0u) << what;
}

// Where the environment variable names the folder a Windows test host wrote its renders into
// under wine (scripts/windows), the scenario's file there must hold the reference's bits.
inline void expectWindowsRender(const char* variable, const char* scenario, const std::vector<float>& reference,
                                const char* what) {
    const char* folder = std::getenv(variable);
    if (!folder || !*folder) return;
    std::ifstream file(std::string(folder) + "/" + scenario + ".f32", std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<float> windowsRender(bytes.size() / sizeof(float));
    std::memcpy(windowsRender.data(), bytes.data(), windowsRender.size() * sizeof(float));
    expectSameBits(windowsRender, reference, what);
}

// --- blocks of no frames ----------------------------------------------------------------------

struct EmptyBlockStep {
    std::vector<std::pair<ParameterIndex, float>> changes;  // at the step's first frame
    std::uint32_t frames;
};
struct EmptyBlockCase {
    const char* what;
    std::vector<EmptyBlockStep> steps;
};

inline std::vector<EmptyBlockCase> emptyBlockCases() {
    const std::vector<std::pair<ParameterIndex, float>> stereoTwo = {
        {kMix, 0.7f},   {kSpread, 0.2f}, {kDelay, 0.9f},  {kRate1, 0.55f},
        {kRate2, 0.1f}, {kDepth, 0.8f},  {kVoices, 0.0f}, {kStereoVoices, 1.0f}};
    return {
        {"a Delay jump, then an empty block", {{stereoTwo, 300}, {{{kDelay, 0.001f}}, 0}, {{}, 900}}},
        {"stereo voices off, then an empty block", {{stereoTwo, 300}, {{{kStereoVoices, 0.0f}}, 0}, {{}, 900}}},
        {"an empty first block and several in a row",
         {{stereoTwo, 0}, {{}, 41}, {{{kDepth, 1.0f}, {kDelay, 0.001f}}, 0}, {{}, 0}, {{{kStereoVoices, 0.0f}}, 0},
          {{}, 700}}},
    };
}

// Runs the case through the VST 2 library (at 44100 Hz) and through a format's instance started
// at that rate, whose block(changes, in, out, frames) sends the step's changes at its first frame
// with the block; the two renders must have the same bits.
template <typename Block>
void expectEmptyBlocksAsVst2(const EmptyBlockCase& c, Block block) {
    PluginInstance vst2;
    ASSERT_TRUE(vst2);
    vst2.dispatch(effSetSampleRate, 0, 0, nullptr, 44100.0f);
    vst2.dispatch(effSetBlockSize, 0, 4096);
    vst2.dispatch(effMainsChanged, 0, 1);
    std::vector<float> inLeft, inRight;
    makeCutRenderInput(inLeft, inRight);
    std::vector<float> vst2Out(2 * kCutRenderFrames), formatOut(2 * kCutRenderFrames);
    std::uint32_t start = 0;
    for (const EmptyBlockStep& step : c.steps) {
        for (const auto& [index, value] : step.changes) vst2.setParameter(index, value);
        float* in[2] = {inLeft.data() + start, inRight.data() + start};
        float* a[2] = {vst2Out.data() + start, vst2Out.data() + kCutRenderFrames + start};
        float* b[2] = {formatOut.data() + start, formatOut.data() + kCutRenderFrames + start};
        vst2.effect()->processReplacing(vst2.effect(), in, a, static_cast<VstInt32>(step.frames));
        block(step.changes, in, b, step.frames);
        start += step.frames;
    }
    expectSameBits(formatOut, vst2Out, c.what);
}
