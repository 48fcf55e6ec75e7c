#include "dsp/mono_voice_engine.h"

#include "dsp/voice_engine.h"

void renderMonoVoices(VoiceEngineState& state, DelayRingView& ring, FadeTableView fade,
                      const VoiceParameters& parameters, const float* const* inputs,
                      float* const* outputs, std::int32_t sampleFrames) {
    renderVoicesOn(bestEnginePath(), false, state, ring, fade, parameters, inputs, outputs,
                   sampleFrames);
}
