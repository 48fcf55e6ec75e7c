#include "dsp/stereo_voice_engine.h"

#include "dsp/voice_engine.h"

void renderStereoVoices(VoiceEngineState& state, DelayRingView& ring, FadeTableView fade,
                        const VoiceParameters& parameters, const float* const* inputs,
                        float* const* outputs, std::int32_t sampleFrames) {
    renderVoicesOn(bestEnginePath(), true, state, ring, fade, parameters, inputs, outputs,
                   sampleFrames);
}
