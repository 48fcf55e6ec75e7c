#pragma once

#include "dsp/engine_io.h"
#include "dsp/voice_engine_state.h"

// Mono input: inputs[0] holds left + right; only the left ring channel is written and read.
void renderMonoVoices(VoiceEngineState& state, DelayRingView& ring, FadeTableView fade,
                      const VoiceParameters& parameters, const float* const* inputs,
                      float* const* outputs, std::int32_t sampleFrames);
