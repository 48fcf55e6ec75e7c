// Renders for comparing a format's instance with the VST 2 edition bit for bit when parameter
// changes fall inside the host's blocks: the reference is the VST 2 library with each change set
// just before the frame it belongs to, the host's blocks cut there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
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
