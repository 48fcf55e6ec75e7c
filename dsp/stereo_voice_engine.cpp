#include "dsp/stereo_voice_engine.h"

// Interim engine: stores the input and advances the positions, adding no wet signal yet.
void renderStereoVoices(VoiceEngineState& state, DelayRingView& ring, FadeTableView,
                        const VoiceParameters& parameters, const float* const* inputs,
                        float* const*, std::int32_t sampleFrames) {
    for (std::int32_t i = 0; i < sampleFrames; ++i) {
        ring.left[ring.writePosition] = inputs[0][i];
        ring.right[ring.writePosition] = inputs[1][i];
        if (++ring.writePosition == ring.length) ring.writePosition = 0;
        if (++ring.readPosition == ring.length) ring.readPosition = 0;
    }
    state.initialised = true;
    state.prevMix = parameters.mix;
    state.prevRate1 = parameters.rate1;
    state.prevRate2 = parameters.rate2;
    state.prevDepth = parameters.depth;
    state.lastWritten = ring.writePosition - 1;
}
