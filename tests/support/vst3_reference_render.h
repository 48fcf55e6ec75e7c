// The fixed render scenarios of reference_render.h, driven through a VST 3 instance: the settings
// as queue points at the first frame, the Delay jump as a point at the start of the block where
// the VST 2 render sets it. Both give the same bits.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include "tests/support/reference_render.h"
#include "tests/support/vst3_test_host.h"

inline std::vector<float> renderVst3Scenario(vst3_test::Instance& instance, const RenderScenario& scenario) {
    std::vector<float> inLeft, inRight;
    fillRenderInput(inLeft, inRight);
    std::vector<float> outLeft(kRenderFrames), outRight(kRenderFrames);
    if (!instance.start(scenario.sampleRate, 1500)) return {};
    const auto id = [&](ParameterIndex index) { return instance.id(parameterInfo(index).name); };
    constexpr std::array<std::int32_t, 4> blockLengths{512, 77, 1500, 256};
    bool delayChanged = false;
    std::size_t block = 0;
    for (std::int32_t done = 0; done < kRenderFrames; ++block) {
        vst3_test::ParameterChanges changes;
        if (done == 0) {
            const std::pair<ParameterIndex, float> settings[] = {
                {kMix, 0.6f}, {kSpread, 0.8f}, {kDelay, 0.2f}, {kRate1, 0.4f}, {kRate2, 0.65f}, {kDepth, 0.7f},
                {kBypass, 0.0f}, {kVoices, scenario.voices}, {kStereoVoices, scenario.stereoVoices}};
            for (const auto& [index, value] : settings) changes.add(id(index), 0, value);
        }
        if (!delayChanged && done >= kRenderFrames / 2) {
            changes.add(id(kDelay), 0, 0.9f);
            delayChanged = true;
        }
        const std::int32_t length = std::min(blockLengths[block % blockLengths.size()], kRenderFrames - done);
        float* inputs[2] = {inLeft.data() + done, inRight.data() + done};
        float* outputs[2] = {outLeft.data() + done, outRight.data() + done};
        instance.process(inputs, outputs, length, &changes);
        done += length;
    }
    instance.stop();
    std::vector<float> interleaved(2 * static_cast<std::size_t>(kRenderFrames));
    for (std::size_t i = 0; i < outLeft.size(); ++i) {
        interleaved[2 * i] = outLeft[i];
        interleaved[2 * i + 1] = outRight[i];
    }
    return interleaved;
}
