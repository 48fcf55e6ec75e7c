#pragma once

#include "dsp/engine_io.h"
#include "dsp/voice_engine_state.h"

// Stereo input: each input channel has its own ring channel; the voices read both.
void renderStereoVoices(VoiceEngineState& state, DelayRingView& ring, FadeTableView fade,
                        const VoiceParameters& parameters, const float* const* inputs,
                        float* const* outputs, std::int32_t sampleFrames);
